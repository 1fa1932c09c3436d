// CWnd::EnableToolTips: the user's mouse resting on a child control brings the tip whose text the
// window gives for that child.
#include <afxwin.h>
#include <commctrl.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace mfc_wndtooltips_test {

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

// Names the child a tip is asked for by its control id.
class CTipsDialog : public CDialog {
public:
    CTipsDialog() : CDialog("IDD_MFC_TEST") {}

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        if (info->hdr.code == TTN_NEEDTEXTA && (info->uFlags & TTF_IDISHWND)) {
            std::snprintf(info->szText, sizeof info->szText, "control %d",
                          ::GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom)));
            return TRUE;
        }
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
};

class WndToolTipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(Self());
        gx::ClearTooltipLog();
        ASSERT_TRUE(dialog_.Create("IDD_MFC_TEST"));
        ::ShowWindow(dialog_.m_hWnd, SW_SHOW);
    }
    void TearDown() override {
        dialog_.DestroyWindow();
        gx::ClearTooltipLog();
        AfxSetResourceHandle(nullptr);
    }
    // The user's mouse rests on the middle of a control for the tip's delay.
    void RestOn(int id) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(dialog_.m_hWnd, id), &r);
        gx::MouseMove(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        gx::PumpMessages();
        gx::AdvanceClock(500);
        gx::PumpMessages();
    }
    CTipsDialog dialog_;
};

TEST_F(WndToolTipsTest, ChildControlsGetTheTipsTheWindowNames) {
    RestOn(1001);
    EXPECT_TRUE(gx::TooltipLog().empty()); // no tips before they are enabled

    ASSERT_TRUE(dialog_.EnableToolTips());
    for (int id : {1001, IDOK, 1001}) {
        SCOPED_TRACE(id);
        gx::ClearTooltipLog();
        RestOn(id);
        const auto log = gx::TooltipLog();
        ASSERT_EQ(log.size(), 1u);
        const gx::TooltipRecord& tip = log[0];
        EXPECT_EQ(tip.window, dialog_.m_hWnd);
        EXPECT_EQ(tip.id, reinterpret_cast<UINT_PTR>(::GetDlgItem(dialog_.m_hWnd, id)));
        EXPECT_EQ(tip.code, TTN_NEEDTEXTA);
        EXPECT_EQ(tip.text, "control " + std::to_string(id));
    }

    // Turned off, no tip shows; on again, they come back.
    gx::ClearTooltipLog();
    EXPECT_TRUE(dialog_.EnableToolTips(FALSE));
    RestOn(IDCANCEL);
    EXPECT_TRUE(gx::TooltipLog().empty());
    EXPECT_TRUE(dialog_.EnableToolTips(TRUE));
    RestOn(9);
    ASSERT_EQ(gx::TooltipLog().size(), 1u);
    EXPECT_EQ(gx::TooltipLog()[0].text, "control 9");
}

} // namespace mfc_wndtooltips_test
