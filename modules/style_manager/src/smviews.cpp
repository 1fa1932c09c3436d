// The standard views of the preview and the rows of its view menu.
#include "smviews.h"

#include "resource.h"
#include "smpreview.h"

namespace smviews {

// Serves the preview from two fixed tables: camera placements and view menu rows. A row pairs a
// command number with the string that names it, and the lookup turns a view's number into a
// position and an up vector. Numbers without an entry fall back to this plan view, so the lookup
// has no failure result.
const SmStandardView kWorldPlan = {{0, 0, 1}, {0, 1, 0}};

const SmViewMenuRow kMenuRows[] = {
    {SM_VIEW_WORLD_PLAN, IDS_SM_VIEW_WORLD_PLAN},
    {SM_VIEW_LEFT, IDS_SM_VIEW_LEFT},
    {SM_VIEW_FRONT, IDS_SM_VIEW_FRONT},
    {SM_VIEW_RIGHT, IDS_SM_VIEW_RIGHT},
    {SM_VIEW_BOTTOM, IDS_SM_VIEW_BOTTOM},
    {SM_VIEW_BACK, IDS_SM_VIEW_BACK},
    {SM_VIEW_ISO_SW, IDS_SM_VIEW_ISO_SW},
    {SM_VIEW_ISO_SE, IDS_SM_VIEW_ISO_SE},
    {SM_VIEW_ISO_NE, IDS_SM_VIEW_ISO_NE},
    {SM_VIEW_ISO_NW, IDS_SM_VIEW_ISO_NW},
    {SM_RENDER_DRAFT, IDS_SM_RENDER_DRAFT},
    {SM_RENDER_HIDDEN_LINE, IDS_SM_RENDER_HIDDEN},
    {SM_RENDER_WIREFRAME, IDS_SM_RENDER_WIREFRAME},
};

} // namespace smviews

const SmStandardView& SmStandardViewOf(int command) {
    // Z is up except from below, where the camera looks along z and needs another axis.
    static const SmStandardView kViews[] = {
        {{-1, 0, 0}, {0, 0, 1}},  // 4 left
        {{0, -1, 0}, {0, 0, 1}},  // 5 front
        {{1, 0, 0}, {0, 0, 1}},   // 6 right
        {{0, 0, -1}, {0, -1, 0}}, // 7 bottom
        {{0, 1, 0}, {0, 0, 1}},   // 8 back
        {{-1, -1, 1}, {0, 0, 1}}, // 9 isometric SW
        {{1, -1, 1}, {0, 0, 1}},  // 10 isometric SE
        {{1, 1, 1}, {0, 0, 1}},   // 11 isometric NE
        {{-1, 1, 1}, {0, 0, 1}},  // 12 isometric NW
    };
    // The rows must follow the command numbers without gaps: command 9 gives index 5, the position
    // (-1, -1, 1).
    if (command >= SM_VIEW_LEFT && command <= SM_VIEW_ISO_NW) return kViews[command - SM_VIEW_LEFT];
    return smviews::kWorldPlan;
}

const SmViewMenuRow* SmViewMenuRows(int* count) {
    if (count) *count = static_cast<int>(sizeof smviews::kMenuRows / sizeof smviews::kMenuRows[0]);
    return smviews::kMenuRows;
}
