// Named views made from a viewport (the drawing's table "_Views_"), their deletion and viewport
// copies, and the undo of both.
#include "mementos.h"

#include <coredb/picking.h>

#include <memory>

namespace namedviews {

ViewRec* ViewOf(DrawingStruct* d, TableEntry id) {
    return d ? hostdb::Payload<ViewRec>(d->views, id) : nullptr;
}

// One entry of a drawing's named-view table: whether it exists, its name and its viewport's
// settings.
class ViewSwap final : public hostdb::EntryMemento {
public:
    ViewSwap(DrawingStruct* d, TableEntry id) : EntryMemento(d->views, id) { Init(); }

private:
    std::unique_ptr<EntryPayload> Snapshot(const EntryPayload& live) override {
        auto copy = std::make_unique<ViewRec>();
        copy->viewport = std::make_unique<ViewportStruct>();
        copy->viewport->owned = true; // the table's when the entry is made again
        Restore(live, *copy);
        return copy;
    }
    void Restore(const EntryPayload& kept, EntryPayload& live) override {
        const auto* from = dynamic_cast<const ViewRec*>(&kept);
        if (auto* to = dynamic_cast<ViewRec*>(&live); from && to)
            hostdb::CopyViewportSettings(to->viewport.get(), from->viewport.get());
    }
};

void RecordView(DrawingStruct* d, TableEntry id) {
    if (hostdb::UndoRecordingEdits(d)) hostdb::UndoAnnounceMemento(d, new ViewSwap(d, id));
}

} // namespace namedviews

extern "C" {

TableEntry ViewNew(DrawingStruct* drawing, const char* name, ViewportStruct* viewport) {
    return NamedViewNew(drawing, name, viewport);
}

int NamedViewDelete(DrawingStruct* d, TableEntry id) {
    if (!namedviews::ViewOf(d, id)) return 0;
    namedviews::RecordView(d, id);
    return hostdb::RemoveEntry(d->views, id) ? 1 : 0;
}

ViewportStruct* NamedViewGetCopyOfViewport(DrawingStruct* d, TableEntry id) {
    const ViewRec* rec = namedviews::ViewOf(d, id);
    return rec ? ViewportCopy(rec->viewport.get()) : nullptr;
}

int NamedViewSetViewport(DrawingStruct* d, TableEntry id, const ViewportStruct* viewport) {
    ViewRec* rec = namedviews::ViewOf(d, id);
    if (!rec || !viewport) return 0;
    namedviews::RecordView(d, id);
    hostdb::CopyViewportSettings(rec->viewport.get(), viewport);
    return 1;
}

} // extern "C"
