// The B-spline surface: its model (defaults, knot completion, uniform knots, validation, closure),
// the factory, point evaluation, the isoline trimmer with its loop operations, and the wireframe it
// draws into a toolkit database.
#include "convert/convertfixture.h"
#include "convert/surfacefixture.h"

#include "convert/bssacis.h"
#include "convert/isolinetrimmer.h"

#include <cmath>
#include <limits>
#include <vector>

namespace surface_test {

using convertfixture::ConvertTest;
using convertfixture::Entity;
using SDA::ParamPoint;
using SDA::Vector;
using surfacefixture::AddLoop;
using surfacefixture::Make;
using surfacefixture::Recipe;

std::vector<double> Knots(const SDA::tArr<double>& k) {
    return std::vector<double>(k.data(), k.data() + k.size());
}

Vector At(SDA::BSplineSurface& s, double u, double v) {
    Vector p;
    EXPECT_EQ(s.Evaluate(u, v, &p), 0) << u << " " << v;
    return p;
}

void ExpectSame(const Vector& a, const Vector& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// ---------------------------------------------------------------------------------------------
// Model

TEST(BssModel, NewSurfaceDefaults) {
    SDA::BSS s;
    EXPECT_EQ(s.GetUOrder(), 4u);
    EXPECT_EQ(s.GetVOrder(), 4u);
    EXPECT_EQ(s.GetURuleCount(), 5u);
    EXPECT_EQ(s.GetVRuleCount(), 5u);
    EXPECT_EQ(s.GetUPoleCount() * s.GetVPoleCount(), 0u);
    EXPECT_FALSE(s.GetUClosed() || s.GetVClosed() || s.IsRational() || s.GetRectangleLoop());
    EXPECT_EQ(s.Validate(), 16);
    Vector out;
    EXPECT_EQ(s.Evaluate(0, 0, &out), 16);
    EXPECT_EQ(s.Convert(nullptr), 1000);
    EXPECT_EQ(s.GetLoopPointCount(0), 0u);
    EXPECT_EQ(s.ResizeLoop(0, 3), 4);
    EXPECT_EQ(s.GetLoop(0), nullptr);
}

TEST(BssModel, KnotCompletion) {
    const std::vector<double> clamped = {0, 0, 0, 0, 1, 1, 1, 1};
    {
        auto s = Make(Recipe{});
        EXPECT_EQ(Knots(s->UKnots()), clamped);
        EXPECT_EQ(Knots(s->VKnots()), clamped);
        EXPECT_EQ(s->Validate(), 0);
    }
    {
        Recipe recipe;
        recipe.nu = 6;
        recipe.uKnots = {0.25, 0.75};
        auto s = Make(recipe);
        EXPECT_EQ(Knots(s->UKnots()), (std::vector<double>{0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1}));
        // Leading zeros are skipped; a knot of 1 or more, or too few, make the vector uniform.
        recipe.uKnots = {0, 0, 0.25, 0.75};
        EXPECT_EQ(Knots(Make(recipe)->UKnots()), (std::vector<double>{0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1}));
        recipe.uKnots = {0.25, 1.0};
        EXPECT_EQ(Knots(Make(recipe)->UKnots()),
                  (std::vector<double>{0, 0, 0, 0, 1 / 3.0, 2 / 3.0, 1, 1, 1, 1}));
        recipe.uKnots = {0.5};
        EXPECT_EQ(Knots(Make(recipe)->UKnots()),
                  (std::vector<double>{0, 0, 0, 0, 1 / 3.0, 2 / 3.0, 1, 1, 1, 1}));
    }
    {
        // Periodic: n - 1 given knots get a 0 in front; other counts give i / n.
        Recipe recipe;
        recipe.nu = 5;
        recipe.uClosed = true;
        recipe.uKnots = {0.1, 0.4, 0.6, 0.9};
        auto s = Make(recipe);
        EXPECT_TRUE(s->GetUClosed());
        EXPECT_EQ(Knots(s->UKnots()), (std::vector<double>{0, 0.1, 0.4, 0.6, 0.9}));
        EXPECT_EQ(s->Validate(), 0);
        recipe.uKnots = {0.5};
        EXPECT_EQ(Knots(Make(recipe)->UKnots()), (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8}));
    }
}

TEST(BssModel, CoincidentEndRowsMakeTheDirectionOpen) {
    Recipe recipe;
    recipe.nu = 5;
    recipe.uClosed = true;
    recipe.uKnots = {0.5};
    auto s = Make(recipe);
    for (unsigned j = 0; j < 4; ++j)
        s->Poles().At(4, j) = s->Poles().At(0, j);
    s->UKnots().Resize(1);
    s->UKnots()[0] = 0.5;
    EXPECT_EQ(s->PrepareUKnots(), 0);
    EXPECT_FALSE(s->GetUClosed());
    EXPECT_TRUE(s->IsUClosedAtAll());
    EXPECT_EQ(Knots(s->UKnots()), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(s->Validate(), 0);
    ExpectSame(At(*s, 0, 0.3), At(*s, 1, 0.3));

    // Only whole rows count: a surface periodic in u whose v = 0 column collapses to one point (a
    // pole of a sphere) stays periodic.
    recipe.uKnots = {};
    auto apex = Make(recipe);
    for (unsigned i = 0; i < 5; ++i)
        apex->Poles().At(i, 0) = Vector(1, 2, 3);
    apex->ResizeUKnots(4);
    for (unsigned i = 0; i < 4; ++i)
        apex->UKnots()[i] = 0.2 * (i + 1);
    EXPECT_EQ(apex->PrepareUKnots(), 0);
    EXPECT_TRUE(apex->GetUClosed());
    EXPECT_EQ(apex->GetUKnotCount(), 5u);
}

TEST(BssModel, UniformKnots) {
    struct Case {
        unsigned poles, order;
        bool periodic;
        int result;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {3, 4, true, 3, {}},
        {3, 4, false, 0, {}},
        {4, 4, true, 0, {0, 0.25, 0.5, 0.75}},
        {6, 3, false, 0, {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1}},
        {2, 2, false, 0, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SDA::BSS s;
        s.SetUOrder(c.order);
        s.SetUClosed(c.periodic);
        s.ResizePoles(c.poles, 2);
        EXPECT_EQ(s.MakeUniformUKnots(), c.result) << c.poles << " " << c.order;
        EXPECT_EQ(Knots(s.UKnots()), c.knots) << c.poles << " " << c.order;
    }
}

TEST(BssModel, ValidateRefusesBadCountsOrdersAndKnots) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        unsigned ku, kv;
        int knotIndex;
        double knot;
        int result;
    };
    const Case cases[] = {
        {1, 4, -1, 0, 18}, {4, 1, -1, 0, 18}, {5, 4, -1, 0, 17}, {4, 5, -1, 0, 17},
        {4, 4, 5, 0.5, 3}, {4, 4, 2, nan, 3}, {4, 4, 7, inf, 3}, {4, 4, -1, 0, 0},
    };
    for (const Case& c : cases) {
        auto s = Make(Recipe{});
        s->SetUOrder(c.ku);
        s->SetVOrder(c.kv);
        if (c.knotIndex >= 0) s->UKnots()[c.knotIndex] = c.knot; // 0 0 0 0 1 0.5 1 1 decreases
        EXPECT_EQ(s->Validate(), c.result) << c.ku << " " << c.kv << " " << c.knotIndex;
    }
    auto s = Make(Recipe{});
    s->ResizeVKnots(7);
    EXPECT_EQ(s->Validate(), 19);
}

TEST(BssModel, OnlyStructuralChangesRerunTheSetUp) {
    auto s = Make(Recipe{});
    const Vector before = At(*s, 0.3, 0.6);
    // A knot written through the accessor is not validated again: the evaluator reads it as it is.
    s->UKnots()[4] = 0.5;
    s->UKnots()[5] = 0.4;
    Vector p;
    EXPECT_EQ(s->Evaluate(0.3, 0.6, &p), 0);
    // A resize marks the surface changed: the set-up validates, fails and stays due.
    s->ResizeUKnots(8);
    EXPECT_EQ(s->Evaluate(0.3, 0.6, &p), 3);
    s->UKnots()[4] = 1;
    s->UKnots()[5] = 1;
    EXPECT_EQ(s->Evaluate(0.3, 0.6, &p), 0);
    ExpectSame(p, before);
    EXPECT_EQ(s->Evaluate(0.3, 0.6, nullptr), 2);
}

TEST(BssModel, LoopsResizeKeepingOrReplacing) {
    SDA::BSS s;
    EXPECT_EQ(s.ResizeLoops(2), 0);
    EXPECT_EQ(s.ResizeLoop(1, 5), 0);
    s.GetLoop(1)->points[4] = {0.5, 0.25};
    EXPECT_EQ(s.GetLoop(1)->firstChild, -1);
    EXPECT_EQ(s.GetLoop(1)->nextSibling, -1);
    EXPECT_EQ(s.ResizeLoops(1), 0);
    EXPECT_EQ(s.ResizeLoops(2), 0); // within the capacity: loop 1 is emptied
    EXPECT_EQ(s.GetLoopPointCount(1), 0u);
    EXPECT_EQ(s.ResizeLoop(0, 3), 0);
    EXPECT_EQ(s.ResizeLoops(3), 0); // beyond it: every loop is new
    EXPECT_EQ(s.GetLoopPointCount(0), 0u);
    EXPECT_EQ(s.GetLoopCount(), 3u);
    EXPECT_EQ(s.ResizeLoop(3, 1), 4);
}

TEST(BssFactory, KindsAndHolders) {
    SDA::BSplineSurface* holder = reinterpret_cast<SDA::BSplineSurface*>(8);
    EXPECT_EQ(SDA::CreateSurfaceConverter(3, &holder), 1000);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(SDA::CreateSurfaceConverter(0, &holder), 2);
    EXPECT_EQ(SDA::CreateSurfaceConverter(4, &holder), 2);
    EXPECT_EQ(SDA::CreateSurfaceConverter(1, nullptr), 2);
    EXPECT_EQ(SDA::DestroySurfaceConverter(nullptr), 2);
    EXPECT_EQ(SDA::DestroySurfaceConverter(&holder), 3);
    ASSERT_EQ(SDA::CreateSurfaceConverter(1, &holder), 0);
    ASSERT_NE(dynamic_cast<SDA::BSSWireframe*>(holder), nullptr);
    EXPECT_EQ(holder->Convert(nullptr), 2);
    EXPECT_EQ(SDA::DestroySurfaceConverter(&holder), 0);
    EXPECT_EQ(holder, nullptr);
    ASSERT_EQ(SDA::CreateSurfaceConverter(2, &holder), 0);
    ASSERT_NE(dynamic_cast<SDA::BSSAcis*>(holder), nullptr);
    EXPECT_EQ(holder->Convert(nullptr), 2);
    EXPECT_EQ(SDA::DestroySurfaceConverter(&holder), 0);
}

// ---------------------------------------------------------------------------------------------
// Evaluation

TEST(SurfaceEvaluation, OpenClampsClosedWraps) {
    Recipe recipe;
    recipe.nu = 6;
    recipe.nv = 5;
    auto open = Make(recipe);
    ExpectSame(At(*open, 1.5, 0.3), At(*open, 1, 0.3));
    ExpectSame(At(*open, -0.2, 0.3), At(*open, 0, 0.3));
    ExpectSame(At(*open, 0.4, 7), At(*open, 0.4, 1));
    // A clamped surface passes through its corner poles.
    ExpectSame(At(*open, 0, 0), open->Poles().At(0, 0));
    ExpectSame(At(*open, 1, 1), open->Poles().At(5, 4));
    ExpectSame(At(*open, 1, 0), open->Poles().At(5, 0));

    recipe.uClosed = recipe.vClosed = true;
    auto closed = Make(recipe);
    ASSERT_TRUE(closed->GetUClosed() && closed->GetVClosed());
    for (double v : {0.0, 0.35, 0.99}) {
        const Vector p = At(*closed, 0.25, v);
        ExpectSame(At(*closed, 1.25, v), p);
        ExpectSame(At(*closed, -0.75, v), p);
        ExpectSame(At(*closed, v, 0.25), At(*closed, v, -1.75));
    }
    // Periodic: the seam joins.
    ExpectSame(At(*closed, 1e-15, 0.5), At(*closed, 1 - 1e-15, 0.5), 1e-9);
}

TEST(SurfaceEvaluation, KeptSpanGivesTheSamePointsInAnyOrder) {
    for (bool periodic : {false, true}) {
        Recipe recipe;
        recipe.nu = 9;
        recipe.nv = 7;
        recipe.uClosed = recipe.vClosed = periodic;
        recipe.uKnots = periodic ? std::vector<double>{0.1, 0.2, 0.2, 0.5, 0.55, 0.7, 0.8, 0.9}
                               : std::vector<double>{0.1, 0.2, 0.2, 0.5, 0.7};
        auto walked = Make(recipe);
        std::vector<double> params;
        for (int i = 0; i <= 40; ++i)
            params.push_back(i / 40.0);
        std::vector<Vector> forward;
        for (double t : params)
            forward.push_back(At(*walked, t, 1 - t));
        // Decreasing parameters restart the span; each point equals a fresh surface's.
        for (size_t i = params.size(); i-- > 0;) {
            auto fresh = Make(recipe);
            ExpectSame(At(*walked, params[i], 1 - params[i]), At(*fresh, params[i], 1 - params[i]));
            ExpectSame(At(*walked, params[i], 1 - params[i]), forward[i]);
        }
    }
}

TEST(SurfaceEvaluation, UnitWeightsEqualThePolynomialSurface) {
    Recipe recipe;
    recipe.nu = 7;
    recipe.nv = 5;
    recipe.ku = 3;
    recipe.uKnots = {0.2, 0.4, 0.4, 0.8};
    auto plain = Make(recipe);
    recipe.rational = true;
    auto rational = Make(recipe);
    for (unsigned i = 0; i < 7; ++i)
        for (unsigned j = 0; j < 5; ++j)
            rational->Weights().At(i, j) = 1;
    for (double u : {0.0, 0.2, 0.33, 0.4, 0.9, 1.0})
        for (double v : {0.0, 0.5, 1.0})
            ExpectSame(At(*rational, u, v), At(*plain, u, v));
    // Weights of zero everywhere: the sum becomes 1e10 instead of a division by zero.
    for (unsigned i = 0; i < 7; ++i)
        for (unsigned j = 0; j < 5; ++j)
            rational->Weights().At(i, j) = 0;
    ExpectSame(At(*rational, 0.5, 0.5), Vector());
}

TEST(SurfaceEvaluation, ZeroLengthSpansAndBilinearPatches) {
    // Knots repeated up to the order: spans of zero length divide by 1e-8, not by 0.
    Recipe recipe;
    recipe.nu = 8;
    recipe.uKnots = {0.5, 0.5, 0.5, 0.5};
    auto s = Make(recipe);
    for (double u : {0.0, 0.49, 0.5, 0.51, 1.0}) {
        const Vector p = At(*s, u, 0.5);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << u;
    }
    // Order 2 both ways on a 2 x 2 net: the bilinear patch.
    Recipe flat;
    flat.nu = flat.nv = 2;
    flat.ku = flat.kv = 2;
    auto patch = Make(flat);
    const Vector p00 = patch->Poles().At(0, 0), p01 = patch->Poles().At(0, 1);
    const Vector p10 = patch->Poles().At(1, 0), p11 = patch->Poles().At(1, 1);
    const double u = 0.3, v = 0.8;
    ExpectSame(At(*patch, u, v),
               p00 * ((1 - u) * (1 - v)) + p01 * ((1 - u) * v) + p10 * (u * (1 - v)) + p11 * (u * v));
}

// ---------------------------------------------------------------------------------------------
// Trimmer

// A surface carrying only rule counts, flags and loops for the trimmer.
struct Grid {
    SDA::BSS s;
    Grid(unsigned uRules, unsigned vRules, bool keepInside) {
        s.SetURuleCount(uRules);
        s.SetVRuleCount(vRules);
        s.SetRectangleLoop(keepInside);
    }
};

std::vector<double> Crossings(const SDA::IsolineTrimmer& t, unsigned k) {
    if (!t.HasCrossings(k)) return {};
    const SDA::CrossingList& c = t.GetCrossings(k);
    return std::vector<double>(c.values, c.values + c.count);
}

int SplitCode(const SDA::BSplineSurface* s, bool constV) {
    SDA::IsolineTrimmer t;
    try {
        constV ? t.SplitVLines(s) : t.SplitULines(s);
    } catch (SDA::Error e) {
        return e;
    }
    return 0;
}

TEST(IsolineTrimmer, LinesWithoutCrossings) {
    for (bool keep : {false, true}) {
        Grid g(5, 5, keep);
        // A loop inside one cell crosses no line.
        AddLoop(g.s, {{0.3, 0.3}, {0.4, 0.3}, {0.4, 0.4}, {0.3, 0.3}});
        SDA::IsolineTrimmer t;
        t.SplitULines(&g.s);
        EXPECT_EQ(t.LineSlots(), 5u);
        for (unsigned k = 0; k < 5; ++k)
            EXPECT_EQ(Crossings(t, k), keep ? std::vector<double>({0, 1}) : std::vector<double>{});
    }
    // Without loops the lines have no slots at all: every line is drawn whole.
    Grid g(5, 5, true);
    SDA::IsolineTrimmer t;
    t.SplitVLines(&g.s);
    EXPECT_FALSE(t.HasCrossings(0));
    EXPECT_THROW(t.GetCrossings(0), SDA::Error);
}

TEST(IsolineTrimmer, CrossingsOfASquare) {
    // Lines of constant u at 0, 0.25, ..., 1; the square [0.1, 0.6] x [0.2, 0.7], closed.
    Grid g(5, 5, false);
    AddLoop(g.s, {{0.1, 0.2}, {0.6, 0.2}, {0.6, 0.7}, {0.1, 0.7}, {0.1, 0.2}});
    SDA::IsolineTrimmer t;
    t.SplitULines(&g.s);
    EXPECT_EQ(Crossings(t, 0), std::vector<double>{});
    EXPECT_EQ(Crossings(t, 1), (std::vector<double>{0.2, 0.7}));
    EXPECT_EQ(Crossings(t, 2), (std::vector<double>{0.2, 0.7}));
    EXPECT_EQ(Crossings(t, 3), std::vector<double>{});
    try {
        t.GetCrossings(0);
        ADD_FAILURE();
    } catch (SDA::Error e) {
        EXPECT_EQ(e, 15);
    }
    try {
        t.GetCrossings(5);
        ADD_FAILURE();
    } catch (SDA::Error e) {
        EXPECT_EQ(e, 4);
    }
    g.s.SetRectangleLoop(true);
    t.SplitVLines(&g.s);
    EXPECT_EQ(Crossings(t, 1), (std::vector<double>{0, 0.1, 0.6, 1}));
    EXPECT_EQ(Crossings(t, 4), (std::vector<double>{0, 1}));
}

TEST(IsolineTrimmer, ExactTouches) {
    struct Case {
        const char* name;
        std::vector<ParamPoint> loop;
        unsigned line;
        std::vector<double> want;
    };
    const Case cases[] = {
        // A vertex on u = 0.5 counts once: the edge arriving from the left counts it.
        {"vertex on a line", {{0.25, 0.125}, {0.5, 0.375}, {0.75, 0.125}, {0.25, 0.125}}, 2, {0.125, 0.375}},
        // A vertex where both edges come from the left counts twice; one with both to the right none.
        {"rightmost vertex", {{0.25, 0.125}, {0.5, 0.375}, {0.75, 0.125}, {0.25, 0.125}}, 3, {0.125, 0.125}},
        {"leftmost vertex", {{0.25, 0.125}, {0.5, 0.375}, {0.75, 0.125}, {0.25, 0.125}}, 1, {}},
        // An edge along u = 0 gives both of its v ends to line 0.
        {"edge along u = 0", {{0, 0.2}, {0, 0.6}, {0.3, 0.4}, {0, 0.2}}, 0, {0.2, 0.6}},
        // Crossings outside [0, 1] are clamped.
        {"clamped", {{0.3, -1}, {0.7, -1}, {0.7, 2}, {0.3, 2}, {0.3, -1}}, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        Grid g(5, 5, false);
        AddLoop(g.s, c.loop);
        SDA::IsolineTrimmer t;
        t.SplitULines(&g.s);
        EXPECT_EQ(Crossings(t, c.line), c.want) << c.name;
    }
    // Lines past the last are dropped: a loop reaching u = 3 has crossings on the five lines only.
    Grid g(5, 5, false);
    AddLoop(g.s, {{0.1, 0.5}, {3, 0.5}, {3, 0.6}, {0.1, 0.5}});
    SDA::IsolineTrimmer t;
    t.SplitULines(&g.s);
    EXPECT_EQ(t.LineSlots(), 5u);
    EXPECT_EQ(Crossings(t, 4).size(), 2u);
}

TEST(IsolineTrimmer, RefusedLoopsAndGrids) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<ParamPoint> loop;
        unsigned rules;
        int u, v; // codes of SplitULines and SplitVLines
    };
    const Case cases[] = {
        {{{0.1, 0.1}, {0.5, 0.5}}, 5, 3, 3},                          // two points
        {{{0.1, 0.1}, {0.5, 0.5}, {0.7, 0.1}, {0.1, 0.1}}, 1, 3, 3},  // one line
        {{{0.1, 0.1}, {nan, 0.5}, {0.7, 0.1}, {0.1, 0.1}}, 5, 3, 3},  // not a number
        {{{0.1, 0.1}, {1e12, 0.5}, {0.7, 0.1}, {0.1, 0.1}}, 5, 3, 0}, // index past 32 bits
        {{{0.1, 0.1}, {-0.5, 0.5}, {0.7, 0.1}, {0.1, 0.1}}, 5, 2, 0}, // negative u
        {{{0.1, 0.1}, {0.5, -0.5}, {0.7, 0.1}, {0.1, 0.1}}, 5, 0, 2}, // negative v
    };
    for (const Case& c : cases) {
        Grid g(c.rules, 5, false);
        AddLoop(g.s, c.loop);
        EXPECT_EQ(SplitCode(&g.s, false), c.u) << c.loop.size() << " " << c.rules;
        EXPECT_EQ(SplitCode(&g.s, true), c.v) << c.loop.size() << " " << c.rules;
    }
    EXPECT_EQ(SplitCode(nullptr, false), 2);
}

