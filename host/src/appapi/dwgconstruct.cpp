// The graphic constructors of the application library: closing a polyline.
#include "coredb/records.h"
#include "appapi.h"

extern "C" {

// Closes a polyline in place: it adds the closed bit to the bits already set, marks the graphic
// and its extents dirty and answers the same graphic, not a new one.
HRESULT DwgGraphicClose(const DwgContext*, GraphicStruct* graphic, DwgResult* result) {
    if (!graphic || !result) return E_POINTER;
    result->graphic = nullptr;
    const BYTE kind = GraphicRecKind(graphic);
    AppStruct* app = GraphicGetApp(graphic);
    const LONG regen = GraphicRecRegenID(graphic);
    // A custom graphic must have regen id 0 or its application's base id, the current application
    // serving when it has none.
    const bool polyline = (kind == GRAPHIC_KIND_CUSTOM &&
                           (regen == 0 || regen == AppRecBaseRegenID(app ? app : AppGetCurrentApp()))) ||
                          (kind == GRAPHIC_KIND_PLAIN && GraphicVertexCount(graphic) > 0);
    if (!polyline) {
        result->message = "only a polyline can be closed";
        return E_INVALIDARG;
    }
    GraphicRecSetClosed(graphic, WORD(GraphicRecClosed(graphic) | GRAPHIC_CLOSED));
    GraphicSetDirty(graphic, 1);
    GraphicSetExtentsDirty(graphic, 1);
    result->graphic = graphic;
    return S_OK;
}

} // extern "C"
