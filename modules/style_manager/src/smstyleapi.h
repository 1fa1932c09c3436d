// The host's style calls as the style manager uses them: the request blocks it sends, the state of a
// drawing record, the application's style-property factory and whether a drawing is still open.
#pragma once

#include "sminfodlg.h"

#include <coredb.h>
#include <stylepropertyfactory.h>

// Request 180 for a category: the space kind the host answers, -1 when it leaves the preset.
LONG SmSpaceKindRequest(DrawingStruct* drawing, LONG regenMethod, LONG spaceKind, LONG category);
// Request 212 for a style: the host's result; the answer kind and block go to `block` when given.
LONG SmProfileRequest(DrawingStruct* drawing, DWORD key, SmGeometryRequest* block);
// Request 220 for a style just made from its category: the host's result.
LONG SmNewStyleRequest(DrawingStruct* drawing, DWORD key);
// A category's style count and regen method.
void SmGetCategoryInfo(DrawingStruct* drawing, LONG category, LONG* styleCount, LONG* regenMethod);
// The drawing record's state word, and whether an edit content is open in it.
DWORD SmDrawingStateWord(DrawingStruct* drawing);
BOOL SmDrawingInEditContent(DrawingStruct* drawing);
// The application's style-property factory (a reference the caller releases), or null.
IStylePropertyFactory* SmPropertyFactory();
// Whether `drawing` is one of the application's open drawings (null is not).
BOOL SmIsOpenDrawing(const DrawingStruct* drawing);
