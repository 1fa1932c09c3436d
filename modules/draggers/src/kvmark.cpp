// The screen mark: a small shape drawn on a view window at a work-plane point, with the picture under
// it saved and put back, drawn over in exclusive-or, or left.
#include "draggers/kvmark.h"

#include "draggers/toolstrings.h"

#include <coredb/drawingdb.h>
#include <coredb/marks.h>
#include <coredb/palettehost.h>
#include <coredb/picking.h>
#include <coredb/redraw.h>
#include <coredb/views.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The half-size in logical units of every mark, set by the last one shown.
int g_halfSize = 3;

bool Filled(int shape) {
    return shape == KVMARK_FILLED_SQUARE || shape == KVMARK_FILLED_CIRCLE || shape == KVMARK_FILLED_DIAMOND;
}

// Treats each mode other than save and copy as exclusive-or, so an unknown mode value is undone in
// Hide by drawing a second time.
bool IsXor(int mode) {
    return mode != KVMARK_MODE_SAVE && mode != KVMARK_MODE_COPY;
}

bool NoMarks(ViewportStruct* viewport) {
    return viewport && (ViewportRecStateWord(viewport) & VIEWPORT_STATE_NO_MARKS);
}

} // namespace

// The mark owns the vertex made here and the destructor disposes of it. No viewport is given: the
// first SetPosition or Show picks it.
KVMark::KVMark(int shape, COLORREF colour, int size, int mode)
    : m_vertex(VertexNewEx(-100, -100, 0)), m_shape(shape), m_mode(mode), m_colour(colour) {
    // A size of zero or less takes a default from the screen width: 3 up to 1100 pixels, 4 above,
    // so a 1920-pixel screen gives 4.
    m_size = size > 0 ? size : (GetSystemMetrics(SM_CXSCREEN) <= 1100 ? 3 : 4);
}

// Does not call Hide: a mark still drawn stays on the window unless the owner hides it first.
KVMark::~KVMark() {
    if (m_savedBitmap) DeleteObject(m_savedBitmap);
    VertexDispose(&m_vertex);
}

int KVMark::HalfSize() {
    return g_halfSize;
}

// Moves the point but keeps its z. A mark that is not drawn only takes the new point; a drawn one
// is hidden and shown again in the active viewport.
void KVMark::SetPosition(double x, double y) {
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    ViewportStruct* active = drawing ? DrawingGetActiveViewport(drawing) : nullptr;
    if (!m_viewport) m_viewport = active;
    const BOOL wasDrawn = m_drawn;
    // Must run before Show, which overwrites the m_x and m_y that Hide needs to find the old
    // place.
    if (wasDrawn) Hide(FALSE);
    VertexSet(m_vertex, x, y, m_vertex->z);
    if (wasDrawn && active) Show(active);
}

void KVMark::SetPositionEx(double x, double y, double z, double flags) {
    // Changing the vertex before the old mark is hidden does no harm, since Hide works from the
    // stored screen point and not from the vertex.
    VertexSet(m_vertex, x, y, z);
    VertexSetFlags(m_vertex, WORD(flags));
    SetPosition(x, y);
}

// Answers 1 when the mark was drawn or the viewport's state forbids marks, and 0 when the point or
// viewport is refused.
int KVMark::Show(ViewportStruct* viewport) {
    if (!viewport) return 0;
    if (!m_viewport) m_viewport = viewport;
    // A mark stays with the first viewport it got, because the saved picture and screen point
    // belong to that one.
    if (viewport != m_viewport) return 0;
    if (NoMarks(viewport)) return 1;
    DrawingStruct* drawing = ViewportGetDrawing(viewport);
    // On a floating viewport the point must lie inside the drawing's active one.
    if (drawing && DrawingStateIsFloatingModelSpace(drawing)) {
        VertexStruct world;
        WorkPlaneToWorld(drawing, m_vertex, &world, nullptr, viewport);
        if (!ViewportGraphicVertexInside(drawing, &world)) return 0;
    }
    // The point on the window, in whole pixels: the pixel the redraw puts the point in (pixel k spans
    // device co-ordinates k to k + 1).
    VertexStruct view, device;
    WorkPlaneToWorld(drawing, m_vertex, &view, ViewportGetMatrix(viewport), viewport);
    if (!ViewportEVtoWV(viewport, &view, &device)) return 0;
    int vx = 0, vy = 0;
    // The small term keeps rounding errors from dropping a pixel: 12.9999999 becomes 13, while
    // 12.4 stays 12. A value that fits no int ends the call before a DC is attached.
    if (!DoubleToInt(std::floor(device.x + 1e-6), &vx) || !DoubleToInt(std::floor(device.y + 1e-6), &vy))
        return 0;
    // These are window pixels for HitTest; m_x and m_y below hold the same point in logical units
    // for drawing.
    m_viewX = vx, m_viewY = vy;
    // Once this succeeds, each path must reach ViewportDetachDC, so add no early return below.
    if (!ViewportAttachDC(viewport)) return 0;
    SIZE windowExtent{1, 1}, viewportExtent{1, 1};
    ViewportExtentsToLP(viewport, &windowExtent, &viewportExtent);
    // Turns the pixel size into logical units: size 4 with extents 200 over 100 gives 8. A zero
    // extent keeps the previous half-size, as MulDiv would answer -1.
    if (viewportExtent.cx) g_halfSize = MulDiv(m_size, windowExtent.cx, viewportExtent.cx);
    POINT screen{vx, vy};
    ViewportDPtoLP(viewport, &screen, 1);
    m_x = screen.x, m_y = screen.y;
    // Only a point within what the viewport shows is drawn.
    VertexStruct inViewport;
    CSystemUserToViewport(viewport, drawing ? DrawingGetWorkPlaneMatrix(drawing) : nullptr, m_vertex,
                          &inViewport);
    if (ViewportIsPerspective(viewport)) {
        // The sign of z has to be turned before the projection, which reads it.
        inViewport.z = -inViewport.z;
        ViewportNormalizeVertexProjection(viewport, &inViewport);
    }
    int answer = 0;
    if (VertexInExtentsAtAll(&inViewport, ViewportGetExtents(viewport))) {
        DrawMark(ViewportGetWindow(viewport), ViewportGetDC(viewport));
        answer = 1;
    }
    ViewportDetachDC(viewport);
    return answer;
}

