// The Win32 subset the modules call. Declarations only; the platform library implements them over
// Linux (dlopen for modules, real files for private profiles, compiled-in resources).
#pragma once

#include "wintypes.h"
#include <cstdarg>

extern "C" {

// ---- errors -------------------------------------------------------------------------------------
GX_API DWORD GetLastError();
GX_API void SetLastError(DWORD code);
#define ERROR_SUCCESS 0L
// Floating-point status word (the C runtime's): clears the exception flags of the calling thread and
// answers the word as it stood (_SW_INEXACT 0x1, _SW_UNDERFLOW 0x2, _SW_OVERFLOW 0x4, _SW_ZERODIVIDE
// 0x8, _SW_INVALID 0x10).
GX_API unsigned int _clearfp();
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NOT_LOCKED 158L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_KEY_DELETED 1018L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// ---- files --------------------------------------------------------------------------------------
// The temporary folder ($TMPDIR when set, else /tmp) with a trailing '/': the length written (without
// the terminator), or the size needed when `size` is too small; 0 on failure.
GX_API DWORD GetTempPathA(DWORD size, LPSTR buffer);
// The name "<folder>/<up to 3 characters of prefix><number in hex>.tmp" into `path` (MAX_PATH
// characters). With `unique` 0 a number is chosen so that the file is new, and the file is made
// empty; otherwise the name of `unique` is formed and nothing is made. Answers the number, 0 on
// failure.
GX_API UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR path);
GX_API BOOL DeleteFileA(LPCSTR path);
// The process's current folder (curdir.cpp): the length written (without the terminator), or the size
// needed when `size` is too small; 0 on failure. SetCurrentDirectoryA takes either separator.
GX_API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
GX_API BOOL SetCurrentDirectoryA(LPCSTR path);
// Files opened for writing: CreateFileA answers INVALID_HANDLE_VALUE and sets the error on failure
// (ERROR_FILE_EXISTS when CREATE_NEW meets an existing file). Sharing modes and attributes are taken
// as given and not enforced.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_NORMAL 0x80
#define ERROR_FILE_EXISTS 80L
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
GX_API HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                          DWORD flags, HANDLE templateFile);
GX_API BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* overlapped);
GX_API BOOL CloseHandle(HANDLE handle);

// ---- modules ------------------------------------------------------------------------------------
// LoadLibraryA maps module file names ("langpack.dll", "DgnTranslator.dll", "CustomEntities.drx" ...)
// case-insensitively to built libraries through the platform's module table (see gxwin.h), dlopens
// them and calls their DllMain. Loading a loaded module again counts a reference and gives the same HMODULE.
GX_API HMODULE LoadLibraryA(LPCSTR fileName);
// As a data file the module is loaded (a loaded one reused) without telling its DllMain.
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
GX_API HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
GX_API BOOL FreeLibrary(HMODULE module);
GX_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
GX_API HMODULE GetModuleHandleA(LPCSTR moduleName);
GX_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// The same path as UTF-16 (size in characters).
GX_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
// Modules are never told of threads here, so this only checks the handle.
GX_API BOOL DisableThreadLibraryCalls(HMODULE module);

// ---- resources ----------------------------------------------------------------------------------
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
GX_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
GX_API DWORD SizeofResource(HMODULE module, HRSRC resource);
GX_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
GX_API LPVOID LockResource(HGLOBAL resData);
GX_API BOOL FreeResource(HGLOBAL resData);
#define UnlockResource(h) (0)
GX_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
GX_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

// ---- registry -----------------------------------------------------------------------------------
// Four roots; HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\Software\Classes. Key and value names
// compare case-insensitively and keep their case; subkeys enumerate in case-insensitive name order,
// values in the order they were first set. A value keeps the exact bytes written (a REG_SZ set
// without its NUL reads back without it). The registry is kept in a text file (see gxwin.h).
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)
typedef HKEY* PHKEY;
typedef LONG* PLONG;
typedef DWORD REGSAM;
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
GX_API LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
GX_API LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
GX_API LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                            REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
GX_API LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
GX_API LONG RegCloseKey(HKEY key);
// With a null `data` and a `size`, answers the size the value needs; a buffer too small gives
// ERROR_MORE_DATA and the size needed.
GX_API LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// The default value of a subkey (of the key itself for a null or empty subkey) as a NUL-terminated
// text; an unset default value is the empty text.
GX_API LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, PLONG size);
GX_API LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Creates the subkey when needed and sets its default value to `data` (REG_SZ only).
GX_API LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
GX_API LONG RegDeleteValueA(HKEY key, LPCSTR name);
// Refuses a key that has subkeys (ERROR_ACCESS_DENIED).
GX_API LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
GX_API LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPSTR keyClass,
                          LPDWORD classChars, PFILETIME lastWrite);
