// Graphic properties beyond layer, pen colour/style/width and brush style/colours (coredb.h): pen
// scale and scale system, brush details, thickness, hyperlink, material, state marks, reference
// point, space mode; copies, transforms and extents of graphics.
#pragma once

#include "coredb.h"

// Scale systems of a pen width.
enum : BYTE {
    SCALE_SYSTEM_GEOMETRIC = 0, // the width is a length in drawing units
    SCALE_SYSTEM_DEFAULT = 2,
};

// The drawing table (DrawingGetTableEx) of macro projects: entries named by the macro, holding the
// project file's path in a DBAPINewEx block the entry owns.
enum { DRAWING_TABLE_MACROS = 16 };

extern "C" {

// ---- pen ----------------------------------------------------------------------------------------
// The line-style scale (new graphics: 1).
GX_API double GraphicGetPenScale(GraphicStruct* graphic);
GX_API void GraphicSetPenScale(GraphicStruct* graphic, double scale);
// The scale system of the pen width (new graphics: SCALE_SYSTEM_DEFAULT).
GX_API BYTE GraphicGetScaleSystem(GraphicStruct* graphic);
GX_API void GraphicSetScaleSystem(GraphicStruct* graphic, int system);
// Non-zero: the width is drawn as geometry.
GX_API int GraphicGetWidthGeometric(GraphicStruct* graphic);
GX_API void GraphicSetWidthGeometric(GraphicStruct* graphic, int geometric);
// The index the pen colour had in the colour table of the file the graphic was read from (0-32767),
// -1 when unknown (new graphics): a writer of that format gives it back where the table holds the
// colour more than once. Another pen colour forgets it.
GX_API int GraphicGetColorIndex(GraphicStruct* graphic);
GX_API void GraphicSetColorIndex(GraphicStruct* graphic, int index);
// Copies the whole pen (colour and its index, style, width, scale, scale system, geometric flag) from
// source.
GX_API void GraphicSetPen(GraphicStruct* target, GraphicStruct* source);
// Copies the whole brush (style, colours, winding, scale, angle, origin, hatch cross) from source.
GX_API void GraphicSetBrush(GraphicStruct* target, GraphicStruct* source);

// ---- brush --------------------------------------------------------------------------------------
// The fill rule (new graphics: 1).
GX_API WORD GraphicGetBrushWinding(GraphicStruct* graphic);
GX_API void GraphicSetBrushWinding(GraphicStruct* graphic, int winding);
// Pattern scale (new graphics: 1) and angle in radians (0).
GX_API double GraphicGetBrushScale(GraphicStruct* graphic);
GX_API void GraphicSetBrushScale(GraphicStruct* graphic, double scale);
GX_API double GraphicGetBrushAngle(GraphicStruct* graphic);
GX_API void GraphicSetBrushAngle(GraphicStruct* graphic, double angle);
// Pattern origin (new graphics: (0, 0)).
GX_API void GraphicSetBrushOrigin(GraphicStruct* graphic, double x, double y);
// How much of what lies below shows through the fill, in percent: 0 (new graphics) an opaque fill,
// 100 none of it drawn; values outside 0-100 are clamped.
GX_API int GraphicGetBrushTransparency(GraphicStruct* graphic);
GX_API void GraphicSetBrushTransparency(GraphicStruct* graphic, int percent);
// Non-zero: the hatch is drawn a second time crossed.
GX_API BYTE GraphicGetHatchCross(GraphicStruct* graphic);
GX_API void GraphicSetHatchCross(GraphicStruct* graphic, int cross);
// Scale, angle and origin of a graphic's brush (each output may be null; the three reserved ones are
// not written). Non-zero for a graphic.
GX_API int BrushGetAttributes(GraphicStruct* graphic, double* scale, double* angle, void* reserved1,
                              void* reserved2, void* reserved3, double* originX, double* originY);

// ---- thickness and solids -----------------------------------------------------------------------
GX_API double GraphicGetThickness(GraphicStruct* graphic);
GX_API void GraphicSetThickness(GraphicStruct* graphic, double thickness);
// Non-zero: the thickness is drawn as a body.
GX_API int GraphicGetThicknessBody(GraphicStruct* graphic);
GX_API void GraphicSetThicknessBody(GraphicStruct* graphic, int body);
GX_API int GraphicGetSolid(GraphicStruct* graphic);
GX_API void GraphicSetSolid(GraphicStruct* graphic, int solid);

// ---- hyperlink and material ---------------------------------------------------------------------
// A new copy of the hyperlink in *text that the caller frees with delete[]; answers its length, or -1
// with *text null when the graphic has none.
GX_API int GraphicGetHyperlink(GraphicStruct* graphic, char** text);
// Sets (null or "" removes) the hyperlink.
GX_API void GraphicSetHyperlink(GraphicStruct* graphic, const char* text);
// The material name ("" when none); answers the number of characters written.
GX_API int GraphicGetMaterial(GraphicStruct* graphic, char* buf, int size, int reserved = 0);
GX_API void GraphicSetMaterial(GraphicStruct* graphic, const char* name);

// ---- state marks --------------------------------------------------------------------------------
// Marks (or unmarks) a graphic for regeneration; non-zero for a graphic.
GX_API int GraphicSetDirty(GraphicStruct* graphic, int dirty);
GX_API int GraphicGetDirty(GraphicStruct* graphic);
GX_API void GraphicSetExtentsDirty(GraphicStruct* graphic, int dirty);
GX_API int GraphicGetExtentsDirty(GraphicStruct* graphic);
GX_API void GraphicSetSelected(GraphicStruct* graphic, int selected);
GX_API int GraphicGetSelected(GraphicStruct* graphic);

// ---- placement ----------------------------------------------------------------------------------
// The graphic's reference point in its own coordinates (borrowed, valid until the graphic changes):
// the point GraphicSetReferencePoint stored, else an arc's centre, an insert's insertion point, an image's first corner, otherwise its first vertex;
// null when it has none.
GX_API VertexStruct* GraphicGetReferencePoint(GraphicStruct* graphic);
// 1: a 3D model-space graphic, 0: paper space. A graphic without a mode of its own answers its
// parent's (the model root 1, the paper root 0, a free graphic 1).
GX_API int GraphicGetSpaceMode(GraphicStruct* graphic);
GX_API void GraphicSetSpaceMode(GraphicStruct* graphic, int mode, int reserved = 0);
// Non-zero when the graphic and all its children lie in the plane z = 0 of its parent's coordinates.
GX_API int GraphicIs2D(GraphicStruct* graphic);

// ---- copies, transforms and extents -------------------------------------------------------------
// A new free deep copy of a graphic and its children (own data, properties, extended data, facets,
// image, attribute and insert data), attached to the source's drawing, then transformed by `matrix`
// (GraphicTransform) when one is given. The viewport and the flags are accepted as the host takes
// them. Null for null.
GX_API GraphicStruct* GraphicCopyEx(GraphicStruct* graphic, const MatrixStruct* matrix = nullptr,
                                    ViewportStruct* viewport = nullptr, int flags = 15);
// Moves a graphic by a matrix ("apply the graphic, then matrix"): a graphic with a matrix of its own
// gets that matrix followed by `matrix`; otherwise its vertices (and its arc, insert placement,
// normals) are transformed and its children likewise. An arc that the matrix does not keep in its
// plane as a circle or ellipse gets the matrix as its own. The trailing values are accepted as the
// host takes them.
GX_API void GraphicTransform(GraphicStruct* graphic, const MatrixStruct* matrix, int reserved1 = 0,
                             int reserved2 = 0, int reserved3 = 0, int reserved4 = 0);
// The exact extents of a graphic through `matrix` (null: its parent's coordinates): its vertices,
// its arc, its children, an insert's block contents, each through the own matrices on the way. A
// graphic whose own outline is hidden (GRAPHIC_FLAG_OUTLINE_HIDDEN) adds only its children. Fills
// `extents` (empty when nothing adds a point) and answers non-zero when they are valid.
GX_API int GraphicGetExactExtents(GraphicStruct* graphic, ExtentsStruct* extents,
                                  const MatrixStruct* matrix = nullptr, int flags = 1, int reserved1 = 0,
                                  int reserved2 = 0);
// The extents of what a redraw of the graphic's drawing draws of it: those of GraphicGetExactExtents
// without the graphics a redraw leaves out (hidden ones, those on the drawing's invisible layers) and
// what they hold. Pictures and views are fitted to them.
GX_API int GraphicGetDrawnExtents(GraphicStruct* graphic, ExtentsStruct* extents,
                                  const MatrixStruct* matrix = nullptr);
// The same extents in a record the graphic keeps (borrowed, rewritten by every call, freed with the
// graphic); null for null.
GX_API ExtentsStruct* GraphicGetExtents(GraphicStruct* graphic, const MatrixStruct* matrix = nullptr,
                                        void* reserved1 = nullptr, int flags = 1, int reserved2 = 0,
                                        int reserved3 = 0, int reserved4 = 0);

// ---- styles: property trees, their kinds and the active style of each kind ---------------------
// The kind of tool a property tree (a graphic of DrawingGetPropertyTrees) belongs to, into buf (the
// text-buffer convention); its length, -1 for a graphic that names no kind.
GX_API int PropertyTreeGetKind(GraphicStruct* tree, char* buf, int size);
// The drawing's table of active styles: one entry per kind of tree, named by the kind, whose data is
// the active style's name in a DBAPINewEx block the entry owns. Null for no drawing.
GX_API TableStruct* DrawingGetPropertyStyles(DrawingStruct* drawing);
// The entry of a kind in that table, made (with an empty name) when missing; 0 for no drawing or an
// empty kind.
GX_API TableEntry PropertyStyleGetID(DrawingStruct* drawing, const char* kind);
// Makes a tree of the drawing's property trees its current default tree (DrawingGetDefaultTree).
// Non-zero on success; 0 for a graphic that is no tree of the drawing. The flag is accepted as the
// host takes it.
GX_API int DrawingInsertDefaultTree(DrawingStruct* drawing, GraphicStruct* tree, int flag);
// Refreshes what the drawing takes from its current default tree (counted:
// HostDrawingDefaultTreeUpdates).
GX_API void DrawingUpdateDefaultTree(DrawingStruct* drawing);
// A block of DBAPINewEx resized: a new block of `size` bytes holding the old one's first bytes, the
// old one freed; null `block` makes a new one. Null when no memory is left (the old block stays).
GX_API void* DBAPIRenewEx(void* block, size_t size);

} // extern "C"
