// The pool of small blocks: size classes of 16-byte steps up to 128 bytes and eight per power of two
// above, each served by slabs of its own with a free list and a part never handed out. A class's
// first slabs are parts of a shared large block (a nursery), from 64 KiB and twice the last one's
// each time, so that a size used a little costs little; from 2 MiB on each slab is a large block of
// its own, on huge pages. Nurseries are on small pages, made present 16 KiB at a time ahead of
// the part handed out: a slab costs about the pages its blocks use, and a small drawing does not pay
// for a huge page it hardly uses. A class keeps one empty slab for its next blocks, so that objects
// made and freed in waves (a design read a piece at a time) do not map and zero fresh memory for
// every wave.
#include "gxpool.h"
#include "gxwin.h"
#include "poison.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>


namespace gx {

namespace {

using poison::Mapped;
using poison::Poison;
using poison::Unmapping;
using poison::Unpoison;

constexpr size_t kSmallStep = 16;
constexpr size_t kSmallClasses = 128 / kSmallStep;
constexpr size_t kSteps = 8; // classes per power of two above 128 bytes
constexpr size_t kClasses = kSmallClasses + kSteps * (std::bit_width(kPoolMaxBytes - 1) - 7);

// The class of a size of 1 .. kPoolMaxBytes, and the size of a class.
size_t ClassOf(size_t bytes) {
    if (bytes <= 128) return (bytes + kSmallStep - 1) / kSmallStep - (bytes ? 1 : 0);
    const size_t k = std::bit_width(bytes - 1) - 1; // 2^k < bytes <= 2^(k+1), k >= 7
    const size_t step = (size_t{1} << k) / kSteps;
    const size_t i = (bytes - (size_t{1} << k) + step - 1) / step; // 1 .. kSteps
    return kSmallClasses + (k - 7) * kSteps + (i - 1);
}
size_t SizeOf(size_t cls) {
    if (cls < kSmallClasses) return (cls + 1) * kSmallStep;
    const size_t k = 7 + (cls - kSmallClasses) / kSteps;
    return (size_t{1} << k) + ((cls - kSmallClasses) % kSteps + 1) * ((size_t{1} << k) / kSteps);
}

// Slabs within a nursery are aligned to their size, a power of two from kFirstSlabBytes; a large
// block is cut in units of that size, and the slab at its start says for each unit the size (as a
// power of two) of the slab that covers it.
constexpr size_t kFirstSlabBytes = size_t{64} << 10;
constexpr size_t kUnits = kLargeBlockBytes / kFirstSlabBytes;

// A slab of one class: this header, then its blocks.
struct alignas(16) Slab {
    Slab* prev;
    Slab* next; // in its class's list of slabs with a free block
    void* free; // freed blocks, each linked through its first word
    char* bump;  // the part never handed out
    char* ready; // of a nursery slab: the end of the pages made present ahead of the bump
    char* end;
    size_t live;
    uint32_t cls;
    bool listed;
    bool nursery;          // a part of a shared large block
    uint8_t shift[kUnits]; // of the slab at a large block's start: the covering slab's size per unit
};

struct Class {
    Slab* open = nullptr;          // slabs with a free block, the one to cut from first
    Slab* spare = nullptr;         // an empty slab kept for the next blocks
    size_t next = kFirstSlabBytes; // the size of the next slab
};

std::mutex g_lock;
Class g_classes[kClasses];
size_t g_mapped = 0;
char* g_nursery = nullptr; // the large block the next nursery slab is cut from
size_t g_nurseryUsed = 0;

Slab* SlabOf(const void* block) {
    const auto at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t base = at & ~(uintptr_t{kLargeBlockBytes} - 1);
    const uint8_t shift = reinterpret_cast<const Slab*>(base)->shift[(at - base) / kFirstSlabBytes];
    return reinterpret_cast<Slab*>(at & ~((uintptr_t{1} << shift) - 1));
}

void List(Class& c, Slab* s) {
    s->prev = nullptr;
    s->next = c.open;
    if (c.open) c.open->prev = s;
    c.open = s;
    s->listed = true;
}

void Unlist(Class& c, Slab* s) {
    (s->prev ? s->prev->next : c.open) = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
}

// A large block told to the sanitizer, uncleared when it is one given back earlier and kept with its
// pages: a nursery on small pages, a slab of its own on huge pages (a kept block may have been either).
char* NewLargeBlock(bool nursery) {
    auto* base = static_cast<char*>(TakeLargeBlock());
#if defined(MADV_NOHUGEPAGE) && defined(MADV_HUGEPAGE)
    ::madvise(base, kLargeBlockBytes, nursery ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
#endif
    Mapped(base, kLargeBlockBytes);
    return base;
}

Slab* NewSlab(size_t cls) {
    Class& c = g_classes[cls];
    // At least a header and one block of the class.
    size_t bytes = c.next;
    while (bytes < kLargeBlockBytes && bytes < sizeof(Slab) + SizeOf(cls)) bytes *= 2;
    c.next = std::min(kLargeBlockBytes, 2 * bytes);
    char* base;
    const bool nursery = bytes < kLargeBlockBytes;
    if (nursery) {
        size_t at = (g_nurseryUsed + bytes - 1) / bytes * bytes;
        if (!g_nursery || at + bytes > kLargeBlockBytes) {
            g_nursery = NewLargeBlock(true);
            at = 0;
        }
        base = g_nursery + at;
        g_nurseryUsed = at + bytes;
    } else {
        base = NewLargeBlock(false);
    }
    g_mapped += bytes;
    // The header at a large block's start keeps its table of units; a later slab there adds its own.
    auto* head = reinterpret_cast<Slab*>(nursery ? g_nursery : base);
    uint8_t shift[kUnits];
    if (head != reinterpret_cast<Slab*>(base)) std::copy(head->shift, head->shift + kUnits, shift);
    else std::fill(shift, shift + kUnits, uint8_t{0});
    auto* s = new (base) Slab{nullptr, nullptr, nullptr, base + sizeof(Slab), nursery ? base : base + bytes,
                              base + bytes, 0, static_cast<uint32_t>(cls), false, nursery, {}};
    const size_t first = static_cast<size_t>(base - reinterpret_cast<char*>(head)) / kFirstSlabBytes;
    std::fill(shift + first, shift + first + bytes / kFirstSlabBytes,
              static_cast<uint8_t>(std::bit_width(bytes) - 1));
    std::copy(shift, shift + kUnits, head->shift);
    Poison(s->bump, static_cast<size_t>(s->end - s->bump));
    List(c, s);
    return s;
}

size_t SlabBytes(const Slab* s) {
    return static_cast<size_t>(s->end - reinterpret_cast<const char*>(s));
}

// An empty slab back to the system: a large block unmapped; a nursery slab gives its pages back (but
// for its header's) and is not used again (its class's next slabs are larger, and few).
void Release(Class& c, Slab* s) {
    Unlist(c, s);
    const size_t bytes = SlabBytes(s);
    g_mapped -= bytes;
    if (s->nursery) {
        constexpr size_t kPage = 4096;
        ::madvise(reinterpret_cast<char*>(s) + kPage, bytes - kPage, MADV_DONTNEED);
    } else {
        Unmapping(s, kLargeBlockBytes);
        UnmapLargeBlock(s);
    }
}

// Makes the pages of a nursery slab present a step ahead of its bump, one call for many small pages
// instead of a page fault each; where the system cannot, the pages fault in as they are touched.
void Ready(Slab* s) {
    constexpr size_t kStep = size_t{16} << 10;
    const auto bump = reinterpret_cast<uintptr_t>(s->bump);
    char* to = std::min(s->end, reinterpret_cast<char*>((bump + kStep - 1) & ~uintptr_t{kStep - 1}));
#ifdef MADV_POPULATE_WRITE
    if (to > s->ready && ::madvise(s->ready, static_cast<size_t>(to - s->ready), MADV_POPULATE_WRITE) != 0)
        to = s->end;
#else
    to = s->end;
#endif
    s->ready = to;
}

bool Full(const Slab* s, size_t size) {
    return !s->free && static_cast<size_t>(s->end - s->bump) < size;
}

} // namespace

void* PoolAllocate(size_t bytes) {
    if (bytes > kPoolMaxBytes) return ::operator new(bytes);
    const size_t cls = ClassOf(bytes), size = SizeOf(cls);
    std::lock_guard<std::mutex> hold(g_lock);
    Class& c = g_classes[cls];
    Slab* s = c.open ? c.open : NewSlab(cls);
    if (s == c.spare) c.spare = nullptr;
    void* p;
    if (s->free) {
        p = s->free;
        Unpoison(p, size);
        s->free = *static_cast<void**>(p);
    } else {
        p = s->bump;
        s->bump += size;
        if (s->bump > s->ready) Ready(s);
        Unpoison(p, size);
    }
    ++s->live;
    if (Full(s, size)) Unlist(c, s);
    return p;
}

void PoolFree(void* block, size_t bytes) {
    if (!block) return;
    if (bytes > kPoolMaxBytes) {
        ::operator delete(block);
        return;
    }
    Slab* s = SlabOf(block);
    const size_t size = SizeOf(s->cls);
    std::lock_guard<std::mutex> hold(g_lock);
    Class& c = g_classes[s->cls];
    Unpoison(block, sizeof(void*)); // the owner may have poisoned what it gives back
    *static_cast<void**>(block) = s->free;
    s->free = block;
    Poison(block, size);
    --s->live;
    if (!s->listed) List(c, s);
    if (s->live > 0 || s == c.spare) return;
    // An empty slab: the class keeps the larger of it and its spare as its spare, and the other goes
    // back unless it is the only slab of its class with room.
    Slab* out = s;
    if (!c.spare || SlabBytes(c.spare) < SlabBytes(s)) std::swap(out, c.spare);
    if (out && (c.open != out || out->next)) Release(c, out);
}

size_t PoolMappedBytes() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_mapped;
}

} // namespace gx
