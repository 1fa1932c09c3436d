/*
 * Shows a brush style by having the host fill one outline graphic through a viewport of the
 * control's own. Attach makes the window, the outline and the viewport once and afterwards only
 * points them at another table's drawing. Style, highlight and scale are plain stored values that
 * take effect when OnPaint copies them onto the outline, so a change shows only after a redraw.
 * The outline and viewport are released when the window is destroyed or, failing that, by the
 * destructor.
 */
#include "brushpreview.h"

#include <appapi.h>
#include <coredb/geometry.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/styles.h>
#include <coredb/vertices.h>
#include <coredb/views.h>
#include <hostapp.h>

#include <cmath>

namespace brushpreview {

// The outline's margin inside the box (height 1).
constexpr double kMargin = 0.01;
// The graphic flag that keeps the outline out of the drawing's own walks and saving.
constexpr DWORD kPreviewGraphicFlag = 0x20000;

// Takes two pixels off each side: a client of (0, 0, 100, 50) becomes (2, 2, 98, 48).
RECT Inset(RECT r) {
    r.left += 2;
    r.top += 2;
    r.right -= 2;
    r.bottom -= 2;
    return r;
}

// Draws the box's frame with the device context's pen and brush and clips to inside it.
RECT FrameAndClip(HDC dc, const RECT& client) {
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    const RECT inner = Inset(client);
    // The clip stays on the device context, so whatever the host draws with it afterwards cannot
    // run over the frame.
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    return inner;
}

} // namespace brushpreview

BEGIN_MESSAGE_MAP(CEditBrushstylePreview, CStatic)
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CEditBrushstylePreview::CEditBrushstylePreview() = default;

CEditBrushstylePreview::~CEditBrushstylePreview() {
    ReleaseOutline();
    if (m_hWnd) DestroyWindow();
}

void CEditBrushstylePreview::ReleaseOutline() {
    if (m_outline) {
        // Undoes the attachment to the drawing before the graphic itself goes.
        GraphicAttach(m_outline, nullptr);
        GraphicDispose(&m_outline);
    }
    if (m_viewport) ViewportDispose(&m_viewport);
}

// The nine vertices of the box in its own units (height 1, width the client's aspect): the inner
// rectangle drawn, with pen-up excursions to (0, h) and (a, 0) so that the extents span the box.
void CEditBrushstylePreview::BuildOutline(DrawingStruct* drawing) {
    RECT client{};
    GetClientRect(&client);
    const double h = 1.0, e = brushpreview::kMargin;
    // A client of 200 by 100 pixels gives a = 2.0; a client without height gives 1.0 instead of a
    // division by zero.
    const double a = client.bottom > client.top ? double(client.right - client.left) / (client.bottom - client.top) : 1.0;
    m_outline = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!m_outline) return;
    struct Corner {
        double x, y;
        int drawn; // -1 keeps VertexNewEx's word
    };
    // With a = 2 the drawn rectangle runs from (0.01, 0.01) to (1.99, 0.99). Each excursion goes
    // back to the vertex it left, so the rectangle carries on where it was interrupted.
    const Corner corners[9] = {{e, e, -1},         {e, h - e, -1},     {0, h, 0},     {e, h - e, 0},    {a - e, h - e, 1},
                               {a - e, e, 1},      {a, 0, 0},          {a - e, e, 0}, {e, e, 1}};
    VertexStruct* v = VertexNewEx();
    for (int i = 0; i < 9; ++i) {
        VertexSet(v, corners[i].x, corners[i].y, 0.0);
        // One vertex serves all nine corners and keeps its flag word between passes, so from the
        // third corner on each entry sets or clears the drawn flag explicitly.
        if (corners[i].drawn >= 0) {
            if (corners[i].drawn)
                v->flags = WORD(v->flags | VERTEX_FLAG_DRAWN);
            else
                v->flags = WORD(v->flags & ~VERTEX_FLAG_DRAWN);
        }
        GraphicVertexAdd(m_outline, v);
        if (i == 1) GraphicSetReferencePoint(m_outline, v);
    }
    VertexDispose(&v);
    GraphicRecSetClosed(m_outline, WORD(GraphicRecClosed(m_outline) | GRAPHIC_CLOSED));
    GraphicSetPenColor(m_outline, 0);
    GraphicSetPenStyle(m_outline, 1);
    GraphicRecSetFlags(m_outline, GraphicRecFlags(m_outline) | brushpreview::kPreviewGraphicFlag);
    GraphicAttach(m_outline, drawing);
    m_viewport = ViewportNewEx(nullptr, 0);
    ViewportSetDrawing(m_viewport, drawing);
    ViewportSetMultiView(m_viewport, 0);
    ViewportSetPaperSpace(m_viewport, 0);
}

