// A short description of a drawing for `gxhost info`.
#pragma once

#include "coredb.h"

#include <iosfwd>

namespace gxhost {

// Graphics of each space counted by kind, the layers, the blocks and the model-space extents (the
// box of every vertex under its graphics' matrices) when there are vertices.
void PrintDrawingSummary(DrawingStruct* drawing, std::ostream& out);

} // namespace gxhost
