// The common dialogs' subset: the open and save dialogs (GetOpenFileNameA, GetSaveFileNameA) and the
// modeless find dialog (FindTextA).
//
// The open and save dialogs are modal: the file-dialog responder of gxwin.h answers them in place of a
// user. Without a responder a dialog is unanswered: it is logged as such, written to standard error
// and cancelled.
//
// The find dialog's window is owned by the caller's
// window, and each request goes to that owner as the registered message FINDMSGSTRINGA with lParam
// the caller's FINDREPLACEA record, its text and flags brought up to date: FR_FINDNEXT for Find Next,
// FR_DIALOGTERM when the dialog closes (the window is destroyed right after). gx:: helpers (gxwin.h)
// drive an open dialog as a user does.
#pragma once

#include "wintypes.h"

#include <cstddef>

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

// ---- open and save dialogs ---------------------------------------------------------------------
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
    DWORD lStructSize; // sizeof(OPENFILENAMEA) or OPENFILENAME_SIZE_VERSION_400A
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of description and pattern, each ended by a zero, the list by a second one
    LPSTR lpstrCustomFilter; // not read
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile; // in: the initial name; out: the chosen name (with OFN_ALLOWMULTISELECT and several
                     // files: the folder, then each name, each ended by a zero, and a second zero)
    DWORD nMaxFile;  // bytes of lpstrFile
    LPSTR lpstrFileTitle; // not written
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle; // null: the dialog's own caption
    DWORD Flags;
    WORD nFileOffset;    // set: where the file name starts in lpstrFile
    WORD nFileExtension; // set: where its extension starts (0 without one)
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook; // not called
    LPCSTR lpTemplateName;  // not read
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;

// The size of the record without its last three members, which older callers pass.
#define OPENFILENAME_SIZE_VERSION_400A offsetof(OPENFILENAMEA, pvReserved)

// The flags the dialog heeds: OFN_FILEMUSTEXIST (open) refuses a name that is no existing file with
// a message box ("NAME\nFile not found.\n..."); OFN_OVERWRITEPROMPT (save) asks about an existing
// file (MB_YESNO, "NAME already exists.\n..."; No refuses it). A refused name puts the question to
// the responder again, and the same name refused twice cancels the dialog. OFN_READONLY checks the
// read-only box, which keeps its state in Flags; OFN_HIDEREADONLY hides it and clears OFN_READONLY
// from the answer. The default extension (lpstrDefExt, with or without its dot) is appended to a
// chosen name without one.
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_EXPLORER 0x00080000

// CommDlgExtendedError's codes.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

// TRUE when the user chose a file (written into lpstrFile); FALSE when the dialog was cancelled
// (CommDlgExtendedError 0) or failed: a record of another size (CDERR_STRUCTSIZE), no file buffer
// (CDERR_INITIALIZATION), a chosen name that does not fit (FNERR_BUFFERTOOSMALL, the size needed in
// the buffer's first two bytes).
GX_API BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
GX_API BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
// The error of the last common dialog of the thread, 0 when it succeeded or was cancelled.
GX_API DWORD CommDlgExtendedError();

// Makes and shows the dialog: its box holds the record's text, its options the record's flags (the
// FR_HIDE... options are not shown). Null, with the last error set, for a record without an owner
// window or a text buffer.
GX_API HWND FindTextA(LPFINDREPLACEA findReplace);

// ---- the print dialog -----------------------------------------------------------------------------
typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPDA {
    DWORD lStructSize; // sizeof(PRINTDLGA)
    HWND hwndOwner;
    HGLOBAL hDevMode;  // in: null with PD_RETURNDEFAULT; out: a moveable block holding a DEVMODEA
    HGLOBAL hDevNames; // in: null with PD_RETURNDEFAULT; out: a moveable block holding a DEVNAMES
    HDC hDC;           // out with PD_RETURNDC or PD_RETURNIC
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook; // not called
    LPSETUPHOOKPROC lpfnSetupHook; // not called
    LPCSTR lpPrintTemplateName;    // not read
    LPCSTR lpSetupTemplateName;    // not read
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA;

// The driver, device and port of a printer: offsets, in characters from the record's start, of
// three zero-ended texts that follow it in the same block.
typedef struct tagDEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault; // DN_DEFAULTPRN: the default printer
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400

#define PDERR_RETDEFFAILURE 0x1009
#define PDERR_NODEFAULTPRN 0x1008

// With PD_RETURNDEFAULT: the default printer without a dialog. TRUE with new moveable blocks of its
// DEVMODEA and DEVNAMES (the caller frees them with GlobalFree) and, with PD_RETURNDC or
// PD_RETURNIC, a context of it that draws nothing (freed with DeleteDC). FALSE when there is no
// default printer (PDERR_NODEFAULTPRN), for a record of another size (CDERR_STRUCTSIZE) or with
// blocks given in (PDERR_RETDEFFAILURE). Without PD_RETURNDEFAULT the dialog has no one to answer
// it: FALSE, cancelled (CommDlgExtendedError 0).
GX_API BOOL PrintDlgA(LPPRINTDLGA printDlg);

} // extern "C"
