// The message queue and timers on the virtual clock, the modal run's pumping, the key state of test
// input, window geometry, the list box control, and the profile and locale answers.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace queue_test {

// Filled by LoggingProc in order of delivery and compared whole by the tests; SetUp clears it, so
// entries do not leak from one test to the next.
std::vector<std::string> g_log;
// Arms one nested pump: the next WM_USER + 2 posts to this window and clears the pointer.
HWND g_nestTarget = nullptr;

// Turns the messages under test into text entries that start with the window's title, so one log
// shows the order across several windows. Everything else takes the default handling, which the
// geometry test relies on for fonts.
LRESULT CALLBACK LoggingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool logged = message == WM_USER + 1 || message == WM_USER + 2 || message == WM_TIMER ||
                        message == WM_KEYDOWN || message == WM_KEYUP || message == WM_COMMAND;
    if (!logged) return DefWindowProcA(w, message, wParam, lParam);
    char name[32] = "";
    GetWindowTextA(w, name, sizeof name);
    switch (message) {
    case WM_USER + 1:
    case WM_USER + 2:
        // Title, offset from WM_USER, then wParam: message WM_USER + 1 with wParam 3 sent to
        // window "a" gives "a:u1/3".
        g_log.push_back(std::string(name) + ":u" + std::to_string(message - WM_USER) + "/" +
                        std::to_string(wParam));
        if (message == WM_USER + 2 && g_nestTarget) {
            // A handler that posts and pumps again: the nested pump takes what follows.
            PostMessageA(g_nestTarget, WM_USER + 1, 99, 0);
            // Cleared before pumping, so a second WM_USER + 2 taken by the nested pump would not
            // nest again.
            g_nestTarget = nullptr;
            gx::PumpMessages();
            g_log.push_back("nested done");
        }
        return 0;
    case WM_TIMER:
        // The virtual clock's reading goes into the entry, which lets a test check when a timer
        // fired and not just that it did.
        g_log.push_back(std::string(name) + ":timer" + std::to_string(wParam) + "@" +
                        std::to_string(GetTickCount()));
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        g_log.push_back(std::string(name) + (message == WM_KEYDOWN ? ":down" : ":up") +
                        std::to_string(wParam));
        return 0;
    case WM_COMMAND:
        // The low word is the control's id and the high word its notification code: "p:cmd7/1" is
        // LBN_SELCHANGE from control 7, received by parent "p".
        g_log.push_back(std::string(name) + ":cmd" + std::to_string(LOWORD(wParam)) + "/" +
                        std::to_string(HIWORD(wParam)));
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = LoggingProc;
        wc.lpszClassName = "GxQueueLogging";
        RegisterClassA(&wc);
        // Delivers whatever an earlier test left queued, so the counts returned by later pumps
        // belong to this test alone.
        gx::PumpMessages();
    }
    void TearDown() override {
        // A test may have destroyed some of its windows already, hence the IsWindow check. The
        // class is unregistered last, once no window uses it.
        for (HWND w : made_)
            if (IsWindow(w)) DestroyWindow(w);
        gx::PumpMessages();
        UnregisterClassA("GxQueueLogging", nullptr);
    }
    // Without a parent the window is a popup and is recorded for TearDown; a child goes away with
    // its parent. The fixed size of 100 x 80 is what the geometry test expects.
    HWND Make(const char* name, HWND parent = nullptr, int x = 0, int y = 0) {
        HWND w = CreateWindowExA(0, "GxQueueLogging", name, parent ? WS_CHILD : WS_POPUP, x, y, 100, 80,
                                 parent, nullptr, nullptr, nullptr);
        if (!parent) made_.push_back(w);
        return w;
    }
    // For a child window the menu argument carries the control id, which comes back in the low
    // word of WM_COMMAND. The parent owns the list, so it is not recorded in made_.
    HWND MakeList(HWND parent, DWORD style, int id = 7) {
        return CreateWindowExA(0, "ListBox", "", WS_CHILD | style, 0, 0, 100, 160, parent,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    }
    // Top-level windows made by the test, destroyed in TearDown.
    std::vector<HWND> made_;
};

