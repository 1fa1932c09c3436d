// Helpers of the tools that place graphics: the report of a graphic a tool added (one undo step and
// notification 28), the tagging of a graphic with the tool that made it, the update of a graphic under
// construction after a change of the drawing, and the projection of a view point on a plane.
#pragma once

#include <coredb.h>
#include <tooldefs.h>

// Change code of the drawing's current layer (the variable that names it).
inline constexpr WORD kChangeLayer = 20669;

// Inside one undo step titled with line 1 of the tool's string (its tool tip), a render-scene update
// and a notify record: notification 28 with the drawing's graphic list root and the graphic, then
// TagGraphicWithTool. Non-zero when there was a drawing and a graphic.
int NotifyGraphicAdded(DrawingStruct* drawing, GraphicStruct* graphic, int toolIndex);
// Sets the graphic's tool command information to the tool's command name and its tool name to what
// the host gives for part trees, each only when not empty; the graphic's dirty and extents-dirty marks
// are what they were before.
void TagGraphicWithTool(GraphicStruct* graphic, int toolIndex);
// Applies the tree (ApplyDefaultTree); for a change of the current layer (kChangeLayer) every part of
// the graphic on the graphic's layer (the graphic included) moves to the drawing's current layer.
void UpdateGraphicForChange(DrawingStruct* drawing, GraphicStruct* tree, GraphicStruct* graphic,
                            const ToolChangeRecord* record);
// The user point `point` in viewport co-ordinates (through the user plane `matrix` and the viewport
// matrix), without its depth, cast along the view onto the plane `plane`: *out in the plane's own
// co-ordinates. 0 when the view runs along the plane (out left alone).
int ViewPointToPlane(const MatrixStruct* viewportMatrix, const MatrixStruct* matrix,
                     const MatrixStruct* plane, const VertexStruct* point, VertexStruct* out);
