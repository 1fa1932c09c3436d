// The host's view windows: a drawing shown in a "KV25Drawing" child of the main window through the
// drawing's active viewport, painted by the redraw and the running tool, its mouse input driving the
// tool runner.
#include "tools/toolframe.h"

#include "hostapp.h"
#include "hosttools.h"

#include <coredb/redraw.h>
#include <coredb/views.h>

#include <algorithm>
#include <vector>

namespace viewwindow {

// Opens child windows that show a drawing and connects their painting and mouse input to the
// drawing's active viewport and the tool runner. HostOpenViewWindow creates the window, records it
// in one shared list and gives the viewport the window and its device context. The window
// procedure then finds the drawing by looking its handle up in that list. Forget undoes the
// opening; it may be called again for the same window, since a handle no longer listed is ignored.
struct ViewWindow {
    HWND window = nullptr;
    DrawingStruct* drawing = nullptr;
    HDC dc = nullptr; // the window's device context the viewport keeps
};

std::vector<ViewWindow>& Windows() {
    // Allocated once and not deleted, so the list still exists if a window is destroyed while the
    // program's static objects are being torn down.
    static auto* windows = new std::vector<ViewWindow>;
    return *windows;
}

// The pointer leads into the vector, so it must not be kept across the opening or closing of a
// window.
ViewWindow* Find(HWND window) {
    for (ViewWindow& w : Windows())
        if (w.window == window) return &w;
    return nullptr;
}

ViewportStruct* ViewportOf(HWND window) {
    const ViewWindow* w = Find(window);
    return w && w->drawing ? DrawingGetActiveViewport(w->drawing) : nullptr;
}

// Extents for a viewport that has none: the model space's graphics drawn, seen through the view, grown by a
// tenth on each side; 24 x 18 units about the origin when there are none.
void DefaultExtents(DrawingStruct* drawing, ViewportStruct* vp) {
    ExtentsStruct* box = ExtentsNewEx();
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    if (root && GraphicGetDrawnExtents(root, box, ViewportGetMatrix(vp)) && ExtentsValid(box)) {
        const double x1 = ExtentsGetX1(box), y1 = ExtentsGetY1(box), x2 = ExtentsGetX2(box),
                     y2 = ExtentsGetY2(box);
        const double mx = std::max((x2 - x1) / 10, 1e-6), my = std::max((y2 - y1) / 10, 1e-6);
        // The larger margin is used on all four sides: a box of 100 x 50 gives 10 and 5, so it
        // grows by 10 to 120 x 70. The floor of 1e-6 keeps a single point from giving extents of
        // no size.
        const double m = std::max(mx, my);
        ViewportSetExtentsEx(vp, x1 - m, y1 - m, ExtentsGetZ1(box), x2 + m, y2 + m, ExtentsGetZ2(box),
                             VIEWPORT_EXTENTS_MODEL);
    } else {
        ViewportSetExtentsEx(vp, -12, -9, 0, 12, 9, 0, VIEWPORT_EXTENTS_MODEL);
    }
    ExtentsDispose(&box);
}

void Forget(HWND window) {
    auto& windows = Windows();
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->window != window) continue;
        if (it->drawing) {
            HostPosition pos = 0;
            // All the drawing's viewports are looked through, because the active one may have
            // changed since the window was opened.
            for (ViewportStruct* vp = DrawingViewportFirst(it->drawing, &pos); vp;
                 vp = DrawingViewportNext(it->drawing, &pos))
                if (ViewportGetWindow(vp) == window) ViewportSetGDIStuff(vp, nullptr, nullptr);
        }
        // Released only after no viewport of the drawing refers to it any more.
        if (it->dc) ReleaseDC(window, it->dc);
        windows.erase(it);
        return;
    }
}

void Paint(HWND window) {
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even when there is nothing to draw; without them the region
    // stays invalid and Windows keeps sending WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    const ViewWindow* w = Find(window);
    ViewportStruct* vp = ViewportOf(window);
    if (dc && w && vp) {
        HBRUSH ground = CreateSolidBrush(ViewportGetBackgroundColor(vp));
        FillRect(dc, &ps.rcPaint, ground);
        DeleteObject(ground);
        // The viewport draws on the paint's context only between attach and detach. The tool
        // paints after the redraw so that its graphics lie on top, and the detach comes before
        // EndPaint ends the context.
        ViewportAttachDC(vp, dc);
        DrawingRedraw(w->drawing, vp, &ps.rcPaint, 0);
        HostToolRunner::Instance().Paint();
        ViewportDetachDC(vp);
    }
    EndPaint(window, &ps);
}

