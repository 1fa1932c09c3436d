// Whether a point lies inside a closed contour, on its boundary or outside: a ray leaves the point at
// 30° and the crossings of the contour's edges with it are counted.
#pragma once

#include "contour.h"
#include "edgesearch.h"

#include <cstdint>

namespace regionbool {

enum class PointLocation : uint8_t { Outside, Inside, Boundary };

// Edge by edge over the whole contour. A contour whose PointCount does not fit its arrays, or with
// fewer than two vertices, has every point outside.
PointLocation LocatePoint(const Contour& c, double x, double y, double eps);

// The same answer from the edges near the ray only.
PointLocation LocatePoint(const ContourEdges& edges, double x, double y, double eps);

// Inside or on the boundary.
inline bool PointInOrOnContour(const Contour& c, double x, double y, double eps) {
    return LocatePoint(c, x, y, eps) != PointLocation::Outside;
}

// Inside and not on the boundary.
inline bool PointStrictlyInContour(const Contour& c, double x, double y, double eps) {
    return LocatePoint(c, x, y, eps) == PointLocation::Inside;
}

} // namespace regionbool
