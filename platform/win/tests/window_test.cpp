// Headless windows: classes, the window tree, messages, CBT hooks, dialogs from templates, buttons
// and the modal run through the dialog responder.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Messages seen by windows of the recording class, as "name:message".
std::vector<std::string> g_seen;
// RecordingProc returns this from WM_CREATE: 0 lets creation go on, -1 makes it fail. It is global
// and outlives a test, so SetUp puts it back to 0.
LRESULT g_createAnswer = 0;

// The buffer starts as an empty string, so a window without a readable title gives "". Titles
// longer than 63 characters are cut.
std::string Name(HWND w) {
    char text[64] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// Most cases record and then go on to DefWindowProcA, so the window still gets its normal
// handling. Only WM_CREATE and WM_HELP answer for themselves, because tests check what becomes of
// those two results.
LRESULT CALLBACK RecordingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        // The title comes from the creation data, since DefWindowProcA has not yet handled this
        // message for the window.
        g_seen.push_back(std::string(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpszName) + ":nccreate");
        break;
    case WM_CREATE:
        g_seen.push_back(Name(w) + ":create");
        return g_createAnswer;
    case WM_DESTROY:
        g_seen.push_back(Name(w) + ":destroy");
        break;
    case WM_NCDESTROY:
        g_seen.push_back(Name(w) + ":ncdestroy");
        break;
    case WM_HELP:
        g_seen.push_back(Name(w) + ":help");
        // A marker value: when the modal test gets 77 back from PressF1, the help request has
        // reached this procedure and its answer has travelled back.
        return 77;
    case WM_SHOWWINDOW:
        g_seen.push_back(Name(w) + (wParam ? ":show" : ":hide"));
        break;
    default:
        break;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_createAnswer = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "GxRecording";
        // The tree test stores a pointer-sized value at offset 8, which takes bytes 8 to 15, so 16
        // is the least that fits.
        wc.cbWndExtra = 16;
        RegisterClassA(&wc);
        // The modal test counts log entries from zero, so records of earlier tests must go.
        gx::ClearDialogLog();
    }
    void TearDown() override {
        // A responder may hold references to a test's locals. Dropping it here keeps it from
        // outliving them, even when an ASSERT ends the test early.
        gx::SetDialogResponder(nullptr);
        UnregisterClassA("GxRecording", nullptr);
    }
    // The class is spelled in lower case here and in mixed case at registration, so each window
    // made this way also shows that class lookup ignores case. For a child window the menu
    // argument carries the control id.
    HWND Make(const char* name, DWORD style, HWND parent, int id = 0) {
        return CreateWindowExA(0, "gxrecording", name, style, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    }
    // The address of a function in this binary leads to the module that holds the dialog
    // templates.
    static HINSTANCE Self() { return gx::ModuleFromAddress(reinterpret_cast<const void*>(&RecordingProc)); }
    // The returned pointer refers to resource data that belongs to the module, so callers do not
    // free it.
    static LPCDLGTEMPLATEA Template(const char* name) {
        HRSRC r = FindResourceA(Self(), name, RT_DIALOG);
        return static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(Self(), r)));
    }
};