GX_API LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameChars);
GX_API LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD size);
GX_API LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                             LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                             LPDWORD maxValueBytes, LPDWORD securityDescriptor, PFILETIME lastWrite);

// ---- private profiles (INI files) ---------------------------------------------------------------
// Real files, read and written with Windows' rules: section and key names compare case-insensitively,
// values lose surrounding blanks and one pair of matching quotes, a null section or key lists the
// section or key names (each NUL-terminated, then one more NUL). Writing keeps comments and the order
// of lines and replaces the file atomically; a null key deletes the section, a null value the key.
// A file name without a folder is taken relative to the current directory.
GX_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned,
                                      DWORD size, LPCSTR fileName);
GX_API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
GX_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
GX_API DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR returned, DWORD size, LPCSTR fileName);
GX_API DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR fileName);

// ---- strings ------------------------------------------------------------------------------------
GX_API int lstrcmpA(LPCSTR a, LPCSTR b);
GX_API int lstrcmpiA(LPCSTR a, LPCSTR b);
GX_API int lstrlenA(LPCSTR s);
GX_API LPSTR lstrcpyA(LPSTR dst, LPCSTR src);
GX_API LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max);
// wvsprintfA: Windows' own formatter. Writes at most 1024 characters including the NUL and returns
// the count without it. Flags '-', '0', '#', a width, a precision (digits for integers, characters
// for strings), sizes h, l, ll, I64 and conversions c C d i u x X s S p %. There is no floating point:
// a "%f", "%e", "%g", "%E" or "%G" conversion, like any conversion it does not know, is copied to the
// output as written and consumes no argument.
GX_API int wvsprintfA(LPSTR out, LPCSTR format, va_list args);
GX_API int wsprintfA(LPSTR out, LPCSTR format, ...);
// number * numerator / denominator through a 64-bit product, rounded half away from zero; -1 for a
// zero denominator or a result outside int.
GX_API int MulDiv(int number, int numerator, int denominator);
// Conversions between the ANSI page (Windows-1252) and UTF-16. CP_THREAD_ACP is the same page.
#define CP_ACP 0
#define CP_THREAD_ACP 3
// The system's ANSI code page: 1252, unless a test set another (gx::SetAnsiCodePage); conversions
// stay Windows-1252 whatever it answers.
GX_API UINT GetACP();
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
GX_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
GX_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                               LPCSTR defaultChar, LPBOOL usedDefault);
// True for the pages the two conversions above handle: 1252 and 65001 (CP_UTF8). Any other page
// fails there with ERROR_INVALID_PARAMETER.
GX_API BOOL IsValidCodePage(UINT codePage);

// ---- synchronisation ----------------------------------------------------------------------------
// A critical section is recursive, as on Windows: the thread that holds it may enter again and
// leaves it as often as it entered. Initialise before use, delete after the last use.
typedef struct _RTL_CRITICAL_SECTION {
    void* lock;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
GX_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
GX_API void EnterCriticalSection(LPCRITICAL_SECTION section);
GX_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
GX_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- global memory ------------------------------------------------------------------------------
// A moveable block is a handle from the handle table, locked to reach its bytes (a lock count is
// kept); a fixed block is, as on Windows, the pointer to its bytes itself. GlobalFree answers null on
// success and the block on failure.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
GX_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
GX_API LPVOID GlobalLock(HGLOBAL mem);
GX_API BOOL GlobalUnlock(HGLOBAL mem);
GX_API HGLOBAL GlobalFree(HGLOBAL mem);
GX_API SIZE_T GlobalSize(HGLOBAL mem);
GX_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);

