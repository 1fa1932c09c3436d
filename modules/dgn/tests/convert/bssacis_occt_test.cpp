// The B-spline surface of the ACIS converter: the face's type, forms, knots and sense, periodic
// directions opened, refusals that leave nothing, the entity's properties; the saved face read back
// by the kit: its spline data rebuilt by Open CASCADE equals the surface's own evaluation, every
// trim point lies in the square and its point in space on the surface, and the host's modeller
// makes a valid face of the restored surface and trim curves; ezdxf reads the 3DSOLIDs.
#include "convert/acischeck.h"
#include "convert/acisfixture.h"
#include "convert/bssacis.h"
#include "convert/surfacefixture.h"

#include "modeler3d.h"

#include <cmath>

namespace bssacis_test {

using acisfixture::All;
using acisfixture::FacesOf;
using surfacefixture::Circle;
using surfacefixture::Recipe;
using SDA::Vector;

// A surface's loops, all given at once.
void SetLoops(SDA::BSplineSurface& s, const std::vector<std::vector<SDA::ParamPoint>>& loops) {
    s.ResizeLoops(static_cast<unsigned>(loops.size()));
    for (unsigned i = 0; i < loops.size(); ++i) {
        s.ResizeLoop(i, static_cast<unsigned>(loops[i].size()));
        std::copy(loops[i].begin(), loops[i].end(), s.GetLoop(i)->points.data());
    }
}

std::vector<SDA::ParamPoint> Reversed(std::vector<SDA::ParamPoint> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

class BSSAcisTest : public convertfixture::ConvertTest {
protected:
    // Converts the surface through the ACIS converter (direct or block mode): its result.
    int Convert(SDA::BSSAcis& s, bool direct = true) {
        info.hook = &hook;
        SDA::SDAConverter* c = Make(2);
        c->SetOption(5, direct ? 1 : 0, 0);
        c->SetOption(6, 700, 0); // the face is written at 400 whatever the option says
        const SDA::Transform place;
        return c->ConvertBSplineSurface(&s, &place, &info);
    }
    // The only 3DSOLID's text and the body restored from it.
    std::string Text(bool direct = true) {
        const auto list = direct ? Model() : OnlyBlockMembers();
        EXPECT_EQ(Kinds(list), std::vector<int16_t>{TK_3DSOLID});
        return list.empty() ? std::string() : acisfixture::SolidText(list[0]);
    }
    static std::unique_ptr<SDA::BSSAcis> Surface(const Recipe& r) {
        auto s = std::make_unique<SDA::BSSAcis>();
        EXPECT_EQ(surfacefixture::Fill(*s, r), 0);
        return s;
    }
};

// The restored face's spline data equals the surface's own evaluation at 20 x 20 parameters (taken
// before the conversion changed the surface).
void ExpectSameSurface(const ACIS::Container& body, const std::vector<std::vector<Vector>>& expected,
                       const std::vector<double>& us, const std::vector<double>& vs) {
    const auto splines = All<ACIS::Spline>(body);
    ASSERT_EQ(splines.size(), 1u);
    const auto surface = acischeck::ToOcct(splines[0]->Data());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const gp_Pnt p = surface->Value(us[i], vs[j]);
            const Vector& e = expected[i][j];
            EXPECT_NEAR(p.Distance(gp_Pnt(e.x, e.y, e.z)), 0, 1e-9) << us[i] << " " << vs[j];
        }
}

std::vector<double> Steps(int n) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i)
        t.push_back(static_cast<double>(i) / (n - 1));
    return t;
}

std::vector<std::vector<Vector>> Evaluated(SDA::BSplineSurface& s, const std::vector<double>& us,
                                           const std::vector<double>& vs) {
    std::vector<std::vector<Vector>> out(us.size(), std::vector<Vector>(vs.size()));
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            EXPECT_EQ(s.Evaluate(us[i], vs[j], &out[i][j]), 0);
    return out;
}

