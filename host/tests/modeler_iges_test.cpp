// The modeller's IGES road: files that Open CASCADE writes come back as bodies in millimetres with
// their areas after tessellation (for every surface and solid type, or nothing for the types the
// kernel cannot transfer), CSG primitives placed by their axes and matrices and in the file's unit
// or refused, unreadable files answer false, the read hook sees every file, the writer's
// files load in Open CASCADE with the bodies' area and box, and the samples of other programs read
// as Open CASCADE's own transfer reads them.
#include "modeler_fixture.h"
#include "commandtest.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <TopExp_Explorer.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>
#include <Geom2d_Circle.hxx>
#include <IGESBasic_HArray1OfHArray1OfIGESEntity.hxx>
#include <IGESBasic_HArray2OfHArray1OfReal.hxx>
#include <IGESBasic_SubfigureDef.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_HArray1OfIGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_BSplineSurface.hxx>
#include <IGESGeom_Boundary.hxx>
#include <IGESGeom_BoundedSurface.hxx>
#include <IGESGeom_CircularArc.hxx>
#include <IGESGeom_CompositeCurve.hxx>
#include <IGESGeom_CurveOnSurface.hxx>
#include <IGESGeom_Direction.hxx>
#include <IGESGeom_HArray1OfBoundary.hxx>
#include <IGESGeom_HArray1OfCurveOnSurface.hxx>
#include <IGESGeom_Line.hxx>
#include <IGESGeom_Point.hxx>
#include <IGESGeom_RuledSurface.hxx>
#include <IGESGeom_SplineSurface.hxx>
#include <IGESGeom_SurfaceOfRevolution.hxx>
#include <IGESGeom_TabulatedCylinder.hxx>
#include <IGESGeom_TransformationMatrix.hxx>
#include <IGESGeom_TrimmedSurface.hxx>
#include <IGESSolid_Block.hxx>
#include <IGESSolid_ConeFrustum.hxx>
#include <IGESSolid_ConicalSurface.hxx>
#include <IGESSolid_Cylinder.hxx>
#include <IGESSolid_CylindricalSurface.hxx>
#include <IGESSolid_Ellipsoid.hxx>
#include <IGESSolid_PlaneSurface.hxx>
#include <IGESSolid_RightAngularWedge.hxx>
#include <IGESSolid_SolidInstance.hxx>
#include <IGESSolid_SolidOfLinearExtrusion.hxx>
#include <IGESSolid_SolidOfRevolution.hxx>
#include <IGESSolid_Sphere.hxx>
#include <IGESSolid_SphericalSurface.hxx>
#include <IGESSolid_ToroidalSurface.hxx>
#include <IGESSolid_Torus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <TColStd_HArray1OfInteger.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColStd_HArray2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray2OfXYZ.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <set>
#include <unistd.h>

namespace modeler_iges_test {

// Writes small IGES files with Open CASCADE's writer, reads them back through the modeller's
// translator, and compares area, bounding box and body count with closed-form values. Cases are
// tables of deferred builders: a builder makes the entity, WriteWithOcct writes it, the fixture's
// Read collects the graphics, and the test measures their bodies. ReadWithOcct gives an
// independent reading with the kernel alone, used to check both the input files and what the
// modeller's exporter writes. Graphics go into the fixture's graphics_ list, which must be
// disposed of before the base TearDown counts live modeller objects.
constexpr double kPi = std::numbers::pi;

using Box = std::array<double, 6>; // x0 y0 z0 x1 y1 z1

// Both flags are off so that the box follows the exact geometry: the first would let a stored
// triangulation stand in for the surfaces, the second would widen the box by the shape's
// tolerances. Either would spoil comparisons made to a millionth of the diagonal.
Box TightBox(const TopoDS_Shape& shape) {
    Bnd_Box b;
    BRepBndLib::AddOptimal(shape, b, false, false);
    Box out{};
    b.Get(out[0], out[1], out[2], out[3], out[4], out[5]);
    return out;
}

// The allowance grows with the size of the expected box, plus 1e-6 so that a small or flat box
// still has some room. For a 10 x 10 x 10 box the diagonal is about 17.32, so a relative 1e-6
// allows about 1.83e-5 on each coordinate.
void ExpectSameBox(const Box& got, const Box& expected, double relative, const std::string& what) {
    const double diagonal = std::hypot(expected[3] - expected[0], expected[4] - expected[1], expected[5] - expected[2]);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], relative * diagonal + 1e-6)
            << what << " coordinate " << i;
}

// ---- files written by Open CASCADE --------------------------------------------------------------
// Writes an IGES file with Open CASCADE's writer: what `fill` adds, shapes in faces mode (0) or as
// B-rep solids (1), millimetres written in `unit`.
bool WriteWithOcct(const std::string& path, const std::function<void(IGESControl_Writer&)>& fill,
                   const char* unit = "MM", int mode = 0) {
    // Called before the writer is constructed, as ReadWithOcct does before its reader; keep that
    // order in any new helper that uses the exchange classes.
    hostmodeler::PrepareIgesExchange();
    IGESControl_Writer writer(unit, mode);
    // The callback runs only now, so entities and shapes that it builds itself come into being
    // after the exchange has been prepared.
    fill(writer);
    writer.ComputeModel();
    return writer.Write(path.c_str());
}

// What Open CASCADE's own reader makes of a file: its units flag, the entity types and the shapes of
// its transfer in millimetres.
struct OcctRead {
    // Tells a file that could not be loaded from one that loaded but gave no shapes; in both cases
    // `shapes` is empty.
    bool loaded = false;
    // The unit code from the file's global section; the tests expect 1 for inches, 2 for
    // millimetres and 6 for metres.
    int unitFlag = 0;
    std::set<int> types;
    std::vector<TopoDS_Shape> shapes;
};
// Loads and transfers with the kernel alone, so a test can tell a bad file from a fault in the
// modeller's reader. When loading fails the defaults come back: not loaded, unit 0, no types, no
// shapes.
OcctRead ReadWithOcct(const std::string& path) {
    OcctRead r;
    hostmodeler::PrepareIgesExchange();
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return r;
    r.loaded = true;
    Handle(IGESData_IGESModel) model = reader.IGESModel();
    r.unitFlag = model->GlobalSection().UnitFlag();
    // Goes through the whole model and not just its roots, so a test can also ask for types that
    // sit below another entity, such as the curves and edge lists under a solid. Entity numbers
    // start at 1.
    for (int i = 1; i <= model->NbEntities(); ++i)
        r.types.insert(model->Entity(i)->TypeNumber());
    // Transfers root entities only: an entity that another one refers to shows up as part of that
    // one's shape and not as a shape of its own.
    reader.TransferRoots();
    for (int i = 1; i <= reader.NbShapes(); ++i)
        r.shapes.push_back(reader.Shape(i));
    return r;
}

