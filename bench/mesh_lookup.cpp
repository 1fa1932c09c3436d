// Numbering the vertices of a surface built from a grid mesh, one quad facet at a time: each corner is
// looked up and added when new, as surfaces do for every facet an importer hands them.
//
//   SurfacePointMap      the surfaces' point map (CSurface::AddVertex), up to 10^6 facets
//   SurfacePointMapGeo   the same on a flat grid at survey coordinates (easting 5e5, northing 5e6)
//                        with a 1 mm spacing, two host tolerances at that northing: points as close
//                        together relative to their magnitude as distinct points get
//   CMap17               a CMap keyed by CHVertexRef with MFC's default 17 buckets
//   CMapSized            the same CMap with its table sized to the point count (InitHashTable)
//
// The vertex-key hash takes at most 101 values, so both CMap variants scan ever longer chains and
// grow quadratically (they run on the smaller meshes only); the point map stays linear. Each run
// reports the complexity fitted over its sizes.
#include "geometry/vertexkeys.h"
#include "model/surfacegr.h"

#include <afxtempl.h>
#include <benchmark/benchmark.h>
#include <coredb.h>

#include <cmath>

namespace {

// A side x side grid of quads from (x0, y0) with the given spacing, over a gently curved sheet of the
// given relief (0: flat).
struct GridMesh {
    explicit GridMesh(int64_t facets, double x0 = 0.0, double y0 = 0.0, double spacing = 0.5,
                      double relief = 0.25)
        : side(static_cast<int>(std::lround(std::sqrt(double(facets))))), x0(x0), y0(y0), spacing(spacing),
          relief(relief) {}
    double X(int i) const { return x0 + spacing * i; }
    double Y(int j) const { return y0 + spacing * j; }
    double Z(int i, int j) const { return relief * std::sin(0.01 * i) * std::cos(0.01 * j); }
    int side;
    double x0, y0, spacing, relief;
};

// Builds the whole mesh with `number` giving each corner its index.
template <class Number>
void BuildMesh(const GridMesh& mesh, CSurface& surface, Number&& number) {
    VertexStruct* point = VertexNewEx();
    int quad[4];
    for (int j = 0; j < mesh.side; ++j) {
        for (int i = 0; i < mesh.side; ++i) {
            const int ci[4] = {i, i + 1, i + 1, i};
            const int cj[4] = {j, j, j + 1, j + 1};
            for (int k = 0; k < 4; ++k) {
                VertexSet(point, mesh.X(ci[k]), mesh.Y(cj[k]), mesh.Z(ci[k], cj[k]));
                quad[k] = number(point);
            }
            surface.AddFacet(quad, 4);
        }
    }
    VertexDispose(&point);
}

void Report(benchmark::State& state, const GridMesh& mesh, const CSurface& surface) {
    const int64_t facets = int64_t(mesh.side) * mesh.side;
    state.SetComplexityN(facets);
    state.counters["facets"] = double(facets);
    state.counters["vertices"] = double(GraphicVertexCount(surface.GetGraphic().GetGraphic(), 0, 0xFFFF));
    state.counters["corners/s"] =
        benchmark::Counter(double(facets) * 4, benchmark::Counter::kIsIterationInvariantRate);
}

void RunPointMap(benchmark::State& state, const GridMesh& mesh) {
    for (auto _ : state) {
        CSurface surface{CBrushedPropertyGr()};
        BuildMesh(mesh, surface, [&](const VertexStruct* v) { return surface.AddVertex(v); });
        benchmark::DoNotOptimize(surface.GetGraphic().GetGraphic());
        state.PauseTiming();
        Report(state, mesh, surface);
        state.ResumeTiming();
    }
}

void SurfacePointMap(benchmark::State& state) {
    RunPointMap(state, GridMesh(state.range(0)));
}

void SurfacePointMapGeo(benchmark::State& state) {
    RunPointMap(state, GridMesh(state.range(0), 5e5, 5e6, 0.001, 0.0));
}

// The lookup as a CMap keyed by CHVertexRef does it: look the point up, else add it to the surface
// graphic and record the stored host vertex under the next index.
void RunCMap(benchmark::State& state, bool sized) {
    const GridMesh mesh(state.range(0));
    for (auto _ : state) {
        CSurface surface{CBrushedPropertyGr()};
        GraphicStruct* graphic = surface.GetGraphic().GetGraphic();
        CMap<CHVertexRef, const CHVertexRef&, int, int> map(10);
        if (sized) map.InitHashTable(static_cast<UINT>((mesh.side + 1) * (mesh.side + 1) * 5 / 4) | 1u);
        BuildMesh(mesh, surface, [&](const VertexStruct* v) {
            int index;
            if (map.Lookup(CHVertexRef(v), index)) return index;
            index = GraphicVertexCount(graphic, 0, 0xFFFF);
            map.SetAt(CHVertexRef(GraphicVertexAdd(graphic, v)), index);
            return index;
        });
        state.PauseTiming();
        Report(state, mesh, surface);
        state.ResumeTiming();
    }
}

void CMap17(benchmark::State& state) {
    RunCMap(state, false);
}
void CMapSized(benchmark::State& state) {
    RunCMap(state, true);
}

} // namespace

BENCHMARK(SurfacePointMap)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Arg(256000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(SurfacePointMapGeo)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Arg(256000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(CMap17)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(CMapSized)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
