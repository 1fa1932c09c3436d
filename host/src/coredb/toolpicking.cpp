// The pick functions of tools over the pick core: the nearest graphic under a root within the
// aperture, optionally through a filter that is asked for every candidate.
#include "picking_walk.h"
#include "records.h"

#include <coredb/redraw.h>
#include <coredb/toolpicking.h>

namespace toolpicking {

struct PickQuery {
    GraphicStruct* root = nullptr;
    const VertexStruct* point = nullptr;
    const MatrixStruct* view = nullptr;
    ViewportStruct* viewport = nullptr;
    DrawingStruct* drawing = nullptr;
    double limit = 0.0;
    int flags = 0;
    HostPickFilter filter = nullptr;
    void* data = nullptr;
};

struct PickOut {
    VertexStruct* closestPoint = nullptr;
    GraphicStruct* closestPart = nullptr;
    GraphicStruct** found = nullptr;
    LONG* segment = nullptr;
};

bool Accepted(const PickQuery& q, GraphicStruct* candidate, LONG hit, double distance) {
    if (!q.filter) return true;
    void* measured = hit ? I4ToHostHandle(hit) : nullptr;
    return q.filter(candidate, measured ? measured : candidate, q.viewport, q.drawing, distance, q.data) != 0;
}

// The k-th answer (from 0) of a walk over the root, with the caller's outputs; -1.0 when there is none.
double WalkTo(const PickQuery& q, int k, const PickOut& out, GraphicStruct*& top, LONG& hit) {
    HostPosition walk = 0;
    double d = -1.0;
    for (int i = 0; i <= k; ++i) {
        d = GraphicGetDistanceEx(q.root, &walk, q.point, q.view, out.closestPoint, out.closestPart, &hit, q.limit,
                                 q.flags, 0, 0, q.viewport);
        if (d < 0.0) return -1.0;
    }
    top = GraphicDistanceWalkTop(&walk);
    GraphicDistanceWalkEnd(&walk);
    return d;
}

double Pick(const PickQuery& query, const PickOut& out) {
    if (out.found) *out.found = nullptr;
    if (!query.root || !query.point || query.limit < 0.0) return -1.0;
    PickQuery q = query;
    if (!q.flags) q.flags = PICK_SEGMENTS | PICK_ARCS;
    if (!q.view && q.viewport) q.view = ViewportGetMatrix(q.viewport);
    if (!q.drawing) q.drawing = GraphicGetDrawing(q.root);
    LONG hit = 0;
    if (q.root->kind != GRAPHIC_KIND_PLAIN) {
        // One graphic alone: its nearest part.
        VertexStruct point{};
        const double d = GraphicGetDistanceEx(q.root, nullptr, q.point, q.view, &point, out.closestPart, &hit,
                                              q.limit, q.flags, 0, 0, q.viewport);
        // Nothing measured answers the limit without a hit.
        if (!hit || d < 0.0 || d > q.limit || !Accepted(q, q.root, hit, d)) return -1.0;
        if (out.closestPoint) *out.closestPoint = point;
        if (out.found) *out.found = q.root;
        if (out.segment) *out.segment = hostdb::PickLastSegment();
        return d;
    }
    // First the nearest accepted candidate's place in the walk, then the walk again up to it with the
    // caller's outputs (the scratch outputs of the first walk never reach the caller).
    VertexStruct scratchPoint{};
    GraphicStruct* scratchPart = GraphicNewEx(nullptr, -1, 11, 0, 1);
    HostPosition walk = 0;
    int best = -1;
    double bestDistance = -1.0;
    for (int i = 0;; ++i) {
        const double d = GraphicGetDistanceEx(q.root, &walk, q.point, q.view, &scratchPoint, scratchPart, &hit,
                                              q.limit, q.flags, 0, 0, q.viewport);
        if (d < 0.0) break;
        // The filter hears of every candidate, the nearer ones and the farther ones alike.
        if (!Accepted(q, GraphicDistanceWalkTop(&walk), hit, d) || (best >= 0 && d >= bestDistance)) continue;
        best = i;
        bestDistance = d;
    }
    GraphicDispose(&scratchPart);
    if (best < 0) return -1.0;
    GraphicStruct* top = nullptr;
    const double d = WalkTo(q, best, out, top, hit);
    if (d < 0.0) return -1.0;
    if (out.found) *out.found = top;
    if (out.segment) *out.segment = hostdb::PickLastSegment();
    return d;
}

} // namespace toolpicking

