// Tracing one closed loop along two crossing contours: the boundary of the face of their arrangement
// that holds a start point, walked with that face on the right. From a point right of both contours
// (FindTraceStart) it is the outline of their union, counter-clockwise.
#pragma once

#include "contour.h"
#include "edgesearch.h"

#include <cstdint>
#include <vector>

namespace regionbool {

// A crossing found on the walked edge.
struct TraceCrossing {
    double Distance; // from the walker's current point
    double X, Y;
    int32_t EdgeStart;   // first vertex of the crossed edge in its contour
    int32_t EdgeEnd;     // EdgeStart + 1
    int32_t ContourSlot; // 0 the first contour, 1 the second
};

// A way to go on from a crossing: from vertex VertexIndex towards vertex VertexIndex + Direction.
struct TraceEdge {
    double Turn; // signed turn in radians, in (-π, π], positive to the left
    int32_t VertexIndex;
    int32_t ContourSlot;
    int16_t Direction; // +1 or -1
};

// The tracer's work tables: overwritten by every trace, read by nothing else.
struct TraceTables {
    std::vector<TraceCrossing> CrossingTable;
    std::vector<TraceEdge> EdgeTable;
    std::vector<int32_t> NearestGroup;
    std::vector<int32_t> NearEdges;
    void Reset();
};

// The point beside vertex k (0 .. PointCount - 2): half a drawing unit to its right, and a tenth of
// the way towards the next vertex in y (the previous one when the edge to the next is horizontal).
// False when k or PointCount is out of range.
bool ProbeBesideVertex(const Contour& c, int32_t k, double& x, double& y, double eps);

// A point right of both contours: ProbeBesideVertex at the rightmost vertex (the first of equals) of
// the contour that reaches farther right, the second one on a tie. False unless both contours are
// usable (ContourUsable) with at least one edge.
bool FindTraceStart(const Contour& first, const Contour& second, double& x, double& y, double eps);

// Traces the loop of the face that holds (sx, sy) into `out` (PointCount points, the start first and
// the point that closed the loop last; X and Y sized PointCount + 1) and answers true. On false (no
// edge left of the point, a walk that does not close, unusable contours) `out` is left as it was.
// `out` may be one of the two contours.
bool TraceBoundary(const Contour& first, const Contour& second, double sx, double sy, Contour& out, double eps);
bool TraceBoundary(const Contour& first, const Contour& second, double sx, double sy, Contour& out, double eps,
                   TraceTables& tables);
// The same along contours whose edges are indexed already (each index refers to its contour, which
// `out` must not be).
bool TraceBoundary(const ContourEdges& first, const ContourEdges& second, double sx, double sy, Contour& out,
                   double eps, TraceTables& tables);

} // namespace regionbool
