// The main frame's dock column: panes docked with message 4529 stand at the right edge of the frame's
// client area, one below the other in docking order, each at the size its record gives; message 4530
// takes a pane out of the column and hides it, and the panes below move up. A pane hidden by its
// command id (4530 with wParam 0) keeps its place in the column without taking room, and shows again
// with 4529 and its command id. The windows stay their owners'; a pane that is no child of the frame
// is placed at the same spot on the screen.
#include "dockpanes.h"

#include <hostapp.h>
#include <hostframe.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace hostframe {

namespace {

struct DockedPane {
    HWND window = nullptr;
    LONG commandId = 0;
    std::string title;
    LONG width = 0;
    LONG height = 0;
    DockPaneRecord record{}; // as sent
    bool hidden = false;     // hidden by its command id: no room in the column
};

// The column of each frame window, in docking order.
std::map<HWND, std::vector<DockedPane>>& Columns() {
    static auto* columns = new std::map<HWND, std::vector<DockedPane>>;
    return *columns;
}

// Places the panes of the column top-down against the frame's right edge; panes whose window is gone
// leave the column first.
void Layout(HWND frame, std::vector<DockedPane>& panes) {
    panes.erase(std::remove_if(panes.begin(), panes.end(), [](const DockedPane& p) { return !IsWindow(p.window); }),
                panes.end());
    RECT client{};
    GetClientRect(frame, &client);
    LONG top = 0;
    for (const DockedPane& p : panes) {
        if (p.hidden) continue;
        POINT at{client.right - p.width, top};
        if (GetParent(p.window) != frame) ClientToScreen(frame, &at);
        MoveWindow(p.window, at.x, at.y, p.width, p.height, TRUE);
        top += p.height;
    }
}

LRESULT Dock(HWND frame, const DockPaneRecord* record) {
    HWND window = record ? HostDwordToWindow(record->window) : nullptr;
    if (!window || !IsWindow(window)) return 0;
    DockedPane pane;
    pane.window = window;
    pane.commandId = record->commandId;
    pane.title.assign(record->title, strnlen(record->title, sizeof record->title));
    pane.width = std::max<LONG>(record->width, 0);
    pane.height = std::max<LONG>(record->height, 0);
    pane.record = *record;
    std::vector<DockedPane>& panes = Columns()[frame];
    const auto same = std::find_if(panes.begin(), panes.end(), [&](const DockedPane& p) { return p.window == window; });
    if (same != panes.end()) *same = pane;
    else panes.push_back(pane);
    Layout(frame, panes);
    ShowWindow(window, SW_SHOW);
    HostAddFrameEvent("dock " + std::to_string(pane.commandId) + " \"" + pane.title + "\" " +
                      std::to_string(pane.width) + "x" + std::to_string(pane.height));
    return 1;
}

LRESULT Undock(HWND frame, LONG commandId) {
    HostAddFrameEvent("undock " + std::to_string(commandId));
    auto column = Columns().find(frame);
    if (column == Columns().end()) return 0;
    std::vector<DockedPane>& panes = column->second;
    const auto it =
        std::find_if(panes.begin(), panes.end(), [&](const DockedPane& p) { return p.commandId == commandId; });
    if (it == panes.end()) return 0;
    const HWND window = it->window;
    panes.erase(it);
    if (IsWindow(window)) ShowWindow(window, SW_HIDE);
    Layout(frame, panes);
    return 1;
}

DockedPane* FindPane(HWND frame, LONG commandId) {
    auto column = Columns().find(frame);
    if (column == Columns().end()) return nullptr;
    for (DockedPane& p : column->second)
        if (p.commandId == commandId) return &p;
    return nullptr;
}

// 4529 with a command id and a window: the pane of that id shows again in its place.
LRESULT ShowAgain(HWND frame, LONG commandId, HWND window) {
    HostAddFrameEvent("show " + std::to_string(commandId));
    DockedPane* pane = FindPane(frame, commandId);
    if (!pane || !IsWindow(pane->window) || (window && window != pane->window)) return 0;
    pane->hidden = false;
    Layout(frame, Columns()[frame]);
    ShowWindow(pane->window, SW_SHOW);
    return 1;
}

// 4530 with wParam 0: the pane of the command id is hidden and keeps its place.
LRESULT Hide(HWND frame, LONG commandId) {
    HostAddFrameEvent("hide " + std::to_string(commandId));
    DockedPane* pane = FindPane(frame, commandId);
    if (!pane || !IsWindow(pane->window)) return 0;
    pane->hidden = true;
    ShowWindow(pane->window, SW_HIDE);
    Layout(frame, Columns()[frame]);
    return 1;
}

} // namespace

bool DockPaneMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message == WM_NCDESTROY) {
        Columns().erase(frame); // the frame's handle may name another window later
        return false;
    }
    if (message == HOST_MSG_DOCK_PANE && wParam == 0) {
        answer = Dock(frame, reinterpret_cast<const DockPaneRecord*>(lParam));
        return true;
    }
    if (message == HOST_MSG_REMOVE_PANE && wParam == 1) {
        answer = Undock(frame, LONG(lParam));
        return true;
    }
    if (message == HOST_MSG_DOCK_PANE) {
        answer = ShowAgain(frame, LONG(wParam), reinterpret_cast<HWND>(lParam));
        return true;
    }
    if (message == HOST_MSG_REMOVE_PANE && wParam == 0) {
        answer = Hide(frame, LONG(lParam));
        return true;
    }
    return false;
}

void RelayDockColumn(HWND frame) {
    auto column = Columns().find(frame);
    if (column == Columns().end()) return;
    for (DockedPane& p : column->second) {
        RECT r{};
        if (p.hidden || !GetWindowRect(p.window, &r)) continue;
        p.width = r.right - r.left;
        p.height = r.bottom - r.top;
    }
    Layout(frame, column->second);
}

} // namespace hostframe

std::vector<HostDockedPane> HostDockedPanes(HWND frame) {
    std::vector<HostDockedPane> out;
    if (!frame) frame = AppGetWindow(AppGetCurrentApp());
    auto column = hostframe::Columns().find(frame);
    if (column == hostframe::Columns().end()) return out;
    for (const hostframe::DockedPane& p : column->second) {
        if (!IsWindow(p.window)) continue;
        HostDockedPane d;
        d.title = p.title;
        d.style = p.record.style;
        d.reserved[0] = p.record.reserved[0];
        d.reserved[1] = p.record.reserved[1];
        d.valueA = p.record.valueA;
        d.valueB = p.record.valueB;
        d.width = p.width;
        d.height = p.height;
        d.window = p.window;
        d.commandId = p.commandId;
        d.hint1 = p.record.hint1;
        d.hint2 = p.record.hint2;
        d.visible = !p.hidden && IsWindowVisible(p.window);
        out.push_back(std::move(d));
    }
    return out;
}
