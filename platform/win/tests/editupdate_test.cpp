// The edit control tells its parent of every change of its text twice: EN_UPDATE, then EN_CHANGE.
#include "windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editupdatetest {

// Filled by ParentProc while the test's calls are still running, in order of arrival. It is global
// because the window procedure gets no pointer to the test.
std::vector<std::string> g_heard;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 31) {
        const HWND edit = reinterpret_cast<HWND>(lParam);
        char text[64] = "";
        // Read back inside the notification, so each entry shows the text the edit held at that
        // moment: already the new one at EN_UPDATE.
        GetWindowTextA(edit, text, sizeof text);
        const int code = HIWORD(wParam);
        g_heard.push_back(std::string(code == EN_UPDATE ? "update:" : code == EN_CHANGE ? "change:" : "other:") + text);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(EditUpdate, EveryChangeIsAnUpdateBeforeAChange) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "GxEditUpdateParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "GxEditUpdateParent", "", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    // For a child window the menu argument carries the control's id, the 31 that ParentProc looks
    // for.
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 20, parent,
                                reinterpret_cast<HMENU>(31), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    g_heard.clear();
    SetWindowTextA(edit, "a.csv");                  // set by the program
    // The caret stands at the start after the text was set, so x goes in front: xa.csv.
    SendMessageA(edit, WM_CHAR, 'x', 0);            // typed
    SendMessageA(edit, WM_CHAR, VK_BACK, 0);        // deleted
    // From 0 to -1 selects the whole text, so the replacement leaves just b. Selecting adds no
    // entry of its own.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("b"));
    // Keys that change nothing tell nothing.
    SendMessageA(edit, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"update:a.csv", "change:a.csv", "update:xa.csv", "change:xa.csv",
                                                 "update:a.csv", "change:a.csv", "update:b", "change:b"}));
    DestroyWindow(parent);
}

} // namespace editupdatetest
