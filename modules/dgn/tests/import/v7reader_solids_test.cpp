// The own V7 reader's surfaces, solids and cones, on 3D designs written at test time: spheres,
// revolved bodies and lofts made in the drawing, headers expanded into their components, cones and
// lofted cones.
#include "import/v7fixture.h"

#include "model/solidgr.h"

#include <cmath>
#include <numbers>

namespace v7reader_solids_test {

using namespace v7fixture;

constexpr double kPi = std::numbers::pi;

// A component of a surface: one element with the complex bit.
using Component = std::function<void(CIsffOutStream&)>;

// The lambda holds its parameters by value, because it runs only when WriteSurface calls it, which
// may be long after ArcAt has returned. An arc starts at angle 0 and sweeps half a turn unless the
// test gives another sweep. A radius of 0 makes it degenerate, which several tests do on purpose.
Component ArcAt(int type, const CVertex& centre, double primary, double secondary, double sweep = kPi) {
    return [=](CIsffOutStream& out) {
        CIsffArc arc = Arc(type, centre, primary, secondary, 0, sweep);
        arc.SetComplex(1);
        arc.Write(out);
    };
}

// The type decides what the same kind of point list becomes: the tests pass 3 with two points, 4
// for an open line string and 6 for a shape.
Component ShapeOf(int type, const std::vector<CVertex>& points) {
    return [=](CIsffOutStream& out) {
        CIsffShape shape = Shape(type, points);
        shape.SetComplex(1);
        shape.Write(out);
    };
}

Component Spline() {
    return [](CIsffOutStream& out) {
        CIsffBSplineCurve curve;
        curve.SetOrder(3);
        curve.SetPoleCount(4);
        for (int p = 0; p < 4; ++p)
            curve.SetPole(p, CVertex(p, p % 2, 0));
        curve.SetComplex(1);
        curve.Write(out);
    };
}

// The header goes out first, when the length of the whole surface is not yet known. The parts
// follow, and the length field is then patched in place. The element count comes from the parts
// themselves, so the header agrees with what follows it.
void WriteSurface(CIsffOutStream& out, int type, int surfaceType, int boundaries, const std::vector<Component>& parts) {
    CIsffSurface3D surface(type);
    surface.SetSurfaceType(surfaceType);
    surface.SetBoundaryCount(boundaries);
    surface.SetElementCount(static_cast<int>(parts.size()));
    Look(surface, 2, 5);
    surface.Write(out);
    for (const Component& part : parts)
        part(out);
    // The length can be worked out only now, after the last part: the bytes from the recorded
    // position of the field to the end of the output, halved because the field counts 16-bit
    // words.
    out.FinishElement();
    out.PatchWord(surface.m_totalLength.m_position,
                  static_cast<unsigned short>((out.GetPosition() - surface.m_totalLength.m_position) / 2));
}

class V7SolidTest : public V7ReaderTest {
protected:
    // Each call starts from a fresh drawing, so a test can import several designs in a row and
    // count the graphics of the last one alone. The result is that of Import, and the tests expect
    // 1 even where the surface makes no body.
    int ImportSolid(const std::function<void(CIsffOutStream&)>& body) {
        Fresh();
        return Import(Design3D().Make(body));
    }
    // The model-space graphics of a regen class.
    std::vector<GraphicStruct*> OfClass(const char* name) const {
        std::vector<GraphicStruct*> out;
        const LONG id = RegenMethodFromName(app_, name);
        for (GraphicStruct* g : Graphics(false))
            if (GraphicRecRegenID(g) == id) out.push_back(g);
        return out;
    }
    template <class T>
    T Property(GraphicStruct* g, LONG offset, VARTYPE type) const {
        // The value starts at zero, so a property that is not written reads as 0. T has to fit the
        // type passed beside it, as the compiler cannot check the pair: double goes with VT_R8,
        // and the flags are read into an int with VT_BOOL.
        T value{};
        const LONG id = GraphicRecRegenID(g);
        // Offsets count from the first property id of the class itself, which is looked up on each
        // call. Offset 3 is thus the angle of a revolved body but the solid flag of a loft.
        RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, type, &value, 0, 0);
        return value;
    }
};

// ---- surfaces of revolution ---------------------------------------------------------------------

