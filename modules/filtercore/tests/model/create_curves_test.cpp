// Host graphics and outlines of curves, arcs and arrowheads.
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "geometry/holders.h"
#include "create_fixture.h"
#include "model/arcgr.h"
#include "model/arrowgr.h"
#include "model/curvegr.h"
#include "model/polylinegr.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace create_curves_test {

constexpr double kPi = std::numbers::pi;

class CreateCurvesTest : public CreateTest {
protected:
    static std::vector<CVertex> Outline(CCommonGr& source, int flag = 1) {
        CPolyLine3D polyline(CBrushedPropertyGr(), 0);
        source.AppendToPolyline(polyline, flag);
        std::vector<CVertex> points;
        for (int i = 0; i < polyline.GetVertexCount(); ++i)
            points.push_back(static_cast<const CPolyLine3D&>(polyline).GetVertex(i));
        return points;
    }
    static std::unique_ptr<CCurve3D> Curve(WORD form, std::initializer_list<CVertex> points, int closed = 0,
                                           const CBrushedPropertyGr& pen = CBrushedPropertyGr()) {
        auto curve = std::make_unique<CCurve3D>(form, pen, closed);
        for (const CVertex& p : points)
            curve->AddVertex(CVertex3D(p));
        return curve;
    }
    // An arc centred on (1, 2, 0), described (form 5).
    static std::unique_ptr<CArc3D> Arc(double r1, double r2, double start, double end, int closed,
                                       const CBrushedPropertyGr& pen = CBrushedPropertyGr()) {
        auto arc = std::make_unique<CArc3D>(pen);
        CArc3D::ArcDescription d;
        d.center = CVertex(1, 2, 0);
        d.primaryRadius = r1;
        d.secondaryRadius = r2;
        d.startAngle = start;
        d.endAngle = end;
        arc->SetFromDescription(d);
        arc->SetClosed(closed);
        return arc;
    }
};

TEST_F(CreateCurvesTest, BSplineOutlines) {
    // An open B-spline starts at its first control point and ends at its last.
    auto open = Curve(0, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}});
    auto points = Outline(*open);
    ASSERT_EQ(points.size(), 3u * 20 + 1); // spans -1 to n - 3, 20 samples each, and the last point
    EXPECT_TRUE(points.front().IsSamePoint(CVertex(0, 0, 0)));
    EXPECT_TRUE(points.back().IsSamePoint(CVertex(4, 0, 0)));
    for (const CVertex& p : points)
        EXPECT_EQ(p.GetZ(), 0.0);
    // Closed, it ends at its first point and takes the closed flag, without a closing vertex.
    auto closed = Curve(0, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}, 1);
    CPolyLine3D outline(CBrushedPropertyGr(), 0);
    closed->AppendToPolyline(outline, 1);
    EXPECT_TRUE(outline.IsClosed());
    EXPECT_TRUE(static_cast<const CPolyLine3D&>(outline)
                    .GetVertex(outline.GetVertexCount() - 1)
                    .IsSamePoint(CVertex(0, 0, 0)));
    // A span whose middle points coincide adds nothing.
    auto repeated = Curve(0, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(Outline(*repeated).size(), 2u * 20 + 1);
}

