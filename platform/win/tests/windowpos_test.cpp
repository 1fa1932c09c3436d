// Window placement in one call, modeless dialogs from a module's templates, and the pumps' message
// filter.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace placement_test {

std::vector<std::string> g_seen;
UINT g_forceFlags = 0; // added to the flags in WM_WINDOWPOSCHANGING

// Each case goes on to DefWindowProcA. In Win32 it is the default handling of WM_WINDOWPOSCHANGED
// that sends WM_MOVE and WM_SIZE, so returning early there would lose both.
LRESULT CALLBACK PlacedProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_WINDOWPOSCHANGING:
        // lParam points at the pending request, so a flag added here changes what the placement
        // then does.
        reinterpret_cast<WINDOWPOS*>(lParam)->flags |= g_forceFlags;
        g_seen.push_back("changing");
        break;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        g_seen.push_back("changed " + std::to_string(pos->x) + "," + std::to_string(pos->y) + " " +
                         std::to_string(pos->cx) + "x" + std::to_string(pos->cy));
        break;
    }
    case WM_MOVE:
        // The words are unsigned, so a coordinate of -1 would be printed as 65535. The tests keep
        // to positions that are not negative.
        g_seen.push_back("move " + std::to_string(LOWORD(lParam)) + "," + std::to_string(HIWORD(lParam)));
        break;
    case WM_SIZE:
        g_seen.push_back("size " + std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam)));
        break;
    case WM_STYLECHANGING:
        // This window refuses to be disabled through its style.
        reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew &= ~static_cast<DWORD>(WS_DISABLED);
        // wParam names the style being changed as a negative index, hence the cast: -16 for
        // GWL_STYLE, -20 for GWL_EXSTYLE.
        g_seen.push_back("stylechanging " + std::to_string(static_cast<int>(wParam)));
        break;
    case WM_STYLECHANGED: {
        const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
        // Only the low 16 bits are printed, which leaves out the general styles such as WS_CHILD
        // in the upper half and keeps the text short.
        g_seen.push_back("stylechanged " + std::to_string(change->styleOld & 0xFFFF) + "->" +
                         std::to_string(change->styleNew & 0xFFFF));
        break;
    }
    case WM_ACTIVATE:
        // Losing the activation is not recorded, so a switch between two windows adds one entry,
        // from the window that gains it.
        if (wParam != WA_INACTIVE) g_seen.push_back("activate");
        break;
    default:
        break;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& e : v)
        s += (s.empty() ? "" : "; ") + e;
    return s;
}

class WindowPosTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        // Reset before the frame is made, because a value left by another test would change the
        // frame's placement too.
        g_forceFlags = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlacedProc;
        wc.lpszClassName = "GxPlaced";
        RegisterClassA(&wc);
        // The frame sits at 0,0 without a caption, so screen and client coordinates agree and
        // tests can compare GetWindowRect with positions inside it. Its creation may add messages,
        // so tests clear g_seen before they look.
        frame_ = Make("frame", WS_OVERLAPPED | WS_VISIBLE, nullptr, 0, 0, 200, 200);
    }
    void TearDown() override {
        // Takes the remaining children with it. It comes first because a class cannot be
        // unregistered while it still has windows.
        DestroyWindow(frame_);
        UnregisterClassA("GxPlaced", nullptr);
    }
    HWND Make(const char* name, DWORD style, HWND parent, int x, int y, int cx, int cy) {
        return CreateWindowExA(0, "GxPlaced", name, style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
    }
    // Lists the frame's children from the top of the stacking order to the bottom.
    std::vector<HWND> Children() {
        std::vector<HWND> order;
        for (HWND c = GetWindow(frame_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            order.push_back(c);
        return order;
    }
    HWND frame_ = nullptr;
};

TEST_F(WindowPosTest, FlagsChooseWhatMovesSizesShowsAndWhatIsTold) {
    // Each case asks for 10,20 and 30x40 on a child at 5,5 with 15x15, and the flags decide what
    // counts. With SWP_NOMOVE the right edge is 5 + 30 = 35, with SWP_NOSIZE it is 10 + 15 = 25.
    // The changed entry carries the resulting placement, not the requested one.
    struct Case {
        UINT flags;
        RECT rect;           // in the parent's client area afterwards
        bool visible;
        const char* messages;
    } cases[] = {
        {SWP_NOZORDER, {10, 20, 40, 60}, true, "changing; changed 10,20 30x40; move 10,20; size 30x40"},
        {SWP_NOZORDER | SWP_NOMOVE, {5, 5, 35, 45}, true, "changing; changed 5,5 30x40; size 30x40"},
        {SWP_NOZORDER | SWP_NOSIZE, {10, 20, 25, 35}, true, "changing; changed 10,20 15x15; move 10,20"},
        {SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW, {5, 5, 20, 20}, false, "changing; changed 5,5 15x15"},
        {SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, {5, 5, 20, 20}, true, "changing; changed 5,5 15x15"},
    };
    for (const Case& c : cases) {
        HWND child = Make("child", WS_CHILD | WS_VISIBLE, frame_, 5, 5, 15, 15);
        // The child is made visible, so it is hidden first to give SWP_SHOWWINDOW something to
        // change.
        if (c.flags & SWP_SHOWWINDOW) ShowWindow(child, SW_HIDE);
        g_seen.clear();
        ASSERT_TRUE(SetWindowPos(child, nullptr, 10, 20, 30, 40, c.flags));
        // Showing or hiding alone still asks and tells the window, but sends neither move nor
        // size.
        EXPECT_EQ(Join(g_seen), c.messages) << c.flags;
        RECT r{};
        GetWindowRect(child, &r);
        EXPECT_EQ(r.left, c.rect.left) << c.flags;
        EXPECT_EQ(r.top, c.rect.top) << c.flags;
        EXPECT_EQ(r.right, c.rect.right) << c.flags;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.flags;
        EXPECT_EQ(IsWindowVisible(child) != FALSE, c.visible) << c.flags;
        DestroyWindow(child);
    }
    // The window may change the request while it is asked.
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, frame_, 5, 5, 15, 15);
    g_forceFlags = SWP_NOMOVE;
    g_seen.clear();
    SetWindowPos(child, nullptr, 50, 50, 20, 20, SWP_NOZORDER);
    // The request for 50,50 is dropped by the added SWP_NOMOVE, while the new size still applies.
    EXPECT_EQ(Join(g_seen), "changing; changed 5,5 20x20; size 20x20");
    EXPECT_FALSE(SetWindowPos(nullptr, nullptr, 0, 0, 1, 1, 0));
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

// MoveWindow is a placement like SetWindowPos: the window is asked and told, and WM_SIZE carries its
// client area, not the outer size.
TEST_F(WindowPosTest, MoveWindowIsAskedAndToldLikeAPlacement) {
    // A small caption (16 pixels) makes the client area smaller than the window.
    HWND child = CreateWindowExA(WS_EX_TOOLWINDOW, "GxPlaced", "child", WS_CHILD | WS_VISIBLE | WS_CAPTION, 5, 5, 15,
                                 15, frame_, nullptr, nullptr, nullptr);
    g_seen.clear();
    ASSERT_TRUE(MoveWindow(child, 10, 20, 30, 40, TRUE));
    // The changed entry holds the outer rectangle, the other two the client area below the
    // caption: top 20 + 16 = 36, height 40 - 16 = 24.
    EXPECT_EQ(Join(g_seen), "changing; changed 10,20 30x40; move 10,36; size 30x24");
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 40);
    EXPECT_FALSE(MoveWindow(nullptr, 0, 0, 1, 1, TRUE));
    DestroyWindow(child);
}

TEST_F(WindowPosTest, StackingOrderAmongSiblingsAndActivation) {
    HWND a = Make("a", WS_CHILD, frame_, 0, 0, 5, 5);
    HWND b = Make("b", WS_CHILD, frame_, 0, 0, 5, 5);
    HWND c = Make("c", WS_CHILD, frame_, 0, 0, 5, 5);
    // With both flags set, the zeros passed as position and size below are ignored and only the
    // order can change.
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep);
    EXPECT_EQ(Children(), (std::vector<HWND>{c, a, b}));
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, keep);
    EXPECT_EQ(Children(), (std::vector<HWND>{a, b, c}));
    SetWindowPos(a, b, 0, 0, 0, 0, keep); // right below b
    EXPECT_EQ(Children(), (std::vector<HWND>{b, a, c}));
    // SWP_NOZORDER wins over HWND_TOP, so c stays at the bottom.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep | SWP_NOZORDER);
    EXPECT_EQ(Children(), (std::vector<HWND>{b, a, c}));
    SetWindowPos(c, frame_, 0, 0, 0, 0, keep); // no sibling: the order stays
    EXPECT_EQ(Children(), (std::vector<HWND>{b, a, c}));

    // A top-level window is activated unless asked not to; a child never is.
    HWND other = Make("other", WS_OVERLAPPED | WS_VISIBLE, nullptr, 0, 0, 50, 50);
    // A fixed starting point, whatever the creation of a visible top-level window did to the
    // activation.
    SetActiveWindow(frame_);
    g_seen.clear();
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, keep | SWP_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), frame_);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep);
    EXPECT_EQ(GetActiveWindow(), frame_);
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, keep);
    EXPECT_EQ(GetActiveWindow(), other);
    // Three placements in turn: other without activation, the child a, then other again. The
    // activation falls between the question and the report.
    EXPECT_EQ(Join(g_seen), "changing; changed 0,0 50x50; changing; changed 0,0 5x5; changing; activate; changed 0,0 50x50");
    DestroyWindow(other);
}

