// The palette's toolbar: what it hands the control registry for each button (read from a recording
// registry), a refusal and the default painting, separators, hidden buttons, no main window, and the
// re-arming of its tip.
#include "hosthelpers.h"
#include "metest.h"
#include "toolbarex2.h"

#include <gxwin.h>
#include <hostfixture.h>
#include <imagestrip.h>
#include <uictrls/controlregistry.h>

#include <iterator>
#include <vector>

namespace toolbarex2_test {

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The colour of a pixel of the bar as it was last painted.
COLORREF Painted(HWND window, int x, int y) {
    HBITMAP snapshot = gx::WindowSnapshot(window);
    DIBSECTION section{};
    gx::FlushBitmap(snapshot, &section);
    const int row = section.dsBmih.biHeight > 0 ? section.dsBmih.biHeight - 1 - y : y;
    const auto* p = static_cast<const BYTE*>(section.dsBm.bmBits) + row * section.dsBm.bmWidthBytes + 3 * x;
    const COLORREF color = RGB(p[2], p[1], p[0]);
    DeleteObject(snapshot);
    return color;
}

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);

class ToolBarEx2Test : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        WNDCLASSA cls{};
        cls.lpfnWndProc = OwnerProc;
        cls.lpszClassName = "ToolBarEx2Owner";
        RegisterClassA(&cls);
        ASSERT_TRUE(owner_.Attach(CreateWindowExA(0, "ToolBarEx2Owner", "owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400,
                                                  200, nullptr, nullptr, nullptr, nullptr)));
        ASSERT_TRUE(bar_.CreateEx(&owner_, 0x0A00, 0x50000032, RECT{0, 0, 0, 0}, 1050));
        bar_.MoveWindow(0, 0, 300, 30);
        // 201, a separator, 202, 203, a separator, 204 with images 0 to 3.
        const UINT ids[] = {201, 0, 202, 203, 0, 204};
        ASSERT_TRUE(bar_.SetButtons(ids, 6));
        images_.Attach(gx::test::SolidImageStrip({kRed, kGreen, kBlue, kYellow}));
        ASSERT_EQ(bar_.GetToolBarCtrl().AddBitmap(4, &images_), 0);
        UILControlRegistry.SetRecording(TRUE);
        UILControlRegistry.SetRefuseFrom(-1);
        gx::ClearTooltipLog();
    }
    void TearDown() override {
        UILControlRegistry.SetRecording(FALSE);
        UILControlRegistry.SetRefuseFrom(-1);
        bar_.DestroyWindow();
        DestroyWindow(owner_.Detach());
        UnregisterClassA("ToolBarEx2Owner", nullptr);
        HostTest::TearDown();
    }
    // Painted at once, without the queue (whose idle point would update the buttons).
    void Paint() {
        bar_.Invalidate();
        bar_.UpdateWindow();
    }
    RECT Rect(int index) {
        RECT r{};
        bar_.GetItemRect(index, &r);
        return r;
    }

    CWnd owner_;
    CToolBarEx2 bar_;
    CBitmap images_;
};

TEST_F(ToolBarEx2Test, HandsTheRegistryTwoRecordsPerShownButton) {
    EXPECT_EQ(bar_.m_bCustomDraw, 1);
    EXPECT_EQ(bar_.m_bDrawSeparators, 1);
    EXPECT_EQ(bar_.m_nHotButton, -1);
    CToolBarCtrl& ctrl = bar_.GetToolBarCtrl();
    ctrl.SetHotItem(0);
    ctrl.EnableButton(202, FALSE);
    ctrl.CheckButton(203, TRUE);
    ctrl.Indeterminate(203, TRUE);
    ctrl.PressButton(204, TRUE);
    Paint();

    struct Expected {
        UINT id;
        int index, image;
        UINT state;
    };
    const Expected expected[] = {{201, 0, 0, UIL_STATE_HOT},
                                 {202, 2, 1, UIL_STATE_DISABLED},
                                 {203, 3, 2, UIL_STATE_DISABLED | UIL_STATE_CHECKED},
                                 {204, 5, 3, UIL_STATE_PRESSED}};
    const auto& records = UILControlRegistry.GetRecords();
    ASSERT_EQ(records.size(), std::size(expected));
    const auto images = reinterpret_cast<HIMAGELIST>(ctrl.SendMessage(TB_GETIMAGELIST, 0, 0));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        const UILCustomDrawRecord& r = records[i];
        EXPECT_EQ(r.hMainWnd, GetHostMainWindow());
        EXPECT_EQ(r.image.nSize, 16u);
        EXPECT_EQ(r.image.hImageList, gx::HandleValue(images));
        EXPECT_EQ(r.image.nImage, expected[i].image);
        EXPECT_EQ(r.item.CtlType, static_cast<UINT>(ODT_BUTTON));
        EXPECT_EQ(r.item.CtlID, 1050u);
        EXPECT_EQ(r.item.itemID, expected[i].id);
        EXPECT_EQ(r.item.itemAction, 0u);
        EXPECT_EQ(r.item.itemState, expected[i].state);
        EXPECT_EQ(r.item.hwndItem, nullptr);
        EXPECT_NE(r.item.hDC, nullptr);
        const RECT rect = Rect(expected[i].index);
        EXPECT_EQ(r.item.rcItem.left, rect.left);
        EXPECT_EQ(r.item.rcItem.right, rect.right);
        EXPECT_EQ(r.item.itemData, 0u);
        EXPECT_EQ(r.nAnswer, 1);
    }
    // The registry painted the images; the picture is kept to look at.
    const RECT first = Rect(0);
    EXPECT_EQ(Painted(bar_, first.left + 11, first.top + 11), kRed);
    HBITMAP snapshot = gx::WindowSnapshot(bar_);
    const std::string picture = metest::Picture("toolbarex2.png");
    EXPECT_TRUE(gx::SavePng(snapshot, picture));
    DeleteObject(snapshot);
    metest::CheckPng(picture);

    // A hidden button is neither drawn nor asked about.
    UILControlRegistry.SetRecording(TRUE);
    ctrl.HideButton(203, TRUE);
    Paint();
    std::vector<UINT> drawn;
    for (const auto& r : UILControlRegistry.GetRecords())
        drawn.push_back(r.item.itemID);
    EXPECT_EQ(drawn, (std::vector<UINT>{201, 202, 204}));
}

