// gxhost palettes: the palette libraries of the module folder and its palette folder with their answers.
// gxhost palette NAME [--open FILE]... [--picture large|small FILE.png] [--save-as FILE] [--size WxH]
// [--kind K] [--command ID]... [--answer ok|cancel] [--type LINE]... [--menu PATH]... [--snapshot FILE.png]:
// a palette module loaded into the running host as the host loads palettes, its protocol's answers
// printed, its window made and shown, lines typed into the host's input field and menu paths chosen.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

int Palettes(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Palette(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
