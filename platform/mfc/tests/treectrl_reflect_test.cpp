// A CTreeCtrl subclass taking its own NM_DBLCLK and NM_CUSTOMDRAW back from its parent (reflected),
// and painting over the control's background erase.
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

} // namespace treectrl_reflect_test
