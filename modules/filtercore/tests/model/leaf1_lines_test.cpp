// Multilines, spline curves and double lines: their own values, index errors and copies.
#include "hostfixture.h"
#include "leaf1_helpers.h"
#include "model/curvegr.h"
#include "model/doublelinegr.h"
#include "model/multilinegr.h"

#include <memory>
#include <numbers>

namespace {

using leaf1::ExpectPoint;
using leaf1::ThrowsInvalidArg;
using LinesTest = HostTest;

// Checks the state that comes from the constructor alone. MultilineCopyCarriesEveryValue builds on
// it: it leaves the end cap weight unset and expects this same -2 in the copy.
TEST_F(LinesTest, NewMultilineDefaults) {
    // The braces matter: with round brackets this line would declare a function taking a function,
    // not a multiline object.
    CMultiLine3D ml{CBrushedPropertyGr()};
    EXPECT_EQ(ml.GetKind(), GRAPHIC_KIND_CUSTOM);
    EXPECT_FALSE(ml.IsClosed());
    EXPECT_EQ(ml.GetLineCount(), 0);
    // Cap angles are kept in radians, so the default is a quarter turn, about 1.5708, and not 90.
    EXPECT_DOUBLE_EQ(ml.GetStartCapAngle(), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(ml.GetEndCapAngle(), std::numbers::pi / 2);
    EXPECT_EQ(ml.GetStartCapWeight(), -2);
    EXPECT_EQ(ml.GetEndCapWeight(), -2);
    EXPECT_EQ(ml.GetStartCapColor(), HOST_COLOR_PEN);
    EXPECT_EQ(ml.GetEndCapColor(), HOST_COLOR_PEN);
    EXPECT_EQ(ml.GetJointColor(), HOST_COLOR_PEN);
    EXPECT_TRUE(ml.GetStartCapStyle().IsEmpty());
    EXPECT_DOUBLE_EQ(ml.GetJointWidth(), 0.0);
    EXPECT_EQ(ml.GetFlags(), 0);
    EXPECT_EQ(ml.GetMode(), 0);
    EXPECT_DOUBLE_EQ(ml.GetScale(), 1.0);
}

// The setters share one flag word, so each is tried alone on an empty word and then as the one
// cleared bit of a full word.
TEST_F(LinesTest, EachFlagSetterOwnsOneBit) {
    using Setter = void (CMultiLine3D::*)(int);
    struct Case {
        Setter set;
        WORD bit;
    };
    // The seven bits run from 0x01 to 0x40 without a gap and add up to 0x7F, the mask used at the
    // end of the loop. A flag added to this table needs that mask widened too.
    const Case cases[] = {
        {&CMultiLine3D::SetJointsFlag, 0x01},           {&CMultiLine3D::SetStartCapLineFlag, 0x02},
        {&CMultiLine3D::SetStartCapOuterArcFlag, 0x04}, {&CMultiLine3D::SetStartCapInnerArcFlag, 0x08},
        {&CMultiLine3D::SetEndCapLineFlag, 0x10},       {&CMultiLine3D::SetEndCapOuterArcFlag, 0x20},
        {&CMultiLine3D::SetEndCapInnerArcFlag, 0x40},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps bits set in the previous round out of the first check.
        CMultiLine3D ml{CBrushedPropertyGr()};
        (ml.*c.set)(5);
        // The setter was given 5, binary 101, yet a single bit must result: a nonzero argument
        // means on. Storing the raw number would spill into neighbouring flags.
        EXPECT_EQ(ml.GetFlags(), c.bit);
        // Set every flag, then clear this one: only its bit goes.
        for (const Case& other : cases)
            (ml.*other.set)(1);
        (ml.*c.set)(0);
        // For the start cap's outer arc, for example, 0x7F without 0x04 leaves 0x7B.
        EXPECT_EQ(ml.GetFlags(), 0x7F & ~c.bit);
    }
}

// Valid line indexes run from 0 to the current count minus one, and both getters and setters throw
// outside that range.
TEST_F(LinesTest, LineDefinitionsAreIndexChecked) {
    CMultiLine3D ml{CBrushedPropertyGr()};
    ml.SetLineCount(2);
    ml.SetLineOffset(1, -0.5);
    ml.SetLineColor(1, 0x00FF00);
    ml.SetLineStyle(1, "HIDDEN");
    ml.SetLineWidth(1, 0.35);
    EXPECT_DOUBLE_EQ(ml.GetLineOffset(0), 0.0);
    EXPECT_TRUE(ml.GetLineStyleName(0).IsEmpty());
    EXPECT_DOUBLE_EQ(ml.GetLineOffset(1), -0.5);
    EXPECT_EQ(ml.GetLineColor(1), 0x00FF00);
    EXPECT_STREQ(ml.GetLineStyleName(1), "HIDDEN");
    EXPECT_DOUBLE_EQ(ml.GetLineWidth(1), 0.35);
    // With two lines, index 2 is the first one past the end.
    EXPECT_TRUE(ThrowsInvalidArg([&] { ml.SetLineOffset(2, 1.0); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { ml.SetLineStyle(-1, "X"); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { ml.GetLineWidth(2); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { ml.SetLineCount(-1); }));
    ml.SetLineCount(1);
    EXPECT_TRUE(ThrowsInvalidArg([&] { ml.GetLineColor(1); }));
}

// The source gets values that differ from the defaults, so a field that Assign forgets shows up in
// the copy as a default.
TEST_F(LinesTest, MultilineCopyCarriesEveryValue) {
    auto source = std::make_unique<CMultiLine3D>(CBrushedPropertyGr(CPropertyGr(), "SOLID", 3, 1));
    source->AddVertex(CVertex3D(0, 0, 0));
    source->AddVertex(CVertex3D(10, 0, 0));
    // The second argument 0 sets the closed flag without adding a closing vertex, which is why the
    // copy is expected to hold two vertices and not three.
    source->SetClosed(1, 0);
    source->SetLineCount(2);
    source->SetLineOffset(0, 0.5);
    source->SetLineStyle(0, "DASHED");
    source->SetLineOffset(1, -0.5);
    source->SetStartCapColor(1);
    source->SetStartCapStyle("DOT");
    source->SetStartCapWidth(0.1);
    source->SetStartCapAngle(1.0);
    source->SetStartCapWeight(3);
    source->SetEndCapColor(2);
    source->SetEndCapAngle(2.0);
    source->SetJointColor(4);
    source->SetJointStyle("CENTER");
    source->SetJointWidth(0.2);
    // This flag, 0x01, and the end cap inner arc flag, 0x40, give the 0x41 expected in the copy.
    source->SetJointsFlag(1);
    source->SetEndCapInnerArcFlag(1);
    source->SetMode(7);
    source->SetScale(2.5);

    // Into a multiline that already has line definitions of its own: they are replaced.
    CMultiLine3D copy{CBrushedPropertyGr()};
    // Five lines against the source's two: appending would give 7 and keeping the old size 5, so a
    // count of 2 proves replacement.
    copy.SetLineCount(5);
    copy.Assign(*source);
    // The source is deleted before the checks, so they read what the copy holds by itself.
    source.reset();

    EXPECT_EQ(copy.GetVertexCount(), 2);
    EXPECT_TRUE(copy.IsClosed());
    EXPECT_STREQ(copy.GetBrushedProperties().GetBrush().GetName(), "SOLID");
    // Stops the test on a wrong count, because the line getters below would throw for a missing
    // index.
    ASSERT_EQ(copy.GetLineCount(), 2);
    EXPECT_DOUBLE_EQ(copy.GetLineOffset(0), 0.5);
    EXPECT_STREQ(copy.GetLineStyleName(0), "DASHED");
    EXPECT_DOUBLE_EQ(copy.GetLineOffset(1), -0.5);
    EXPECT_EQ(copy.GetStartCapColor(), 1);
    EXPECT_STREQ(copy.GetStartCapStyle(), "DOT");
    EXPECT_DOUBLE_EQ(copy.GetStartCapWidth(), 0.1);
    EXPECT_DOUBLE_EQ(copy.GetStartCapAngle(), 1.0);
    EXPECT_EQ(copy.GetStartCapWeight(), 3);
    EXPECT_EQ(copy.GetEndCapColor(), 2);
    EXPECT_DOUBLE_EQ(copy.GetEndCapAngle(), 2.0);
    // Never set on the source, so the default has to arrive unchanged.
    EXPECT_EQ(copy.GetEndCapWeight(), -2);
    EXPECT_EQ(copy.GetJointColor(), 4);
    EXPECT_STREQ(copy.GetJointStyle(), "CENTER");
    EXPECT_DOUBLE_EQ(copy.GetJointWidth(), 0.2);
    EXPECT_EQ(copy.GetFlags(), 0x41);
    EXPECT_EQ(copy.GetMode(), 7);
    EXPECT_DOUBLE_EQ(copy.GetScale(), 2.5);

    // The caller owns what Clone returns. The class is compared exactly, so a clone of a base
    // class would fail here.
    std::unique_ptr<CCommonGr> clone(copy.Clone());
    EXPECT_EQ(clone->GetRuntimeClass(), RUNTIME_CLASS(CMultiLine3D));
    EXPECT_EQ(static_cast<CMultiLine3D&>(*clone).GetLineCount(), 2);
}

// Knots, weights and fit points are three separate lists beside the vertices; each has its own
// count and index check, and each must be copied.
TEST_F(LinesTest, CurveKeepsKnotsWeightsAndFitPoints) {
    // The first argument becomes the form and the last one the closed flag.
    auto source = std::make_unique<CCurve3D>(1, CBrushedPropertyGr(), 1);
    EXPECT_EQ(source->GetForm(), 1);
    EXPECT_EQ(source->GetOrder(), 4);
    EXPECT_EQ(source->IsRational(), 0);
    EXPECT_EQ(source->GetKnotCount(), 0);
    EXPECT_EQ(source->GetWeightCount(), 0);
    EXPECT_EQ(source->GetFitPointCount(), 0);
    EXPECT_TRUE(source->IsClosed());
    EXPECT_EQ(source->GetKind(), GRAPHIC_KIND_CUSTOM);

    source->SetOrder(3);
    source->SetRational(1);
    // Repeated knots are kept as entries of their own: five go in and the count is 5, with index 3
    // holding the first of the two 2.0 values.
    for (double k : {0.0, 0.0, 1.0, 2.0, 2.0})
        source->AddKnot(k);
    source->AddWeight(1.0);
    source->AddWeight(0.5);
    source->AddFitPoint(CVertex(1, 2, 3, 0, 1));
    source->AddVertex(CVertex3D(0, 0, 0));
    source->AddVertex(CVertex3D(1, 1, 0));

    // Five knots end at index 4 and one fit point at index 0, so 5 and 1 are the first indexes
    // outside their lists.
    EXPECT_TRUE(ThrowsInvalidArg([&] { source->GetKnot(5); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { source->GetWeight(-1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { source->GetFitPoint(1); }));

    std::unique_ptr<CCommonGr> clone(source->Clone());
    source.reset();
    auto& copy = dynamic_cast<CCurve3D&>(*clone);
    EXPECT_EQ(copy.GetForm(), 1);
    EXPECT_EQ(copy.GetOrder(), 3);
    EXPECT_EQ(copy.IsRational(), 1);
    ASSERT_EQ(copy.GetKnotCount(), 5);
    EXPECT_DOUBLE_EQ(copy.GetKnot(3), 2.0);
    ASSERT_EQ(copy.GetWeightCount(), 2);
    EXPECT_DOUBLE_EQ(copy.GetWeight(1), 0.5);
    ASSERT_EQ(copy.GetFitPointCount(), 1);
    ExpectPoint(copy.GetFitPoint(0), 1, 2, 3);
    // The flag comes from the fifth constructor argument, so a fit point is copied with its flags
    // and not just its coordinates.
    EXPECT_EQ(copy.GetFitPoint(0).GetFlag2(), 1);
    EXPECT_EQ(copy.GetVertexCount(), 2);
    EXPECT_TRUE(copy.IsClosed());

    // CreateDefault makes a new object of the same class but takes no values along: the order is
    // back to 4 although this curve has 3.
    std::unique_ptr<CCommonGr> fresh(copy.CreateDefault());
    auto& blank = dynamic_cast<CCurve3D&>(*fresh);
    EXPECT_EQ(blank.GetOrder(), 4);
    EXPECT_EQ(blank.GetKnotCount(), 0);
    EXPECT_TRUE(blank.IsEmpty());
}

TEST_F(LinesTest, DoubleLineValuesAndCopies) {
    CDoublePolyLine3D line{CBrushedPropertyGr()};
    EXPECT_DOUBLE_EQ(line.GetWidth(), 0.0);
    EXPECT_EQ(line.GetOption(), 0);
    EXPECT_EQ(line.GetFirstOption(), 1);
    EXPECT_EQ(line.GetSecondOption(), 1);
    EXPECT_FALSE(line.IsClosed());
    EXPECT_EQ(line.GetKind(), GRAPHIC_KIND_CUSTOM);

    // None of these four values equals its default, so a value lost by Clone would be noticed.
    line.SetWidth(0.5);
    line.SetOption(3);
    line.SetFirstOption(0);
    line.SetSecondOption(2);
    line.AddVertex(CVertex3D(0, 0, 0));
    std::unique_ptr<CCommonGr> clone(line.Clone());
    auto& copy = dynamic_cast<CDoublePolyLine3D&>(*clone);
    EXPECT_DOUBLE_EQ(copy.GetWidth(), 0.5);
    EXPECT_EQ(copy.GetOption(), 3);
    EXPECT_EQ(copy.GetFirstOption(), 0);
    EXPECT_EQ(copy.GetSecondOption(), 2);
    EXPECT_EQ(copy.GetVertexCount(), 1);

    // A plain polyline (a wide polyline turned into a double line) gives only its polyline part.
    CPolyLine3D plain(CBrushedPropertyGr(CPropertyGr(7, "CONTINUOUS", 0.5, "0")), 1);
    plain.AddVertex(CVertex3D(1, 0, 0));
    plain.AddVertex(CVertex3D(2, 0, 0));
    // The one vertex is replaced by two, and the closed flag and pen come along. The option stays
    // 3, as a plain polyline has none to give.
    copy.Assign(plain);
    EXPECT_EQ(copy.GetVertexCount(), 2);
    EXPECT_TRUE(copy.IsClosed());
    EXPECT_EQ(copy.GetBrushedProperties().GetColor(), 7);
    EXPECT_DOUBLE_EQ(copy.GetWidth(), 0.5);
    EXPECT_EQ(copy.GetOption(), 3);

    // Other classes are refused, a double line into a plain polyline is a polyline copy.
    CMultiLine3D ml{CBrushedPropertyGr()};
    EXPECT_TRUE(ThrowsInvalidArg([&] { ml.Assign(plain); }));
    // The target held two vertices and ends with the single one of the double line, so this
    // direction replaces as well.
    plain.Assign(line);
    EXPECT_EQ(plain.GetVertexCount(), 1);
}

} // namespace
