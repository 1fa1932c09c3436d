// Questions tools ask of graphics before they work on them: whether they may be changed, picked,
// worked on as plain geometry or exploded, whether a selection lies in one plane, and vertices taken
// from a viewport to the user's system.
#pragma once

#include <coredb.h>

// The string of the resource module that says a graphic cannot be changed.
inline constexpr UINT kStringNotChangeable = 899;

// 0 when every child of the list graphic (its ordinary children) may be changed (GraphicIsChangable,
// or with filter 1 a graphic flagged 0x200); else the message box of string 899, a warning beep, and 1.
int CheckChangeable(GraphicStruct* list, int filter);
// Transforms every vertex of the graphic from the viewport's co-ordinates to the user's system: by the
// inverse of the viewport's matrix, then by `matrix` (null: the world). Non-zero when it could.
int ViewportToUserVertices(ViewportStruct* viewport, const MatrixStruct* matrix, GraphicStruct* graphic);
// Whether a pick may take the graphic in the viewport: its regen method does not refuse request 44
// (graphics without one pass), its layer is neither invisible, frozen nor read-only, a graphic
// flagged 0x200 has a regen method, its layer shows in the viewport, and a parent with a regen method
// does not refuse request 38. (A method refuses a request by answering 0; one that does not handle it
// refuses nothing.)
BOOL IsGraphicPickable(GraphicStruct* graphic, ViewportStruct* viewport);
// Whether the graphic is plain geometry a tool may work on: not on an invisible, frozen or read-only
// layer, not flagged 0x200 without 0x100000; arcs and surfaces are; a viewport graphic whose clip
// contour (its outline) has two vertices or more; a group (kind 11 without method); the text,
// multi-text, solid, loft, image and block-mark classes are not; any other custom graphic or kind
// when its regen method answers request 114 with a positive value (1 for kinds other than 11).
BOOL IsPlainGraphic(GraphicStruct* graphic);
// Whether the selected graphics of the drawing's model space (flag 0), or those whose edit points are
// shown (flag 1), are all plain and share one plane matrix (their own matrices; none is the identity).
// False when there are none.
BOOL SameWorkPlane(DrawingStruct* drawing, int flag);
// Whether the graphic can be exploded to plain geometry (`flag`: helices too).
BOOL CanExplodeToGeometry(GraphicStruct* graphic, int flag);
