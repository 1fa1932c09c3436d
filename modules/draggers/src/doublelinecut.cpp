// The cut lines at the ends of double lines.
#include "draggers/graphichelpers.h"

#include <coredb/doublelines.h>

namespace {

// A null on either side is never a match, and the co-ordinates are compared exactly, with no
// tolerance.
bool SamePlace(const VertexStruct* a, const VertexStruct* b) {
    return a && b && (a == b || (a->x == b->x && a->y == b->y && a->z == b->z));
}

} // namespace

int SetDoubleLineCut(GraphicStruct* doubleLine, const VertexStruct* vertex, GraphicStruct* cutData,
                     LONG value, int) {
    AppStruct* app = AppGetCurrentApp();
    const LONG method = RegenMethodFromName(app, "KVW25DblLine");
    if (!doubleLine || !vertex || !method || GraphicRecRegenID(doubleLine) != method) return 0;
    HostPosition pos = 0;
    const VertexStruct* first = GraphicVertexFirst(doubleLine, &pos);
    pos = 0;
    const VertexStruct* last = GraphicVertexLast(doubleLine, &pos);
    // The start is tested first, so when both ends lie at one place the cut goes to the start.
    const int end = SamePlace(vertex, first)  ? DOUBLE_LINE_START
                    : SamePlace(vertex, last) ? DOUBLE_LINE_END
                                              : -1;
    if (end < 0) return 0;
    // The old cut goes before the new one is added, so a null cutData just removes it, and a
    // failed GraphicAdd returns 0 with the old cut already gone.
    DoubleLineDeleteCutLine(doubleLine, end);
    if (cutData) {
        GraphicSetInfoString(cutData, end == DOUBLE_LINE_START ? "Start" : "End");
        if (!GraphicAdd(doubleLine, cutData)) return 0;
    }
    // The cap's property ID is counted from the method's base: a base of 100 gives 103 for the
    // start and 104 for the end.
    const LONG cap = RegenMethodGetBaseID(app, method) + (end == DOUBLE_LINE_START ? 3 : 4);
    return RegenMethodSetProperty(app, method, doubleLine, cap, VT_I4, &value) ? 1 : 0;
}
