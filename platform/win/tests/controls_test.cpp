// The edit and combo box controls, the dialog keyboard, the keys and characters of test input, and
// the font model's text metrics.
#include "gxres.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace controls_test {

// Drives edit and combo boxes with simulated keys and direct messages, then checks text,
// selection, focus and the exact order of notifications. The dialog, subclass, owner and character
// window procedures below append to one shared log. A test clears that log just before the step it
// cares about and compares it once the messages have been pumped. The fixture builds a new
// modeless dialog from a template resource for each of its tests, while the input and text metrics
// tests create their own window or device context. Order matters throughout, since an entry left
// over from setup or an earlier step would break an exact comparison.
std::vector<std::string> g_log; // notifications and commands, as "who:id/code"
bool g_ownerDrawn = false;

// The low word of wParam is the control id and the high word the notification code, both printed
// in decimal: EN_CHANGE (0x300) from control 301 under "dialog" gives "dialog:301/768". A command
// raised by Enter or Escape carries code 0, as in "dialog:1/0".
std::string Note(const char* who, WPARAM wParam) {
    return std::string(who) + ":" + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam));
}

// Serves both the fixture's modeless dialog and the modal run. A command is logged before
// EndDialog, so the closing command is still in the log when the modal call returns.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) {
        g_log.push_back(Note("dialog", wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    if (message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLOREDIT) {
        g_log.push_back(message == WM_CTLCOLOREDIT ? "dialog:ctlcoloredit" : "dialog:ctlcolorlistbox");
        return TRUE;
    }
    // TRUE for WM_INITDIALOG lets the dialog manager place the initial focus itself; FALSE for the
    // rest leaves them to default handling.
    return message == WM_INITDIALOG;
}

// Holds the procedure that SetWindowLongPtrA returned. It must be set before the combo box gets
// its next message, because the subclass forwards everything through it.
WNDPROC g_comboProc = nullptr;
LRESULT CALLBACK ComboSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Logs what the combo box's own children send it, before the original procedure can pass
    // anything on to the dialog. That is how the tests see the order of child, combo box and
    // parent.
    if (m == WM_COMMAND) g_log.push_back(Note("combo", wp));
    return CallWindowProcA(g_comboProc, w, m, wp, lp);
}

// Extra bits for the edit's WM_GETDLGCODE answer; zero switches the override off. It outlives a
// test, so the test that sets it puts it back to zero.
UINT g_dlgCode = 0;
WNDPROC g_editProc = nullptr;
LRESULT CALLBACK EditSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_GETDLGCODE && g_dlgCode) return CallWindowProcA(g_editProc, w, m, wp, lp) | g_dlgCode;
    // Logged before the edit handles the character, so it shows delivery even where the text does
    // not change.
    if (m == WM_CHAR) g_log.push_back("char:" + std::to_string(wp));
    return CallWindowProcA(g_editProc, w, m, wp, lp);
}

// A parent of owner-drawn combo boxes: measures, compares item values as numbers and logs drawing.
LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        // Item -1 stands for the selection field, which gets 20; list items get 15. The different
        // values let the test tell the two heights apart.
        mis->itemHeight = mis->itemID == static_cast<UINT>(-1) ? 20 : 15;
        return TRUE;
    }
    case WM_COMPAREITEM: {
        const auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
        // The cast makes an item without an index print as -1 instead of a large unsigned number.
        g_log.push_back("compare:" + std::to_string(static_cast<int>(cis->itemID1)));
        // Compares explicitly instead of subtracting, because the item data is unsigned and 10 -
        // 20 would wrap to a huge value.
        return cis->itemData1 < cis->itemData2 ? -1 : (cis->itemData1 > cis->itemData2 ? 1 : 0);
    }
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        g_log.push_back("draw:" + std::to_string(dis->itemID) + "/" + std::to_string(dis->itemData) +
                        (dis->itemState & ODS_SELECTED ? "/selected" : ""));
        return TRUE;
    }
    case WM_COMMAND:
        g_log.push_back(Note("owner", wp));
        return 0;
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

