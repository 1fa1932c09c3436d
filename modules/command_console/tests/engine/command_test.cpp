// Running typed lines through the host's command table and main frame; the command texts; the dump;
// the input hooks with keys typed into the host's field and a view, and menu choices.
#include "enginetest.h"
#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlapi_settings.h"
#include "kvlbridge.h"
#include "recent.h"
#include "recentmenus.h"

#include <calculator.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <xmlsettings.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace command_test {

// A global, since the bridge's PrintLine is a plain function pointer and RecordLine has no fixture
// to reach. SetUp empties it, and so do the loops that compare it row by row.
std::vector<std::string> g_printed;

// A null text is kept as an empty string, because building a std::string from null is undefined.
void RecordLine(const char* text) {
    g_printed.push_back(text ? text : "");
}

class Commands : public enginetest::EngineTest {
protected:
    // The command table, frame settings, calculator variables, aliases and bridge table outlive a
    // single test, so they are reset here rather than trusted to be fresh.
    void SetUp() override {
        EngineTest::SetUp();
        base_ = HostAddBuiltInCommands(app_);
        ASSERT_NE(base_, 0);
        HostResetFrameSettings();
        CalcResetVariables();
        commandClearAliases();
        bridgeTable() = KVLCallbackTable{};
        bridgeTable().PrintLine = RecordLine;
        g_printed.clear();
        // Both calls are made for their side effect: taking the events and the log empties them,
        // so what the set-up itself caused does not show up in a test's expectations.
        HostTakeFrameEvents();
        HostTakeMainWindowLog();
    }
    void TearDown() override {
        // Called even by tests that installed no hooks. It also empties the inspector caption, and
        // it runs before the base class takes its part down.
        commandRemoveHooks();
        bridgeTable() = KVLCallbackTable{};
        commandClearAliases();
        HostResetFrameSettings();
        EngineTest::TearDown();
    }

    // The expectation does not stop the test: an unknown path is reported with its text, and the
    // id is returned regardless.
    LONG Id(const char* path) {
        HostCommandInfo info;
        EXPECT_TRUE(HostFindCommandByPath(app_, path, &info)) << path;
        return info.id;
    }

    // The frame's "WM_EXTERNAL_UI" requests since the last call, as "request:lParam" ("21" alone: its
    // lParam is an address).
    std::vector<std::string> ExternalRequests() {
        std::vector<std::string> out;
        // Taking the log drains all of it, so messages other than external requests are dropped
        // here and a second call sees only newer ones.
        for (const HostWindowMessage& m : HostTakeMainWindowLog())
            if (m.message == appMsgExternalUi())
                out.push_back(m.wParam == 21 ? "21" : std::to_string(m.wParam) + ":" + std::to_string(m.lParam));
        return out;
    }

    LONG base_ = 0;
};

// One typed line with what it must cause. Empty vectors are expectations too: no frame event, or
// nothing printed.
struct RunRow {
    const char* text;
    int force;
    int result;
    std::vector<std::string> events;  // the frame's events ("run" with the command's path)
    std::vector<std::string> printed; // lines through the bridge
};

