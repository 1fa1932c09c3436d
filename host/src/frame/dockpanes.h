// The main frame's dock column (dockpanes.cpp).
#pragma once

#include <windows.h>

namespace hostframe {

// Messages 4529 (dock a pane) and 4530 (remove one) sent to the frame window; false for any other
// message or a form of them the column does not take (the frame's window procedure then logs it).
bool DockPaneMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);

// The panes of the frame's column take their windows' present sizes and are placed again.
void RelayDockColumn(HWND frame);

} // namespace hostframe
