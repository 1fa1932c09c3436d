// STL through the translator and the host stand-in, beside assimp's importer and a plain write:
//
//   ImportBinary/N, ImportAscii/N       STLREAD of a file of N facets into a new drawing
//   AssimpBinary/N, AssimpAscii/N       assimp's Importer::ReadFile of the same file, no post-processing
//   ExportBinary/N, ExportAscii/N       STLWRITE of a drawing of one surface of N facets
//   PlainWrite/N                        fwrite of the binary file's byte count in 1 MB pieces
//
// N runs from 10^4 to 10^6. Each reports facets per second; the imports also report the heap the
// drawing holds per facet ("heap_B/facet"), which must stay flat as N grows.
#include <coredb.h>
#include <hostapp.h>

#include <benchmark/benchmark.h>

#ifdef GX_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

extern "C" int STLREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
extern "C" int STLWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);

namespace {

const std::string& Folder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxstlbench_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        HostSetHomeDir(tmpl);
        HostMeterSetQuiet(true);
        return tmpl;
    }();
    return dir;
}

// The heap in use: small blocks and those mapped on their own.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A facet of a bumpy sheet: every facet distinct, coordinates with many digits.
void Corners(int64_t i, float v[9]) {
    const float x = static_cast<float>(i % 1000) * 0.731f, y = static_cast<float>(i / 1000) * 0.593f;
    const float z = static_cast<float>((i * 7919) % 1013) * 0.0137f;
    const float c[9] = {x, y, z, x + 0.731f, y, z * 0.5f, x, y + 0.593f, z + 0.25f};
    std::memcpy(v, c, sizeof c);
}

// The test file of n facets, made once.
const std::string& File(int64_t n, bool ascii) {
    static std::map<std::pair<int64_t, bool>, std::string> files;
    auto [it, fresh] = files.try_emplace({n, ascii});
    if (!fresh) return it->second;
    it->second = Folder() + "/" + std::to_string(n) + (ascii ? "_ascii.stl" : "_bin.stl");
    FILE* f = std::fopen(it->second.c_str(), "wb");
    float v[9];
    if (ascii) {
        std::fputs("solid bench\n", f);
        for (int64_t i = 0; i < n; ++i) {
            Corners(i, v);
            std::fprintf(f, "  facet normal 0 0 1\n    outer loop\n      vertex %g %g %g\n      vertex %g %g %g\n"
                            "      vertex %g %g %g\n    endloop\n  endfacet\n",
                         v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        }
        std::fputs("endsolid bench\n", f);
    } else {
        char header[80] = "bench";
        std::fwrite(header, 1, 80, f);
        const uint32_t count = static_cast<uint32_t>(n);
        std::fwrite(&count, 4, 1, f);
        const float normal[3] = {0, 0, 1};
        const uint16_t attribute = 0;
        for (int64_t i = 0; i < n; ++i) {
            Corners(i, v);
            std::fwrite(normal, 4, 3, f);
            std::fwrite(v, 4, 9, f);
            std::fwrite(&attribute, 2, 1, f);
        }
    }
    std::fclose(f);
    return it->second;
}

void Import(benchmark::State& state, bool ascii) {
    const int64_t n = state.range(0);
    const std::string& path = File(n, ascii);
    AppStruct* app = AppGetCurrentApp();
    double heap = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        DrawingStruct* drawing = HostDrawingNew(app);
        HostMeterClearEvents();
        const size_t before = HeapInUse();
        state.ResumeTiming();
        if (STLREAD(path.c_str(), 0, 0, drawing, app, nullptr, 0) != 1) state.SkipWithError("import failed");
        state.PauseTiming();
        heap = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / static_cast<double>(n);
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["heap_B/facet"] = heap;
}

void ImportBinary(benchmark::State& state) {
    Import(state, false);
}
void ImportAscii(benchmark::State& state) {
    Import(state, true);
}

#ifdef GX_BENCH_ASSIMP
void Assimp(benchmark::State& state, bool ascii) {
    const int64_t n = state.range(0);
    const std::string& path = File(n, ascii);
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(scene);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
void AssimpBinary(benchmark::State& state) {
    Assimp(state, false);
}
void AssimpAscii(benchmark::State& state) {
    Assimp(state, true);
}
#endif

void Export(benchmark::State& state, bool ascii) {
    const int64_t n = state.range(0);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    STLREAD(File(n, false).c_str(), 0, 0, drawing, app, nullptr, 0);
    char ini[512];
    AppGetINIFileName(app, ini, sizeof ini);
    dbWritePrivateProfileString("Stl_Export", "varBin", ascii ? "0" : "1", ini);
    dbWritePrivateProfileString("Stl_Export", "varAscii", "1", ini);
    const std::string out = Folder() + "/out.stl";
    for (auto _ : state) {
        HostMeterClearEvents();
        if (STLWRITE(out.c_str(), 0, DrawingGetModelRoot(drawing), drawing, app, 1) != 1)
            state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
    HostDrawingClose(&drawing);
}
void ExportBinary(benchmark::State& state) {
    Export(state, false);
}
void ExportAscii(benchmark::State& state) {
    Export(state, true);
}

void PlainWrite(benchmark::State& state) {
    const int64_t n = state.range(0);
    const size_t bytes = 84 + 50 * static_cast<size_t>(n);
    std::vector<char> chunk(1 << 20, 'x');
    const std::string out = Folder() + "/plain.bin";
    for (auto _ : state) {
        FILE* f = std::fopen(out.c_str(), "wb");
        for (size_t left = bytes; left > 0;) {
            const size_t k = left < chunk.size() ? left : chunk.size();
            std::fwrite(chunk.data(), 1, k, f);
            left -= k;
        }
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

#define GX_STL_SIZES ->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(ImportBinary) GX_STL_SIZES;
BENCHMARK(ImportAscii) GX_STL_SIZES;
#ifdef GX_BENCH_ASSIMP
BENCHMARK(AssimpBinary) GX_STL_SIZES;
BENCHMARK(AssimpAscii) GX_STL_SIZES;
#endif
BENCHMARK(ExportBinary) GX_STL_SIZES;
BENCHMARK(ExportAscii) GX_STL_SIZES;
BENCHMARK(PlainWrite) GX_STL_SIZES;
