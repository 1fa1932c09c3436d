// CToolBar from a TOOLBAR resource and its bitmap, its button styles and layout, the idle update of
// its buttons through the owner's update handlers, and CToolTipCtrl's tool for a window.
#include <afxext.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <vector>

namespace mfc_toolbar_test {

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

// The bar's owner: 7101 has an update handler (enabled and checked as the test says), 7102 a command
// handler only, 7103 nothing.
class COwnerDialog : public CDialog {
public:
    COwnerDialog() : CDialog("IDD_MFC_TEST") {}
    BOOL m_bEnable = TRUE;
    int m_nCheck = 0;
    int m_nUpdates = 0;
    std::vector<UINT> m_commands;

protected:
    void OnUpdate7101(CCmdUI* pCmdUI) {
        ++m_nUpdates;
        pCmdUI->Enable(m_bEnable);
        pCmdUI->SetCheck(m_nCheck);
    }
    void On7102() { m_commands.push_back(7102); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerDialog, CDialog)
ON_UPDATE_COMMAND_UI(7101, &COwnerDialog::OnUpdate7101)
ON_COMMAND(7102, &COwnerDialog::On7102)
END_MESSAGE_MAP()

class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(Self());
        gx::ClearTooltipLog();
        ASSERT_TRUE(dialog_.Create("IDD_MFC_TEST"));
        ::ShowWindow(dialog_.m_hWnd, SW_SHOW);
        ASSERT_TRUE(bar_.CreateEx(&dialog_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS,
                                  RECT{0, 0, 0, 0}, 1050));
        bar_.MoveWindow(0, 0, 200, 30); // the owner lays the bar out
    }
    void TearDown() override {
        bar_.DestroyWindow();
        dialog_.DestroyWindow();
        AfxSetResourceHandle(nullptr);
    }
    COwnerDialog dialog_;
    CToolBar bar_;
};

TEST_F(ToolBarTest, LoadsItsButtonsAndImagesFromTheResources) {
    EXPECT_EQ(bar_.m_dwStyle, static_cast<DWORD>(CBRS_ALIGN_TOP | CBRS_TOOLTIPS));
    EXPECT_EQ(bar_.GetStyle() & (TBSTYLE_FLAT | CCS_NORESIZE), static_cast<DWORD>(TBSTYLE_FLAT | CCS_NORESIZE));
    EXPECT_EQ(bar_.GetDlgCtrlID(), 1050);
    ASSERT_TRUE(bar_.LoadToolBar(7001));
    CToolBarCtrl& ctrl = bar_.GetToolBarCtrl();
    ASSERT_EQ(ctrl.GetButtonCount(), 4);
    struct Expected {
        UINT id, style;
        int image;
        RECT rect;
    };
    // A flat bar's separator is 6 wide; the buttons take the images in order.
    const Expected expected[] = {{7101, TBBS_BUTTON, 0, {0, 0, 23, 22}},
                                 {0, TBBS_SEPARATOR, 6, {23, 0, 29, 22}},
                                 {7102, TBBS_BUTTON, 1, {29, 0, 52, 22}},
                                 {7103, TBBS_BUTTON, 2, {52, 0, 75, 22}}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        UINT id = 0, style = 0;
        int image = -1;
        bar_.GetButtonInfo(i, id, style, image);
        EXPECT_EQ(id, expected[i].id);
        EXPECT_EQ(style, expected[i].style);
        EXPECT_EQ(image, expected[i].image);
        RECT r{};
        bar_.GetItemRect(i, &r);
        EXPECT_EQ(r.left, expected[i].rect.left);
        EXPECT_EQ(r.right, expected[i].rect.right);
        EXPECT_EQ(r.bottom, expected[i].rect.bottom);
    }
    EXPECT_EQ(bar_.CommandToIndex(7103), 3);
    CImageList* images = ctrl.GetImageList();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 3);
    // Another list in its place: the bar's own goes.
    CImageList other;
    ASSERT_TRUE(other.Create(16, 15, ILC_COLOR24, 1, 1));
    ctrl.SetImageList(&other);
    EXPECT_EQ(ctrl.GetImageList(), &other);
    ctrl.SetImageList(nullptr);

    // The buttons' extent and the borders; stretched across when asked.
    bar_.SetBorders(2, 1, 3, 4);
    const CSize fixed = bar_.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(fixed.cx, 75 + 5);
    EXPECT_EQ(fixed.cy, 22 + 5);
    EXPECT_EQ(bar_.CalcFixedLayout(TRUE, TRUE).cx, 32767);
    // A hidden button takes no room: the next one moves into its place and is hit there.
    ctrl.HideButton(7102, TRUE);
    EXPECT_EQ(bar_.CalcFixedLayout(FALSE, TRUE).cx, 52 + 5);
    POINT where{35, 5};
    EXPECT_EQ(ctrl.HitTest(&where), 3);
    ctrl.HideButton(7102, FALSE);

    // A toolbar without its bitmap, or none at all, fails to load; one by name loads.
    EXPECT_FALSE(bar_.LoadToolBar(7002));
    EXPECT_FALSE(bar_.LoadToolBar(7999));
    EXPECT_TRUE(bar_.LoadToolBar("IDR_NAMED_BAR"));
    EXPECT_EQ(ctrl.GetButtonCount(), 1);
}

