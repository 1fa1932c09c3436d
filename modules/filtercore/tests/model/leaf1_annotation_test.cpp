// Arcs, point markers, texts, attributes and dimensions: defaults, setters with rules of their own,
// the font-dependent character height and copies.
#include "hostfixture.h"
#include "leaf1_helpers.h"
#include "model/arcgr.h"
#include "model/dimensiongr.h"
#include "model/pointgr.h"
#include "model/textgr.h"

#include <hostapp.h>

#include <memory>
#include <numbers>

namespace {

using leaf1::ExpectPoint;
using leaf1::ThrowsInvalidArg;
using AnnotationTest = HostTest;

// What SetClosed adds to the end angle when start and end coincide.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Builds an open arc in which just the angles vary. The two radii differ and the rotation is not
// zero, so swapped or dropped values would show in the checks.
CArc3D MakeArc(double start, double end) {
    // Braces keep this from being read as the declaration of a function; the same form is used
    // throughout these tests.
    CArc3D arc{CBrushedPropertyGr()};
    CArc3D::ArcDescription d;
    d.center = CVertex(1, 2, 3);
    d.primaryRadius = 4;
    d.secondaryRadius = 2;
    d.startAngle = start;
    d.endAngle = end;
    d.rotation = 0.25;
    arc.SetFromDescription(d);
    return arc;
}

TEST_F(AnnotationTest, ArcSetFromDescriptionTakesEveryValue) {
    CArc3D arc = MakeArc(0.5, 1.5);
    ExpectPoint(arc.GetCenter(), 1, 2, 3);
    EXPECT_DOUBLE_EQ(arc.GetPrimaryRadius(), 4);
    EXPECT_DOUBLE_EQ(arc.GetSecondaryRadius(), 2);
    EXPECT_DOUBLE_EQ(arc.GetStartAngle(), 0.5);
    EXPECT_DOUBLE_EQ(arc.GetEndAngle(), 1.5);
    EXPECT_DOUBLE_EQ(arc.GetRotation(), 0.25);
    // SetFromDescription also changes the form: an arc that has just been constructed reports
    // FORM_FROM_HOST, as ZeroRadiiReadAsATinyRadius shows.
    EXPECT_EQ(arc.GetForm(), CArc3D::FORM_ROTATED_ELLIPTICAL);
    EXPECT_EQ(arc.GetKind(), GRAPHIC_KIND_ARC);
    // The address is compared, not the content: changes through GetProperties reach the arc's own
    // brushed properties.
    EXPECT_EQ(arc.GetProperties(), &arc.GetBrushedProperties());
    EXPECT_EQ(arc.IsEllipse(), 0);
    EXPECT_EQ(arc.IsClockwise(), 0);
}

// An arc whose start and end angle are equal covers nothing, so closing it moves the end one turn
// on. Different angles, or an arc that stays open, are left as they are.
TEST_F(AnnotationTest, ClosingAnArcWithEqualAnglesMakesAFullTurn) {
    struct Case {
        int closed;
        double start, end, expectedEnd;
    };
    // For instance, closing 0.5 to 0.5 gives an end of 0.5 + 2 pi, about 6.783, while closing 0.5
    // to 1.5 keeps 1.5.
    const Case cases[] = {
        {1, 0.5, 0.5, 0.5 + kTwoPi}, {1, 0.5, 0.5 + 1e-12, 0.5 + kTwoPi}, // equal under the host tolerance
        {1, 0.5, 1.5, 1.5},          {0, 0.5, 0.5, 0.5},
        {0, 0.5, 1.5, 1.5},
    };
    for (const Case& c : cases) {
        CArc3D arc = MakeArc(c.start, c.end);
        // The angles must be in place before this call, because it is here that they are compared
        // and the end is moved.
        arc.SetClosed(c.closed);
        // Reports the closed state itself, also where the angles were left alone.
        EXPECT_EQ(arc.IsEllipse(), c.closed);
        EXPECT_DOUBLE_EQ(arc.GetStartAngle(), c.start);
        // The tolerance is wider than the 1e-12 by which the second case differs, so it does not
        // matter whether that remainder survives in the end angle.
        EXPECT_NEAR(arc.GetEndAngle(), c.expectedEnd, 1e-11) << c.closed << " " << c.start << " " << c.end;
    }
}

TEST_F(AnnotationTest, ZeroRadiiReadAsATinyRadius) {
    CArc3D arc{CBrushedPropertyGr()};
    // Neither radius has been set here, yet the getters answer 1e-7 and not 0.
    EXPECT_DOUBLE_EQ(arc.GetPrimaryRadius(), 1e-7);
    EXPECT_DOUBLE_EQ(arc.GetSecondaryRadius(), 1e-7);
    EXPECT_EQ(arc.GetForm(), CArc3D::FORM_FROM_HOST);
}

TEST_F(AnnotationTest, ArcCopyClosesAClosedSourceWithEqualAngles) {
    // Built closed with equal angles (stored as given), then copied: the copy makes the full turn.
    auto source = std::make_unique<CArc3D>(CBrushedPropertyGr(CPropertyGr(), "SOLID"), CVertex(1, 1, 0),
                                           CVertex(2, 1, 0), CVertex(2, 1, 0), 0.0, 0.0, 0.5, 1.0, 1.0, 1);
    // Flag 1 is what makes the copy report itself as clockwise below.
    source->SetFlags(1);
    // The constructor takes equal angles as they are, even for a closed arc; the turn is added
    // only on the way through the copy.
    EXPECT_DOUBLE_EQ(source->GetEndAngle(), 0.0);
    ExpectPoint(source->GetStartPoint(), 2, 1, 0);

    std::unique_ptr<CCommonGr> clone(source->Clone());
    // The source is destroyed before the copy is read, so any value the copy still borrowed from
    // it could not be relied on. The other copy tests do the same.
    source.reset();
    // The cast to a reference throws if Clone answers an object of another type, so the test fails
    // here and not on a bad pointer.
    auto& copy = dynamic_cast<CArc3D&>(*clone);
    ExpectPoint(copy.GetCenter(), 1, 1, 0);
    ExpectPoint(copy.GetStartPoint(), 2, 1, 0);
    ExpectPoint(copy.GetEndPoint(), 2, 1, 0);
    // The end angle goes from 0 to 2 pi, while the end point keeps its value: a full turn ends
    // where it started.
    EXPECT_DOUBLE_EQ(copy.GetEndAngle(), kTwoPi);
    EXPECT_DOUBLE_EQ(copy.GetRotation(), 0.5);
    EXPECT_EQ(copy.IsEllipse(), 1);
    EXPECT_EQ(copy.IsClockwise(), 1);
    EXPECT_EQ(copy.GetForm(), CArc3D::FORM_FROM_HOST);
    EXPECT_STREQ(copy.GetBrushedProperties().GetBrush().GetName(), "SOLID");
}

// A point marker is a vertex and a property set in one object, so position, colour and layer are
// read from the marker itself.
TEST_F(AnnotationTest, PointMarkerCopies) {
    CPoint3D point(CVertex(1, 2, 3));
    EXPECT_DOUBLE_EQ(point.GetSize(), 0.25);
    EXPECT_EQ(point.GetStyle(), 0);
    EXPECT_EQ(point.GetKind(), GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(point.GetColor(), HOST_COLOR_BYLAYER);
    // The property part is the marker's own base class, so the pointer must lead back into the
    // same object.
    EXPECT_EQ(point.GetProperties(), static_cast<CPropertyGr*>(&point));
    // These values all differ from the defaults checked above; a copy that fell back to defaults
    // would be noticed.
    point.SetSize(2.0);
    point.SetStyle(34);
    point.SetColor(1);
    point.SetLayerName("Marks");

    std::unique_ptr<CCommonGr> clone(point.Clone());
    auto& copy = dynamic_cast<CPoint3D&>(*clone);
    ExpectPoint(copy, 1, 2, 3);
    EXPECT_DOUBLE_EQ(copy.GetSize(), 2.0);
    EXPECT_EQ(copy.GetStyle(), 34);
    EXPECT_EQ(copy.GetColor(), 1);
    EXPECT_STREQ(copy.GetLayerName(), "Marks");
    // Being a CVertex3D in the runtime class tree must hold for the copy as well.
    EXPECT_TRUE(copy.IsKindOf(RUNTIME_CLASS(CVertex3D)));
}

// Covers both constructors: the one that takes just properties, and the one that takes position,
// text, font and measures.
TEST_F(AnnotationTest, NewTextDefaults) {
    CText3D text{CPropertyGr()};
    EXPECT_DOUBLE_EQ(text.GetWidthFactor(), 1.0);
    EXPECT_EQ(text.GetTextMode(), 2);
    EXPECT_TRUE(text.GetFontName().IsEmpty());
    EXPECT_TRUE(text.GetText().IsEmpty());
    EXPECT_EQ(text.GetCharCount(), 0);
    EXPECT_EQ(text.GetNoBaselineShift(), 0);
    EXPECT_EQ(text.GetKind(), GRAPHIC_KIND_TEXT);

    CText3D given(CPropertyGr(), CVertex(1, 2, 0), "Hello", "Arial", 0.5, 2.0, 8.0, 0x801, 4, 1);
    ExpectPoint(given.GetInsertionPoint(), 1, 2, 0);
    // The alignment point is no argument of this constructor and stays at the origin until it is
    // set.
    ExpectPoint(given.GetAlignmentPoint(), 0, 0, 0);
    EXPECT_STREQ(given.GetText(), "Hello");
    EXPECT_STREQ(given.GetFontName(), "Arial");
    EXPECT_DOUBLE_EQ(given.GetAngle(), 0.5);
    EXPECT_DOUBLE_EQ(given.GetHeight(), 2.0);
    EXPECT_DOUBLE_EQ(given.GetWidth(), 8.0);
    EXPECT_EQ(given.GetJustification(), 0x801);
    EXPECT_EQ(given.GetStyleFlags(), 4);
    EXPECT_EQ(given.GetTextMode(), 1);
    // The width of 8.0 does not touch the width factor, which is a separate value and keeps its
    // default.
    EXPECT_DOUBLE_EQ(given.GetWidthFactor(), 1.0);
    // Adds to the flags already there and does not replace them: 4 and 0x10 together are 0x14.
    given.AddStyleFlags(0x10);
    EXPECT_EQ(given.GetStyleFlags(), 0x14);
}

// SetCharacterHeight takes the height of a capital and stores the full font height: height *
// (ascent + descent) / cap height. Fonts without a usable cap height get 1.5 times the height
// instead.
TEST_F(AnnotationTest, CharacterHeightFollowsTheFontsCapHeight) {
    // Ascent 0.8, descent 0.2, cap height 0.7: a character height of 2 gives 2 * 1.0 / 0.7, about
    // 2.857.
    HostRegisterFont(app_, "Ratio07", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    HostRegisterFont(app_, "NoData", HostFontMetrics{0.0, 0.0, 0.0, 0, 0});
    // Ascent and descent are given but the cap height is 0, which could not serve as a divisor;
    // the result is 2 * 1.5 = 3.
    HostRegisterFont(app_, "NoCaps", HostFontMetrics{0.8, 0.2, 0.0, 0, 0});
    struct Case {
        const char* font;
        double height;
    };
    // "ratio07" must find the font registered as "Ratio07": face names are matched regardless of
    // case.
    for (const Case& c :
         {Case{"Ratio07", 2.0 / 0.7}, Case{"ratio07", 2.0 / 0.7}, Case{"NoData", 3.0}, Case{"NoCaps", 3.0}}) {
        CText3D text{CPropertyGr()};
        // The font has to be set first, since SetCharacterHeight reads its metrics at the moment
        // of the call.
        text.SetFontName(c.font);
        text.SetCharacterHeight(2.0);
        EXPECT_NEAR(text.GetHeight(), c.height, 1e-12) << c.font;
    }
    // An unknown face reads the host's default font.
    CText3D text{CPropertyGr()};
    text.SetFontName("No Such Face");
    text.SetCharacterHeight(2.0);
    double ascent = 0, descent = 0, cap = 0;
    // The expected height is computed from the default font's own metrics, so the test holds
    // whatever that font is.
    ASSERT_TRUE(FontGetData(nullptr, FontGetDefaultId(), &ascent, &descent, &cap));
    EXPECT_NEAR(text.GetHeight(), 2.0 * (ascent + descent) / cap, 1e-12);
}

// Uses CAttdef3D because it carries the most: its own prompt, the tag and flags of an attribute,
// and all the text fields. One clone therefore exercises the copying at each of these levels.
TEST_F(AnnotationTest, TextCopiesKeepEveryField) {
    auto source = std::make_unique<CAttdef3D>(CPropertyGr(3, "CONTINUOUS", 0, "Text"));
    source->SetText("Value");
    source->SetFontName("Courier New");
    source->SetInsertionPoint(CVertex(1, 1, 0));
    source->SetAlignmentPoint(CVertex(5, 1, 0));
    source->SetAngle(0.1);
    source->SetHeight(2.5);
    source->SetWidth(12);
    source->SetJustification(2);
    source->AddStyleFlags(8);
    source->SetCharCount(5);
    source->SetWidthFactor(0.8);
    source->SetTextMode(3);
    source->SetCharWidth(0.6);
    source->SetNoBaselineShift(1);
    source->SetGlyphSlant(0.2);
    source->SetTagName("TAG");
    source->SetAttributeFlags(0x0004);
    source->SetPrompt("Enter a value");

    std::unique_ptr<CCommonGr> clone(source->Clone());
    source.reset();
    auto& copy = dynamic_cast<CAttdef3D&>(*clone);
    // Stricter than the cast, which would also accept a class derived from CAttdef3D.
    EXPECT_EQ(copy.GetRuntimeClass(), RUNTIME_CLASS(CAttdef3D));
    EXPECT_STREQ(copy.GetPrompt(), "Enter a value");
    EXPECT_STREQ(copy.GetTagName(), "TAG");
    EXPECT_EQ(copy.GetAttributeFlags(), 4);
    EXPECT_STREQ(copy.GetText(), "Value");
    EXPECT_STREQ(copy.GetFontName(), "Courier New");
    ExpectPoint(copy.GetInsertionPoint(), 1, 1, 0);
    ExpectPoint(copy.GetAlignmentPoint(), 5, 1, 0);
    EXPECT_DOUBLE_EQ(copy.GetAngle(), 0.1);
    EXPECT_DOUBLE_EQ(copy.GetHeight(), 2.5);
    EXPECT_DOUBLE_EQ(copy.GetWidth(), 12);
    EXPECT_EQ(copy.GetJustification(), 2);
    EXPECT_EQ(copy.GetStyleFlags(), 8);
    EXPECT_EQ(copy.GetCharCount(), 5);
    EXPECT_DOUBLE_EQ(copy.GetWidthFactor(), 0.8);
    EXPECT_EQ(copy.GetTextMode(), 3);
    EXPECT_DOUBLE_EQ(copy.GetCharWidth(), 0.6);
    EXPECT_EQ(copy.GetNoBaselineShift(), 1);
    EXPECT_DOUBLE_EQ(copy.GetGlyphSlant(), 0.2);
    EXPECT_EQ(copy.GetColor(), 3);
    EXPECT_STREQ(copy.GetLayerName(), "Text");
    EXPECT_EQ(copy.GetProperties(), static_cast<CPropertyGr*>(&copy));

    // An attribute value copies its own part and the text part; a plain text is not an attribute.
    CAttrib3D attribute{CPropertyGr()};
    // Assigning from a more derived object is allowed and takes over the part both have in common;
    // here the prompt has no place to go.
    attribute.Assign(copy);
    EXPECT_STREQ(attribute.GetTagName(), "TAG");
    EXPECT_DOUBLE_EQ(attribute.GetGlyphSlant(), 0.2);
    CText3D text{CPropertyGr()};
    text.Assign(copy);
    EXPECT_STREQ(text.GetText(), "Value");
    // The other direction throws: a plain text has no tag or attribute flags to give.
    EXPECT_TRUE(ThrowsInvalidArg([&] { attribute.Assign(text); }));
    // Likewise an attribute value has no prompt, so it cannot fill an attribute definition.
    EXPECT_TRUE(ThrowsInvalidArg([&] { copy.Assign(attribute); }));
}

TEST_F(AnnotationTest, NewDimensionDefaults) {
    CDimension3D dim{CPropertyGr()};
    EXPECT_DOUBLE_EQ(dim.GetScale(), 1.0);
    // Starts at 1, which is why the copy test below sets it to 0 to tell a copied value from the
    // default.
    EXPECT_EQ(dim.GetProperty26Flag(), 1);
    EXPECT_EQ(dim.GetTextColor(), -2);
    EXPECT_EQ(dim.GetWitnessColor(), -2);
    EXPECT_EQ(dim.GetDimLineColor(), -2);
    EXPECT_EQ(dim.GetKindCode(), 0);
    EXPECT_EQ(dim.GetKind(), GRAPHIC_KIND_CUSTOM);
    EXPECT_FALSE(dim.HasValuePair());
    EXPECT_TRUE(dim.GetFontName().IsEmpty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dim.GetProperty14To17(i), 0);
    // The index runs from 0 to 3; the first one past the end throws.
    EXPECT_TRUE(ThrowsInvalidArg([&] { dim.GetProperty14To17(4); }));
    CHGraphic holder;
    // The base class has no geometry of its own: it answers 0 and leaves the holder empty.
    EXPECT_EQ(dim.CreateDimensionVertices(app_, holder), 0);
    EXPECT_TRUE(holder.IsEmpty());

    // Each constructor sets its own kind code. Code 4 is absent because it has no class: it is a
    // circular dimension switched to diameter.
    EXPECT_EQ(CLinearDimension(CPropertyGr()).GetKindCode(), 1);
    EXPECT_EQ(CAngularDimension(CPropertyGr()).GetKindCode(), 2);
    EXPECT_EQ(CCircularDimension(CPropertyGr()).GetKindCode(), 3);
    EXPECT_EQ(COrdinateDimension(CPropertyGr()).GetKindCode(), 5);
    EXPECT_EQ(CLeaderDimension(CPropertyGr()).GetKindCode(), 6);
}

// One class serves both radius and diameter; the last argument of the setters selects the kind, 1
// for diameter and 0 for radius.
TEST_F(AnnotationTest, CircularDimensionPointsAndMode) {
    CCircularDimension dim{CPropertyGr()};
    dim.SetPoints(CVertex(1, 0, 0), CVertex(2, 0, 0), CVertex(3, 0, 0), CVertex(4, 0, 0), 1);
    EXPECT_EQ(dim.GetKindCode(), CDimension3D::KIND_DIAMETER);
    ExpectPoint(dim.GetPoint(3), 4, 0, 0);
    // The mode is set anew with each call, so a diameter turns back into a radius.
    dim.SetPoints(CVertex(1, 0, 0), CVertex(2, 0, 0), CVertex(3, 0, 0), CVertex(4, 0, 0), 0);
    EXPECT_EQ(dim.GetKindCode(), CDimension3D::KIND_RADIUS);

    // Takes three points but fills four: the middle one is stored at index 1 and again at index 2.
    dim.SetPointsAndMode(CVertex(5, 0, 0), CVertex(6, 0, 0), CVertex(7, 0, 0), 1);
    EXPECT_EQ(dim.GetKindCode(), CDimension3D::KIND_DIAMETER);
    const double expected[] = {5, 6, 6, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(dim.GetPoint(i).GetX(), expected[i]) << i;
    EXPECT_TRUE(ThrowsInvalidArg([&] { dim.GetPoint(4); }));

    // Points that are the dimension's own are read before they are overwritten.
    dim.SetPoints(dim.GetPoint(3), dim.GetPoint(2), dim.GetPoint(1), dim.GetPoint(0), 0);
    // Writing one by one would go wrong at the end: point 0 becomes 7 first, and point 3, read
    // from point 0 afterwards, would stay 7 instead of becoming 5.
    const double reversed[] = {7, 6, 6, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(dim.GetPoint(i).GetX(), reversed[i]) << i;
}

TEST_F(AnnotationTest, DimensionCopiesCarryTheirPoints) {
    auto linear = std::make_unique<CLinearDimension>(CPropertyGr(2, "CONTINUOUS", 0, "Dims"));
    // The x values 1 to 5 match index + 1, so a point copied to the wrong place shows up in the
    // loop below.
    linear->SetPoints(CVertex(1, 0, 0), CVertex(2, 0, 0), CVertex(3, 0, 0), CVertex(4, 0, 0),
                      CVertex(5, 0, 0));
    linear->SetFontName("Arial");
    linear->SetTextHeight(2.0);
    linear->SetTextHorizontal(1);
    linear->SetProperty23Flag(1);
    linear->SetProperty18Flag(1);
    linear->SetTextInline(1);
    linear->SetTextPosition(2);
    linear->SetFirstTerminator(3);
    linear->SetSecondTerminator(4);
    linear->SetTerminatorSize(0.3);
    linear->SetAccuracy(0.01);
    linear->SetPrefix("R");
    linear->SetSuffix("mm");
    linear->SetExtensionOffset(0.1);
    linear->SetExtensionBeyond(0.2);
    // Scale, the flag after it and the three colours have defaults other than 0, so they are given
    // values that differ from those defaults.
    linear->SetScale(2.0);
    linear->SetProperty26Flag(0);
    linear->SetTextColor(1);
    linear->SetWitnessColor(2);
    linear->SetDimLineColor(3);

    std::unique_ptr<CCommonGr> clone(linear->Clone());
    linear.reset();
    auto& copy = dynamic_cast<CLinearDimension&>(*clone);
    for (int i = 0; i < 5; ++i)
        ExpectPoint(copy.GetPoint(i), i + 1, 0, 0);
    EXPECT_EQ(copy.GetKindCode(), 1);
    EXPECT_STREQ(copy.GetFontName(), "Arial");
    EXPECT_DOUBLE_EQ(copy.GetTextHeight(), 2.0);
    EXPECT_EQ(copy.GetTextHorizontal(), 1);
    EXPECT_EQ(copy.GetProperty23Flag(), 1);
    EXPECT_EQ(copy.GetProperty18Flag(), 1);
    EXPECT_EQ(copy.GetTextInline(), 1);
    EXPECT_EQ(copy.GetTextPosition(), 2);
    EXPECT_EQ(copy.GetFirstTerminator(), 3);
    EXPECT_EQ(copy.GetSecondTerminator(), 4);
    EXPECT_DOUBLE_EQ(copy.GetTerminatorSize(), 0.3);
    EXPECT_DOUBLE_EQ(copy.GetAccuracy(), 0.01);
    EXPECT_STREQ(copy.GetPrefix(), "R");
    EXPECT_STREQ(copy.GetSuffix(), "mm");
    EXPECT_DOUBLE_EQ(copy.GetExtensionOffset(), 0.1);
    EXPECT_DOUBLE_EQ(copy.GetExtensionBeyond(), 0.2);
    EXPECT_DOUBLE_EQ(copy.GetScale(), 2.0);
    EXPECT_EQ(copy.GetProperty26Flag(), 0);
    EXPECT_EQ(copy.GetTextColor(), 1);
    EXPECT_EQ(copy.GetWitnessColor(), 2);
    EXPECT_EQ(copy.GetDimLineColor(), 3);
    // Colour and layer belong to the property part given to the constructor, and they must come
    // along with the dimension's own fields.
    EXPECT_EQ(copy.GetColor(), 2);
    EXPECT_STREQ(copy.GetLayerName(), "Dims");

    // A diameter dimension stays one when copied; kinds do not mix.
    CCircularDimension circular{CPropertyGr()};
    circular.SetPointsAndMode(CVertex(1, 1, 0), CVertex(2, 2, 0), CVertex(3, 3, 0), 1);
    std::unique_ptr<CCommonGr> circularCopy(circular.Clone());
    // Kind 4 is the diameter; a copy that only ran the constructor would report 3, the radius.
    EXPECT_EQ(dynamic_cast<CCircularDimension&>(*circularCopy).GetKindCode(), 4);
    // Index 2 holds the middle point a second time, hence (2, 2, 0) and not the third point given.
    ExpectPoint(dynamic_cast<CCircularDimension&>(*circularCopy).GetPoint(2), 2, 2, 0);
    CAngularDimension angular{CPropertyGr()};
    // Both are dimensions, but the source must be of the target's own kind, since the point sets
    // differ.
    EXPECT_TRUE(ThrowsInvalidArg([&] { angular.Assign(copy); }));

    COrdinateDimension ordinate{CPropertyGr()};
    ordinate.SetPoints(CVertex(1, 0, 0), CVertex(0, 1, 0), CVertex(0, 0, 1));
    std::unique_ptr<CCommonGr> ordinateCopy(ordinate.Clone());
    ExpectPoint(dynamic_cast<COrdinateDimension&>(*ordinateCopy).GetPoint(2), 0, 0, 1);
    // An ordinate dimension has three points, so index 3 is already out of range, while the linear
    // one goes up to 4.
    EXPECT_TRUE(ThrowsInvalidArg([&] { ordinate.GetPoint(3); }));
}

// Unlike the other dimensions, a leader has a vertex list that grows with AddPoint, and a text
// point kept apart from it.
TEST_F(AnnotationTest, LeaderKeepsItsVerticesAndTextPoint) {
    auto leader = std::make_unique<CLeaderDimension>(CPropertyGr());
    // Whether a text point was given is recorded separately, so it need not be guessed from the
    // coordinates.
    EXPECT_EQ(leader->IsTextPointGiven(), 0);
    leader->AddPoint(CVertex(0, 0, 0));
    leader->AddPoint(CVertex(1, 1, 0));
    leader->AddPoint(CVertex(2, 1, 0));
    leader->SetTextPoint(CVertex(5, 6, 0));
    EXPECT_EQ(leader->IsTextPointGiven(), 1);
    // The text point is not counted among the vertices.
    EXPECT_EQ(leader->GetPointCount(), 3);
    EXPECT_EQ(leader->GetPointArray().GetSize(), 3);
    ExpectPoint(leader->GetPoint(2), 2, 1, 0);
    EXPECT_TRUE(ThrowsInvalidArg([&] { leader->GetPoint(3); }));
    // A negative index is refused as well as one past the end.
    EXPECT_TRUE(ThrowsInvalidArg([&] { leader->GetPoint(-1); }));

    std::unique_ptr<CCommonGr> clone(leader->Clone());
    // Added after cloning: the copy must still count 3, which shows that it has its own list and
    // not a shared one.
    leader->AddPoint(CVertex(9, 9, 9));
    leader.reset();
    auto& copy = dynamic_cast<CLeaderDimension&>(*clone);
    EXPECT_EQ(copy.GetPointCount(), 3);
    ExpectPoint(copy.GetPoint(1), 1, 1, 0);
    ExpectPoint(copy.GetTextPoint(), 5, 6, 0);
    EXPECT_EQ(copy.IsTextPointGiven(), 1);
    EXPECT_EQ(copy.GetKindCode(), 6);
}

} // namespace