TEST_F(V7SolidTest, ArcsWithADegenerateOneMakeOneSphere) {
    ASSERT_EQ(ImportSolid([](CIsffOutStream& out) {
        // The first arc has no radius and must not supply the centre. The sphere takes the next
        // one, with centre (1, 2, 3) and radius 2, so its second vertex is expected at (1 + 2, 2,
        // 3) = (3, 2, 3). The smaller arc about (1, 2, 4) leaves no trace.
        WriteSurface(out, 18, 8, 0,
                     {ArcAt(16, CVertex(0, 0, 7), 0, 0), ArcAt(16, CVertex(1, 2, 3), 2, 2), ArcAt(16, CVertex(1, 2, 4), 1, 1)});
    }), 1);
    const auto spheres = OfClass("KVW40SPHERE");
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(Graphics(false).size(), 1u);
    ExpectNear(CVertex(GraphicVertexAt(spheres[0], 0)), CVertex(1, 2, 3));
    ExpectNear(CVertex(GraphicVertexAt(spheres[0], 1)), CVertex(3, 2, 3));
    EXPECT_EQ(Layer(spheres[0]), "Level 2");

    // Only degenerate arcs: no centre for a sphere; the header is expanded (and its arcs make nothing).
    ASSERT_EQ(ImportSolid([](CIsffOutStream& out) {
        WriteSurface(out, 18, 8, 0, {ArcAt(16, CVertex(), 0, 1), ArcAt(16, CVertex(0, 0, 1), 1, 0)});
    }), 1);
    EXPECT_TRUE(Graphics(false).empty());
}

TEST_F(V7SolidTest, RevolvedBodiesTakeTheirAxisAndAngleFromTheRuleArcs) {
    struct Case {
        const char* name;
        int type, surfaceType;
        Component rule;
        double degrees;
        int solid;
    };
    // The angle is expected in degrees, so a rule sweep of kPi / 2 reads 90. The ellipse gives 360
    // although ArcAt passes its default sweep of kPi. Either the element type 19 or the surface
    // type 1 is enough for a solid; type 18 with surface type 8 stays hollow.
    const Case cases[] = {
        {"ellipse rules turn a whole revolution", 18, 8, ArcAt(15, CVertex(), 1, 1), 360, 0},
        {"arc rules turn by their sweep", 18, 8, ArcAt(16, CVertex(), 1, 1, kPi / 2), 90, 0},
        {"a solid", 19, 8, ArcAt(16, CVertex(), 1, 1, kPi / 2), 90, 1},
        {"surface type 1 is solid", 18, 1, ArcAt(16, CVertex(), 1, 1, kPi / 2), 90, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ImportSolid([&](CIsffOutStream& out) {
            // The profile and the other end's profile, a degenerate arc (passed over), the rule arcs
            // about the axis from (0, 0, 0) to (0, 0, 1).
            WriteSurface(out, c.type, c.surfaceType, 0,
                         {ShapeOf(4, {CVertex(1, 0, 0), CVertex(1, 0, 1)}), ShapeOf(4, {CVertex(2, 0, 0), CVertex(2, 0, 1)}),
                          ArcAt(16, CVertex(5, 5, 5), 0, 1), c.rule, ArcAt(15, CVertex(), 2, 2),
                          ArcAt(15, CVertex(0, 0, 1), 1, 1)});
        }), 1);
        const auto spins = OfClass("KVW40SPIN");
        ASSERT_EQ(spins.size(), 1u);
        EXPECT_EQ(Graphics(false).size(), 1u); // the components make nothing of their own
        // The two vertices are the ends of the axis, taken from the centres of the rule arcs. The
        // degenerate arc is centred on (5, 5, 5), so the axis would visibly move if that arc were
        // counted as a rule.
        ASSERT_EQ(GraphicVertexCount(spins[0]), 2);
        ExpectNear(CVertex(GraphicVertexAt(spins[0], 0)), CVertex());
        ExpectNear(CVertex(GraphicVertexAt(spins[0], 1)), CVertex(0, 0, 1));
        EXPECT_NEAR(Property<double>(spins[0], 3, VT_R8), c.degrees, 1e-6);
        EXPECT_EQ(GraphicGetSolid(spins[0]), c.solid);
        EXPECT_EQ(Layer(spins[0]), "Level 2");
        // The last point tells the two profiles apart: (1, 0, 1) belongs to the first, while the
        // second ends at (2, 0, 1).
        const auto profile = Children(spins[0]);
        ASSERT_FALSE(profile.empty());
        ExpectNear(Points(profile[0]).back(), CVertex(1, 0, 1));
    }
}

