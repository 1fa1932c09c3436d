// Version resources: GetFileVersionInfoA reads the VERSIONINFO resource of a module file, and
// VerQueryValueA walks its blocks. The block handed out is the resource's bytes followed by an area
// of the same size where text values are converted to the ANSI code page on request.
#include "winver.h"

#include "gxwin.h"
#include "windows.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string RealPath(const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    return path;
}

// The bytes of the file's version resource; false with the reason set when there are none.
bool ReadVersionResource(LPCSTR fileName, std::string& out) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string path = RealPath(gx::ToNativePath(fileName));
    // The program's own resources are read where they are: a program cannot be loaded as a module.
    HMODULE module = GetModuleHandleA(nullptr);
    char programPath[4096];
    const DWORD n = GetModuleFileNameA(module, programPath, sizeof programPath);
    const bool program = n && n < sizeof programPath && RealPath(std::string(programPath, n)) == path;
    if (!program) {
        module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
    }
    bool found = false;
    if (HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION)) {
        const void* data = LockResource(LoadResource(module, res));
        const DWORD size = SizeofResource(module, res);
        if (data && size >= 6) {
            out.assign(static_cast<const char*>(data), size);
            found = true;
        }
    }
    if (!program) FreeLibrary(module);
    if (!found) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return found;
}

size_t Align4(size_t n) {
    return (n + 3) & ~size_t(3);
}

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// One block inside [start, end) of the resource: its header, key and the extent of its value and
// children. False when it does not fit.
struct Block {
    size_t start = 0, end = 0; // the block, by its wLength
    uint16_t valueLength = 0;
    bool text = false;
    std::u16string key;
    size_t value = 0;    // offset of the value
    size_t children = 0; // offset of the first child
};

bool ReadBlock(const uint8_t* base, size_t at, size_t limit, Block& b) {
    if (at + 6 > limit) return false;
    const size_t length = Word(base + at);
    if (length < 6 || at + length > limit) return false;
    b.start = at;
    b.end = at + length;
    b.valueLength = Word(base + at + 2);
    b.text = Word(base + at + 4) == 1;
    b.key.clear();
    size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > b.end) return false;
        const char16_t c = Word(base + p);
        if (c == 0) break;
        b.key.push_back(c);
    }
    b.value = Align4(p + 2);
    const size_t valueBytes = b.text ? size_t(b.valueLength) * 2 : b.valueLength;
    if (b.value + valueBytes > b.end) return false;
    b.children = Align4(b.value + valueBytes);
    return true;
}

bool SameKey(const std::u16string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = char16_t(x - 32);
        if (y >= 'a' && y <= 'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

extern "C" {

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle) *handle = 0;
    std::string bytes;
    if (!ReadVersionResource(fileName, bytes)) return 0;
    return static_cast<DWORD>(Align4(bytes.size()) * 2);
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
    std::string bytes;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ReadVersionResource(fileName, bytes)) return FALSE;
    const size_t n = std::min<size_t>(bytes.size(), size);
    std::memcpy(data, bytes.data(), n);
    // The area for ANSI texts, where it fits.
    if (size > n) std::memset(static_cast<char*>(data) + n, 0, size - n);
    if (n < 6) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // A cut copy says so in its own length, so that no walk leaves the buffer.
    if (Word(static_cast<const uint8_t*>(data)) > n) {
        auto* p = static_cast<uint8_t*>(data);
        p[0] = static_cast<uint8_t>(n);
        p[1] = static_cast<uint8_t>(n >> 8);
    }
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    if (!block || !subBlock || !buffer || !length) return FALSE;
    const auto* base = static_cast<const uint8_t*>(block);
    const size_t total = Word(base);
    Block b;
    if (!ReadBlock(base, 0, total, b)) return FALSE;
    std::string path = subBlock;
    size_t p = 0;
    while (p < path.size()) {
        while (p < path.size() && path[p] == '\\')
            ++p;
        if (p == path.size()) break;
        const size_t q = std::min(path.find('\\', p), path.size());
        const std::string key = path.substr(p, q - p);
        p = q;
        bool found = false;
        for (size_t at = b.children; at < b.end;) {
            Block child;
            if (!ReadBlock(base, at, b.end, child)) break;
            if (SameKey(child.key, key)) {
                b = child;
                found = true;
                break;
            }
            at = Align4(child.end);
        }
        if (!found) return FALSE;
    }
    if (b.valueLength == 0) return FALSE;
    if (!b.text) {
        *buffer = const_cast<uint8_t*>(base + b.value);
        *length = b.valueLength;
        return TRUE;
    }
    // The text in the ANSI page, in the area after the resource's bytes (as far from its start as the
    // UTF-16 text is from the block's start, so texts never overlap).
    std::u16string wide;
    for (size_t i = 0; i < b.valueLength; ++i)
        wide.push_back(Word(base + b.value + 2 * i));
    while (!wide.empty() && wide.back() == 0)
        wide.pop_back();
    const std::string ansi = gx::WideToAnsi(wide);
    auto* out = const_cast<uint8_t*>(base) + Align4(total) + b.value;
    std::memcpy(out, ansi.c_str(), ansi.size() + 1);
    *buffer = out;
    *length = static_cast<UINT>(ansi.size() + 1);
    return TRUE;
}

} // extern "C"
