// The host's property-page library: the controls of the property pages that regen types show.
#pragma once

#include "wintypes.h"

extern "C" {
// Readies the property-page controls for a module that shows pages. The stand-in shows none: it
// counts the calls (HostPropPageInitCalls).
GX_API void PropPageInit();
}

// The brush-style pickers of the property pages: the combo (C) and the list (L) kind. UpdateAllTables
// refreshes every picker of that kind from its drawing's brush-style table; the stand-in shows no
// pickers and counts the calls (HostBrushPickerUpdates).
class GX_API CBrushStyleControlC {
public:
    static void UpdateAllTables();
};
class GX_API CBrushStyleControlL {
public:
    static void UpdateAllTables();
};
