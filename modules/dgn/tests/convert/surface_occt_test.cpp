// The surface's evaluation beside Open CASCADE's: random open clamped surfaces of orders 2 to 5 each
// way, rational or not, with repeated interior knots, evaluate as Geom_BSplineSurface::D0 does at
// parameters that include 0, 1 and the knots; and every fit point the wireframe writes lies on the
// surface by the same check.
#include "convert/convertfixture.h"
#include "convert/surfacefixture.h"

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace surface_occt_test {

using SDA::Vector;

// Distinct interior knots with multiplicities below the order, as flat knots and as Open CASCADE's
// knots and multiplicities.
struct KnotSet {
    // Holds no end knots, so its size plus the order is the pole count in that direction.
    std::vector<double> flat;     // the interior knots, repeated
    std::vector<double> distinct; // 0, the interior knots, 1
    // Runs parallel to distinct. Its sum is the pole count plus the order, the balance Open
    // CASCADE demands of a non-periodic knot vector.
    std::vector<int> mults;
};

KnotSet RandomKnots(std::mt19937& rng, int order) {
    std::uniform_real_distribution<double> unit(0.05, 0.95);
    KnotSet k;
    std::vector<double> interior;
    const int count = static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i)
        interior.push_back(unit(rng));
    std::sort(interior.begin(), interior.end());
    // Open CASCADE takes strictly increasing knots; repetition is expressed through mults alone.
    interior.erase(std::unique(interior.begin(), interior.end()), interior.end());
    k.distinct.push_back(0);
    k.mults.push_back(order);
    for (double x : interior) {
        // From 1 to order - 1, the degree: order 4 gives 1, 2 or 3. At the full degree the surface
        // may crease there but stays continuous.
        const int m = 1 + static_cast<int>(rng() % (order - 1));
        k.flat.insert(k.flat.end(), m, x);
        k.distinct.push_back(x);
        k.mults.push_back(m);
    }
    k.distinct.push_back(1);
    k.mults.push_back(order);
    return k;
}

// One surface in both forms. The knot sets are kept so that a test can evaluate exactly on the
// knots.
struct Pair {
    std::unique_ptr<SDA::BSSWireframe> ours;
    std::unique_ptr<Geom_BSplineSurface> occ;
    KnotSet u, v;
};

