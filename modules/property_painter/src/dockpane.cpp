/*
 * Docks a tool's pane in the host's frame, takes it away again and posts requests about the tool,
 * with the command id naming the tool each time. The docking record can live on the stack because
 * SendMessageA returns only after the frame has handled it. A posted request outlives the call, so
 * it needs a block of its own.
 */
#include "dockpane.h"

#include <draggers/toolstrings.h>

#include <objbase.h>

#include <cstring>

void FillDockPaneRecord(DockPaneRecord* record, UINT titleId, HWND pane, LONG commandId) {
    if (!record) return;
    std::memset(record, 0, sizeof *record);
    LoadResourceLine(int(titleId), 0, record->title, int(sizeof record->title));
    record->style = kPaneDockStyle;
    record->width = kPaneWidth;
    record->height = kPaneHeight;
    record->window = HostWindowToDword(pane);
    record->commandId = commandId;
}

void DockToolPane(HWND frame, UINT titleId, HWND pane, LONG commandId) {
    DockPaneRecord record;
    FillDockPaneRecord(&record, titleId, pane, commandId);
    SendMessageA(frame, HOST_MSG_DOCK_PANE, 0, reinterpret_cast<LPARAM>(&record));
}

void RemoveToolPane(HWND frame, LONG commandId) {
    SendMessageA(frame, HOST_MSG_REMOVE_PANE, 1, LPARAM(commandId));
}

bool PostToolCommandRequest(HWND frame, DWORD request, LONG commandId) {
    if (!frame) return false; // a message to no window would reach no one and keep the request
    auto* r = static_cast<ToolCommandRequest*>(CoTaskMemAlloc(sizeof(ToolCommandRequest)));
    if (!r) return false;
    r->request = request;
    r->commandId = commandId;
    r->one = 1;
    if (PostMessageA(frame, TOOL_MSG_REQUEST, TOOL_REQ_COMMAND, reinterpret_cast<LPARAM>(r))) return true;
    // Ownership passes to the frame only with a successful post, so a failed one is freed here.
    CoTaskMemFree(r); // the window is gone
    return false;
}
