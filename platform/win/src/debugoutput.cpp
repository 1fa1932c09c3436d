// The debugger's output: kept for tests, and written to standard error while GX_TRACE is 1.
#include "gxwin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Collects debug text under one mutex until TakeDebugOutput hands it over and leaves the store
// empty. Echoing to standard error happens after the lock is released.
struct DebugOutput {
    std::mutex mutex;
    std::string text;
};

DebugOutput& Output() {
    // Never deleted, so code that runs during static destruction can still write here.
    static auto* output = new DebugOutput;
    return *output;
}

} // namespace

void OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    {
        DebugOutput& o = Output();
        std::lock_guard lock(o.mutex);
        o.text += text;
    }
    const char* trace = std::getenv("GX_TRACE");
    if (trace && std::strcmp(trace, "1") == 0) std::fputs(text, stderr);
}

std::string gx::TakeDebugOutput() {
    DebugOutput& o = Output();
    std::lock_guard lock(o.mutex);
    std::string taken;
    taken.swap(o.text);
    return taken;
}