TEST_F(QueueTest, PostedMessagesComeInOrderAndDeadWindowsLoseTheirs) {
    HWND a = Make("a"), b = Make("b");
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 1, 2, 0);
    PostMessageA(a, WM_USER + 1, 3, 0);
    // Takes b's queued message 2 with it, leaving 1 and 3 for a.
    DestroyWindow(b);
    EXPECT_FALSE(PostMessageA(b, WM_USER + 1, 4, 0));
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue, so the pump below still counts two.
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(gx::PumpMessages(), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:u1/1", "a:u1/3"}));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // With an empty queue GetMessageA does not wait here: it returns false and fills in WM_QUIT,
    // which ends an ordinary message loop.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(QueueTest, NestedPumpTakesTheMessagesAfterTheOneBeingHandled) {
    HWND a = Make("a");
    g_nestTarget = a;
    PostMessageA(a, WM_USER + 2, 1, 0);
    PostMessageA(a, WM_USER + 1, 2, 0);
    gx::PumpMessages();
    // Handling u2/1 queues 99 behind the waiting 2. The nested pump delivers both before the
    // handler returns, so "nested done" comes last and the outer pump finds nothing more.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:u2/1", "a:u1/2", "a:u1/99", "nested done"}));
}

TEST_F(QueueTest, TimersFireOncePerDueTimeRestartAndDieWithTheirWindow) {
    HWND a = Make("a"), b = Make("b");
    // Expected times are relative to this reading, because the clock need not start at zero for
    // this test.
    const DWORD start = GetTickCount();
    SetTimer(a, 5, 100, nullptr);
    SetTimer(b, 6, 250, nullptr);
    gx::AdvanceClock(99);
    EXPECT_EQ(gx::PumpMessages(), 0);
    gx::AdvanceClock(1);
    EXPECT_EQ(gx::PumpMessages(), 1);
    // Five periods of a missed, one WM_TIMER: the timer is due again a period after it fired.
    gx::AdvanceClock(500);
    // At 600 both are overdue, a since 200 and b since 250, and each fires once. They are next due
    // at 700 and 850, so the pump at 650 finds nothing.
    EXPECT_EQ(gx::PumpMessages(), 2);
    gx::AdvanceClock(50);
    EXPECT_EQ(gx::PumpMessages(), 0);
    // Setting the id again restarts the period.
    gx::AdvanceClock(40);
    // The clock stands at 690, ten short of a's due time. Restarting moves that to 790, so nothing
    // fires at 750.
    SetTimer(a, 5, 100, nullptr);
    gx::AdvanceClock(60);
    EXPECT_EQ(gx::PumpMessages(), 0);
    DestroyWindow(b);
    gx::AdvanceClock(1000);
    // At 1750 b's timer is gone with its window, leaving one message from a.
    EXPECT_EQ(gx::PumpMessages(), 1);
    EXPECT_TRUE(KillTimer(a, 5));
    EXPECT_FALSE(KillTimer(a, 5));
    const auto at = [&](DWORD t) { return std::to_string(start + t); };
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:timer5@" + at(100), "a:timer5@" + at(600),
                                               "b:timer6@" + at(600), "a:timer5@" + at(1750)}));
}

// Message 1 is delivered before the responder runs. Of the three it posts, 2 is delivered, the
// next ends the dialog, and 3 stays queued for the pump after the modal run.
TEST_F(QueueTest, ModalRunPumpsBeforeAndAfterTheResponderUntilTheDialogEnds) {
    HWND a = Make("a");
    // Built in memory: a dialog without controls.
    // A dialog template built in memory: WS_POPUP, no controls, 50 x 20, no menu, class or title.
    alignas(4) static const WORD dialogTemplate[12] = {0, 0x8000, 0, 0, 0, 0, 0, 50, 20, 0, 0, 0};
    std::vector<std::string> order;
    PostMessageA(a, WM_USER + 1, 1, 0);
    gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        // Copied before anything is posted, so it shows what had been delivered by the time the
        // responder was called.
        order = g_log;
        PostMessageA(a, WM_USER + 1, 2, 0);
        PostMessageA(dialog, WM_USER + 9, 0, 0); // the dialog ends on it
        PostMessageA(a, WM_USER + 1, 3, 0);
    });
    auto proc = [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (m == WM_USER + 9) EndDialog(d, 5);
        return m == WM_INITDIALOG;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate), a, proc, 0),
              5);
    // The responder refers to this test's locals and must not stay installed after they are gone.
    gx::SetDialogResponder(nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"a:u1/1"}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:u1/1", "a:u1/2"}));
    gx::PumpMessages();
    EXPECT_EQ(g_log.back(), "a:u1/3");
}

