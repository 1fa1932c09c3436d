// The geometry against GEOS (its C API) on figure pairs: the loops traced from each start-point
// search against the rings of GEOS's union, difference and intersection, crossings against the
// points where the boundaries meet, relations against GEOS's predicates, the point tests against
// GEOSContains and GEOSCovers. Skipped without GEOS, failed under CI=true.
#include "answers.h"
#include "crossings.h"
#include "figures.h"
#include "pointtest.h"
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

// Skips the test when the build found no GEOS (and fails it under CI=true).
#ifdef GX_HAVE_GEOS
#define REQUIRE_GEOS()                                                                                       \
    do {                                                                                                     \
    } while (0)
#else
#define REQUIRE_GEOS() SKIP_MISSING_PEER("GEOS (libgeos-dev)")
#endif

constexpr double kTol = 1e-7;

// One loop or ring: its signed area (positive counter-clockwise), its points without the closing one,
// and its text.
struct RingFacts {
    double area;
    int points;
    std::string text;
};

RingFacts FactsOf(const Contour& c) { return {regionfigures::SignedArea(c), c.PointCount - 1, regionfigures::Describe(c)}; }

// Every loop matched to its own ring of equal point count and area within 1e-9 relative; the rings
// left over. Orientation: the loops' signs are checked by the caller, the rings' are GEOS's own.
std::vector<std::string> Unmatched(const std::vector<RingFacts>& loops, std::vector<RingFacts> rings) {
    std::vector<std::string> problems;
    for (const RingFacts& loop : loops) {
        bool found = false;
        for (size_t r = 0; r < rings.size() && !found; ++r) {
            const double scale = std::max(std::fabs(loop.area), std::fabs(rings[r].area));
            if (rings[r].points == loop.points && std::fabs(std::fabs(loop.area) - std::fabs(rings[r].area)) <= 1e-9 * scale) {
                rings.erase(rings.begin() + long(r));
                found = true;
            }
        }
        if (!found) problems.push_back("traced, not in GEOS: " + loop.text);
    }
    for (const RingFacts& ring : rings)
        problems.push_back("in GEOS, not traced: " + ring.text);
    return problems;
}

#ifdef GX_HAVE_GEOS

class Geos {
public:
    struct Deleter {
        GEOSContextHandle_t h;
        void operator()(GEOSGeometry* g) const {
            if (g) GEOSGeom_destroy_r(h, g);
        }
    };
    using Geometry = std::unique_ptr<GEOSGeometry, Deleter>;

