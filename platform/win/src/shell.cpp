// ShellExecuteA and WinExec: recorded, never run.
#include "shellapi.h"

#include <mutex>

namespace {

// Collects the calls to ShellExecuteA and WinExec in two separate logs, each with its own failure
// code that decides what later calls answer. One mutex guards all of it, and every access goes
// through S().
struct ShellState {
    std::mutex mutex;
    std::vector<gx::ShellExecuteRecord> log;
    int failure = 0;
    std::vector<gx::WinExecRecord> execLog;
    int execFailure = 0;
};

ShellState& S() {
    // Never deleted, so it remains usable while other static objects are being destroyed.
    static ShellState* state = new ShellState;
    return *state;
}

} // namespace

extern "C" HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                   INT showCommand) {
    gx::ShellExecuteRecord record;
    record.window = window;
    record.operation = operation ? operation : "";
    record.file = file ? file : "";
    record.parameters = parameters ? parameters : "";
    record.directory = directory ? directory : "";
    record.showCommand = showCommand;
    std::lock_guard lock(S().mutex);
    S().log.push_back(std::move(record));
    // A failure code of 0 means success, and success is any answer above 32. A set code stays in
    // force until it is changed.
    const int answer = S().failure ? S().failure : 42;
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(answer));
}

extern "C" UINT WinExec(LPCSTR commandLine, UINT showCommand) {
    std::lock_guard lock(S().mutex);
    S().execLog.push_back(gx::WinExecRecord{commandLine ? commandLine : "", showCommand});
    return static_cast<UINT>(S().execFailure ? S().execFailure : 42);
}

namespace gx {

std::vector<ShellExecuteRecord> ShellExecuteLog() {
    std::lock_guard lock(S().mutex);
    // The copy is made while the lock is still held, so the caller's vector is independent of
    // later calls.
    return S().log;
}

void ClearShellExecuteLog() {
    std::lock_guard lock(S().mutex);
    S().log.clear();
}

void SetShellExecuteFailure(int code) {
    std::lock_guard lock(S().mutex);
    S().failure = code;
}

std::vector<WinExecRecord> WinExecLog() {
    std::lock_guard lock(S().mutex);
    return S().execLog;
}

void ClearWinExecLog() {
    std::lock_guard lock(S().mutex);
    S().execLog.clear();
}

void SetWinExecFailure(int code) {
    std::lock_guard lock(S().mutex);
    S().execFailure = code;
}

} // namespace gx
