// gxhost dwgobj fromhost | tohost: host surface graphics and DWG shell entities, both ways, through the
// protocol extensions the DWG modules attach.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace gxhost {

// gxhost dwgobj [--load MODULE]... fromhost IN OUT.dxf | tohost IN.dxf OUT, given the words after
// "dwgobj". fromhost reads IN through its translator and turns every surface graphic of model space
// into an entity through the extension that supports it, then saves the DXF; tohost loads the DXF and
// turns every entity whose class carries an extension into a host graphic, then writes OUT through its
// translator. The automation server is registered first, for the run only (the extensions make
// graphics through it).
int DwgObjConvert(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err);

} // namespace gxhost
