// Shell entities and host surface graphics through RevIruriHost's extension, as the DWG provider
// converts whole drawings: fromhost (surfaces to entities of a new database) and tohost (entities to
// surfaces of a new drawing), for 10^3 and 10^4 shells of 100 facets, so that the two sizes show the
// cost per shell staying the same.
#include <benchmark/benchmark.h>

#include "coredb.h"
#include "coredb/shells.h"
#include "dwgprovider.h"
#include "dwgproviderpe.h"
#include "dwgobj/dwgobj.h"
#include "geomlib.h"
#include "hostapp.h"

#include <gxwin.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// The automation server registered in a home of the benchmark's own, and the provider started with
// RevIruriHost (which loads RevIruri.drx).
void Start() {
    static const bool started = [] {
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "gx-bench-reviruri";
        std::filesystem::create_directories(home);
        HostSetHomeDir(home.string());
        gx::RegistrySetFile((home / "registry.reg").string());
        HMODULE automation = LoadLibraryA(GX_MODULE_DIR "/GxAutomation.so");
        auto reg = automation ? reinterpret_cast<HRESULT (*)()>(
                                    reinterpret_cast<void*>(GetProcAddress(automation, "DllRegisterServer")))
                              : nullptr;
        if (!reg || FAILED(reg())) Fail("GxAutomation.so does not register");
        if (DwgProviderStart(GX_MODULE_DIR, {"RevIruriHost.krx"}, nullptr) != 0) Fail("no DWG provider");
        return true;
    }();
    (void)started;
}

// A shell of 100 triangles: a strip over a 51 x 2 grid of vertices.
G3Shell* Strip() {
    G3Shell* s = G3Shell::Create();
    for (int i = 0; i < 51; ++i) {
        s->AddVertex(i, 0, 0);
        s->AddVertex(i, 1, 0.1 * i);
    }
    for (int i = 0; i < 50; ++i) {
        const int a[] = {2 * i, 2 * i + 2, 2 * i + 1}, b[] = {2 * i + 1, 2 * i + 2, 2 * i + 3};
        s->AddFacet(a, 3);
        s->AddFacet(b, 3);
    }
    return s;
}

// A drawing whose model space holds `count` surfaces of 100 facets.
DrawingStruct* SurfaceDrawing(long count) {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    G3Shell* strip = Strip();
    for (long i = 0; i < count; ++i) {
        GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_SURFACE);
        G3Shell* own = G3Shell::Create();
        double p[3];
        for (int v = 0; v < strip->VertexCount(); ++v) {
            strip->GetVertex(v, p);
            own->AddVertex(p[0], p[1], p[2] + static_cast<double>(i));
        }
        int corners[3];
        for (int f = 0; f < strip->FacetCount(); ++f) {
            strip->GetFacet(f, corners, 3);
            own->AddFacet(corners, 3);
        }
        GraphicRecSetShell(g, own);
        own->Release();
        GraphicAdd(root, g);
    }
    strip->Release();
    return drawing;
}

void FromHost(benchmark::State& state) {
    Start();
    DrawingStruct* drawing = SurfaceDrawing(state.range(0));
    for (auto _ : state) {
        OdDbDatabasePtr db = OdDbDatabase::createDatabase();
        const DwgProviderCounts counts = DwgProviderHostToDatabase(drawing, db.get());
        if (counts.converted != state.range(0)) state.SkipWithError("not every surface converted");
        state.PauseTiming();
        DrawingRecSetDwgDatabase(drawing, nullptr);
        db = nullptr;
        state.ResumeTiming();
    }
    HostDrawingClose(&drawing);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ToHost(benchmark::State& state) {
    Start();
    // The entities come from a conversion of surfaces.
    DrawingStruct* source = SurfaceDrawing(state.range(0));
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    DwgProviderHostToDatabase(source, db.get());
    HostDrawingClose(&source);
    for (auto _ : state) {
        DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
        const DwgProviderCounts counts = DwgProviderDatabaseToHost(db.get(), drawing);
        if (counts.converted != state.range(0)) state.SkipWithError("not every entity converted");
        state.PauseTiming();
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(FromHost)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ToHost)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