TEST(IsolineTrimmer, LoopOperations) {
    const SDA::TrimLoop outer =
        surfacefixture::Loop({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.5, 0.6}, {0.1, 0.9}});
    struct Case {
        double u, v;
        bool inside;
    };
    const Case cases[] = {
        {0.5, 0.3, true}, {0.5, 0.8, false},  {0.1, 0.5, true}, // on the closing (vertical) edge
        {0.5, 0.6, true},                                       // a vertex
        {0.5, 0.1, true},                                       // on an edge
        {0.9, 0.9, true}, {0.95, 0.5, false}, {0.05, 0.5, false}, {0.3, 0.7, true}, {0.3, 0.85, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SDA::IsolineTrimmer::ContainsPoint(outer, c.u, c.v), c.inside) << c.u << " " << c.v;

    SDA::TrimLoop a = outer;
    SDA::TrimLoop b = surfacefixture::Loop({{0.2, 0.2}, {0.9, 0.2}, {0.5, 0.5}});
    SDA::IsolineTrimmer::UpdateBounds(a);
    SDA::IsolineTrimmer::UpdateBounds(b);
    EXPECT_EQ(a.minU, 0.1);
    EXPECT_EQ(a.maxV, 0.9);
    EXPECT_TRUE(SDA::IsolineTrimmer::BoundsContain(a, b));
    EXPECT_FALSE(SDA::IsolineTrimmer::BoundsContain(b, a));
    EXPECT_TRUE(SDA::IsolineTrimmer::BoundsContain(a, a));

    SDA::TrimLoop two = surfacefixture::Loop({{0.2, 0.2}, {0.4, 0.4}});
    EXPECT_THROW(SDA::IsolineTrimmer::UpdateBounds(two), int);
    EXPECT_THROW(SDA::IsolineTrimmer::ContainsPoint(two, 0.3, 0.3), int);
    try {
        SDA::IsolineTrimmer::ContainsPoint(two, 0.3, 0.3);
    } catch (int e) {
        EXPECT_EQ(e, 13);
    }
}

