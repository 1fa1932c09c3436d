// The host's application library: operations on graphics that go beyond the drawing database.
#pragma once

#include "coredb.h"
#include "coredb/dbstring.h"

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
// A notify record groups the changes of one edit of a drawing: Start and End nest, and what is
// announced until the outermost End is one action, one undo step (coredb/notify.h). A null drawing
// records nothing (the calls answer 0). Every call is logged (HostDbCalls, hostapp.h).
GX_API int kvNotifyEngineStartNotifyRecord(DrawingStruct* drawing, void* name, int operation);
GX_API int kvNotifyEngineEndNotifyRecord(DrawingStruct* drawing);
// A graphic of the drawing is deleted (mode 0: here; 1: the caller may have done it already with
// GraphicSetNormal 0): it ends deleted, stays in its parent, passed over by the walks, held by the
// undo step.
// A free graphic (taken out by AddGraphicRemoveNotify) is handed to the drawing's undo, which
// disposes of it once no step can bring it back. Owned graphics (roots) are refused.
GX_API int kvNotifyEngineAddGraphicDeleteNotify(DrawingStruct* drawing, GraphicStruct* graphic, int mode,
                                                int reserved);
// A graphic was added to the drawing (inserted, or its deletion taken back with GraphicSetNormal 1):
// undo deletes it again.
GX_API int kvNotifyEngineAddGraphicAddNotify(DrawingStruct* drawing, GraphicStruct* graphic, void* reserved1,
                                             int reserved2);
// A graphic's geometry changes: either `applied` (before GraphicTransform applies it; undo applies
// its inverse) or `old`, the graphic's own matrix before GraphicSetMatrix changed it (undo sets it
// back, null for none). With both, the matrix is restored. Without either and with `keep` 1, the
// graphic is about to change in place: its whole state (attributes, name, properties, text, arc,
// insert, matrix, vertices) is kept, and undo puts it back. Non-zero for a drawing and graphic.
GX_API int kvNotifyEngineAddGraphicChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic,
                                                const MatrixStruct* applied, const MatrixStruct* old,
                                                int keep);
// A vertex of a graphic of the drawing changes: VERTEX_NOTIFY_CHANGE before it moves or changes its
// flags (undo gives it back its point and flag word), VERTEX_NOTIFY_ADDED once it was added (undo
// takes it out again), VERTEX_NOTIFY_REMOVING before it is taken out (undo puts it back at its place).
// Non-zero for a drawing and a vertex of one of its graphics.
enum : int { VERTEX_NOTIFY_CHANGE = 0, VERTEX_NOTIFY_ADDED = 1, VERTEX_NOTIFY_REMOVING = 2 };
GX_API int kvNotifyEngineAddVertexNotify(DrawingStruct* drawing, VertexStruct* vertex, int kind);
// The graphic is taken out of its parent (unlinked here, kept alive): undo puts it back at its place.
GX_API int kvNotifyEngineAddGraphicRemoveNotify(DrawingStruct* drawing, GraphicStruct* graphic, int reserved);
// The graphic's ID is about to change (GraphicSetID): undo gives it back its ID.
GX_API int kvNotifyEngineAddGraphicIDChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic, int reserved);
// The graphic is about to move among its siblings: undo puts it back after its present sibling.
GX_API int kvNotifyEngineAddGraphicZOrderChangeNotify(DrawingStruct* drawing, GraphicStruct* graphic,
                                                      int reserved);

// Gives an object to the open action (a step of its own when none is open): the step keeps a
// reference, released when the step is forgotten; undo and redo do not call it.
GX_API int kvNotifyEngineAddCustomActionNotify(DrawingStruct* drawing, IUnknown* object);

