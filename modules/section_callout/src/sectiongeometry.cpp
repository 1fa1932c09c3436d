#include "sectiongeometry.h"

namespace section {

double SideDepth(GraphicStruct*) {
    return 0.0;
}

void SetSideDepth(GraphicStruct*, double) {}

int Regenerate(GraphicStruct* graphic) {
    GraphicSetDirty(graphic, 0);
    return 1;
}

int Draw(GraphicStruct*, ViewportStruct*, const MatrixStruct*, int, void*) {
    return 1;
}

int NodeEditRequest(GraphicStruct*, void*) {
    return -1;
}

int SectionGeometryRequest(GraphicStruct*, void*) {
    return -1;
}

} // namespace section