// ---------------------------------------------------------------------------------------------
// Wireframe

class SurfaceWireframe : public ConvertTest {
protected:
    // Converts the surface through a wireframe converter; answers the block's members.
    std::vector<Entity> Draw(SDA::BSplineSurface& s, int expect = 0) {
        SDA::SDAConverter* c = Make(1);
        SDA::Transform placement;
        EXPECT_EQ(c->ConvertBSplineSurface(&s, &placement, &info), expect);
        return expect == 0 ? OnlyBlockMembers() : std::vector<Entity>{};
    }
    // The fit points of a SPLINE.
    static std::vector<Vector> FitPoints(const Entity& e) {
        std::vector<Vector> out;
        TkDataReader* r = TkOpenDataBufferForReading(e.body.spline.data);
        double xyz[3];
        while (TkReadData(r, xyz, sizeof xyz) == sizeof xyz)
            out.emplace_back(xyz[0], xyz[1], xyz[2]);
        TkCloseDataBuffer(r);
        return out;
    }
    static std::vector<Entity> Only(const std::vector<Entity>& all, int16_t kind) {
        std::vector<Entity> out;
        for (const Entity& e : all)
            if (e.header.kind == kind) out.push_back(e);
        return out;
    }
};

TEST_F(SurfaceWireframe, RuleCountsBelowTwoBecomeTwo) {
    auto s = surfacefixture::Make(Recipe{});
    s->SetURuleCount(0);
    s->SetVRuleCount(1);
    const std::vector<Entity> members = Draw(*s);
    EXPECT_EQ(s->GetURuleCount(), 2u);
    EXPECT_EQ(s->GetVRuleCount(), 2u);
    ASSERT_EQ(Kinds(members), std::vector<int16_t>(4, TK_SPLINE));
    // The border lines u = 0, u = 1, v = 0, v = 1; 4 v poles give 8 fit points a line.
    const Vector firsts[] = {At(*s, 0, 0), At(*s, 1, 0), At(*s, 0, 0), At(*s, 0, 1)};
    const Vector lasts[] = {At(*s, 0, 1), At(*s, 1, 1), At(*s, 1, 0), At(*s, 1, 1)};
    for (size_t i = 0; i < 4; ++i) {
        const TkSplineBody& b = members[i].body.spline;
        EXPECT_EQ(b.degree, 3);
        EXPECT_EQ(b.knotCount, 0);
        EXPECT_EQ(b.controlCount, 0);
        EXPECT_EQ(b.fitTolerance, 0.0);
        EXPECT_EQ(b.flags & 1, 0);
        const std::vector<Vector> fit = FitPoints(members[i]);
        ASSERT_EQ(fit.size(), 8u);
        EXPECT_EQ(b.fitCount, 8);
        ExpectSame(fit.front(), firsts[i]);
        ExpectSame(fit.back(), lasts[i]);
    }
}

