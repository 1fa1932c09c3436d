// Tracing: the start right of both figures, the first edge, the walk at crossings and along shared
// edges, and loops of any length.
#include "crossings.h"
#include "regionfigures.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace regionbool;
using regionfigures::Loop;
using regionfigures::Pt;

constexpr double kEps = 1e-7;

void ExpectPoints(const Contour& c, const std::vector<Pt>& expected, double tolerance = 1e-12) {
    ASSERT_EQ(c.PointCount, int32_t(expected.size())) << regionfigures::Describe(c);
    ASSERT_GE(c.X.size(), size_t(c.PointCount));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(c.X[i], expected[i].x, tolerance) << "point " << i << ": " << regionfigures::Describe(c);
        EXPECT_NEAR(c.Y[i], expected[i].y, tolerance) << "point " << i << ": " << regionfigures::Describe(c);
    }
}

// A start point's answer: found, at (ex, ey).
void ExpectFoundAt(bool found, double x, double y, double ex, double ey) {
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(x, ex);
    EXPECT_DOUBLE_EQ(y, ey);
}

// Traces from FindTraceStart.
Contour Outline(const Contour& a, const Contour& b, double eps = kEps) {
    double x = 0, y = 0;
    EXPECT_TRUE(FindTraceStart(a, b, x, y, eps));
    Contour out;
    EXPECT_TRUE(TraceBoundary(a, b, x, y, out, eps));
    return out;
}

TEST(RegionTrace, TwoSquaresGiveTheNinePointUnionOutline) {
    const Contour a = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour b = Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    double x = 0, y = 0;
    ASSERT_TRUE(FindTraceStart(a, b, x, y, kEps));
    EXPECT_DOUBLE_EQ(x, 3.5);
    EXPECT_DOUBLE_EQ(y, 1.2);
    Contour out;
    ASSERT_TRUE(TraceBoundary(a, b, x, y, out, kEps));
    ExpectPoints(out, {{3, 1}, {3, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}, {3, 1}});
    EXPECT_EQ(out.X.size(), size_t(out.PointCount) + 1);
    EXPECT_GT(regionfigures::SignedArea(out), 0);
    // Swapping the figures traces the same outline.
    ExpectPoints(Outline(b, a), {{3, 1}, {3, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}, {3, 1}});
}

