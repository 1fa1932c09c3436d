// The DGN import end to end, in graphics per second, which must stay flat from 10^4 to 10^6:
//
//   DgnReadModel/N  DGNREAD of a built model of N elements (lines, line strings of 10 points and cells
//                   of 10 lines, in equal parts of the elements), through the bridge and "ODREAD"
//   DgnReadDxf/N    DGNREAD of a DXF file of N lines under a .dgn name, through the fallback
//   DgnWriteV8/N    the V8 road (database filled through "ODWRITE") on a drawing of N lines
#include "import/dgnimport.h"

#include <coredb.h>
#include <hostapp.h>

#include <dgnlib/builder.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / "gx_bench_dgn_import";
        std::filesystem::create_directories(dir);
        if (FILE* f = std::fopen((dir / "adinit.dat").c_str(), "wb")) {
            std::fputs("adinit\n", f);
            std::fclose(f);
        }
        HostSetHomeDir(dir.string());
        HostSetPlugInDir(dir.string());
        HostMeterSetQuiet(true);
        return dir;
    }();
    return folder;
}

long CountModel(DrawingStruct* drawing) {
    return GraphicCount(DrawingGetModelRoot(drawing));
}

void DgnReadModel(benchmark::State& state) {
    const std::string path = (Folder() / "model.dgn").string();
    const int64_t n = state.range(0);
    Dgn8::DesignBuilder b;
    for (int64_t i = 0; i < n / 3; ++i)
        b.Line({0, double(i), 0}, {1, double(i), 0});
    for (int64_t i = 0; i < n / 3 / 10; ++i)
        b.LineString({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}, {6, 0, 0}, {7, 1, 0}, {8, 0, 0}, {9, 1, 0}});
    for (int64_t i = 0; i < n / 3 / 11; ++i) {
        b.BeginCell("C");
        for (int k = 0; k < 10; ++k)
            b.Line({0, 0, 0}, {1.0 + k, 1, 0});
        b.End();
    }
    b.Register(path, Dgn8::DesignVersion::V8);
    AppStruct* app = AppGetCurrentApp();
    long graphics = 0;
    for (auto _ : state) {
        DrawingStruct* d = HostDrawingNew(app);
        if (DgnRead(path.c_str(), 0, d, app, nullptr, 0) != 1) state.SkipWithError("import failed");
        graphics = CountModel(d);
        state.PauseTiming();
        HostDrawingClose(&d);
        state.ResumeTiming();
    }
    Dgn8::Registry::Unregister(path);
    state.SetItemsProcessed(state.iterations() * graphics);
}
BENCHMARK(DgnReadModel)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void WriteLinesDxf(const std::string& path, int64_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputs("0\nSECTION\n2\nENTITIES\n", f);
    for (int64_t i = 0; i < n; ++i)
        std::fprintf(f, "0\nLINE\n8\n0\n10\n%lld.5\n20\n1.25\n30\n0.0\n11\n%lld.75\n21\n2.5\n31\n0.0\n",
                     static_cast<long long>(i), static_cast<long long>(i));
    std::fputs("0\nENDSEC\n0\nEOF\n", f);
    std::fclose(f);
}

void DgnReadDxf(benchmark::State& state) {
    const std::string path = (Folder() / "lines.dgn").string();
    WriteLinesDxf(path, state.range(0));
    AppStruct* app = AppGetCurrentApp();
    long graphics = 0;
    for (auto _ : state) {
        DrawingStruct* d = HostDrawingNew(app);
        if (DgnRead(path.c_str(), 0, d, app, nullptr, 0) != 1) state.SkipWithError("import failed");
        graphics = CountModel(d);
        state.PauseTiming();
        HostDrawingClose(&d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * graphics);
}
BENCHMARK(DgnReadDxf)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void DgnWriteV8(benchmark::State& state) {
    const std::string path = (Folder() / "lines.dgn").string();
    WriteLinesDxf(path, state.range(0));
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    DgnRead(path.c_str(), 0, d, app, nullptr, 0);
    const long graphics = CountModel(d);
    for (auto _ : state)
        benchmark::DoNotOptimize(DgnWriteV8((Folder() / "out.dgn").c_str(), d, app, 0));
    HostDrawingClose(&d);
    state.SetItemsProcessed(state.iterations() * graphics);
}
BENCHMARK(DgnWriteV8)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

} // namespace
