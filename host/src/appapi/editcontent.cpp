// Edit content: each drawing's stack of blocks, groups and parts edited in place. The innermost
// edit's graphic is the drawing's current root while it is open.
#include "coredb/records.h"
#include "coredb/undo.h"
#include "appapi.h"

#include <set>

namespace {

using EditContent = DrawingStruct::EditContent;

// The kind is stored in each stack entry, and InnermostIs compares the last entry only, so at most
// one of the three Is...Edit queries answers 1.
enum : int { kGroup = 1, kBlock = 2, kPart = 3 };

// One set serves every drawing: ptGraphicIsPartRoot ignores its drawing argument. It holds handle
// numbers, not pointers.
std::set<INT32>& PartRoots() {
    static std::set<INT32> roots;
    return roots;
}

// The entry goes on the stack before the current root is updated, so that the update finds the new
// innermost edit.
int Push(DrawingStruct* drawing, int kind, GraphicStruct* root, EditContentFunction end) {
    drawing->editContent.push_back({kind, HostHandleToI4(root), end});
    DrawingUpdateCurrentRoot(drawing);
    return 1;
}

int InnermostIs(DrawingStruct* drawing, int kind) {
    return drawing && !drawing->editContent.empty() && drawing->editContent.back().kind == kind;
}

} // namespace

void HostMarkPartRoot(GraphicStruct* graphic, bool on) {
    if (!graphic) return;
    if (on)
        PartRoots().insert(HostHandleToI4(graphic));
    else
        PartRoots().erase(HostHandleToI4(graphic));
}

extern "C" {

int ptGraphicIsPartRoot(DrawingStruct*, GraphicStruct* graphic) {
    return graphic && PartRoots().count(HostHandleToI4(graphic)) ? 1 : 0;
}

int kvDrawingECAddBlock(DrawingStruct* drawing, TableEntry block, void*) {
    // A null drawing or a block without a graphic leaves root null; the call is still logged, but
    // nothing is pushed and the answer is 0.
    GraphicStruct* root = drawing ? BlockGetGraphic(DrawingGetTableEx(drawing, DRAWING_TABLE_BLOCKS), block) : nullptr;
    hostdb::LogDbCall("kvDrawingECAddBlock", drawing, root, int(block));
    return root ? Push(drawing, kBlock, root, nullptr) : 0;
}

int kvDrawingECAddGroup(DrawingStruct* drawing, GraphicStruct* graphic, const EditContentRecord* record) {
    // With a record the graphic argument is ignored. The start callback decides: 0 pushes nothing,
    // and a record without a graphic answers 0 even after start has run.
    if (record) {
        const int result = drawing && record->start ? record->start(drawing, record->graphic) : 0;
        hostdb::LogDbCall("kvDrawingECAddGroup", drawing, record->graphic, result);
        if (result && record->graphic) Push(drawing, kPart, record->graphic, record->end);
        return record->graphic ? result : 0;
    }
    hostdb::LogDbCall("kvDrawingECAddGroup", drawing, graphic, 0);
    return drawing && graphic ? Push(drawing, kGroup, graphic, nullptr) : 0;
}

int kvDrawingECFinish(DrawingStruct* drawing, int) {
    hostdb::LogDbCall("kvDrawingECFinish", drawing, nullptr, 0);
    if (!drawing || drawing->editContent.empty()) return -1;
    // Copied because pop_back destroys the entry. The end callback then runs with its own edit
    // already off the stack. With two edits open, successive calls return 1, 0 and then -1.
    const EditContent done = drawing->editContent.back();
    drawing->editContent.pop_back();
    // The root is looked up again from its handle; when that finds nothing, the end callback is
    // skipped but the edit still closes.
    if (done.end)
        if (auto* graphic = static_cast<GraphicStruct*>(I4ToHostHandle(done.root))) done.end(drawing, graphic);
    DrawingUpdateCurrentRoot(drawing);
    return int(drawing->editContent.size());
}

int kvDrawingECCanFinish(DrawingStruct* drawing) {
    const int can = drawing && !drawing->editContent.empty() && hostdb::EditContentCanFinish() ? 1 : 0;
    hostdb::LogDbCall("kvDrawingECCanFinish", drawing, nullptr, can);
    return can;
}

int kvDrawingECIsBlockEdit(DrawingStruct* drawing, int) {
    return InnermostIs(drawing, kBlock);
}

int kvDrawingECIsGroupEdit(DrawingStruct* drawing, void*) {
    return InnermostIs(drawing, kGroup);
}

int kvDrawingECIsExtGroupEdit(DrawingStruct* drawing, void*) {
    return InnermostIs(drawing, kPart);
}

} // extern "C"
