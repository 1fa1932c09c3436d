// A trim loop of a B-spline surface: a closed polyline of (u, v) points in the normalised parameter
// square, with the working values of the loop operations and of the loop nesting.
#pragma once

#include "convert/sdageometry.h"

namespace SDA {

struct TrimLoop {
    tArr<ParamPoint> points;
    // Bounding box, written by IsolineTrimmer::UpdateBounds.
    double maxU = 0, maxV = 0, minU = 0, minV = 0;
    // Nesting: the first loop inside this one and the next loop beside it, -1 for none.
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    uint8_t orientation = 0;

    unsigned Count() const { return static_cast<unsigned>(points.size()); }
};

} // namespace SDA
