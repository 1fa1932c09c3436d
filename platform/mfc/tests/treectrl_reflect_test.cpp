// CTreeCtrl subclasses taking their own notifications back from their parent (reflected): NM_DBLCLK
// and NM_CUSTOMDRAW with painting over the background erase; TVN_ITEMEXPANDING filling folders on
// demand, TVN_DELETEITEM, and NM_RCLICK passed on to the parent.
#include <afxcmn.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace treectrl_reflect_test {

std::vector<std::string> g_seen;

class CColourTree : public CTreeCtrl {
public:
    LRESULT m_dblClkAnswer = 1;
    RECT m_band{0, 0, 0, 0};

protected:
    void OnDblClk(NMHDR*, LRESULT* pResult) {
        g_seen.push_back("tree:dblclk");
        *pResult = m_dblClkAnswer;
    }
    void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
        auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
            *pResult = CDRF_NOTIFYITEMDRAW;
            return;
        }
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) draw->clrText = RGB(0, 140, 0);
        *pResult = CDRF_DODEFAULT;
    }
    BOOL OnEraseBkgnd(CDC* pDC) {
        const BOOL erased = static_cast<BOOL>(DefWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pDC->m_hDC), 0));
        HBRUSH brush = ::CreateSolidBrush(RGB(0, 0, 200));
        ::FillRect(pDC->m_hDC, &m_band, brush);
        ::DeleteObject(brush);
        return erased;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourTree, CTreeCtrl)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CColourTree::OnDblClk)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CColourTree::OnCustomDraw)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class CTreeHost : public CWnd {
public:
    void OnDblClk(NMHDR*, LRESULT*) { g_seen.push_back("host:dblclk"); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTreeHost, CWnd)
ON_NOTIFY(NM_DBLCLK, 6008, &CTreeHost::OnDblClk)
END_MESSAGE_MAP()

TEST(TreeCtrlReflect, DoubleClickAndCustomDrawComeBackToTheTree) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MfcTreeReflectHost";
    RegisterClassA(&wc);
    CTreeHost host;
    ASSERT_TRUE(host.CreateEx(0, "MfcTreeReflectHost", "host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 220, 120}, nullptr, 0));
    CColourTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 100}, &host, 6008));
    tree.SendMessage(TVM_SETITEMHEIGHT, 16, 0);
    const HTREEITEM parent = tree.InsertItem("Parent");
    tree.InsertItem("Child", parent);
    // The reflected handler answers the double click: the parent's entry does not run, and an answer
    // of 1 keeps the control from toggling the item; 0 lets it toggle.
    g_seen.clear();
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 8));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"tree:dblclk"}));
    EXPECT_EQ(tree.GetItemState(parent, TVIS_EXPANDED), 0u);
    tree.m_dblClkAnswer = 0;
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 8));
    EXPECT_EQ(tree.GetItemState(parent, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    EXPECT_EQ(tree.GetNextVisibleItem(parent), tree.GetChildItem(parent));
    // Painted: the rows' text in the colour the tree chose, over the band its erase painted.
    tree.m_band = RECT{0, 16, 200, 32};
    tree.Invalidate();
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(tree.m_hWnd);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    auto count = [&](COLORREF color, int top) {
        int n = 0;
        for (int y = top; y < top + 16; ++y)
            for (int x = 0; x < 200; ++x) {
                const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                                (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
                n += RGB(p[2], p[1], p[0]) == color;
            }
        return n;
    };
    EXPECT_GT(count(RGB(0, 140, 0), 0), 5);
    EXPECT_EQ(count(RGB(0, 0, 200), 0), 0);
    EXPECT_GT(count(RGB(0, 0, 200), 16), 100); // the band beside the child's label
    DeleteObject(shot);
    tree.DestroyWindow();
    host.DestroyWindow();
    UnregisterClassA("MfcTreeReflectHost", nullptr);
    CWnd::DeleteTempMap();
}

// A tree that fills its folders as they first expand, sorted by its own order, frees what its items
// hold as they go, and takes a right click for itself before its parent hears it too.
class CFolderTree : public CTreeCtrl {
public:
    int m_freed = 0;
    HTREEITEM m_rightClicked = nullptr;

    static int CALLBACK Descending(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }

protected:
    void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
        const auto* nm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
        const HTREEITEM item = nm->itemNew.hItem;
        g_seen.push_back("tree:expanding");
        if (nm->action == TVE_EXPAND && nm->itemNew.cChildren && !GetChildItem(item)) {
            for (LPARAM data : {2, 9, 5})
                InsertItem(TVIF_TEXT | TVIF_PARAM, std::to_string(data).c_str(), 0, 0, 0, 0, data, item, TVI_LAST);
            TVSORTCB sort{item, &CFolderTree::Descending, 0};
            SortChildrenCB(&sort);
        }
        *pResult = GetItemData(item) == 99; // folder 99 refuses to open
    }
    void OnDeleteItem(NMHDR*, LRESULT*) { ++m_freed; }
    BOOL OnRightClick(NMHDR*, LRESULT*) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        UINT flags = 0;
        m_rightClicked = HitTest(cursor, &flags);
        if (m_rightClicked && (flags & TVHT_ONITEM)) SelectItem(m_rightClicked);
        g_seen.push_back("tree:rclick");
        return m_rightClicked == nullptr; // with an item the parent hears of it too
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFolderTree, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, &CFolderTree::OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_DELETEITEM, &CFolderTree::OnDeleteItem)
ON_NOTIFY_REFLECT_EX(NM_RCLICK, &CFolderTree::OnRightClick)
END_MESSAGE_MAP()

class CFolderHost : public CWnd {
public:
    void OnRightClick(NMHDR*, LRESULT*) { g_seen.push_back("host:rclick"); }
    void OnExpanding(NMHDR*, LRESULT*) { g_seen.push_back("host:expanding"); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFolderHost, CWnd)
ON_NOTIFY(NM_RCLICK, 6009, &CFolderHost::OnRightClick)
ON_NOTIFY(TVN_ITEMEXPANDING, 6009, &CFolderHost::OnExpanding)
END_MESSAGE_MAP()

TEST(TreeCtrlReflect, FoldersFillOnExpandingFreeOnDeletionAndPassTheRightClickOn) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MfcFolderTreeHost";
    RegisterClassA(&wc);
    CFolderHost host;
    ASSERT_TRUE(host.CreateEx(0, "MfcFolderTreeHost", "host", WS_POPUP | WS_VISIBLE, RECT{20, 20, 240, 140}, nullptr, 0));
    CFolderTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 100}, &host, 6009));
    tree.SendMessage(TVM_SETITEMHEIGHT, 16, 0);
    const HTREEITEM folder = tree.InsertItem(TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM, "Folder", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
    TVITEMA tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = folder;
    tv.cChildren = 1;
    tree.SetItem(&tv);
    const HTREEITEM locked = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "Locked", 0, 0, 0, 0, 99, TVI_ROOT, TVI_LAST);
    tree.InsertItem("x", locked);
    g_seen.clear();
    // Reflected: the tree's handler fills and answers; the parent's entry does not run.
    EXPECT_TRUE(tree.Expand(folder, TVE_EXPAND));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"tree:expanding"}));
    std::string order;
    for (HTREEITEM i = tree.GetChildItem(folder); i; i = tree.GetNextSiblingItem(i))
        order += tree.GetItemText(i) + " ";
    EXPECT_EQ(order, "9 5 2 ");
    EXPECT_FALSE(tree.Expand(locked, TVE_EXPAND));
    EXPECT_EQ(tree.GetItemState(locked, TVIS_EXPANDED), 0u);
    // A right click on "5" selects it and goes on to the host; below the rows it stops in the tree.
    g_seen.clear();
    POINT on5{40, 2 * 16 + 8};
    tree.ClientToScreen(&on5);
    gx::MouseDown(gx::MouseButton::Right, on5);
    gx::MouseUp(gx::MouseButton::Right, on5);
    gx::PumpMessages();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"tree:rclick", "host:rclick"}));
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "5");
    g_seen.clear();
    POINT below{40, 90};
    tree.ClientToScreen(&below);
    gx::MouseDown(gx::MouseButton::Right, below);
    gx::MouseUp(gx::MouseButton::Right, below);
    gx::PumpMessages();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"tree:rclick"}));
    // Deleting everything reaches the tree's handler once per item.
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.m_freed, 6);
    tree.DestroyWindow();
    host.DestroyWindow();
    UnregisterClassA("MfcFolderTreeHost", nullptr);
    CWnd::DeleteTempMap();
}

} // namespace treectrl_reflect_test
