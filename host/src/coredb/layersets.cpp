// Layer sets: entries of a drawing's layer-set table whose data is a zero-terminated array of layer ids.
#include "coredb/layersets.h"

#include "records.h"
#include "appapi/dbnotifications.h"

#include <algorithm>

namespace {

// The set's record in a layer-set table, or null.
LayerSetRec* Set(TableStruct* table, TableEntry set) {
    if (!table || table->kind != TableKind::LayerSets) return nullptr;
    return hostdb::Payload<LayerSetRec>(table, set);
}

// The set's layers without the terminating 0 (its position in the array).
std::vector<LONG>::iterator End(LayerSetRec* rec) {
    return std::find(rec->layers.begin(), rec->layers.end(), 0);
}

bool Remove(LayerSetRec* rec, TableEntry layer) {
    const auto end = End(rec);
    const auto it = std::find(rec->layers.begin(), end, layer);
    if (it == end) return false;
    rec->layers.erase(it);
    return true;
}

} // namespace

namespace hostdb {

void LayerLeavesSets(DrawingStruct* d, LONG layer) {
    if (!d || !d->layerSets || !layer) return;
    for (auto& [serial, e] : d->layerSets->entries)
        if (auto* rec = dynamic_cast<LayerSetRec*>(e.payload.get())) Remove(rec, layer);
}

} // namespace hostdb

extern "C" {

TableEntry LSetNew(TableStruct* table, const char* name, int, int) {
    if (!table || table->kind != TableKind::LayerSets || !name || !*name || hostdb::FindEntryByName(table, name)) {
        hostdb::SetResult(false);
        return 0;
    }
    auto rec = std::make_unique<LayerSetRec>();
    rec->layers.push_back(0);
    // The lowest id no set has: the id of a deleted set is given again.
    LONG id = 1;
    while (table->serialOf.count(id)) ++id;
    hostdb::SetResult(true);
    hostdb::AddEntry(table, name, std::move(rec), id);
    hostdb::AnnounceEntryAdded(table, id);
    return id;
}

LONG LSetGetLayersCount(TableStruct* table, TableEntry set) {
    LayerSetRec* rec = Set(table, set);
    return rec ? LONG(End(rec) - rec->layers.begin()) : 0;
}

TableEntry LSetGetItem(TableStruct* table, TableEntry set, LONG index) {
    LayerSetRec* rec = Set(table, set);
    if (!rec || index < 0 || index >= LONG(End(rec) - rec->layers.begin())) return 0;
    return rec->layers[size_t(index)];
}

int LSetAddItem(TableStruct* table, TableEntry set, TableEntry layer) {
    LayerSetRec* rec = Set(table, set);
    DrawingStruct* d = table ? table->drawing : nullptr;
    if (!rec || !d || !layer || !hostdb::FindEntry(d->layers, layer)) return 0;
    const hostdb::TableEntryNotice notice(table, hostdb::kNotifyTableEntryChanged, set);
    const auto end = End(rec);
    if (std::find(rec->layers.begin(), end, layer) == end) rec->layers.insert(end, layer);
    return 1;
}

int LSetDeleteItem(TableStruct* table, TableEntry set, TableEntry layer, int) {
    LayerSetRec* rec = Set(table, set);
    if (!rec || !layer) return 0;
    const hostdb::TableEntryNotice notice(table, hostdb::kNotifyTableEntryChanged, set);
    return Remove(rec, layer) ? 1 : 0;
}

int LSetDelete(TableStruct* table, TableEntry set) {
    if (!Set(table, set)) return 0;
    const hostdb::TableEntryNotice notice(table, hostdb::kNotifyTableEntryDeleted, set);
    return hostdb::RemoveEntry(table, set) ? 1 : 0;
}

BOOL IsLayerInLSet(TableStruct* table, TableEntry set, TableEntry layer) {
    LayerSetRec* rec = Set(table, set);
    if (!rec || !layer) return FALSE;
    const auto end = End(rec);
    return std::find(rec->layers.begin(), end, layer) != end ? TRUE : FALSE;
}

} // extern "C"
