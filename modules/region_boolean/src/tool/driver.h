// The boolean driver: once both figures are captured, the running tool's operation (Add, Subtract or
// Intersect) from the geometry to the result graphics and one undo step, ending the tool run.
#pragma once

#include "planefigure_state.h"

namespace regionbool {

// The texts of the refusals and the operations' undo steps.
enum TextId : int32_t {
    kTextPlanesDiffer = 117,
    kTextCaption = 118,
    kTextNoOverlap = 119,
    kTextUndoAdd = 120,
    kTextUndoIntersect = 121,
    kTextUndoSubtract = 122,
};

// Runs the operation of figure.ToolMode on the captured figures. A refusal (different work planes,
// figures that do not lie as the operation needs) beeps and shows its text; a failure ends silently.
// Either way the graphics this run made are removed again, the first graphic gets its colours back
// and the second is unselected. On success the results lie on the first graphic's layer and one undo
// step holds them and both sources. The host references end with the run (ReleaseAll). True on
// success.
bool RunBoolean(PlaneFigureState& figure, ToolState& tool);

} // namespace regionbool
