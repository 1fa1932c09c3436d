// The framework's allocator: every object, buffer and array of the framework and its modules comes
// from here, so that what one module makes another may free. Blocks are the C heap's, so that they
// mix with the toolkit's own memory hooks.
//
// The ledger: a record of every live block, for tests. Turned on while no block lives (before the
// framework is used), it tells the blocks that are still alive (leaks) and counts frees of blocks it
// never handed out (foreign frees), which it then leaves alone.
#pragma once

#include "dwgobj/base.h"

#include <cstddef>
#include <new>

extern "C" {

// A block of n bytes, or null when there is no memory (or the failure control fires).
DWGOBJ_API void* odrxAlloc(size_t nBytes);
// The block grown or shrunk to newBytes (its first min(old, new) bytes kept), or null (the old block
// then stays as it was). A null block is allocated.
DWGOBJ_API void* odrxRealloc(void* block, size_t newBytes, size_t oldBytes);
DWGOBJ_API void odrxFree(void* block);

} // extern "C"

struct OdAllocCounts {
    OdUInt64 allocations;   // successful odrxAlloc and odrxRealloc of a null block
    OdUInt64 frees;         // odrxFree of a block (not of null)
    OdUInt64 liveBlocks;    // allocations - frees
    OdUInt64 liveBytes;     // with the ledger on; else 0
    OdUInt64 foreignFrees;  // with the ledger on: frees and reallocations of blocks it does not hold
};
DWGOBJ_API OdAllocCounts odrxAllocCounts();
// Turns the ledger on or off; refused (false) while a block lives.
DWGOBJ_API bool odrxSetLedger(bool on);
DWGOBJ_API bool odrxLedgerOn();
// Whether the ledger holds the block (false with the ledger off).
DWGOBJ_API bool odrxLedgerHolds(const void* block);
// Test control: the n-th allocation from now (1 the next) answers null, once; 0 switches it off.
DWGOBJ_API void odrxFailAllocation(long n);

// Class-wide operator new and delete through the allocator: a failed allocation throws
// OdError(eOutOfMemory); the nothrow form answers null.
#define DWGOBJ_HEAP_OPERATORS()                                                                      \
    static void* operator new(size_t size) {                                                         \
        void* p = ::odrxAlloc(size);                                                                 \
        if (!p) throw OdError(eOutOfMemory);                                                         \
        return p;                                                                                    \
    }                                                                                                \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return ::odrxAlloc(size); } \
    static void* operator new(size_t, void* place) noexcept { return place; }                        \
    static void operator delete(void* p) { ::odrxFree(p); }                                          \
    static void operator delete(void* p, const std::nothrow_t&) noexcept { ::odrxFree(p); }          \
    static void operator delete(void*, void*) noexcept {}
