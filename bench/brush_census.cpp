// The brush editor's census: one walk over every graphic of a drawing counting the brush styles in
// use (as Delete runs it), and the same walk redrawing the graphics of one style (as a commit with
// "Update views" runs it). Drawings of 10^4 to 10^6 graphics, half of them with a brush style.
#include <benchmark/benchmark.h>

#include "brush/stylecensus.h"

#include <coredb/drawings.h>
#include <coredb/styles.h>
#include <hostapp.h>
#include <hosttools.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

AppStruct* App() {
    static AppStruct* app = [] {
        HostSetDbCallLog(false);
        return AppGetCurrentApp();
    }();
    return app;
}

// n closed triangles; every second one filled with one of 50 hatch styles.
struct Drawing {
    DrawingStruct* drawing = HostDrawingNew(App());
    std::vector<LONG> styles;
    explicit Drawing(int64_t n) {
        TableStruct* table = BrushStyleGetHandle(drawing);
        for (int i = 0; i < 50; ++i) {
            const LONG id = BrushStyleNew(table, ("Style" + std::to_string(i)).c_str(), BRUSH_KIND_HATCH);
            BrushStyleAddPattern(table, id, BrushPatternNew(0.0, 0, 0, 0, 1, 0, nullptr));
            styles.push_back(id);
        }
        GraphicStruct* model = DrawingGetModelRoot(drawing);
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* g = GraphicNewEx(drawing, 0, GRAPHIC_KIND_PLAIN);
            const double x = double(k % 1000), y = double(k / 1000);
            for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {0.0, 0.5}}) {
                VertexStruct* v = VertexNewEx(x + dx, y + dy, 0.0);
                GraphicVertexAdd(g, v);
                VertexDispose(&v);
            }
            GraphicRecSetClosed(g, GRAPHIC_CLOSED);
            if (k % 2 == 0) GraphicSetBrushStyle(g, styles[size_t(k / 2) % styles.size()]);
            GraphicAdd(model, g);
        }
    }
    ~Drawing() { HostDrawingClose(&drawing); }
};

void BM_CensusCount(benchmark::State& state) {
    Drawing d(state.range(0));
    std::vector<LONG> uses(kStyleUseSlots);
    std::map<LONG, LONG> outside;
    StyleUseCensus census;
    census.uses = uses.data();
    census.outside = &outside;
    for (auto _ : state) {
        RunStyleUseCensus(d.drawing, census);
        benchmark::DoNotOptimize(uses[size_t(d.styles[0])]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CensusCount)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

// The walk that redraws the graphics of one style into an off-screen view (1 in 100 graphics).
void BM_CensusRedraw(benchmark::State& state) {
    Drawing d(state.range(0));
    HostOpenViewWindow(d.drawing, 400, 300);
    std::vector<LONG> uses(kStyleUseSlots);
    StyleUseCensus census;
    census.uses = uses.data();
    census.redraw = 1;
    census.filter = d.styles[0];
    census.viewport = DrawingGetActiveViewport(d.drawing);
    for (auto _ : state) {
        RunStyleUseCensus(d.drawing, census);
        HostClearGraphicDrawCalls();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    HostCloseViewWindows();
}
BENCHMARK(BM_CensusRedraw)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
