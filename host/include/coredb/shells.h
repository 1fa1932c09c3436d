// The shell a graphic record holds (the geometry library's G3Shell) and the DWG database a drawing
// record is tied to.
#pragma once

#include "coredb.h"

class G3Shell;
class OdRxObject;

extern "C" {

// The graphic's shell (borrowed), null when it holds none. A surface (kind 18) that holds none is
// given one made from its vertices and facets on the first request, held from then on.
GX_API G3Shell* GraphicRecShell(GraphicStruct* graphic);
// Gives the graphic a shell: a reference is added to it and the previous shell's released (null
// removes it). A surface takes the shell's vertices and facets, and follows the shell's edge
// visibility from then on.
GX_API void GraphicRecSetShell(GraphicStruct* graphic, G3Shell* shell);

// The DWG database (an OdDbDatabase) the drawing is tied to, borrowed; null when none. The tie holds
// a reference: setting another (or null) releases it, and so does disposing of the drawing.
GX_API OdRxObject* DrawingRecDwgDatabase(const DrawingStruct* drawing);
GX_API void DrawingRecSetDwgDatabase(DrawingStruct* drawing, OdRxObject* database);

} // extern "C"
