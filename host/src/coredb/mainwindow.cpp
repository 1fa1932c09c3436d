// The application's main window: it logs what it receives and acts on the requests of modules (the
// work plane, view refreshes, named views, the focus return); the host's warning box.
#include "mainwindow.h"

#include <coredb.h>
#include <coredb/redraw.h>
#include <hostapp.h>
#include <hosttools.h>
#include "tools/toolframe.h"
#include "undo.h"

#include <mutex>

namespace mainwindow {

struct WindowLog {
    std::mutex lock;
    std::vector<HostWindowMessage> messages;
};
WindowLog& Log() {
    static auto* log = new WindowLog;
    return *log;
}

DrawingStruct* ActiveDrawing() {
    return AppRecActiveDrawing(AppGetCurrentApp());
}

void InvalidateViewWindows() {
    AppStruct* app = AppGetCurrentApp();
    HostPosition cookie = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie)) {
        HostPosition pos = 0;
        for (ViewportStruct* vp = DrawingViewportFirst(d, &pos); vp; vp = DrawingViewportNext(d, &pos))
            if (HWND window = ViewportGetWindow(vp)) InvalidateRect(window, nullptr, TRUE);
    }
}

// The active viewport of the active drawing takes the camera and extents of a named view (the drawing
// without one gets one like it). The drawing keeps its active view: it is modified.
void ShowNamedView(TableEntry view) {
    DrawingStruct* d = ActiveDrawing();
    ViewportStruct* source = d ? ViewGetViewport(d, view) : nullptr;
    if (!source) return;
    ViewportStruct* target = DrawingGetActiveViewport(d);
    if (!target) {
        HostDrawingSetActiveViewport(d, source);
    } else {
        if (const CameraStruct* named = ViewportGetCamera(source)) {
            if (CameraStruct* camera = ViewportGetCamera(target)) {
                CameraCopyFrom(named, camera);
            } else if (CameraStruct* copy = CameraNewEx()) {
                CameraCopyFrom(named, copy);
                ViewportSetCamera(target, copy);
            }
        }
        ViewportSetExtents(target, ViewportGetExtents(source), 7);
    }
    hostdb::MarkDrawingModified(d);
    if (target)
        if (HWND window = ViewportGetWindow(target)) InvalidateRect(window, nullptr, TRUE);
}

} // namespace mainwindow


LRESULT hostdb::MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT restoreFocus = RegisterWindowMessageA("WM_RESTORE_DRAWING_FOCUS");
    HostWindowMessage entry{message, wParam, lParam, {}};
    if (message == HOST_MSG_WORKPLANE && lParam) {
        auto* request = reinterpret_cast<HostWorkPlaneRequest*>(lParam);
        entry.fields = {request->value, request->flag};
        if (DrawingStruct* d = mainwindow::ActiveDrawing()) WorkPlaneSetMatrix(d, request->matrix);
        DBAPIDisposeEx(request);
    } else if (message == WM_COMMAND && LOWORD(wParam) == HOST_CMD_REQUEST && lParam) {
        const auto* fields = reinterpret_cast<const INT32*>(lParam);
        const INT32 code = fields[2];
        hostdb::AnswerPaletteWait(const_cast<INT32*>(fields));
        const size_t count = code == HOST_REQUEST_REFRESH_VIEWS || code == HOST_REQUEST_PALETTE_WAIT ||
                                     code == HOST_REQUEST_PALETTE_WAIT_AGAIN
                                 ? 4
                             : code == HOST_REQUEST_NAMED_VIEW  ? 5
                             : code == HOST_REQUEST_ACTION_ADDED ? 6
                                                                 : 3;
        entry.fields.assign(fields, fields + count);
        if (code == HOST_REQUEST_REFRESH_VIEWS) mainwindow::InvalidateViewWindows();
        if (code == HOST_REQUEST_NAMED_VIEW && LOWORD(fields[3]) == 2) mainwindow::ShowNamedView(fields[4]);
    } else if (message == HOST_MSG_TOOL) {
        const LRESULT answer = hosttools::FrameMessage(wParam, lParam, entry.fields);
        std::lock_guard<std::mutex> guard(mainwindow::Log().lock);
        mainwindow::Log().messages.push_back(std::move(entry));
        return answer;
    } else if (message == restoreFocus) {
        hostdb::FocusDrawingView(mainwindow::ActiveDrawing());
    }
    {
        std::lock_guard<std::mutex> guard(mainwindow::Log().lock);
        mainwindow::Log().messages.push_back(std::move(entry));
    }
    if (message == HOST_MSG_WORKPLANE || message == restoreFocus) return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool hostdb::FocusDrawingView(DrawingStruct* drawing) {
    if (!drawing) return false;
    HWND view = HostViewWindowOf(drawing);
    if (!view) {
        ViewportStruct* vp = DrawingGetActiveViewport(drawing);
        view = vp ? ViewportGetWindow(vp) : nullptr;
    }
    if (!view || !IsWindow(view)) return false;
    SetFocus(view);
    return true;
}

std::vector<HostWindowMessage> HostTakeMainWindowLog() {
    std::lock_guard<std::mutex> guard(mainwindow::Log().lock);
    std::vector<HostWindowMessage> taken;
    taken.swap(mainwindow::Log().messages);
    return taken;
}

extern "C" int KVWarning(int, const char* text, int, void*) {
    return MessageBoxA(AppGetWindow(AppGetCurrentApp()), text ? text : "", "Warning", MB_OK | MB_ICONWARNING);
}

void hostdb::LogMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> guard(mainwindow::Log().lock);
    mainwindow::Log().messages.push_back(HostWindowMessage{message, wParam, lParam, {}});
}
