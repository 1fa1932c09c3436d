// The draggers' library on its hot paths: the availability test over N graphics of the active space
// (the first question walks them all, a repeat before the drawing changes answers from the request),
// and drag events of the test module's point tool: the position (EDDSaveUnfilteredMousePos,
// EDDSaveLastMousePos) and EDDdrag, straight through the exports, and through the host's runner with
// TestTools.so loaded as the host loads tool libraries (the runner writes its log line per call);
// IsPlainGraphic over 10^4 and 10^5 graphics.
#include <benchmark/benchmark.h>

#include "draggers/edbasedragger.h"
#include "draggers/exports.h"
#include "draggers/graphicqueries.h"

#include <coredb/redraw.h>
#include <coredb/views.h>
#include <hostapp.h>
#include <hosttools.h>

#include <vector>

namespace {

struct Session {
    Session() {
        HostSetDbCallLog(false);
        app = AppGetCurrentApp();
    }
    AppStruct* app = nullptr;
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A drawing whose model space holds n arcs, and the test module's bare tool attached to it.
struct Arcs {
    DrawingStruct* drawing = HostDrawingNew(S().app);
    EDBaseDragger* tool = EDDCDragger(1000, 1002, nullptr);
    ToolRegenMethodEntry any;
    ToolAvailabilityRequest request;
    explicit Arcs(int64_t n) {
        GraphicStruct* model = DrawingGetModelRoot(drawing);
        for (int64_t k = 0; k < n; ++k)
            GraphicAdd(model, GraphicNewEx(drawing, 0, GRAPHIC_KIND_ARC));
        EDDreset(tool, drawing);
        request.spaceMask = 2;
        request.kindMask = 0x2;
        request.requiredCount = LONG(n); // every graphic is looked at
        request.regenMethods = &any;
    }
    ~Arcs() {
        EDDDDragger(tool, 0);
        HostDrawingClose(&drawing);
    }
};

void BM_MyCanYouFirst(benchmark::State& state) {
    Arcs arcs(state.range(0));
    for (auto _ : state) {
        arcs.request.changeCounter = -1; // a question after a change of the drawing
        benchmark::DoNotOptimize(EDDMyCanYou(arcs.tool, 0, &arcs.request));
    }
    if (EDDMyCanYou(arcs.tool, 0, &arcs.request) != 1) state.SkipWithError("the arcs do not answer");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MyCanYouFirst)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MyCanYouRepeat(benchmark::State& state) {
    Arcs arcs(state.range(0));
    EDDMyCanYou(arcs.tool, 0, &arcs.request);
    for (auto _ : state)
        benchmark::DoNotOptimize(EDDMyCanYou(arcs.tool, 0, &arcs.request));
}
BENCHMARK(BM_MyCanYouRepeat)->Arg(10000)->Arg(100000);

// 10^6 drag events of the point tool: the vertex of kind 243 the runner fills, the two positions and
// the drag (the tool follows the pointer and marks its fields for reading).
void BM_DragEvents(benchmark::State& state) {
    DrawingStruct* drawing = HostDrawingNew(S().app);
    ViewportStruct* settings = ViewportNewEx();
    HostDrawingSetActiveViewport(drawing, settings);
    ViewportDispose(&settings);
    EDBaseDragger* tool = EDDCDragger(1000, 1000, nullptr);
    EDDyourfirstIDis(tool, 1);
    EDDreset(tool, drawing);
    VertexStruct v;
    double x = 0;
    for (auto _ : state) {
        VertexSet(&v, x, x * 0.5, 0);
        VertexSetFlags(&v, 243);
        EDDSaveUnfilteredMousePos(tool, &v);
        EDDSaveLastMousePos(tool, &v, nullptr);
        benchmark::DoNotOptimize(EDDdrag(tool, &v, 0));
        x += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
    EDDDDragger(tool, 0);
    HostDrawingClose(&drawing);
}
BENCHMARK(BM_DragEvents)->Iterations(1000000);

// The same 10^6 drag events through the host's runner, the tool running from the loaded module.
void BM_DragEventsRunner(benchmark::State& state) {
    auto loaded = HostToolLibrary::Load(TESTTOOLS_MODULE, S().app);
    if (!loaded.library) {
        state.SkipWithError(loaded.message.c_str());
        return;
    }
    DrawingStruct* drawing = HostDrawingNew(S().app);
    ViewportStruct* settings = ViewportNewEx();
    HostDrawingSetActiveViewport(drawing, settings);
    ViewportDispose(&settings);
    HostToolRunner& runner = HostToolRunner::Instance();
    runner.SetLogSink(nullptr);
    if (!runner.Start(*loaded.library, 0, drawing)) state.SkipWithError("the point tool did not start");
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(runner.Point(x, x * 0.5, 0, false));
        x += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
    runner.EndAll();
    HostDrawingClose(&drawing);
}
BENCHMARK(BM_DragEventsRunner)->Iterations(1000000);

// 10^4 drag events of the line tool with the linear dimension of its length shown in a view of 800 x
// 600 pixels: each moves the rubber line and the dimension, which is erased, set up again (a
// regeneration, its arrow ends and markers) and drawn again, exclusive-or.
void BM_LineDragWithDimension(benchmark::State& state) {
    DrawingStruct* drawing = HostDrawingNew(S().app);
    ViewportStruct* settings = ViewportNewEx();
    HostDrawingSetActiveViewport(drawing, settings);
    ViewportDispose(&settings);
    ViewportStruct* viewport = DrawingGetActiveViewport(drawing);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 800, 600);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT rect{0, 0, 800, 600};
    ViewportSetRect(viewport, &rect);
    ViewportSetExtentsEx(viewport, -40, -30, 0, 40, 30, 0, VIEWPORT_EXTENTS_MODEL);
    ViewportSetGDIStuff(viewport, nullptr, dc, MM_TEXT);
    EDBaseDragger* tool = EDDCDragger(1000, 1004, nullptr); // "Test|Line"
    EDDyourfirstIDis(tool, 1);
    EDDreset(tool, drawing);
    VertexStruct v;
    VertexSet(&v, 0, 0, 0);
    EDDnextpoint(tool, &v, 0);
    double x = 1;
    for (auto _ : state) {
        VertexSet(&v, x, x * 0.5, 0);
        benchmark::DoNotOptimize(EDDdrag(tool, &v, 0));
        x += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
    EDDDDragger(tool, 0);
    HostDrawingClose(&drawing);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
BENCHMARK(BM_LineDragWithDimension)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- IsPlainGraphic over a drawing's graphics ------------------------------------------------------
namespace plain {

// 10^5 graphics of the model space, a mix of what tools meet: lines on a layer, arcs, groups and
// custom graphics of a registered class (the class table answers by name).
void BM_IsPlainGraphic(benchmark::State& state) {
    DrawingStruct* drawing = HostDrawingNew(S().app);
    GraphicStruct* model = DrawingGetModelRoot(drawing);
    const LONG text = RegenMethodFromName(S().app, "KVW40TEXT");
    std::vector<GraphicStruct*> graphics;
    for (int64_t k = 0; k < state.range(0); ++k) {
        static const BYTE kinds[4] = {GRAPHIC_KIND_PLAIN, GRAPHIC_KIND_ARC, GRAPHIC_KIND_CUSTOM, GRAPHIC_KIND_CUSTOM};
        GraphicStruct* g = GraphicNewEx(drawing, 0, kinds[k % 4]);
        if (k % 4 == 3) GraphicSetRegenMethod(g, text);
        GraphicAdd(model, g);
        graphics.push_back(g);
    }
    int64_t plainCount = 0;
    for (auto _ : state) {
        plainCount = 0;
        for (GraphicStruct* g : graphics)
            plainCount += IsPlainGraphic(g) ? 1 : 0;
        benchmark::DoNotOptimize(plainCount);
    }
    if (plainCount != state.range(0) / 2) state.SkipWithError("arcs and groups are the plain ones");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    HostDrawingClose(&drawing);
}
BENCHMARK(BM_IsPlainGraphic)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace plain
