// Arenas: blocks cut from large blocks one after the other, with the arena held by each block.
#include "gxarena.h"
#include "gxwin.h"

#include <algorithm>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GX_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(GX_ARENA_ASAN)
#define GX_ARENA_ASAN 1
#endif

#ifdef GX_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace gx {

namespace {

// Under AddressSanitizer the memory not handed out is poisoned, and a poisoned gap follows each
// block, so that a read past a block or of a freed one is reported as it would be on the heap; the
// pieces are searched for pointers by the leak checker, as the heap is.
#ifdef GX_ARENA_ASAN
constexpr size_t kGap = 16;
void Poison(void* p, size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
}
void Unpoison(void* p, size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
void PieceMapped(void* p, size_t n) {
    __lsan_register_root_region(p, n);
    Poison(p, n);
}
void PieceUnmapping(void* p, size_t n) {
    Unpoison(p, n);
    __lsan_unregister_root_region(p, n);
}
#else
constexpr size_t kGap = 0;
void Unpoison(void*, size_t) {}
void Poison(void*, size_t) {}
void PieceMapped(void*, size_t) {}
void PieceUnmapping(void*, size_t) {}
#endif

constexpr size_t kAlign = 16;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

// The tag before a tagged block: its arena (none: the heap) and the bytes taken with the tag.
struct alignas(kAlign) Tag {
    Arena* arena;
    size_t bytes;
};
static_assert(sizeof(Tag) == kAlign);

thread_local Arena* t_current = nullptr;

} // namespace

Arena* Arena::Create(size_t pieceBytes) {
    if (pieceBytes > SIZE_MAX / 2) throw std::bad_alloc();
    return new Arena(RoundUp(std::max(pieceBytes, size_t{1}), kLargeBlockBytes));
}

Arena::~Arena() {
    for (const Piece& piece : m_pieces) {
        PieceUnmapping(piece.base, piece.bytes);
        UnmapLargeBlock(piece.base, piece.bytes);
    }
}

void Arena::Release() {
    if (m_holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void* Arena::Allocate(size_t bytes) {
    if (bytes > SIZE_MAX / 4) throw std::bad_alloc();
    const size_t taken = RoundUp(std::max(bytes, size_t{1}), kAlign) + kGap;
    char* block;
    if (taken > m_pieceBytes / 2) {
        // A block as large as half a piece gets a piece of its own; the current piece goes on.
        const size_t size = RoundUp(taken, kLargeBlockBytes);
        block = static_cast<char*>(MapLargeBlock(size));
        m_pieces.push_back({block, size});
        m_mapped += size;
        PieceMapped(block, size);
    } else {
        if (static_cast<size_t>(m_end - m_next) < taken) {
            char* base = static_cast<char*>(MapLargeBlock(m_pieceBytes));
            m_pieces.push_back({base, m_pieceBytes});
            m_mapped += m_pieceBytes;
            PieceMapped(base, m_pieceBytes);
            m_next = base;
            m_end = base + m_pieceBytes;
        }
        block = m_next;
        m_next += taken;
    }
    m_used += taken;
    Unpoison(block, bytes);
    AddRef();
    return block;
}

void Arena::Free(void* block, size_t bytes) {
    Poison(block, RoundUp(std::max(bytes, size_t{1}), kAlign));
    Release();
}

void* Arena::AllocateTagged(Arena* arena, size_t bytes) {
    if (bytes > SIZE_MAX / 4) throw std::bad_alloc();
    const size_t total = bytes + sizeof(Tag);
    void* raw = arena ? arena->Allocate(total) : ::operator new(total);
    *static_cast<Tag*>(raw) = Tag{arena, total};
    return static_cast<char*>(raw) + sizeof(Tag);
}

void Arena::FreeTagged(void* block) {
    if (!block) return;
    void* raw = static_cast<char*>(block) - sizeof(Tag);
    const Tag tag = *static_cast<Tag*>(raw);
    if (tag.arena)
        tag.arena->Free(raw, tag.bytes);
    else
        ::operator delete(raw);
}

Arena* Arena::Current() {
    return t_current;
}

Arena::Scope::Scope(Arena* arena) : m_previous(t_current) {
    t_current = arena;
}

Arena::Scope::~Scope() {
    t_current = m_previous;
}

} // namespace gx
