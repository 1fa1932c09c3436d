// Boxes from exact geometry: a solid graphic's body under moves the kernel makes exactly, and a
// B-spline curve graphic's curve rather than its control points, with the refusals that leave the
// caller to the vertices; and the quick box that holds a body.
#include "coredb_redraw_fixture.h"
#include "modeler_fixture.h"

#include "bodybounds.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Pnt.hxx>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace {

using Box = std::array<double, 6>; // x1 y1 z1 x2 y2 z2

class ExtentsTest : public ModelerFixture {
protected:
    void SetUp() override {
        ModelerFixture::SetUp();
        e_ = ExtentsNewEx();
    }
    void TearDown() override {
        ExtentsDispose(&e_);
        for (GraphicStruct*& g : graphics_)
            GraphicDispose(&g);
        ModelerFixture::TearDown();
    }

    GraphicStruct* Keep(GraphicStruct* g) {
        graphics_.push_back(g);
        return g;
    }
    GraphicStruct* Sphere(double x, double y, double z, double r) {
        return Solid(BRepPrimAPI_MakeSphere(gp_Pnt(x, y, z), r).Shape());
    }
    GraphicStruct* Solid(const TopoDS_Shape& shape) {
        GraphicStruct* g = Keep(NewGraphic(GRAPHIC_KIND_CUSTOM));
        GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVW60ACISSOLID"));
        auto* body = new ModelerBody;
        body->shape = shape;
        GraphicSetAcisProperty(g, body);
        return g;
    }

    // An array property as the IGES import stores it (VT_R8 elements) or as the framework's curves do
    // (VT_VARIANT elements of VT_R8).
    void SetArray(GraphicStruct* g, LONG prop, const std::vector<double>& values, bool variants) {
        const LONG id = GraphicRecRegenID(g);
        SAFEARRAY* array =
            SafeArrayCreateVector(variants ? VT_VARIANT : VT_R8, 0, static_cast<ULONG>(values.size()));
        for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
            VARIANT element;
            VariantInit(&element);
            element.vt = VT_R8;
            element.dblVal = values[static_cast<size_t>(i)];
            double value = values[static_cast<size_t>(i)];
            SafeArrayPutElement(array, &i, variants ? static_cast<void*>(&element) : &value);
        }
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_R8;
        v.parray = array;
        RegenMethodSetProperty(app_, id, g, RegenMethodGetBaseID(app_, id) + prop, VT_VARIANT, &v);
        SafeArrayDestroy(array);
    }
    struct Curve {
        short form = 0;
        unsigned degree = 2;
        std::vector<std::array<double, 3>> points{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
        std::vector<double> knots{0, 0, 0, 1, 1, 1};
        std::vector<double> weights; // none: not rational
        bool variants = false;
    };
    GraphicStruct* NewCurve(const Curve& c) {
        const LONG id = RegenMethodFromName(app_, "KVW30CURVE");
        const LONG base = RegenMethodGetBaseID(app_, id);
        GraphicStruct* g = Keep(NewGraphic(GRAPHIC_KIND_PLAIN));
        GraphicSetRegenMethod(g, id);
        for (const auto& p : c.points)
            AddPoint(g, p[0], p[1], p[2]);
        RegenMethodSetProperty(app_, id, g, base + 3, VT_I2, &c.form);
        RegenMethodSetProperty(app_, id, g, base + 6, VT_UI4, &c.degree);
        const BYTE rational = c.weights.empty() ? 0 : 1;
        RegenMethodSetProperty(app_, id, g, base + 7, VT_UI1, &rational);
        SetArray(g, 12, c.knots, c.variants);
        if (!c.weights.empty()) SetArray(g, 11, c.weights, c.variants);
        return g;
    }

    void ExpectBox(const Box& expected, double tolerance = 1e-9) const {
        ASSERT_TRUE(ExtentsValid(e_));
        const Box got{ExtentsGetX1(e_), ExtentsGetY1(e_), ExtentsGetZ1(e_),
                      ExtentsGetX2(e_), ExtentsGetY2(e_), ExtentsGetZ2(e_)};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], expected[i], tolerance) << "coordinate " << i;
    }

    ExtentsStruct* e_ = nullptr;
    std::vector<GraphicStruct*> graphics_;
};