TEST_F(Commands, TypedLinesRunByTheirCode) {
    // The id of View|Redraw is looked up because the expected event text contains it, whereas
    // 38075 is written out in the rows.
    const std::string redraw = "run " + std::to_string(Id("View|Redraw")) + " View|Redraw";
    // Both strings must live as long as the rows, which keep only their c_str() pointers.
    const std::string long5000 = "View|Redraw" + std::string(5000, ')'), longOpen = "View|Redraw" + std::string(5000, '(');
    // The order matters for the calculator rows: "a=2+3" prints 5 and counts as handled, while
    // "a*2" after it, with a already set, returns 0 and prints nothing. "q=1/0" fails yet still
    // returns 1, with a message. Forced Edit|Paste returns 1 but leaves no run event.
    const RunRow rows[] = {
        {"View|Redraw", 0, 1, {redraw}, {}},
        {"  view|REDRAW ", 0, 1, {redraw}, {}},
        // A disabled command prints the typed text and counts as handled; force skips the test.
        {"edit|paste", 0, 1, {}, {"Can't run disabled \"edit|paste\" command"}},
        {"Edit|Paste", 1, 1, {}, {}},
        // Known only by its tool name, yet always run through the host's run slot.
        {"Edit|ACSelect", 0, 1, {"run 38075 Edit|ACSelect"}, {}},
        {"CMD_AC_EDIT_SELECT", 0, 1, {"run 38075 Edit|ACSelect"}, {}},
        {"a=2+3", 0, 1, {}, {"5"}},
        {"a*2", 0, 0, {}, {}},
        {"q=1/0", 0, 1, {}, {"Unknown command"}},
        {"nothing here", 0, 0, {}, {}},
        {"", 0, 0, {}, {}},
        // A command is the whole word: brackets the parser cannot pair, and what follows a closing
        // one, leave a line that names nothing.
        {"View|Redraw(", 0, 0, {}, {}},
        {"View|Redraw)", 0, 0, {}, {}},
        {"View|Redraw()", 0, 0, {}, {}},
        {"View|Redraw)x", 0, 0, {}, {}},
        {"(View|Redraw", 0, 0, {}, {}},
        {long5000.c_str(), 0, 0, {}, {}},
        {longOpen.c_str(), 0, 0, {}, {}},
    };
    for (const RunRow& row : rows) {
        SCOPED_TRACE(row.text);
        g_printed.clear();
        EXPECT_EQ(commandRunText(row.text, nullptr, 0, -1, row.force), row.result);
        // Reading the events also removes them, so the next row starts with none.
        EXPECT_EQ(HostTakeFrameEvents(), row.events);
        EXPECT_EQ(g_printed, row.printed);
    }
}

TEST_F(Commands, FindAndTextsThroughAliasesAndTheHost) {
    const UINT redraw = static_cast<UINT>(Id("View|Redraw"));
    CString resolved;
    // Starts at -1, a value neither outcome uses, so the checks for 0 and 1 prove that commandFind
    // wrote it.
    int notPlain = -1;
    EXPECT_EQ(commandFind("View|Redraw", &resolved, &notPlain), redraw);
    EXPECT_EQ(notPlain, 0);
    EXPECT_STREQ(resolved, "View|Redraw");
    EXPECT_EQ(commandFind("Draw|Line", &resolved, &notPlain), static_cast<UINT>(Id("Draw|Line")));
    EXPECT_EQ(notPlain, 1) << "a tool is found by its name, not as a plain command";
    EXPECT_EQ(commandFind("no such", &resolved, &notPlain), 0u);

    // One call sets several aliases, separated by commas. Lookup ignores case, and the resolved
    // text is the menu path, not the alias that was typed.
    commandSetAliases("View|Redraw", "rd,redraw");
    EXPECT_EQ(commandFind("RD", &resolved, &notPlain), redraw);
    EXPECT_STREQ(resolved, "View|Redraw");
    EXPECT_EQ(commandRunText("Rd", nullptr, 0, -1, 0), 1);
    EXPECT_EQ(HostTakeFrameEvents(), (std::vector<std::string>{"run " + std::to_string(redraw) + " View|Redraw"}));

    char buffer[32];
    int found = -1;
    // The fourth argument asks for aliases instead of the menu path, and the last one for the
    // whole list instead of the first alias. The result is the text's length: "rd" gives 2,
    // "rd,redraw" gives 2 + 1 + 6 = 9.
    EXPECT_EQ(commandGetText(redraw, buffer, sizeof buffer, 1, &found, 0), 2);
    EXPECT_STREQ(buffer, "rd");
    EXPECT_EQ(found, 1);
    EXPECT_EQ(commandGetText(redraw, buffer, sizeof buffer, 1, &found, 1), 9);
    EXPECT_STREQ(buffer, "rd,redraw");
    EXPECT_EQ(commandGetText(redraw, buffer, sizeof buffer, 0, &found, 1), 11);
    EXPECT_STREQ(buffer, "View|Redraw");
    EXPECT_EQ(commandGetText(38075, buffer, sizeof buffer, 0, &found, 0), 13);
    EXPECT_STREQ(buffer, "Edit|ACSelect");
    EXPECT_EQ(found, 0) << "38075 never counts as found";
    // A text as long as the buffer is cut so that the buffer stays terminated.
    std::memset(buffer, 'x', sizeof buffer);
    // With room for 5 bytes, 4 characters and the terminator fit. The result is the 4 copied
    // characters, not the full length of 11.
    EXPECT_EQ(commandGetText(redraw, buffer, 5, 0, &found, 0), 4);
    // Comparing 8 raw bytes shows that the three after the terminator still hold the 'x' fill, so
    // nothing was written past the given size.
    EXPECT_EQ(std::string(buffer, 8), std::string("View\0xxx", 8));
    // An unknown id leaves the buffer as it was.
    std::strcpy(buffer, "kept");
    EXPECT_EQ(commandGetText(65000, buffer, sizeof buffer, 1, &found, 0), 0);
    EXPECT_STREQ(buffer, "kept");
}

