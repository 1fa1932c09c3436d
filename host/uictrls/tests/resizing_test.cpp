// The resizing dialog's layouts by orientation and resize flags, and the splitter's division.
#include <uictrls/resizingdialog.h>

#include <gxwin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

HINSTANCE ResizingTestModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&ResizingTestModule));
}

constexpr UINT kSideTemplate = 500, kStackedTemplate = 501;
constexpr UINT kToolbar = 1050, kTree = 1007, kSplitter = 1009, kList = 1010;

} // namespace

// The palette's use of the base: made from the side-by-side template, laid out as the stacked one.
class CResizingTestDialog : public CResizingDialog {
public:
    explicit CResizingTestDialog(bool sideBySideWhenWide) : CResizingDialog(kSideTemplate), m_wide(sideBySideWhenWide) {
        SetTemplates(kStackedTemplate, kSideTemplate);
        RememberSize(FALSE);
        for (UINT id : {kToolbar, kTree, kSplitter}) {
            SetControlInfo(id, 8, 1, 0);
            SetControlInfo(id, 4, 0, 0);
        }
        SetControlInfo(kList, 9, 1, 0);
        SetControlInfo(kList, 6, 0, 0);
    }
    BOOL Make() {
        HRSRC found = FindResourceA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kSideTemplate), RT_DIALOG);
        if (!found) return FALSE;
        auto* data = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(AfxGetResourceHandle(), found)));
        if (!CreateIndirect(data)) return FALSE;
        m_bForceOrientation = TRUE;
        SetOrientation(0);
        return TRUE;
    }
    BOOL IsSideBySide(int cx, int cy) override { return m_wide ? CResizingDialog::IsSideBySide(cx, cy) : FALSE; }

    bool m_wide;
};

namespace {

std::string LaidOut(CWnd& dialog, UINT id) {
    RECT r{};
    HWND child = ::GetDlgItem(dialog.m_hWnd, static_cast<int>(id));
    ::GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(dialog.m_hWnd, &a);
    ::ScreenToClient(dialog.m_hWnd, &b);
    return std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(b.x) + "," + std::to_string(b.y);
}

} // namespace

class ResizingDialog : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(ResizingTestModule()); }
    void TearDown() override {
        if (dialog_ && dialog_->m_hWnd) dialog_->DestroyWindow();
        delete dialog_;
        AfxSetResourceHandle(nullptr);
    }
    CResizingTestDialog* Make(bool wide) {
        dialog_ = new CResizingTestDialog(wide);
        EXPECT_TRUE(dialog_->Make());
        return dialog_;
    }
    CResizingTestDialog* dialog_ = nullptr;
};

// Dialog units are 6 x 13 pixels per 4 x 8. Stacked template: client 126 x 235; toolbar 1,1-124,40,
// tree 3,43-123,128, splitter 3,130-123,143, list 3,144-123,232. Side-by-side template: client
// 258 x 156; toolbar 1,1-79,152, tree 82,3-160,149, splitter 163,3-174,149, list 177,3-255,149.
TEST_F(ResizingDialog, LayoutsFollowTheFlagsInBothOrientations) {
    struct Row {
        bool wide;
        int cx, cy;
        int orientation;
        const char *toolbar, *tree, *splitter, *list;
    } rows[] = {
        // Stacked: 4 stretches in width, 6 in width and height.
        {false, 200, 400, 0, "1,1,198,40", "3,43,197,128", "3,130,197,143", "3,144,197,397"},
        {false, 300, 300, 0, "1,1,298,40", "3,43,297,128", "3,130,297,143", "3,144,297,297"},
        {false, 600, 100, 0, "1,1,598,40", "3,43,597,128", "3,130,597,143", "3,144,597,144"},
        // Side by side: 8 stretches in height, 9 in height and width.
        {true, 400, 200, 1, "1,1,79,196", "82,3,160,193", "163,3,174,193", "177,3,397,193"},
        {true, 500, 300, 1, "1,1,79,296", "82,3,160,293", "163,3,174,293", "177,3,497,293"},
        // A wide dialog turning tall goes back to the stacked layout.
        {true, 200, 400, 0, "1,1,198,40", "3,43,197,128", "3,130,197,143", "3,144,197,397"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.cx) + "x" + std::to_string(row.cy));
        CResizingTestDialog* dialog = dialog_ && dialog_->m_wide == row.wide ? dialog_ : nullptr;
        if (!dialog) {
            if (dialog_) {
                dialog_->DestroyWindow();
                delete dialog_;
            }
            dialog = Make(row.wide);
        }
        ASSERT_NE(dialog->m_hWnd, nullptr);
        dialog->MoveWindow(0, 0, row.cx, row.cy);
        EXPECT_EQ(dialog->GetOrientation(), row.orientation);
        EXPECT_EQ(LaidOut(*dialog, kToolbar), row.toolbar);
        EXPECT_EQ(LaidOut(*dialog, kTree), row.tree);
        EXPECT_EQ(LaidOut(*dialog, kSplitter), row.splitter);
        EXPECT_EQ(LaidOut(*dialog, kList), row.list);
    }
}

TEST_F(ResizingDialog, OrientationStaysWithoutTheForceFlag) {
    CResizingTestDialog* dialog = Make(false);
    // Made from the side-by-side template (258 x 156) and forced into the stacked layout once.
    EXPECT_EQ(LaidOut(*dialog, kTree), "3,43,255,128");
    EXPECT_FALSE(dialog->m_bForceOrientation);
    // The controls moved by hand stay where they are when the orientation does not change.
    ::MoveWindow(::GetDlgItem(dialog->m_hWnd, kTree), 10, 10, 10, 10, TRUE);
    dialog->SetOrientation(0);
    EXPECT_EQ(LaidOut(*dialog, kTree), "10,10,20,20");
    dialog->m_bForceOrientation = TRUE;
    dialog->SetOrientation(0);
    EXPECT_EQ(LaidOut(*dialog, kTree), "3,43,255,128");
}

