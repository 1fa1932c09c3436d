// States of graphics tools test before they change or pick them.
#pragma once

#include "coredb.h"

extern "C" {

// Whether the graphic may be changed: it is not flagged GRAPHIC_FLAG_NOT_EDITABLE and lies on no
// frozen or read-only layer (0 for null).
GX_API int GraphicIsChangable(GraphicStruct* graphic);
// Whether the viewport shows the drawing's layer: with a layer set (ViewportRecLayerSetID), whether
// the layer is in it; else every layer of the drawing shows. 0 for an unknown layer (layer 0: none,
// which shows).
GX_API int ViewportShowsLayer(ViewportStruct* viewport, DrawingStruct* drawing, TableEntry layer);

} // extern "C"
