// Memory for many objects: small blocks from a pool, and large arrays in large blocks.
//
// Small blocks for the many small objects that are made and freed one by one and may number millions
// (the graphics of a large drawing, their short vertex lists): cut from large blocks (MapLargeBlock:
// transparent huge pages), each large block holding blocks of one size class, so that a block costs
// no allocator header and no first-touch page fault of its own. A class's first slabs are smaller
// parts of large blocks that classes share, on small pages (from 64 KiB, twice the last each time),
// so that a size little used costs little. A freed block serves the next one of its class; a slab
// whose blocks are all free goes back to the system (one per class is kept).
// The caller gives the size back when it frees. Blocks are aligned to 16 and not zeroed. Thread-safe.
#pragma once

#include "gxwin.h"
#include "wintypes.h"

#include <cstddef>
#include <new>

namespace gx {

// The largest block the pool cuts; larger ones come from the heap (PoolFree gives them back there).
inline constexpr size_t kPoolMaxBytes = 32768;

// `bytes` (0 counts as 1); std::bad_alloc when the system has no room.
GX_API void* PoolAllocate(size_t bytes);
// A block of PoolAllocate with the size it was asked with; null is ignored.
GX_API void PoolFree(void* block, size_t bytes);
// Bytes the pool's slabs can hand out, headers included (for tests and benchmarks).
GX_API size_t PoolMappedBytes();

// One large block as MapLargeBlock gives it, but not cleared when it is one given back earlier and
// kept with its pages (a few are): for the pool's slabs and other stores that write what they read,
// so that the memory one layer of a large import gives back serves the next without fresh pages.
GX_API void* TakeLargeBlock();

// A standard allocator of pool blocks.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > kPoolMaxBytes / sizeof(T) && n > size_t(-1) / 2 / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(PoolAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { PoolFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};

// A standard allocator whose arrays of 1 MiB or more are large blocks (transparent huge pages: a large
// index costs a page fault per 2 MiB, not per 4 KiB) and smaller ones from the heap.
template <class T>
struct LargeAllocator {
    using value_type = T;
    static constexpr size_t kLargeFrom = size_t{1} << 20;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}
    static size_t Mapped(size_t n) { return (n * sizeof(T) + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes; }
    T* allocate(size_t n) {
        if (n > size_t(-1) / 2 / sizeof(T)) throw std::bad_alloc();
        if (n * sizeof(T) < kLargeFrom) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(MapLargeBlock(Mapped(n)));
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) < kLargeFrom)
            ::operator delete(p);
        else
            UnmapLargeBlock(p, Mapped(n));
    }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const {
        return true;
    }
};

// Gives a class pool blocks for its objects: `struct X : gx::PoolObject`.
struct PoolObject {
    static void* operator new(size_t bytes) { return PoolAllocate(bytes); }
    static void operator delete(void* block, size_t bytes) { PoolFree(block, bytes); }
};

} // namespace gx
