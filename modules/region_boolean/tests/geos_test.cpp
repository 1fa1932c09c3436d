// The geometry against GEOS (its C API) on figure pairs: the loops traced from each start-point
// search against the rings of GEOS's union, difference and intersection, crossings against the
// points where the boundaries meet, relations against GEOS's predicates, the point tests against
// GEOSContains and GEOSCovers. Skipped without GEOS, failed under CI=true.
#include "crossings.h"
#include "geos_check.h"
#include "pointtest.h"
#include "regionanswers.h"
#include "regionfigures.h"
#include "startpoints.h"
#include "trace.h"

#include "commandtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef GX_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using namespace regionbool;
using regionfigures::Loop;
using namespace regiongeos;
using regiongeos::FactsOf;

#ifdef GX_HAVE_GEOS

// What the traces give for one pair, operation by operation, as the boolean driver gathers them.
struct Traced {
    // The outline, overlap and merge lists hold at most one loop each, since TraceAll makes a
    // single start search for them; the other three collect a loop for each start their search
    // finds.
    std::vector<Contour> outline, unionHoles, difference, intersection, overlap, merge;
};

// `search` gets the loops traced so far and writes the next start into its two double references,
// so each search can avoid ground already traced.
template <class Search>
std::vector<Contour> TraceWhileFound(const Contour& a, const Contour& b, const Search& search) {
    return regionanswers::LoopsFromStarts(a, b, kTol, 200, search, [](double x, double y, const Contour* loop) {
        // A null loop means that a start was found but no loop came from it. That fails the test
        // here, non-fatally, instead of showing up only as a missing ring later.
        if (!loop) ADD_FAILURE() << "no loop from (" << x << ", " << y << ")";
    });
}

Traced TraceAll(const Contour& a, const Contour& b) {
    Traced t;
    double x = 0, y = 0;
    Contour outline;
    // The trace runs only when a start was found, as x and y mean nothing otherwise. The outline
    // has to be traced before the hole search, whose lambda reads it on each call.
    if (FindTraceStart(a, b, x, y, kTol) && TraceBoundary(a, b, x, y, outline, kTol)) t.outline.push_back(outline);
    t.unionHoles = TraceWhileFound(a, b, [&](const std::vector<Contour>& loops, double& px, double& py) {
        return FindHoleStart(a, b, outline, loops, px, py, kTol);
    });
    CrossingList crossings;
    FindCrossings(a, b, crossings, kTol);
    t.difference = TraceWhileFound(a, b, [&](const std::vector<Contour>& loops, double& px, double& py) {
        return FindCutStart(a, b, loops, px, py, crossings, kTol);
    });
    // The one list is handed to each cut search above, so it is filled anew and the overlap search
    // begins with what FindCrossings gives.
    FindCrossings(a, b, crossings, kTol);
    t.intersection = TraceWhileFound(a, b, [&](const std::vector<Contour>& loops, double& px, double& py) {
        return FindOverlapPieceStart(a, b, loops, px, py, crossings, kTol);
    });
    // Both single traces below reuse this contour; push_back copies it, so the second trace cannot
    // change the loop stored by the first.
    Contour loop;
    if (FindOverlapStart(a, b, x, y, kTol) && TraceBoundary(a, b, x, y, loop, kTol)) t.overlap.push_back(loop);
    if (FindMergeStart(a, b, x, y, kTol) && TraceBoundary(a, b, x, y, loop, kTol)) t.merge.push_back(loop);
    return t;
}

// The overload for a list. Declared in this namespace, it would hide the one for a single contour,
// which the call below needs; the using-declaration above keeps both visible.
std::vector<RingFacts> FactsOf(const std::vector<Contour>& loops) {
    std::vector<RingFacts> facts;
    for (const Contour& c : loops)
        facts.push_back(FactsOf(c));
    return facts;
}

