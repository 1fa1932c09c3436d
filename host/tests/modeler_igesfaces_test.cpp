// Trimmed planes bounded by lines, built straight from a file's entities, against Open CASCADE's own
// transfer of the same entities: the same surface and parameters, corners, sides, orientation, area
// and box, for every kind of face the direct build takes; the faces it leaves to the transfer are
// left; and the modeller's reader answers a file of both kinds in the file's order as the transfer
// of the whole file does.
#include "modeler_fixture.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Line.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_HArray1OfIGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_CompositeCurve.hxx>
#include <IGESGeom_CurveOnSurface.hxx>
#include <IGESGeom_HArray1OfCurveOnSurface.hxx>
#include <IGESGeom_Line.hxx>
#include <IGESGeom_TabulatedCylinder.hxx>
#include <IGESGeom_TransformationMatrix.hxx>
#include <IGESGeom_TrimmedSurface.hxx>
#include <TColStd_HArray2OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Loop = std::vector<gp_XYZ>;

Handle(IGESGeom_Line) Line(const gp_XYZ& a, const gp_XYZ& b) {
    Handle(IGESGeom_Line) l = new IGESGeom_Line;
    l->Init(a, b);
    return l;
}

// Makes a closed loop of straight sides. The modulo joins the last corner back to the first, so
// `corners` must not repeat its first point at the end: a triangle of three corners gives three
// lines.
Handle(IGESGeom_CurveOnSurface) Boundary(const Handle(IGESData_IGESEntity) & surface, const Loop& corners) {
    Handle(IGESData_HArray1OfIGESEntity) sides =
        new IGESData_HArray1OfIGESEntity(1, static_cast<int>(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i)
        sides->SetValue(static_cast<int>(i) + 1, Line(corners[i], corners[(i + 1) % corners.size()]));
    Handle(IGESGeom_CompositeCurve) composite = new IGESGeom_CompositeCurve;
    composite->Init(sides);
    Handle(IGESGeom_CurveOnSurface) boundary = new IGESGeom_CurveOnSurface;
    // The sides are given in space only. The parameter curve is a null handle, and the preference
    // 2 names the space curve as the one to go by.
    boundary->Init(0, surface, Handle(IGESData_IGESEntity)(), composite, 2);
    return boundary;
}

// One trimmed surface (144) on a tabulated cylinder (122): the directrix line from `a` to `b`, swept
// to `end`; bounded by the loop `outer` and the holes; under a matrix (rows, translation) when given.
struct Face {
    const char* name;
    bool direct; // whether the direct build takes it
    // `end` is a point, not a direction: the sweep runs from `a` to `end`. With a = (1, 2, 3) and
    // end = (1, 2, 5) it is (0, 0, 2).
    gp_XYZ a, b, end;
    Loop outer;
    // The fields from here on have defaults but are filled by position, so a table entry that sets
    // `matrix` must first pass `{}` for `holes`.
    std::vector<Loop> holes = {};
    std::optional<std::pair<gp_Mat, gp_XYZ>> matrix = std::nullopt;
    bool transfers = true; // whether the transfer makes a face of it

    Handle(IGESData_IGESEntity) Make() const {
        Handle(IGESGeom_TabulatedCylinder) sweep = new IGESGeom_TabulatedCylinder;
        sweep->Init(Line(a, b), end);
        // Stays a null handle when there are no holes, which is how the trimmed surface is told
        // that it has no inner loops.
        Handle(IGESGeom_HArray1OfCurveOnSurface) inner;
        if (!holes.empty()) {
            inner = new IGESGeom_HArray1OfCurveOnSurface(1, static_cast<int>(holes.size()));
            for (size_t i = 0; i < holes.size(); ++i)
                inner->SetValue(static_cast<int>(i) + 1, Boundary(sweep, holes[i]));
        }
        Handle(IGESGeom_TrimmedSurface) trimmed = new IGESGeom_TrimmedSurface;
        // The 1 says that the outer loop is given explicitly and is not the surface's own edge.
        // The loops refer to the same `sweep` object that is trimmed here.
        trimmed->Init(sweep, 1, Boundary(sweep, outer), inner);
        if (matrix) {
            // Three rows of four: the turn in columns 1 to 3, the move in column 4. The matrix
            // hangs on the trimmed surface, so the sweep and loop points stay in the untransformed
            // frame.
            Handle(TColStd_HArray2OfReal) values = new TColStd_HArray2OfReal(1, 3, 1, 4);
            for (int r = 1; r <= 3; ++r) {
                for (int c = 1; c <= 3; ++c)
                    values->SetValue(r, c, matrix->first(r, c));
                values->SetValue(r, 4, matrix->second.Coord(r));
            }
            Handle(IGESGeom_TransformationMatrix) m = new IGESGeom_TransformationMatrix;
            m->Init(values);
            trimmed->InitTransf(m);
        }
        return trimmed;
    }
};

const double kS = std::sqrt(0.5);
// A quarter turn about x with a move, and an eighth turn about z.
const gp_Mat kTurnX(1, 0, 0, 0, 0, -1, 0, 1, 0), kTurnZ(kS, -kS, 0, kS, kS, 0, 0, 0, 1);

// The refused cases each break one condition. The slanted sweep has a dot product of 20 with its
// directrix; the off-plane corner stands 0.5 above z = 0; the crossing loop meets itself at (5,
// 3). The stretching matrix alone yields no face by either way. Both tests go through this table,
// so a new entry needs the right `direct` and `transfers` values.
std::vector<Face> Faces() {
    const gp_XYZ o(0, 0, 0), x(10, 0, 0), y(0, 6, 0);
    // A plane through (1, 2, 3) along (3, 4, 0) and square to it along (0, 0, 2).
    const gp_XYZ p(1, 2, 3), q(4, 6, 3), r(1, 2, 5);
    // `s` is a length along (3, 4, 0), hence the division by its length 5, and `t` is a height
    // along z. on(6, 4) is (4.6, 6.8, 7), beyond both the directrix and the sweep, so a loop may
    // reach outside the swept patch.
    auto on = [&](double s, double t) { return p + (q - p) * (s / 5) + gp_XYZ(0, 0, t); };
    return {
        {"a triangle along the directrix", true, o, x, y, {o, x, {3, 6, 0}}},
        {"a triangle away from the directrix's start", true, o, x, y, {{-4, -3, 0}, {2, -1, 0}, {-1, 5, 0}}},
        {"a quadrilateral, as an exported mesh holds them, in a turned frame",
         true,
         o,
         x,
         y,
         {o, x, {10, 6, 0}, {0, 6, 0}},
         {},
         std::pair{kTurnX, gp_XYZ(5, -7, 2)}},
        {"a triangle under a turn about z",
         true,
         o,
         x,
         y,
         {o, x, {3, 6, 0}},
         {},
         std::pair{kTurnZ, gp_XYZ(0, 0, 0)}},
        {"a pentagon that is not convex, on a slanting plane",
         true,
         p,
         q,
         r,
         {on(0, 0), on(6, 0), on(6, 4), on(3, 1.5), on(0, 4)}},
        {"a clockwise loop", false, o, x, y, {o, {3, 6, 0}, x}},
        {"a sweep not square to its directrix", false, o, x, {2, 6, 0}, {o, x, {3, 6, 0}}},
        {"a corner off the plane", false, o, x, y, {o, x, {3, 6, 0.5}}},
        {"a loop that crosses itself", false, o, x, y, {o, x, {0, 6, 0}, {10, 6, 0}}},
        {"a hole",
         false,
         o,
         x,
         y,
         {o, x, {10, 6, 0}, {0, 6, 0}},
         {{{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}}}},
        {"a matrix that stretches",
         false,
         o,
         x,
         y,
         {o, x, {3, 6, 0}},
         {},
         std::pair{gp_Mat(2, 0, 0, 0, 1, 0, 0, 0, 1), gp_XYZ()},
         false},
    };
}

// Follows the wire from edge to joined edge, so the points come in the turn of the loop. Only the
// outer wire is read.
std::vector<gp_Pnt> Corners(const TopoDS_Face& face) {
    std::vector<gp_Pnt> out;
    for (BRepTools_WireExplorer e(BRepTools::OuterWire(face), face); e.More(); e.Next())
        out.push_back(BRep_Tool::Pnt(e.CurrentVertex()));
    return out;
}

// Takes the normal at the middle of the parameter box. On a plane it is the same everywhere, so it
// does not matter if that point falls outside a loop that is not convex.
gp_Dir Normal(const TopoDS_Face& face) {
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    BRepLProp_SLProps props(BRepAdaptor_Surface(face), (u0 + u1) / 2, (v0 + v1) / 2, 1, 1e-9);
    gp_Dir n = props.Normal();
    // The surface's own normal knows nothing of the face's orientation, so a reversed face has to
    // flip it.
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    return n;
}

// The mass of surface properties at unit density is the area.
double Area(const TopoDS_Shape& shape) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    return props.Mass();
}

