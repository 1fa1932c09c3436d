// What tools that place graphics use of the drawing database: the tool a graphic was made with, a
// walk over a graphic's parts, planes from normals and view points, the facet under a view point,
// the comparison of two graphics, and the replacement of a graphic in the edit-point list.
#pragma once

#include "coredb.h"

// The child classes GraphicWalkEx takes for "every part but the host's own".
inline constexpr DWORD kGraphicWalkEveryClass = 0xFE7E27FF;

extern "C" {

// ---- the tool a graphic was made with -----------------------------------------------------------
// The command name of the tool (command information) and the tool's name as part trees show it; both
// travel with the graphic (copied with it, saved with the drawing). Setting either marks the graphic
// and its extents dirty. The getters follow the text-buffer convention (0 when none is set).
GX_API int GraphicSetToolCommandInfo(GraphicStruct* graphic, const char* commandName);
GX_API int GraphicGetToolCommandInfo(GraphicStruct* graphic, char* buf, int size);
GX_API int GraphicSetToolName(GraphicStruct* graphic, const char* name);
GX_API int GraphicGetToolName(GraphicStruct* graphic, char* buf, int size);
// What part trees show for the tool of a command name (with or without "#", any case): the tool tip
// of the application's tool of that command; empty (0 answered) for a command of no tool.
GX_API int GraphicGetToolInfoForPartTree(const char* commandName, char* buf, int size);

// ---- walks ----------------------------------------------------------------------------------------
// Called for the graphic and then, depth first in order, for each child whose class bit is in the
// mask; a non-zero answer stops the walk. GraphicWalkEx answers how many graphics were visited.
typedef int (*GraphicWalkExProc)(GraphicStruct* part, void* data);
GX_API LONG GraphicWalkEx(GraphicStruct* graphic, DWORD mask, GraphicWalkExProc visit, void* data);

// ---- planes -----------------------------------------------------------------------------------------
// The unit vector a x b (perpendicular to both); 0 (out left alone) when a and b are parallel or null.
GX_API int OrtoVector(const VertexStruct* a, const VertexStruct* b, VertexStruct* out);
// A point of view co-ordinates (its z is ignored) cast along the view direction of `viewMatrix`
// (world to view) onto the XY plane of `plane` (plane to world): *out in the plane's co-ordinates,
// z 0. 0 when the view runs along the plane or a matrix is singular.
GX_API int VertexTransformToPlane(const VertexStruct* in, const MatrixStruct* viewMatrix,
                                  const MatrixStruct* plane, VertexStruct* out);
// A point of view co-ordinates back into world co-ordinates through the viewport matrix (world to
// view; null: the identity). 0 (out a copy of in) for a singular matrix.
GX_API int ViewportCStoUserCS(const MatrixStruct* viewportMatrix, const VertexStruct* in, VertexStruct* out);

// ---- facets -------------------------------------------------------------------------------------------
// The facet of the surfaces (kind 18) and meshes (kind 3) under `root` (the root itself included) that
// the view ray through `point` (world co-ordinates) meets nearest the viewer; the view looks along -z
// of `viewMatrix` (world to view; null: the identity). Answers the distance from the point to the
// facet along the ray, -1 when no facet lies under it; *hit is 1 for a facet found, else 0. The facet
// goes into the given outputs: `marker` (a surface) gets its corners (world co-ordinates) and that one
// facet, `origin` its first corner and `normal` its unit normal, turned towards the viewer.
GX_API double GraphicGetClosestFacet(GraphicStruct* root, const VertexStruct* point,
                                     const MatrixStruct* viewMatrix, GraphicStruct* marker,
                                     VertexStruct* origin, VertexStruct* normal, int* hit);
// Whether two graphics have the same kind, matrix, vertices (VertexEqual, in order) and, for surfaces,
// the same facets; null only equals null.
GX_API int IsGraphicEqual(GraphicStruct* a, GraphicStruct* b);

// ---- edit points ----------------------------------------------------------------------------------
// Puts `replacement` in the place of `graphic` in the drawing's edit-point list; non-zero when the
// graphic was in it.
GX_API int DrawingEPReplaceGraphic(DrawingStruct* drawing, GraphicStruct* graphic,
                                   GraphicStruct* replacement);

} // extern "C"
