// A window's own scroll bars: the room they take from the client area, their hit areas, the requests
// a click, a page click and a thumb drag send, and how they look in the parent's snapshot.
#include "gxwin.h"
#include "windowshot.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace scrollbar_test {

std::vector<std::string> g_seen;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        g_seen.push_back(std::string(message == WM_VSCROLL ? "v " : "h ") + std::to_string(LOWORD(wParam)) + " " +
                         std::to_string(HIWORD(wParam)));
        return 0;
    case WM_SIZE:
        g_seen.push_back("size " + std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam)));
        return 0;
    case WM_LBUTTONDOWN:
        g_seen.push_back("client");
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

constexpr COLORREF kFace = RGB(192, 192, 192);
const COLORREF kTrack = GetSysColor(COLOR_SCROLLBAR);
constexpr COLORREF kWhite = RGB(255, 255, 255);

using Shot = wintest::WindowShot;

class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA cls{};
        cls.lpfnWndProc = Proc;
        cls.lpszClassName = "ScrollBarTest";
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        RegisterClassA(&cls);
        // A white top-level window at (100, 100), 300 x 250, the windows under test its children.
        m_top = CreateWindowExA(0, "ScrollBarTest", "top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 250, nullptr,
                                nullptr, nullptr, nullptr);
        gx::PumpMessages();
        g_seen.clear();
    }
    void TearDown() override {
        DestroyWindow(m_top);
        UnregisterClassA("ScrollBarTest", nullptr);
    }
    // A child at (10, 10) of 200 x 160.
    HWND Child(DWORD style, const char* cls = "ScrollBarTest") {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 160, m_top, nullptr, nullptr,
                               nullptr);
    }
    static void Click(POINT down, POINT up) {
        gx::MouseDown(gx::MouseButton::Left, down);
        if (up.x != down.x || up.y != down.y) gx::MouseMove(up);
        gx::MouseUp(gx::MouseButton::Left, up);
        gx::PumpMessages();
    }
    HWND m_top = nullptr;
};

TEST_F(ScrollBarTest, StyleBarsTakeTheirRoomFromTheClientArea) {
    for (int metric : {SM_CXVSCROLL, SM_CYHSCROLL, SM_CYVSCROLL, SM_CXHSCROLL, SM_CYVTHUMB, SM_CXHTHUMB})
        EXPECT_EQ(GetSystemMetrics(metric), 16) << metric;
    struct Case {
        DWORD style;
        LONG width, height;
        POINT vertical, horizontal; // screen points, and the hit codes expected there
        LRESULT onVertical, onHorizontal;
    };
    // The child's window lies at (110, 110) - (310, 270) on the screen.
    const Case cases[] = {
        {0, 200, 160, {300, 150}, {150, 265}, HTCLIENT, HTCLIENT},
        {WS_VSCROLL, 184, 160, {300, 150}, {150, 265}, HTVSCROLL, HTCLIENT},
        {WS_HSCROLL, 200, 144, {300, 150}, {150, 265}, HTCLIENT, HTHSCROLL},
        {WS_VSCROLL | WS_HSCROLL, 184, 144, {300, 150}, {150, 265}, HTVSCROLL, HTHSCROLL},
        // The corner between both bars is neither bar's.
        {WS_VSCROLL | WS_HSCROLL, 184, 144, {300, 265}, {300, 265}, HTBORDER, HTBORDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND w = Child(c.style);
        RECT client{};
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);
        // What the mouse hears there: the hit code of WM_SETCURSOR.
        for (auto [point, code] : {std::pair{c.vertical, c.onVertical}, std::pair{c.horizontal, c.onHorizontal}}) {
            LRESULT seen = -1;
            gx::MouseMove(point);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                if (msg.message == WM_MOUSEMOVE) seen = HTCLIENT;
                else if (msg.message == WM_NCMOUSEMOVE) seen = static_cast<LRESULT>(msg.wParam);
            EXPECT_EQ(seen, code) << point.x << "," << point.y;
        }
        DestroyWindow(w);
    }

    // A change of the style shows or hides the bars.
    HWND w = Child(0);
    RECT client{};
    using Row = std::tuple<DWORD, LONG, LONG>;
    for (auto [style, width, height] : {Row{WS_VSCROLL | WS_HSCROLL, 184, 144}, Row{WS_VSCROLL, 184, 160}, Row{0, 200, 160}}) {
        SetWindowLongA(w, GWL_STYLE, WS_CHILD | WS_VISIBLE | style);
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, width);
        EXPECT_EQ(client.bottom, height);
    }
    // ShowScrollBar sets and clears the style bits; the window hears of its new client size.
    g_seen.clear();
    ASSERT_TRUE(ShowScrollBar(w, SB_BOTH, TRUE));
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL | WS_HSCROLL);
    ASSERT_TRUE(ShowScrollBar(w, SB_HORZ, FALSE));
    ASSERT_TRUE(ShowScrollBar(w, SB_HORZ, FALSE)); // no change: no WM_SIZE
    EXPECT_EQ(g_seen, (std::vector<std::string>{"size 184x144", "size 184x160"}));
    EXPECT_FALSE(ShowScrollBar(w, SB_CTL, TRUE));
    EXPECT_FALSE(ShowScrollBar(nullptr, SB_VERT, TRUE));
    DestroyWindow(w);
}

