// The host's view objects: the interactive pick of IHostApplication (scripted by the tests) and the
// viewport COM objects that hold a hooked View.
#pragma once

#include "records.h"

namespace hostdb {

// IHostApplication's interactive pick: answers the pick HostSetScriptedPick set, E_ABORT (the user
// cancelled) when none is set. The call is recorded (slot 40, its type).
HRESULT InteractivePick(AppStruct* app, LONG type, LONG* kind, void** drawing, void** viewport, void** extents,
                        LONG* reserved);

// Gives a viewport of a drawing its COM object (IHostView), which hooks the application module's View
// into itself (VptHook with the object as owner), when the host makes viewport objects
// (HostSetViewportComObjects) and the module has the hook. A viewport that has one keeps it.
void GiveViewportComObject(ViewportStruct* viewport);
// The viewport goes, or is disposed of: its COM object lets go of the View and of the viewport.
void DetachViewportComObject(ViewportStruct* viewport);

} // namespace hostdb
