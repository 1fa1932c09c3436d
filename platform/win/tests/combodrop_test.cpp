// The combo box's dropped list under the mouse and the keys, the order of what its parent is told,
// its extent and heights; the colour dialog's responder; the C run-time's full paths.
#include "gxwin.h"

#include <commctrl.h>

#include <gtest/gtest.h>
#include <windowpixels.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace combodrop_test {

// Drives a drop-down list with simulated mouse and key input and checks the state it ends in
// together with the notifications its parent received. The parent's window procedure appends the
// codes to a shared list, which the tests clear before a step, so that a comparison covers that
// step alone and its order. Two tests without the fixture follow: one scripts colour dialogs
// through a responder and reads their log, the other changes the current directory to resolve
// relative paths.
std::vector<int> g_codes; // CBN_ codes of the combo box, in order

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_COMMAND carries the control's id in the low word and its notification code in the high
    // word; the Edit beside the combo box has no id 1004, so its own notifications are left out.
    if (message == WM_COMMAND && LOWORD(wParam) == 1004) g_codes.push_back(HIWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

class ComboDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "GxComboDropHost";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "GxComboDropHost", "host", WS_POPUP | WS_VISIBLE, 40, 30, 200, 160, nullptr, nullptr,
                                 nullptr, nullptr);
        other_ = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 140, 50, 18, frame_, nullptr, nullptr, nullptr);
        combo_ = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST, 10, 10, 120, 120,
                                 frame_, reinterpret_cast<HMENU>(1004), nullptr, nullptr);
        ASSERT_NE(combo_, nullptr);
        for (const char* s : {"JPG", "PNG", "GIF", "DWF"})
            SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageA(combo_, CB_SETCURSEL, 0, 0);
        gx::PumpMessages();
        g_codes.clear();
    }
    void TearDown() override {
        DestroyWindow(frame_);
        gx::PumpMessages();
        UnregisterClassA("GxComboDropHost", nullptr);
    }
    // Takes client coordinates of the combo box; the simulated mouse wants screen coordinates, so
    // the point is converted first.
    void Click(POINT client) {
        ClientToScreen(combo_, &client);
        gx::MouseDown(gx::MouseButton::Left, client);
        gx::MouseUp(gx::MouseButton::Left, client);
        gx::PumpMessages();
    }
    int Field() const { return static_cast<int>(SendMessageA(combo_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)); }
    int ItemHeight() const { return static_cast<int>(SendMessageA(combo_, CB_GETITEMHEIGHT, 0, 0)); }
    // The middle of entry i, in the combo box's client coordinates: below the field, past one
    // pixel of list edge. With a field of 22 and entries of 16, entry 2 lies at y = 22 + 1 + 32 +
    // 8 = 63.
    POINT Entry(int i) const { return POINT{30, Field() + 1 + i * ItemHeight() + ItemHeight() / 2}; }
    bool Dropped() const { return SendMessageA(combo_, CB_GETDROPPEDSTATE, 0, 0) != 0; }
    HWND frame_ = nullptr, other_ = nullptr, combo_ = nullptr;
};

