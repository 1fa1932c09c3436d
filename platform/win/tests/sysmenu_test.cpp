// The window menu and the small caption: GetSystemMenu's menu and its life, WM_SYSCOMMAND's default
// handling (the menu shown with its items enabled by style and state, the chosen command sent on),
// and the hit areas of a tool window's small caption reached by the mouse.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sysmenu_test {

// What Proc received, in order of arrival. It is cleared before each step that checks it, so that
// earlier messages do not count.
std::vector<std::string> g_seen;

// Records the messages the tests look at. System commands are passed on, since their default
// handling is what is tested; close and button presses end here, so no default action follows
// them.
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are for the system's own use, so they are masked
        // off before recording.
        g_seen.push_back("syscommand " + std::to_string(wParam & 0xFFF0));
        break;
    case WM_CLOSE:
        g_seen.push_back("close");
        return 0; // kept: the test destroys it
    case WM_NCLBUTTONDOWN:
        // wParam is the hit code and lParam holds screen coordinates, while WM_LBUTTONDOWN below
        // carries client coordinates. The casts to short keep negative positions negative.
        g_seen.push_back("nclbuttondown " + std::to_string(wParam) + " " + std::to_string(short(LOWORD(lParam))) +
                         "," + std::to_string(short(HIWORD(lParam))));
        return 0;
    case WM_LBUTTONDOWN:
        g_seen.push_back("lbuttondown " + std::to_string(short(LOWORD(lParam))) + "," +
                         std::to_string(short(HIWORD(lParam))));
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class SystemMenu : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA cls{};
        cls.lpfnWndProc = Proc;
        cls.lpszClassName = "SysMenuTest";
        RegisterClassA(&cls);
        g_seen.clear();
    }
    // Windows go first, because a class cannot be unregistered while one of its windows exists. A
    // test may have destroyed some itself, hence the IsWindow check.
    void TearDown() override {
        for (HWND w : m_windows)
            if (IsWindow(w)) DestroyWindow(w);
        // The responder set by a test captures that test's local variables by reference, so it
        // must not stay installed after the test.
        gx::SetMenuResponder(nullptr);
        UnregisterClassA("SysMenuTest", nullptr);
    }
    // Takes the window's edges in screen coordinates and turns them into position and size. The
    // window is remembered for TearDown, so tests need not destroy it.
    HWND Make(DWORD style, DWORD exStyle = 0, RECT r = RECT{100, 100, 300, 250}) {
        HWND w = CreateWindowExA(exStyle, "SysMenuTest", "frame", style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(w);
        return w;
    }
    std::vector<HWND> m_windows;
};

TEST_F(SystemMenu, IsMadeOnceForAWindowWithOneAndGoesWithIt) {
    // Without WS_SYSMENU a window has no system menu to give.
    EXPECT_EQ(GetSystemMenu(Make(WS_POPUP), FALSE), nullptr);
    EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
    HWND w = Make(WS_POPUP | WS_SYSMENU);
    HMENU menu = GetSystemMenu(w, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetSystemMenu(w, FALSE), menu);
    // The 0 is the separator before Close, which has no command.
    const UINT ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
    ASSERT_EQ(GetMenuItemCount(menu), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << i;
    // A changed menu comes back as the standard one after a revert.
    RemoveMenu(menu, SC_MOVE, MF_BYCOMMAND);
    // Reverting returns null and destroys the changed menu, so the old handle is dead. The next
    // call with FALSE makes a new standard menu.
    EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(menu));
    HMENU fresh = GetSystemMenu(w, FALSE);
    EXPECT_EQ(GetMenuItemCount(fresh), 7);
    // The menu belongs to the window and goes with it; the test never destroys it.
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(fresh));
}

