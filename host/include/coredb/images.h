// Image graphics (kind 15): a packed DIB placed between two corners.
#pragma once

#include "coredb.h"

extern "C" {

// The two corner vertices of an image, in order (borrowed); non-zero when the image has them.
GX_API int OleGraphicGetVertices(GraphicStruct* graphic, VertexStruct** corner1, VertexStruct** corner2);
// Names the application that serves the image graphic; non-zero for an image graphic.
GX_API int OleGraphicSetCallback(GraphicStruct* graphic, AppStruct* app);
// Copies the packed DIB held by the global memory handle `dib` (the caller keeps the handle) and
// places it between (x1, y1, 0) and (x2, y2, 0). Answers 0, changing nothing, for other kinds and for
// a block that is not a well-formed packed DIB.
GX_API int OleGraphicSetBitmap(GraphicStruct* graphic, HGLOBAL dib, double x1, double y1, double x2,
                               double y2);
// The stored packed DIB (borrowed) and its size; null when none.
GX_API const BYTE* OleGraphicGetBitmap(GraphicStruct* graphic, DWORD* size);

// A picture of a graphic: a new moveable global block (GlobalAlloc) holding a packed 24-bit DIB of
// `size` pixels, white, with the graphic drawn on it fitted to the size with its aspect kept (lines
// of vertex lists, arcs, texts' frames, children, inserts' blocks, each in its pen colour, black for
// colour codes); an image graphic gives its own picture scaled to the size. The block is stored in
// *out (when given) and answered; null for a null graphic, a graphic with nothing to draw (no valid
// extents) or a size that is not positive. The other values are accepted as the host takes them.
GX_API HGLOBAL GraphicMakeDIB(GraphicStruct* graphic, DrawingStruct* drawing, SIZE size, int reserved1,
                              int reserved2, HGLOBAL* out, int reserved3 = 0);

} // extern "C"
