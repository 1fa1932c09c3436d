// gxhost palette NAME [--open FILE]... [--picture large|small FILE.png] [--save-as FILE] [--size WxH]
// [--kind K] [--command ID]... [--answer ok|cancel] [--snapshot FILE.png]: a palette module loaded into
// the running host as the host loads palettes, its protocol's answers printed, its window made and shown.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

int Palette(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
