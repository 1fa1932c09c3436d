// The console window in the host's frame: typed input, the history, the layout, the toolbar and its
// tips, the host's menus and questions, the settings, the input-window registration and the drag
// site's life.
#include "consoledlg.h"
#include "kvlapi_appmain.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlbridge.h"
#include "recent.h"
#include "recentmenus.h"
#include "resource.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostfixture.h>
#include <hostframe.h>
#include <hosttools.h>
#include <windowpixels.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The test program's application object: the window keeps its settings in its profile.
CWinApp theTestApp("ConsoleWindowTest");

// Gives each test an application with an open drawing view, the test module as the source of
// resources, and a console window inside a plain popup that serves as its palette area. The tests
// drive it by keys, mouse and window messages and read the result from its controls, the recent
// actions and the host's logs.
class ConsoleWindowTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        HostResetCommandIds();
        app_ = AppNewEx(nullptr, 0, "", 0, "console", 0, nullptr, &object_);
        ASSERT_NE(app_, nullptr);
        HostAddBuiltInCommands(app_);
        frame_ = AppGetWindow(app_);
        drawing_ = HostDrawingNew(app_);
        AppRecSetActiveDrawing(app_, drawing_);
        HostOpenViewWindow(drawing_, 300, 200);
        self_ = gx::ModuleFromAddress(reinterpret_cast<const void*>(&theTestApp));
        appSetResourceModule(self_);
        // MFC keeps one resource handle for the module state, so the former value is saved here
        // and put back in TearDown.
        previousResources_ = AfxGetResourceHandle();
        AfxSetResourceHandle(self_);
        appInitialize(self_, frame_);
        // Visible from the start, because a child window counts as visible just when its parents
        // are too, and Visible depends on that.
        area_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
        Open();
    }
    // Destroying the area takes the console inside it along, while the host is still up. The
    // console objects themselves outlive their windows and are freed next. The drawing is closed
    // before the application object is released.
    void TearDown() override {
        if (IsWindow(area_)) DestroyWindow(area_);
        CConsoleDlg::FreeKeptSites();
        appTerminate();
        appResetState();
        recentClear();
        AfxSetResourceHandle(previousResources_);
        if (drawing_) HostDrawingClose(&drawing_);
        if (object_) object_->Release();
        HostResetCommandIds();
        HostTest::TearDown();
    }

    // The object is not deleted here or in Close: it stays usable after its window, as the drag
    // site test needs, until FreeKeptSites. The fixed size gives the tests the same starting
    // layout.
    void Open() {
        dlg_ = new CConsoleDlg;
        ASSERT_TRUE(dlg_->Create(CWnd::FromHandle(area_)));
        window_ = dlg_->m_hWnd;
        MoveWindow(window_, 0, 0, 400, 300, TRUE);
        ShowWindow(window_, SW_SHOW);
        gx::PumpMessages();
    }
    void Close() {
        DestroyWindow(window_);
        dlg_ = nullptr;
        window_ = nullptr;
    }

    std::string History() const {
        char text[8192] = "";
        GetWindowTextA(GetDlgItem(window_, IDC_CONSOLE_HISTORY), text, sizeof text);
        return text;
    }
    std::string Input() const {
        char text[256] = "";
        GetWindowTextA(GetDlgItem(window_, IDC_CONSOLE_INPUT), text, sizeof text);
        return text;
    }
    // A key of 0 presses nothing and leaves the text in the input; an empty text sends the key
    // alone. The focus is set each time, since a previous key may have moved it.
    void Type(const std::string& text, int key = VK_RETURN) {
        SetFocus(GetDlgItem(window_, IDC_CONSOLE_INPUT));
        gx::TypeText(text);
        if (key) gx::PressKey(key);
        gx::PumpMessages();
    }
    // The result is in client coordinates of the console. The two corners of the rectangle are
    // converted in place as points. The toolbar is reached through its member rather than by id.
    RECT Place(int id) const {
        RECT r{};
        const HWND control = id == IDC_CONSOLE_TOOLBAR ? dlg_->m_toolbar.m_hWnd : GetDlgItem(window_, id);
        GetWindowRect(control, &r);
        ScreenToClient(window_, reinterpret_cast<POINT*>(&r.left));
        ScreenToClient(window_, reinterpret_cast<POINT*>(&r.right));
        return r;
    }
    bool Visible(int id) const { return IsWindowVisible(GetDlgItem(window_, id)) != FALSE; }
    std::string NewestAction() const {
        POSITION position = recentFirst(1);
        int kind = 0, id = 0;
        CString text;
        return position && recentNext(&position, &kind, &id, &text, 1) ? std::string(text) : std::string("-");
    }

    IUnknown* object_ = nullptr;
    AppStruct* app_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    HWND frame_ = nullptr;
    HMODULE self_ = nullptr;
    HINSTANCE previousResources_ = nullptr;
    HWND area_ = nullptr;
    CConsoleDlg* dlg_ = nullptr;
    HWND window_ = nullptr;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ConsoleWindowTest, EnterAndEscapeReachTheEngine) {
    struct Row {
        const char* name;
        const char* filled; // put into the input by the engine, not typed
        const char* typed;
        int key;
        const char* printed;    // a line the history then holds ("" none expected)
        const char* notPrinted; // a line it must not hold
        const char* action;     // the newest recent action ("" not checked: the running tool took it)
        const char* input;      // left in the input
    } rows[] = {
        {"a typed command runs and is echoed", "", "line", VK_RETURN, ">line", "Invalid input", "line", ""},
        {"a value the engine filled in sends Enter", "12", "", VK_RETURN, "", ">12", "", ""},
        {"text no rule takes is invalid", "", "@@", VK_RETURN, "Invalid input", "", "", ""},
        {"Escape with text clears it", "", "abc", VK_ESCAPE, "", ">abc", "*Cancel*", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Type("", VK_ESCAPE);
        // Text set by the engine does not count as typed, so Enter with "12" must not be echoed as
        // ">12".
        if (*r.filled) dlg_->SetInputText(r.filled);
        Type(r.typed, r.key);
        if (*r.printed) {
            EXPECT_TRUE(Contains(History(), r.printed)) << History();
        }
        if (*r.notPrinted) {
            EXPECT_FALSE(Contains(History(), r.notPrinted)) << History();
        }
        if (*r.action) {
            EXPECT_EQ(NewestAction(), r.action);
        }
        EXPECT_EQ(Input(), r.input);
        // Every row, whether run, sent on, refused or cancelled, has to end with the flag cleared.
        EXPECT_EQ(dlg_->m_bInputModified, 0);
    }
    // Escape with text gave the focus to the host's main window.
    EXPECT_EQ(GetFocus(), frame_);
}

// Up and Down in the console's own input browse the recent commands, with Shift or Ctrl the recent
// points and values; Escape starts browsing again from the newest; Enter runs what was recalled.
TEST_F(ConsoleWindowTest, UpAndDownInTheInputRecallHistoryAndEscapeStartsOver) {
    // Entered from oldest to newest, so plain Up starts at "circle" and the points and values
    // start at "a=2+3".
    recentAdd(1, 32773, "line");
    recentAdd(7, 32773, "3,4,0");
    recentAdd(1, 32774, "circle");
    recentAdd(8, 0, "a=2+3");
    // The rows build on each other. With two commands, Up goes circle, line and round to circle
    // again, and Down from there goes round the other way to line.
    struct Row {
        int key;
        unsigned modifiers;
        const char* input; // the input afterwards
    } rows[] = {
        {VK_UP, gx::kNoModifier, "circle"},
        {VK_UP, gx::kNoModifier, "line"},
        {VK_UP, gx::kNoModifier, "circle"}, // past the oldest: the newest again
        {VK_DOWN, gx::kNoModifier, "line"},
        {VK_UP, gx::kShift, "a=2+3"},
        {VK_UP, gx::kCtrl, "3,4,0"},
        {VK_ESCAPE, gx::kNoModifier, ""},
        {VK_UP, gx::kNoModifier, "circle"},
    };
    const HWND input = GetDlgItem(window_, IDC_CONSOLE_INPUT);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(&r - rows));
        // The focus is set again for each row because Escape may hand it to the main window.
        SetFocus(input);
        gx::PressKey(r.key, r.modifiers);
        gx::PumpMessages();
        EXPECT_EQ(Input(), r.input);
    }
    EXPECT_EQ(GetFocus(), input) << "the keys stay in the input";
    gx::PressKey(VK_RETURN);
    gx::PumpMessages();
    EXPECT_TRUE(Contains(History(), ">circle")) << History();
    EXPECT_FALSE(Contains(History(), "Invalid input")) << History();
}

