// Start-point searches: probes around crossings, the edge middles after a nearly parallel crossing,
// visited crossings, loops already traced, holes of the union.
#include "crossings.h"
#include "pointtest.h"
#include "primitives.h"
#include "regionanswers.h"
#include "regionfigures.h"
#include "startpoints.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace regionbool;
using regionfigures::Loop;

constexpr double kEpsilon = 1e-7;

// The point at `distance` from (cx, cy) in direction theta.
regionfigures::Pt Towards(double cx, double cy, double distance, double theta) {
    return {cx + distance * std::cos(theta), cy + distance * std::sin(theta)};
}

TEST(RegionStartPoints, ProbesAroundTheFirstCrossing) {
    const Contour squareA = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour squareB = Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    // The first crossing (2, 1) joins A's edge up (π/2) and B's edge along +x (0).
    const double mean = 1.570796326795 / 2;
    // Edges at 45° and 315° cross at (1, 1): the probes start at θ = π, which is horizontal.
    const Contour wedgeA = Loop({{0, 0}, {2, 2}, {-2, 2}});
    const Contour wedgeB = Loop({{0, 2}, {2, 0}, {2, 2}});
    // Edges at 5π/4 - 0.049 and 7π/4 - 0.049 cross at the origin; the overlap lies to the right.
    const auto at = [](double r, double theta) { return Towards(0, 0, r, theta); };
    const Contour xA = Loop({at(2, kPi / 4 - 0.049), at(2, 5 * kPi / 4 - 0.049), {2.5, -2.5}});
    const Contour xB = Loop({at(2, 3 * kPi / 4 - 0.049), at(2, 7 * kPi / 4 - 0.049), {2.5, 2.5}});
    // Edges of slopes 0.3 and -0.3 cross at the origin; B has a bump down around (-0.05, 0).
    const Contour slopeA = Loop({{-1, -0.3}, {1, 0.3}, {1, 1}, {-1, 1}});
    const Contour bumpB =
        Loop({{-1, 0.3}, {-0.06, 0.018}, {-0.06, -0.01}, {-0.04, -0.01}, {-0.04, 0.012}, {1, -0.3}, {1, 1}, {-1, 1}});
    struct Case {
        const char* what;
        bool overlap;
        const Contour &a, &b;
        regionfigures::Pt expected;
    };
    const Case cases[] = {
        {"overlap: the second probe", true, squareA, squareB, Towards(2, 1, 0.05, mean + kPi / 2)},
        {"merge: the third probe", false, squareA, squareB, Towards(2, 1, 0.05, mean + kPi)},
        {"overlap: the fourth probe", true, wedgeA, wedgeB, Towards(1, 1, 0.05, kPi + 3 * kPi / 2)},
        // Accepted at θ = π: replaced by the point at π + 0.05, 1000·eps away.
        {"merge: a horizontal probe turned", false, wedgeA, wedgeB, Towards(1, 1, 1000 * kEpsilon, kPi + 0.05)},
        // The probe at θ = π lands in a bump of B and is inside both, but the turned point close to the
        // crossing lies inside A only: the probe stands.
        {"overlap: a turned point outside the overlap", true, slopeA, bumpB, Towards(0, 0, 0.05, kPi)},
        // Accepted at θ = 2π - 0.049: turned down to 2π - 0.099, not up onto the horizontal.
        {"overlap: a probe just below the horizontal turned down", true, xA, xB,
         Towards(0, 0, 1000 * kEpsilon, kTwoPi - 0.099)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double x = 0, y = 0;
        ASSERT_TRUE(c.overlap ? FindOverlapStart(c.a, c.b, x, y, kEpsilon) : FindMergeStart(c.a, c.b, x, y, kEpsilon));
        EXPECT_NEAR(x, c.expected.x, 1e-12);
        EXPECT_NEAR(y, c.expected.y, 1e-12);
    }
    // From the turned point the trace gives the overlap, as from a point well inside it.
    double x = 0, y = 0;
    ASSERT_TRUE(FindOverlapStart(xA, xB, x, y, kEpsilon));
    Contour fromStart, fromInside;
    ASSERT_TRUE(TraceBoundary(xA, xB, x, y, fromStart, kEpsilon));
    ASSERT_TRUE(TraceBoundary(xA, xB, 0.5, 0, fromInside, kEpsilon));
    EXPECT_NEAR(regionfigures::SignedArea(fromStart), regionfigures::SignedArea(fromInside), 1e-12);
    EXPECT_LT(regionfigures::SignedArea(fromInside), 0);
}

TEST(RegionStartPoints, ANearlyParallelCrossingMovesToTheEdgeMiddles) {
    // B's first crossing with A's hypotenuse is 0.035 rad from parallel.
    const Contour a = Loop({{0, 0}, {4, 0}, {0, 4}});
    const Contour b = Loop({{1, 2.9}, {4, 0.1}, {4.2, 0.5}});
    double x = 0, y = 0;
    // The hypotenuse's middle (2, 2), offset in x (|dy|/length >= 0.7): + is outside A, - inside both.
    ASSERT_TRUE(FindOverlapStart(a, b, x, y, kEpsilon));
    EXPECT_EQ(x, 2 - 1000 * kEpsilon);
    EXPECT_EQ(y, 2);
    // Outside B: no middle of A serves; B's first edge (|dy|/length < 0.7) offsets its middle in y.
    ASSERT_TRUE(FindMergeStart(a, b, x, y, kEpsilon));
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, 1.5 - 1000 * kEpsilon);
}

