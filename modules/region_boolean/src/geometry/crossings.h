// Where the edges of two contours cross, and how two contours lie to each other.
#pragma once

#include "contour.h"
#include "edgesearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace regionbool {

// Whether the edge E from (e0x, e0y) to (e1x, e1y) and the edge F from (f0x, f0y) to (f1x, f1y), neither
// shorter than eps on both axes, cross; the crossing goes to (px, py). Edges within 10·eps of parallel
// never cross (collinear overlaps included), and a crossing at a vertex counts for the edge that starts
// there, not for the one that ends there.
bool EdgesCross(double e0x, double e0y, double e1x, double e1y, double f0x, double f0y, double f1x, double f1y,
                double eps, double& px, double& py);

// Whether edge i of c is shorter than eps on both axes.
inline bool EdgeDegenerate(const Contour& c, int32_t i, double eps) {
    return SamePoint(c.X[size_t(i)], c.Y[size_t(i)], c.X[size_t(i) + 1], c.Y[size_t(i) + 1], eps);
}

// Calls visit(i, k, x, y) for every crossing of edge i of `a` with edge k of `b`, in the order i, then
// k, while visit answers true. `near` is scratch space.
template <class Visit>
void ForEachCrossing(const ContourEdges& a, const ContourEdges& b, double eps, std::vector<int32_t>& near,
                     const Visit& visit) {
    const Contour& ca = a.Shape();
    const Contour& cb = b.Shape();
    const double margin = SearchMargin(eps, std::max(a.Scale(), b.Scale()));
    for (int32_t i = 0; i < a.Count(); ++i) {
        if (EdgeDegenerate(ca, i, eps)) continue;
        const double e0x = ca.X[size_t(i)], e0y = ca.Y[size_t(i)];
        const double e1x = ca.X[size_t(i) + 1], e1y = ca.Y[size_t(i) + 1];
        b.Near(SegmentBox(e0x, e0y, e1x, e1y), margin, near);
        for (const int32_t k : near) {
            if (EdgeDegenerate(cb, k, eps)) continue;
            double px = 0, py = 0;
            if (EdgesCross(e0x, e0y, e1x, e1y, cb.X[size_t(k)], cb.Y[size_t(k)], cb.X[size_t(k) + 1],
                           cb.Y[size_t(k) + 1], eps, px, py) &&
                !visit(i, k, px, py))
                return;
        }
    }
}

// Lists every crossing of `first` with `second` into `list` (emptied first), in the order above, each
// not visited; LastIndex is the last entry's index. Answers whether there is any.
bool FindCrossings(const Contour& first, const Contour& second, CrossingList& list, double eps);
// The same over contours indexed already.
bool FindCrossings(const ContourEdges& first, const ContourEdges& second, CrossingList& list, double eps);

// How `a` lies to `b`: Intersect at the first crossing; otherwise Internal when `a` lies inside `b`,
// External when it encloses `b`, NonIntersect when they lie apart. Inside is decided by the first
// vertex of the contour that is not on the other's boundary (then by the middles of its edges; a
// contour lying wholly on the other's boundary is inside it). Error for a contour whose PointCount
// does not fit its arrays, without vertices, or with a coordinate that is not finite.
Relation ClassifyContours(const Contour& a, const Contour& b, double eps);
// The same over contours indexed already.
Relation ClassifyContours(const ContourEdges& a, const ContourEdges& b, double eps);

} // namespace regionbool
