// Print spaces: the paper space (print space 1) and the pages the host adds, walked in print order.
#include "records.h"
#include "coredb/layouts.h"

#include <algorithm>

namespace {

// Works for a null drawing and an unknown id alike by answering null, which the accessors below
// rely on instead of checking both. The pointer leads to the drawing's own record, so writing
// through it changes the drawing.
PrintSpaceRec* FindSpace(DrawingStruct* d, LONG id) {
    if (!d) return nullptr;
    for (PrintSpaceRec& space : d->printSpaces)
        if (space.id == id) return &space;
    return nullptr;
}

// Whether a comes before b in print order.
bool Before(const PrintSpaceRec& a, const PrintSpaceRec& b) {
    // The id breaks ties between equal orders. Without it, a walk would skip a space that shares
    // its order with the previous one.
    return a.order != b.order ? a.order < b.order : a.id < b.id;
}

// The first print space after `after` in print order (null: the first of all), or 0.
LONG NextAfter(DrawingStruct* d, const PrintSpaceRec* after) {
    if (!d) return 0;
    const PrintSpaceRec* best = nullptr;
    // One pass keeps the smallest space that still lies strictly after `after`, so the list itself
    // is never sorted. Ids 2, 3, 4 with orders 5, 1, 5 are walked as 3, 2, 4.
    for (const PrintSpaceRec& space : d->printSpaces)
        if ((!after || Before(*after, space)) && (!best || Before(space, *best))) best = &space;
    return best ? best->id : 0;
}

} // namespace

LONG HostDrawingNewPrintSpace(DrawingStruct* d, const std::string& name, int printOrder) {
    if (!d) return 0;
    // Starting at 1 keeps that number for the paper space: the lowest id given here is 2, and with
    // ids 1 and 4 present the new one is 5.
    LONG id = 1;
    for (const PrintSpaceRec& space : d->printSpaces)
        id = std::max(id, space.id);
    GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    root->owned = true;
    // GraphicGetSpaceMode climbs to this root, so contents without a mode of their own answer 0,
    // not its fallback of 1.
    root->spaceMode = 0;
    hostdb::SetAttached(root, d);
    d->printSpaces.push_back(PrintSpaceRec{id + 1, name, printOrder, root});
    return id + 1;
}

int HostDrawingSetPrintOrder(DrawingStruct* d, LONG printSpace, int printOrder) {
    PrintSpaceRec* space = FindSpace(d, printSpace);
    if (!space) return 0;
    space->order = printOrder;
    return 1;
}

extern "C" {

LONG DrawingGetFirstPrintSpaceInPrintOrder(DrawingStruct* d) {
    return NextAfter(d, nullptr);
}

LONG DrawingGetNextPrintSpaceInPrintOrder(DrawingStruct* d, LONG previous) {
    const PrintSpaceRec* space = FindSpace(d, previous);
    // An unknown id must end the walk here, because NextAfter takes null as a request for the
    // first space.
    return space ? NextAfter(d, space) : 0;
}

GraphicStruct* DrawingGetPrintSpaceGraphic(DrawingStruct* d, LONG printSpace) {
    const PrintSpaceRec* space = FindSpace(d, printSpace);
    return space ? space->root : nullptr;
}

LONG DrawingGetFirstPrintSpace(DrawingStruct* d) {
    return d && !d->printSpaces.empty() ? d->printSpaces.front().id : 0;
}

LONG DrawingGetNextPrintSpace(DrawingStruct* d, LONG previous) {
    if (!d) return 0;
    // Writing the bound as i + 1 avoids the unsigned wrap of size() - 1 on an empty list, and lets
    // the last space answer 0.
    for (size_t i = 0; i + 1 < d->printSpaces.size(); ++i)
        if (d->printSpaces[i].id == previous) return d->printSpaces[i + 1].id;
    return 0;
}

COLORREF DrawingGetPaperBackground(DrawingStruct* d, LONG printSpace) {
    const PrintSpaceRec* space = FindSpace(d, printSpace);
    return space ? space->background : 0xFFFFFF;
}

void DrawingSetPaperBackground(DrawingStruct* d, LONG printSpace, COLORREF colour) {
    if (PrintSpaceRec* space = FindSpace(d, printSpace)) space->background = colour;
}

// ---- names and the active paper space ----

LONG DrawingNewPrintSpace(DrawingStruct* d, const char* name, int, int, int) {
    if (!d) return 0;
    // The new space takes the highest order in use and, having the highest id, sorts behind its
    // equals: it prints last.
    int order = 0;
    for (const PrintSpaceRec& space : d->printSpaces)
        order = std::max(order, space.order);
    return HostDrawingNewPrintSpace(d, name ? name : "", order);
}

int DrawingSetPrintSpaceName(DrawingStruct* d, LONG printSpace, const char* name) {
    PrintSpaceRec* space = FindSpace(d, printSpace);
    if (!space) return 0;
    space->name = name ? name : "";
    return 1;
}

int DrawingGetPrintSpaceName(DrawingStruct* d, LONG printSpace, char* buf, int size) {
    PrintSpaceRec* space = FindSpace(d, printSpace);
    hostdb::CopyText(space ? space->name : std::string(), buf, size);
    return space ? 1 : 0;
}

LONG DrawingGetActivePaperSpace(DrawingStruct* d) {
    return d ? d->activePaperSpace : 0;
}

void DrawingSetActivePaperSpace(DrawingStruct* d, LONG printSpace) {
    // An unknown id leaves the active space as it was; the lookup also covers a null drawing.
    if (FindSpace(d, printSpace)) d->activePaperSpace = printSpace;
}

} // extern "C"

extern "C" LONG DrawingGetPrintSpaceID(DrawingStruct* d, const char* name) {
    if (!d || !name || !*name) return 0;
    // Where names repeat, ignoring case, the earliest in list order wins.
    for (const PrintSpaceRec& space : d->printSpaces)
        if (hostdb::EqualNoCase(space.name, name)) return space.id;
    return 0;
}
