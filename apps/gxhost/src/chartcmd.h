// gxhost chart: the chart wizard module's export run on the active drawing, its pages played by a
// responder as a user plays them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

// gxhost chart [IN] [--csv FILE] [--title TEXT] [--vertical|--horizontal] [--standard|--tree]
// [--thickness thin|medium|thick] [--save-csv FILE] [--no-draw] [--snapshots DIR]
// [--render OUT.png [--size WxH]] [--save OUT]. Exit 0 when the wizard drew the chart, or saved it
// with --no-draw; 1 otherwise; 2 for a wrong command line, before any page.
int Chart(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
