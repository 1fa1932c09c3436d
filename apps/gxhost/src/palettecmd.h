// gxhost palette NAME [--open FILE]... [--picture large|small FILE.png] [--save-as FILE]: a palette
// module loaded into the running host as the host loads palettes, its protocol's answers printed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

int Palette(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
