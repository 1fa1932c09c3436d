// Named views made from a viewport (the drawing's table "_Views_"), their deletion and viewport
// copies, and the undo of both.
#include "mementos.h"

#include <coredb/picking.h>

#include <memory>
#include <string>

namespace namedviews {

ViewRec* ViewOf(DrawingStruct* d, TableEntry id) {
    return d ? hostdb::Payload<ViewRec>(d->views, id) : nullptr;
}

// One entry of a drawing's named-view table: whether it exists, its name and its viewport's
// settings.
class ViewSwap final : public hostdb::CountedMemento {
public:
    ViewSwap(DrawingStruct* d, TableEntry id) : m_table(hostdb::RefOf(d->views)), m_id(id) { Read(m_state); }
    void Swap() override {
        State current;
        Read(current);
        Write(m_state);
        m_state = std::move(current);
    }

private:
    struct State {
        bool present = false;
        std::string name;
        std::unique_ptr<ViewportStruct> viewport;
    };
    void Read(State& out) {
        out = State{};
        const TableEntryRec* e = hostdb::FindEntry(hostdb::Resolve(m_table), m_id);
        const auto* rec = e ? dynamic_cast<const ViewRec*>(e->payload.get()) : nullptr;
        if (!rec) return;
        out.present = true;
        out.name = e->name;
        out.viewport = std::make_unique<ViewportStruct>();
        hostdb::CopyViewportSettings(out.viewport.get(), rec->viewport.get());
    }
    void Write(const State& state) {
        TableStruct* table = hostdb::Resolve(m_table);
        if (!table) return;
        if (!state.present) {
            hostdb::RemoveEntry(table, m_id);
            return;
        }
        if (!hostdb::FindEntry(table, m_id)) {
            auto rec = std::make_unique<ViewRec>();
            rec->viewport = std::make_unique<ViewportStruct>();
            rec->viewport->owned = true;
            hostdb::AddEntry(table, state.name, std::move(rec), m_id);
        }
        if (TableEntrySetName(table, m_id, state.name.c_str()) != m_id) return;
        if (auto* rec = hostdb::Payload<ViewRec>(table, m_id))
            hostdb::CopyViewportSettings(rec->viewport.get(), state.viewport.get());
    }

    hostdb::TableRef m_table;
    TableEntry m_id;
    State m_state;
};

void RecordView(DrawingStruct* d, TableEntry id) {
    if (hostdb::UndoRecording(d)) hostdb::UndoAnnounceMemento(d, new ViewSwap(d, id));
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
