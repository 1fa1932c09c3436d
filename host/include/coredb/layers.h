// A drawing's layers beyond their creation and getters (coredb.h): the setters of a layer's display
// settings, its frozen and read-only words, its blueprint style, the disposal of a layer, the
// drawing-record bits that block deletes and the drawing's current brush-style variable.
#pragma once

#include "coredb.h"

// The drawing variable holding the current brush style's name (a string, unset in a new drawing).
enum : int { DRAWING_VAR_BRUSH_STYLE = 20672 };

// Bits of the drawing's flag word (DrawingRecFlags) while which no table entry may be deleted
// through automation: the drawing is being worked on through a paper-space viewport (0x8) or its
// current root is held (DRAWING_FLAG_NO_ROOT_UPDATE, DRAWING_FLAG_NO_ROOT_UPDATE2).
enum : DWORD { DRAWING_FLAGS_NO_DELETE = 0x8 | 0x10 | 0x20 };

extern "C" {

// ---- layer settings -----------------------------------------------------------------------------
// Getters on an unknown layer answer 0 (the blueprint style -1). Setters answer non-zero when the
// layer exists; they store the value as given (the order as 16 bits).
GX_API int LayerGetReadOnly(DrawingStruct* drawing, TableEntry layer);
GX_API int LayerGetFrozen(DrawingStruct* drawing, TableEntry layer);
GX_API int LayerGetBlueprintStyle(DrawingStruct* drawing, TableEntry layer);
GX_API int LayerSetColor(DrawingStruct* drawing, TableEntry layer, LONG colour);
GX_API int LayerSetReadOnly(DrawingStruct* drawing, TableEntry layer, int readOnly);
GX_API int LayerSetFrozen(DrawingStruct* drawing, TableEntry layer, int frozen);
GX_API int LayerSetVisible(DrawingStruct* drawing, TableEntry layer, int visible, int reserved = 0);
GX_API int LayerSetOrder(DrawingStruct* drawing, TableEntry layer, int order);
GX_API int LayerSetWidth(DrawingStruct* drawing, TableEntry layer, double width);
GX_API int LayerSetType(DrawingStruct* drawing, TableEntry layer, LONG lineStyle); // line-style id

// Removes a layer from the drawing: every graphic on it (at any depth, in the model and paper trees
// and the blocks) moves to layer 1, and the layer leaves every layer set. The layer's wrapper hears
// first (SetObject(null)). Layer 1 is never disposed. Non-zero when the layer was removed.
GX_API int LayerDispose(DrawingStruct* drawing, TableEntry layer);

// The drawing's current layer, which new graphics take: the layer its "$CLAYER" variable names (its
// own value, else the application's), else, and when that name no longer names a layer (renamed
// layers carry the variable along; a disposed one gives it layer 1's name), layer 1; 0 without a
// drawing.
GX_API TableEntry DrawingGetCurrentLayer(DrawingStruct* drawing);

} // extern "C"
