// The host's one allocator of command ids: runs of consecutive ids inside the range the host keeps for
// the commands it adds at run time (tool families, add-ins, its own run-time commands).
#include <hosttools.h>

#include <map>
#include <mutex>

namespace commandids {

struct Allocations {
    std::mutex lock;
    std::map<LONG, LONG> runs; // first id -> count, ordered by first id
};
Allocations& Allocated() {
    static auto* allocations = new Allocations;
    return *allocations;
}

} // namespace commandids

LONG HostAllocateCommandIds(LONG count) {
    if (count < 1 || count > kHostCommandIdLast - kHostCommandIdFirst + 1) return 0;
    commandids::Allocations& a = commandids::Allocated();
    std::lock_guard guard(a.lock);
    // First fit: the lowest gap that holds the run.
    LONG next = kHostCommandIdFirst;
    for (const auto& [first, n] : a.runs) {
        if (first - next >= count) break;
        next = first + n;
    }
    if (kHostCommandIdLast - next + 1 < count) return 0;
    a.runs.emplace(next, count);
    return next;
}

int HostFreeCommandIds(LONG first) {
    commandids::Allocations& a = commandids::Allocated();
    std::lock_guard guard(a.lock);
    return a.runs.erase(first) ? 1 : 0;
}

void HostResetCommandIds() {
    commandids::Allocations& a = commandids::Allocated();
    std::lock_guard guard(a.lock);
    a.runs.clear();
}