TEST_F(CreateCurvesTest, SmoothAndBezierOutlines) {
    // A smooth curve passes through its points: each segment starts at one.
    auto smooth = Curve(1, {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {6, 1, 0}});
    auto points = Outline(*smooth);
    ASSERT_EQ(points.size(), 3u * 20 + 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(points[static_cast<size_t>(20 * i)].IsSamePoint(
            static_cast<const CPolyLine3D&>(*smooth).GetVertex(i)))
            << i;
    EXPECT_TRUE(points.back().IsSamePoint(CVertex(6, 1, 0)));
    // Its first handle mirrors the second: a symmetric start rises and comes back evenly.
    auto arch = Curve(1, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    const auto flat = Outline(*arch);
    for (const CVertex& p : flat)
        EXPECT_NEAR(p.GetY(), 0.0, 1e-12);

    // A cubic Bezier of its first four points, then its last point.
    auto bezier = Curve(5, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    points = Outline(*bezier);
    ASSERT_EQ(points.size(), 21u);
    EXPECT_TRUE(points[10].IsSamePoint(CVertex(0.5, 0.75, 0)));
    EXPECT_TRUE(points.back().IsSamePoint(CVertex(1, 0, 0)));
    // Other forms give no outline.
    auto other = Curve(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    EXPECT_TRUE(Outline(*other).empty());
}

TEST_F(CreateCurvesTest, TooFewPointsForTheFormAreAppendedAsTheyAre) {
    const struct {
        WORD form;
        std::vector<CVertex> points;
    } rows[] = {
        {0, {}},
        {0, {{1, 1, 0}}},
        {1, {{0, 0, 0}, {1, 1, 0}}},
        {5, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "form " << row.form << ", " << row.points.size() << " points");
        CCurve3D curve(row.form, CBrushedPropertyGr(), 0);
        for (const CVertex& p : row.points)
            curve.AddVertex(CVertex3D(p));
        const auto points = Outline(curve);
        ASSERT_EQ(points.size(), row.points.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_TRUE(points[i].IsSamePoint(row.points[i])) << i;
    }
}

class CurveGraphicTest : public CreateCurvesTest {
protected:
    void SetUp() override {
        CreateCurvesTest::SetUp();
        HostSetRegenCallbacks("KVW30CURVE", {}, [this](GraphicStruct* g, int code, void* data) {
            if (code != 130) return -1;
            requests_.push_back({g, static_cast<GraphicStruct*>(data),
                                 GraphicVertexCount(static_cast<GraphicStruct*>(data))});
            return 1;
        });
    }
    struct Request {
        GraphicStruct* graphic;
        GraphicStruct* copy;
        LONG copyVertices;
    };
    LONG Property(GraphicStruct* g, LONG offset) {
        const LONG id = GraphicRecRegenID(g);
        LONG v = -999;
        RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, VT_I4, &v, 0, 0);
        return v;
    }
    std::vector<Request> requests_;
};

TEST_F(CurveGraphicTest, CurveClassPropertiesAndTheFitRequest) {
    // A B-spline without knots is created, then computed by the class from its points.
    auto spline = Curve(0, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    GraphicStruct* g = spline->CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecRegenID(g), RegenMethodFromName(app_, "KVW30CURVE"));
    EXPECT_EQ(GraphicVertexCount(g), 4);
    EXPECT_EQ(Property(g, 3), 0);  // form
    EXPECT_EQ(Property(g, 6), 3);  // order - 1
    EXPECT_EQ(Property(g, 9), 4);  // control points
    EXPECT_EQ(Property(g, 10), 0); // knots
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].graphic, g);
    EXPECT_EQ(requests_[0].copyVertices, 4); // a copy of the curve, released afterwards

    // With knots and weights: both arrays, and no request.
    auto knotted = Curve(0, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, 1);
    knotted->SetRational(1);
    for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0})
        knotted->AddKnot(k);
    for (double w : {1.0, 0.5, 0.5, 1.0})
        knotted->AddWeight(w);
    GraphicStruct* k = knotted->CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_EQ(Property(k, 10), 8);
    EXPECT_EQ(Property(k, 8), 2); // closed and rational
    EXPECT_EQ(Property(k, 7), 1);
    const LONG id = GraphicRecRegenID(k);
    VARIANT knots;
    VariantInit(&knots);
    ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id, k, RegenMethodGetBaseID(app_, id, 0) + 12, 0, VT_VARIANT,
                                         &knots, 0, 0));
    EXPECT_EQ(knots.vt, VT_ARRAY | VT_R8);
    LONG upper = 0;
    SafeArrayGetUBound(knots.parray, 1, &upper);
    EXPECT_EQ(upper, 7);
    LONG index = 4;
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(knots.parray, &index, &element);
    EXPECT_EQ(element.vt, VT_R8);
    EXPECT_EQ(element.dblVal, 1.0);
    VariantClear(&element);
    VariantClear(&knots);

    // Without control points the fit points go in, and the class fits the curve through them.
    CCurve3D fitted(1, CBrushedPropertyGr(), 0);
    fitted.AddFitPoint(CVertex(0, 0, 0));
    fitted.AddFitPoint(CVertex(1, 1, 0, 0, 1));
    fitted.AddFitPoint(CVertex(2, 0, 0));
    GraphicStruct* f = fitted.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(Property(f, 9), 3);
    ASSERT_EQ(GraphicVertexCount(f), 3);
    EXPECT_TRUE(VertexGetFlags(GraphicVertexAt(f, 1)) & VERTEX_FLAG_SECOND);
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[1].copyVertices, 3);
    // A smooth curve with control points is drawn by the class as it is.
    Curve(1, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}})->CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(requests_.size(), 2u);
}