TEST_F(ToolBarEx2Test, RefusalLeavesTheWholeBarToTheDefaultPainting) {
    struct Case {
        int refuseFrom;
        size_t asked;
    };
    // Refused at the first button or at the third: the rest is not asked, and the default painting
    // shows every image, the last one included.
    for (const Case& c : {Case{0, 1}, Case{2, 3}}) {
        SCOPED_TRACE(c.refuseFrom);
        UILControlRegistry.SetRecording(TRUE);
        UILControlRegistry.SetRefuseFrom(c.refuseFrom);
        Paint();
        EXPECT_EQ(UILControlRegistry.GetRecords().size(), c.asked);
        EXPECT_EQ(UILControlRegistry.GetRecords().back().nAnswer, 0);
        const RECT last = Rect(5);
        EXPECT_EQ(Painted(bar_, last.left + 11, last.top + 11), kYellow);
    }
    // Custom drawing off: the default painting alone.
    UILControlRegistry.SetRefuseFrom(-1);
    UILControlRegistry.SetRecording(TRUE);
    bar_.m_bCustomDraw = 0;
    Paint();
    EXPECT_TRUE(UILControlRegistry.GetRecords().empty());
    EXPECT_EQ(Painted(bar_, Rect(0).left + 11, 11), kRed);
}

TEST_F(ToolBarEx2Test, WithoutAMainWindowNothingIsPainted) {
    HostSetNoApplication(true);
    Paint();
    HostSetNoApplication(false);
    EXPECT_TRUE(UILControlRegistry.GetRecords().empty());
    EXPECT_NE(Painted(bar_, Rect(0).left + 11, 11), kRed);
}

TEST_F(ToolBarEx2Test, SeparatorsGetTheirLineOnlyWhenWideEnough) {
    struct Case {
        WORD width;
        bool line;
    };
    for (const Case& c : {Case{8, true}, Case{4, true}, Case{3, false}}) {
        SCOPED_TRACE(c.width);
        TBBUTTONINFOA info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_SIZE;
        info.cx = c.width;
        bar_.GetToolBarCtrl().SetButtonInfo(1, &info);
        Paint();
        const RECT r = Rect(1);
        const int centre = r.left + (r.right - r.left) / 2;
        EXPECT_EQ(Painted(bar_, centre - 1, 10), c.line ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(Painted(bar_, centre, 10), c.line ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    }
}

TEST_F(ToolBarEx2Test, MovesOntoAnotherButtonRearmTheTip) {
    ASSERT_TRUE(bar_.CreateToolTips());
    EXPECT_EQ(bar_.m_wndToolTip.GetToolCount(), 1);
    struct Move {
        int index; // the button under the point, -1 for the first separator
        int hot;   // the hot button afterwards
        bool asked; // the tip asks again once the delay is over
    };
    // The first button (index 0) and separators never re-arm; another button does, once.
    for (const Move& m : {Move{0, -1, true}, Move{2, 2, true}, Move{2, 2, false}, Move{-1, 2, false}, Move{0, 2, false},
                          Move{5, 5, true}}) {
        SCOPED_TRACE(m.index);
        const RECT r = Rect(m.index < 0 ? 1 : m.index);
        gx::ClearTooltipLog();
        bar_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 2, r.top + 5));
        EXPECT_EQ(bar_.m_nHotButton, m.hot);
        gx::AdvanceClock(500);
        gx::PumpMessages();
        EXPECT_EQ(gx::TooltipLog().size(), m.asked ? 1u : 0u);
        if (!gx::TooltipLog().empty()) {
            EXPECT_EQ(gx::TooltipLog()[0].window, owner_.m_hWnd);
            EXPECT_EQ(gx::TooltipLog()[0].id, reinterpret_cast<UINT_PTR>(bar_.m_hWnd));
        }
    }
}

} // namespace toolbarex2_test
