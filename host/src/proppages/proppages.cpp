// The property-page library: what a module's start-up asks of it.
#include "proppages.h"

#include "hostapp.h"

#include "coredb/regenmodules.h"

#include <atomic>

namespace {
// Counts the calls of the page start-up and of the two brush pickers' table updates, which do
// nothing else, for the host to read and reset; the counters are atomic, so calls from several
// threads are not lost.
std::atomic<int> g_initCalls{0};
std::atomic<int> g_comboUpdates{0};
std::atomic<int> g_listUpdates{0};
} // namespace

void hostdb::ClearPropPageCalls() {
    g_initCalls = 0;
    g_comboUpdates = 0;
    g_listUpdates = 0;
}

int HostBrushPickerUpdates(bool combo) {
    return combo ? g_comboUpdates : g_listUpdates;
}

void CBrushStyleControlC::UpdateAllTables() {
    ++g_comboUpdates;
}

void CBrushStyleControlL::UpdateAllTables() {
    ++g_listUpdates;
}

int HostPropPageInitCalls() {
    return g_initCalls;
}

extern "C" void PropPageInit() {
    ++g_initCalls;
}
