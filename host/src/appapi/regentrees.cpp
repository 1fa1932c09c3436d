// The property trees of regen types' property pages: recorded, as the stand-in shows no page.
#include "appapi.h"

#include "coredb/regenmodules.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<HostDefaultTreeCall> g_calls;
} // namespace

void hostdb::ClearDefaultTreeCalls() {
    std::lock_guard guard(g_lock);
    g_calls.clear();
}

std::vector<HostDefaultTreeCall> HostRegenDefaultTreeCalls() {
    std::lock_guard guard(g_lock);
    return g_calls;
}

int RegenMakeDefaultTree(void* tree, const char* section, const char* displayName, LONG value, int kind, int flag) {
    std::lock_guard guard(g_lock);
    g_calls.push_back({tree, section ? section : "", displayName ? displayName : "", value, kind, flag});
    return 1;
}
