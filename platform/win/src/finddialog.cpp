// The modeless find dialog of FindTextA: a dialog window with the search box, the options and the
// Find Next and Cancel buttons, telling its owner of each request with the registered message.
#include "window.h"

#include <cstring>

namespace {

// The record and the message of each open dialog, kept in the dialog's DWLP_USER.
struct FindDialog {
    // The caller's own record, not a copy: it and its text buffer must outlive the dialog, since
    // each request writes to them.
    LPFINDREPLACEA record;
    UINT message;
};

// Null until FindTextA has stored the state, so callers test the result before using it.
FindDialog* StateOf(HWND dialog) {
    return reinterpret_cast<FindDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Tells the owner, with the record brought up to date.
void Tell(HWND dialog, DWORD request) {
    FindDialog* state = StateOf(dialog);
    if (!state) return;
    LPFINDREPLACEA fr = state->record;
    // The copy is cut to fit wFindWhatLen, terminating zero included.
    GetWindowTextA(GetDlgItem(dialog, FIND_TEXT_ID), fr->lpstrFindWhat, fr->wFindWhatLen);
    // The old request and the options are dropped and set anew from the buttons; other bits, such
    // as the FR_HIDE ones, stay. With FR_DOWN | FR_HIDEUPDOWN and Down still checked, Find Next
    // yields FR_DOWN | FR_HIDEUPDOWN | FR_FINDNEXT.
    DWORD flags = fr->Flags & ~static_cast<DWORD>(FR_FINDNEXT | FR_DIALOGTERM | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD);
    if (Checked(dialog, FIND_DOWN_ID)) flags |= FR_DOWN;
    if (Checked(dialog, FIND_MATCHCASE_ID)) flags |= FR_MATCHCASE;
    if (Checked(dialog, FIND_WHOLEWORD_ID)) flags |= FR_WHOLEWORD;
    fr->Flags = flags | request;
    // Sent rather than posted: the owner has dealt with the request when this returns, so the
    // record must be complete by now.
    SendMessageA(fr->hwndOwner, state->message, 0, reinterpret_cast<LPARAM>(fr));
}

INT_PTR CALLBACK FindDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            // Find Next asks nothing while the box is empty.
            if (GetWindowTextLengthA(GetDlgItem(dialog, FIND_TEXT_ID)) > 0) Tell(dialog, FR_FINDNEXT);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // The owner is told first, because Tell needs the search box and the state, and both
            // go with the window.
            Tell(dialog, FR_DIALOGTERM);
            DestroyWindow(dialog);
            return TRUE;
        }
    }
    // The last message a window gets, so the state is freed however the dialog was closed.
    // Deleting null does no harm if the window goes before its state was set.
    if (message == WM_NCDESTROY) delete StateOf(dialog);
    return FALSE;
}

void PrepareFindDialog(gx::win::Window& w, void*) {
    w.dialog = true;
    w.dialogProc = FindDialogProc;
}

