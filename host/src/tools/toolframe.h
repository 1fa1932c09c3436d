// What the rest of the host library calls of the tool runner: the main window's part of the tools'
// frame message, and the end of the tools of a drawing that closes.
#pragma once

#include <coredb.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace hosttools {

// Message 4525 to the main window; `fields` receives what the window's log keeps.
LRESULT FrameMessage(WPARAM wParam, LPARAM lParam, std::vector<INT32>& fields);
// A drawing closes: the tools attached to it end first (EDDDDragger with the delete flag 1).
void DrawingClosing(DrawingStruct* drawing);
// The view windows of a drawing that closes are destroyed.
void CloseViewWindows(DrawingStruct* drawing);

} // namespace hosttools

class HostToolLibrary;

namespace hosttools {

// The tool libraries loaded now, in load order (HostToolLibrary::Load adds, its end removes).
std::vector<HostToolLibrary*>& LoadedLibraries();
// The text of a string id of the built-in tools.
std::string BuiltInText(int id);
// The left mouse button going down (WM_LBUTTONDOWN) or up (WM_LBUTTONUP) at a point: each loaded
// library's ETNotifyTool hears of it, and each call is logged.
void NotifyMouseButton(UINT message, double x, double y, double z, const std::function<void(const std::string&)>& log);

} // namespace hosttools
