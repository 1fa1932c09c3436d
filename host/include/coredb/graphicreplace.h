// A graphic replaced by an edited copy that keeps its ID: the copy (GraphicCopyEx with
// GRAPHIC_COPY_KEEP_ID), the records carrying one ID, and the notification that makes the
// replacement one undo step.
#pragma once

#include "coredb.h"

// The flags of GraphicCopyEx that give the copy the source's ID (every other value, such as 4 or 6,
// gives it an ID of its own on first request). DrawingGetGraphicFromID then answers the record of
// that ID that is not deleted, the newest copy first when the source is deleted.
inline constexpr int GRAPHIC_COPY_KEEP_ID = 7;

// Notify code 28 (NOTIFY_CODE_GRAPHIC_ADDED) with five arguments (drawing, parent, copy, the number
// 47 and the old graphic) announces that the copy replaces the old graphic. Inside an open record
// the action records it: undo restores the old graphic and deletes the copy, redo swaps them again.
inline constexpr ULONG NOTIFY_REPLACED_GRAPHIC = 47;

extern "C" {

// The records of a drawing that carry the graphic's ID, deleted ones included (1 for a graphic
// never copied with its ID); 0 for null arguments or a graphic outside the drawing.
GX_API LONG DrawingMapGetGraphicCopiesCount(DrawingStruct* drawing, GraphicStruct* graphic);

} // extern "C"
