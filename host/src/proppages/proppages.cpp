// The property-page library: what a module's start-up asks of it.
#include "proppages.h"

#include "coredb/regenmodules.h"

#include <atomic>

namespace {
std::atomic<int> g_initCalls{0};
} // namespace

void hostdb::ClearPropPageCalls() {
    g_initCalls = 0;
}

int HostPropPageInitCalls() {
    return g_initCalls;
}

extern "C" void PropPageInit() {
    ++g_initCalls;
}