TEST_F(ConsoleWindowTest, ASpaceAfterACommandSubmitsIt) {
    // With key 0 the trailing space is the sole thing that can submit the command.
    Type("line ", 0);
    EXPECT_TRUE(Contains(History(), ">line")) << History();
    EXPECT_EQ(Input(), "");
}

TEST_F(ConsoleWindowTest, PrintingSkipsARepeatAndKeepsTheNewestLineInView) {
    // The history is emptied together with the last printed text, as what was printed at start-up
    // would otherwise count in the comparison for repeats.
    SendMessageA(GetDlgItem(window_, IDC_CONSOLE_HISTORY), WM_SETTEXT, 0, LPARAM(""));
    dlg_->m_lastPrinted.Empty();
    // "First" repeats "first" apart from case and is skipped, the empty text prints nothing, the
    // second "second" is skipped, and the last "first" is printed since "second" came between.
    for (const char* text : {"first", "First", "", "second", "second", "first"})
        dlg_->PrintText(text, -1);
    EXPECT_EQ(History(), "first\r\nsecond\r\nfirst");
    CHARRANGE caret{};
    SendMessageA(GetDlgItem(window_, IDC_CONSOLE_HISTORY), EM_EXGETSEL, 0, LPARAM(&caret));
    // "first" and its end take 5 + 1 positions, "second" and its end 6 + 1, which makes 13. Equal
    // ends mean a caret without a selection.
    EXPECT_EQ(caret.cpMin, 13); // the start of the last line (a paragraph end counts one)
    EXPECT_EQ(caret.cpMax, 13);
}