TEST_F(QueueTest, KeysGoToTheFocusWindowAndKeepTheirState) {
    HWND a = Make("a");
    SetFocus(a);
    // An earlier press may have left the toggle bit either way, so the test checks that it flips
    // and not its value.
    const bool toggled = (GetKeyState(VK_CONTROL) & 1) != 0;
    gx::KeyDown(VK_CONTROL);
    // A held key shows in bit 0x80 and also as a negative value; both are checked because callers
    // may test either.
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x80, 0x80);
    EXPECT_NE((GetKeyState(VK_CONTROL) & 1) != 0, toggled);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    gx::KeyUp(VK_CONTROL);
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x80, 0);
    // The key state above changed at once, without pumping. The messages for the focus window
    // arrive only now; 17 is VK_CONTROL.
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:down17", "a:up17"}));
    SetFocus(nullptr);
}

TEST_F(QueueTest, GeometryFollowsTheParentChain) {
    HWND top = Make("top", nullptr, 100, 50);
    HWND child = Make("child", top, 10, 20);
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    // Offsets add up along the chain: 100 + 10 across and 50 + 20 down.
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 70);
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 80);
    POINT p{5, 6};
    // (5, 6) becomes (115, 76) on the screen, then (15, 26) relative to top at (100, 50).
    ClientToScreen(child, &p);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);
    MoveWindow(child, 0, 0, 30, 40, TRUE);
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 90);
    // The TRUE passed to MoveWindow asks for a repaint, recorded as one invalidation that also
    // erases.
    EXPECT_EQ(gx::Invalidations(child).count, 1);
    EXPECT_TRUE(gx::Invalidations(child).erase);
    // No real font is needed: the handle just has to come back unchanged through the default
    // handling.
    HFONT font = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x1234));
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)), font);
}

TEST_F(QueueTest, ListBoxNotifiesOnlyForTheUsersChoice) {
    HWND parent = Make("p");
    HWND list = MakeList(parent, LBS_NOTIFY);
    for (const char* text : {"one", "Two", "three"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Selecting by message returns the index but tells the parent nothing, so the log stays empty.
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(g_log.empty());
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);               // to "three"
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);               // stays: no notification
    // y = 20 lies in the second item, so the choice moves back from 2 to 1.
    SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 20)); // a click on item 1
    SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 20)); // and again
    // One entry comes from the first arrow key and two from the clicks: clicking the selected item
    // again still notifies, unlike the key press that could not move.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:cmd7/1", "p:cmd7/1", "p:cmd7/1"}));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    g_log.clear();
    SetFocus(list);
    SetFocus(nullptr);
    // Codes 4 and 5 are LBN_SETFOCUS and LBN_KILLFOCUS.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:cmd7/4", "p:cmd7/5"}));

    // Without LBS_NOTIFY nothing is told.
    g_log.clear();
    HWND quiet = MakeList(parent, 0, 8);
    SendMessageA(quiet, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
    SendMessageA(quiet, WM_LBUTTONDOWN, 0, 0);
    SetFocus(quiet);
    SetFocus(nullptr);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(QueueTest, ListBoxFindsTextsAndKeepsDataAndSelections) {
    HWND parent = Make("p");
    HWND list = MakeList(parent, LBS_MULTIPLESEL);
    for (const char* text : {"alpha", "beta", "Alpha", "gamma"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The search begins after the given index, so -1 starts at the first item. Case is ignored but
    // the whole text must match.
    const auto find = [&](int start, const char* text) {
        return SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(start),
                            reinterpret_cast<LPARAM>(text));
    };
    EXPECT_EQ(find(-1, "ALPHA"), 0);
    EXPECT_EQ(find(0, "alpha"), 2);
    // Starting after 2 it passes "gamma", then goes round to item 0.
    EXPECT_EQ(find(2, "alpha"), 0); // wraps
    EXPECT_EQ(find(-1, "alp"), LB_ERR);
    char text[16];
    // The returned length leaves out the terminating null, although the buffer needs room for it.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "gamma");
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 1, 0), 4);
    SendMessageA(list, LB_SETITEMDATA, 1, 42);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 42);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 9, 0), LB_ERR);

    SendMessageA(list, LB_SELITEMRANGEEX, 0, 3);
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 4);
    // A first index above the last clears the range, both ends included: 1 and 2 go, 0 and 3 stay
    // selected.
    SendMessageA(list, LB_SELITEMRANGEEX, 2, 1); // reversed: deselects
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 3, 0), 1);
    SendMessageA(list, LB_SETSEL, FALSE, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);

    // An owner-drawn list without strings keeps the added value as the item's data.
    HWND drawn = MakeList(parent, LBS_OWNERDRAWFIXED, 9);
    static const char kText[] = "kept";
    // The pointer itself is stored, so the comparisons below are of addresses and the search is
    // given the same pointer.
    SendMessageA(drawn, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kText));
    EXPECT_EQ(SendMessageA(drawn, LB_GETITEMDATA, 0, 0), reinterpret_cast<LPARAM>(kText));
    EXPECT_EQ(
        SendMessageA(drawn, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kText)), 0);
}

