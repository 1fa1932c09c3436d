// The tree view's custom draw (the stages the parent is told, the colours it sets, painted), the
// background erase a subclass paints over before the rows, and WM_SETREDRAW holding the painting.
#include "gxwin.h"
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

namespace treeview_customdraw_test {

struct Stage {
    DWORD stage = 0;
    HTREEITEM item = nullptr;
    bool operator==(const Stage&) const = default;
};

std::vector<Stage> g_stages;
LRESULT g_prepaintAnswer = 0;
LRESULT g_itemAnswer = 0;
NMTVCUSTOMDRAW g_lastItem{}; // the item pre-paint of the item whose data is 2, as the parent saw it
WNDPROC g_treeProc = nullptr;
RECT g_band{0, 0, 0, 0}; // what the subclass's erase fills after the default erase

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
        auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
        const DWORD stage = draw->nmcd.dwDrawStage;
        g_stages.push_back({stage, reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec)});
        if (stage == CDDS_PREPAINT) return g_prepaintAnswer;
        if (stage == CDDS_ITEMPREPAINT) {
            if (draw->nmcd.lItemlParam == 2) g_lastItem = *draw;
            // Data 1: red on yellow; data 2: left as preset.
            if (draw->nmcd.lItemlParam == 1) {
                draw->clrText = RGB(200, 0, 0);
                draw->clrTextBk = RGB(255, 255, 0);
            }
            return g_itemAnswer;
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK BandTreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        const LRESULT erased = CallWindowProcA(g_treeProc, window, message, wParam, lParam);
        HBRUSH brush = CreateSolidBrush(RGB(0, 200, 200));
        FillRect(reinterpret_cast<HDC>(wParam), &g_band, brush);
        DeleteObject(brush);
        return erased;
    }
    return CallWindowProcA(g_treeProc, window, message, wParam, lParam);
}

class TreeCustomDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TreeCustomDrawParent";
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "TreeCustomDrawParent", "", WS_POPUP | WS_VISIBLE, 20, 20, 300, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
        m_tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_LINESATROOT, 0, 0,
                                 200, 160, m_parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(m_tree, nullptr);
        SendMessageA(m_tree, TVM_SETITEMHEIGHT, 16, 0);
        g_stages.clear();
        g_prepaintAnswer = g_itemAnswer = 0;
        g_lastItem = NMTVCUSTOMDRAW{};
    }
    void TearDown() override {
        DestroyWindow(m_parent);
        gx::PumpMessages();
    }
    HTREEITEM Add(const char* text, LPARAM data, HTREEITEM parent = TVI_ROOT) {
        TVINSERTSTRUCTA is{};
        is.hParent = parent;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<char*>(text);
        is.item.lParam = data;
        return TreeView_InsertItem(m_tree, &is);
    }
    void Repaint() {
        InvalidateRect(m_tree, nullptr, TRUE);
        g_stages.clear();
        gx::PumpMessages();
    }
    // The snapshot's pixels: how many of `color` lie in the rectangle, and the colour at a point.
    struct Shot {
        HBITMAP bitmap = nullptr;
        DIBSECTION ds{};
        explicit Shot(HWND window) : bitmap(gx::WindowSnapshot(window)) { gx::FlushBitmap(bitmap, &ds); }
        ~Shot() { DeleteObject(bitmap); }
        COLORREF At(int x, int y) const {
            const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                            (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
            return RGB(p[2], p[1], p[0]);
        }
        int Count(COLORREF color, RECT r) const {
            int n = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    n += At(x, y) == color;
            return n;
        }
    };

    HWND m_parent = nullptr;
    HWND m_tree = nullptr;
};

TEST_F(TreeCustomDrawTest, StagesFollowTheParentsAnswers) {
    const HTREEITEM a = Add("Alpha", 1);
    const HTREEITEM b = Add("Beta", 2);
    const Stage pre{CDDS_PREPAINT, nullptr}, post{CDDS_POSTPAINT, nullptr};
    const Stage preA{CDDS_ITEMPREPAINT, a}, preB{CDDS_ITEMPREPAINT, b};
    const Stage postA{CDDS_ITEMPOSTPAINT, a}, postB{CDDS_ITEMPOSTPAINT, b};
    struct Case {
        LRESULT prepaint, item;
        std::vector<Stage> stages;
        bool rowsPainted;
    };
    const Case cases[] = {
        {CDRF_DODEFAULT, CDRF_DODEFAULT, {pre}, true},
        {CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, {pre, preA, preB}, true},
        {CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, CDRF_NOTIFYPOSTPAINT, {pre, preA, postA, preB, postB, post}, true},
        {CDRF_NOTIFYITEMDRAW, CDRF_SKIPDEFAULT, {pre, preA, preB}, false},
        {CDRF_SKIPDEFAULT, CDRF_DODEFAULT, {pre}, false},
    };
    for (const Case& c : cases) {
        g_prepaintAnswer = c.prepaint;
        g_itemAnswer = c.item;
        Repaint();
        EXPECT_EQ(g_stages, c.stages) << c.prepaint << " " << c.item;
        // Beta's label in its default black, unless its painting was skipped.
        const Shot shot(m_tree);
        EXPECT_EQ(shot.Count(RGB(0, 0, 0), RECT{19, 16, 120, 32}) > 0, c.rowsPainted) << c.prepaint << " " << c.item;
    }
}

