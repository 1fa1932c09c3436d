// A Graphic's moves by name: N calls of MoveRelative through IDispatch::Invoke on one graphic of a
// drawing (each its own notify record and undo step), then the N steps undone. Both should be linear
// in N. GxAutomation is loaded from the module folder.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_edits");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A drawing with one line and its Graphic object, and the dispatch id of MoveRelative.
struct Moved {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    IGraphic* object = nullptr;
    DISPID move = 0;
    Moved() {
        for (double x : {0.0, 1.0}) {
            VertexStruct* v = VertexNewEx(x, 0, 0);
            GraphicVertexAdd(line, v);
            VertexDispose(&v);
        }
        GraphicAdd(DrawingGetModelRoot(drawing), line);
        S().app->_GDispatch(HostHandleToI4(line), nullptr, &object, nullptr);
        if (!object) AutomationBenchFail("no Graphic object");
        LPOLESTR name = const_cast<LPOLESTR>(u"MoveRelative");
        if (FAILED(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &move))) AutomationBenchFail("no MoveRelative");
        HostSetDbCallLog(false); // the tests' log of engine calls would grow with every move
    }
    ~Moved() {
        HostSetDbCallLog(true);
        object->Release();
        HostDrawingClose(&drawing);
    }
    // n moves by one unit along x, each answered a Matrix released at once.
    void MoveN(int64_t n) {
        VARIANT args[3];
        for (VARIANT& a : args) {
            VariantInit(&a);
            a.vt = VT_R8;
            a.dblVal = 0.0;
        }
        args[2].dblVal = 1.0; // X comes last in the reversed order
        DISPPARAMS params{args, nullptr, 3, 0};
        for (int64_t k = 0; k < n; ++k) {
            VARIANT result;
            VariantInit(&result);
            if (FAILED(object->Invoke(move, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr)))
                AutomationBenchFail("MoveRelative failed");
            VariantClear(&result);
        }
    }
};

void MoveRelativeByName(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Moved moved;
        state.ResumeTiming();
        moved.MoveN(state.range(0));
        state.PauseTiming();
        if (UndoEngineGetStepCount(moved.drawing, 0) != state.range(0)) AutomationBenchFail("one step per move");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MoveRelativeByName)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void UndoMoves(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Moved moved;
        moved.MoveN(state.range(0));
        state.ResumeTiming();
        while (UndoEngineUndo(moved.drawing)) {
        }
        state.PauseTiming();
        if (VertexGetX(GraphicVertexAt(moved.line, 0)) != 0.0) AutomationBenchFail("the moves were not undone");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UndoMoves)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