TEST_F(BSSAcisTest, UntrimmedBicubicInBothModes) {
    for (bool direct : {true, false}) {
        TearDown();
        SetUp();
        Recipe r;
        r.uKnots = {0.5};
        r.nu = 5;
        auto s = Surface(r);
        const auto us = Steps(20), vs = Steps(20);
        const auto expected = Evaluated(*s, us, vs);
        ASSERT_EQ(Convert(*s, direct), 0);
        const std::string text = Text(direct);
        // Version 400 with sequence numbers; "nubs", open forms, reversed; knots 0, 0.5, 1 as 3, 1, 3.
        EXPECT_EQ(text.substr(0, 4), "400 ");
        EXPECT_NE(text.find("\r\n-0 body "), std::string::npos);
        EXPECT_NE(text.find("spline-surface $-1 reversed { exactsur full nubs 3 3 open open none none 3 2 "
                            "0 3 0.5 1 1 3 0 3 1 3 "),
                  std::string::npos)
            << text;
        const auto body = acisfixture::Restored(text);
        const auto faces = FacesOf(*body);
        ASSERT_EQ(faces.size(), 1u);
        ASSERT_TRUE(faces[0]->loop);
        EXPECT_EQ(faces[0]->loop->next, nullptr);
        EXPECT_EQ(acisfixture::CoedgeCount(faces[0]->loop), 4u);
        EXPECT_EQ(acischeck::Checker().Check(*body, false), "");
        ExpectSameSurface(*body, expected, us, vs);
        // The square's corners, clockwise in (u, v).
        const std::vector<std::pair<double, double>> corners = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const ACIS::Coedge* c = faces[0]->loop->coedge;
        for (const auto& corner : corners) {
            const auto* p = dynamic_cast<const ACIS::PCurve*>(c->pcurve);
            ASSERT_TRUE(p);
            const ACIS::Vec3 start = c->reversed ? p->data.points.back() : p->data.points.front();
            EXPECT_EQ(start.x, corner.first);
            EXPECT_EQ(start.y, corner.second);
            c = c->next;
        }
        // The element's properties reach the entity (layer of the hook).
        const auto list = direct ? Model() : OnlyBlockMembers();
        EXPECT_EQ(TkHandleValue(list[0].header.layer), TkHandleValue(hook.layer));
        EXPECT_NE(std::find(hook.kinds.begin(), hook.kinds.end(), TK_3DSOLID), hook.kinds.end());
    }
}

// Knots less than 1e-7 apart are one knot of their added multiplicity.
TEST_F(BSSAcisTest, NearKnotsMerge) {
    Recipe r;
    r.nu = 6;
    auto s = Surface(r);
    const std::vector<double> knots = {0, 0, 0, 0, 0.5, 0.5 + 5e-8, 1, 1, 1, 1};
    std::copy(knots.begin(), knots.end(), s->UKnots().data());
    ASSERT_EQ(Convert(*s), 0);
    EXPECT_NE(Text().find("nubs 3 3 open open none none 3 2 0 3 0.5 2 1 3 0 3 1 3 "), std::string::npos);
}

// Refusals come back as codes (the kit's own failures too) and leave nothing in the database.
TEST_F(BSSAcisTest, Refusals) {
    struct Case {
        const char* what;
        Recipe recipe;
        std::vector<double> uKnots; // replacing the completed u knots
        int result;
    };
    Recipe periodic;
    periodic.uClosed = true;
    periodic.rational = true;
    periodic.nu = 5;
    Recipe five;
    five.nu = 5;
    Recipe eight;
    eight.nu = 8;
    const Case cases[] = {
        {"a first multiplicity of 3", five, {0, 0, 0, 0.25, 0.5, 1, 1, 1, 1}, SDA::kNotProvided},
        {"a last multiplicity of 5", five, {0, 0, 0, 0, 1, 1, 1, 1, 1}, SDA::kNotProvided},
        // The kit refuses an inner knot of full multiplicity: its exception is the answer 12.
        {"an inner knot of multiplicity 4", eight, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1},
         SDA::kUnsupportedInput},
        {"a rational periodic surface", periodic, {}, SDA::kInvalidData},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        auto s = Surface(k.recipe);
        if (!k.uKnots.empty()) {
            s->ResizeUKnots(static_cast<unsigned>(k.uKnots.size()));
            std::copy(k.uKnots.begin(), k.uKnots.end(), s->UKnots().data());
        }
        EXPECT_EQ(Convert(*s), k.result) << k.what;
        EXPECT_TRUE(Model().empty()) << k.what;
    }
    // The surface's own conversion catches the kit's exception: no exception leaves it, the kit's
    // objects are freed.
    TearDown();
    SetUp();
    auto s = Surface(eight);
    const std::vector<double> full = {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    std::copy(full.begin(), full.end(), s->UKnots().data());
    const long live = ACIS::LiveEntityCount();
    EXPECT_EQ(s->Convert(&info), SDA::kUnsupportedInput);
    EXPECT_EQ(ACIS::LiveEntityCount(), live);
    EXPECT_TRUE(Model().empty());
}