TEST_F(CurveGraphicTest, OutlinedCurves) {
    // Form 5 is an outline even without a pen width.
    GraphicStruct* bezier =
        Curve(5, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}})->CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(GraphicRecRegenID(bezier), 0);
    EXPECT_EQ(GraphicVertexCount(bezier), 21);
    // A pen width makes a double line along the outline.
    CBrushedPropertyGr wide;
    wide.SetPenWidth(0.2);
    wide.SetWidthValid(1);
    GraphicStruct* band =
        Curve(0, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 0, wide)->CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicRecRegenID(band), RegenMethodFromName(app_, "KVW25DblLine"));
    EXPECT_EQ(GraphicVertexCount(band), 2 * 20 + 1);
    EXPECT_TRUE(requests_.empty());
}

TEST_F(CreateCurvesTest, ArcOutlines) {
    // A whole circle: closed, steps under 6 degrees, the last point repeating the first.
    auto circle = Arc(2, 2, 0, 0, 1);
    auto points = Outline(*circle);
    ASSERT_GT(points.size(), 61u);
    EXPECT_TRUE(points.back().IsSamePoint(points.front()));
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const double a0 = std::atan2(points[i - 1].GetY() - 2, points[i - 1].GetX() - 1);
        const double a1 = std::atan2(points[i].GetY() - 2, points[i].GetX() - 1);
        double step = std::fabs(a1 - a0);
        if (step > kPi) step = 2 * kPi - step;
        EXPECT_LT(step, 6 * kPi / 180 + 1e-12) << i;
    }
    // A quarter counter-clockwise from 0, and the same clockwise: the other three quarters.
    auto quarter = Arc(1, 1, 0, kPi / 2, 0);
    points = Outline(*quarter, 1);
    EXPECT_TRUE(points.front().IsSamePoint(CVertex(2, 2, 0)));
    EXPECT_TRUE(points.back().IsSamePoint(CVertex(1, 3, 0)));
    EXPECT_EQ(points.size(), 16u + 1);
    points = Outline(*quarter, 0);
    EXPECT_TRUE(points.front().IsSamePoint(CVertex(2, 2, 0)));
    EXPECT_TRUE(points.back().IsSamePoint(CVertex(1, 3, 0)));
    EXPECT_NEAR(points[points.size() / 2].GetY(), 2 - std::sqrt(0.5), 0.05); // through the bottom
    // The outline lies in the plane of the centre.
    CArc3D raised{CBrushedPropertyGr()};
    CArc3D::ArcDescription high;
    high.center = CVertex(0, 0, 3);
    high.primaryRadius = high.secondaryRadius = 1;
    high.endAngle = kPi;
    raised.SetFromDescription(high);
    for (const CVertex& p : Outline(raised))
        EXPECT_EQ(p.GetZ(), 3.0);
    // An ellipse takes parametric angles: a quarter of one still ends on its minor axis.
    auto ellipse = Arc(4, 1, 0, kPi / 2, 0);
    points = Outline(*ellipse);
    EXPECT_TRUE(points.back().IsSamePoint(CVertex(1, 3, 0)));
}

