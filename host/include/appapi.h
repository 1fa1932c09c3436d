// The host's application library: operations on graphics that go beyond the drawing database.
#pragma once

#include "coredb.h"

extern "C" {

// The fill of a graphic with a hatch brush as geometry: a new free plain graphic (kind 1) whose
// vertex list draws the hatch lines of every line family of the brush style, clipped to the
// graphic's closed outline (its vertex list, or its arc, closed), in the graphic's own coordinates
// with its matrix, drawn in the brush colour (the pen colour for HOST_COLOR_PEN) on its layer. Null
// for a graphic without a fill (brush style 0), with a solid or bitmap brush, or whose hatch draws
// nothing inside the outline. The caller disposes it.
GX_API GraphicStruct* BrushExplode(GraphicStruct* graphic, DrawingStruct* drawing);

// Makes an insert show another block of the blocks table, keeping its placement; non-zero on success
// (an insert graphic and an existing block).
GX_API int kvReplaceBlockInstanceEx(GraphicStruct* insert, TableStruct* blocks, TableEntry block);

// ---- notify records -----------------------------------------------------------------------------
// A notify record groups the changes of one edit of a drawing. Start and End nest; every call is
// recorded (HostNotifyCalls). AddGraphicDeleteNotify deletes a graphic inside the open record: with
// a drawing the graphic is unlinked from its parent and disposed of; without one nothing changes
// (the caller disposes of a free graphic itself). Non-zero on success.
GX_API int kvNotifyEngineStartNotifyRecord(DrawingStruct* drawing, void* reserved1, int reserved2);
GX_API int kvNotifyEngineEndNotifyRecord(DrawingStruct* drawing);
GX_API int kvNotifyEngineAddGraphicDeleteNotify(DrawingStruct* drawing, GraphicStruct* graphic, int mode,
                                                int reserved);
// A graphic's matrix changed inside the open record (`old` its matrix before, null for the identity),
// and a graphic's ID is about to change: recorded, nothing else. Non-zero for a drawing and graphic.
GX_API int kvNotifyEngineAddGraphicChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, void* reserved1,
                                                const MatrixStruct* old, int reserved2);
GX_API int kvNotifyEngineAddGraphicIDChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, int reserved);

// ---- edit content -------------------------------------------------------------------------------
// An edit-content group: the graphic edited and the functions that start and end its editing.
typedef int (*EditContentFunction)(DrawingStruct* drawing, GraphicStruct* graphic);
struct EditContentRecord {
    GraphicStruct* graphic;
    EditContentFunction start;
    EditContentFunction end;
};
// Starts a group on the drawing: the call is recorded and the record's start function runs; answers
// its result (0 for no drawing or record).
GX_API int kvDrawingECAddGroup(DrawingStruct* drawing, void* reserved, const EditContentRecord* record);
// The host's start and end of a parametric part's editing (recorded; non-zero).
GX_API int ptStartPartEdit(DrawingStruct* drawing, GraphicStruct* graphic);
GX_API int ptEndPartEdit(DrawingStruct* drawing, GraphicStruct* graphic);

// ---- blocks -------------------------------------------------------------------------------------
// A name no block of the table has ("Block1", "Block2" ...) into buf (the text-buffer convention);
// its length, 0 for no table or no room.
GX_API int DrawingGetUniqueBlockName(DrawingStruct* drawing, TableStruct* blocks, char* buf, int size,
                                     int reserved);
// Points the external-reference block `name` of the drawing at another file and reads it anew (its
// old content goes). E_HANDLE when the file does not exist, E_INVALIDARG for no such external
// reference or a missing argument, S_OK otherwise (an unreadable file leaves the block empty).
GX_API HRESULT DWGXRefBlockSetPath(DrawingStruct* drawing, const char* name, const char* path);

} // extern "C"