// ---- edit content -------------------------------------------------------------------------------
// An edit-content group: the graphic edited and the functions that start and end its editing.
typedef int (*EditContentFunction)(DrawingStruct* drawing, GraphicStruct* graphic);
struct EditContentRecord {
    GraphicStruct* graphic;
    EditContentFunction start;
    EditContentFunction end;
};
// Each drawing keeps a stack of edit contents; while one is open the graphic it edits is the
// drawing's current root (DrawingUpdateCurrentRoot tells the drawing's wrapper with code 3). Every
// call is recorded (HostDbCalls).
// Edits a block of the drawing's block table in place; non-zero when the block has a graphic.
GX_API int kvDrawingECAddBlock(DrawingStruct* drawing, TableEntry block, void* reserved);
// Edits a group in place (`graphic`, with a null record), or, with a record, a part: its start
// function runs (its result is answered, 0 starting nothing; mode in the log) and its end function
// runs when the edit finishes.
GX_API int kvDrawingECAddGroup(DrawingStruct* drawing, GraphicStruct* graphic, const EditContentRecord* record);
// Ends the innermost edit: the edits left (0 or more), negative when none was open.
GX_API int kvDrawingECFinish(DrawingStruct* drawing, int reserved);
// Non-zero when the innermost edit content may end now (an edit is open and the host lets it end:
// HostSetEditContentCanFinish); recorded.
GX_API int kvDrawingECCanFinish(DrawingStruct* drawing);
// Whether the innermost edit is of a block, a group, a part.
GX_API int kvDrawingECIsBlockEdit(DrawingStruct* drawing, int reserved);
GX_API int kvDrawingECIsGroupEdit(DrawingStruct* drawing, void* reserved);
GX_API int kvDrawingECIsExtGroupEdit(DrawingStruct* drawing, void* reserved);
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

// ---- graphic constructors ------------------------------------------------------------------------
// The context of a graphic constructor: the drawing and the parent the graphic goes into, and three
// words the constructor reads as it needs them (zero: none). The first is the layer the new graphic
// goes on, which wins over the drawing's current layer.
struct DwgContext {
    DrawingStruct* drawing;
    GraphicStruct* parent;
    DWORD words[3];
};
// What a constructor answers beside its HRESULT: four words (the first the graphic made or changed)
// and a message of the host.
struct DwgResult {
    GraphicStruct* graphic = nullptr;
    DWORD words[3] = {0, 0, 0};
    CDbString message;
};
// Closes a polyline (kind 11 without a regen method of its own, or a plain graphic with vertices): sets
// bit GRAPHIC_CLOSED of its closed word, marks it dirty and its extents dirty, and names it in the
// result. E_POINTER without a graphic or result; E_INVALIDARG (with a message) for another graphic.
GX_API HRESULT DwgGraphicClose(const DwgContext* context, GraphicStruct* graphic, DwgResult* result);

} // extern "C"

// ---- reading a file into a drawing ---------------------------------------------------------------
extern "C" {
// Reads the file `path` into the drawing's current root: its model space, read through the
// translator the application's file filters choose (as GraphicFileOpenEx reads), copied in with
// layers and styles taken by name. With `link` the file is referred to instead: an external
// reference block named after the file ("NAME|1" ... when taken) is made and read (CreateXRef,
// BlocksAddBlock, ReadXRef) and an insert of it placed in the current root. What is placed is one
// undo step and marks the drawing modified. Non-zero on success; 0 leaves the reason for
// kvCustomReadGetMessage. The zero arguments and the last are accepted as the host takes them.
GX_API int kvCustomRead(AppStruct* app, DrawingStruct* drawing, const char* path, int reserved1, int reserved2,
                        int reserved3, int reserved4, int link, int reserved5);
// Why the calling thread's last kvCustomRead failed ("" after a success), by the text-buffer
// convention.
GX_API int kvCustomReadGetMessage(char* buf, int size);
} // extern "C"

// ---- property trees of regen types ---------------------------------------------------------------
// Builds the property tree of a regen type's property page: `tree` (the host's tree control data),
// the section name, the display name, a value and the kind of graphic the page shows. The stand-in
// shows no page: it records the call (HostRegenDefaultTreeCalls). Answers 1.
extern "C" GX_API int RegenMakeDefaultTree(void* tree, const char* section, const char* displayName, LONG value,
                                           int kind, int flag);