Handle(IGESGeom_Line) Line(const gp_XYZ& a, const gp_XYZ& b) {
    Handle(IGESGeom_Line) l = new IGESGeom_Line;
    l->Init(a, b);
    return l;
}
Handle(IGESGeom_Point) Point(const gp_XYZ& p) {
    Handle(IGESGeom_Point) e = new IGESGeom_Point;
    // The null subfigure handle means the point has no display symbol.
    e->Init(p, Handle(IGESBasic_SubfigureDef)());
    return e;
}
Handle(IGESGeom_Direction) Direction(const gp_XYZ& d) {
    Handle(IGESGeom_Direction) e = new IGESGeom_Direction;
    e->Init(d);
    return e;
}
// A full circle of radius r about a centre in z = 0.
Handle(IGESGeom_CircularArc) Circle(double r, const gp_XY& centre = gp_XY(0, 0)) {
    Handle(IGESGeom_CircularArc) c = new IGESGeom_CircularArc;
    // The arguments are the z displacement, centre, start and end. An arc whose start and end
    // coincide is a full circle in IGES: with r = 5 about (1, 1) both are (6, 1).
    c->Init(0, centre, centre + gp_XY(r, 0), centre + gp_XY(r, 0));
    return c;
}
// The square (0, 0)-(s, s) of z = 0 as a composite curve of four lines.
Handle(IGESData_IGESEntity) Square(double s) {
    // The first corner is repeated at the end, so side i always runs from corner i to corner i + 1
    // and the fourth side closes the curve.
    const gp_XYZ corners[5] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, 0}};
    Handle(IGESData_HArray1OfIGESEntity) sides = new IGESData_HArray1OfIGESEntity(1, 4);
    for (int i = 0; i < 4; ++i)
        sides->SetValue(i + 1, Line(corners[i], corners[i + 1]));
    Handle(IGESGeom_CompositeCurve) c = new IGESGeom_CompositeCurve;
    c->Init(sides);
    return c;
}
// A 128 over the square (0, 0)-(10, 10) of z = 0, parameters 0 to 1.
Handle(IGESGeom_BSplineSurface) Square128() {
    // IGES numbers the knots from minus the degree. With degree 1 and two poles there are four, at
    // indices -1 to 2, and the loop gives them 0, 0, 1, 1, which clamps the surface to its corner
    // poles.
    Handle(TColStd_HArray1OfReal) knots = new TColStd_HArray1OfReal(-1, 2);
    for (int i = -1; i <= 2; ++i)
        knots->SetValue(i, i < 1 ? 0.0 : 1.0);
    Handle(TColStd_HArray2OfReal) weights = new TColStd_HArray2OfReal(0, 1, 0, 1, 1.0);
    Handle(TColgp_HArray2OfXYZ) poles = new TColgp_HArray2OfXYZ(0, 1, 0, 1);
    // Poles (0, 0), (0, 10), (10, 0) and (10, 10) with equal weights make the surface point 10
    // times its parameters, which Square143 relies on for its parameter curves.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            poles->SetValue(i, j, gp_XYZ(10.0 * i, 10.0 * j, 0));
    Handle(IGESGeom_BSplineSurface) s = new IGESGeom_BSplineSurface;
    // In order: upper pole indices 1 and 1, degrees 1 and 1, not closed in either direction,
    // polynomial, not periodic in either direction. One knot array serves both directions.
    s->Init(1, 1, 1, 1, 0, 0, 1, 0, 0, knots, knots, weights, poles, 0, 1, 0, 1);
    return s;
}
// A 114 of one bicubic patch: X = 10 u, Y = 10 v, Z = 0.
Handle(IGESData_IGESEntity) Square114() {
    Handle(TColStd_HArray1OfReal) breaks = new TColStd_HArray1OfReal(1, 2);
    breaks->SetValue(1, 0);
    breaks->SetValue(2, 1);
    // Builds the 1 x 1 grid of patches for one coordinate, with 16 coefficients per patch. Term 0
    // leaves them all zero, which is how Z stays flat; term 2 gives 10 u and term 5 gives 10 v.
    auto patch = [](int term) {
        Handle(TColStd_HArray1OfReal) c = new TColStd_HArray1OfReal(1, 16, 0.0);
        if (term) c->SetValue(term, 10.0); // coefficient 2 is u's, 5 is v's
        Handle(IGESBasic_HArray2OfHArray1OfReal) a = new IGESBasic_HArray2OfHArray1OfReal(1, 1, 1, 1);
        a->SetValue(1, 1, c);
        return a;
    };
    Handle(IGESGeom_SplineSurface) s = new IGESGeom_SplineSurface;
    s->Init(3, 1, breaks, breaks, patch(2), patch(5), patch(0));
    return s;
}
// A 143 of the square 128, bounded by its edges (model curves with their parameter curves).
Handle(IGESData_IGESEntity) Square143() {
    // The same surface handle goes into the boundary and into the bounded surface, so the loop
    // refers to the surface it trims and not to a copy.
    Handle(IGESGeom_BSplineSurface) square = Square128();
    // Corners in the surface's parameters, the first repeated to close the loop. Multiplied by 10
    // they are the points in space, so both curves of an edge describe the same segment: (1, 0) to
    // (1, 1) is (10, 0) to (10, 10).
    const double corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    Handle(IGESData_HArray1OfIGESEntity) model = new IGESData_HArray1OfIGESEntity(1, 4);
    Handle(IGESBasic_HArray1OfHArray1OfIGESEntity) params = new IGESBasic_HArray1OfHArray1OfIGESEntity(1, 4);
    for (int i = 0; i < 4; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[i + 1];
        model->SetValue(i + 1, Line(gp_XYZ(10 * a[0], 10 * a[1], 0), gp_XYZ(10 * b[0], 10 * b[1], 0)));
        // Each model curve takes a list of parameter curves, since one edge may need several; here
        // a single line is enough.
        Handle(IGESData_HArray1OfIGESEntity) uv = new IGESData_HArray1OfIGESEntity(1, 1);
        uv->SetValue(1, Line(gp_XYZ(a[0], a[1], 0), gp_XYZ(b[0], b[1], 0)));
        params->SetValue(i + 1, uv);
    }
    Handle(IGESGeom_Boundary) boundary = new IGESGeom_Boundary;
    // Type 1 says that model and parameter curves are both given, and preference 2 favours the
    // parameter curves. The array of ones says that no model curve has to be reversed.
    boundary->Init(1, 2, square, model, new TColStd_HArray1OfInteger(1, 4, 1), params);
    Handle(IGESGeom_HArray1OfBoundary) bounds = new IGESGeom_HArray1OfBoundary(1, 1);
    bounds->SetValue(1, boundary);
    Handle(IGESGeom_BoundedSurface) s = new IGESGeom_BoundedSurface;
    s->Init(0, square, bounds);
    return s;
}
// A face of a planar 128 (the square) with a round hole of radius 2 about (5, 5).
TopoDS_Face HoledSquare() {
    // The pole arrays of the kernel start at 1, hence the i - 1 and j - 1; the surface maps
    // parameters 0 to 1 onto 0 to 10. The hole's circle is drawn in parameters, so its radius 0.2
    // about (0.5, 0.5) becomes 2 about (5, 5), and the face's area is 100 - 4 pi, about 87.43.
    TColgp_Array2OfPnt poles(1, 2, 1, 2);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
            poles.SetValue(i, j, gp_Pnt(10.0 * (i - 1), 10.0 * (j - 1), 0));
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    TColStd_Array1OfInteger mults(1, 2);
    // Multiplicity 2 at both end knots clamps a surface of degree 1; the four knots so counted,
    // less degree + 1, give the two poles in each direction.
    mults.Init(2);
    Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 1, 1);
    BRepBuilderAPI_MakeFace square(surface, 0, 1, 0, 1, Precision::Confusion());
    TopoDS_Edge rim =
        BRepBuilderAPI_MakeEdge(new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(0.5, 0.5), gp_Dir2d(1, 0)), 0.2), surface);
    // The rim was made from a parameter curve alone. This adds the matching curve in space, which
    // the writer and the measuring code need.
    BRepLib::BuildCurves3d(rim);
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(rim).Wire();
    hole.Reverse(); // clockwise in the parameters: a hole
    BRepBuilderAPI_MakeFace holed(square.Face());
    holed.Add(hole);
    return holed.Face();
}
// Radius 5 and height 10 from the origin along z. The side is 100 pi and the two discs 50 pi,
// hence the 150 pi that many cases expect; the box is -5 to 5 in x and y and 0 to 10 in z.
TopoDS_Shape Cylinder() {
    return BRepPrimAPI_MakeCylinder(5, 10).Shape();
}

// What to write for one case: entities, or shapes in a writer mode.
struct Fixture {
    const char* name;
    int type; // the type the file holds at top level
    int mode;
    // Run by WriteWithOcct on a fresh writer; it adds what the case is about.
    std::function<void(IGESControl_Writer&)> fill;
    double area; // closed form; 0: the kernel transfers nothing (or nothing finite)
};