// Compares one pair; the number of loops compared. `print` writes every loop and ring.
int CompareWithGeos(const Geos& geos, const Contour& a, const Contour& b, bool print) {
    const Geos::Geometry pa = geos.Polygon(a), pb = geos.Polygon(b);
    const Geos::Geometry united = geos.Union(pa.get(), pb.get());
    const Geos::Geometry difference = geos.Difference(pa.get(), pb.get());
    const Geos::Geometry intersection = geos.Intersection(pa.get(), pb.get());
    const Traced t = TraceAll(a, b);
    struct Operation {
        const char* name;
        // Refers into `t`, which therefore has to outlive the table; the rings are held by value
        // because Geos::Rings returns a temporary.
        const std::vector<Contour>& loops;
        std::vector<RingFacts> rings;
        // `counterClockwise` is the sign expected of the traced loops, and `subset` marks searches
        // that give one loop at most, where GEOS may have rings left over.
        bool counterClockwise, subset;
    };
    // The outline row is no subset, so the union must have a single exterior ring: two squares
    // lying apart would give two rings against one traced loop and fail.
    const Operation operations[] = {
        {"union outline", t.outline, geos.Rings(united.get(), true), true, false},
        {"union holes (FindHoleStart)", t.unionHoles, geos.Rings(united.get(), false), false, false},
        {"difference (FindCutStart)", t.difference, geos.Rings(difference.get(), true), false, false},
        {"intersection (FindOverlapPieceStart)", t.intersection, geos.Rings(intersection.get(), true), false, false},
        {"intersection (FindOverlapStart)", t.overlap, geos.Rings(intersection.get(), true), false, true},
        {"difference (FindMergeStart)", t.merge, geos.Rings(difference.get(), true), false, true},
    };
    int compared = 0;
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        if (print) {
            std::cout << "  " << op.name << "\n";
            for (const Contour& loop : op.loops)
                std::cout << "    traced " << regionfigures::Describe(loop) << "\n";
            for (const RingFacts& ring : op.rings)
                std::cout << "    GEOS   " << ring.text << "\n";
        }
        // Unmatched compares absolute areas, so a loop traced the wrong way round would still find
        // its ring; only this check catches it. A loop of zero area counts as clockwise.
        for (const Contour& loop : op.loops)
            EXPECT_EQ(regionfigures::SignedArea(loop) > 0, op.counterClockwise) << regionfigures::Describe(loop);
        std::vector<std::string> problems = Unmatched(FactsOf(op.loops), op.rings);
        // Relies on the wording in Unmatched: leftover rings begin with "in GEOS", while unmatched
        // loops begin with "traced" and still fail.
        if (op.subset) std::erase_if(problems, [](const std::string& p) { return p.starts_with("in GEOS"); });
        EXPECT_EQ(problems, std::vector<std::string>{});
        compared += int(op.loops.size());
    }
    // Crossings: the points where the boundaries meet.
    CrossingList crossings;
    // LastIndex is the index of the last crossing, hence the + 1 below. The two unit-offset
    // squares meet at (2, 1) and (1, 2): LastIndex 1, two parts. This needs boundaries that meet
    // in points, since GEOS returns a shared stretch as a line.
    FindCrossings(a, b, crossings, kTol);
    const Geos::Geometry meet = geos.Intersection(geos.Boundary(a).get(), geos.Boundary(b).get());
    EXPECT_EQ(crossings.LastIndex + 1, geos.Parts(meet.get()));
    return compared;
}

#endif

TEST(RegionGeos, FixedFiguresMatchGeosRings) {
    REQUIRE_GEOS();
#ifdef GX_HAVE_GEOS
    // Declared before the geometries, so destroyed after them: their deleters use its context
    // handle.
    const Geos geos;
    struct Case {
        const char* what;
        Contour a, b;
    };
    // The squares give a union of area 7 with 8 points and an overlap of area 1. The C shapes give
    // a union with one hole of area 25 and two overlap pieces of area 0.5 each, so the repeated
    // searches have to go past their first loop.
    const Case cases[] = {
        {"two squares", Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}})},
        {"two C shapes closing into a ring", Loop({{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 5}, {6, 5}, {6, 6}, {0, 6}}),
         Loop({{5, 0.5}, {9, 0.5}, {9, 5.5}, {5, 5.5}, {5, 4.5}, {8, 4.5}, {8, 1.5}, {5, 1.5}})},
        {"a bar through ten teeth", regionfigures::Comb(10, 0, 0, 1, 10), Loop({{-1, 5}, {20, 5}, {20, 6}, {-1, 6}})},
        {"interleaved combs", regionfigures::Comb(6, 0, 0, 1, 10), regionfigures::Comb(6, 0.5, 5, 1, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::cout << c.what << "\n";
        CompareWithGeos(geos, c.a, c.b, true);
    }
#endif
}

TEST(RegionGeos, RandomPairsMatchGeosRings) {
    REQUIRE_GEOS();
#ifdef GX_HAVE_GEOS
    const Geos geos;
    std::mt19937_64 rng(1080);
    std::uniform_real_distribution<double> unit(0, 1);
    int pairs = 0, attempts = 0, loops = 0;
    // The cap on attempts ends the loop if the filter below rejects too many draws; the count
    // check at the end then fails.
    while (pairs < 1000 && attempts < 20000) {
        ++attempts;
        const Contour a = RandomFigure(rng, 0, 0, 1);
        const double distance = 0.3 + 1.2 * unit(rng), r = 0.5 + 0.7 * unit(rng);
        const Contour b = FigureAt(rng, distance, r);
        CrossingList list;
        // GEOS's overlays expect valid polygons, and general position keeps vertices and crossings
        // 2e-3 clear, far above kTol, so a tolerance cannot make the two sides differ.
        if (!FindCrossings(a, b, list, kTol) || !geos.Valid(geos.Polygon(a).get()) ||
            !geos.Valid(geos.Polygon(b).get()) || !GeneralPosition(a, b))
            continue;
        ++pairs;
        SCOPED_TRACE("pair " + std::to_string(pairs) + ": A " + regionfigures::Describe(a) + "\nB " +
                     regionfigures::Describe(b));
        loops += CompareWithGeos(geos, a, b, false);
        // Stops at the first pair that fails, which SCOPED_TRACE has described in full. Stopping
        // before pair 1000 also fails the count check below.
        if (HasFailure()) break;
    }
    std::cout << pairs << " crossing pairs in general position (of " << attempts << " drawn), " << loops
              << " traced loops matched to GEOS's rings\n";
    EXPECT_GE(pairs, 1000);
#endif
}

