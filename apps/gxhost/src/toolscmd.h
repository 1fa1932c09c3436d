// gxhost [--tools DIR]... tools: the tool libraries of the module folder and of each DIR, per tool its
// command id, names, texts, values and button bitmaps.
// gxhost [--tools DIR]... tool [IN] MENUPATH|NAME [--point X,Y[,Z]] [--drag X,Y[,Z]] [--option N]
//   [--field N=TEXT] [--lock N] [--key Enter|Escape]... [--save OUT]: one tool run through the host's
//   runner on IN (a new drawing without it), each protocol call printed with its answer and the prompt
//   after each input; OUT written through its translator. A registered add-in tool's command (found by
//   its menu path) runs on the add-in road (addintool.h), which also takes --button N and --dump.
//   --console loads the command console with its window once the tool runs, and prints the console's
//   history at the end (toolconsole.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

int Tools(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Tool(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
