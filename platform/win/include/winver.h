// Version resources: the VERSIONINFO block of a module file and the values inside it.
#pragma once

#include "wintypes.h"

#define VS_VERSION_INFO 1
#define RT_VERSION MAKEINTRESOURCEA(16)
#define VS_FFI_SIGNATURE 0xFEEF04BDL

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

extern "C" {
// The size of the buffer GetFileVersionInfoA needs for the file's version resource; 0 (with the
// reason in GetLastError) when the file cannot be read or holds none. *handle is set to 0.
GX_API DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
// Copies the version resource into data (at most `size` bytes); FALSE when it cannot.
GX_API BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// A value of a block GetFileVersionInfoA filled: "\" gives the VS_FIXEDFILEINFO, a path of keys
// ("\VarFileInfo\Translation", "\StringFileInfo\040904B0\ProductName", compared case-insensitively)
// gives a binary value (its size in bytes) or a text in the ANSI code page (its length in characters
// with the NUL). The value lives in the block.
GX_API BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
}
