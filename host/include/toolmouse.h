// What the host's tool runner hands the tool libraries' ETNotifyTool when the left mouse button goes
// down (WM_LBUTTONDOWN, 513) or up (WM_LBUTTONUP, 514) in a drawing's view: a record whose point
// crosses a 32-bit field as the host handle of a point record (HostHandleToI4), valid for the call.
#pragma once

#include <windows.h>

#include <cstddef>

// The point of a button event in world co-ordinates, after the host's own header.
struct ToolMousePoint {
    BYTE header[24] = {};
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
static_assert(offsetof(ToolMousePoint, x) == 24 && offsetof(ToolMousePoint, z) == 40);

struct ToolMouseRecord {
    DWORD reserved0 = 0;
    DWORD reserved4 = 0;
    INT32 point = 0;              // offset 8: handle of the event's ToolMousePoint, 0 for none
    DWORD reserved12[3] = {0, 0, 0};
    WORD message = 0;             // offset 24: WM_LBUTTONDOWN or WM_LBUTTONUP
    WORD reserved26 = 0;
    DWORD reserved28[2] = {0, 0};
    INT32 captured = 0;           // offset 36: non-zero while the view holds the mouse since a button-down
    DWORD reserved40 = 0;
    INT32 clicked = 0;            // offset 44: non-zero when the event gives the running tool a point
};
static_assert(offsetof(ToolMouseRecord, point) == 8 && offsetof(ToolMouseRecord, message) == 24 &&
              offsetof(ToolMouseRecord, captured) == 36 && offsetof(ToolMouseRecord, clicked) == 44);

// A tool library's export ETNotifyTool(reserved 0, message, record); its answer is not used.
typedef int (*ETNotifyToolProc)(int reserved, int message, const ToolMouseRecord* record);
