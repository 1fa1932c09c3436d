// The add-in road of `gxhost tool`: the add-in tools registered from the module folder (classes whose
// in-process server lies there and whose type library gives them GetToolInfo) are loaded as the host
// loads them, and the command of the wanted menu path runs in a drawing shown by the automation
// Application. While the tool listens to the application's events, the inputs become its events:
// --point X,Y a left click there, --button N a click of that button at the last point, --key Escape
// a Cancel, --option N entry N of its local menu, --move X,Y a pointer move there; --page ok or cancel
// answers the automatic property pages of regen methods; --snapshot FILE.png saves the main frame where
// it stands among the inputs (also after the tool's end). An input after the tool's end is printed as
// not taken. Prompts, local menus, message boxes and beeps are printed as they come; OUT is written
// through its translator once the run ended; --dump prints the drawing afterwards as `gxhost info
// --dump` does. A run that leaves the drawing as it was (the tool refused or discarded its work, or
// the user ended it) fails, and OUT is not written.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace gxhost {

// -1 when no registered add-in tool has the command (the caller goes on with the host's own tools);
// else the exit code of the run.
int AddInTool(const std::string& moduleDir, const std::string& input, const std::string& wanted,
              const std::vector<std::pair<std::string, std::string>>& inputs, const std::string& save, bool dump,
              std::ostream& out, std::ostream& err);

// Lists the add-in tools registered from the module folder, each with its commands (id, menu path and
// host command name, caption, prompt), then the hint of AddInRegisterHint. Answers how many were loaded.
int ListAddInTools(const std::string& moduleDir, std::ostream& out);

// "add-in tools not registered: NAME... (gxhost register NAME registers them)" and a newline, for the
// modules of the folder whose type libraries hold an add-in tool class not registered from there;
// empty when there is none.
std::string AddInRegisterHint(const std::string& moduleDir);

} // namespace gxhost
