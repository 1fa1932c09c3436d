// The 3D modeller: surfaces, edges, loops and faces built from B-spline records and read back, arcs as
// exact rational curves, moves and groups of bodies, the solid graphic's body and tessellation, bad
// input refused and every object given back.
#include "modeler_fixture.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>

#include <cmath>
#include <numbers>

namespace {

// A point of a flat rational B-spline record (de Boor on homogeneous coordinates).
std::vector<double> Evaluate(const ModelerBSplineCurve& c, double t) {
    const int d = c.degree, n = c.Count(), dim = c.dimension;
    const std::vector<double>& U = c.knots;
    // Finds the knot span that holds t, with k kept between d and n - 1. The upper limit puts the
    // end of the range into the last span: with knots 0, 0, 1, 1 and degree 1, t = 1 stays at k =
    // 1 instead of running off the knots.
    int k = d;
    while (k < n - 1 && t >= U[static_cast<size_t>(k + 1)])
        ++k;
    std::vector<std::vector<double>> P(static_cast<size_t>(d + 1),
                                       std::vector<double>(static_cast<size_t>(dim + 1)));
    // Loads the d + 1 control points that act on this span, multiplied by their weights, with the
    // weight itself as an extra coordinate. The weights are read whatever `rational` says, so a
    // record needs one per control point even when it is not rational.
    for (int j = 0; j <= d; ++j) {
        const int i = k - d + j;
        const double w = c.weights[static_cast<size_t>(i)];
        for (int a = 0; a < dim; ++a)
            P[static_cast<size_t>(j)][static_cast<size_t>(a)] =
                c.points[static_cast<size_t>(i * dim + a)] * w;
        P[static_cast<size_t>(j)][static_cast<size_t>(dim)] = w;
    }
    // Works in place. j runs downwards so that P[j - 1] still holds the previous round's value
    // when P[j] is replaced; the result ends up in P[d].
    for (int r = 1; r <= d; ++r)
        for (int j = d; j >= r; --j) {
            const int i = k - d + j;
            const double den = U[static_cast<size_t>(i + d - r + 1)] - U[static_cast<size_t>(i)];
            // Equal knots make the denominator 0; alpha 0 then avoids a division by zero.
            const double alpha = den > 0 ? (t - U[static_cast<size_t>(i)]) / den : 0.0;
            for (int a = 0; a <= dim; ++a)
                P[static_cast<size_t>(j)][static_cast<size_t>(a)] =
                    (1 - alpha) * P[static_cast<size_t>(j - 1)][static_cast<size_t>(a)] +
                    alpha * P[static_cast<size_t>(j)][static_cast<size_t>(a)];
        }
    std::vector<double> out(static_cast<size_t>(dim));
    // Dividing by the blended weight returns to plain coordinates. For points (0.1, 0.2), (0.9,
    // 0.5), (0.2, 0.8) with weights 1, 0.7, 1, the middle of the range has weight 0.25 + 0.35 +
    // 0.25 = 0.85 and gives (0.39 / 0.85, 0.425 / 0.85), about (0.459, 0.5).
    for (int a = 0; a < dim; ++a)
        out[static_cast<size_t>(a)] = P[static_cast<size_t>(d)][static_cast<size_t>(a)] /
                                      P[static_cast<size_t>(d)][static_cast<size_t>(dim)];
    return out;
}

// A straight parameter-space curve from (u0, v0) to (u1, v1) over [0, 1].
ModelerBSplineCurve Line2d(double u0, double v0, double u1, double v1) {
    // With degree 1 and these knots the parameter is the fraction of the way along: t = 0.25 lies
    // a quarter of the way from the first point to the second.
    ModelerBSplineCurve c;
    c.dimension = 2;
    c.degree = 1;
    c.points = {u0, v0, u1, v1};
    c.weights = {1, 1};
    c.knots = {0, 0, 1, 1};
    return c;
}

// The helpers build on one another: Dome gives a surface, Polygon a loop of edges on it, and Patch
// joins them into a face body. Polygon and Patch release their parts once the result is made, so
// the caller has just that result to release or hand to a graphic.
class ModelerTest : public ModelerFixture {
protected:
    // A dome over the unit square: 3 x 3 control points of degree 2, the middle one raised.
    ModelerSurface* Dome(int rational = 0, double middleWeight = 1.0) {
        std::vector<VertexStruct*> points;
        std::vector<double> weights;
        for (int i = 0; i < 3; ++i) // u slowest
            for (int j = 0; j < 3; ++j) {
                // Evenly spaced control points with equal weights make x = u and y = v, so a
                // parameter rectangle lies over the same rectangle in space. The raised point
                // lifts the centre to 0.5 * 0.5 * 0.8 = 0.2. A middle weight other than 1 in a
                // rational dome breaks x = u.
                points.push_back(VertexNewEx(0.5 * i, 0.5 * j, i == 1 && j == 1 ? 0.8 : 0.0));
                weights.push_back(i == 1 && j == 1 ? middleWeight : 1.0);
            }
        // Three control points of degree 2 need 3 + 2 + 1 = 6 knots per direction; the tripled
        // ends make the surface reach its corner points.
        const double knots[] = {0, 0, 0, 1, 1, 1};
        ModelerSurface* s = m_->MakeBSplineSurface(2, 2, rational, 3, 3, points.data(), weights.data(), knots,
                                                   6, knots, 6, 0.01);
        // The points are disposed as soon as the surface is made, so the surface must not depend
        // on them afterwards.
        for (VertexStruct* v : points)
            VertexDispose(&v);
        return s;
    }
    // A loop of straight edges through the parameter points, closed back to the first.
    ModelerLoop* Polygon(ModelerSurface* s, const std::vector<std::pair<double, double>>& uv) {
        std::vector<ModelerEdge*> edges;
        for (size_t i = 0; i < uv.size(); ++i) {
            const auto& a = uv[i];
            // The modulo closes the loop: four points give the edges 0-1, 1-2, 2-3 and 3-0.
            const auto& b = uv[(i + 1) % uv.size()];
            edges.push_back(m_->MakeEdgeOnSurface(s, Line2d(a.first, a.second, b.first, b.second)));
            // An ASSERT cannot stand in a function that returns a value, so a failed edge is
            // reported here and the building goes on.
            EXPECT_NE(edges.back(), nullptr);
        }
        ModelerLoop* loop = m_->MakeLoop(edges.data(), static_cast<int>(edges.size()));
        for (ModelerEdge* e : edges)
            m_->Release(e);
        return loop;
    }
    // The dome inside (0.1, 0.1)-(0.9, 0.9), with a square hole (0.4, 0.4)-(0.6, 0.6) when asked.
    ModelerBody* Patch(bool hole, bool clockwise = false) {
        ModelerSurface* s = Dome();
        std::vector<std::pair<double, double>> outer = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
        // Reverses the outer loop alone; the hole always runs counter-clockwise. The tests thus
        // cover a hole that runs the same way as the outer loop and one that runs against it.
        if (clockwise) std::reverse(outer.begin(), outer.end());
        ModelerLoop* o = Polygon(s, outer);
        ModelerLoop* h = hole ? Polygon(s, {{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}}) : nullptr;
        ModelerBody* body = m_->MakeFaceBody(s, o, &h, hole ? 1 : 0);
        m_->Release(o);
        // Without a hole h is null, and Release is still called with it.
        m_->Release(h);
        m_->Release(s);
        return body;
    }
};

TEST_F(ModelerTest, OneModellerPerApplicationUnlessWithdrawn) {
    EXPECT_EQ(AppGet3DModeler(app_), m_);
    HostSet3DModelerAvailable(false);
    EXPECT_EQ(AppGet3DModeler(app_), nullptr);
    // The switch takes no application, so it outlasts this test's objects and has to be turned
    // back on before the test ends.
    HostSet3DModelerAvailable(true);
    // Asked after the modeller is available again, so the null answer comes from the null
    // application and not from the withdrawal.
    EXPECT_EQ(AppGet3DModeler(nullptr), nullptr);
}

TEST_F(ModelerTest, ATrimmedPatchTessellatesToTheKernelsArea) {
    for (bool hole : {false, true})
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE(testing::Message() << "hole " << hole << " clockwise " << clockwise);
            ModelerBody* body = Patch(hole, clockwise);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(m_->GetFaceCount(body), 1);
            EXPECT_EQ(m_->GetFaceSurfaceKind(body, 0), MODELER_SURFACE_SPLINE);
            const double expected = KernelArea(body);
            // Seen from above, the square is 0.8 * 0.8 = 0.64 and the hole takes 0.2 * 0.2 = 0.04
            // off it. The dome's slopes add to that, so a result below the bound means the wrong
            // region was kept.
            EXPECT_GT(expected, hole ? 0.6 : 0.64); // above the flat square's area
            GraphicStruct* mesh = m_->Tessellate(body);
            ASSERT_NE(mesh, nullptr);
            // Flat facets only approximate the curved patch, hence a tolerance of 1 %.
            EXPECT_NEAR(MeshArea(mesh), expected, 0.01 * expected);
            GraphicDispose(&mesh);
            m_->Release(body);
        }
}