TEST_F(Commands, DumpWritesAliasPathAndDescriptionPerAlias) {
    commandSetAliases("View|Redraw", "rd");
    commandSetAliases("Tools|Sample", "smp");
    char folder[2048];
    kvGetCurrentProfilePath(folder, sizeof folder);
    // The file name is appended without a separator, so the profile path has to end with one.
    const std::string path = std::string(folder) + "kvlmenucmdinfo.txt";
    // A file left by an earlier run could otherwise pass for the dump.
    std::remove(path.c_str());
    EXPECT_EQ(commandRunText("KvlSaveCmdInfo", nullptr, 0, -1, 0), 1);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) { // a text file's lines end in CR LF
        EXPECT_EQ(line.empty() ? '\0' : line.back(), '\r');
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // Sorting makes the comparison independent of the order in the file; the expected list is in
    // sorted order too, Tools before View.
    std::sort(lines.begin(), lines.end());
    HostCommandInfo redraw, sample;
    HostFindCommandByPath(app_, "View|Redraw", &redraw);
    HostFindCommandByPath(app_, "Tools|Sample", &sample);
    auto expected = [](const HostCommandInfo& c, const char* alias) {
        std::string description = c.description.empty() ? "*" + c.menuPath : c.description;
        std::string line = c.menuPath + "=" + alias + "#???#" + description;
        // Starts just after the "=", so spaces become underscores in the alias and description but
        // stay in the menu path.
        for (size_t k = c.menuPath.size() + 1; k < line.size(); ++k)
            if (line[k] == ' ') line[k] = '_';
        return line;
    };
    EXPECT_EQ(lines, (std::vector<std::string>{expected(sample, "smp"), expected(redraw, "rd")}));
}

TEST_F(Commands, LinesTypedIntoTheHostsFieldRunThroughTheEngine) {
    const HWND frame = AppGetWindow(app_);
    // Hands the frame the engine's callback by message. Lines entered in the field then reach the
    // engine through the frame, not through a direct commandRunText call.
    SendMessageA(frame, appMsgInputPretranslate(), 2, reinterpret_cast<LPARAM>(&appOnInputPretranslate));
    const HWND field = HostFrameInputField(app_);
    ASSERT_NE(field, nullptr);
    SetFocus(field);
    struct Typed {
        const char* keys;
        std::vector<std::string> events;
        std::vector<std::string> printed;
        int left; // characters left in the field: handled lines empty it
    };
    const std::string redraw = "run " + std::to_string(Id("View|Redraw")) + " View|Redraw";
    // The "\r" is the Enter that submits the line. The calculation is handled without a run event,
    // and the refused "nothing here" stays in the field with its 7 + 1 + 4 = 12 characters.
    const Typed typed[] = {
        {"View|Redraw\r", {redraw, "handled"}, {}, 0},
        {"a=2+3\r", {"handled"}, {"5"}, 0},
        {"nothing here\r", {"not handled"}, {}, 12},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.keys);
        SetWindowTextA(field, "");
        g_printed.clear();
        gx::TypeText(t.keys);
        // Typed keys take effect only once their messages are dispatched, so the pump must come
        // before the checks.
        gx::PumpMessages();
        EXPECT_EQ(HostTakeFrameEvents(), t.events);
        EXPECT_EQ(g_printed, t.printed);
        EXPECT_EQ(GetWindowTextLengthA(field), t.left);
    }
}

