// The application's main window procedure (mainwindow.cpp).
#pragma once

#include <windows.h>

struct AppStruct;
struct DrawingStruct;

namespace hostdb {

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Adds a message the main frame handled itself to the log MainWindowProc keeps.
void LogMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Gives the focus to the drawing's view window, else to its active viewport's window (a drawing shown
// in a window of its caller's making); false when it has neither.
bool FocusDrawingView(DrawingStruct* drawing);

} // namespace hostdb

namespace hostframe {
// Binds the main frame object to a new main window (the window's procedure stays behind it).
void AttachMainFrame(AppStruct* app, HWND window);
} // namespace hostframe
