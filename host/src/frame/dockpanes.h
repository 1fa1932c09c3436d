// The main frame's dock column (dockpanes.cpp).
#pragma once

#include <windows.h>

namespace hostframe {

// Messages 4529 (dock a pane) and 4530 (remove one) sent to the frame window; false for any other
// message or a form of them the column does not take (the frame's window procedure then logs it).
bool DockPaneMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);

} // namespace hostframe
