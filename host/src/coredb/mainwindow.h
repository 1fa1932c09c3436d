// The application's main window procedure (mainwindow.cpp).
#pragma once

#include <windows.h>

namespace hostdb {

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace hostdb