TEST_F(SurfaceWireframe, PeriodicLinesAndTheirClosedBit) {
    // Periodic in u only, 4 rules in u: lines of constant u at 0, 0.25, 0.5, 0.75 run along the
    // open v and are not closed; the whole lines of constant v run along u and are.
    Recipe recipe;
    recipe.nu = 6;
    recipe.nv = 3;
    recipe.kv = 3;
    recipe.uClosed = true;
    auto s = surfacefixture::Make(recipe);
    s->SetURuleCount(4);
    s->SetVRuleCount(3);
    const std::vector<Entity> members = Draw(*s);
    ASSERT_EQ(Kinds(members), std::vector<int16_t>(7, TK_SPLINE));
    for (int i = 0; i < 4; ++i) {
        const std::vector<Vector> fit = FitPoints(members[i]);
        // 3 v poles: 6 fit points at v = 0, 0.2, ..., 1.
        ASSERT_EQ(fit.size(), 6u);
        for (int k = 0; k < 6; ++k)
            ExpectSame(fit[k], At(*s, 0.25 * i, 0.2 * k));
        EXPECT_EQ(members[i].body.spline.flags & 1, 0) << i;
    }
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(members[i].body.spline.flags & 1, 1) << i;

    // Cut by a hole, the pieces of the lines of constant v are never closed.
    AddLoop(*s, surfacefixture::Circle(0.5, 0.5, 0.2, 16));
    TkFailNthAdd(0);
    ConvertTest::TearDown();
    ConvertTest::SetUp();
    const std::vector<Entity> cut = Draw(*s);
    // Lines of constant u: 0, 0.25 and 0.75 whole, 0.5 in two pieces, none closed (v is open). Lines
    // of constant v: 0 whole and closed, 0.5 in two pieces that are not, 1 whole and closed.
    const std::vector<Entity> splines = Only(cut, TK_SPLINE);
    ASSERT_EQ(splines.size(), 9u);
    const int closedBits[] = {0, 0, 0, 0, 0, 1, 0, 0, 1};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(splines[i].body.spline.flags & 1, closedBits[i]) << i;
    EXPECT_EQ(Count(cut, TK_POLYLINE), 1);
}

