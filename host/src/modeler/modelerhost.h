// What the drawing database needs of the modeller, without its geometry kernel: the body a solid
// graphic owns (released, copied and moved with the graphic) and the request callback of the solid
// class.
#pragma once

#include "modeler3d.h"

#include <functional>
#include <memory>
#include <string_view>

namespace hostmodeler {

struct BodyDeleter {
    void operator()(ModelerBody* body) const;
};
using BodyPtr = std::unique_ptr<ModelerBody, BodyDeleter>;

// A new copy of a body (null for null).
ModelerBody* CopyBody(const ModelerBody* body);
// Moves a body in place; false when the matrix is refused.
bool TransformBody(ModelerBody* body, const MatrixStruct* matrix);
// The modeller of a new application.
std::unique_ptr<IHost3DModeler> NewModeler();
// What the modeller's GetIgesExporter answers.
IHostIgesExporter* NewIgesExporter();
// What the modeller's GetIgesTranslator answers.
IHostIgesTranslator* NewIgesTranslator();
// Requests 116 and 130 of "KVW30CURVE".
int CurveRequest(GraphicStruct* graphic, int code, void* data);
// The request callback of a built-in regen class, or an empty function.
std::function<int(GraphicStruct*, int, void*)> BuiltinRequest(std::string_view className);

} // namespace hostmodeler