TEST(RegionTrace, FacesInsideGiveTheirOwnLoopsClockwise) {
    const Contour a = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour b = Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    struct Case {
        const char* what;
        double x, y;
        std::vector<Pt> loop;
    };
    const Case cases[] = {
        // The ray meets the second square's left edge; the walk starts at its lower end.
        {"inside both", 1.5, 1.5, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}},
        {"inside the first only", 0.5, 0.5, {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}},
        // The ray meets the left edge above the crossing (1, 2): the walk starts at the crossing.
        {"inside the second only", 2.5, 2.5, {{1, 2}, {1, 3}, {3, 3}, {3, 1}, {2, 1}, {2, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Contour out;
        ASSERT_TRUE(TraceBoundary(a, b, c.x, c.y, out, kEps));
        ExpectPoints(out, c.loop);
        EXPECT_LT(regionfigures::SignedArea(out), 0);
    }
}

TEST(RegionTrace, ProbeBesideVertexGoesHalfAUnitRightAndATenthTowardsTheNeighbour) {
    struct Case {
        const char* what;
        Contour c;
        int32_t k;
        double x, y;
    };
    const Case cases[] = {
        {"towards the next vertex", Loop({{0, 0}, {4, 0}, {4, 2}, {0, 2}}), 1, 4.5, 0.2},
        {"the next edge is horizontal: the previous vertex", Loop({{0, 0}, {4, -1}, {4, 2}, {0, 2}}), 2, 4.5, 1.7},
        {"vertex 0 with a horizontal next edge: vertex PointCount - 2", Loop({{4, 0}, {0, 0}, {2, -3}}), 0, 4.5,
         -0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double x = 0, y = 0;
        const bool found = ProbeBesideVertex(c.c, c.k, x, y, kEps);
        ExpectFoundAt(found, x, y, c.x, c.y);
    }
    double x = 0, y = 0;
    EXPECT_FALSE(ProbeBesideVertex(cases[0].c, 4, x, y, kEps));
    EXPECT_FALSE(ProbeBesideVertex(cases[0].c, -1, x, y, kEps));
}

TEST(RegionTrace, TraceStartTakesTheFirstRightmostVertexOfTheFartherFigure) {
    struct Case {
        const char* what;
        Contour a, b;
        double x, y;
    };
    const Case cases[] = {
        // A's rightmost edge is vertical: its first vertex (1) and 10 % towards vertex 2.
        {"vertical rightmost edge", Loop({{0, 0}, {5, 0}, {5, 3}, {0, 3}}), Loop({{1, 1}, {4, 1}, {4, 2}}), 5.5,
         0.3},
        {"a tie goes to the second figure", Loop({{0, 0}, {5, 0}, {5, 3}}), Loop({{1, 1}, {5, 1}, {5, 4}}), 5.5,
         1.3},
        // Wholly left of -1000000: vertex 2 is its rightmost, not vertex 0.
        {"far left", Loop({{-3e6, 0}, {-3e6, -5}, {-2e6, 1}, {-2.5e6, 4}}),
         Loop({{-2.9e6, 1}, {-2.8e6, 1}, {-2.8e6, 2}}), -2e6 + 0.5, 1.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double x = 0, y = 0;
        const bool found = FindTraceStart(c.a, c.b, x, y, kEps);
        ExpectFoundAt(found, x, y, c.x, c.y);
    }
}

TEST(RegionTrace, FiguresBeyondTenMillionTrace) {
    // Left of -10^7 and wider than 10^7: the start is the rightmost vertex, the ray finds its edge.
    const double o = -5e7;
    const Contour a = Loop({{o, 0}, {o + 3e7, 0}, {o + 3e7, 2e7}, {o, 2e7}});
    const Contour b = Loop({{o + 1e7, 1e7}, {o + 4e7, 1e7}, {o + 4e7, 3e7}, {o + 1e7, 3e7}});
    ExpectPoints(Outline(a, b), {{o + 4e7, 1e7},
                                 {o + 4e7, 3e7},
                                 {o + 1e7, 3e7},
                                 {o + 1e7, 2e7},
                                 {o, 2e7},
                                 {o, 0},
                                 {o + 3e7, 0},
                                 {o + 3e7, 1e7},
                                 {o + 4e7, 1e7}},
                 1e-6);
}

TEST(RegionTrace, SharedEdgesSwitchContoursWithoutAPoint) {
    // Inside A: the walk comes along A's bottom edge from (2, 0) towards its collinear vertex (1, 0),
    // where B's top edge runs on beyond it: the walk switches to B at once, and (1, 0) is never a point
    // of the loop; it leaves B again at A's corner (0, 0).
    const Contour a = Loop({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour b = Loop({{-1, -2}, {4, -2}, {4, 0}, {-1, 0}});
    Contour out;
    ASSERT_TRUE(TraceBoundary(a, b, 1.5, 1, out, kEps));
    ExpectPoints(out, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}});

    struct Case {
        const char* what;
        Contour a, b;
        std::vector<Pt> outline;
    };
    const Case cases[] = {
        // B's bottom edge carries A's: the union's bottom passes A's corners as crossings.
        {"an edge of the other contour on the edge and beyond", Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}}),
         Loop({{-1, 0}, {4, 0}, {4, 1}, {-1, 1}}),
         {{4, 0}, {4, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 1}, {-1, 1}, {-1, 0}, {0, 0}, {2, 0}, {4, 0}}},
        // Side by side along x = 2: the shared edge produces nothing.
        {"coinciding edges end to end", Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}}),
         Loop({{2, 0}, {4, 0}, {4, 2}, {2, 2}}), {{4, 0}, {4, 2}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPoints(Outline(c.a, c.b), c.outline);
    }
}