TEST_F(SurfaceWireframe, LinearDirectionsGivePolylinesThroughTheKnots) {
    Recipe recipe;
    recipe.nu = 4;
    recipe.nv = 3;
    recipe.kv = 2;
    recipe.vKnots = {0.3};
    auto s = surfacefixture::Make(recipe);
    s->SetURuleCount(2);
    s->SetVRuleCount(2);
    const std::vector<Entity> members = Draw(*s);
    // Lines of constant u run along the linear v: POLYLINE, VERTEX at v = 0, 0.3, 1, SEQEND.
    const std::vector<int16_t> polyline = {TK_POLYLINE, TK_VERTEX, TK_VERTEX, TK_VERTEX, TK_SEQEND};
    std::vector<int16_t> want = polyline;
    want.insert(want.end(), polyline.begin(), polyline.end());
    want.push_back(TK_SPLINE);
    want.push_back(TK_SPLINE);
    ASSERT_EQ(Kinds(members), want);
    EXPECT_EQ(members[0].body.polyline.flags & 8, 8);
    const double vs[] = {0, 0.3, 1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(members[1 + k].body.vertex.flags & 32, 32);
        ExpectSame(convertfixture::Point(members[1 + k].body.vertex.position), At(*s, 0, vs[k]));
        ExpectSame(convertfixture::Point(members[6 + k].body.vertex.position), At(*s, 1, vs[k]));
    }
    // The hook gave the polylines and vertices the layer.
    for (const Entity& e : members)
        if (e.header.kind != TK_SEQEND) {
            EXPECT_EQ(TkHandleValue(e.header.layer), TkHandleValue(hook.layer));
        }
}

