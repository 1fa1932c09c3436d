// The painting cycle of the headless windows: update areas, their validation, WM_PAINT for the queue
// and for UpdateWindow, and the device contexts of BeginPaint.
#include "window.h"

#include <algorithm>

namespace gx::win {

namespace {

// A rectangle turned inside out counts as empty too, and Intersect relies on that: {0,0,10,10} and
// {20,0,30,10} give {20,0,10,10}, whose left lies beyond its right.
bool Empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The result is the bounding box, so it may take in points of neither. An empty side is left out
// because a validated area is all zeros: joined with {50,50,60,60} it would stretch the box to
// {0,0,60,60}.
RECT Union(const RECT& a, const RECT& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT ClientRect(const Window& w) {
    const SIZE size = ClientSize(w);
    return RECT{0, 0, size.cx, size.cy};
}

void Validate(Window& w) {
    w.update = RECT{};
    w.updateErase = false;
    w.paintOffered = false;
}

// Depth first, a window before its children. A hidden window, or one with redraw off, ends the
// search for everything below it.
HWND FirstToPaint(HWND handle) {
    Window* w = Find(handle);
    if (!w || !(w->style & WS_VISIBLE) || w->redrawOff) return nullptr;
    if (!Empty(w->update)) {
        // An area still here after the window was offered WM_PAINT is dropped, or the same window
        // would be found again without end and those after it would never get their turn.
        if (!w->paintOffered) return handle;
        Validate(*w); // it took WM_PAINT and left its update area as it was
    }
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        if (HWND found = FirstToPaint(child)) return found;
    return nullptr;
}

} // namespace

void InvalidateCovered(Window& w, const RECT& area, bool erase);

SIZE ClientSize(const Window& w) {
    const LONG width = w.rect.right - w.rect.left - w.frame.left - w.frame.right;
    const LONG height = w.rect.bottom - w.rect.top - w.frame.top - w.frame.bottom;
    // A frame can be larger than its window: 10 wide with 8 on either side gives -6, taken as 0,
    // so the client area is empty and Invalidate has nothing to do.
    return SIZE{std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

POINT ClientOrigin(const Window& w) {
    POINT p = ScreenOrigin(w);
    p.x += w.frame.left;
    p.y += w.frame.top;
    return p;
}

// The walk ends at the first window that is not a child, or where a parent is no longer found; one
// hidden window on the way hides the rest.
bool IsShown(const Window& w) {
    for (const Window* at = &w; at; at = (at->style & WS_CHILD) ? Find(at->parent) : nullptr)
        if (!(at->style & WS_VISIBLE)) return false;
    return true;
}

// A null rect means the whole client area. The area is clipped first and then only grows the one
// already pending, and a wish to erase, once made, is not taken back by a later call without it.
void Invalidate(Window& w, const RECT* rect, bool erase) {
    const RECT client = ClientRect(w);
    const RECT area = rect ? Intersect(*rect, client) : client;
    if (Empty(area)) return;
    w.update = Union(w.update, area);
    w.updateErase = w.updateErase || erase;
    // New damage must be offered afresh: with the mark left set, the next search would throw it
    // away as an area its window had ignored.
    w.paintOffered = false;
    InvalidateCovered(w, area, erase);
}

// The children an area of a window covers: the window paints over them, so they paint again after it.
void InvalidateCovered(Window& w, const RECT& area, bool erase) {
    const std::vector<HWND> children = w.children;
    for (HWND handle : children) {
        Window* child = Find(handle);
        if (!child) continue;
        RECT covered = Intersect(area, child->rect);
        if (Empty(covered)) continue;
        // A child's rect is in its parent's client coordinates, its update area in its own. With
        // the child at {100,50,200,150} and a frame of 2, the area {90,40,120,80} covers
        // {100,50,120,80}, which becomes {-2,-2,18,28}; Invalidate then clips off the part over
        // the frame.
        const LONG dx = child->rect.left + child->frame.left, dy = child->rect.top + child->frame.top;
        covered = RECT{covered.left - dx, covered.top - dy, covered.right - dx, covered.bottom - dy};
        Invalidate(*child, &covered, erase);
    }
}

// With a window given, only that one is considered, not its children; with null, the top-level
// windows are searched in the order TopLevels gives.
HWND NextPaint(HWND only) {
    if (only) {
        Window* w = Find(only);
        if (!w || Empty(w->update) || w->redrawOff || !IsShown(*w)) return nullptr;
        // FirstToPaint meets a parent with redraw off on its way down; starting from the window
        // itself, the parents have to be looked up.
        for (Window* up = w; up && (up->style & WS_CHILD); up = Find(up->parent))
            if (Window* parent = Find(up->parent); parent && parent->redrawOff) return nullptr;
        if (!w->paintOffered) return only;
        Validate(*w);
        return nullptr;
    }
    const std::vector<HWND> tops = TopLevels();
    for (HWND top : tops)
        if (HWND found = FirstToPaint(top)) return found;
    return nullptr;
}

bool SurfacePlace(HWND window, HWND* top, POINT* origin, RECT* visible) {
    return PlaceOnSurface(window, false, top, origin, visible);
}

bool FrameSurfacePlace(HWND window, HWND* top, POINT* origin, RECT* visible) {
    return PlaceOnSurface(window, true, top, origin, visible);
}

// `origin` is relative to the outer corner of the topmost window reached, `visible` to the
// window's own origin. Only the client areas of its parents clip it, not its siblings. On false
// the outputs are untouched.
bool PlaceOnSurface(HWND window, bool whole, HWND* top, POINT* origin, RECT* visible) {
    Window* w = Find(window);
    if (!w) return false;
    const POINT client = whole ? ScreenOrigin(*w) : ClientOrigin(*w);
    RECT shown = whole ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top} : ClientRect(*w);
    Window* at = w;
    while ((at->style & WS_CHILD) && at->parent) {
        Window* parent = Find(at->parent);
        if (!parent) break;
        const POINT p = ClientOrigin(*parent);
        const SIZE size = ClientSize(*parent);
        // The parent's client area as seen from the window: a parent at (100,100) of 200 by 100
        // and a window at (250,150) give {-150,-50,50,50}, which cuts a window of 80 by 80 to
        // {0,0,50,50}.
        const RECT area{p.x - client.x, p.y - client.y, p.x - client.x + size.cx, p.y - client.y + size.cy};
        shown = Intersect(shown, area);
        at = parent;
    }
    const POINT topOrigin = ScreenOrigin(*at);
    if (Empty(shown)) shown = RECT{};
    *top = at->handle;
    *origin = POINT{client.x - topOrigin.x, client.y - topOrigin.y};
    *visible = shown;
    return true;
}

} // namespace gx::win

using gx::win::Find;
using gx::win::Window;

extern "C" {

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Window* w = Find(window);
    if (!w) return FALSE;
    ++w->invalidations;
    w->lastErase = erase != FALSE;
    gx::win::Invalidate(*w, rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    Window* w = Find(window);
    if (!w) return FALSE;
    if (!rect) {
        gx::win::Validate(*w);
        return TRUE;
    }
    // One rectangle bounds the area: what is taken out must span it across to shrink it.
    RECT& u = w->update;
    const RECT& v = *rect;
    // Both are taken before any edge moves. From {0,0,100,100}, {0,0,100,40} leaves
    // {0,40,100,100}; a middle band {0,30,100,60} or a corner {0,0,50,50} changes nothing, as the
    // rest would not be one rectangle.
    const bool spansRows = v.left <= u.left && v.right >= u.right;
    const bool spansColumns = v.top <= u.top && v.bottom >= u.bottom;
    if (spansRows && v.top <= u.top && v.bottom > u.top) u.top = std::min(v.bottom, u.bottom);
    if (spansRows && v.bottom >= u.bottom && v.top < u.bottom) u.bottom = std::max(v.top, u.top);
    if (spansColumns && v.left <= u.left && v.right > u.left) u.left = std::min(v.right, u.right);
    if (spansColumns && v.right >= u.right && v.left < u.right) u.right = std::max(v.left, u.left);
    if (gx::win::Empty(u)) gx::win::Validate(*w);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
    Window* w = Find(window);
    if (!w) return FALSE;
    const RECT area = w->update;
    if (rect) *rect = area;
    if (gx::win::Empty(area)) return FALSE;
    if (erase && w->updateErase) {
        HDC dc = gx::detail::MakePaintDc(window, area);
        if (dc) {
            // Cleared before the message, so that a BeginPaint that follows does not erase again.
            // Without a device context the flag stays, and the erasing is still owed.
            w->updateErase = false;
            SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            gx::detail::FreePaintDc(dc);
        }
    }
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!Find(window)) return FALSE;
    // The message goes straight to the window, past the queue, and only when there is something to
    // paint.
    if (gx::win::NextPaint(window) == window) SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    Window* w = Find(window);
    if (!w || !paint) return nullptr;
    const RECT area = w->update;
    const bool erase = w->updateErase;
    // Validated before any message is sent, so that what the handlers invalidate while painting is
    // kept for the next WM_PAINT. The area and the erase flag are copied first, as this clears
    // them.
    gx::win::Validate(*w);
    // Children made or shown after the area became invalid are painted over too: they paint again.
    gx::win::InvalidateCovered(*w, area, erase);
    gx::win::PaintScrollBars(window);
    *paint = PAINTSTRUCT{};
    paint->rcPaint = area;
    paint->hdc = gx::detail::MakePaintDc(window, area);
    if (!paint->hdc) return nullptr;
    // A handler that returns zero has not erased the background; fErase then leaves it to the
    // painting code.
    if (erase) paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    return paint->hdc;
}

// The window plays no part: its area was validated in BeginPaint, and only the device context is
// left to free.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    return paint && gx::detail::FreePaintDc(paint->hdc) ? TRUE : FALSE;
}

} // extern "C"
