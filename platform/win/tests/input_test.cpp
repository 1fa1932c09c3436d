// Menus and popup menus through the menu responder, registered messages, the keyboard state, the
// mouse with its capture, scroll-bar requests, and the modeless find dialog driven as a user does.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace input_test {

// InputProc appends one entry per logged message and the tests compare the whole vector, so the
// order of messages counts as much as their content. Clear it after creating windows, or the
// messages of creation and showing mix with the ones under test.
std::vector<std::string> g_log;
// Zero means that no find message is awaited. The find dialog test sets it and puts it back to
// zero at its end.
UINT g_findMessage = 0;

// Windows are told apart in the log by their caption, cut to 31 characters by the buffer. Reading
// the caption sends WM_GETTEXT to the window itself, which InputProc has to allow for.
std::string NameOf(HWND w) {
    char text[32] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

LRESULT CALLBACK InputProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // This must come before NameOf: GetWindowTextA sends WM_GETTEXT back to this procedure, so
    // naming the window for that message would recurse without end.
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) return DefWindowProcA(w, message, wParam, lParam);
    const std::string name = NameOf(w);
    // The casts to SHORT bring back the sign that LOWORD and HIWORD drop. A captured mouse left of
    // the window then logs -55 and not 65481.
    auto point = [&] { return std::to_string(static_cast<SHORT>(LOWORD(lParam))) + "," +
                              std::to_string(static_cast<SHORT>(HIWORD(lParam))); };
    switch (message) {
    // The low word is the hit code and the high word the mouse message, so "1/512" is HTCLIENT
    // with WM_MOUSEMOVE. DefWindowProcA would offer the message to the parent first and so add an
    // entry under the parent's name.
    case WM_SETCURSOR:
        g_log.push_back(name + ":setcursor" + std::to_string(LOWORD(lParam)) + "/" + std::to_string(HIWORD(lParam)));
        return TRUE;
    case WM_MOUSEMOVE:
        g_log.push_back(name + ":move" + std::to_string(wParam) + "@" + point());
        return 0;
    case WM_LBUTTONDOWN:
        g_log.push_back(name + ":down" + std::to_string(wParam) + "@" + point());
        return 0;
    case WM_LBUTTONUP:
        g_log.push_back(name + ":up" + std::to_string(wParam) + "@" + point());
        return 0;
    case WM_RBUTTONDOWN:
        g_log.push_back(name + ":rdown" + std::to_string(wParam) + "@" + point());
        return 0;
    // Unlike the client messages, wParam is a hit code here, not the key mask, and the point is in
    // screen coordinates.
    case WM_NCMOUSEMOVE:
        g_log.push_back(name + ":ncmove" + std::to_string(wParam) + "@" + point());
        return 0;
    case WM_CAPTURECHANGED:
        g_log.push_back(name + ":capturechanged");
        return 0;
    case WM_COMMAND:
        g_log.push_back(name + ":command" + std::to_string(LOWORD(wParam)) + "/" + std::to_string(lParam));
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // Only the tracking position is asked for, so the entry shows it beside the position
        // carried in the high word of wParam, and a test can see where the two differ.
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(w, message == WM_VSCROLL ? SB_VERT : SB_HORZ, &info);
        g_log.push_back(name + (message == WM_VSCROLL ? ":vscroll" : ":hscroll") + std::to_string(LOWORD(wParam)) +
                        "/" + std::to_string(HIWORD(wParam)) + " track " + std::to_string(info.nTrackPos));
        return 0;
    }
    default:
        // A registered message gets its number at run time, so it can't be a case label. The test
        // for zero keeps WM_NULL, which is also 0, from being read as a pointer to a FINDREPLACEA.
        if (g_findMessage && message == g_findMessage) {
            const auto* fr = reinterpret_cast<const FINDREPLACEA*>(lParam);
            std::string flags;
            if (fr->Flags & FR_FINDNEXT) flags += " next";
            if (fr->Flags & FR_DIALOGTERM) flags += " term";
            if (fr->Flags & FR_DOWN) flags += " down";
            if (fr->Flags & FR_MATCHCASE) flags += " case";
            g_log.push_back(name + ":find \"" + fr->lpstrFindWhat + "\"" + flags);
            return 0;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages left from earlier work are delivered before the log is cleared, so they can't
        // show up in this test's entries.
        gx::PumpMessages();
        g_log.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = InputProc;
        wc.lpszClassName = "GxInputTest";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        ReleaseCapture();
        // The windows go before the class, because UnregisterClassA fails while a window of the
        // class exists.
        for (HWND w : made_)
            DestroyWindow(w);
        gx::PumpMessages();
        UnregisterClassA("GxInputTest", nullptr);
        // A responder may hold references to locals of the finished test, so it is dropped before
        // another test can open a menu.
        gx::SetMenuResponder(nullptr);
        gx::ClearMenuLog();
    }
    // The rectangle gives edges, not a size: {50, 50, 150, 150} makes a window of 100 by 100. For
    // a child the edges are relative to the parent's client area.
    HWND Make(const char* name, DWORD style, RECT r, HWND parent = nullptr, const char* cls = "GxInputTest") {
        HWND w = CreateWindowExA(0, cls, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                 nullptr, nullptr, nullptr);
        // Children are left out because DestroyWindow on the parent takes them along; listing them
        // would destroy them twice.
        if (!parent) made_.push_back(w);
        return w;
    }
    std::vector<HWND> made_;
};