using Make = std::function<Handle(IGESData_IGESEntity)()>;
// Defers construction: the arguments are captured by value and a new entity of type E is made and
// initialised at each call. Handles among the arguments are shared between calls, as only the
// handle is copied.
template <class E, class... A>
Make New(A... args) {
    // The return type is spelled out so that the handle to the concrete type becomes one to the
    // base entity, which lets makers of different types share one table.
    return [=]() -> Handle(IGESData_IGESEntity) {
        Handle(E) e = new E;
        e->Init(args...);
        return e;
    };
}
// The entity goes to the writer as it is, so its numbers land in the file unconverted and count in
// the file's unit. AddShape differs: there the writer converts the shape from millimetres.
std::function<void(IGESControl_Writer&)> Add(const Make& make) {
    return [=](IGESControl_Writer& w) { w.AddEntity(make()); };
}
template <class E, class... A>
std::function<void(IGESControl_Writer&)> Entity(A... args) {
    return Add(New<E>(args...));
}
// An entity under a transformation matrix (124) of rows `m` and translation `t`.
Make Moved(const Make& make, const gp_Mat& m, const gp_XYZ& t) {
    // A point p ends up at m p + t, with t in the fourth column. Under kTurnX and t = (100, 0, 0)
    // the point (0, 0, 10) goes to (100, -10, 0), so an upright cylinder comes to lie along -y.
    return [=] {
        Handle(TColStd_HArray2OfReal) values = new TColStd_HArray2OfReal(1, 3, 1, 4);
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 3; ++c)
                values->SetValue(r, c, m(r, c));
            values->SetValue(r, 4, t.Coord(r));
        }
        Handle(IGESGeom_TransformationMatrix) matrix = new IGESGeom_TransformationMatrix;
        matrix->Init(values);
        Handle(IGESData_IGESEntity) e = make();
        // The matrix is attached to the entity as a reference; the entity's own parameters stay as
        // `make` set them, so a reader must apply the matrix to get the placement right.
        e->InitTransf(matrix);
        return e;
    };
}
// A solid of revolution of a curve, closed to the axis (form 0) or closed itself (form 1).
Make Revolved(const Make& curve, double fraction, const gp_XYZ& point, const gp_XYZ& axis,
              bool closedToAxis) {
    return [=]() -> Handle(IGESData_IGESEntity) {
        Handle(IGESSolid_SolidOfRevolution) e = new IGESSolid_SolidOfRevolution;
        // An empty maker gives a null curve, which lets a test write a solid of revolution that
        // has nothing to revolve.
        e->Init(curve ? curve() : Handle(IGESData_IGESEntity)(), fraction, point, axis);
        // Init takes no closing flag, so the form is set separately afterwards.
        e->SetClosedToAxis(closedToAxis);
        return e;
    };
}

// The area of the ellipsoid of semi-axes a, b, c (through the elliptic integrals; a sphere's when
// they are equal).
double EllipsoidArea(double a, double b, double c) {
    // Sorted so that p >= q >= r, which the formula requires; the order of the arguments therefore
    // does not matter to callers.
    std::array<double, 3> s{a, b, c};
    std::sort(s.begin(), s.end(), std::greater<>());
    const auto [p, q, r] = s;
    // Equal axes must leave here: phi would be 0 and the formula below would divide by zero, both
    // in k and by the sine.
    if (p == r) return 4 * kPi * p * p;
    const double phi = std::acos(r / p), k = std::sqrt(p * p * (q * q - r * r) / (q * q * (p * p - r * r)));
    const double sin = std::sin(phi), cos = std::cos(phi);
    // The standard functions take the modulus first and the angle second. For axes 10, 5, 5: phi =
    // pi / 3 and k = 0, both integrals equal phi, and the area is 50 pi + 100 pi / sin(phi) * phi,
    // about 536.96.
    return 2 * kPi * r * r +
           2 * kPi * p * q / sin * (std::ellint_2(k, phi) * sin * sin + std::ellint_1(k, phi) * cos * cos);
}
std::function<void(IGESControl_Writer&)> AddShape(const std::function<TopoDS_Shape()>& make) {
    return [=](IGESControl_Writer& w) { w.AddShape(make()); };
}

const gp_XYZ kOrigin(0, 0, 0), kX(1, 0, 0), kZ(0, 0, 1);

// A spherical surface (196) of radius 10 about (1, 2, 3).
std::function<void(IGESControl_Writer&)> Sphere() {
    return Entity<IGESSolid_SphericalSurface>(Point({1, 2, 3}), 10.0, Direction(kZ), Direction(kX));
}

// Expected areas come from closed forms and not from the kernel. The wedge adds its faces at y = 0
// (300), y = 20 (150) and x = 0 (600), the slanted face 30 * hypot(20, 5) and two trapezoids of
// mean width 7.5 and height 20, about 1968.47 in all. The cone frustum is pi * ((5 + 2) * slant +
// 25 + 4).
std::vector<Fixture> Fixtures() {
    // The tabulated cylinder is given the end point of its generatrix and not a direction: the
    // circle starts at (5, 0, 0), so the end (5, 0, 10) means a straight sweep of 10. Surfaces
    // count their side alone (100 pi), while the solids made from the same curves add two discs
    // (150 pi). The trimmed surface without curves is bounded by the edges of its own surface.
    return {
        {"spline surface", 114, 0, Add(Square114), 100},
        {"ruled surface", 118, 0,
         Entity<IGESGeom_RuledSurface>(Line({0, 0, 0}, {10, 0, 0}), Line({0, 10, 0}, {10, 10, 0}), 0, 0),
         100},
        {"surface of revolution", 120, 0,
         Entity<IGESGeom_SurfaceOfRevolution>(Line(kOrigin, kZ), Line({5, 0, 0}, {5, 0, 10}), 0.0, 2 * kPi),
         100 * kPi},
        {"tabulated cylinder", 122, 0, Entity<IGESGeom_TabulatedCylinder>(Circle(5), gp_XYZ(5, 0, 10)),
         100 * kPi},
        {"B-spline surface", 128, 0, Add([] { return Square128(); }), 100},
        {"bounded surface", 143, 0, Add(Square143), 100},
        {"trimmed surface", 144, 0,
         Entity<IGESGeom_TrimmedSurface>(Square128(), 0, Handle(IGESGeom_CurveOnSurface)(),
                                         Handle(IGESGeom_HArray1OfCurveOnSurface)()),
         100},
        {"trimmed surface with a hole", 144, 0, AddShape(HoledSquare), 100 - 4 * kPi},
        {"block", 150, 0, Entity<IGESSolid_Block>(gp_XYZ(10, 20, 30), kOrigin, kX, kZ), 2200},
        // LX by LZ at y = 0 narrowing to LTX by LZ at y = LY.
        {"wedge", 152, 0, Entity<IGESSolid_RightAngularWedge>(gp_XYZ(10, 20, 30), 5.0, kOrigin, kX, kZ),
         300 + 150 + 600 + 30 * std::hypot(20, 5) + 2 * 7.5 * 20},
        {"cylinder", 154, 0, Entity<IGESSolid_Cylinder>(10.0, 5.0, kOrigin, kZ), 150 * kPi},
        {"cone frustum", 156, 0, Entity<IGESSolid_ConeFrustum>(10.0, 5.0, 2.0, kOrigin, kZ),
         kPi * (7 * std::hypot(10, 3) + 29)},
        {"sphere", 158, 0, Entity<IGESSolid_Sphere>(10.0, kOrigin), 400 * kPi},
        {"torus", 160, 0, Entity<IGESSolid_Torus>(10.0, 3.0, kOrigin, kZ), 4 * kPi * kPi * 10 * 3},
        {"solid of revolution", 162, 0,
         Entity<IGESSolid_SolidOfRevolution>(Handle(IGESData_IGESEntity)(Line({5, 0, 0}, {5, 0, 10})), 1.0,
                                             kOrigin, kZ),
         150 * kPi},
        {"solid of linear extrusion", 164, 0,
         Entity<IGESSolid_SolidOfLinearExtrusion>(Handle(IGESData_IGESEntity)(Circle(5)), 10.0, kZ),
         150 * kPi},
        {"ellipsoid", 168, 0, Entity<IGESSolid_Ellipsoid>(gp_XYZ(10, 5, 3), kOrigin, kX, kZ),
         EllipsoidArea(10, 5, 3)},
        {"manifold solid B-rep object", 186, 1, AddShape(Cylinder), 150 * kPi},
        {"plane surface (unbounded)", 190, 0,
         Entity<IGESSolid_PlaneSurface>(Point(kOrigin), Direction(kZ), Direction(kX)), 0},
        {"cylindrical surface (unbounded)", 192, 0,
         Entity<IGESSolid_CylindricalSurface>(Point(kOrigin), Direction(kZ), 5.0, Direction(kX)), 0},
        {"conical surface (unbounded)", 194, 0,
         Entity<IGESSolid_ConicalSurface>(Point(kOrigin), Direction(kZ), 5.0, 30.0, Direction(kX)), 0},
        {"spherical surface", 196, 0, Sphere(), 400 * kPi},
        {"toroidal surface", 198, 0,
         Entity<IGESSolid_ToroidalSurface>(Point(kOrigin), Direction(kZ), 10.0, 3.0, Direction(kX)),
         4 * kPi * kPi * 10 * 3},
    };
}

