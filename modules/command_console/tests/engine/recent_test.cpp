// The prompt line, the recent-action lists, the recent menus, browsing them in an input field, and
// the rule for a typed space.
#include "kvlapi_app.h"
#include "kvlapi_appmain.h"
#include "kvlbridge.h"
#include "prompt.h"
#include "recent.h"
#include "recentmenus.h"
#include "submitonspace.h"

#include <coredb/mainwindow.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostfixture.h>
#include <hostframe.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bridge takes a plain function without a context argument, so the lines it prints are
// collected in a global.
std::vector<std::string> g_promptLines;

void CapturePromptLine(const char* text) {
    // A null text is recorded as an empty line, so the two can't be told apart in the
    // expectations.
    g_promptLines.push_back(text ? text : "");
}

// The recent list, the menus, the prompt and the bridge table are shared by the whole process.
// SetUp puts them into a known state, and TearDown puts the table back and empties the list.
class Recent : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        app_ = AppNewEx(nullptr, 0, "", 0, "Korvan SDK", 0, nullptr, &object_);
        // TearDown also runs when this check ends SetUp early, which is why it tests object_
        // before releasing it.
        ASSERT_NE(app_, nullptr);
        recentClear();
        recentMenus().ResetBrowsing();
        // With 0 here the first tool command of a test has no previous one to report.
        recentMenus().m_previousCommand = 0;
        commandPrompt() = CCommandPrompt();
        // The copy has to be taken before PrintLine is replaced, or TearDown would put the test's
        // own function back.
        saved_ = bridgeTable();
        bridgeTable().PrintLine = &CapturePromptLine;
        g_promptLines.clear();
        // Reading the log empties it, so messages from creating the application don't count in a
        // test.
        HostTakeMainWindowLog();
    }
    void TearDown() override {
        // This also removes an ActionAdded function that a test has put into the table.
        bridgeTable() = saved_;
        recentClear();
        if (object_) object_->Release();
        HostTest::TearDown();
    }

    // With all = 0 these are the distinct actions, with 1 the full history including repeats; both
    // run from the newest to the oldest. An entry reads kind:id:text, for example "7:0:1,2".
    static std::vector<std::string> Entries(int all) {
        std::vector<std::string> out;
        POSITION pos = recentFirst(all);
        int kind = 0, id = 0;
        CString text;
        while (pos && recentNext(&pos, &kind, &id, &text, all))
            out.push_back(std::to_string(kind) + ":" + std::to_string(id) + ":" + std::string(text));
        return out;
    }
    // The buffer holds 255 characters and the final zero; a longer window text is cut.
    static std::string Text(HWND window) {
        char buf[256] = "";
        GetWindowTextA(window, buf, sizeof buf);
        return buf;
    }

    IUnknown* object_ = nullptr;
    KVLCallbackTable saved_{};
};

// ---- prompts ----------------------------------------------------------------------------------------

TEST_F(Recent, APromptIsPrintedOncePerChange) {
    // Five calls print three lines. The second repeats the first and prints nothing, the third
    // differs in case and counts as a change, and the fourth prints the same text again because
    // its flag is 1. The empty prompt prints nothing but clears the remembered line.
    promptShow("Specify the first point", 0);
    promptShow("Specify the first point", 0);
    promptShow("SPECIFY the first point", 0);
    promptShow("SPECIFY the first point", 1);
    promptShow("", 0);
    EXPECT_EQ(commandPrompt().m_shownLine, "");
    const std::vector<std::string> expected = {"Specify the first point", "SPECIFY the first point",
                                               "SPECIFY the first point"};
    EXPECT_EQ(g_promptLines, expected);
}

TEST_F(Recent, PromptsWithTheirListsAndTheExtraPrompt) {
    // The last argument is put in front of each added line: two spaces here, nothing in the next
    // call. An empty list leaves its line out.
    EXPECT_EQ(std::string(promptCompose("Specify the first point", "Length", "Close", "  ")),
              "Specify the first point\r\n  or specify [Length]\r\n  or choose [Close]");
    EXPECT_EQ(std::string(promptCompose("Next", "", "Undo,Close", "")), "Next\r\nor choose [Undo,Close]");

    // The rows are one sequence, since each step works on the prompts left by the steps before it.
    // The join flag set in the fourth row is still in force in the fifth, so the new tool prompt
    // is printed with ",or pick" behind it.
    const struct {
        const char* step;
        const char* text;
        int join;
        const char* shown; // null: nothing printed
    } steps[] = {
        {"tool", "Specify the first point", 0, "Specify the first point"},
        {"extra", "", 0, nullptr},                 // nothing to add: nothing shown
        {"extra", "or pick", 0, "or pick"},        // shown alone
        {"extra", "or pick", 1, "Specify the first point,or pick"},
        {"tool", "Specify the next point", 0, "Specify the next point,or pick"}, // joined while the flag is set
        {"extra", "", 1, nullptr},
    };
    for (const auto& s : steps) {
        // Cleared before each step, so a line printed by an earlier step can't satisfy this one.
        g_promptLines.clear();
        if (std::string(s.step) == "tool")
            promptSetToolPrompt(nullptr, s.text);
        else
            promptSetExtraPrompt(s.text, s.join);
        if (s.shown) {
            // This has to be an ASSERT: with no line printed, the index below would read past the
            // end of the vector.
            ASSERT_EQ(g_promptLines.size(), 1u) << s.step << " " << s.text;
            EXPECT_EQ(g_promptLines[0], s.shown);
        } else {
            EXPECT_TRUE(g_promptLines.empty()) << s.step << " " << s.text;
        }
    }
}

