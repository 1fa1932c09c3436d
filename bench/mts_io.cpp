// MTS through the translator beside binary STL through the STL translator and assimp's importer, both
// translators loaded from the module folder as the host loads them:
//
//   MtsExport/N, StlExport/N     WRITE of a drawing of one surface of N facets
//   MtsImport/N, StlImport/N     READ of the file the export wrote, into a new drawing
//   AssimpStl/N                  assimp's Importer::ReadFile of the STL file, no post-processing
//
// N runs from 10^4 to 10^6. Each reports facets per second; the imports also report the heap the
// drawing holds per facet ("heap_B/facet"), which must stay flat as N grows.
#include "translatorbench.h"

#include <hostloader.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace translatorbench;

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

// A binary STL file of n facets of the sheet, made once.
const std::string& SourceFile(int64_t n) {
    return MadeOnce(std::to_string(n) + "_source.stl", [n](FILE* f) { WriteSheetStl(f, n); });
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
    const std::string out = Written(n, mts);
    ExportRuns(state, n, SourceDrawing(n), [&](GraphicStruct* root, DrawingStruct* d, AppStruct* a) {
        return t.Write(out.c_str(), 0, root, d, a, 1);
    });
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
    state.counters["heap_B/facet"] = ImportRuns(state, n, [&](DrawingStruct* drawing, AppStruct* app) {
        return t.Read(in.c_str(), 0, 0, drawing, app, nullptr, 0);
    });
}
void MtsImport(benchmark::State& state) {
    Import(state, Mts(), true);
}
void StlImport(benchmark::State& state) {
    Import(state, Stl(), false);
}

#ifdef GX_BENCH_ASSIMP
void AssimpStl(benchmark::State& state) {
    AssimpRead(state, SourceFile(state.range(0)), state.range(0));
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
