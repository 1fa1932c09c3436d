// The host's notify and undo engines:
//
//   Notify/L      NotifyEngineNotify of code 31 with a drawing and a counted graphic, L listeners (0, 1,
//                 10) advised on the drawing for it: time per call
//   Undo/N        N steps of one transform each (a notify record around a change notify and the
//                 transform), all undone: steps per second, flat as N grows (redone outside the timing)
#include <appapi.h>
#include <hostapp.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

int CountCall(int, void* sinkRecord, int, DbNotifyRecord*, int) {
    ++*static_cast<long*>(sinkRecord);
    return 0;
}

// A fresh application with one drawing holding one polyline; the call log off.
struct BenchDrawing {
    BenchDrawing() {
        HostResetApplication();
        HostSetDbCallLog(false);
        drawing = HostDrawingNew(AppGetCurrentApp());
        graphic = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        VertexStruct* v = VertexNewEx(1, 2, 0);
        GraphicVertexAdd(graphic, v);
        VertexDispose(&v);
        GraphicAdd(DrawingGetModelRoot(drawing), graphic);
    }
    ~BenchDrawing() {
        HostDrawingClose(&drawing);
        HostSetDbCallLog(true);
    }
    DrawingStruct* drawing = nullptr;
    GraphicStruct* graphic = nullptr;
};

void Notify(benchmark::State& state) {
    BenchDrawing b;
    long heard = 0;
    std::vector<int> cookies;
    for (int64_t i = 0; i < state.range(0); ++i)
        cookies.push_back(NotifyEngineAdviseDbNotify(b.drawing, CountCall, &heard, 1, 31));
    CDbnfGraphicVariant drawing(b.drawing);
    CDbnfGraphicVariant graphic(b.graphic);
    for (auto _ : state)
        benchmark::DoNotOptimize(NotifyEngineNotify(nullptr, __FILE__, __LINE__, 31, 1, 2, &drawing, &graphic));
    for (int cookie : cookies)
        NotifyEngineUnadviseDbNotify(b.drawing, cookie, nullptr, 0);
    state.SetItemsProcessed(state.iterations());
    state.counters["heard"] = double(heard);
}
BENCHMARK(Notify)->Arg(0)->Arg(1)->Arg(10);

void Undo(benchmark::State& state) {
    BenchDrawing b;
    const int64_t n = state.range(0);
    MatrixStruct* m = MatrixNewEx();
    MatrixSetElement(m, 3, 0, 1.0);
    for (int64_t i = 0; i < n; ++i) {
        kvNotifyEngineStartNotifyRecord(b.drawing, nullptr, 0);
        kvNotifyEngineAddGraphicChangeNotify(b.drawing, b.graphic, m, nullptr, 0);
        GraphicTransform(b.graphic, m);
        kvNotifyEngineEndNotifyRecord(b.drawing);
    }
    MatrixDispose(&m);
    if (UndoEngineGetStepCount(b.drawing, 0) != n) state.SkipWithError("steps not recorded");
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i)
            UndoEngineUndo(b.drawing);
        state.PauseTiming();
        for (int64_t i = 0; i < n; ++i)
            UndoEngineRedo(b.drawing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Undo)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace
