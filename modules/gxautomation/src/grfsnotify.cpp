// What the graphic collections and sets tell the drawing's notify and undo engines: removals and
// selections.
#include "dbapiex.h"
#include "grfsobj.h"

#include <appapi.h>

namespace gxauto {

void NotifyGraphicSelection(DrawingStruct* drawing, GraphicStruct* graphic) {
    CDbnfGraphicVariant drawingArg(drawing);
    CDbnfGraphicVariant graphicArg(graphic);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_SELECTION_CHANGED, 1, 2,
                       static_cast<VARIANT*>(&drawingArg), static_cast<VARIANT*>(&graphicArg));
}

void AnnounceRemoval(DrawingStruct* drawing, GraphicStruct* graphic) {
    // Steps of the history that still hold the graphic would replay it into its old place.
    if (GraphicRecUndoCount(graphic) > 0)
        if (DrawingStruct* own = GraphicGetDrawing(graphic)) UndoEngineClear(own, GetUndoClearMode(own, graphic));
    CDbnfNotifyRecord record(drawing, nullptr, 0);
    kvNotifyEngineAddGraphicRemoveNotify(drawing, graphic, 0);
}

} // namespace gxauto
