// Graphic objects over host graphics and Matrix calls by name: binding N graphics of a drawing to
// their objects twice (made, then found through the graphic), deleting and restoring N wrapped
// graphics with the object found again through the registry, Matrix.GetEntry through IDispatch, and
// building a drawing of N lines with and without asking each line its ID (IDs are handed out on
// first request, so the build itself does no ID work). GxAutomation is loaded from the module folder.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

#include <vector>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_graphics");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A drawing with n lines in its model space.
struct Lines {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    std::vector<GraphicStruct*> lines;
    explicit Lines(int64_t n) {
        GraphicStruct* root = DrawingGetModelRoot(drawing);
        lines.reserve(size_t(n));
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            VertexStruct* a = VertexNewEx(double(k), 0, 0);
            VertexStruct* b = VertexNewEx(double(k), 1, 0);
            GraphicVertexAdd(g, a);
            GraphicVertexAdd(g, b);
            VertexDispose(&a);
            VertexDispose(&b);
            GraphicAdd(root, g);
            lines.push_back(g);
        }
    }
    ~Lines() { HostDrawingClose(&drawing); }
};

void BindTwice(benchmark::State& state) {
    IApplication* app = S().app;
    for (auto _ : state) {
        state.PauseTiming();
        Lines lines(state.range(0));
        std::vector<IGraphic*> objects(lines.lines.size());
        state.ResumeTiming();
        for (int pass = 0; pass < 2; ++pass)
            for (size_t k = 0; k < lines.lines.size(); ++k) {
                IGraphic* g = nullptr;
                app->_GDispatch(HostHandleToI4(lines.lines[k]), nullptr, &g, nullptr);
                if (pass == 0) objects[k] = g; // kept, so that the second pass finds it
                else g->Release();
            }
        state.PauseTiming();
        for (IGraphic* g : objects)
            g->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BindTwice)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void DeleteAndRestore(benchmark::State& state) {
    IApplication* app = S().app;
    for (auto _ : state) {
        state.PauseTiming();
        Lines lines(state.range(0));
        std::vector<IGraphic*> objects(lines.lines.size());
        for (size_t k = 0; k < lines.lines.size(); ++k)
            app->_GDispatch(HostHandleToI4(lines.lines[k]), nullptr, &objects[k], nullptr);
        state.ResumeTiming();
        for (GraphicStruct* g : lines.lines)
            GraphicSetNormal(g, 0); // each object enters the registry
        for (GraphicStruct* g : lines.lines) {
            GraphicSetNormal(g, 1);
            IGraphic* again = nullptr; // found again through the registry
            app->_GDispatch(HostHandleToI4(g), nullptr, &again, nullptr);
            again->Release();
        }
        state.PauseTiming();
        for (IGraphic* g : objects)
            g->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DeleteAndRestore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void MatrixGetEntryByName(benchmark::State& state) {
    S();
    // A Matrix from the module's class object, as a client's CreateObject makes one.
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(GX_MODULE_DIR "/GxAutomation.so"), "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    IDispatch* matrix = nullptr;
    if (!get || FAILED(get(CLSID_XMatrix, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&matrix))))
        AutomationBenchFail("no Matrix");
    factory->Release();
    const DISPID id = DispatchId(matrix, u"GetEntry");
    VARIANT args[2];
    for (VARIANT& a : args) {
        VariantInit(&a);
        a.vt = VT_I4;
        a.lVal = 1;
    }
    DISPPARAMS params{args, nullptr, 2, 0};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        matrix->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.dblVal);
    }
    matrix->Release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MatrixGetEntryByName);

void BuildLines(benchmark::State& state) {
    for (auto _ : state) {
        Lines lines(state.range(0));
        if (state.range(1)) {
            for (GraphicStruct* g : lines.lines)
                benchmark::DoNotOptimize(GraphicGetID(g));
        }
        state.PauseTiming();
        lines.lines.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BuildLines)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

} // namespace
