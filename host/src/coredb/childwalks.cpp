// The serial of the graphic trees, and new graphics of a regen method with the pen, brush and layer
// of a source graphic.
#include "records.h"
#include "regenmodules.h"

#include <coredb/properties.h>

#include <vector>

namespace {
ULONGLONG g_treeSerial = 1;

// Walk-cursor slots: slot i stands for one live graphic at a time; its generation moves on each time
// the slot is given back, so that a cursor (generation << 32 | slot) made before finds nothing. Slot 0
// is never used: a cursor of 0 is none.
struct CursorSlot {
    GraphicStruct* graphic = nullptr;
    uint32_t generation = 1;
};
struct CursorSlots {
    std::vector<CursorSlot> slots{1};
    std::vector<uint32_t> free;
};
CursorSlots& Slots() {
    static CursorSlots* slots = new CursorSlots; // outlives every graphic disposed at exit
    return *slots;
}
} // namespace

void hostdb::TreeChanged() {
    ++g_treeSerial;
}

HostPosition hostdb::CursorOn(GraphicStruct* child) {
    if (!child) return 0;
    CursorSlots& s = Slots();
    if (!child->cursorSlot) {
        if (s.free.empty()) {
            child->cursorSlot = uint32_t(s.slots.size());
            s.slots.emplace_back();
        } else {
            child->cursorSlot = s.free.back();
            s.free.pop_back();
        }
        s.slots[child->cursorSlot].graphic = child;
    }
    return HostPosition((uint64_t(s.slots[child->cursorSlot].generation) << 32) | child->cursorSlot);
}

GraphicStruct* hostdb::CursorChild(const GraphicStruct* parent, HostPosition pos) {
    const CursorSlots& s = Slots();
    const auto slot = uint32_t(uint64_t(pos));
    if (slot == 0 || slot >= s.slots.size() || s.slots[slot].generation != uint32_t(uint64_t(pos) >> 32))
        return nullptr;
    GraphicStruct* child = s.slots[slot].graphic;
    return child && child->parent == parent ? child : nullptr;
}

void hostdb::ReleaseCursorSlot(GraphicStruct* g) {
    CursorSlots& s = Slots();
    CursorSlot& slot = s.slots[g->cursorSlot];
    slot.graphic = nullptr;
    // Generations stay below 2^31, so that a cursor is never negative; 0 is never one.
    slot.generation = slot.generation == 0x7FFFFFFF ? 1 : slot.generation + 1;
    s.free.push_back(g->cursorSlot);
    g->cursorSlot = 0;
}

extern "C" {

ULONGLONG GraphicTreeSerial() {
    return g_treeSerial;
}

HostPosition GraphicCursorOn(GraphicStruct* child) {
    return hostdb::CursorOn(child);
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
    // A regen module's type sets its own defaults on a new graphic.
    if (const HostRegenModuleOps* ops = regenMethod ? hostdb::ModuleOpsOf(app, regenMethod) : nullptr)
        if (ops->setDefaults) ops->setDefaults(g, nullptr);
    hostdb::SetResult(true);
    return g;
}

} // extern "C"