TEST_F(SurfaceWireframe, DegenerateLineAtAPoleDrawsNothing) {
    auto s = surfacefixture::Make(Recipe{});
    for (unsigned j = 0; j < 4; ++j)
        s->Poles().At(0, j) = Vector(1, 1, 1); // the line u = 0 is one point
    s->SetURuleCount(2);
    s->SetVRuleCount(2);
    const std::vector<Entity> members = Draw(*s);
    ASSERT_EQ(Kinds(members), std::vector<int16_t>(3, TK_SPLINE));
    ExpectSame(FitPoints(members[0]).front(), At(*s, 1, 0));
}

TEST_F(SurfaceWireframe, BoundaryStretchesOnTheBorderAreLeftOut) {
    struct Case {
        const char* name;
        std::vector<ParamPoint> loop;
        std::vector<size_t> polylines; // vertex counts
    };
    const Case cases[] = {
        {"wholly on the border", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {}},
        {"one side on the border", {{0, 0.2}, {0, 0.8}, {0.5, 0.5}, {0, 0.2}}, {3}},
        {"inside", {{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.8}, {0.2, 0.2}}, {6}},
        {"two sides on the border", {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}, {0, 0}}, {3}},
    };
    for (const Case& c : cases) {
        auto s = surfacefixture::Make(Recipe{});
        s->SetRectangleLoop(true);
        AddLoop(*s, c.loop);
        std::vector<Entity> members = Draw(*s);
        std::vector<size_t> counts;
        bool inLoops = false;
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].header.kind != TK_POLYLINE) {
                EXPECT_FALSE(inLoops && members[i].header.kind == TK_SPLINE) << c.name;
                continue;
            }
            inLoops = true;
            size_t n = 0;
            while (members[i + 1 + n].header.kind == TK_VERTEX)
                ++n;
            EXPECT_EQ(members[i + 1 + n].header.kind, TK_SEQEND);
            counts.push_back(n);
        }
        EXPECT_EQ(counts, c.polylines) << c.name;
        TkFailNthAdd(0);
        ConvertTest::TearDown();
        ConvertTest::SetUp();
    }
}

