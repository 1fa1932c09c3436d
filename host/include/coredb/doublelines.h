// The cut lines at the ends of double lines ("KVW25DblLine"): child groups whose information string is
// "Start" or "End".
#pragma once

#include "coredb.h"

enum : int {
    DOUBLE_LINE_START = 0,
    DOUBLE_LINE_END = 1,
};

extern "C" {

// Deletes the double line's cut line group of that end ("Start" or "End"); non-zero when there was
// one.
GX_API int DoubleLineDeleteCutLine(GraphicStruct* doubleLine, int end);

} // extern "C"
