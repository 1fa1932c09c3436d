// An arena for many small objects that are made together and go at about the same time (the
// elements of a file read in one piece): blocks are cut one after the other from large blocks
// (MapLargeBlock: transparent huge pages), so that neither an allocator call nor a first-touch page
// fault is paid per object. A block is not given back on its own; the memory goes when the arena's
// last hold goes. Its creator holds it, and so does every block it handed out, so objects may
// outlive whoever made them. One thread allocates from an arena at a time; holds may go anywhere.
#pragma once

#include "wintypes.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace gx {

class GX_API Arena {
public:
    // An arena whose blocks are cut from pieces of at least `pieceBytes` (rounded up to whole large
    // blocks; 0: one large block), held once by the caller.
    static Arena* Create(size_t pieceBytes = 0);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    void AddRef() { m_holds.fetch_add(1, std::memory_order_relaxed); }
    // At the last hold the memory is unmapped and the arena deleted.
    void Release();

    // `bytes` aligned to 16, zeroed; the block holds the arena until Free. std::bad_alloc when the
    // system has no room.
    void* Allocate(size_t bytes);
    // Ends a block of `bytes` from Allocate: its hold goes (the memory stays until the arena goes).
    void Free(void* block, size_t bytes);

    // Blocks that know where they come from, for a class's operator delete, which cannot tell: a
    // tag before the block names the arena, or none for a block of the heap (arena null).
    static void* AllocateTagged(Arena* arena, size_t bytes);
    static void FreeTagged(void* block);
    // The arena that blocks of this thread come from while a Scope lives (none by default).
    static Arena* Current();
    class GX_API Scope {
    public:
        explicit Scope(Arena* arena);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Arena* m_previous;
    };

    // Bytes mapped, and bytes handed out (with their tags and alignment).
    size_t Mapped() const { return m_mapped; }
    size_t Used() const { return m_used; }

private:
    explicit Arena(size_t pieceBytes) : m_pieceBytes(pieceBytes) {}
    ~Arena();

    struct Piece {
        char* base;
        size_t bytes;
    };
    std::atomic<long> m_holds{1};
    size_t m_pieceBytes;
    std::vector<Piece> m_pieces;
    char* m_next = nullptr; // the free part of the last piece
    char* m_end = nullptr;
    size_t m_mapped = 0;
    size_t m_used = 0;
};

// A standard allocator of tagged blocks from the thread's current arena (the heap when there is
// none). It has no state, so containers of it splice into each other whatever arena their nodes
// came from.
template <class T>
struct ArenaAllocator {
    using value_type = T;
    ArenaAllocator() = default;
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / 2 / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(Arena::AllocateTagged(Arena::Current(), n * sizeof(T)));
    }
    void deallocate(T* p, size_t) { Arena::FreeTagged(p); }
    template <class U>
    bool operator==(const ArenaAllocator<U>&) const {
        return true;
    }
};

} // namespace gx