// In each case the expected number of graphics equals the number of parts: when no body can be
// made, every component is converted on its own and none is lost.
TEST_F(V7SolidTest, WhatMakesNoBodyIsExpanded) {
    struct Case {
        const char* name;
        int surfaceType, boundaries;
        std::vector<Component> parts;
        size_t graphics;
    };
    const Case cases[] = {
        {"surface type 3", 3, 0, {ShapeOf(4, {CVertex(), CVertex(1, 0)}), ShapeOf(6, {CVertex(), CVertex(1, 0), CVertex(1, 1)})}, 2},
        {"a projection with one usable profile", 0, 0, {ShapeOf(6, {CVertex(), CVertex(1, 0), CVertex(1, 1)}), Spline()}, 2},
        {"a repeated profile", 8, 0,
         {ShapeOf(4, {CVertex(1, 0), CVertex(1, 1)}), ArcAt(16, CVertex(), 1, 1), ShapeOf(4, {CVertex(2, 0), CVertex(2, 1)})}, 3},
        {"rules without a second centre", 8, 0,
         {ShapeOf(4, {CVertex(1, 0), CVertex(1, 1)}), ShapeOf(4, {CVertex(2, 0), CVertex(2, 1)}), ArcAt(16, CVertex(), 1, 1),
          ArcAt(16, CVertex(), 2, 2)}, 4},
        {"a boundary count without a B-spline first", 8, 1,
         {ShapeOf(4, {CVertex(1, 0), CVertex(1, 1)}), ArcAt(16, CVertex(), 1, 1), ArcAt(16, CVertex(0, 0, 1), 1, 1)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ImportSolid([&](CIsffOutStream& out) { WriteSurface(out, 18, c.surfaceType, c.boundaries, c.parts); }), 1);
        EXPECT_TRUE(OfClass("KVW40SPIN").empty());
        EXPECT_TRUE(OfClass("KVW40LOFT").empty());
        EXPECT_EQ(Graphics(false).size(), c.graphics);
    }
}

TEST_F(V7SolidTest, ABSplineProfileWithOneBoundaryRevolves) {
    ASSERT_EQ(ImportSolid([](CIsffOutStream& out) {
        // The boundary count of 1 is accepted here because the first part is a B-spline; the same
        // count with a line string in front makes no body in the test above. The axis again joins
        // the centres of the two ellipses, from z = -1 to z = 2.
        WriteSurface(out, 19, 8, 1,
                     {Spline(), Spline(), ShapeOf(4, {CVertex(), CVertex(1, 0)}), ShapeOf(4, {CVertex(), CVertex(1, 0)}),
                      ArcAt(15, CVertex(0, 0, -1), 1, 1), ArcAt(15, CVertex(0, 0, 2), 1, 1)});
    }), 1);
    const auto spins = OfClass("KVW40SPIN");
    ASSERT_EQ(spins.size(), 1u);
    ExpectNear(CVertex(GraphicVertexAt(spins[0], 0)), CVertex(0, 0, -1));
    ExpectNear(CVertex(GraphicVertexAt(spins[0], 1)), CVertex(0, 0, 2));
    EXPECT_EQ(GraphicGetSolid(spins[0]), 1);
}

// ---- surfaces of projection ---------------------------------------------------------------------

TEST_F(V7SolidTest, ProjectionsLoftBetweenTheirFirstTwoProfiles) {
    for (int type : {18, 19}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(ImportSolid([&](CIsffOutStream& out) {
            WriteSurface(out, type, 0, 0,
                         {Spline(), ShapeOf(6, {CVertex(), CVertex(1, 0), CVertex(1, 1), CVertex()}),
                          ArcAt(15, CVertex(0.5, 0.5, 2), 1, 1), ShapeOf(3, {CVertex(), CVertex(0.5, 0.5, 2)}),
                          ShapeOf(3, {CVertex(1, 0), CVertex(0.5, 0.5, 2)})});
        }), 1);
        const auto lofts = OfClass("KVW40LOFT");
        ASSERT_EQ(lofts.size(), 1u);
        EXPECT_EQ(Graphics(false).size(), 1u);
        // The flag is compared with zero rather than with 1, since a true VT_BOOL is stored as -1.
        EXPECT_EQ(Property<int>(lofts[0], 3, VT_BOOL) != 0, type == 19);
        const auto profiles = Children(lofts[0]);
        ASSERT_EQ(profiles.size(), 2u);
        // The spline in front is no usable profile, so the loft runs from the shape to the
        // ellipse. Had the spline been counted, the second profile would be the shape and not an
        // arc.
        EXPECT_EQ(GraphicRecKind(profiles[1]), GRAPHIC_KIND_ARC);
        EXPECT_EQ(Layer(lofts[0]), "Level 2");
    }
}

TEST_F(V7SolidTest, ABodyTheHostCannotMakeLeavesItsComponents) {
    // Without the revolved-body class the body fails before it exists: nothing is marked, and the
    // components come one by one.
    Fresh();
    // The class has to go after Fresh and before the import, so this test calls Import itself;
    // ImportSolid would call Fresh again in between. If the removal failed, a body would be made
    // and the test would show nothing.
    ASSERT_TRUE(HostRemoveRegenClass("KVW40SPIN"));
    ASSERT_EQ(Import(Design3D().Make([](CIsffOutStream& out) {
        WriteSurface(out, 19, 8, 0,
                     {ShapeOf(4, {CVertex(1, 0, 0), CVertex(1, 0, 1)}), ShapeOf(4, {CVertex(2, 0, 0), CVertex(2, 0, 1)}),
                      ArcAt(15, CVertex(), 1, 1), ArcAt(15, CVertex(0, 0, 1), 1, 1)});
    })), 1);
    EXPECT_EQ(Graphics(false).size(), 4u);
}

// ---- cones --------------------------------------------------------------------------------------

CIsffCone3D Cone(const CVertex& c1, double r1, const CVertex& c2, double r2) {
    CIsffCone3D cone;
    cone.SetCenter1(c1);
    cone.SetRadius1(r1);
    cone.SetCenter2(c2);
    cone.SetRadius2(r2);
    CHMatrix identity(1);
    cone.SetRotation(identity);
    Look(cone, 4, 1);
    return cone;
}

TEST_F(V7SolidTest, ConesAndLoftedCones) {
    ASSERT_EQ(ImportSolid([](CIsffOutStream& out) {
        // Four cones are written but only two graphics are expected. Neither a cone without height
        // nor one without any radius has a surface, and both are passed over without failing the
        // import.
        Cone(CVertex(1, 1, 1), 1, CVertex(1, 1, 1), 2).Write(out); // equal centres
        Cone(CVertex(), 0, CVertex(0, 0, 1), 0).Write(out);       // two zero radii
        Cone(CVertex(), 1, CVertex(0, 0, 3), 0.5).Write(out);
        Cone(CVertex(0, 0, 5), 0, CVertex(0, 0, 6), 2).Write(out);
    }), 1);
    const auto graphics = Graphics(false);
    ASSERT_EQ(graphics.size(), 2u);
    const auto cones = OfClass("KVW40SPIN");
    ASSERT_EQ(cones.size(), 1u);
    // The second vertex of the axis is the second centre, (0, 0, 3), which also shows that this is
    // the third cone and not one of the others.
    ExpectNear(CVertex(GraphicVertexAt(cones[0], 1)), CVertex(0, 0, 3));
    EXPECT_EQ(Layer(cones[0]), "Level 4");

    // One zero radius: a surface lofted from the circle at the other end to the point.
    const auto lofts = OfClass("KVW40LOFT");
    ASSERT_EQ(lofts.size(), 1u);
    EXPECT_EQ(Property<int>(lofts[0], 3, VT_BOOL), 0);
    EXPECT_EQ(Layer(lofts[0]), "Level 4");
    const auto parts = Children(lofts[0]);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(GraphicRecKind(parts[0]), GRAPHIC_KIND_ARC);
    // The circle is the first part although it lies at the second centre: the end with a radius
    // leads and the point follows, whichever end of the cone has the zero radius.
    const ArcRecord circle = ArcOf(parts[0]);
    EXPECT_NEAR(circle.r1, 2, 1e-9);
    EXPECT_NEAR(circle.r2, 2, 1e-9);
    EXPECT_EQ(Layer(parts[0]), "Level 4");
    // The centre in the arc record is in the arc's own frame, so it has to go through the
    // graphic's matrix before it can be compared with the drawing position (0, 0, 6).
    CVertex centre(circle.cx, circle.cy, circle.cz);
    centre.Transform(GraphicGetMatrix(parts[0]));
    ExpectNear(centre, CVertex(0, 0, 6));
    ExpectNear(Points(parts[1]).front(), CVertex(0, 0, 5));
}

} // namespace v7reader_solids_test
