// The V7 writer (CDgnExport) with its element writers: 10^5 polylines of 50 vertices, 10^4 texts,
// 10^3 nested groups (the cells inserts become), a 2000 x 2000 image and a surface of 2x10^5
// triangles (written straight from its records, and as the walk's outlines), each written into a
// file after the header; bytes written per second are reported. The stream hands the file blocks of a
// megabyte, so memory stays flat while the file grows.
#include "v7/dgnexport.h"

#include "dbutil/finitevalues.h"
#include "dbutil/linetype.h"
#include "model/arraygr.h"
#include "model/bitmapgr.h"
#include "model/polylinegr.h"
#include "model/surfacegr.h"
#include "model/textgr.h"

#include <benchmark/benchmark.h>
#include <hostapp.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

struct Host {
    std::string dir, path;
    AppStruct* app;
    DrawingStruct* drawing;
    Host() {
        dir = (std::filesystem::temp_directory_path() / ("bench_dgnx_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        path = dir + "/out.dgn";
        HostSetHomeDir(dir);
        HostMeterSetQuiet(true);
        app = AppGetCurrentApp();
        drawing = HostDrawingNew(app);
        InitLineTypeNames(drawing);
        dbWritePrivateProfileString("DGN_Export", "DefaultFontIndex", "0", (dir + "/gxhost.ini").c_str());
    }
    ~Host() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Host& TheHost() {
    static Host host;
    return host;
}

CBrushedPropertyGr Pen() {
    return CBrushedPropertyGr(CPropertyGr(RGB(20, 40, 200), "CONTINUOUS", 0.0, "0"));
}

// Runs `write` between the header and the end of a new file; answers the bytes of the elements.
long Export(const std::function<void(CDgnExport&)>& write) {
    Host& host = TheHost();
    CDgnExport writer(host.app, DrawingGetModelRoot(host.drawing), host.drawing, CHMatrix(), 1, host.path.c_str());
    writer.BeginExport();
    const long start = writer.GetPosition();
    write(writer);
    writer.EndExport();
    return writer.GetPosition() - start;
}

void BM_Polylines(benchmark::State& state) {
    CPolyLine3D line(Pen());
    for (int i = 0; i < 50; ++i)
        line.AddVertex(CVertex3D(i * 0.5, (i % 5) * 0.25, i * 0.01));
    long bytes = 0;
    for (auto _ : state)
        bytes += Export([&](CDgnExport& w) {
            for (int n = 0; n < 100000; ++n)
                w.ExportPolyline(line);
        });
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Polylines)->Unit(benchmark::kMillisecond);

void BM_Texts(benchmark::State& state) {
    CText3D text(Pen(), CVertex(1, 2, 0), "Benchmark text", "Arial", 0.3, 2.5, 0, 2049, 0, 2);
    long bytes = 0;
    for (auto _ : state)
        bytes += Export([&](CDgnExport& w) {
            for (int n = 0; n < 10000; ++n)
                w.ExportText(text);
        });
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Texts)->Unit(benchmark::kMillisecond);

void BM_NestedGroups(benchmark::State& state) {
    CGroup3D group(Pen());
    group.SetInfoString("Block Insertion");
    CPolyLine3D line(Pen());
    for (int i = 0; i < 4; ++i)
        line.AddVertex(CVertex3D(i, i % 2, 0));
    long bytes = 0;
    for (auto _ : state)
        bytes += Export([&](CDgnExport& w) {
            // 10^3 inserts, each a cell holding a cell of its block's own insert.
            for (int n = 0; n < 1000; ++n) {
                w.BeginGroup(group);
                w.ExportPolyline(line);
                w.BeginGroup(group);
                w.ExportPolyline(line);
                w.CloseGroup();
                w.CloseGroup();
            }
        });
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_NestedGroups)->Unit(benchmark::kMillisecond);

// The image's pixels cycle through 64 colours, whose nearest palette entries are remembered.
void BM_Image(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    CBitmap3D bitmap(CVertex(0, 0, 0), CVertex(100, 100, 0), nullptr);
    bitmap.CreateDib(side, side, 24);
    for (int y = 0; y < side; ++y) {
        BYTE* row = bitmap.GetRowPointer(y);
        for (int x = 0; x < side; ++x) {
            row[3 * x] = static_cast<BYTE>((x % 4) * 64);
            row[3 * x + 1] = static_cast<BYTE>((y % 4) * 64);
            row[3 * x + 2] = static_cast<BYTE>(((x + y) % 4) * 64);
        }
    }
    long bytes = 0;
    for (auto _ : state)
        bytes += Export([&](CDgnExport& w) { w.ExportBitmap(bitmap); });
    state.SetBytesProcessed(bytes);
    state.SetComplexityN(static_cast<int64_t>(side) * side);
}
BENCHMARK(BM_Image)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The STL benchmarks' sheet of 2x10^5 triangles as one surface of model space (three vertices of its
// own for each facet, as the STL import makes it), made once.
void SheetFacet(int i, float v[9]) {
    const float x = static_cast<float>(i % 1000) * 0.731f, y = static_cast<float>(i / 1000) * 0.593f;
    const float z = static_cast<float>((i * 7919) % 1013) * 0.0137f;
    const float c[9] = {x, y, z, x + 0.731f, y, z * 0.5f, x, y + 0.593f, z + 0.25f};
    std::copy(c, c + 9, v);
}

GraphicStruct* Sheet() {
    static GraphicStruct* surface = [] {
        Host& host = TheHost();
        GraphicStruct* s = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
        VertexStruct* v = VertexNewEx();
        float c[9];
        for (int i = 0; i < 200000; ++i) {
            SheetFacet(i, c);
            for (int k = 0; k < 3; ++k) {
                VertexSet(v, c[3 * k], c[3 * k + 1], c[3 * k + 2]);
                GraphicVertexAdd(s, v);
            }
            const int corners[3] = {3 * i, 3 * i + 1, 3 * i + 2};
            FacetSet(SurfaceFacetAdd(s, nullptr), corners, 3);
        }
        VertexDispose(&v);
        GraphicAdd(DrawingGetModelRoot(host.drawing), s);
        return s;
    }();
    return surface;
}

void BM_SurfaceFacets(benchmark::State& state) {
    CBrushedPropertyGr pen = Pen();
    pen.SetSourceGraphic(Sheet());
    long bytes = 0;
    for (auto _ : state)
        bytes += Export([&](CDgnExport& w) {
            CSurface surface(Sheet(), pen);
            w.ExportSurface(surface);
        });
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SurfaceFacets)->Unit(benchmark::kMillisecond);

// The same facets sent as the export walk sends a surface it explodes: each a closed outline. The
// walk's scope of finite values is open, as it is in the walk (each outline measures the surface).
void BM_SurfaceFacetOutlines(benchmark::State& state) {
    CFiniteValuesScope finiteValues({DrawingGetModelRoot(TheHost().drawing)});
    CBrushedPropertyGr pen = Pen();
    pen.SetSourceGraphic(Sheet());
    CGroup3D group(Pen());
    group.SetGroupKind(18);
    long bytes = 0;
    for (auto _ : state)
        bytes += Export([&](CDgnExport& w) {
            CSurface surface(Sheet(), pen);
            w.BeginGroup(group);
            w.ExportFacetOutlines(surface);
            w.CloseGroup();
        });
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SurfaceFacetOutlines)->Unit(benchmark::kMillisecond);

} // namespace