// ---- the tests ------------------------------------------------------------------------------------
class ModelerIgesTest : public ModelerFixture {
protected:
    void SetUp() override {
        // The base goes first: it sets up the drawing and the modeller, and home_ is needed for
        // the directory.
        ModelerFixture::SetUp();
        dir_ = home_ + "/iges";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Graphics are disposed of before the base TearDown, which expects no live modeller
        // objects; a body still held by a graphic would fail that count.
        for (GraphicStruct*& g : graphics_)
            GraphicDispose(&g);
        // The factories and the hook are global settings. Clearing them keeps one test's lambdas,
        // which capture its local variables, from being called in a later test, even when an
        // assertion ended the test early.
        HostSetIgesTranslatorFactory({});
        HostSetIgesExporterFactory({});
        HostSetIgesReadHook({});
        ModelerFixture::TearDown();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Reads a file through the modeller's reader: whether Read answered true, and the graphics it
    // handed out (the test's; disposed of at the end).
    bool Read(const std::string& path, std::vector<GraphicStruct*>& out) {
        // Cleared first, so a caller that reuses one vector sees only the results of this read.
        out.clear();
        IHostIgesTranslator* t = m_->GetIgesTranslator();
        if (!t) return false;
        const bool ok = t->Read(path.c_str());
        // Drained even when Read answered false, so that callers can check that a refused file
        // hands out nothing. Each graphic is recorded in graphics_ as it arrives and is thus
        // disposed of at the end.
        while (GraphicStruct* g = t->NextResult(0)) {
            graphics_.push_back(g);
            out.push_back(g);
        }
        t->Release(1);
        return ok;
    }
    // The area of a solid graphic's tessellation (regen request 46); -1 without one.
    double TessellatedArea(GraphicStruct* solid) {
        // The regen request answers 0 on success and returns the mesh inside a holder graphic. The
        // mesh is the holder's first child and goes away with it, so the area is taken before the
        // holder is disposed of.
        GraphicStruct* holder = nullptr;
        if (RegenMethodRequest(app_, solid, kRegenRequestMesh, &holder) != 0 || !holder) return -1;
        HostPosition pos = 0;
        const double area = MeshArea(GraphicFirst(holder, &pos));
        GraphicDispose(&holder);
        return area;
    }
    // A new free graphic of the solid class without a body (the test's).
    GraphicStruct* Bodiless() {
        // Has the solid class's regen method but no ACIS property, for checking that the exporter
        // skips such a graphic.
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVW60ACISSOLID"));
        graphics_.push_back(g);
        return g;
    }
    // A new free solid graphic holding a body of the shape (the test's).
    GraphicStruct* Solid(const TopoDS_Shape& shape) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVW60ACISSOLID"));
        // The body is not released here: once set as the property it belongs to the graphic, and
        // disposing of the graphic must give it back for the live count to reach zero.
        auto* body = new ModelerBody;
        body->shape = shape;
        GraphicSetAcisProperty(g, body);
        graphics_.push_back(g);
        return g;
    }

    std::string dir_;
    std::vector<GraphicStruct*> graphics_;
};

TEST_F(ModelerIgesTest, EverySurfaceAndSolidTypeReadsToItsAreaOrToNothing) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        // Files are named by type, so the two cases of type 144 use the same path and the second
        // write replaces the first; each file is read before the next case is written.
        const std::string path = Path(std::to_string(f.type) + ".igs");
        ASSERT_TRUE(WriteWithOcct(path, f.fill, "MM", f.mode));
        // Checks that the file really holds the type under test; otherwise a writer that
        // substituted another entity could let the case pass for the wrong reason.
        ASSERT_TRUE(ReadWithOcct(path).types.count(f.type));
        std::vector<GraphicStruct*> solids;
        const bool ok = Read(path, solids);
        // Unbounded surfaces must make Read answer false and hand out nothing, not a body without
        // a finite area.
        if (f.area == 0) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(solids.empty());
            continue;
        }
        ASSERT_TRUE(ok);
        ASSERT_EQ(solids.size(), 1u);
        GraphicStruct* g = solids[0];
        EXPECT_EQ(GraphicRecRegenID(g), RegenMethodFromName(app_, "KVW60ACISSOLID"));
        EXPECT_EQ(GraphicRecParent(g), nullptr);
        ASSERT_NE(GraphicGetAcisProperty(g), nullptr);
        // Triangles only approximate curved faces, so the mesh gets 1 percent: about 4.7 on the
        // cylinder's 471.24. The kernel's area of the same body, checked below, is held far
        // closer.
        EXPECT_NEAR(TessellatedArea(g), f.area, 0.01 * f.area);
        // The kernel integrates the ellipsoid's rational surface to about 1e-5.
        const double kernel = f.type == 168 ? 1e-4 : 1e-6;
        EXPECT_NEAR(ShapeArea(GraphicGetAcisProperty(g)->shape, 1e-9), f.area, kernel * f.area);
    }
}

TEST_F(ModelerIgesTest, FilesInInchesAndMetresComeBackInMillimetres) {
    // Measured on the shape itself, in millimetres. The writer converts the shape into the file's
    // unit, so the same box must come back from all three files; compare the primitives further
    // down, whose numbers are not converted.
    const Box expected = TightBox(Cylinder());
    for (const auto& [unit, flag] : {std::pair{"MM", 2}, std::pair{"IN", 1}, std::pair{"M", 6}}) {
        SCOPED_TRACE(unit);
        const std::string path = Path(std::string("cylinder_") + unit + ".igs");
        ASSERT_TRUE(WriteWithOcct(path, AddShape(Cylinder), unit, 1));
        // Confirms that the file declares the unit asked for; without this, three millimetre files
        // would pass the rest of the loop.
        EXPECT_EQ(ReadWithOcct(path).unitFlag, flag);
        std::vector<GraphicStruct*> solids;
        ASSERT_TRUE(Read(path, solids));
        ASSERT_EQ(solids.size(), 1u);
        ExpectSameBox(TightBox(GraphicGetAcisProperty(solids[0])->shape), expected, 1e-6, unit);
        EXPECT_NEAR(TessellatedArea(solids[0]), 150 * kPi, 1.5 * kPi);
    }
}

