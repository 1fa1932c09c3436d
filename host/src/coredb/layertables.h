// What the application library's layer notifications ask of the layer tables.
#pragma once

#include "records.h"

namespace hostdb {

// Announces to the drawing's open action (an action of its own when none is open) the state of its
// layer table, its layer-set table or both as they stand now, before a change: undo puts that state
// back and redo the later one. Graphics that LayerDispose moves to layer 1 while the action is open
// go back with undo too. Non-zero with a drawing, 0 while undo or redo replays.
int AnnounceLayerTables(DrawingStruct* d, bool layers, bool sets);

} // namespace hostdb
