// What an automation view asks of its viewport: its wrapper, the conversions between device and view
// coordinates and between the work plane and the view, the print space and layer set it shows,
// camera settings copied between cameras and the extents of a render scene.
#include "records.h"
#include "redrawer.h"

#include <coredb/redraw.h>

#include <hostapp.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// in -> out through f(x, y, z); out a copy of in when f fails.
template <class F>
int MapVertex(const VertexStruct* in, VertexStruct* out, F f) {
    // Coordinates are worked on as local copies, so in and out may be the same vertex, and a
    // half-finished f leaves no trace in the result.
    if (!in || !out) return 0;
    double x = in->x, y = in->y, z = in->z;
    const bool ok = f(x, y, z);
    VertexSet(out, ok ? x : in->x, ok ? y : in->y, ok ? z : in->z);
    return ok ? 1 : 0;
}

// Applies the row-vector matrix m to (x, y, z).
void Apply(const MatrixStruct& m, double& x, double& y, double& z) {
    VertexStruct v;
    v.x = x;
    v.y = y;
    v.z = z;
    VertexTransform(&v, &m);
    x = v.x;
    y = v.y;
    z = v.z;
}

// The matrix from the work plane to the view: the work plane, then the view matrix.
MatrixStruct WorkPlaneToView(DrawingStruct* d, const MatrixStruct* view) {
    MatrixStruct result;
    // Without a drawing or a work plane the result stays as constructed and the view matrix alone
    // decides.
    if (const MatrixStruct* plane = d ? DrawingGetWorkPlaneMatrix(d) : nullptr) result = *plane;
    if (view) {
        MatrixStruct* product = MatrixMatrixMultiplyEx(&result, view);
        if (product) {
            result = *product;
            // The product is a separate allocation; its value has been copied out, so it is
            // disposed of here.
            MatrixDispose(&product);
        }
    }
    return result;
}

// Shared by all viewports; the mutex guards both the switch and the list, so a call is either
// fully logged or not at all.
struct ViewportCallLog {
    std::mutex mutex;
    bool on = false;
    std::vector<HostViewportCall> calls;
};
ViewportCallLog& CallLog() {
    static ViewportCallLog log;
    return log;
}

} // namespace

namespace hostdb {

// Does nothing while recording is off. At most six values are kept, and those not given stay zero,
// so {5} is logged as 5, 0, 0, 0, 0, 0.
void RecordViewportCall(const char* function, ViewportStruct* viewport, std::initializer_list<double> values) {
    ViewportCallLog& log = CallLog();
    std::lock_guard lock(log.mutex);
    if (!log.on) return;
    HostViewportCall call{function, viewport, {}};
    std::copy_n(values.begin(), std::min<size_t>(values.size(), 6), call.values);
    log.calls.push_back(std::move(call));
}

} // namespace hostdb

// Switching either way empties the list, so calls must be taken before recording is turned off.
void HostRecordViewportCalls(bool on) {
    ViewportCallLog& log = CallLog();
    std::lock_guard lock(log.mutex);
    log.on = on;
    log.calls.clear();
}

// Hands over the calls so far and leaves an empty list; recording stays on or off as it was.
std::vector<HostViewportCall> HostTakeViewportCalls() {
    ViewportCallLog& log = CallLog();
    std::lock_guard lock(log.mutex);
    return std::exchange(log.calls, {});
}

