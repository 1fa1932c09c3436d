// Spline surfaces of the kit: the curve definitions with their queries and exact pieces, the
// surface of revolution made exact, the spline-surface record in both layouts, and the data the kit
// refuses.
#include "sattest.h"

#include <cmath>

namespace spline_test {

using ACIS::Vec3;
using sattest::Restore;
using sattest::Save;

constexpr double kPi = 3.14159265358979323846;

class SatSpline : public ::testing::Test {
protected:
    void SetUp() override { ACIS::SetSaveClock(sattest::FixedClock); }
    void TearDown() override { ACIS::SetSaveClock(nullptr); }
};

double Distance(const Vec3& a, const Vec3& b) {
    return (a - b).Length();
}

// A rational biquadratic patch: a quarter cylinder of radius 2 and height 3 along y.
ACIS::SplineSurfaceData QuarterCylinder() {
    // Quadratic in u, linear in v. The end multiplicities equal the degree, not the degree plus
    // one, so the number of points is their sum less the degree, plus one: 2 + 2 - 2 + 1 = 3 in u
    // and 1 + 1 - 1 + 1 = 2 in v, six together. A change to degrees, knots or multiplicities has
    // to keep points and weights at that count.
    ACIS::SplineSurfaceData d;
    d.degreeU = 2;
    d.degreeV = 1;
    d.rationalU = true;
    d.knotsU = {0, 1};
    d.multsU = {2, 2};
    d.knotsV = {0, 3};
    d.multsV = {1, 1};
    // The middle point (2, 0, 2) is where the end tangents of the quarter circle meet, and the
    // cosine of 45 degrees is the weight that makes the arc exact. Halfway along, x and z are both
    // (2 + 4w) / (2 + 2w) = 1.4142, which is at radius 2.
    const double w = std::sqrt(0.5);
    const Vec3 ring[3] = {{2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k) {
            // u is the outer loop and v the inner one: the two points of one u row lie next to
            // each other.
            d.points.push_back(ring[i] + Vec3(0, 3.0 * k, 0));
            d.weights.push_back(i == 1 ? w : 1.0);
        }
    return d;
}

TEST_F(SatSpline, CurveDefinitionsAnswerTheirQueries) {
    const ACIS::StraightDef line(Vec3(1, 0, 0), Vec3(0, 3, 0));
    EXPECT_FALSE(line.IsPeriodic());
    EXPECT_EQ(line.Period(), 0);
    EXPECT_DOUBLE_EQ(line.ParameterAt(Vec3(7, 2, 5)), 2);
    const ACIS::EllipseDef ellipse(Vec3(1, 1, 0), Vec3(0, 0, 2), Vec3(2, 0, 0), 0.5);
    EXPECT_TRUE(ellipse.IsPeriodic());
    EXPECT_DOUBLE_EQ(ellipse.Period(), 2 * kPi);
    // Values above pi check that the parameter comes back between 0 and 2 pi and not as a negative
    // angle.
    for (double t : {0.0, 0.3, 2.0, 3.5, 6.0})
        EXPECT_NEAR(ellipse.ParameterAt(ellipse.PointAt(t)), t, 1e-12) << t;
    EXPECT_NEAR(Distance(ellipse.PointAt(kPi / 2), Vec3(1, 2, 0)), 0, 1e-15);

    ACIS::StraightDef ranged = line;
    ranged.SetRange(-1, 4);
    EXPECT_TRUE(ranged.bounded);
    EXPECT_THROW(ranged.SetRange(2, 1), ACIS::Exception);
    // A NaN makes an ordering comparison false, so a test for reversed limits alone would let it
    // in.
    EXPECT_THROW(ranged.SetRange(0, NAN), ACIS::Exception);
    EXPECT_THROW(ACIS::EllipseDef(Vec3(), Vec3(0, 0, 1), Vec3(), 1), ACIS::Exception);

    // Exact pieces: a line of degree 1; an ellipse arc rational quadratic, a span per quarter turn
    // at most, every point of it on the ellipse.
    ACIS::NurbsCurveData piece;
    line.Piece(-1, 2, piece);
    EXPECT_EQ(piece.degree, 1);
    EXPECT_FALSE(piece.rational);
    // The piece runs over the line's own parameter, -1 to 2, so the same 0.5 must give the same
    // point on both.
    EXPECT_NEAR(Distance(sattest::CurvePoint(piece, 0.5), line.PointAt(0.5)), 0, 1e-15);
    struct Case {
        double from, to;
        size_t spans;
    };
    // The span count is the length over a quarter turn, 1.5708, rounded up: 1 to 3 has length 2
    // and needs two, 5 to 5.1 needs one. A span has three control points and shares its ends, so
    // two spans have five points and three knots.
    for (const Case& k : {Case{0, 2 * kPi, 4}, Case{-kPi / 2, kPi / 2, 2}, Case{5, 5.1, 1}, Case{1, 3, 2}}) {
        ellipse.Piece(k.from, k.to, piece);
        piece.Check();
        EXPECT_EQ(piece.knots.size(), k.spans + 1) << k.from;
        EXPECT_EQ(piece.points.size(), 2 * k.spans + 1);
        EXPECT_NEAR(Distance(piece.points.front(), ellipse.PointAt(k.from)), 0, 1e-14);
        EXPECT_NEAR(Distance(piece.points.back(), ellipse.PointAt(k.to)), 0, 1e-14);
        for (int i = 0; i <= 50; ++i) {
            const double t = k.from + (k.to - k.from) * i / 50;
            // Between the knots the parameter of the arc is not the ellipse's angle, so PointAt(t)
            // could be another point. The curve point is sent through ParameterAt and back
            // instead, which leaves it in place only if it lies on the ellipse.
            const Vec3 p = sattest::CurvePoint(piece, t);
            EXPECT_NEAR(Distance(ellipse.PointAt(ellipse.ParameterAt(p)), p), 0, 1e-13) << t;
        }
    }
    EXPECT_THROW(ellipse.Piece(0, 7, piece), ACIS::Exception);
}

// The surface of revolution, turned back into the plane of its profile at each point, lies on the
// profile.
TEST_F(SatSpline, RevolutionIsExact) {
    // The slant line has radius 1 at height 0 and widens as it rises, which sweeps a cone; the arc
    // is centred 3 from the axis with a half width of 1. Both stay clear of the axis over the
    // ranges below, so a radius taken with hypot has no sign to lose.
    const ACIS::StraightDef slant(Vec3(1, 0, 0), Vec3(1, 0, 2));
    const ACIS::EllipseDef arc(Vec3(3, 0, 1), Vec3(0, -1, 0), Vec3(1, 0, 0), 0.5);
    struct Case {
        const ACIS::CurveDef* curve;
        double u0, u1, v0, v1;
        size_t vSpans;
    };
    const Case cases[] = {
        {&slant, 0, 2, 0, 2 * kPi, 4},
        {&slant, -1, 1, 0.5, 2, 1},
        {&arc, 0, 2 * kPi, 0, 2 * kPi, 4},
        {&arc, 1, 4, 0, 3, 2},
    };
    for (const Case& k : cases) {
        // The profiles are locals here and the flag is false; where the profile comes from new,
        // further down, it is true. The axis has length 3 and starts at height 5, and neither may
        // show in the surface, because points are compared at their own height.
        ACIS::Rot_spl_sur surface(k.curve, false, Vec3(0, 0, 5), Vec3(0, 0, 3));
        surface.SetURange(k.u0, k.u1);
        surface.SetVRange(k.v0, k.v1);
        ACIS::SplineSurfaceData d;
        surface.Nurbs(d);
        d.Check();
        EXPECT_EQ(d.knotsV.size(), k.vSpans + 1);
        // The 6 divides the full turns, 6.283 long, from the arcs of 1.5 and 3: a full turn is
        // closed, an arc is open.
        EXPECT_EQ(d.formV, k.v1 - k.v0 > 6 ? ACIS::SplineForm::kClosed : ACIS::SplineForm::kOpen);
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) {
                const double u = k.u0 + (k.u1 - k.u0) * i / 10, v = k.v0 + (k.v1 - k.v0) * j / 10;
                const Vec3 p = sattest::SurfacePoint(d, u, v);
                // Turned back by its angle: a point of the profile's plane y = 0 at the same height
                // and radius. The parameter v is the angle only at the knots.
                const double angle = std::atan2(p.y, p.x);
                const Vec3 back(std::hypot(p.x, p.y), 0, p.z);
                EXPECT_NEAR(Distance(k.curve->PointAt(k.curve->ParameterAt(back)), back), 0, 1e-12)
                    << u << " " << v;
                // Steps 0, 5 and 10 are the ends and the middle. The middle is the knot between
                // the two spans of the arc from 0 to 3, and for the single span from 0.5 to 2 the
                // angle is right there by symmetry. Full turns are left out, as atan2 jumps to
                // negative angles past pi.
                if (j % 5 == 0 && k.v1 - k.v0 < 6) {
                    EXPECT_NEAR(angle, v, 1e-12);
                }
            }
    }
    ACIS::Rot_spl_sur surface(&slant, false, Vec3(), Vec3(0, 0, 1));
    EXPECT_THROW(surface.SetVRange(0, 7), ACIS::Exception);
    EXPECT_THROW(surface.SetURange(1, 1), ACIS::Exception);
    EXPECT_THROW(ACIS::Rot_spl_sur(&slant, false, Vec3(), Vec3()), ACIS::Exception);
}

TEST_F(SatSpline, RecordsRestoreAsWrittenInBothLayouts) {
    ACIS::Container c;
    ACIS::Shell* shell = sattest::MakeBody(c);
    auto* profile = new ACIS::EllipseDef(Vec3(3, 0, 0), Vec3(0, -1, 0), Vec3(1, 0, 0), 0.5);
    auto revolution = std::make_unique<ACIS::Rot_spl_sur>(profile, true, Vec3(), Vec3(0, 0, 1));
    // Both ranges are set before the move into the entity below, which leaves revolution null.
    revolution->SetURange(0.5, 2);
    revolution->SetVRange(0, 1);
    auto* turned = c.Make<ACIS::Spline>(std::move(revolution));
    auto* patch = c.Make<ACIS::Spline>(QuarterCylinder());
    patch->SetReversed(true);
    shell->AddFace(c, nullptr, turned);
    shell->AddFace(c, nullptr, patch);
    for (long version : {400L, 700L}) {
        const std::string text = Save(c, version, version == 700);
        // The 700 record has two more fields after the attribute pointer; this part of the
        // definition reads alike in both layouts. The lone u says that the patch is rational in u,
        // and the knots follow as pairs of value and multiplicity: 0 2 1 2 for u, then 0 1 3 1 for
        // v.
        EXPECT_NE(text.find("spline-surface $-1 " + std::string(version == 700 ? "-1 $-1 " : "") +
                            "reversed { exactsur full nurbs 2 1 u open open none none 2 2 0 2 1 2 0 1 3 1 "),
                  std::string::npos)
            << text;
        ACIS::Container again;
        Restore(again, text);
        std::vector<const ACIS::Spline*> splines;
        for (const auto& e : again.Entities())
            if (auto* s = dynamic_cast<const ACIS::Spline*>(e.get())) splines.push_back(s);
        ASSERT_EQ(splines.size(), 2u);
        const ACIS::SplineSurfaceData expected[2] = {turned->Data(), patch->Data()};
        for (int i = 0; i < 2; ++i) {
            const ACIS::SplineSurfaceData d = splines[static_cast<size_t>(i)]->Data();
            EXPECT_EQ(d.degreeU, expected[i].degreeU);
            EXPECT_EQ(d.rationalV, expected[i].rationalV);
            EXPECT_EQ(d.knotsU, expected[i].knotsU);
            EXPECT_EQ(d.multsV, expected[i].multsV);
            EXPECT_EQ(d.weights, expected[i].weights);
            ASSERT_EQ(d.points.size(), expected[i].points.size());
            // No tolerance is allowed here: the numbers in the text must give back the same
            // doubles.
            for (size_t k = 0; k < d.points.size(); ++k)
                EXPECT_EQ(Distance(d.points[k], expected[i].points[k]), 0);
        }
        EXPECT_FALSE(splines[0]->reversed);
        EXPECT_TRUE(splines[1]->reversed);
        EXPECT_EQ(Save(again, version, version == 700), text);
    }
}

TEST_F(SatSpline, BadDataIsRefused) {
    struct Case {
        const char* what;
        void (*spoil)(ACIS::SplineSurfaceData&);
    };
    // Each entry spoils a fresh patch in one respect. The v degree is 1, so a multiplicity of 2 is
    // already too high, and without its last point the patch has five where the knots ask for six.
    const Case cases[] = {
        {"one knot", [](ACIS::SplineSurfaceData& d) { d.knotsU = {0}, d.multsU = {2}; }},
        {"knots not increasing", [](ACIS::SplineSurfaceData& d) { d.knotsV = {3, 3}; }},
        {"a multiplicity above the degree", [](ACIS::SplineSurfaceData& d) { d.multsV = {2, 1}; }},
        {"points and knots disagree", [](ACIS::SplineSurfaceData& d) { d.points.pop_back(); }},
        {"a weight of 0", [](ACIS::SplineSurfaceData& d) { d.weights[2] = 0; }},
        {"a point not finite", [](ACIS::SplineSurfaceData& d) { d.points[1].z = NAN; }},
        {"weights missing", [](ACIS::SplineSurfaceData& d) { d.weights.clear(); }},
    };
    for (const Case& k : cases) {
        ACIS::SplineSurfaceData d = QuarterCylinder();
        k.spoil(d);
        ACIS::Container c;
        EXPECT_THROW(c.Make<ACIS::Spline>(d), ACIS::Exception) << k.what;
    }

    // Text: each spoilt in one token of a good record. Such a definition is kept as read (it may be
    // data of another program) and written back unchanged in its own layout only.
    ACIS::Container c;
    sattest::MakeBody(c)->AddFace(c, nullptr, c.Make<ACIS::Spline>(QuarterCylinder()));
    const std::string good = Save(c, 400);
    const std::string record = "nurbs 2 1 u open open none none 2 2 0 2 1 2 0 1 3 1 ";
    ASSERT_NE(good.find(record), std::string::npos) << good;
    struct Text {
        const char* what;
        const char* from;
        const char* to;
    };
    // A knot count of 99999999 is far more than the record has tokens for, and it must end as a
    // kept record like the rest. In the decreasing row the first v knot becomes 4, above the 3
    // that follows.
    const Text texts[] = {
        {"a knot count past the record", "none none 2 2 ", "none none 2 99999999 "},
        {"a form that is no form", "u open open", "u open twisted"},
        {"decreasing knots", "0 2 1 2 0 1 3 1", "0 2 1 2 4 1 3 1"},
        {"another spline kind", "exactsur full", "rot_spl_sur full"},
        {"a record longer than its kind", "} I I I I", "} I I I I 7"},
        {"a degree of 0", "nurbs 2 1 u", "nurbs 2 0 u"},
    };
    for (const Text& t : texts) {
        std::string text = good;
        const size_t at = text.find(t.from);
        ASSERT_NE(at, std::string::npos) << t.what;
        text.replace(at, std::strlen(t.from), t.to);
        ACIS::Container again;
        Restore(again, text);
        const ACIS::Spline* kept = nullptr;
        for (const auto& e : again.Entities())
            if (auto* s = dynamic_cast<const ACIS::Spline*>(e.get())) kept = s;
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->Kept()) << t.what;
        EXPECT_THROW(kept->Data(), ACIS::Exception);
        EXPECT_EQ(Save(again, 400), text);
        // The kept tokens fit the layout they were read in and are not turned into another.
        EXPECT_THROW(Save(again, 700), ACIS::Exception);
    }
}

