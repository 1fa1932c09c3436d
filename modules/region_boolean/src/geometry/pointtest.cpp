#include "pointtest.h"

#include "primitives.h"

#include <algorithm>
#include <cmath>

namespace regionbool {

namespace {

// The ray's direction: cos 30° and sin 30°.
const double kRayX = std::sqrt(3.0) / 2;
constexpr double kRayY = 0.5;

enum class RayStep { Skip, Cross, Boundary };

// Side of the ray's line for the same-side test: a vertex exactly on the line counts with the left
// side, as any vertex a rounding away from it would. (Giving it a side of its own counted a boundary
// that passes through the line at a vertex twice, once for each edge meeting there, and turned the
// answer over.)
int Side(double across) { return across < 0 ? -1 : 1; }

// What the edge from (x0, y0) to (x1, y1) contributes for the point (px, py).
RayStep StepOfEdge(double x0, double y0, double x1, double y1, double px, double py, double eps) {
    if (SamePoint(x0, y0, x1, y1, eps)) return RayStep::Skip;
    if (SamePoint(px, py, x0, y0, eps) || SamePoint(px, py, x1, y1, eps)) return RayStep::Boundary;
    if (std::fabs(y0 - y1) < eps && std::fabs(py - y0) < eps && PointOnEdge(x0, y0, x1, y1, px, py, eps))
        return RayStep::Boundary;
    // Across the ray (a) and along it (b).
    const double a0 = (y0 - py) * kRayX - (x0 - px) * kRayY, b0 = (x0 - px) * kRayX + (y0 - py) * kRayY;
    const double a1 = (y1 - py) * kRayX - (x1 - px) * kRayY, b1 = (x1 - px) * kRayX + (y1 - py) * kRayY;
    const double band = 10 * eps;
    if ((a0 > band && a1 > band) || (a0 < -band && a1 < -band)) return RayStep::Skip;
    if (std::fabs(a0 - a1) < eps) return RayStep::Skip;
    if (b0 < -band && b1 < -band) return RayStep::Skip;
    if (Side(a0) == Side(a1)) return RayStep::Skip;
    const double t = (b0 * (a0 - a1) + a0 * (b1 - b0)) / (a0 - a1);
    if (std::fabs(t) < eps) return RayStep::Boundary;
    return t > eps ? RayStep::Cross : RayStep::Skip;
}

} // namespace

PointLocation LocatePoint(const Contour& c, double x, double y, double eps) {
    if (!PointCountFits(c)) return PointLocation::Outside;
    int64_t crossings = 0;
    for (int32_t i = 0; i + 1 < c.PointCount; ++i) {
        switch (StepOfEdge(c.X[size_t(i)], c.Y[size_t(i)], c.X[size_t(i) + 1], c.Y[size_t(i) + 1], x, y, eps)) {
        case RayStep::Boundary: return PointLocation::Boundary;
        case RayStep::Cross: ++crossings; break;
        case RayStep::Skip: break;
        }
    }
    return crossings % 2 ? PointLocation::Inside : PointLocation::Outside;
}

PointLocation LocatePoint(const ContourEdges& edges, double x, double y, double eps) {
    const Contour& c = edges.Shape();
    if (edges.Count() == 0 || !std::isfinite(x) || !std::isfinite(y)) return LocatePoint(c, x, y, eps);
    // Only an edge that comes within the bands of the ray can cross it or hold the point.
    const double margin = SearchMargin(eps, std::max({edges.Scale(), std::fabs(x), std::fabs(y)}));
    int64_t crossings = 0;
    bool boundary = false;
    edges.Search([&](const Box& b) { return !boundary && RayMeetsBox(b, x, y, kRayX, kRayY, margin); },
                 [&](int32_t i) {
                     switch (StepOfEdge(c.X[size_t(i)], c.Y[size_t(i)], c.X[size_t(i) + 1], c.Y[size_t(i) + 1],
                                        x, y, eps)) {
                     case RayStep::Boundary: boundary = true; break;
                     case RayStep::Cross: ++crossings; break;
                     case RayStep::Skip: break;
                     }
                 });
    if (boundary) return PointLocation::Boundary;
    return crossings % 2 ? PointLocation::Inside : PointLocation::Outside;
}

} // namespace regionbool
