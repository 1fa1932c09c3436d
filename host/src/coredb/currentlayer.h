// The drawing variable of the current layer's name ("$CLayer"), named in a drawing's property table.
#pragma once

#include "records.h"

#include <string>

namespace hostdb {

// The drawing variable that new graphics take their layer from ("$CLAYER", the scripts' "Layer").
constexpr int kVariableLayerName = 21009;

// Names the variable in the drawing's variable table, valued with layer 1's name until it is set.
void NameCurrentLayerVariable(DrawingStruct* d, TableStruct* vars);
// The drawing's current layer, the one new graphics take: the layer its "$CLAYER" names (the
// drawing's own value, else the application's, which the drawing shows until it sets its own), else,
// and when the name no longer names a layer, layer 1; 0 without a drawing.
TableEntry CurrentLayerOf(DrawingStruct* d);
// A layer of the drawing changed its name (`to`), or went (null: the current layer is layer 1 from
// now on): the drawing's current-layer variables ("$CLAYER" and "$CLayer") that named it follow.
void CurrentLayerRenamed(DrawingStruct* d, const std::string& from, const char* to);

} // namespace hostdb
