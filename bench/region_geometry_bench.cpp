// The region boolean geometry on large figures, beside GEOS where its development files are there:
//
//   UnionOutline/Polygons   the union outline (FindTraceStart, TraceBoundary) of two regular n-gons
//                           offset by half their radius: two crossings, an outline of about n points
//   UnionOutline/Combs      the same for two interleaved combs of n vertices each: some n crossings,
//                           many on one edge (each comb's base crosses every tooth of the other)
//   PointTests/...          1000 points in the figure's box located against the first contour, with
//                           its edge index built once (as the start-point searches do)
//   Geos...                 GEOSUnion of the same polygons; GEOSPreparedCovers for the same points
//
// n = 10^3, 10^4, 10^5; each run reports the complexity fitted over the sizes.
#include "contour.h"
#include "edgesearch.h"
#include "pointtest.h"
#include "regionfigures.h"
#include "trace.h"

#include <benchmark/benchmark.h>

#include <random>
#include <utility>

#ifdef GX_BENCH_GEOS
#include <geos_c.h>
#endif

namespace {

using regionbool::Contour;

constexpr double kEps = 1e-7;

std::pair<Contour, Contour> Polygons(int64_t n) {
    return {regionfigures::RegularPolygon(int(n), 0, 0, 100, 0.1),
            regionfigures::RegularPolygon(int(n), 50, 7, 100, 0.3)};
}

// Combs of n / 4 teeth: the second one's base lies across the first one's teeth, and its teeth
// stand between them.
std::pair<Contour, Contour> Combs(int64_t n) {
    const int teeth = int(n / 4);
    return {regionfigures::Comb(teeth, 0, 0, 1, 10), regionfigures::Comb(teeth, 0.5, 5, 1, 10)};
}

template <class Figures>
void UnionOutline(benchmark::State& state, Figures figures) {
    const auto [a, b] = figures(state.range(0));
    Contour out;
    for (auto _ : state) {
        double x = 0, y = 0;
        if (!regionbool::FindTraceStart(a, b, x, y, kEps) || !regionbool::TraceBoundary(a, b, x, y, out, kEps)) {
            state.SkipWithError("no outline");
            return;
        }
        benchmark::DoNotOptimize(out.PointCount);
    }
    state.counters["points"] = double(out.PointCount);
    state.SetComplexityN(state.range(0));
}

// Points spread over the box of `c`.
std::vector<regionfigures::Pt> PointsIn(const Contour& c, int count) {
    const regionbool::ContourEdges edges(c);
    const regionbool::Box box = edges.Bounds();
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> x(box.minX, box.maxX), y(box.minY, box.maxY);
    std::vector<regionfigures::Pt> points(static_cast<size_t>(count));
    for (regionfigures::Pt& p : points)
        p = {x(rng), y(rng)};
    return points;
}

template <class Figures>
void PointTests(benchmark::State& state, Figures figures) {
    const Contour a = figures(state.range(0)).first;
    const std::vector<regionfigures::Pt> points = PointsIn(a, 1000);
    const regionbool::ContourEdges edges(a);
    for (auto _ : state) {
        int inside = 0;
        for (const regionfigures::Pt& p : points)
            inside += regionbool::LocatePoint(edges, p.x, p.y, kEps) == regionbool::PointLocation::Inside;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
    state.SetComplexityN(state.range(0));
}

#ifdef GX_BENCH_GEOS

GEOSGeometry* GeosPolygon(GEOSContextHandle_t h, const Contour& c) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(c.PointCount), 2);
    for (int32_t i = 0; i < c.PointCount; ++i)
        GEOSCoordSeq_setXY_r(h, s, unsigned(i), c.X[size_t(i)], c.Y[size_t(i)]);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

template <class Figures>
void GeosUnion(benchmark::State& state, Figures figures) {
    const auto [a, b] = figures(state.range(0));
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* pa = GeosPolygon(h, a);
    GEOSGeometry* pb = GeosPolygon(h, b);
    for (auto _ : state) {
        GEOSGeometry* u = GEOSUnion_r(h, pa, pb);
        benchmark::DoNotOptimize(u);
        GEOSGeom_destroy_r(h, u);
    }
    GEOSGeom_destroy_r(h, pa);
    GEOSGeom_destroy_r(h, pb);
    GEOS_finish_r(h);
    state.SetComplexityN(state.range(0));
}

template <class Figures>
void GeosPointTests(benchmark::State& state, Figures figures) {
    const Contour a = figures(state.range(0)).first;
    const std::vector<regionfigures::Pt> points = PointsIn(a, 1000);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* pa = GeosPolygon(h, a);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, pa);
    std::vector<GEOSGeometry*> geosPoints;
    for (const regionfigures::Pt& p : points)
        geosPoints.push_back(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
    for (auto _ : state) {
        int inside = 0;
        for (const GEOSGeometry* p : geosPoints)
            inside += GEOSPreparedContains_r(h, prepared, p) == 1;
        benchmark::DoNotOptimize(inside);
    }
    for (GEOSGeometry* p : geosPoints)
        GEOSGeom_destroy_r(h, p);
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, pa);
    GEOS_finish_r(h);
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
    state.SetComplexityN(state.range(0));
}

#endif

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
}

} // namespace

BENCHMARK_CAPTURE(UnionOutline, Polygons, Polygons)->Apply(Sizes);
BENCHMARK_CAPTURE(UnionOutline, Combs, Combs)->Apply(Sizes);
BENCHMARK_CAPTURE(PointTests, Polygons, Polygons)->Apply(Sizes);
BENCHMARK_CAPTURE(PointTests, Combs, Combs)->Apply(Sizes);
#ifdef GX_BENCH_GEOS
BENCHMARK_CAPTURE(GeosUnion, Polygons, Polygons)->Apply(Sizes);
BENCHMARK_CAPTURE(GeosUnion, Combs, Combs)->Apply(Sizes);
BENCHMARK_CAPTURE(GeosPointTests, Polygons, Polygons)->Apply(Sizes);
BENCHMARK_CAPTURE(GeosPointTests, Combs, Combs)->Apply(Sizes);
#endif
