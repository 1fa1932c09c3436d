// The pick tools with the brush-style editor open, as a user meets them: the hatch page's buttons
// start a pick tool through the host's frame, the clicks in the view reach the pane's fields live, and
// the pane stops the tool again.
#include "brushviewfixture.h"
#include "pickfixture.h"

#include <brush/brushfixture.h>

namespace pickpanetest {

using namespace brushtest;

class PickPaneTest : public brushviewtest::BrushViewTest {
protected:
    void SetUp() override {
        BrushViewTest::SetUp();
        runner().SetLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void ClickView(double x, double y) {
        runner().Point(x, y, 0, false);
        runner().Point(x, y, 0, true);
        gx::PumpMessages();
    }
    // The local-menu item of the running tool whose module id is `item`, chosen in the host's menu.
    void Choose(int item) {
        EXPECT_TRUE(HostChooseLocalMenuItem(kHostLocalMenuFirst + item - 99));
        gx::PumpMessages();
    }
    std::vector<double> Dashes() const {
        return std::vector<double>(pane_->m_hatch->m_dashes, pane_->m_hatch->m_dashes + pane_->m_hatch->m_count);
    }

    std::vector<std::string> log_;
};

TEST_F(PickPaneTest, DashesPickedInTheViewBecomeThePatternsDashes) {
    OpenPane();
    SelectListed("Bricks");
    SetWindowPos(pane_->m_hWnd, nullptr, 0, 0, 260, 720, SWP_NOZORDER | SWP_NOMOVE);
    Click(PageItem(IDC_HP_PICKDASHES));
    gx::PumpMessages();
    // The frame started the dashes tool with the pattern's angle.
    ASSERT_TRUE(runner().Running());
    EXPECT_EQ(library_->FindTool(runner().RunningCommand()), kToolPickDashes);
    EXPECT_EQ(runner().Prompt(), "Define 1st dash start point");
    ClickView(0, 0);
    ClickView(2, 0);
    ClickView(3, 0);
    Choose(106);
    EXPECT_EQ(Dashes(), (std::vector<double>{2, -1}));
    // The preview's lines are dashed (read back by pngcheck).
    gx::PumpMessages();
    propertytreetest::SavePicture(pane_->m_hWnd, "dashes.png", "brush_tools");
    // The pick goes on until the pane stops it: unchecking the button ends the tool.
    EXPECT_TRUE(runner().Running());
    Click(PageItem(IDC_HP_PICKDASHES));
    gx::PumpMessages();
    EXPECT_FALSE(runner().Running());
}

TEST_F(PickPaneTest, DashesFollowTheDragLiveAndComeBackOnFinish) {
    OpenPane();
    SelectListed("Bricks");
    const std::vector<double> before = Dashes();
    Click(PageItem(IDC_HP_PICKDASHES));
    gx::PumpMessages();
    ClickView(0, 0);
    // The drag is measured along the pattern's angle, which the page gave the tool.
    const double angle = pane_->m_hatch->m_angle;
    runner().Point(2 * std::cos(angle), 2 * std::sin(angle), 0, false);
    gx::PumpMessages();
    ASSERT_EQ(pane_->m_hatch->m_count, 2);
    EXPECT_NEAR(pane_->m_hatch->m_dashes[0], 2, 1e-9);
    EXPECT_NEAR(pane_->m_hatch->m_dashes[1], -std::sqrt(0.02), 1e-9);
    // "Finish" cancels the pick in progress: the page puts its values back.
    Choose(108);
    EXPECT_EQ(Dashes(), before);
}

TEST_F(PickPaneTest, OriginPickMovesThePatternOriginAndEndsTheTool) {
    OpenPane();
    SelectListed("Bricks");
    Click(PageItem(IDC_HP_PICKORIGIN));
    gx::PumpMessages();
    ASSERT_TRUE(runner().Running());
    ClickView(3, -2);
    EXPECT_FALSE(runner().Running());
    EXPECT_EQ(Text(PageItem(IDC_HP_X)), "3");
    EXPECT_EQ(Text(PageItem(IDC_HP_Y)), "-2");
    EXPECT_EQ(IsDlgButtonChecked(pane_->m_hatch->m_hWnd, IDC_HP_PICKORIGIN), UINT(BST_UNCHECKED));
}

} // namespace pickpanetest