std::string Text(HWND w) {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// Reads both ends through pointers, since the message's packed return value has just 16 bits for
// each. The end is exclusive: "hello" fully selected gives (0, 5).
std::pair<int, int> Selection(HWND edit) {
    DWORD from = 0, to = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {static_cast<int>(from), static_cast<int>(to)};
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drains messages left by an earlier test before the logs are cleared, so they cannot turn
        // up in this test's log.
        gx::PumpMessages();
        g_log.clear();
        gx::ClearBeepLog();
        // Finds the module that contains this code by the address of one of its functions, so the
        // template is looked up where the tests are linked.
        HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&DialogProc));
        HRSRC found = FindResourceA(self, "IDD_CONTROLS_TEST", RT_DIALOG);
        ASSERT_NE(found, nullptr);
        tmpl_ = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(self, found)));
        dialog_ = CreateDialogIndirectParamA(self, tmpl_, nullptr, DialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
        SetActiveWindow(dialog_);
        // Drops what creating and activating the dialog logged, so each test starts with an empty
        // log.
        g_log.clear();
    }
    void TearDown() override {
        DestroyWindow(dialog_);
        gx::PumpMessages();
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    // Typing only queues input; nothing reaches a control until the pump runs. Press works the
    // same way.
    void Type(const char* text) {
        gx::TypeText(text);
        gx::PumpMessages();
    }
    void Press(int key, unsigned modifiers = gx::kNoModifier) {
        gx::PressKey(key, modifiers);
        gx::PumpMessages();
    }
    LPCDLGTEMPLATEA tmpl_ = nullptr;
    HWND dialog_ = nullptr;
};

TEST_F(ControlsTest, EditTypesKeepsSelectionAndCaretAndTellsItsParent) {
    HWND edit = Item(301);
    SetFocus(nullptr); // the first tab stop had it
    g_log.clear();
    SetFocus(edit);
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:301/256"})); // EN_SETFOCUS
    g_log.clear();
    Type("ab");
    EXPECT_EQ(Text(edit), "ab");
    // Each character: EN_UPDATE, then EN_CHANGE.
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:301/1024", "dialog:301/768", "dialog:301/1024", "dialog:301/768"}));
    POINT caret;
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, 12); // "ab" in the template's face: 6 + 6
    Press(VK_LEFT);
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, 6);
    // The caret stands at 1, so Shift+Home selects "a" and the typed X replaces it, giving "Xb".
    // Backspace then removes the X before the caret, and Delete removes the "b" after it.
    Press(VK_HOME, gx::kShift);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 1));
    Type("X");
    EXPECT_EQ(Text(edit), "Xb");
    Press(VK_BACK);
    EXPECT_EQ(Text(edit), "b");
    Press(VK_DELETE);
    EXPECT_EQ(Text(edit), "");
    Press(VK_DELETE); // nothing to delete: no change, no notification
    g_log.clear();

    // The limit refuses the fourth character with a beep.
    SendMessageA(edit, EM_LIMITTEXT, 3, 0);
    Type("abcd");
    EXPECT_EQ(Text(edit), "abc");
    EXPECT_EQ(gx::BeepLog(), std::vector<UINT>{0});
    // Three accepted characters with two notifications each make six; the refused "d" adds none.
    EXPECT_EQ(g_log.size(), 6u);

    // WM_SETTEXT is not limited, tells the parent and puts the caret at the start.
    g_log.clear();
    SetWindowTextA(edit, "hello");
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:301/1024", "dialog:301/768"}));
    EXPECT_EQ(Selection(edit), std::make_pair(0, 0));
    // An end of -1 means the end of the text, so this selects all five characters. Further down,
    // an end of 9 is cut back to 5.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 5));
    EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELONG(0, 5));
    SendMessageA(edit, EM_SETSEL, 2, 9);
    EXPECT_EQ(Selection(edit), std::make_pair(2, 5));
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);

    // ES_UPPERCASE: set and typed text alike.
    HWND upper = Item(302);
    SetWindowTextA(upper, "abc");
    SetFocus(upper);
    // Setting the text left the caret at the start, so it is moved behind "ABC" for the typed
    // characters to be appended. The accented byte 0xE9 must become 0xC9, which shows that
    // upper-casing goes beyond ASCII.
    SendMessageA(upper, EM_SETSEL, 3, 3);
    Type("x\xe9");
    EXPECT_EQ(Text(upper), "ABCX\xc9");
    SetFocus(nullptr);
}

