// The modeller's bodies seen through its own objects, for the tests of the folders above the host.
#include "shapemeasure.h"

#include "modeler/occtmodel.h"

namespace shapetest {

const TopoDS_Shape& BodyShape(const ModelerBody* body) {
    return body->shape;
}

ModelerBody* NewBody(const TopoDS_Shape& shape) {
    auto* body = new ModelerBody;
    body->shape = shape;
    return body;
}

void PrepareIgesExchange() {
    hostmodeler::PrepareIgesExchange();
}

} // namespace shapetest