TEST_F(ConsoleWindowTest, LaysOutItsControlsForSizeAndFlags) {
    struct Row {
        int width, height;
        int actions, history;
    } rows[] = {{400, 300, 1, 1}, {600, 200, 0, 1}, {400, 300, 1, 0}, {400, 24, 1, 1},
                // Too narrow for the toolbar, the label and an input on one row: the label and the
                // input take a row of their own above the toolbar's.
                {140, 220, 1, 1}, {140, 220, 0, 1}, {140, 220, 1, 0}, {200, 220, 0, 1}, {260, 220, 1, 1}, {100, 60, 1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + " actions " +
                     std::to_string(r.actions) + " history " + std::to_string(r.history));
        dlg_->m_bShowActionsList = r.actions;
        dlg_->m_bShowHistory = r.history;
        MoveWindow(window_, 0, 0, r.width, r.height, TRUE);
        RECT client;
        GetClientRect(window_, &client);
        const RECT bar = Place(IDC_CONSOLE_TOOLBAR), label = Place(IDC_CONSOLE_LABEL), input = Place(IDC_CONSOLE_INPUT);
        const int inputHeight = input.bottom - input.top;
        // Sizes are measured from the live controls, so the expectations do not depend on one
        // font. The bottom row is as high as the taller of the toolbar, less one, and the input:
        // with 22 in a client area 300 high, barRow is 300 - 2 - 22 = 276 and the toolbar starts
        // at 277.
        const int row = std::max<int>(bar.bottom - bar.top - 1, inputHeight);
        const int barRow = client.bottom - 2 - row;
        EXPECT_EQ(bar.left, 2);
        EXPECT_EQ(bar.top, barRow + 1);
        // The label after the toolbar (ending at 220 with the actions list), unless that leaves the
        // input narrower than a few characters.
        const int labelWidth = label.right - label.left;
        // A toolbar ending at 150 and a label 40 wide reach just 190, so with the actions list the
        // label moves to 180 and ends at 220. Without the list it starts at 150.
        const int besideBar = r.actions && bar.right + labelWidth < 220 ? 220 - labelWidth : bar.right;
        // With those numbers the input would start at 223: a client width of 400 leaves 175 for
        // it, one of 260 leaves 35, which is below 48 and calls for the separate row.
        const bool ownRow = client.right - 2 - (besideBar + labelWidth + 3) < 48;
        // y0 is the top of the row with the label and the input, and the lower limit of the
        // history and the tree above it.
        const int y0 = ownRow ? barRow - inputHeight - 1 : barRow;
        EXPECT_EQ(label.top, y0 + 1);
        EXPECT_EQ(label.left, ownRow ? 2 : besideBar);
        EXPECT_EQ(input.left, label.right + 3);
        EXPECT_EQ(input.top, y0 + 2);
        EXPECT_EQ(input.right, client.right - 2);
        // A window too narrow for 48 pixels still gives the input what the label and the margins
        // leave. With a client width of 80 and a label of 40, that is 33.
        EXPECT_GE(input.right - input.left, std::min<int>(48, client.right - 4 - labelWidth - 3));
        EXPECT_TRUE(Visible(IDC_CONSOLE_INPUT));
        // The input's field is painted where it lies, inside the window.
        EXPECT_EQ(gxtest::WindowPixel(window_, POINT{(input.left + input.right) / 2, (input.top + input.bottom) / 2}),
                  GetSysColor(COLOR_WINDOW));
        if (ownRow) {
            EXPECT_LE(input.bottom, bar.top);
        }
        // The tree's buttons go with the actions list.
        for (UINT id : {ID_CONSOLE_SHOW_TOOLS, ID_CONSOLE_SHOW_POINTS, ID_CONSOLE_SHOW_COMMANDS})
            EXPECT_EQ(SendMessageA(dlg_->m_toolbar.m_hWnd, TB_ISBUTTONHIDDEN, id, 0) != 0, r.actions == 0) << id;
        const RECT history = Place(IDC_CONSOLE_HISTORY), tree = Place(IDC_CONSOLE_ACTIONS);
        // The upper area runs from 2 to y0. At six pixels or fewer both controls are hidden and
        // kept one pixel high, whatever the flags say, and the remaining checks do not apply.
        if (y0 - 2 <= 6) {
            EXPECT_FALSE(Visible(IDC_CONSOLE_HISTORY));
            EXPECT_FALSE(Visible(IDC_CONSOLE_ACTIONS));
            EXPECT_EQ(history.bottom - history.top, 1);
            EXPECT_EQ(tree.bottom - tree.top, 1);
            continue;
        }
        EXPECT_EQ(Visible(IDC_CONSOLE_HISTORY), r.history != 0);
        EXPECT_EQ(Visible(IDC_CONSOLE_ACTIONS), r.actions != 0);
        EXPECT_EQ(history.top, 2);
        EXPECT_EQ(history.bottom, y0);
        EXPECT_EQ(history.right, client.right - 2);
        if (r.actions && r.history) {
            EXPECT_EQ(history.left, input.left);
            EXPECT_EQ(tree.left, 2);
            EXPECT_EQ(tree.right, input.left - 2);
        } else if (r.history) {
            EXPECT_EQ(history.left, 2);
        }
    }
}

