// What the graphic collections and sets tell the drawing's notify engine: removals and selections.
#include "grfsobj.h"

#include <appapi.h>

namespace gxauto {

void NotifyGraphicSelection(DrawingStruct*, GraphicStruct*) {}

void AnnounceRemoval(DrawingStruct* drawing, GraphicStruct*) {
    kvNotifyEngineStartNotifyRecord(drawing, nullptr, 0);
    kvNotifyEngineEndNotifyRecord(drawing);
}

} // namespace gxauto
