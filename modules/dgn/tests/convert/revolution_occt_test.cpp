// The revolution body builder and ConvertRevolution: the faces each profile kind sweeps, partial and
// full, with every body read back from its saved text and checked for consistency (vertices on
// curves, curves on surfaces, closed loops, paired boundaries of solids); the spline surface of
// revolution against the analytic revolution through Open CASCADE; the conversion's placement,
// failures and modes; ezdxf's reading of the 3DSOLIDs.
#include "convert/acischeck.h"
#include "convert/acisfixture.h"

#include <cmath>

namespace revolution_test {

using acisfixture::All;
using acisfixture::CoedgeCount;
using acisfixture::Curves;
using acisfixture::FacesOf;
using acisfixture::LoopCount;
using SDA::Vector;

constexpr double kPi = SDA::kPi;

// An ellipse or arc in the plane y = 0 (its local x along x, its local y along z).
SDA::Transform InXZ(const Vector& centre) {
    return SDA::Transform(SDA::Matrix::FromColumns({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), centre);
}

// The faces one curve sweeps, the body read back from its saved text, and its consistency.
struct Swept {
    acisfixture::Body body;
    int result = -1;
    std::unique_ptr<ACIS::Container> restored;
    std::string fault;

    Swept(const SDA::Linear* curve, double a0, double a1, bool solid = false) {
        SDA::AcisConverter converter(nullptr);
        result = converter.AddRevolutionFaces(&body.container, body.shell, SDA::Transform(), curve, a0, a1);
        if (result) return;
        restored = std::make_unique<ACIS::Container>();
        sattest::Restore(*restored, sattest::Save(body.container, 700));
        fault = acischeck::Checker().Check(*restored, solid);
    }
    std::vector<std::string> Surfaces() const {
        std::vector<std::string> kinds;
        for (const ACIS::Face* f : FacesOf(*restored))
            kinds.emplace_back(f->surface->TypeName());
        return kinds;
    }
    std::vector<size_t> Loops() const {
        std::vector<size_t> loops;
        for (const ACIS::Face* f : FacesOf(*restored))
            for (const ACIS::Loop* l = f->loop; l; l = l->next)
                loops.push_back(CoedgeCount(l));
        return loops;
    }
};

TEST(RevolutionBuilder, ProfileKinds) {
    Curves c;
    const SDA::Ellipse unit(InXZ({0, 0, 0}), 1, 1);
    const SDA::Ellipse offCentre(InXZ({3, 0, 1}), 1, 0.5);
    auto* polyline = c.Spline({{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1.5, 0, 2}});
    struct Case {
        const char* what;
        const SDA::Linear* curve;
        double a0, a1;
        std::vector<std::string> surfaces;
        std::vector<size_t> loops; // coedges per loop, face by face
    };
    const std::string spline = "spline-surface", plane = "plane-surface";
    const Case cases[] = {
        {"a zero-length segment", c.Make<SDA::Segment>(Vector(1, 0, 0), Vector(1, 0, 0)), 0, 2 * kPi, {}, {}},
        {"a segment along the axis, whole turn: a band between two circles",
         c.Make<SDA::Segment>(Vector(1, 0, 0), Vector(1, 0, 2)), 0, 2 * kPi, {spline}, {1, 1}},
        {"a segment across the axis: an annulus of two faces", c.Make<SDA::Segment>(Vector(1, 0, 0), Vector(3, 0, 0)),
         0, 2 * kPi, {plane, plane}, {1, 1, 1, 1}},
        {"a segment from the axis across it: a disk of two faces",
         c.Make<SDA::Segment>(Vector(0, 0, 1), Vector(2, 0, 1)), 0, 2 * kPi, {plane, plane}, {1, 1}},
        {"a slanted segment, a part of a turn", c.Make<SDA::Segment>(Vector(1, 0, 0), Vector(2, 0, 1)), 0.5, 2,
         {spline}, {4}},
        {"a segment across the axis, a part of a turn", c.Make<SDA::Segment>(Vector(1, 0, 0), Vector(3, 0, 0)), 0,
         1, {plane, plane}, {4, 4}},
        {"a half circle from the axis to the axis, a part of a turn",
         c.Make<SDA::Arc>(unit, -kPi / 2, kPi), 0, 3, {spline}, {2}},
        {"a B-spline segment by segment", polyline, 0, 2 * kPi, {spline, plane, plane, spline}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"a closed ellipse, whole turn", &offCentre, 0, 2 * kPi, {spline}, {1, 1}},
        {"a closed ellipse, a part of a turn", &offCentre, 0, 2, {spline}, {4}},
        {"a clockwise arc, a part of a turn", c.Make<SDA::Arc>(offCentre, 2, -1.5), 0, 1, {spline}, {4}},
        {"an arc across its ellipse's zero angle", c.Make<SDA::Arc>(offCentre, -0.5, 1), 1, 2.5, {spline}, {4}},
        // Off the half-plane y = 0, x >= 0: vertices and circles at the rotated points themselves.
        {"a profile off the half-plane", c.Make<SDA::Segment>(Vector(0, 2, 0), Vector(-1, 1, 2)), 0.3, 2, {spline},
         {4}},
        {"an arc off the half-plane", c.Make<SDA::Arc>(SDA::Ellipse(InXZ({-3, 1, 0}), 1, 1), 0, 2), 0, 2 * kPi,
         {spline}, {1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Swept s(k.curve, k.a0, k.a1);
        ASSERT_EQ(s.result, 0);
        EXPECT_EQ(s.fault, "");
        std::vector<std::string> surfaces = s.Surfaces();
        // Faces are added first in the shell: the last curve's first.
        EXPECT_EQ(surfaces.size(), k.surfaces.size());
        EXPECT_EQ(s.Loops().size(), k.loops.size());
        std::sort(surfaces.begin(), surfaces.end());
        std::vector<std::string> expected = k.surfaces;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(surfaces, expected);
        std::vector<size_t> loops = s.Loops(), expectedLoops = k.loops;
        std::sort(loops.begin(), loops.end());
        std::sort(expectedLoops.begin(), expectedLoops.end());
        EXPECT_EQ(loops, expectedLoops);
    }
}

// A partial sweep's profile curves take the part of the ellipse the arc covers, a closed profile
// its whole period; a closed profile's edges run the way the sign of its area says.
// The check itself finds a vertex moved off its curves, a loop that does not close and an edge off its
// surface.
TEST(RevolutionBuilder, TheCheckFindsFaults) {
    const SDA::Segment slant(Vector(1, 0, 0), Vector(2, 0, 1));
    for (int fault = 0; fault < 3; ++fault) {
        Swept s(&slant, 0, 1);
        ASSERT_EQ(s.fault, "");
        const auto faces = FacesOf(*s.restored);
        const ACIS::Coedge* c = faces[0]->loop->coedge;
        if (fault == 0) const_cast<ACIS::Point*>(c->edge->start->point)->position.z += 1e-6;
        if (fault == 1) const_cast<ACIS::Coedge*>(c)->next = c->next->next;
        if (fault == 2) {
            auto* spline = const_cast<ACIS::Spline*>(All<ACIS::Spline>(*s.restored)[0]);
            spline->data.points[0].z += 1e-3;
        }
        EXPECT_NE(acischeck::Checker().Check(*s.restored, false), "") << fault;
    }
    // A partial sweep is no closed solid.
    EXPECT_NE(Swept(&slant, 0, 1, true).fault, "");
}

TEST(RevolutionBuilder, RangesAndSenses) {
    const SDA::Ellipse e(InXZ({3, 0, 1}), 1, 0.5);
    auto profileRanges = [](const Swept& s) {
        std::vector<double> spans;
        for (const ACIS::Ellipse* c : All<ACIS::Ellipse>(*s.restored))
            if (std::fabs(c->normal.z) < 0.5) spans.push_back(c->high - c->low);
        return spans;
    };
    const SDA::Arc across(e, -0.5, 1);
    Swept a(&across, 0, 1);
    EXPECT_EQ(a.fault, "");
    for (double span : profileRanges(a))
        EXPECT_NEAR(span, 1, 1e-12);
    Swept closed(&e, 0, 1);
    for (double span : profileRanges(closed))
        EXPECT_NEAR(span, 2 * kPi, 1e-12);

    // The same ellipse traced the other way round (its local y turned over).
    const SDA::Ellipse mirrored(
        SDA::Transform(SDA::Matrix::FromColumns({1, 0, 0}, {0, 0, -1}, {0, 1, 0}), Vector(3, 0, 1)), 1, 0.5);
    Swept other(&mirrored, 0, 1);
    EXPECT_EQ(other.fault, "");
    auto profileSense = [](const Swept& s) {
        for (const ACIS::Edge* edge : All<ACIS::Edge>(*s.restored))
            if (auto* c = dynamic_cast<const ACIS::Ellipse*>(edge->curve); c && std::fabs(c->normal.z) < 0.5)
                return edge->reversed;
        return false;
    };
    EXPECT_NE(profileSense(closed), profileSense(other));
}

TEST(RevolutionBuilder, FailuresAndPolylines) {
    SDA::AcisConverter converter(nullptr);
    acisfixture::Body body;
    // A segment that is not finite fails once, without sweeping its own polyline again.
    const SDA::Segment infinite(Vector(1, 0, 0), Vector(INFINITY, 0, 1));
    EXPECT_EQ(converter.AddRevolutionFaces(&body.container, body.shell, SDA::Transform(), &infinite, 0, 1),
              SDA::kDegenerateEdge);
    const SDA::Segment nan(Vector(NAN, 0, 0), Vector(1, 0, 1));
    EXPECT_EQ(converter.AddRevolutionFaces(&body.container, body.shell, SDA::Transform(), &nan, 0, 2 * kPi),
              SDA::kDegenerateEdge);
    EXPECT_EQ(converter.AddRevolutionFaces(nullptr, body.shell, SDA::Transform(), &nan, 0, 1), SDA::kNullArgument);
    // A stream curve sweeps its polyline.
    SDA::StreamCurve stream;
    stream.SetPointCount(8);
    for (unsigned i = 0; i < 8; ++i)
        stream.SetPoint(i, Vector(1 + 0.1 * i * i, 0, i));
    ASSERT_EQ(stream.Prepare(), 0);
    Swept s(&stream, 0, 2 * kPi);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.fault, "");
    EXPECT_EQ(FacesOf(*s.restored).size(), stream.GetVertexCount() - 1);
}

// A closed profile swept all round is a closed solid: every boundary of a face is traversed the other
// way by another face. (The spline faces of a full sweep face away from the axis, so the profile
// here has no wall facing it.)
TEST(RevolutionBuilder, ClosedProfilesMakeClosedSolids) {
    Curves c;
    const SDA::Ellipse dome(InXZ({0, 0, 1}), 2, 2);
    SDA::Contour profile;
    profile.AddCurve(c.Make<SDA::Segment>(Vector(0, 0, 0), Vector(2, 0, 0)));
    profile.AddCurve(c.Make<SDA::Segment>(Vector(2, 0, 0), Vector(2, 0, 1)));
    profile.AddCurve(c.Make<SDA::Arc>(dome, 0, kPi / 2));
    profile.AddCurve(c.Make<SDA::Segment>(Vector(0, 0, 3), Vector(0, 0, 0)));
    SDA::AcisConverter converter(nullptr);
    acisfixture::Body body;
    for (unsigned i = 0; i < profile.GetCurveCount(); ++i)
        ASSERT_EQ(converter.AddRevolutionFaces(&body.container, body.shell, SDA::Transform(), profile.GetCurve(i), 0,
                                               2 * kPi),
                  0);
    ACIS::Container restored;
    sattest::Restore(restored, sattest::Save(body.container, 400));
    EXPECT_EQ(acischeck::Checker().Check(restored, true), "");
    // The disk twice, the band, the dome, and the axis swept into a line.
    EXPECT_EQ(FacesOf(restored).size(), 5u);
}

// The saved spline surface, rebuilt by Open CASCADE, lies on the analytic revolution of its profile.
TEST(RevolutionBuilder, SplineSurfaceIsTheExactRevolution) {
    const SDA::Ellipse e(InXZ({3, 0, 1}), 1, 0.5);
    const SDA::Arc arc(e, 0.5, 2);
    const SDA::Segment slant(Vector(1, 0, 0), Vector(2, 0, 3));
    struct Case {
        const SDA::Linear* curve;
        double a0, a1;
    };
    for (const Case& k : {Case{&arc, 0, 2 * kPi}, Case{&arc, 0.2, 1.5}, Case{&slant, 0, 2 * kPi}, Case{&slant, 1, 4}}) {
        Swept s(k.curve, k.a0, k.a1);
        ASSERT_EQ(s.result, 0);
        const auto splines = All<ACIS::Spline>(*s.restored);
        ASSERT_EQ(splines.size(), 1u);
        const auto surface = acischeck::ToOcct(splines[0]->Data());
        double u0, u1, v0, v1;
        surface->Bounds(u0, u1, v0, v1);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const gp_Pnt p = surface->Value(u0 + (u1 - u0) * i / 9, v0 + (v1 - v0) * j / 9);
                // Turned back into the plane y = 0, the point lies on the profile.
                const Vector back(std::hypot(p.X(), p.Y()), 0, p.Z());
                double best = INFINITY;
                for (int t = 0; t <= 20000; ++t) {
                    Vector q;
                    k.curve->PointAt(q, t / 20000.0);
                    best = std::min(best, (q - back).Length());
                }
                // The sampled profile is within its sampling's chord error; the exact distance below.
                ASSERT_LT(best, 1e-3);
                if (const auto* ellipse = dynamic_cast<const SDA::Ellipse*>(k.curve)) {
                    const double x = (back.x - 3) / ellipse->r1, z = (back.z - 1) / ellipse->r2;
                    EXPECT_NEAR(std::hypot(x, z), 1, 1e-9);
                } else {
                    EXPECT_NEAR(back.z - 3 * (back.x - 1), 0, 1e-9);
                }
            }
    }
}

class RevolutionConvert : public convertfixture::ConvertTest {
protected:
    SDA::SDAConverter* Acis(bool direct) {
        SDA::SDAConverter* c = Make(2);
        EXPECT_EQ(c->SetOption(5, direct ? 1 : 0, 0), 0);
        return c;
    }
    Curves curves;
};

TEST_F(RevolutionConvert, PlacementIsRestoredAndCarriedByTheBody) {
    SDA::Contour profile;
    SDA::Ellipse* ring = curves.Make<SDA::Ellipse>(InXZ({3, 0, 1}), 1, 0.5);
    SDA::Segment* infinite = curves.Make<SDA::Segment>(Vector(1, 0, 0), Vector(INFINITY, 0, 1));
    const SDA::Transform place(SDA::Matrix::FromColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), Vector(5, 6, 7));
    for (bool direct : {true, false}) {
        TearDown();
        SetUp();
        profile.ResetCount();
        profile.AddCurve(ring);
        profile.Placement() = place;
        SDA::SDAConverter* c = Acis(direct);
        ASSERT_EQ(c->ConvertRevolution(&profile, 0, 2 * kPi, &info), 0);
        EXPECT_DOUBLE_EQ(profile.t.x, 5);
        EXPECT_DOUBLE_EQ(profile.m[1][0], 1);
        const auto list = direct ? Model() : OnlyBlockMembers();
        ASSERT_EQ(Kinds(list), std::vector<int16_t>{TK_3DSOLID});
        const auto body = acisfixture::Restored(acisfixture::SolidText(list[0]));
        EXPECT_EQ(acischeck::Checker().Check(*body, false), "");
        EXPECT_EQ(All<ACIS::Transform>(*body).size(), direct ? 1u : 0u);
        if (!direct) {
            const auto model = Model();
            EXPECT_DOUBLE_EQ(model[0].body.insert.rotation, kPi / 2);
        }
        // The placement comes back after a failure too, and nothing is added.
        const size_t before = Model().size();
        profile.AddCurve(infinite);
        EXPECT_EQ(c->ConvertRevolution(&profile, 0, 1, &info), SDA::kDegenerateEdge);
        EXPECT_DOUBLE_EQ(profile.t.y, 6);
        EXPECT_EQ(Model().size(), before);
        // The checks: angles in order and at most a turn apart.
        EXPECT_EQ(c->ConvertRevolution(&profile, 1, 1, &info), SDA::kInvalidData);
        EXPECT_EQ(c->ConvertRevolution(&profile, 0, 7, &info), SDA::kInvalidData);
    }
}

TEST_F(RevolutionConvert, EzdxfLoadsTheBodiesIn400And700) {
    if (!acisfixture::HaveEzdxf()) GTEST_SKIP();
    SDA::SDAConverter* c = Acis(true);
    SDA::Contour torus, cup;
    torus.AddCurve(curves.Make<SDA::Ellipse>(InXZ({3, 0, 1}), 1, 0.5));
    cup.AddCurve(curves.Make<SDA::Segment>(Vector(0, 0, 0), Vector(2, 0, 0)));
    cup.AddCurve(curves.Make<SDA::Segment>(Vector(2, 0, 0), Vector(3, 0, 2)));
    for (int version : {400, 700}) {
        ASSERT_EQ(c->SetOption(6, version, 0), 0);
        ASSERT_EQ(c->ConvertRevolution(&torus, 0, 2 * kPi, &info), 0);
        ASSERT_EQ(c->ConvertRevolution(&cup, 0, 2, &info), 0);
    }
    std::vector<std::string> paths;
    for (const auto& e : Model())
        paths.push_back(acisfixture::WriteScratch("revolution" + std::to_string(paths.size()) + ".sat",
                                                  acisfixture::SolidText(e)));
    const std::string report = acisfixture::EzdxfReport(paths, "");
    EXPECT_EQ(acisfixture::Lines(report, "records").size(), 4u) << report;
    const std::string path = Save("revolution_solids");
    EXPECT_EQ(acisfixture::EzdxfSolidFaces(path), "audit 0\nfaces 1\nfaces 3\nfaces 1\nfaces 3\n");
}

} // namespace revolution_test