TEST_F(ComboDropTest, AnEntryChosenByMouseTellsSelEndOkCloseUpThenKillFocus) {
    Click(POINT{30, Field() / 2});
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(GetFocus(), combo_);
    EXPECT_EQ(g_codes, (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));
    // The dropped list is painted below the field, the selection highlighted.
    EXPECT_EQ(gxtest::WindowPixel(combo_, Entry(0)), GetSysColor(COLOR_HIGHLIGHT));
    // x = 118 is close to the right edge of the 120 wide control, beyond the short entry text, so
    // the probe meets background.
    EXPECT_EQ(gxtest::WindowPixel(combo_, POINT{118, Entry(1).y}), GetSysColor(COLOR_WINDOW));
    g_codes.clear();
    Click(Entry(2));
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(g_codes, (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    g_codes.clear();
    SetFocus(other_);
    EXPECT_EQ(g_codes, (std::vector<int>{CBN_KILLFOCUS}));
}

TEST_F(ComboDropTest, EnterEscapeAndFocusLossCloseTheListEachInItsWay) {
    // Down moves the selection from 0 to 1 while the list is open. Escape and focus loss report a
    // cancel yet leave entry 1 selected, so the codes, not the selection, tell the cases apart.
    const struct {
        const char* name;
        int key; // 0: the focus leaves
        int selected;
        std::vector<int> codes;
    } cases[] = {
        {"Enter", VK_RETURN, 1, {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
        {"Escape", VK_ESCAPE, 1, {CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}},
        {"focus", 0, 1, {CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessageA(combo_, CB_SETCURSEL, 0, 0);
        SetFocus(combo_);
        SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
        gx::PumpMessages();
        g_codes.clear();
        gx::PressKey(VK_DOWN);
        if (c.key)
            gx::PressKey(c.key);
        gx::PumpMessages();
        if (!c.key) SetFocus(other_);
        EXPECT_FALSE(Dropped());
        EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), c.selected);
        EXPECT_EQ(g_codes, c.codes);
    }
    // A press beside the entries closes the list without a choice.
    SetFocus(combo_);
    SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
    g_codes.clear();
    Click(POINT{30, Field() / 2});
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(g_codes, (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboDropTest, HeightsAndTheHorizontalExtent) {
    EXPECT_EQ(SendMessageA(combo_, CB_GETHORIZONTALEXTENT, 0, 0), 0);
    SendMessageA(combo_, CB_SETHORIZONTALEXTENT, 300, 0);
    EXPECT_EQ(SendMessageA(combo_, CB_GETHORIZONTALEXTENT, 0, 0), 300);
    EXPECT_EQ(SendMessageA(combo_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 22), 0);
    EXPECT_EQ(Field(), 22);
    RECT dropped{};
    SendMessageA(combo_, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    RECT window{};
    GetWindowRect(combo_, &window);
    // The bottom lies a field of 22, four entries and two pixels of edge below the window's top:
    // 22 + 64 + 2 = 88 for entries of 16.
    EXPECT_EQ(dropped.bottom - window.top, 22 + 4 * ItemHeight() + 2);
    // The entries follow the taller field.
    Click(POINT{30, 11});
    Click(Entry(3));
    EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 3);
}

TEST(ColorDialog, TheResponderAnswersAndEveryDialogIsLogged) {
    gx::ClearColorDialogLog();
    COLORREF custom[16] = {};
    custom[3] = RGB(1, 2, 3);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR;
    // Unanswered: cancelled.
    EXPECT_FALSE(ChooseColorA(&cc));
    // A zero error code tells a cancel from a failure, as both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0U);
    // The responder stands in for the user: a colour accepts the dialog, nullopt cancels it. The
    // former responder is kept so that the end of the test can put it back.
    auto previous = gx::SetColorDialogResponder([](const gx::ColorDialogRequest& r) -> std::optional<COLORREF> {
        if (r.initial == RGB(0, 0, 0)) return std::nullopt; // a user who cancels from black
        return RGB(200, 100, 50);
    });
    EXPECT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
    // rgbResult still holds (200, 100, 50), but the request starts from black, so the responder
    // cancels and the result stays as it was.
    cc.Flags = CC_FULLOPEN; // without CC_RGBINIT the dialog starts at black
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
    const auto log = gx::ColorDialogLog();
    ASSERT_EQ(log.size(), 3U);
    EXPECT_FALSE(log[0].answered);
    EXPECT_TRUE(log[1].answered);
    // The request keeps the colour as it was on entry, before the answer overwrote rgbResult.
    EXPECT_EQ(log[1].request.initial, RGB(10, 20, 30));
    EXPECT_EQ(log[1].request.flags, DWORD(CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR));
    ASSERT_EQ(log[1].request.customColors.size(), 16U);
    EXPECT_EQ(log[1].request.customColors[3], RGB(1, 2, 3));
    EXPECT_EQ(*log[1].answer, RGB(200, 100, 50));
    EXPECT_EQ(log[2].request.initial, RGB(0, 0, 0));
    EXPECT_FALSE(log[2].answer.has_value());
    // Records the dialog cannot take.
    cc.lStructSize = 8;
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));
    EXPECT_EQ(gx::ColorDialogLog().size(), 3U);
    gx::SetColorDialogResponder(previous);
    gx::ClearColorDialogLog();
}

TEST(FullPath, RelativePathsAreResolvedAgainstTheCurrentDirectory) {
    const std::filesystem::path here = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "gx_fullpath" / "Work";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // Read back after the change, because the system may spell the directory differently from dir,
    // for instance where a link is resolved.
    const std::string work = std::filesystem::current_path().string();
    const std::string parent = std::filesystem::current_path().parent_path().string();
    // Backslashes count as separators and come out as slashes, and a trailing separator is kept.
    // In the third row "." drops out and ".." takes back "b", leaving a/c.txt; at the root a
    // surplus ".." has no effect, so /x/../../y gives /y.
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"..\\Web", parent + "/Web"},
        {"../Web/", parent + "/Web/"},
        {"a\\.\\b\\..\\c.txt", work + "/a/c.txt"},
        {"/x/../../y", "/y"},
        {"\\abs\\p", "/abs/p"},
        {".", work},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char buffer[MAX_PATH];
        ASSERT_EQ(_fullpath(buffer, c.in, sizeof buffer), buffer);
        EXPECT_EQ(std::string(buffer), c.out);
        // With no buffer the function allocates the result, and the caller must release it with
        // free.
        char* made = _fullpath(nullptr, c.in, 0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(made), c.out);
        std::free(made);
    }
    // Too small a buffer, and no path.
    char tiny[4];
    EXPECT_EQ(_fullpath(tiny, "..\\Web", sizeof tiny), nullptr);
    EXPECT_EQ(_fullpath(tiny, "", sizeof tiny), nullptr);
    EXPECT_EQ(_fullpath(tiny, nullptr, sizeof tiny), nullptr);
    // The current directory belongs to the whole process, so later tests would inherit the change.
    std::filesystem::current_path(here);
}

} // namespace combodrop_test
