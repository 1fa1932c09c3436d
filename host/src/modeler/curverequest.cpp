// Requests of the curve class ("KVW30CURVE") that hand out its control points. The host's curves keep
// their control points as their vertices, so a copy gets the curve's vertices.
#include "modelerhost.h"

namespace hostmodeler {

namespace {

// The copy's vertices := the curve's; its point count := their number.
void FillControlPoints(GraphicStruct* curve, GraphicStruct* copy) {
    if (copy != curve) {
        GraphicVertexClear(copy);
        HostPosition pos = 0;
        for (VertexStruct* v = GraphicVertexFirst(curve, &pos); v; v = GraphicVertexNext(curve, &pos))
            GraphicVertexAdd(copy, v);
    }
    AppStruct* app = GraphicGetApp(curve) ? GraphicGetApp(curve) : GraphicGetApp(copy);
    const LONG id = GraphicRecRegenID(copy);
    const LONG count = GraphicVertexCount(copy);
    RegenMethodSetProperty(app, id, copy, RegenMethodGetBaseID(app, id, 0) + 9, VT_I4, &count);
}

} // namespace

int CurveRequest(GraphicStruct* graphic, int code, void* data) {
    GraphicStruct* copy = nullptr;
    if (code == kRegenRequestControlPoints && data)
        copy = static_cast<CurveControlPointsRequest*>(data)->copy;
    else if (code == kRegenRequestControlPointCount)
        copy = static_cast<GraphicStruct*>(data);
    else
        return -1;
    if (!copy) return -1;
    FillControlPoints(graphic, copy);
    return 0;
}

} // namespace hostmodeler
