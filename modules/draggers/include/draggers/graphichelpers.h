// Helpers over a graphic's vertices and children, and the flag variables the tools read.
#pragma once

#include <coredb.h>

// Adds copies of `vertex` at the end, or deletes vertices from the front, until the graphic has n.
// Non-zero when it then has n vertices.
int SetVertexCount(GraphicStruct* graphic, LONG n, const VertexStruct* vertex);
// Transforms every vertex of the graphic by the matrix (null: nothing changes).
void TransformVertices(GraphicStruct* graphic, const MatrixStruct* matrix);
// False for a graphic flagged 0x10000000; otherwise whether every vertex has |z| <= 1e-7.
BOOL IsFlatGraphic(GraphicStruct* graphic);
// The child group (kind 11) whose information string is `name`, else a new such group added as the
// graphic's last child; null for no graphic or name, or when it cannot be added.
GraphicStruct* FindOrAddNamedGroup(GraphicStruct* graphic, const char* name);
// Copies the "Gap" child groups of one double line to the end of another's children; answers how
// many were copied.
int CopyGaps(GraphicStruct* from, GraphicStruct* to);
// Whether the system is of the 9x family (version 4.0 or later).
BOOL IsWindows9x();
// Integer variable 20904 of the current application, and 20641 of a drawing, as flags (a missing
// variable reads as false).
BOOL GetAppFlag20904();
BOOL GetDrawingFlag20641(DrawingStruct* drawing);
void SetDrawingFlag20641(DrawingStruct* drawing, BOOL value);

// The cut line at the end of a double line ("KVW25DblLine") at its first or last vertex (the vertex
// itself, or one at its place): the group "Start" (or "End") is replaced by `cutData` (a graphic taken
// over, made such a group), or deleted when none is given; the end-cap property (base + 3 at the start,
// base + 4 at the end) takes `value`. Non-zero when done; 0 for another graphic or vertex. The flag is
// accepted as the host takes it.
int SetDoubleLineCut(GraphicStruct* doubleLine, const VertexStruct* vertex, GraphicStruct* cutData, LONG value,
                     int flag);
