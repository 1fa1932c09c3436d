// Named views made from a viewport (the drawing's table "_Views_").
#include <coredb/picking.h>

extern "C" {

TableEntry ViewNew(DrawingStruct* drawing, const char* name, ViewportStruct* viewport) {
    return NamedViewNew(drawing, name, viewport);
}

} // extern "C"