// ---- CSG primitives -----------------------------------------------------------------------------
const gp_XYZ kY(0, 1, 0);
// Matrices by rows: a quarter turn about x (z to -y), a mirror in z = 0, a stretch by 2 along x.
const gp_Mat kTurnX(1, 0, 0, 0, 0, -1, 0, 1, 0), kMirrorZ(1, 0, 0, 0, 1, 0, 0, 0, -1),
    kStretchX(2, 0, 0, 0, 1, 0, 0, 0, 1);

// A primitive with the closed-form area and box it must have once its axes and matrix are applied.
// Both are in the units of the entity's own numbers, so a test writing in another unit has to
// scale them.
struct Placement {
    const char* name;
    Make make;
    double area;
    Box box;
};

// The axes give local x and local z, and local y is z cross x. For the first block x is +y and z
// is +z, so y is -x: from the corner (1, 2, 3) the sizes 10, 20, 30 reach y = 12, x = -19 and z =
// 33.
std::vector<Placement> Placements() {
    // Some boxes traced: the mirrored torus has its centre at z = 2, which goes to -2 and then to
    // 3, so a tube of 3 spans 0 to 6. The stretched sphere spans x from -4 to 6 before the matrix
    // and -8 to 12 after it. The slanted extrusion shifts the square by (6, 0, 8), so its box is
    // 16 x 10 x 8.
    return {
        // Local x along y, local y along -x.
        {"block on turned axes",
         New<IGESSolid_Block>(gp_XYZ(10, 20, 30), gp_XYZ(1, 2, 3), kY, kZ),
         2200,
         {-19, 2, 3, 1, 12, 33}},
        // Local x along z, local y along -y, local z along x.
        {"wedge on turned axes",
         New<IGESSolid_RightAngularWedge>(gp_XYZ(10, 20, 30), 5.0, kOrigin, kZ, kX),
         300 + 150 + 600 + 30 * std::hypot(20, 5) + 2 * 7.5 * 20,
         {0, -20, 0, 30, 0, 10}},
        {"cylinder under a matrix",
         Moved(New<IGESSolid_Cylinder>(10.0, 5.0, kOrigin, kZ), kTurnX, {100, 0, 0}),
         150 * kPi,
         {95, -10, -5, 105, 0, 5}},
        {"cone along x",
         New<IGESSolid_ConeFrustum>(10.0, 5.0, 0.0, kOrigin, kX),
         kPi * (5 * std::hypot(10, 5) + 25),
         {0, -5, -5, 10, 5, 5}},
        {"cone frustum widening along its axis",
         New<IGESSolid_ConeFrustum>(10.0, 2.0, 5.0, gp_XYZ(0, 0, 1), kZ),
         kPi * (7 * std::hypot(10, 3) + 29),
         {-5, -5, 1, 5, 5, 11}},
        {"torus under a mirror",
         Moved(New<IGESSolid_Torus>(10.0, 3.0, gp_XYZ(0, 0, 2), kZ), kMirrorZ, {0, 0, 5}),
         120 * kPi * kPi,
         {-13, -13, 0, 13, 13, 6}},
        {"block under a mirror and a stretch",
         Moved(New<IGESSolid_Block>(gp_XYZ(10, 20, 30), kOrigin, kX, kZ), gp_Mat(-2, 0, 0, 0, 1, 0, 0, 0, 1),
               kOrigin),
         2 * (400 + 600 + 600),
         {-20, 0, 0, 0, 20, 30}},
        {"sphere under a stretch",
         Moved(New<IGESSolid_Sphere>(5.0, gp_XYZ(1, 0, 0)), kStretchX, kOrigin),
         EllipsoidArea(10, 5, 5),
         {-8, -5, -5, 12, 5, 5}},
        // Local x along y, local y along -x.
        {"ellipsoid on turned axes",
         New<IGESSolid_Ellipsoid>(gp_XYZ(10, 5, 3), gp_XYZ(1, 2, 3), kY, kZ),
         EllipsoidArea(10, 5, 3),
         {-4, -8, 0, 6, 12, 6}},
        // A circle in a plane of the axis, half a turn about y: half a torus and its two discs.
        {"half a torus of revolution",
         Revolved([] { return Circle(2, gp_XY(10, 0)); }, 0.5, kOrigin, kY, false),
         40 * kPi * kPi + 8 * kPi,
         {-12, -2, -12, 12, 2, 0}},
        // A half circle turned into the xz plane by its own matrix, closed along the axis: a ball.
        {"ball of revolution",
         Revolved(Moved(
                      [] {
                          Handle(IGESGeom_CircularArc) c = new IGESGeom_CircularArc;
                          // Arcs run counterclockwise, so this one goes from (0, -5) through (5,
                          // 0) to (0, 5). kTurnX then takes (x, y, 0) to (x, 0, y), which puts
                          // both ends on the z axis it is revolved about.
                          c->Init(0, gp_XY(0, 0), gp_XY(0, -5), gp_XY(0, 5));
                          return Handle(IGESData_IGESEntity)(c);
                      },
                      kTurnX, kOrigin),
                  1.0, kOrigin, kZ, true),
         100 * kPi,
         {-5, -5, -5, 5, 5, 5}},
        // A square swept aslant: two squares, two rectangles and two parallelograms.
        {"slanted square extrusion",
         New<IGESSolid_SolidOfLinearExtrusion>(Square(10), 10.0, gp_XYZ(0.6, 0, 0.8)),
         200 + 200 + 160,
         {0, 0, 0, 16, 10, 8}},
    };
}

TEST_F(ModelerIgesTest, PrimitivesArePlacedByTheirAxesAndMatrices) {
    for (const Placement& p : Placements()) {
        SCOPED_TRACE(p.name);
        const std::string path = Path("placed.igs");
        ASSERT_TRUE(WriteWithOcct(path, Add(p.make)));
        std::vector<GraphicStruct*> solids;
        ASSERT_TRUE(Read(path, solids));
        ASSERT_EQ(solids.size(), 1u);
        const TopoDS_Shape& shape = GraphicGetAcisProperty(solids[0])->shape;
        // A matrix that mirrors or stretches can leave a shape with the right area and box but
        // inconsistent topology, so validity is checked on its own.
        EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
        GProp_GProps volume;
        // The volume is signed by the direction of the faces. A mirror turns them over, so the two
        // mirrored cases would come out negative if the reader did not put the orientation right.
        BRepGProp::VolumeProperties(shape, volume);
        EXPECT_GT(volume.Mass(), 0); // not inside out
        EXPECT_NEAR(TessellatedArea(solids[0]), p.area, 0.01 * p.area);
        EXPECT_NEAR(ShapeArea(shape, 1e-9), p.area, 1e-4 * p.area); // rational surfaces to about 1e-5
        ExpectSameBox(TightBox(shape), p.box, 1e-6, p.name);
    }
}