TEST_F(ResizingDialog, SplitFactorDividesTheArea) {
    CResizingTestDialog* dialog = Make(false);
    dialog->MoveWindow(0, 0, 200, 400);
    CWnd* tree = dialog->GetDlgItem(kTree);
    CWnd* list = dialog->GetDlgItem(kList);
    // The area runs from the tree's top (43) to the list's bottom (397); the splitter is 13 high, so
    // 341 pixels are shared.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float factor;
        float applied;
        const char *tree, *splitter, *list;
    } rows[] = {
        {0.0f, 0.0f, "3,43,197,43", "3,43,197,56", "3,56,197,397"},
        {0.3f, 0.3f, "3,43,197,145", "3,145,197,158", "3,158,197,397"},
        {1.0f, 1.0f, "3,43,197,384", "3,384,197,397", "3,397,197,397"},
        {nan, 0.3f, "3,43,197,145", "3,145,197,158", "3,158,197,397"},
        {inf, 0.3f, "3,43,197,145", "3,145,197,158", "3,158,197,397"},
        {-1.0f, 0.0f, "3,43,197,43", "3,43,197,56", "3,56,197,397"},
        {2.0f, 1.0f, "3,43,197,384", "3,384,197,397", "3,397,197,397"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        EXPECT_EQ(ApplySplitFactor(dialog, tree, list, kSplitter, row.factor, FALSE), row.applied);
        EXPECT_EQ(LaidOut(*dialog, kTree), row.tree);
        EXPECT_EQ(LaidOut(*dialog, kSplitter), row.splitter);
        EXPECT_EQ(LaidOut(*dialog, kList), row.list);
    }
    // Without controls nothing moves.
    EXPECT_EQ(ApplySplitFactor(dialog, nullptr, list, kSplitter, 0.5f, FALSE), 0.5f);
    EXPECT_EQ(LaidOut(*dialog, kList), "3,397,197,397");
}

TEST_F(ResizingDialog, SideBySideSplitRunsAcross) {
    CResizingTestDialog* dialog = Make(true);
    dialog->MoveWindow(0, 0, 400, 200);
    ASSERT_EQ(dialog->GetOrientation(), 1);
    // From the tree's left (82) to the list's right (397), less the splitter's 11 pixels: 304 shared.
    EXPECT_EQ(ApplySplitFactor(dialog, dialog->GetDlgItem(kTree), dialog->GetDlgItem(kList), kSplitter, 0.5f, TRUE),
              0.5f);
    EXPECT_EQ(LaidOut(*dialog, kTree), "82,3,234,193");
    EXPECT_EQ(LaidOut(*dialog, kSplitter), "234,3,245,193");
    EXPECT_EQ(LaidOut(*dialog, kList), "245,3,397,193");
}

TEST_F(ResizingDialog, SplitterFollowsTheMouseUntilTheButtonGoesUp) {
    CResizingTestDialog* dialog = Make(false);
    dialog->MoveWindow(0, 0, 200, 400);
    CWnd* tree = dialog->GetDlgItem(kTree);
    CWnd* list = dialog->GetDlgItem(kList);
    ApplySplitFactor(dialog, tree, list, kSplitter, 0.3f, FALSE); // splitter at 145..158
    // A press off the splitter is left to the caller.
    EXPECT_EQ(SplitConnectedWindows(dialog, tree, list, kSplitter, POINT{50, 100}, FALSE), 0.0f);
    EXPECT_EQ(LaidOut(*dialog, kTree), "3,43,197,145");

    // Pressed 5 pixels into the splitter, dragged to y 210: the splitter's top goes to 205.
    dialog->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 180));
    dialog->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 210));
    dialog->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 300)); // after the release: not followed
    const float factor = SplitConnectedWindows(dialog, tree, list, kSplitter, POINT{50, 150}, FALSE);
    EXPECT_NEAR(factor, 162.0f / 341.0f, 1e-6);
    EXPECT_EQ(LaidOut(*dialog, kTree), "3,43,197,205");
    EXPECT_EQ(LaidOut(*dialog, kList), "3,218,197,397");
    EXPECT_EQ(::GetCapture(), nullptr);
    MSG left;
    EXPECT_TRUE(::PeekMessageA(&left, dialog->m_hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));

    // Dragged above the area: the tree collapses, the answer stays positive.
    dialog->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 0));
    EXPECT_GT(SplitConnectedWindows(dialog, tree, list, kSplitter, POINT{50, 207}, FALSE), 0.0f);
    EXPECT_EQ(LaidOut(*dialog, kTree), "3,43,197,43");
}

TEST_F(ResizingDialog, RememberedSizeComesBackWithTheNextDialog) {
    for (BOOL remember : {FALSE, TRUE}) {
        SCOPED_TRACE(remember);
        RECT r{};
        for (int pass = 0; pass < 2; ++pass) {
            CResizingTestDialog dialog(false);
            dialog.RememberSize(remember);
            ASSERT_TRUE(dialog.Make());
            dialog.GetWindowRect(&r);
            if (pass == 0) dialog.MoveWindow(0, 0, 210, 333);
            dialog.DestroyWindow();
        }
        // The test template is 258 x 156 pixels; a remembered size replaces it.
        EXPECT_EQ(r.right - r.left, remember ? 210 : 258);
        EXPECT_EQ(r.bottom - r.top, remember ? 333 : 156);
    }
}
