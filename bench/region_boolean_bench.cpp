// The three boolean operations of the region tool, geometry only (the ordered result groups), beside
// GEOS's GEOSUnion, GEOSDifference and GEOSIntersection of the same polygons where its development
// files are there:
//
//   Boolean/<Op>/Polygons     two regular n-gons offset by half their radius
//   Boolean/<Op>/HoledPolygons the same with 10 holes of 16 vertices in each
//   Boolean/<Op>/Combs        two interleaved combs of n vertices each
//   Geos/<Op>/...             GEOS on the same figures
//
// n = 10^3, 10^4, 10^5 vertices per outer contour; each run reports the complexity fitted over the
// sizes. Run each filter in a process of its own (--benchmark_filter=Boolean/Add/Combs ...).
#include "boolean.h"
#include "regionfigures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#ifdef GX_BENCH_GEOS
#include <geos_c.h>
#endif

namespace {

using namespace regionbool;

constexpr double kEps = 1e-7;

struct Figure {
    Contour outer;
    std::vector<Contour> holes;
};

// Ten holes of 16 vertices on a ring around (cx, cy).
std::vector<Contour> Holes(double cx, double cy, double r) {
    std::vector<Contour> holes;
    for (int k = 0; k < 10; ++k) {
        const double a = 2 * M_PI * k / 10 + 0.05;
        holes.push_back(regionfigures::RegularPolygon(16, cx + 0.6 * r * std::cos(a), cy + 0.6 * r * std::sin(a),
                                                      0.08 * r, 0.2));
    }
    return holes;
}

struct Pair {
    Figure a, b;
};

Pair Polygons(int64_t n, bool holed) {
    Pair p{{regionfigures::RegularPolygon(int(n), 0, 0, 100, 0.1), {}},
           {regionfigures::RegularPolygon(int(n), 50, 7, 100, 0.3), {}}};
    if (holed) {
        p.a.holes = Holes(0, 0, 100);
        p.b.holes = Holes(50, 7, 100);
    }
    return p;
}

// Combs of n / 4 teeth: the second one's base lies across the first one's teeth, and its teeth stand
// between them.
Pair Combs(int64_t n) {
    const int teeth = int(n / 4);
    return {{regionfigures::Comb(teeth, 0, 0, 1, 10), {}}, {regionfigures::Comb(teeth, 0.5, 5, 1, 10), {}}};
}

Pair Make(int kind, int64_t n) { return kind == 2 ? Combs(n) : Polygons(n, kind == 1); }

void Boolean(benchmark::State& state, BooleanOp op, int kind) {
    const Pair pair = Make(kind, state.range(0));
    TraceTables tables;
    size_t groups = 0, points = 0;
    for (auto _ : state) {
        Figure a = pair.a, b = pair.b;
        const BooleanResult r = BooleanGeometry(op, {a.outer, a.holes}, {b.outer, b.holes}, kEps, tables);
        if (r.End != BooleanEnd::Done) {
            state.SkipWithError("no result");
            return;
        }
        groups = r.Groups.size();
        points = 0;
        for (const ResultGroup& g : r.Groups)
            for (const Contour& c : g.Loops)
                points += size_t(c.PointCount);
        benchmark::DoNotOptimize(points);
    }
    state.counters["groups"] = double(groups);
    state.counters["points"] = double(points);
    state.SetComplexityN(state.range(0));
}

#ifdef GX_BENCH_GEOS

GEOSGeometry* Ring(GEOSContextHandle_t h, const Contour& c) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(c.PointCount), 2);
    for (int32_t i = 0; i < c.PointCount; ++i)
        GEOSCoordSeq_setXY_r(h, s, unsigned(i), c.X[size_t(i)], c.Y[size_t(i)]);
    return GEOSGeom_createLinearRing_r(h, s);
}

GEOSGeometry* Polygon(GEOSContextHandle_t h, const Figure& f) {
    std::vector<GEOSGeometry*> holes;
    for (const Contour& c : f.holes)
        holes.push_back(Ring(h, c));
    return GEOSGeom_createPolygon_r(h, Ring(h, f.outer), holes.data(), unsigned(holes.size()));
}

void Geos(benchmark::State& state, BooleanOp op, int kind) {
    const Pair pair = Make(kind, state.range(0));
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* pa = Polygon(h, pair.a);
    GEOSGeometry* pb = Polygon(h, pair.b);
    for (auto _ : state) {
        GEOSGeometry* r = op == BooleanOp::Add        ? GEOSUnion_r(h, pa, pb)
                          : op == BooleanOp::Subtract ? GEOSDifference_r(h, pa, pb)
                                                      : GEOSIntersection_r(h, pa, pb);
        benchmark::DoNotOptimize(r);
        GEOSGeom_destroy_r(h, r);
    }
    GEOSGeom_destroy_r(h, pa);
    GEOSGeom_destroy_r(h, pb);
    GEOS_finish_r(h);
    state.SetComplexityN(state.range(0));
}

#endif

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
}

} // namespace

#define REGION_BOOLEAN_BENCH(fn)                                                                             \
    BENCHMARK_CAPTURE(fn, Add/Polygons, BooleanOp::Add, 0)->Apply(Sizes);                                    \
    BENCHMARK_CAPTURE(fn, Add/HoledPolygons, BooleanOp::Add, 1)->Apply(Sizes);                               \
    BENCHMARK_CAPTURE(fn, Add/Combs, BooleanOp::Add, 2)->Apply(Sizes);                                       \
    BENCHMARK_CAPTURE(fn, Subtract/Polygons, BooleanOp::Subtract, 0)->Apply(Sizes);                          \
    BENCHMARK_CAPTURE(fn, Subtract/HoledPolygons, BooleanOp::Subtract, 1)->Apply(Sizes);                     \
    BENCHMARK_CAPTURE(fn, Subtract/Combs, BooleanOp::Subtract, 2)->Apply(Sizes);                             \
    BENCHMARK_CAPTURE(fn, Intersect/Polygons, BooleanOp::Intersect, 0)->Apply(Sizes);                        \
    BENCHMARK_CAPTURE(fn, Intersect/HoledPolygons, BooleanOp::Intersect, 1)->Apply(Sizes);                   \
    BENCHMARK_CAPTURE(fn, Intersect/Combs, BooleanOp::Intersect, 2)->Apply(Sizes)

REGION_BOOLEAN_BENCH(Boolean);
#ifdef GX_BENCH_GEOS
REGION_BOOLEAN_BENCH(Geos);
#endif