TEST_F(Recent, MessagesCarryTheirKindAndThePromptComesBack) {
    // The kind's name goes behind the text in brackets, and a kind without a name leaves them
    // empty. The break inside the first text stays, and its final \n turns up as \r\n before "
    // (Error)".
    const struct {
        const char* text;
        int kind;
        const char* line;
    } rows[] = {
        {"Cannot\r\nrun\n", 1, "Cannot\r\nrun\r\n (Error)"},
        {"Saved", 7, "Saved (Tool)"},
        {"l", 8, "l (Command)"},
        {"x", 9, "x (Trace)"},
        {"y", 10, "y ()"},
    };
    promptSetToolPrompt(nullptr, "Specify the first point");
    for (const auto& r : rows) {
        g_promptLines.clear();
        promptShowMessage(r.text, r.kind);
        ASSERT_EQ(g_promptLines.size(), 1u);
        EXPECT_EQ(g_promptLines[0], r.line);
    }
    g_promptLines.clear();
    // The messages printed above don't make the prompt due again by themselves, so this call
    // prints nothing.
    promptRefreshAfterCommand(1); // nothing pending
    EXPECT_TRUE(g_promptLines.empty());
    // The call with 0 is what makes the prompt due. Three calls give one line, so the second call
    // with 1 finds nothing left to do. The prompt is printed although its text hasn't changed.
    promptRefreshAfterCommand(0);
    promptRefreshAfterCommand(1);
    promptRefreshAfterCommand(1);
    EXPECT_EQ(g_promptLines, std::vector<std::string>{"Specify the first point"});
}

// ---- recent actions ---------------------------------------------------------------------------------

TEST_F(Recent, ARepeatMovesToTheHeadAndTheListKeepsAHundred) {
    recentAdd(1, 32800, "Draw|Line");
    recentAdd(7, 0, "1,2");
    // Letter case doesn't make an action different, so this one replaces the entry for Draw|Line
    // and brings its own spelling to the head. The full history keeps both.
    recentAdd(1, 32800, "DRAW|LINE");
    EXPECT_EQ(Entries(0), (std::vector<std::string>{"1:32800:DRAW|LINE", "7:0:1,2"}));
    EXPECT_EQ(Entries(1).size(), 3u);

    for (int i = 0; i < 100; ++i)
        recentAdd(8, -1, ("v" + std::to_string(i)).c_str());
    // Two distinct actions and 100 new ones make 102, and the limit of 100 drops the two oldest.
    // The full history isn't cut there and holds 3 + 100 = 103.
    EXPECT_EQ(recentCount(0), 100);
    EXPECT_EQ(recentCount(1), 103);
    const std::vector<std::string> recent = Entries(0);
    EXPECT_EQ(recent.front(), "8:-1:v99");
    EXPECT_EQ(recent.back(), "8:-1:v0"); // the 101st distinct action dropped the two older ones

    // Reading from the tail toward the head; -1 stands for the tail; a null position reads nothing.
    POSITION pos = reinterpret_cast<POSITION>(intptr_t{-1});
    int kind = 0, id = 0;
    CString text;
    // With all = 1 the tail is the very first action, still in its first spelling.
    ASSERT_TRUE(recentPrev(&pos, &kind, &id, &text, 1));
    EXPECT_EQ(std::string(text), "Draw|Line");
    pos = nullptr;
    EXPECT_FALSE(recentNext(&pos, &kind, &id, &text, 1));
}

