// What tools need to draw marks on a view window outside the drawing: the host's mark bitmap, the
// device mapping of a viewport, user points in viewport co-ordinates, the drawing's active floating
// viewport, and the host's rounding.
#pragma once

#include "coredb.h"

#include <windows.h>

// Bit of a viewport's state word (ViewportRecStateWord, coredb/palettehost.h) under which marks are
// neither shown nor hidden.
enum : DWORD {
    VIEWPORT_STATE_NO_MARKS = 0x1000,
};

// The drawing's active floating viewport: the viewport graphic (kind 4) through which model space is
// worked on while DrawingStateIsFloatingModelSpace; null forgets it. Kept by the graphic's id.
GX_API void HostDrawingSetFloatingViewport(DrawingStruct* drawing, GraphicStruct* viewportGraphic);

extern "C" {

// A bitmap of the display's kind (32 bits per pixel) of width x height pixels for the picture under a
// mark, freed with DeleteObject; null for a size below one pixel.
GX_API HBITMAP AppCreateMarkBitmap(int width, int height);
// Device points of the viewport's device context to logical points, in place (MM_TEXT: unchanged).
// Non-zero for a viewport and a count of at least 0.
GX_API int ViewportDPtoLP(ViewportStruct* viewport, POINT* points, int count);
// The window and viewport extents of the viewport's device mapping (MM_TEXT: 1 x 1 each): a length of
// n device units is MulDiv(n, window.cx, viewport.cx) logical units. Non-zero for a viewport.
GX_API int ViewportExtentsToLP(ViewportStruct* viewport, SIZE* windowExtent, SIZE* viewportExtent);
// A point of the user system `matrix` (null: the world) in viewport co-ordinates: through the matrix
// to the world, then through the viewport's matrix. `in` and `out` may be the same. 0 (out a copy of
// in) without a viewport.
GX_API int CSystemUserToViewport(ViewportStruct* viewport, const MatrixStruct* matrix, const VertexStruct* in,
                                 VertexStruct* out);
// Whether the point lies within the extents in x and y, edges included (z is not looked at: a view's
// extents are flat); 0 for empty extents.
GX_API int VertexInExtentsAtAll(const VertexStruct* point, const ExtentsStruct* extents);
// Whether a world point, seen through the drawing's active floating viewport (its transform to the
// paper), lies within that viewport's outline; 0 when the drawing has none.
GX_API int ViewportGraphicVertexInside(DrawingStruct* drawing, const VertexStruct* point);
// The value rounded to the nearest integer (halves away from zero) in *out; 0 (out untouched) for a
// value that is no number or lies beyond the int range.
GX_API int DoubleToInt(double value, int* out);

} // extern "C"