    Geos() : m_h(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(m_h); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    Geometry Own(GEOSGeometry* g) const { return Geometry(g, Deleter{m_h}); }

    GEOSCoordSequence* Sequence(const Contour& c) const {
        const int n = c.PointCount;
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(m_h, unsigned(n), 2);
        for (int i = 0; i < n; ++i)
            GEOSCoordSeq_setXY_r(m_h, s, unsigned(i), c.X[size_t(i)], c.Y[size_t(i)]);
        return s;
    }
    Geometry Polygon(const Contour& c) const {
        return Own(GEOSGeom_createPolygon_r(m_h, GEOSGeom_createLinearRing_r(m_h, Sequence(c)), nullptr, 0));
    }
    Geometry Boundary(const Contour& c) const { return Own(GEOSGeom_createLineString_r(m_h, Sequence(c))); }
    Geometry Point(double x, double y) const { return Own(GEOSGeom_createPointFromXY_r(m_h, x, y)); }

    Geometry Union(const GEOSGeometry* a, const GEOSGeometry* b) const { return Own(GEOSUnion_r(m_h, a, b)); }
    Geometry Difference(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return Own(GEOSDifference_r(m_h, a, b));
    }
    Geometry Intersection(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return Own(GEOSIntersection_r(m_h, a, b));
    }
    bool Valid(const GEOSGeometry* g) const { return GEOSisValid_r(m_h, g) == 1; }
    bool Contains(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSContains_r(m_h, a, b) == 1; }

    // A geometry prepared for many tests against it (indexed by GEOS).
    struct PreparedDeleter {
        GEOSContextHandle_t h;
        void operator()(const GEOSPreparedGeometry* g) const {
            if (g) GEOSPreparedGeom_destroy_r(h, g);
        }
    };
    using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;
    Prepared Prepare(const GEOSGeometry* g) const { return Prepared(GEOSPrepare_r(m_h, g), PreparedDeleter{m_h}); }
    bool Contains(const GEOSPreparedGeometry* a, const GEOSGeometry* b) const {
        return GEOSPreparedContains_r(m_h, a, b) == 1;
    }
    bool Covers(const GEOSPreparedGeometry* a, const GEOSGeometry* b) const {
        return GEOSPreparedCovers_r(m_h, a, b) == 1;
    }
    double Distance(const GEOSPreparedGeometry* a, const GEOSGeometry* b) const {
        double d = 0;
        GEOSPreparedDistance_r(m_h, a, b, &d);
        return d;
    }
    bool Within(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSWithin_r(m_h, a, b) == 1; }
    bool Disjoint(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSDisjoint_r(m_h, a, b) == 1; }
    bool Intersects(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return GEOSIntersects_r(m_h, a, b) == 1;
    }
    int Parts(const GEOSGeometry* g) const { return GEOSisEmpty_r(m_h, g) ? 0 : GEOSGetNumGeometries_r(m_h, g); }

    // The exterior rings (or the interior ones) of every polygon in g.
    std::vector<RingFacts> Rings(const GEOSGeometry* g, bool exterior) const {
        std::vector<RingFacts> rings;
        for (int p = 0; p < Parts(g); ++p) {
            const GEOSGeometry* polygon = GEOSGetGeometryN_r(m_h, g, p);
            if (GEOSGeomTypeId_r(m_h, polygon) != GEOS_POLYGON) continue;
            if (exterior) {
                rings.push_back(Facts(GEOSGetExteriorRing_r(m_h, polygon)));
            } else {
                for (int i = 0; i < GEOSGetNumInteriorRings_r(m_h, polygon); ++i)
                    rings.push_back(Facts(GEOSGetInteriorRingN_r(m_h, polygon, i)));
            }
        }
        return rings;
    }

private:
    RingFacts Facts(const GEOSGeometry* ring) const {
        const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(m_h, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(m_h, s, &n);
        Contour c;
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(m_h, s, i, &x, &y);
            c.X.push_back(x);
            c.Y.push_back(y);
        }
        c.PointCount = int32_t(n);
        return FactsOf(c);
    }

    GEOSContextHandle_t m_h;
};

// What the traces give for one pair, operation by operation, as the boolean driver gathers them.
struct Traced {
    std::vector<Contour> outline, unionHoles, difference, intersection, overlap, merge;
};

template <class Search>
std::vector<Contour> TraceWhileFound(const Contour& a, const Contour& b, const Search& search) {
    return regionanswers::LoopsFromStarts(a, b, kTol, 200, search, [](double x, double y, const Contour* loop) {
        if (!loop) ADD_FAILURE() << "no loop from (" << x << ", " << y << ")";
    });
}

Traced TraceAll(const Contour& a, const Contour& b) {
    Traced t;
    double x = 0, y = 0;
    Contour outline;
    if (FindTraceStart(a, b, x, y, kTol) && TraceBoundary(a, b, x, y, outline, kTol)) t.outline.push_back(outline);
    t.unionHoles = TraceWhileFound(a, b, [&](const std::vector<Contour>& loops, double& px, double& py) {
        return FindHoleStart(a, b, outline, loops, px, py, kTol);
    });
    CrossingList crossings;
    FindCrossings(a, b, crossings, kTol);
    t.difference = TraceWhileFound(a, b, [&](const std::vector<Contour>& loops, double& px, double& py) {
        return FindCutStart(a, b, loops, px, py, crossings, kTol);
    });
    FindCrossings(a, b, crossings, kTol);
    t.intersection = TraceWhileFound(a, b, [&](const std::vector<Contour>& loops, double& px, double& py) {
        return FindOverlapPieceStart(a, b, loops, px, py, crossings, kTol);
    });
    Contour loop;
    if (FindOverlapStart(a, b, x, y, kTol) && TraceBoundary(a, b, x, y, loop, kTol)) t.overlap.push_back(loop);
    if (FindMergeStart(a, b, x, y, kTol) && TraceBoundary(a, b, x, y, loop, kTol)) t.merge.push_back(loop);
    return t;
}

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
        const std::vector<Contour>& loops;
        std::vector<RingFacts> rings;
        bool counterClockwise, subset;
    };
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
        for (const Contour& loop : op.loops)
            EXPECT_EQ(regionfigures::SignedArea(loop) > 0, op.counterClockwise) << regionfigures::Describe(loop);
        std::vector<std::string> problems = Unmatched(FactsOf(op.loops), op.rings);
        if (op.subset) std::erase_if(problems, [](const std::string& p) { return p.starts_with("in GEOS"); });
        EXPECT_EQ(problems, std::vector<std::string>{});
        compared += int(op.loops.size());
    }
    // Crossings: the points where the boundaries meet.
    CrossingList crossings;
    FindCrossings(a, b, crossings, kTol);
    const Geos::Geometry meet = geos.Intersection(geos.Boundary(a).get(), geos.Boundary(b).get());
    EXPECT_EQ(crossings.LastIndex + 1, geos.Parts(meet.get()));
    return compared;
}