extern "C" {

// ---- shape constructors ---------------------------------------------------------------------------
// Each builds one graphic from its arguments with the application's current layer, pen colour and
// brush (the drawing's header variables; a non-zero first context word names the layer instead),
// adds it as the last child of the context's parent inside one notify record (announced as added)
// and answers it through `out` and in the result. E_POINTER without context, out pointer or result;
// E_INVALIDARG (with a message in the result) for a context without parent or arguments that make
// no shape (coordinates that are not finite, coinciding points, points on one line, a polygon of
// fewer than 3 sides). Points are X, Y, Z; angles are radians. While recording is on
// (HostRecordConstructorCalls, hostapp.h) every call is logged with its arguments.
#define GX_DWG_POINT double, double, double
GX_API HRESULT DwgDot(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgStar(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgSquare(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgCross(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgCircle(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
// Construction lines (through point 0 towards point 1, horizontal, vertical) and circles, on the
// layer "$CONSTRUCTION" (made when missing).
GX_API HRESULT DwgConstructionAngularLine(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                          DwgResult*);
GX_API HRESULT DwgConstructionHorizontalLine(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgConstructionVerticalLine(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgConstructionCenterAndPoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                             DwgResult*);
GX_API HRESULT DwgConstructionDoublePoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                          DwgResult*);
GX_API HRESULT DwgConstructionTriplePoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GX_DWG_POINT,
                                          GraphicStruct** out, DwgResult*);
// Lines and polylines: a segment; a regular polygon about point 0 with a corner at point 1; a
// rectangle of two corners; a rectangle on the base 0-1 with a height to its left; the perpendicular
// from a point to, and the parallel from a point to, the first segment of a graphic; and the
// one-vertex polylines a caller extends (multiline, irregular polygon (closed), Bezier, spline).
GX_API HRESULT DwgLineSingle(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgLinePolygon(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, LONG sides, GraphicStruct** out,
                              DwgResult*);
GX_API HRESULT DwgLineRectangle(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgLineRotatedRectangle(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, double height,
                                       GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgLinePerpendicular(const DwgContext*, GraphicStruct* to, GX_DWG_POINT, GraphicStruct** out,
                                    DwgResult*);
GX_API HRESULT DwgLineParallel(const DwgContext*, GraphicStruct* to, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgLineMultiline(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgLineIrregularPolygon(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgCurveBezier(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgCurveSpline(const DwgContext*, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
// Circles (centre and point; two ends of a diameter; three points), ellipses (centre and box
// corner; centre, end of the major axis and a point of the minor radius; centre, major end and the
// minor-to-major ratio) and their arcs from `start` to `end`.
GX_API HRESULT DwgCircleCenterAndPoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                       DwgResult*);
GX_API HRESULT DwgCircleDoublePoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgCircleTriplePoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                    DwgResult*);
GX_API HRESULT DwgEllipseDoublePoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                     DwgResult*);
GX_API HRESULT DwgEllipseRotated(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                 DwgResult*);
GX_API HRESULT DwgEllipseFixedRatio(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, double ratio,
                                    GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgArcCenterAndPoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, double start, double end,
                                    GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgArcDoublePoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, double start, double end,
                                 GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgArcTriplePoint(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GX_DWG_POINT, GraphicStruct** out,
                                 DwgResult*);
GX_API HRESULT DwgArcElliptical(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, double start, double end,
                                GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgArcRotatedElliptical(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, GX_DWG_POINT, double start,
                                       double end, GraphicStruct** out, DwgResult*);
GX_API HRESULT DwgArcEllipticalFixedRatio(const DwgContext*, GX_DWG_POINT, GX_DWG_POINT, double ratio, double start,
                                          double end, GraphicStruct** out, DwgResult*);
// A text of the wide string *text at the point, laid out with its justification (the callers' default
// is 257).
GX_API HRESULT DwgText(const DwgContext*, GX_DWG_POINT, const BSTR* text, double height, double angle,
                       GraphicStruct** out, DwgResult*, WORD justification);
// A filled outline of every selected closed polyline among the parent's children, in the current
// brush; E_INVALIDARG when none is selected.
GX_API HRESULT DwgHatchCreate(const DwgContext*, GraphicStruct** out, DwgResult*);
// A block `name` of the selected children of `parent` (null: the context's), or of `parent` alone when
// it is a child of the context's parent: copies of them, or with `copy` 0 the graphics themselves moved
// into it. The base
// point is (x, y, z), a coordinate of 1.7976931348623157e308 (not given) being 0. With `insert` an
// insert of the new block at its base point takes their place in the parent (*insertion). One undo
// step. E_INVALIDARG (with a message) for no drawing, no name, a name in use or no selected child.
GX_API HRESULT DwgBlockCreate(const DwgContext*, const char* name, GraphicStruct* parent, int reserved,
                              GX_DWG_POINT, int copy, int insert, TableEntry* block, GraphicStruct** insertion,
                              DwgResult*);
// An insert of a block placed at the point (not given: 0), scaled, then turned by `angle` about z.
GX_API HRESULT DwgBlockInsert(const DwgContext*, TableEntry block, GX_DWG_POINT, double xScale, double yScale,
                              double zScale, double angle, GraphicStruct** out, DwgResult*);
// A group named `name` (null: none); with bit 4 of `mode` (5) the selected children of the parent go
// into it, else (1) it starts empty.
GX_API HRESULT DwgGroupCreate(const DwgContext*, const char* name, int reserved, int mode, GraphicStruct** out,
                              DwgResult*);
// A region (the "KVW70Region" method when registered) named `name`; with bit 4 of `mode` (7) it takes
// the selected closed graphics of the parent (none selected: E_INVALIDARG), else (3) it starts empty.
GX_API HRESULT DwgRegionCreate(const DwgContext*, const char* name, int reserved, int mode, GraphicStruct** out,
                               DwgResult*);
#undef GX_DWG_POINT
// The next group name no group among the drawing's top-level graphics has ("Group1", "Group2" ...)
// into buf (the text-buffer convention); its length, 0 for no drawing or no room.
GX_API int DrawingGetGroupName(DrawingStruct* drawing, AppStruct* app, char* buf, int size);

} // extern "C"

// ---- geometry of edited graphics --------------------------------------------------------------------
extern "C" {
// The unit vector from `from` towards `to` (a new vertex); null when the points coincide (VertexEqual)
// or either is missing.
GX_API VertexStruct* VectorGetDirection(const VertexStruct* from, const VertexStruct* to);
// Whether a view through `matrix` (world -> view, row vectors; null: the identity) looks along z: the
// world's z axis maps onto the view's z axis, so the view's x-y plane shows the world's x-y plane.
GX_API BOOL IsPlaneView(const MatrixStruct* matrix);
// The distance of p from the line through a and b; the foot of the perpendicular goes to `foot` when
// given. With a and b equal, the distance from a (the foot a). 0 for a missing point.
GX_API double GetProjection(const VertexStruct* a, const VertexStruct* b, const VertexStruct* p,
                            VertexStruct* foot);
// A new surface (kind 18) attached to the drawing: the closed outline (its closed word has
// GRAPHIC_CLOSED; a last vertex repeating the first is dropped) raised along its z by `height`, with
// one four-cornered side facet per edge and both caps (the bottom turned away from the top), and the
// outline's matrix. Null for an outline that is not closed, has fewer than three corners, or for a
// height of 0 or one that is no number. The caller owns it. The reserved value is accepted as the host
// takes it.
GX_API GraphicStruct* MakeExtrudeSurface(DrawingStruct* drawing, GraphicStruct* outline, int reserved,
                                         double height);
// Fills `shape` (its vertices replaced, closed) with the outline of an arrow `length` long and
// `width` wide, centred on `position`, that points along the y axis of `basis` (a local -> world frame,
// MatrixBasisTo; its x axis runs across the arrow): a shaft a third of the width wide, a head of the
// full width and a third of the length; then the outline goes through `matrix` (null: none). Non-zero on success; 0
// (the shape unchanged) for a missing shape or position, or sizes that are not positive. The drawing
// is accepted as the host takes it.
GX_API int UpdateArrowMark(DrawingStruct* drawing, const MatrixStruct* matrix, const MatrixStruct* basis,
                           GraphicStruct* shape, const VertexStruct* position, double width, double length);
} // extern "C"

// ---- layer notifications --------------------------------------------------------------------------
// A layer is about to be added, changed or deleted (LayerNew, a layer setter, LayerDispose), or a
// layer set added (or changed): the open notify record (a step of its own when none is open) keeps
// the layer table's state, the set table's, or both for a delete, as it stands now; undo puts it back
// (with the graphics a delete moved to layer 1) and redo the later state. Every call is logged
// (HostDbCalls); 0 for a null drawing.
extern "C" {
GX_API int kvNotifyEngineAddLayerAddNotify(DrawingStruct* drawing);
GX_API int kvNotifyEngineAddLayerChangeNotify(DrawingStruct* drawing);
GX_API int kvNotifyEngineAddLayerDeleteNotify(DrawingStruct* drawing);
GX_API int kvNotifyEngineAddLayerSetAddNotify(DrawingStruct* drawing);
} // extern "C"
#include "constraintapi.h"

// ---- property values preset ------------------------------------------------------------------------
// The drawing's preset graphic for the class of `source`: the graphic whose properties new graphics of
// that class take (the first child of the drawing's default tree, which carries its named properties).
// Null without a drawing or source, or while HostSetPropValuesPreset(false). The flags are accepted as
// the host takes them; every call is counted (HostPropValuesPresetCalls).
extern "C" {
GX_API GraphicStruct* kvMakePropValuesPreset(DrawingStruct* drawing, GraphicStruct* source, int flag1 = 1,
                                             int flag2 = 0);
} // extern "C"
GX_API void HostSetPropValuesPreset(bool present);
GX_API int HostPropValuesPresetCalls();

// ---- brush-style previews ---------------------------------------------------------------------------
// The brush scale at which a hatch style suits a preview: `outline` (its extents, fitted into
// `rect`, a rectangle in pixels) is filled so that the style's widest line spacing shows about eight
// times across the rectangle's shorter side. 1 for a style without line spacing (another kind, no
// patterns), a missing table or rectangle, or an empty one; without an outline the rectangle's
// pixels are the units.
extern "C" {
GX_API double GetHatchPreviewScale(TableStruct* table, LONG style, GraphicStruct* outline, const RECT* rect);
} // extern "C"
// ---- parametric parts of part scripts ----------------------------------------------------------------
class CPSMGeomContext;
// Runs the part script `path` (exprlib.h has the language; "\" or "/" separate folders) with the
// geometry context: the statements in order, a failing one reported through the context's error_line
// with its 0-based line and the run going on with the next; `include "name";` runs the named file,
// relative to the folder of the file that includes it, between enter_file and leave_file (an include
// cycle, or more than 16 nested includes, is an error of the include statement). Operation calls:
//   Point(x, y [, z])                        a point
//   Line(a, b)                               a segment between two points
//   Arc(centre, radius, start, end)          an arc, angles in degrees
//   Circle(centre, radius)
//   Polyline(p1, p2 [, ...])                 an open polyline through the points
//   Rect(a, b)                               a closed rectangle of two opposite corners
//   Text(point, text [, height [, angle]])   a text (height 1, angle 0 by default)
//   SetProperties(graphic, "Name" = value ...) sets "Color", "BrushColor" (numbers, 0xBBGGRR),
//                                            "Layer" (a text; made when missing), "BrushStyle",
//                                            "Material" (texts); answers the graphic
// Arithmetic: + and - on numbers and on points, * and / of numbers and of a point by a number. A
// wrong argument count or kind, a division by zero, a value that is no finite number, an identifier
// without a value, an operation the host registered without running it: an error of the statement.
// What the operations made becomes one parametric part: a graphic of the regen class "KVSYMBOL"
// (property base id + 1 "ReadOnly" 0: a part the script may update) holding them, appended to the
// drawing's model space inside one notify record (announced as added: one undo step of its own, or
// part of the caller's). Answers it; null (and nothing inserted) when the script, or a file it
// includes, has a syntax error or made nothing, or for a missing drawing, context or file. With an
// identifier, a CKVPSMGeomContext's result becomes that identifier's value at the end of the run,
// and *label (when given) a new DBAPINewEx block "<script file name>|<identifier>" that the caller
// frees with DBAPIDisposeEx; else *label is null. The reserved value is accepted as the host takes it.
// Work and memory grow with the bytes of the files read: a run that would evaluate more script text
// than a fixed multiple of them (includes repeated over and over) stops with an error.
GX_API GraphicStruct* KVCheckAndInsertParaSymbol(DrawingStruct* drawing, const char* path, CPSMGeomContext* context,
                                                 int reserved, const char* identifier, char** label);
// A message box of the host over the application's main window (MessageBoxA, so its responder answers
// it): `text`, `caption` (null: "Warning") and the message-box type. Answers the button, also into
// *out when given. The key text names the question for the host; the stand-in asks every time.
GX_API int KVWarning(const char* key, const char* text, const char* caption, UINT type, int* out);
// ---- view navigation ------------------------------------------------------------------------------
extern "C" {

// Recomputes the camera's target point for the moves to come: with a non-zero flag the target moves,
// at its depth in the view, to the centre of the viewport's extents (an orbit then turns about what
// the view shows); 0 keeps it. Every call is recorded (HostRecordViewportCalls: the flag as value 0).
GX_API void KVWViewUpdateCameraTargetPoint(ViewportStruct* viewport, int flag);

} // extern "C"
