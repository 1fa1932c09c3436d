// The palette's named layer hidden while N graphics are selected, a tenth of them on the layer: one
// walk of the selection deselects those (with a notification each), at two sizes so that work that
// is not linear shows.
#include <benchmark/benchmark.h>

#include "namedlayer.h"

#include <hostapp.h>

#include <vector>

namespace {

void HideLayerWithSelection(benchmark::State& state) {
    DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
    const TableEntry walls = LayerNew(d, "Walls", 1, 0, 0, 0, 1, 0, 0.0, 0, -1);
    GraphicStruct* root = DrawingGetModelRoot(d);
    std::vector<GraphicStruct*> graphics;
    graphics.reserve(size_t(state.range(0)));
    for (int64_t k = 0; k < state.range(0); ++k) {
        GraphicStruct* g = GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        GraphicSetLayer(g, k % 10 == 0 ? walls : 1);
        graphics.push_back(g);
    }
    CNamedLayer layer("", 0, 0);
    layer.Attach(d, DWORD(walls));
    VARIANT hidden, shown;
    VariantInit(&hidden);
    hidden.vt = VT_I4;
    hidden.lVal = 0;
    shown = hidden;
    shown.lVal = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (GraphicStruct* g : graphics)
            GraphicSetSelected(g, 1);
        state.ResumeTiming();
        layer.SetPropValue(NOBJ_PROP_VISIBLE, hidden);
        state.PauseTiming();
        layer.SetPropValue(NOBJ_PROP_VISIBLE, shown);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    HostDrawingClose(&d);
}
BENCHMARK(HideLayerWithSelection)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
