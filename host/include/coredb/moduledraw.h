// What regen modules draw and measure with: the draw record the redraw hands to a module's Draw, the
// redraw object that draws a module's children as part of the redraw, copies of a viewport for one
// draw, basis frames, and the records of the section-geometry and node-edit requests.
#pragma once

#include "coredb.h"

struct CameraStruct;
struct IBaseEditEntity;

namespace hostdb {
class Redrawer;
}

// The host's redraw as a module's Draw meets it: the walk that is drawing the module's graphic. Its
// GraphicDrawEx2 draws a child of that graphic as part of the walk (the same pass, clip, layers and
// the attributes the graphic hands down). The matrix is the whole frame the child is seen through,
// from the child's parent to the view (the matrix the Draw was given; null: the identity), so the
// viewport's own matrix is not applied again. Non-zero when the child was drawn.
class GX_API CDrawingRedraw {
public:
    int GraphicDrawEx2(GraphicStruct* graphic, const MatrixStruct* matrix, ViewportStruct* viewport, int mode);

private:
    friend class hostdb::Redrawer;
    CDrawingRedraw(hostdb::Redrawer* redrawer, const void* attrs, int depth)
        : m_redrawer(redrawer), m_attrs(attrs), m_depth(depth) {}
    hostdb::Redrawer* m_redrawer;
    const void* m_attrs; // the attributes the drawn graphic hands down (the redraw's own record)
    int m_depth;
};

// The record of a module's Draw(graphic, viewport, matrix, mode, record). The redraw passes mode 1
// (GraphicDrawEx2 its own mode), the matrix the graphic's children are seen through (the graphic's
// own, its parents' and the view's: world to view) and a record whose redraw object is set; a caller
// without a redraw leaves it null.
struct RegenDrawRecord {
    LONG reserved[4] = {0, 0, 0, 0}; // 0 .. 12
    CDrawingRedraw* redraw = nullptr; // 16
};

// Request 244 (section geometry): sub-code in, a graphic or a camera out, a number in or out.
struct RegenSectionGeometryRequest {
    LONG subCode = 0;                // 0
    GraphicStruct* graphic = nullptr; // 4: the caller owns what comes back
    CameraStruct* camera = nullptr;  // 8: the caller owns what comes back
    double value = 0.0;              // 16
};

// Request 114 (node editing): the module's edit entity comes back at offset 0 with one reference,
// which the caller then holds (null when the module could not start one).
struct RegenNodeEditRequest {
    IBaseEditEntity* entity = nullptr; // 0
};

extern "C" {

// The local -> world frame of a basis: origin `origin`, unit x towards `xPoint`, unit y towards
// `abovePoint` (made perpendicular to x), z = x cross y; MatrixPlaneFrom's frame. Points on one line
// give the identity moved to the origin. New; the caller disposes of it.
GX_API MatrixStruct* MatrixBasisTo(const VertexStruct* origin, const VertexStruct* xPoint,
                                   const VertexStruct* abovePoint);

// A private copy of a viewport for drawing one graphic: in a DBAPINewEx block, drawing on the
// viewport's device (its context, window, rectangle and display settings) with its settings (space,
// matrix, camera, extents, multiple-view flag), except three fields that a single graphic's draw sets
// itself: the space-mode word, whose paper bit (VIEWPORT_SPACE_PAPER), when set, makes it
// VIEWPORT_SPACE_MODEL and the print space shown 0; and the redraw index, none. Null for no viewport.
GX_API ViewportStruct* ViewportNewDrawCopy(ViewportStruct* viewport);
// Frees a copy of ViewportNewDrawCopy (its block too) and nulls the handle.
GX_API void ViewportDisposeDrawCopy(ViewportStruct** copy);

} // extern "C"
