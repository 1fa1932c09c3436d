// The hatch wizard: builds the boundary of a hatch graphic from other graphics.
#pragma once

#include "coredb.h"

struct HatchWizardStruct;

extern "C" {

// A wizard that fills `target` (a polyline graphic, kind 11) with boundary loops. The kind (1000 for
// an import, 5 for an export) is accepted as the host takes it. Null without a target.
GX_API HatchWizardStruct* HatchWizardNew(GraphicStruct* target, DrawingStruct* drawing, int kind);
// Appends the outline of `graphic` (its arcs and curves as polylines, its children too), carried
// through `matrix` (null: none), to the target as loops: each run of the outline starts with a pen-up
// vertex. A custom graphic is regenerated first, so that its curve is what it draws. Non-zero when
// something was added.
GX_API int HatchWizardAddGraphic(HatchWizardStruct* wizard, GraphicStruct* graphic, const MatrixStruct* matrix);
// Marks the target closed (its brush is left as it is) and frees the wizard.
GX_API void HatchWizardFinish(HatchWizardStruct* wizard);

} // extern "C"