// ---- version and locale -------------------------------------------------------------------------
// The system's version: an NT-family value (top bit clear; major version in the low byte, minor in
// the next, build number in the high word), unless a test set another (gx::SetVersion).
GX_API DWORD GetVersion();
// The user's locale: 0x0409 (en-US), unless a test overrode LOCALE_ILANGUAGE through
// gx::SetLocaleInfoOverride (the locale in hex, "0411").
GX_API LCID GetUserDefaultLCID();
// The user's UI language: the language of GetUserDefaultLCID (0x0409, en-US, unless a test set
// another locale).
GX_API LANGID GetUserDefaultUILanguage();
// The calling thread's UI language, which picks the language of string tables and resources: the
// one SetThreadUILanguage set, else the user's. SetThreadUILanguage(0) returns to the user's; it
// answers the language now in effect.
GX_API LANGID GetThreadUILanguage();
GX_API LANGID SetThreadUILanguage(LANGID language);

// ---- message boxes ------------------------------------------------------------------------------
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11
// Asks the installed responder (see gxwin.h); without one, the box is written to standard error
// and answered with its default button.
GX_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The same with wide texts, kept wide in the log (MessageBoxRecord's wide fields); the responder
// hears them as UTF-8.
GX_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The debugger's output: the text is kept for tests (gx::TakeDebugOutput) and written to standard
// error only while the environment variable GX_TRACE is 1. A null text is nothing.
GX_API void OutputDebugStringA(LPCSTR text);

// ---- folder search (findfile.cpp) ----------------------------------------------------------------
// FindFirstFileA takes "<folder>\\<pattern>" (either separator; '*' and '?' in the last part only) and
// lists the matching names of the folder, "." and ".." included, in byte order of the names, so a
// folder lists the same on every run. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing
// matches, ERROR_PATH_NOT_FOUND when the folder cannot be read; FindNextFileA answers FALSE with
// ERROR_NO_MORE_FILES after the last name.
#define FILE_ATTRIBUTE_READONLY 0x01
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define ERROR_NO_MORE_FILES 18L
typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
GX_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
GX_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
GX_API BOOL FindClose(HANDLE find);
// The attributes of a file or folder (fileattributes.cpp): FILE_ATTRIBUTE_DIRECTORY for a folder,
// FILE_ATTRIBUTE_READONLY when it cannot be written, else FILE_ATTRIBUTE_NORMAL;
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when nothing is there.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
GX_API DWORD GetFileAttributesA(LPCSTR path);

// ---- named events of this process (events.cpp) ----------------------------------------------------
// Events live in the process: a name finds the same event while a handle to it is open (CreateEventA
// of an existing name answers it with ERROR_ALREADY_EXISTS; OpenEventA of an unknown one answers null
// with ERROR_FILE_NOT_FOUND). WaitForSingleObject answers WAIT_OBJECT_0 when the event is signalled
// (an auto-reset one is reset by it), else waits up to the time-out and answers WAIT_TIMEOUT.
// CloseHandle closes event handles too.
#define EVENT_ALL_ACCESS 0x1F0003u
#define EVENT_MODIFY_STATE 0x0002u
#define SYNCHRONIZE 0x00100000u
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define ERROR_ALREADY_EXISTS 183L
GX_API HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
GX_API HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
GX_API BOOL SetEvent(HANDLE event);
GX_API BOOL ResetEvent(HANDLE event);
GX_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

} // extern "C"

#include "wingdi.h"
#include "winuser.h"
#include "commdlg.h"
#include "winver.h"

extern "C" {
// The C run-time's full path of `relPath` (separators '\\' or '/'): a relative path is taken against
// the current directory, "." and ".." parts are resolved (".." at the root stays at the root), the
// result uses '/' and the file need not exist. Into absPath of maxLength bytes (a null absPath: a new
// block of malloc, freed with free); null when the result does not fit, the path is empty or null, or
// the current directory cannot be read.
GX_API char* _fullpath(char* absPath, const char* relPath, size_t maxLength);
} // extern "C"

// ---- programs started from a command line (shell.cpp) ----------------------------------------------
// WinExec starts nothing here: like ShellExecuteA it records the call (gx::WinExecLog in shellapi.h)
// and answers 42, or the code gx::SetWinExecFailure set (31 or less is a failure).
#ifndef SW_SHOWDEFAULT
#define SW_SHOWDEFAULT 10
#endif
extern "C" GX_API UINT WinExec(LPCSTR commandLine, UINT showCommand);
