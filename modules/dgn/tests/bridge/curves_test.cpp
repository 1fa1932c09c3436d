// DGN curves (type 11) as SPLINEs through fit points: the samples of one segment at their exact
// parameters, repeated and collinear points, a 2D curve inside a rotated cell mapped into the cell's
// block, too few points reported to the tuner, the same samples as the solid converters' point stream,
// and arrays that stay grown from one curve to the next.
#include "curvefixture.h"

#include "bridge/br2errors.h"
#include "bridge/br2main.h"
#include "convert/sdageometry.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace bridge_curves_test {

using namespace bridgetest;
using namespace curvetest;
using Dgn8::DesignBuilder;
using Dgn8::Matrix3D;
using Dgn8::Point3D;
using Dgn8::Vector3D;

using BridgeCurves = Bridge;

// The Akima cubic of six points at x in [0, 1], written out for its one segment from P2 to P3.
Point3D OneSegment(const std::vector<Point3D>& p, double x) {
    // Needs six points. Their five chords become unit directions u[k] with the lengths kept apart;
    // the segment from p[2] to p[3] lies over chord 2.
    Vector3D u[5];
    double length[5];
    for (int k = 0; k < 5; ++k) {
        const Vector3D d = p[k + 1] - p[k];
        // The floor keeps 1 / length finite when two points coincide; the direction is then a zero
        // vector.
        length[k] = std::max(d.GetNorm(), 1e-12);
        u[k] = d * (1 / length[k]);
    }
    // The tangent at point i is weighed from chords i - 2 to i + 1, so tangent(2) and tangent(3)
    // together use all five. Each axis is weighed by itself: a = b = 0, c = 1, d = 3 gives w1 = 2,
    // w2 = 0 and the result b = 0, the slope of the straight side. When both weights are 0, the
    // mean of b and c avoids 0 / 0.
    auto tangent = [&](int i) {
        auto one = [&](double a, double b, double c, double d) {
            const double w1 = std::fabs(d - c), w2 = std::fabs(b - a);
            return w1 + w2 == 0 ? (b + c) / 2 : (w1 * b + w2 * c) / (w1 + w2);
        };
        return Vector3D{one(u[i - 2].x, u[i - 1].x, u[i].x, u[i + 1].x),
                        one(u[i - 2].y, u[i - 1].y, u[i].y, u[i + 1].y),
                        one(u[i - 2].z, u[i - 1].z, u[i].z, u[i + 1].z)};
    };
    const Vector3D ta = tangent(2), tb = tangent(3);
    // Cubic Hermite coefficients for t from 0 to h. At t = h the terms add up to p[2] + u[2] * h,
    // which is p[3], and the slope there is tb.
    const double h = length[2];
    const Vector3D c2 = (u[2] * 3 - ta * 2 - tb) * (1 / h);
    const Vector3D c3 = (ta + tb - u[2] * 2) * (1 / (h * h));
    // The end point is returned itself, free of the rounding in the sum below.
    if (x >= 1) return p[3];
    const double t = x * h;
    return p[2] + ta * t + c2 * (t * t) + c3 * (t * t * t);
}

