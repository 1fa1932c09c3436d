// The common dialogs' subset: the modeless find dialog (FindTextA). Its window is owned by the caller's
// window, and each request goes to that owner as the registered message FINDMSGSTRINGA with lParam
// the caller's FINDREPLACEA record, its text and flags brought up to date: FR_FINDNEXT for Find Next,
// FR_DIALOGTERM when the dialog closes (the window is destroyed right after). gx:: helpers (gxwin.h)
// drive an open dialog as a user does.
#pragma once

#include "wintypes.h"

extern "C" {

typedef UINT_PTR(CALLBACK* LPFRHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagFINDREPLACEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    DWORD Flags;
    LPSTR lpstrFindWhat;    // the search text, wFindWhatLen bytes with the terminating zero
    LPSTR lpstrReplaceWith; // not read
    WORD wFindWhatLen;
    WORD wReplaceWithLen;
    LPARAM lCustData;
    LPFRHOOKPROC lpfnHook; // not called
    LPCSTR lpTemplateName; // not read
} FINDREPLACEA, *LPFINDREPLACEA;

#define FINDMSGSTRINGA "commdlg_FindReplace"
#define FR_DOWN 0x00000001
#define FR_WHOLEWORD 0x00000002
#define FR_MATCHCASE 0x00000004
#define FR_FINDNEXT 0x00000008
#define FR_REPLACE 0x00000010
#define FR_REPLACEALL 0x00000020
#define FR_DIALOGTERM 0x00000040
#define FR_NOUPDOWN 0x00000400
#define FR_NOMATCHCASE 0x00000800
#define FR_NOWHOLEWORD 0x00001000
#define FR_HIDEUPDOWN 0x00004000
#define FR_HIDEMATCHCASE 0x00008000
#define FR_HIDEWHOLEWORD 0x00010000

// The find dialog's controls.
#define FIND_TEXT_ID 1152
#define FIND_WHOLEWORD_ID 1040
#define FIND_MATCHCASE_ID 1041
#define FIND_UP_ID 1056
#define FIND_DOWN_ID 1057

// Makes and shows the dialog: its box holds the record's text, its options the record's flags (the
// FR_HIDE... options are not shown). Null, with the last error set, for a record without an owner
// window or a text buffer.
GX_API HWND FindTextA(LPFINDREPLACEA findReplace);

} // extern "C"