TEST_F(CreateCurvesTest, ArcSweepsFromFiles) {
    // A sweep of many turns draws one turn; one that is no number draws nothing.
    auto huge = Arc(1, 1, 0, 1e9, 0);
    const auto points = Outline(*huge);
    EXPECT_LE(points.size(), 62u);
    EXPECT_GE(points.size(), 60u);
    auto backwards = Arc(1, 1, 0, -1e9, 0);
    EXPECT_LE(Outline(*backwards).size(), 62u);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto arc = Arc(1, 1, 0, bad, 0);
        EXPECT_TRUE(Outline(*arc).empty());
        auto start = Arc(1, 1, bad, 1, 0);
        EXPECT_TRUE(Outline(*start).empty());
    }
    auto none = Arc(1, 1, 1, 1, 0); // an open arc of no sweep
    EXPECT_TRUE(Outline(*none).empty());
}

TEST_F(CreateCurvesTest, ArcGraphics) {
    // Without brush or width: a host arc, set by its form.
    const struct {
        int form;
        double r1, r2, start, end, rotation;
        double recordR2, sweep;
        bool closed;
    } forms[] = {
        {CArc3D::FORM_CIRCLE, 2, 3, 1, 2, 0.5, 2, 2 * kPi, true},
        {CArc3D::FORM_ELLIPSE, 2, 3, 1, 2, 0.5, 3, 2 * kPi, true},
        {CArc3D::FORM_CIRCULAR_ARC, 2, 3, 0, kPi / 2, 0.5, 2, kPi / 2, false},
        {CArc3D::FORM_ELLIPTICAL_ARC, 2, 3, 0, kPi / 2, 0.5, 3, kPi / 2, false},
        {CArc3D::FORM_ROTATED_ELLIPTICAL, 2, 3, 0, kPi / 2, 0.5, 3, kPi / 2, false},
    };
    for (const auto& row : forms) {
        SCOPED_TRACE(row.form);
        auto plain = Arc(row.r1, row.r2, row.start, row.end, 0);
        plain->SetForm(row.form);
        GraphicStruct* arc = plain->CreateGraphic(app_, Paper(), drawing_);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(GraphicRecKind(arc), GRAPHIC_KIND_ARC);
        ArcRecord record;
        ASSERT_TRUE(ArcGetCRRSERotF(arc, nullptr, &record));
        EXPECT_EQ(record.cx, 1);
        EXPECT_EQ(record.r1, 2);
        EXPECT_EQ(record.r2, row.recordR2);
        EXPECT_DOUBLE_EQ(record.end - record.start, row.sweep);
        EXPECT_EQ(record.closed != 0, row.closed);
    }

    // With a brush a quarter is a closed sector through the centre.
    CBrushedPropertyGr filled(CPropertyGr(), "Solid Fill");
    auto sector = Arc(1, 1, 0, kPi / 2, 0, filled);
    sector->SetForm(CArc3D::FORM_CIRCULAR_ARC);
    GraphicStruct* s = sector->CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicRecKind(s), GRAPHIC_KIND_CUSTOM);
    EXPECT_TRUE(GraphicRecClosed(s) & GRAPHIC_CLOSED);
    const LONG n = GraphicVertexCount(s);
    EXPECT_TRUE(CVertex(GraphicVertexAt(s, n - 2))
                    .IsSamePoint(CVertex(1, 2, 0))); // the centre, then the closing vertex
    EXPECT_EQ(GraphicGetBrushStyle(s), 1);
    // A whole circle with a brush stays an arc.
    auto disc = Arc(1, 1, 0, 0, 1, filled);
    EXPECT_EQ(GraphicRecKind(disc->CreateGraphic(app_, Paper(), drawing_)), GRAPHIC_KIND_ARC);

    // With a width: an outline, made a double line by the width; open arcs too are outlined closed.
    CBrushedPropertyGr wide;
    wide.SetPenWidth(0.3);
    wide.SetWidthValid(1);
    auto ring = Arc(1, 1, 0, kPi, 0, wide);
    GraphicStruct* r = ring->CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicRecRegenID(r), RegenMethodFromName(app_, "KVW25DblLine"));
    EXPECT_EQ(GraphicRecClosed(r), 0); // the double line ignores the flag

    // A radius the host refuses is an API error.
    auto bad = Arc(-1, -1, 0, 1, 0);
    ExpectFilterError(FILTER_ERR_API, [&] { bad->CreateGraphic(app_, Paper(), drawing_); });
    // An arc read from a host graphic (form 0) has no setter to go back through.
    CArc3D read{CBrushedPropertyGr()};
    ExpectFilterError(FILTER_ERR_API, [&] { read.CreateGraphic(app_, Paper(), drawing_); });
}

