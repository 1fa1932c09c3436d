// What the automation collections of graphic children use beyond coredb.h: the serial of the graphic
// trees (a collection keeps an indexed cursor while it stays the same) and new graphics of a regen
// method, which Add makes before inserting them.
#pragma once

#include "coredb.h"

extern "C" {

// A number that changes whenever a child is linked to or unlinked from any graphic, deleted or
// restored (GraphicSetNormal), or disposed of: a child walk's answers stay the same while it does.
GX_API ULONGLONG GraphicTreeSerial();
// A child walk's cursor standing on `child` (0 for null), for a walk that goes on from a child the
// caller holds: GraphicNext and GraphicPrev answer its neighbours while it is a child of the parent
// walked, and nothing once it left that parent or was disposed of.
GX_API HostPosition GraphicCursorOn(GraphicStruct* child);

// A new free graphic of `kind` and regen method `regenMethod` (0: a plain graphic), whose pen, brush
// and layer come from `source` (none: the host's defaults). The inherit flag is accepted as the host
// takes it. Null for a regen method the application does not know.
GX_API GraphicStruct* RegenMethodNewGraphic(AppStruct* app, LONG regenMethod, int kind, GraphicStruct* source,
                                           int inherit);

} // extern "C"