TEST_F(ScrollBarTest, ClicksOnTheBarsSendTheirRequests) {
    // Vertical bar of the child: x 294 - 310 on the screen, y 110 - 254 (the horizontal bar below it);
    // arrows 110 - 126 and 238 - 254, the track between them 112 pixels long, the thumb 16.
    HWND w = Child(WS_VSCROLL | WS_HSCROLL);
    // A child window of the child that lies under its bars does not take their clicks.
    CreateWindowExA(0, "ScrollBarTest", "", WS_CHILD | WS_VISIBLE, 150, 100, 100, 100, w, nullptr, nullptr, nullptr);
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    SetScrollPos(w, SB_VERT, 5, FALSE);
    SetScrollRange(w, SB_HORZ, 0, 4, FALSE);
    struct Case {
        POINT down, up;
        std::vector<std::string> seen;
    };
    // At position 5 of 0..10 the thumb lies at 126 + 48 = 174 .. 190.
    const Case cases[] = {
        {{300, 115}, {300, 115}, {"v 0 0", "v 8 0"}},  // the up arrow
        {{300, 250}, {300, 250}, {"v 1 0", "v 8 0"}},  // the down arrow
        {{300, 140}, {300, 140}, {"v 2 0", "v 8 0"}},  // the track above the thumb
        {{300, 200}, {300, 200}, {"v 3 0", "v 8 0"}},  // below it
        // The thumb dragged 48 pixels up, to the track's top: position 0.
        {{300, 180}, {300, 132}, {"v 5 0", "v 4 0", "v 8 0"}},
        // Dragged far below the bar: the last position, 10.
        {{300, 180}, {300, 400}, {"v 5 10", "v 4 10", "v 8 0"}},
        {{120, 262}, {120, 262}, {"h 0 0", "h 8 0"}},  // the left arrow
        {{288, 262}, {288, 262}, {"h 1 0", "h 8 0"}},  // the right arrow
        {{150, 150}, {150, 150}, {"client"}},          // the client area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.down.x) + "," + std::to_string(c.down.y));
        g_seen.clear();
        Click(c.down, c.up);
        EXPECT_EQ(g_seen, c.seen);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // A drag keeps the tracking position.
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &si));
    EXPECT_EQ(si.nTrackPos, 10);
    // Without a range to scroll the bar takes no clicks.
    SetScrollRange(w, SB_VERT, 0, 0, FALSE);
    g_seen.clear();
    Click(POINT{300, 115}, POINT{300, 115});
    Click(POINT{300, 180}, POINT{300, 180});
    EXPECT_TRUE(g_seen.empty());
    // A page as large as the range leaves nothing to scroll either; a smaller one does.
    SCROLLINFO page{sizeof page, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &page, FALSE);
    Click(POINT{300, 250}, POINT{300, 250});
    EXPECT_TRUE(g_seen.empty());
    page.nPage = 5;
    SetScrollInfo(w, SB_VERT, &page, FALSE);
    Click(POINT{300, 250}, POINT{300, 250});
    EXPECT_EQ(g_seen, (std::vector<std::string>{"v 1 0", "v 8 0"}));
}

