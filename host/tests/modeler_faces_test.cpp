// Bodies of faces (MakeBodyFromFaces): B-spline surfaces bounded by loops of curves in space (projected)
// or in the surface's parameters, sewn into a solid where they close and into a shell where they do
// not; loops in any order and direction, full turns across a surface's seam and faces up to a pole;
// refusals with their reasons.
#include "modeler_fixture.h"
#include "shapemeasure.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomConvert.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace modeler_faces_test {

constexpr double kPi = std::numbers::pi;

// The flat record of a bounded run of an Open CASCADE surface in its B-spline form (not periodic).
ModelerBSplineSurface SurfaceRecord(const Handle(Geom_Surface) & s, double u0, double u1, double v0, double v1) {
    Handle(Geom_BSplineSurface) spline =
        GeomConvert::SurfaceToBSplineSurface(new Geom_RectangularTrimmedSurface(s, u0, u1, v0, v1));
    ModelerBSplineSurface out;
    hostmodeler::ReadSurface(spline, out);
    return out;
}

// The trimming curve of a run of a curve in space, known only there.
ModelerTrimCurve Trim(const Handle(Geom_Curve) & c, double t0, double t1, bool reversed = false) {
    ModelerTrimCurve trim;
    hostmodeler::ReadCurve(GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, t0, t1)), trim.curve);
    trim.reversed = reversed ? 1 : 0;
    return trim;
}

ModelerTrimCurve Segment(const gp_Pnt& a, const gp_Pnt& b) {
    return Trim(new Geom_Line(a, gp_Vec(a, b)), 0, a.Distance(b));
}

ModelerTrimCurve Circle(const gp_Pnt& centre, const gp_Dir& normal, double r, bool reversed = false) {
    return Trim(new Geom_Circle(gp_Ax2(centre, normal), r), 0, 2 * kPi, reversed);
}

// A planar face through the polygon's corners (one loop of segments), its plane a little larger.
ModelerFace Polygon(const std::vector<gp_Pnt>& corners, const gp_Dir& normal) {
    ModelerFace f;
    Handle(Geom_Plane) plane = new Geom_Plane(corners[0], normal);
    f.surface = SurfaceRecord(plane, -100, 100, -100, 100);
    for (size_t i = 0; i < corners.size(); ++i)
        f.edges.push_back(Segment(corners[i], corners[(i + 1) % corners.size()]));
    f.loopEnds = {static_cast<int>(corners.size())};
    return f;
}

// The six faces of the box [0, a] x [0, b] x [0, c], each loop running whichever way.
std::vector<ModelerFace> BoxFaces(double a, double b, double c) {
    const gp_Pnt p[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}, {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}};
    return {Polygon({p[0], p[1], p[2], p[3]}, gp::DZ()), Polygon({p[4], p[5], p[6], p[7]}, gp::DZ()),
            Polygon({p[0], p[1], p[5], p[4]}, gp::DY()), Polygon({p[3], p[7], p[6], p[2]}, gp::DY()),
            Polygon({p[0], p[4], p[7], p[3]}, gp::DX()), Polygon({p[1], p[2], p[6], p[5]}, gp::DX())};
}

using shapetest::Measure;

Measure Measured(const ModelerBody* body) {
    return shapetest::Measured(body->shape);
}

class ModelerFacesTest : public ModelerFixture {
protected:
    ModelerBody* Make(const std::vector<ModelerFace>& faces, double tolerance = 1e-7) {
        reason_ = "unset";
        return m_->MakeBodyFromFaces(faces.data(), static_cast<int>(faces.size()), tolerance, &reason_);
    }
    std::string reason_;
};