// A matrix of the host: rotation by `degrees` about z, then the move (dx, dy, dz).
MatrixStruct* Turn(double degrees, double dx, double dy, double dz) {
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    MatrixStruct* m = MatrixNewEx();
    const double rows[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {dx, dy, dz, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            MatrixSetElement(m, r, k, rows[r][k]);
    return m;
}

TEST_F(ExtentsTest, ABodysBoxIsItsGeometrysUnderAnyAffineMatrix) {
    GraphicStruct* sphere = Sphere(1, 2, 3, 2);
    ASSERT_EQ(GraphicAddBodyExtents(sphere, e_), 1);
    ExpectBox({-1, 0, 1, 3, 4, 5});

    // A turned sphere keeps its size: the box of the turned body, not the turned box.
    ExtentsSetEmpty(e_);
    MatrixStruct* turn = Turn(30, 10, 0, 0);
    ASSERT_EQ(GraphicAddBodyExtents(sphere, e_, turn), 1);
    const double cx = std::cos(std::numbers::pi / 6) - 2 * std::sin(std::numbers::pi / 6) + 10,
                 cy = std::sin(std::numbers::pi / 6) + 2 * std::cos(std::numbers::pi / 6);
    ExpectBox({cx - 2, cy - 2, 1, cx + 2, cy + 2, 5});
    MatrixDispose(&turn);

    // Stretched twice along x (the kernel approximates the stretched surface within its tolerance),
    // and grown from what extents held.
    ExtentsSetEmpty(e_);
    ExtentsAddPoint(e_, 0, 0, -10);
    MatrixStruct* stretch = MatrixNewEx();
    MatrixSetElement(stretch, 0, 0, 2);
    ASSERT_EQ(GraphicAddBodyExtents(sphere, e_, stretch), 1);
    ExpectBox({-2, 0, -10, 6, 4, 5}, 1e-6);
    MatrixDispose(&stretch);

    // A tessellation the body carries changes nothing.
    GraphicStruct* holder = nullptr;
    ASSERT_EQ(RegenMethodRequest(app_, sphere, kRegenRequestMesh, &holder), 0);
    GraphicDispose(&holder);
    ExtentsSetEmpty(e_);
    ASSERT_EQ(GraphicAddBodyExtents(sphere, e_), 1);
    ExpectBox({-1, 0, 1, 3, 4, 5});
}

TEST_F(ExtentsTest, WithoutABodyOrUnderAProjectiveMatrixNothingIsAdded) {
    MatrixStruct* projective = MatrixNewEx();
    MatrixSetElement(projective, 0, 3, 0.5);
    GraphicStruct* bodiless = Keep(NewGraphic(GRAPHIC_KIND_CUSTOM));
    GraphicSetRegenMethod(bodiless, RegenMethodFromName(app_, "KVW60ACISSOLID"));
    ExtentsAddPoint(e_, 7, 7, 7);
    EXPECT_EQ(GraphicAddBodyExtents(bodiless, e_), 0);
    EXPECT_EQ(GraphicAddBodyExtents(nullptr, e_), 0);
    EXPECT_EQ(GraphicAddBodyExtents(Sphere(0, 0, 0, 1), e_, projective), 0);
    EXPECT_EQ(GraphicAddBodyExtents(Sphere(0, 0, 0, 1), nullptr), 0);
    ExpectBox({7, 7, 7, 7, 7, 7});
    MatrixDispose(&projective);
}

// A biquadratic B-spline face over [0, 4] x [0, 2] whose middle pole is raised to 2: its top is at
// z = 0.5, its poles' box reaches z = 2.
TopoDS_Shape Bulge() {
    TColgp_Array2OfPnt poles(1, 3, 1, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            poles.SetValue(i + 1, j + 1, gp_Pnt(2.0 * i, 1.0 * j, i == 1 && j == 1 ? 2.0 : 0.0));
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 3);
    mults.SetValue(2, 3);
    return BRepBuilderAPI_MakeFace(new Geom_BSplineSurface(poles, knots, knots, mults, mults, 2, 2), 1e-7).Shape();
}

// A quadratic B-spline arch from (3, 0, 0) to (3, 0, 4) bowed out to x = 6 by its middle pole (x = 4.5 at
// its widest), turned a full turn about z: a surface of revolution, which the kernel's quick box bounds
// by points along it.
TopoDS_Shape Vase() {
    TColgp_Array1OfPnt poles(1, 3);
    poles.SetValue(1, gp_Pnt(3, 0, 0));
    poles.SetValue(2, gp_Pnt(6, 0, 2));
    poles.SetValue(3, gp_Pnt(3, 0, 4));
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 3);
    mults.SetValue(2, 3);
    const TopoDS_Edge arch = BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(poles, knots, mults, 2));
    return BRepPrimAPI_MakeRevol(arch, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))).Shape();
}

