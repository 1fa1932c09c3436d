// Picking in view coordinates, a drawing's list of viewports and named views.
//
// Picking measures graphics as a viewport shows them: a graphic's points go through its own matrix,
// the matrices of its parents (and of the inserts whose blocks hold it) and the viewport's matrix,
// and distances are taken in the view plane (x and y; z is the depth). GraphicGetDistanceEx
// (graphicprops.h) measures one graphic or, given a walk cursor, visits the graphics under one.
#pragma once

#include "coredb.h"

// Bits of the flags word of GraphicGetDistanceEx and GraphicInPolyline's walk: what is measured.
enum : int {
    PICK_SEGMENTS = 0x1, // the segments of vertex lists (lines, polylines, shapes)
    PICK_ARCS = 0x2,
    PICK_TEXT = 0x4,   // a text's frame
    PICK_BLOCKS = 0x8, // the contents of inserts' blocks
};

extern "C" {

// ---- a drawing's viewports ----------------------------------------------------------------------
// The number of viewports that DrawingViewportFirst/Next walk.
GX_API LONG DrawingViewportCount(DrawingStruct* drawing);
// The drawing takes a viewport of ViewportNewEx (or ViewportCopy) into its list, after the others:
// walks meet it from now on, and ViewportDispose removes it from the list again. Non-zero on success;
// 0 for a viewport that belongs to a drawing, a named view or a graphic already.
GX_API int DrawingViewportAdd(DrawingStruct* drawing, ViewportStruct* viewport);
// A new free viewport with the settings of `viewport` (space mode, matrix, camera, extents, flags);
// null for none.
GX_API ViewportStruct* ViewportCopy(const ViewportStruct* viewport);

// ---- viewport measures --------------------------------------------------------------------------
// A distance on the device (pixels) as a distance in view coordinates, by the viewport's mapping
// (redraw.h); the distance unchanged when the viewport maps nothing. The mode is accepted as the
// host takes it.
GX_API double ViewportDistanceWtoE(ViewportStruct* viewport, double distance, int mode);
// Non-zero when the viewport's camera looks in perspective.
GX_API int ViewportIsPerspective(ViewportStruct* viewport);
// A view point put onto the viewport's projection plane (z = 0).
GX_API void ViewportNormalizeVertexProjection(ViewportStruct* viewport, VertexStruct* point);

// ---- picking ------------------------------------------------------------------------------------
// Non-zero when a pick may find the graphic in the viewport: it is shown (visible flag, a kind that
// is drawn, a shown layer) and not deleted.
GX_API int GraphicIsSelectable(GraphicStruct* graphic, ViewportStruct* viewport);
// Whether a graphic (with what it holds, inserts' blocks included) seen through its world matrix and
// `matrix` lies in the polygon (a graphic whose vertices are view coordinates, taken closed):
// wholly inside, or, when insideOnly is 0, also when its outline crosses the polygon's. 0 for a
// graphic with nothing to see.
GX_API int GraphicInPolyline(GraphicStruct* graphic, GraphicStruct* polygon, int insideOnly,
                             const MatrixStruct* matrix, int reserved);
// The graphic right under the walk's start that holds the graphic the walk answered last (an insert
// for what its block holds; the start when the start itself was answered); null for no walk.
GX_API GraphicStruct* GraphicDistanceWalkTop(HostPosition* walk);
// Ends a walk of GraphicGetDistanceEx before it answered a negative distance, freeing its cursor.
GX_API void GraphicDistanceWalkEnd(HostPosition* walk);

// ---- named views --------------------------------------------------------------------------------
// A named view of the drawing holding a copy of `viewport`'s settings (null: a new viewport's): its
// entry ID, 0 for a null or empty name or one in use.
GX_API TableEntry ViewNew(DrawingStruct* drawing, const char* name, ViewportStruct* viewport);

} // extern "C"