TEST_F(SatSpline, EzdxfParsesSplineFaces) {
    if (!sattest::HaveEzdxf()) GTEST_SKIP();
    ACIS::Container c;
    ACIS::Shell* shell = sattest::MakeBody(c);
    shell->AddFace(c, nullptr, c.Make<ACIS::Spline>(QuarterCylinder()));
    std::vector<std::string> paths;
    for (long version : {400L, 700L})
        paths.push_back(sattest::WriteScratch("spline" + std::to_string(version) + ".sat", Save(c, version)));
    const std::string report = sattest::EzdxfReport(paths);
    // The face has a surface but no loop, so ezdxf counts one face and nothing else.
    EXPECT_EQ(sattest::Lines(report, "body"), (std::vector<std::string>{"body 1 0 0 0 0", "body 1 0 0 0 0"}))
        << report;
}

} // namespace spline_test

namespace facebuilder_test {

using ACIS::Vec3;
using sattest::Restore;
using sattest::Save;

// A bicubic patch of 4 x 4 control points over [0, 1]^2.
void Bicubic(ACIS::ABBSSurfCr& b) {
    b.SetType("nubs");
    b.SetDegrees(3, 3);
    b.SetForms("open", "open");
    b.SetUKnotCount(2);
    b.SetVKnotCount(2);
    b.SetUKnot(0, 0, 3);
    b.SetUKnot(1, 1, 3);
    b.SetVKnot(0, 0, 3);
    b.SetVKnot(1, 1, 3);
    // The net's size follows from the degrees and knots, 3 + 3 - 3 + 1 = 4 each way, so this call
    // comes after them and before the first control point.
    b.SizeNet();
    // Two inner points, (1, 1) and (2, 1), are raised to z = 1. The rim stays flat, and the bump
    // lies nearer to v = 0, so swapping u and v gives another surface.
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 4; ++k)
            b.SetControlPoint(i, k, static_cast<double>(i), static_cast<double>(k), (i == 1 || i == 2) && k == 1 ? 1 : 0, 0);
}

