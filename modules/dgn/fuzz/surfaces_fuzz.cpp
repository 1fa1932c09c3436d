// Builds a B-spline surface from the input (orders, counts, flags, knots, poles, weights, rule counts,
// trim loops; values that may be NaN or huge), fills it in the bridge's order, evaluates it and
// converts it through the wireframe converter into a fresh toolkit database, which must hold nothing
// the database check refuses.
#include "surfacefuzz.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        gxfuzz::StartToolkit();
        return true;
    }();
    (void)started;
    gxfuzz::SurfaceInput in(data, size);
    SDA::BSplineSurface* surface = nullptr;
    if (SDA::CreateSurfaceConverter(SDA::kWireframe, &surface) != 0) gxfuzz::Finding("no surface");
    gxfuzz::FillSurface(in, surface);

    gxfuzz::FreshTarget target;
    SDA::SDAConverter* made = nullptr;
    if (SDA::CreateConverter(SDA::kWireframe, target.db, &made) != 0) gxfuzz::Finding("no converter");
    std::unique_ptr<SDA::SDAConverter> converter(made);
    const SDA::Transform placement;
    converter->ConvertBSplineSurface(surface, &placement, &target.info);
    if (TkCheck(target.db) != 0) gxfuzz::Finding("the surface left a database the check refuses");
    converter.reset();
    if (SDA::DestroySurfaceConverter(&surface) != 0) gxfuzz::Finding("surface not destroyed");
    return 0;
}
