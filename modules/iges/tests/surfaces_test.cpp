// Surface entities: layouts written and read back, the parametric spline surface's published
// coefficient layout, trimmed surfaces and their boundaries, and the analytic surfaces.
#include "igestest.h"

#include "factory.h"
#include "surfacesimpl.h"

#include "igeslib/igeslib.h"

#include <cmath>

using namespace IgesLib;
using namespace igestest;

namespace {

std::vector<std::string> Tokens(const std::string& walk) {
    std::vector<std::string> out;
    for (const Value& v : Parse(walk))
        out.push_back(Format(v.v));
    return out;
}

TEST(IgesSurfaces, RationalBSplineSurfaceLayout) {
    Owned e(CreateEntityImpl(128));
    auto* s = Pub<CIgesRationalBSplineSurface>(e.get());
    s->SetUpperIndex(1, 2);
    s->SetUpperIndex(2, 1);
    s->SetDegree(1, 2);
    s->SetDegree(2, 1);
    EXPECT_EQ(s->GetKnotCount(1), 6);
    EXPECT_EQ(s->GetKnotCount(2), 4);
    EXPECT_EQ(s->GetKnotCount(3), 0);
    for (int i = 0; i < 6; ++i)
        s->SetKnot(1, i, 100 + i);
    for (int i = 0; i < 4; ++i)
        s->SetKnot(2, i, 200 + i);
    EXPECT_TRUE(FailsInvalid([&] { s->SetKnot(1, 6, 1); }));
    s->SetKnot(7, 0, 1); // no such direction: nothing
    s->SetWeight(1, 1, 0.5);
    s->SetWeight(3, 0, 9); // outside: nothing
    s->SetControlPoint(2, 1, {7, 8, 9});
    s->SetStartParameter(1, -1);
    s->SetEndParameter(1, 1);
    s->SetStartParameter(2, -2);
    s->SetEndParameter(2, 2);
    s->SetClosed(2, true);
    s->SetPolynomial(true);

    const auto t = Tokens(Walk(e.get()));
    EXPECT_EQ(e->m_nOwnCount, 48);
    ASSERT_EQ(t.size(), 48u);
    EXPECT_EQ(t[1] + t[2] + t[3] + t[4], "2121");
    EXPECT_EQ(t[6] + t[7], "11"); // closed in v, polynomial
    EXPECT_EQ(t[10], "100.");     // u knots from 10
    EXPECT_EQ(t[16], "200.");     // v knots from 16
    EXPECT_EQ(t[24], "0.5");      // weight (1, 1), the fifth
    EXPECT_EQ(t[41] + t[42] + t[43], "7.8.9."); // point (2, 1), the last
    EXPECT_EQ(t[44] + t[45] + t[46] + t[47], "-1.1.-2.2."); // U(0), U(1), V(0), V(1)
    EXPECT_EQ(s->GetWeight(1, 1), 0.5);
    EXPECT_EQ(s->GetWeight(3, 0), 0);

    Owned back(CreateEntityImpl(128));
    Feed(back.get(), Walk(e.get()));
    EXPECT_EQ(Walk(back.get()), Walk(e.get()));
    // Counts below 1 leave the arrays as they are.
    Feed(back.get(), "128,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(Pub<CIgesRationalBSplineSurface>(back.get())->GetKnotCount(1), 6);
}

// The coefficients of a parametric spline surface are the published 48 values for every one of the
// (M + 1)(N + 1) patch positions, v running fastest; the last row and column are kept as read.
TEST(IgesSurfaces, ParametricSplineSurfaceLayout) {
    Owned e(CreateEntityImpl(114));
    auto* s = Pub<CIgesParametricSplineSurface>(e.get());
    s->SetUSegmentCount(2);
    EXPECT_EQ(s->GetUBreakpoint(0), 0); // no arrays while N is 0
    s->SetVSegmentCount(3);
    s->SetUBreakpoint(2, 3);
    s->SetUBreakpoint(3, 9); // past M: nothing
    s->SetVBreakpoint(3, 5);
    s->SetCoefficientA(1, 2, {1, 2, 3});
    s->SetCoefficientS(1, 2, {4, 5, 6});
    s->SetCoefficientA(2, 0, {9, 9, 9}); // patch (M, 0) is no patch of the accessors
    EXPECT_EQ(s->GetCoefficientA(2, 0).x, 0);
    EXPECT_EQ(s->GetCoefficientS(1, 2).y, 5);

    const auto t = Tokens(Walk(e.get()));
    // 4 counts, 3 + 4 breakpoints, 48 values for each of 3 x 4 patch positions.
    EXPECT_EQ(e->m_nOwnCount, 5 + 3 + 4 + 48 * 12);
    ASSERT_EQ(t.size(), static_cast<size_t>(e->m_nOwnCount));
    EXPECT_EQ(t[7], "3.");
    EXPECT_EQ(t[11], "5.");
    const size_t patch = 12 + 48 * (1 * 4 + 2); // patch (1, 2)
    EXPECT_EQ(t[patch], "1.");       // AX
    EXPECT_EQ(t[patch + 16], "2.");  // AY
    EXPECT_EQ(t[patch + 32], "3.");  // AZ
    EXPECT_EQ(t[patch + 15], "4.");  // SX
    EXPECT_EQ(t[patch + 47], "6.");  // SZ

    // Values of the extra row and column survive a read and a write.
    std::vector<Value> values = Parse(Walk(e.get()));
    values[12 + 48 * 11 + 7] = Value(42.0); // patch (2, 3)
    Owned back(CreateEntityImpl(114));
    Feed(back.get(), values);
    EXPECT_EQ(Tokens(Walk(back.get()))[12 + 48 * 11 + 7], "42.");
    EXPECT_EQ(Pub<CIgesParametricSplineSurface>(back.get())->GetCoefficientS(1, 2).z, 6);

    // A new count discards the arrays.
    s->SetVSegmentCount(1);
    EXPECT_EQ(s->GetCoefficientA(1, 0).x, 0);
    EXPECT_EQ(s->GetUBreakpoint(2), 0);
}

TEST(IgesSurfaces, RuledRevolutionAndTabulated) {
    Owned ruled(CreateEntityImpl(118));
    auto* r = Pub<CIgesRuledSurface>(ruled.get());
    ASSERT_NE(r->SetFirstCurve(110), nullptr);
    EXPECT_EQ(r->SetSecondCurve(116), nullptr);
    r->SetDevelopableFlag(1);
    CIgesEntityImpl::Of(r->GetFirstCurve())->m_nDENumber = 3;
    EXPECT_EQ(Walk(ruled.get()), "118,3,0,0,1");
    CIgesEntityImpl* child = reinterpret_cast<CIgesEntityImpl*>(1);
    EXPECT_TRUE(ruled->GetChild(1, child));
    EXPECT_EQ(child, nullptr);
    EXPECT_FALSE(ruled->GetChild(2, child));

    // Angles in degrees, radians in the file.
    Owned rev(CreateEntityImpl(120));
    Feed(rev.get(), "120,0,0,1.5707963267948966,3.141592653589793");
    auto* s = Pub<CIgesSurfaceOfRevolution>(rev.get());
    EXPECT_DOUBLE_EQ(s->GetStartAngle(), 90.0);
    EXPECT_DOUBLE_EQ(s->GetEndAngle(), 180.0);
    EXPECT_EQ(Walk(rev.get()), "120,0,0,1.5707963267949,3.14159265358979");
    CIgesLine* axis = s->GetAxis();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->GetEnd().z, 0);
    EXPECT_EQ(s->GetAxis(), axis);

    Owned tab(CreateEntityImpl(122));
    auto* c = Pub<CIgesTabulatedCylinder>(tab.get());
    ASSERT_NE(c->SetDirectrix(100), nullptr);
    c->SetEndPoint({0, 0, 5});
    EXPECT_EQ(Walk(tab.get()), "122,0,0.,0.,5.");
}

TEST(IgesSurfaces, BoundaryAndBoundedSurface) {
    Owned surface(CreateEntityImpl(128));
    Owned c1(CreateEntityImpl(110)), c2(CreateEntityImpl(126)), p1(CreateEntityImpl(110));
    Directory dir;
    dir.Put(1, surface.get());
    dir.Put(3, c1.get());
    dir.Put(5, c2.get());
    dir.Put(7, p1.get());
    Owned e(CreateEntityImpl(141));
    Feed(e.get(), "141,1,2,1,2,3,1,1,7,5,-1,0", dir.Resolve());
    const auto t = Tokens(Walk(e.get()));
    EXPECT_EQ(e->m_nOwnCount, 12);
    EXPECT_EQ(t[5] + "," + t[6] + "," + t[7] + "," + t[8], "3,1,1,7"); // CRVPT, SENSE, K, PSCPT
    EXPECT_EQ(t[9] + "," + t[10] + "," + t[11], "5,-1,0");
    auto* b = Pub<CIgesBoundary>(e.get());
    EXPECT_EQ(b->GetSense(1), -1);
    EXPECT_EQ(b->GetSense(2), -1);
    EXPECT_EQ(b->GetParameterCurveCount(5), 0);
    EXPECT_EQ(b->GetParameterCurve(0, 0), p1->GetEntity());
    // Children: the surface, the two model curves, then the parameter curve.
    std::vector<CIgesEntityImpl*> children;
    CIgesEntityImpl* child;
    for (int i = 0; e->GetChild(i, child); ++i)
        children.push_back(child);
    EXPECT_EQ(children, (std::vector<CIgesEntityImpl*>{surface.get(), c1.get(), c2.get(), p1.get()}));

    Owned bounded(CreateEntityImpl(143));
    Feed(bounded.get(), "143,0,1,2,0,9", dir.Resolve());
    EXPECT_EQ(Walk(bounded.get()), "143,0,1,2,0,0");
    EXPECT_EQ(bounded->m_nOwnCount, 6);
}

TEST(IgesSurfaces, TrimmedSurfaces) {
    Owned e(CreateEntityImpl(144));
    auto* t = Pub<CIgesTrimmedSurface>(e.get());
    CIgesEntity* surface = t->SetSurface(128);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(t->SetSurface(190), nullptr); // no surface of the factory's list
    surface = t->SetSurface(128);
    CIgesCurveOnAParametricSurface* outer = t->CreateOuterBoundary();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->GetSurface(), surface);
    CIgesCurveOnAParametricSurface* holes[2] = {t->AddInnerBoundary(), t->AddInnerBoundary()};
    int de = 1;
    for (CIgesEntity* x : {surface, static_cast<CIgesEntity*>(outer), static_cast<CIgesEntity*>(holes[0]),
                           static_cast<CIgesEntity*>(holes[1])}) {
        CIgesEntityImpl::Of(x)->m_nDENumber = de;
        de += 2;
    }
    EXPECT_EQ(Walk(e.get()), "144,1,1,2,3,5,7");
    EXPECT_EQ(e->m_nOwnCount, 7);

