// DoubleVsDouble: one tolerance, absolute near zero and relative for large values.
#include "coredb/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

int Cmp(double a, double b) {
    return DoubleVsDouble(&a, &b);
}

struct CmpCase {
    double a, b;
    int expected;
};

TEST(GeometryTolerance, DoubleVsDoubleTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CmpCase cases[] = {
        {1.0, 1.0, 0},
        {0.0, -0.0, 0},
        // Around zero the tolerance is absolute: 1e-10.
        {0.0, 1e-11, 0},
        {0.0, -9e-11, 0},
        {0.0, 2e-10, -1},
        {0.0, -2e-10, 1},
        {1e-11, -1e-11, 0},
        // Around one the same 1e-10.
        {1.0, 1.0 + 5e-11, 0},
        {1.0, 1.0 + 3e-10, -1},
        {1.0 + 3e-10, 1.0, 1},
        // Large values: relative, 1e-10 of the magnitude.
        {1e9, 1e9 + 0.05, 0},
        {1e9, 1e9 + 0.2, -1},
        {-1e12, -1e12 - 50.0, 0},
        {-1e12, -1e12 - 200.0, 1},
        {1e300, 1.00000000001e300, 0},
        {1e300, 1.000000001e300, -1},
        // Plain ordering beyond the tolerance.
        {-3.0, 2.0, -1},
        {2.0, -3.0, 1},
        // Infinities and NaN: equal to themselves; NaN above every number.
        {inf, inf, 0},
        {-inf, -inf, 0},
        {inf, -inf, 1},
        {1e308, inf, -1},
        {nan, nan, 0},
        {nan, inf, 1},
        {0.0, nan, -1},
    };
    for (const CmpCase& c : cases)
        EXPECT_EQ(Cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(GeometryTolerance, AntisymmetricAndNullReadsAsZero) {
    const double values[] = {0.0, 1e-10, 2e-10, 1.0, 1.0 + 2e-10, -7.5, 1e15, 1e15 * (1 + 5e-11)};
    for (double a : values)
        for (double b : values)
            EXPECT_EQ(Cmp(a, b), -Cmp(b, a)) << a << " " << b;

    const double zero = 0.0, one = 1.0;
    EXPECT_EQ(DoubleVsDouble(nullptr, &zero), 0);
    EXPECT_EQ(DoubleVsDouble(nullptr, &one), -1);
    EXPECT_EQ(DoubleVsDouble(&one, nullptr), 1);
    EXPECT_EQ(DoubleVsDouble(nullptr, nullptr), 0);
}

} // namespace
