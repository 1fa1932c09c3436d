// Edits of one graphic as a whole: exploding it into its pieces, the extents of its hot points, regen
// locks, the bare parent link, drawing one graphic into a viewport, and the walk over a drawing's
// viewports.
#pragma once

#include "coredb.h"

extern "C" {

// ---- explode ------------------------------------------------------------------------------------
// Breaks a graphic into pieces that go into `parent` (null: the graphic's own parent), right after the
// graphic when it is a child of `parent`, else at its end, in order:
// - a group: its children move out of it (through the group's own matrix);
// - an insert: copies of its block's contents, placed by the insert's matrix (and its own);
// - a polyline (kind 11 without a regen method of its own) of two or more drawn segments: one
//   two-point polyline per drawn segment (the closing one of a closed polyline of one run too: a
//   polyline of several runs, the rings of a region, has none), with its pen, brush, layer and matrix.
// The graphic itself is then deleted (GraphicSetNormal 0): it stays in its parent, where a walk with
// GRAPHIC_CHILD_DELETED still meets it. Any other graphic (a single line segment, a text, an arc, an
// empty group, an insert without block, a deleted graphic) is refused and nothing changes. Non-zero
// on success. The drawing and the trailing values are accepted as the host takes them.
GX_API int GraphicExplode(GraphicStruct* graphic, GraphicStruct* parent, DrawingStruct* drawing, int reserved1 = 0,
                          int reserved2 = 1);

// ---- hot points ---------------------------------------------------------------------------------
// The extents of a graphic's hot points through `matrix` (null: its parent's coordinates): the points
// GraphicGetExactExtents bounds. Fills `extents` and answers non-zero when they are valid.
GX_API int GraphicGetHotPointsExtents(GraphicStruct* graphic, ExtentsStruct* extents,
                                      const MatrixStruct* matrix = nullptr, int flags = 1, int reserved1 = 0,
                                      int reserved2 = 0);

// ---- regen locks --------------------------------------------------------------------------------
// A graphic's count of regen locks: Lock adds one and answers the new count; Unlock takes `count`
// away (a negative count: all of them, never below 0) and answers what remains. 0 for null.
GX_API LONG GraphicRegenLock(GraphicStruct* graphic);
GX_API LONG GraphicRegenUnlock(GraphicStruct* graphic, LONG count);

// ---- the bare parent link -----------------------------------------------------------------------
// Sets only the parent link, the graphic staying where it is in its parent's children: null makes a
// child answer as a root for a while (GraphicGetDrawing then reads the drawing it is attached to);
// the parent whose child it is puts the link back. Non-zero on success; 0 for another parent (a free
// graphic gets a parent through GraphicAdd or GraphicInsert). The caller restores the link before
// anything else changes the tree.
GX_API int GraphicSetParent(GraphicStruct* graphic, GraphicStruct* parent);

// ---- drawing one graphic ------------------------------------------------------------------------
// Draws one graphic (and what it holds) as the redraw draws it (DrawingRedraw), through the viewport
// and the matrices of its parents, on the viewport's device context within its rectangle. The mode is
// recorded (HostGraphicDrawCalls) with every call. Non-zero when something could be drawn on (a
// graphic, a viewport with a device context, valid extents and a drawing: the viewport's, else the
// graphic's). A matrix given stands for the matrices of the parents: the graphic is seen through it.
// The modes as this host reads them:
//   0, 1 (and any other) the graphic in its pens and brushes, as the redraw draws it;
//   3 nothing is drawn: the rectangle of the viewport's window that the graphic's extents cover
//     (grown by the widest line the redraw draws) is invalidated, to be drawn at the next paint;
//     0 when the viewport has no window or the graphic no extents;
//   4, 7 the graphic's outline: every line one pixel wide in R2_NOTXORPEN, no fills, so that a second
//     call with the same mode erases it (texts and images are drawn as in mode 1).
enum : int {
    GRAPHIC_DRAW_NORMAL = 1,
    GRAPHIC_DRAW_INVALIDATE = 3,
    GRAPHIC_DRAW_OUTLINE = 4,
    GRAPHIC_DRAW_OUTLINE_TOOL = 7,
};
GX_API int GraphicDrawEx2(GraphicStruct* graphic, const MatrixStruct* matrix, ViewportStruct* viewport, int mode,
                          int reserved2 = 1, int reserved3 = 0);

// ---- a drawing's viewports ----------------------------------------------------------------------
// The viewports of a drawing: the active one first (DrawingGetActiveViewport), then the others in the
// order they were added. Each answers its drawing (ViewportGetDrawing). A cursor is the caller's
// (null: the drawing's own); null at the end.
GX_API ViewportStruct* DrawingViewportFirst(DrawingStruct* drawing, HostPosition* pos = nullptr);
GX_API ViewportStruct* DrawingViewportNext(DrawingStruct* drawing, HostPosition* pos = nullptr);

} // extern "C"