TEST_F(SurfaceWireframe, ToolkitRefusalsAndMissingTargets) {
    auto s = surfacefixture::Make(Recipe{});
    AddLoop(*s, {{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.8}, {0.2, 0.2}});
    SDA::ConversionInfo bare;
    InitConversionInfo(&bare);
    EXPECT_EQ(s->Convert(&bare), 2);
    // A refused spline is missing and the drawing goes on; a refused loop polyline ends it with 10.
    SDA::ConversionInfo target = info;
    TkFailNthAdd(1);
    EXPECT_EQ(s->Convert(&target), 0);
    EXPECT_EQ(Count(Model(), TK_SPLINE), 15);
    TkFailNthAdd(0);
    ConvertTest::TearDown();
    ConvertTest::SetUp();
    target = info;
    TkFailNthAdd(17);
    EXPECT_EQ(s->Convert(&target), 10);
}

// A surface that claims more poles than any scratch array can hold.
class HugeSurface : public SDA::BSSWireframe {
public:
    unsigned GetUPoleCount() const override { return 0xFFFFFFFFu; }
};

TEST_F(SurfaceWireframe, ScratchArraysThatCannotBeHadAnswerOne) {
    HugeSurface s;
    surfacefixture::Fill(s, Recipe{});
    SDA::ConversionInfo target = info;
    EXPECT_EQ(s.Convert(&target), 1);
    EXPECT_EQ(Model().size(), 0u);
}