TEST_F(WindowTest, TreeOwnershipAndDestructionOrder) {
    HWND frame = Make("frame", WS_OVERLAPPEDWINDOW, nullptr);
    HWND a = Make("a", WS_CHILD | WS_TABSTOP, frame, 11);
    HWND b = Make("b", WS_CHILD, frame, 12);
    HWND inner = Make("inner", WS_CHILD, a, 13);
    HWND popup = Make("popup", WS_POPUP, a); // owned by the top-level window of a
    ASSERT_TRUE(frame && a && b && inner && popup);

    EXPECT_EQ(GetParent(a), frame);
    // For a child GetParent gives the parent, for a popup its owner. The popup was made with a, a
    // child, yet its owner is frame, the top-level window above a.
    EXPECT_EQ(GetParent(popup), frame);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), frame);
    EXPECT_EQ(GetWindow(a, GW_OWNER), nullptr);
    // Siblings stand in creation order, the first one made at the front: a, then b.
    EXPECT_EQ(GetWindow(frame, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetDlgItem(frame, 12), b);
    EXPECT_EQ(GetDlgItem(frame, 13), nullptr); // not a direct child
    EXPECT_EQ(GetDlgCtrlID(a), 11);
    EXPECT_EQ(GetWindowLongA(a, GWL_STYLE), static_cast<LONG>(WS_CHILD | WS_TABSTOP));
    EXPECT_EQ(GetWindowLongA(a, GWL_ID), 11);
    SetWindowLongPtrA(a, 8, 0x1234);
    EXPECT_EQ(GetWindowLongPtrA(a, 8), 0x1234);
    char cls[32];
    GetClassNameA(a, cls, sizeof cls);
    // The name comes back as it was registered, not as Make spelled it.
    EXPECT_STREQ(cls, "GxRecording");

    EXPECT_TRUE(SetWindowTextA(b, "renamed"));
    EXPECT_EQ(Name(b), "renamed");
    EXPECT_EQ(GetWindowTextLengthA(b), 7);
    // EnableWindow returns whether the window was disabled before the call: FALSE here, TRUE when
    // it is enabled again below.
    EXPECT_FALSE(EnableWindow(b, FALSE));
    EXPECT_FALSE(IsWindowEnabled(b));
    EXPECT_TRUE(EnableWindow(b, TRUE));

    // Drops the creation records, so that the list below holds destruction alone.
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(frame));
    // The owned popup goes completely before its owner starts. Then each window gets its destroy
    // message ahead of its children and its ncdestroy after them, so a parent still exists while
    // its children go. Titles can be read up to ncdestroy, which is why b appears as "renamed".
    EXPECT_EQ(g_seen, (std::vector<std::string>{"popup:destroy", "popup:ncdestroy", "frame:destroy", "a:destroy",
                                                "inner:destroy", "inner:ncdestroy", "a:ncdestroy",
                                                "renamed:destroy", "renamed:ncdestroy", "frame:ncdestroy"}));
    for (HWND w : {frame, a, b, inner, popup})
        EXPECT_FALSE(IsWindow(w));
    // A message sent to a destroyed window reaches no procedure and gives 0.
    EXPECT_EQ(SendMessageA(a, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(WindowTest, ShowAndHideFollowTheParentChain) {
    HWND top = Make("top", WS_OVERLAPPEDWINDOW, nullptr);
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, 1);
    g_seen.clear();
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
    // The result tells whether the window was visible before the call, not whether the call
    // worked: FALSE for this first show, TRUE for the repeated one.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_SHOWNORMAL)); // no change: no message
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(IsWindowVisible(top));
    // Showing top makes child visible too, but child gets no message, because its own visible
    // style did not change.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"top:show", "child:hide"}));
    DestroyWindow(top);
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST_F(WindowTest, DefaultProcedureLeavesTheSizeLimitsAsSent) {
    HWND w = Make("limits", WS_OVERLAPPEDWINDOW, nullptr);
    MINMAXINFO info{};
    // Unlikely limits such as -1 make it plain if the default handling writes sizes of its own
    // into the structure.
    info.ptMinTrackSize = POINT{-1, -1};
    info.ptMaxTrackSize = POINT{640, 480};
    EXPECT_EQ(SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, -1);
    EXPECT_EQ(info.ptMinTrackSize.y, -1);
    EXPECT_EQ(info.ptMaxTrackSize.x, 640);
    EXPECT_EQ(info.ptMaxTrackSize.y, 480);
    DestroyWindow(w);
}

TEST_F(WindowTest, CreationFailsWithoutClassParentOrConsent) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // A WS_CHILD window needs a parent, so creation gives null.
    EXPECT_EQ(Make("orphan", WS_CHILD, nullptr), nullptr);
    g_createAnswer = -1;
    EXPECT_EQ(Make("refused", WS_POPUP, nullptr), nullptr);
    // A window that refuses in WM_CREATE is still taken down in full. Cleanup tied to WM_NCDESTROY
    // therefore runs for it as well.
    EXPECT_EQ(g_seen.back(), "refused:ncdestroy");
}

// FirstHook needs its own handle to pass a call on, so this is set before the first window is made
// under the hook.
HHOOK g_first = nullptr;
std::vector<std::string> g_hooked;
// Returns the answer of the next hook, so a veto given further down the chain comes back through
// this one.
LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
    g_hooked.push_back(std::string("first:") + cbt->lpcs->lpszName);
    return CallNextHookEx(g_first, code, wParam, lParam);
}
// Ends the chain, as it does not call the next hook. A nonzero result stops the creation, which
// happens for the title "vetoed" alone.
LRESULT CALLBACK VetoHook(int, WPARAM, LPARAM lParam) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
    g_hooked.push_back(std::string("veto:") + cbt->lpcs->lpszName);
    return std::string(cbt->lpcs->lpszName) == "vetoed";
}