TEST_F(CreateCurvesTest, Arrowheads) {
    CPolyLine3D line(CBrushedPropertyGr(CPropertyGr(0x0000FF, "", 0.0, "0")), 0);
    for (double x : {0.0, 1.0, 2.0, 10.0})
        line.AddVertex(CVertex3D(x, 0, 0));
    CArrow3D both(CBrushedPropertyGr(), 1, 1);
    both.Build(line, 2.0, kPi / 2);
    EXPECT_TRUE(both.IsClosed());
    EXPECT_EQ(both.GetBrushedProperties().GetBrush().GetName(), GetSolidBrushName());
    EXPECT_EQ(both.GetBrushedProperties().GetColor(), 0x0000FF);
    ASSERT_EQ(both.GetVertexCount(), 8);
    const CPolyLine3D& heads = both;
    // The start head: tip (pen-up), two barbs size / cos(45) along the line turned 45 degrees each way.
    EXPECT_TRUE(heads.GetVertex(0).IsSamePoint(CVertex(0, 0, 0)));
    EXPECT_TRUE(heads.GetVertex(0).IsPenUp());
    EXPECT_TRUE(heads.GetVertex(1).IsSamePoint(CVertex(2, 2, 0)));
    EXPECT_TRUE(heads.GetVertex(2).IsSamePoint(CVertex(2, -2, 0)));
    EXPECT_TRUE(heads.GetVertex(3).IsSamePoint(CVertex(0, 0, 0)));
    // The end head points back from the last vertex.
    EXPECT_TRUE(heads.GetVertex(4).IsSamePoint(CVertex(10, 0, 0)));
    EXPECT_TRUE(heads.GetVertex(5).IsSamePoint(CVertex(8, -2, 0)));

    // Fitted, a head's base reaches the farthest vertex within 0.8 of its size.
    CArrow3D fitted(CBrushedPropertyGr(), 1, 0, 1);
    fitted.AddArrowhead(CVertex(0, 0, 0), CVertex(0, 0, 0), 0.0, kPi / 2); // no direction: scale 0.2
    EXPECT_EQ(fitted.GetVertexCount(), 4);
    CArrow3D fit(CBrushedPropertyGr(), 1, 0, 1);
    fit.Build(line, 3.0, kPi / 2); // 0.8 x 3 = 2.4: the vertex at 2 is the base, 10 ends the search
    EXPECT_TRUE(static_cast<const CPolyLine3D&>(fit).GetVertex(1).IsSamePoint(CVertex(3, 3, 0)));

    // A curve or arc is first turned into its outline.
    auto arc = Arc(1, 1, 0, kPi / 2, 0);
    CArrow3D onArc(CBrushedPropertyGr(), 0, 1);
    onArc.Build(*arc, 0.5, kPi / 3);
    EXPECT_TRUE(static_cast<const CPolyLine3D&>(onArc).GetVertex(0).IsSamePoint(CVertex(1, 3, 0)));

    // Under two vertices there is no head to draw.
    CPolyLine3D single(CBrushedPropertyGr(), 0);
    single.AddVertex(CVertex3D(1, 1, 0));
    CArrow3D none(CBrushedPropertyGr(), 1, 1);
    none.Build(single, 1.0, kPi / 2);
    EXPECT_EQ(none.GetVertexCount(), 0);
    CCurve3D empty(0, CBrushedPropertyGr(), 0);
    none.Build(empty, 1.0, kPi / 2);
    EXPECT_EQ(none.GetVertexCount(), 0);
}

} // namespace
