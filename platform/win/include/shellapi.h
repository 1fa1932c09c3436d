// The shell's file operations: ShellExecuteA opens nothing here; each call is recorded for tests.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

extern "C" {
// Records the call and answers 42, a value above 32 as a success is; after
// gx::SetShellExecuteFailure(code) it answers that code (SE_ERR_* or another value of 32 or less).
GX_API HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                               INT showCommand);
}

#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

namespace gx {

struct ShellExecuteRecord {
    HWND window = nullptr;
    std::string operation; // empty for a null operation
    std::string file;
    std::string parameters;
    std::string directory;
    INT showCommand = 0;
};
// The calls of ShellExecuteA since the last clear, oldest first.
GX_API std::vector<ShellExecuteRecord> ShellExecuteLog();
GX_API void ClearShellExecuteLog();
// What ShellExecuteA answers from now on: 0 restores the success (42).
GX_API void SetShellExecuteFailure(int code);

// The calls of WinExec since the last clear, oldest first, and what it answers from now on (0
// restores the success, 42).
struct WinExecRecord {
    std::string commandLine; // empty for a null one
    UINT showCommand = 0;
};
GX_API std::vector<WinExecRecord> WinExecLog();
GX_API void ClearWinExecLog();
GX_API void SetWinExecFailure(int code);

} // namespace gx