TEST_F(InputTest, MenusHoldItemsSeparatorsAndSubmenus) {
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 201, "&Inner"));
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 101, "&First"));
    ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "&Second"));
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More"));
    // The description has one line per item: the id and text, a dash for a separator, and ">" for
    // a submenu, whose own items follow indented by two spaces.
    EXPECT_EQ(gx::DescribeMenu(menu), "101 &First\n-\n102 &Second (grayed)\n>&More\n  201 &Inner\n");
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 101u);
    // The separator was appended with id 0 and answers that id, unlike a submenu or a position
    // past the end, which answer -1.
    EXPECT_EQ(GetMenuItemID(menu, 1), 0u);
    EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1)); // a submenu
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // For a submenu the state carries its item count above the low byte: one item gives 1 << 8
    // beside MF_POPUP.
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (1 << 8)));
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), 0u); // found in the submenu
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    char text[16];
    EXPECT_EQ(GetMenuStringA(menu, 201, text, sizeof text, MF_BYCOMMAND), 6);
    EXPECT_STREQ(text, "&Inner");
    // EnableMenuItem answers the state before the change, hence grayed although the item is
    // enabled now.
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    // A menu can't become its own submenu, so nothing is added and the removal below goes from
    // four items to three.
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "self"));

    // RemoveMenu detaches a submenu, which lives on; DestroyMenu takes the attached ones with it.
    EXPECT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_TRUE(IsMenu(sub));
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Again"));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST_F(InputTest, PopupMenusAskTheResponderAndPostTheCommand) {
    HWND owner = Make("owner", WS_POPUP, RECT{0, 0, 50, 50});
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 7, "&Seven");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 8, "&Eight");
    // Unanswered: no command, logged.
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 10, 20, 0, owner, nullptr));
    gx::PumpMessages();
    EXPECT_TRUE(g_log.empty());
    std::vector<gx::MenuRecord> log = gx::MenuLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].answered);
    EXPECT_EQ(log[0].items, "7 &Seven\n8 &Eight (grayed)\n");
    // A choice comes back posted, as WM_COMMAND with lParam 0; a grayed or unknown item chooses nothing.
    UINT answer = 7;
    POINT seen{};
    // The responder reads `answer` by reference, so the later calls change the choice without
    // installing it again.
    gx::SetMenuResponder([&](HMENU m, UINT, POINT p) {
        EXPECT_EQ(m, menu);
        seen = p;
        return answer;
    });
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, 10, 20, 0, owner, nullptr);
    // Still empty, because the command waits in the queue until the pump runs.
    EXPECT_TRUE(g_log.empty());
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"owner:command7/0"}));
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.y, 20);
    // Item 8 is in the menu but grayed, and 99 isn't in it at all.
    for (UINT refused : {8u, 99u}) {
        answer = refused;
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, owner, nullptr);
    }
    answer = 7;
    // With TPM_RETURNCMD the choice is the return value and no WM_COMMAND is posted, so the log
    // still holds one entry after the pump.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 7);
    gx::PumpMessages();
    EXPECT_EQ(g_log.size(), 1u);
    log = gx::MenuLog();
    // Five calls were recorded: the unanswered one, then the answers 7, 8, 99 and the returned 7.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1].flags, static_cast<UINT>(TPM_RIGHTBUTTON));
    // The refused 8 is recorded as 0, yet the record counts as answered because the responder was
    // asked.
    EXPECT_EQ(log[2].answer, 0u);
    EXPECT_TRUE(log[2].answered);
    DestroyMenu(menu);
}

