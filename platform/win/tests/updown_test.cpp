// The up-down control with its buddy and UDN_DELTAPOS, push-like check boxes painted pressed while
// checked, and the order of the focus messages when an edit's EN_KILLFOCUS moves the focus.
#include "gxwin.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace updown_test {

// Filled by ParentProc while a test runs. The last three fields work the other way: a test sets
// them first to steer how the parent reacts.
struct Heard {
    std::vector<NMUPDOWN> deltas;
    std::vector<std::pair<int, int>> scrolls; // code, position
    std::vector<std::pair<int, UINT>> commands; // control id, notification
    LRESULT answer = 0;    // UDN_DELTAPOS answer
    int newDelta = 0;      // non-zero: the parent changes the delta to it
    HWND refocus = nullptr; // EN_KILLFOCUS moves the focus here
};
// A window procedure is a plain function without access to the fixture, so SetUp publishes its
// record here. It is null outside a test's SetUp and TearDown, which is why ParentProc checks it
// before recording.
Heard* g_heard = nullptr;

// Only UDN_DELTAPOS gets an answer of its own. Scroll and command messages are recorded and then
// still go to DefWindowProcA.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && g_heard) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == UDN_DELTAPOS) {
            auto* n = reinterpret_cast<NMUPDOWN*>(lParam);
            // The copy is taken before iDelta is overwritten, so deltas holds the step the control
            // proposed, not the one the parent put in its place.
            g_heard->deltas.push_back(*n);
            if (g_heard->newDelta) n->iDelta = g_heard->newDelta;
            return g_heard->answer;
        }
    }
    // The position travels in the high 16 bits; the cast to short keeps the sign of a negative
    // one.
    if (message == WM_VSCROLL && g_heard) g_heard->scrolls.emplace_back(LOWORD(wParam), short(HIWORD(wParam)));
    if (message == WM_COMMAND && g_heard) {
        // Recorded before the focus moves: SetFocus re-enters this procedure with further
        // notifications, and recording afterwards would list them ahead of the one that caused
        // them.
        g_heard->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (HIWORD(wParam) == EN_KILLFOCUS && g_heard->refocus) SetFocus(g_heard->refocus);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class UpDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "UpDownTestParent";
        // Runs again for each test. Once the class exists a repeated registration fails and the
        // first one stays in use, so the result is not checked.
        RegisterClassA(&wc);
        // Set before any window is created, so notifications sent during creation already have a
        // place to go.
        g_heard = &m_heard;
        m_parent = CreateWindowExA(0, "UpDownTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                   nullptr, nullptr);
        // Must exist before MakeUpDown is called, because UDS_AUTOBUDDY picks the window that
        // precedes the control in z-order. For a child window the menu argument is its control id,
        // here 206.
        m_edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, m_parent, HMENU(206), nullptr,
                                 nullptr);
    }
    void TearDown() override {
        // Destroys the children too. g_heard is cleared only afterwards, so messages sent during
        // destruction still find a live record.
        DestroyWindow(m_parent);
        g_heard = nullptr;
    }
    HWND MakeUpDown(DWORD style) {
        return CreateWindowExA(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 16, 20, m_parent, HMENU(207),
                               nullptr, nullptr);
    }
    // Sends press and release straight to the control. x = 8 is the middle of its 16 pixels, and y
    // chooses the arrow: in a control 20 high, 2 is the up arrow and 18 the down arrow.
    static void Click(HWND control, int y) {
        SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, y));
        SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(8, y));
    }
    std::string Text(HWND window) const {
        char buffer[64] = {};
        GetWindowTextA(window, buffer, sizeof buffer);
        return buffer;
    }

    Heard m_heard;
    HWND m_parent = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(UpDownTest, AutoBuddyAlignsAndShowsThePosition) {
    HWND ud = MakeUpDown(UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    ASSERT_NE(ud, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), m_edit);
    RECT edit{}, own{};
    GetWindowRect(m_edit, &edit);
    GetWindowRect(ud, &own);
    // The edit ran from x = 10 to 90 and now ends at 74, where the control begins.
    EXPECT_EQ(edit.right - edit.left, 64); // 80 less the control's 16
    EXPECT_EQ(own.left, edit.right);
    EXPECT_EQ(own.bottom - own.top, 20);
    // The edit was created empty, so the text comes from UDS_SETBUDDYINT writing the position on
    // attachment.
    EXPECT_EQ(Text(m_edit), "0");
}

