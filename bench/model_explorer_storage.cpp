// The palette's data in the host's own drawing file: save and open of a drawing whose collection holds
// N objects (a tenth layers, the rest named graphics), through the host's file (its "Contents" and the
// palette's info stream, heard as the notifications of a save and of a load), and the info stream alone
// written into and read from a storage in memory. N = 10^4 and 10^5 show whether the work is linear.
#include <benchmark/benchmark.h>

#include "auxnames.h"
#include "nobjmanager.h"
#include "notifysinks.h"
#include "registration.h"

#include <afxwin.h>
#include <gxstorage.h>
#include <gxwin.h>
#include <hostapp.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The kinds registered from the program's own resources, and one manager, for the whole run.
struct Palette {
    Palette() {
        AfxSetResourceHandle(gx::ModuleFromAddress(reinterpret_cast<const void*>(&Get)));
        RegisterModelExplorerKinds(&properties, &templates);
        manager = std::make_unique<CNamedObjectsManager>();
        manager->SetDisconnectHandler([] {});
    }
    static Palette& Get() {
        static Palette palette;
        return palette;
    }
    CPropertiesInfo properties;
    CNamedObjectsArray templates{1};
    std::unique_ptr<CNamedObjectsManager> manager;
};

// A drawing of n / 10 layers and 9 n / 10 named graphics, hooked by the manager (its collection holds
// the n objects and the default layer); made once per size.
DrawingStruct* Drawing(int64_t n) {
    static std::map<int64_t, DrawingStruct*> drawings;
    DrawingStruct*& d = drawings[n];
    if (d) return d;
    d = HostDrawingNew(AppGetCurrentApp());
    char name[64];
    for (int64_t k = 0; k < n / 10; ++k) {
        std::snprintf(name, sizeof name, "Layer %lld", static_cast<long long>(k));
        LayerNew(d, name, 1, 0, 0, 0xFF, 0);
    }
    GraphicStruct* root = DrawingGetModelRoot(d);
    for (int64_t k = 0; k < n - n / 10; ++k) {
        GraphicStruct* g = GraphicAdd(root, GraphicNewEx(d, -1, GRAPHIC_KIND_PLAIN));
        std::snprintf(name, sizeof name, "Graphic %lld", static_cast<long long>(k));
        SetGraphicAuxName(g, name);
    }
    Palette::Get().manager->HookDrawing(d);
    return d;
}

std::string FilePath(int64_t n) {
    return (std::filesystem::temp_directory_path() /
            ("bench_model_explorer_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".gxd"))
        .string();
}

bool Save(DrawingStruct* d, const std::string& path) {
    char error[1024] = "";
    return GraphicFileSaveEx(nullptr, d, AppGetCurrentApp(), path.c_str(), 0, error, sizeof error, 33, 0, nullptr) != 0;
}

// The host's file written whole: "Contents", then the info stream and the extras storage.
void SaveFile(benchmark::State& state) {
    DrawingStruct* d = Drawing(state.range(0));
    const std::string path = FilePath(state.range(0));
    for (auto _ : state)
        if (!Save(d, path)) state.SkipWithError("the save failed");
    state.counters["objects"] = double(Palette::Get().manager->GetCollection(d)->GetSize());
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}
BENCHMARK(SaveFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The file opened into a fresh drawing the manager follows: the drawing read, then the info stream
// read into its collection. The drawing's close is not timed.
void OpenFile(benchmark::State& state) {
    CNamedObjectsManager& manager = *Palette::Get().manager;
    DrawingStruct* saved = Drawing(state.range(0));
    const std::string path = FilePath(state.range(0));
    if (!Save(saved, path)) {
        state.SkipWithError("the save failed");
        return;
    }
    const int expected = manager.GetCollection(saved)->GetSize();
    int objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
        manager.HookDrawing(d);
        state.ResumeTiming();
        char error[1024] = "";
        if (!GraphicFileOpenEx(nullptr, d, AppGetCurrentApp(), path.c_str(), 0, error, sizeof error, 35))
            state.SkipWithError(error);
        state.PauseTiming();
        objects = manager.GetCollection(d)->GetSize();
        // As the drawing's close notification does.
        AdviseDrawingTablesNotify(d, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        AdviseDrawingNotify(d, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        manager.RemoveDrawing(d);
        HostDrawingClose(&d);
        state.ResumeTiming();
    }
    if (objects != expected)
        state.SkipWithError(("the opened collection holds " + std::to_string(objects) + " objects, not " + std::to_string(expected)).c_str());
    state.counters["objects"] = objects;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}
BENCHMARK(OpenFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The same file opened into a drawing the palette does not follow: the host's reader alone.
void OpenFileHostOnly(benchmark::State& state) {
    const std::string path = FilePath(state.range(0));
    if (!Save(Drawing(state.range(0)), path)) {
        state.SkipWithError("the save failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
        state.ResumeTiming();
        char error[1024] = "";
        if (!GraphicFileOpenEx(nullptr, d, AppGetCurrentApp(), path.c_str(), 0, error, sizeof error, 35))
            state.SkipWithError(error);
        state.PauseTiming();
        HostDrawingClose(&d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}
BENCHMARK(OpenFileHostOnly)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The info stream alone, written into a new storage in memory.
void SaveInfo(benchmark::State& state) {
    DrawingStruct* d = Drawing(state.range(0));
    for (auto _ : state) {
        IStorage* root = nullptr;
        gx::ole::StgCreateDocfileInMemory(&root);
        if (Palette::Get().manager->SaveInfo(d, root) != 0) state.SkipWithError("the info stream was not written");
        root->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SaveInfo)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The info stream read back into the drawing's collection: every kind removed, the layers found by
// name and the graphics by id.
void LoadInfo(benchmark::State& state) {
    CNamedObjectsManager& manager = *Palette::Get().manager;
    DrawingStruct* d = Drawing(state.range(0));
    IStorage* root = nullptr;
    gx::ole::StgCreateDocfileInMemory(&root);
    manager.SaveInfo(d, root);
    const int expected = manager.GetCollection(d)->GetSize();
    for (auto _ : state)
        if (manager.LoadInfo(d, root) != 0) state.SkipWithError("the info stream was not read");
    if (manager.GetCollection(d)->GetSize() != expected) state.SkipWithError("the loaded collection differs");
    root->Release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadInfo)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
