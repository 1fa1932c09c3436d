// The host's application library: operations on graphics that go beyond the drawing database.
#pragma once

#include "coredb.h"

extern "C" {

// The fill of a graphic with a hatch brush as geometry: a new free plain graphic (kind 1) whose
// vertex list draws the hatch lines of every line family of the brush style, clipped to the
// graphic's closed outline (its vertex list, or its arc, closed), in the graphic's own coordinates
// with its matrix, drawn in the brush colour (the pen colour for HOST_COLOR_PEN) on its layer. Null
// for a graphic without a fill (brush style 0), with a solid or bitmap brush, or whose hatch draws
// nothing inside the outline. The caller disposes it.
GX_API GraphicStruct* BrushExplode(GraphicStruct* graphic, DrawingStruct* drawing);

// Makes an insert show another block of the blocks table, keeping its placement; non-zero on success
// (an insert graphic and an existing block).
GX_API int kvReplaceBlockInstanceEx(GraphicStruct* insert, TableStruct* blocks, TableEntry block);

} // extern "C"