    // The boundaries made before follow the surface when it is replaced; the first surface goes.
    CIgesEntity* second = t->SetSurface(114);
    EXPECT_EQ(outer->GetSurface(), second);
    EXPECT_EQ(holes[1]->GetSurface(), second);
    // A boundary whose surface goes is left without one (and writes 0).
    t->SetSurface(999);
    EXPECT_EQ(outer->GetSurface(), nullptr);
    EXPECT_EQ(Walk(CIgesEntityImpl::Of(outer)), "142,0,0,0,0,0");

    // The surface is no child of the curve and is not released with it.
    Owned plain(CreateEntityImpl(128));
    Owned curve(CreateEntityImpl(142));
    Directory dir;
    dir.Put(1, plain.get());
    Feed(curve.get(), "142,2,1,0,0,1", dir.Resolve());
    EXPECT_EQ(plain->m_nRefCount, 0);
    EXPECT_EQ(Pub<CIgesCurveOnAParametricSurface>(curve.get())->GetSurface(), plain->GetEntity());
    CIgesEntityImpl* child = nullptr;
    EXPECT_TRUE(curve->GetChild(0, child));
    EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(curve->GetChild(1, child));
    EXPECT_FALSE(curve->GetChild(2, child));
    auto* c = Pub<CIgesCurveOnAParametricSurface>(curve.get());
    ASSERT_NE(c->SetModelCurve(102), nullptr);
    EXPECT_EQ(c->SetModelCurve(110), nullptr);
    EXPECT_EQ(c->GetModelCurve(), nullptr);

