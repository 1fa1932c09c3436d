// The main frame's answers to the tools palette (hostpalettetools.h).
#pragma once

#include <afxwin.h>
#include <coredb.h>
#include <hostcommands.h>

namespace hostframe {

// Answers the palette requests; false for any other message.
bool PaletteToolsMessage(AppStruct* app, HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
// The update of a command's user-interface item: enabled from the command, checked from its tool's
// status (bit 0).
void AnswerCommandUpdate(CCmdUI* ui, const HostCommandInfo& info);

} // namespace hostframe