// A keyboard hook of the test, installed before the engine's: it sees what the engine passes on.
std::vector<std::string> g_keys;
HHOOK g_testHook = nullptr;
// Bit 31 of the data is set when a key is released, which tells "up:" from "down:". The key is
// passed on, so recording does not swallow it.
LRESULT CALLBACK TestKeyboardHook(int code, WPARAM key, LPARAM data) {
    g_keys.push_back(std::string(data & 0x80000000 ? "up:" : "down:") + std::to_string(key));
    return CallNextHookEx(g_testHook, code, key, data);
}

class Hooks : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        g_keys.clear();
        // Windows calls the newest hook first. Installed after the engine's, this one would also
        // see the presses the engine swallows, and the expected key lists would no longer hold.
        g_testHook = SetWindowsHookExA(WH_KEYBOARD, TestKeyboardHook, nullptr, GetCurrentThreadId());
        ASSERT_NE(commandInstallHooks(0), 0);
        EXPECT_EQ(commandInstallHooks(0), 0) << "installed once each";
        field_ = HostFrameInputField(app_);
        ASSERT_NE(field_, nullptr);
        // A child window counts as visible only while its parents are, and the engine treats a
        // hidden field differently.
        ShowWindow(AppGetWindow(app_), SW_SHOW);
    }
    void TearDown() override {
        UnhookWindowsHookEx(g_testHook);
        g_testHook = nullptr;
        Commands::TearDown();
    }
    HWND field_ = nullptr;
};

TEST_F(Hooks, UpAndDownAreSwallowedInTheHostsField) {
    SetFocus(field_);
    gx::PumpMessages();
    // Drops whatever the focus change logged, so that only the key presses are compared.
    HostTakeMainWindowLog();
    gx::PressKey(VK_UP);
    gx::PressKey(VK_DOWN);
    gx::PumpMessages();
    EXPECT_EQ(g_keys, (std::vector<std::string>{"up:38", "up:40"})) << "the presses never go on";
    // Each press makes the pair "21", "22:1"; the releases, though passed on, request nothing.
    EXPECT_EQ(ExternalRequests(), (std::vector<std::string>{"21", "22:1", "21", "22:1"}));
    // A hidden field leaves browsing to the host: request 11 is posted.
    ShowWindow(field_, SW_HIDE);
    g_keys.clear();
    gx::PressKey(VK_UP);
    gx::PumpMessages();
    EXPECT_EQ(g_keys, (std::vector<std::string>{"up:38"}));
    EXPECT_EQ(ExternalRequests(), (std::vector<std::string>{"21", "11:0"}));
}

