// The mouse wheel: a turn goes to the focus window (else the active one) with its signed turn, the
// keys and buttons down and the screen point; an unused turn of a child goes up to its parent.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mousewheel_test {

struct Turn {
    std::string window;
    int delta;
    unsigned keys;
    POINT point;
};
std::vector<Turn> g_turns;

LRESULT CALLBACK WheelProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) {
        char name[32] = "";
        GetWindowTextA(w, name, sizeof name);
        g_turns.push_back(Turn{name, GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam),
                               POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}});
        // The child named "pass" leaves the turn to the default procedure.
        if (std::string(name) == "pass") return DefWindowProcA(w, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

class MouseWheel : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA cls{};
        cls.lpfnWndProc = WheelProc;
        cls.lpszClassName = "WheelTestClass";
        RegisterClassA(&cls);
        top = CreateWindowExA(0, "WheelTestClass", "top", WS_OVERLAPPED | WS_VISIBLE, 10, 20, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
        child = CreateWindowExA(0, "WheelTestClass", "child", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr,
                                nullptr, nullptr);
        pass = CreateWindowExA(0, "WheelTestClass", "pass", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, top, nullptr,
                               nullptr, nullptr);
        g_turns.clear();
    }
    void TearDown() override {
        DestroyWindow(top);
        PumpMessagesNow();
    }
    static void PumpMessagesNow() { gx::PumpMessages(); }
    HWND top = nullptr, child = nullptr, pass = nullptr;
};

TEST_F(MouseWheel, GoesToTheFocusWithTurnKeysAndScreenPoint) {
    SetFocus(child);
    gx::MouseWheel(POINT{250, 60}, -WHEEL_DELTA, MK_CONTROL);
    gx::MouseWheel(POINT{15, 25}, 2 * WHEEL_DELTA);
    PumpMessagesNow();
    ASSERT_EQ(g_turns.size(), 2u);
    // Wherever the cursor is, the focus window gets it.
    EXPECT_EQ(g_turns[0].window, "child");
    EXPECT_EQ(g_turns[0].delta, -120);
    EXPECT_EQ(g_turns[0].keys, static_cast<unsigned>(MK_CONTROL));
    EXPECT_EQ(g_turns[0].point.x, 250);
    EXPECT_EQ(g_turns[0].point.y, 60);
    EXPECT_EQ(g_turns[1].delta, 240);
    EXPECT_EQ(g_turns[1].keys, 0u);
    // The cursor follows the wheel's point.
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 15);
    EXPECT_EQ(cursor.y, 25);
}

TEST_F(MouseWheel, ReportsTheButtonsHeldAndAnUnusedTurnGoesToTheParent) {
    SetFocus(pass);
    gx::MouseDown(gx::MouseButton::Left, POINT{150, 70});
    PumpMessagesNow();
    gx::MouseWheel(POINT{150, 70}, -WHEEL_DELTA, MK_SHIFT);
    gx::MouseUp(gx::MouseButton::Left, POINT{150, 70});
    PumpMessagesNow();
    ASSERT_EQ(g_turns.size(), 2u);
    EXPECT_EQ(g_turns[0].window, "pass");
    EXPECT_EQ(g_turns[0].keys, static_cast<unsigned>(MK_SHIFT | MK_LBUTTON));
    EXPECT_EQ(g_turns[1].window, "top");
    EXPECT_EQ(g_turns[1].delta, -120);
}

TEST_F(MouseWheel, WithoutAFocusTheActiveWindowGetsIt) {
    SetFocus(nullptr);
    SetActiveWindow(top);
    gx::MouseWheel(POINT{50, 50}, WHEEL_DELTA);
    PumpMessagesNow();
    ASSERT_EQ(g_turns.size(), 1u);
    EXPECT_EQ(g_turns[0].window, "top");
}

} // namespace mousewheel_test