TEST_F(WindowPosTest, RepaintsWhatMovedAndWhatItLeft) {
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, frame_, 5, 5, 15, 15);
    RECT update{};
    // Clears what creation left to paint in both windows, so that the update areas below come from
    // the move alone.
    ValidateRect(frame_, nullptr);
    ValidateRect(child, nullptr);
    SetWindowPos(child, nullptr, 50, 60, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    GetUpdateRect(frame_, &update, FALSE);
    // The child covered 5 to 20 in both directions before the move, so 6,6 lies in the area it
    // uncovered.
    EXPECT_TRUE(PtInRect(&update, POINT{6, 6})) << "the parent shows where the child was";
    GetUpdateRect(child, &update, FALSE);
    // The moved child is to be repainted over its full width of 15.
    EXPECT_EQ(update.right, 15);
    ValidateRect(frame_, nullptr);
    ValidateRect(child, nullptr);
    // The child grows from 15x15 to 30x30, yet with SWP_NOREDRAW neither window gets anything to
    // paint.
    SetWindowPos(child, nullptr, 0, 0, 30, 30, SWP_NOZORDER | SWP_NOMOVE | SWP_NOREDRAW);
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
    EXPECT_FALSE(GetUpdateRect(frame_, &update, FALSE));
}

TEST_F(WindowPosTest, StyleChangesAreAskedAndTold) {
    HWND child = Make("child", WS_CHILD, frame_, 0, 0, 5, 5);
    g_seen.clear();
    SetWindowLongA(child, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_DISABLED | 0x0003));
    // The text cannot show that WS_DISABLED was refused, as that bit lies in the upper half. The
    // comparison of the full style below does.
    EXPECT_EQ(Join(g_seen), "stylechanging -16; stylechanged 0->3");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), static_cast<DWORD>(WS_CHILD | 0x0003));
    g_seen.clear();
    SetWindowLongA(child, GWL_EXSTYLE, 0x20);
    // The extended style takes the same two steps, and 0x20 is printed as 32.
    EXPECT_EQ(Join(g_seen), "stylechanging -20; stylechanged 0->32");
    EXPECT_EQ(GetWindowLongA(child, GWL_EXSTYLE), 0x20);
}