TEST_F(ControlsTest, ComboBoxFindsSelectsAndTellsItselfBeforeItsParent) {
    HWND combo = Item(303);
    HWND edit = GetDlgItem(combo, 1001);
    ASSERT_NE(edit, nullptr);
    char cls[16];
    GetClassNameA(edit, cls, sizeof cls);
    EXPECT_STREQ(cls, "Edit");
    for (const char* item : {"Courier", "Arial", "Arial Black"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The search begins after the start index, with -1 meaning from the top. Matching ignores
    // case, and CB_FINDSTRING accepts a prefix.
    const auto find = [&](UINT message, int start, const char* text) {
        return static_cast<int>(SendMessageA(combo, message, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    };
    EXPECT_EQ(find(CB_FINDSTRING, -1, "ar"), 1);
    EXPECT_EQ(find(CB_FINDSTRING, 1, "ar"), 2);
    EXPECT_EQ(find(CB_FINDSTRING, 2, "ar"), 1); // wraps
    // The search starts after item 1, passes "Arial Black", which is not an exact match, wraps
    // over "Courier" and ends at item 1 itself.
    EXPECT_EQ(find(CB_FINDSTRINGEXACT, 1, "ARIAL"), 1);
    EXPECT_EQ(find(CB_FINDSTRINGEXACT, -1, "Times"), CB_ERR);
    EXPECT_EQ(find(CB_SELECTSTRING, -1, "co"), 0);
    EXPECT_EQ(Text(combo), "Courier");
    EXPECT_EQ(find(CB_SELECTSTRING, -1, "x"), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    // Inserting at the top moves the selected "Courier" from 0 to 1, and the selection follows it.
    // The list is now Times, Courier, Arial, Arial Black, which the indexes below rely on.
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Times")), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    SendMessageA(combo, CB_SETITEMDATA, 2, 42);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 42);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 3, 0), 11);
    char text[32];
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "Arial");
    // An index out of range returns CB_ERR but still clears the selection and the edit's text,
    // unlike the failed CB_SELECTSTRING above, which kept them.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(Text(combo), "");
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, -1));
    EXPECT_TRUE(g_log.empty()) << g_log[0]; // nothing the user did

    // The user: the subclass sees the list's change and the edit's before the parent is told.
    g_comboProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboSubclass)));
    SetFocus(edit);
    g_log.clear();
    // Nothing is selected at this point, so Down picks item 0. Its text becomes fully selected in
    // the edit, which is why the next typed character replaces "Times" instead of extending it.
    Press(VK_DOWN);
    EXPECT_EQ(Text(combo), "Times");
    EXPECT_EQ(Selection(edit), std::make_pair(0, 5));
    Type("x");
    EXPECT_EQ(Text(combo), "x");
    // Child 1000 is the list and 1001 the edit. The list's change reaches the combo box before
    // CBN_SELCHANGE (1) reaches the dialog; likewise EN_UPDATE and EN_CHANGE come before
    // CBN_EDITCHANGE (5).
    EXPECT_EQ(g_log, (std::vector<std::string>{"combo:1000/1", "dialog:303/1", "combo:1001/1024",
                                               "combo:1001/768", "dialog:303/5"}));

    // A list choice: selection ended with OK before the list closes; Enter belongs to the dropped list.
    g_log.clear();
    Press(VK_F4);
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    RECT r;
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r)));
    EXPECT_GT(r.bottom, r.top);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    // The codes sent to the dialog are CBN_DROPDOWN (7), CBN_SELCHANGE (1), CBN_SELENDOK (9) and
    // CBN_CLOSEUP (8). The missing "dialog:1/0" proves that Enter did not also press the default
    // button.
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:303/7", "combo:1000/1", "dialog:303/1",
                                               "dialog:303/9", "dialog:303/8"}));
    // Closed, Enter is the dialog's default button.
    g_log.clear();
    Press(VK_RETURN);
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:1/0"}));

    // Colours of the list and the edit are the parent's.
    g_log.clear();
    SendMessageA(combo, WM_CTLCOLORLISTBOX, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:ctlcolorlistbox"}));
    SetFocus(nullptr);
}