TEST_F(ScrollBarTest, BarsAreDrawnWithTheWindowAndFollowThePosition) {
    HWND w = Child(WS_VSCROLL | WS_HSCROLL);
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    gx::PumpMessages();
    // In the parent's picture (client coordinates of the top window) the bar is x 194 - 210, y 10 - 154.
    constexpr int kX = 202;
    {
        Shot shot(m_top);
        EXPECT_EQ(shot.At(100, 100), kWhite);                   // the child's client area
        EXPECT_EQ(shot.At(kX, 12), kFace);                       // the up arrow's face
        EXPECT_EQ(shot.At(kX, 18), RGB(0, 0, 0));                // its triangle
        EXPECT_EQ(shot.Count(kX, 26, 138, kTrack), 112 - 16);    // the track less the thumb
        EXPECT_EQ(shot.First(kX, 26, 138, kTrack), 42);          // the thumb at the top
        EXPECT_EQ(shot.Count(100, 154, 170, kTrack), 16);        // the horizontal bar: no range, no thumb
        EXPECT_EQ(shot.At(202, 162), kFace);                     // the corner
    }
    SetScrollPos(w, SB_VERT, 10, TRUE); // drawn at once
    {
        Shot shot(m_top);
        EXPECT_EQ(shot.First(kX, 26, 138, kTrack), 26);
        EXPECT_NE(shot.At(kX, 130), kTrack); // the thumb at the bottom of the track
    }
    // A page as large as half the range makes a thumb half the track long.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 50, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    {
        Shot shot(m_top);
        EXPECT_EQ(shot.Count(kX, 26, 138, kTrack), 56);
    }
    // Once hidden, the child's client area takes the room again.
    ShowScrollBar(w, SB_BOTH, FALSE);
    gx::PumpMessages();
    Shot shot(m_top);
    EXPECT_EQ(shot.At(kX, 100), kWhite);
}

// The list box and the tree view show their vertical bar only while their rows do not fit.
TEST_F(ScrollBarTest, ListsShowTheirBarOnlyWhenTheContentOverflows) {
    InitCommonControls();
    for (const char* cls : {"ListBox", WC_TREEVIEWA}) {
        SCOPED_TRACE(cls);
        HWND w = Child(WS_VSCROLL, cls);
        auto add = [&](int i) {
            const std::string text = "row " + std::to_string(i);
            if (std::string(cls) == "ListBox") {
                SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            } else {
                TVINSERTSTRUCTA ins{};
                ins.hParent = TVI_ROOT;
                ins.hInsertAfter = TVI_LAST;
                ins.item.mask = TVIF_TEXT;
                ins.item.pszText = const_cast<char*>(text.c_str());
                SendMessageA(w, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins));
            }
        };
        for (int i = 0; i < 3; ++i)
            add(i);
        gx::PumpMessages();
        RECT client{};
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 200);
        EXPECT_EQ(Shot(m_top).Count(202, 30, 150, kTrack), 0);
        for (int i = 3; i < 40; ++i)
            add(i);
        gx::PumpMessages();
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 184);
        EXPECT_GT(Shot(m_top).Count(202, 30, 150, kTrack), 50);
        // Its down arrow scrolls it.
        Click(POINT{302, 262}, POINT{302, 262});
        const int first = std::string(cls) == "ListBox"
                              ? static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0))
                              : GetScrollPos(w, SB_VERT);
        EXPECT_EQ(first, 1);
        DestroyWindow(w);
    }
}

} // namespace scrollbar_test
