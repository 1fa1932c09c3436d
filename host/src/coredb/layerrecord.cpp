// A layer's every setting written at once, recorded for undo while an undo record is open.
#include "layertables.h"
#include "undo.h"

#include "coredb/layers.h"

extern "C" int LayerSet(DrawingStruct* d, TableEntry layer, const char* name, int visible, int frozen, int readOnly,
                        LONG colour, LONG lineStyle, int order, double width, int blueprintStyle) {
    LayerRec* rec = d ? hostdb::Payload<LayerRec>(d->layers, layer) : nullptr;
    if (!rec) return 0;
    if (hostdb::UndoRecording(d)) hostdb::AnnounceLayerTables(d, true, false);
    if (name && *name) TableEntrySetName(d->layers, layer, name);
    rec->visible = visible ? 1 : 0;
    rec->frozen = frozen;
    rec->readOnly = readOnly;
    rec->colour = colour;
    rec->lineStyle = lineStyle;
    rec->order = static_cast<WORD>(order);
    rec->width = width;
    rec->blueprintStyle = blueprintStyle;
    return 1;
}
