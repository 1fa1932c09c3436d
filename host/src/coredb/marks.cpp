// The host's services for marks drawn on view windows.
#include "records.h"

#include <coredb/marks.h>
#include <coredb/redraw.h>
#include <coredb/views.h>

#include <climits>
#include <cmath>

namespace {

DrawingDbData& MarksDbOf(DrawingStruct* d) {
    if (!d->db) d->db = std::make_unique<DrawingDbData>();
    return *d->db;
}

} // namespace

void HostDrawingSetFloatingViewport(DrawingStruct* drawing, GraphicStruct* viewportGraphic) {
    if (drawing) MarksDbOf(drawing).floatingViewportId = viewportGraphic ? GraphicGetID(viewportGraphic) : 0;
}

extern "C" {

HBITMAP AppCreateMarkBitmap(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

int ViewportDPtoLP(ViewportStruct* viewport, POINT* points, int count) {
    return viewport && count >= 0 && (points || count == 0) ? 1 : 0;
}

int ViewportExtentsToLP(ViewportStruct* viewport, SIZE* windowExtent, SIZE* viewportExtent) {
    if (!viewport) return 0;
    if (windowExtent) *windowExtent = SIZE{1, 1};
    if (viewportExtent) *viewportExtent = SIZE{1, 1};
    return 1;
}

int CSystemUserToViewport(ViewportStruct* viewport, const MatrixStruct* matrix, const VertexStruct* in,
                          VertexStruct* out) {
    if (!in || !out) return 0;
    VertexStruct p = *in;
    if (!viewport) {
        *out = p;
        return 0;
    }
    if (matrix) VertexTransform(&p, matrix);
    if (const MatrixStruct* view = ViewportGetMatrix(viewport)) VertexTransform(&p, view);
    *out = p;
    return 1;
}

int VertexInExtentsAtAll(const VertexStruct* point, const ExtentsStruct* extents) {
    if (!point || !extents || !ExtentsValid(extents)) return 0;
    return point->x >= ExtentsGetX1(extents) && point->x <= ExtentsGetX2(extents) &&
           point->y >= ExtentsGetY1(extents) && point->y <= ExtentsGetY2(extents);
}

int ViewportGraphicVertexInside(DrawingStruct* drawing, const VertexStruct* point) {
    if (!drawing || !point || !drawing->db || !drawing->db->floatingViewportId) return 0;
    GraphicStruct* graphic = DrawingGetGraphicFromID(drawing, drawing->db->floatingViewportId);
    MatrixStruct* toPaper = graphic ? ViewportGraphicGetTransformMatrix(graphic) : nullptr;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int inside = 0;
    if (toPaper && ViewportGraphicGetVertices(graphic, &x1, &y1, &x2, &y2)) {
        VertexStruct p = *point;
        VertexTransform(&p, toPaper);
        inside = p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
    }
    MatrixDispose(&toPaper);
    return inside;
}

int DoubleToInt(double value, int* out) {
    if (!out || !std::isfinite(value)) return 0;
    const double r = std::round(value);
    if (r < double(INT_MIN) || r > double(INT_MAX)) return 0;
    *out = int(r);
    return 1;
}

} // extern "C"
