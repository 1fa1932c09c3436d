// Graphic IDs within their drawing, the deleted state and the automation wrapper of a graphic.
#include "records.h"
#include "undo.h"

#include "hostcom.h"

namespace hostdb {

// Gives graphics their numeric IDs within a drawing and keeps both sides in step: id and idDrawing
// on the record, the graphicIds map on the drawing. GraphicGetID hands out an ID on demand and
// SetGraphicIdIn places a chosen one; each first drops the ID the graphic held before. Lookup by
// ID passes from a deleted record to a live copy. The deleted flag and the wrapper pointer are
// kept here as well.
void DropGraphicId(GraphicStruct* g) {
    if (!g->id) return;
    if (DrawingStruct* d = g->idDrawing; d && !DropSharedGraphicId(d, g)) {
        auto it = d->graphicIds.find(g->id);
        if (it != d->graphicIds.end() && it->second == g) d->graphicIds.erase(it);
    }
    g->id = 0;
    g->idDrawing = nullptr;
}

void DropDrawingIds(DrawingStruct* d) {
    for (auto& [id, g] : d->graphicIds) {
        g->id = 0;
        g->idDrawing = nullptr;
    }
    d->graphicIds.clear();
    for (auto& [id, copies] : d->graphicIdCopies)
        for (GraphicStruct* g : copies) {
            g->id = 0;
            g->idDrawing = nullptr;
        }
    d->graphicIdCopies.clear();
    DropDrawingVertexMap(d);
}

bool SetGraphicIdIn(GraphicStruct* graphic, DrawingStruct* d, LONG id) {
    if (!d || id < 1) return false;
    auto it = d->graphicIds.find(id);
    // An ID in use is not taken over: asking for the graphic's own ID succeeds, another's fails.
    // The test comes before the drop, so a refused graphic keeps its old ID.
    if (it != d->graphicIds.end()) return it->second == graphic;
    DropGraphicId(graphic);
    graphic->id = id;
    graphic->idDrawing = d;
    d->graphicIds.emplace(id, graphic);
    return true;
}

} // namespace hostdb

extern "C" {

LONG GraphicGetID(GraphicStruct* graphic) {
    if (!graphic) return 0;
    DrawingStruct* d = hostdb::DrawingOfGraphic(graphic);
    if (!d) return 0;
    if (graphic->id && graphic->idDrawing == d) return graphic->id;
    // Handed out on first request, so that building a drawing costs no ID work.
    hostdb::DropGraphicId(graphic);
    // Steps over IDs placed by SetGraphicIdIn: with the counter at 5 and 5 and 6 taken, the
    // graphic gets 7 and the counter ends at 8.
    while (d->graphicIds.count(d->nextGraphicId))
        ++d->nextGraphicId;
    graphic->id = d->nextGraphicId++;
    graphic->idDrawing = d;
    d->graphicIds.emplace(graphic->id, graphic);
    return graphic->id;
}

int GraphicSetID(GraphicStruct* graphic, LONG id) {
    if (!graphic || id < 1) return 0;
    return hostdb::SetGraphicIdIn(graphic, hostdb::DrawingOfGraphic(graphic), id) ? 1 : 0;
}

GraphicStruct* DrawingGetGraphicFromID(DrawingStruct* drawing, LONG id) {
    if (!drawing || !id) return nullptr;
    auto it = drawing->graphicIds.find(id);
    if (it == drawing->graphicIds.end()) return nullptr;
    // A deleted record may have been replaced by a copy carrying its ID.
    if (it->second->deleted) return hostdb::LiveGraphicCopy(drawing, id);
    return it->second;
}

void GraphicSetNormal(GraphicStruct* graphic, int normal) {
    if (!graphic || graphic->owned) return;
    const bool deleted = normal == 0;
    // Stops a repeated call from noting the same deletion for undo or notifying the wrapper twice.
    if (graphic->deleted == deleted) return;
    graphic->deleted = deleted;
    hostdb::TreeChanged();
    if (deleted) {
        hostdb::UndoNoteDeletion(graphic);
        if (IWrapperNotifySink* sink = graphic->wrapper) sink->Notify(16, 0);
    }
}

void GraphicSetWrapper(GraphicStruct* graphic, IWrapperNotifySink* sink) {
    if (graphic) graphic->wrapper = sink;
}

IWrapperNotifySink* GraphicGetWrapper(GraphicStruct* graphic) {
    return graphic ? graphic->wrapper : nullptr;
}

} // extern "C"
