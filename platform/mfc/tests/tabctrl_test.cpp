// CTabCtrl made by Create under a window with a message map: its members answer what the control holds,
// and a click on a tab reaches the parent's ON_NOTIFY entries, asking before it changes.
#include <afxcmn.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabctrl_mfc_test {

// Builds a two-tab control inside a host window, checks its members directly, then clicks the
// second tab twice. The host's two handlers append the selection they see to this list, so the
// order and timing of the notifications can be compared at the end. Nothing clears the list, so
// earlier steps must leave it empty.
std::vector<std::string> g_seen;

class CTabHost : public CWnd {
public:
    CTabCtrl m_tabs;
    BOOL m_refuse = FALSE;
    // Runs while the old tab is still selected, so it logs the index being left; a nonzero result
    // refuses the change.
    void OnChanging(NMHDR*, LRESULT* result) {
        g_seen.push_back("changing:" + std::to_string(m_tabs.GetCurSel()));
        *result = m_refuse;
    }
    void OnChange(NMHDR*, LRESULT*) { g_seen.push_back("change:" + std::to_string(m_tabs.GetCurSel())); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTabHost, CWnd)
ON_NOTIFY(TCN_SELCHANGING, 7001, &CTabHost::OnChanging)
ON_NOTIFY(TCN_SELCHANGE, 7001, &CTabHost::OnChange)
END_MESSAGE_MAP()

TEST(TabCtrl, MembersAndNotificationsThroughTheMessageMap) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MfcTabHost";
    RegisterClassA(&wc);
    CTabHost host;
    ASSERT_TRUE(host.CreateEx(0, "MfcTabHost", "host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    CTabCtrl& tabs = host.m_tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{5, 5, 285, 185}, &host, 7001));
    char name[32] = "";
    GetClassNameA(tabs.m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, WC_TABCONTROLA);
    EXPECT_EQ(tabs.InsertItem(0, "Caption"), 0);
    EXPECT_EQ(tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "Box", 0, 42), 1);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(tabs.GetItem(1, &item));
    EXPECT_EQ(item.lParam, 42);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // Each call answers the previous selection, and the pair ends on tab 0, which the clicks below
    // start from.
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(tabs.SetCurSel(0), 1);
    EXPECT_TRUE(g_seen.empty()); // SetCurSel tells nothing

    RECT r{};
    ASSERT_TRUE(tabs.GetItemRect(1, &r));
    RECT display{0, 0, 280, 180};
    // FALSE turns a window rectangle into the display area left for a page, so its top moves below
    // the tabs.
    tabs.AdjustRect(FALSE, &display);
    EXPECT_GE(display.top, r.bottom);
    TCHITTESTINFO hit{{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0};
    EXPECT_EQ(tabs.HitTest(&hit), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));

    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The item rectangle is in client coordinates, but the simulated mouse is given a screen
    // point.
    ClientToScreen(tabs.m_hWnd, &p);
    host.m_refuse = TRUE;
    gx::MouseDown(gx::MouseButton::Left, p);
    gx::MouseUp(gx::MouseButton::Left, p);
    gx::PumpMessages();
    EXPECT_EQ(tabs.GetCurSel(), 0);
    host.m_refuse = FALSE;
    gx::MouseDown(gx::MouseButton::Left, p);
    gx::MouseUp(gx::MouseButton::Left, p);
    gx::PumpMessages();
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // The refused click logs only the first entry; the accepted one logs 0 before the change and 1
    // after it.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"changing:0", "changing:0", "change:1"}));
    EXPECT_TRUE(tabs.DeleteAllItems());
    EXPECT_EQ(tabs.GetItemCount(), 0);
    // Destroying the host window also destroys its child tab control.
    host.DestroyWindow();
    CWnd::DeleteTempMap();
}

} // namespace tabctrl_mfc_test
