// MTS through the translator beside binary STL through the STL translator and assimp's importer, both
// translators loaded from the module folder as the host loads them:
//
//   MtsExport/N, StlExport/N     WRITE of a drawing of one surface of N facets
//   MtsImport/N, StlImport/N     READ of the file the export wrote, into a new drawing
//   AssimpStl/N                  assimp's Importer::ReadFile of the STL file, no post-processing
//
// N runs from 10^4 to 10^6. Each reports facets per second; the imports also report the heap the
// drawing holds per facet ("heap_B/facet"), which must stay flat as N grows.
#include <coredb.h>
#include <hostapp.h>
#include <hostloader.h>

#include <benchmark/benchmark.h>

#ifdef GX_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

namespace {

const std::string& Folder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxmtsbench_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        HostSetHomeDir(tmpl);
        HostMeterSetQuiet(true);
        return tmpl;
    }();
    return dir;
}

const HostTranslator& Translator(const char* name) {
    static std::map<std::string, std::unique_ptr<HostTranslator>> loaded;
    auto& t = loaded[name];
    if (!t) {
        t = HostTranslator::Load(std::string(GX_MODULE_DIR) + "/" + name).translator;
        if (!t) std::abort();
    }
    return *t;
}
const HostTranslator& Mts() {
    return Translator("MtsTranslator.so");
}
const HostTranslator& Stl() {
    return Translator("StlTranslator.so");
}

// A binary STL file of n facets of a bumpy sheet, every facet distinct, made once.
const std::string& SourceFile(int64_t n) {
    static std::map<int64_t, std::string> files;
    auto [it, fresh] = files.try_emplace(n);
    if (!fresh) return it->second;
    it->second = Folder() + "/" + std::to_string(n) + "_source.stl";
    FILE* f = std::fopen(it->second.c_str(), "wb");
    char header[80] = "bench";
    std::fwrite(header, 1, 80, f);
    const uint32_t count = static_cast<uint32_t>(n);
    std::fwrite(&count, 4, 1, f);
    const float normal[3] = {0, 0, 1};
    const uint16_t attribute = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i % 1000) * 0.731f, y = static_cast<float>(i / 1000) * 0.593f;
        const float z = static_cast<float>((i * 7919) % 1013) * 0.0137f;
        const float v[9] = {x, y, z, x + 0.731f, y, z * 0.5f, x, y + 0.593f, z + 0.25f};
        std::fwrite(normal, 4, 3, f);
        std::fwrite(v, 4, 9, f);
        std::fwrite(&attribute, 2, 1, f);
    }
    std::fclose(f);
    return it->second;
}

// A drawing holding the source file's surface, made once per size.
DrawingStruct* SourceDrawing(int64_t n) {
    static std::map<int64_t, DrawingStruct*> drawings;
    auto [it, fresh] = drawings.try_emplace(n, nullptr);
    if (fresh) {
        it->second = HostDrawingNew(AppGetCurrentApp());
        if (Stl().Read(SourceFile(n).c_str(), 0, 0, it->second, AppGetCurrentApp(), nullptr, 0) != 1) std::abort();
    }
    return it->second;
}

std::string Written(int64_t n, bool mts) {
    return Folder() + "/" + std::to_string(n) + (mts ? ".mtx" : ".stl");
}

void Export(benchmark::State& state, const HostTranslator& t, bool mts) {
    const int64_t n = state.range(0);
    DrawingStruct* drawing = SourceDrawing(n);
    const std::string out = Written(n, mts);
    for (auto _ : state)
        if (t.Write(out.c_str(), 0, DrawingGetModelRoot(drawing), drawing, AppGetCurrentApp(), 1) != 1)
            state.SkipWithError("export failed");
    state.SetItemsProcessed(state.iterations() * n);
}
void MtsExport(benchmark::State& state) {
    Export(state, Mts(), true);
}
void StlExport(benchmark::State& state) {
    Export(state, Stl(), false);
}

void Import(benchmark::State& state, const HostTranslator& t, bool mts) {
    const int64_t n = state.range(0);
    const std::string in = Written(n, mts);
    if (!std::filesystem::exists(in)) {
        DrawingStruct* drawing = SourceDrawing(n);
        t.Write(in.c_str(), 0, DrawingGetModelRoot(drawing), drawing, AppGetCurrentApp(), 1);
    }
    AppStruct* app = AppGetCurrentApp();
    double heap = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        DrawingStruct* drawing = HostDrawingNew(app);
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        if (t.Read(in.c_str(), 0, 0, drawing, app, nullptr, 0) != 1) state.SkipWithError("import failed");
        state.PauseTiming();
        heap = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(n);
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["heap_B/facet"] = heap;
}
void MtsImport(benchmark::State& state) {
    Import(state, Mts(), true);
}
void StlImport(benchmark::State& state) {
    Import(state, Stl(), false);
}

#ifdef GX_BENCH_ASSIMP
void AssimpStl(benchmark::State& state) {
    const int64_t n = state.range(0);
    const std::string& path = SourceFile(n);
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(scene);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
#endif

} // namespace

#define GX_MTS_SIZES ->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(MtsExport) GX_MTS_SIZES;
BENCHMARK(StlExport) GX_MTS_SIZES;
BENCHMARK(MtsImport) GX_MTS_SIZES;
BENCHMARK(StlImport) GX_MTS_SIZES;
#ifdef GX_BENCH_ASSIMP
BENCHMARK(AssimpStl) GX_MTS_SIZES;
#endif
