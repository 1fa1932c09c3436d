// Layers and layer sets. A layer's table entry and its id are the same value.
#include "records.h"

namespace {

LayerRec* Layer(DrawingStruct* d, TableEntry id) {
    return d ? hostdb::Payload<LayerRec>(d->layers, id) : nullptr;
}

} // namespace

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
    LayerRec* l = Layer(d, layer);
    return l ? l->colour : 0;
}

LONG LayerGetType(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = Layer(d, layer);
    return l ? l->lineStyle : 0;
}

int LayerGetVisible(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = Layer(d, layer);
    return l ? l->visible : 0;
}

WORD LayerGetOrder(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = Layer(d, layer);
    return l ? l->order : 0;
}

double LayerGetWidth(DrawingStruct* d, TableEntry layer) {
    LayerRec* l = Layer(d, layer);
    return l ? l->width : 0.0;
}

TableEntry LayerNew(DrawingStruct* d, const char* name, int visible, int user1, int user2, LONG colour,
                    LONG lineStyle, int order, double width, int, int) {
    if (!d || !name || !*name) {
        hostdb::SetResult(false);
        return 0;
    }
    hostdb::SetResult(true);
    if (TableEntry existing = LayerGetID(d, name)) return existing;
    auto rec = std::make_unique<LayerRec>();
    rec->visible = visible ? 1 : 0;
    rec->user1 = user1;
    rec->user2 = user2;
    rec->colour = colour;
    rec->lineStyle = lineStyle;
    rec->order = static_cast<WORD>(order);
    rec->width = width;
    return hostdb::AddEntry(d->layers, name, std::move(rec)).id;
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
    return hostdb::AddEntry(d->layerSets, name, std::move(rec)).id;
}

} // extern "C"
