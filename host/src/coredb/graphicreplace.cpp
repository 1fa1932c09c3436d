// A graphic replaced by an edited copy that keeps its ID: the records sharing an ID, their count,
// and the undo of the replacement that code 28 with five arguments announces.
#include "records.h"
#include "undo.h"

#include <algorithm>

namespace hostdb {

// Graphics of one drawing can share an ID: graphicIds names its holder, graphicIdCopies lists the
// others, oldest first. Sharing appends to that list, dropping takes a graphic out of either
// place, and the live lookup reads the list from its end. A replacement is announced to the undo
// as a deletion followed by an addition.
void ShareGraphicId(GraphicStruct* source, GraphicStruct* copy) {
    DrawingStruct* d = DrawingOfGraphic(source);
    if (!d || !copy || copy == source) return;
    const LONG id = GraphicGetID(source);
    if (!id) return;
    DropGraphicId(copy);
    copy->id = id;
    copy->idDrawing = d;
    d->graphicIdCopies[id].push_back(copy);
}

// With holder A and copies B, C, dropping A makes B the holder and leaves C listed; dropping C
// leaves A and B. False means that g is neither, and nothing has changed.
bool DropSharedGraphicId(DrawingStruct* d, GraphicStruct* g) {
    auto copies = d->graphicIdCopies.find(g->id);
    if (copies == d->graphicIdCopies.end()) return false;
    std::vector<GraphicStruct*>& list = copies->second;
    auto own = std::find(list.begin(), list.end(), g);
    if (own != list.end()) {
        list.erase(own);
    } else {
        auto holder = d->graphicIds.find(g->id);
        if (holder == d->graphicIds.end() || holder->second != g) return false;
        // The oldest copy holds the ID from now on.
        holder->second = list.front();
        list.erase(list.begin());
    }
    // An empty list must not stay, because the promotion above takes front() untested.
    if (list.empty()) d->graphicIdCopies.erase(copies);
    return true;
}

GraphicStruct* LiveGraphicCopy(const DrawingStruct* d, LONG id) {
    auto copies = d->graphicIdCopies.find(id);
    if (copies == d->graphicIdCopies.end()) return nullptr;
    for (auto it = copies->second.rbegin(); it != copies->second.rend(); ++it)
        if (!(*it)->deleted) return *it;
    return nullptr;
}

// Arguments 2 and 4 carry the copy and the old graphic as VT_UI4 handles; an argument missing or
// of another type gives null and ends the call.
void UndoNotifiedReplacement(int argc, VARIANT* const* args) {
    auto graphic = [&](int i) -> GraphicStruct* {
        if (i >= argc || !args || !args[i] || args[i]->vt != VT_UI4) return nullptr;
        return static_cast<GraphicStruct*>(I4ToHostHandle(INT32(args[i]->ulVal)));
    };
    GraphicStruct* copy = graphic(2);
    GraphicStruct* old = graphic(4);
    if (!copy || !old || copy == old || old->owned || copy->owned) return;
    DrawingStruct* d = GraphicGetDrawing(old);
    if (!d) return;
    // The deletion told with code 29 in the same action is there already.
    bool deleted = false;
    if (const NotifyDrawingState* s = NotifyStateOf(d, false)) {
        // Entries past the last step belong to the action still open: a last step with first 4 and
        // count 3 starts the search at 7.
        const size_t first = s->steps.empty() ? 0 : s->steps.back().first + s->steps.back().count;
        for (size_t k = first; k < s->entries.size() && !deleted; ++k)
            deleted = s->entries[k].kind == UndoKind::Delete && s->entries[k].graphic == old;
    }
    if (!deleted) UndoAnnounce(d, {.kind = UndoKind::Delete, .graphic = old});
    UndoAnnounce(d, {.kind = UndoKind::Add, .graphic = copy});
}

} // namespace hostdb

extern "C" {

// Deleted copies count too: a holder with two copies gives 3.
LONG DrawingMapGetGraphicCopiesCount(DrawingStruct* drawing, GraphicStruct* graphic) {
    if (!drawing || !graphic || hostdb::DrawingOfGraphic(graphic) != drawing) return 0;
    const LONG id = GraphicGetID(graphic);
    if (!id) return 0;
    auto copies = drawing->graphicIdCopies.find(id);
    const LONG held = drawing->graphicIds.count(id) ? 1 : 0;
    return held + (copies == drawing->graphicIdCopies.end() ? 0 : LONG(copies->second.size()));
}

} // extern "C"