TEST_F(WindowTest, CbtHooksSeeCreationFirstNewestFirst) {
    g_hooked.clear();
    // Installed before FirstHook and therefore called after it, as the newest hook runs first.
    HHOOK veto = SetWindowsHookExA(WH_CBT, VetoHook, nullptr, GetCurrentThreadId());
    g_first = SetWindowsHookExA(WH_CBT, FirstHook, nullptr, GetCurrentThreadId());
    // 99 is not a known hook kind, so no handle is given.
    EXPECT_EQ(SetWindowsHookExA(99, FirstHook, nullptr, 0), nullptr);
    HWND w = Make("ok", WS_POPUP, nullptr);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(Make("vetoed", WS_POPUP, nullptr), nullptr);
    // Both hooks appear for "vetoed" as well: the first passes the call on before the second
    // refuses it.
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"first:ok", "veto:ok", "first:vetoed", "veto:vetoed"}));
    EXPECT_EQ(g_seen.front(), "ok:nccreate"); // the hooks ran before the first message
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    EXPECT_TRUE(UnhookWindowsHookEx(veto));
    EXPECT_FALSE(UnhookWindowsHookEx(veto));
    // The hooks read lParam as creation data whatever the code, so they are removed before this
    // window is destroyed.
    DestroyWindow(w);
}

// The dialog procedure of the tests: records commands and help, ends on OK and Cancel.
std::vector<std::string> g_dialog;
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        g_dialog.push_back("init:" + std::to_string(lParam));
        // TRUE leaves the choice of the first focus to the dialog code. The template test relies
        // on this when it expects the focus on OK.
        return TRUE;
    case WM_COMMAND:
        // The low word is the control id and the high word the notification code, 0 for a click:
        // clicking 202 gives "command:202:0".
        g_dialog.push_back("command:" + std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam)));
        // OK ends with 42 rather than its own id, so a test can tell that the modal call returns
        // the value given to EndDialog.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam) == IDOK ? 42 : IDCANCEL);
        return TRUE;
    case WM_HELP:
        g_dialog.push_back("help:" + std::to_string(reinterpret_cast<HELPINFO*>(lParam)->iCtrlId));
        return FALSE; // the default passes it on to the owner
    default:
        return FALSE;
    }
}

TEST_F(WindowTest, DialogControlsFollowTheTemplate) {
    g_dialog.clear();
    HWND dialog = CreateDialogIndirectParamA(Self(), Template("IDD_WINDOWS_TEST"), nullptr, TestDialogProc, 7);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Name(dialog), "Window Test");
    std::vector<int> ids;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ids.push_back(GetDlgCtrlID(c));
    // The walk over the children gives the template's order, starting with OK and Cancel.
    EXPECT_EQ(ids, (std::vector<int>{IDOK, IDCANCEL, 200, 201, 202, 203, 204, 205, 206}));
    char cls[32];
    GetClassNameA(GetDlgItem(dialog, 206), cls, sizeof cls);
    EXPECT_STREQ(cls, "Static");
    EXPECT_EQ(Name(GetDlgItem(dialog, 206)), "Label");
    EXPECT_EQ(g_dialog, (std::vector<std::string>{"init:7"}));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK)); // the first tab stop
    DestroyWindow(dialog);
    // This template cannot be turned into a dialog, and the caller gets null rather than a dialog
    // with some controls left out.
    EXPECT_EQ(CreateDialogIndirectParamA(Self(), Template("IDD_BAD_CONTROL"), nullptr, TestDialogProc, 0), nullptr);
}

