// Drawing into a drawing through GxAutomation loaded from the module folder: AddLineSingle of N lines
// called late-bound (IDispatch::Invoke, as a script calls it), AddPolys of N triangles in one call,
// Selection.Count and For Each with N graphics selected, and Drawing.SaveAs of N lines as DGN. Each
// grows linearly with N.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <appapi.h>
#include <coredb/properties.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace {

// Times bulk work on a drawing through the automation objects: adding lines one by one, adding
// triangles in one call, counting and enumerating a selection, and saving. One application object
// serves the whole process, while each benchmark builds its own host drawing and reaches its
// Graphics, IDispatch and Drawing interfaces through the handle of the model root. The two adding
// benchmarks make a new drawing per iteration with the clock stopped, so that N always starts from
// an empty one; the other two fill one drawing first and then repeat the operation on it.
struct Session {
    IApplication* app = HookedApplication("gxbench_drawinto");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A new drawing, its Drawing object and its Graphics.
struct Drawing {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    IDrawing* object = nullptr;
    Graphics* graphics = nullptr;
    IDispatch* dispatch = nullptr;
    Drawing() {
        IGraphic* root = nullptr;
        // The root's Graphic is only a way in: it hands out the Graphics and the Drawing object,
        // and is released once both are held.
        if (FAILED(S().app->_GDispatch(HostHandleToI4(DrawingGetModelRoot(drawing)), nullptr, &root, nullptr)) ||
            !root || FAILED(root->get_Graphics(&graphics)) || FAILED(root->get_Drawing(&object)) || !object ||
            FAILED(graphics->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            AutomationBenchFail("no Graphics");
        root->Release();
    }
    // The interface references go first and the host drawing is closed last, so no object is still
    // held here when its drawing goes.
    ~Drawing() {
        dispatch->Release();
        graphics->Release();
        object->Release();
        HostDrawingClose(&drawing);
    }
    // n lines drawn directly, each selected when asked.
    void Lines(int64_t n, bool selected) {
        for (int64_t i = 0; i < n; ++i) {
            IGraphic* g = nullptr;
            // Line i runs from (0, i, 0) to (50, i, 0), so no two lines coincide.
            if (FAILED(graphics->AddLineSingle(0, double(i), 0, 50, double(i), 0, &g)) || !g)
                AutomationBenchFail("AddLineSingle failed");
            LONG handle = 0;
            g->get__Handle(&handle);
            // The selected flag is set on the host graphic behind the object, found by its handle,
            // so the setup does not go through the Selection object being measured.
            if (selected) GraphicSetSelected(static_cast<GraphicStruct*>(I4ToHostHandle(handle)), 1);
            g->Release();
        }
    }
};

void AddLineSingleLateBound(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Drawing d;
            // The id is looked up before the clock starts; the timed part is the argument packing,
            // the Invoke calls and the clearing of their results.
            const DISPID id = DispatchId(d.dispatch, u"AddLineSingle");
            state.ResumeTiming();
            VARIANT args[6];
            for (int64_t i = 0; i < state.range(0); ++i) {
                // Arguments in the dispatcher's reverse order: Z1, Y1, X1, Z0, Y0, X0.
                const double values[6] = {0, double(i), 50, 0, double(i), 0};
                for (int k = 0; k < 6; ++k) {
                    args[k].vt = VT_R8;
                    args[k].dblVal = values[k];
                }
                DISPPARAMS params{args, nullptr, 6, 0};
                VARIANT result;
                VariantInit(&result);
                if (FAILED(d.dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr)))
                    state.SkipWithError("Invoke failed");
                VariantClear(&result);
            }
            // Stopped inside the inner block, so that the destructor of d, which closes a drawing
            // of N lines, runs off the clock.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddLineSingleLateBound)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void AddPolysTriangles(benchmark::State& state) {
    const int64_t n = state.range(0);
    // Nine doubles per triangle: three vertices of x, y and z. The one array serves all iterations
    // and is destroyed after the loop.
    SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, ULONG(n * 9));
    double* data = nullptr;
    SafeArrayAccessData(a, reinterpret_cast<void**>(&data));
    for (int64_t i = 0; i < n * 3; ++i) {
        // Vertex i fills elements 3i to 3i + 2; vertex 4, the second of triangle 1, puts 1, 1, 0
        // into elements 12 to 14.
        data[3 * i] = double(i % 3);
        data[3 * i + 1] = double(i / 3);
        data[3 * i + 2] = 0;
    }
    SafeArrayUnaccessData(a);
    VARIANT coords;
    coords.vt = VT_ARRAY | VT_R8;
    coords.parray = a;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Drawing d;
            state.ResumeTiming();
            GraphicSet* set = nullptr;
            if (FAILED(d.graphics->AddPolys(zemoTriangleList, &coords, &set)) || !set)
                state.SkipWithError("AddPolys failed");
            else
                set->Release();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    SafeArrayDestroy(a);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(AddPolysTriangles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SelectionCountAndForEach(benchmark::State& state) {
    Drawing d;
    d.Lines(state.range(0), true);
    Selection* selection = nullptr;
    if (FAILED(d.object->get_Selection(&selection)) || !selection) AutomationBenchFail("no Selection");
    for (auto _ : state) {
        LONG count = 0;
        selection->get_Count(&count);
        IUnknown* e = nullptr;
        selection->get__NewEnum(&e);
        IEnumVARIANT* it = nullptr;
        e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&it));
        VARIANT v;
        int64_t seen = 0;
        // Next answers S_FALSE once nothing is left, which ends the loop; each element is cleared
        // at once, as a script's loop variable would be.
        while (it->Next(1, &v, nullptr) == S_OK) {
            VariantClear(&v);
            ++seen;
        }
        it->Release();
        e->Release();
        // The enumerator, Count and N must agree, or the timing would stand for a different amount
        // of work.
        if (seen != count || count != state.range(0)) state.SkipWithError("wrong count");
    }
    selection->Release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SelectionCountAndForEach)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SaveAsDgn(benchmark::State& state) {
    Drawing d;
    d.Lines(state.range(0), false);
    const std::string path = (std::filesystem::temp_directory_path() / "gxbench_drawinto.dgn").string();
    BSTR name = SysAllocString(std::u16string(path.begin(), path.end()).c_str());
    // An error variant with DISP_E_PARAMNOTFOUND is how Automation passes an optional argument
    // that the caller left out.
    VARIANT missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    for (auto _ : state)
        if (FAILED(d.object->SaveAs(name, &missing))) state.SkipWithError("SaveAs failed");
    SysFreeString(name);
    // Each iteration saves to the same path, so there is one file to remove, after the timing.
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SaveAsDgn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