TEST_F(Recent, EachActionIsToldToTheMainWindowAndThePreviousCommandOnce) {
    // The function below must fit a plain function pointer and so can't capture anything; a static
    // can be reached without a capture. It keeps its contents when the test is repeated in one
    // process, hence the clear.
    static std::vector<std::string> added;
    added.clear();
    bridgeTable().ActionAdded = [](void* node, int kind, int id, const char* text) {
        added.push_back(std::to_string(kind) + " " + std::to_string(id) + " " + text +
                        (static_cast<KVLRECENACTION*>(node)->text == text ? " node" : ""));
    };
    // Traced: 32800 has no previous command; 32801 reports 32800; the cancel and the input report
    // nothing; 32801 again is no change; 33999 reports 32801; 34000 lies outside the range. That
    // leaves the two requests 32800 and 32801.
    const struct {
        int kind, id;
        const char* text;
    } actions[] = {
        {1, 32800, "Draw|Line"},   // first tool command: no previous one yet
        {1, 32801, "Draw|Circle|CenterAndPoint"},
        {1, 32801, "*Cancel*"},    // not a tool command
        {7, 0, "1,2"},
        {1, 32801, "Draw|Circle|CenterAndPoint"}, // the previous command stays Draw|Line
        {1, 33999, "Edit|Undo"},   // the last id of the range counts
        {1, 34000, "View|Redraw"}, // outside the range
    };
    for (const auto& a : actions)
        recentAdd(a.kind, a.id, a.text);
    EXPECT_EQ(added.size(), 7u);
    EXPECT_EQ(added[0], "1 32800 Draw|Line node");

    // Registering the same name gives the same number everywhere in the session, so the test can
    // recognise the message without a shared constant.
    const UINT externalUi = RegisterWindowMessageA("WM_EXTERNAL_UI");
    std::vector<LPARAM> requests;
    int notices = 0;
    MSG msg;
    // Posted messages reach a window only when the queue is emptied, so this must run before the
    // log is read.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    for (const HostWindowMessage& m : HostTakeMainWindowLog()) {
        if (m.message == WM_COMMAND && m.wParam == HOST_CMD_REQUEST) {
            // Each of the seven actions gives one such notice, also those that aren't tool
            // commands.
            ++notices;
            EXPECT_EQ(m.fields, (std::vector<INT32>{0, 0, 23, 0, 0, 0}));
        }
        if (m.message == externalUi && m.wParam == 14) requests.push_back(m.lParam);
    }
    EXPECT_EQ(notices, 7);
    EXPECT_EQ(requests, (std::vector<LPARAM>{32800, 32801}));
}

// ---- menus ------------------------------------------------------------------------------------------

TEST_F(Recent, TwelveToolCommandsGiveElevenItemsAndARepeat) {
    // With an empty list there are no items and no repeat menu, and 61400 isn't taken for a repeat
    // item.
    EXPECT_EQ(recentMenus().BuildCommandsMenu(0), 0);
    EXPECT_EQ(recentMenus().BuildRepeatMenu(61400), nullptr); // fewer than two commands
    EXPECT_FALSE(recentMenus().IsRepeatId(61400));
    // One more command than the menu shows: T11 is the newest and T0 the one that falls out.
    for (int i = 0; i < 12; ++i)
        recentAdd(1, 32800 + i, ("Tool|T" + std::to_string(i)).c_str());
    for (int i = 0; i < 25; ++i)
        recentAdd(7, 0, (std::to_string(i) + ",0").c_str());

    CRecentMenus& menus = recentMenus();
    // Eleven items take the ids 61100 to 61110; the 21 input items below take 61201 to 61221.
    EXPECT_EQ(menus.BuildCommandsMenu(0), 11);
    EXPECT_EQ(menus.BuildInputMenu(0), 21);
    EXPECT_EQ(GetMenuItemID(menus.m_commandsMenu, 0), 61100u);
    EXPECT_EQ(GetMenuItemID(menus.m_inputMenu, 20), 61221u);
    int kind = 0, id = 0;
    CString text;
    ASSERT_TRUE(menus.GetCommandEntry(61100, &kind, &id, &text)); // the newest first
    EXPECT_EQ(std::string(text), "Tool|T11");
    ASSERT_TRUE(menus.GetInputEntry(61201, &kind, &id, &text));
    EXPECT_EQ(std::string(text), "24,0");
    // 61111 would be the twelfth item, so there is no entry behind it.
    EXPECT_FALSE(menus.GetCommandEntry(61111, &kind, &id, &text));
    // The Is tests look at the id range and not at the items: 61150 belongs to the commands
    // although the menu ends at 61110.
    EXPECT_TRUE(menus.IsCommandId(61150));
    EXPECT_FALSE(menus.IsInputId(61200));

    HMENU repeat = menus.BuildRepeatMenu(61400);
    ASSERT_NE(repeat, nullptr);
    char item[128] = "";
    GetMenuStringA(repeat, 61400, item, sizeof item, MF_BYCOMMAND);
    // The repeat menu offers the command before the newest, T10 and not T11, which is why it needs
    // at least two.
    EXPECT_EQ(std::string(item), "Repeat " + std::string(appNormalizeInput("Tool|T10", TRUE)));
    EXPECT_TRUE(menus.IsRepeatId(61400));

    // The local menu: the items' own ranges, the submenus attached to the items that keep their texts.
    HMENU local = menus.BuildLocalMenu(40000, 40100);
    ASSERT_NE(local, nullptr);
    // The end values are one past the last item: 40000 + 11 and 40050 + 21. From here on the
    // entries are looked up by these ranges and no longer by 61100 and 61201.
    EXPECT_EQ(menus.m_commandFirst, 40000u);
    EXPECT_EQ(menus.m_commandEnd, 40011u);
    EXPECT_EQ(menus.m_inputFirst, 40050u);
    EXPECT_EQ(menus.m_inputEnd, 40071u);
    const std::string described = gx::DescribeMenu(local);
    // Searching backwards from position 0 can match only at the start, so this checks what the
    // description begins with.
    EXPECT_EQ(described.rfind("-\n>Recent Commands...\n  40000 ", 0), 0u) << described;
    EXPECT_NE(described.find(">Recent Input...\n  40050 "), std::string::npos) << described;
    ASSERT_TRUE(menus.GetCommandEntry(40001, &kind, &id, &text)); // by position in the range
    EXPECT_EQ(std::string(text), "Tool|T10");
    // The menu belongs to the caller, and destroying it also destroys the submenus attached to it.
    DestroyMenu(local);
}