TEST(RegionStartPoints, WithoutCrossingsNothingIsFound) {
    const Contour square = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    for (const Contour& other : {Loop({{5, 5}, {6, 5}, {6, 6}}), Loop({{0.5, 0.5}, {1, 0.5}, {1, 1}})}) {
        double x = 7, y = 8;
        EXPECT_FALSE(FindOverlapStart(square, other, x, y, kEpsilon));
        EXPECT_FALSE(FindMergeStart(square, other, x, y, kEpsilon));
        EXPECT_FALSE(FindHoleStart(square, other, square, {}, x, y, kEpsilon));
        // Nothing was probed.
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
    }
}

// Repeats a search with the loops traced so far until it finds nothing; the loops.
template <class Search>
std::vector<Contour> LoopsFrom(const Contour& a, const Contour& b, const Search& search) {
    return regionanswers::LoopsFromStarts(a, b, kEpsilon, 20, search,
                                          [](double, double, const Contour* loop) { EXPECT_TRUE(loop); });
}

TEST(RegionStartPoints, OneStartPerPieceOfTheOverlap) {
    // Three teeth through a bar: three pieces. The bar's right end crosses the last tooth's side 0.0997
    // rad from parallel, second in the crossing list: after the first piece the search moves to the
    // edge middles, none of which is slanted enough, and only the crossings after the nearly parallel
    // one lead to the other two pieces.
    const Contour comb = regionfigures::Comb(3, 0, 0, 1, 10);
    for (const bool slanted : {false, true}) {
        SCOPED_TRACE(slanted ? "slanted end" : "square end");
        const Contour bar = slanted ? Loop({{-1, 5}, {5.05, 5}, {4.95, 6}, {-1, 6}}) : Loop({{-1, 5}, {6, 5}, {6, 6}, {-1, 6}});
        CrossingList crossings;
        ASSERT_TRUE(FindCrossings(comb, bar, crossings, kEpsilon));
        const std::vector<Contour> pieces =
            LoopsFrom(comb, bar, [&](const std::vector<Contour>& loops, double& x, double& y) {
                return FindOverlapPieceStart(comb, bar, loops, x, y, crossings, kEpsilon);
            });
        ASSERT_EQ(pieces.size(), 3u);
        // One per tooth, right to left, each walked clockwise.
        for (size_t p = 0; p < 3; ++p) {
            EXPECT_TRUE(PointStrictlyInContour(pieces[p], 4.5 - 2.0 * double(p), 5.25, kEpsilon)) << p;
            EXPECT_NEAR(regionfigures::SignedArea(pieces[p]), p == 0 && slanted ? -(1 - 0.0125) : -1, 1e-9);
        }
        // The crossings that yielded a point: the first on each tooth.
        EXPECT_TRUE(crossings.Visited[0]);
        EXPECT_EQ(std::count(crossings.Visited.begin(), crossings.Visited.end(), true), 3);
    }
}

TEST(RegionStartPoints, CutStartsPassOverVisitedCrossingsAndTracedLoops) {
    // A bar cut by three teeth: four pieces of the bar outside the comb.
    const Contour bar = Loop({{-1, 5}, {6, 5}, {6, 6}, {-1, 6}});
    const Contour comb = regionfigures::Comb(3, 0, 0, 1, 10);
    CrossingList crossings;
    ASSERT_TRUE(FindCrossings(bar, comb, crossings, kEpsilon));
    const std::vector<Contour> pieces = LoopsFrom(bar, comb, [&](const std::vector<Contour>& loops, double& x, double& y) {
        return FindCutStart(bar, comb, loops, x, y, crossings, kEpsilon);
    });
    ASSERT_EQ(pieces.size(), 4u);
    for (const Contour& piece : pieces)
        EXPECT_NEAR(regionfigures::SignedArea(piece), -1, 1e-9);
    // Called again with the crossings visited and every piece traced: nothing, and a crossing once
    // marked stays passed over even without the loops.
    double x = 0, y = 0;
    EXPECT_FALSE(FindCutStart(bar, comb, pieces, x, y, crossings, kEpsilon));
    CrossingList fresh;
    FindCrossings(bar, comb, fresh, kEpsilon);
    for (int32_t k = 0; k <= fresh.LastIndex; ++k)
        fresh.Visited[size_t(k)] = true;
    EXPECT_FALSE(FindCutStart(bar, comb, {}, x, y, fresh, kEpsilon));
}