TEST_F(InputTest, RegisteredMessagesAndKeyboardState) {
    const UINT a = RegisterWindowMessageA("GxInputTestMessage");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names are compared without regard to case, so both spellings share one number.
    EXPECT_EQ(RegisterWindowMessageA("gxinputtestMESSAGE"), a);
    EXPECT_NE(RegisterWindowMessageA("GxInputTestOther"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);

    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    // The old byte is put back at the end, or Control would stay down for the tests that follow.
    const BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    // The down bit 0x80 becomes the sign bit of GetKeyState's SHORT, so a pressed key reads as
    // negative.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(InputTest, MouseGoesToTheWindowUnderItOrToTheCapture) {
    HWND below = Make("below", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150});
    // With `top` at 50,50 this child covers 60 to 80 on the screen in both directions.
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 30}, top);
    // It would cover the whole client area of `top`, but without WS_VISIBLE it must not receive
    // the mouse.
    Make("hidden", WS_CHILD, RECT{0, 0, 100, 100}, top);
    // A plain static control is transparent to the hit test, so the mouse at 95,95 goes through it
    // to `top`.
    Make("label", WS_CHILD | WS_VISIBLE, RECT{40, 40, 60, 60}, top, "Static");
    HWND disabled = Make("disabled", WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{70, 70, 90, 90}, top);
    ASSERT_NE(disabled, nullptr);
    gx::PumpMessages();
    g_log.clear();
    gx::MouseMove(POINT{20, 20});           // only the window below
    // The key mask joins MK_SHIFT (4) with the pressed button's MK_LBUTTON (1) to 5, and 65 - 60
    // gives the client point 5,5.
    gx::MouseDown(gx::MouseButton::Left, POINT{65, 65}, MK_SHIFT); // the child of the newer window
    gx::MouseUp(gx::MouseButton::Left, POINT{95, 95});     // under the label and the disabled child: `top`
    gx::MouseDown(gx::MouseButton::Right, POINT{125, 125}); // the disabled child's place
    EXPECT_TRUE(g_log.empty()); // queued input
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "below:setcursor1/512", "below:move0@20,20",                                    //
                         "child:setcursor1/513", "child:down5@5,5",                                      //
                         "top:setcursor1/514", "top:up0@45,45",                                          //
                         "top:setcursor1/516", "top:rdown2@75,75"}));
    // The right button's release comes only on the next line, so the key state still shows it
    // down.
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    // This release is still queued when `child` takes the capture. InputProc has no case for
    // WM_RBUTTONUP, so it leaves no entry in the next comparison.
    gx::MouseUp(gx::MouseButton::Right, POINT{125, 125});

    // The capture takes every event, in its own client coordinates, without WM_SETCURSOR.
    g_log.clear();
    EXPECT_EQ(SetCapture(child), nullptr);
    EXPECT_EQ(GetCapture(), child);
    // The child's client area starts at 60,60, so 5,5 becomes -55,-55. The move that follows
    // carries 1 because the left button is still down.
    gx::MouseDown(gx::MouseButton::Left, POINT{5, 5});
    gx::MouseMove(POINT{6, 7});
    gx::PumpMessages();
    // SetCapture answers the former holder. Both windows that lose the capture hear of it at once,
    // as the log has their entries without another pump.
    EXPECT_EQ(SetCapture(below), child);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child:down1@-55,-55", "child:move1@-54,-53", "child:capturechanged",
                                               "below:capturechanged"}));
    // The release pairs with the press above, so no button stays down for the next test.
    gx::MouseUp(gx::MouseButton::Left, POINT{5, 5});
    gx::PumpMessages();
}

