// A drawing's state in its record: the flag word, the modification tick and the current root.
#pragma once

#include "coredb.h"

// Bits of a drawing's flag word (DrawingRecFlags).
enum : DWORD {
    DRAWING_FLAG_MODIFIED = 0x1, // changed since it was opened or saved
};

extern "C" {

// The flag word (DRAWING_FLAG_...), the modification tick (GetTickCount when it was last marked
// modified) and the current root: the root of the drawing's space (model space, else paper space).
GX_API DWORD DrawingRecFlags(const DrawingStruct* drawing);
GX_API void DrawingRecSetFlags(DrawingStruct* drawing, DWORD flags);
GX_API DWORD DrawingRecModTick(const DrawingStruct* drawing);
GX_API void DrawingRecSetModTick(DrawingStruct* drawing, DWORD tick);
GX_API GraphicStruct* DrawingRecCurrentRoot(const DrawingStruct* drawing);

} // extern "C"
