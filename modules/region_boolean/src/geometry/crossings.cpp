/*
 * Finds where the edges of two contours cross and derives from that how the contours lie to each
 * other. Both the listing and the classification walk the edge pairs through ForEachCrossing,
 * which skips edges too short to have a direction and passes the rest to EdgesCross. The listing
 * collects every crossing, while the classification stops at the first and, when there is none,
 * locates points of each contour against the other.
 */
#include "crossings.h"

#include "pointtest.h"
#include "primitives.h"

namespace regionbool {

bool EdgesCross(double e0x, double e0y, double e1x, double e1y, double f0x, double f0y, double f1x, double f1y,
                double eps, double& px, double& py) {
    // The division by length relies on the caller having left out degenerate edges, as
    // ForEachCrossing does.
    const double dx = e1x - e0x, dy = e1y - e0y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / length, uy = dy / length;
    // F's ends in E's frame: along E (pos) and to its left (off).
    const double off0 = (f0y - e0y) * ux - (f0x - e0x) * uy, off1 = (f1y - e0y) * ux - (f1x - e0x) * uy;
    const double pos0 = (f0x - e0x) * ux + (f0y - e0y) * uy, pos1 = (f1x - e0x) * ux + (f1y - e0y) * uy;
    const double band = 10 * eps;
    if ((off0 > band && off1 > band) || (off0 < -band && off1 < -band)) return false;
    // The difference is how far F climbs across E, whatever F's length. With eps 1e-7 the band is
    // 1e-6, so an F running from offset 0 to 5e-7 counts as parallel.
    if (std::fabs(off0 - off1) < band) return false;
    if ((pos0 - length > band && pos1 - length > band) || (pos0 < -band && pos1 < -band)) return false;
    // Each edge's line is written as a·x + b·y = c, with (a, b) perpendicular to the edge.
    const double a1 = -(e1y - e0y), b1 = e1x - e0x, c1 = a1 * e0x + b1 * e0y;
    const double a2 = -(f1y - f0y), b2 = f1x - f0x, c2 = a2 * f0x + b2 * f0y;
    double x = 0, y = 0;
    if (!SolveLines(a1, b1, c1, a2, b2, c2, x, y)) return false;
    // The lines may meet beyond the ends of the edges, so the point has to lie on both edges; px
    // and py stay untouched unless it does.
    if (!PointOnEdge(e1x, e1y, e0x, e0y, x, y, eps) || !PointOnEdge(f1x, f1y, f0x, f0y, x, y, eps)) return false;
    px = x;
    py = y;
    return true;
}

bool FindCrossings(const Contour& first, const Contour& second, CrossingList& list, double eps) {
    return FindCrossings(ContourEdges(first), ContourEdges(second), list, eps);
}

bool FindCrossings(const ContourEdges& a, const ContourEdges& b, CrossingList& list, double eps) {
    list.Clear();
    std::vector<int32_t> near;
    ForEachCrossing(a, b, eps, near, [&](int32_t i, int32_t k, double x, double y) {
        list.Append(x, y, i, k);
        return true;
    });
    return list.LastIndex >= 0;
}

namespace {

// Where `a` lies for `b`: the location of its first vertex that is not on b's boundary, else of the
// first middle of an edge that is not; Boundary when everything is.
PointLocation SideOfContour(const Contour& a, const ContourEdges& b, double eps) {
    // The closing vertex repeats vertex 0 and is skipped: 5 points give vertices 0 to 3. A contour
    // of one point still has its vertex 0 tested.
    const int32_t last = std::max(0, a.PointCount - 2);
    for (int32_t v = 0; v <= last; ++v) {
        const PointLocation at = LocatePoint(b, a.X[size_t(v)], a.Y[size_t(v)], eps);
        if (at != PointLocation::Boundary) return at;
    }
    for (int32_t i = 0; i + 1 < a.PointCount; ++i) {
        const PointLocation at = LocatePoint(b, (a.X[size_t(i)] + a.X[size_t(i) + 1]) / 2,
                                             (a.Y[size_t(i)] + a.Y[size_t(i) + 1]) / 2, eps);
        if (at != PointLocation::Boundary) return at;
    }
    return PointLocation::Boundary;
}

} // namespace

Relation ClassifyContours(const Contour& a, const Contour& b, double eps) {
    if (!ContourUsable(a) || !ContourUsable(b)) return Relation::Error;
    return ClassifyContours(ContourEdges(a), ContourEdges(b), eps);
}

Relation ClassifyContours(const ContourEdges& ea, const ContourEdges& eb, double eps) {
    // SideOfContour reads vertex 0 without a check, so unusable contours must be turned away here.
    if (!ea.Usable() || !eb.Usable()) return Relation::Error;
    const Contour& a = ea.Shape();
    const Contour& b = eb.Shape();
    std::vector<int32_t> near;
    bool crossing = false;
    ForEachCrossing(ea, eb, eps, near, [&](int32_t, int32_t, double, double) {
        crossing = true;
        return false;
    });
    if (crossing) return Relation::Intersect;
    // Without a crossing, one point off the boundary decides for the whole contour. Boundary
    // counts as inside, so a contour lying wholly on the other's boundary is Internal and the
    // External test is not reached.
    if (SideOfContour(a, eb, eps) != PointLocation::Outside) return Relation::Internal;
    if (SideOfContour(b, ea, eps) != PointLocation::Outside) return Relation::External;
    return Relation::NonIntersect;
}

} // namespace regionbool