TEST_F(InputTest, ListBoxBorderAndBarsAreNonClient) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND list = Make("list", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED,
                     RECT{10, 10, 70, 50}, top, "ListBox");
    // An owner-drawn list without LBS_HASSTRINGS stores lParam as the item's data, so a plain
    // number may stand where a string pointer would.
    for (int i = 0; i < 5; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, i); // 80 pixels of items: the bar shows
    RECT client{};
    GetClientRect(list, &client);
    // The width of 60 loses a border pixel on each side and 16 for the bar, leaving 42; the height
    // loses just the two border pixels.
    EXPECT_EQ(client.right, 60 - 2 - 16);
    EXPECT_EQ(client.bottom, 40 - 2);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    EXPECT_EQ(origin.x, 11);
    EXPECT_EQ(origin.y, 11);
    // The list box lets the mouse over its bar come as a non-client move with the hit code.
    WNDPROC listProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC));
    // InputProc replaces the list's procedure instead of calling on to it, so hit testing falls to
    // DefWindowProcA. The saved procedure is put back before the list is used as a list box again.
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InputProc));
    gx::PumpMessages();
    g_log.clear();
    // The bar covers x from 53 to 68, so 65 gives HTVSCROLL (7), and x 10 is the border column,
    // which gives HTBORDER (18).
    gx::MouseMove(POINT{65, 20});
    gx::MouseMove(POINT{10, 20});
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"list:setcursor7/512", "list:ncmove7@65,20", "list:setcursor18/512",
                                               "list:ncmove18@10,20"}));
    // Scroll requests: the tracking position for the thumb.
    g_log.clear();
    gx::ScrollBarInput(list, SB_VERT, SB_THUMBTRACK, 3);
    // A line request carries position 0, but the tracking position keeps the 3 left by the thumb.
    // The horizontal bar below has its own.
    gx::ScrollBarInput(list, SB_VERT, SB_LINEDOWN, 0);
    gx::ScrollBarInput(list, SB_HORZ, SB_THUMBPOSITION, 9);
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"list:vscroll5/3 track 3", "list:vscroll1/0 track 3",
                                               "list:hscroll4/9 track 9"}));
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    // Five items give the range 0 to 4, which is why the position 9 asked for below ends at 4.
    EXPECT_EQ(info.nMax, 4);
    info.fMask = SIF_POS;
    info.nPos = 9;
    EXPECT_EQ(SetScrollInfo(list, SB_VERT, &info, TRUE), 4); // clamped into the range
}

TEST_F(InputTest, FindDialogTellsItsOwnerOfEachRequest) {
    // The dialog reports under this registered number, so it has to be known before the first
    // request arrives.
    g_findMessage = RegisterWindowMessageA(FINDMSGSTRINGA);
    HWND owner = Make("owner", WS_POPUP, RECT{0, 0, 50, 50});
    char text[32] = "start";
    FINDREPLACEA fr{};
    fr.lStructSize = sizeof fr;
    fr.hwndOwner = owner;
    fr.Flags = FR_DOWN | FR_HIDEWHOLEWORD;
    // The dialog is modeless and goes on using `fr` and this buffer after FindTextA returns, so
    // both must outlive it.
    fr.lpstrFindWhat = text;
    fr.wFindWhatLen = sizeof text;
    HWND dialog = FindTextA(&fr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetParent(dialog), owner);
    EXPECT_FALSE(GetWindowLongA(GetDlgItem(dialog, FIND_WHOLEWORD_ID), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, FIND_TEXT_ID));
    EXPECT_TRUE(gx::FindDialogFindNext(dialog));
    EXPECT_TRUE(gx::FindDialogSetText(dialog, "Abc"));
    // Match case goes on and the downward direction off, so the later entries have "case" but no
    // "down".
    EXPECT_TRUE(gx::FindDialogSetOptions(dialog, true, false));
    EXPECT_TRUE(gx::FindDialogFindNext(dialog));
    // Find Next with an empty box asks nothing.
    gx::FindDialogSetText(dialog, "");
    gx::FindDialogFindNext(dialog);
    gx::FindDialogSetText(dialog, "x");
    // Enter in the box is Find Next (the default button), Escape closes the dialog.
    gx::PressKey(VK_RETURN);
    gx::PumpMessages();
    // Closing tells the owner too: the last entry has "term" without "next" and still carries the
    // text "x".
    EXPECT_TRUE(gx::FindDialogClose(dialog));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(gx::FindDialogFindNext(dialog));
    EXPECT_EQ(g_log, (std::vector<std::string>{"owner:find \"start\" next down", "owner:find \"Abc\" next case",
                                               "owner:find \"x\" next case", "owner:find \"x\" term case"}));
    // Every request goes to the owner window, so a dialog without one is refused.
    fr.hwndOwner = nullptr;
    EXPECT_EQ(FindTextA(&fr), nullptr);
    // Back to zero, so InputProc stops reading this message's lParam as a FINDREPLACEA.
    g_findMessage = 0;
}

} // namespace input_test
