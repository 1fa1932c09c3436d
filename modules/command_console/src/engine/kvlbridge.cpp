// The bridge functions over the module's callback table, which the host notify sink holds.
#include "kvlbridge.h"

#include "kvlhostsink.h"

// Answers a reference into the sink, not a copy, so entries that CopyIn installs are used from the
// next bridge call on.
KVLCallbackTable& bridgeTable() {
    return kvlHostSink().m_table;
}

void bridgePrintLine(const char* text) {
    if (auto entry = bridgeTable().PrintLine) entry(text);
}

void bridgeSetInput(const char* text) {
    if (auto entry = bridgeTable().SetInput) entry(text);
}

void bridgeDrawingsChanged(int flag) {
    if (auto entry = bridgeTable().DrawingsChanged) entry(flag);
}

void bridgeActionAdded(void* node, int kind, int toolId, const char* text) {
    if (auto entry = bridgeTable().ActionAdded) entry(node, kind, toolId, text);
}

// The entry is read once, tested and then called; a null answer covers both an empty entry and no
// site.
CZOZOziDrag* bridgeQueryDragSite() {
    auto entry = bridgeTable().QueryDragSite;
    return entry ? entry() : nullptr;
}
