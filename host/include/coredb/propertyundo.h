// Text properties of graphics kept with their named properties, property changes recorded for undo,
// the named coordinate systems' deletion and owned copies, the drawing's work-plane graphic, and a
// layer's settings written at once.
#pragma once

#include "coredb.h"

// The drawing variable of the current layer's name: "$CLayer" in the drawing's property table
// (DrawingRecPropertyTable), layer 1's name until it is set.
enum : int { DRAWING_VAR_CURRENT_LAYER = 20669 };

// Built-in ids that GraphicSetPropertyUndo knows besides the named properties.
enum : LONG {
    HOST_UNDO_PROPERTY_PEN_COLOR = 1, // the pen colour (VT_I4)
    HOST_UNDO_PROPERTY_LAYER = 11,    // the layer id (VT_I4)
};

extern "C" {

// ---- text properties ----------------------------------------------------------------------------
// The text of a named property of the graphic (added or of its regen method's schema) as a new
// DBAPINewEx block the caller frees with DBAPIDisposeEx; null when the graphic has no such property,
// the property holds no value or the value has no text form.
GX_API char* GraphicGetStringProperty(GraphicStruct* graphic, const char* name);
// Stores a text (null: the empty one) as the named property, added when the graphic does not have
// it. GraphicGetIDsOfNames finds it and GraphicDeleteProperty removes it. Non-zero on success.
GX_API int GraphicSetStringProperty(GraphicStruct* graphic, const char* name, const char* text);

// ---- property changes with undo -----------------------------------------------------------------
// Sets property `id` of the graphic (HOST_UNDO_PROPERTY_... or an id GraphicGetIDsOfNames answers)
// from a value of `type` in the layouts of GraphicSetProperty, except VT_BSTR, which is a narrow
// text here; the value is converted to the property's type. The graphic's drawing records the old
// value: into the open undo or notify record, else as a step of its own; UndoEngineUndo puts it
// back. Non-zero on success.
GX_API int GraphicSetPropertyUndo(GraphicStruct* graphic, LONG id, VARTYPE type, const void* value);

// ---- named coordinate systems -------------------------------------------------------------------
// Removes an entry of the drawing's "_Ucs_" table (its wrapper hears first); non-zero when removed.
GX_API int UcsDelete(DrawingStruct* drawing, TableEntry id);
// A copy of an entry's matrix (the identity for an entry made without one) that the caller disposes
// of (MatrixDispose); null for an unknown entry.
GX_API MatrixStruct* UcsGetCopyOfMatrix(DrawingStruct* drawing, TableEntry id);

// ---- the drawing's work-plane graphic -----------------------------------------------------------
// A graphic the drawing holds (outside its spaces, made on first request) whose matrix is always the
// drawing's current work plane; null without a drawing.
GX_API GraphicStruct* DrawingGetWorkPlaneGraphic(DrawingStruct* drawing);

} // extern "C"

// While an undo record is open on the drawing, these changes are recorded too and UndoEngineUndo /
// UndoEngineRedo take them back and forth: GraphicSetSelected, GraphicDeleteProperty, UcsNew,
// UcsSetMatrix, UcsDelete and TableEntrySetName.

extern "C" {

// Writes every setting of a layer at once: its name (null or "": kept; refused when another layer has
// it), visibility, frozen and read-only words, colour, line style, order (16 bits), width and
// blueprint style. Non-zero when the layer exists. Recorded for undo while a notify or undo record is open.
GX_API int LayerSet(DrawingStruct* drawing, TableEntry layer, const char* name, int visible, int frozen,
                    int readOnly, LONG colour, LONG lineStyle, int order, double width, int blueprintStyle);

} // extern "C"
