/*
 * Plane geometry on plain doubles without shared state: on-segment tests measured along and across
 * the segment, a two-line solve by determinants, and direction angles, which the turn angle takes
 * after rotating its points into the given frame.
 */
#include "primitives.h"

#include "contour.h"

#include <cmath>

namespace regionbool {

namespace {

// The on-edge test of PointOnEdge and PointOnSegment: whether the start point A counts is the only
// difference.
bool OnSegment(double ax, double ay, double bx, double by, double px, double py, double eps, bool startCounts) {
    // The ends are matched first because the strict range test below would reject a point within
    // eps beyond either end.
    if (SamePoint(px, py, ax, ay, eps)) return startCounts;
    if (SamePoint(px, py, bx, by, eps)) return true;
    const double dx = bx - ax, dy = by - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < eps) return false;
    const double ux = dx / length, uy = dy / length;
    // With (ux, uy) of unit length these are distances: for A (0, 0), B (10, 0), P (4, 3), cross
    // is 3 and along is 4.
    const double cross = (py - ay) * ux - (px - ax) * uy;
    const double along = (px - ax) * ux + (py - ay) * uy;
    if (std::fabs(cross) > 10 * eps) return false;
    return 0 < along && along < length;
}

} // namespace

bool PointOnEdge(double ax, double ay, double bx, double by, double px, double py, double eps) {
    return OnSegment(ax, ay, bx, by, px, py, eps, false);
}

bool PointOnSegment(double x0, double y0, double x1, double y1, double px, double py, double eps) {
    return OnSegment(x0, y0, x1, y1, px, py, eps, true);
}

bool SolveLines(double a1, double b1, double c1, double a2, double b2, double c2, double& x, double& y) {
    const double det = a1 * b2 - a2 * b1;
    if (det == 0) return false;
    x = (c1 * b2 - c2 * b1) / det;
    y = (a1 * c2 - a2 * c1) / det;
    return true;
}

double DirectionAngle(double y, double x) {
    if (std::fabs(x) < 0.0001) return y > 0 ? 1.570796326795 : 4.7123889803850005;
    const double a = std::atan(y / x);
    if (y >= 0 && x > 0) return a;
    // atan covers only the right half-plane, so (-1, -1) gives π/4 and becomes 5π/4.
    if (x < 0) return a + kPi;
    if (y < 0 && x > 0) return a + kTwoPi;
    return 0;
}

double TurnAngle(double s, double c, double ox, double oy, double p1x, double p1y, double p2x, double p2y) {
    const double x1 = (p1x - ox) * c + (p1y - oy) * s, y1 = (p1y - oy) * c - (p1x - ox) * s;
    const double x2 = (p2x - ox) * c + (p2y - oy) * s, y2 = (p2y - oy) * c - (p2x - ox) * s;
    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Written negated so that a NaN length also returns 0.
    if (!(length > 0)) return 0;
    // Dividing by length makes DirectionAngle's fixed 0.0001 cutoff independent of the step's
    // size.
    const double a = DirectionAngle((y2 - y1) / length, (x2 - x1) / length);
    return a > kPi ? a - kTwoPi : a;
}

} // namespace regionbool
