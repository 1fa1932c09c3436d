// Layers and layer sets. A layer's table entry and its id are the same value. The layer notifications
// of the application library keep the layer table's (or the set table's) state before a change as
// an undo memento: undo and redo swap it with the live state, and put back the graphics a disposal
// moved to layer 1.
#include "currentlayer.h"
#include "layertables.h"
#include "mementos.h"
#include "records.h"
#include "undo.h"
#include "appapi/dbnotifications.h"

#include "coredb/layers.h"
#include "hostapp.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

LayerRec* LayerOf(DrawingStruct* d, TableEntry id) {
    return d ? hostdb::Payload<LayerRec>(d->layers, id) : nullptr;
}

// ---- the record of calls ----------------------------------------------------------------------

std::mutex g_layerCallLock;
bool g_recordLayerCalls = false;
std::vector<HostLayerCall> g_layerCalls;

void RecordLayerCall(const char* function, TableEntry layer, std::vector<double> values) {
    std::lock_guard<std::mutex> lock(g_layerCallLock);
    if (g_recordLayerCalls) g_layerCalls.push_back({function, layer, std::move(values)});
}

// One setter: the call recorded, then `set` on the layer's record when there is one.
template <class Set>
int SetLayerValue(const char* function, DrawingStruct* d, TableEntry layer, double value, Set set) {
    RecordLayerCall(function, layer, {value});
    LayerRec* l = LayerOf(d, layer);
    if (!l) return 0;
    const hostdb::TableEntryNotice notice(d->layers, hostdb::kNotifyTableEntryChanged, layer);
    set(*l);
    return 1;
}

// ---- table snapshots ----------------------------------------------------------------------------

// A copy of a layer or layer-set record; null for any other payload.
std::unique_ptr<EntryPayload> CopyPayload(const EntryPayload* p) {
    if (auto* l = dynamic_cast<const LayerRec*>(p)) return std::make_unique<LayerRec>(*l);
    if (auto* s = dynamic_cast<const LayerSetRec*>(p)) return std::make_unique<LayerSetRec>(*s);
    return nullptr;
}

// A table's entries as they stood: each with its walk place, id, name and a copy of its record.
struct TableSnapshot {
    struct Entry {
        uint64_t serial;
        LONG id;
        std::string name;
        std::unique_ptr<EntryPayload> payload;
    };
    std::vector<Entry> entries;

    static TableSnapshot Of(TableStruct* table) {
        TableSnapshot snap;
        for (const auto& [serial, e] : table->entries)
            snap.entries.push_back({serial, e.id, e.name, CopyPayload(e.payload.get())});
        return snap;
    }

    // Makes the table hold these entries again: entries made since go (their wrappers hear), entries
    // removed since come back at their walk places with their ids, and records get their values.
    void Restore(TableStruct* table) const {
        std::unordered_set<LONG> kept;
        for (const Entry& e : entries)
            kept.insert(e.id);
        std::vector<LONG> gone;
        for (const auto& [serial, e] : table->entries)
            if (!kept.count(e.id)) gone.push_back(e.id);
        for (LONG id : gone)
            hostdb::RemoveEntry(table, id);
        for (const Entry& e : entries) {
            TableEntryRec* live = hostdb::FindEntry(table, e.id);
            if (!live) {
                hostdb::AddEntry(table, e.name, CopyPayload(e.payload.get()), e.id, e.serial);
            } else if (auto* l = dynamic_cast<LayerRec*>(live->payload.get())) {
                if (auto* was = dynamic_cast<const LayerRec*>(e.payload.get())) *l = *was;
            } else if (auto* s = dynamic_cast<LayerSetRec*>(live->payload.get())) {
                if (auto* was = dynamic_cast<const LayerSetRec*>(e.payload.get())) *s = *was;
            }
        }
    }
};

// The state before a layer change, kept by the undo step: the layer table, the set table or both,
// and the graphics a disposal in the same action moved to layer 1 (by handle, with the layer they
// left).
class LayerMemento final : public hostdb::CountedMemento {
public:
    LayerMemento(DrawingStruct* d, bool layers, bool sets) : m_drawing(d) {
        if (layers) m_layers = std::make_unique<TableSnapshot>(TableSnapshot::Of(d->layers));
        if (sets) m_sets = std::make_unique<TableSnapshot>(TableSnapshot::Of(d->layerSets));
        Open()[d] = this;
    }
    ~LayerMemento() override {
        auto it = Open().find(m_drawing);
        if (it != Open().end() && it->second == this) Open().erase(it);
    }