// ---- browsing ---------------------------------------------------------------------------------------

TEST_F(Recent, UpRecallsWrapsAndDoesNothingOnAnEmptyList) {
    HWND edit = HostFrameInputField(app_);
    ASSERT_TRUE(IsWindow(edit));
    CRecentMenus& menus = recentMenus();
    EXPECT_FALSE(menus.BrowseCommands(TRUE, edit));
    EXPECT_FALSE(menus.BrowseInputs(TRUE, edit));

    // Going up through the commands passes over the input and over "*Enter*", though the latter is
    // stored with a tool command's kind and id. Two commands remain, so the third step up is back
    // at the newest.
    recentAdd(1, 32800, "Draw|Line");
    recentAdd(7, 0, "#1,2,0");
    recentAdd(1, 32800, "*Enter*");
    recentAdd(1, 32801, "View|Redraw");
    const char* ups[] = {"View|Redraw", "Draw|Line", "View|Redraw"};
    for (const char* expected : ups) {
        ASSERT_TRUE(menus.BrowseCommands(TRUE, edit));
        EXPECT_EQ(Text(edit), expected);
    }
    // Going down from the newest wraps as well and lands on the oldest.
    ASSERT_TRUE(menus.BrowseCommands(FALSE, edit));
    EXPECT_EQ(Text(edit), "Draw|Line");
    EXPECT_EQ(GetFocus(), edit);

    ASSERT_TRUE(menus.BrowseInputs(TRUE, edit));
    // The field shows the display form, while MapRecalledText leads from it back to the stored
    // "#1,2,0". Text that wasn't recalled passes through unchanged.
    const std::string shown(appNormalizeInput("#1,2,0", FALSE));
    EXPECT_EQ(Text(edit), shown);
    if (!shown.empty()) {
        EXPECT_EQ(std::string(menus.MapRecalledText(shown.c_str())), "#1,2,0");
    }
    EXPECT_EQ(std::string(menus.MapRecalledText("something else")), "something else");
    // The link from the shown text to the stored one is part of the browsing state, so after the
    // reset the shown text maps to itself.
    menus.ResetBrowsing();
    EXPECT_EQ(std::string(menus.MapRecalledText(shown.c_str())), shown);
}

TEST(SubmitOnSpace, Rows) {
    // Without a trailing space, or while busy, nothing is submitted. With numbers set, a single
    // number and its space wait ("12 "), but a second item ("12 5 ") or blanks in front (" \t12 ")
    // submit. With numbers 0 "12 " is submitted at once.
    const struct {
        const char* text;
        int busy, numbers, submit;
    } rows[] = {
        {"12 ", 0, 1, 0},   {"12 5 ", 0, 1, 1}, {"line ", 0, 1, 1},  {"12 ", 0, 0, 1},
        {" \t12 ", 0, 1, 1}, {"12\t5 ", 0, 1, 1}, {"line", 0, 1, 0}, {"line ", 1, 1, 0},
        {"", 0, 1, 0},      {"   ", 0, 1, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(appShouldSubmitOnSpace(r.text, r.busy, r.numbers), r.submit) << "\"" << r.text << "\"";
    EXPECT_EQ(appShouldSubmitOnSpace(nullptr, 0, 1), 0);
}

} // namespace