// Builds both surfaces from the same draws, so any difference in their points comes from
// evaluation and not from the input.
Pair RandomSurface(std::mt19937& rng, int ku, int kv, bool rational) {
    std::uniform_real_distribution<double> coord(-10, 10), weight(0.3, 3);
    Pair p;
    p.u = RandomKnots(rng, ku);
    p.v = RandomKnots(rng, kv);
    // With order 3 and interior multiplicities 1 and 2, flat has 3 entries and there are 6 poles;
    // the multiplicities 3, 1, 2, 3 sum to 9, which is 6 + 3.
    const int nu = static_cast<int>(p.u.flat.size()) + ku, nv = static_cast<int>(p.v.flat.size()) + kv;
    p.ours = std::make_unique<SDA::BSSWireframe>();
    SDA::BSS& s = *p.ours;
    s.SetUOrder(ku);
    s.SetVOrder(kv);
    s.SetRational(rational);
    s.ResizeUKnots(static_cast<unsigned>(p.u.flat.size()));
    s.ResizeVKnots(static_cast<unsigned>(p.v.flat.size()));
    std::copy(p.u.flat.begin(), p.u.flat.end(), s.UKnots().data());
    std::copy(p.v.flat.begin(), p.v.flat.end(), s.VKnots().data());
    s.ResizePoles(nu, nv);
    TColgp_Array2OfPnt poles(1, nu, 1, nv);
    TColStd_Array2OfReal weights(1, nu, 1, nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // Drawn once and given to both sides, so the order in which the compiler evaluates the
            // three draws cannot make them differ.
            const Vector q(coord(rng), coord(rng), coord(rng));
            s.Poles().At(i, j) = q;
            poles.SetValue(i + 1, j + 1, gp_Pnt(q.x, q.y, q.z));
            // Positive, as Open CASCADE requires. Both sides get the pole unweighted, with its
            // weight stored apart.
            const double w = rational ? weight(rng) : 1.0;
            if (rational) s.Weights().At(i, j) = w;
            weights.SetValue(i + 1, j + 1, w);
        }
    // Comes after orders, knots and poles are set. EXPECT rather than ASSERT, because a fatal
    // assertion cannot be used in a function that returns a value.
    EXPECT_EQ(s.PrepareKnots(), 0);
    auto array = [](const std::vector<double>& values) {
        TColStd_Array1OfReal a(1, static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            a.SetValue(static_cast<int>(i) + 1, values[i]);
        return a;
    };
    auto ints = [](const std::vector<int>& values) {
        TColStd_Array1OfInteger a(1, static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            a.SetValue(static_cast<int>(i) + 1, values[i]);
        return a;
    };
    // Open CASCADE takes degrees, hence ku - 1 and kv - 1.
    if (rational)
        p.occ =
            std::make_unique<Geom_BSplineSurface>(poles, weights, array(p.u.distinct), array(p.v.distinct),
                                                  ints(p.u.mults), ints(p.v.mults), ku - 1, kv - 1);
    else
        p.occ = std::make_unique<Geom_BSplineSurface>(poles, array(p.u.distinct), array(p.v.distinct),
                                                      ints(p.u.mults), ints(p.v.mults), ku - 1, kv - 1);
    return p;
}

// The tolerance grows with the distance from the origin but never drops below 1e-12: for the point
// (3, 4, 12) it is 1.3e-11. A failed ASSERT leaves only this helper, and the caller goes on.
void ExpectOnSurface(const Geom_BSplineSurface& occ, double u, double v, const Vector& got) {
    gp_Pnt want;
    occ.D0(u, v, want);
    const double scale = std::max(1.0, std::hypot(want.X(), want.Y(), want.Z()));
    ASSERT_NEAR(got.x, want.X(), 1e-12 * scale) << u << " " << v;
    ASSERT_NEAR(got.y, want.Y(), 1e-12 * scale) << u << " " << v;
    ASSERT_NEAR(got.z, want.Z(), 1e-12 * scale) << u << " " << v;
}

TEST(SurfaceBesideOcct, RandomClampedSurfacesEvaluateAsGeomBSplineSurface) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    int surfaces = 0;
    for (int round = 0; round < 64; ++round) {
        // The u order changes every round, the v order every 4 and rationality every 16, so the 32
        // combinations each come up twice. Round 23 gives orders 5 and 3, rational.
        const int ku = 2 + round % 4, kv = 2 + (round / 4) % 4;
        const bool rational = (round / 16) % 2 == 1;
        Pair p = RandomSurface(rng, ku, kv, rational);
        std::vector<double> us = {0, 1}, vs = {0, 1};
        us.insert(us.end(), p.u.distinct.begin(), p.u.distinct.end());
        vs.insert(vs.end(), p.v.distinct.begin(), p.v.distinct.end());
        for (int i = 0; i < 8; ++i) {
            us.push_back(unit(rng));
            vs.push_back(unit(rng));
        }
        std::sort(us.begin(), us.end());
        // Along lines of constant u in increasing v, then back (the kept span restarts).
        for (int pass = 0; pass < 2; ++pass) {
            for (double u : us)
                for (double v : vs) {
                    Vector got;
                    ASSERT_EQ(p.ours->Evaluate(u, v, &got), 0);
                    ExpectOnSurface(*p.occ, u, v, got);
                }
            std::reverse(vs.begin(), vs.end());
        }
        ++surfaces;
    }
    EXPECT_EQ(surfaces, 64);
}

using convertfixture::ConvertTest;

TEST_F(ConvertTest, WireframeFitPointsLieOnTheSurface) {
    std::mt19937 rng(5);
    for (int round = 0; round < 8; ++round) {
        // The two orders always differ (3 and 4, 4 and 5, 5 and 3).
        const int ku = 3 + round % 3, kv = 3 + (round + 1) % 3;
        Pair p = RandomSurface(rng, ku, kv, round % 2 == 1);
        SDA::BSS& s = *p.ours;
        s.SetURuleCount(4);
        s.SetVRuleCount(3);
        SDA::SDAConverter* c = Make(1);
        SDA::Transform placement;
        ASSERT_EQ(c->ConvertBSplineSurface(p.ours.get(), &placement, &info), 0);
        const std::vector<convertfixture::Entity> model = Model();
        const std::vector<convertfixture::Entity> members = BlockOf(model.back());
        std::vector<const convertfixture::Entity*> splines;
        for (const auto& e : members)
            if (e.header.kind == TK_SPLINE) splines.push_back(&e);
        // Fatal, because the loop below indexes seven splines: 4 of constant u, then 3 of constant
        // v.
        ASSERT_EQ(splines.size(), 7u);
        for (size_t line = 0; line < 7; ++line) {
            const bool constU = line < 4;
            const double fixed = constU ? line / 3.0 : (line - 4) / 2.0;
            // A line of constant u runs along v, so the v poles set its point count.
            const unsigned poles = constU ? s.GetVPoleCount() : s.GetUPoleCount();
            // Two points per pole, ends included: 5 poles give 10 points, 1/9 apart.
            const double fitStep = 1.0 / (2 * poles - 1);
            TkDataReader* r = TkOpenDataBufferForReading(splines[line]->body.spline.data);
            double xyz[3];
            int k = 0;
            while (TkReadData(r, xyz, sizeof xyz) == sizeof xyz) {
                // Rounding could carry the last product just past 1, outside the surface's range.
                const double t = std::min(1.0, k * fitStep);
                const Vector got(xyz[0], xyz[1], xyz[2]);
                if (constU)
                    ExpectOnSurface(*p.occ, fixed, t, got);
                else
                    ExpectOnSurface(*p.occ, t, fixed, got);
                ++k;
            }
            TkCloseDataBuffer(r);
            // The read loop stops at the first short read, so without this count an empty or
            // truncated buffer would pass.
            EXPECT_EQ(k, static_cast<int>(2 * poles)) << line;
        }
    }
}

} // namespace surface_occt_test
