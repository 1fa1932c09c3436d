// Image-list drags: one drag image at a time, drawn onto the pixels of the window it was entered in
// while shown. The pixels beneath are kept and put back when it hides, moves or ends, so a window's
// snapshot shows the image exactly while it is shown.
#include "commctrl.h"
#include "gxwin.h"
#include "imagelist.h"

#include <algorithm>
#include <mutex>

namespace gx::imagelist {

namespace {

struct Drag {
    bool dragging = false;
    HIMAGELIST plain = nullptr; // the track image alone
    HIMAGELIST image = nullptr; // what is drawn: the track image, a cursor image merged in
    POINT hotspot{0, 0};      // of the drawn image
    POINT plainHotspot{0, 0}; // of the track image alone
    bool entered = false;
    HWND lock = nullptr;
    POINT point{0, 0}; // where the hot spot is, relative to the lock window's top-left corner
    bool shown = false;
    // The pixels under the drawn image: where (client coordinates of `drawnOn`) and a copy.
    HWND drawnOn = nullptr;
    RECT under{0, 0, 0, 0};
    HBITMAP saved = nullptr;
};

Drag& TheDrag() {
    static auto* drag = new Drag;
    return *drag;
}

std::recursive_mutex& DragImageMutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

// Puts the pixels under the drawn image back.
void Erase(Drag& d) {
    if (!d.saved) return;
    if (IsWindow(d.drawnOn)) {
        HDC dc = GetDC(d.drawnOn);
        HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, d.saved);
        BitBlt(dc, d.under.left, d.under.top, d.under.right - d.under.left, d.under.bottom - d.under.top, memory,
               0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(d.drawnOn, dc);
    }
    DeleteObject(d.saved);
    d.saved = nullptr;
    d.drawnOn = nullptr;
}

// Draws the image at the drag's point over the lock window, keeping the pixels beneath. What the
// window has left to paint is painted first, so that the kept pixels are current.
void Draw(Drag& d) {
    if (!d.lock || !IsWindow(d.lock) || !d.image) return;
    UpdateWindow(d.lock);
    RECT frame{};
    GetWindowRect(d.lock, &frame);
    POINT client{0, 0};
    ClientToScreen(d.lock, &client);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(d.image, &cx, &cy);
    const LONG left = d.point.x - d.hotspot.x + frame.left - client.x;
    const LONG top = d.point.y - d.hotspot.y + frame.top - client.y;
    HDC dc = GetDC(d.lock);
    if (!dc) return;
    HDC memory = CreateCompatibleDC(dc);
    d.saved = CreateCompatibleBitmap(dc, cx, cy);
    if (memory && d.saved) {
        const HGDIOBJ old = SelectObject(memory, d.saved);
        BitBlt(memory, 0, 0, cx, cy, dc, left, top, SRCCOPY);
        SelectObject(memory, old);
        d.under = RECT{left, top, left + cx, top + cy};
        d.drawnOn = d.lock;
        ImageList_Draw(d.image, 0, dc, left, top, ILD_TRANSPARENT);
    } else if (d.saved) {
        DeleteObject(d.saved);
        d.saved = nullptr;
    }
    if (memory) DeleteDC(memory);
    ReleaseDC(d.lock, dc);
}

void Show(Drag& d, bool show) {
    Erase(d);
    d.shown = show;
    if (show) Draw(d);
}

} // namespace

} // namespace gx::imagelist


extern "C" {

BOOL ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot) {
    std::lock_guard lock(gx::imagelist::DragImageMutex());
    HIMAGELIST plain = gx::imagelist::Merge(track, index, nullptr, 0, 0, 0);
    if (!plain) return FALSE;
    ImageList_EndDrag();
    auto& d = gx::imagelist::TheDrag();
    d.dragging = true;
    d.plain = plain;
    d.image = plain;
    d.hotspot = d.plainHotspot = POINT{dxHotspot, dyHotspot};
    return TRUE;
}

void ImageList_EndDrag() {
    std::lock_guard lock(gx::imagelist::DragImageMutex());
    auto& d = gx::imagelist::TheDrag();
    gx::imagelist::Erase(d);
    if (d.image && d.image != d.plain) ImageList_Destroy(d.image);
    if (d.plain) ImageList_Destroy(d.plain);
    d = gx::imagelist::Drag{};
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
    std::lock_guard guard(gx::imagelist::DragImageMutex());
    auto& d = gx::imagelist::TheDrag();
    if (!d.dragging || d.entered) return FALSE;
    d.entered = true;
    d.lock = lock;
    d.point = POINT{x, y};
    gx::imagelist::Show(d, true);
    return TRUE;
}

BOOL ImageList_DragLeave(HWND lock) {
    std::lock_guard guard(gx::imagelist::DragImageMutex());
    auto& d = gx::imagelist::TheDrag();
    if (!d.dragging) return FALSE;
    (void)lock;
    gx::imagelist::Show(d, false);
    d.entered = false;
    d.lock = nullptr;
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
    std::lock_guard guard(gx::imagelist::DragImageMutex());
    auto& d = gx::imagelist::TheDrag();
    if (!d.dragging) return FALSE;
    d.point = POINT{x, y};
    if (d.shown) gx::imagelist::Show(d, true);
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
    std::lock_guard guard(gx::imagelist::DragImageMutex());
    auto& d = gx::imagelist::TheDrag();
    if (!d.dragging) return FALSE;
    if ((show != FALSE) != d.shown) gx::imagelist::Show(d, show != FALSE);
    return TRUE;
}

BOOL ImageList_SetDragCursorImage(HIMAGELIST drag, int index, int dxHotspot, int dyHotspot) {
    std::lock_guard guard(gx::imagelist::DragImageMutex());
    auto& d = gx::imagelist::TheDrag();
    if (!d.dragging) return FALSE;
    // The cursor image's hot spot goes onto the drag image's.
    const POINT hot = d.plainHotspot;
    HIMAGELIST merged = gx::imagelist::Merge(d.plain, 0, drag, index, hot.x - dxHotspot, hot.y - dyHotspot);
    if (!merged) return FALSE;
    const bool shown = d.shown;
    if (shown) gx::imagelist::Show(d, false);
    if (d.image != d.plain) ImageList_Destroy(d.image);
    d.image = merged;
    // The merged image grows to the left and up when the cursor image reaches past the drag image.
    d.hotspot = POINT{std::max(hot.x, dxHotspot), std::max(hot.y, dyHotspot)};
    if (shown) gx::imagelist::Show(d, true);
    return TRUE;
}

} // extern "C"

namespace gx {

DragImageInfo DragImageState() {
    std::lock_guard guard(gx::imagelist::DragImageMutex());
    const auto& d = gx::imagelist::TheDrag();
    DragImageInfo info;
    info.dragging = d.dragging;
    info.shown = d.shown;
    info.window = d.lock;
    info.point = d.point;
    info.hotspot = d.hotspot;
    int cx = 0, cy = 0;
    if (d.image && ImageList_GetIconSize(d.image, &cx, &cy)) info.size = SIZE{cx, cy};
    return info;
}

} // namespace gx