TEST_F(ControlsTest, SortedAndOwnerDrawnComboBoxes) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "GxOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "GxOwner", "", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    HWND sorted = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWN | CBS_SORT, 0, 0, 100, 100, owner,
                                  reinterpret_cast<HMENU>(7), nullptr, nullptr);
    for (const char* item : {"b", "A", "c"})
        SendMessageA(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    std::string order;
    for (int i = 0; i < 3; ++i) {
        char text[8];
        SendMessageA(sorted, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        order += text;
    }
    EXPECT_EQ(order, "Abc");

    // Without CBS_HASSTRINGS the lParam of CB_ADDSTRING is kept as the item's data, not read as a
    // text pointer. The plain numbers added below are therefore valid items, sorted by the owner's
    // WM_COMPAREITEM answers.
    HWND drawn = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, 0, 0,
                                 100, 100, owner, reinterpret_cast<HMENU>(8), nullptr, nullptr);
    EXPECT_EQ(GetDlgItem(drawn, 1001), nullptr);
    EXPECT_EQ(SendMessageA(drawn, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
    EXPECT_EQ(SendMessageA(drawn, CB_GETITEMHEIGHT, 0, 0), 15);
    g_log.clear();
    for (LPARAM value : {30, 10, 20})
        SendMessageA(drawn, CB_ADDSTRING, 0, value);
    EXPECT_EQ(SendMessageA(drawn, CB_GETITEMDATA, 0, 0), 10);
    EXPECT_EQ(SendMessageA(drawn, CB_GETITEMDATA, 2, 0), 30);
    EXPECT_EQ(g_log.front(), "compare:-1");
    // The 20 is again a value, not a pointer; in the sorted order 10, 20, 30 it is found at index
    // 1.
    EXPECT_EQ(SendMessageA(drawn, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 20), 1);
    g_log.clear();
    SendMessageA(drawn, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw:1/20/selected"}));
    SendMessageA(drawn, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 24);
    EXPECT_EQ(SendMessageA(drawn, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
    // Destroying the owner also destroys both combo boxes. It has to come first, because a class
    // cannot be unregistered while a window of it exists.
    DestroyWindow(owner);
    UnregisterClassA("GxOwner", nullptr);
}

TEST_F(ControlsTest, DialogKeyboardMovesTheFocusAndPressesButtons) {
    HWND first = Item(301), second = Item(302), combo = Item(303);
    SetWindowTextA(second, "text");
    SetFocus(first);
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), second);
    // Tabbing into an edit selects its whole text, here the four characters of "text".
    EXPECT_EQ(Selection(second), std::make_pair(0, 4));
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(combo, 1001)); // the combo box's edit
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(IDOK));
    Press(VK_TAB, gx::kShift);
    EXPECT_EQ(GetFocus(), GetDlgItem(combo, 1001));
    Press(VK_TAB, gx::kShift);
    EXPECT_EQ(GetFocus(), second);
    // From the second edit the four steps go to the combo box's edit, OK, one further tab stop and
    // then back to the first edit.
    for (int i = 0; i < 4; ++i)
        Press(VK_TAB);
    EXPECT_EQ(GetFocus(), first); // round again
    g_log.clear();
    Press(VK_ESCAPE);
    Press(VK_RETURN);
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:2/0", "dialog:1/0"}));

    // A control that answers DLGC_DEFPUSHBUTTON gets Enter as its own click; one that wants all keys
    // gets them all.
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclass)));
    g_dlgCode = DLGC_DEFPUSHBUTTON;
    g_log.clear();
    Press(VK_RETURN);
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:301/0"}));
    // With this bit the dialog must leave Enter, Tab and Escape to the control: they arrive as
    // characters 13, 9 and 27, the focus stays, and no command is logged.
    g_dlgCode = DLGC_WANTALLKEYS;
    g_log.clear();
    Press(VK_RETURN);
    Press(VK_TAB);
    Press(VK_ESCAPE);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(g_log, (std::vector<std::string>{"char:13", "char:9", "char:27"}));
    g_dlgCode = 0;
    SetFocus(nullptr);
}

