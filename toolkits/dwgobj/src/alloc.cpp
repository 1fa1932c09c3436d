// The allocator: the C heap, with counters, the ledger of live blocks and the failure control. With
// the ledger off an allocation costs the heap's call and two counter updates; the ledger takes a lock.
#include "dwgobj/alloc.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

struct Ledger {
    std::atomic<bool> on{false};
    std::atomic<long> failAt{0};
    std::atomic<OdUInt64> allocations{0};
    std::atomic<OdUInt64> frees{0};
    std::mutex mutex;  // guards what follows
    OdUInt64 liveBytes = 0;
    OdUInt64 foreignFrees = 0;
    std::unordered_map<const void*, size_t> blocks;
};

Ledger& GetLedger() {
    // Never destroyed: blocks may be freed after the library's destructors ran.
    static Ledger* ledger = new Ledger;
    return *ledger;
}

// The failure control counts down; true when this allocation fails.
bool Fails(Ledger& l) {
    if (l.failAt.load(std::memory_order_relaxed) <= 0) return false;
    return l.failAt.fetch_sub(1, std::memory_order_relaxed) == 1;
}

} // namespace

void* odrxAlloc(size_t nBytes) {
    Ledger& l = GetLedger();
    if (Fails(l)) return nullptr;
    void* p = std::malloc(nBytes ? nBytes : 1);
    if (!p) return nullptr;
    l.allocations.fetch_add(1, std::memory_order_relaxed);
    if (l.on.load(std::memory_order_relaxed)) {
        std::lock_guard lock(l.mutex);
        l.blocks.emplace(p, nBytes);
        l.liveBytes += nBytes;
    }
    return p;
}

void* odrxRealloc(void* block, size_t newBytes, size_t) {
    if (!block) return odrxAlloc(newBytes);
    Ledger& l = GetLedger();
    if (!l.on.load(std::memory_order_relaxed)) return Fails(l) ? nullptr : std::realloc(block, newBytes ? newBytes : 1);
    std::lock_guard lock(l.mutex);
    auto it = l.blocks.find(block);
    if (it == l.blocks.end()) {
        ++l.foreignFrees;
        return nullptr;
    }
    if (Fails(l)) return nullptr;
    void* p = std::realloc(block, newBytes ? newBytes : 1);
    if (!p) return nullptr;
    l.liveBytes += newBytes;
    l.liveBytes -= it->second;
    l.blocks.erase(it);
    l.blocks.emplace(p, newBytes);
    return p;
}

void odrxFree(void* block) {
    if (!block) return;
    Ledger& l = GetLedger();
    if (l.on.load(std::memory_order_relaxed)) {
        std::lock_guard lock(l.mutex);
        auto it = l.blocks.find(block);
        if (it == l.blocks.end()) {
            // Not one of ours: left alone, and counted.
            ++l.foreignFrees;
            return;
        }
        l.liveBytes -= it->second;
        l.blocks.erase(it);
    }
    l.frees.fetch_add(1, std::memory_order_relaxed);
    std::free(block);
}

OdAllocCounts odrxAllocCounts() {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    OdAllocCounts c{};
    c.allocations = l.allocations.load();
    c.frees = l.frees.load();
    c.liveBlocks = c.allocations - c.frees;
    c.liveBytes = l.liveBytes;
    c.foreignFrees = l.foreignFrees;
    return c;
}

bool odrxSetLedger(bool on) {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    if (on == l.on.load()) return true;
    if (l.allocations.load() != l.frees.load()) return false;
    l.on.store(on);
    l.blocks.clear();
    l.liveBytes = 0;
    return true;
}

bool odrxLedgerOn() {
    return GetLedger().on.load();
}

bool odrxLedgerHolds(const void* block) {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    return l.on.load() && l.blocks.count(block) != 0;
}

void odrxFailAllocation(long n) {
    GetLedger().failAt.store(n > 0 ? n : 0);
}
