// The palette window with a collection of N layers: attaching it (the tree filled with a node per
// object) and painting the tree with the layers' node open, at two sizes, so that attaching shows
// whether it grows linearly and painting whether it stays with the visible nodes.
#include <benchmark/benchmark.h>

#include "namedlayer.h"
#include "namedobjectdlg.h"
#include "nobjdwg.h"
#include "registration.h"

#include <gxwin.h>
#include <hostapp.h>

#include <string>

namespace {

// A palette in its area with a drawing's collection of n layers.
struct PaletteBench {
    explicit PaletteBench(int64_t n) {
        AfxSetResourceHandle(gx::ModuleFromAddress(reinterpret_cast<const void*>(&DestroyPaletteWindows)));
        RegisterModelExplorerKinds(&properties, &templates);
        drawing = HostDrawingNew(AppGetCurrentApp());
        collection = new CNObjDwg(drawing);
        for (int64_t k = 0; k < n; ++k)
            collection->Add(new CNamedLayer(("Layer " + std::to_string(k)).c_str(), 0, 1));
        area = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 280, 520, nullptr, nullptr, nullptr,
                               nullptr);
        palette = CNamedObjectDlg::CreateGeneralPalette(CWnd::FromHandle(area));
        palette->MoveWindow(0, 0, 280, 520, TRUE);
        ShowWindow(palette->m_hWnd, SW_SHOW);
        gx::PumpMessages();
    }
    ~PaletteBench() {
        palette->SetCollection(nullptr);
        DestroyPaletteWindows();
        DestroyWindow(area);
        delete collection;
        HostDrawingClose(&drawing);
        UnregisterModelExplorerKinds(&properties, &templates);
    }

    CPropertiesInfo properties;
    CNamedObjectsArray templates{1};
    DrawingStruct* drawing = nullptr;
    CNObjDwg* collection = nullptr;
    HWND area = nullptr;
    CNamedObjectDlg* palette = nullptr;
};

void AttachCollection(benchmark::State& state) {
    PaletteBench bench(state.range(0));
    for (auto _ : state) {
        bench.palette->SetCollection(bench.collection);
        state.PauseTiming();
        bench.palette->SetCollection(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AttachCollection)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void PaintTree(benchmark::State& state) {
    PaletteBench bench(state.range(0));
    bench.palette->SetCollection(bench.collection);
    CNObjTreeCtrl* tree = bench.palette->m_pTree;
    if (HTREEITEM layers = tree->FindTreeItem(0x10000)) tree->Expand(layers, TVE_EXPAND);
    for (auto _ : state) {
        tree->Invalidate(TRUE);
        tree->UpdateWindow();
    }
}
BENCHMARK(PaintTree)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
