// What the host's dimension classes give beyond their properties, and the unit and projection services
// that tools building dimensions over a view use.
//
// "KVW25DimLin" and "KVW25DimAng" with six vertices (fewer: lines through the points, as any
// dimension) regenerate into lines and a text; the regeneration reads the vertices and never moves them
// (the text point, vertex 4 of a linear and vertex 5 of an angular dimension, stays where it was put):
// - linear: vertex 1 and vertex 2 are the measured points, vertex 3 lies on the dimension line, which
//   runs parallel to them; extension lines join each measured point to the dimension line, whose ends
//   are the points' feet on it; the text (the distance) stands at its middle.
// - angular: vertex 0 is the centre, vertex 2 lies on the ray the angle starts at, vertex 1 on the other
//   ray, vertex 3 on the arc (its radius, and which of the two arcs between the rays); the rays are drawn
//   from the centre to the arc ends; the text (the angle in degrees) stands at vertex 3.
// "KVW30POINT" of style 3 (property base + 1) draws a diagonal cross whose side is its size (base + 2).
#pragma once

#include "coredb.h"

// Drawing variables of the angle measure.
enum {
    DRAWING_VAR_ANGULAR_OFFSET = 20535,    // numeric: the direction of angle 0, degrees from +x
    DRAWING_VAR_ANGULAR_DIRECTION = 20536, // int: 1 angles run clockwise, else counter-clockwise
};

// Regen request 239 of "KVW25DimLin" and "KVW25DimAng": the two arrow ends of the dimension (the ends
// of the dimension line, or of the arc), in the dimension's own coordinates. The request answers 1
// with both vertices set and the flag 1 for a record of kind 1 and a dimension of six vertices; else 0
// with the flag 0 and the vertices untouched.
inline constexpr int kRegenRequestArrowEnds = 239;
struct DimArrowEndsRequest {
    INT32 kind = 1;
    VertexStruct* first = nullptr;
    VertexStruct* second = nullptr;
    INT32 flag = 0;
};

// The style of "KVW30POINT" that draws a diagonal cross.
inline constexpr int kPointStyleCross = 3;

extern "C" {

// Projects a view point onto a plane along the view direction: `plane` maps the plane's coordinates
// (z = 0 on the plane) to view coordinates (null: the identity). In place, v becomes the plane point
// (x, y, 0 in plane coordinates) that the view shows at v's x and y. 0, with v untouched, when the
// plane is seen edge-on or a value is not finite.
GX_API int VertexProjectionOnPlane(VertexStruct* v, const MatrixStruct* plane);
// The angle measure of a drawing's variable table: the direction of angle 0 in degrees (0 when unset)
// and the sense (1 clockwise, 0 counter-clockwise).
GX_API double UnitsGetAngularOffset(TableStruct* variables);
GX_API int UnitsGetAngularDirection(TableStruct* variables);

} // extern "C"
