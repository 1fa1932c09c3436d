// The interactive pick: where a user would click a point or drag a rectangle in a drawing window,
// the stand-in answers what a test scripted (HostSetScriptedPick).
#include "viewobjects.h"

#include "coredb/geometry.h"

#include <hostapp.h>

#include <mutex>
#include <optional>

namespace {

struct PickControl {
    std::mutex mutex;
    std::optional<HostScriptedPick> pick;
    ExtentsStruct* extents = nullptr; // what the last pick answered, kept until the next one
};

PickControl& Control() {
    static PickControl* control = new PickControl;
    return *control;
}

} // namespace

void HostSetScriptedPick(const HostScriptedPick& pick) {
    PickControl& c = Control();
    std::lock_guard lock(c.mutex);
    c.pick = pick;
}

void HostClearScriptedPick() {
    PickControl& c = Control();
    std::lock_guard lock(c.mutex);
    c.pick.reset();
    ExtentsDispose(&c.extents);
}

namespace hostdb {

HRESULT InteractivePick(AppStruct* app, LONG type, LONG* kind, void** drawing, void** viewport, void** extents,
                        LONG* reserved) {
    RecordSlotCall(40, {type});
    if (!kind || !drawing || !viewport || !extents || !reserved) return E_POINTER;
    *kind = 0;
    *drawing = *viewport = *extents = nullptr;
    *reserved = 0;
    if (!app) return E_UNEXPECTED;
    PickControl& c = Control();
    std::lock_guard lock(c.mutex);
    if (!c.pick) return E_ABORT;
    const HostScriptedPick& p = *c.pick;
    if (!c.extents) c.extents = ExtentsNewEx();
    if (!c.extents) return E_OUTOFMEMORY;
    ExtentsSet(c.extents, p.x1, p.y1, p.z1, p.x2, p.y2, p.z2);
    *kind = p.kind;
    *drawing = p.drawing;
    *viewport = p.viewport;
    *extents = c.extents;
    return S_OK;
}

} // namespace hostdb