TEST_F(ControlsTest, ModalRunAppliesTheDialogKeyboard) {
    // The responder acts on the modal dialog it is handed, not on the fixture's own. It only
    // queues the keys, so the modal loop itself must deliver them; the final "\r" presses the
    // default button and ends the run with IDOK.
    gx::SetDialogResponder([](HWND dialog, const std::string&) {
        SetFocus(GetDlgItem(dialog, 301));
        gx::TypeText("ok\r");
    });
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&DialogProc));
    g_log.clear();
    EXPECT_EQ(DialogBoxIndirectParamA(self, tmpl_, nullptr, DialogProc, 0), IDOK);
    EXPECT_EQ(g_log.back(), "dialog:1/0");
    gx::SetDialogResponder(nullptr);
}

// A window that logs its characters and posts itself a note on the first one.
LRESULT CALLBACK CharProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CHAR) {
        g_log.push_back(std::string(1, static_cast<char>(wp)));
        if (wp == 'a') PostMessageA(w, WM_USER, 0, 0);
    }
    if (m == WM_USER) g_log.push_back("posted");
    return DefWindowProcA(w, m, wp, lp);
}

TEST(TestInput, KeysBecomeCharactersAndComeAfterPostedMessages) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CharProc;
    wc.lpszClassName = "GxChars";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "GxChars", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetFocus(w);
    g_log.clear();
    gx::TypeText("ab:B-\x01");
    gx::PressKey('C', gx::kCtrl);
    gx::PressKey(VK_OEM_PERIOD);
    gx::PressKey('7', gx::kShift);
    gx::PressKey(VK_LEFT); // no character
    gx::PumpMessages();
    // The message posted while "a" is handled overtakes the "b" already waiting as input. Ctrl+C
    // gives character 3, Shift+7 gives "&", and the Left key adds nothing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "posted", "b", ":", "B", "-", "\x01", "\x03", ".", "&"}));
    // GetKeyState is negative while a key is down, so these checks show that the simulated
    // modifiers were released again.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // A key posted by hand goes through TranslateMessage with the state of the moment.
    MSG msg{w, WM_KEYDOWN, 'Q', 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&msg));
    msg.wParam = VK_F4;
    EXPECT_FALSE(TranslateMessage(&msg));
    SetFocus(nullptr);
    DestroyWindow(w);
    gx::PumpMessages();
    UnregisterClassA("GxChars", nullptr);

    for (int c = 0; c < 256; ++c) {
        // The letters and digits of the Western Windows code page. 0xD7 and 0xF7 are left out of
        // the accented range because they are the multiplication and division signs.
        const bool expected = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x83 || c == 0x8A || c == 0x8C ||
                              c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F || c == 0xAA ||
                              c == 0xB5 || c == 0xBA;
        EXPECT_EQ(IsCharAlphaNumericA(static_cast<CHAR>(c)) != 0, expected) << c;
    }
}

