// The property painter module's tool table and local property tree, which the draggers' library reads
// for ETRegisterTools and EDDCDragger.
#include "tooltable.h"

#include "brusheditordragger.h"
#include "picktools.h"
#include "gradpathtool.h"

#include <windows.h>

// Tools 0 and 1 take option byte 20 and flag B 1, tool 0 also flag C 1; the others take zeros.
const DraggerToolEntry g_draggerTools[] = {
    {"#CMD_COPYPROPERTIES", 20, 0, 1, 1, kPainterHelpId, 0, &NewPropertyPainterDragger},
    {"#CMD_BRUSHEDITOR", 20, 0, 1, 0, kBrushEditorHelpId, 0, &NewBrushEditorDragger},
    {"#CMD_PICKPOINT", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickPoint>},
    {"#CMD_PICKANGLE", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickAngle>},
    {"#CMD_PICKOFFSET", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickOffset>},
    {"#CMD_PICKANGLEOFFSET", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickAngleOffset>},
    {"#CMD_PICKLENGTH", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickLength>},
    {"#CMD_PICKSPACELENGTH", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickSpaceLength>},
    {"#CMD_PICKLINE", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickLine>},
    {"#CMD_PICKCIRCLE", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickCircle>},
    {"#CMD_PICKCPL", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickClosedPolyline>},
    {"#CMD_PICKDASHES", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickDashes>},
    {"#CMD_PICKFENCE", 0, 0, 0, 0, 0, 0, &NewPickTool<kToolPickFence>},
    {"#CMD_GBPATHEDIT", 0, 0, 0, 0, 0, 0, &NewGradBrushEditDragger},
};
const int g_draggerToolCount = int(sizeof g_draggerTools / sizeof g_draggerTools[0]);
static_assert(sizeof g_draggerTools / sizeof g_draggerTools[0] == kPainterToolCount);

// Only the painter has a local property tree.
int DraggerLocalTree(int toolIndex, LocalTreeInfo* info) {
    if (toolIndex != kToolPainter || !info) return 0;
    info->kind = 1;
    info->count = 1;
    info->treeNumber = 4055;
    info->value = 3;
    return 1;
}

// No tool of the module is a selector, and no local tree is found by these values.
extern "C" GX_API int EDDIsSelector(int) {
    return 0;
}

extern "C" GX_API int EDDFindLocalTree(int, int) {
    return 0;
}
