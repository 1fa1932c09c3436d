// The serial of the graphic trees, and new graphics of a regen method with the pen, brush and layer
// of a source graphic.
#include "records.h"

#include <coredb/properties.h>

namespace {
ULONGLONG g_treeSerial = 1;
} // namespace

void hostdb::TreeChanged() {
    ++g_treeSerial;
}

extern "C" {

ULONGLONG GraphicTreeSerial() {
    return g_treeSerial;
}

GraphicStruct* RegenMethodNewGraphic(AppStruct* app, LONG regenMethod, int kind, GraphicStruct* source, int) {
    if (regenMethod != 0 && RegenMethodGetType(app, regenMethod) == WORD(0xFFFF)) {
        hostdb::SetResult(false);
        return nullptr;
    }
    GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
    if (!g) return nullptr;
    if (regenMethod) GraphicSetRegenMethod(g, regenMethod);
    if (source) {
        GraphicSetPen(g, source);
        GraphicSetBrush(g, source);
        GraphicSetLayer(g, GraphicGetLayer(source));
    }
    hostdb::SetResult(true);
    return g;
}

} // extern "C"