// The host's frame then lays its windows out again: the palette area fits the console.
TEST_F(ConsoleWindowTest, HidingTheHistoryShrinksTheWindowToItsMinimum) {
    HostRegisterPaletteArea(area_);
    MoveWindow(window_, 0, 0, 500, 200, TRUE); // wider than tall: the height changes
    SendMessageA(window_, WM_COMMAND, ID_CONSOLE_SHOW_HISTORY, 0);
    RECT r, area;
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.bottom - r.top, dlg_->m_minSize.cy);
    EXPECT_EQ(r.right - r.left, 500);
    GetWindowRect(area_, &area);
    EXPECT_EQ(area.bottom - area.top, dlg_->m_minSize.cy);
    EXPECT_EQ(area.right - area.left, 500);
    // The maxima start far above what is expected, so the assertions can tell that the console
    // lowered them. While the history is hidden, the height cannot be dragged beyond the minimum.
    MINMAXINFO limits{};
    limits.ptMaxTrackSize = POINT{2000, 2000};
    limits.ptMaxSize = POINT{2000, 2000};
    SendMessageA(window_, WM_GETMINMAXINFO, 0, LPARAM(&limits));
    EXPECT_EQ(limits.ptMaxTrackSize.y, dlg_->m_minSize.cy);
    EXPECT_EQ(limits.ptMaxSize.y, dlg_->m_minSize.cy);
    EXPECT_EQ(limits.ptMinTrackSize.x, dlg_->m_minSize.cx);
    SendMessageA(window_, WM_COMMAND, ID_CONSOLE_SHOW_HISTORY, 0);
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.bottom - r.top, dlg_->m_lastSize.cy);
}

