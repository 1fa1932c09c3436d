// IGESWRITE of drawings built in the host stand-in: 10^2 to 10^4 polylines of 50 vertices, texts, and
// a mesh of as many triangles (each facet becomes eight entities: a trimmed plane over a tabulated
// cylinder with its directrix, its boundary and a composite curve of three lines). The time per
// graphic must stay flat; the write speed stands beside the library's own CIgesDB::Write of the same
// file, and Open CASCADE's IGESControl_Writer writes the same mesh as faces, for comparison.
//
// IgesWriteMeshPeak/N writes a mesh of 10^5 and 10^6 facets once and reports the growth of the
// process's peak memory during the export per facet ("peak_B/facet"), the whole process's peak
// ("peak_MB", the drawing included) and the page faults per facet. The peak is per process: run
// each size in a process of its own (bench/separate.sh).
#include "igesbench.h"
#include "igesexp.h"
#include "translatorbench.h"

#include "igeslib/igeslib.h"

#include <coredb/surfaces.h>
#include <coredb/text.h>
#include <hostapp.h>

#include <benchmark/benchmark.h>

#ifdef GX_BENCH_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRep_Builder.hxx>
#include <IGESControl_Writer.hxx>
#include <TopoDS_Compound.hxx>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace IgesLib;
using translatorbench::Folder;

namespace {

AppStruct* App() {
    Folder(); // the host's home first
    return AppGetCurrentApp();
}

void AddVertex(GraphicStruct* g, double x, double y, double z) {
    VertexStruct* v = VertexNewEx(x, y, z);
    GraphicVertexAdd(g, v);
    VertexDispose(&v);
}

// The corner (i, j) of a grid of triangles n wide: two triangles per cell.
void MeshGrid(int facets, std::vector<std::array<double, 3>>& points, std::vector<std::array<int, 3>>& triangles) {
    const int cells = (facets + 1) / 2, width = std::max(1, static_cast<int>(std::sqrt(cells)));
    const int height = (cells + width - 1) / width;
    for (int j = 0; j <= height; ++j)
        for (int i = 0; i <= width; ++i)
            points.push_back({double(i), double(j), 0.1 * std::sin(i * 0.3) * std::cos(j * 0.2)});
    for (int c = 0; c < cells && static_cast<int>(triangles.size()) < facets; ++c) {
        const int i = c % width, j = c / width, a = j * (width + 1) + i, b = a + 1, d = a + width + 1, e = d + 1;
        triangles.push_back({a, b, e});
        if (static_cast<int>(triangles.size()) < facets) triangles.push_back({a, e, d});
    }
}

enum class Kind { Polylines, Texts, Mesh };

DrawingStruct* Build(Kind kind, int count) {
    DrawingStruct* d = HostDrawingNew(App());
    GraphicStruct* model = DrawingGetModelRoot(d);
    switch (kind) {
    case Kind::Polylines:
        for (int i = 0; i < count; ++i) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            for (int k = 0; k < 50; ++k)
                AddVertex(g, i + 0.01 * k, std::sin(k * 0.1), 0);
            GraphicAdd(model, g);
        }
        break;
    case Kind::Texts:
        for (int i = 0; i < count; ++i) {
            GraphicStruct* t = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
            VertexStruct* at = VertexNewEx(i, 0, 0);
            TextSetVWHAEx(t, at, 0, 2.5, 0.3, "Text of a note", 0);
            VertexDispose(&at);
            GraphicAdd(model, t);
        }
        break;
    case Kind::Mesh: {
        std::vector<std::array<double, 3>> points;
        std::vector<std::array<int, 3>> triangles;
        MeshGrid(count, points, triangles);
        GraphicStruct* s = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
        for (const auto& p : points)
            AddVertex(s, p[0], p[1], p[2]);
        for (const auto& t : triangles)
            FacetSet(SurfaceFacetAdd(s, nullptr), t.data(), 3);
        GraphicAdd(model, s);
        break;
    }
    }
    return d;
}

// The process's peak resident memory so far, in bytes.
double PeakBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void Export(benchmark::State& state, Kind kind) {
    const int count = static_cast<int>(state.range(0));
    DrawingStruct* d = Build(kind, count);
    const std::string path = Folder() + "/export.igs";
    translatorbench::FaultCount faults;
    for (auto _ : state) {
        faults.Start();
        if (IGESWRITE(path.c_str(), 0, DrawingGetModelRoot(d), d, App(), GRAPHIC_CHILD_NORMAL) != 0)
            state.SkipWithError("IGESWRITE failed");
        faults.Stop();
    }
    faults.Report(state, count);
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["time_per_graphic"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The library's own write of the same file, for the write speed beside the export's.
    CIgesDB* db = CIgesDB::Create();
    if (db->Read(path.c_str()) == 0) {
        const auto start = std::chrono::steady_clock::now();
        int runs = 0;
        do {
            db->Write(path.c_str());
            ++runs;
        } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["db_write_MBps"] = runs * static_cast<double>(bytes) / seconds / 1e6;
    }
    db->Destroy();
    HostDrawingClose(&d);
    std::filesystem::remove(path);
}

void BM_IgesWritePolylines(benchmark::State& state) {
    Export(state, Kind::Polylines);
}
BENCHMARK(BM_IgesWritePolylines)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IgesWriteTexts(benchmark::State& state) {
    Export(state, Kind::Texts);
}
BENCHMARK(BM_IgesWriteTexts)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per facet.
void BM_IgesWriteMesh(benchmark::State& state) {
    Export(state, Kind::Mesh);
}
BENCHMARK(BM_IgesWriteMesh)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One export of a large mesh: the peak memory it adds, per facet.
void BM_IgesWriteMeshPeak(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    DrawingStruct* d = Build(Kind::Mesh, count);
    const std::string path = Folder() + "/peak.igs";
    translatorbench::FaultCount faults;
    const double before = PeakBytes();
    for (auto _ : state) {
        faults.Start();
        if (IGESWRITE(path.c_str(), 0, DrawingGetModelRoot(d), d, App(), GRAPHIC_CHILD_NORMAL) != 0)
            state.SkipWithError("IGESWRITE failed");
        faults.Stop();
    }
    const double peak = PeakBytes();
    faults.Report(state, count);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_B/facet"] = (peak - before) / count;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    HostDrawingClose(&d);
    std::filesystem::remove(path);
}
BENCHMARK(BM_IgesWriteMeshPeak)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef GX_BENCH_OCCT
// Open CASCADE writes the same mesh, one planar face per triangle, in faces mode.
void BM_OcctWriteMesh(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 3>> triangles;
    MeshGrid(count, points, triangles);
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const auto& t : triangles) {
        BRepBuilderAPI_MakePolygon polygon;
        for (int k : t)
            polygon.Add(gp_Pnt(points[k][0], points[k][1], points[k][2]));
        polygon.Close();
        builder.Add(compound, BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True).Face());
    }
    igesbench::PrepareOcctIges();
    const std::string path = Folder() + "/occt.igs";
    for (auto _ : state) {
        IGESControl_Writer writer("MM", 0);
        writer.AddShape(compound);
        writer.ComputeModel();
        if (!writer.Write(path.c_str())) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
    state.counters["time_per_graphic"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove(path);
}
BENCHMARK(BM_OcctWriteMesh)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Removes the folder when the program ends (the folder's name is made first, so it outlives this).
const struct Cleanup {
    Cleanup() { Folder(); }
    ~Cleanup() { std::filesystem::remove_all(Folder()); }
} g_cleanup;

} // namespace
