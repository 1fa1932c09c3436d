// The main frame's answer to message 4522: run a tool by command name (runtoolrequests.cpp).
#pragma once

#include <windows.h>

namespace hostframe {
// True for message 4522; the request is kept for HostTakeRunToolRequests and freed, `answer` set.
bool RunToolMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
} // namespace hostframe
