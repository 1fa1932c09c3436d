// What the automation objects' shared drawing-database work uses beyond coredb.h: walks over all
// graphics of a drawing and backwards over children, the drawing's state flag for floating model
// space, property (style) trees, blueprint style names, parametric-part roots, orthogonal inverses
// and offsets, and the camera and viewport values that normalising a model-space viewport reads.
#pragma once

#include "coredb.h"
#include "coredb/views.h"

// Bits of a viewport's flag word (ViewportRecFlags).
enum : DWORD {
    VIEWPORT_FLAG_RENDERED = 0x1000, // shows a rendered view: its camera carries render settings
};

// A camera's render settings (0 in a field: not chosen yet).
struct CameraRenderSettings {
    LONG kind = 0;    // the renderer
    LONG mode = 0;    // the renderer's mode
    LONG quality = 0; // the quality type
};

// What DrawingGraphicWalk's visitor answers for a graphic.
enum : int {
    GRAPHIC_WALK_STOP = 0,        // end the walk here: the walk answers non-zero
    GRAPHIC_WALK_SKIP = 1,        // go on, but not into this graphic's children
    GRAPHIC_WALK_CONTINUE = 2,    // go on into the children
};
typedef int (*GraphicWalkVisitor)(GraphicStruct* graphic, void* data);
// The bit of DrawingGraphicWalk's code that takes the walk into the blocks.
enum : int { GRAPHIC_WALK_BLOCKS = 0x40 };

extern "C" {

// ---- walks --------------------------------------------------------------------------------------
// Visits every graphic of the drawing once, depth first in child order: the model root and its
// graphics, then the print spaces' roots (the paper root first) and theirs, then the graphic list and
// its graphics, then, when the code holds GRAPHIC_WALK_BLOCKS, the root of every block and its
// graphics. The flag is a child-class mask as GraphicFirst takes it (0: every child, deleted ones
// too): a child outside it is passed over with its children. Roots are always visited. The walks in
// use: (1, 0xFE7E27FF, 54) every listed class, deleted children too, no blocks; (1, 1, 1) the
// ordinary children that are not deleted, no blocks; (1, 0, 102) every child, blocks too. Answers
// non-zero when the visitor stopped the walk, 0 when it ran to the end (or there is no drawing or
// visitor). Works without recursion, however deep the tree.
GX_API int DrawingGraphicWalk(DrawingStruct* drawing, GraphicWalkVisitor visitor, int reserved, int flag,
                              int code, void* data);
// The last child whose class bit is in mask, and the child before the one the cursor stands on.
// A cursor standing on a child is that child's handle (HostHandleToI4): a walk may start from any
// child the caller holds. GraphicPrev moves the cursor onto the child it answers (0 at the start).
GX_API GraphicStruct* GraphicLast(GraphicStruct* parent, HostPosition* pos, int reserved = 0,
                                  DWORD mask = GRAPHIC_CHILD_NORMAL);
GX_API GraphicStruct* GraphicPrev(GraphicStruct* parent, HostPosition* pos, int reserved = 0,
                                  DWORD mask = GRAPHIC_CHILD_NORMAL);

// ---- drawing state ------------------------------------------------------------------------------
// Non-zero while model space is worked on through a paper-space viewport (HostDrawingSetFloatingModelSpace).
GX_API int DrawingStateIsFloatingModelSpace(DrawingStruct* drawing);

// ---- property trees -----------------------------------------------------------------------------
// The drawing's property trees: a table whose entries hold tree graphics (TableEntryGetData gives
// the GraphicStruct*). It starts with the entry "Default" holding the default tree (of the kind
// "Generic Properties", whose first child carries its named properties).
GX_API TableStruct* DrawingGetPropertyTrees(DrawingStruct* drawing);
// The default tree (a graphic of the table above), and the graphic that holds it: the tree's own.
GX_API GraphicStruct* DrawingGetDefaultTree(DrawingStruct* drawing);
GX_API GraphicStruct* DrawingRecDefaultTreeRoot(const DrawingStruct* drawing);
// Gives a graphic a tree of its drawing's table (null: none). Only a graphic that belongs to a
// drawing (GraphicGetDrawing) takes one, and only a tree of that drawing: non-zero then, else 0 and
// nothing changes.
GX_API int GraphicSetStyleTree(GraphicStruct* graphic, GraphicStruct* tree);
GX_API GraphicStruct* GraphicGetStyleTree(GraphicStruct* graphic);

// ---- blueprint styles ---------------------------------------------------------------------------
// Blueprint styles are numbered from 1 in the order their names were registered. The name of a
// number into buf (text-buffer convention); non-zero when the drawing has that style.
GX_API int DrawingGetBlueprintStyleName(DrawingStruct* drawing, LONG number, char* buf, int size);
// The number of a name (exact), registered when new; 0 for an empty name or no drawing.
GX_API LONG DrawingRegisterBlueprintStyleName(DrawingStruct* drawing, const char* name);

// ---- parametric parts ---------------------------------------------------------------------------
// Whether the graphic is the root of a parametric part (HostMarkPartRoot of hostapp.h marks them).
GX_API int ptGraphicIsPartRoot(DrawingStruct* drawing, GraphicStruct* graphic);

// ---- geometry -----------------------------------------------------------------------------------
// The inverse of a matrix whose last column is (0, 0, 0, 1) (rotation, scale and offset), new; null
// when it is singular. A null matrix gives the identity.
GX_API MatrixStruct* MatrixOrthoInvertEx(const MatrixStruct* m);
// In place: v := v * inverse(m), for m as MatrixOrthoInvertEx takes it (a view point back to the
// world through a camera matrix); nothing changes when m is singular.
GX_API void VertexBackOrthoTransform(VertexStruct* v, const MatrixStruct* m);

// ---- cameras ------------------------------------------------------------------------------------
// A perspective camera's view angle in radians (0 for a parallel one); the setter makes the camera
// perspective with a non-zero angle and parallel with 0.
GX_API int CameraIsPerspective(const CameraStruct* camera);
GX_API double CameraGetAngle(const CameraStruct* camera);
GX_API void CameraSetAngle(CameraStruct* camera, double angle);
// Moves position and target by the offset.
GX_API void CameraWorldMove(CameraStruct* camera, const VertexStruct* offset);
// The render settings (zeros for a null camera).
GX_API void CameraGetRenderSettings(const CameraStruct* camera, CameraRenderSettings* settings);
GX_API void CameraSetRenderSettings(CameraStruct* camera, const CameraRenderSettings* settings);

// ---- render defaults (fixed values of the stand-in host) ----------------------------------------
GX_API LONG RenderGetDefaultRender();
GX_API LONG RenderGetDefaultMode(LONG kind);
// The engine a mode takes by default (rendermodes.cpp): the first engine of table 30 that has it.
GX_API LONG RenderQualityGetDefaultTypeByMode(LONG mode);

// ---- viewports ----------------------------------------------------------------------------------
// The viewport's flag word (VIEWPORT_FLAG_...).
GX_API DWORD ViewportRecFlags(const ViewportStruct* viewport);
GX_API void ViewportRecSetFlags(ViewportStruct* viewport, DWORD flags);
// ViewportNormalizeEx with its defaults.
GX_API int ViewportNormalize(ViewportStruct* viewport);

} // extern "C"

// dst := src moved by (x, y, z); the flags of src are kept.
GX_API void VertexSetFrom(VertexStruct* dst, const VertexStruct* src, double x, double y, double z);