TEST_F(ModelerFacesTest, PlanarFacesCloseIntoASolid) {
    std::vector<ModelerFace> faces = BoxFaces(1, 2, 3);
    // Loops that run the other way, and faces in another order, make the same solid.
    std::reverse(faces[2].edges.begin(), faces[2].edges.end());
    for (ModelerTrimCurve& t : faces[2].edges)
        t.reversed = 1;
    std::swap(faces[0], faces[5]);
    ModelerBody* body = Make(faces);
    ASSERT_NE(body, nullptr) << reason_;
    EXPECT_EQ(reason_, "");
    const Measure m = Measured(body);
    EXPECT_EQ(m.type, TopAbs_SOLID);
    EXPECT_EQ(m.faces, 6);
    EXPECT_NEAR(m.volume, 6.0, 1e-9);
    EXPECT_NEAR(m.area, 22.0, 1e-9);
    const double box[6] = {0, 0, 0, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m.box[i], box[i], 1e-6);
    m_->Release(body);

    // Without its top the box is a shell of five faces.
    faces.erase(faces.begin() + 1);
    body = Make(faces);
    ASSERT_NE(body, nullptr) << reason_;
    EXPECT_EQ(Measured(body).type, TopAbs_SHELL);
    EXPECT_EQ(Measured(body).faces, 5);
    EXPECT_NEAR(Measured(body).area, 20.0, 1e-9);
    m_->Release(body);
}

// Faces on closed surfaces: a cylinder's side bounded by two full circles (no seam given), a cone's
// side running up to its apex, a whole sphere without loops, and a hemisphere whose equator starts off
// the surface's seam.
TEST_F(ModelerFacesTest, FullTurnsAndPolesCloseIntoSolids) {
    const double r = 2, h = 5;
    auto disc = [&](double z, bool up) {
        ModelerFace f;
        f.surface = SurfaceRecord(new Geom_Plane(gp_Pnt(0, 0, z), gp::DZ()), -3, 3, -3, 3);
        f.edges = {Circle({0, 0, z}, gp::DZ(), r)};
        f.loopEnds = {1};
        f.reversed = up ? 0 : 1;
        return f;
    };
    struct Case {
        const char* name;
        std::vector<ModelerFace> faces;
        double volume, area;
    };
    ModelerFace side;
    side.surface = SurfaceRecord(new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DZ()), r), 0, 2 * kPi, -1, h + 1);
    side.edges = {Circle({0, 0, 0}, gp::DZ(), r), Circle({0, 0, h}, gp::DZ(), r, true)};
    side.loopEnds = {1, 2};
    const double half = std::atan2(r, h);
    ModelerFace cone;
    cone.surface = SurfaceRecord(new Geom_ConicalSurface(gp_Ax3(gp::Origin(), gp::DZ()), -half, r), 0, 2 * kPi, -1,
                                 h / std::cos(half));
    cone.edges = {Circle({0, 0, 0}, gp::DZ(), r)};
    cone.loopEnds = {1};
    const double R = 3;
    Handle(Geom_Surface) ball = new Geom_SphericalSurface(gp_Ax3(gp::Origin(), gp::DZ()), R);
    ModelerFace sphere;
    sphere.surface = SurfaceRecord(ball, 0, 2 * kPi, -kPi / 2, kPi / 2);
    ModelerFace dome = sphere;
    dome.edges = {Trim(new Geom_Circle(gp_Ax2(gp::Origin(), gp::DZ(), gp::DY()), R), 0, 2 * kPi)};
    dome.loopEnds = {1};
    ModelerFace floor;
    floor.surface = SurfaceRecord(new Geom_Plane(gp::Origin(), gp::DZ()), -4, 4, -4, 4);
    floor.edges = dome.edges;
    floor.loopEnds = {1};
    floor.reversed = 1;
    const Case cases[] = {
        {"cylinder", {side, disc(0, false), disc(h, true)}, kPi * r * r * h, 2 * kPi * r * h + 2 * kPi * r * r},
        {"cone", {cone, disc(0, false)}, kPi * r * r * h / 3, kPi * r * std::hypot(r, h) + kPi * r * r},
        {"sphere", {sphere}, 4 * kPi * R * R * R / 3, 4 * kPi * R * R},
        {"hemisphere", {dome, floor}, 2 * kPi * R * R * R / 3, 3 * kPi * R * R},
    };
    for (const Case& c : cases) {
        ModelerBody* body = Make(c.faces);
        ASSERT_NE(body, nullptr) << c.name << ": " << reason_;
        const Measure m = Measured(body);
        EXPECT_EQ(m.type, TopAbs_SOLID) << c.name;
        EXPECT_NEAR(m.volume, c.volume, 1e-4 * c.volume) << c.name;
        EXPECT_NEAR(m.area, c.area, 1e-4 * c.area) << c.name;
        m_->Release(body);
    }
}