// The quick box of a body holds its exact box, for faces bounded exactly, by their poles and by
// points along them, as they stand and under matrices; it refuses what the exact box refuses.
TEST_F(ExtentsTest, ABodysBoundsHoldItsExactBox) {
    const std::pair<const char*, TopoDS_Shape> bodies[] = {
        {"a sphere", BRepPrimAPI_MakeSphere(gp_Pnt(1, 2, 3), 2).Shape()},
        {"a B-spline face", Bulge()},
        {"a surface of revolution", Vase()},
    };
    MatrixStruct* turn = Turn(30, 10, 0, 0);
    MatrixStruct* stretch = MatrixNewEx();
    MatrixSetElement(stretch, 0, 0, 2);
    const std::pair<const char*, const MatrixStruct*> matrices[] = {
        {"as it stands", nullptr}, {"turned", turn}, {"stretched", stretch}};
    for (const auto& [name, shape] : bodies)
        for (const auto& [placed, matrix] : matrices) {
            SCOPED_TRACE(std::string(name) + ", " + placed);
            GraphicStruct* g = Solid(shape);
            ExtentsSetEmpty(e_);
            ASSERT_EQ(GraphicAddBodyExtents(g, e_, matrix), 1);
            const Box exact{ExtentsGetX1(e_), ExtentsGetY1(e_), ExtentsGetZ1(e_),
                            ExtentsGetX2(e_), ExtentsGetY2(e_), ExtentsGetZ2(e_)};
            ExtentsSetEmpty(e_);
            ASSERT_EQ(GraphicAddBodyBounds(g, e_, matrix), 1);
            const Box bounds{ExtentsGetX1(e_), ExtentsGetY1(e_), ExtentsGetZ1(e_),
                             ExtentsGetX2(e_), ExtentsGetY2(e_), ExtentsGetZ2(e_)};
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_LE(bounds[i], exact[i]) << i;
                EXPECT_GE(bounds[i + 3], exact[i + 3]) << i;
            }
        }
    // The bulge's top: exact at 0.5, its bounds up to its poles.
    ExtentsSetEmpty(e_);
    ASSERT_EQ(GraphicAddBodyExtents(Solid(Bulge()), e_), 1);
    EXPECT_NEAR(ExtentsGetZ2(e_), 0.5, 1e-6);
    ExtentsSetEmpty(e_);
    ASSERT_EQ(GraphicAddBodyBounds(Solid(Bulge()), e_), 1);
    EXPECT_GE(ExtentsGetZ2(e_), 2.0);

    MatrixStruct* projective = MatrixNewEx();
    MatrixSetElement(projective, 0, 3, 0.5);
    GraphicStruct* bodiless = Keep(NewGraphic(GRAPHIC_KIND_CUSTOM));
    GraphicSetRegenMethod(bodiless, RegenMethodFromName(app_, "KVW60ACISSOLID"));
    ExtentsSetEmpty(e_);
    ExtentsAddPoint(e_, 7, 7, 7);
    EXPECT_EQ(GraphicAddBodyBounds(bodiless, e_), 0);
    EXPECT_EQ(GraphicAddBodyBounds(nullptr, e_), 0);
    EXPECT_EQ(GraphicAddBodyBounds(Sphere(0, 0, 0, 1), e_, projective), 0);
    EXPECT_EQ(GraphicAddBodyBounds(Sphere(0, 0, 0, 1), nullptr), 0);
    ExpectBox({7, 7, 7, 7, 7, 7});
    MatrixDispose(&projective);
    MatrixDispose(&turn);
    MatrixDispose(&stretch);
}

