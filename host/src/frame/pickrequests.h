// The main window's colour and brush-style pickers ("WM_PICKCOLOR", "WM_PICKBRUSH").
#pragma once

#include <windows.h>

namespace hostframe {
// True when `message` is one of the pickers' messages; `answer` then holds the result.
bool PickMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
} // namespace hostframe
