// The pick tools' drags with the brush-style editor open: every mouse move sends a notification, and
// the hatch page answers each with the pattern applied and the preview redrawn. 10^4 and 10^5 drag
// events of the dashes tool (a dash being drawn along the pattern's angle) and of the angle tool
// (turning about its first point); the time per event should stay flat.
#include <benchmark/benchmark.h>

#include "picktools.h"
#include "resource.h"
#include "tooltable.h"

#include <brush/brusheditor.h>

#include <appapi.h>
#include <coredb/drawings.h>
#include <coredb/styles.h>
#include <draggers/exports.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>
#include <hosttools.h>

#include <afxwin.h>

#include <cmath>

namespace {

constexpr int kFirstId = 1000;

// A drawing shown in a view window, the pane open on its hatch style, the pane's pick button `pick`
// pressed (its tool is the one the benchmark drives in-process).
struct Scene {
    DrawingStruct* drawing = nullptr;
    HWND frame = nullptr;
    CEditBrushstyleDlg* pane = nullptr;
    explicit Scene(int pick) {
        HostSetDbCallLog(false);
        AppStruct* app = AppGetCurrentApp();
        drawing = HostDrawingNew(app);
        AppRecSetActiveDrawing(app, drawing);
        TableStruct* table = BrushStyleGetHandle(drawing);
        const LONG hatch = BrushStyleNew(table, "Bricks", BRUSH_KIND_HATCH);
        const double dashes[] = {0.5, -0.25};
        BrushStyleAddPattern(table, hatch, BrushPatternNew(0.5, 1, 2, 0.25, 1.5, 2, dashes));
        frame = AppGetWindow(app);
        ShowWindow(frame, SW_SHOW); // the preview paints at once, as on screen
        HostOpenViewWindow(drawing, 800, 600);
        pane = new CEditBrushstyleDlg(CWnd::FromHandle(frame), drawing, frame);
        pane->CreateFromTemplate();
        HWND list = GetDlgItem(pane->m_hWnd, IDC_BS_LIST);
        const LRESULT index = SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Bricks"));
        SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(pane->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BS_LIST, CBN_SELCHANGE), LPARAM(list));
        SendMessageA(GetDlgItem(pane->m_hatch->m_hWnd, pick), BM_CLICK, 0, 0);
        gx::PumpMessages();
        HostTakeRunToolRequests();
    }
    ~Scene() {
        pane->PrepareClose();
        delete pane;
        HostCloseViewWindows();
        HostDrawingClose(&drawing);
    }
};

void DragEvents(benchmark::State& state, int tool, int pick) {
    Scene scene(pick);
    const int64_t n = state.range(0);
    for (auto _ : state) {
        EDBaseDragger* d = EDDCDragger(kFirstId, kFirstId + tool, nullptr);
        EDDSetMainFrameWnd(d, scene.frame);
        VARIANT angle;
        VariantInit(&angle);
        angle.vt = VT_R8;
        angle.dblVal = 0.5;
        EDDSetup(d, 1, &angle);
        EDDreset(d, scene.drawing);
        VertexStruct v{};
        v.flags = TOOL_VERTEX_POSITION;
        EDDnextpoint(d, &v, 0);
        for (int64_t i = 0; i < n; ++i) {
            // Dashes: along the pattern's angle, a new length each move; angle: round the first point,
            // a new angle each move.
            const double step = double(i % 1000);
            const double t = tool == kToolPickDashes ? 1.0 + step / 100.0 : 5.0;
            const double a = tool == kToolPickDashes ? 0.5 : step / 1000.0;
            v.x = t * std::cos(a);
            v.y = t * std::sin(a);
            EDDdrag(d, &v, 0);
        }
        // The page took the last drag's values (a dash and the provisional space, or the angle).
        if (tool == kToolPickDashes && scene.pane->m_hatch->m_count != 2) state.SkipWithError("no dashes reached the page");
        EDDreset(d, nullptr);
        EDDDDragger(d, 0);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_event"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DashesDrag(benchmark::State& state) {
    DragEvents(state, kToolPickDashes, IDC_HP_PICKDASHES);
}
void BM_AngleDrag(benchmark::State& state) {
    DragEvents(state, kToolPickAngle, IDC_HP_PICKANGLE);
}

} // namespace

BENCHMARK(BM_DashesDrag)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AngleDrag)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
