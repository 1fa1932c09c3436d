// The settings store of the controls and the library's registered messages.
#include <uictrls/inistring.h>

#include <coredb.h>
#include <uictrls/persist.h>

#include <algorithm>
#include <cstring>

// Reads and writes single texts by section and key through the profile functions. Both directions
// take their file from StoreFile, so a null or empty file name means the settings file of the
// current application. The message numbers are assigned at run time by RegisterWindowMessageA, so
// they cannot serve as case labels.
const UINT WM_DRAWTHUMBNAIL = RegisterWindowMessageA("WM_DRAWTHUMBNAIL");
const UINT WM_GET_EXT_PROPINFO = RegisterWindowMessageA("WM_GET_EXT_PROPINFO");

namespace {

// The file of the store: the caller's, else the host's settings file.
CString StoreFile(LPCSTR lpszFile) {
    if (lpszFile && *lpszFile) return lpszFile;
    char path[4096] = "";
    AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
    return path;
}

} // namespace

BOOL LoadIniString(LPCSTR lpszSection, LPCSTR lpszKey, LPSTR lpszBuffer, int nSize, LPCSTR lpszFile) {
    if (lpszBuffer && nSize > 0) *lpszBuffer = '\0';
    if (!lpszSection || !lpszKey) return FALSE;
    CString value;
    if (!ProfileGetString(StoreFile(lpszFile), lpszSection, lpszKey, value)) return FALSE;
    if (lpszBuffer && nSize > 0) {
        // A value that is too long is cut and still counts as success: with nSize 4, "abcdef"
        // arrives as "abc".
        const size_t n = std::min(static_cast<size_t>(value.GetLength()), static_cast<size_t>(nSize) - 1);
        std::memcpy(lpszBuffer, static_cast<LPCSTR>(value), n);
        lpszBuffer[n] = '\0';
    }
    return TRUE;
}

BOOL SaveIniString(LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszText, LPCSTR lpszFile) {
    if (!lpszSection || !lpszKey || !lpszText) return FALSE;
    return ProfileWriteString(StoreFile(lpszFile), lpszSection, lpszKey, lpszText);
}