TEST_F(ToolBarTest, ChangesButtonsThroughStylesAndInformation) {
    ASSERT_TRUE(bar_.LoadToolBar(7001));
    CToolBarCtrl& ctrl = bar_.GetToolBarCtrl();
    bar_.SetButtonInfo(2, 7202, TBBS_BUTTON | TBBS_DISABLED, 5);
    EXPECT_EQ(bar_.CommandToIndex(7202), 2);
    EXPECT_FALSE(ctrl.IsButtonEnabled(7202));
    EXPECT_EQ(bar_.GetButtonStyle(2), static_cast<UINT>(TBBS_BUTTON | TBBS_DISABLED));
    bar_.SetButtonStyle(2, TBBS_CHECKBOX | TBBS_CHECKED);
    EXPECT_TRUE(ctrl.IsButtonEnabled(7202));
    EXPECT_TRUE(ctrl.IsButtonChecked(7202));
    bar_.SetButtonStyle(1, TBBS_SEPARATOR | TBBS_WRAPPED);
    EXPECT_EQ(ctrl.GetState(0) & TBSTATE_WRAP, TBSTATE_WRAP);
    // The owner gets the clicks.
    bar_.SetOwner(&dialog_);
    bar_.SetButtonInfo(2, 7102, TBBS_BUTTON, 1);
    RECT r{};
    bar_.GetItemRect(2, &r); // on the second row, after the wrapped separator
    EXPECT_EQ(r.top, 22);
    POINT p{r.left + 5, r.top + 5};
    bar_.ClientToScreen(&p);
    gx::MouseDown(gx::MouseButton::Left, p);
    gx::PumpMessages();
    gx::MouseUp(gx::MouseButton::Left, p);
    gx::PumpMessages();
    EXPECT_EQ(dialog_.m_commands, std::vector<UINT>{7102});
}

TEST_F(ToolBarTest, IdleQueueUpdatesTheButtonsThroughTheOwnersHandlers) {
    ASSERT_TRUE(bar_.LoadToolBar(7001));
    CToolBarCtrl& ctrl = bar_.GetToolBarCtrl();
    struct Step {
        BOOL enable;
        int check;
        bool enabled, checked;
    };
    for (const Step& s : {Step{TRUE, 1, true, true}, Step{FALSE, 0, false, false}, Step{TRUE, 0, true, false}}) {
        dialog_.m_bEnable = s.enable;
        dialog_.m_nCheck = s.check;
        gx::PumpMessages();
        EXPECT_EQ(ctrl.IsButtonEnabled(7101) != FALSE, s.enabled);
        EXPECT_EQ(ctrl.IsButtonChecked(7101) != FALSE, s.checked);
        // Without an update handler: enabled when the owner has the command, else disabled.
        EXPECT_TRUE(ctrl.IsButtonEnabled(7102));
        EXPECT_FALSE(ctrl.IsButtonEnabled(7103));
    }
    // Asked not to disable, the bar leaves 7103 as it is; a hidden bar is not updated.
    ctrl.EnableButton(7103, TRUE);
    bar_.SendMessage(WM_IDLEUPDATECMDUI, FALSE, 0);
    EXPECT_TRUE(ctrl.IsButtonEnabled(7103));
    const int updates = dialog_.m_nUpdates;
    ::ShowWindow(dialog_.m_hWnd, SW_HIDE);
    gx::PumpMessages();
    EXPECT_EQ(dialog_.m_nUpdates, updates);
}

TEST_F(ToolBarTest, TipControlMakesTheBarWindowItsTool) {
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&bar_));
    tip.Activate(TRUE);
    EXPECT_TRUE(tip.AddTool(&bar_));
    EXPECT_EQ(tip.GetToolCount(), 1);
    MSG msg{bar_.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {5, 5}};
    tip.RelayEvent(&msg);
    gx::AdvanceClock(500);
    gx::PumpMessages();
    ASSERT_EQ(gx::TooltipLog().size(), 1u);
    EXPECT_EQ(gx::TooltipLog()[0].window, dialog_.m_hWnd); // the bar's parent answers
    EXPECT_EQ(gx::TooltipLog()[0].id, reinterpret_cast<UINT_PTR>(bar_.m_hWnd));
    EXPECT_EQ(gx::TooltipLog()[0].code, TTN_NEEDTEXTA);
    tip.DelTool(&bar_);
    EXPECT_EQ(tip.GetToolCount(), 0);
}

} // namespace mfc_toolbar_test
