// Builds curves and B-spline curves from the input (point counts, orders up to 16, open or closed,
// rational with any weights, interpolation kinds, stored knots of every count and order, values that
// may be NaN or huge, some inside a rotated cell) and converts the model through the bridge: the
// conversion succeeds, and every SPLINE or POLYLINE it wrote is one the database check accepts.
#include "bridgefuzz.h"

#include <cmath>
#include <vector>

namespace {

using Input = gxfuzz::BridgeInput;

void AddCurve(Dgn8::DesignBuilder& b, Input& in) {
    const size_t count = in.Byte() % 14;
    std::vector<Dgn8::Point3D> points;
    for (size_t i = 0; i < count; ++i)
        points.push_back(in.Point());
    b.Curve(points);
}

void AddBSpline(Dgn8::DesignBuilder& b, Input& in) {
    Dgn8::BSplineCurveData d;
    d.order = static_cast<int>(in.Byte() % 17);
    const int poles = std::max(0, d.order + static_cast<int>(in.Byte() % 5) - 2);
    for (int i = 0; i < poles; ++i)
        d.poles.push_back(in.Point());
    const uint8_t flags = in.Byte();
    d.closed = flags & 1;
    d.rational = flags & 2;
    d.interpolation = (flags >> 2) % 3;
    d.fullKnots = flags & 16;
    // Weights: as many as the poles for a rational curve, sometimes not.
    const size_t weights = (flags & 32) ? in.Byte() % 20 : (d.rational ? d.poles.size() : 0);
    for (size_t i = 0; i < weights; ++i)
        d.weights.push_back(in.Real());
    // Knots: none, the interior count, the full count, one period's interior, or any count.
    size_t knots = 0;
    switch (in.Byte() % 5) {
    case 1:
        knots = poles > d.order ? static_cast<size_t>(poles - d.order) : 0;
        break;
    case 2:
        knots = static_cast<size_t>(poles + d.order);
        break;
    case 3:
        knots = poles > 0 ? static_cast<size_t>(poles - 1) : 0;
        break;
    case 4:
        knots = in.Byte() % 24;
        break;
    default:
        break;
    }
    // Increasing from a start, or the input's own values.
    const bool raw = (flags & 64) != 0;
    double at = 0;
    for (size_t i = 0; i < knots; ++i) {
        if (raw) {
            d.knots.push_back(in.Real());
        } else {
            at += (in.Byte() % 4) * 0.125;
            d.knots.push_back(at);
        }
    }
    b.BSplineCurve(d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::StartBridge();
    Input in(data, size);
    Dgn8::DesignBuilder b;
    gxfuzz::AddElements(b, in, AddBSpline, AddCurve);
    gxfuzz::ConvertAndCheck(b);
    return 0;
}