// Distance from P to the segment from A to B.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// In general position: every vertex of each well away from the other's boundary, every crossing well
// away from every other edge and from the ends of its own, no two crossing edges within 0.03 rad of
// parallel. (Nearly parallel crossings from 0.03 rad on stay: they send the searches to the edge middles.)
bool GeneralPosition(const Contour& a, const Contour& b) {
    const double clearance = 2e-3;
    const ContourEdges ea(a), eb(b);
    std::vector<int32_t> near;
    // Whether an edge of `c` other than `own` comes within the clearance of (x, y).
    const auto crowded = [&](const ContourEdges& edges, double x, double y, int32_t own) {
        const Contour& c = edges.Shape();
        edges.Near(Box{x, y, x, y}, clearance, near);
        for (const int32_t e : near) {
            const size_t i = size_t(e);
            if (e != own && SegmentDistance(x, y, c.X[i], c.Y[i], c.X[i + 1], c.Y[i + 1]) < clearance) return true;
        }
        return false;
    };
    for (const auto& [p, q] : {std::pair(&ea, &eb), std::pair(&eb, &ea)}) {
        const Contour& c = p->Shape();
        for (int32_t v = 0; v + 1 < c.PointCount; ++v)
            if (crowded(*q, c.X[size_t(v)], c.Y[size_t(v)], -1)) return false;
    }
    CrossingList list;
    FindCrossings(a, b, list, kTol);
    for (int32_t k = 0; k <= list.LastIndex; ++k) {
        const double x = list.X[size_t(k)], y = list.Y[size_t(k)];
        const size_t ia = size_t(list.EdgeA[size_t(k)]), ib = size_t(list.EdgeB[size_t(k)]);
        const double ax = a.X[ia + 1] - a.X[ia], ay = a.Y[ia + 1] - a.Y[ia], bx = b.X[ib + 1] - b.X[ib], by = b.Y[ib + 1] - b.Y[ib];
        if (std::fabs(ax * by - ay * bx) < std::sin(0.03) * std::hypot(ax, ay) * std::hypot(bx, by)) return false;
        for (const auto& [edges, own] : {std::pair(&ea, ia), std::pair(&eb, ib)}) {
            const Contour& c = edges->Shape();
            if (std::hypot(x - c.X[own], y - c.Y[own]) < clearance ||
                std::hypot(x - c.X[own + 1], y - c.Y[own + 1]) < clearance || crowded(*edges, x, y, int32_t(own)))
                return false;
        }
    }
    return true;
}

// A random star with 4 to 2000 vertices (log-uniform) on the grid of 1/4096.
Contour RandomFigure(std::mt19937_64& rng, double cx, double cy, double r) {
    std::uniform_real_distribution<double> unit(0, 1);
    const int n = int(std::lround(4 * std::pow(500.0, unit(rng))));
    return regionfigures::RandomStar(rng, n, cx, cy, r, 1.0 / 4096, 0.25 * unit(rng), 0.15 * unit(rng));
}

