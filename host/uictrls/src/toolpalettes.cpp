// The palette set: takes the palette panes out of the main frame's dock column.
#include "uictrls/toolpalettes.h"

#include <coredb.h>
#include <hostapp.h>
#include <hostframe.h>

namespace {
// Asks the host frame to remove its docked palette panes and notes each step as text.
// Construction, destruction and each removal append to one log shared by all instances, which
// HostTakeToolPalettesLog hands over and leaves empty.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
} // namespace

CToolPalettes::CToolPalettes() {
    Log().push_back("construct");
}

CToolPalettes::~CToolPalettes() {
    Log().push_back("destruct");
}

int CToolPalettes::RemoveAllDockWnd() {
    // Counts just the panes for which the frame answers the message with nonzero.
    int removed = 0;
    HWND frame = AppGetWindow(AppGetCurrentApp());
    for (const HostDockedPane& pane : HostDockedPanes(frame))
        if (pane.style == kToolPaletteDockStyle &&
            SendMessageA(frame, HOST_MSG_REMOVE_PANE, 1, static_cast<LPARAM>(pane.commandId)))
            ++removed;
    Log().push_back("RemoveAllDockWnd " + std::to_string(removed));
    return removed;
}

std::vector<std::string> HostTakeToolPalettesLog() {
    std::vector<std::string> out;
    out.swap(Log());
    return out;
}