// The tessellation shows a body's edges: a triangle's side is visible exactly where it lies on an edge
// of the body (both its ends on it and its middle no further from a round edge than a side of its
// polygon strays), and a closed face's seam is no edge.
TEST_F(ModelerTest, ATessellationShowsOnlyTheBodysEdges) {
    // Whether a point lies within `slack` of an edge.
    using OnEdge = bool (*)(double x, double y, double z, double slack);
    struct Case {
        const char* name;
        TopoDS_Shape shape;
        OnEdge onEdge;
    } cases[] = {
        {"box", BRepPrimAPI_MakeBox(10, 20, 30).Shape(),
         [](double x, double y, double z, double) {
             auto end = [](double v, double e) { return std::fabs(v) < 1e-6 || std::fabs(v - e) < 1e-6; };
             // A point inside a face has one coordinate at an end, a point on an edge two and a
             // corner three. (0, 20, 7) is on an edge and (0, 5, 7) is not. Straight edges need no
             // slack.
             return int(end(x, 10)) + int(end(y, 20)) + int(end(z, 30)) >= 2;
         }},
        // Its side's seam runs along x = 5, y = 0: no visible side lies there; the rims are its edges.
        {"cylinder", BRepPrimAPI_MakeCylinder(5, 8).Shape(),
         [](double x, double y, double z, double slack) {
             const bool rim = std::fabs(z) < 1e-6 || std::fabs(z - 8) < 1e-6;
             // The slack is a share of the radius. The middle of a polygon side strays by about
             // 0.006 from radius 5 and passes the limit of 0.015; a chord across two sides strays
             // by about 0.024 and fails.
             return rim && std::fabs(std::hypot(x, y) - 5) < 5 * slack;
         }},
        {"box with a hole",
         BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(40, 40, 40).Shape(),
                         BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 20, -10), gp_Dir(0, 0, 1)), 10, 60).Shape())
             .Shape(),
         [](double x, double y, double z, double slack) {
             auto end = [](double v, double e) { return std::fabs(v) < 1e-6 || std::fabs(v - e) < 1e-6; };
             // The cutting cylinder runs from z = -10 to z = 50, past the box at both ends, so the
             // hole goes right through and leaves a rim at z = 0 and another at z = 40.
             const bool rim = end(z, 40) && std::fabs(std::hypot(x - 20, y - 20) - 10) < 10 * slack;
             return rim || int(end(x, 40)) + int(end(y, 40)) + int(end(z, 40)) >= 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* body = new ModelerBody;
        // These bodies take their shape straight from the kernel, without the modeller's own
        // builders, and are still given back through Release.
        body->shape = c.shape;
        GraphicStruct* mesh = m_->Tessellate(body);
        ASSERT_NE(mesh, nullptr);
        int visible = 0, hidden = 0, wrong = 0;
        HostPosition pos = 0;
        for (FacetStruct* f = SurfaceFacetFirst(mesh, &pos); f; f = SurfaceFacetNext(mesh, &pos))
            for (int k = 0; k < 3; ++k) {
                // Side k runs from corner k to corner k + 1, wrapping after the third. The
                // visibility flag below is asked for the same k, so the two have to stay paired.
                const VertexStruct* a = GraphicVertexAt(mesh, FacetGetIndexVertex(f, k));
                const VertexStruct* b = GraphicVertexAt(mesh, FacetGetIndexVertex(f, (k + 1) % 3));
                const double ax = VertexGetX(a), ay = VertexGetY(a), az = VertexGetZ(a);
                const double bx = VertexGetX(b), by = VertexGetY(b), bz = VertexGetZ(b);
                // A side of a round edge's polygon (64 sides to the circle) strays from it by 0.12 % of
                // the radius at its middle, a chord across two of them by 0.48 %.
                const bool edge = c.onEdge(ax, ay, az, 1e-4) && c.onEdge(bx, by, bz, 1e-4) &&
                                  c.onEdge((ax + bx) / 2, (ay + by) / 2, (az + bz) / 2, 0.003);
                // The middle point matters above: the diagonal of a box face has both ends on
                // edges, but its middle, such as (5, 10, 0), has one coordinate at an end, so the
                // side must be hidden.
                const bool shown = FacetEdgeGetIsVisible(f, k) != 0;
                (shown ? visible : hidden) += 1;
                // `wrong` goes up on a mismatch alone, because && stops at a match. It counts past
                // three, but just the first three are printed.
                if (shown != edge && ++wrong <= 3)
                    ADD_FAILURE() << (shown ? "shown" : "hidden") << " side (" << ax << " " << ay << " " << az << ") - ("
                                  << bx << " " << by << " " << bz << ")";
            }
        EXPECT_EQ(wrong, 0);
        // An empty mesh would have no wrong sides either, so both kinds must turn up.
        EXPECT_GT(visible, 0);
        EXPECT_GT(hidden, 0);
        GraphicDispose(&mesh);
        m_->Release(body);
    }
}

