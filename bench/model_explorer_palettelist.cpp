// The palette's list: filled for the layers' node of a collection of N layers (a row per layer, only
// the rows in view painted), following a drawing's selection of 10^4 graphics over 10^5 rows, and
// selecting the graphics of 10^3 rows among N graphics, so that each shows whether it grows linearly.
#include <benchmark/benchmark.h>

#include "auxnames.h"
#include "namedcategory.h"
#include "namedlayer.h"
#include "namedobjectdlg.h"
#include "nobjdwg.h"
#include "registration.h"

#include <gxwin.h>
#include <hostapp.h>

#include <string>
#include <vector>

namespace {

// A palette in its area showing the layers' node of a drawing whose collection holds n layers.
struct ListBench {
    explicit ListBench(int64_t n) {
        AfxSetResourceHandle(gx::ModuleFromAddress(reinterpret_cast<const void*>(&DestroyPaletteWindows)));
        RegisterModelExplorerKinds(&properties, &templates);
        HostSetDbCallLog(false);
        drawing = HostDrawingNew(AppGetCurrentApp());
        AppRecSetActiveDrawing(AppGetCurrentApp(), drawing);
        for (int64_t k = 0; k < n; ++k)
            layers.push_back(LayerNew(drawing, ("Layer " + std::to_string(k)).c_str(), 1, 0, 0, 0, 1, 0, 0.0, 0, -1));
        collection = new CNObjDwg(drawing);
        collection->ReloadAll(0x1);
        area = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 280, 520, nullptr, nullptr, nullptr,
                               nullptr);
        palette = CNamedObjectDlg::CreateGeneralPalette(CWnd::FromHandle(area));
        palette->MoveWindow(0, 0, 280, 520, TRUE);
        ShowWindow(palette->m_hWnd, SW_SHOW);
        palette->SetCollection(collection);
        gx::PumpMessages();
        node = palette->m_pTree->FindTreeItem(0x10000);
    }
    ~ListBench() {
        palette->SetCollection(nullptr);
        DestroyPaletteWindows();
        DestroyWindow(area);
        delete collection;
        AppRecSetActiveDrawing(AppGetCurrentApp(), nullptr);
        HostDrawingClose(&drawing);
        UnregisterModelExplorerKinds(&properties, &templates);
        HostSetDbCallLog(true);
    }

    CPropertiesInfo properties;
    CNamedObjectsArray templates{1};
    DrawingStruct* drawing = nullptr;
    std::vector<TableEntry> layers;
    CNObjDwg* collection = nullptr;
    HWND area = nullptr;
    CNamedObjectDlg* palette = nullptr;
    HTREEITEM node = nullptr;
};

// The list filled for the layers' node and painted once.
void FillListForKind(benchmark::State& state) {
    ListBench bench(state.range(0));
    CNObjListCtrl* list = bench.palette->m_pList;
    for (auto _ : state) {
        bench.palette->FillListForTreeItem(bench.node);
        list->Invalidate(TRUE);
        list->UpdateWindow();
        state.PauseTiming();
        list->ClearAll();
        state.ResumeTiming();
    }
    if (list->GetItemCount() != 0) state.SkipWithError("the list was not emptied");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FillListForKind)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// 10^4 selected graphics, ten on each of the first 10^3 layers, over a row per layer.
void SyncListSelection(benchmark::State& state) {
    ListBench bench(state.range(0));
    bench.palette->FillListForTreeItem(bench.node);
    GraphicStruct* root = DrawingGetModelRoot(bench.drawing);
    for (int k = 0; k < 10'000; ++k) {
        GraphicStruct* g = GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        GraphicSetLayer(g, bench.layers[size_t(k % 1000)]);
        GraphicSetSelected(g, 1);
    }
    CNObjListCtrl* list = bench.palette->m_pList;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.palette->SyncListSelection());
    if (list->GetSelectedCount() != 1000) state.SkipWithError("not one selected row per selected layer");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SyncListSelection)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Select By over n graphics with 10^3 selected rows: 500 layers and 500 categories chosen among
// 10^3 of each, each graphic on a layer and in a category (the rows' answers are those of asking
// each object; the tests check that).
void SelectGraphicsByObjects(benchmark::State& state) {
    constexpr int kRows = 1000;
    ListBench bench(kRows);
    std::vector<CNamedObject*> categories;
    for (int k = 0; k < kRows; ++k) {
        // Attached before the graphics exist, so making them reads no graphic.
        auto* category = new CNamedCategory(("Category " + std::to_string(k)).c_str(), 0, NOBJ_KIND_CATEGORY);
        category->Attach(bench.drawing, 0);
        bench.collection->Add(category);
        categories.push_back(category);
    }
    GraphicStruct* root = DrawingGetModelRoot(bench.drawing);
    // The chosen rows: the first half of the layers, the second half of the categories.
    const auto chosenLayer = [](int64_t index) { return index < kRows / 2; };
    const auto chosenCategory = [](int64_t index) { return index >= kRows / 2; };
    int64_t expected = 0;
    for (int64_t k = 0; k < state.range(0); ++k) {
        GraphicStruct* g = GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        GraphicSetLayer(g, bench.layers[size_t(k % kRows)]);
        AddGraphicCategory(g, ("Category " + std::to_string((k * 7) % kRows)).c_str());
        expected += chosenLayer(k % kRows) || chosenCategory((k * 7) % kRows);
    }
    std::vector<CNamedObject*> layerRows;
    for (int k = 0; k < kRows; ++k)
        layerRows.push_back(bench.collection->FindByName(1, ("Layer " + std::to_string(k)).c_str()));
    CNObjListCtrl* list = bench.palette->m_pList;
    list->ClearAll();
    int first = 1;
    for (const auto* rows : {&layerRows, &categories})
        for (CNamedObject* object : *rows)
            first = list->AddNObject(object, first, 0);
    for (int k = 0; k < kRows; ++k) {
        const auto choose = [&](CNamedObject* object) {
            list->SetItemState(list->FindListItem(object), LVIS_SELECTED, LVIS_SELECTED);
        };
        if (chosenLayer(k)) choose(layerRows[size_t(k)]);
        if (chosenCategory(k)) choose(categories[size_t(k)]);
    }
    if (list->GetSelectedCount() != kRows) state.SkipWithError("not 10^3 selected rows");
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.palette->SelectGraphicsByObjects(0, 0));
    int64_t selected = 0;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos, 0, GRAPHIC_CHILD_SELECTED); g;
         g = GraphicNext(root, &pos, 0, GRAPHIC_CHILD_SELECTED))
        ++selected;
    if (selected != expected) state.SkipWithError("not the graphics of the chosen layers and categories");
    list->ClearAll();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SelectGraphicsByObjects)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