// m_created is set only at the end of a first call that got its window. When that call answers 0,
// the table and the highlight are already stored but the style and scale are not.
int CEditBrushstylePreview::Attach(CWnd* parent, UINT id, TableStruct* table, LONG style, LONG highlight) {
    m_table = table;
    m_highlight = highlight;
    auto* drawing = static_cast<DrawingStruct*>(table ? TableGetOwner(table) : nullptr);
    if (m_created) {
        if (m_outline) GraphicAttach(m_outline, drawing);
        if (m_viewport) ViewportSetDrawing(m_viewport, drawing);
    } else {
        CWnd* placeholder = parent ? parent->GetDlgItem(int(id)) : nullptr;
        if (!placeholder) return 0;
        RECT rect{};
        // The rectangle is read before the placeholder goes, and turned from screen into parent
        // coordinates because a child window is placed in the latter.
        placeholder->GetWindowRect(&rect);
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        parent->ScreenToClient(&corners[0]);
        parent->ScreenToClient(&corners[1]);
        rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        ::DestroyWindow(placeholder->m_hWnd);
        // The new window takes over the placeholder's id, so the parent's GetDlgItem finds the
        // preview under it.
        if (!Create("Preview", WS_CHILD | WS_VISIBLE, rect, parent, id)) return 0;
        BuildOutline(drawing);
    }
    m_style = style;
    m_scale = 1.0;
    // Both low bits of the flags must be set: 7 & 3 is 3 and gets a fitted scale, 5 & 3 is 1 and
    // keeps 1.0. The scale is worked out for the same inner rectangle that OnPaint draws into.
    if ((BrushStyleGetFlags(table, style) & 3) == 3) {
        if (HDC dc = ::GetDC(m_hWnd)) {
            RECT client{};
            GetClientRect(&client);
            const RECT inner = brushpreview::FrameAndClip(dc, client);
            m_scale = GetHatchPreviewScale(table, style, m_outline, &inner);
            ::ReleaseDC(m_hWnd, dc);
        }
    }
    // A new visible window gets its first paint message by itself; only an existing one has to be
    // told.
    if (m_created)
        Redraw();
    else
        m_created = 1;
    return 1;
}

// Leaves m_scale alone, so a scale suited to the new style has to come from Attach or be set by
// the caller.
void CEditBrushstylePreview::ShowStyle(LONG style, LONG highlight) {
    m_style = style;
    m_highlight = highlight;
    Redraw();
}

void CEditBrushstylePreview::Redraw() {
    if (m_hWnd) RedrawNow(m_hWnd);
}

// For a 2 by 1 box half the diagonal is about 1.118, so a radius of 5 scales by about 4.47 and the
// box becomes about 8.94 by 4.47.
void CEditBrushstylePreview::FitToRadius(double radius) {
    if (!m_outline) return;
    ExtentsStruct* extents = GraphicGetExtents(m_outline, nullptr, nullptr, 1, 0, 0, 0);
    if (!extents) return;
    const double w = ExtentsGetX2(extents) - ExtentsGetX1(extents), h = ExtentsGetY2(extents) - ExtentsGetY1(extents);
    const double d = std::sqrt(w * w + h * h) / 2;
    // An outline without size stays as it is, since the factor divides by d.
    if (d <= 0) return;
    VertexStruct* v = VertexNewEx(radius / d, radius / d, 1.0);
    MatrixStruct* scale = MatrixScaleEx(nullptr, v);
    GraphicTransform(m_outline, scale);
    MatrixDispose(&scale);
    // Measured again, because the offset must use the centre after scaling.
    extents = GraphicGetExtents(m_outline, nullptr, nullptr, 1, 0, 0, 0);
    if (extents) {
        VertexSet(v, (ExtentsGetX1(extents) + ExtentsGetX2(extents)) / 2, (ExtentsGetY1(extents) + ExtentsGetY2(extents)) / 2,
                  0.0);
        MatrixStruct* offset = MatrixOffsetEx(nullptr, v);
        GraphicTransform(m_outline, offset);
        MatrixDispose(&offset);
    }
    VertexDispose(&v);
}

void CEditBrushstylePreview::OnPaint() {
    // The update region is validated even when nothing is drawn; otherwise Windows would keep
    // sending paint messages.
    if (!m_outline || !m_viewport || !m_table || !::GetUpdateRect(m_hWnd, nullptr, FALSE)) {
        ::ValidateRect(m_hWnd, nullptr);
        return;
    }
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(&client);
    const RECT inner = brushpreview::FrameAndClip(dc, client);
    ViewportSetRect(m_viewport, &inner);
    // Read on each paint, so the view still fits the outline after FitToRadius has changed it.
    ExtentsStruct* extents = GraphicGetExtents(m_outline, nullptr, nullptr, 1, 0, 0, 0);
    ViewportSetExtents(m_viewport, extents, 3);
    // The device context is good only until EndPaint, so the viewport is given the current one
    // each time.
    ViewportSetGDIStuff(m_viewport, nullptr, dc, GetMapMode(dc), 1);
    GraphicSetBrushColor(m_outline, 0);
    GraphicSetBrushStyle(m_outline, m_style);
    GraphicSetBrushScale(m_outline, m_scale);
    GraphicSetDirty(m_outline, 1);
    ViewportSetMultiView(m_viewport, 0);
    ViewportSetPaperSpace(m_viewport, 0);
    GraphicDrawEx2(m_outline, nullptr, m_viewport, 0, 1, 0);
    // The second pass leaves the highlight's colour and style on the outline, which is why each
    // paint sets the brush afresh before the first pass.
    if (m_highlight) {
        GraphicSetBrushColor(m_outline, 255);
        GraphicSetBrushStyle(m_outline, m_highlight);
        GraphicSetExtentsDirty(m_outline, 1);
        GraphicDrawEx2(m_outline, nullptr, m_viewport, 0, 1, 0);
    }
    ::EndPaint(m_hWnd, &ps);
    ::ValidateRect(m_hWnd, nullptr);
}

void CEditBrushstylePreview::OnDestroy() {
    ReleaseOutline();
}
