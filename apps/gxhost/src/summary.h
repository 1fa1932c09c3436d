// A short description of a drawing for `gxhost info`.
#pragma once

#include "coredb.h"

#include <iosfwd>

namespace gxhost {

// Graphics of each space counted by kind, the layers, the blocks and the model-space extents (the
// box of what the graphics show under their matrices: vertices, arcs, blocks placed by inserts,
// solids' bodies and B-spline curves) when there is something to measure.
void PrintDrawingSummary(DrawingStruct* drawing, std::ostream& out);

} // namespace gxhost