    // The memento of the drawing's open action that keeps the layer table, or null.
    static LayerMemento* OpenFor(DrawingStruct* d) {
        auto it = Open().find(d);
        if (it == Open().end() || !it->second->m_layers) return nullptr;
        hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(d, false);
        if (!s || (s->notifyDepth == 0 && s->undoDepth == 0) || s->replaying) return nullptr;
        const size_t committed = s->steps.empty() ? 0 : s->steps.back().first + s->steps.back().count;
        for (size_t i = committed; i < s->entries.size(); ++i)
            if (s->entries[i].custom == it->second) return it->second;
        return nullptr;
    }

    void Moved(GraphicStruct* g, TableEntry from) { m_moved.push_back({HostHandleToI4(g), from}); }

    void Swap() override {
        Swap(m_layers, m_drawing->layers);
        Swap(m_sets, m_drawing->layerSets);
        // The kept state was the earlier one: undo puts the graphics back, redo moves them again.
        for (const auto& [handle, from] : m_moved) {
            auto* g = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
            if (g && g->layer == (m_before ? 1 : from)) GraphicSetLayer(g, m_before ? from : 1);
        }
        m_before = !m_before;
    }

private:
    static std::unordered_map<const DrawingStruct*, LayerMemento*>& Open() {
        static auto* open = new std::unordered_map<const DrawingStruct*, LayerMemento*>;
        return *open;
    }
    static void Swap(std::unique_ptr<TableSnapshot>& kept, TableStruct* table) {
        if (!kept || !table) return;
        auto now = std::make_unique<TableSnapshot>(TableSnapshot::Of(table));
        kept->Restore(table);
        kept = std::move(now);
    }

    DrawingStruct* m_drawing;
    std::unique_ptr<TableSnapshot> m_layers;
    std::unique_ptr<TableSnapshot> m_sets;
    std::vector<std::pair<INT32, TableEntry>> m_moved;
    bool m_before = true; // the kept tables are the state before the change
};

// Moves the graphics of a tree on layer `from` to layer 1 (deleted ones too: undo may bring them
// back), telling the open action's memento.
void MoveToLayerOne(GraphicStruct* root, TableEntry from, LayerMemento* memento) {
    for (GraphicStruct* g = root; g;) {
        if (g->layer == from) {
            if (memento) memento->Moved(g, from);
            GraphicSetLayer(g, 1);
        }
        if (g->first) {
            g = g->first;
            continue;
        }
        while (g && g != root && !g->next)
            g = g->parent;
        g = g && g != root ? g->next : nullptr;
    }
}

} // namespace

namespace hostdb {

int AnnounceLayerTables(DrawingStruct* d, bool layers, bool sets) {
    if (!d || !d->layers || !d->layerSets) return 0;
    hostdb::NotifyDrawingState* s = hostdb::NotifyStateOf(d, true);
    if (!s || s->replaying) return 0;
    UndoAnnounce(d, {.kind = UndoKind::Memento, .custom = new LayerMemento(d, layers, sets)});
    return 1;
}

} // namespace hostdb

std::vector<HostLayerCall> HostTakeLayerCalls() {
    std::lock_guard<std::mutex> lock(g_layerCallLock);
    std::vector<HostLayerCall> out;
    out.swap(g_layerCalls);
    return out;
}

void HostRecordLayerCalls(bool on) {
    std::lock_guard<std::mutex> lock(g_layerCallLock);
    g_recordLayerCalls = on;
    g_layerCalls.clear();
}

void HostDrawingSetFlagBits(DrawingStruct* d, DWORD bits, bool on) {
    if (d) DrawingRecSetFlags(d, on ? DrawingRecFlags(d) | bits : DrawingRecFlags(d) & ~bits);
}