TEST_F(ConsoleWindowTest, ToolbarButtonsShowTheirStates) {
    const HWND bar = dlg_->m_toolbar.m_hWnd;
    SendMessageA(window_, WM_COMMAND, ID_CONSOLE_SHOW_POINTS, 0);
    // MFC refreshes toolbar buttons on idle through this message; sending it by hand spares
    // waiting for an idle loop.
    SendMessageA(bar, WM_IDLEUPDATECMDUI, TRUE, 0);
    struct Row {
        UINT id;
        bool enabled, checked;
    } rows[] = {{ID_CONSOLE_ACTIONS_LIST, true, true}, {ID_CONSOLE_SHOW_TOOLS, true, true},
                {ID_CONSOLE_SHOW_POINTS, true, false}, {ID_CONSOLE_RECENT_COMMANDS, true, false},
                {ID_CONSOLE_RECENT_INPUT, false, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(SendMessageA(bar, TB_ISBUTTONENABLED, r.id, 0) != 0, r.enabled) << r.id;
        EXPECT_EQ(SendMessageA(bar, TB_ISBUTTONCHECKED, r.id, 0) != 0, r.checked) << r.id;
    }
    // Recent Input was off for want of an entry; one recorded point and another idle update turn
    // it on.
    recentAdd(7, 0, "1,2");
    SendMessageA(bar, WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_NE(SendMessageA(bar, TB_ISBUTTONENABLED, ID_CONSOLE_RECENT_INPUT, 0), 0);
}

// The engine's keyboard hook with the focus in the window: Ctrl+L (the lock of the open field, which
// reaches the tool runner) leaves the field entry and the focus as they were; Tab (Shift+Tab) drops
// the input and asks the frame to move the focus on (back).
TEST_F(ConsoleWindowTest, CtrlLAndTabGoThroughTheKeyboardHook) {
    const HWND input = GetDlgItem(window_, IDC_CONSOLE_INPUT);
    // The line command is started and its Length field opened, which activates the inspector bar.
    // Without this state Ctrl+L would have no field to lock.
    Type("line");
    Type("Length");
    ASSERT_EQ(commandInspectorBarIsActive(), 1) << History();
    gx::PressKey('L', gx::kCtrl);
    gx::PumpMessages();
    EXPECT_EQ(commandInspectorBarIsActive(), 1);
    EXPECT_EQ(GetFocus(), input);

    struct Row {
        unsigned modifiers;
        WPARAM request;
    } rows[] = {{gx::kNoModifier, 3}, {gx::kShift, 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.request);
        Type("abc", 0);
        // The result is dropped: taking the log empties it, so that just the messages caused by
        // Tab are counted below.
        HostTakeMainWindowLog();
        gx::PressKey(VK_TAB, r.modifiers);
        gx::PumpMessages();
        EXPECT_EQ(Input(), "");
        // Requests from other windows are left out by comparing lParam, and the vector must hold
        // exactly one: 3 for Tab, 4 for Shift+Tab.
        std::vector<WPARAM> requests;
        for (const HostWindowMessage& m : HostTakeMainWindowLog())
            if (m.message == appMsgInputFocus() && HWND(m.lParam) == window_) requests.push_back(m.wParam);
        EXPECT_EQ(requests, std::vector<WPARAM>{r.request});
    }
}

TEST_F(ConsoleWindowTest, ARecentCommandChosenThroughTheHostRunsAgain) {
    Type("line");
    Type("", VK_ESCAPE);
    std::vector<UINT> flags;
    // Plays the user picking the first item. The former responder is put back before the first
    // assertion that can leave the test, as this one refers to local variables.
    gx::MenuResponder previous = gx::SetMenuResponder([&](HMENU menu, UINT f, POINT) {
        flags.push_back(f);
        return GetMenuItemID(menu, 0);
    });
    HostTakeFrameEvents();
    SendMessageA(window_, WM_COMMAND, ID_CONSOLE_RECENT_COMMANDS, 0);
    gx::PumpMessages();
    gx::SetMenuResponder(previous);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0] & 0x1FF, 34u | 0x180u);
    const std::vector<std::string> events = HostTakeFrameEvents();
    ASSERT_FALSE(events.empty());
    // rfind from position 0 tests the beginning alone, so the last digits of the id stay open.
    EXPECT_EQ(events.front().rfind("menu chose 611", 0), 0u) << events.front();
    EXPECT_EQ(NewestAction(), "line");
}