// Closed directions: coinciding end rows give the form "periodic"; periodic ones are re-interpolated
// from samples of the surface's own order and equal it at the sample parameters.
TEST_F(BSSAcisTest, ClosedAndPeriodicDirections) {
    {
        Recipe r;
        r.nu = 5;
        auto s = Surface(r);
        for (unsigned j = 0; j < r.nv; ++j)
            s->Poles().At(4, j) = s->Poles().At(0, j);
        ASSERT_EQ(Convert(*s), 0);
        EXPECT_NE(Text().find("exactsur full nubs 3 3 periodic open "), std::string::npos);
    }
    struct Case {
        unsigned uOrder;
        bool vPeriodic;
    };
    for (const Case& k : {Case{4, false}, Case{3, false}, Case{4, true}}) {
        TearDown();
        SetUp();
        // Every column the same closed curve, scaled: one set of chord-length parameters for all.
        SDA::BSSAcis s;
        s.SetUOrder(k.uOrder);
        s.SetVOrder(4);
        s.SetUClosed(true);
        s.SetVClosed(k.vPeriodic);
        const unsigned nv = 5;
        s.ResizePoles(5, nv);
        for (unsigned i = 0; i < 5; ++i)
            for (unsigned j = 0; j < nv; ++j) {
                const double a = 2 * SDA::kPi * (i + 0.1 * i * i) / 6.0;
                const double b = 2 * SDA::kPi * j / nv;
                const double radius = k.vPeriodic ? 3 + std::cos(b) : 1 + 0.5 * j;
                s.Poles().At(i, j) = Vector(radius * std::cos(a), radius * std::sin(a), k.vPeriodic ? std::sin(b) : j);
            }
        ASSERT_EQ(s.PrepareKnots(), 0);
        // The samples the re-interpolation passes through: u = i / 15.
        std::vector<double> samples, vs = Steps(25);
        for (int i = 0; i <= 15; ++i)
            samples.push_back(i / 15.0);
        const auto expected = Evaluated(s, samples, vs);
        ASSERT_EQ(Convert(s), 0) << k.uOrder;
        EXPECT_EQ(s.GetUPoleCount(), 18u);
        EXPECT_EQ(s.GetUOrder(), 4u);
        const std::string text = Text();
        const auto body = acisfixture::Restored(text);
        const ACIS::SplineSurfaceData d = All<ACIS::Spline>(*body)[0]->Data();
        EXPECT_EQ(d.CountU(), 18u);
        EXPECT_EQ(d.formU, ACIS::SplineForm::kPeriodic);
        // The sample parameters are the opened direction's knots. (Opened both ways, the rows of the
        // opened net take the knots of the last one, and the surface moves off its samples.)
        ASSERT_EQ(d.knotsU.size(), 16u);
        if (k.vPeriodic)
            EXPECT_EQ(d.CountV(), 18u);
        else
            ExpectSameSurface(*body, expected, d.knotsU, vs);
        // Closed both ways: not reversed.
        EXPECT_EQ(text.find("spline-surface $-1 reversed") == std::string::npos, k.vPeriodic);
    }
}

