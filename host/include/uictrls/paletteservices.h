// The controls library's services for palettes: the registered messages a palette sends to the host's
// main window, and the input box that asks the user for a text.
#pragma once

#include <afx.h>
#include <windows.h>

// Registered by name when the library is loaded (the main frame registers the same names):
// "WM_GET_TBAR_BUTTONS": wParam a toolbar name (ANSI), lParam a buffer of 32-bit words: capacity in
//   entries, entry count (set by the host), then two words per entry (a value of the host's, the
//   command id; 0 for a separator).
// "WM_GET_COMMAND_STRING": wParam a command id, lParam a buffer for its "prompt\ntooltip" text.
// "WM_GET_PPM": wParam the address of a settings-object pointer (IHostSettings*, hostsettings.h),
//   lParam 1; nonzero when the host handed one out.
// "WM_FILL_TOOLBAR_LISTBOX": wParam the address of a CListBox, lParam 6: the host adds its toolbar names.
GX_API extern const UINT WM_GET_TBAR_BUTTONS;
GX_API extern const UINT WM_GET_COMMAND_STRING;
GX_API extern const UINT WM_GET_PPM;
GX_API extern const UINT WM_FILL_TOOLBAR_LISTBOX;

// The input box: dialog 26033 of the resources current for the caller (AfxGetResourceHandle), its
// caption the prompt and its edit field 1002 holding the text. Confirmed with OK, the text takes the
// field's contents and the answer is nonzero; cancelled (or without the dialog) the text stays.
inline constexpr UINT kEditStringDialogId = 26033;
inline constexpr int kEditStringFieldId = 1002;
GX_API int DoEditString(LPCSTR prompt, CString& text);
