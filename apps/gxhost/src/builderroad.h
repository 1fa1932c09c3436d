// gxhost palettes, the palette builder's road: the host creates the builder add-in
// "KvTool.Palettes.1" as it creates add-in tools, prints its commands and the files its scan did not
// take, runs a command (docking the palette's pane in the frame) and saves the docked panes and the
// button strips.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

struct BuilderOptions {
    std::string plugins;  // --plugins DIR: the plug-in folder whose Palettes folder the builder scans
    std::vector<std::string> runs; // --run NAME: the palette names (before "#", any case) to run
    std::string snapshot; // --snapshot DIR: the docked panes and buttons-16.png, buttons-24.png
    std::vector<std::string> opens; // --open FILE: drawings read before the builder starts
    bool Any() const { return !plugins.empty() || !runs.empty() || !snapshot.empty() || !opens.empty(); }
};

// False (the reason on err) for an option without its value or one the command does not know.
bool ParseBuilderOptions(const std::vector<std::string>& args, BuilderOptions& options, std::ostream& err);

// The road; without the builder registered it says so ("... is not registered: gxhost register
// PaletteBuilder") and fails only when an option asked for the road.
int PaletteBuilderRoad(const std::string& moduleDir, const BuilderOptions& options, std::ostream& out,
                       std::ostream& err);

} // namespace gxhost
