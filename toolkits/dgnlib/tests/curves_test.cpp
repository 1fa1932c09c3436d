// Built curves and B-spline curves: a curve answers its points through its curve facet and its vertex
// list, a 2D one with z dropped; a B-spline curve answers every value it was built with, refuses
// indexes past its counts, and a 2D one gives its poles at z = 0.
#include "ledgerfixture.h"

#include <dgnlib/builder.h>

#include <gtest/gtest.h>

namespace curves_test {

using namespace Dgn8;

// A test walks from a built design to an element of list 0 in model 0, then queries the curve
// facets from that element. The Ref locals give their references back when the test body ends,
// which comes before LedgerTest's TearDown expects an empty live report.
class DgnCurves : public LedgerTest {
protected:
    // The first element of model 0.
    static Ref<IDPElement> First(const std::shared_ptr<Design>& design) {
        // Both calls hand out a counted reference through a raw pointer and the Ref built from it
        // takes that reference over, so nothing is released by hand here.
        IDPElementList* raw = nullptr;
        EXPECT_EQ(design->Model(0)->GetElementList(0, &raw), 0u);
        const Ref<IDPElementList> list(raw);
        list->GoFirst(0);
        IDPElement* element = nullptr;
        list->GetCurrent(&element);
        return Ref<IDPElement>(element);
    }
};

TEST_F(DgnCurves, CurveAnswersItsPointsThroughTheCurveFacet) {
    DesignBuilder b;
    b.Curve({{0, 0, 1}, {1, 2, 3}, {4, 5, 6}});
    // Flat() stands before the second curve, so the first stays 3D and this one is 2D; its z
    // values 9 and 1 have no way out through a Vector2D.
    b.Flat().Curve({{7, 8, 9}, {1, 1, 1}});
    const std::shared_ptr<Design> design = b.Build();
    IDPElementList* raw = nullptr;
    ASSERT_EQ(design->Model(0)->GetElementList(0, &raw), 0u);
    const Ref<IDPElementList> list(raw);
    list->GoFirst(0);
    IDPElement* first = nullptr;
    list->GetCurrent(&first);
    const Ref<IDPElement> solid(first);
    list->GoNext(0);
    IDPElement* second = nullptr;
    list->GetCurrent(&second);
    const Ref<IDPElement> flat(second);

    EXPECT_EQ(solid->GetType(), 11);
    const Ref<IDPCurve3D> curve3(Query<IDPCurve3D>(solid.Get()));
    ASSERT_TRUE(curve3);
    // The query is wrapped in a Ref even though null is expected: were a facet answered after all,
    // its reference would still be given back and the ledger would not report a second failure.
    EXPECT_FALSE(Ref<IDPCurve2D>(Query<IDPCurve2D>(solid.Get())));
    EXPECT_EQ(curve3->GetCount(), 3u);
    Point3D p;
    ASSERT_EQ(curve3->GetPoint(2, p), 0u);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.z, 6);
    // Three points make 0 to 2 the valid indexes, so 3, equal to the count, is the first one
    // refused.
    EXPECT_EQ(curve3->GetPoint(3, p), 87u);

    const Ref<IDPCurve2D> curve2(Query<IDPCurve2D>(flat.Get()));
    ASSERT_TRUE(curve2);
    EXPECT_FALSE(Ref<IDPCurve3D>(Query<IDPCurve3D>(flat.Get())));
    Vector2D q;
    ASSERT_EQ(curve2->GetPoint(0, q), 0u);
    EXPECT_EQ(q.x, 7);
    EXPECT_EQ(q.y, 8);
    // A plain line string is no curve.
    DesignBuilder other;
    other.LineString({{0, 0, 0}, {1, 1, 1}});
    const std::shared_ptr<Design> lines = other.Build();
    EXPECT_FALSE(Ref<IDPCurve3D>(Query<IDPCurve3D>(First(lines).Get())));
}

TEST_F(DgnCurves, BSplineAnswersWhatItWasBuiltWith) {
    BSplineCurveData data;
    data.order = 3;
    data.poles = {{0, 0, 5}, {1, 1, 5}, {2, 0, 5}, {3, 1, 5}};
    data.weights = {1, 0.5, 2, 1};
    // One knot goes with fullKnots = false, and GetKnotCount is expected to answer this 1 as
    // given, not a number worked out from the order and the poles.
    data.knots = {0.5};
    data.closed = true;
    data.rational = true;
    data.interpolation = 1;
    data.fullKnots = false;
    // The same data is built once in 3D and once flat; just Is3D and the pole's z may differ
    // between the two rounds. The weights and knot are exact in binary, so plain equality on
    // doubles holds.
    for (bool flat : {false, true}) {
        DesignBuilder b;
        b.Flat(flat).BSplineCurve(data);
        const std::shared_ptr<Design> design = b.Build();
        const Ref<IDPElement> element = First(design);
        EXPECT_EQ(element->GetType(), 27);
        EXPECT_EQ(element->Is3D(), flat ? 0 : 1);
        const Ref<IDPBSpline> curve(Query<IDPBSpline>(element.Get()));
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->GetOrder(), 3);
        EXPECT_EQ(curve->GetPoleCount(), 4u);
        EXPECT_EQ(curve->GetWeightCount(), 4u);
        EXPECT_EQ(curve->GetKnotCount(), 1u);
        EXPECT_EQ(curve->IsClosed(), 1);
        EXPECT_EQ(curve->IsRational(), 1);
        EXPECT_EQ(curve->GetInterpolation(), 1);
        EXPECT_EQ(curve->HasFullKnots(), 0);
        Point3D pole;
        ASSERT_EQ(curve->GetPole(3, pole), 0u);
        EXPECT_EQ(pole.x, 3);
        // Pole 3 was given z = 5: the 3D curve returns it, the flat one answers 0 in the same
        // Point3D.
        EXPECT_EQ(pole.z, flat ? 0 : 5);
        double value = 0;
        ASSERT_EQ(curve->GetPoleWeight(1, value), 0u);
        EXPECT_EQ(value, 0.5);
        ASSERT_EQ(curve->GetKnot(0, value), 0u);
        EXPECT_EQ(value, 0.5);
        // Each refused index equals its own count: 4 poles, 4 weights and 1 knot.
        EXPECT_EQ(curve->GetPole(4, pole), 87u);
        EXPECT_EQ(curve->GetPoleWeight(4, value), 87u);
        EXPECT_EQ(curve->GetKnot(1, value), 87u);
    }
}

} // namespace curves_test
