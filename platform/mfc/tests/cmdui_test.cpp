// Command updates beyond the maps: a toolbar's buttons through CCmdUI, a window's child controls
// (UpdateDialogControls), and WM_IDLEUPDATECMDUI sent to the windows when the queue runs idle.
#include <afxext.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mfc_cmdui_test {

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

// The target of the updates: IDOK disabled by its update handler, help (9) with a command handler
// only; it records what the handlers saw.
class CTarget : public CCmdTarget {
public:
    std::vector<std::string> m_seen; // "id index other-is-bar"
    CWnd* m_pBar = nullptr;
    int m_nMode = 0; // 7101: 0 enable + check, 1 disable, 2 radio, 3 indeterminate

protected:
    void OnUpdateOk(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    void OnHelp() {}
    void OnUpdate7101(CCmdUI* pCmdUI) {
        m_seen.push_back(std::to_string(pCmdUI->m_nID) + " " + std::to_string(pCmdUI->m_nIndex) + " " +
                         (pCmdUI->m_pOther == m_pBar ? "bar" : "other"));
        if (m_nMode == 0) pCmdUI->Enable(TRUE);
        if (m_nMode == 1) pCmdUI->Enable(FALSE);
        if (m_nMode == 0) pCmdUI->SetCheck(1);
        if (m_nMode == 2) pCmdUI->SetRadio(TRUE);
        if (m_nMode == 3) pCmdUI->SetCheck(2);
        pCmdUI->SetText("ignored");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTarget, CCmdTarget)
ON_UPDATE_COMMAND_UI(IDOK, &CTarget::OnUpdateOk)
ON_COMMAND(9, &CTarget::OnHelp)
ON_UPDATE_COMMAND_UI(7101, &CTarget::OnUpdate7101)
END_MESSAGE_MAP()

// The dialog: its own update handler of IDCANCEL keeps Cancel enabled; it counts WM_IDLEUPDATECMDUI.
class CCountingDialog : public CDialog {
public:
    CCountingDialog() : CDialog("IDD_MFC_TEST") {}
    int m_nIdle = 0;
    WPARAM m_lastIdle = 0;

protected:
    void OnUpdateCancel(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    LRESULT OnIdleUpdate(WPARAM wParam, LPARAM) {
        ++m_nIdle;
        m_lastIdle = wParam;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingDialog, CDialog)
ON_UPDATE_COMMAND_UI(IDCANCEL, &CCountingDialog::OnUpdateCancel)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CCountingDialog::OnIdleUpdate)
END_MESSAGE_MAP()

// A child window that counts WM_IDLEUPDATECMDUI.
class CCountingWnd : public CWnd {
public:
    int m_nIdle = 0;

protected:
    LRESULT OnIdleUpdate(WPARAM, LPARAM) {
        ++m_nIdle;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingWnd, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CCountingWnd::OnIdleUpdate)
END_MESSAGE_MAP()

class CmdUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(Self());
        ASSERT_TRUE(dialog_.Create("IDD_MFC_TEST"));
    }
    void TearDown() override {
        dialog_.DestroyWindow();
        AfxSetResourceHandle(nullptr);
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(dialog_.m_hWnd, id)) != FALSE; }
    CCountingDialog dialog_;
    CTarget target_;
};

TEST_F(CmdUiTest, DialogControlsFollowTheWindowsAndTheTargetsHandlers) {
    struct Case {
        int id;
        bool enabledWhenDisabling, enabledOtherwise;
    };
    // OK: the target's handler disables it; Cancel: the dialog's own handler comes first; help: the
    // target has its command; the automatic check box keeps its state without a handler.
    const Case cases[] = {{IDOK, false, false}, {IDCANCEL, true, true}, {9, true, true}, {1001, true, true}};
    dialog_.UpdateDialogControls(&target_, TRUE);
    for (const Case& c : cases)
        EXPECT_EQ(Enabled(c.id), c.enabledWhenDisabling) << c.id;
    ::EnableWindow(::GetDlgItem(dialog_.m_hWnd, IDOK), TRUE);
    dialog_.UpdateDialogControls(&target_, FALSE);
    for (const Case& c : cases)
        EXPECT_EQ(Enabled(c.id), c.enabledOtherwise) << c.id;

    // A push button without any handler goes grey only when asked to.
    CCmdTarget none;
    ::EnableWindow(::GetDlgItem(dialog_.m_hWnd, 9), TRUE);
    dialog_.UpdateDialogControls(&none, FALSE);
    EXPECT_TRUE(Enabled(9));
    dialog_.UpdateDialogControls(&none, TRUE);
    EXPECT_FALSE(Enabled(9));
    EXPECT_TRUE(Enabled(1001));
}

TEST_F(CmdUiTest, BarButtonsGetTheirIndexTheBarAndTheirStatesFromTheHandler) {
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&dialog_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, 1050));
    ASSERT_TRUE(bar.LoadToolBar(7001));
    target_.m_pBar = &bar;
    CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
    struct Step {
        int mode;
        UINT style; // TBBS_ state of 7101 afterwards (the check-box style always added)
    };
    // Pressed and checked before each update: disabling also releases it; a radio check is a check;
    // 2 is indeterminate.
    const Step steps[] = {{0, TBBS_CHECKBOX | TBBS_CHECKED | TBBS_PRESSED},
                          {1, TBBS_CHECKBOX | TBBS_CHECKED | TBBS_DISABLED},
                          {2, TBBS_CHECKBOX | TBBS_CHECKED | TBBS_PRESSED | TBBS_DISABLED},
                          {3, TBBS_CHECKBOX | TBBS_INDETERMINATE | TBBS_PRESSED | TBBS_DISABLED}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        ctrl.PressButton(7101, TRUE);
        ctrl.CheckButton(7101, TRUE);
        target_.m_nMode = s.mode;
        target_.m_seen.clear();
        bar.OnUpdateCmdUI(&target_, FALSE);
        EXPECT_EQ(target_.m_seen, std::vector<std::string>{"7101 0 bar"});
        EXPECT_EQ(bar.GetButtonStyle(0), s.style);
        EXPECT_EQ(::IsWindowEnabled(bar.m_hWnd), TRUE); // the bar itself is never disabled
    }
}

TEST_F(CmdUiTest, IdleQueueSendsTheUpdateToVisibleTopLevelWindowsAndTheirChildren) {
    CCountingWnd child;
    ASSERT_TRUE(child.Create("STATIC", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &dialog_, 77));
    ::ShowWindow(dialog_.m_hWnd, SW_SHOW);
    gx::PumpMessages();
    EXPECT_GE(dialog_.m_nIdle, 1);
    EXPECT_EQ(dialog_.m_lastIdle, static_cast<WPARAM>(TRUE));
    EXPECT_GE(child.m_nIdle, 1);
    // Hidden, neither hears it.
    ::ShowWindow(dialog_.m_hWnd, SW_HIDE);
    gx::PumpMessages();
    const int dialogCount = dialog_.m_nIdle, childCount = child.m_nIdle;
    gx::PumpMessages();
    EXPECT_EQ(dialog_.m_nIdle, dialogCount);
    EXPECT_EQ(child.m_nIdle, childCount);
}

} // namespace mfc_cmdui_test
