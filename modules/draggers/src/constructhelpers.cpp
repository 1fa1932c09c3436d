// The report of a graphic a tool added, the tool's tag on a graphic, the update of a graphic under
// construction after a change, and the projection of a view point on a plane.
#include "draggers/constructhelpers.h"

#include "draggers/toolhelpers.h"
#include "draggers/toolstrings.h"

#include <coredb/constructsupport.h>
#include <dbnfapi.h>
#include <undoapi.h>

namespace {

struct LayerMove {
    TableEntry from, to;
};

// A part on the old layer moves to the new one.
int MovePart(GraphicStruct* part, void* data) {
    const auto* move = static_cast<const LayerMove*>(data);
    if (GraphicGetLayer(part) == move->from) GraphicSetLayer(part, move->to);
    return 0;
}

} // namespace

int NotifyGraphicAdded(DrawingStruct* drawing, GraphicStruct* graphic, int toolIndex) {
    if (!drawing || !graphic) return 0;
    CUndoRecord undo(drawing, UINT(toolIndex), 0);
    CRenderSceneUpdate update;
    CDbnfGraphicVariant title{ULONG(toolIndex)};
    CDbnfDrawingNotifyRecord record(drawing, &title);
    CDbnfGraphicVariant root(DrawingGetModelRoot(drawing));
    CDbnfGraphicVariant added(graphic);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3, &record.m_drawing, &root,
                       &added);
    TagGraphicWithTool(graphic, toolIndex);
    return 1;
}

void TagGraphicWithTool(GraphicStruct* graphic, int toolIndex) {
    if (!graphic) return;
    const int dirty = GraphicGetDirty(graphic);
    const int extentsDirty = GraphicGetExtentsDirty(graphic);
    char command[256] = "";
    LoadToolCommandName(toolIndex, command, sizeof command);
    if (command[0]) {
        GraphicSetToolCommandInfo(graphic, command);
        char name[256] = "";
        GraphicGetToolInfoForPartTree(command, name, sizeof name);
        if (name[0]) GraphicSetToolName(graphic, name);
    }
    GraphicSetDirty(graphic, dirty);
    GraphicSetExtentsDirty(graphic, extentsDirty);
}

void UpdateGraphicForChange(DrawingStruct* drawing, GraphicStruct* tree, GraphicStruct* graphic,
                            const ToolChangeRecord* record) {
    if (!graphic) return;
    const TableEntry before = GraphicGetLayer(graphic);
    ApplyDefaultTree(graphic, drawing, tree);
    if (!drawing || !record || record->code != kChangeLayer) return;
    // The new layer is the drawing's current one (variable 20669 names it).
    char name[260] = "";
    TableGetStringVar(DrawingRecVarTable(drawing), kChangeLayer, name, sizeof name);
    const TableEntry after = name[0] ? LayerGetID(drawing, name) : 0;
    if (!after || after == before) return;
    LayerMove move{before, after};
    GraphicWalkEx(graphic, kGraphicWalkEveryClass, &MovePart, &move);
}

int ViewPointToPlane(const MatrixStruct* viewportMatrix, const MatrixStruct* matrix,
                     const MatrixStruct* plane, const VertexStruct* point, VertexStruct* out) {
    if (!point || !out) return 0;
    VertexStruct view = *point;
    VertexTransform(&view, matrix);
    VertexTransform(&view, viewportMatrix);
    view.z = 0.0;
    return VertexTransformToPlane(&view, viewportMatrix, plane, out);
}
