// The tree view: painting a tree of 10^4 and of 10^5 items (at its top and scrolled to its middle)
// costs the same, as only the rows in view are walked; filling a tree grows linearly with its items.
#include <commctrl.h>
#include <gxwin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Measures a tree-view control inside a hidden parent window. Tree owns the windows, and its Fill
// inserts the kinds, deals the objects out among them and then expands them. BM_TreePaint fills
// one tree before its loop and paints it repeatedly into a bitmap, while BM_TreeFill times the
// filling itself and empties the tree between rounds with the clock stopped.
constexpr int kKinds = 100; // top-level items, each with its share of the children, expanded

struct Tree {
    HWND parent = nullptr;
    HWND tree = nullptr;
    std::vector<HTREEITEM> kinds;

    Tree() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "TreeViewBenchParent";
        // For later Trees the class already exists, so this call fails harmlessly and the window
        // uses the earlier registration.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "TreeViewBenchParent", "", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr,
                                 nullptr, nullptr);
        tree = CreateWindowExA(0, WC_TREEVIEWA, "",
                               WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0,
                               280, 560, parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    }
    // Destroying the parent destroys its child, the tree, as well.
    ~Tree() { DestroyWindow(parent); }

    HTREEITEM Add(const char* text, HTREEITEM under, LPARAM data) {
        TVINSERTSTRUCTA is{};
        is.hParent = under;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<char*>(text);
        is.item.lParam = data;
        return TreeView_InsertItem(tree, &is);
    }

    // Kinds with their objects: `items` in all.
    void Fill(int items) {
        // Handles from an earlier fill died with their items.
        kinds.clear();
        char text[32];
        for (int k = 0; k < kKinds; ++k) {
            std::snprintf(text, sizeof text, "Kind %d", k);
            kinds.push_back(Add(text, TVI_ROOT, LPARAM{k} << 16));
        }
        // `items` includes the kinds: 10000 gives 9900 objects, 99 under each kind. Object 250
        // goes under kind 50.
        for (int i = 0; i < items - kKinds; ++i) {
            std::snprintf(text, sizeof text, "Object %d", i);
            Add(text, kinds[static_cast<size_t>(i % kKinds)], 0);
        }
        // Comes last because an item without children cannot be expanded.
        for (HTREEITEM kind : kinds)
            TreeView_Expand(tree, kind, TVE_EXPAND);
    }
};

void BM_TreePaint(benchmark::State& state) {
    Tree t;
    t.Fill(static_cast<int>(state.range(0)));
    // Scrolls to the first child of kind 50, halfway down the tree.
    if (state.range(1)) TreeView_EnsureVisible(t.tree, TreeView_GetChild(t.tree, t.kinds[kKinds / 2]));
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 280, 560, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    for (auto _ : state)
        SendMessageA(t.tree, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // A bitmap must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    state.counters["rows"] = static_cast<double>(SendMessageA(t.tree, TVM_GETVISIBLECOUNT, 0, 0));
}
BENCHMARK(BM_TreePaint)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_TreeFill(benchmark::State& state) {
    Tree t;
    const int items = static_cast<int>(state.range(0));
    for (auto _ : state) {
        t.Fill(items);
        state.PauseTiming();
        TreeView_DeleteAllItems(t.tree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_TreeFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
