// Thread hooks of the keyboard, of the messages taken from the queue and of the sent messages: what
// each sees, in which order, what a non-zero answer does, and that a hook is not entered again from
// inside itself.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hooks_test {

// The first message number of an application's own messages.
constexpr UINT WM_APP = 0x8000;

std::vector<std::string> g_log;
HHOOK g_older = nullptr, g_newer = nullptr;
bool g_dropKeys = false;

std::string Hex(LPARAM value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

LRESULT CALLBACK TargetProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_APP ||
        message == WM_APP + 1)
        g_log.push_back("proc:" + std::to_string(message) + ":" + std::to_string(wParam));
    return DefWindowProcA(w, message, wParam, lParam);
}

LRESULT CALLBACK OlderKeyboard(int code, WPARAM key, LPARAM data) {
    g_log.push_back("older:" + std::to_string(code) + ":" + std::to_string(key) + ":" + Hex(data));
    return CallNextHookEx(g_older, code, key, data);
}

LRESULT CALLBACK NewerKeyboard(int code, WPARAM key, LPARAM data) {
    g_log.push_back("newer:" + std::to_string(code) + ":" + std::to_string(key));
    if (g_dropKeys && key == 'B') return 1;
    return CallNextHookEx(g_newer, code, key, data);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM removed, LPARAM message) {
    MSG* msg = reinterpret_cast<MSG*>(message);
    if (msg->message == WM_APP) {
        g_log.push_back("get:" + std::to_string(removed) + ":" + std::to_string(msg->wParam));
        msg->wParam += 100; // the caller gets the changed message
        // A message sent from inside the hook does not enter it again.
        SendMessageA(msg->hwnd, WM_APP + 1, 7, 0);
    }
    return CallNextHookEx(g_older, code, removed, message);
}

LRESULT CALLBACK CallWndProcHook(int code, WPARAM wParam, LPARAM message) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(message);
    if (sent->message == WM_APP || sent->message == WM_APP + 1) {
        g_log.push_back("sent:" + std::to_string(sent->message) + ":" + std::to_string(sent->wParam));
        if (sent->message == WM_APP) SendMessageA(sent->hwnd, WM_APP + 1, 9, 0);
    }
    return CallNextHookEx(g_older, code, wParam, message);
}

class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TargetProc;
        wc.lpszClassName = "HooksTarget";
        RegisterClassA(&wc);
        target_ = CreateWindowExA(0, "HooksTarget", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(target_, nullptr);
        SetFocus(target_);
        gx::PumpMessages();
        g_log.clear();
        g_dropKeys = false;
    }
    void TearDown() override {
        for (HHOOK* hook : {&g_older, &g_newer})
            if (*hook) UnhookWindowsHookEx(*hook), *hook = nullptr;
        DestroyWindow(target_);
        UnregisterClassA("HooksTarget", nullptr);
        gx::PumpMessages();
    }
    HWND target_ = nullptr;
};

TEST_F(Hooks, KeyboardHooksSeeInputKeysNewestFirstAndMayDropThem) {
    g_older = SetWindowsHookExA(WH_KEYBOARD, OlderKeyboard, nullptr, GetCurrentThreadId());
    g_newer = SetWindowsHookExA(WH_KEYBOARD, NewerKeyboard, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_older, nullptr);
    g_dropKeys = true;
    gx::TypeText("ab");
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "newer:0:65", "older:0:65:00000001", "proc:256:65", "proc:258:97",
                         "newer:0:65", "older:0:65:C0000001", "proc:257:65",
                         "newer:0:66", "newer:0:66"})); // B dropped: pressed and released, no character
    // A look without removing reports HC_NOREMOVE and leaves the key queued.
    g_log.clear();
    gx::TypeText("a");
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(g_log, (std::vector<std::string>{"newer:3:65", "older:3:65:00000001"}));
    gx::PumpMessages();
    // Posted key messages are not the user's input: no hook sees them.
    g_log.clear();
    PostMessageA(target_, WM_KEYDOWN, 'C', 1);
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"proc:256:67", "proc:258:99"}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_newer));
    g_newer = nullptr;
    g_log.clear();
    gx::PressKey('B');
    gx::PumpMessages();
    EXPECT_EQ(g_log.front(), "older:0:66:00000001");
}

TEST_F(Hooks, GetMessageHooksSeeRemovedMessagesAndMayChangeThem) {
    g_older = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    PostMessageA(target_, WM_APP, 1, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(g_log.empty()) << "a look without removing calls no hook";
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 101u);
    DispatchMessageA(&msg);
    EXPECT_EQ(g_log, (std::vector<std::string>{"get:1:1", "proc:32769:7", "proc:32768:101"}));
}

TEST_F(Hooks, CallWndProcHooksSeeSentMessagesBeforeTheirProcedure) {
    g_older = SetWindowsHookExA(WH_CALLWNDPROC, CallWndProcHook, nullptr, GetCurrentThreadId());
    SendMessageA(target_, WM_APP, 5, 0);
    // The message the hook sends goes straight to the procedure.
    EXPECT_EQ(g_log, (std::vector<std::string>{"sent:32768:5", "proc:32769:9", "proc:32768:5"}));
    g_log.clear();
    PostMessageA(target_, WM_APP, 6, 0);
    gx::PumpMessages();
    EXPECT_EQ(g_log, (std::vector<std::string>{"proc:32768:6"})) << "dispatched, not sent";
    EXPECT_EQ(SetWindowsHookExA(WH_CALLWNDPROC, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExA(1, CallWndProcHook, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
}

} // namespace hooks_test
