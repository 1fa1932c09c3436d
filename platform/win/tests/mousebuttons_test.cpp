// The middle and first extra mouse buttons through the input queue, the cursor moved by the program
// and the window under a screen point.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mousebuttons_test {

// One mouse message as the window procedure got it, with the position relative to the client area.
struct Heard {
    UINT message;
    WPARAM wParam;
    int x, y;
};
std::vector<Heard> g_heard;

LRESULT CALLBACK ButtonProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        // The casts to SHORT keep the sign, so a position left of or above the client area stays
        // negative.
        g_heard.push_back({message, wParam, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

// The popup's client area starts at screen point (100, 100), and the child covers x 150 to 189 and
// y 120 to 149 on the screen. The points used in the tests depend on these places.
class MouseButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ButtonProc;
        wc.lpszClassName = "MouseButtonsTest";
        // Runs again for each test; the result is not checked, as the class may remain from an
        // earlier one.
        RegisterClassA(&wc);
        top_ = CreateWindowExA(0, "MouseButtonsTest", "top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
        child_ = CreateWindowExA(0, "MouseButtonsTest", "child", WS_CHILD | WS_VISIBLE, 50, 20, 40, 30, top_,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    }
    void TearDown() override {
        // Destroying the parent takes the child with it, and pumping empties the queue for the
        // next test.
        DestroyWindow(top_);
        gx::PumpMessages();
    }
    HWND top_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(MouseButtonsTest, MiddleAndExtraButtonsComeWithTheirFlagsWhileHeld) {
    gx::MouseDown(gx::MouseButton::Middle, POINT{110, 110}, MK_CONTROL);
    gx::MouseMove(POINT{112, 111}, MK_CONTROL);
    gx::MouseDown(gx::MouseButton::X1, POINT{112, 111});
    gx::MouseMove(POINT{113, 111});
    gx::MouseUp(gx::MouseButton::Middle, POINT{113, 111});
    gx::MouseUp(gx::MouseButton::X1, POINT{113, 111});
    gx::MouseMove(POINT{114, 111});
    gx::PumpMessages();
    // A press carries its own button's flag and a release no longer does: X1 stays in the middle
    // button's release, and nothing is left in the last move. Messages of the extra button also
    // name it in the high word.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL},
        {WM_MOUSEMOVE, MK_MBUTTON | MK_CONTROL},
        {WM_XBUTTONDOWN, MAKEWPARAM(MK_MBUTTON | MK_XBUTTON1, XBUTTON1)},
        {WM_MOUSEMOVE, MK_MBUTTON | MK_XBUTTON1},
        {WM_MBUTTONUP, MK_XBUTTON1},
        {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1)},
        {WM_MOUSEMOVE, 0},
    };
    ASSERT_EQ(g_heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_heard[i].message, expected[i].first) << i;
        EXPECT_EQ(g_heard[i].wParam, expected[i].second) << i;
    }
    // The screen point 110 less the window's origin 100 gives 10.
    EXPECT_EQ(g_heard[0].x, 10);
    EXPECT_EQ(g_heard[0].y, 10);
    EXPECT_EQ(GetKeyState(VK_MBUTTON) & 0x8000, 0);
    gx::MouseDown(gx::MouseButton::Middle, POINT{110, 110});
    gx::PumpMessages();
    EXPECT_NE(GetKeyState(VK_MBUTTON) & 0x8000, 0);
    // Released so that no button counts as held in a later test.
    gx::MouseUp(gx::MouseButton::Middle, POINT{110, 110});
    gx::PumpMessages();
}

TEST_F(MouseButtonsTest, TheProgramMovesTheCursorAndFindsTheWindowUnderAPoint) {
    ASSERT_TRUE(SetCursorPos(160, 130));
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 160);
    EXPECT_EQ(at.y, 130);
    gx::PumpMessages();
    EXPECT_TRUE(g_heard.empty()); // no mouse message comes of it
    EXPECT_EQ(WindowFromPoint(POINT{160, 130}), child_);
    EXPECT_EQ(WindowFromPoint(POINT{105, 105}), top_);
    EXPECT_EQ(WindowFromPoint(POINT{5000, 5000}), nullptr);
    ShowWindow(child_, SW_HIDE);
    // A hidden child is passed over, so the same point now finds its parent.
    EXPECT_EQ(WindowFromPoint(POINT{160, 130}), top_);
}

} // namespace mousebuttons_test
