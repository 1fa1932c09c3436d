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
// The tree of the property style that the arguments name (made when missing), for a tool to install
// as the drawing's default tree. No tool of this library has a default tree of its own yet: the
// default-tree helpers that make style trees come with the tools that need them, and until then the
// answer is null.
GraphicStruct* GetStyleTree(DrawingStruct* drawing, const char* name, BYTE kind, LONG regenMethod);
