// The main frame's docked panes. A pane whose first hint is 8 (the bottom edge) docks in the band along
// the bottom of the frame's client area, across its whole width; every other pane stands in the column
// at the right edge above that band, one below the other in docking order. Each pane takes the size
// its record gives, grown to the size its window asks for when it docks (room for every child window
// where it stands: a dialog pane's controls) as far as the frame's client area reaches, so that it
// shows all of its content, over the frame's other windows. Message 4530 takes a pane out and hides it, and the panes below move up. A pane
// hidden by its command id (4530 with wParam 0) keeps its place without taking room, and shows again
// with 4529 and its command id. The windows stay their owners'; a pane that is no child of the frame
// is placed at the same spot on the screen.
#include "dockpanes.h"

#include <hostapp.h>
#include <hostframe.h>
#include <hosttools.h>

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
    bool bottom = false;     // in the band along the bottom edge
};

// The pane hint that docks a pane along the frame's bottom edge.
constexpr LONG kBottomEdgeHint = 8;

// The column of each frame window, in docking order.
std::map<HWND, std::vector<DockedPane>>& Columns() {
    static auto* columns = new std::map<HWND, std::vector<DockedPane>>;
    return *columns;
}

// The size each view window of a frame had before the panes made room for themselves.
std::map<HWND, SIZE>& ViewSizes() {
    static auto* sizes = new std::map<HWND, SIZE>;
    return *sizes;
}

// The frame's view windows keep left of the column and above the band (at their own size where
// there is room), so that no view paints over a docked pane.
void FitViewWindows(HWND frame, LONG right, LONG bottom) {
    std::map<HWND, SIZE>& sizes = ViewSizes();
    for (auto it = sizes.begin(); it != sizes.end();)
        it = IsWindow(it->first) ? std::next(it) : sizes.erase(it);
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = "";
        if (!GetClassNameA(child, name, sizeof name) || std::strcmp(name, kHostViewWindowClass) != 0) continue;
        RECT r{};
        GetWindowRect(child, &r);
        POINT at{r.left, r.top};
        ScreenToClient(frame, &at);
        const SIZE own = sizes.emplace(child, SIZE{r.right - r.left, r.bottom - r.top}).first->second;
        const LONG w = std::max<LONG>(std::min(own.cx, right - at.x), 1), h = std::max<LONG>(std::min(own.cy, bottom - at.y), 1);
        if (w != r.right - r.left || h != r.bottom - r.top) MoveWindow(child, at.x, at.y, w, h, TRUE);
    }
}

// Places the band's panes across the frame's bottom, the first docked lowest, and the column's panes
// top-down against the right edge above the band; panes whose window is gone leave first.
void Layout(HWND frame, std::vector<DockedPane>& panes) {
    panes.erase(std::remove_if(panes.begin(), panes.end(), [](const DockedPane& p) { return !IsWindow(p.window); }),
                panes.end());
    RECT client{};
    GetClientRect(frame, &client);
    auto place = [&](const DockedPane& p, LONG x, LONG y, LONG w, LONG h) {
        POINT at{x, y};
        if (GetParent(p.window) != frame) ClientToScreen(frame, &at);
        MoveWindow(p.window, at.x, at.y, w, h, TRUE);
    };
    LONG band = client.bottom;
    for (const DockedPane& p : panes) {
        if (p.hidden || !p.bottom) continue;
        band -= p.height;
        place(p, client.left, band, std::max<LONG>(client.right - client.left, p.width), p.height);
    }
    LONG top = 0, column = client.right;
    for (const DockedPane& p : panes) {
        if (p.hidden || p.bottom) continue;
        place(p, client.right - p.width, top, p.width, p.height);
        top += p.height;
        column = std::min(column, client.right - p.width);
    }
    FitViewWindows(frame, column, band);
}

// The size a pane's window asks for by what it holds: its own size, grown so that its client area
// holds every child window where it stands (a dialog's controls, however much of the client area its
// scroll bars and edges take).
SIZE WantedSize(HWND window) {
    RECT own{}, client{};
    GetWindowRect(window, &own);
    GetClientRect(window, &client);
    LONG right = client.right, bottom = client.bottom;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        if (!GetWindowRect(child, &r)) continue;
        POINT corner{r.right, r.bottom};
        ScreenToClient(window, &corner);
        right = std::max(right, corner.x);
        bottom = std::max(bottom, corner.y);
    }
    const LONG width = own.right - own.left, height = own.bottom - own.top;
    return SIZE{width + right - client.right, height + bottom - client.bottom};
}

LRESULT Dock(HWND frame, const DockPaneRecord* record) {
    HWND window = record ? HostDwordToWindow(record->window) : nullptr;
    if (!window || !IsWindow(window)) return 0;
    DockedPane pane;
    pane.window = window;
    pane.commandId = record->commandId;
    pane.title.assign(record->title, strnlen(record->title, sizeof record->title));
    // Grown to what the window holds, up to the frame's client area (beyond it the pane scrolls), never
    // below the record's size.
    const SIZE wanted = WantedSize(window);
    RECT client{};
    GetClientRect(frame, &client);
    pane.width = std::max<LONG>({record->width, std::min<LONG>(wanted.cx, client.right), 0});
    pane.height = std::max<LONG>({record->height, std::min<LONG>(wanted.cy, client.bottom), 0});
    pane.record = *record;
    pane.bottom = record->hint1 == kBottomEdgeHint;
    std::vector<DockedPane>& panes = Columns()[frame];
    const auto same = std::find_if(panes.begin(), panes.end(), [&](const DockedPane& p) { return p.window == window; });
    if (same != panes.end()) *same = pane;
    else panes.push_back(pane);
    Layout(frame, panes);
    // A docked pane stands over the frame's other windows (a view window reaching under it).
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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
        if (!p.bottom) p.width = r.right - r.left; // the band's panes span the frame whatever they ask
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
        if (RECT r{}; !p.hidden && GetWindowRect(p.window, &r)) { // where the layout placed it
            d.width = r.right - r.left;
            d.height = r.bottom - r.top;
        }
        d.window = p.window;
        d.commandId = p.commandId;
        d.hint1 = p.record.hint1;
        d.hint2 = p.record.hint2;
        d.visible = !p.hidden && IsWindowVisible(p.window);
        out.push_back(std::move(d));
    }
    return out;
}
