// Tie-method calls recorded in place of their servers, for tests and the command-line host.
#include "tierecord.h"

#include <tieapi.h>

#include <utility>

namespace {
bool g_recording = false;
std::vector<HostTieMethodCall> g_calls;
} // namespace

bool tierecord::Recording() {
    return g_recording;
}

void tierecord::Add(AppStruct*, TableEntry method, LONG subject, LONG subordinate, WORD flags) {
    char name[256] = "";
    if (TableStruct* servers = TieGetServersTable()) TableEntryGetName(servers, method, name, sizeof name);
    g_calls.push_back({name, subject, subordinate, flags});
}

void HostRecordTieMethods(bool on) {
    g_recording = on;
    if (!on) g_calls.clear();
}

std::vector<HostTieMethodCall> HostTakeTieMethodCalls() {
    return std::exchange(g_calls, {});
}