TEST_F(ExtentsTest, ACurvesBoxIsTheCurvesNotItsControlPoints) {
    // A quadratic arch through (0,0,0) and (2,0,0) pulled up by (1,2,0): its top is at y = 1, or
    // 4/3 with the middle weight 2.
    struct Case {
        const char* what;
        Curve curve;
        Box box;
    };
    Curve rational;
    rational.weights = {1, 2, 1};
    Curve variants = rational;
    variants.variants = true;
    // A uniform cubic of (0,0,0) (0,3,0) (3,3,0) (3,0,0) over its one span [3, 4]: from (0.5, 2.5) to
    // (2.5, 2.5), x growing and y = (5 + 3s - 3s^2) / 2 topping at 2.875.
    Curve cubic;
    cubic.degree = 3;
    cubic.points = {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}};
    cubic.knots = {0, 1, 2, 3, 4, 5, 6, 7};
    const Case cases[] = {
        {"polynomial", Curve{}, {0, 0, 0, 2, 1, 0}},
        {"rational", rational, {0, 0, 0, 2, 4.0 / 3, 0}},
        {"weights and knots as VARIANTs", variants, {0, 0, 0, 2, 4.0 / 3, 0}},
        {"unclamped", cubic, {0.5, 2.5, 0, 2.5, 2.875, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtentsSetEmpty(e_);
        ASSERT_EQ(GraphicAddCurveExtents(NewCurve(c.curve), e_), 1);
        ExpectBox(c.box);
    }

    // Carried through a matrix: the curve of the moved control points.
    ExtentsSetEmpty(e_);
    MatrixStruct* turn = Turn(90, 5, 0, 1);
    ASSERT_EQ(GraphicAddCurveExtents(NewCurve(Curve{}), e_, turn), 1);
    ExpectBox({4, 0, 1, 5, 2, 1});
    MatrixDispose(&turn);
}

TEST_F(ExtentsTest, ACurveIsDrawnWithinHalfAPixelOfItsCurve) {
    // The rational arch: (4 t - 2 t^2, 8 t (1 - t)) / w(t) with w = (1 - t)^2 + 4 t (1 - t) + t^2, its top at
    // 4/3, drawn at 200 pixels a unit; its control points reach 2.
    Curve rational;
    rational.weights = {1, 2, 1};
    GraphicStruct* curve = NewCurve(rational);
    GraphicSetPenColor(curve, static_cast<LONG>(RGB(0, 0, 0)));
    GraphicAdd(DrawingGetModelRoot(d_), curve);
    redrawtest::Canvas canvas(400, 300);
    ViewportStruct* vp = ViewportNewEx();
    const RECT rect{0, 0, 400, 300};
    ViewportSetRect(vp, &rect);
    ViewportSetExtentsEx(vp, 0, 0, 0, 2, 4.0 / 3, 0, VIEWPORT_EXTENTS_MODEL);
    ViewportSetDrawing(vp, d_);
    ViewportSetGDIStuff(vp, nullptr, canvas.dc());
    ASSERT_EQ(DrawingRedraw(d_, vp, nullptr, 1), 1);
    ViewportDispose(&vp);
    std::vector<std::array<double, 2>> along; // the curve in pixels
    for (int i = 0; i <= 4000; ++i) {
        const double t = i / 4000.0, w = (1 - t) * (1 - t) + 4 * t * (1 - t) + t * t;
        along.push_back({200 + ((4 * t - 2 * t * t) / w - 1) * 200, 150 - (8 * t * (1 - t) / w - 2.0 / 3) * 200});
    }
    auto nearest = [&](double x, double y) {
        double best = HUGE_VAL;
        for (const auto& p : along)
            best = std::min(best, std::hypot(p[0] - x, p[1] - y));
        return best;
    };
    const std::vector<POINT> ink = canvas.Ink();
    ASSERT_GT(ink.size(), 400u);
    for (const POINT& p : ink) // the chords' half pixel and the pixel's own
        EXPECT_LE(nearest(p.x + 0.5, p.y + 0.5), 1.25) << p.x << ", " << p.y;
    for (size_t i = 0; i < along.size(); i += 100) {
        bool inked = false;
        for (const POINT& p : ink)
            inked = inked || std::hypot(p.x + 0.5 - along[i][0], p.y + 0.5 - along[i][1]) <= 1.5;
        EXPECT_TRUE(inked) << along[i][0] << ", " << along[i][1];
    }
    GraphicDelete(DrawingGetModelRoot(d_), curve);
}

TEST_F(ExtentsTest, CurvesTheModellerRefusesAddNothing) {
    auto with = [](auto change) {
        Curve c;
        change(c);
        return c;
    };
    const std::pair<const char*, Curve> refused[] = {
        {"smooth form", with([](Curve& c) { c.form = 1; })},
        {"decreasing knots", with([](Curve& c) { c.knots = {0, 0, 1, 0.5, 1, 1}; })},
        {"knots for another count", with([](Curve& c) {
             c.knots = {0, 0, 0, 1, 1};
         })},
        {"degree 0", with([](Curve& c) { c.degree = 0; })},
        {"a weight of zero", with([](Curve& c) {
             c.weights = {1, 0, 1};
         })},
        {"too few weights", with([](Curve& c) {
             c.weights = {1, 1};
         })},
        {"a point at infinity", with([](Curve& c) { c.points[1][1] = HUGE_VAL; })},
    };
    ExtentsAddPoint(e_, 7, 7, 7);
    for (const auto& [what, curve] : refused)
        EXPECT_EQ(GraphicAddCurveExtents(NewCurve(curve), e_), 0) << what;
    // Not a curve, and a projective matrix.
    EXPECT_EQ(GraphicAddCurveExtents(Sphere(0, 0, 0, 1), e_), 0);
    MatrixStruct* projective = MatrixNewEx();
    MatrixSetElement(projective, 2, 3, 0.5);
    EXPECT_EQ(GraphicAddCurveExtents(NewCurve(Curve{}), e_, projective), 0);
    MatrixDispose(&projective);
    ExpectBox({7, 7, 7, 7, 7, 7});
}

} // namespace
