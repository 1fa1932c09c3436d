// gxhost dwgobj: the DWG object framework and the DWG modules, as the host's DWG provider starts them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

// gxhost dwgobj [--load MODULE]... classes | dump IN.dxf | copy IN.dxf OUT.dxf | draw [--size WxH] IN.dxf
// OUT.png, given the words after "dwgobj". The provider loads every .drx and .krx module of the module
// folder (or only the --load ones); classes lists the classes the modules registered; dump prints each
// record of a registered class with the groups its class writes; copy reads each such record through
// its class and saves the drawing (records of other classes, and records their class cannot read, as
// they were read); draw runs worldDraw on every entity of model space and paints the primitives,
// fitted as render fits a drawing, through the platform's GDI into a PNG file.
int DwgObj(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err);

// The usage lines of the command.
void PrintDwgObjUsage(std::ostream& out);

} // namespace gxhost