TEST(TextMetrics, DialogFaceSystemFontAndUnknownFaces) {
    // A null face measures whatever font the context already holds. A font made here is deselected
    // before it is deleted, as GDI requires. The check inside is an EXPECT because ASSERT macros
    // cannot be used in a function that returns a value.
    const auto metrics = [](HDC dc, const char* face, LONG height) {
        HFONT font = nullptr;
        HGDIOBJ previous = nullptr;
        if (face) {
            LOGFONTA lf{};
            lf.lfHeight = height;
            lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
            font = CreateFontIndirectA(&lf);
            previous = SelectObject(dc, font);
        }
        TEXTMETRICA tm{};
        EXPECT_TRUE(GetTextMetricsA(dc, &tm));
        if (font) {
            SelectObject(dc, previous);
            DeleteObject(font);
        }
        return tm;
    };
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // A negative height asks for the character height without internal leading: 11 plus the
    // leading of 2 gives the cell height 13, which is also ascent 11 plus descent 2.
    const TEXTMETRICA dialog = metrics(dc, "MS Sans Serif", -11);
    EXPECT_EQ(dialog.tmHeight, 13);
    EXPECT_EQ(dialog.tmAscent, 11);
    EXPECT_EQ(dialog.tmDescent, 2);
    EXPECT_EQ(dialog.tmInternalLeading, 2);
    EXPECT_EQ(dialog.tmExternalLeading, 0);
    EXPECT_EQ(dialog.tmAveCharWidth, 6);
    EXPECT_EQ(dialog.tmMaxCharWidth, 11);
    EXPECT_EQ(dialog.tmWeight, FW_NORMAL);

    LOGFONTA lf{};
    lf.lfHeight = -11;
    // The lower-case name checks that faces are matched without regard to case. The expected width
    // below adds up the letters of "Width" in order, 27 in total.
    lstrcpynA(lf.lfFaceName, "ms sans serif", LF_FACESIZE);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Width", 5, &size));
    EXPECT_EQ(size.cx, 10 + 2 + 6 + 3 + 6);
    EXPECT_EQ(size.cy, 13);
    SelectObject(dc, previous);
    DeleteObject(font);

    // Without a font: the system font (the default face at its default size).
    const TEXTMETRICA system = metrics(dc, nullptr, 0);
    EXPECT_EQ(system.tmHeight, 19);
    const TEXTMETRICA stock = [&] {
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        return tm;
    }();
    EXPECT_EQ(stock.tmHeight, system.tmHeight);
    // A face the model does not know takes the default face.
    const TEXTMETRICA shell = metrics(dc, "MS Shell Dlg", -11);
    const TEXTMETRICA sans = metrics(dc, "Sans", -11);
    EXPECT_EQ(shell.tmHeight, 13);
    EXPECT_EQ(shell.tmAveCharWidth, sans.tmAveCharWidth);
    EXPECT_NE(shell.tmAveCharWidth, dialog.tmAveCharWidth);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0); // made by CreateDCA: DeleteDC frees it
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(CreateDCA("PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST_F(ControlsTest, TheTemplatesFontGoesToEveryControl) {
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    // Compares handles, not metrics: the controls must hold the very font object the dialog
    // reports. The combo box must also hand it on to its inner edit, which is checked separately.
    for (int id : {301, 302, 303, 304, IDOK})
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Item(id), WM_GETFONT, 0, 0)), font) << id;
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(Item(303), 1001), WM_GETFONT, 0, 0)), font);
    HDC dc = GetDC(dialog_);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    // The dialog's font is only borrowed here, so it is deselected but not deleted.
    SelectObject(dc, previous);
    ReleaseDC(dialog_, dc);
}

} // namespace controls_test