using toolpicking::Pick;
using toolpicking::PickOut;
using toolpicking::PickQuery;

extern "C" {

double GraphicGetDistanceFor2DDragger(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                                      VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                      double limit, int flags) {
    return Pick({root, point, nullptr, viewport, nullptr, limit, flags}, {closestPoint, closestPart, found});
}

double GetClosestSegmentOrArc(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                              VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                              LONG* segment, double limit, int flags) {
    return Pick({root, point, nullptr, viewport, nullptr, limit, flags & ~(PICK_TEXT)},
                {closestPoint, closestPart, found, segment});
}

double GraphicGetDistanceEx2(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                             VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                             double limit, int flags, ViewportStruct* viewport) {
    return Pick({root, point, viewMatrix, viewport, nullptr, limit, flags}, {closestPoint, closestPart, found});
}

double GraphicGetDistanceEx3(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                             VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                             LONG* segment, double limit, int flags, ViewportStruct* viewport) {
    return Pick({root, point, viewMatrix, viewport, nullptr, limit, flags},
                {closestPoint, closestPart, found, segment});
}

double GraphicGetDistanceInRenderSceneEx2(GraphicStruct* root, const VertexStruct* point,
                                          const MatrixStruct* viewMatrix, VertexStruct* closestPoint,
                                          GraphicStruct* closestPart, GraphicStruct** found, double limit, int flags,
                                          ViewportStruct* viewport) {
    if (found) *found = nullptr;
    if (!viewport || !ViewportGetRenderScene(viewport)) return -1.0;
    return Pick({root, point, viewMatrix, viewport, nullptr, limit, flags}, {closestPoint, closestPart, found});
}

double GraphicGetDistanceFor2DDraggerHPS(HWND, LONG_PTR, int, HostPickFilter filter, void* data, GraphicStruct* root,
                                         const VertexStruct* point, ViewportStruct* viewport,
                                         VertexStruct* closestPoint, GraphicStruct* closestPart,
                                         GraphicStruct** found, double limit, int flags) {
    return Pick({root, point, nullptr, viewport, nullptr, limit, flags, filter, data},
                {closestPoint, closestPart, found});
}

double GetClosestSegmentOrArcHPS(HWND, LONG_PTR, int, HostPickFilter filter, void* data, GraphicStruct* root,
                                 const VertexStruct* point, ViewportStruct* viewport, VertexStruct* closestPoint,
                                 GraphicStruct* closestPart, GraphicStruct** found, LONG* segment, double limit,
                                 int flags) {
    return Pick({root, point, nullptr, viewport, nullptr, limit, flags & ~(PICK_TEXT), filter, data},
                {closestPoint, closestPart, found, segment});
}

double GraphicGetDistanceInRenderSceneHPS(HWND, LONG_PTR, int, HostPickFilter filter, void* data,
                                          GraphicStruct* root, const VertexStruct* point,
                                          const MatrixStruct* viewMatrix, VertexStruct* closestPoint,
                                          GraphicStruct* closestPart, GraphicStruct** found, double limit, int flags,
                                          ViewportStruct* viewport) {
    if (found) *found = nullptr;
    if (!viewport || !ViewportGetRenderScene(viewport)) return -1.0;
    return Pick({root, point, viewMatrix, viewport, nullptr, limit, flags, filter, data},
                {closestPoint, closestPart, found});
}

double SelectHandPickedGraphic(DrawingStruct* drawing, HWND, LONG_PTR, int, GraphicStruct* root,
                               const VertexStruct* point, const MatrixStruct* viewMatrix, VertexStruct* closestPoint,
                               GraphicStruct* closestPart, GraphicStruct** found, double limit, int flags, int, int,
                               ViewportStruct* viewport, int, int, HostPickFilter filter, void* data) {
    return Pick({root, point, viewMatrix, viewport, drawing, limit, flags, filter, data},
                {closestPoint, closestPart, found});
}

} // extern "C"