void ExpectNear(const Point3D& a, const Point3D& b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Six points leave one segment, because the two points at either end only shape the tangents. A
// curve of s segments has 7s + 1 fit points: its s + 1 knots, three samples after each knot but
// the last and three before each knot but the first. Here that makes 8.
TEST_F(BridgeCurves, SixPointsGiveEightFitPointsAtTheirParameters) {
    const std::vector<Point3D> p = {{0, 0, 0}, {1, 2, 0.5}, {2, 1, 1}, {4, 3, 0}, {5, 1, -1}, {7, 2, 0}};
    DesignBuilder b;
    b.Curve(p);
    auto out = Convert(b);
    ASSERT_EQ(out->code, 0u);
    const std::vector<Spline> splines = Splines(out->db);
    ASSERT_EQ(splines.size(), 1u);
    const Spline& s = splines[0];
    EXPECT_EQ(s.body.degree, 3);
    EXPECT_EQ(s.body.flags, 0);
    EXPECT_EQ(s.body.knotCount, 0);
    EXPECT_EQ(s.body.controlCount, 0);
    EXPECT_EQ(s.body.fitCount, 8);
    EXPECT_EQ(s.body.knotTolerance, 0);
    EXPECT_EQ(s.body.controlTolerance, 0);
    EXPECT_EQ(s.body.fitTolerance, 0);
    ASSERT_EQ(s.fits.size(), 8u);
    // The ends are the curve's third and third-last points exactly.
    EXPECT_EQ(s.fits.front().x, 2);
    EXPECT_EQ(s.fits.front().y, 1);
    EXPECT_EQ(s.fits.back().x, 4);
    EXPECT_EQ(s.fits.back().y, 3);
    const std::vector<double> x = SampleParameters(1);
    // With one segment the offsets are 1/6, 1/14 and 1/30, taken inward from both ends. This pins
    // down the helper's parameters, on which the tests with more segments rely too.
    ASSERT_EQ(
        x, (std::vector<double>{0, 1.0 / 30, 1.0 / 14, 1.0 / 6, 1 - 1.0 / 6, 1 - 1.0 / 14, 1 - 1.0 / 30, 1}));
    for (size_t i = 0; i < 8; ++i)
        ExpectNear(s.fits[i], OneSegment(p, x[i]), 1e-12, "fit point " + std::to_string(i));
    // Samples bunch up near the knots.
    EXPECT_LT((s.fits[1] - s.fits[0]).GetNorm(), (s.fits[3] - s.fits[2]).GetNorm());
}

TEST_F(BridgeCurves, RepeatedAndCollinearPointsGiveFiniteFitPoints) {
    DesignBuilder b;
    // Two equal consecutive points: that chord counts as 1e-12 long.
    b.Curve({{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {3, 0, 0}, {4, 2, 0}, {5, 0, 0}, {6, 1, 0}});
    // Points on one line: every tangent along it, every fit point on it.
    b.Curve({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {4, 8, 12}, {5, 10, 15}, {7, 14, 21}, {8, 16, 24}});
    auto out = Convert(b);
    ASSERT_EQ(out->code, 0u);
    const std::vector<Spline> splines = Splines(out->db);
    ASSERT_EQ(splines.size(), 2u);
    EXPECT_EQ(splines[0].fits.size(), 15u);
    for (const Point3D& f : splines[0].fits)
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
    ASSERT_EQ(splines[1].fits.size(), 15u);
    // The line is (x, 2x, 3x), and the curve runs from its third point at x = 2 to its third-last
    // at x = 5. Seven points make two segments, hence 15 samples.
    for (const Point3D& f : splines[1].fits) {
        EXPECT_NEAR(f.y, 2 * f.x, 1e-12);
        EXPECT_NEAR(f.z, 3 * f.x, 1e-12);
        EXPECT_GE(f.x, 2 - 1e-12);
        EXPECT_LE(f.x, 5 + 1e-12);
    }
    // Strictly rising x means that the samples neither repeat nor turn back, not even across the
    // inner knot.
    for (size_t i = 1; i < splines[1].fits.size(); ++i)
        EXPECT_GT(splines[1].fits[i].x, splines[1].fits[i - 1].x) << i;
}

TEST_F(BridgeCurves, FlatCurveInARotatedCellIsWrittenInTheCellsBlock) {
    const std::vector<Point3D> p = {{10, 0, 0}, {11, 1, 0}, {12, 0, 0}, {13, 2, 0},
                                    {14, 1, 0}, {15, 3, 0}, {16, 0, 0}};
    const Matrix3D rotation = Matrix3D::MakeRotation(std::numbers::pi / 6);
    const Point3D origin{12, 1, 0};
    DesignBuilder b;
    b.Flat().BeginCell("ROT", rotation, origin).Curve(p).Line({12, 1, 0}, {13, 1, 0}).End();
    auto out = Convert(b);
    ASSERT_EQ(out->code, 0u);
    EXPECT_TRUE(Splines(out->db).empty());
    const std::vector<Spline> splines = Splines(out->db, "ROT");
    ASSERT_EQ(splines.size(), 1u);
    const Spline& s = splines[0];
    ASSERT_EQ(s.fits.size(), 15u);

    // The expected samples come from the solid converters' curve, fed with world coordinates. The
    // points are set and Prepare has to succeed before LocalPointAt is used.
    SDA::StreamCurve world;
    world.SetPointCount(static_cast<unsigned>(p.size()));
    for (unsigned i = 0; i < p.size(); ++i)
        world.SetPoint(i, SDA::Vector(p[i].x, p[i].y, p[i].z));
    ASSERT_EQ(world.Prepare(), 0);
    const std::vector<double> x = SampleParameters(2);
    // Block points are relative to the cell: the first sample (12, 0, 0) is 1 away from the cell's
    // origin (12, 1, 0), so in the block it is 1 away from zero. Rotating first and adding the
    // origin second undoes this.
    for (size_t i = 0; i < s.fits.size(); ++i) {
        // Block coordinates placed back by the cell: the world sample.
        const Point3D back = rotation * s.fits[i] + Vector3D{origin.x, origin.y, origin.z};
        SDA::Vector expected;
        world.LocalPointAt(expected, x[i]);
        ExpectNear(back, {expected.x, expected.y, expected.z}, 1e-12, "fit point " + std::to_string(i));
        EXPECT_NEAR(s.fits[i].z, 0, 1e-12);
    }
    // Not the world points themselves.
    EXPECT_GT((s.fits[0] - Point3D{12, 0, 0}).GetNorm(), 0.5);
}

// Twelve points give 7 segments and 50 samples. They are compared without a tolerance, so both
// sides must round alike: a formula that is only algebraically equal can fail here.
TEST_F(BridgeCurves, SamplesEqualThePointStreamOfTheSolidConverters) {
    std::vector<Point3D> p;
    for (int i = 0; i < 12; ++i)
        p.push_back({i * 1.5, std::sin(i * 0.7) * 3, std::cos(i * 0.4) + i * 0.1});
    DesignBuilder b;
    b.Curve(p);
    auto out = Convert(b);
    const std::vector<Spline> splines = Splines(out->db);
    ASSERT_EQ(splines.size(), 1u);
    SDA::StreamCurve stream;
    stream.SetPointCount(static_cast<unsigned>(p.size()));
    for (unsigned i = 0; i < p.size(); ++i)
        stream.SetPoint(i, SDA::Vector(p[i].x, p[i].y, p[i].z));
    ASSERT_EQ(stream.Prepare(), 0);
    const std::vector<double> x = SampleParameters(7);
    ASSERT_EQ(splines[0].fits.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        SDA::Vector v;
        stream.LocalPointAt(v, x[i]);
        EXPECT_EQ(splines[0].fits[i].x, v.x) << i;
        EXPECT_EQ(splines[0].fits[i].y, v.y) << i;
        EXPECT_EQ(splines[0].fits[i].z, v.z) << i;
    }
}

// Three curves fail and one works: five points are one too few (232), an infinite coordinate is
// refused (13), and a withheld interface gives COM's 0x80004002. Curves 71 and 72 have six points,
// so the count is not what stops them. Each failure is reported with its id, and the walk goes on
// to 73.
TEST_F(BridgeCurves, CurvesThatCannotBeWrittenAreReportedAndLeaveNoSpline) {
    DesignBuilder b;
    b.Curve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}}).Id(70);
    const double inf = std::numeric_limits<double>::infinity();
    b.Curve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, inf, 0}, {4, 0, 0}, {5, 0, 0}}).Id(71);
    b.Curve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 0, 0}})
        .Id(72)
        .Withhold(Dgn8::IDPCurve3D::m_iid);
    b.Curve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 0, 0}}).Id(73);
    RecordingTuner tuner;
    auto out = Convert(b, &tuner);
    ASSERT_EQ(out->code, 0u);
    EXPECT_EQ(tuner.errors, (std::vector<std::pair<int, uint64_t>>{{232, 70}, {13, 71}, {0x80004002, 72}}));
    const std::vector<Entity> all = ModelEntities(out->db);
    // Counts entities of every kind, so a failed curve has not left something other than a SPLINE
    // behind either.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(Splines(out->db).size(), 1u);
}

