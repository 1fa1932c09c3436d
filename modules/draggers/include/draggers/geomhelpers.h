// Plane geometry the tools share: lines through points and their intersection, and the points,
// tangents and sweep of arcs and elliptical arcs (kind 2), in the arc's own co-ordinates (x and y;
// new vertices lie in the arc's plane). Functions that answer a new vertex answer null on failure
// with DBAPIResult set.
#pragma once

#include <coredb.h>

// Called with each tangent point (a vertex that is disposed of after the call); a non-zero answer
// asks for the next point.
typedef int (*ArcTangentCallback)(VertexStruct* point, void* userData);

// The tangent points from (x, y) to the arc that lie in its sweep, passed to the callback one after
// the other: the second only when the first was outside the sweep or the callback answered non-zero,
// and not for a point on the arc's curve (one tangent point: itself). Answers how many were passed:
// 0 for a point inside the curve; -1 with DBAPIResult set for a degenerate arc or no vertex.
int ArcTangentPoints(double x, double y, GraphicStruct* arc, ArcTangentCallback callback, void* userData);
// The tangent a·x + b·y + c = 0 of the arc's curve at a point of it; 0 for a degenerate arc or the
// centre.
int ArcTangentLine(GraphicStruct* arc, const VertexStruct* point, double* a, double* b, double* c);
// The point of the curve in the direction rotation + angle from the centre.
VertexStruct* ArcPointAtAngle(GraphicStruct* arc, double angle);
// Whether the direction `angle` (radians, from the x axis) from the centre lies in the arc's sweep
// (within 1e-7); a complete arc contains every direction.
int ArcContainsAngle(GraphicStruct* arc, double angle);
// Whether the direction of the point from the centre lies in the arc's sweep.
int ArcContainsPoint(GraphicStruct* arc, const VertexStruct* point);
// The point of the curve on the ray from the centre through the point; null for the centre.
VertexStruct* ArcProjectPoint(GraphicStruct* arc, const VertexStruct* point);
// The line a·x + b·y + c = 0 through p and q; a coefficient below 1e-7 of the other becomes 0.
// Answers 0 (the outputs left alone) when p and q coincide.
int LineThroughPoints(const VertexStruct* p, const VertexStruct* q, double* a, double* b, double* c);
// Where the line through p1 and p2 meets the line through q1 and q2 (at p1's z); null when they are
// parallel within 1e-6 relative or either has no length.
VertexStruct* IntersectLines(const VertexStruct* p1, const VertexStruct* p2, const VertexStruct* q1,
                             const VertexStruct* q2);
