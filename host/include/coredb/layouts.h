// Page layouts: print spaces by name and the active one, what a viewport graphic shows on its page
// (visible layers, a fixed scale, its corner, the camera's display modes), unit values and scale
// texts, and graphics without bounds.
#pragma once

#include "coredb.h"
#include "coredb/views.h"

// The camera's two display-mode words (their bits are the host's display modes).
enum : int {
    CAMERA_MODES_VIEW = 0,   // bit 2: the view follows the camera
    CAMERA_MODES_RENDER = 1, // bits 8-11: the render mode of the viewport
};

extern "C" {

// ---- print spaces -------------------------------------------------------------------------------
// Adds a print space at the end of the print order and answers its id (2, 3 ...); the trailing
// values are accepted as the host takes them. 0 without a drawing.
GX_API LONG DrawingNewPrintSpace(DrawingStruct* drawing, const char* name, int reserved1 = 0, int reserved2 = 0,
                                 int reserved3 = 0);
// The name of a print space (print space 1 has none until it is renamed); non-zero when the
// print space exists.
GX_API int DrawingSetPrintSpaceName(DrawingStruct* drawing, LONG printSpace, const char* name);
GX_API int DrawingGetPrintSpaceName(DrawingStruct* drawing, LONG printSpace, char* buf, int size);
// The print space that paper-space work goes to (1 for a new drawing); the setter ignores a print
// space the drawing does not have.
GX_API LONG DrawingGetActivePaperSpace(DrawingStruct* drawing);
GX_API void DrawingSetActivePaperSpace(DrawingStruct* drawing, LONG printSpace);
// The id of the print space with the name (compared as the host compares table names, case ignored),
// 0 when none has it, for an empty or null name and without a drawing.
GX_API LONG DrawingGetPrintSpaceID(DrawingStruct* drawing, const char* name);

// ---- viewport graphics on their page --------------------------------------------------------------
// Names a layer visible in the viewport graphic (once): from then on the graphic shows exactly the
// layers so named (ViewportGraphicGetVisibleLayer). Non-zero for a viewport graphic.
GX_API int ViewportGraphicAddVisibleLayer(GraphicStruct* graphic, const char* layerName);
// The scale text of the viewport graphic ("1 = 0.500000"); the drawing is accepted as the host takes it.
GX_API int ViewportGraphicSetScaleString(DrawingStruct* drawing, GraphicStruct* graphic, const char* text);
GX_API int ViewportGraphicGetScaleString(GraphicStruct* graphic, char* buf, int size);
// Whether the viewport keeps its scale when its page changes.
GX_API int ViewportGraphicSetScaleFixed(GraphicStruct* graphic, int fixed);
GX_API int ViewportGraphicGetScaleFixed(GraphicStruct* graphic);
// The lower-left corner that a fixed scale is kept from, in single precision.
GX_API int ViewportGraphicSetCorner(GraphicStruct* graphic, float x, float y);
GX_API int ViewportGraphicGetCorner(GraphicStruct* graphic, float* x, float* y);

// A camera's display-mode word (CAMERA_MODES_...); 0 for a null camera or another index.
GX_API DWORD CameraGetModeFlags(const CameraStruct* camera, int word);
GX_API void CameraSetModeFlags(CameraStruct* camera, int word, DWORD flags);

// ---- units --------------------------------------------------------------------------------------
// The millimetres of the linear unit that string variable `id` (20531 the drawing unit, 20532 the
// paper unit) of the variable table names; non-zero when found, else *value is left as it was.
GX_API int UnitsGetLUnitValue(TableStruct* variables, int id, double* value);
// The millimetres of the drawing unit of the variable table (variable 20531); a unit the host does not
// know, or no table, counts as an inch (25.4).
GX_API double UnitsGetLinearUnitInMm(TableStruct* variables);
// The scale text "1 = %.6f" of a scale value (the form of variable 20640); answers its length.
GX_API int UnitsMakeScaleString(TableStruct* variables, float scale, char* buf, int size);

// ---- graphics -----------------------------------------------------------------------------------
// Marks a graphic as unbounded (GRAPHIC_FLAG_NOT_EXPORTED: an infinite line has no extents and is
// not exported) or clears the mark.
GX_API void GraphicSetUnlimited(GraphicStruct* graphic, int unlimited);

} // extern "C"

// ---- the print-space table ------------------------------------------------------------------------
extern "C" {
// The drawing's print spaces as a table (TableEntryFirst, TableEntryGetName, TableEntryGetIDFirst ...):
// an entry per print space, its id and name, as they are at the call (the table is the drawing's;
// a later call brings it up to date). Null without a drawing.
GX_API TableStruct* PrintSpaceGetHandle(DrawingStruct* drawing);
} // extern "C"
