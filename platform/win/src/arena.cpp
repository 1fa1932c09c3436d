// Arenas: blocks cut from large blocks one after the other, with the arena held by each block.
#include "gxarena.h"
#include "gxwin.h"
#include "poison.h"

#include <algorithm>
#include <cstdint>


namespace gx {

namespace {

// Under AddressSanitizer a poisoned gap follows each block, so that a read past a block is reported
// as it would be on the heap.
constexpr size_t kGap = poison::kOn ? 16 : 0;
using poison::Poison;
using poison::Unpoison;
void PieceMapped(void* p, size_t n) {
    poison::Mapped(p, n);
    Poison(p, n);
}
void PieceUnmapping(void* p, size_t n) {
    poison::Unmapping(p, n);
}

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