TEST(RegionTrace, AtACrossingTheRightmostWayWins) {
    // B's vertex (2, 1) touches A's right edge from outside.
    const Contour a = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour b = Loop({{2, 1}, {3, 0}, {3, 3}});
    // The union passes (2, 1) twice. Coming down B's edge it turns right, up A's edge; coming up A's
    // edge both of B's edges meeting there give the crossing, and the walk takes the rightmost of the
    // ways away from the vertex, down to (3, 0).
    ExpectPoints(Outline(a, b), {{3, 0}, {3, 3}, {2, 1}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}, {3, 0}});
    // From inside A the walk comes down A's edge, where both of B's ways turn left: it stays on A and
    // passes straight through the crossing.
    Contour out;
    ASSERT_TRUE(TraceBoundary(a, b, 1, 1, out, kEps));
    ExpectPoints(out, {{0, 0}, {0, 2}, {2, 2}, {2, 1}, {2, 0}, {0, 0}});
}

TEST(RegionTrace, LongLoopsAndManyCrossingsOnAnEdgeTrace) {
    // Ten teeth through a bar: the walk along the bar's top meets 20 crossings on that one edge. The
    // union's outline encloses the nine gaps under the bar: 119 + 21 - 10 + 45.
    const Contour comb = regionfigures::Comb(10, 0, 0, 1, 10);
    const Contour bar = Loop({{-1, 5}, {20, 5}, {20, 6}, {-1, 6}});
    TraceTables tables;
    double x = 0, y = 0;
    ASSERT_TRUE(FindTraceStart(comb, bar, x, y, kEps));
    Contour out;
    ASSERT_TRUE(TraceBoundary(comb, bar, x, y, out, kEps, tables));
    EXPECT_NEAR(regionfigures::SignedArea(out), 175, 1e-9);

    // A loop of more than 10^5 points: a 10^5-gon with a square over part of its rim.
    const int n = 100000;
    const Contour polygon = regionfigures::RegularPolygon(n, 0, 0, 100, 0.1);
    const Contour square = Loop({{90, -5}, {110, -5}, {110, 5}, {90, 5}});
    const Contour outline = Outline(polygon, square);
    EXPECT_GT(outline.PointCount, n - 2000); // the square covers some 1600 vertices
    const double polygonArea = regionfigures::SignedArea(polygon);
    EXPECT_GT(regionfigures::SignedArea(outline), polygonArea);
    EXPECT_LT(regionfigures::SignedArea(outline), polygonArea + 200);
}

TEST(RegionTrace, AFailedTraceLeavesTheOutputAlone) {
    const Contour a = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour b = Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    Contour broken = a;
    broken.PointCount = 12;
    Contour out = Loop({{7, 7}, {8, 8}, {7, 8}});
    const Contour before = out;
    struct Case {
        const char* what;
        const Contour &first, &second;
        double x, y;
    };
    const Case cases[] = {
        {"no edge to the left of the point", a, b, -1, 1},
        {"a contour whose PointCount is beyond its arrays", broken, b, 2.5, 2.5},
        {"a start that is not a number", a, b, NAN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TraceBoundary(c.first, c.second, c.x, c.y, out, kEps));
        EXPECT_EQ(out.PointCount, before.PointCount);
        EXPECT_EQ(out.X, before.X);
    }
    EXPECT_FALSE(FindTraceStart(broken, b, out.X[0], out.Y[0], kEps));
    // The output may be one of the contours: the second square becomes the union's outline.
    Contour second = b;
    double x = 0, y = 0;
    ASSERT_TRUE(FindTraceStart(a, second, x, y, kEps));
    ASSERT_TRUE(TraceBoundary(a, second, x, y, second, kEps));
    EXPECT_EQ(second.PointCount, 9);
}

} // namespace
