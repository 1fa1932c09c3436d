// Commands started elsewhere are echoed into the console: menu choices taken from the queue, commands
// the host is sent, the window menu's Close; the echo is the first alias or the menu path.
#include "enginetest.h"
#include "kvlapi_cmd.h"
#include "kvlapi_settings.h"
#include "kvlbridge.h"
#include "prompt.h"
#include "recent.h"

#include <hostcommands.h>
#include <hostframe.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace echo_test {

std::vector<std::string> g_echoed;

void RecordEcho(const char* text) {
    g_echoed.push_back(text ? text : "");
}

LRESULT CALLBACK QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

class Echo : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(HostAddBuiltInCommands(app_), 0);
        commandClearAliases();
        bridgeTable() = KVLCallbackTable{};
        bridgeTable().PrintLine = RecordEcho;
        promptShow("", 1);
        g_echoed.clear();
        ASSERT_NE(commandInstallHooks(0), 0);
        HostTakeFrameEvents();
    }
    void TearDown() override {
        commandRemoveHooks();
        bridgeTable() = KVLCallbackTable{};
        commandClearAliases();
        EngineTest::TearDown();
    }
    UINT Id(const char* path) {
        HostCommandInfo info;
        EXPECT_TRUE(HostFindCommandByPath(app_, path, &info)) << path;
        return static_cast<UINT>(info.id);
    }
};

TEST_F(Echo, MenuChoicesAndHostRunsShowTheFirstAliasOrThePath) {
    commandSetAliases("View|Redraw", "rd,redraw");
    const HWND frame = AppGetWindow(app_);
    // A menu choice: WM_COMMAND taken from the queue; the frame runs it.
    PostMessageA(frame, WM_COMMAND, Id("View|Redraw"), 0);
    gx::PumpMessages();
    EXPECT_EQ(g_echoed, (std::vector<std::string>{"rd"}));
    EXPECT_EQ(HostTakeFrameEvents().size(), 1u);
    // A command the console runs through the host reaches the frame as a sent WM_COMMAND.
    g_echoed.clear();
    EXPECT_EQ(commandRunText("Edit|Undo", nullptr, 0, -1, 0), 1);
    EXPECT_EQ(g_echoed, (std::vector<std::string>{"Edit|Undo"}));
    // An id the host does not know shows nothing; WM_COMMAND to another window shows nothing.
    g_echoed.clear();
    PostMessageA(frame, WM_COMMAND, 65000, 0);
    SendMessageA(HostFrameInputField(app_), WM_COMMAND, Id("View|Redraw"), 0);
    gx::PumpMessages();
    EXPECT_TRUE(g_echoed.empty());
}

// With the default aliases a menu choice shows the command's first alias as the prompt line and
// records it as a command action; the same choice again is one recent action more in the
// all-actions list only, and the shown line is not printed twice.
TEST_F(Echo, AMenuChoiceIsShownAndRecordedAsItsFirstDefaultAlias) {
    commandLoadAliases();
    char first[64] = "";
    const UINT redraw = Id("View|Redraw");
    ASSERT_GT(commandGetText(redraw, first, sizeof first, 1, nullptr, 0), 0);
    EXPECT_STREQ(first, "redraw"); // the table's "redraw,r"
    recentClear();
    const HWND frame = AppGetWindow(app_);
    for (int i = 0; i < 2; ++i) {
        PostMessageA(frame, WM_COMMAND, redraw, 0);
        gx::PumpMessages();
    }
    EXPECT_EQ(g_echoed, (std::vector<std::string>{"redraw"}));
    EXPECT_EQ(std::string(commandPrompt().m_shownLine), "redraw");
    EXPECT_EQ(recentCount(1), 2);
    ASSERT_EQ(recentCount(0), 1);
    POSITION head = recentFirst(0);
    int kind = 0, id = 0;
    CString text;
    ASSERT_TRUE(recentNext(&head, &kind, &id, &text, 0));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(UINT(id), redraw);
    EXPECT_EQ(std::string(text), "redraw");
    recentClear();
}

TEST_F(Echo, TheWindowMenusCloseIsEchoedAsFileClose) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = "EchoQuiet";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "EchoQuiet", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE | 2, 0);
    PostMessageA(window, WM_SYSCOMMAND, 0xF020, 0); // minimize: not echoed
    gx::PumpMessages();
    EXPECT_EQ(g_echoed, (std::vector<std::string>{"File|Close"}));
    DestroyWindow(window);
    UnregisterClassA("EchoQuiet", nullptr);
}

TEST_F(Echo, AToolStartedByTheTrackerIsEchoedByItsPath) {
    commandEcho(Id("Draw|Line"), 1);
    EXPECT_EQ(g_echoed, (std::vector<std::string>{"Draw|Line"}));
}

} // namespace echo_test