TEST_F(QueueTest, ProfileLocaleCursorsAndBeeps) {
    char buffer[8];
    // The count includes the terminating null, so "." gives 2.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 4), 2);
    EXPECT_STREQ(buffer, ".");
    gx::SetLocaleInfoOverride(LOCALE_SDECIMAL, ",");
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 4);
    EXPECT_STREQ(buffer, ",");
    // Removes the override, which would otherwise reach later tests in this process.
    gx::SetLocaleInfoOverride(LOCALE_SDECIMAL, nullptr);

    const std::string home = ::testing::TempDir() + "gx_queue_home";
    std::system(("mkdir -p '" + home + "'").c_str());
    const char* saved = std::getenv("GX_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer serves
    // only to tell a set variable from an unset one.
    const std::string before = saved ? saved : "";
    setenv("GX_HOME", home.c_str(), 1);
    std::ofstream(home + "/win.ini") << "[intl]\nsDecimal=;\n[initl]\nsDecimal=,\n";
    // Two sections hold the key with different values, so "," shows that the section name is
    // matched exactly. A size of 2 is one character and its null.
    GetProfileStringA("initl", "sDecimal", ".", buffer, 2);
    EXPECT_STREQ(buffer, ",");
    GetProfileStringA("nosuch", "sDecimal", ".", buffer, 2);
    EXPECT_STREQ(buffer, ".");
    // A folder named by the host comes first.
    std::system(("mkdir -p '" + home + "/named'").c_str());
    std::ofstream(home + "/named/win.ini") << "[initl]\nsDecimal=;\n";
    gx::SetUserProfileFolder(home + "/named");
    GetProfileStringA("initl", "sDecimal", ".", buffer, 2);
    EXPECT_STREQ(buffer, ";");
    gx::SetUserProfileFolder("");
    // A variable that was not set is removed again, not left behind as an empty one.
    if (saved)
        setenv("GX_HOME", before.c_str(), 1);
    else
        unsetenv("GX_HOME");

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);
    EXPECT_NE(arrow, nullptr);
    EXPECT_NE(arrow, wait);
    // Loading the same system cursor twice has to give the same handle, so that handles can be
    // compared.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), wait);
    const HCURSOR old = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    SetCursor(old);

    gx::ClearBeepLog();
    MessageBeep(MB_ICONASTERISK);
    EXPECT_EQ(gx::BeepLog(), (std::vector<UINT>{MB_ICONASTERISK}));
}

} // namespace queue_test
