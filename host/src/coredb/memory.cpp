// Host memory blocks, the host's own strings, the result flag and small text helpers.
#include "records.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

// A block carries its size in a header in front of the caller's bytes; the header keeps the
// caller's bytes aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
    // Bytes the caller asked for, without this header.
    size_t size;
    uint32_t magic;
};
constexpr uint32_t kBlockMagic = 0x424c4b31;

// The blocks alive now: a pointer is checked here before its header is read.
std::unordered_set<const void*>& LiveBlocks() {
    static auto* live = new std::unordered_set<const void*>; // outlives every block freed at exit
    return *live;
}

// Only the exact address handed out by DBAPINewEx is found; a pointer into the middle of a block
// gives null, as does a foreign one.
BlockHeader* HeaderOf(const void* block) {
    if (!LiveBlocks().count(block)) return nullptr;
    auto* h = reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                             sizeof(BlockHeader));
    return h->magic == kBlockMagic ? h : nullptr;
}

// Holds just the latest outcome: a later success clears an earlier failure.
bool g_lastFailed = false;
bool g_resultOne = false; // HostSetDBAPIResultOne

struct HostString {
    int id;
    const char* text;
};
// The host strings modules ask for.
constexpr HostString kHostStrings[] = {
    {HOST_STRING_BYBLOCK_LINESTYLE, "By Block"},
    {HOST_STRING_BYLAYER_LINESTYLE, "By Layer"},
    {HOST_STRING_EXTENTS_VIEW, "Full View"},
    {HOST_STRING_OUTLINE_LINESTYLE, "Solid"},
    {HOST_STRING_NO_ENTRY, "<None>"},
    {HOST_STRING_DASHED_LINESTYLE, "Dashed"},
    {HOST_STRING_DOTTED_LINESTYLE, "Dotted"},
    {HOST_STRING_BRUSH_DEFAULTS_SECTION, "Default Brush Styles"},
    {HOST_STRING_GRADIENT_FIT_STRETCH, "Stretch to figure"},
    {HOST_STRING_GRADIENT_FIT_PROPORTIONAL, "Fit proportionally"},
    {HOST_STRING_GRADIENT_FIT_NONE, "No fit"},
    {HOST_STRING_GRADIENT_ORIGIN_CENTRE, "Figure centre"},
    {HOST_STRING_GRADIENT_ORIGIN_ABSOLUTE, "Absolute point"},
};

} // namespace

namespace hostdb {

void SetResult(bool ok) {
    g_lastFailed = !ok;
}

// Stricter than IsBlock, as the header's magic must match too.
bool IsHostBlock(const void* block) {
    return block && HeaderOf(block) != nullptr;
}

// Cuts the text to fit, always terminates it and returns the length without the terminator.
// "Dashed" into a buffer of 4 gives "Das" and 3.
int CopyText(std::string_view text, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsBlock(const void* p) {
    return p && LiveBlocks().count(p) != 0;
}

// Null for a pointer that is not a live block, with the result flag left alone; otherwise the
// allocation sets the flag. The copy is a separate block to be disposed of on its own.
void* CopyBlock(const void* block) {
    if (!IsBlock(block)) return nullptr;
    const size_t size = DBAPIGetSize(block);
    void* copy = DBAPINewEx(size);
    if (copy && size) std::memcpy(copy, block, size);
    return copy;
}

std::string FormatNumber(double v) {
    if (v == 0.0) return "0"; // also folds -0
    char buf[64];
    // Six significant digits, with a point as decimal sign in any locale: 0.1 gives "0.1" and
    // 1234567 gives "1.23457e+06".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

} // namespace hostdb

extern "C" {

// The bytes come back zeroed, and a size of 0 still yields a live block. Each outcome sets the
// flag DBAPIResult reads.
void* DBAPINewEx(size_t size) {
    // Without the size test, adding the header could wrap around and allocate far too little.
    if (size > SIZE_MAX - sizeof(BlockHeader) || hostdb::FailsNow("DBAPINewEx")) {
        hostdb::SetResult(false);
        return nullptr;
    }
    void* raw = std::calloc(1, sizeof(BlockHeader) + size);
    if (!raw) {
        hostdb::SetResult(false);
        return nullptr;
    }
    auto* h = static_cast<BlockHeader*>(raw);
    h->size = size;
    h->magic = kBlockMagic;
    // The set holds the caller's address, just past the header, not the address calloc returned.
    LiveBlocks().insert(h + 1);
    hostdb::SetResult(true);
    return h + 1;
}

void DBAPIDisposeEx(void* block) {
    if (!block) return;
    BlockHeader* h = HeaderOf(block);
    if (!h) return; // not a host block: leave it alone rather than corrupt the heap
    h->magic = 0;
    // Deregistered before the memory is freed, so a second dispose of the same pointer stops at
    // HeaderOf, unless the address has since been given to a new block.
    LiveBlocks().erase(block);
    HostHandleRelease(block);
    std::free(h);
}

// A result of 0 is ambiguous: null, a foreign pointer or an empty block.
size_t DBAPIGetSize(const void* block) {
    if (!block) return 0;
    BlockHeader* h = HeaderOf(block);
    return h ? h->size : 0;
}

// Returns the length copied. An unknown id leaves an empty string in the buffer and returns 0.
int DBAPILoadString(int id, char* buf, int size) {
    for (const HostString& s : kHostStrings)
        if (s.id == id) return hostdb::CopyText(s.text, buf, size);
    hostdb::CopyText("", buf, size);
    return 0;
}

// 1 means the last recorded operation failed, 0 that it succeeded. With g_resultOne set, an
// argument of 1 gets 1 regardless; other arguments still get the real flag.
int DBAPIResult(int reserved) {
    if (reserved == 1 && g_resultOne) return 1;
    return g_lastFailed ? 1 : 0;
}

} // extern "C"

void HostSetDBAPIResultOne(bool on) {
    g_resultOne = on;
}

// Blocks allocated and not yet disposed of, so comparing two counts shows a leak.
size_t HostBlockCount() {
    return LiveBlocks().size();
}
