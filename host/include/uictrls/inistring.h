// The controls library's settings store and its registered messages.
#pragma once

#include <windows.h>

// Settings: a value of a key of a section of a settings file (a path, or an in-memory string array
// named "pStringArray:%X"). Without a file (null or empty) the store is the host's settings file, the
// one AppGetINIFileName names for the current application, read and written through the
// private-profile functions.
//
// Copies the value into the buffer, cut to size - 1 bytes and always terminated (nothing is written
// for a null buffer or a size of 0). TRUE when the key was found; a missing key leaves an empty text.
GX_API BOOL LoadIniString(LPCSTR lpszSection, LPCSTR lpszKey, LPSTR lpszBuffer, int nSize, LPCSTR lpszFile = nullptr);
// Writes the text as the key's value; FALSE when the store could not be written (or an argument is
// null).
GX_API BOOL SaveIniString(LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszText, LPCSTR lpszFile = nullptr);

// Messages registered by name when the library is loaded (RegisterWindowMessageA):
// "WM_DRAWTHUMBNAIL": a list asks its thumbnail maker to draw an item (wParam the list item record,
// lParam the thumbnail record); "WM_GET_EXT_PROPINFO": a list asks its parent for the extended
// information bits of a property (wParam the property id, lParam the mask).
GX_API extern const UINT WM_DRAWTHUMBNAIL;
GX_API extern const UINT WM_GET_EXT_PROPINFO;
