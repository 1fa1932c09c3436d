// An undo record of many deletions: UndoRecord.DeleteGraphics of every graphic of a drawing of N lines,
// with the record's Close, and the Drawing's Undo of that step, each at two sizes so that a walk that
// is not linear shows. GxAutomation is loaded from the module folder as the host loads it.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

#include <cstdint>
#include <memory>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_undo");
    Drawings* drawings = nullptr;
    Session() {
        if (FAILED(app->get_Drawings(&drawings))) AutomationBenchFail("no Drawings");
    }
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A new drawing of n lines in its model space, closed without saving at the end.
struct Drawing {
    IDrawing* object = nullptr;
    Graphics* graphics = nullptr;
    explicit Drawing(int64_t n) {
        VARIANT none;
        VariantInit(&none);
        if (FAILED(S().drawings->Add(&none, &object))) AutomationBenchFail("no new drawing");
        LONG handle = 0;
        object->get__Handle(&handle);
        auto* d = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        GraphicStruct* root = DrawingGetModelRoot(d);
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            VertexStruct* a = VertexNewEx(double(k), 0, 0);
            VertexStruct* b = VertexNewEx(double(k), 1, 0);
            GraphicVertexAdd(g, a);
            GraphicVertexAdd(g, b);
            VertexDispose(&a);
            VertexDispose(&b);
            GraphicAdd(root, g);
        }
        if (FAILED(object->get_Graphics(&graphics))) AutomationBenchFail("no Graphics");
    }
    ~Drawing() {
        graphics->Release();
        VARIANT save, none;
        VariantInit(&save);
        VariantInit(&none);
        save.vt = VT_BOOL;
        save.boolVal = VARIANT_FALSE;
        object->Close(&save, &none, &none);
        object->Release();
    }
    // One record deleting every graphic, closed.
    void DeleteAll() {
        UndoRecord* record = nullptr;
        if (FAILED(object->AddUndoRecord(nullptr, &record)) || !record) AutomationBenchFail("no UndoRecord");
        VARIANT flags;
        VariantInit(&flags);
        flags.vt = VT_ERROR;
        flags.scode = DISP_E_PARAMNOTFOUND;
        if (record->DeleteGraphics(graphics, &flags) != S_OK) AutomationBenchFail("DeleteGraphics failed");
        record->Close();
        record->Release();
    }
    LONG Count() {
        LONG n = 0;
        graphics->get_Count(&n);
        return n;
    }
};

// The drawing of the iteration before is checked and closed while the timing is paused.
void DeleteGraphicsRecord(benchmark::State& state) {
    std::unique_ptr<Drawing> drawing;
    for (auto _ : state) {
        state.PauseTiming();
        if (drawing && drawing->Count() != 0) AutomationBenchFail("graphics left");
        drawing = std::make_unique<Drawing>(state.range(0));
        state.ResumeTiming();
        drawing->DeleteAll();
    }
    drawing.reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DeleteGraphicsRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void UndoDeleteGraphics(benchmark::State& state) {
    std::unique_ptr<Drawing> drawing;
    ZEMO_BOOL done = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (drawing && (done != 1 || drawing->Count() != state.range(0)))
            AutomationBenchFail("the step was not undone");
        drawing = std::make_unique<Drawing>(state.range(0));
        drawing->DeleteAll();
        VARIANT once;
        VariantInit(&once);
        once.vt = VT_I4;
        once.lVal = 1;
        state.ResumeTiming();
        drawing->object->Undo(&once, &done);
    }
    drawing.reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UndoDeleteGraphics)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