TEST_F(SurfaceWireframe, TrimmerErrorsEndTheConversion) {
    auto s = surfacefixture::Make(Recipe{});
    AddLoop(*s, {{0.2, 0.2}, {std::numeric_limits<double>::quiet_NaN(), 0.2}, {0.5, 0.8}, {0.2, 0.2}});
    SDA::ConversionInfo target = info;
    EXPECT_EQ(s->Convert(&target), 3);
    EXPECT_EQ(Model().size(), 0u);
}

TEST_F(SurfaceWireframe, PointsThatAreNotFiniteAreNotDrawn) {
    // A huge weight beside a tiny one overflows the points of part of the surface: those lines are
    // left out, a loop through them ends the conversion with 3, and the database stays savable.
    for (bool withLoop : {false, true}) {
        Recipe recipe;
        recipe.rational = true;
        auto s = surfacefixture::Make(recipe);
        s->Poles().At(3, 3) = Vector(1e308, 1e308, 1e308);
        s->Weights().At(3, 3) = 1e308;
        if (withLoop) AddLoop(*s, {{0.2, 0.2}, {0.99, 0.99}, {0.2, 0.8}, {0.2, 0.2}});
        SDA::ConversionInfo target = info;
        EXPECT_EQ(s->Convert(&target), withLoop ? 3 : 0);
        const std::vector<Entity> model = Model();
        EXPECT_GT(Count(model, TK_SPLINE), 0);
        EXPECT_EQ(TkCheck(db), 0u);
        EXPECT_EQ(Count(model, TK_POLYLINE), 0);
        TkFailNthAdd(0);
        ConvertTest::TearDown();
        ConvertTest::SetUp();
    }
}

} // namespace surface_test
