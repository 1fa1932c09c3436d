/*
 * Pins the tolerances and edge results of the numeric helpers: comparing doubles, snapping near 0
 * and ±1, and judging how a matrix treats the XY plane. The tests share no state and need no
 * drawing. The matrix test disposes every matrix and vertex it creates.
 */
#include "dbutil/hostnumeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(HostNumeric, IsNotGreaterAtTheToleranceEdge) {
    // The host tolerance is 1e-10 relative above 1: 1 + 0.5e-10 is "equal" to 1, 1 + 2e-10 is greater.
    struct Case {
        // The last rows show the tolerance scaling: at 1e10 it is about 1, so 0.5 over still
        // passes and 5 over does not, while against 0 it stays 1e-10 absolute.
        double a, b;
        int expected;
    } cases[] = {
        {1.0, 1.0, 1}, {1.0 + 0.5e-10, 1.0, 1}, {1.0 + 2e-10, 1.0, 0}, {1.0 - 2e-10, 1.0, 1}, {-1.0, 1.0, 1},
        {2.0, 1.0, 0}, {1e10 + 0.5, 1e10, 1},   {1e10 + 5.0, 1e10, 0}, {0.5e-10, 0.0, 1},     {2e-10, 0.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNotGreater(&c.a, &c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(HostNumeric, EqualAndDifferAreOpposites) {
    EXPECT_TRUE(DoublesEqual(3.0, 3.0 + 1e-10));
    EXPECT_FALSE(DoublesDiffer(3.0, 3.0 + 1e-10));
    EXPECT_FALSE(DoublesEqual(3.0, 3.0 + 1e-8));
    EXPECT_TRUE(DoublesDiffer(3.0, 3.0 + 1e-8));
}

TEST(HostNumeric, SnapUnitValue) {
    // The window around 0 is far wider than the one around ±1: 1e-5 still snaps to 0, but 1e-6 off
    // 1 is kept.
    EXPECT_EQ(SnapUnitValue(0.000009), 0.0);
    EXPECT_EQ(SnapUnitValue(-0.00001), 0.0);
    EXPECT_EQ(SnapUnitValue(0.00002), 0.00002);
    EXPECT_EQ(SnapUnitValue(1.0 + 1e-11), 1.0);
    EXPECT_EQ(SnapUnitValue(-1.0 - 1e-11), -1.0);
    EXPECT_EQ(SnapUnitValue(1.0 + 1e-6), 1.0 + 1e-6);
    EXPECT_EQ(SnapUnitValue(0.7071), 0.7071);
}

TEST(HostNumeric, MatrixIsPlanarAndXYScale) {
    EXPECT_TRUE(MatrixIsPlanar(nullptr));
    EXPECT_DOUBLE_EQ(XYScaleOfMatrix(nullptr), 1.0);

    MatrixStruct* rz = MatrixRotateZEx(nullptr, 0.3);
    VertexStruct* s = VertexNewEx(2.0, 3.0, 5.0);
    MatrixStruct* scaled = MatrixScaleEx(rz, s);
    EXPECT_TRUE(MatrixIsPlanar(scaled)); // rotation about z and scaling keep the XY plane
    // Only the XY part counts: 2 * 3 = 6 gives sqrt(6), and the Z factor 5 does not enter.
    EXPECT_NEAR(XYScaleOfMatrix(scaled), std::sqrt(6.0), 1e-12);

    MatrixStruct* rx = MatrixRotateXEx(nullptr, 0.3);
    EXPECT_FALSE(MatrixIsPlanar(rx));
    MatrixStruct* tiny = MatrixRotateXEx(nullptr, 5e-8); // below 1e-7 counts as planar
    EXPECT_TRUE(MatrixIsPlanar(tiny));

    MatrixStruct* mirror = MatrixNewEx();
    MatrixSetElement(mirror, 0, 0, -4.0); // a mirror has a negative determinant: the scale uses |det|
    EXPECT_DOUBLE_EQ(XYScaleOfMatrix(mirror), 2.0);

    MatrixDispose(&rz);
    MatrixDispose(&scaled);
    MatrixDispose(&rx);
    MatrixDispose(&tiny);
    MatrixDispose(&mirror);
    VertexDispose(&s);
}

} // namespace
