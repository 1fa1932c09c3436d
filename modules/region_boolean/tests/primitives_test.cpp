// The primitives: on-edge tests with their tolerance bands, line solving, direction and turn angles.
#include "contour.h"
#include "primitives.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace regionbool;

// A row is an edge from a to b, a point p and a tolerance, with the answers expected of
// PointOnEdge and PointOnSegment. Rows elsewhere in these tests work the same way, as tables of
// literal inputs run through one primitive, and no state passes from one test to another.
struct OnEdgeCase {
    const char* what;
    double ax, ay, bx, by, px, py, eps;
    bool onEdge, onSegment;
};

TEST(RegionPrimitives, OnEdgeAndOnSegmentFollowTheirBands) {
    const double e = 1e-7;
    // The two functions differ at the start point, which PointOnEdge leaves out even when the end
    // is within eps too. The band beside an edge is 10 * eps, inclusive, but gives nothing on an
    // edge shorter than eps: there 5e-7 to the side is already off. The slanted rows step from the
    // middle (1.5, 2) along the unit normal (-0.8, 0.6), at 9.9 rather than 10 so that rounding
    // cannot decide.
    const OnEdgeCase cases[] = {
        {"start point", 0, 0, 10, 0, 0, 0, e, false, true},
        {"start within eps", 0, 0, 10, 0, 0.5e-7, -0.5e-7, e, false, true},
        {"start that is also the end", 0, 0, 0.5e-7, 0, 0, 0, e, false, true},
        {"end point", 0, 0, 10, 0, 10, 0, e, true, true},
        {"at the end of an edge shorter than eps", 0, 0, 0.9e-7, 0, 1.5e-7, 0, e, true, true},
        {"beside an edge shorter than eps", 0, 0, 0.9e-7, 0, 0.45e-7, 5e-7, e, false, false},
        {"middle", 0, 0, 10, 0, 5, 0, e, true, true},
        {"10 eps beside", 0, 0, 10, 0, 5, 10 * e, e, true, true},
        {"11 eps beside", 0, 0, 10, 0, 5, 11 * e, e, false, false},
        {"10 eps beside below", 0, 0, 10, 0, 5, -10 * e, e, true, true},
        {"slanted, 9.9 eps beside", 0, 0, 3, 4, 1.5 - 0.8 * 9.9 * e, 2 + 0.6 * 9.9 * e, e, true, true},
        {"slanted, 11 eps beside", 0, 0, 3, 4, 1.5 - 0.8 * 11 * e, 2 + 0.6 * 11 * e, e, false, false},
        {"before the start on the line", 0, 0, 10, 0, -1, 0, e, false, false},
        {"past the end on the line", 0, 0, 10, 0, 11, 0, e, false, false},
        {"1e-9: 10 eps beside", 0, 0, 1e-3, 0, 5e-4, 1e-8, 1e-9, true, true},
        {"1e-9: 11 eps beside", 0, 0, 1e-3, 0, 5e-4, 1.1e-8, 1e-9, false, false},
    };
    for (const OnEdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PointOnEdge(c.ax, c.ay, c.bx, c.by, c.px, c.py, c.eps), c.onEdge);
        EXPECT_EQ(PointOnSegment(c.ax, c.ay, c.bx, c.by, c.px, c.py, c.eps), c.onSegment);
    }
}

TEST(RegionPrimitives, SolveLinesAnswersTheCommonPointAndLeavesParallelLinesAlone) {
    double x = 7, y = 8;
    ASSERT_TRUE(SolveLines(1, 1, 3, 1, -1, 1, x, y)); // x + y = 3, x - y = 1
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_DOUBLE_EQ(y, 1);
    x = 7, y = 8;
    // The determinant 1 * 4 - 2 * 2 is 0. The 7 and 8 set beforehand show that a failed solve
    // leaves its outputs untouched.
    EXPECT_FALSE(SolveLines(1, 2, 3, 2, 4, 5, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST(RegionPrimitives, DirectionAngleFoldsIntoOneTurn) {
    struct Case {
        double y, x, angle;
    };
    // An x as small as 0.00005 or -0.00009 counts as vertical, giving a quarter turn for positive
    // y and three quarters otherwise, (0, 0) included. The comparison is exact, so the expected
    // values use the same shortened π constants and sums: (-1, 1) gives -0.785398 + 6.283185 =
    // 5.497787.
    const Case cases[] = {
        {0, 0, 4.7123889803850005},
        {1, 0.00005, 1.570796326795},
        {-1, 0.00005, 4.7123889803850005},
        {1, -0.00009, 1.570796326795},
        {-1, 1, std::atan(-1.0) + 6.28318530718},
        {1, 1, std::atan(1.0)},
        {0, 1, 0},
        {0, -1, 3.14159265359},
        {1, -1, std::atan(-1.0) + 3.14159265359},
        {-1, -1, std::atan(1.0) + 3.14159265359},
        {NAN, NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectionAngle(c.y, c.x), c.angle) << "(" << c.x << ", " << c.y << ")";
}

TEST(RegionPrimitives, TurnAngleIsMeasuredInTheEdgesFrame) {
    struct Case {
        const char* what;
        double s, c, p2x, p2y, turn;
    };
    // Steps from (1, 1) in frames along +x, along +y and along -x.
    const Case cases[] = {
        {"along the axis", 0, 1, 3, 1, 0},
        {"straight back is +pi", 0, 1, -1, 1, 3.14159265359},
        {"left", 0, 1, 1, 2, 1.570796326795},
        {"right", 0, 1, 1, 0, 1.570796326795 * 3 - 6.28318530718},
        {"frame along +y: step along +x turns right", 1, 0, 2, 1, -1.570796326795},
        {"frame along -x: step along +y turns right", 0, -1, 1, 2, -1.570796326795},
        {"coincident points", 0, 1, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TurnAngle(c.s, c.c, 0, 0, 1, 1, c.p2x, c.p2y), c.turn, 1e-12) << c.what;
}

TEST(RegionPrimitives, ToleranceFollowsTheViewWidth) {
    // The switch is at a width of 0.001, which itself still gets the coarser 1e-7.
    EXPECT_EQ(EpsilonForViewWidth(1000), 1e-7);
    EXPECT_EQ(EpsilonForViewWidth(0.001), 1e-7);
    EXPECT_EQ(EpsilonForViewWidth(0.000999), 1e-9);
}

} // namespace
