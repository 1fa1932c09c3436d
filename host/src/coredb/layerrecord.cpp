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
    // Lives until the return, so it spans both the renaming and the field changes.
    const hostdb::TableEntryNotice notice(d->layers, hostdb::kNotifyTableEntryChanged, layer);
    // Must come before the edits: the memento copies the layer table as it stands now, and undo
    // swaps that copy back. The set table is left out because nothing here changes it.
    if (hostdb::UndoRecordingEdits(d)) hostdb::AnnounceLayerTables(d, true, false);
    // A null or empty name keeps the present one.
    if (name && *name) TableEntrySetName(d->layers, layer, name);
    hostdb::SetLayerFields(*rec, visible, frozen, readOnly, colour, lineStyle, order, width, blueprintStyle);
    return 1;
}

TableEntry hostdb::CurrentLayerOf(DrawingStruct* d) {
    if (!d) return 0;
    char name[260] = "";
    TableStruct* defaults = d->app ? AppGetTableEx(d->app, APP_TABLE_VARIABLES) : nullptr;
    // The drawing's own variable wins; the application's table is asked only when the drawing has
    // none.
    const bool named = (d->variables && TableGetStringVar(d->variables, kVariableLayerName, name, sizeof name)) ||
                       (defaults && TableGetStringVar(defaults, kVariableLayerName, name, sizeof name));
    // A name that matches no layer falls through to layer 1.
    if (named && name[0])
        if (const TableEntry id = LayerGetID(d, name)) return id;
    char first[260] = "";
    // Layer 1 is the fallback only if its name can be read; otherwise the answer is 0.
    return LayerGetName(d, 1, first, sizeof first) > 0 ? 1 : 0;
}

// A null `to` means the layer is being disposed of, as LayerDispose calls it, and layer 1's name
// takes its place. Each variable is compared separately, ignoring case, so one that names another
// layer stays untouched.
void hostdb::CurrentLayerRenamed(DrawingStruct* d, const std::string& from, const char* to) {
    TableStruct* vars = d ? d->variables : nullptr;
    if (!vars) return;
    char first[260] = "";
    if (!to) LayerGetName(d, 1, first, sizeof first);
    for (const int id : {kVariableLayerName, int(DRAWING_VAR_CURRENT_LAYER)}) {
        char name[260] = "";
        if (TableGetStringVar(vars, id, name, sizeof name) && lstrcmpiA(name, from.c_str()) == 0)
            TableSetStringVar(vars, id, to ? to : first);
    }
}

void hostdb::NameCurrentLayerVariable(DrawingStruct* d, TableStruct* vars) {
    if (!d || !vars) return;
    // A value already present is kept; only a missing one is filled with layer 1's name.
    if (!vars->variables.count(DRAWING_VAR_CURRENT_LAYER)) {
        char name[260] = "";
        LayerGetName(d, 1, name, sizeof name);
        TableSetStringVar(vars, DRAWING_VAR_CURRENT_LAYER, name);
    }
    HostNameVariable(vars, DRAWING_VAR_CURRENT_LAYER, "$CLayer");
    HostSetPropertyInfo(vars, DRAWING_VAR_CURRENT_LAYER, {"The current layer", 1, VT_BSTR, "$CLayer", true});
}
