// A layer's every setting written at once, recorded for undo while a notify or undo record is open; the
// drawing variable of the current layer's name.
#include "currentlayer.h"
#include "layertables.h"
#include "undo.h"
#include "appapi/dbnotifications.h"

#include "coredb/layers.h"

extern "C" int LayerSet(DrawingStruct* d, TableEntry layer, const char* name, int visible, int frozen, int readOnly,
                        LONG colour, LONG lineStyle, int order, double width, int blueprintStyle) {
    LayerRec* rec = d ? hostdb::Payload<LayerRec>(d->layers, layer) : nullptr;
    if (!rec) return 0;
    const hostdb::TableEntryNotice notice(d->layers, hostdb::kNotifyTableEntryChanged, layer);
    if (hostdb::UndoRecordingEdits(d)) hostdb::AnnounceLayerTables(d, true, false);
    if (name && *name) TableEntrySetName(d->layers, layer, name);
    hostdb::SetLayerFields(*rec, visible, frozen, readOnly, colour, lineStyle, order, width, blueprintStyle);
    return 1;
}

void hostdb::NameCurrentLayerVariable(DrawingStruct* d, TableStruct* vars) {
    if (!d || !vars) return;
    if (!vars->variables.count(DRAWING_VAR_CURRENT_LAYER)) {
        char name[260] = "";
        LayerGetName(d, 1, name, sizeof name);
        TableSetStringVar(vars, DRAWING_VAR_CURRENT_LAYER, name);
    }
    HostNameVariable(vars, DRAWING_VAR_CURRENT_LAYER, "$CLayer");
    HostSetPropertyInfo(vars, DRAWING_VAR_CURRENT_LAYER, {"The current layer", 1, VT_BSTR, "$CLayer", true});
}