TEST_F(UpDownTest, DefaultRangeMakesTheUpArrowANegativeDelta) {
    HWND ud = MakeUpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    // No range has been set, so the default applies: minimum 100, maximum 0. The up arrow steps
    // towards the maximum, which here means downwards, from 50 to 49.
    SendMessageA(ud, UDM_SETPOS, 0, MAKELPARAM(50, 0));
    Click(ud, 2); // upper half: the up arrow
    ASSERT_EQ(m_heard.deltas.size(), 1u);
    EXPECT_EQ(m_heard.deltas[0].iDelta, -1);
    // iPos is the position before the step, as the notification comes ahead of the change.
    EXPECT_EQ(m_heard.deltas[0].iPos, 50);
    EXPECT_EQ(m_heard.deltas[0].hdr.idFrom, 207u);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS, 0, 0), 49);
    EXPECT_EQ(Text(m_edit), "49");
    // The step reports the new position with SB_THUMBPOSITION, and releasing the button adds
    // SB_ENDSCROLL.
    ASSERT_EQ(m_heard.scrolls.size(), 2u);
    EXPECT_EQ(m_heard.scrolls[0], std::make_pair(int(SB_THUMBPOSITION), 49));
    EXPECT_EQ(m_heard.scrolls[1].first, SB_ENDSCROLL);

    // Now the minimum lies below the maximum, so the signs turn round. 49 is inside the new range
    // and stays; one step down to 48 and one up bring it back to 49.
    SendMessageA(ud, UDM_SETRANGE32, 0, 359);
    Click(ud, 18); // lower half: the down arrow steps towards the minimum
    EXPECT_EQ(m_heard.deltas.back().iDelta, -1);
    Click(ud, 2);
    EXPECT_EQ(m_heard.deltas.back().iDelta, 1);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 49);
}

TEST_F(UpDownTest, ParentRefusesOrChangesTheStep) {
    HWND ud = MakeUpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    SendMessageA(ud, UDM_SETRANGE32, 0, 10);
    SendMessageA(ud, UDM_SETPOS32, 0, 5);
    // A non-zero answer to UDN_DELTAPOS cancels the step, so the position stays 5.
    m_heard.answer = 1;
    SendMessageA(ud, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 5);
    ASSERT_EQ(m_heard.scrolls.size(), 1u); // told even when refused
    EXPECT_EQ(m_heard.scrolls[0].second, 5);
    // The refusal has to be lifted first, or the changed delta would never be applied. The
    // proposed 1 becomes 3, so 5 goes to 8; the next press would reach 11 and is cut to 10.
    m_heard.answer = 0;
    m_heard.newDelta = 3;
    SendMessageA(ud, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 8);
    SendMessageA(ud, WM_KEYDOWN, VK_UP, 0); // held at the maximum
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 10);
}

TEST_F(UpDownTest, WrapGoesAroundTheRange) {
    HWND ud = MakeUpDown(UDS_WRAP | UDS_ARROWKEYS);
    SendMessageA(ud, UDM_SETRANGE32, 0, 3);
    SendMessageA(ud, UDM_SETPOS32, 0, 3);
    // One step past the maximum 3 lands on the minimum 0, and the step down from 0 returns to 3.
    SendMessageA(ud, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 0);
    SendMessageA(ud, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 3);
    // SendMessageA delivers the click even to a disabled window, so the control itself has to
    // ignore it. The two deltas counted below come from the two key presses.
    EnableWindow(ud, FALSE);
    Click(ud, 2);
    EXPECT_TRUE(m_heard.deltas.size() == 2u);
}