class SatFaceBuilder : public ::testing::Test {
protected:
    void SetUp() override { ACIS::SetSaveClock(sattest::FixedClock); }
    void TearDown() override { ACIS::SetSaveClock(nullptr); }
};

TEST_F(SatFaceBuilder, SquareLoopWithoutTrims) {
    ACIS::Container c;
    ACIS::Shell* shell = sattest::MakeBody(c);
    ACIS::ABBSSurfCr b(c);
    Bicubic(b);
    b.SetReversed(true);
    ACIS::Loop* loop = b.Loops();
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->next, nullptr);
    shell->AddFace(c, loop, b.Surface());
    EXPECT_TRUE(b.Surface()->reversed);
    // Four sides, clockwise in (u, v) from (0, 0); each edge on the surface's boundary curve.
    const double corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const ACIS::Coedge* co = loop->coedge;
    for (const auto& corner : corners) {
        const auto* p = dynamic_cast<const ACIS::PCurve*>(co->pcurve);
        ASSERT_TRUE(p);
        // A reversed coedge runs against its pcurve, so its start is the pcurve's last point.
        const Vec3 start = co->reversed ? p->data.points.back() : p->data.points.front();
        EXPECT_EQ(start.x, corner[0]);
        EXPECT_EQ(start.y, corner[1]);
        const auto* curve = dynamic_cast<const ACIS::IntCurve*>(co->edge->curve);
        ASSERT_TRUE(curve);
        const Vec3 mid = curve->PointAt((curve->low + curve->high) / 2);
        // Curve and pcurve share one parameter, so the middle of the curve's range also gives its
        // (u, v) point, and the surface there must give the same point in space.
        const Vec3 uv = p->data.PointAt((curve->low + curve->high) / 2);
        EXPECT_NEAR((sattest::SurfacePoint(b.Surface()->Data(), uv.x, uv.y) - mid).Length(), 0, 1e-14);
        co = co->next;
    }
    EXPECT_EQ(co, loop->coedge);
    // Saved and read back as written, in both layouts.
    for (long version : {400L, 700L}) {
        const std::string text = Save(c, version, true);
        ACIS::Container again;
        Restore(again, text);
        EXPECT_EQ(Save(again, version, true), text);
        EXPECT_EQ(again.Count("intcurve-curve"), 4u);
        EXPECT_EQ(again.Count("pcurve"), 4u);
    }
}

