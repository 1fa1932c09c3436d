// States of graphics tools test before they change or pick them.
#include <coredb.h>
#include <coredb/graphicstates.h>
#include <coredb/layers.h>
#include <coredb/layersets.h>
#include <coredb/views.h>

extern "C" {

// Both tests answer 1 or 0 from layer state; a graphic without a drawing or layer passes the first
// unless its own flag forbids editing.
int GraphicIsChangable(GraphicStruct* graphic) {
    if (!graphic || (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NOT_EDITABLE)) return 0;
    DrawingStruct* drawing = GraphicGetDrawing(graphic);
    const TableEntry layer = GraphicGetLayer(graphic);
    if (drawing && layer && (LayerGetFrozen(drawing, layer) || LayerGetReadOnly(drawing, layer))) return 0;
    return 1;
}

int ViewportShowsLayer(ViewportStruct* viewport, DrawingStruct* drawing, TableEntry layer) {
    if (!layer) return 1;
    if (!drawing) return 0;
    char name[256] = "";
    // The name is not used further; reading it only tests that the drawing has the layer.
    if (!LayerGetName(drawing, layer, name, sizeof name)) return 0;
    const LONG set = viewport ? ViewportRecLayerSetID(viewport) : 0;
    // Set 0, also used for a null viewport, restricts nothing.
    return set ? (IsLayerInLSet(LSTableGetHandle(drawing), set, layer) ? 1 : 0) : 1;
}

} // extern "C"