// Undoes the mark by mode: exclusive-or draws it again, save copies the picture back, and copy
// leaves the pixels and only clears m_drawn. The update argument matters only when the window has
// to repaint itself.
void KVMark::Hide(BOOL update) {
    if (!m_drawn) return;
    const bool windowThere = !m_window || IsWindow(m_window);
    if (windowThere && !NoMarks(m_viewport)) {
        if (IsXor(m_mode)) {
            if (m_viewport && ViewportAttachDC(m_viewport)) {
                // Drawing the same shape twice in exclusive-or restores the pixels, provided that
                // the position and half-size are still those of the first drawing.
                DrawMark(m_window, ViewportGetDC(m_viewport));
                ViewportDetachDC(m_viewport);
            }
        } else if (m_mode == KVMARK_MODE_SAVE) {
            bool restored = false;
            if (m_viewport && ViewportAttachDC(m_viewport)) {
                restored = RestoreBackground(ViewportGetDC(m_viewport));
                ViewportDetachDC(m_viewport);
            }
            // Without a usable saved picture the window is asked to repaint the square instead.
            if (!restored && m_window) {
                const RECT rect = MarkRect();
                InvalidateRect(m_window, &rect, TRUE);
                if (update) UpdateWindow(m_window);
            }
        }
    }
    m_drawn = FALSE;
}

RECT KVMark::MarkRect() const {
    // The square with two pixels to spare for the thick pen's ends.
    const int h = g_halfSize;
    // Right and bottom are exclusive: half-size 3 at (10, 10) gives 5 to 16, which is 11 units
    // each way.
    return RECT{m_x - h - 2, m_y - h - 2, m_x + h + 3, m_y + h + 3};
}

void KVMark::SaveBackground(HWND window, HDC dc) {
    GlyphDCAccessProc glyphAccess = DraggersGlyphDC();
    HDC glyph = glyphAccess ? glyphAccess() : nullptr;
    if (!glyph || !dc) return;
    const RECT square = MarkRect();
    const int w = square.right - square.left, h = square.bottom - square.top;
    // The bitmap is reused while the size stays the same. A failed creation stores zero sizes, so
    // the next call tries again.
    if (!m_savedBitmap || m_savedWidth != w || m_savedHeight != h) {
        if (m_savedBitmap) DeleteObject(m_savedBitmap);
        m_savedBitmap = AppCreateMarkBitmap(w, h);
        m_savedWidth = m_savedBitmap ? w : 0;
        m_savedHeight = m_savedBitmap ? h : 0;
    }
    // Cleared before the steps that can fail and set again only after the copy, so that
    // RestoreBackground refuses a picture that was not taken.
    m_savedWindow = nullptr;
    if (!m_savedBitmap) return;
    RECT clip{};
    if (GetClipBox(dc, &clip) == ERROR) return;
    RECT visible{std::max(clip.left, square.left), std::max(clip.top, square.top),
                 std::min(clip.right, square.right), std::min(clip.bottom, square.bottom)};
    // A square wholly outside the clip box becomes an empty rectangle, and both copies then move
    // nothing.
    if (visible.left >= visible.right || visible.top >= visible.bottom) visible = RECT{};
    HGDIOBJ old = SelectObject(glyph, m_savedBitmap);
    if (!old) return;
    // Offsets are relative to the square: with its left at -2 and the clip box starting at 0, the
    // copy begins in bitmap column 2.
    BitBlt(glyph, visible.left - square.left, visible.top - square.top, visible.right - visible.left,
           visible.bottom - visible.top, dc, visible.left, visible.top, SRCCOPY);
    // GDI lets a bitmap be selected into one DC at a time and it must be out of the DC before it
    // is deleted.
    SelectObject(glyph, old);
    m_savedRect = visible;
    m_savedWindow = window;
    m_savedViewport = m_viewport;
}