// A right-button release in the history shows menu 6002 at the cursor through the host, its recent
// items turned into submenus.
TEST_F(ConsoleWindowTest, ARightClickInTheHistoryShowsItsMenuThroughTheHost) {
    Type("line");
    Type("", VK_ESCAPE);
    std::vector<std::string> shown;
    UINT flags = 0;
    POINT where{};
    gx::MenuResponder previous = gx::SetMenuResponder([&](HMENU menu, UINT f, POINT at) {
        flags = f;
        where = at;
        // Writes down each item's text, with ">" after one that has a submenu; an item without
        // text leaves an empty string. Returning 0 below closes the menu without a choice.
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = "";
            GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
            shown.push_back(std::string(text) + (GetSubMenu(menu, i) ? ">" : ""));
        }
        return 0u;
    });
    RECT history;
    GetWindowRect(GetDlgItem(window_, IDC_CONSOLE_HISTORY), &history);
    const POINT at{history.left + 10, history.top + 10};
    gx::MouseDown(gx::MouseButton::Right, at);
    gx::MouseUp(gx::MouseButton::Right, at);
    gx::PumpMessages();
    gx::SetMenuResponder(previous);
    // Recent Input has no submenu here, as no point or value has been entered.
    EXPECT_EQ(shown, (std::vector<std::string>{"Actions List", "", "Recent Commands...>", "Recent Input...", "", "",
                                               "Edit Command Aliases"}));
    EXPECT_EQ(flags & 0x1FF, 2u | 0x180u);
    EXPECT_EQ(where.x, at.x);
    EXPECT_EQ(where.y, at.y);
}

// The tip asks the console for the text of the button under the cursor.
std::string AskTip(HWND console, HWND bar, UINT code) {
    const HWND tip = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
    if (code == TTN_NEEDTEXTA) {
        NMTTDISPINFOA info{};
        // The field is filled with 'x', so that an answer without its terminator shows and is
        // reported instead of passing for a short text.
        std::memset(info.szText, 'x', sizeof info.szText);
        info.hdr = NMHDR{tip, UINT_PTR(bar), code};
        // The id is a window handle here and not a command, so the console has to find the button
        // from the cursor position.
        info.uFlags = TTF_IDISHWND;
        SendMessageA(console, WM_NOTIFY, 0, LPARAM(&info));
        return std::string(info.szText, strnlen(info.szText, sizeof info.szText)) +
               (strnlen(info.szText, sizeof info.szText) == sizeof info.szText ? "<unterminated>" : "");
    }
    NMTTDISPINFOW info{};
    for (auto& c : info.szText) c = u'x';
    info.hdr = NMHDR{tip, UINT_PTR(bar), code};
    info.uFlags = TTF_IDISHWND;
    SendMessageA(console, WM_NOTIFY, 0, LPARAM(&info));
    std::string out;
    size_t n = 0;
    for (; n < std::size(info.szText) && info.szText[n]; ++n) out.push_back(char(info.szText[n]));
    return n == std::size(info.szText) ? out + "<unterminated>" : out;
}

TEST_F(ConsoleWindowTest, TipsNameTheButtonUnderTheCursorWithinTheirRoom) {
    const HWND bar = dlg_->m_toolbar.m_hWnd;
    RECT button;
    dlg_->m_toolbar.GetItemRect(dlg_->m_toolbar.CommandToIndex(ID_CONSOLE_ACTIONS_LIST), &button);
    // The middle of the button, turned into screen coordinates below: the mouse has to be there
    // before the tip is asked for.
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(bar, &at);
    gx::MouseMove(at);
    gx::PumpMessages();
    EXPECT_EQ(AskTip(window_, bar, TTN_NEEDTEXTA), "Actions List");
    EXPECT_EQ(AskTip(window_, bar, TTN_NEEDTEXTW), "Actions List");
    // A button whose text is longer than the notification's 80 characters: cut and terminated.
    dlg_->m_toolbar.SetButtonInfo(dlg_->m_toolbar.CommandToIndex(ID_CONSOLE_ACTIONS_LIST), IDS_CONSOLE_REASSIGN_ALIAS,
                                  TBBS_BUTTON, 0);
    for (UINT code : {UINT(TTN_NEEDTEXTA), UINT(TTN_NEEDTEXTW)}) {
        const std::string text = AskTip(window_, bar, code);
        // 80 characters of room less the terminator leave 79. An unterminated answer would come
        // out as 94 with its mark and fail.
        EXPECT_EQ(text.size(), 79u) << text;
        EXPECT_EQ(text.rfind("\"This alias is currently assigned", 0), 0u) << text;
    }
}