TEST_F(SystemMenu, KeyAndMouseMenuEnableItemsByStyleAndState) {
    struct Case {
        DWORD style;
        std::vector<UINT> enabled; // the other items grayed (Close always enabled)
    };
    const DWORD base = WS_POPUP | WS_SYSMENU;
    // Restore is grayed while the window is in its normal state. Minimized grays Size and
    // Minimize; maximized grays Move, Size and Maximize.
    const Case cases[] = {
        {base, {SC_CLOSE}},
        {base | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         {SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}},
        {base | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_MINIMIZE,
         {SC_RESTORE, SC_MOVE, SC_MAXIMIZE, SC_CLOSE}},
        {base | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_MAXIMIZE,
         {SC_RESTORE, SC_MINIMIZE, SC_CLOSE}},
    };
    for (const Case& c : cases) {
        for (UINT command : {UINT(SC_KEYMENU), UINT(SC_MOUSEMENU)}) {
            SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(command));
            HWND w = Make(c.style);
            POINT shownAt{-1, -1};
            std::vector<UINT> enabled;
            // Plays the user at the moment the menu is shown: notes where it appears and which
            // items are enabled, then picks Close. Items are read here because they are enabled
            // for this showing. The id test skips the separator.
            gx::SetMenuResponder([&](HMENU menu, UINT, POINT point) -> UINT {
                shownAt = point;
                for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                    const UINT id = GetMenuItemID(menu, i);
                    if (id && !(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED)) enabled.push_back(id);
                }
                return SC_CLOSE;
            });
            g_seen.clear();
            SendMessageA(w, WM_SYSCOMMAND, command, 0);
            EXPECT_EQ(enabled, c.enabled);
            // The menu is expected at the top left corner of the client area, for the keyboard and
            // the mouse command alike.
            POINT client{0, 0};
            ClientToScreen(w, &client);
            EXPECT_EQ(shownAt.x, client.x);
            EXPECT_EQ(shownAt.y, client.y);
            // The choice comes back as a second WM_SYSCOMMAND, whose default handling sends
            // WM_CLOSE. Proc swallows that, so the window lives on until TearDown.
            EXPECT_EQ(g_seen, (std::vector<std::string>{"syscommand " + std::to_string(command),
                                                        "syscommand " + std::to_string(SC_CLOSE), "close"}));
        }
    }
}

TEST_F(SystemMenu, MinimizeMaximizeAndRestoreSetTheState) {
    HWND w = Make(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    // Maximizing straight from the minimized state has to clear that state, as the two exclude
    // each other.
    SendMessageA(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_TRUE(IsZoomed(w));
    SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(w) || IsZoomed(w));
    HWND plain = Make(WS_POPUP | WS_SYSMENU); // no boxes: nothing to do
    SendMessageA(plain, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(plain));
    EXPECT_FALSE(IsIconic(nullptr));
}

TEST_F(SystemMenu, ASmallCaptionHasItsBarAndSystemBox) {
    HWND w = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, RECT{100, 100, 300, 250});
    RECT client{};
    GetClientRect(w, &client);
    // The full 200 pixels of width remain, so the small caption takes space at the top only and
    // there are no side borders.
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150 - SMALL_CAPTION_HEIGHT);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.y, 100 + SMALL_CAPTION_HEIGHT);
    struct Case {
        POINT screen;
        std::string seen;
    };
    // The box is square and keeps one pixel free at the top and at the right. In this window it
    // covers x from 299 - box to 298 and y from 101 to 100 + box.
    const int box = SMALL_CAPTION_HEIGHT - 2;
    // Hit code 3 is HTSYSMENU and 2 is HTCAPTION. The points lie on two opposite corners of the
    // box, one pixel left of it, on the top row of the bar, and on the first client row, where
    // screen x 150 is client x 150 - 100 = 50.
    const Case cases[] = {
        {{300 - 1 - box, 101}, "nclbuttondown 3 " + std::to_string(300 - 1 - box) + ",101"},   // system box
        {{298, 100 + box}, "nclbuttondown 3 298," + std::to_string(100 + box)},
        {{300 - 2 - box, 105}, "nclbuttondown 2 " + std::to_string(300 - 2 - box) + ",105"},   // the bar
        {{150, 100}, "nclbuttondown 2 150,100"},
        {{150, 100 + SMALL_CAPTION_HEIGHT}, "lbuttondown 50,0"},                                // the client
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        g_seen.clear();
        gx::MouseDown(gx::MouseButton::Left, c.screen);
        // Releases the button so that the next case starts with a new press.
        gx::MouseUp(gx::MouseButton::Left, c.screen);
        gx::PumpMessages();
        ASSERT_FALSE(g_seen.empty());
        // Only the first message is compared; others may follow it.
        EXPECT_EQ(g_seen.front(), c.seen);
    }
    // Without a system menu the box is bar; without the caption there is no bar.
    SetWindowLongPtrA(w, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    g_seen.clear();
    // This point lay in the box before; without WS_SYSMENU it reports 2, the bar.
    gx::MouseDown(gx::MouseButton::Left, POINT{298, 102});
    gx::PumpMessages();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"nclbuttondown 2 298,102"}));
    gx::MouseUp(gx::MouseButton::Left, POINT{298, 102});
    // The client area follows the style at once: without a caption the next query gives the full
    // height of 150.
    SetWindowLongPtrA(w, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, 150);
    // A window of the same style that is no tool window has no small caption.
    HWND normal = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, RECT{400, 100, 500, 200});
    GetClientRect(normal, &client);
    // The whole height, 200 - 100, is client area, although the style includes a caption: the
    // small bar depends on WS_EX_TOOLWINDOW.
    EXPECT_EQ(client.bottom, 100);
    gx::PumpMessages();
}

} // namespace sysmenu_test