// Answers false, which makes Hide invalidate the window, unless the picture was saved for this
// window, viewport and mark size.
bool KVMark::RestoreBackground(HDC dc) {
    GlyphDCAccessProc glyphAccess = DraggersGlyphDC();
    HDC glyph = glyphAccess ? glyphAccess() : nullptr;
    const RECT square = MarkRect();
    if (!glyph || !dc || !m_savedBitmap || !m_savedWindow || m_savedWindow != m_window ||
        m_savedViewport != m_viewport || m_savedWidth != square.right - square.left ||
        m_savedHeight != square.bottom - square.top)
        return false;
    HGDIOBJ old = SelectObject(glyph, m_savedBitmap);
    if (!old) return false;
    BitBlt(dc, m_savedRect.left, m_savedRect.top, m_savedRect.right - m_savedRect.left,
           m_savedRect.bottom - m_savedRect.top, glyph, m_savedRect.left - square.left,
           m_savedRect.top - square.top, SRCCOPY);
    SelectObject(glyph, old);
    // A saved picture serves once; the next restore needs a new save.
    m_savedWindow = nullptr;
    return true;
}

void KVMark::DrawMark(HWND window, HDC dc) {
    if (!dc) return;
    const bool xorMode = IsXor(m_mode);
    // Has to come before any drawing. A mark already drawn is not saved again, or the picture
    // would contain the mark itself.
    if (m_mode == KVMARK_MODE_SAVE && !m_drawn) SaveBackground(window, dc);
    // White under R2_XORPEN flips all colour bits, so a second pass flips them back. In the other
    // modes filled shapes get a black outline around m_colour.
    const COLORREF penColour = xorMode ? RGB(255, 255, 255) : Filled(m_shape) ? RGB(0, 0, 0) : m_colour;
    const int penWidth = !xorMode && m_shape == KVMARK_THICK_CROSS ? 2 : 1;
    HPEN pen = CreatePen(PS_SOLID, penWidth, penColour);
    HBRUSH brush = CreateSolidBrush(m_colour);
    const int rop2 = SetROP2(dc, xorMode ? R2_XORPEN : R2_COPYPEN);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush =
        SelectObject(dc, Filled(m_shape) ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    const int h = g_halfSize, x = m_x, y = m_y;
    switch (m_shape) {
    case KVMARK_PLUS:
        MoveToEx(dc, x - h, y, nullptr);
        // LineTo leaves out its end point, hence the extra 1: x = 10 with half-size 3 covers 7 to
        // 13.
        LineTo(dc, x + h + 1, y);
        MoveToEx(dc, x, y - h, nullptr);
        LineTo(dc, x, y + h + 1);
        break;
    case KVMARK_CROSS:
    case KVMARK_THICK_CROSS:
        MoveToEx(dc, x - h, y - h, nullptr);
        LineTo(dc, x + h + 1, y + h + 1);
        MoveToEx(dc, x + h, y - h, nullptr);
        LineTo(dc, x - h - 1, y + h + 1);
        break;
    case KVMARK_FILLED_SQUARE:
    case KVMARK_SQUARE:
        // Rectangle, like Ellipse below, excludes the right and bottom edges, so 1 is added there.
        Rectangle(dc, x - h, y - h, x + h + 1, y + h + 1);
        break;
    case KVMARK_FILLED_CIRCLE:
    case KVMARK_CIRCLE:
        Ellipse(dc, x - h, y - h, x + h + 1, y + h + 1);
        break;
    case KVMARK_FILLED_DIAMOND:
    case KVMARK_DIAMOND: {
        const POINT diamond[4] = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}};
        Polygon(dc, diamond, 4);
        break;
    }
    default:
        break;
    }
    // The old objects go back first, because a pen or brush must not be deleted while selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SetROP2(dc, rop2 ? rop2 : R2_COPYPEN);
    DeleteObject(pen);
    DeleteObject(brush);
    // Set even when the shape is unknown and nothing was painted. Hide acts only when this is set,
    // and uses the window kept here.
    m_drawn = TRUE;
    m_window = window;
}

int KVMark::GetMode() {
    return m_mode;
}

VertexStruct KVMark::GetPosition() {
    return *m_vertex;
}

POINT KVMark::GetScreenPosition() const {
    return POINT{m_x, m_y};
}

// Compares window pixels with m_size, not with the logical half-size. Plus and cross shapes are
// never hit.
BOOL KVMark::HitTest(int x, int y) const {
    const int dx = std::abs(x - m_viewX), dy = std::abs(y - m_viewY), s = m_size;
    switch (m_shape) {
    case KVMARK_FILLED_SQUARE:
    case KVMARK_SQUARE:
        return dx <= s && dy <= s;
    case KVMARK_FILLED_CIRCLE:
    case KVMARK_CIRCLE:
        // Approximates the circle by the sum of both distances: with size 3, an offset of (2, 2)
        // is a hit and (3, 2) is not.
        return dx + dy <= (dx == 0 && dy == 0 ? s : s + 1);
    case KVMARK_FILLED_DIAMOND:
    case KVMARK_DIAMOND:
        return dx + dy <= s;
    default:
        return FALSE;
    }
}
