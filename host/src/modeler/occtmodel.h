// The modeller's objects over Open CASCADE and the conversions between the modeller's flat B-spline
// records and Open CASCADE's geometry. Every object counts itself among the live objects.
#pragma once

#include "modelerhost.h"

#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <exception>
#include <vector>

class IGESControl_Reader;
class ShapeAnalysis_Surface;

namespace hostmodeler {

// Counts the objects alive.
struct LiveObject {
    LiveObject();
    LiveObject(const LiveObject&);
    LiveObject& operator=(const LiveObject&) = default;
    virtual ~LiveObject();
};

} // namespace hostmodeler

struct ModelerBody : hostmodeler::LiveObject {
    TopoDS_Shape shape;
    bool group = false; // a compound this modeller made to hold the bodies of a group
    // The text the body was read from (ReadBodyText), kept while the shape stays as read, so that the
    // body writes that text again byte for byte (the kernel settles locations a little at each read).
    std::string text;
};

// A surface, with the face it was read from (null for a surface made from control points).
struct ModelerSurface : hostmodeler::LiveObject {
    Handle(Geom_Surface) surface;
    TopoDS_Face face;
    double tolerance = 1e-7;
};

struct ModelerEdge : hostmodeler::LiveObject {
    TopoDS_Edge edge;
    Handle(Geom_Surface) surface; // the surface the edge was made on
};

// A loop of a face (with the face, for the edges' parameter-space curves), or one being built.
struct ModelerLoop : hostmodeler::LiveObject {
    TopoDS_Wire wire;
    TopoDS_Face face;
    Handle(Geom_Surface) surface;
    std::vector<TopoDS_Edge> coedges; // in the loop's order, oriented as the loop uses them
};

namespace hostmodeler {

// Runs f, answering `fallback` when the kernel throws.
template <class F, class R>
R Guard(F&& f, R fallback) {
    try {
        return f();
    } catch (const Standard_Failure&) {
        return fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// A flat knot vector split into distinct knots and multiplicities, checked for a B-spline of `count`
// control points and `degree`: count + degree + 1 finite values, never decreasing, inner knots
// repeated at most `degree` times, end knots at most degree + 1, a range of positive length.
struct SplitKnots {
    std::vector<double> knots;
    std::vector<int> mults;
};
bool SplitFlatKnots(const double* flat, int knotCount, int count, int degree, SplitKnots& out);
// Whether a degree can be built (1 to the kernel's maximum).
bool DegreeOk(int degree);
// Weights all finite and positive.
bool WeightsOk(const double* weights, int count);

// B-splines from flat records (null when refused): curves of dimension 2 and 3, and surfaces (their
// ranges taken from the knots).
Handle(Geom2d_BSplineCurve) MakeCurve2d(const ModelerBSplineCurve& curve);
Handle(Geom_BSplineCurve) MakeCurve3d(const ModelerBSplineCurve& curve);
Handle(Geom_BSplineSurface) MakeSurface(const ModelerBSplineSurface& surface);

// The curve in the surface's parameters of the run [first, last] of a curve in space that lies on
// the surface within `tolerance` (Open CASCADE's projection, which follows a periodic surface across
// its seam), running with the curve over the same parameters; null when none results. A curve that
// does not lie on the surface still gets one: how close its image lies is the caller's check.
Handle(Geom2d_Curve) ProjectOnSurface(const Handle(Geom_Curve) & curve, double first, double last,
                                      const Handle(ShapeAnalysis_Surface) & surface, double tolerance);

// Flat records of B-splines (periodic ones opened first); the range is the curve's own.
void ReadCurve(const Handle(Geom_BSplineCurve) & curve, ModelerBSplineCurve& out);
void ReadCurve(const Handle(Geom2d_BSplineCurve) & curve, ModelerBSplineCurve& out);
void ReadSurface(const Handle(Geom_BSplineSurface) & surface, ModelerBSplineSurface& out);

// IHost3DModeler::MakeBodyFromFaces.
ModelerBody* BodyFromFaces(const ModelerFace* faces, int count, double tolerance, std::string* reason);

// The triangles of a shape's faces as a new free polyface, or null when there are none. Only the sides
// that lie on the shape's edges are visible.
GraphicStruct* TessellateShape(const TopoDS_Shape& shape);

// Open CASCADE's IGES exchange, ready for one read or write: registered (once), its messages kept off
// the standard output (the host prints its own) and shapes in millimetres. Both settings are the
// process's, which other users of the kernel may change, so they are made before every use.
void PrepareIgesExchange();

// The solids of the CSG primitives (150 to 168) among the top-level entities of the file a reader
// has loaded, which Open CASCADE's transfer leaves out; in millimetres, as its shapes are. A
// primitive whose parameters are refused gives none.
std::vector<TopoDS_Shape> TransferIgesPrimitives(IGESControl_Reader& reader);

// The face Open CASCADE's IGES transfer makes of a trimmed surface (144) on a tabulated cylinder swept
// square to a line (a plane), bounded by one loop of straight lines (a line or a composite curve of
// them, in model space only), built straight from the entities: the same surface, edges, parameter
// curves and placement, in millimetres (`unit`: the file's unit in millimetres; `precision`: the
// transfer's, in millimetres). False, with nothing built, for any other entity or a face the
// transfer would heal (a loop running clockwise or crossing itself, a side near `precision` long),
// which goes the transfer's way.
bool DirectIgesFace(const Handle(Standard_Transient) & entity, double unit, double precision, TopoDS_Shape& out);

// Twice the signed area that the curves of the coedges (edges oriented as a loop runs them) enclose in
// the surface's parameters (positive: counter-clockwise), from points along each; `gap` (when given)
// receives the distance from the loop's end back to its start there.
double ParameterLoopArea(const std::vector<TopoDS_Edge>& coedges, const Handle(Geom_Surface) & surface,
                         double* gap = nullptr);

// The kind (MODELER_SURFACE_...) of a surface, looking through trimming and offsets.
int SurfaceKind(const Handle(Geom_Surface) & surface);

// What the modeller's library does behind the host's door (modelerentries.h); the host's functions of
// the same names (modelerhost.h) reach these through it.
namespace kernel {
void DeleteBody(ModelerBody* body);
ModelerBody* CopyBody(const ModelerBody* body);
bool TransformBody(ModelerBody* body, const MatrixStruct* matrix);
bool WriteBodyText(const ModelerBody* body, std::string& out, std::string* why);
ModelerBody* ReadBodyText(std::string_view text, std::string* why);
bool CheckBodyText(std::string_view text, std::string* why);
bool BodyIsGroup(const ModelerBody* body);
void SetBodyGroup(ModelerBody* body, bool group);
IHost3DModeler* NewModeler(AppStruct* app);
IHostIgesExporter* OwnIgesExporter();
IHostIgesTranslator* OwnIgesTranslator(AppStruct* app);
bool CurvePoints(GraphicStruct* graphic, const MatrixStruct* frame, double tolerance, int most,
                 std::vector<double>& xyz);
int AddBodyExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix);
int AddBodyBounds(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix);
int AddCurveExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix);
void SetIgesReadHook(std::function<void(const char* path)> hook);
long LiveCount();
} // namespace kernel

} // namespace hostmodeler