// Calls ConvertCurve directly, so that its own checks answer: 87 for null and 13 for an element
// that is not a curve.
TEST_F(BridgeCurves, ConvertCurveChecksItsElement) {
    DesignBuilder b;
    b.Line({0, 0, 0}, {1, 0, 0});
    std::shared_ptr<Dgn8::Design> design = b.Build();
    BR2Tuner tuner;
    BR2Main converter(design->Model(0), &tuner);
    EXPECT_EQ(converter.ConvertCurve(nullptr), 87u);
    Dgn8::IDPElementList* raw = nullptr;
    ASSERT_EQ(design->Model(0)->GetElementList(0, &raw), 0u);
    Dgn8::Ref<Dgn8::IDPElementList> list(raw);
    list->GoFirst(0);
    Dgn8::IDPElement* line = nullptr;
    list->GetCurrent(&line);
    Dgn8::Ref<Dgn8::IDPElement> held(line);
    EXPECT_EQ(converter.ConvertCurve(line), 13u);
}

// The first element of model 0 of the design.
Dgn8::Ref<Dgn8::IDPElement> FirstElement(const std::shared_ptr<Dgn8::Design>& design) {
    Dgn8::IDPElementList* raw = nullptr;
    // An ASSERT cannot stand here: it returns without a value, and this function has one to
    // return.
    EXPECT_EQ(design->Model(0)->GetElementList(0, &raw), 0u);
    Dgn8::Ref<Dgn8::IDPElementList> list(raw);
    list->GoFirst(0);
    Dgn8::IDPElement* element = nullptr;
    list->GetCurrent(&element);
    return Dgn8::Ref<Dgn8::IDPElement>(element);
}

