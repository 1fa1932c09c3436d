// The main frame's answer to message 4537: centre the active view on a point.
#pragma once

#include <coredb.h>

#include <windows.h>

namespace hostframe {
// True for message 4537; the request (wParam) is carried out on the application's active drawing's
// view and freed; `answer` is 1 when the view moved.
bool ViewCenterMessage(AppStruct* app, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
} // namespace hostframe