TEST_F(WindowTest, ButtonClicksChangeStateThenNotify) {
    HWND dialog = CreateDialogIndirectParamA(Self(), Template("IDD_WINDOWS_TEST"), nullptr, TestDialogProc, 0);
    // One digit for each id from 201 to 205, so "00110" means that 203 and 204 are checked.
    auto checks = [&] {
        std::string s;
        for (int id = 201; id <= 205; ++id)
            s += std::to_string(IsDlgButtonChecked(dialog, id));
        return s;
    };
    // The steps build on each other. Clicking 203 clears 202, as both belong to the group 201 to
    // 203. Clicking 201 later clears 203 but leaves 204 alone: "00110" becomes "10010".
    struct Step {
        int click;
        const char* after;
    } steps[] = {
        {202, "01000"}, {203, "00100"}, {204, "00110"}, // 204 is a group of its own
        {205, "00111"}, {205, "00110"},                 // the check box toggles
        {201, "10010"}, {200, "10010"},                 // a group box takes no click
    };
    for (const Step& s : steps) {
        g_dialog.clear();
        // TRUE means that the control was found, not that the click had an effect: the group box
        // 200 also gives TRUE, the missing id 999 below FALSE.
        ASSERT_TRUE(gx::ClickDlgItem(dialog, s.click));
        EXPECT_EQ(checks(), s.after) << s.click;
        if (s.click != 200) {
            EXPECT_EQ(g_dialog, (std::vector<std::string>{"command:" + std::to_string(s.click) + ":0"}));
        }
    }
    // Only clicks keep a group exclusive. Set directly, 203 joins 201, and "10010" becomes
    // "10110".
    CheckDlgButton(dialog, 203, BST_CHECKED); // setting a check leaves the others
    EXPECT_EQ(checks(), "10110");
    CheckDlgButton(dialog, IDOK, BST_CHECKED); // a push button has no check
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDOK), 0u);
    // A click on a disabled button neither changes a check nor sends a command.
    EnableWindow(GetDlgItem(dialog, 202), FALSE);
    g_dialog.clear();
    gx::ClickDlgItem(dialog, 202);
    EXPECT_EQ(checks(), "10110");
    EXPECT_TRUE(g_dialog.empty());
    EXPECT_FALSE(gx::ClickDlgItem(dialog, 999));
    DestroyWindow(dialog);
}

TEST_F(WindowTest, ModalRunAsksTheResponderAndRestoresTheOwner) {
    HWND frame = Make("frame", WS_OVERLAPPEDWINDOW, nullptr);
    // The frame must be active beforehand, so that the end of the modal run has an activation to
    // give back.
    SetActiveWindow(frame);
    std::string seenName;
    bool ownerDisabled = false;
    // Called from inside DialogBoxIndirectParamA while the dialog is open, so the owner's disabled
    // state can be seen only from here.
    gx::SetDialogResponder([&](HWND dialog, const std::string& name) {
        seenName = name;
        ownerDisabled = !IsWindowEnabled(frame);
        EXPECT_EQ(GetActiveWindow(), dialog);
        EXPECT_EQ(GetParent(dialog), frame);
        // F1 on the focused control goes up to the dialog, then on to the owner.
        g_seen.clear();
        EXPECT_EQ(gx::PressF1(dialog), 77);
        // The dialog's own share of the help goes to g_dialog, because its procedure is not
        // RecordingProc. Only the owner is listed here.
        EXPECT_EQ(g_seen, (std::vector<std::string>{"frame:help"}));
        gx::ClickDlgItem(dialog, IDOK);
    });
    g_dialog.clear();
    EXPECT_EQ(DialogBoxIndirectParamA(Self(), Template("IDD_WINDOWS_TEST"), frame, TestDialogProc, 3), 42);
    EXPECT_EQ(seenName, "IDD_WINDOWS_TEST");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_EQ(GetActiveWindow(), frame);
    EXPECT_EQ(g_dialog, (std::vector<std::string>{"init:3", "help:" + std::to_string(IDOK), "command:1:0"}));

    // A dialog the responder leaves open is cancelled as by the Escape key, and logged.
    gx::SetDialogResponder([](HWND, const std::string&) {});
    // The result is IDCANCEL both for a responder that does nothing and for none at all, so a
    // modal call does not wait for a user.
    EXPECT_EQ(DialogBoxIndirectParamA(Self(), Template("IDD_WINDOWS_TEST"), frame, TestDialogProc, 0), IDCANCEL);
    gx::SetDialogResponder(nullptr);
    EXPECT_EQ(DialogBoxIndirectParamA(Self(), Template("IDD_WINDOWS_TEST"), frame, TestDialogProc, 0), IDCANCEL);
    const std::vector<gx::DialogRecord> log = gx::DialogLog();
    // One record for each modal run since SetUp: the one ended by OK, then the two that were
    // cancelled.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].answered);
    EXPECT_EQ(log[0].caption, "Window Test");
    EXPECT_EQ(log[0].result, 42);
    EXPECT_FALSE(log[1].answered);
    EXPECT_FALSE(log[2].answered);
    // The cancel arrives as an ordinary command with id 2, IDCANCEL, so the dialog procedure sees
    // it and ends the dialog itself.
    EXPECT_EQ(g_dialog.back(), "command:2:0");
    // A modal dialog that cannot be made gives -1, unlike the null of the modeless call, and the
    // owner must not stay disabled.
    EXPECT_EQ(DialogBoxIndirectParamA(Self(), Template("IDD_BAD_CONTROL"), frame, TestDialogProc, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(frame));
    DestroyWindow(frame);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

} // namespace
