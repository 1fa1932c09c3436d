// Named views (the drawing's table "_Views_", ViewGetHandle): deleting one, and reading and writing
// its viewport through copies. While an undo record is open on the drawing, deletions and viewport
// writes are recorded, and UndoEngineUndo / UndoEngineRedo take them back and forth.
#pragma once

#include "coredb.h"

extern "C" {

// Removes a named view (its wrapper hears first); non-zero when removed.
GX_API int NamedViewDelete(DrawingStruct* drawing, TableEntry id);
// A free copy of the view's viewport (space mode, matrix, camera, extents) that the caller disposes
// of (ViewportDispose); null for an unknown view.
GX_API ViewportStruct* NamedViewGetCopyOfViewport(DrawingStruct* drawing, TableEntry id);
// The view takes the settings of `viewport` (space mode, matrix, camera, extents); the caller keeps
// and disposes of its own. Non-zero when the view exists and a viewport is given.
GX_API int NamedViewSetViewport(DrawingStruct* drawing, TableEntry id, const ViewportStruct* viewport);

} // extern "C"
