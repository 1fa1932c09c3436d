// A View's picks over a drawing of N short polylines in a grid, through GxAutomation loaded from the
// module folder: a point pick (one walk of the drawing within the aperture) and a rectangle pick of a
// small box holding two of them (one pass over the top-level graphics).
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <coredb/redraw.h>
#include <oleauto.h>

#include <cmath>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_picks");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// n polylines of one unit each on a square grid, and the View of the drawing's active viewport.
struct Grid {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    View* view = nullptr;
    explicit Grid(int64_t n) {
        GraphicStruct* model = DrawingGetModelRoot(drawing);
        const int64_t side = int64_t(std::ceil(std::sqrt(double(n))));
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, 11, 0, 1);
            const double x = double(k % side) * 2, y = double(k / side) * 2;
            for (double dx : {0.0, 1.0}) {
                VertexStruct* v = VertexNewEx(x + dx, y, 0);
                GraphicVertexAdd(g, v);
                VertexDispose(&v);
            }
            GraphicAdd(model, g);
        }
        ViewportStruct* settings = ViewportNewEx();
        ViewportSetExtentsEx(settings, 0, 0, 0, double(side) * 2, double(side) * 2, 0, VIEWPORT_EXTENTS_MODEL);
        HostDrawingSetActiveViewport(drawing, settings);
        ViewportDispose(&settings);
        IGraphic* root = nullptr;
        IDrawing* object = nullptr;
        if (FAILED(S().app->_GDispatch(HostHandleToI4(model), nullptr, &root, nullptr)) || !root ||
            FAILED(root->get_Drawing(&object)) || !object || FAILED(object->get_ActiveView(&view)) || !view)
            AutomationBenchFail("no View");
        object->Release();
        root->Release();
    }
    ~Grid() {
        view->Release();
        HostDrawingClose(&drawing);
    }
};

VARIANT Missing() {
    VARIANT v;
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

void PickPoint(benchmark::State& state) {
    Grid grid(state.range(0));
    VARIANT aperture;
    aperture.vt = VT_R8;
    aperture.dblVal = 0.25;
    VARIANT m = Missing();
    for (auto _ : state) {
        PickResult* result = nullptr;
        LONG count = 0;
        if (FAILED(grid.view->PickPoint(10.5, 10.1, &aperture, &m, &m, &m, &m, &m, &m, &result)) || !result ||
            FAILED(result->get_Count(&count)) || count != 1)
            state.SkipWithError("wrong pick");
        if (result) result->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PickPoint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void PickRect(benchmark::State& state) {
    Grid grid(state.range(0));
    VARIANT m = Missing();
    for (auto _ : state) {
        PickResult* result = nullptr;
        LONG count = 0;
        if (FAILED(grid.view->PickRect(9.5, 9.5, 13.5, 11.5, &m, &m, &m, &m, &m, &m, &result)) || !result ||
            FAILED(result->get_Count(&count)) || count != 2)
            state.SkipWithError("wrong pick");
        if (result) result->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PickRect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