extern "C" {

// The viewport still belongs to its named view, so the caller gets a borrowed pointer.
ViewportStruct* ViewGetViewport(DrawingStruct* d, TableEntry view) {
    return d ? static_cast<ViewportStruct*>(TableEntryGetData(ViewGetHandle(d), view)) : nullptr;
}

void ViewportSetWrapper(ViewportStruct* vp, IWrapperNotifySink* sink) {
    if (vp) vp->wrapper = sink;
}

IWrapperNotifySink* ViewportGetWrapper(ViewportStruct* vp) {
    return vp ? vp->wrapper : nullptr;
}

// Device to view: the offset from the device origin is divided by the scale, and y is flipped
// because it grows downwards on the device. With ox 100, oy 50, cx 10, cy 20 and s 2, device (120,
// 40) becomes (20, 25); z passes through. Without a mapping the result is 0 and out equals in.
int ViewportWVtoEV(ViewportStruct* vp, const VertexStruct* in, VertexStruct* out, int) {
    return MapVertex(in, out, [vp](double& x, double& y, double&) {
        hostdb::ViewMapping m;
        if (!hostdb::MappingOf(vp, m)) return false;
        x = m.cx + (x - m.ox) / m.s;
        y = m.cy - (y - m.oy) / m.s;
        return true;
    });
}

// The inverse of ViewportWVtoEV: with the same numbers, (20, 25) gives 100 + 10 * 2 = 120 and 50 -
// 5 * 2 = 40.
int ViewportEVtoWV(ViewportStruct* vp, const VertexStruct* in, VertexStruct* out, int) {
    return MapVertex(in, out, [vp](double& x, double& y, double&) {
        hostdb::ViewMapping m;
        if (!hostdb::MappingOf(vp, m)) return false;
        x = m.ox + (x - m.cx) * m.s;
        y = m.oy - (y - m.cy) * m.s;
        return true;
    });
}

LONG ViewportRecPaperSpaceID(const ViewportStruct* vp) {
    return vp ? vp->paperSpaceId : 0;
}

void ViewportRecSetPaperSpaceID(ViewportStruct* vp, LONG id) {
    if (vp) vp->paperSpaceId = id;
}

LONG ViewportRecLayerSetID(const ViewportStruct* vp) {
    return vp ? vp->layerSetId : 0;
}

void ViewportRecSetLayerSetID(ViewportStruct* vp, LONG id) {
    if (vp) vp->layerSetId = id;
}

void CameraCopyFrom(const CameraStruct* src, CameraStruct* dst) {
    if (src && dst && src != dst) *dst = *src;
}

// Takes the point through the work plane's matrix and then through the given one; a null matrix
// leaves just the work plane. A result that is not finite returns 0 with out as a copy of in.
int WorkPlaneToWorld(DrawingStruct* d, const VertexStruct* in, VertexStruct* out, const MatrixStruct* matrix,
                     ViewportStruct*) {
    const MatrixStruct forward = WorkPlaneToView(d, matrix);
    return MapVertex(in, out, [&](double& x, double& y, double& z) {
        Apply(forward, x, y, z);
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    });
}

// Inverts the same combined matrix that WorkPlaneToWorld applies, so the two undo each other when
// given the same drawing and matrix.
int WorldToWorkPlane(DrawingStruct* d, const VertexStruct* in, VertexStruct* out, const MatrixStruct* matrix,
                     ViewportStruct*) {
    const MatrixStruct forward = WorkPlaneToView(d, matrix);
    MatrixStruct* inverse = MatrixInvert(&forward);
    const int ok = MapVertex(in, out, [&](double& x, double& y, double& z) {
        // A matrix that cannot be inverted fails inside the mapping, so out still receives the
        // input point.
        if (!inverse) return false;
        Apply(*inverse, x, y, z);
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    });
    MatrixDispose(&inverse);
    return ok;
}

// The extents are emptied before anything else is checked, so a failed call leaves no old values
// behind.
int RenderSceneGetExtents(RenderSceneStruct* scene, ExtentsStruct* extents, const MatrixStruct* matrix, int flags) {
    if (!extents) return 0;
    ExtentsSetEmpty(extents);
    if (!scene) return 0;
    // The scene's own drawing comes first; the drawing of its target stands in when it has none.
    DrawingStruct* d = scene->drawing ? scene->drawing : (scene->target ? scene->target->drawing : nullptr);
    if (!d) return 0;
    return GraphicGetDrawnExtents(DrawingGetModelRoot(d), extents, matrix);
}

} // extern "C"
