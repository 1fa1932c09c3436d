// The add-in road of `gxhost tool`: the add-in tools registered from the module folder (classes whose
// in-process server lies there and whose type library gives them GetToolInfo) are loaded as the host
// loads them, and the command of the wanted menu path runs in a drawing shown by the automation
// Application. While the tool listens to the application's events, the inputs become its events:
// --point X,Y a left click there, --button N a click of that button at the last point, --key Escape
// a Cancel, --option N entry N of its local menu, --move X,Y a pointer move there; --page ok or cancel
// answers the automatic property pages of regen methods. Prompts, local menus, message boxes and beeps are
// printed as they come; --dump prints the drawing afterwards as `gxhost info --dump` does.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace gxhost {

// -1 when no registered add-in tool has the command (the caller goes on with the host's own tools);
// else the exit code of the run.
int AddInTool(const std::string& moduleDir, const std::string& input, const std::string& wanted,
              const std::vector<std::pair<std::string, std::string>>& inputs, bool dump, std::ostream& out,
              std::ostream& err);

} // namespace gxhost