TEST_F(ModelerIgesTest, PrimitivesInInchesAndMetresComeBackInMillimetres) {
    // Lengths, points, matrices and curves alike in the file's unit.
    const Make side = [] { return Line({6, 0, 0}, {6, 0, 10}); };
    // Areas and boxes are in the file's unit. The revolved line stands at x = 6 and the axis
    // passes through x = 1, so the radius is 5 and the box runs from -4 to 6; an axis point left
    // unscaled would show up in that box.
    const Placement cases[] = {
        {"sphere", New<IGESSolid_Sphere>(2.0, gp_XYZ(1, 2, 3)), 16 * kPi, {-1, 0, 1, 3, 4, 5}},
        {"cylinder under a matrix",
         Moved(New<IGESSolid_Cylinder>(10.0, 5.0, kOrigin, kZ), kTurnX, {10, 0, 0}),
         150 * kPi,
         {5, -10, -5, 15, 0, 5}},
        {"revolution about a moved axis",
         Revolved(side, 1.0, kX, kZ, true),
         150 * kPi,
         {-4, -5, 0, 6, 5, 10}},
        {"extrusion under a matrix",
         Moved(New<IGESSolid_SolidOfLinearExtrusion>(Handle(IGESData_IGESEntity)(Circle(5, gp_XY(1, 1))),
                                                     10.0, kZ),
               gp_Mat(1, 0, 0, 0, 1, 0, 0, 0, 1), {0, 0, 2}),
         150 * kPi,
         {-4, -4, 2, 6, 6, 12}},
    };
    // The second value is the number of millimetres in the unit.
    for (const auto& [unit, mm] : {std::pair{"MM", 1.0}, std::pair{"IN", 25.4}, std::pair{"M", 1000.0}}) {
        for (const Placement& p : cases) {
            SCOPED_TRACE(std::string(p.name) + " in " + unit);
            const std::string path = Path(std::string("primitive_") + unit + ".igs");
            ASSERT_TRUE(WriteWithOcct(path, Add(p.make), unit));
            std::vector<GraphicStruct*> solids;
            ASSERT_TRUE(Read(path, solids));
            ASSERT_EQ(solids.size(), 1u);
            // Lengths scale by the factor and areas by its square. The sphere of radius 2 about
            // (1, 2, 3) in inches spans x from -25.4 to 76.2, and its area is 16 pi * 645.16,
            // about 32429.
            Box box = p.box;
            for (double& c : box)
                c *= mm;
            ExpectSameBox(TightBox(GraphicGetAcisProperty(solids[0])->shape), box, 1e-6, unit);
            EXPECT_NEAR(TessellatedArea(solids[0]), p.area * mm * mm, 0.01 * p.area * mm * mm);
        }
    }
}

TEST_F(ModelerIgesTest, RefusedPrimitivesGiveNoBody) {
    const Make line = [] { return Line({5, 0, 0}, {5, 0, 10}); };
    // Serves two cases: under a singular matrix, which would flatten it, and inside a solid
    // instance. The same sphere is read successfully in the type test, so the refusal comes from
    // what surrounds it.
    const Make sphere = New<IGESSolid_Sphere>(10.0, kOrigin);
    const std::pair<const char*, Make> cases[] = {
        {"block of no width", New<IGESSolid_Block>(gp_XYZ(0, 20, 30), kOrigin, kX, kZ)},
        {"block with parallel axes", New<IGESSolid_Block>(gp_XYZ(10, 20, 30), kOrigin, kZ, kZ)},
        {"wedge with a negative top",
         New<IGESSolid_RightAngularWedge>(gp_XYZ(10, 20, 30), -1.0, kOrigin, kX, kZ)},
        {"cylinder of negative radius", New<IGESSolid_Cylinder>(10.0, -5.0, kOrigin, kZ)},
        {"cone frustum of one radius", New<IGESSolid_ConeFrustum>(10.0, 5.0, 5.0, kOrigin, kZ)},
        {"sphere of no radius", New<IGESSolid_Sphere>(0.0, kOrigin)},
        {"torus with the tube over the axis", New<IGESSolid_Torus>(3.0, 10.0, kOrigin, kZ)},
        {"revolution by nothing", Revolved(line, 0.0, kOrigin, kZ, true)},
        {"revolution past a turn", Revolved(line, 1.5, kOrigin, kZ, true)},
        {"revolution without a curve", Revolved(nullptr, 1.0, kOrigin, kZ, true)},
        {"revolution of an open curve closed itself", Revolved(line, 1.0, kOrigin, kZ, false)},
        {"extrusion of an open curve", New<IGESSolid_SolidOfLinearExtrusion>(line(), 10.0, kZ)},
        {"extrusion of negative length", New<IGESSolid_SolidOfLinearExtrusion>(Square(10), -10.0, kZ)},
        {"ellipsoid of a negative axis", New<IGESSolid_Ellipsoid>(gp_XYZ(10, -5, 3), kOrigin, kX, kZ)},
        {"sphere under a singular matrix", Moved(sphere, gp_Mat(1, 0, 0, 0, 1, 0, 0, 0, 0), kOrigin)},
        // Only top-level entities become bodies: a sphere of a solid instance (430) is not one.
        {"sphere of a solid instance", New<IGESSolid_SolidInstance>(sphere())},
    };
    std::vector<GraphicStruct*> solids;
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const std::string path = Path("refused.igs");
        // Writing has to succeed even for these values, so that the refusal checked next is the
        // reader's and not the writer's.
        ASSERT_TRUE(WriteWithOcct(path, Add(make)));
        EXPECT_FALSE(Read(path, solids));
        EXPECT_TRUE(solids.empty());
    }
    // What Open CASCADE does not write: a zero axis, numbers past the range of a double. The record
    // keeps its width, its padding taking up the difference.
    const struct {
        const char* name;
        Make make;
        // The text to look for and its replacement. They must be equally long, because IGES
        // records have fixed columns and a shift would break the file for another reason than the
        // one tested.
        std::string written, edited;
    } edits[] = {
        {"cylinder without an axis", New<IGESSolid_Cylinder>(10.0, 5.0, kOrigin, kZ), "0.,0.,1.;",
         "0.,0.,0.;"},
        {"cylinder of a huge axis", New<IGESSolid_Cylinder>(10.0, 5.0, kOrigin, kZ), "0.,0.,1.;   ",
         "0.,0.,9D999;"},
        {"sphere of a huge radius", New<IGESSolid_Sphere>(7.75, gp_XYZ(1.25, 0, 0)), "158,7.75,1.25,0.,0.; ",
         "158,9D999,1.25,0.,0.;"},
        {"sphere of a huge centre", New<IGESSolid_Sphere>(7.75, gp_XYZ(1.25, 0, 0)), "158,7.75,1.25,0.,0.; ",
         "158,7.75,9D999,0.,0.;"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const std::string path = Path("edited.igs");
        ASSERT_TRUE(WriteWithOcct(path, Add(e.make)));
        // A control: the unedited file must give a body, so that the failure after the edit can
        // only come from the edited number.
        ASSERT_TRUE(Read(path, solids)) << "as written";
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // Also guards the test's own assumption about how the writer formats numbers; if that
        // changes, the whole file is printed instead of the case passing unedited.
        const size_t at = text.find(e.written);
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_EQ(e.written.size(), e.edited.size());
        // The temporary stream closes at the end of the statement, so the edited text is on disk
        // before the file is read again.
        std::ofstream(path, std::ios::binary) << text.replace(at, e.written.size(), e.edited);
        EXPECT_FALSE(Read(path, solids));
        EXPECT_TRUE(solids.empty());
    }
}

