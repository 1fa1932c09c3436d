// Work on the host's drawing database that several automation objects share: deleting a parent's
// graphics in one notify record, line-style and blueprint-style IDs from VARIANT arguments, the
// construction layer and line style, world matrices and reference points of graphics, where new
// graphics and vertices are inserted, the root graphic a viewport shows, the normalisation of a
// model-space viewport, property trees and parametric parts. Failures are reported with XDrawing's
// class id.
#pragma once

#include "zemogx.h"

#include <coredb.h>

struct CameraStruct;

namespace gxauto {

// The kinds of ClearGraphics' object.
enum ClearKind : int {
    kClearGraphic = 1, // a GraphicStruct*: its children
    kClearDrawing = 2, // a DrawingStruct*: the children of its current root
    kClearLayer = 4,   // a Layer automation object: the current root's children on that layer
};
// Deletes the children of one parent that the child-class filter selects, inside one notify record.
HRESULT ClearGraphics(int kind, void* object, int filter);
// The undo clear mode of a deletion under the graphic's parent.
BYTE GetUndoClearMode(DrawingStruct* drawing, GraphicStruct* graphic);
// A graphics filter argument as a child-class mask: the bits 0x1, 0x2, 0x4 and 0x80 of the value are
// added to *filter as they are, bit 0x100 as 0x200. An omitted argument gives 0 when allowed.
BOOL VarGetGraphicFilter(VARIANT* value, int* filter, BOOL allowMissing);
// A line style given by name, LineStyle object or index into the drawing's LineStyles; *id starts
// at 0 when required, else 1 (what an empty name leaves).
HRESULT VarGetLineStyleID(DrawingStruct* drawing, VARIANT* value, BOOL required, int* id);
// A blueprint style given by number (one the drawing has) or by name (registered when new).
HRESULT VarGetBlueprintStyleID(DrawingStruct* drawing, VARIANT* value, BOOL required, int* id);
// The "$CONSTRUCTION" line style and layer of the drawing, made when missing; 0 when neither can be.
LONG GetConstructionLineStyleID(DrawingStruct* drawing);
TableEntry GetConstructionLayerID(DrawingStruct* drawing);
// The product of `matrix` (null: none) and the matrices of the graphic and its parents (new); a
// null graphic gives a copy of the matrix.
MatrixStruct* GetGraphicWorldMatrix(GraphicStruct* graphic, const MatrixStruct* matrix);
// The inverse of that product (new); null when it is singular.
MatrixStruct* GetGraphicInverseWorldMatrix(GraphicStruct* graphic, const MatrixStruct* matrix);
// A new vertex at the graphic's reference point: a copy of its own, else the centre of its hot-point
// extents taken into its coordinates (through the inverse of its world matrix); null when it has
// neither.
VertexStruct* GetGraphicReferencePoint(GraphicStruct* graphic);
// The child after which a new graphic goes, from the Before and After arguments (each an IGraphic
// or an index into `graphics`): the child before Before, else After, else the last child. *out is
// left as the caller set it when Before is the first child.
HRESULT ResolveGraphicInsertPosition(GraphicStruct* parent, Graphics* graphics, VARIANT* before, VARIANT* after,
                                     GraphicStruct** out);
// The same for vertices of a graphic (each an IVertex or an index into `vertices`).
HRESULT ResolveVertexInsertPosition(GraphicStruct* graphic, Vertices* vertices, VARIANT* before, VARIANT* after,
                                    VertexStruct** out);
// The top-most graphic above the graphic (itself when it has no parent).
GraphicStruct* FindRootGraphic(GraphicStruct* graphic);
// Whether the graphic is one of the drawing's.
BOOL IsGraphicInDrawing(DrawingStruct* drawing, GraphicStruct* graphic);
// The root graphic a viewport shows: by its space mode, or (following the drawing's space, or for
// another mode) the drawing's current root brought up to date. Null without a viewport.
GraphicStruct* GetViewRootGraphic(DrawingStruct* drawing, ViewportStruct* viewport, BOOL followDrawingSpace);
// Flags of NormalizeModelViewport: the low four bits a normalisation mode, 0x2000 keeps the kept
// extents in view by moving a perspective camera.
constexpr DWORD kNormalizeKeepExtents = 0x2000;
// Brings a model-space viewport in order after its view parameters changed.
void NormalizeModelViewport(ViewportStruct* viewport, DWORD flags);
// The entry of the drawing's property trees that holds the tree (null: the default tree); 0 when none.
TableEntry FindPropertyTreeEntry(DrawingStruct* drawing, GraphicStruct* tree);
// Gives the graphic the tree (0: nothing is done), attaching a free graphic to the drawing meanwhile.
void GraphicSetStyleTreeAttached(DrawingStruct* drawing, GraphicStruct* graphic, GraphicStruct* tree);
// The graphic that holds the drawing's default style tree.
GraphicStruct* DrawingGetDefaultTreeRoot(DrawingStruct* drawing);
// Whether the graphic is the root of a parametric part.
BOOL IsPartRoot(DrawingStruct* drawing, GraphicStruct* graphic);
// Starts the edit content of a parametric part; the host's answer.
int AddPartEditContent(DrawingStruct* drawing, GraphicStruct* graphic);
// The point becomes the unit direction from the origin (null: from (0, 0, 0)) to it, placed at the
// origin; a point within 1e-7 of the origin stays where it is.
void NormalizeFromOrigin(const VertexStruct* origin, VertexStruct* point);

} // namespace gxauto
