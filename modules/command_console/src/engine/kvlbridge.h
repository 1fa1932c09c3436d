// The engine's only road to its window: the callback table of the host notify sink. With an entry
// empty its bridge function does nothing (QueryDragSite answers null).
#pragma once

class CZOZOziDrag;

struct KVLCallbackTable {
    void (*PrintLine)(const char* text);                                       // 0
    void (*SetInput)(const char* text);                                        // 1
    void* reserved2[7];                                                        // 2..8
    void (*DrawingsChanged)(int flag);                                         // 9
    void (*ActionAdded)(void* node, int kind, int toolId, const char* text);  // 10
    void* reserved11[3];                                                       // 11..13
    CZOZOziDrag* (*QueryDragSite)();                                           // 14
};
static_assert(sizeof(KVLCallbackTable) == 15 * sizeof(void*), "15 entries");

// The module's table (held by the sink).
KVLCallbackTable& bridgeTable();

void bridgePrintLine(const char* text);
void bridgeSetInput(const char* text);
void bridgeDrawingsChanged(int flag);
void bridgeActionAdded(void* node, int kind, int toolId, const char* text);
CZOZOziDrag* bridgeQueryDragSite();