TEST_F(ModelerIgesTest, UnreadableFilesAnswerFalseAndTheHookSeesEveryPath) {
    // `missing` is never created, and `late` does not exist until the hook makes it.
    const std::string missing = Path("missing.igs"), text = Path("text.igs"), empty = Path("empty.igs"),
                      cut = Path("cut.igs"), sphere = Path("sphere.igs"), late = Path("late.igs");
    // The hook runs before the read: the file it makes of `late` is read.
    std::vector<std::string> seen;
    // Records the calls in order for the comparison at the end of the test. `late` may be read
    // only once, as copying onto an existing file would throw.
    HostSetIgesReadHook([&](const char* path) {
        seen.emplace_back(path);
        if (path == late) std::filesystem::copy_file(sphere, late);
    });
    std::ofstream(text) << "not an IGES file\n";
    std::ofstream(empty).flush();
    ASSERT_TRUE(WriteWithOcct(sphere, Sphere()));
    {
        // The sphere's file cut in the middle of its directory.
        std::ifstream in(sphere, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps everything up to and including the sequence mark of the first directory line, so
        // the start and global sections are whole but the entity's directory entry breaks off and
        // no parameter data follows.
        std::ofstream(cut, std::ios::binary) << all.substr(0, all.find("D0000001") + 8);
    }
    std::vector<GraphicStruct*> solids;
    // The last entry is a directory, a path that exists but is not a file.
    for (const std::string& path : {missing, text, empty, cut, dir_}) {
        EXPECT_FALSE(Read(path, solids)) << path;
        EXPECT_TRUE(solids.empty()) << path;
    }
    IHostIgesTranslator* t = m_->GetIgesTranslator();
    // A null path is refused before the hook is called: the list checked at the end has no entry
    // for it.
    EXPECT_FALSE(t->Read(nullptr));
    EXPECT_EQ(t->NextResult(0), nullptr);
    // One translator read twice hands out the second file's bodies only, once each.
    ASSERT_TRUE(t->Read(sphere.c_str()));
    // The first read's body is never collected; the translator has to drop it here, or NextResult
    // would hand out two and the live count at the end would be off.
    ASSERT_TRUE(t->Read(sphere.c_str()));
    GraphicStruct* g = t->NextResult(1);
    ASSERT_NE(g, nullptr);
    graphics_.push_back(g);
    EXPECT_EQ(t->NextResult(1), nullptr);
    // A failed read forgets what an earlier one left.
    ASSERT_TRUE(t->Read(sphere.c_str()));
    EXPECT_FALSE(t->Read(text.c_str()));
    EXPECT_EQ(t->NextResult(0), nullptr);
    t->Release(1);
    EXPECT_TRUE(Read(late, solids));
    EXPECT_EQ(solids.size(), 1u);
    // Three entries for the sphere: two reads in a row and the one before the failed read of the
    // text. Paths are reported whether or not the read then succeeds.
    EXPECT_EQ(seen,
              (std::vector<std::string>{missing, text, empty, cut, dir_, sphere, sphere, sphere, text, late}));
}

TEST_F(ModelerIgesTest, BodiesNotHandedOutAreReleasedWithTheTranslator) {
    const std::string path = Path("two.igs");
    ASSERT_TRUE(WriteWithOcct(path, [](IGESControl_Writer& w) {
        w.AddShape(Cylinder());
        w.AddShape(HoledSquare());
    }));
    IHostIgesTranslator* t = m_->GetIgesTranslator();
    ASSERT_TRUE(t->Read(path.c_str()));
    // One body for each shape, held by the translator; the translator itself does not add to the
    // count.
    EXPECT_EQ(HostModelerLiveObjects(), 2);
    GraphicStruct* first = t->NextResult(0);
    ASSERT_NE(first, nullptr);
    graphics_.push_back(first);
    t->Release(1);
    // Release gives back the second body, which was never fetched, and leaves alone the one
    // already handed to a graphic.
    EXPECT_EQ(HostModelerLiveObjects(), 1); // the graphic's body
}

TEST_F(ModelerIgesTest, OpenCascadesMessagesStayOffTheStandardOutput) {
    const std::string text = Path("text.igs"), cylinder = Path("cylinder.igs");
    std::ofstream(text) << "not an IGES file\n";
    ASSERT_TRUE(WriteWithOcct(cylinder, AddShape(Cylinder)));
    // Open CASCADE prints to the standard output unless its printer is taken off.
    Message::DefaultMessenger()->AddPrinter(new Message_PrinterOStream);
    const std::string captured = Path("stdout.txt");
    // Text buffered so far must go to the real output now, or it would be flushed into the
    // captured file and counted as the modeller's.
    std::fflush(stdout);
    // Redirects at the level of the descriptor, so output through C stdio and through C++ streams
    // is caught alike. The saved copy is what restores the output later.
    const int saved = dup(STDOUT_FILENO);
    {
        FILE* f = std::fopen(captured.c_str(), "w");
        ASSERT_NE(f, nullptr);
        dup2(fileno(f), STDOUT_FILENO);
        // The standard output now has its own reference to the open file, so closing this stream
        // does not end the capture.
        std::fclose(f);
    }
    std::vector<GraphicStruct*> solids;
    // Results are kept in variables until the output is restored: a failed expectation would print
    // into the captured file, and an assertion that returned early would leave the output
    // redirected.
    const bool textRead = Read(text, solids), missingRead = Read(Path("missing.igs"), solids);
    const bool cylinderRead = Read(cylinder, solids);
    IHostIgesExporter* x = m_->GetIgesExporter();
    x->AddSolid(solids.empty() ? nullptr : solids[0], nullptr);
    const bool written = x->WriteIges(Path("out.igs").c_str());
    x->Release(1);
    // Both layers are flushed while the redirection still stands, so that anything waiting in a
    // buffer reaches the file and is counted.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_FALSE(textRead);
    EXPECT_FALSE(missingRead);
    EXPECT_TRUE(cylinderRead);
    EXPECT_TRUE(written);
    EXPECT_EQ(std::filesystem::file_size(captured), 0u);
}

TEST_F(ModelerIgesTest, TheWritersFileLoadsInOpenCascadeWithTheBodiesAreaAndBox) {
    // A cylinder scaled by 2, turned a quarter about z and moved by (100, 0, 0); the holed square
    // as it is.
    VertexStruct* offset = VertexNewEx(100, 0, 0);
    VertexStruct* scale = VertexNewEx(2, 2, 2);
    MatrixStruct* m = MatrixNewOSRzEx(offset, nullptr, scale, kPi / 2);
    VertexDispose(&offset);
    VertexDispose(&scale);
    gp_Trsf s, r, t;
    s.SetScale(gp::Origin(), 2);
    r.SetRotation(gp::OZ(), kPi / 2);
    t.SetTranslation(gp_Vec(100, 0, 0));
    // The product applies its rightmost factor first: scale, then turn, then move. The cylinder
    // becomes radius 10 and height 20 about x = 100, with a box of 90 to 110, -10 to 10 and 0 to
    // 20.
    const TopoDS_Shape cylinder = BRepBuilderAPI_Transform(Cylinder(), t * r * s, Standard_True).Shape();
    const TopoDS_Shape holed = HoledSquare();
    Bnd_Box both;
    BRepBndLib::AddOptimal(cylinder, both, false, false);
    BRepBndLib::AddOptimal(holed, both, false, false);
    Box expected{};
    both.Get(expected[0], expected[1], expected[2], expected[3], expected[4], expected[5]);
    // The scaled cylinder has 400 pi of side and 200 pi of discs; with the holed square this makes
    // about 1972.39.
    const double area = 600 * kPi + 100 - 4 * kPi;

    IHostIgesExporter* x = m_->GetIgesExporter();
    ASSERT_NE(x, nullptr);
    x->AddSolid(Solid(Cylinder()), m);
    x->AddSolid(Solid(holed), nullptr);
    GraphicStruct* bodiless = Bodiless();
    x->AddSolid(bodiless, nullptr); // no body: nothing
    x->AddSolid(nullptr, nullptr);
    const std::string path = Path("out.igs");
    ASSERT_TRUE(x->WriteIges(path.c_str()));
    x->Release(1);
    // Disposed of only after the file is written and the exporter released, so the test does not
    // depend on whether AddSolid copies the matrix.
    MatrixDispose(&m);
    EXPECT_EQ(GraphicGetAcisProperty(bodiless), nullptr);

    // Open CASCADE, in millimetres, the numbers the bodies' own: the solid cylinder as a manifold
    // solid B-rep object, the square as a trimmed face, all on B-spline geometry.
    const OcctRead occt = ReadWithOcct(path);
    ASSERT_TRUE(occt.loaded);
    EXPECT_EQ(occt.unitFlag, 2);
    // 128 and 126 are B-spline surfaces and curves, 144 and 142 the trimmed face and its curves on
    // the surface, and 186 with 514, 510, 508, 504 and 502 the solid with its shell, faces, loops,
    // edges and vertices.
    for (int type : {128, 144, 142, 126, 186, 514, 510, 508, 504, 502})
        EXPECT_TRUE(occt.types.count(type)) << type;
    // Arcs, planes, lines, surfaces of revolution and the analytic plane and cylinder must be
    // absent, which shows that the geometry was converted to splines before writing.
    for (int type : {100, 108, 110, 120, 190, 192})
        EXPECT_FALSE(occt.types.count(type)) << type;
    ASSERT_EQ(occt.shapes.size(), 2u);
    int withSolid = 0;
    for (const TopoDS_Shape& shape : occt.shapes)
        withSolid += TopExp_Explorer(shape, TopAbs_SOLID).More();
    EXPECT_EQ(withSolid, 1);
    Bnd_Box box;
    double total = 0;
    for (const TopoDS_Shape& shape : occt.shapes) {
        EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
        total += ShapeArea(shape, 1e-9);
        BRepBndLib::AddOptimal(shape, box, false, false);
    }
    EXPECT_NEAR(total, area, 1e-6 * area);
    Box got{};
    box.Get(got[0], got[1], got[2], got[3], got[4], got[5]);
    ExpectSameBox(got, expected, 1e-6, "written");

    // And the modeller reads its own file back into the two bodies.
    std::vector<GraphicStruct*> solids;
    ASSERT_TRUE(Read(path, solids));
    ASSERT_EQ(solids.size(), 2u);
    // The areas are summed because the order in which the two bodies come back is not something
    // the test relies on.
    EXPECT_NEAR(TessellatedArea(solids[0]) + TessellatedArea(solids[1]), area, 0.01 * area);
}

TEST_F(ModelerIgesTest, TheWriterRefusesWhatItCannotWrite) {
    // Uses a new exporter for each attempt and releases it whatever the outcome, so nothing added
    // in one attempt can reach the next.
    auto write = [&](const std::function<void(IHostIgesExporter*)>& add, const std::string& path) {
        IHostIgesExporter* x = m_->GetIgesExporter();
        add(x);
        const bool ok = x->WriteIges(path.c_str());
        x->Release(1);
        return ok;
    };
    const std::string out = Path("out.igs");
    EXPECT_FALSE(write([](IHostIgesExporter*) {}, out)); // nothing added
    EXPECT_FALSE(write([&](IHostIgesExporter* x) { x->AddSolid(Bodiless(), nullptr); }, out));
    // A projective matrix moves no body.
    MatrixStruct* projective = MatrixNewEx();
    MatrixSetElement(projective, 0, 3, 0.5);
    EXPECT_FALSE(write([&](IHostIgesExporter* x) { x->AddSolid(Solid(Cylinder()), projective); }, out));
    MatrixDispose(&projective);
    // The three refusals above all aimed at this path; none may leave an empty or partial file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(out));
    GraphicStruct* cylinder = Solid(Cylinder());
    // The directory `missing` does not exist, and the next path is itself a directory. The same
    // graphic is then written to a good path, which shows that only the path was at fault.
    EXPECT_FALSE(write([&](IHostIgesExporter* x) { x->AddSolid(cylinder, nullptr); }, Path("missing/out.igs")));
    EXPECT_FALSE(write([&](IHostIgesExporter* x) { x->AddSolid(cylinder, nullptr); }, dir_));
    EXPECT_TRUE(write([&](IHostIgesExporter* x) { x->AddSolid(cylinder, nullptr); }, out));
    IHostIgesExporter* x = m_->GetIgesExporter();
    EXPECT_FALSE(x->WriteIges(nullptr));
    x->Release(1);
    // The body stays the graphic's.
    ASSERT_NE(GraphicGetAcisProperty(cylinder), nullptr);
    ExpectSameBox(TightBox(GraphicGetAcisProperty(cylinder)->shape), TightBox(Cylinder()), 1e-9, "kept");
}

// A reader and a writer of a test's own, counting what is made of them.
struct CountingTranslator final : IHostIgesTranslator {
    bool Read(const char*) override { return true; }
    GraphicStruct* NextResult(int) override { return nullptr; }
    // The factory makes the object with new and its users only ever call Release, so it has to
    // delete itself here.
    void Release(int) override { delete this; }
};
struct CountingExporter final : IHostIgesExporter {
    void AddSolid(GraphicStruct*, const MatrixStruct*) override {}
    bool WriteIges(const char*) override { return true; }
    void Release(int) override { delete this; }
};

TEST_F(ModelerIgesTest, AFactoryReplacesTheModellersOwnAndAnEmptyOneRestoresIt) {
    const std::string path = Path("sphere.igs");
    ASSERT_TRUE(WriteWithOcct(path, Sphere()));
    int translators = 0, exporters = 0;
    // Captures the counter by reference, so the factory must not outlive this test; it is replaced
    // below, and TearDown clears it in any case.
    HostSetIgesTranslatorFactory([&] {
        ++translators;
        return new CountingTranslator;
    });
    HostSetIgesExporterFactory([&] {
        ++exporters;
        return new CountingExporter;
    });
    std::vector<GraphicStruct*> solids;
    EXPECT_TRUE(Read(path, solids));
    EXPECT_TRUE(solids.empty());
    IHostIgesExporter* x = m_->GetIgesExporter();
    EXPECT_TRUE(x->WriteIges(Path("nothing.igs").c_str()));
    x->Release(1);
    EXPECT_EQ(translators, 1);
    EXPECT_EQ(exporters, 1);
    // A factory that answers null: the modeller has none.
    HostSetIgesTranslatorFactory([] { return nullptr; });
    HostSetIgesExporterFactory([] { return nullptr; });
    // A factory that is set but gives null is not the same as no factory: the modeller passes the
    // null on and does not fall back to its own reader.
    EXPECT_EQ(m_->GetIgesTranslator(), nullptr);
    EXPECT_EQ(m_->GetIgesExporter(), nullptr);
    // No factory: the modeller's own again.
    HostSetIgesTranslatorFactory({});
    HostSetIgesExporterFactory(nullptr);
    EXPECT_TRUE(Read(path, solids));
    EXPECT_EQ(solids.size(), 1u);
    x = m_->GetIgesExporter();
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->WriteIges(Path("nothing.igs").c_str()));
    x->Release(1);
}

