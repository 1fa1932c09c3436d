// GDI failures on request: tests make a call fail as it would when the system runs out of resources.
#include "gxwin.h"
#include "internal.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_failMutex;
std::map<std::string, int, std::less<>> g_failRequests; // function -> calls to let pass first
std::atomic<bool> g_failArmed{false};                   // any request pending: the common path skips the lock

} // namespace

namespace gx {

void FailGdiCall(const std::string& function, int skip) {
    std::lock_guard lock(g_failMutex);
    if (function.empty())
        g_failRequests.clear();
    else
        g_failRequests[function] = skip < 0 ? 0 : skip;
    g_failArmed = !g_failRequests.empty();
}

bool GdiFailsNow(const char* function) {
    if (!g_failArmed.load(std::memory_order_relaxed)) return false;
    std::lock_guard lock(g_failMutex);
    auto it = g_failRequests.find(function);
    if (it == g_failRequests.end()) return false;
    if (it->second-- > 0) return false;
    g_failRequests.erase(it);
    g_failArmed = !g_failRequests.empty();
    return true;
}

} // namespace gx
