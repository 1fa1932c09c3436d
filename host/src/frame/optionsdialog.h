// The main frame's options dialog and its command menu (optionsdialog.cpp).
#pragma once

#include <coredb.h>
#include <hostframe.h>

#include <windows.h>

namespace hostframe {

// "WM_EXTERNAL_UI" requests 3 (the options dialog with the page of `pageProc`) and 4 (the command
// menu with its records), hostoptions.h; false for every other request.
bool OptionsRequest(AppStruct* app, HWND frame, HostAliasPageProc pageProc, WPARAM wParam, LPARAM lParam,
                    LRESULT& answer);

} // namespace hostframe