TEST_F(TreeCustomDrawTest, ItemColoursSetByTheParentArePainted) {
    SetWindowLongA(m_tree, GWL_STYLE, GetWindowLongA(m_tree, GWL_STYLE) | TVS_FULLROWSELECT);
    const HTREEITEM a = Add("Alpha", 1);
    const HTREEITEM child = Add("Child", 2, a);
    TreeView_Expand(m_tree, a, TVE_EXPAND);
    SetFocus(m_tree);
    TreeView_SelectItem(m_tree, child);
    g_prepaintAnswer = CDRF_NOTIFYITEMDRAW;
    Repaint();
    // The caret's item is told selected and focused, its level, data and the highlight colours preset.
    EXPECT_EQ(g_lastItem.nmcd.dwItemSpec, reinterpret_cast<DWORD_PTR>(child));
    EXPECT_EQ(g_lastItem.nmcd.uItemState, static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS));
    EXPECT_EQ(g_lastItem.iLevel, 1);
    EXPECT_EQ(g_lastItem.clrText, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(g_lastItem.clrTextBk, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(g_lastItem.nmcd.rc.top, 16);
    EXPECT_EQ(g_lastItem.nmcd.rc.bottom, 32);
    const Shot shot(m_tree);
    // Row 0: red text on yellow from its content to the right edge; the indent left of it white.
    EXPECT_GT(shot.Count(RGB(200, 0, 0), RECT{19, 0, 120, 16}), 5);
    EXPECT_EQ(shot.At(195, 8), RGB(255, 255, 0));
    EXPECT_EQ(shot.At(2, 2), RGB(255, 255, 255));
    // Row 1 as preset: the highlight, its text in the highlight text colour.
    EXPECT_EQ(shot.At(195, 24), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_GT(shot.Count(GetSysColor(COLOR_HIGHLIGHTTEXT), RECT{38, 16, 120, 32}), 5);
}

TEST_F(TreeCustomDrawTest, ASubclassPaintsOverTheEraseBeforeTheRows) {
    Add("Alpha", 0);
    Add("Beta", 0);
    Add("Gamma", 0);
    g_band = RECT{0, 16, 200, 48};
    g_treeProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BandTreeProc)));
    Repaint();
    {
        const Shot shot(m_tree);
        EXPECT_EQ(shot.At(190, 8), RGB(255, 255, 255)); // the default erase: the window colour
        EXPECT_EQ(shot.At(190, 24), RGB(0, 200, 200));  // the band stays beside Beta and Gamma
        EXPECT_EQ(shot.At(190, 40), RGB(0, 200, 200));
        EXPECT_GT(shot.Count(RGB(0, 0, 0), RECT{19, 16, 120, 32}), 5); // Beta's text over the band
    }
    // An update that asks for no erase leaves the background as it was.
    g_band = RECT{0, 0, 0, 0};
    InvalidateRect(m_tree, nullptr, FALSE);
    gx::PumpMessages();
    {
        const Shot shot(m_tree);
        EXPECT_EQ(shot.At(190, 24), RGB(0, 200, 200));
    }
    SetWindowLongPtrA(m_tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_treeProc));
}

TEST_F(TreeCustomDrawTest, SetRedrawHoldsPaintingAndTheScrollBarUntilItComesOn) {
    gx::PumpMessages();
    SendMessageA(m_tree, WM_SETREDRAW, FALSE, 0);
    for (int k = 0; k < 30; ++k)
        Add("Row", 0);
    g_stages.clear();
    gx::PumpMessages();
    EXPECT_TRUE(g_stages.empty()); // no paint
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(m_tree, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 0);
    {
        const Shot shot(m_tree);
        EXPECT_EQ(shot.Count(RGB(0, 0, 0), RECT{19, 0, 120, 16}), 0);
    }
    SendMessageA(m_tree, WM_SETREDRAW, TRUE, 0);
    gx::PumpMessages();
    EXPECT_FALSE(g_stages.empty());
    GetScrollInfo(m_tree, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 29);
    const Shot shot(m_tree);
    EXPECT_GT(shot.Count(RGB(0, 0, 0), RECT{19, 0, 120, 16}), 5);
}

} // namespace treeview_customdraw_test
