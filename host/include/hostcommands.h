// The host's commands: every tool of the application's tool families is a command with an id, a
// menu path, a description and the host's own alias list. The host's built-in family holds its own
// commands; a command runs as the main frame's menu runs it (WM_COMMAND to the frame), and each run
// is told to the frame's events.
#pragma once

#include "coredb.h"

#include <windows.h>

#include <string>
#include <vector>

struct HostCommandInfo {
    LONG id = 0;
    LONG family = 0, tool = 0; // where it sits in the families
    std::string commandName;   // without "#"
    std::string menuPath, description, aliases;
    LONG enabled = 1;
    LONG checked = 0; // bit 0 of its tool's status (item 12)
    LONG plainCommand = 0; // 1: found by its menu path (FindCommandByPath); 0: a tool, found by name
};

// The id the host's edit-select command always has (outside the range of the allocator).
inline constexpr LONG kHostCommandEditSelect = 38075;

// Adds the host's built-in commands to the application (once; later calls answer the same base):
// from the first free ids of the allocator, in this order, "Draw|Line" and
// "Draw|Circle|CenterAndPoint" (tools), "View|Redraw", "Edit|Undo", "Edit|Redo", "File|Close",
// "Edit|Paste" (disabled) and "Tools|Sample" (with the alias list "smp,sample"); and, as a family of
// its own, "Edit|ACSelect" named "CMD_AC_EDIT_SELECT" at kHostCommandEditSelect, which only
// FindToolCommand finds. Answers the first id, 0 when the allocator has no room.
GX_API LONG HostAddBuiltInCommands(AppStruct* app);

// Every command of the application, in family order (its position is the index).
GX_API std::vector<HostCommandInfo> HostListCommands(AppStruct* app);
// The command of an id; false when there is none.
GX_API bool HostFindCommand(AppStruct* app, LONG id, HostCommandInfo* info);
// The command of a menu path (compared without case); false when there is none.
GX_API bool HostFindCommandByPath(AppStruct* app, const std::string& menuPath, HostCommandInfo* info);

// Runs a command as the frame does when its menu item is chosen: enabled commands only. The host's
// own actions: "Edit|Undo" and "Edit|Redo" take back or redo the active drawing's last step,
// "View|Redraw" repaints its views, "File|Close" closes it, a tool starts in the host's runner on the
// active drawing (HostToolRunner::StartCommand). Every run
// is logged as the frame event "run <id> <menu path>". False for an unknown or disabled command.
GX_API bool HostRunCommand(AppStruct* app, LONG id);
