// The point tests: inside, on the boundary, outside; rays through vertices; combs; broken contours.
#include "pointtest.h"
#include "regionfigures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace regionbool;
using regionfigures::Loop;

// Each row holds a point and its expected place relative to a contour, and what names the row in
// failure output. The tests build a contour with Loop, Comb or by hand and pass it with each row
// to ExpectLocation, which asks several functions the same question and expects them to agree. The
// state shared between calls is the EdgeSearch() settings, changed for one query and then put
// back.
struct LocateCase {
    const char* what;
    double x, y;
    PointLocation expected;
};

// Both tests, edge by edge and through the edge search.
void ExpectLocation(const Contour& c, const LocateCase& k, double eps) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(LocatePoint(c, k.x, k.y, eps), k.expected);
    // The two yes/no tests differ on the boundary alone: a Boundary row expects true from
    // PointInOrOnContour and false from PointStrictlyInContour.
    EXPECT_EQ(PointInOrOnContour(c, k.x, k.y, eps), k.expected != PointLocation::Outside);
    EXPECT_EQ(PointStrictlyInContour(c, k.x, k.y, eps), k.expected == PointLocation::Inside);
    // A copy of the shared settings, taken before treeFrom changes. EXPECT_EQ carries on after a
    // mismatch, so the restore below is still reached; an ASSERT here would return early and leave
    // treeFrom at 1 for later tests.
    const EdgeSearchSettings saved = EdgeSearch();
    EdgeSearch().treeFrom = 1;
    EXPECT_EQ(LocatePoint(ContourEdges(c), k.x, k.y, eps), k.expected);
    EdgeSearch() = saved;
}

TEST(RegionPointTests, SquareAndDiamondAtBothTolerances) {
    const Contour square = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour diamond = Loop({{1, 0}, {2, 1}, {1, 2}, {0, 1}});
    for (const double eps : {1e-7, 1e-9}) {
        SCOPED_TRACE(eps);
        // Offsets scale with eps, so both rounds test the same relations: eps / 2 from the vertex
        // (2, 0) is still Boundary, while 20 * eps from a side, 2e-6 in the first round, is
        // clearly off it.
        const LocateCase squareCases[] = {
            {"centre", 1, 1, PointLocation::Inside},
            {"outside", 3, 1, PointLocation::Outside},
            {"left of it", -1, 1, PointLocation::Outside},
            {"vertex", 2, 2, PointLocation::Boundary},
            {"within eps of a vertex", 2 + eps / 2, -eps / 2, PointLocation::Boundary},
            {"middle of the bottom edge", 1, 0, PointLocation::Boundary},
            {"middle of the top edge", 1, 2, PointLocation::Boundary},
            {"middle of the right edge", 2, 1, PointLocation::Boundary},
            {"middle of the left edge", 0, 1, PointLocation::Boundary},
            {"just inside the left edge", 20 * eps, 1, PointLocation::Inside},
            {"just outside the right edge", 2 + 20 * eps, 1, PointLocation::Outside},
        };
        for (const LocateCase& k : squareCases)
            ExpectLocation(square, k, eps);
        // The last point lies in the diamond's bounding box but has x + y = 0.2, short of the
        // lower left edge x + y = 1, so a box check alone would not place it.
        const LocateCase diamondCases[] = {
            {"centre", 1, 1, PointLocation::Inside},
            {"middle of a slanted edge", 1.5, 0.5, PointLocation::Boundary},
            {"middle of another", 0.5, 1.5, PointLocation::Boundary},
            {"corner of its box", 0.1, 0.1, PointLocation::Outside},
        };
        for (const LocateCase& k : diamondCases)
            ExpectLocation(diamond, k, eps);
    }
}

