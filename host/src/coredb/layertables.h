// What the application library's layer notifications ask of the layer tables.
#pragma once

#include "records.h"

namespace hostdb {

// Announces to the drawing's open action (an action of its own when none is open) the state of its
// layer table, its layer-set table or both as they stand now, before a change: undo puts that state
// back and redo the later one. Graphics that LayerDispose moves to layer 1 while the action is open
// go back with undo too. Non-zero with a drawing, 0 while undo or redo replays.
int AnnounceLayerTables(DrawingStruct* d, bool layers, bool sets);

// Writes a layer's settings into its record (LayerNew, LayerSet).
inline void SetLayerFields(LayerRec& rec, int visible, int frozen, int readOnly, LONG colour, LONG lineStyle,
                           int order, double width, int blueprintStyle) {
    rec.visible = visible ? 1 : 0;
    rec.frozen = frozen;
    rec.readOnly = readOnly;
    rec.colour = colour;
    rec.lineStyle = lineStyle;
    rec.order = static_cast<WORD>(order);
    rec.width = width;
    rec.blueprintStyle = blueprintStyle;
}

} // namespace hostdb
