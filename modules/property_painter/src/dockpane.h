// What the module's tools share with the host's frame: the record that docks a tool's pane, the
// messages that dock and remove it, and the request that asks the frame to finish or refresh a tool.
#pragma once

#include <hostframe.h>
#include <tooldefs.h>
#include <windows.h>

// The docking style of the module's panes.
inline constexpr DWORD kPaneDockStyle = 20498; // 0x5012
inline constexpr LONG kPaneWidth = 150;
inline constexpr LONG kPaneHeight = 250;

// The record as the module's tools fill it: zeroed, then the title (string `titleId` of the module's
// resources, at most 31 bytes), the docking style, 150 x 250, the pane window and the command id.
void FillDockPaneRecord(DockPaneRecord* record, UINT titleId, HWND pane, LONG commandId);
// Frame message 4529 (wParam 0) with such a record on the stack; the answer is not looked at.
void DockToolPane(HWND frame, UINT titleId, HWND pane, LONG commandId);
// Frame message 4530 (wParam 1) for the command id; the answer is not looked at.
void RemoveToolPane(HWND frame, LONG commandId);
// Posts frame message 4525 (wParam 20) with a new ToolCommandRequest {request, commandId, 1} from
// CoTaskMemAlloc, which the frame frees. False, with nothing posted, when the allocation fails or
// there is no frame window.
bool PostToolCommandRequest(HWND frame, DWORD request, LONG commandId);
