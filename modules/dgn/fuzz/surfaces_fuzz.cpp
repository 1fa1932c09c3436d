// Builds a B-spline surface from the input (orders, counts, flags, knots, poles, weights, rule counts,
// trim loops; values that may be NaN or huge), fills it in the bridge's order, evaluates it and
// converts it through the wireframe converter into a fresh toolkit database, which must hold nothing
// the database check refuses.
#include "surfacefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::SurfaceInput in(data, size);
    gxfuzz::SurfaceRun run(SDA::kWireframe, in);
    const SDA::Transform placement;
    run.converter->ConvertBSplineSurface(run.surface, &placement, &run.target.info);
    if (TkCheck(run.target.db) != 0) gxfuzz::Finding("the surface left a database the check refuses");
    return 0;
}