TEST(RegionStartPoints, HoleStartsFindTheGapsOfTheUnion) {
    // Two C shapes close into a ring around (1, 1)-(8, 5).
    const Contour a = Loop({{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 5}, {6, 5}, {6, 6}, {0, 6}});
    const Contour b = Loop({{5, 0}, {9, 0}, {9, 6}, {5, 6}, {5, 5}, {8, 5}, {8, 1}, {5, 1}});
    double x = 0, y = 0;
    ASSERT_TRUE(FindTraceStart(a, b, x, y, kEpsilon));
    Contour outline;
    ASSERT_TRUE(TraceBoundary(a, b, x, y, outline, kEpsilon));
    EXPECT_NEAR(regionfigures::SignedArea(outline), 54, 1e-9);
    // The first crossing inside the outline is (5, 1); the first probe, at 0.5 rad, lies in the gap.
    ASSERT_TRUE(FindHoleStart(a, b, outline, {}, x, y, kEpsilon));
    const regionfigures::Pt first = Towards(5, 1, 1000 * kEpsilon, 0.5);
    EXPECT_NEAR(x, first.x, 1e-12);
    EXPECT_NEAR(y, first.y, 1e-12);
    Contour hole;
    ASSERT_TRUE(TraceBoundary(a, b, x, y, hole, kEpsilon));
    EXPECT_NEAR(regionfigures::SignedArea(hole), -28, 1e-9);
    const std::vector<Contour> holes = {hole};
    EXPECT_FALSE(FindHoleStart(a, b, outline, holes, x, y, kEpsilon));

    // Squares overlapping at a corner: every crossing lies on the outline.
    const Contour p = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour q = Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    ASSERT_TRUE(FindTraceStart(p, q, x, y, kEpsilon));
    ASSERT_TRUE(TraceBoundary(p, q, x, y, outline, kEpsilon));
    EXPECT_FALSE(FindHoleStart(p, q, outline, {}, x, y, kEpsilon));
}

TEST(RegionStartPoints, ANarrowGapTakesTheFinerProbes) {
    // A's top dips in a V (slopes of 0.12 rad) below B's straight bottom: the lens between them is a
    // hole of the union. Turned by 0.081 rad, the hole's wedge at its first crossing spans directions
    // 3.2226 .. 3.3426, between two of the 35 coarse directions (3.1928 and 3.3724) with room to
    // spare; of the 100 finer ones, 3.2646 is the first inside it.
    const double slope = std::tan(0.12), depth = 0.5, turn = 0.081;
    const auto turned = [&](double x, double y) {
        return regionfigures::Pt{x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)};
    };
    const Contour a = Loop({turned(-20, -5), turned(20, -5), turned(20, 20 * slope - depth), turned(0, -depth),
                            turned(-20, 20 * slope - depth)});
    const Contour b = Loop({turned(-25, 0), turned(25, 0), turned(25, 5), turned(-25, 5)});
    double x = 0, y = 0;
    ASSERT_TRUE(FindTraceStart(a, b, x, y, kEpsilon));
    Contour outline;
    ASSERT_TRUE(TraceBoundary(a, b, x, y, outline, kEpsilon));
    ASSERT_TRUE(FindHoleStart(a, b, outline, {}, x, y, kEpsilon));
    const regionfigures::Pt c = turned(depth / slope, 0);
    EXPECT_NEAR(std::hypot(x - c.x, y - c.y), 1000 * kEpsilon, 1e-12);
    EXPECT_NEAR(std::atan2(y - c.y, x - c.x) + 2 * kPi, 0.5 + 44 * (kTwoPi / 100), 1e-9);
    Contour hole;
    ASSERT_TRUE(TraceBoundary(a, b, x, y, hole, kEpsilon));
    // The lens: a triangle of base 2·depth/slope and height depth.
    EXPECT_NEAR(regionfigures::SignedArea(hole), -depth * depth / slope, 1e-9);
}

} // namespace
