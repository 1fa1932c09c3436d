// Graphics holding a number that is no finite value (an infinity or a NaN that a file or an overflow
// brought in): the export skips them, and measures what it writes without them.
#pragma once

#include <coredb.h>

// What of the graphic's own values (its children's are their own) is not finite, in words ("a
// vertex", "its matrix" ...), or null when every number a writer takes from the graphic is finite.
const char* NonFiniteValueOf(GraphicStruct* graphic);

// The extents of a graphic as the host measures them (GraphicGetExactExtents through `matrix`),
// without the graphics that hold a value that is not finite and what lies below them. Non-zero when
// the extents are valid.
int GetFiniteExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix = nullptr);
