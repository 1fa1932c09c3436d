// Curve and point entities: their parameter layouts written and read back, their directory
// defaults, their accessors, and the counts that must fit in the data.
#include "igestest.h"

#include "curvesimpl.h"
#include "factory.h"

#include "igeslib/igeslib.h"

#include <afx.h>

using namespace IgesLib;
using namespace igestest;

namespace {

// Each kind: an entity made and filled through its public class writes this sequence with this
// own-parameter count, and a new entity of the type that reads the sequence writes it again.
TEST(IgesCurves, LayoutsWrittenAndReadBack) {
    // ownCount includes the leading type number: for the arc, 100 and seven reals make 8.
    struct Case {
        int type;
        std::function<void(CIgesEntityImpl*)> fill;
        const char* written;
        INT_PTR ownCount;
    };
    const Case cases[] = {
        {100,
         [](CIgesEntityImpl* e) {
             auto* a = Pub<CIgesCircularArc>(e);
             a->SetZT(0.5);
             a->SetCenter({1, 2});
             a->SetStart({3, 2});
             a->SetEnd({1, 4});
         },
         "100,0.5,1.,2.,3.,2.,1.,4.", 8},
        {104,
         [](CIgesEntityImpl* e) {
             auto* c = Pub<CIgesConicArc>(e);
             // The ellipse x² + 4y² - 4 = 0, which both ends satisfy: 4 + 0 - 4 at (2, 0) and 0 +
             // 4 - 4 at (0, 1). B, D, E and ZT are not set and are written as 0.
             c->SetA(1);
             c->SetC(4);
             c->SetF(-4);
             c->SetStart({2, 0});
             c->SetEnd({0, 1});
         },
         "104,1.,0.,4.,0.,0.,-4.,0.,2.,0.,0.,1.", 12},
        {106,
         [](CIgesEntityImpl* e) {
             auto* c = Pub<CIgesCopiousData>(e);
             // Form 12 is written with IP 2, triples: the type, IP, N and 2 × 3 coordinates make 9
             // values.
             c->SetForm(12);
             c->AddPoint(CIgesTriple(1, 2, 3));
             c->AddPoint(CIgesTriple(4, 5, 6));
         },
         "106,2,2,1.,2.,3.,4.,5.,6.", 9},
        {106,
         [](CIgesEntityImpl* e) {
             auto* c = Pub<CIgesCopiousData>(e);
             // Form 63 is written with IP 1: one common ZT goes before the x, y pairs, so the
             // type, IP, N, ZT and 2 × 2 coordinates make 8 values.
             c->SetForm(63);
             c->SetZT(7);
             c->AddPoint(CIgesPair(1, 2));
             c->AddPoint(CIgesTriple(3, 4, 99)); // z is not written in the pair forms
         },
         "106,1,2,7.,1.,2.,3.,4.", 8},
        {106,
         [](CIgesEntityImpl* e) {
             auto* c = Pub<CIgesCopiousData>(e);
             // Form 13 is written with IP 3, six values to a point, so a single point already
             // gives 3 + 6 = 9 values.
             c->SetForm(13);
             c->AddPoint(CIgesSextuple(1, 2, 3, 0, 0, 1));
         },
         "106,3,1,1.,2.,3.,0.,0.,1.", 9},
        {108,
         [](CIgesEntityImpl* e) {
             auto* p = Pub<CIgesPlane>(e);
             // The plane z = 5; the symbol position lies on it, since 0·1 + 0·1 + 1·5 = 5. The 0
             // written after D is the absent bounding curve, and the closing 1. is the symbol
             // size, which is not set here.
             p->SetC(1);
             p->SetD(5);
             p->SetSymbolPosition({1, 1, 5});
         },
         "108,0.,0.,1.,5.,0,1.,1.,5.,1.", 10},
        {110,
         [](CIgesEntityImpl* e) {
             auto* l = Pub<CIgesLine>(e);
             l->SetStart({1, 2, 3});
             l->SetEnd({-1, -2, -3});
         },
         "110,1.,2.,3.,-1.,-2.,-3.", 7},
        {116, [](CIgesEntityImpl* e) { Pub<CIgesPoint>(e)->SetPoint({1, 2, 3}); }, "116,1.,2.,3.,0", 5},
        {123, [](CIgesEntityImpl* e) { Pub<CIgesDirection>(e)->SetDirection({0, 0, 1}); }, "123,0.,0.,1.", 4},
        // A new matrix is the identity.
        {124, [](CIgesEntityImpl*) {}, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.", 13},
    };
    for (const Case& c : cases) {
        Owned e(CreateEntityImpl(c.type));
        c.fill(e.get());
        EXPECT_EQ(Walk(e.get()), c.written);
        EXPECT_EQ(e->m_nOwnCount, c.ownCount) << c.written;

        Owned back(CreateEntityImpl(c.type));
        // The form is not among the parameters, so it has to be carried over before the read: for
        // type 106 it decides how many values a point takes.
        back->SetForm(e->m_nForm);
        Feed(back.get(), c.written);
        EXPECT_EQ(Walk(back.get()), c.written);
    }
}

TEST(IgesCurves, ConstructionAndFormDefaults) {
    struct Case {
        int type, form;
        WORD mask;
        int use, subordinate, lineFont;
    };
    const Case fresh[] = {
        {100, 0, 0xCFFD, 0, 0, 0}, {102, 0, 0xCFFD, 0, 0, 0}, {104, 1, 0xCFFD, 0, 0, 0},
        {106, 1, 0xCEF9, 0, 0, 0}, {108, 0, 0xCFB9, 0, 0, 0}, {110, 0, 0xCFFD, 0, 0, 0},
        {112, 0, 0xCFFD, 0, 0, 0}, {116, 0, 0xCFFD, 0, 0, 0}, {123, 0, 0xCC81, 2, 1, 0},
        {124, 0, 0xCCA1, 0, 0, 0}, {126, 0, 0xCFFD, 0, 0, 0},
    };
    for (const Case& c : fresh) {
        Owned e(CreateEntityImpl(c.type));
        EXPECT_EQ(e->m_nForm, c.form) << c.type;
        EXPECT_EQ(e->m_wDEMask, c.mask) << c.type;
        EXPECT_EQ(e->m_nEntityUse, c.use) << c.type;
        EXPECT_EQ(e->m_nSubordinate, c.subordinate) << c.type;
        // Type 124 is the one row whose GetPublic() must be null; the other types must have a
        // public object.
        EXPECT_EQ(e->GetPublic() == nullptr, c.type == 124) << c.type;
    }
    // Forms that set directory defaults, applied in turn to one entity.
    const Case forms[] = {
        {106, 20, 0xCFFD, 1, 0, 1}, {106, 63, 0xCFFD, 0, 0, 1}, {106, 2, 0xCEF9, 0, 0, 1},
        {106, 99, 0xCEF9, 0, 0, 1}, {106, 40, 0xCFFD, 1, 0, 1},
        {110, 1, 0xCFFD, 6, 0, 0},  {110, 0, 0xCFFD, 0, 0, 0},  {110, 2, 0xCFFD, 6, 0, 0},
        {110, 7, 0xCFFD, 6, 0, 0},
    };
    // These two entities live through the whole list, so a row's expected values can come from an
    // earlier row. Form 2 expects line font 1, although a new 106 starts with 0, because form 20
    // came before it. Moving or removing a row can therefore change what the later ones should
    // expect.
    Owned copious(CreateEntityImpl(106));
    Owned line(CreateEntityImpl(110));
    for (const Case& c : forms) {
        CIgesEntityImpl* e = c.type == 106 ? copious.get() : line.get();
        e->GetEntity()->SetForm(c.form);
        EXPECT_EQ(e->m_wDEMask, c.mask) << c.type << " form " << c.form;
        EXPECT_EQ(e->m_nEntityUse, c.use) << c.type << " form " << c.form;
        EXPECT_EQ(e->m_nLineFont, c.lineFont) << c.type << " form " << c.form;
    }
}

TEST(IgesCurves, CompositeMembersAndChildren) {
    Owned comp(CreateEntityImpl(102));
    Owned a(CreateEntityImpl(110));
    Owned b(CreateEntityImpl(100));
    Directory dir;
    dir.Put(7, a.get());
    dir.Put(9, b.get());

    // Three members: pointer 0 is an empty place that still counts, 7 resolves to the line and 9
    // to the arc.
    Feed(comp.get(), "102,3,0,7,9", dir.Resolve());
    auto* pub = Pub<CIgesCompositeCurve>(comp.get());
    ASSERT_EQ(pub->GetCount(), 3);
    EXPECT_EQ(pub->GetCurve(0), nullptr);
    EXPECT_EQ(pub->GetCurve(1), a->GetEntity());
    // An index just past the end answers null, unlike a negative one, which fails at the end of
    // this test.
    EXPECT_EQ(pub->GetCurve(3), nullptr);
    EXPECT_EQ(a->m_nRefCount, 1);

    // Every position is a child, the empty one included; children become physically dependent.
    CIgesEntityImpl* child = reinterpret_cast<CIgesEntityImpl*>(1);
    // The pointer starts as a non-null dummy, so finding null in it shows that GetChild stored the
    // empty member and did not merely leave the variable alone.
    EXPECT_TRUE(comp->GetChild(0, child));
    EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(comp->GetChild(2, child));
    EXPECT_EQ(child, b.get());
    EXPECT_TRUE(b->IsPhysicallyDependent());
    EXPECT_FALSE(comp->GetChild(3, child));
    EXPECT_EQ(Walk(comp.get()), "102,3,0,7,9");

    // A new count releases every member first.
    Feed(comp.get(), "102,1,9", dir.Resolve());
    // The line is dropped, from 1 to 0, while the arc is released with the old list and taken
    // again for the new one, so it ends at 1 and not 2. A count of 0 does not destroy the entity,
    // which is still read here.
    EXPECT_EQ(a->m_nRefCount, 0);
    EXPECT_EQ(b->m_nRefCount, 1);

    // Members made through the public class; a type that is no curve makes nothing.
    EXPECT_NE(pub->AddCurve(126), nullptr);
    EXPECT_EQ(pub->AddCurve(116), nullptr);
    // The arc from the second read and the new spline; the refused point type added no empty
    // place.
    EXPECT_EQ(pub->GetCount(), 2);
    // Position 0 is the arc, so its count falls to 0 below. Position 5 does not exist, and
    // removing it changes nothing, which leaves the spline as the one member.
    static_cast<CIgesCompositeCurveImpl*>(comp.get())->RemoveCurve(0);
    static_cast<CIgesCompositeCurveImpl*>(comp.get())->RemoveCurve(5);
    EXPECT_EQ(b->m_nRefCount, 0);
    EXPECT_EQ(pub->GetCount(), 1);
    EXPECT_TRUE(FailsInvalid([&] { pub->GetCurve(-1); }));
}

TEST(IgesCurves, PlaneBoundAndPointSymbol) {
    Owned plane(CreateEntityImpl(108));
    auto* p = Pub<CIgesPlane>(plane.get());
    EXPECT_EQ(p->SetBoundingCurve(116), nullptr);
    EXPECT_EQ(p->GetBoundingCurve(), nullptr);
    // The refused type must leave the form alone; it becomes 1 once a bounding curve is really
    // set.
    EXPECT_EQ(p->GetForm(), 0);
    CIgesEntity* bound = p->SetBoundingCurve(100);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetType(), 100);
    EXPECT_EQ(p->GetForm(), 1);
    CIgesEntityImpl* child = nullptr;
    EXPECT_TRUE(plane->GetChild(0, child));
    EXPECT_EQ(child->GetEntity(), bound);
    // The bounding curve is the plane's single child, at position 0.
    EXPECT_FALSE(plane->GetChild(1, child));

    Owned point(CreateEntityImpl(116));
    Owned symbol(CreateEntityImpl(110));
    Pub<CIgesPoint>(point.get())->SetSymbol(symbol->GetEntity());
    // Setting the symbol takes a reference on an entity made elsewhere, and setting null gives it
    // back.
    EXPECT_EQ(symbol->m_nRefCount, 1);
    EXPECT_EQ(Pub<CIgesPoint>(point.get())->GetSymbol(), symbol->GetEntity());
    Pub<CIgesPoint>(point.get())->SetSymbol(nullptr);
    EXPECT_EQ(symbol->m_nRefCount, 0);
}

TEST(IgesCurves, CopiousDataAccessors) {
    Owned e(CreateEntityImpl(106));
    auto* c = Pub<CIgesCopiousData>(e.get());
    EXPECT_EQ(c->AddPoint(CIgesPair(1, 2)), 0);
    // AddPoint returns the index of the new point, here 1 after the pair at 0.
    EXPECT_EQ(c->AddPoint(CIgesSextuple(3, 4, 5, 6, 7, 8)), 1);
    CIgesTriple t;
    c->GetPoint(1, t);
    EXPECT_EQ(t.z, 5);
    // The entity still has form 1, yet the sixth component is held: the form governs what is read
    // and written, not what a point can store.
    EXPECT_EQ(c->GetSextuple(1).k, 8);
    EXPECT_TRUE(FailsInvalid([&] { c->GetSextuple(2); }));
    EXPECT_TRUE(FailsInvalid([&] { c->GetPoint(-1, t); }));
    // Reading N keeps the points held and adds zero points.
    e->SetForm(2);
    Feed(e.get(), "106,2,3,3.,4.,5.,9.,9.,9.,1.,1.,1.");
    // Two points were held and N is 3, so one is added.
    EXPECT_EQ(c->GetCount(), 3);
    // Form 2 reads three values a point, so the second triple, 9, 9, 9, does not reach k, which
    // keeps the 8 given to AddPoint.
    EXPECT_EQ(c->GetSextuple(1).k, 8);
    c->RemoveAll();
    EXPECT_EQ(c->GetCount(), 0);
    // A form outside the table keeps none of its parameters and writes IP 0 and N.
    e->SetForm(5);
    Feed(e.get(), "106,1,2,3.,4.,5.,6.");
    EXPECT_EQ(c->GetCount(), 0);
    EXPECT_EQ(Walk(e.get()), "106,0,0");
}

TEST(IgesSplines, ParametricSplineCurve) {
    Owned e(CreateEntityImpl(112));
    auto* s = Pub<CIgesParametricSplineCurve>(e.get());
    EXPECT_EQ(s->GetCurveType(), 0);
    EXPECT_EQ(s->GetDegree(), 1);
    EXPECT_EQ(s->GetDimension(), 2);
    EXPECT_EQ(s->GetSegmentCount(), 0);

    s->SetCurveType(3);
    s->SetSegmentCount(2);
    // N segments have N + 1 breakpoints: for N = 2 these are 10, 11 and 12.
    for (int i = 0; i <= 2; ++i)
        s->SetBreakpoint(i, 10.0 + i);
    s->SetBreakpoint(3, 99); // past N: nothing
    s->SetCoefficientA(0, {1, 2, 3});
    s->SetCoefficientD(1, {4, 5, 6});
    s->SetCoefficientA(2, {7, 7, 7}); // past N: nothing
    s->SetEndPoint({20, 21, 22});
    s->SetEndDerivative3({30, 31, 32});

    std::vector<Value> values = Parse(Walk(e.get()));
    // The type and four header values make 5, the breakpoints 3, the coefficients 2 × 12 = 24 and
    // the end values 12, together 44.
    EXPECT_EQ(e->m_nOwnCount, 44);
    ASSERT_EQ(values.size(), 44u);
    EXPECT_EQ(Format(values[4].v), "2");
    EXPECT_EQ(Format(values[7].v), "12.");  // T(3)
    EXPECT_EQ(Format(values[8].v), "1.");   // AX(1)
    EXPECT_EQ(Format(values[12].v), "2.");  // AY(1)
    EXPECT_EQ(Format(values[16].v), "3.");  // AZ(1)
    // The coefficients start at index 8 and take 12 places a segment, four for x, then y, then z.
    // The second segment so starts at 20, and its D for x is three further on, at 23.
    EXPECT_EQ(Format(values[8 + 12 + 3].v), "4."); // DX(2)
    // The end values follow the same grouping by axis: x at 32 to 35, y at 36 to 39 and z at 40 to
    // 43, each from the point to its third derivative.
    EXPECT_EQ(Format(values[32].v), "20."); // TPX0
    EXPECT_EQ(Format(values[35].v), "30."); // TPX3
    EXPECT_EQ(Format(values[43].v), "32."); // TPZ3
    EXPECT_EQ(s->GetCoefficientD(1).y, 5);
    // Reading past N gives zero, just as writing there was ignored; neither fails.
    EXPECT_EQ(s->GetCoefficientA(2).x, 0);
    EXPECT_EQ(s->GetBreakpoint(3), 0);

    Owned back(CreateEntityImpl(112));
    Feed(back.get(), values);
    EXPECT_EQ(Walk(back.get()), Walk(e.get()));

    // A new count discards everything held.
    s->SetSegmentCount(3);
    EXPECT_EQ(s->GetBreakpoint(1), 0);
    EXPECT_EQ(s->GetCoefficientA(0).x, 0);
    // Without segments there is no breakpoint to read.
    Owned empty(CreateEntityImpl(112));
    // N is 0, so the 1.5 stands where the first breakpoint would be, and the read must fail
    // instead of storing it.
    EXPECT_TRUE(FailsInvalid([&] { Feed(empty.get(), "112,0,1,2,0,1.5"); }));
}

TEST(IgesSplines, RationalBSplineCurve) {
    Owned e(CreateEntityImpl(126));
    auto* c = Pub<CIgesRationalBSplineCurve>(e.get());
    EXPECT_EQ(c->GetKnotCount(), 0);
    EXPECT_EQ(c->GetUpperIndex(), -1);
    c->SetDegree(0);
    // Setting a degree alone makes no knots while the upper index is still -1.
    EXPECT_EQ(c->GetKnotCount(), 0);

    c->SetUpperIndex(3);
    c->SetDegree(2);
    // K + M + 2 knots: 3 + 2 + 2 = 7.
    EXPECT_EQ(c->GetKnotCount(), 7);
    // The knots become 0, 0, 0, 1, 2, 2, 2: the ends are repeated degree + 1 = 3 times, so the
    // curve starts and ends on its outer control points.
    for (int i = 0; i < 7; ++i)
        c->SetKnot(i, i < 3 ? 0 : i > 3 ? 2 : 1);
    c->SetKnot(7, 99);
    c->SetKnot(-1, 99);
    // K + 1 = 4 control points, (0, 0), (1, 1), (2, 4) and (3, 9), lying in z = 0, which agrees
    // with the normal set below.
    for (int i = 0; i < 4; ++i) {
        c->SetWeight(i, 1);
        c->SetControlPoint(i, {double(i), double(i * i), 0});
    }
    c->SetEndParameter(2);
    c->SetNormal({0, 0, 1});
    // Shows that the two writes outside 0 to 6 were dropped: such an index reads as 0, not 99.
    EXPECT_EQ(c->GetKnot(7), 0);
    EXPECT_EQ(c->GetWeight(-1), 0);

    std::vector<Value> values = Parse(Walk(e.get()));
    // The type, K, M and four flags make 7, then come 7 knots, 4 weights, 4 × 3 coordinates, 2
    // parameter limits and 3 normal components: 35 in all.
    EXPECT_EQ(e->m_nOwnCount, 35);
    ASSERT_EQ(values.size(), 35u);
    EXPECT_EQ(Format(values[30].v), "0.");  // V(0)
    EXPECT_EQ(Format(values[31].v), "2.");  // V(1)
    EXPECT_EQ(Format(values[34].v), "1.");  // ZNORM

    // Not planar: the normal is still written, and a property after it keeps its place.
    Owned prop(CreateEntityImpl(116));
    prop->m_nDENumber = 41;
    e->m_properties.Add(prop.get());
    // The array stores a bare pointer, so the reference is taken by hand; ReleaseAll below gives
    // it back.
    prop->AddRef();
    values = Parse(Walk(e.get()));
    // Three values follow the 35: a back pointer count of 0, a property count of 1 and the
    // property's directory number, 41, at index 37.
    ASSERT_EQ(values.size(), 38u);
    EXPECT_EQ(Format(values[34].v), "1.");
    EXPECT_EQ(Format(values[37].v), "41");

    Owned back(CreateEntityImpl(126));
    Directory dir;
    dir.Put(41, prop.get());
    Feed(back.get(), values, dir.Resolve());
    EXPECT_EQ(Walk(back.get()), Walk(e.get()));
    // One reference is held by each of the two curves.
    EXPECT_EQ(prop->m_nRefCount, 2);

    c->SetPlanar(true);
    EXPECT_TRUE(c->IsPlanar());
    CIgesEntityImpl::ReleaseAll(e->m_properties);
    // The flag is set directly, as the public setter takes a bool. A value of 2 must not count as
    // planar, so a test for non-zero would be wrong.
    static_cast<CIgesRationalBSplineCurveImpl*>(e.get())->m_prop[0] = 2;
    EXPECT_FALSE(c->IsPlanar());
    // K and M below 1 read from a file leave the arrays as they are.
    Feed(back.get(), "126,0,0,0,0,0,0");
    // K and M of 0 would call for 0 + 0 + 2 = 2 knots; the 7 are those of the earlier read.
    EXPECT_EQ(Pub<CIgesRationalBSplineCurve>(back.get())->GetKnotCount(), 7);
}

// Counts read from a file are checked against the parameters the entity's data still holds:
// nothing is ever sized from a count alone.
TEST(IgesCurves, CountsMustFitInTheData) {
    struct Case {
        int type, form;
        const char* values;
    };
    // The short rows miss their need narrowly: 102 announces 3 members and has 2, and 106 form 2
    // needs 2 × 3 = 6 values and has 5. The huge counts also test the arithmetic: 2147483647 + 3 +
    // 2 knots, or 1000000000 × 6 values, do not fit in 32 bits, so a wrapped product or sum could
    // pass for a small need.
    const Case cases[] = {
        {102, 0, "102,3,7,9"},
        {102, 0, "102,2147483647"},
        {102, 0, "102,-1"},
        {106, 1, "106,1,2,0.,1.,2.,3."},    // 2N + 1 values announced, 4 present
        {106, 2, "106,2,2,1.,2.,3.,4.,5."},
        {106, 13, "106,3,1000000000"},
        {112, 0, "112,0,1,2,1,0.,1."},
        {112, 0, "112,0,1,2,2147483647"},
        {126, 0, "126,2147483647,3"},
        {126, 0, "126,1,1000000,0,0,0,0"},
        {110, 0, "110,0.,0.,0.,0.,0.,0.,2,5"},   // back pointers
        {110, 0, "110,0.,0.,0.,0.,0.,0.,0,3,5,5"},
        {110, 0, "110,0.,0.,0.,0.,0.,0.,-1"},
    };
    for (const Case& c : cases) {
        Owned e(CreateEntityImpl(c.type));
        // The form comes before the read, since it sets the need for the same N: two values a
        // point in form 1, three in form 2, six in form 13.
        e->SetForm(c.form);
        EXPECT_TRUE(FailsInvalid([&] { Feed(e.get(), c.values); })) << c.values;
    }
    // Counts that fit read as before.
    Owned ok(CreateEntityImpl(106));
    // The refused form 1 row with one value more: ZT and two pairs need 5, and 5 are present.
    Feed(ok.get(), "106,1,2,0.,1.,2.,3.,4.");
    EXPECT_EQ(Walk(ok.get()), "106,1,2,0.,1.,2.,3.,4.");
}

} // namespace
