// Win32 scalar types with their Windows widths, handle types and the common macros.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
// Supplies both the C linkage and the HRESULT return type, so a declaration using it writes just
// the function name and parameters after it.
#define STDAPI extern "C" HRESULT
#define STDMETHODCALLTYPE
#define FAR
#define NEAR
#define CONST const
#define IN
#define OUT
#define OPTIONAL

// Symbols a module exports through its protocol (unmangled, visible from the shared library).
#define GX_EXPORT extern "C" __attribute__((visibility("default")))
// Symbols of the shared stand-in libraries.
#define GX_API __attribute__((visibility("default")))

// An integer, not a C++ bool: a nonzero value means true, so test it against zero and don't
// compare it with TRUE.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
// Built on a fixed-width type because unsigned long is 64 bits wide on LP64 systems.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef char CHAR;
typedef unsigned char UCHAR;
// char16_t keeps UTF-16 units at 2 bytes where wchar_t has 4; matching literals are written u"..."
// and not L"...".
typedef char16_t WCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef UINT* PUINT;
typedef INT* LPINT;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef CHAR TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
// Pointer-sized, like LPARAM and LRESULT, so a message can carry a pointer or handle without
// cutting it.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed on purpose: the top bit marks failure, which lets SUCCEEDED and FAILED test just the
// sign.
typedef int32_t HRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef WORD LANGID;
typedef DWORD LCID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260

// Handles are 32-bit values issued by the platform's handle table (see gxwin.h), so that they
// survive a trip through a 32-bit integer slot. A null handle is 0.
#define GX_DECLARE_HANDLE(name)                                                                              \
    struct name##__ {                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    typedef struct name##__* name
// Each use creates its own struct pointer type, so passing an HDC where an HWND is expected fails
// to compile.
GX_DECLARE_HANDLE(HWND);
GX_DECLARE_HANDLE(HINSTANCE);
GX_DECLARE_HANDLE(HRSRC);
GX_DECLARE_HANDLE(HDC);
GX_DECLARE_HANDLE(HMENU);
GX_DECLARE_HANDLE(HICON);
GX_DECLARE_HANDLE(HBITMAP);
GX_DECLARE_HANDLE(HBRUSH);
GX_DECLARE_HANDLE(HPEN);
GX_DECLARE_HANDLE(HFONT);
GX_DECLARE_HANDLE(HPALETTE);
GX_DECLARE_HANDLE(HRGN);
GX_DECLARE_HANDLE(HKEY);
GX_DECLARE_HANDLE(HACCEL);
GX_DECLARE_HANDLE(HHOOK);
GX_DECLARE_HANDLE(HMETAFILE);
typedef HINSTANCE HMODULE;
// The same type as HICON, so the compiler cannot catch a cursor passed as an icon.
typedef HICON HCURSOR;
typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// In C++ the empty list means no parameters; cast to the real signature before calling.
typedef int (*FARPROC)();

#define MAKEWORD(a, b)                                                                                       \
    ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The first argument is the low word: MAKELONG(6, 13) is 0x000D0006. The result is signed, so a
// high word from 0x8000 up makes it negative; MAKEWPARAM and MAKELPARAM go through DWORD to stop
// that sign filling the upper 64-bit half.
#define MAKELONG(a, b)                                                                                       \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// The result is unsigned: a wheel turn of -120 reads as 0xFF88 (65416) until cast to short, as
// GET_WHEEL_DELTA_WPARAM does.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// The id travels as the pointer value itself, below 0x10000, so check IS_INTRESOURCE before
// reading a name as text.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define S_OK ((HRESULT)0)
// Also passes SUCCEEDED, so a comparison with S_OK is a stricter test.
#define S_FALSE ((HRESULT)1)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
#define FACILITY_ITF 4
// The code is not masked, so it must fit in 16 bits or it spills into the facility.
#define MAKE_HRESULT(severity, facility, code)                                                              \
    ((HRESULT)(((unsigned long)(severity) << 31) | ((unsigned long)(facility) << 16) | ((unsigned long)(code))))
// The mask strips the sign bits the shift brings down: 0x80070005 gives 7.
#define HRESULT_FACILITY(hr) ((((HRESULT)(hr)) >> 16) & 0x1fff)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_HANDLE ((HRESULT)0x80070006L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)

typedef struct tagRECT {
    // Right and bottom lie just outside, so the width is right - left.
    LONG left, top, right, bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagPOINT {
    LONG x, y;
} POINT, *LPPOINT;
typedef struct tagSIZE {
    LONG cx, cy;
} SIZE, *LPSIZE;

// Stops the build if a width drifts, which would shift the fields of records such as DLGTEMPLATE
// that are laid over resource bytes.
static_assert(sizeof(BOOL) == 4 && sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(WCHAR) == 2);