// A random figure of radius r whose centre lies `distance` from the origin in a random direction.
Contour FigureAt(std::mt19937_64& rng, double distance, double r) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double angle = unit(rng) * 2 * M_PI;
    return RandomFigure(rng, distance * std::cos(angle), distance * std::sin(angle), r);
}

#endif

TEST(RegionGeos, FixedFiguresMatchGeosRings) {
    REQUIRE_GEOS();
#ifdef GX_HAVE_GEOS
    const Geos geos;
    struct Case {
        const char* what;
        Contour a, b;
    };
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
    while (pairs < 1000 && attempts < 20000) {
        ++attempts;
        const Contour a = RandomFigure(rng, 0, 0, 1);
        const double distance = 0.3 + 1.2 * unit(rng), r = 0.5 + 0.7 * unit(rng);
        const Contour b = FigureAt(rng, distance, r);
        CrossingList list;
        if (!FindCrossings(a, b, list, kTol) || !geos.Valid(geos.Polygon(a).get()) ||
            !geos.Valid(geos.Polygon(b).get()) || !GeneralPosition(a, b))
            continue;
        ++pairs;
        SCOPED_TRACE("pair " + std::to_string(pairs) + ": A " + regionfigures::Describe(a) + "\nB " +
                     regionfigures::Describe(b));
        loops += CompareWithGeos(geos, a, b, false);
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
        const double distance = kind == 0 ? 1 : kind == 3 ? 4 : 0.05 * unit(rng);
        const Contour b = FigureAt(rng, distance, kind == 1 ? 0.2 : kind == 2 ? 3 : 0.8);
        const Geos::Geometry pa = geos.Polygon(a), pb = geos.Polygon(b);
        if (!geos.Valid(pa.get()) || !geos.Valid(pb.get()) || !GeneralPosition(a, b)) continue;
        SCOPED_TRACE("round " + std::to_string(round));
        const Relation relation = ClassifyContours(b, a, kTol);
        const bool crossing = geos.Intersects(geos.Boundary(a).get(), geos.Boundary(b).get());
        EXPECT_EQ(relation == Relation::Intersect, crossing);
        EXPECT_EQ(relation == Relation::Internal, !crossing && geos.Within(pb.get(), pa.get()));
        EXPECT_EQ(relation == Relation::External, !crossing && geos.Contains(pb.get(), pa.get()));
        EXPECT_EQ(relation == Relation::NonIntersect, geos.Disjoint(pa.get(), pb.get()));
        ++relations;

        // Random points away from the boundary, and vertices and edge middles on it (some 64 of each).
        const ContourEdges edges(a);
        const Geos::Prepared area = geos.Prepare(pa.get());
        const Geos::Geometry boundary = geos.Boundary(a);
        const Geos::Prepared line = geos.Prepare(boundary.get());
        for (int k = 0; k < 20; ++k) {
            const double x = 3 * unit(rng) - 1.5, y = 3 * unit(rng) - 1.5;
            const Geos::Geometry p = geos.Point(x, y);
            if (geos.Distance(line.get(), p.get()) < 1e-5) continue;
            EXPECT_EQ(LocatePoint(edges, x, y, kTol) == PointLocation::Inside, geos.Contains(area.get(), p.get()));
            EXPECT_EQ(LocatePoint(a, x, y, kTol) != PointLocation::Outside, geos.Covers(area.get(), p.get()));
            ++points;
        }
        const int32_t stride = std::max(1, a.PointCount / 64);
        for (int32_t v = 0; v + 1 < a.PointCount; v += stride)
            for (const double f : {0.0, 0.5}) {
                const double x = a.X[size_t(v)] + f * (a.X[size_t(v) + 1] - a.X[size_t(v)]);
                const double y = a.Y[size_t(v)] + f * (a.Y[size_t(v) + 1] - a.Y[size_t(v)]);
                const Geos::Geometry p = geos.Point(x, y);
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