TEST(RegionPointTests, ARayThroughAVertexCountsTheBoundaryOnce) {
    // From (-√3, -1) the 30° ray passes exactly through the origin, a vertex of each figure.
    const double x = -std::sqrt(3.0), y = -1;
    const double eps = 1e-7;
    struct Case {
        const char* what;
        Contour c;
        PointLocation expected;
    };
    // The parity of the crossings decides. Entering the second square counts the corner once and
    // the right side at (3, √3) once: two, so Outside. In the last figure the edge from (-1, -0.9)
    // to (-4, 3) is crossed near (-1.17, -0.68), and the touch at the origin adds nothing or two,
    // which keeps the count odd.
    const Case cases[] = {
        // The boundary crosses the ray's line at the vertex: once.
        {"leaving through a corner", Loop({{-3, -3}, {0, -3}, {0, 0}, {-3, 0}}), PointLocation::Inside},
        {"entering through a corner", Loop({{0, 0}, {3, 0}, {3, 3}, {0, 3}}), PointLocation::Outside},
        // The boundary touches the line at the vertex from either side: twice or not at all.
        {"touching from below", Loop({{0, 0}, {1, -3}, {2, -3}}), PointLocation::Outside},
        {"touching from above", Loop({{0, 0}, {1, 3}, {-1, 2}}), PointLocation::Outside},
        {"touching from below, inside", Loop({{-4, -3}, {2, -3}, {0, 0}, {-1, -0.9}, {-4, 3}}),
         PointLocation::Inside},
    };
    for (const Case& c : cases)
        ExpectLocation(c.c, {c.what, x, y, c.expected}, eps);
}

TEST(RegionPointTests, CombsCountEveryToothTheRayCrosses) {
    // 60 teeth 1 wide and 1000 tall: the 30° ray from low in the comb crosses dozens of them.
    const Contour comb = regionfigures::Comb(60, 0, 0, 1, 1000);
    // Tooth k spans x from 2k to 2k + 1. From (60.5, 2) the ray crosses one side of its own tooth
    // and two of each of the 29 to the right: 59, odd. From (61.5, 2) it crosses 58, even. One
    // side missed or counted twice would flip the answer.
    const LocateCase cases[] = {
        {"inside the first tooth", 0.5, 1, PointLocation::Inside},
        {"inside a middle tooth", 60.5, 2, PointLocation::Inside},
        {"in the gap after it", 61.5, 2, PointLocation::Outside},
        {"in the base", 3.5, -0.5, PointLocation::Inside},
        {"left of the comb", -1, 3, PointLocation::Outside},
        {"above a gap", 1.5, 1001, PointLocation::Outside},
    };
    for (const LocateCase& k : cases)
        ExpectLocation(comb, k, 1e-7);
}

TEST(RegionPointTests, BrokenContoursHaveEveryPointOutside) {
    Contour beyond = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    // The count now claims more points than the coordinates hold, so even the square's centre must
    // be Outside.
    beyond.PointCount = 9;
    Contour one;
    // The single point equals the queried one, yet the answer is Outside, not Boundary.
    one.PointCount = 1;
    one.X = {1};
    one.Y = {1};
    const Contour empty;
    for (const Contour* c : std::initializer_list<const Contour*>{&beyond, &one, &empty})
        ExpectLocation(*c, {"broken", 1, 1, PointLocation::Outside}, 1e-7);
    // Repeated points and edges shorter than eps change nothing.
    const Contour repeated = Loop({{0, 0}, {0, 0}, {2, 0}, {2, 0.5e-7}, {2, 2}, {2, 2}, {0, 2}});
    // The doubled (0, 0) and (2, 2) give edges of no length, and (2, 0) to (2, 0.5e-7) one of half
    // eps; the answers stay those of the plain square.
    ExpectLocation(repeated, {"centre", 1, 1, PointLocation::Inside}, 1e-7);
    ExpectLocation(repeated, {"repeated corner", 2, 2, PointLocation::Boundary}, 1e-7);
    ExpectLocation(repeated, {"outside", 3, 1, PointLocation::Outside}, 1e-7);
}

} // namespace