TEST_F(UpDownTest, KillFocusHandlerThatMovesTheFocusKeepsSetFocusFromTheTarget) {
    HWND other = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 40, 80, 20, m_parent, HMENU(208), nullptr,
                                 nullptr);
    SetFocus(m_edit);
    // Drops the EN_SETFOCUS caused by giving 206 the focus, so the list starts with the move under
    // test.
    m_heard.commands.clear();
    m_heard.refocus = m_edit; // the field refuses its value and takes the focus back
    // 206 is told of its loss first, and its handler calls SetFocus again inside this call. When
    // that returns the focus is no longer on 208, so the outer call must not send 208 its focus
    // message.
    SetFocus(other);
    EXPECT_EQ(GetFocus(), m_edit);
    // 206 lost the focus and took it back from 208, which held it without hearing EN_SETFOCUS.
    const std::vector<std::pair<int, UINT>> expected{{206, EN_KILLFOCUS}, {208, EN_KILLFOCUS}, {206, EN_SETFOCUS}};
    EXPECT_EQ(m_heard.commands, expected);
    // With no handler interfering, the same move gives the ordinary pair: loss, then gain.
    m_heard.refocus = nullptr;
    m_heard.commands.clear();
    SetFocus(other);
    const std::vector<std::pair<int, UINT>> plain{{206, EN_KILLFOCUS}, {208, EN_SETFOCUS}};
    EXPECT_EQ(m_heard.commands, plain);
}

// Pixels of a window's snapshot.
COLORREF PixelAt(HWND window, int x, int y) {
    // Handles pending paint messages first, so that the snapshot shows the latest state.
    gx::PumpMessages();
    HBITMAP bitmap = gx::WindowSnapshot(window);
    DIBSECTION ds{};
    EXPECT_TRUE(gx::FlushBitmap(bitmap, &ds));
    const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
    // Rows are stored bottom-up, three bytes per pixel with blue first. In the parent, 100 high, y
    // = 10 is read from row 89. The colour is copied out before the bitmap is deleted, since p
    // points into its memory.
    const BYTE* p = bits + size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + size_t(x) * 3;
    const COLORREF c = RGB(p[2], p[1], p[0]);
    DeleteObject(bitmap);
    return c;
}

TEST_F(UpDownTest, PushLikeCheckBoxLooksPressedWhileChecked) {
    HWND box = CreateWindowExA(0, "Button", "...", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE, 100, 10, 40,
                               20, m_parent, HMENU(236), nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    // Raised: white at the top left, black at the bottom right, no check box drawn.
    EXPECT_EQ(PixelAt(m_parent, 100, 10), RGB(255, 255, 255));
    // The button covers x 100 to 139 and y 10 to 29, so this is its last pixel. Coordinates are
    // the parent's, whose snapshot includes its children.
    EXPECT_EQ(PixelAt(m_parent, 139, 29), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(m_parent, 106, 20), GetSysColor(COLOR_BTNFACE)); // where a box would stand
    // BS_AUTOCHECKBOX switches its own state on a click, without help from the parent.
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(PixelAt(m_parent, 100, 10), RGB(0, 0, 0));            // pressed: dark at the top left
    EXPECT_EQ(PixelAt(m_parent, 139, 29), RGB(255, 255, 255));      // light at the bottom right
    // Clearing the check by message, with no click, must bring back the raised look as well.
    SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(PixelAt(m_parent, 100, 10), RGB(255, 255, 255));
}

TEST_F(UpDownTest, ArrowsPaintAndShowThePressedOne) {
    // Has no buddy, so it keeps its place and size. At 40 high each arrow gets 20 rows, and (158,
    // 48) in the parent is (8, 8) in the control, inside the up arrow.
    HWND ud = CreateWindowExA(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE, 150, 40, 16, 40, m_parent, HMENU(209),
                              nullptr, nullptr);
    EXPECT_EQ(PixelAt(m_parent, 150, 40), RGB(255, 255, 255)); // the up arrow raised
    EXPECT_EQ(PixelAt(m_parent, 158, 48), GetSysColor(COLOR_BTNTEXT)); // its triangle
    SendMessageA(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));
    EXPECT_EQ(PixelAt(m_parent, 150, 40), RGB(0, 0, 0));
    // The pressed look lasts only until the button is released.
    SendMessageA(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, 2));
    EXPECT_EQ(PixelAt(m_parent, 150, 40), RGB(255, 255, 255));
}

} // namespace updown_test
