// What the host gives tool libraries beside picking: numbers, lengths and angles as the drawing's
// units write them, a drawing's change counter, tool-state word and edit-point list, a graphic's
// property flags and owner, the constraint switches, and the regen request that asks whether a tool
// may take a graphic.
#pragma once

#include "coredb.h"

// Drawing variables the tools read.
enum {
    DRAWING_VAR_PAPER_UNIT_NAME = 20532, // string: the paper's linear unit
    DRAWING_VAR_LINEAR_PREC = 20533,     // int: significant digits of lengths (default 7)
    DRAWING_VAR_ANGLE_UNIT = 20534,      // int: angle unit of the drawing's texts (ANGLE_UNIT_...)
};
// Angle units of DrawingStdTextToAngle / DrawingStdAngleToText (variable 20534, or a mode other than 0).
enum {
    ANGLE_UNIT_DRAWING = 0, // the mode argument 0: the drawing's own unit (degrees without a drawing)
    ANGLE_UNIT_DEGREES = 1,
    ANGLE_UNIT_RADIANS = 2,
    ANGLE_UNIT_GRADS = 3,
};
// Bit of a drawing's flag word (DrawingRecFlags): its edit points are shown and edited.
enum : DWORD { DRAWING_FLAG_EDIT_POINTS = 0x8 };
// Regen request 44 (RegenMethodRequest): may a tool act on the graphic? A class without a request
// callback answers -1, which counts as yes; a callback answers 0 to refuse.
inline constexpr int kRegenRequestToolAccess = 44;

extern "C" {

// ---- lengths and angles as text -----------------------------------------------------------------
// A length typed in the drawing's unit (variable 20531): a number optionally followed by the name of
// a linear unit of the host ("10", "2.5 mm", "1 inch"), converted into drawing units. Non-zero and
// *value set when the text is a length; 0 (and *value left alone) otherwise. A null drawing takes
// millimetres as its unit.
GX_API int DrawingStdTextToNumeric(DrawingStruct* drawing, const char* text, double* value);
// An angle typed in the unit of `mode` (ANGLE_UNIT_...; 0 the drawing's), answered in radians. An
// optional unit suffix ("deg", "rad", "grad") overrides the mode. Non-zero on success; 0 leaves
// *radians alone.
GX_API int DrawingStdTextToAngle(DrawingStruct* drawing, const char* text, double* radians, int mode);
// A length in drawing units as text: the drawing's linear precision (UnitsGetLinearPrec) in
// significant digits, "." as the decimal sign; with `withUnit` non-zero the unit name follows after a
// blank. Answers the characters written (text-buffer convention).
GX_API int DrawingStdNumericToText(DrawingStruct* drawing, double value, char* buf, int size, int withUnit = 0);
// An angle in radians as text in the unit of `mode` (0 the drawing's), with the drawing's linear
// precision in significant digits; answers the characters written. The last value is accepted as the
// host takes it (callers pass 1).
GX_API int DrawingStdAngleToText(DrawingStruct* drawing, double radians, char* buf, int size, int mode = 0,
                                 int reserved = 1);

// ---- units --------------------------------------------------------------------------------------
// The linear precision of a drawing's variable table (int variable 20533, clamped to 1..17): the
// significant digits lengths are written with; 7 without a table or the variable.
GX_API int UnitsGetLinearPrec(TableStruct* variables);
// UnitsGetLinearUnitInMm (layouts.h) gives the millimetres of the drawing unit; UnitsGetLUnitValue
// (layouts.h) those of the unit named by any string variable (20532 for the paper unit).

// ---- a drawing's tool state ---------------------------------------------------------------------
// The change counter: bumped by every edit the host announces (each undo entry, selection change and
// undo or redo step), so that an answer computed from the drawing stays good while it is unchanged.
GX_API DWORD DrawingRecChangeCounter(const DrawingStruct* drawing);
// The tool-state word: the running tool's scratch word of the drawing (0 for a new drawing).
GX_API DWORD DrawingRecToolState(const DrawingStruct* drawing);
GX_API void DrawingRecSetToolState(DrawingStruct* drawing, DWORD word);
// The graphics whose edit points are shown (HostSetEditPointGraphics fills the list), in order; a
// graphic gone since is passed over. Null at the end or for an empty list.
GX_API GraphicStruct* DrawingEPGraphicFirst(DrawingStruct* drawing, HostPosition* pos);
GX_API GraphicStruct* DrawingEPGraphicNext(DrawingStruct* drawing, HostPosition* pos);

// ---- graphics -----------------------------------------------------------------------------------
// The property flag word of a graphic (0 for a new graphic and for null).
GX_API DWORD prGraphicGetFlags(GraphicStruct* graphic);
GX_API void prGraphicSetFlags(GraphicStruct* graphic, DWORD flags);
// The graphic that owns a graphic (an edit-point handle's owner, say); null when none or gone.
GX_API GraphicStruct* GraphicRecOwner(const GraphicStruct* graphic);
GX_API void GraphicRecSetOwner(GraphicStruct* graphic, GraphicStruct* owner);
// The attribute flag word of a text graphic's record (TEXT_ATTRIBUTE_...): GraphicRecTextRecord (text.h).

// ---- constraint switches ------------------------------------------------------------------------
// Non-zero when constraint editing is enabled for the drawing, respectively when constraints are
// added automatically. Both are off unless the host turns them on (HostSetConstraintSwitches).
GX_API int kvIsDCMEnable(DrawingStruct* drawing);
GX_API int kvIsAutoAddConstraint(DrawingStruct* drawing);

} // extern "C"

// The pick functions of tools.
#include "coredb/toolpicking.h"
