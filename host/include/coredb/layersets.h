// Layer sets: named lists of layers of a drawing, entries of its layer-set table (LSTableGetHandle).
// A set's data (TableEntryGetData) is its zero-terminated array of layer ids, in the order the layers
// were added; a layer is in a set at most once, and a layer that is disposed of leaves every set.
#pragma once

#include "coredb.h"

extern "C" {

// A new empty set named `name` in a layer-set table; its id, the lowest no set has (the id of a
// deleted set is given again), or 0 when refused (no table, an empty name, a name another set has).
// The last two words are accepted as the host takes them.
GX_API TableEntry LSetNew(TableStruct* table, const char* name, int reserved1 = 0, int reserved2 = 0);
// The number of layers in a set (0 for no such set).
GX_API LONG LSetGetLayersCount(TableStruct* table, TableEntry set);
// The id of the layer at a 0-based position of a set; 0 outside it or for no such set.
GX_API TableEntry LSetGetItem(TableStruct* table, TableEntry set, LONG index);
// Adds a layer of the table's drawing at the end of a set; a layer already there stays where it is.
// Non-zero when the set holds the layer afterwards; 0 for no such set or no such layer.
GX_API int LSetAddItem(TableStruct* table, TableEntry set, TableEntry layer);
// Takes a layer out of a set; non-zero when it was there. The last word is accepted as the host
// takes it.
GX_API int LSetDeleteItem(TableStruct* table, TableEntry set, TableEntry layer, int reserved = 0);
// Removes a set (its wrapper hears first); the viewports that showed it show every layer again.
// Non-zero when removed.
GX_API int LSetDelete(TableStruct* table, TableEntry set);
// Whether a set holds a layer.
GX_API BOOL IsLayerInLSet(TableStruct* table, TableEntry set, TableEntry layer);

} // extern "C"