extern "C" {

TableEntry LayerGetID(DrawingStruct* d, const char* name) {
    if (!d || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(d->layers, name);
    return e ? e->id : 0;
}

int LayerGetName(DrawingStruct* d, TableEntry layer, char* buf, int size) {
    return TableEntryGetName(d ? d->layers : nullptr, layer, buf, size);
}

LONG LayerGetColor(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->colour : 0;
}

LONG LayerGetType(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->lineStyle : 0;
}

int LayerGetVisible(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->visible : 0;
}

WORD LayerGetOrder(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->order : 0;
}

double LayerGetWidth(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->width : 0.0;
}

int LayerGetReadOnly(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->readOnly : 0;
}

int LayerGetFrozen(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->frozen : 0;
}

int LayerGetBlueprintStyle(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = LayerOf(d, layer);
    return l ? l->blueprintStyle : -1;
}

int LayerSetColor(DrawingStruct* d, TableEntry layer, LONG colour) {
    return SetLayerValue("LayerSetColor", d, layer, colour, [&](LayerRec& l) { l.colour = colour; });
}

int LayerSetReadOnly(DrawingStruct* d, TableEntry layer, int readOnly) {
    return SetLayerValue("LayerSetReadOnly", d, layer, readOnly, [&](LayerRec& l) { l.readOnly = readOnly; });
}

int LayerSetFrozen(DrawingStruct* d, TableEntry layer, int frozen) {
    return SetLayerValue("LayerSetFrozen", d, layer, frozen, [&](LayerRec& l) { l.frozen = frozen; });
}

int LayerSetVisible(DrawingStruct* d, TableEntry layer, int visible, int) {
    return SetLayerValue("LayerSetVisible", d, layer, visible,
                         [&](LayerRec& l) { l.visible = visible ? 1 : 0; });
}

int LayerSetOrder(DrawingStruct* d, TableEntry layer, int order) {
    return SetLayerValue("LayerSetOrder", d, layer, order,
                         [&](LayerRec& l) { l.order = static_cast<WORD>(order); });
}

int LayerSetWidth(DrawingStruct* d, TableEntry layer, double width) {
    return SetLayerValue("LayerSetWidth", d, layer, width, [&](LayerRec& l) { l.width = width; });
}

int LayerSetType(DrawingStruct* d, TableEntry layer, LONG lineStyle) {
    return SetLayerValue("LayerSetType", d, layer, lineStyle, [&](LayerRec& l) { l.lineStyle = lineStyle; });
}

TableEntry DrawingGetCurrentLayer(DrawingStruct* d) {
    return hostdb::CurrentLayerOf(d);
}

int LayerDispose(DrawingStruct* d, TableEntry layer) {
    RecordLayerCall("LayerDispose", layer, {});
    if (!d || layer == 1 || !LayerOf(d, layer)) return 0;
    const hostdb::TableEntryNotice notice(d->layers, hostdb::kNotifyTableEntryDeleted, layer);
    if (hostdb::UndoRecordingEdits(d) && !LayerMemento::OpenFor(d)) hostdb::AnnounceLayerTables(d, true, true);
    LayerMemento* memento = LayerMemento::OpenFor(d);
    for (GraphicStruct* root : {d->modelRoot, d->graphicList})
        MoveToLayerOne(root, layer, memento);
    for (const PrintSpaceRec& space : d->printSpaces)
        MoveToLayerOne(space.root, layer, memento);
    if (d->blocks)
        for (const auto& [serial, e] : d->blocks->entries)
            if (auto* block = dynamic_cast<BlockRec*>(e.payload.get()))
                MoveToLayerOne(block->root, layer, memento);
    for (GraphicStruct* g : d->attached)
        MoveToLayerOne(g, layer, memento);
    hostdb::LayerLeavesSets(d, layer);
    char name[260] = "";
    if (LayerGetName(d, layer, name, sizeof name) > 0) hostdb::CurrentLayerRenamed(d, name, nullptr);
    hostdb::RemoveEntry(d->layers, layer); // the wrapper hears first
    return 1;
}

TableEntry LayerNew(DrawingStruct* d, const char* name, int visible, int frozen, int readOnly, LONG colour,
                    LONG lineStyle, int order, double width, int, int blueprintStyle) {
    if (!d || !name || !*name) {
        hostdb::SetResult(false);
        return 0;
    }
    hostdb::SetResult(true);
    TableEntry id = LayerGetID(d, name);
    if (!id) {
        if (hostdb::UndoRecordingEdits(d) && !LayerMemento::OpenFor(d)) hostdb::AnnounceLayerTables(d, true, false);
        auto rec = std::make_unique<LayerRec>();
        hostdb::SetLayerFields(*rec, visible, frozen, readOnly, colour, lineStyle, order, width, blueprintStyle);
        id = hostdb::AddEntry(d->layers, name, std::move(rec)).id;
        hostdb::AnnounceEntryAdded(d->layers, id);
    }
    RecordLayerCall("LayerNew", id,
                    {double(visible), double(frozen), double(readOnly), double(colour), double(lineStyle),
                     double(order), width, double(blueprintStyle)});
    return id;
}

TableEntry LayerSetNew(DrawingStruct* d, const char* name, const LONG* layers) {
    if (!d || !name) {
        hostdb::SetResult(false);
        return 0;
    }
    auto rec = std::make_unique<LayerSetRec>();
    for (const LONG* p = layers; p && *p; ++p)
        rec->layers.push_back(*p);
    rec->layers.push_back(0);
    hostdb::SetResult(true);
    const TableEntry id = hostdb::AddEntry(d->layerSets, name, std::move(rec)).id;
    hostdb::AnnounceEntryAdded(d->layerSets, id);
    return id;
}

} // extern "C"
