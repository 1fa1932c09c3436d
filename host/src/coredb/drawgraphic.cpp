// Drawing one graphic into a viewport, and the walk over a drawing's viewports.
#include "redrawer.h"
#include "viewobjects.h"

#include "hostapp.h"

#include <coredb/edits.h>
#include <coredb/redraw.h>

#include <algorithm>
#include <cmath>

namespace {

std::vector<HostGraphicDrawCall> g_drawCalls;

// The viewport at a walk position: 0 the active one, k the k-th added one; null past the end.
ViewportStruct* ViewportAt(DrawingStruct* d, HostPosition at) {
    if (at == 0) return d->activeViewport.get();
    const size_t k = size_t(at) - 1;
    return k < d->viewports.size() ? d->viewports[k].get() : nullptr;
}

// The first viewport at or after a position; the cursor stands on it.
ViewportStruct* ViewportFrom(DrawingStruct* d, HostPosition at, HostPosition* pos) {
    const HostPosition end = HostPosition(d->viewports.size()) + 1;
    if (at < 0) at = end;
    for (; at < end; ++at) {
        if (ViewportStruct* vp = ViewportAt(d, at)) {
            *pos = at;
            if (!vp->drawing) vp->drawing = d;
            return vp;
        }
    }
    *pos = end;
    return nullptr;
}

// The matrix a graphic is seen through in a viewport: its parents' matrices (or `matrix` in their
// place), then the view's.
MatrixStruct FrameOf(GraphicStruct* g, const MatrixStruct* matrix, const ViewportStruct* vp) {
    MatrixStruct frame;
    if (vp->matrix) frame = *vp->matrix;
    if (matrix) {
        MatrixStruct inner;
        hostgeom::Multiply4(matrix->m, frame.m, inner.m);
        return inner;
    }
    std::vector<GraphicStruct*> parents;
    for (GraphicStruct* p = g->parent; p; p = p->parent)
        parents.push_back(p);
    for (auto it = parents.rbegin(); it != parents.rend(); ++it)
        if ((*it)->matrix) {
            MatrixStruct inner;
            hostgeom::Multiply4((*it)->matrix->m, frame.m, inner.m);
            frame = inner;
        }
    return frame;
}

} // namespace

namespace drawgraphic {

// Invalidates the rectangle of the viewport's window that the graphic's extents cover, grown by the
// widest line the redraw draws (a 500th of the rectangle's diagonal, at least four pixels) and a pixel
// of rounding; false when the viewport has no window or the graphic no extents.
bool InvalidateExtents(GraphicStruct* g, const MatrixStruct* matrix, ViewportStruct* vp) {
    HWND window = ViewportGetWindow(vp);
    if (!window) return false;
    const MatrixStruct frame = FrameOf(g, matrix, vp);
    ExtentsStruct* box = ExtentsNewEx();
    const bool valid = GraphicGetExactExtents(g, box, &frame) && ExtentsValid(box);
    VertexStruct a, b;
    VertexSet(&a, valid ? ExtentsGetX1(box) : 0, valid ? ExtentsGetY1(box) : 0, 0);
    VertexSet(&b, valid ? ExtentsGetX2(box) : 0, valid ? ExtentsGetY2(box) : 0, 0);
    ExtentsDispose(&box);
    if (!valid || !ViewportEVtoWV(vp, &a, &a) || !ViewportEVtoWV(vp, &b, &b)) return false;
    const double w = double(vp->rect.right) - vp->rect.left, h = double(vp->rect.bottom) - vp->rect.top;
    const double grow = std::max(4.0, std::sqrt(w * w + h * h) / 500) + 1;
    auto clamp = [](double v) { return LONG(std::clamp(v, -1e9, 1e9)); };
    const RECT rect{clamp(std::floor(std::min(a.x, b.x) - grow)), clamp(std::floor(std::min(a.y, b.y) - grow)),
                    clamp(std::ceil(std::max(a.x, b.x) + grow)), clamp(std::ceil(std::max(a.y, b.y) + grow))};
    return InvalidateRect(window, &rect, TRUE) != FALSE;
}

} // namespace drawgraphic