TEST_F(ModelerTest, AnEdgeLiesOnItsSurface) {
    // The heavy middle point pulls the surface away from x = u: at u = 0.25, v = 0.5 the x is
    // 0.4375 / 1.375, about 0.318. An edge that took the parameters for positions would miss the
    // surface.
    ModelerSurface* s = Dome(1, 3.0);
    ASSERT_NE(s, nullptr);
    // A quadratic arc through the parameter square.
    ModelerBSplineCurve c;
    c.dimension = 2;
    c.degree = 2;
    c.rational = 1;
    c.points = {0.1, 0.2, 0.9, 0.5, 0.2, 0.8};
    c.weights = {1, 0.7, 1};
    // The range ends at 2 rather than 1, so the checks on `first` and `last` show that the edge
    // keeps the curve's own range.
    c.knots = {0, 0, 0, 2, 2, 2};
    ModelerEdge* e = m_->MakeEdgeOnSurface(s, c);
    ASSERT_NE(e, nullptr);
    double first = 0, last = 0;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(e->edge, first, last);
    ASSERT_FALSE(curve.IsNull());
    EXPECT_DOUBLE_EQ(first, 0.0);
    EXPECT_DOUBLE_EQ(last, 2.0);
    // Both curves are read at the same t. The space curve must therefore match the parameter curve
    // point for point, not merely follow the same path.
    for (int i = 0; i <= 20; ++i) {
        const double t = first + (last - first) * i / 20;
        const std::vector<double> uv = Evaluate(c, t);
        const gp_Pnt on = s->surface->Value(uv[0], uv[1]);
        EXPECT_LT(curve->Value(t).Distance(on), 1e-5) << t;
    }
    m_->Release(e);
    m_->Release(s);
}