// The direct build against the transfer's face: one as good as the other for everything the host
// asks of a face. Positions agree within a billionth of the face's size (the transfer's turns are
// settled a little differently), far below the kernel's confusion.
void ExpectSameFace(const TopoDS_Shape& direct, const TopoDS_Shape& road) {
    ASSERT_EQ(direct.ShapeType(), TopAbs_FACE);
    ASSERT_EQ(road.ShapeType(), TopAbs_FACE);
    const TopoDS_Face& d = TopoDS::Face(direct);
    const TopoDS_Face& r = TopoDS::Face(road);
    Bnd_Box db, rb;
    // Without triangulation and without shape tolerances, so that the boxes compare bare geometry
    // and a different edge tolerance does not show.
    BRepBndLib::AddOptimal(d, db, false, false);
    BRepBndLib::AddOptimal(r, rb, false, false);
    // SquareExtent is the squared diagonal. A box of 10 by 6 has a diagonal of about 11.7, which
    // allows about 1.2e-8.
    const double near = 1e-9 * std::sqrt(rb.SquareExtent());
    EXPECT_TRUE(BRepCheck_Analyzer(d).IsValid());
    EXPECT_EQ(BRep_Tool::Surface(d)->DynamicType(), BRep_Tool::Surface(r)->DynamicType());
    EXPECT_EQ(hostmodeler::SurfaceKind(BRep_Tool::Surface(d)),
              hostmodeler::SurfaceKind(BRep_Tool::Surface(r)));
    double du0, du1, dv0, dv1, ru0, ru1, rv0, rv1;
    BRepTools::UVBounds(d, du0, du1, dv0, dv1);
    BRepTools::UVBounds(r, ru0, ru1, rv0, rv1);
    // Equal bounds demand the same origin and axes of the plane. A plane in the same place with
    // another parametrisation would fail here.
    EXPECT_NEAR(du0, ru0, near);
    EXPECT_NEAR(du1, ru1, near);
    EXPECT_NEAR(dv0, rv0, near);
    EXPECT_NEAR(dv1, rv1, near);
    // Opposite orientations would give -1. The margin of 1e-12 allows an angle of about 1.4e-6
    // radians.
    EXPECT_GT(Normal(d).Dot(Normal(r)), 1 - 1e-12);
    EXPECT_NEAR(Area(d), Area(r), 1e-9 * Area(r));
    int wires = 0;
    for (TopExp_Explorer e(r, TopAbs_WIRE); e.More(); e.Next())
        ++wires;
    EXPECT_EQ(wires, 1);
    // The same corners in the same turn, from the same first one.
    const std::vector<gp_Pnt> dc = Corners(d), rc = Corners(r);
    // Must stop here on a mismatch, since the loop below indexes both lists. Corners are paired by
    // index, so the same loop begun at another corner fails too.
    ASSERT_EQ(dc.size(), rc.size());
    for (size_t i = 0; i < dc.size(); ++i)
        EXPECT_LT(dc[i].Distance(rc[i]), near) << "corner " << i;
    // Straight sides in space and in the parameters, exact within the kernel's confusion.
    for (const TopoDS_Face* f : {&d, &r})
        for (TopExp_Explorer e(*f, TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
            double a, b;
            // DownCast gives null for any other curve class, so a straight side held as a spline
            // would fail. `a` and `b` only receive the edge's range.
            EXPECT_FALSE(Handle(Geom_Line)::DownCast(BRep_Tool::Curve(edge, a, b)).IsNull());
            EXPECT_FALSE(Handle(Geom2d_Line)::DownCast(BRep_Tool::CurveOnSurface(edge, *f, a, b)).IsNull());
            EXPECT_LE(BRep_Tool::Tolerance(edge), 2 * Precision::Confusion());
        }
    double d0[6], r0[6];
    // Get fills the three minima first, then the three maxima.
    db.Get(d0[0], d0[1], d0[2], d0[3], d0[4], d0[5]);
    rb.Get(r0[0], r0[1], r0[2], r0[3], r0[4], r0[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(d0[i], r0[i], near) << "box " << i;
}

// Entities are added in the order of `faces`, which the test of the whole file relies on. Their
// numbers are the same whatever `unit` says.
bool Write(const std::string& path, const std::vector<Face>& faces, const char* unit) {
    hostmodeler::PrepareIgesExchange();
    IGESControl_Writer writer(unit, 0);
    for (const Face& f : faces)
        writer.AddEntity(f.Make());
    writer.ComputeModel();
    return writer.Write(path.c_str());
}

class ModelerIgesFacesTest : public ModelerFixture {
protected:
    // Disposes of the graphics before the base fixture is torn down. Being here and not in the
    // test body, it also runs when an ASSERT ends a test early.
    void TearDown() override {
        for (GraphicStruct*& g : graphics_)
            GraphicDispose(&g);
        ModelerFixture::TearDown();
    }
    std::string Path(const std::string& name) const {
        std::filesystem::create_directories(home_ + "/igesfaces");
        return home_ + "/igesfaces/" + name;
    }
    // The results taken from the translator, kept until TearDown because the test reads the bodies
    // through them.
    std::vector<GraphicStruct*> graphics_;
};

TEST_F(ModelerIgesFacesTest, DirectFacesAreTheTransfersOwnAndTheOthersAreLeftToIt) {
    for (const char* unit : {"MM", "IN"}) {
        for (const Face& f : Faces()) {
            SCOPED_TRACE(std::string(f.name) + " in " + unit);
            const std::string path = Path("one.igs");
            ASSERT_TRUE(Write(path, {f}, unit));
            hostmodeler::PrepareIgesExchange();
            IGESControl_Reader reader;
            ASSERT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
            // The lines, loops and sweep are referred to by the trimmed surface, so it alone
            // counts as a root.
            ASSERT_EQ(reader.NbRootsForTransfer(), 1);
            const IGESData_GlobalSection& global = reader.IGESModel()->GlobalSection();
            const Handle(Standard_Transient) root = reader.RootForTransfer(1);
            TopoDS_Shape direct;
            // The resolution is stated in the file's unit, so it is multiplied by the unit's value
            // to match the scaled geometry.
            const bool built = hostmodeler::DirectIgesFace(root, global.UnitValue(),
                                                           global.Resolution() * global.UnitValue(), direct);
            ASSERT_EQ(built, f.direct);
            // The transfer runs for refused faces too, which proves that leaving them to it still
            // gives a face where one is expected.
            ASSERT_EQ(reader.TransferEntity(root), f.transfers);
            ASSERT_EQ(reader.NbShapes(), f.transfers ? 1 : 0);
            if (built) ExpectSameFace(direct, reader.Shape(1));
        }
    }
}

TEST_F(ModelerIgesFacesTest, TheReaderAnswersAFileOfBothKindsInItsOrderAsTheTransferDoes) {
    const std::vector<Face> faces = Faces();
    const std::string path = Path("all.igs");
    ASSERT_TRUE(Write(path, faces, "IN"));
    hostmodeler::PrepareIgesExchange();
    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
    reader.TransferRoots();
    // The faces the transfer makes, in the file's order.
    std::vector<const Face*> made;
    // Leaves out the stretched face, so 10 of the 11 entries remain. These pointers lead into
    // `faces`, which must not change while they are used.
    for (const Face& f : faces)
        if (f.transfers) made.push_back(&f);
    // Shapes, bodies and `made` are matched by position from here on; one shape too few or too
    // many would pair the wrong faces.
    ASSERT_EQ(reader.NbShapes(), static_cast<int>(made.size()));

    IHostIgesTranslator* t = m_->GetIgesTranslator();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Read(path.c_str()));
    std::vector<const ModelerBody*> bodies;
    // A null result ends the sequence. Each graphic is stored at once so that TearDown disposes of
    // it whatever happens next.
    while (GraphicStruct* g = t->NextResult(0)) {
        graphics_.push_back(g);
        bodies.push_back(GraphicGetAcisProperty(g));
    }
    // The translator is let go before the bodies are examined, so the results have to outlive it.
    t->Release(1);
    ASSERT_EQ(bodies.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i]->name);
        ASSERT_NE(bodies[i], nullptr);
        // Shapes are numbered from 1, the vectors from 0.
        const TopoDS_Shape& road = reader.Shape(static_cast<int>(i) + 1);
        // Directly built faces get the full comparison; for the rest the area below is compared.
        if (made[i]->direct) ExpectSameFace(bodies[i]->shape, road);
        EXPECT_NEAR(Area(bodies[i]->shape), Area(road), 1e-9 * Area(road));
    }
}

} // namespace