// ---- modeless dialogs from templates ----

LPARAM g_initParam = 0;
// Handles nothing but the start and never calls EndDialog. In the filter test the result 5 must
// therefore come from the filter.
INT_PTR CALLBACK InitProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) g_initParam = lParam;
    return message == WM_INITDIALOG;
}

TEST(ModelessDialog, MadeFromTheModulesTemplateWithTheInitParameter) {
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&InitProc));
    // There is no fixture here to empty the log, and the check below needs it empty.
    gx::ClearDialogLog();
    g_initParam = 0;
    HWND dialog = CreateDialogParamA(self, "IDD_WINDOWS_TEST", nullptr, InitProc, 41);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_initParam, 41);
    EXPECT_NE(GetDlgItem(dialog, 205), nullptr);
    char caption[32] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Window Test");
    EXPECT_TRUE(gx::DialogLog().empty()) << "modeless: no modal run";
    DestroyWindow(dialog);
    // A missing template gives null, whether it is asked for by name or by number.
    EXPECT_EQ(CreateDialogParamA(self, "IDD_NO_SUCH_DIALOG", nullptr, InitProc, 0), nullptr);
    EXPECT_EQ(CreateDialogParamA(self, MAKEINTRESOURCEA(4321), nullptr, InitProc, 0), nullptr);
}

// ---- the pumps' filter ----

std::vector<UINT> g_filtered;
// True means the message is used up and is not dispatched, which holds for WM_USER + 1 and WM_USER
// + 2. The latter also ends the dialog it was posted to.
bool ConsumeUser1(MSG* msg) {
    g_filtered.push_back(msg->message);
    if (msg->message == WM_USER + 2) EndDialog(msg->hwnd, 5);
    return msg->message == WM_USER + 1 || msg->message == WM_USER + 2;
}

std::vector<UINT> g_dispatched;
LRESULT CALLBACK UserProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages below WM_USER are left out, so that system messages do not disturb the expected
    // list.
    if (message >= WM_USER) g_dispatched.push_back(message);
    return DefWindowProcA(w, message, wParam, lParam);
}

TEST(MessageFilter, PumpsOfferEveryMessageBeforeDispatch) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = UserProc;
    wc.lpszClassName = "GxFiltered";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "GxFiltered", "f", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Empties the queue of anything left from creation, so that the count below covers only the
    // two posted messages.
    gx::PumpMessages();
    g_filtered.clear();
    g_dispatched.clear();
    const gx::MessageFilter previous = gx::SetMessageFilter(&ConsumeUser1);
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(w, WM_USER + 3, 0, 0);
    // The count includes the message that the filter used up: two were taken from the queue, one
    // was dispatched.
    EXPECT_EQ(gx::PumpMessages(), 2);
    EXPECT_EQ(g_filtered, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    EXPECT_EQ(g_dispatched, (std::vector<UINT>{WM_USER + 3}));

    // The modal run offers its messages too: here the filter ends the dialog.
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&UserProc));
    HRSRC found = FindResourceA(self, "IDD_WINDOWS_TEST", RT_DIALOG);
    auto* dialogTemplate = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(self, found)));
    // The responder only posts and returns with the dialog still open. The modal run must pump the
    // queue before it cancels an unanswered dialog, or the result would be IDCANCEL instead of 5.
    gx::SetDialogResponder([](HWND dialog, const std::string&) { PostMessageA(dialog, WM_USER + 2, 0, 0); });
    EXPECT_EQ(DialogBoxIndirectParamA(self, dialogTemplate, w, InitProc, 0), 5);
    gx::SetDialogResponder(nullptr);

    // Setting a filter returns the one it replaces. Putting the previous one back keeps this
    // filter out of later tests.
    EXPECT_EQ(gx::SetMessageFilter(previous), &ConsumeUser1);
    DestroyWindow(w);
    UnregisterClassA("GxFiltered", nullptr);
}

} // namespace placement_test
