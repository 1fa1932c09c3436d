// The pick functions tools call, over the pick core (picking.h): each looks through the graphics
// under a root (or at one graphic) as a viewport shows them and answers the nearest within a limit.
// The pick-scene forms take the frame window, the scene value the frame answered to message 4525
// (wParam 21), a mode and a filter: the filter is asked for every candidate and a candidate it
// answers 0 for is passed over.
//
// Common arguments:
//   point        the pick point in view coordinates of the viewport (or world coordinates when
//                neither viewport nor view matrix is given)
//   viewMatrix   the view matrix to measure through (null: the viewport's)
//   closestPoint receives the nearest point of the graphic hit (may be null)
//   closestPart  a free graphic of the caller made the part hit: a two-vertex polyline or an arc (may
//                be null)
//   found        receives the graphic hit: the child of the root that holds it (may be null)
//   limit        the aperture: nothing farther counts
//   flags        PICK_... (picking.h); a value of 0 measures segments and arcs
// Each answers the distance of the graphic hit, or -1.0 when nothing lies within the limit.
#pragma once

#include "coredb.h"
#include "coredb/picking.h"

#include <windows.h>

// The filter of the pick-scene forms: (the candidate (a child of the root), the graphic measured in
// it (itself, or a graphic of an insert's block), the viewport, the drawing, the distance, the
// caller's data) -> non-zero to accept the candidate.
typedef int (*HostPickFilter)(void* candidate, void* measured, void* viewport, void* drawing, double distance,
                              void* data);

extern "C" {

// ---- direct picking -----------------------------------------------------------------------------
// The graphics under `root` as a 2D tool sees them (every graphic of the root, selected or not).
GX_API double GraphicGetDistanceFor2DDragger(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                                             VertexStruct* closestPoint, GraphicStruct* closestPart,
                                             GraphicStruct** found, double limit, int flags);
// The segment or arc nearest to the point among the graphics under `root`; *segment (may be null)
// receives the number of the segment in the graphic hit (0 for an arc).
GX_API double GetClosestSegmentOrArc(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                                     VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                     LONG* segment, double limit, int flags);
// The graphics under `root` (a root of kind 1) or, for another graphic, that graphic alone.
GX_API double GraphicGetDistanceEx2(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                                    VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                    double limit, int flags, ViewportStruct* viewport);
// GraphicGetDistanceEx2 with the segment number of the part hit (0 for an arc).
GX_API double GraphicGetDistanceEx3(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                                    VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                    LONG* segment, double limit, int flags, ViewportStruct* viewport);
// GraphicGetDistanceEx2 over what the viewport's render scene shows (ViewportGetRenderScene, redraw.h):
// the same graphics; -1.0 when the viewport has no scene.
GX_API double GraphicGetDistanceInRenderSceneEx2(GraphicStruct* root, const VertexStruct* point,
                                                 const MatrixStruct* viewMatrix, VertexStruct* closestPoint,
                                                 GraphicStruct* closestPart, GraphicStruct** found, double limit,
                                                 int flags, ViewportStruct* viewport);

// ---- through the pick scene ---------------------------------------------------------------------
// The forms above with the frame window, the scene value, a mode (1) and the filter with its data.
GX_API double GraphicGetDistanceFor2DDraggerHPS(HWND frame, LONG_PTR scene, int mode, HostPickFilter filter,
                                                void* data, GraphicStruct* root, const VertexStruct* point,
                                                ViewportStruct* viewport, VertexStruct* closestPoint,
                                                GraphicStruct* closestPart, GraphicStruct** found, double limit,
                                                int flags);
GX_API double GetClosestSegmentOrArcHPS(HWND frame, LONG_PTR scene, int mode, HostPickFilter filter, void* data,
                                        GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                                        VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                        LONG* segment, double limit, int flags);
GX_API double GraphicGetDistanceInRenderSceneHPS(HWND frame, LONG_PTR scene, int mode, HostPickFilter filter,
                                                 void* data, GraphicStruct* root, const VertexStruct* point,
                                                 const MatrixStruct* viewMatrix, VertexStruct* closestPoint,
                                                 GraphicStruct* closestPart, GraphicStruct** found, double limit,
                                                 int flags, ViewportStruct* viewport);
// The pick-scene form of GraphicGetDistanceEx2 and Ex3: (drawing, frame, scene value, mode, root,
// point, view matrix, closest point, closest part, found, limit, flags, two reserved values (0, 1),
// viewport, two reserved values (0, 0), filter, filter data).
GX_API double SelectHandPickedGraphic(DrawingStruct* drawing, HWND frame, LONG_PTR scene, int mode,
                                      GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                                      VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                      double limit, int flags, int reserved1, int reserved2, ViewportStruct* viewport,
                                      int reserved3, int reserved4, HostPickFilter filter, void* data);

} // extern "C"