TEST_F(ModelerTest, FacesReadBackAsTheyWereMade) {
    ModelerBody* body = Patch(true);
    ASSERT_NE(body, nullptr);
    ModelerSurface* s = m_->GetFaceSurface(body, 0);
    ASSERT_NE(s, nullptr);
    ModelerBSplineSurface b;
    ASSERT_TRUE(m_->GetBSplineSurface(s, b));
    EXPECT_EQ(b.degreeU, 2);
    EXPECT_EQ(b.degreeV, 2);
    EXPECT_EQ(b.countU, 3);
    EXPECT_EQ(b.countV, 3);
    EXPECT_EQ(b.rational, 0);
    EXPECT_EQ(b.knotsU, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    // Control point (i, j) = (1, 2) lies at u fastest: (0.5, 1, 0).
    EXPECT_DOUBLE_EQ(b.points[3 * (2 * 3 + 1)], 0.5);
    // The points went in with u slowest and come back with u fastest. Index 2 * 3 + 1 = 7 tells
    // the two apart: in the old order it would be (1, 0.5) instead of (0.5, 1).
    EXPECT_DOUBLE_EQ(b.points[3 * (2 * 3 + 1) + 1], 1.0);
    // The raised middle point (1, 1) has index 4, and its z is the value at 3 * 4 + 2 = 14.
    EXPECT_DOUBLE_EQ(b.points[3 * (1 * 3 + 1) + 2], 0.8);
    EXPECT_DOUBLE_EQ(b.s1, 1.0);
    ASSERT_EQ(m_->GetLoopCount(s), 2);
    for (int i = 0; i < 2; ++i) {
        int hole = -1;
        ModelerLoop* loop = m_->GetLoop(s, i, &hole);
        ASSERT_NE(loop, nullptr);
        // Loop 0 is the outer one and loop 1 the hole, so the hole flag equals the index here.
        EXPECT_EQ(hole, i);
        ASSERT_EQ(m_->GetCoedgeCount(loop), 4);
        // The coedges follow each other around the loop, each a straight line in the parameters.
        std::vector<double> previousEnd;
        for (int k = 0; k < 4; ++k) {
            ModelerBSplineCurve c;
            ASSERT_TRUE(m_->GetCoedgeCurve(loop, k, c));
            EXPECT_EQ(c.dimension, 2);
            EXPECT_EQ(c.degree, 1);
            // Going from `start` to `end` must follow the direction of the loop, otherwise the
            // joins checked below would not meet.
            const std::vector<double> a = Evaluate(c, c.start), z = Evaluate(c, c.end);
            // The outer square's sides are 0.9 - 0.1 = 0.8 long, the hole's 0.6 - 0.4 = 0.2.
            const double extent = i == 0 ? 0.8 : 0.2;
            EXPECT_NEAR(std::hypot(z[0] - a[0], z[1] - a[1]), extent, 1e-9);
            // The first coedge has no predecessor, so the comparison starts with the second.
            if (!previousEnd.empty()) {
                EXPECT_NEAR(a[0], previousEnd[0], 1e-9);
                EXPECT_NEAR(a[1], previousEnd[1], 1e-9);
            }
            previousEnd = z;
        }
        // Four coedges have indices 0 to 3, so 4 is refused. The record passed in is a throwaway.
        EXPECT_FALSE(m_->GetCoedgeCurve(loop, 4, *std::make_unique<ModelerBSplineCurve>()));
        m_->Release(loop);
    }
    // An index equal to the loop count gives null. The hole flag may be left out, as the null
    // argument shows.
    EXPECT_EQ(m_->GetLoop(s, 2, nullptr), nullptr);
    m_->Release(s);
    m_->Release(body);
}

TEST_F(ModelerTest, AnalyticFacesConvertWithTheirLoops) {
    // A quarter of a cylinder of radius 2 and height 3.
    BRepBuilderAPI_MakeFace make(gp_Cylinder(gp_Ax3(gp::XOY()), 2.0), 0.0, std::numbers::pi / 2, 0.0, 3.0);
    ASSERT_TRUE(make.IsDone());
    auto* body = new ModelerBody;
    body->shape = make.Face();
    // A cylinder is reported under the cone kind, so callers cannot tell the two apart by this
    // value.
    EXPECT_EQ(m_->GetFaceSurfaceKind(body, 0), MODELER_SURFACE_CONE);
    ModelerSurface* own = m_->GetFaceSurface(body, 0);
    ModelerBSplineSurface b;
    ASSERT_TRUE(m_->GetBSplineSurface(own, b)); // converted over the face's bounds
    // A circular arc has no exact polynomial spline, so an exact conversion needs weights.
    EXPECT_TRUE(b.rational);
    m_->Release(own);

    // GetFaceSurface above handed out the face's own surface, and the spline was made when it was
    // read. Here the surface is converted first, and its loops must come in the converted
    // surface's parameters.
    ModelerSurface* s = m_->ConvertFaceSurface(body, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(m_->GetBSplineSurface(s, b));
    ModelerLoop* loop = m_->GetLoop(s, 0, nullptr);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(m_->GetCoedgeCount(loop), 4);
    for (int k = 0; k < 4; ++k) {
        ModelerBSplineCurve c;
        ASSERT_TRUE(m_->GetCoedgeCurve(loop, k, c));
        for (int i = 0; i <= 10; ++i) {
            const std::vector<double> uv = Evaluate(c, c.start + (c.end - c.start) * i / 10);
            // Curve and surface have to share one parameter space for this point to be meaningful.
            // The radius shows that the conversion is exact, the height that the loop stays on the
            // patch.
            const gp_Pnt p = s->surface->Value(uv[0], uv[1]);
            EXPECT_NEAR(std::hypot(p.X(), p.Y()), 2.0, 1e-6); // on the cylinder
            EXPECT_GE(p.Z(), -1e-9);
            EXPECT_LE(p.Z(), 3.0 + 1e-9);
        }
    }
    m_->Release(loop);
    m_->Release(s);
    m_->Release(body);
}

TEST_F(ModelerTest, AnArcsSplineLiesOnTheArc) {
    struct Case {
        double r1, r2, start, end, rotation;
    } cases[] = {
        {2, 2, 0.3, 2.5, 0},       // circular arc
        {3, 1, -0.5, 4.0, 0.7},    // elliptical arc, the primary axis the major one
        {1, 3, 1.0, 1.0 + 6, 0.2}, // the secondary axis the major one
        {2, 2, 0, 0, 0},           // a whole circle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r1 << " " << c.r2 << " " << c.start);
        GraphicStruct* arc = NewGraphic(GRAPHIC_KIND_ARC);
        // The centre is (5, -1) at height 2, which explains the - 5 and + 1 in the formulas below.
        ASSERT_TRUE(ArcSetXYRRSERot(arc, 5, -1, 2, c.r1, c.r2, c.start, c.end, c.rotation));
        ArcRecord r{};
        // The arc is read back because the angles, the closed flag and the start point checked
        // below are the arc's own, not the numbers of the case.
        ASSERT_TRUE(ArcGetCRRSERotF(arc, nullptr, &r));
        ModelerBody* body = m_->BodyFromArc(arc);
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(m_->GetWireCount(body), 1);
        ASSERT_EQ(m_->GetWireEdgeCount(body, 0), 1);
        ModelerBSplineCurve s;
        ASSERT_TRUE(m_->GetEdgeCurve(body, 0, 0, s));
        EXPECT_TRUE(s.rational);
        EXPECT_EQ(s.knots.size(), static_cast<size_t>(s.Count() + s.degree + 1));
        const double cr = std::cos(c.rotation), sr = std::sin(c.rotation);
        auto angleOf = [&](const std::vector<double>& p) {
            // Subtracts the centre and turns by minus the rotation, into the ellipse's own axes.
            const double x = (p[0] - 5) * cr + (p[1] + 1) * sr, y = -(p[0] - 5) * sr + (p[1] + 1) * cr;
            // Dividing by the radii gives the ellipse parameter, not the geometric angle. With
            // radii 3 and 1, the point at parameter pi / 4 is about (2.12, 0.71): its geometric
            // angle is about 0.32, but the division brings it back to pi / 4.
            double t = std::atan2(y / c.r2, x / c.r1);
            // atan2 answers between -pi and pi, so whole turns are added until the angle reaches
            // the start. A parameter of 4.0 comes out as about -2.28 and is raised back to 4.0.
            // The small slack keeps a start point that rounds slightly low from being sent a full
            // turn on.
            while (t < r.start - 1e-9)
                t += 2 * std::numbers::pi;
            return t;
        };
        for (int i = 0; i <= 50; ++i) {
            const std::vector<double> p = Evaluate(s, s.start + (s.end - s.start) * i / 50);
            const double x = (p[0] - 5) * cr + (p[1] + 1) * sr, y = -(p[0] - 5) * sr + (p[1] + 1) * cr;
            EXPECT_NEAR(x * x / (c.r1 * c.r1) + y * y / (c.r2 * c.r2), 1.0, 1e-9);
            EXPECT_NEAR(p[2], 2.0, 1e-12);
            // On a closed arc any angle belongs to it, so the range is checked for open arcs
            // alone.
            if (!r.closed) {
                EXPECT_GE(angleOf(p), r.start - 1e-9);
                EXPECT_LE(angleOf(p), r.end + 1e-9);
            }
        }
        // It starts at the arc's start point.
        const std::vector<double> first = Evaluate(s, s.start);
        EXPECT_NEAR(first[0], r.sx, 1e-9);
        EXPECT_NEAR(first[1], r.sy, 1e-9);
        m_->Release(body);
        GraphicDispose(&arc);
    }
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    // A graphic of another kind than an arc gives no body.
    EXPECT_EQ(m_->BodyFromArc(line), nullptr);
    GraphicDispose(&line);
}

TEST_F(ModelerTest, MovesAndGroups) {
    ModelerBody* group = nullptr;
    ModelerBody* a = Patch(false);
    ModelerBody* b = Patch(true);
    ModelerBody* c = Patch(false);
    // The three bodies are needed by everything below, so the test stops here if one could not be
    // built.
    ASSERT_TRUE(a && b && c);
    const double areaA = KernelArea(a), areaB = KernelArea(b);
    // Scaled by 2 and moved: four times the area.
    VertexStruct* two = VertexNewEx(2, 2, 2);
    MatrixStruct* m = MatrixScaleEx(nullptr, two);
    VertexDispose(&two);
    ASSERT_TRUE(m_->TransformBody(b, m));
    MatrixDispose(&m);
    // Lengths double, so areas grow by 2 * 2 = 4. The body is changed in place, and the sums
    // further down count on this new area.
    EXPECT_NEAR(KernelArea(b), 4 * areaB, 1e-6 * areaB);
    // Stretched along x only: an affine map the kernel's similarities cannot hold.
    VertexStruct* stretch = VertexNewEx(3, 1, 1);
    m = MatrixScaleEx(nullptr, stretch);
    VertexDispose(&stretch);
    ASSERT_TRUE(m_->TransformBody(c, m));
    MatrixDispose(&m);
    const double areaC = KernelArea(c);
    // c started as the same patch as a. A flat patch stretched by 3 along x would have exactly
    // three times the area; the dome's slopes along x gain a little less.
    EXPECT_GT(areaC, 2.5 * areaA);

    ASSERT_TRUE(m_->UniteIntoGroup(a, &group));
    // With no group yet, the first body becomes the group itself. Later calls add to it.
    EXPECT_EQ(group, a);
    ASSERT_TRUE(m_->UniteIntoGroup(b, &group));
    // Taken between the second and third body, so adding c must leave the copy at two faces.
    ModelerBody* copy = m_->CopyBody(group);
    ASSERT_TRUE(m_->UniteIntoGroup(c, &group));
    EXPECT_EQ(m_->GetFaceCount(group), 3);
    EXPECT_EQ(m_->GetFaceCount(copy), 2); // the copy kept its own compound
    EXPECT_NEAR(KernelArea(copy), areaA + 4 * areaB, 1e-6);
    EXPECT_NEAR(KernelArea(group), KernelArea(copy) + areaC, 1e-6);
    m_->Release(copy);
    // Releasing the group is enough for a, b and c, which were handed over to it and are not
    // released by themselves.
    m_->Release(group);
}

TEST_F(ModelerTest, BadInputIsRefused) {
    VertexStruct* v[4];
    // The four corners of the unit square: (0, 0), (1, 0), (0, 1) and (1, 1).
    for (int i = 0; i < 4; ++i)
        v[i] = VertexNewEx(i % 2, i / 2, 0);
    const double ones[4] = {1, 1, 1, 1};
    // Every row uses the same four corners and the same knots in both directions. The good row has
    // the 2 + 1 + 1 = 4 knots it needs and shows that the shared arguments are acceptable.
    struct Case {
        const char* what;
        int degree, countU, countV, rational;
        std::vector<double> knots;
        std::vector<double> weights;
    } cases[] = {
        {"good", 1, 2, 2, 0, {0, 0, 1, 1}, {1, 1, 1, 1}},
        {"degree 0", 0, 2, 2, 0, {0, 1}, {1, 1, 1, 1}},
        {"knots decreasing", 1, 2, 2, 0, {0, 1, 0.5, 1}, {1, 1, 1, 1}},
        {"too few knots", 1, 2, 2, 0, {0, 0, 1}, {1, 1, 1, 1}},
        {"knot not finite", 1, 2, 2, 0, {0, 0, NAN, 1}, {1, 1, 1, 1}},
        {"empty range", 1, 2, 2, 0, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"weight 0", 1, 2, 2, 1, {0, 0, 1, 1}, {1, 0, 1, 1}},
        {"weight negative", 1, 2, 2, 1, {0, 0, 1, 1}, {1, -1, 1, 1}},
        {"degree above count", 2, 2, 2, 0, {0, 0, 0, 1, 1}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        ModelerSurface* s = m_->MakeBSplineSurface(
            c.degree, c.degree, c.rational, c.countU, c.countV, v, c.weights.data(), c.knots.data(),
            static_cast<int>(c.knots.size()), c.knots.data(), static_cast<int>(c.knots.size()), 0.01);
        EXPECT_EQ(s != nullptr, std::string(c.what) == "good") << c.what;
        // Refused rows leave s null, and it is released all the same.
        m_->Release(s);
    }
    EXPECT_EQ(m_->MakeBSplineSurface(1, 1, 0, 2, 2, nullptr, ones, ones, 4, ones, 4, 0.01), nullptr);
    const double knots[] = {0, 0, 1, 1};
    const double knots3[] = {0, 0, 0.5, 1, 1};
    // Three points of degree 1 need five knots and get four. The points asked for are 3 * 2 = 6
    // while v holds four, so the refusal has to come before they are read.
    EXPECT_EQ(m_->MakeBSplineSurface(1, 1, 0, 3, 2, v, ones, knots, 4, knots, 4, 0.01),
              nullptr); // counts disagree
    // Too many knots are refused like too few: two points of degree 1 take four, not five.
    EXPECT_EQ(m_->MakeBSplineSurface(1, 1, 0, 2, 2, v, ones, knots3, 5, knots, 4, 0.01), nullptr);

    ModelerSurface* s = m_->MakeBSplineSurface(1, 1, 0, 2, 2, v, ones, knots, 4, knots, 4, 0.01);
    ASSERT_NE(s, nullptr);
    // Each bad curve starts again from a valid line, so the damage done to one does not carry over
    // to the next.
    ModelerBSplineCurve bad = Line2d(0, 0, 1, 1);
    bad.knots = {0, 1, 0, 1};
    EXPECT_EQ(m_->MakeEdgeOnSurface(s, bad), nullptr);
    bad = Line2d(0, 0, 1, 1);
    // Leaves three numbers where two points in the plane need four.
    bad.points.pop_back();
    EXPECT_EQ(m_->MakeEdgeOnSurface(s, bad), nullptr);
    bad = Line2d(0, 0, 1, INFINITY);
    EXPECT_EQ(m_->MakeEdgeOnSurface(s, bad), nullptr);
    bad = Line2d(0, 0, 1, 1);
    bad.rational = 1;
    bad.weights = {1, 0};
    EXPECT_EQ(m_->MakeEdgeOnSurface(s, bad), nullptr);
    EXPECT_EQ(m_->MakeEdgeOnSurface(nullptr, Line2d(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(m_->MakeLoop(nullptr, 0), nullptr);
    // A loop made on another surface does not bound this one.
    ModelerSurface* other = Dome();
    ModelerEdge* e = m_->MakeEdgeOnSurface(other, Line2d(0, 0, 1, 1));
    ModelerLoop* loop = m_->MakeLoop(&e, 1);
    // The loop itself is sound; it is refused because its edge lies on `other`. It still belongs
    // to the test after the refusal and is released below.
    EXPECT_EQ(m_->MakeFaceBody(s, loop, nullptr, 0), nullptr);
    // The second edge is made in place and has no name of its own, so it is released through the
    // array.
    ModelerEdge* mixed[] = {e, m_->MakeEdgeOnSurface(s, Line2d(0, 0, 1, 0))};
    EXPECT_EQ(m_->MakeLoop(mixed, 2), nullptr);
    m_->Release(mixed[1]);
    m_->Release(loop);
    m_->Release(e);
    m_->Release(other);
    m_->Release(s);

    // A projective matrix does not move a body.
    ModelerBody* body = Patch(false);
    MatrixStruct* m = MatrixNewEx();
    MatrixSetElement(m, 0, 3, 0.5);
    // The refused body is kept and tried again with the singular matrix below, so it must survive
    // the first refusal.
    EXPECT_FALSE(m_->TransformBody(body, m));
    MatrixDispose(&m);
    VertexStruct* flat = VertexNewEx(0, 1, 1);
    // Scaling x by 0 would flatten the body into a plane, and such a matrix has no inverse.
    m = MatrixScaleEx(nullptr, flat); // singular
    VertexDispose(&flat);
    EXPECT_FALSE(m_->TransformBody(body, m));
    MatrixDispose(&m);
    m_->Release(body);
    EXPECT_EQ(m_->GetFaceSurface(nullptr, 0), nullptr);
    EXPECT_EQ(m_->GetFaceSurfaceKind(nullptr, 0), -1);
    for (VertexStruct*& p : v)
        VertexDispose(&p);
}

TEST_F(ModelerTest, TheSolidGraphicOwnsItsBody) {
    const LONG solidId = RegenMethodFromName(app_, "KVW60ACISSOLID");
    GraphicStruct* solid = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(solid, solidId);
    GraphicStruct* none = nullptr;
    // A request that succeeds returns 0, as the later calls show; -1 marks the failure.
    EXPECT_EQ(RegenMethodRequest(app_, solid, kRegenRequestMesh, &none), -1); // no body yet
    ModelerBody* body = Patch(true);
    const double area = KernelArea(body);
    // The graphic owns the body from here on, so the test does not release it. `body` is kept just
    // to compare pointers.
    GraphicSetAcisProperty(solid, body);
    EXPECT_EQ(GraphicGetAcisProperty(solid), body);
    GraphicAdd(DrawingGetModelRoot(d_), solid);

    // Moved by 10 along x, the copy has a body of its own that moved with it.
    VertexStruct* ten = VertexNewEx(10, 0, 0);
    MatrixStruct* shift = MatrixOffsetEx(nullptr, ten);
    VertexDispose(&ten);
    GraphicStruct* copy = GraphicCopyEx(solid, shift);
    MatrixDispose(&shift);
    ASSERT_NE(GraphicGetAcisProperty(copy), nullptr);
    // A shared body would be moved along with the copy and released by both graphics.
    EXPECT_NE(GraphicGetAcisProperty(copy), body);
    for (GraphicStruct* g : {solid, copy}) {
        GraphicStruct* holder = nullptr;
        ASSERT_EQ(RegenMethodRequest(app_, g, kRegenRequestMesh, &holder), 0);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(GraphicRecKind(holder), GRAPHIC_KIND_PLAIN);
        // The answer is a plain graphic that holds the surface as its single child. The caller
        // disposes the holder and not the mesh.
        ASSERT_EQ(GraphicCount(holder), 1);
        HostPosition pos = 0;
        GraphicStruct* mesh = GraphicFirst(holder, &pos);
        EXPECT_EQ(GraphicRecKind(mesh), GRAPHIC_KIND_SURFACE);
        // Drawn and exported in the solid's colour.
        EXPECT_EQ(GraphicGetPenColor(holder), HOST_COLOR_BYBLOCK);
        EXPECT_EQ(GraphicGetPenColor(mesh), HOST_COLOR_BYBLOCK);
        EXPECT_NEAR(MeshArea(mesh), area, 0.01 * area);
        ExtentsStruct* e = ExtentsNewEx();
        GraphicGetExactExtents(mesh, e);
        // The patch begins at x = 0.1, and the copy was moved by 10, hence 10.1.
        EXPECT_NEAR(ExtentsGetX1(e), g == copy ? 10.1 : 0.1, 1e-9);
        ExtentsDispose(&e);
        GraphicDispose(&holder);
    }
    // Without the modeller the graphic still has its body to tessellate.
    HostSet3DModelerAvailable(false);
    GraphicStruct* mesh = nullptr;
    EXPECT_EQ(RegenMethodRequest(app_, copy, kRegenRequestMesh, &mesh), 0);
    GraphicDispose(&mesh);
    // Turned back on before the body changes below, and so that later tests find a modeller.
    HostSet3DModelerAvailable(true);
    // Replacing and removing release the body held.
    GraphicSetAcisProperty(copy, Patch(false));
    GraphicSetAcisProperty(copy, nullptr);
    EXPECT_EQ(GraphicGetAcisProperty(copy), nullptr);
    // The copy was never added to the drawing, unlike `solid`, so the test disposes it itself.
    GraphicDispose(&copy);
    GraphicSetAcisProperty(nullptr, Patch(false)); // nobody to own it: released
}

} // namespace
