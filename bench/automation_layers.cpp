// A layer's graphics through GxAutomation loaded from the module folder: Layer.Count, Select with
// Unselect, and an enumeration over a drawing of N graphics, every other one on the layer (each a walk
// of the root's children: linear in N).
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_layers");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A drawing of n graphics in its model space, every other one on the layer "Walls", and that layer's
// object.
struct LayerDrawing {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    IGraphic* root = nullptr;
    IDrawing* object = nullptr;
    Layer* layer = nullptr;
    explicit LayerDrawing(int64_t n) {
        const TableEntry walls = LayerNew(drawing, "Walls", 1, 0, 0, 0, 1);
        GraphicStruct* model = DrawingGetModelRoot(drawing);
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            GraphicSetLayer(g, k % 2 ? 1 : walls);
            GraphicAdd(model, g);
        }
        Layers* layers = nullptr;
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(u"Walls");
        if (FAILED(S().app->_GDispatch(HostHandleToI4(model), nullptr, &root, nullptr)) || !root ||
            FAILED(root->get_Drawing(&object)) || !object || FAILED(object->get_Layers(&layers)) ||
            FAILED(layers->get_Item(&name, &layer)) || !layer)
            AutomationBenchFail("no Layer");
        VariantClear(&name);
        layers->Release();
    }
    ~LayerDrawing() {
        layer->Release();
        object->Release();
        root->Release();
        HostDrawingClose(&drawing);
    }
};

void Count(benchmark::State& state) {
    LayerDrawing d(state.range(0));
    for (auto _ : state) {
        LONG count = 0;
        if (FAILED(d.layer->get_Count(&count)) || count != LONG((state.range(0) + 1) / 2))
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Count)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every graphic of the layer selected and unselected again, each told to the drawing's notify engine.
void SelectUnselect(benchmark::State& state) {
    LayerDrawing d(state.range(0));
    for (auto _ : state)
        if (FAILED(d.layer->Select()) || FAILED(d.layer->Unselect())) state.SkipWithError("Select failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SelectUnselect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// For Each over the layer: one Graphic object a graphic, let go as the script moves on.
void Enumerate(benchmark::State& state) {
    LayerDrawing d(state.range(0));
    for (auto _ : state) {
        IUnknown* unknown = nullptr;
        IEnumVARIANT* e = nullptr;
        if (FAILED(d.layer->get__NewEnum(&unknown)) || !unknown ||
            FAILED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)))) {
            state.SkipWithError("no enumerator");
            break;
        }
        unknown->Release();
        LONG seen = 0;
        VARIANT v;
        VariantInit(&v);
        for (ULONG fetched = 0; e->Next(1, &v, &fetched) == S_OK && fetched == 1; ++seen)
            VariantClear(&v);
        e->Release();
        if (seen != LONG((state.range(0) + 1) / 2)) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Enumerate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
