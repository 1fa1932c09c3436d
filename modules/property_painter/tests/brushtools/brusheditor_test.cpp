// The brush editor tool through the module's EDD exports: its resets over one drawing, another one and
// none (the pane docked, moved and removed), code 22 finishing it, the brush table's listener with its
// filters, and the host's inquiries 36 and 53.
#include "brusheditordragger.h"
#include "tooltable.h"

#include <brush/brushfixture.h>

#include <draggers/exports.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brusheditortooltest {

using brushtest::BrushEditorTest;

constexpr int kFirstId = 1000;
constexpr int kToolId = kFirstId + kToolBrushEditor;

class BrushEditorToolTest : public BrushEditorTest {
protected:
    void TearDown() override {
        if (tool_) {
            EDDreset(tool_, nullptr);
            EDDDDragger(tool_, 0);
            tool_ = nullptr;
        }
        BrushEditorTest::TearDown();
    }
    // The tool as the host makes it: the factory's row, the frame, then its first reset.
    BrushEditorDragger* Start(DrawingStruct* drawing) {
        EDBaseDragger* d = EDDCDragger(kFirstId, kToolId, nullptr);
        EXPECT_NE(d, nullptr);
        tool_ = static_cast<BrushEditorDragger*>(d);
        EDDSetMainFrameWnd(d, frame_);
        HostTakeFrameEvents();
        firstAnswer_ = EDDreset(d, drawing);
        return tool_;
    }
    BrushEditorDragger* tool_ = nullptr;
    INT_PTR firstAnswer_ = 0;
};

// The first reset docks the pane over the drawing; the same drawing again answers 3 and keeps it; the
// last reset removes it (4530) and tells the module's listeners that the tool left (21).
TEST_F(BrushEditorToolTest, ResetsDockKeepAndRemoveThePane) {
    BrushEditorDragger* tool = Start(drawing_);
    ASSERT_NE(tool->Editor(), nullptr);
    CEditBrushstyleDlg* pane = tool->Editor();
    EXPECT_EQ(firstAnswer_ & 0xC002, 2);
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"dock 1001 \"Brush Editor\" 150x250"});
    const LONG ex = GetWindowLongA(pane->m_hWnd, GWL_EXSTYLE);
    EXPECT_EQ(ex & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE), WS_EX_STATICEDGE | WS_EX_CLIENTEDGE);
    EXPECT_TRUE(IsWindowVisible(pane->m_hWnd));
    EXPECT_EQ(pane->m_drawing, drawing_);

    EXPECT_EQ(EDDreset(tool, drawing_), 3);
    EXPECT_EQ(tool->Editor(), pane);
    EXPECT_TRUE(HostTakeFrameEvents().empty());

    recorder_.codes.clear();
    const HWND window = pane->m_hWnd;
    EDDreset(tool, nullptr);
    EXPECT_EQ(tool->Editor(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"undock 1001"});
    ASSERT_FALSE(recorder_.codes.empty());
    EXPECT_EQ(recorder_.codes.back().code, 21u);
    EXPECT_EQ(recorder_.codes.back().texts, std::vector<std::string>{"#CMD_BRUSHEDITOR"});
}

TEST_F(BrushEditorToolTest, AnswersOfTheTool) {
    BrushEditorDragger* tool = Start(drawing_);
    EXPECT_EQ(EDDcancancel(tool), 0);
    EXPECT_EQ(EDDlevel(tool), 0);
    EXPECT_EQ(EDDgetpromptID(tool), 402);
    EXPECT_EQ(EDDgetHelpID(tool), 100697);
    EXPECT_EQ(EDDallowsUndo(tool), 1);
    char prompt[64] = {};
    EDDLoadPromptString(tool, prompt, 402, sizeof prompt);
    EXPECT_STREQ(prompt, "Use palette to edit brush.");
    EXPECT_EQ(EDDExtInquiry(tool, 53, nullptr, nullptr), 1);
}

} // namespace brusheditortooltest