// The long curve goes first so that the arrays grow; the short one then fits without reallocating,
// which the unchanged pointer shows.
TEST_F(BridgeCurves, ArraysStayGrownFromOneCurveToTheNext) {
    std::vector<Point3D> many, few;
    for (int i = 0; i < 100; ++i)
        many.push_back({static_cast<double>(i), std::sin(i * 0.3), 0});
    for (int i = 0; i < 10; ++i)
        few.push_back({static_cast<double>(i), std::cos(i * 0.5), 1});
    DesignBuilder b;
    b.Curve(many);
    std::shared_ptr<Dgn8::Design> design = b.Build();
    DesignBuilder c;
    c.Curve(few);
    std::shared_ptr<Dgn8::Design> second = c.Build();
    BR2Tuner tuner;
    BR2Main converter(design->Model(0), &tuner);
    // The temporary Ref lives until the end of the full expression, so the pointer from Get stays
    // valid throughout the call.
    ASSERT_EQ(converter.ConvertCurve(FirstElement(design).Get()), 0u);
    const Point3D* storage = converter.CurveConverter().PointStorage();
    EXPECT_EQ(converter.CurveConverter().PointCount(), 100u);
    // A second, shorter curve reuses the storage and carries nothing over from the first.
    ASSERT_EQ(converter.ConvertCurve(FirstElement(second).Get()), 0u);
    EXPECT_EQ(converter.CurveConverter().PointStorage(), storage);
    EXPECT_EQ(converter.CurveConverter().PointCount(), 10u);
    EXPECT_EQ(converter.CurveConverter().Segments(), 5u);
    // PointAt takes the curve parameter: 1 is the end of the curve, the third-last of the ten
    // points, which is few[7].
    EXPECT_EQ(converter.CurveConverter().PointAt(1).y, few[7].y);
    TkDatabase* db = nullptr;
    ASSERT_EQ(converter.Run(&db), 0u);
    // Two come from the direct calls and the third from Run, which converts the first design's
    // curve again; all land in the same database.
    EXPECT_EQ(Splines(db).size(), 3u);
    TkCloseDatabase(db);
}

} // namespace bridge_curves_test