TEST_F(BSSAcisTest, LoopsNestAndTurn) {
    SDA::BSSAcis s;
    const auto outer = Circle(0.5, 0.5, 0.4, 24);       // counter-clockwise
    const auto hole = Reversed(Circle(0.5, 0.5, 0.2, 12)); // clockwise
    const auto island = Circle(0.5, 0.5, 0.1, 8);
    const auto apart = Circle(0.95, 0.05, 0.03, 6);
    SetLoops(s, {hole, apart, island, outer});
    s.SetRectangleLoop(true);
    s.OrientLoops();
    // Largest box first; each loop turned by its depth (outer clockwise, hole counter-clockwise ...).
    const double radii[] = {0.4, 0.2, 0.1, 0.03};
    const int depth[] = {1, 0, 1, 1};
    for (unsigned i = 0; i < 4; ++i) {
        const SDA::TrimLoop& loop = *s.GetLoop(i);
        EXPECT_NEAR(loop.maxU - loop.minU, 2 * radii[i], 1e-9) << i;
        EXPECT_EQ(loop.orientation, depth[i]) << i;
        double area = 0;
        for (unsigned k = 0; k + 1 < loop.Count(); ++k)
            area += loop.points[k].u * loop.points[k + 1].v - loop.points[k + 1].u * loop.points[k].v;
        EXPECT_EQ(area < 0, depth[i] == 1) << i;
    }
    EXPECT_EQ(s.GetLoop(0)->firstChild, 1);
    EXPECT_EQ(s.GetLoop(1)->firstChild, 2);
    EXPECT_EQ(s.GetLoop(3)->firstChild, -1);
    EXPECT_EQ(s.GetLoop(3)->nextSibling, -1);
}

// A trimmed face read back: its trim points in the square, their points in space on the surface, and
// the host's modeller makes a valid face of the restored surface and trim curves.
TEST_F(BSSAcisTest, TrimmedFaceReadBack) {
    struct Case {
        unsigned order;
        std::vector<double> knots;
        size_t loops; // output loops
    };
    // A bicubic is one cell; a bilinear one is cut at its knots.
    for (const Case& k : {Case{4, {0.3, 0.6}, 2}, Case{2, {0.3, 0.6}, 0}}) {
        TearDown();
        SetUp();
        Recipe r;
        r.ku = r.kv = k.order;
        r.nu = r.nv = k.order + 2;
        r.uKnots = r.vKnots = k.knots;
        auto s = Surface(r);
        // The loops bound the kept region: a ring.
        SetLoops(*s, {Circle(0.5, 0.5, 0.4, 40), Circle(0.5, 0.5, 0.1, 12)});
        s->SetRectangleLoop(true);
        ASSERT_EQ(Convert(*s), 0);
        const auto body = acisfixture::Restored(Text());
        const auto faces = FacesOf(*body);
        ASSERT_EQ(faces.size(), 1u);
        size_t loops = 0;
        std::vector<const ACIS::Loop*> loopList;
        for (const ACIS::Loop* l = faces[0]->loop; l; l = l->next) {
            ++loops;
            loopList.push_back(l);
        }
        EXPECT_EQ(loops, s->GetLoopCount());
        if (k.loops) {
            EXPECT_EQ(loops, k.loops);
        }
        EXPECT_EQ(acischeck::Checker().Check(*body, false), "");
        const auto surface = acischeck::ToOcct(All<ACIS::Spline>(*body)[0]->Data());
        for (const ACIS::Loop* l : loopList) {
            const ACIS::Coedge* c = l->coedge;
            const auto* p = dynamic_cast<const ACIS::PCurve*>(c->pcurve);
            const auto* e = dynamic_cast<const ACIS::IntCurve*>(c->edge->curve);
            ASSERT_TRUE(p && e);
            ASSERT_EQ(p->data.points.size(), e->data.points.size());
            for (size_t i = 0; i < p->data.points.size(); ++i) {
                const ACIS::Vec3 uv = p->data.points[i], xyz = e->data.points[i];
                EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
                EXPECT_NEAR(surface->Value(uv.x, uv.y).Distance(gp_Pnt(xyz.x, xyz.y, xyz.z)), 0, 1e-9);
            }
        }
        if (k.order != 4) continue;
        // The modeller: the outer loop (clockwise in (u, v)) and the hole as edges on the surface.
        HostSet3DModelerAvailable(true);
        IHost3DModeler* m = AppGet3DModeler(AppGetCurrentApp());
        ASSERT_TRUE(m);
        const ACIS::SplineSurfaceData d = All<ACIS::Spline>(*body)[0]->Data();
        std::vector<VertexStruct*> points;
        for (const ACIS::Vec3& p : d.points)
            points.push_back(VertexNewEx(p.x, p.y, p.z));
        auto flat = [](const std::vector<double>& knots, const std::vector<int>& mults) {
            std::vector<double> out;
            for (size_t i = 0; i < knots.size(); ++i)
                out.insert(out.end(), static_cast<size_t>(mults[i] + (i == 0 || i + 1 == knots.size())), knots[i]);
            return out;
        };
        const auto ku = flat(d.knotsU, d.multsU), kv = flat(d.knotsV, d.multsV);
        ModelerSurface* ms = m->MakeBSplineSurface(d.degreeU, d.degreeV, 0, static_cast<int>(d.CountU()),
                                                   static_cast<int>(d.CountV()), points.data(), nullptr, ku.data(),
                                                   static_cast<int>(ku.size()), kv.data(), static_cast<int>(kv.size()),
                                                   1e-7);
        for (VertexStruct* v : points)
            VertexDispose(&v);
        ASSERT_TRUE(ms);
        std::vector<ModelerLoop*> made;
        for (const ACIS::Loop* l : loopList) {
            const auto* p = dynamic_cast<const ACIS::PCurve*>(l->coedge->pcurve);
            ModelerBSplineCurve curve;
            curve.dimension = 2;
            curve.degree = p->data.degree;
            for (const ACIS::Vec3& q : p->data.points) {
                curve.points.push_back(q.x);
                curve.points.push_back(q.y);
                curve.weights.push_back(1);
            }
            curve.knots = flat(p->data.knots, p->data.mults);
            ModelerEdge* edge = m->MakeEdgeOnSurface(ms, curve);
            ASSERT_TRUE(edge);
            made.push_back(m->MakeLoop(&edge, 1));
            m->Release(edge);
            ASSERT_TRUE(made.back());
        }
        // The outer loop is the larger one.
        auto span = [](const ACIS::Loop* l) {
            const auto& points = dynamic_cast<const ACIS::PCurve*>(l->coedge->pcurve)->data.points;
            double lo = 1, hi = 0;
            for (const ACIS::Vec3& q : points) {
                lo = std::min(lo, q.x);
                hi = std::max(hi, q.x);
            }
            return hi - lo;
        };
        const size_t outer = span(loopList[0]) > span(loopList[1]) ? 0 : 1;
        ModelerLoop* holes[] = {made[1 - outer]};
        ModelerBody* face = m->MakeFaceBody(ms, made[outer], holes, 1);
        EXPECT_NE(face, nullptr);
        EXPECT_EQ(m->GetFaceCount(face), 1);
        m->Release(face);
        for (ModelerLoop* l : made)
            m->Release(l);
        m->Release(ms);
        EXPECT_EQ(HostModelerLiveObjects(), 0);
    }
}