TEST_F(ModelerIgesTest, SamplesReadAsOpenCascadeTransfersThem) {
    for (const char* name : {"single_rounded_cube.igs", "RLF_12545.igs", "unit_sphere.igs"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(GX_SAMPLES_DIR) + "/iges/" + name;
        REQUIRE_SAMPLE(path);
        const OcctRead occt = ReadWithOcct(path);
        // A sample that the kernel cannot load or transfer ends the test here, since there would
        // be nothing to compare with.
        ASSERT_TRUE(occt.loaded);
        ASSERT_FALSE(occt.shapes.empty());
        Bnd_Box theirs;
        double theirArea = 0;
        for (const TopoDS_Shape& shape : occt.shapes) {
            BRepBndLib::AddOptimal(shape, theirs, false, false);
            theirArea += ShapeArea(shape, 1e-6);
        }
        std::vector<GraphicStruct*> solids;
        ASSERT_TRUE(Read(path, solids));
        EXPECT_EQ(solids.size(), occt.shapes.size());
        Bnd_Box ours;
        double ourArea = 0;
        for (GraphicStruct* g : solids) {
            BRepBndLib::AddOptimal(GraphicGetAcisProperty(g)->shape, ours, false, false);
            // The area is measured on the mesh while the reference is integrated by the kernel,
            // hence the 1 percent below; the boxes both come from exact geometry and are compared
            // far more closely.
            ourArea += TessellatedArea(g);
        }
        EXPECT_NEAR(ourArea, theirArea, 0.01 * theirArea);
        Box a{}, b{};
        ours.Get(a[0], a[1], a[2], a[3], a[4], a[5]);
        theirs.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
        ExpectSameBox(a, b, 1e-9, name);
        for (GraphicStruct*& g : graphics_)
            GraphicDispose(&g);
        // The list is emptied after disposal so that neither the next sample nor TearDown goes
        // over graphics that are already gone.
        graphics_.clear();
    }
}

} // namespace modeler_iges_test