void Mouse(HWND window, WPARAM keys, LPARAM lParam, bool click) {
    // The casts to short keep the sign: while the mouse is captured it can be left of the window,
    // and a low word of 65531 then means -5.
    const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
    VertexStruct at;
    if (HostViewWindowToWorkPlane(window, p, &at))
        HostToolRunner::Instance().Point(at.x, at.y, at.z, click, WORD(keys));
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint fills the ground
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_LBUTTONDOWN:
        // The capture keeps moves coming when the pointer leaves the window with the button down.
        SetCapture(window);
        Mouse(window, wParam, lParam, true);
        return 0;
    case WM_MOUSEMOVE:
        Mouse(window, wParam, lParam, false);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_DESTROY:
        // The handle is still valid during WM_DESTROY, so the device context can be released here.
        Forget(window);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace viewwindow

HWND HostOpenViewWindow(DrawingStruct* drawing, int width, int height) {
    if (!drawing || width <= 0 || height <= 0) return nullptr;
    HWND frame = AppGetWindow(DrawingGetApp(drawing));
    if (!frame) return nullptr;
    WNDCLASSA cls{};
    // The class is registered once, by the first window; later ones find it.
    if (!GetClassInfoA(nullptr, kHostViewWindowClass, &cls)) {
        cls.lpfnWndProc = viewwindow::Proc;
        cls.lpszClassName = kHostViewWindowClass;
        RegisterClassA(&cls);
    }
    if (!IsWindowVisible(frame)) ShowWindow(frame, SW_SHOW);
    HWND window = CreateWindowExA(0, kHostViewWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                  frame, nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    if (!DrawingGetActiveViewport(drawing)) {
        ViewportStruct* settings = ViewportNewEx();
        HostDrawingSetActiveViewport(drawing, settings);
        ViewportDispose(&settings);
    }
    // Fetched again, since the settings viewport made above has been disposed of by now.
    ViewportStruct* vp = DrawingGetActiveViewport(drawing);
    HDC dc = GetDC(window);
    // Messages sent while the window was being created found no entry, which Find answers with
    // null.
    viewwindow::Windows().push_back({window, drawing, dc});
    const RECT client{0, 0, width, height};
    ViewportSetRect(vp, &client);
    ViewportSetGDIStuff(vp, window, dc, MM_TEXT);
    // Extents that are already valid are kept, so opening a window doesn't change the drawing's
    // view.
    if (!ExtentsValid(ViewportGetExtents(vp))) viewwindow::DefaultExtents(drawing, vp);
    ViewportNormalizeEx(vp);
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

HWND HostViewWindowOf(DrawingStruct* drawing) {
    const auto& windows = viewwindow::Windows();
    // Searched from the end, so of several windows on one drawing the last opened is returned.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->drawing == drawing) return it->window;
    return nullptr;
}

bool HostViewWindowToWorkPlane(HWND window, POINT point, VertexStruct* out) {
    const viewwindow::ViewWindow* w = viewwindow::Find(window);
    ViewportStruct* vp = viewwindow::ViewportOf(window);
    if (!w || !vp || !out) return false;
    VertexStruct device;
    VertexSet(&device, point.x, point.y, 0.0);
    VertexStruct view;
    if (!ViewportWVtoEV(vp, &device, &view)) return false;
    // Depth is dropped before the change to the work plane and again after it, so a picked point
    // has z 0.
    view.z = 0;
    if (!WorldToWorkPlane(w->drawing, &view, out, ViewportGetMatrix(vp), vp)) return false;
    out->z = 0;
    return true;
}

void HostCloseViewWindows() {
    while (!viewwindow::Windows().empty()) {
        const HWND window = viewwindow::Windows().back().window;
        DestroyWindow(window);
        // Usually WM_DESTROY has removed the entry already. Without this call an entry whose
        // window no longer exists would stay, and the loop would never end.
        viewwindow::Forget(window); // when the window was gone already
    }
}

void hosttools::CloseViewWindows(DrawingStruct* drawing) {
    // The handles are gathered first because DestroyWindow erases entries through WM_DESTROY,
    // which would upset a loop over the list itself.
    std::vector<HWND> doomed;
    for (const viewwindow::ViewWindow& w : viewwindow::Windows())
        if (w.drawing == drawing) doomed.push_back(w.window);
    for (HWND window : doomed) {
        DestroyWindow(window);
        viewwindow::Forget(window);
    }
}