TEST(RegionGeos, RelationsAndPointTestsMatchGeosPredicates) {
    REQUIRE_GEOS();
#ifdef GX_HAVE_GEOS
    const Geos geos;
    std::mt19937_64 rng(1081);
    std::uniform_real_distribution<double> unit(0, 1);
    int relations = 0, points = 0;
    for (int round = 0; round < 1000; ++round) {
        const Contour a = RandomFigure(rng, 0, 0, 1);
        // Crossing, nested either way, or apart.
        const int kind = round % 4;
        // With A of radius 1 at the origin, kind 0 puts B at distance 1 with radius 0.8, kind 1
        // puts a small B near A's centre, kind 2 a large one around it, and kind 3 moves B out to
        // 4. The kind only steers the mix; the expected relation comes from GEOS.
        const double distance = kind == 0 ? 1 : kind == 3 ? 4 : 0.05 * unit(rng);
        const Contour b = FigureAt(rng, distance, kind == 1 ? 0.2 : kind == 2 ? 3 : 0.8);
        const Geos::Geometry pa = geos.Polygon(a), pb = geos.Polygon(b);
        if (!geos.Valid(pa.get()) || !geos.Valid(pb.get()) || !GeneralPosition(a, b)) continue;
        SCOPED_TRACE("round " + std::to_string(round));
        // B comes first, so Internal means B within A and External means B around A.
        const Relation relation = ClassifyContours(b, a, kTol);
        // Tests the outlines as lines, because nested polygons intersect even when their
        // boundaries never meet.
        const bool crossing = geos.Intersects(geos.Boundary(a).get(), geos.Boundary(b).get());
        EXPECT_EQ(relation == Relation::Intersect, crossing);
        EXPECT_EQ(relation == Relation::Internal, !crossing && geos.Within(pb.get(), pa.get()));
        EXPECT_EQ(relation == Relation::External, !crossing && geos.Contains(pb.get(), pa.get()));
        EXPECT_EQ(relation == Relation::NonIntersect, geos.Disjoint(pa.get(), pb.get()));
        ++relations;

        // Random points away from the boundary, and vertices and edge middles on it (some 64 of each).
        const ContourEdges edges(a);
        // A prepared geometry refers to its source without owning it, so `pa` and the named
        // `boundary` must outlive the prepared ones.
        const Geos::Prepared area = geos.Prepare(pa.get());
        const Geos::Geometry boundary = geos.Boundary(a);
        const Geos::Prepared line = geos.Prepare(boundary.get());
        for (int k = 0; k < 20; ++k) {
            const double x = 3 * unit(rng) - 1.5, y = 3 * unit(rng) - 1.5;
            const Geos::Geometry p = geos.Point(x, y);
            // LocatePoint works with a tolerance and GEOS without one, so points this near the
            // boundary could rightly get different answers.
            if (geos.Distance(line.get(), p.get()) < 1e-5) continue;
            // Contains leaves out the boundary and Covers includes it, matching Inside and not
            // Outside; the two lines also exercise both overloads of LocatePoint.
            EXPECT_EQ(LocatePoint(edges, x, y, kTol) == PointLocation::Inside, geos.Contains(area.get(), p.get()));
            EXPECT_EQ(LocatePoint(a, x, y, kTol) != PointLocation::Outside, geos.Covers(area.get(), p.get()));
            ++points;
        }
        // With 1281 points the stride is 20, giving 64 vertices. Below 64 points the division
        // gives 0, and without the max the loop would never advance.
        const int32_t stride = std::max(1, a.PointCount / 64);
        for (int32_t v = 0; v + 1 < a.PointCount; v += stride)
            for (const double f : {0.0, 0.5}) {
                const double x = a.X[size_t(v)] + f * (a.X[size_t(v) + 1] - a.X[size_t(v)]);
                const double y = a.Y[size_t(v)] + f * (a.Y[size_t(v) + 1] - a.Y[size_t(v)]);
                const Geos::Geometry p = geos.Point(x, y);
                // Confirms that GEOS sees the point exactly on the boundary, covered but not
                // contained, before LocatePoint is held to it; a failure here ends the test.
                ASSERT_TRUE(geos.Covers(area.get(), p.get()));
                ASSERT_FALSE(geos.Contains(area.get(), p.get()));
                EXPECT_EQ(LocatePoint(edges, x, y, kTol), PointLocation::Boundary);
                ++points;
            }
        if (HasFailure()) break;
    }
    std::cout << relations << " relations and " << points << " point tests compared with GEOS\n";
#endif
}

} // namespace
