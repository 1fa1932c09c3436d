// Failures on request: tests make a host call fail as it would when memory runs out.
#include "hostapp.h"
#include "records.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::map<std::string, int, std::less<>> g_requests; // function -> calls to let pass first
std::atomic<bool> g_armed{false};                   // any request pending: the common path skips the lock

} // namespace

namespace hostdb {

bool FailsNow(const char* function) {
    if (!g_armed.load(std::memory_order_relaxed)) return false;
    std::lock_guard lock(g_mutex);
    auto it = g_requests.find(function);
    if (it == g_requests.end()) return false;
    if (it->second-- > 0) return false;
    g_requests.erase(it);
    g_armed = !g_requests.empty();
    return true;
}

} // namespace hostdb

void HostFailCall(const std::string& function, int skip) {
    std::lock_guard lock(g_mutex);
    if (function.empty())
        g_requests.clear();
    else
        g_requests[function] = skip < 0 ? 0 : skip;
    g_armed = !g_requests.empty();
}
