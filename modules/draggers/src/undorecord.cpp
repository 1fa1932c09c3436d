// The undo record's title loader of a tool module: line 1 of the module's string, through the
// library's own title loader.
#include <undoapi.h>

#include "draggers/exports.h"

int CUndoRecord::LoadTitle(UINT id, char* buffer, int, int) {
    return int(EDDLoadTitleString(nullptr, buffer, int(id), CUndoEngineRecord<CUndoRecord>::kTitleSize));
}