// A face bounded in the surface's parameters: the dome's middle square, a shell of one face.
TEST_F(ModelerFacesTest, ParameterSpaceLoopsBoundTheFaceExactly) {
    ModelerFace f;
    f.surface = SurfaceRecord(new Geom_Plane(gp::Origin(), gp::DZ()), 0, 4, 0, 4);
    const double uv[4][2] = {{1, 1}, {3, 1}, {3, 2}, {1, 2}};
    for (int i = 0; i < 4; ++i) {
        ModelerTrimCurve t;
        const double* a = uv[i];
        const double* b = uv[(i + 1) % 4];
        t.pcurve.dimension = 2;
        t.pcurve.degree = 1;
        t.pcurve.points = {a[0], a[1], b[0], b[1]};
        t.pcurve.weights = {1, 1};
        t.pcurve.knots = {0, 0, 1, 1};
        // The curve in space is not read when the parameter-space curve is given, only its range.
        t.curve.start = 0;
        t.curve.end = 1;
        f.edges.push_back(t);
    }
    f.loopEnds = {4};
    ModelerBody* body = Make({f});
    ASSERT_NE(body, nullptr) << reason_;
    const Measure m = Measured(body);
    EXPECT_EQ(m.type, TopAbs_SHELL);
    EXPECT_NEAR(m.area, 2.0, 1e-9);
    const double box[6] = {1, 1, 0, 3, 2, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m.box[i], box[i], 1e-6);
    m_->Release(body);
}

TEST_F(ModelerFacesTest, RefusalsSayWhy) {
    EXPECT_EQ(m_->MakeBodyFromFaces(nullptr, 0, 1e-7), nullptr);
    EXPECT_EQ(Make({}), nullptr);
    EXPECT_EQ(reason_, "no faces");

    std::vector<ModelerFace> faces = BoxFaces(1, 1, 1);
    faces[3].surface.knotsU.pop_back();
    EXPECT_EQ(Make(faces), nullptr);
    EXPECT_EQ(reason_, "face 3: its surface is refused");

    faces = BoxFaces(1, 1, 1);
    faces[1].edges[2] = Segment({0, 0, 5}, {1, 0, 5}); // far from the face's plane
    EXPECT_EQ(Make(faces), nullptr);
    EXPECT_EQ(reason_, "face 1 edge 2 does not lie on the surface");

    faces = BoxFaces(1, 1, 1);
    faces[0].edges[1].curve.end = faces[0].edges[1].curve.start;
    EXPECT_EQ(Make(faces), nullptr);
    EXPECT_EQ(reason_, "face 0 edge 1 has an empty range");

    faces = BoxFaces(1, 1, 1);
    faces[4].edges[0].curve.knots[0] = std::nan("");
    EXPECT_EQ(Make(faces), nullptr);
    EXPECT_EQ(reason_, "face 4 edge 0: its curve is refused");

    faces = BoxFaces(1, 1, 1);
    faces[2].loopEnds = {2};
    EXPECT_EQ(Make(faces), nullptr);
    EXPECT_EQ(reason_, "face 2: edges outside its loops");
    faces[2].loopEnds = {4, 4};
    EXPECT_EQ(Make(faces), nullptr);
    EXPECT_EQ(reason_, "face 2: loop 1 has no edges");
}

} // namespace modeler_faces_test
