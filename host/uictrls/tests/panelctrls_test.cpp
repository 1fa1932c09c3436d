// The panel controls: the toolbar (rows, tips, states kept), the bar drag through the queued mouse
// input, and the tree-list frame with its columns.
#include <uictrls/tlframe.h>
#include <uictrls/toolbarex.h>
#include <uictrls/windrag.h>

#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panelctrls_test {

constexpr UINT kBitmap = 700;
constexpr UINT kFirst = 3001, kSecond = 3002, kThird = 3003, kFourth = 3004;

HINSTANCE Module() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Module));
}

std::vector<WPARAM>& Commands() {
    static std::vector<WPARAM> commands;
    return commands;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) Commands().push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level window to put the controls in, white so that the controls show against it.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(Module());
        Commands().clear();
        gx::ClearTooltipLog();
        WNDCLASSA cls{};
        cls.lpfnWndProc = OwnerProc;
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        cls.lpszClassName = "PanelCtrlsHost";
        RegisterClassA(&cls);
        m_host = CreateWindowExA(0, "PanelCtrlsHost", "host", WS_POPUP | WS_VISIBLE, 100, 100, 300, 240, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(m_host, nullptr);
    }
    void TearDown() override {
        DestroyWindow(m_host);
        UnregisterClassA("PanelCtrlsHost", nullptr);
        AfxSetResourceHandle(nullptr);
    }
    CWnd* HostWnd() const { return CWnd::FromHandle(m_host); }
    POINT Screen(HWND window, int x, int y) const {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    HWND m_host = nullptr;
};

// ---- the toolbar ------------------------------------------------------------------------------------

class ToolBarEx : public Host {
protected:
    void SetUp() override {
        Host::SetUp();
        ASSERT_TRUE(m_bar.Create(HostWnd(), WS_CHILD | WS_VISIBLE | 0x12, AFX_IDW_TOOLBAR));
        m_bar.SetBorders(2, 2, 2, 2);
        m_bar.m_cxDefaultGap = 2;
        ASSERT_TRUE(m_bar.LoadBitmap(kBitmap));
        const UINT ids[] = {kFirst, kSecond, kThird, kFourth};
        ASSERT_TRUE(m_bar.SetButtons(ids, 4));
        m_bar.SetOwner(HostWnd());
    }
    void TearDown() override {
        m_bar.DestroyWindow();
        Host::TearDown();
    }
    // Where a button lies, in the bar's client coordinates.
    RECT Item(int index) {
        RECT r{};
        m_bar.GetItemRect(index, &r);
        return r;
    }
    CToolBarEx m_bar;
};

TEST_F(ToolBarEx, IsAFixedControlBarWithTipsAtTheToolbarId) {
    EXPECT_EQ(m_bar.GetDlgCtrlID(), 0xE800);
    EXPECT_EQ(m_bar.GetBarStyle() & (CBRS_SIZE_FIXED | CBRS_TOOLTIPS), static_cast<DWORD>(0x12));
    EXPECT_TRUE(m_bar.IsKindOf(RUNTIME_CLASS(CToolBar)));
    EXPECT_EQ(m_bar.GetToolTipCtrl(), nullptr);
    ASSERT_TRUE(m_bar.CreateToolTipCtrl());
    // Tools only for the commands with a string; a second call keeps the control.
    CToolTipCtrl* tips = m_bar.GetToolTipCtrl();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->GetToolCount(), 2);
    EXPECT_TRUE(m_bar.CreateToolTipCtrl());
    EXPECT_EQ(m_bar.GetToolTipCtrl()->m_hWnd, tips->m_hWnd);
    EXPECT_EQ(m_bar.GetToolBarCtrl().GetToolTips(), tips->m_hWnd);
}