// Up and Down walk the recorded inputs (newest first, around the ends), skipping commands.
TEST_F(Hooks, UpInTheHostsFieldRecallsInputsAndWraps) {
    recentClear();
    // The browsing position is kept apart from the list, so both are reset before the first press.
    recentMenus().ResetBrowsing();
    SetFocus(field_);
    // Presses a key, lets its messages run and returns what the field then shows.
    auto press = [&](int key) {
        gx::PressKey(key);
        gx::PumpMessages();
        char text[64] = "";
        GetWindowTextA(field_, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(press(VK_UP), "") << "nothing recorded, nothing recalled";
    recentAdd(8, 0, "a=2+3");
    recentAdd(1, 32800, "Draw|Line");
    recentAdd(8, 0, "b=1");
    // Newest first the list is b=1, Draw|Line, a=2+3. Up gives b=1, then skips the command to
    // a=2+3, then wraps to b=1. Down from the newest wraps to the oldest, a=2+3, and next returns
    // to b=1.
    const struct {
        int key;
        const char* recalled;
    } rows[] = {{VK_UP, "b=1"}, {VK_UP, "a=2+3"}, {VK_UP, "b=1"}, {VK_DOWN, "a=2+3"}, {VK_DOWN, "b=1"}};
    for (const auto& r : rows)
        EXPECT_EQ(press(r.key), r.recalled) << r.key;
    EXPECT_EQ(GetFocus(), field_);
    // The lookup ignores case and answers with the spelling that was recorded.
    EXPECT_EQ(std::string(recentMenus().MapRecalledText("B=1")), "b=1");
    recentClear();
    recentMenus().ResetBrowsing();
}

TEST_F(Hooks, EscapeEmptiesTheHostsFieldAndGoesOn) {
    SetFocus(field_);
    SetWindowTextA(field_, "abc");
    HostTakeMainWindowLog();
    gx::PressKey(VK_ESCAPE);
    gx::PumpMessages();
    EXPECT_EQ(GetWindowTextLengthA(field_), 0);
    // Unlike Up and Down, the Escape press is passed on as well as acted upon.
    EXPECT_EQ(g_keys, (std::vector<std::string>{"down:27", "up:27"}));
    EXPECT_EQ(ExternalRequests(), (std::vector<std::string>{"21", "22:0"}));
}

TEST_F(Hooks, DownInAViewPostsRequest11WhenTheHostWantsTheKey) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "kv25drawing";
    RegisterClassA(&wc);
    // A bare child window of this class with the default procedure is enough for
    // commandIsDrawingFocused to answer 1 once it has the focus.
    HWND view = CreateWindowExA(0, "kv25drawing", "", WS_CHILD | WS_VISIBLE, 0, 30, 100, 100, AppGetWindow(app_),
                                nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    SetFocus(view);
    EXPECT_EQ(commandIsDrawingFocused(), 1);
    HostTakeMainWindowLog();
    // Without the host's wish the key goes on untouched.
    gx::PressKey(VK_DOWN);
    gx::PumpMessages();
    EXPECT_EQ(g_keys, (std::vector<std::string>{"down:40", "up:40"}));
    EXPECT_EQ(ExternalRequests(), (std::vector<std::string>{"24:40"}));
    g_keys.clear();
    // The wish is set per key, so Up and Down both need it. Commands::TearDown resets the frame
    // settings.
    HostSetFrameKeyToInput(VK_DOWN, 1);
    HostSetFrameKeyToInput(VK_UP, 1);
    gx::PressKey(VK_DOWN);
    gx::PressKey(VK_UP);
    gx::PumpMessages();
    EXPECT_EQ(g_keys, (std::vector<std::string>{"up:40", "up:38"}));
    // The host is first asked about the key with request 24. Then Down posts request 11 while Up
    // sends 22 with 1, and both presses are swallowed.
    EXPECT_EQ(ExternalRequests(), (std::vector<std::string>{"24:40", "21", "11:0", "24:38", "21", "22:1"}));
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(view);
    UnregisterClassA("kv25drawing", nullptr);
}

TEST_F(Hooks, RemovedHooksSeeNothing) {
    commandRemoveHooks();
    SetFocus(field_);
    gx::PressKey(VK_UP);
    gx::PumpMessages();
    // With the engine's hooks gone, the Up press reaches the test's hook, which was swallowed
    // while they were installed.
    EXPECT_EQ(g_keys, (std::vector<std::string>{"down:38", "up:38"}));
    EXPECT_NE(commandInstallHooks(0), 0) << "installed again after removal";
}

TEST_F(Hooks, InspectorEditsAreFoundByTheirBarsCaption) {
    HWND bar = CreateWindowExA(0, "ToolBarWindow32", "Line Bar", WS_CHILD, 0, 0, 100, 20, AppGetWindow(app_),
                               nullptr, nullptr, nullptr);
    // The edit sits two levels below the captioned bar, so it is found through its ancestors and
    // not just its direct parent.
    HWND box = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 100, 20, bar, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, box, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(commandIsInspectorEdit(edit), 0);
    // Differs from the window's "Line Bar" in case only, and still matches.
    commandSetInspectorCaption("line bar");
    EXPECT_EQ(commandIsInspectorEdit(edit), 1);
    // Being under the right bar is not enough, as the box shows, and neither is being the host's
    // field outside it.
    EXPECT_EQ(commandIsInspectorEdit(box), 0);
    EXPECT_EQ(commandIsInspectorEdit(field_), 0);
    commandRemoveHooks();
    EXPECT_EQ(commandIsInspectorEdit(edit), 0) << "removing the hooks empties the caption";
    // Destroying the bar also destroys its children, the box and the edit.
    DestroyWindow(bar);
}

} // namespace command_test
