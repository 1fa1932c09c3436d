// The host's constraint manager as tools meet it: exploding placed graphics into constrained
// geometry, the automatic-constraint mask, the graphics it takes, vertex ids, coincident points and
// constraints added inside a request. The stand-in records every call (HostTakeConstraintCalls) and
// solves nothing.
#pragma once

#include "coredb.h"

#include <string>
#include <vector>

extern "C" {

// Explodes what the tool placed in the drawing and adds the automatic constraints (the value and the
// viewport are recorded). Non-zero for a drawing.
GX_API int kvmExplodeAndAddConstraints(DrawingStruct* drawing, int value, ViewportStruct* viewport);
// The same for `count` graphics of the drawing, `first` the one the others are constrained to.
GX_API int kvmExplodeAndAddConstraintsEx(DrawingStruct* drawing, GraphicStruct** graphics, int count,
                                         ViewportStruct* viewport, GraphicStruct* first, int flag);
// The kinds of constraint added automatically, one bit each (HostSetAutoconstrainMask; 0 until set).
GX_API DWORD kvmGetAutoconstrainMask(DrawingStruct* drawing);
// Whether the manager takes the graphic: arcs (kind 2), and lines: plain graphics (kind 1, or 11
// without a regen method) of at least two vertices and no children.
GX_API int kvmGraphicIsSuitableForDCM(GraphicStruct* graphic);
// Gives every vertex of the graphic an id of its drawing (a vertex keeps the id it has); answers the
// number of vertices. GraphicGetVertexID answers the id of vertex `index`, 0 when it has none.
GX_API LONG GraphicAddVertexIDs(GraphicStruct* graphic);
GX_API LONG GraphicGetVertexID(GraphicStruct* graphic, LONG index);
// The first vertex of `a` that lies on a vertex of `b` (VertexEqual): their ids (given with
// GraphicAddVertexIDs) into *idA and *idB. Answers 1 when there is one, else 0.
GX_API int kvGetCoincidentPoints(GraphicStruct* a, GraphicStruct* b, LONG* idA, LONG* idB);
// Adds a constraint of `code` between up to four vertex ids (0: none) with an optional parameter
// (null: none); the two values are recorded as given. Non-zero inside an open request.
GX_API int kvmAddConstrain(DrawingStruct* drawing, LONG id1, LONG id2, LONG id3, LONG id4, int code,
                           const VARIANT* parameter, int value1, int value2);
// Opens (non-zero) or closes (0) a constraint request on the drawing; answers the open depth.
GX_API int kvmRequest(DrawingStruct* drawing, int open);

} // extern "C"

// Sets what kvmGetAutoconstrainMask answers.
GX_API void HostSetAutoconstrainMask(DWORD mask);
// The calls recorded since the last take, one line each, such as
// "AddConstrain code 8 ids 3 7 0 0 param none 1 0", "Request 1", "ExplodeEx 2 first 5 flag 0".
GX_API std::vector<std::string> HostTakeConstraintCalls();
// Forgets the calls, the mask and the vertex ids.
GX_API void HostResetConstraints();
