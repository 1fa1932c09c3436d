// The geometric primitives that the point tests, the classification, the tracing and the start-point
// searches share.
#pragma once

namespace regionbool {

// Whether P lies on the edge from A to B: A itself excluded (within eps on both axes, even when it is
// also B), B included; otherwise within 10·eps of the edge's line and strictly between its ends.
bool PointOnEdge(double ax, double ay, double bx, double by, double px, double py, double eps);

// Whether P lies on the closed segment from (x0, y0) to (x1, y1): the same test with both ends included.
bool PointOnSegment(double x0, double y0, double x1, double y1, double px, double py, double eps);

// The solution of a1·x + b1·y = c1 and a2·x + b2·y = c2 in (x, y). Lines with a zero determinant have
// none: the answer is false and x, y are left as they were.
bool SolveLines(double a1, double b1, double c1, double a2, double b2, double c2, double& x, double& y);

// The angle of the vector (x, y) in [0, 2π): with |x| < 0.0001 it is 1.570796326795 for y > 0 and
// 4.7123889803850005 otherwise (so (0, 0) gives the latter); 0 when the vector is not a number.
double DirectionAngle(double y, double x);

// The direction of the step from P1 to P2 in the frame whose origin is O and whose x axis is the unit
// direction (c, s), as an angle in (-π, π] (straight back is +π); 0 when P1 and P2 coincide.
double TurnAngle(double s, double c, double ox, double oy, double p1x, double p1y, double p2x, double p2y);

} // namespace regionbool
