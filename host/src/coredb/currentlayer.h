// The drawing variable of the current layer's name ("$CLayer"), named in a drawing's property table.
#pragma once

#include "records.h"

namespace hostdb {

// Names the variable in the drawing's variable table, valued with layer 1's name until it is set.
void NameCurrentLayerVariable(DrawingStruct* d, TableStruct* vars);

} // namespace hostdb
