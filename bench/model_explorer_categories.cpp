// The palette's categories of graphics: collecting the graphics of one category in a drawing of N
// graphics, and adding and removing a category on a graphic that has N, at two sizes each so that
// work that is not linear shows.
#include <benchmark/benchmark.h>

#include "auxnames.h"

#include <hostapp.h>

#include <string>

namespace {

DrawingStruct* TheDrawing() {
    static DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp()); // kept for the process
    return drawing;
}

// A drawing of n graphics, every tenth of category "doors" among two others.
void CollectWithCategory(benchmark::State& state) {
    DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
    GraphicStruct* root = DrawingGetModelRoot(d);
    for (int64_t k = 0; k < state.range(0); ++k) {
        GraphicStruct* g = GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, k % 10 == 0 ? "windows|doors|walls" : "windows|walls");
    }
    CPtrArray found;
    for (auto _ : state) {
        const int count = CollectGraphicsWithCategory(d, "doors", found);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    HostDrawingClose(&d);
}
BENCHMARK(CollectWithCategory)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A graphic with n categories: the last one removed and added again.
void AddRemoveCategory(benchmark::State& state) {
    GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(TheDrawing()), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    std::string list;
    for (int64_t k = 0; k < state.range(0); ++k)
        list += (k ? "|category " : "category ") + std::to_string(k);
    GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, list.c_str());
    const std::string last = "category " + std::to_string(state.range(0) - 1);
    for (auto _ : state) {
        RemoveGraphicCategory(g, last.c_str());
        AddGraphicCategory(g, last.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    GraphicStruct* parent = GraphicRecParent(g);
    GraphicDelete(parent, g);
    GraphicDispose(&g);
}
BENCHMARK(AddRemoveCategory)->Arg(100)->Arg(1'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
