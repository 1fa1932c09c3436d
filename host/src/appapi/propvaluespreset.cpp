// The drawing's preset graphic of a class: what a tool hands the properties that new graphics take.
#include "appapi.h"

#include <coredb/drawingdb.h>

#include <atomic>

namespace {
std::atomic<bool> g_presetPresent{true};
std::atomic<int> g_presetCalls{0};
} // namespace

void HostSetPropValuesPreset(bool present) {
    g_presetPresent = present;
}

int HostPropValuesPresetCalls() {
    return g_presetCalls;
}

extern "C" {

GraphicStruct* kvMakePropValuesPreset(DrawingStruct* drawing, GraphicStruct* source, int, int) {
    ++g_presetCalls;
    if (!drawing || !source || !g_presetPresent) return nullptr;
    GraphicStruct* tree = DrawingGetDefaultTree(drawing);
    HostPosition cursor = 0;
    return tree ? GraphicFirst(tree, &cursor, 0, GRAPHIC_CHILD_ALL) : nullptr;
}

} // extern "C"
