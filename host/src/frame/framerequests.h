// The main frame's answers to the palettes' menu, input-window and command questions, and its layout
// of the windows it docks (framerequests.cpp).
#pragma once

#include <coredb.h>
#include <windows.h>

namespace hostframe {

// "WM_SHOWLM", "WM_INPUT_FOCUS" (slot count, slots, registration), "WM_GET_COMMAND_IMAGE" and
// "WM_GET_COMMAND_STRING"; false for any other message (and for the input-focus requests the frame
// answers itself).
bool FrameRequestMessage(AppStruct* app, HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
// The dock column and the palette areas lay their windows out again.
void RecalcFrameLayout(HWND frame);

} // namespace hostframe
