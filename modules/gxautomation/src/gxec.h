// Edit content: a Drawing's in-place editing of a block, a group or a part, over the host's stack of
// edits. The functions keep no state; they report with the Drawing's class.
#pragma once

#include "gxmodule.h"

namespace gxauto {

// Starts editing a Block of the drawing.
HRESULT EditContentStartBlock(DrawingStruct* drawing, Block* block);
// Starts editing a group of the active space, or a part while model space is active.
HRESULT EditContentStartGroup(DrawingStruct* drawing, IGraphic* graphic);
// The kind of the innermost edit (zemoECNo when none).
HRESULT EditContentGetMode(DrawingStruct* drawing, int* mode);
// Ends the innermost edit; *mode receives the kind of the one left.
HRESULT EditContentFinish(DrawingStruct* drawing, int* mode);

} // namespace gxauto
