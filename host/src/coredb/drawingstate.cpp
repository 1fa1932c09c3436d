// A drawing's flag word, modification tick and current root.
#include "records.h"

extern "C" {

DWORD DrawingRecFlags(const DrawingStruct* d) {
    return d ? d->flags : 0;
}
void DrawingRecSetFlags(DrawingStruct* d, DWORD flags) {
    if (d) d->flags = flags;
}
DWORD DrawingRecModTick(const DrawingStruct* d) {
    return d ? d->modTick : 0;
}
void DrawingRecSetModTick(DrawingStruct* d, DWORD tick) {
    if (d) d->modTick = tick;
}
GraphicStruct* DrawingRecCurrentRoot(const DrawingStruct* d) {
    if (!d) return nullptr;
    return d->spaceMode ? d->modelRoot : d->paperRoot;
}

} // extern "C"