// The rectangle holds edges inside the dialog, turned here into a size: {75, 10, 250, 30} becomes
// 175 by 20 at (75, 10). For a child window the menu argument carries the control's id.
HWND Control(HWND dialog, const char* cls, const char* text, DWORD style, int id, RECT r) {
    return CreateWindowExA(0, cls, text, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

} // namespace

namespace gx {

// The text is copied into a string because a string_view need not end in a zero.
bool FindDialogSetText(HWND dialog, std::string_view text) {
    HWND box = StateOf(dialog) ? GetDlgItem(dialog, FIND_TEXT_ID) : nullptr;
    return box && SetWindowTextA(box, std::string(text).c_str());
}

bool FindDialogSetOptions(HWND dialog, bool matchCase, bool down) {
    if (!StateOf(dialog)) return false;
    CheckDlgButton(dialog, FIND_MATCHCASE_ID, matchCase ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, FIND_DOWN_ID, down ? BST_CHECKED : BST_UNCHECKED);
    // CheckDlgButton changes one button alone, unlike a click on an automatic radio button, so
    // both halves of the pair are set.
    CheckDlgButton(dialog, FIND_UP_ID, down ? BST_UNCHECKED : BST_CHECKED);
    return true;
}

// Goes through the button like a user's click, so an empty search box sends the owner nothing.
bool FindDialogFindNext(HWND dialog) {
    return StateOf(dialog) && ClickDlgItem(dialog, IDOK);
}

bool FindDialogClose(HWND dialog) {
    return StateOf(dialog) && ClickDlgItem(dialog, IDCANCEL);
}

} // namespace gx

extern "C" HWND FindTextA(LPFINDREPLACEA fr) {
    // The owner receives every request and the buffer every search text, so neither may be
    // missing.
    if (!fr || !IsWindow(fr->hwndOwner) || !fr->lpstrFindWhat || fr->wFindWhatLen == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Registering the same string gives the same number everywhere in the session, which is how
    // the owner recognises the message.
    const UINT message = RegisterWindowMessageA(FINDMSGSTRINGA);
    // Away from where the tests' dialogs lie, so that it covers none of them.
    const RECT rect{600, 400, 600 + 350, 400 + 110};
    HWND dialog = gx::win::Create(0, "#32770", "Find", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, rect,
                                  fr->hwndOwner, 0, fr->hInstance, nullptr, PrepareFindDialog, nullptr);
    if (!dialog) return nullptr;
    // Attached before the controls are made, so that their notifications find it. From here on
    // WM_NCDESTROY frees it.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(new FindDialog{fr, message}));
    if (HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A hidden control is still created, only without WS_VISIBLE. Its check state can thus be set
    // below and read by Tell, so FR_DOWN given with FR_HIDEUPDOWN comes back in each request.
    const auto hidden = [&](DWORD hide) { return (fr->Flags & hide) ? 0 : static_cast<DWORD>(WS_VISIBLE); };
    Control(dialog, "Static", "Fi&nd what:", WS_VISIBLE, -1, RECT{6, 12, 70, 28});
    HWND box = Control(dialog, "Edit", fr->lpstrFindWhat, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                       FIND_TEXT_ID, RECT{75, 10, 250, 30});
    Control(dialog, "Button", "Match &whole word only", BS_AUTOCHECKBOX | WS_TABSTOP | hidden(FR_HIDEWHOLEWORD),
            FIND_WHOLEWORD_ID, RECT{6, 40, 160, 56});
    Control(dialog, "Button", "Match &case", BS_AUTOCHECKBOX | WS_TABSTOP | hidden(FR_HIDEMATCHCASE),
            FIND_MATCHCASE_ID, RECT{6, 62, 160, 78});
    // WS_GROUP starts the radio group here, Down joins it by having none, and the WS_GROUP on Find
    // Next ends it.
    Control(dialog, "Button", "&Up", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | hidden(FR_HIDEUPDOWN), FIND_UP_ID,
            RECT{170, 50, 210, 66});
    Control(dialog, "Button", "&Down", BS_AUTORADIOBUTTON | hidden(FR_HIDEUPDOWN), FIND_DOWN_ID,
            RECT{215, 50, 265, 66});
    Control(dialog, "Button", "&Find Next", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, IDOK,
            RECT{270, 10, 340, 32});
    Control(dialog, "Button", "Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, IDCANCEL, RECT{270, 38, 340, 60});
    CheckDlgButton(dialog, FIND_WHOLEWORD_ID, (fr->Flags & FR_WHOLEWORD) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, FIND_MATCHCASE_ID, (fr->Flags & FR_MATCHCASE) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, FIND_DOWN_ID, (fr->Flags & FR_DOWN) ? BST_CHECKED : BST_UNCHECKED);
    // Without FR_DOWN the search goes up, so one of the two directions is checked from the start.
    CheckDlgButton(dialog, FIND_UP_ID, (fr->Flags & FR_DOWN) ? BST_UNCHECKED : BST_CHECKED);
    SetFocus(box);
    // Selects the whole text, so that typing replaces the previous search.
    SendMessageA(box, EM_SETSEL, 0, -1);
    return dialog;
}
