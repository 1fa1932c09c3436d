// What the drawing database needs of the modeller, without its geometry kernel: the body a solid
// graphic owns (released, copied and moved with the graphic) and the request callback of the solid
// class.
#pragma once

#include "modeler3d.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hostmodeler {

struct BodyDeleter {
    void operator()(ModelerBody* body) const;
};
using BodyPtr = std::unique_ptr<ModelerBody, BodyDeleter>;

// A new copy of a body (null for null).
ModelerBody* CopyBody(const ModelerBody* body);
// Moves a body in place; false when the matrix is refused.
bool TransformBody(ModelerBody* body, const MatrixStruct* matrix);
// A body as text (the kernel's own BRep form; a body read from text gives that text back while it
// stays as read), and a body from such text: null, with the reason, for text that is not of that form
// or whose structure asks for more work than its size justifies. CheckBodyText only checks.
bool WriteBodyText(const ModelerBody* body, std::string& out, std::string* why = nullptr);
ModelerBody* ReadBodyText(std::string_view text, std::string* why = nullptr);
bool CheckBodyText(std::string_view text, std::string* why = nullptr);
// Whether a body is a compound the modeller made to hold the bodies of a group, and marking one so.
bool BodyIsGroup(const ModelerBody* body);
void SetBodyGroup(ModelerBody* body, bool group);
// The modeller of an application (null: the current one, when it needs one).
std::unique_ptr<IHost3DModeler> NewModeler(AppStruct* app);
// What the modeller's GetIgesExporter answers: the factory's object, or without a factory the
// modeller's own.
IHostIgesExporter* NewIgesExporter();
// What the modeller's GetIgesTranslator answers, likewise.
IHostIgesTranslator* NewIgesTranslator(AppStruct* app);
// The modeller's own IGES writer and reader (over Open CASCADE's IGES exchange).
IHostIgesExporter* OwnIgesExporter();
IHostIgesTranslator* OwnIgesTranslator(AppStruct* app);
// A new free "KVW60ACISSOLID" graphic that takes the body over; null (the body released) when the
// graphic cannot be made.
GraphicStruct* NewSolidGraphic(AppStruct* app, ModelerBody* body);
// Points along the curve of a "KVW30CURVE" graphic of the B-spline form, its control points carried
// through the affine `frame`: the chords between them stray at most `tolerance` from the curve (at most
// `most` points; a longer curve gets a coarser tolerance). `xyz` receives x, y, z of each point in
// turn. False for another graphic or form, a curve the modeller refuses, or a matrix that is not affine.
bool CurvePoints(GraphicStruct* graphic, const MatrixStruct* frame, double tolerance, int most,
                 std::vector<double>& xyz);
// Requests 116 and 130 of "KVW30CURVE".
int CurveRequest(GraphicStruct* graphic, int code, void* data);
// The request callback of a built-in regen class, or an empty function.
std::function<int(GraphicStruct*, int, void*)> BuiltinRequest(std::string_view className);

} // namespace hostmodeler
