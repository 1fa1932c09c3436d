// IGES files of trimmed planes bounded by lines, as the IGES export writes a mesh (a trimmed surface
// on a tabulated cylinder swept square to a line, bounded by a composite curve of lines in model
// space), facets of a sphere: 2,000, 20,000 and 100,000 of them read into a drawing through the
// translator and the host's 3D modeller (IGESREAD), beside Open CASCADE's own reader of the whole
// file (its read and transfer of every root). Run each benchmark in a process of its own
// (bench/separate.sh): per facet, the time must stay flat.
#include "igesbench.h"
#include "igesimp.h"
#include "translatorbench.h"

#include "igeslib/igeslib.h"

#include <hostapp.h>
#include <modeler3d.h>

#ifdef GX_BENCH_OCCT
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#endif

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

using namespace IgesLib;
using translatorbench::Folder;

namespace {

using Point = std::array<double, 3>;

Point Sub(const Point& a, const Point& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Point& a, const Point& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The facet A B C: the directrix from A to B, swept square to it towards C; bounded by its sides.
void AddFacet(CIgesDB* db, const Point& a, const Point& b, const Point& c) {
    const Point ab = Sub(b, a), ac = Sub(c, a);
    const double along = Dot(ac, ab) / Dot(ab, ab);
    const Point up = {ac[0] - along * ab[0], ac[1] - along * ab[1], ac[2] - along * ab[2]};
    auto* t = static_cast<CIgesTrimmedSurface*>(db->AddEntity(144));
    auto* sweep = static_cast<CIgesTabulatedCylinder*>(t->SetSurface(122));
    auto* directrix = static_cast<CIgesLine*>(sweep->SetDirectrix(110));
    directrix->SetStart({a[0], a[1], a[2]});
    directrix->SetEnd({b[0], b[1], b[2]});
    sweep->SetEndPoint({a[0] + up[0], a[1] + up[1], a[2] + up[2]});
    CIgesCurveOnAParametricSurface* outer = t->CreateOuterBoundary();
    outer->SetPreference(2);
    auto* sides = static_cast<CIgesCompositeCurve*>(outer->SetModelCurve(102));
    const Point corners[] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const Point& p = corners[k];
        const Point& q = corners[(k + 1) % 3];
        auto* line = static_cast<CIgesLine*>(sides->AddCurve(110));
        line->SetStart({p[0], p[1], p[2]});
        line->SetEnd({q[0], q[1], q[2]});
    }
}

// A sphere of radius 100 mm as `count` triangles between rings of latitude, added to db.
void FillSphere(CIgesDB* db, int count) {
    const int segments = std::max(4, static_cast<int>(std::sqrt(count / 2.0)));
    // Two facets a segment between rings, one at each pole: enough rings for `count`.
    const int rings = (count + 2 * segments - 1) / (2 * segments) + 1;
    auto at = [&](int i, int j) {
        const double theta = M_PI * i / rings, phi = 2 * M_PI * j / segments;
        return Point{100 * std::sin(theta) * std::cos(phi), 100 * std::sin(theta) * std::sin(phi),
                     100 * std::cos(theta)};
    };
    int made = 0;
    for (int i = 0; i < rings && made < count; ++i)
        for (int j = 0; j < segments && made < count; ++j) {
            const Point a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            if (i != 0) {
                AddFacet(db, c, a, b); // the side on the ring first: never a pole's zero length
                ++made;
            }
            if (i != rings - 1 && made < count) {
                AddFacet(db, a, c, d);
                ++made;
            }
        }
}

std::string FacetFile(int count) {
    return igesbench::IgesFileOnce("facets_" + std::to_string(count) + ".igs",
                                   [count](CIgesDB* db) { FillSphere(db, count); });
}

void PerFacet(benchmark::State& state, int count) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["time_per_facet"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Ours: IGESREAD into a new drawing, every facet through the modeller.
void BM_IgesFacetsRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string path = FacetFile(count);
    AppStruct* app = AppGetCurrentApp();
    if (!AppGet3DModeler(app)) {
        state.SkipWithError("the host has no 3D modeller");
        return;
    }
    for (auto _ : state) {
        DrawingStruct* drawing = HostDrawingNew(app);
        if (IGESREAD(path.c_str(), 0, 0, drawing, app, nullptr, 0) != 1) state.SkipWithError("IGESREAD failed");
        state.PauseTiming();
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    PerFacet(state, count);
}
BENCHMARK(BM_IgesFacetsRead)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef GX_BENCH_OCCT
// Open CASCADE: the file loaded and every root transferred, in millimetres.
void BM_OcctFacetsRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string path = FacetFile(count);
    igesbench::PrepareOcctIges();
    Interface_Static::SetCVal("xstep.cascade.unit", "MM");
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) state.SkipWithError("ReadFile failed");
        reader.TransferRoots();
        if (reader.NbShapes() != count) state.SkipWithError("not every facet transferred");
    }
    PerFacet(state, count);
}
BENCHMARK(BM_OcctFacetsRead)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

int main(int argc, char** argv) {
    return translatorbench::RunInHome(argc, argv);
}
