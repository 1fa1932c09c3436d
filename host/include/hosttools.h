// The host's tools: its one allocator of command ids, the controls that set up what tools see (edit
// points, constraint switches, the pick-scene value), the frame messages tools send to the main
// window, and (below) the tool libraries and the runner that drives one tool at a time.
#pragma once

#include "coredb.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- command ids --------------------------------------------------------------------------------
// The range every command id the host hands out lies in: tool families of tool libraries, add-ins
// and the commands the host adds at run time all take theirs from one allocator.
inline constexpr LONG kHostCommandIdFirst = 32773;
inline constexpr LONG kHostCommandIdLast = 33998;
// `count` consecutive free ids (count >= 1): answers the first, or 0 when the range has no such run.
GX_API LONG HostAllocateCommandIds(LONG count);
// Gives back a run HostAllocateCommandIds answered (its first id); non-zero when there was one.
GX_API int HostFreeCommandIds(LONG first);
// Forgets every allocation (tests start from an empty range).
GX_API void HostResetCommandIds();

// ---- tool families ------------------------------------------------------------------------------
struct HostToolFamily;
// Adds a family after the application's others (its base id is the caller's); answers its index.
GX_API LONG HostAddToolFamily(AppStruct* app, const HostToolFamily& family);
// Removes the family of a base id; non-zero when there was one.
GX_API int HostRemoveToolFamily(AppStruct* app, LONG baseId);

// ---- what tools see -----------------------------------------------------------------------------
// The graphics whose edit points the drawing shows, in order (DrawingEPGraphicFirst walks them); the
// edit-point mode itself is the drawing flag DRAWING_FLAG_EDIT_POINTS (HostDrawingSetFlagBits).
GX_API void HostSetEditPointGraphics(DrawingStruct* drawing, const std::vector<GraphicStruct*>& graphics);
// The answers of kvIsDCMEnable and kvIsAutoAddConstraint (both off until set).
GX_API void HostSetConstraintSwitches(bool dcmEnabled, bool autoAdd);
// The value the main window answers to message 4525 with wParam 21: the pick scene tools pass to the
// pick-scene functions. 1 until set.
GX_API void HostSetPickSceneValue(LONG_PTR value);
GX_API LONG_PTR HostPickSceneValue();
// The application variable whose non-zero value makes tools pick through the pick scene.
enum { APP_VAR_PICK_SCENE = 20959 };

// ---- frame messages of tools --------------------------------------------------------------------
// Message 4525 to the main window (AppGetWindow), by wParam:
//   0  lParam: a point record in viewport co-ordinates (drawing, x, y, fourth value)
//   1  lParam: a point record in world co-ordinates (drawing, x, y, z)
//   8  the running tool's edit fields changed: the runner reads them again
//   20 lParam: a ToolCommandRequest (request word, command id, 1) of CoTaskMemAlloc, freed here:
//      0x4000 ends the tool of that command id, 0x6000 the running tool; 16 is logged only
//   21 answers the pick-scene value (HostSetPickSceneValue)
// The main window owns each record and frees it; every message is logged (HostTakeMainWindowLog:
// the record's drawing handle and request word / command id as fields).
#define HOST_MSG_TOOL 4525
enum : WPARAM {
    HOST_TOOL_VIEWPORT_POINT = 0,
    HOST_TOOL_WORLD_POINT = 1,
    HOST_TOOL_FIELDS_CHANGED = 8,
    HOST_TOOL_COMMAND_REQUEST = 20,
    HOST_TOOL_PICK_SCENE = 21,
};
// Request words of a ToolCommandRequest.
enum : INT32 {
    HOST_TOOL_REQUEST_REFRESH = 16,
    HOST_TOOL_REQUEST_END_COMMAND = 0x4000,
    HOST_TOOL_REQUEST_END_RUNNING = 0x6000,
};

// ---- answers of the tool protocol ---------------------------------------------------------------
// The only answer bit the host reads: set in the answer of EDDreset, EDDnextpoint, EDDonenter or
// EDDcancel, it ends the tool.
inline constexpr int kToolAnswerEnd = 0x4000;
