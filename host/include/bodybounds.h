// A box that holds the body of a solid graphic, quick to have where its exact box
// (GraphicAddBodyExtents) is not: a B-spline face's exact box takes a search over the face.
#pragma once

#include "modeler3d.h"

extern "C" {

// Grows `extents` by a box that holds the body of `graphic` carried through `matrix` (null: as it
// stands) and answers 1: the box of its faces' and edges' control points, the exact boxes of planes,
// quadrics and conics, and their tolerances; grown by a tenth of its largest side when a face or an
// edge is of another kind, which the modeller bounds by points along it. It holds the exact box and
// is often larger. Answers 0 and leaves `extents` as it was where GraphicAddBodyExtents would.
GX_API int GraphicAddBodyBounds(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix = nullptr);

} // extern "C"
