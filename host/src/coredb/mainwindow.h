// The application's main window procedure (mainwindow.cpp).
#pragma once

#include <windows.h>

struct AppStruct;

namespace hostdb {

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Adds a message the main frame handled itself to the log MainWindowProc keeps.
void LogMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace hostdb

namespace hostframe {
// Binds the main frame object to a new main window (the window's procedure stays behind it).
void AttachMainFrame(AppStruct* app, HWND window);
} // namespace hostframe