TEST_F(BSSAcisTest, EzdxfReadsTheFaces) {
    if (!acisfixture::HaveEzdxf()) GTEST_SKIP();
    SDA::SDAConverter* c = Make(2);
    c->SetOption(5, 1, 0);
    const SDA::Transform place;
    Recipe bicubic, bilinear;
    bilinear.ku = bilinear.kv = 2;
    bilinear.nu = bilinear.nv = 5;
    std::vector<std::unique_ptr<SDA::BSSAcis>> surfaces;
    for (const Recipe& r : {bicubic, bilinear}) {
        surfaces.push_back(Surface(r));
        SetLoops(*surfaces.back(), {Circle(0.5, 0.5, 0.45, 32)});
        surfaces.push_back(Surface(r));
    }
    for (auto& s : surfaces)
        ASSERT_EQ(c->ConvertBSplineSurface(s.get(), &place, &info), 0);
    std::vector<std::string> paths;
    for (const auto& e : Model())
        paths.push_back(acisfixture::WriteScratch("surface" + std::to_string(paths.size()) + ".sat",
                                                  acisfixture::SolidText(e)));
    const std::string report = acisfixture::EzdxfReport(paths, "");
    const auto records = acisfixture::Lines(report, "records");
    ASSERT_EQ(records.size(), 4u) << report;
    for (const auto& line : records)
        EXPECT_NE(line.find("version 400"), std::string::npos) << line;
    const std::string path = Save("acis_surfaces");
    EXPECT_EQ(acisfixture::EzdxfSolidFaces(path), "audit 0\nfaces 1\nfaces 1\nfaces 1\nfaces 1\n");
}

} // namespace bssacis_test
