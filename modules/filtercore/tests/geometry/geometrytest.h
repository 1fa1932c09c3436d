// Helpers of the geometry tests: pi, and a point compared within rounding.
#pragma once

#include "geometry/vertex.h"

#include <gtest/gtest.h>

namespace geometrytest {

constexpr double kPi = 3.14159265358979323846;

inline void ExpectPoint(const CVertex& v, double x, double y, double z) {
    EXPECT_NEAR(v.GetX(), x, 1e-12);
    EXPECT_NEAR(v.GetY(), y, 1e-12);
    EXPECT_NEAR(v.GetZ(), z, 1e-12);
}

} // namespace geometrytest
