// The allocator: the C heap, with counters, the ledger of live blocks and the failure control.
#include "dwgobj/alloc.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

struct Ledger {
    std::mutex mutex;
    bool on = false;
    long failAt = 0;
    OdAllocCounts counts{};
    std::unordered_map<const void*, size_t> blocks;
};

Ledger& GetLedger() {
    // Never destroyed: blocks may be freed after the library's destructors ran.
    static Ledger* ledger = new Ledger;
    return *ledger;
}

// The failure control counts down; true when this allocation fails.
bool Fails(Ledger& l) {
    return l.failAt > 0 && --l.failAt == 0;
}

} // namespace

void* odrxAlloc(size_t nBytes) {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    if (Fails(l)) return nullptr;
    void* p = std::malloc(nBytes ? nBytes : 1);
    if (!p) return nullptr;
    ++l.counts.allocations;
    if (l.on) {
        l.blocks.emplace(p, nBytes);
        l.counts.liveBytes += nBytes;
    }
    return p;
}

void* odrxRealloc(void* block, size_t newBytes, size_t) {
    if (!block) return odrxAlloc(newBytes);
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    auto it = l.on ? l.blocks.find(block) : l.blocks.end();
    if (l.on && it == l.blocks.end()) {
        ++l.counts.foreignFrees;
        return nullptr;
    }
    if (Fails(l)) return nullptr;
    void* p = std::realloc(block, newBytes ? newBytes : 1);
    if (!p) return nullptr;
    if (l.on) {
        l.counts.liveBytes += newBytes;
        l.counts.liveBytes -= it->second;
        l.blocks.erase(it);
        l.blocks.emplace(p, newBytes);
    }
    return p;
}

void odrxFree(void* block) {
    if (!block) return;
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    if (l.on) {
        auto it = l.blocks.find(block);
        if (it == l.blocks.end()) {
            // Not one of ours: left alone, and counted.
            ++l.counts.foreignFrees;
            return;
        }
        l.counts.liveBytes -= it->second;
        l.blocks.erase(it);
    }
    ++l.counts.frees;
    std::free(block);
}

OdAllocCounts odrxAllocCounts() {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    OdAllocCounts c = l.counts;
    c.liveBlocks = c.allocations - c.frees;
    return c;
}

bool odrxSetLedger(bool on) {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    if (on == l.on) return true;
    if (l.counts.allocations != l.counts.frees) return false;
    l.on = on;
    l.blocks.clear();
    l.counts.liveBytes = 0;
    return true;
}

bool odrxLedgerOn() {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    return l.on;
}

bool odrxLedgerHolds(const void* block) {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    return l.on && l.blocks.count(block) != 0;
}

void odrxFailAllocation(long n) {
    Ledger& l = GetLedger();
    std::lock_guard lock(l.mutex);
    l.failAt = n > 0 ? n : 0;
}