namespace hostdb {

void Redrawer::DrawGraphic(GraphicStruct* g, const RECT& clip, const MatrixStruct* matrix, Pass pass) {
    m_pass = pass;
    m_gate.BeginWalk();
    m_index = nullptr;
    m_clip[0] = clip.left, m_clip[1] = clip.top, m_clip[2] = clip.right, m_clip[3] = clip.bottom;
    SelectStock();
    const int level = SaveDC(m_dc);
    IntersectClipRect(m_dc, clip.left, clip.top, clip.right, clip.bottom);
    // The frame and attributes the parents hand down, from the top.
    std::vector<GraphicStruct*> parents;
    for (GraphicStruct* p = g->parent; p; p = p->parent)
        parents.push_back(p);
    MatrixStruct frame;
    if (m_viewport->matrix) frame = *m_viewport->matrix;
    Attrs attrs;
    attrs.colour = static_cast<LONG>(OnBackground(RGB(0, 0, 0)));
    if (matrix) {
        MatrixStruct inner;
        hostgeom::Multiply4(matrix->m, frame.m, inner.m);
        frame = inner;
    }
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
        const GraphicStruct* p = *it;
        if (p->matrix && !matrix) {
            MatrixStruct inner;
            hostgeom::Multiply4(p->matrix->m, frame.m, inner.m);
            frame = inner;
        }
        if (!p->owned) attrs = Resolve(p, attrs);
    }
    Walk(g, frame, attrs, 0);
    if (pass == Pass::Facets) PaintFacets();
    SelectStock();
    RestoreDC(m_dc, level);
}

} // namespace hostdb

std::vector<HostGraphicDrawCall> HostGraphicDrawCalls() {
    return g_drawCalls;
}

void HostClearGraphicDrawCalls() {
    g_drawCalls.clear();
}

ViewportStruct* HostDrawingAddViewport(DrawingStruct* drawing, const ViewportStruct* settings) {
    if (!drawing) return nullptr;
    auto viewport = std::make_unique<ViewportStruct>();
    viewport->owned = true; // the drawing's: ViewportDispose leaves it alone
    viewport->drawing = drawing;
    if (settings) hostdb::CopyViewportSettings(viewport.get(), settings);
    drawing->viewports.push_back(std::move(viewport));
    hostdb::GiveViewportComObject(drawing->viewports.back().get());
    return drawing->viewports.back().get();
}

extern "C" {

int GraphicDrawEx2(GraphicStruct* graphic, const MatrixStruct* matrix, ViewportStruct* viewport, int mode, int, int) {
    g_drawCalls.push_back({graphic, viewport, mode});
    if (!graphic || !viewport) return 0;
    DrawingStruct* drawing = viewport->drawing ? viewport->drawing : GraphicGetDrawing(graphic);
    HDC dc = ViewportGetDC(viewport);
    hostdb::ViewMapping mapping;
    // A graphic in no drawing (a preview) is drawn with the standard styles only: lines solid, brush
    // style 1 a solid fill.
    if (!hostdb::MappingOf(viewport, mapping)) return 0;
    if (mode == GRAPHIC_DRAW_INVALIDATE) return drawgraphic::InvalidateExtents(graphic, matrix, viewport) ? 1 : 0;
    if (!dc) return 0;
    const bool outline = mode == GRAPHIC_DRAW_OUTLINE || mode == GRAPHIC_DRAW_OUTLINE_TOOL;
    // An outline: one-pixel lines without fills, mixed so that drawing it again erases it.
    const DWORD display = viewport->displayFlags;
    if (outline) viewport->displayFlags = display & ~DWORD(VIEWPORT_DISPLAY_LINE_WIDTHS | VIEWPORT_DISPLAY_FILLS);
    const int rop2 = outline ? SetROP2(dc, R2_NOTXORPEN) : 0;
    {
        hostdb::Redrawer redrawer(dc, drawing, viewport, mapping);
        redrawer.SetDrawMode(mode);
        redrawer.DrawGraphic(graphic, viewport->rect, matrix);
    }
    if (outline) {
        SetROP2(dc, rop2);
        viewport->displayFlags = display;
    }
    return 1;
}

ViewportStruct* DrawingViewportFirst(DrawingStruct* drawing, HostPosition* pos) {
    if (!drawing) return nullptr;
    return ViewportFrom(drawing, 0, pos ? pos : &drawing->viewportCursor);
}

ViewportStruct* DrawingViewportNext(DrawingStruct* drawing, HostPosition* pos) {
    if (!drawing) return nullptr;
    HostPosition* cursor = pos ? pos : &drawing->viewportCursor;
    return ViewportFrom(drawing, *cursor + 1, cursor);
}

} // extern "C"
