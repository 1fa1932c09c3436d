// The pool of small blocks: size classes of 16-byte steps up to 128 bytes and eight per power of two
// above, each served by large blocks of its own with a free list and a part never handed out.
#include "gxpool.h"
#include "gxwin.h"
#include "poison.h"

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

// A large block of one class: this header, then its blocks.
struct alignas(16) Slab {
    Slab* prev;
    Slab* next; // in its class's list of large blocks with a free block
    void* free; // freed blocks, each linked through its first word
    char* bump; // the part never handed out
    char* end;
    size_t live;
    uint32_t cls;
    bool listed;
};

struct Class {
    Slab* open = nullptr; // large blocks with a free block, the one to cut from first
};

std::mutex g_lock;
Class g_classes[kClasses];
size_t g_mapped = 0;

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

Slab* NewSlab(size_t cls) {
    auto* base = static_cast<char*>(MapLargeBlock());
    g_mapped += kLargeBlockBytes;
    Mapped(base, kLargeBlockBytes);
    auto* s = new (base) Slab{nullptr, nullptr, nullptr, base + sizeof(Slab), base + kLargeBlockBytes, 0,
                              static_cast<uint32_t>(cls), false};
    Poison(s->bump, static_cast<size_t>(s->end - s->bump));
    List(g_classes[cls], s);
    return s;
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
    void* p;
    if (s->free) {
        p = s->free;
        Unpoison(p, size);
        s->free = *static_cast<void**>(p);
    } else {
        p = s->bump;
        s->bump += size;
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
    auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kLargeBlockBytes} - 1));
    const size_t size = SizeOf(s->cls);
    std::lock_guard<std::mutex> hold(g_lock);
    Class& c = g_classes[s->cls];
    Unpoison(block, sizeof(void*)); // the owner may have poisoned what it gives back
    *static_cast<void**>(block) = s->free;
    s->free = block;
    Poison(block, size);
    --s->live;
    if (!s->listed) List(c, s);
    // An empty large block goes back unless it is the only one of its class with room.
    if (s->live == 0 && (c.open != s || s->next)) {
        Unlist(c, s);
        Unmapping(s, kLargeBlockBytes);
        UnmapLargeBlock(s);
        g_mapped -= kLargeBlockBytes;
    }
}

size_t PoolMappedBytes() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_mapped;
}

} // namespace gx