TEST_F(ToolBarEx, TwoRowsHoldTheLargerHalfFirstAndHiddenButtonsDoNotCount) {
    m_bar.SetRows(1);
    const CSize one = m_bar.GetBarSize();
    // Four 23 x 22 buttons and borders of 2.
    EXPECT_EQ(one.cx, 4 * 23 + 4);
    EXPECT_EQ(one.cy, 22 + 4);
    m_bar.SetRows(2);
    EXPECT_EQ(m_bar.GetRows(), 2);
    const CSize two = m_bar.GetBarSize();
    EXPECT_EQ(two.cx, 2 * 23 + 4);
    EXPECT_EQ(two.cy, 2 * 22 + 4);
    EXPECT_EQ(Item(2).top, 22);
    EXPECT_EQ(Item(2).left, 0);
    // Three shown buttons: two in the first row, one in the second.
    m_bar.GetToolBarCtrl().HideButton(kSecond, TRUE);
    m_bar.SetRows(2);
    EXPECT_EQ(Item(2).top, 0);
    EXPECT_EQ(Item(2).left, 23);
    EXPECT_EQ(Item(3).top, 22);
    // One row again: no wrapped button is left; an odd count is one row.
    m_bar.SetRows(7);
    EXPECT_EQ(m_bar.GetRows(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(m_bar.GetButtonStyle(i) & TBBS_WRAPPED) << i;
    EXPECT_EQ(m_bar.GetBarSize().cy, 22 + 4);
}

TEST_F(ToolBarEx, IdleUpdatesKeepTheStatesItsUserSets) {
    m_bar.GetToolBarCtrl().EnableButton(kSecond, FALSE);
    m_bar.GetToolBarCtrl().CheckButton(kFirst, TRUE);
    // The owner has no update handlers: a plain bar would disable every button when the queue runs idle.
    gx::PumpMessages();
    EXPECT_TRUE(m_bar.GetToolBarCtrl().IsButtonEnabled(kFirst));
    EXPECT_TRUE(m_bar.GetToolBarCtrl().IsButtonChecked(kFirst));
    EXPECT_FALSE(m_bar.GetToolBarCtrl().IsButtonEnabled(kSecond));
    EXPECT_TRUE(m_bar.GetToolBarCtrl().IsButtonEnabled(kThird));
}

TEST_F(ToolBarEx, ClicksReachTheOwnerAndTipsFollowTheButtonsIntoTheSecondRow) {
    m_bar.SetRows(2);
    const CSize size = m_bar.GetBarSize();
    m_bar.MoveWindow(4, 2, size.cx, size.cy);
    ASSERT_TRUE(m_bar.CreateToolTipCtrl());
    // A click on the third button.
    const RECT third = Item(2);
    gx::MouseDown(gx::MouseButton::Left, Screen(m_bar.m_hWnd, third.left + 5, third.top + 5));
    gx::MouseUp(gx::MouseButton::Left, Screen(m_bar.m_hWnd, third.left + 5, third.top + 5));
    gx::PumpMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(LOWORD(Commands()[0]), kThird);
    // Resting on the second button (first row) and then the first one shows their strings; after
    // one row less the tool of the second button is where the button is now.
    m_bar.SetRows(1);
    for (int index : {1, 0}) {
        const RECT r = Item(index);
        gx::MouseMove(Screen(m_bar.m_hWnd, r.left + 4, r.top + 4));
        gx::PumpMessages();
        gx::AdvanceClock(1000);
        gx::PumpMessages();
    }
    std::vector<std::string> texts;
    for (const gx::TooltipRecord& r : gx::TooltipLog()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Second command", "First command"}));
}

TEST_F(ToolBarEx, NoBitmapResourceFailsTheLoad) {
    EXPECT_FALSE(m_bar.LoadBitmap(701));
    CToolBarEx unmade;
    EXPECT_FALSE(unmade.CreateToolTipCtrl());
    unmade.SetRows(2); // no window: only remembered
    EXPECT_EQ(unmade.GetRows(), 2);
}

// ---- the bar drag -----------------------------------------------------------------------------------

class WinDrag : public Host {
protected:
    void SetUp() override {
        Host::SetUp();
        m_child = CreateWindowExA(0, "PanelCtrlsHost", "", WS_CHILD | WS_VISIBLE, 20, 30, 200, 150, m_host, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(m_child, nullptr);
        gx::PumpMessages();
    }
    // The queued input of a drag: moves to each y (x 50), the release at the last.
    void Queue(std::initializer_list<int> ys, bool release = true) {
        int last = 0;
        for (int y : ys) {
            gx::MouseMove(Screen(m_child, 50, y), MK_LBUTTON);
            last = y;
        }
        if (release) gx::MouseUp(gx::MouseButton::Left, Screen(m_child, 50, last));
    }
    HWND m_child = nullptr;
};

TEST_F(WinDrag, AnswersTheDropWithinTheRangeAndLeavesNoTrace) {
    HBITMAP before = gx::WindowSnapshot(m_host);
    struct Row {
        std::initializer_list<int> ys;
        int range;
        int answer;
    } rows[] = {
        {{60, 80, 90}, 140, 90}, // followed to the release
        {{50}, 140, 50},         // dropped where it started
        {{100, 300}, 140, 140},  // beyond the range: its end
        {{-40}, 140, 0},         // above the window: 0
        {{100}, -5, 0},          // a negative range is 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        Queue(row.ys);
        CWinDrag drag;
        const RECT bar{0, 48, 200, 52};
        EXPECT_EQ(drag.DragHV(CWnd::FromHandle(m_child), &bar, 0, 2, row.range, 50, 50), row.answer);
        EXPECT_EQ(drag.m_nMoves, static_cast<int>(row.ys.size()));
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The inverted bar went again: the window looks as before.
    HBITMAP after = gx::WindowSnapshot(m_host);
    DIBSECTION a{}, b{};
    ASSERT_TRUE(gx::FlushBitmap(before, &a));
    ASSERT_TRUE(gx::FlushBitmap(after, &b));
    ASSERT_EQ(a.dsBm.bmHeight * a.dsBm.bmWidthBytes, b.dsBm.bmHeight * b.dsBm.bmWidthBytes);
    EXPECT_EQ(std::memcmp(a.dsBm.bmBits, b.dsBm.bmBits, static_cast<size_t>(a.dsBm.bmHeight * a.dsBm.bmWidthBytes)), 0);
    DeleteObject(before);
    DeleteObject(after);
}

TEST_F(WinDrag, ShowsAnInvertedBarWhileFollowingAndUprightBarsAnswerX) {
    // Without a release the input runs out: the start comes back, the bar was last at the last move.
    Queue({70, 95}, false);
    CWinDrag drag;
    const RECT bar{10, 48, 190, 52};
    EXPECT_EQ(drag.DragHV(CWnd::FromHandle(m_child), &bar, 0, 2, 140, 50, 50), 50);
    EXPECT_EQ(drag.m_rcLastBar.top, 94);
    EXPECT_EQ(drag.m_rcLastBar.bottom, 96);
    EXPECT_EQ(drag.m_rcLastBar.left, 10);
    EXPECT_EQ(drag.m_rcLastBar.right, 190);
    // An upright bar moves sideways.
    gx::MouseMove(Screen(m_child, 120, 40), MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, Screen(m_child, 130, 40));
    EXPECT_EQ(drag.DragHV(CWnd::FromHandle(m_child), nullptr, 1, 3, 180, 50, 40), 130);
    EXPECT_EQ(drag.m_rcLastBar.top, 0);
    EXPECT_EQ(drag.m_rcLastBar.bottom, 150);
    // No window: the start, nothing captured.
    EXPECT_EQ(drag.DragHV(nullptr, nullptr, 0, 2, 100, 7, 9), 9);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A drag that looks at the parent's pixels each time the bar is inverted.
class WatchedDrag : public CWinDrag {
public:
    explicit WatchedDrag(HWND host) : m_host(host) {}
    std::vector<COLORREF> m_seen; // the parent's pixel at the bar's middle after each inversion
    POINT m_probe{0, 0};          // where, in the parent's client coordinates

protected:
    void InvertBar(HWND hWnd, const RECT& bar, BOOL bVertical, int nThickness, int at) override {
        CWinDrag::InvertBar(hWnd, bar, bVertical, nThickness, at);
        POINT p{(m_rcLastBar.left + m_rcLastBar.right) / 2, (m_rcLastBar.top + m_rcLastBar.bottom) / 2};
        ClientToScreen(hWnd, &p);
        ScreenToClient(m_host, &p);
        m_probe = p;
        HBITMAP shot = gx::WindowSnapshot(m_host);
        DIBSECTION ds{};
        if (gx::FlushBitmap(shot, &ds)) {
            const auto* px = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                             static_cast<size_t>(ds.dsBm.bmHeight - 1 - p.y) * ds.dsBm.bmWidthBytes +
                             static_cast<size_t>(p.x) * 3;
            m_seen.push_back(RGB(px[2], px[1], px[0]));
        }
        DeleteObject(shot);
    }

private:
    HWND m_host;
};

TEST_F(WinDrag, TheBarShowsInvertedOverTheWindowsAndGoesAgain) {
    Queue({80});
    WatchedDrag drag(m_host);
    const RECT bar{0, 48, 200, 52};
    EXPECT_EQ(drag.DragHV(CWnd::FromHandle(m_child), &bar, 0, 2, 140, 50, 50), 80);
    // Shown at the start, taken off there and shown at the move, taken away at the end.
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    EXPECT_EQ(drag.m_seen, (std::vector<COLORREF>{black, white, black, white}));
}

// ---- the tree-list frame ----------------------------------------------------------------------------

RECT ChildPlace(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

class TreeListFrame : public Host {};

TEST_F(TreeListFrame, HoldsAnEmptyTwoColumnListUnderItsHeader) {
    CTLFrame frame(0, 0, 0, 0, 1);
    EXPECT_FALSE(frame.Initialize());
    ASSERT_TRUE(frame.Create(WS_VISIBLE, RECT{10, 10, 210, 130}, HostWnd(), 103));
    EXPECT_EQ(frame.GetDlgCtrlID(), 103);
    ASSERT_TRUE(frame.Initialize());
    EXPECT_TRUE(frame.Initialize());
    const RECT list = ChildPlace(frame.m_hWnd, frame.m_tree.m_hWnd);
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.top, frame.GetHeaderHeight());
    EXPECT_EQ(list.right, 200);
    EXPECT_EQ(list.bottom, 120);
    EXPECT_EQ(frame.m_tree.GetCount(), 0u);

    CPropList& props = frame.m_tree;
    CPropChangeMap changes;
    props.DelayUpdate(5, &changes);
    EXPECT_TRUE(props.IsDelayUpdate() == TRUE);
    EXPECT_EQ(props.GetChangeMap(), &changes);
    props.DelayUpdate(FALSE, nullptr);
    EXPECT_FALSE(props.IsDelayUpdate());
    EXPECT_EQ(props.GetColumnWidth(0), 0);
    props.InitHeader();
    RECT client{};
    props.GetClientRect(&client);
    ASSERT_EQ(props.GetColumnCount(), 2);
    EXPECT_EQ(props.GetColumnWidth(0) + props.GetColumnWidth(1), client.right);
    EXPECT_EQ(props.GetColumnWidth(0), client.right / 2);
    EXPECT_EQ(std::string(props.GetColumnCaption(1)), "Value");
    // The panel's split: a third of the second column goes to the first.
    const int c0 = props.GetColumnWidth(0), c1 = props.GetColumnWidth(1);
    EXPECT_TRUE(props.SetColumnWidth(0, c0 + c1 / 3));
    EXPECT_TRUE(props.SetColumnWidth(1, c1 - c1 / 3));
    EXPECT_FALSE(props.SetColumnWidth(2, 10));
    EXPECT_EQ(props.GetColumnWidth(-1), 0);
    props.InitHeader(); // again: two columns, the halves again
    EXPECT_EQ(props.GetColumnCount(), 2);
    EXPECT_EQ(props.GetColumnWidth(0), client.right / 2);

    // The list follows the frame's size; the header band shows the columns' cells.
    frame.MoveWindow(10, 10, 150, 80);
    const RECT moved = ChildPlace(frame.m_hWnd, frame.m_tree.m_hWnd);
    EXPECT_EQ(moved.right, 150);
    EXPECT_EQ(moved.bottom, 80);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(m_host);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    auto at = [&](int x, int y) {
        const auto* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                        static_cast<size_t>(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + static_cast<size_t>(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(10 + 90, 10 + 8), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(at(10, 10 + 5), GetSysColor(COLOR_BTNHIGHLIGHT));  // the first cell's left edge
    EXPECT_EQ(at(10 + 50, 10 + 17), GetSysColor(COLOR_BTNSHADOW)); // its bottom edge
    DeleteObject(shot);
    // Without the band the list takes the frame's whole client area less the margins.
    CTLFrame bare(2, 3, 4, 5, FALSE);
    ASSERT_TRUE(bare.Create(WS_VISIBLE, RECT{0, 150, 100, 200}, HostWnd(), 104));
    ASSERT_TRUE(bare.Initialize());
    const RECT inner = ChildPlace(bare.m_hWnd, bare.m_tree.m_hWnd);
    EXPECT_EQ(inner.left, 2);
    EXPECT_EQ(inner.top, 3);
    EXPECT_EQ(inner.right, 96);
    EXPECT_EQ(inner.bottom, 45);
}

} // namespace panelctrls_test