    // Without an outer boundary N1 is 0 (the surface is untrimmed); N1 itself is not read.
    Owned untrimmed(CreateEntityImpl(144));
    Feed(untrimmed.get(), "144,1,0,0,0", dir.Resolve());
    EXPECT_EQ(Walk(untrimmed.get()), "144,1,0,0,0");
    Feed(untrimmed.get(), "144,1,1,0,0", dir.Resolve());
    EXPECT_EQ(Walk(untrimmed.get()), "144,1,0,0,0");
}

TEST(IgesSurfaces, AnalyticSurfaces) {
    struct Case {
        int type, form;
        const char* written;
        int subordinate;
    };
    const Case cases[] = {
        {190, 0, "190,0,0", 0},
        {190, 1, "190,0,0,0", 0},
        {192, 0, "192,0,0,1.", 1},
        {192, 1, "192,0,0,1.,0", 1},
        {194, 0, "194,0,0,1.,45.", 1},
        {194, 1, "194,0,0,1.,45.,0", 1},
        {196, 0, "196,0,1.", 0},
        {196, 1, "196,0,1.,0,0", 0},
        {198, 0, "198,0,0,1.,0.5", 0},
        {198, 1, "198,0,0,1.,0.5,0", 0},
        {198, 7, "198,0,0,1.,0.5", 0}, // another form reads and writes as form 0
    };
    for (const Case& c : cases) {
        Owned e(CreateEntityImpl(c.type));
        e->SetForm(c.form);
        EXPECT_EQ(Walk(e.get()), c.written) << c.type << " form " << c.form;
        EXPECT_EQ(e->m_nSubordinate, c.subordinate) << c.type;
        Owned back(CreateEntityImpl(c.type));
        back->SetForm(c.form);
        Feed(back.get(), c.written);
        EXPECT_EQ(Walk(back.get()), c.written);
    }
    // Placement entities are made when asked for; form 0 keeps the reference direction as a child
    // without writing it.
    Owned plane(CreateEntityImpl(190));
    auto* p = Pub<CIgesPlaneSurface>(plane.get());
    CIgesPoint* location = p->GetLocation();
    EXPECT_EQ(p->GetLocation(), location);
    CIgesDirection* ref = p->GetRefDirection();
    EXPECT_TRUE(ref->IsPhysicallyDependent());
    EXPECT_EQ(CIgesEntityImpl::Of(ref)->m_nEntityUse, 2);
    CIgesEntityImpl* child = nullptr;
    EXPECT_TRUE(plane->GetChild(2, child));
    EXPECT_EQ(child, CIgesEntityImpl::Of(ref));
    EXPECT_EQ(Walk(plane.get()), "190,0,0");

    Owned sphere(CreateEntityImpl(196));
    auto* s = Pub<CIgesSphericalSurface>(sphere.get());
    s->SetRadius(2.5);
    s->GetAxis();
    sphere->SetForm(1);
    EXPECT_EQ(Walk(sphere.get()), "196,0,2.5,0,0");
    Owned cone(CreateEntityImpl(194));
    Pub<CIgesRightCircularConicalSurface>(cone.get())->SetSemiAngle(30);
    EXPECT_EQ(Pub<CIgesRightCircularConicalSurface>(cone.get())->GetSemiAngle(), 30);
}

TEST(IgesSurfaces, CountsMustFitInTheData) {
    const char* cases[] = {
        "114,0,0,1000000,1000000",
        "114,0,0,2,2,0.,1.",
        "128,100000,100000,3,3",
        "128,2147483647,1",
        "141,0,0,0,5,1,2,3",
        "141,0,0,0,1,0,0,1000",
        "143,0,0,4,1,1",
        "144,0,1,3,0,1",
        "114,0,0,-1,1",
    };
    for (const char* c : cases) {
        Owned e(CreateEntityImpl(std::atoi(c)));
        EXPECT_TRUE(FailsInvalid([&] { Feed(e.get(), c); })) << c;
    }
}

} // namespace
