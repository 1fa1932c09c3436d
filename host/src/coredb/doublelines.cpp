// The cut lines at the ends of double lines.
#include <coredb.h>
#include <coredb/doublelines.h>

#include <cstring>

extern "C" int DoubleLineDeleteCutLine(GraphicStruct* doubleLine, int end) {
    if (!doubleLine || (end != DOUBLE_LINE_START && end != DOUBLE_LINE_END)) return 0;
    const char* name = end == DOUBLE_LINE_START ? "Start" : "End";
    HostPosition pos = 0;
    for (GraphicStruct* child = GraphicFirst(doubleLine, &pos); child;
         child = GraphicNext(doubleLine, &pos)) {
        char info[16] = "";
        GraphicGetInfoString(child, info, sizeof info);
        if (GraphicRecKind(child) == GRAPHIC_KIND_CUSTOM && !GraphicRecRegenID(child) &&
            std::strcmp(info, name) == 0) {
            if (!GraphicDelete(doubleLine, child)) return 0;
            GraphicDispose(&child);
            return 1;
        }
    }
    return 0;
}
