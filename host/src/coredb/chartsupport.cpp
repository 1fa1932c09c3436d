// A viewport's extents from an extents record (the chart's preview fits its node this way).
#include <coredb.h>
#include <coredb/redraw.h>

extern "C" {

int ViewportSetExtents(ViewportStruct* viewport, const ExtentsStruct* extents, int mode) {
    if (!viewport || !extents || !ExtentsValid(extents)) return 0;
    return ViewportSetExtentsEx(viewport, ExtentsGetX1(extents), ExtentsGetY1(extents), ExtentsGetZ1(extents),
                                ExtentsGetX2(extents), ExtentsGetY2(extents), ExtentsGetZ2(extents), mode);
}

} // extern "C"