TEST_F(ConsoleWindowTest, AnswersTheHostsImageAndStringQuestions) {
    const UINT image = RegisterWindowMessageA("WM_GET_COMMAND_IMAGE");
    const UINT string = RegisterWindowMessageA("WM_GET_COMMAND_STRING");
    struct ImageRow {
        UINT id;
        LRESULT answer;
        LONG index;
    } images[] = {{ID_CONSOLE_ACTIONS_LIST, 1, 0}, {ID_CONSOLE_RECENT_COMMANDS, 1, 1}, {ID_CONSOLE_RECENT_INPUT, 1, 2},
                  {ID_CONSOLE_COPY_SELECTED, 1, 3}, {ID_CONSOLE_PASTE_HISTORY, 1, 4}, {ID_CONSOLE_OPTIONS, 0, -1}};
    for (const ImageRow& r : images) {
        // Slot 6 starts at -1, so an id without an image must leave it at that.
        LONG block[8] = {0, 0, 0, 0, 0, 0, -1, 0};
        EXPECT_EQ(SendMessageA(window_, image, r.id, LPARAM(block)), r.answer) << r.id;
        EXPECT_EQ(block[6], r.index) << r.id;
        if (r.answer) {
            EXPECT_EQ(block[1], 4);
            // The handle travels in a 32-bit slot; going through ULONG keeps it from being
            // sign-extended when widened to a pointer.
            EXPECT_EQ(HIMAGELIST(UINT_PTR(ULONG(block[5]))), dlg_->m_imageList.GetSafeHandle());
        }
    }
    // An id of 0 asks for the image size instead, answered in the first two slots.
    LONG size[8] = {};
    EXPECT_EQ(SendMessageA(window_, image, 0, LPARAM(size)), 1);
    EXPECT_EQ(size[0], 16);
    EXPECT_EQ(size[1], 16);

    // Each text has the prompt before the line break and the tooltip after it; an unknown id such
    // as 12345 gets the general pair.
    struct StringRow {
        UINT id;
        const char* text;
    } strings[] = {{ID_CONSOLE_COPY_HISTORY, "Copy History to clipboard\nCopy History"},
                   {ID_CONSOLE_RECENT_POINTS, "Show Recent Pointrs\nRecent Points"},
                   {61201, "Use recent point\nRecent point"},
                   {12345, "Prompt\nTooltip"}};
    for (const StringRow& r : strings) {
        char buffer[1024] = "";
        EXPECT_EQ(SendMessageA(window_, string, r.id, LPARAM(buffer)), 0);
        EXPECT_STREQ(buffer, r.text);
    }
}

// The host's text of a recent command fills the whole buffer: the answer stays within it.
TEST_F(ConsoleWindowTest, ACommandStringEndsWithinItsBuffer) {
    Type("line");
    Type("", VK_ESCAPE);
    recentMenus().BuildCommandsMenu(0);
    const UINT item = recentMenus().m_commandFirst;
    ASSERT_TRUE(recentMenus().IsCommandId(item));
    const UINT string = RegisterWindowMessageA("WM_GET_COMMAND_STRING");
    // The host answers a text as long as its buffer allows.
    static WNDPROC base = nullptr;
    // The window procedure is a plain function pointer, so the lambda cannot capture: the former
    // procedure sits in a static and the message number is looked up again inside.
    base = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == RegisterWindowMessageA("WM_GET_COMMAND_STRING")) {
                // 1023 characters and the terminator use up all 1024 bytes, so anything added
                // would land in the guard.
                std::memset(reinterpret_cast<char*>(lp), 'h', 1023);
                reinterpret_cast<char*>(lp)[1023] = '\0';
                return 1;
            }
            return CallWindowProcA(base, w, m, wp, lp);
        })));
    // The guard lies directly behind the buffer; a write past the end changes its '#' bytes.
    struct Guarded {
        char buffer[1024];
        char guard[8];
    } answer;
    std::memset(&answer, '#', sizeof answer);
    SendMessageA(window_, string, item, LPARAM(answer.buffer));
    SetWindowLongPtrA(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
    EXPECT_EQ(strnlen(answer.buffer, sizeof answer.buffer), 1023u);
    EXPECT_EQ(std::string(answer.guard, sizeof answer.guard), std::string(8, '#'));
}

