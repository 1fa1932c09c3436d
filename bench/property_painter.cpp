// The Format Painter on drawings of N short lines in a grid shown in a view window: one pick (the walk
// over the drawing's graphics, smallest distance wins) and one paint (copy of the target, the marks of
// both graphics, the transfer, and the undo step with its notices) of a held source onto a target.
#include <benchmark/benchmark.h>

#include "propertypainter.h"
#include "tooltable.h"

#include <coredb/drawings.h>
#include <coredb/notify.h>
#include <coredb/properties.h>
#include <coredb/propertyextras.h>
#include <draggers/exports.h>
#include <hostapp.h>
#include <hosttools.h>

#include <cmath>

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

// n lines of length 0.5 on a square grid of spacing 1, the painter attached, the first line held as
// the source.
struct Grid {
    DrawingStruct* drawing = HostDrawingNew(S().app);
    PropertyPainterDragger* painter = nullptr;
    int side = 0;
    explicit Grid(int64_t n) {
        side = int(std::ceil(std::sqrt(double(n))));
        GraphicStruct* model = DrawingGetModelRoot(drawing);
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* line = GraphicNewEx(drawing, 0, GRAPHIC_KIND_PLAIN);
            const double x = double(k % side), y = double(k / side);
            for (double dx : {0.0, 0.5}) {
                VertexStruct* v = VertexNewEx(x + dx, y, 0.0);
                GraphicVertexAdd(line, v);
                VertexDispose(&v);
            }
            GraphicSetPenColor(line, LONG(k % 7));
            GraphicAdd(model, line);
        }
        AppRecSetActiveDrawing(S().app, drawing);
        HostOpenViewWindow(drawing, 800, 600);
        painter = static_cast<PropertyPainterDragger*>(EDDCDragger(1000, 1000 + kToolPainter, nullptr));
        EDDreset(painter, drawing);
        painter->m_usePalette = 0;
        painter->OnPick(0.25, 0.0, 0.0);
    }
    ~Grid() {
        EDDDDragger(painter, 0);
        HostCloseViewWindows();
        HostDrawingClose(&drawing);
    }
};

void BM_PainterPick(benchmark::State& state) {
    Grid grid(state.range(0));
    const double y = double(grid.side / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.painter->PickGraphic(1.25, y, 0.0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PainterPick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PainterPaint(benchmark::State& state) {
    Grid grid(state.range(0));
    GraphicStruct* model = DrawingGetModelRoot(grid.drawing);
    HostPosition pos = 0;
    GraphicFirst(model, &pos);
    GraphicStruct* target = GraphicNext(model, &pos);
    for (auto _ : state) {
        // The painted copy is the next target; the replaced ones stay for undo.
        grid.painter->PaintTarget(target);
        GraphicStruct* painted = target;
        HostPosition at = 0;
        for (GraphicStruct* g = GraphicFirst(model, &at); g; g = GraphicNext(model, &at))
            if (g != grid.painter->Source()) {
                painted = g;
                break;
            }
        target = painted;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PainterPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
