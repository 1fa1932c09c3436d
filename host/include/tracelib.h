// The host's trace library: modules write a trace line through KVDebugLine while the process-wide
// flag g_bKVDebugEnable is set. $GX_TRACE=1 sets the flag when the host library loads.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

extern "C" {
// Non-zero while tracing is on. Callers test it before they call KVDebugLine.
GX_API extern int g_bKVDebugEnable;

// Writes one trace line "<source>(<line>): <text>" to standard error while g_bKVDebugEnable is set,
// and keeps it for HostTraceLines either way. Null source or text count as empty.
GX_API void KVDebugLine(const char* source, int line, const char* text);
}

// ---- the stand-in host's own controls -----------------------------------------------------------
struct HostTraceLine {
    std::string source;
    int line;
    std::string text;
};
// The lines written so far, oldest first. At most HostTraceCapacity lines are kept; older ones are
// dropped first.
GX_API std::vector<HostTraceLine> HostTraceLines();
GX_API void HostTraceClear();
constexpr size_t HostTraceCapacity = 10000;
