/*
 * Keeps recent debug lines in one bounded in-memory queue and echoes them to stderr while the flag
 * is on; the same mutex is held while a line is added, the queue copied out or cleared.
 */
#include "tracelib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

int TraceFlagFromEnvironment() {
    const char* value = std::getenv("GX_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0 ? 1 : 0;
}

struct TraceLog {
    std::mutex mutex;
    std::deque<HostTraceLine> lines;
};

// Built on first use, so a trace made during another file's static initialization still finds a
// constructed log.
TraceLog& Log() {
    static TraceLog log;
    return log;
}

} // namespace

int g_bKVDebugEnable = TraceFlagFromEnvironment();

void KVDebugLine(const char* source, int line, const char* text) {
    const char* src = source != nullptr ? source : "";
    const char* txt = text != nullptr ? text : "";
    TraceLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (g_bKVDebugEnable != 0) std::fprintf(stderr, "%s(%d): %s\n", src, line, txt);
    // The oldest line leaves before the new one enters, which bounds the queue; lines are kept
    // even when the echo is off.
    if (log.lines.size() == HostTraceCapacity) log.lines.pop_front();
    log.lines.push_back(HostTraceLine{src, line, txt});
}

std::vector<HostTraceLine> HostTraceLines() {
    TraceLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    return std::vector<HostTraceLine>(log.lines.begin(), log.lines.end());
}

void HostTraceClear() {
    TraceLog& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.lines.clear();
}