TEST_F(SatFaceBuilder, OneLoopPerTrimCurve) {
    ACIS::Container c;
    ACIS::ABBSSurfCr b(c);
    Bicubic(b);
    for (double r : {0.4, 0.1}) {
        ACIS::BS_2_3_Curve trim(9);
        for (size_t k = 0; k < 9; ++k) {
            // With k % 8 the ninth point takes the same angle as the first, so the trim closes
            // exactly, without a rounding gap.
            const double a = 2 * spline_test::kPi * static_cast<double>(k % 8) / 8;
            const double u = 0.5 + r * std::cos(a), v = 0.5 + r * std::sin(a);
            const Vec3 p = sattest::SurfacePoint(b.Surface()->Data(), u, v);
            trim.SetControlPoint(k, p.x, p.y, p.z, 0);
            trim.SetParameterPoint(k, u, v);
        }
        b.AddTrimCurve(trim);
    }
    b.SetHasTrims(true);
    ACIS::Loop* loop = b.Loops();
    ASSERT_TRUE(loop && loop->next && !loop->next->next);
    for (const ACIS::Loop* l = loop; l; l = l->next) {
        const ACIS::Coedge* co = l->coedge;
        // A closed trim becomes a single edge, so its coedge is its own next.
        EXPECT_EQ(co->next, co);
        EXPECT_EQ(co->edge->start, co->edge->end); // closed on its first point
        const auto* curve = dynamic_cast<const ACIS::IntCurve*>(co->edge->curve);
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->data.degree, 1);
        EXPECT_FALSE(curve->data.rational);
        EXPECT_EQ(curve->data.points.size(), 9u);
        // The points are joined by straight pieces and the parameter counts them, so point 3 is at
        // 3.
        EXPECT_DOUBLE_EQ(curve->ParameterAt(curve->data.points[3]), 3);
    }
    // Bad input throws.
    ACIS::ABBSSurfCr bad(c);
    bad.SetUKnotCount(1);
    bad.SetVKnotCount(2);
    EXPECT_THROW(bad.SizeNet(), ACIS::Exception);
    EXPECT_THROW(bad.Surface(), ACIS::Exception);
    EXPECT_THROW(bad.SetType("nurbs", false, false), ACIS::Exception);
    EXPECT_THROW(bad.SetForms("open", "twisted"), ACIS::Exception);
    EXPECT_THROW(b.SetControlPoint(4, 0, 0, 0, 0, 0), ACIS::Exception);
    ACIS::ABBSSurfCr counts(c);
    Bicubic(counts);
    // The net was sized with 4 rows, but a last multiplicity of 2 asks for 3 + 2 - 3 + 1 = 3.
    counts.SetUKnot(1, 1, 2); // the net no longer matches the knots
    EXPECT_THROW(counts.Surface(), ACIS::Exception);
}

// Curves of other programs' kinds are kept as read.
TEST_F(SatFaceBuilder, OtherCurveKindsAreKept) {
    const std::string head =
        "400 0 1 0 \n3 abc 12 ACIS 4.00 NT 24 Sat Dec 13 00:00:00 2025 \n-1 1e-07 1e-10 \n";
    // The second pcurve has no definition in braces but points to record 0, the intcurve, and this
    // form must come through unchanged as well.
    const std::string text = head + "intcurve-curve $-1 forward { surfintcur 1 2 3 } I I #\n"
                                    "pcurve $-1 0 forward { exp_par_cur 7 } #\n"
                                    "pcurve $-1 1 forward $0 0 0 #\n"
                                    "End-of-ACIS-data\n";
    ACIS::Container c;
    Restore(c, text);
    const std::string again = Save(c, 400);
    EXPECT_EQ(again.substr(again.find("intcurve")), text.substr(text.find("intcurve")));
    EXPECT_THROW(Save(c, 700), ACIS::Exception);
}

} // namespace facebuilder_test
