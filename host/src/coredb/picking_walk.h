// What the picking geometry shares with GraphicGetDistanceEx and ViewportDispose.
#pragma once

#include "geometry_records.h"

#include <coredb.h>

#include <vector>

namespace hostdb {

struct PickPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The closest of the graphics offered to a point, measured in the view plane.
struct PickMeasure {
    VertexStruct point;
    bool found = false;
    double bestD2 = 0.0;
    GraphicStruct* hit = nullptr;
    double closest[3] = {};
    int partKind = 0; // 0: a segment (partA - partB), 1: the hit arc
    MatrixStruct partWorld;
    double partA[3] = {}, partB[3] = {};
    LONG segment = 0;

    // Starts a new measure from `p` (the scratch memory is kept).
    void Reset(const VertexStruct& p) {
        point = p;
        found = false;
        bestD2 = 0.0;
        hit = nullptr;
    }
    // Measures the graphic's own geometry admitted by `flags` seen through world * view.
    void Offer(GraphicStruct* g, const MatrixStruct& world, const MatrixStruct* view, int flags);
    // The closest point (view coordinates) and the part hit (world coordinates) into the outputs.
    void Output(VertexStruct* closestPoint, GraphicStruct* closestPart) const;

private:
    std::vector<PickPoint> m_points, m_raw; // scratch of Offer
};

// GraphicGetDistanceEx in view coordinates: with a walk cursor the next graphic under g within
// `limit`, else g with what it holds. *hitOut gets the handle (HostHandleToI4) of the graphic hit.
double PickDistance(GraphicStruct* g, HostPosition* walk, const VertexStruct* point, const MatrixStruct* view,
                    VertexStruct* closestPoint, GraphicStruct* closestPart, LONG* hitOut, double limit, int flags);

// The segment number (0 for an arc) of the part the thread's last PickDistance answered.
LONG PickLastSegment();

// Takes a viewport out of its drawing's list (DrawingViewportAdd) and frees it; false when it is in
// none.
bool TakeListedViewport(ViewportStruct* viewport);

} // namespace hostdb
