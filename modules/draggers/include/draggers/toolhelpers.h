// Helpers of the draggers' library that the dragger base uses: the local-menu images and the
// accelerator table of the resource instance, and the property-style trees tools install.
#pragma once

#include <coredb.h>
#include <commctrl.h>
#include <windows.h>

// Bitmap 44 of the resource instance as an image list of 16-pixel-wide images (magenta transparent);
// null when the bitmap is missing.
HIMAGELIST LoadLocalMenuImages();
// Destroys an accelerator table and nulls the handle.
void DraggerDestroyAccelerators(HACCEL* table);
// The property tree of the drawing's property style `name`, for a tool to install as the drawing's
// default tree: the tree of the style's active name, else the tree named `name`, else a new default
// tree of that name whose first part has `kind` and `regenMethod`. An existing tree's first part
// with a regen method takes `regenMethod` (when non-zero). Null without a drawing or a name.
GraphicStruct* GetStyleTree(DrawingStruct* drawing, const char* name, BYTE kind, LONG regenMethod);
// Gives the graphic the tree (null: the drawing's default tree) as its style tree; a graphic outside
// any drawing is attached to `drawing` for the call and detached again. The graphic takes the
// drawing's space mode; in space mode 1 also its work-plane matrix, and its extents are marked
// dirty. Non-zero when the tree became the graphic's.
int ApplyDefaultTree(GraphicStruct* graphic, DrawingStruct* drawing, GraphicStruct* tree);
// The graphic (a new one of `kind` when null) attached to the drawing with the regen method and the
// tree applied (ApplyDefaultTree); null when none could be made.
GraphicStruct* CreateStyledGraphic(GraphicStruct* graphic, DrawingStruct* drawing, BYTE kind, LONG regenMethod,
                                   GraphicStruct* tree);
// 1 for a graphic of kind 11 whose regen method is "KVDrafting", else 0.
int IsDraftingGraphic(GraphicStruct* graphic);
