// gxhost palettes: the palette libraries of the module folder and its palette folder with their answers.
// gxhost palette NAME [--open FILE]... [--picture large|small FILE.png] [--save-as FILE] [--size WxH]
// [--kind K] [--command ID]... [--answer ok|cancel] [--type LINE]... [--menu PATH]... [--snapshot FILE.png]:
// a palette module loaded into the running host as the host loads palettes, its protocol's answers
// printed, its window made and shown, lines typed into the host's input field and menu paths chosen.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct AppStruct;
struct DrawingStruct;

namespace gxhost {

int Palettes(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Reads each file into a drawing the application announces (as a new one is), so that palettes follow it
// whatever reads it; each becomes the active drawing and shows in a view window of the main frame, as the
// host shows an opened file. False, with the reason on err, at the first file that cannot be read.
bool OpenAnnouncedDrawings(AppStruct* app, const std::vector<std::string>& files, std::ostream& err);
// Closes every drawing the application holds (each announced), in the order they were made.
void CloseOpenDrawings(AppStruct* app);
int Palette(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