TEST_F(ConsoleWindowTest, SettingsComeBackWithTheNextWindow) {
    EXPECT_TRUE(dlg_->IsFrameWnd());
    SendMessageA(window_, WM_COMMAND, ID_CONSOLE_ACTIONS_LIST, 0);
    SendMessageA(window_, WM_COMMAND, ID_CONSOLE_SHOW_POINTS, 0);
    SendMessageA(window_, WM_COMMAND, ID_CONSOLE_SHOW_COMMANDS, 0);
    // The flags are written when the window closes. The default of 9 below would show a key that
    // was not written.
    Close();
    EXPECT_EQ(theTestApp.GetProfileInt("CommandLinePalette", "m_bShowActionsList", 9), 0);
    EXPECT_EQ(theTestApp.GetProfileInt("CommandLinePalette", "m_bShowHistory", 9), 1);
    Open();
    EXPECT_EQ(dlg_->m_bShowActionsList, 0);
    EXPECT_EQ(dlg_->m_bShowHistory, 1);
    EXPECT_EQ(dlg_->m_tree.m_bShowCommands, 1);
    EXPECT_EQ(dlg_->m_tree.m_bShowPoints, 0);
    EXPECT_EQ(dlg_->m_tree.m_bShowOptions, 0);
    // The profile outlives the window, so these flags are switched on again for the tests that
    // follow.
    for (const char* key : {"m_bShowActionsList", "m_bShowPoints", "m_bShowOptions"})
        theTestApp.WriteProfileInt("CommandLinePalette", key, 1);
}

TEST_F(ConsoleWindowTest, RegistersAsTheHostsInputWindow) {
    const std::vector<HWND> slots = HostFrameInputWindows(frame_);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1], window_);
}

TEST_F(ConsoleWindowTest, AHandedOutDragSiteStaysInertAfterTheWindow) {
    EXPECT_EQ(CConsoleDlg::Attached(), dlg_);
    CZOZOziDrag* site = bridgeQueryDragSite();
    ASSERT_EQ(site, static_cast<CZOZOziDrag*>(dlg_));
    // Just the window goes: site still points to a live object, which is kept until TearDown frees
    // it, so the calls below reach real code.
    Close();
    EXPECT_EQ(CConsoleDlg::Attached(), nullptr);
    EXPECT_EQ(bridgeQueryDragSite(), nullptr);
    // The tracker may still call it: nothing happens.
    const std::string before = NewestAction();
    EXPECT_EQ(site->Enter(), 0);
    EXPECT_EQ(site->Cancel(), 0);
    site->SetPrevTool(32772);
    EXPECT_EQ(NewestAction(), before);
    bridgePrintLine("after the window"); // no window: nothing printed anywhere
}

// The user's command in the host's frame: the console docked at the frame's right edge beside the
// drawing view, a line typed with its points; the frame is kept as a picture in the build's
// test-output/console folder.
TEST_F(ConsoleWindowTest, TypedLinesDrawALineInTheFrameBesideTheView) {
    // The window from SetUp sits in the popup; this test needs one that is a child of the frame,
    // where it can be docked.
    Close();
    MoveWindow(frame_, 0, 0, 860, 300, TRUE);
    ShowWindow(frame_, SW_SHOW);
    dlg_ = new CConsoleDlg;
    ASSERT_TRUE(dlg_->Create(CWnd::FromHandle(frame_)));
    window_ = dlg_->m_hWnd;
    DockPaneRecord record{};
    std::strcpy(record.title, "Command Line");
    record.width = 560;
    record.height = 300;
    // The dock record holds the window as a 32-bit value, hence the conversion.
    record.window = HostWindowToDword(window_);
    ASSERT_EQ(SendMessageA(frame_, HOST_MSG_DOCK_PANE, 0, LPARAM(&record)), 1);
    gx::PumpMessages();
    commandStartSpy();
    ASSERT_EQ(commandHasRunner(), 1);
    for (const char* line : {"line", "0,0", "100,50"})
        Type(line);
    Type("", VK_RETURN);
    EXPECT_TRUE(Contains(History(), ">line")) << History();
    EXPECT_TRUE(Contains(History(), ">100,50")) << History();
    EXPECT_TRUE(Contains(History(), "Next point of the line")) << History();
    // The view and the console side by side, not overlapping.
    RECT view{}, console{};
    GetWindowRect(HostViewWindowOf(drawing_), &view);
    GetWindowRect(window_, &console);
    EXPECT_LE(view.right, console.left);

    const std::filesystem::path dir = std::filesystem::path(CONSOLE_TEST_OUTPUT_DIR) / "console";
    std::filesystem::create_directories(dir);
    // The view is repainted first, so that the picture shows the line just drawn.
    InvalidateRect(HostViewWindowOf(drawing_), nullptr, TRUE);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(frame_);
    ASSERT_NE(shot, nullptr);
    std::string error;
    EXPECT_TRUE(gx::SavePng(shot, (dir / "console_frame.png").string(), &error)) << error;
    DeleteObject(shot);
}

} // namespace
