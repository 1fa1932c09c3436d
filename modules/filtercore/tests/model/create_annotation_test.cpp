// Host graphics of texts, attributes, multilines and dimensions.
#include "dbutil/dbapiadd.h"
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "geometry/holders.h"
#include "create_fixture.h"
#include "model/dimensiongr.h"
#include "model/multilinegr.h"
#include "model/textgr.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

// Each test fills a model object (text, attribute, multiline or dimension) through its setters,
// has CreateGraphic turn it into a host graphic, and reads that graphic back through the host's
// own accessors. The application, the drawing and the two parents, Paper() and Model(), come from
// the base fixture. The three readers here fetch numbered properties and give a recognisable value
// when one is absent, so a test can tell "not written" from "written as zero". A derived fixture
// adds a font with known proportions for the dimension tests. Failure cases come last in their
// tests, because they arm a failing host call or remove a host class.
class CreateAnnotationTest : public CreateTest {
protected:
    // A property the graphic lacks leaves the NaN start value. NaN compares unequal to everything,
    // so an EXPECT_EQ on a missing property fails; a test that expects absence has to ask with
    // std::isnan.
    double Real(GraphicStruct* g, LONG offset) {
        double v = NAN;
        Property(g, offset, VT_R8, &v);
        return v;
    }
    // Reads 32 unsigned bits and reinterprets them as signed, so negative codes such as -2 come
    // back as stored. A failed read gives -999, which the dimension tests use as the sign of an
    // absent property; a stored -999 would look the same.
    LONG Word(GraphicStruct* g, LONG offset) {
        ULONG v = 0xDEAD;
        return Property(g, offset, VT_UI4, &v) ? static_cast<LONG>(v) : -999;
    }
    // "(none)" separates an absent property from one that holds an empty string. Each wide
    // character is cut down to one char, so this suits plain ASCII values only. The string belongs
    // to the caller after the read, hence it is freed once its characters are copied.
    std::string Text(GraphicStruct* g, LONG offset) {
        BSTR b = nullptr;
        if (!Property(g, offset, VT_BSTR, &b)) return "(none)";
        std::string s;
        for (UINT i = 0; i < SysStringLen(b); ++i)
            s += static_cast<char>(b[i]);
        SysFreeString(b);
        return s;
    }
};

// The angle is in radians and the axis passes through the origin, so a text inserted at (0, 0, 0)
// turns without moving.
CHMatrix Rotation(double angle) {
    CHMatrix m;
    m.RotateZ(angle, CHVertex(0, 0, 0));
    return m;
}

TEST_F(CreateAnnotationTest, TextModes) {
    const struct {
        const char* name;
        WORD mode;
        double width, factor;
        double angle; // of the transform; NAN: none
        WORD expected;
    } rows[] = {
        {"fixed, plain", 1, 0.0, 1.0, NAN, 1},
        {"fixed, identity", 1, 0.0, 1.0, 0.0, 1},
        {"fixed, turned 45 degrees", 1, 0.0, 1.0, std::numbers::pi / 4, 2},
        {"fixed, turned 90 degrees", 1, 0.0, 1.0, std::numbers::pi / 2, 1}, // unit rows, nothing mirrored
        {"fixed with a width", 1, 3.0, 1.0, NAN, 2},
        {"fixed with a factor", 1, 0.0, 0.8, NAN, 2},
        {"flexible, turned", 3, 0.0, 1.0, std::numbers::pi / 4, 3},
        {"default stays", 2, 0.0, 1.0, std::numbers::pi / 4, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CText3D text(CPropertyGr(), CVertex(0, 0, 0), "Tx", "", 0.0, 1.0, row.width, 0, 0, row.mode);
        text.SetWidthFactor(row.factor);
        // NAN means that SetMatrix is not called at all, which differs from the 0.0 row, where the
        // text does carry a matrix, though an identity. The test needs std::isnan because NAN
        // never equals itself.
        if (!std::isnan(row.angle)) text.SetMatrix(Rotation(row.angle));
        GraphicStruct* g = text.CreateGraphic(app_, Paper(), drawing_);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(GraphicGetTextMode(g), row.expected);
    }
}

TEST_F(CreateAnnotationTest, InsertionPointMovesToTheBaseline) {
    // The font's descent is 0.2 of its height; the text runs along +y.
    HostRegisterFont(app_, "Even", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    // Height and width are both 2 and "Four" has four characters, so the step back is 0.002 * 2 /
    // 4 = 0.001 against the running direction, here -y. The descent is 0.2 * 2 = 0.4; for a text
    // that runs along +y, down is +x, which is why it shows up in x.
    const struct {
        const char* name;
        WORD justification;
        int noShift;
        double x, y;
    } rows[] = {
        {"left: 0.002 of the width per character back", TEXT_JUST_LEFT, 0, 0.0, -0.001},
        {"bottom: down by the descent", TEXT_JUST_BOTTOM, 0, 2 * 0.2, 0.0},
        {"both", TEXT_JUST_LEFT | TEXT_JUST_BOTTOM, 0, 0.4, -0.001},
        {"told not to", TEXT_JUST_LEFT | TEXT_JUST_BOTTOM, 1, 0.0, 0.0},
        {"centred", TEXT_JUST_CENTRE, 0, 0.0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CText3D text(CPropertyGr(), CVertex(0, 0, 0), "Four", "Even", std::numbers::pi / 2, 2.0, 2.0,
                     row.justification, 0, 2);
        // With the flag set the insertion point stays where it was given, although the
        // justification bits would otherwise shift it in both directions.
        text.SetNoBaselineShift(row.noShift);
        GraphicStruct* g = text.CreateGraphic(app_, Paper(), drawing_);
        ASSERT_NE(g, nullptr);
        EXPECT_NEAR(VertexGetX(GraphicVertexAt(g, 0)), row.x, 1e-12);
        EXPECT_NEAR(VertexGetY(GraphicVertexAt(g, 0)), row.y, 1e-12);
    }
    // The baseline origin moves the alignment point the other way.
    CText3D text(CPropertyGr(), CVertex(0, 0, 0), "Four", "Even", 0.0, 2.0, 2.0, 0, 0, 2);
    // This text is not turned, so the same two amounts fall on the plain axes: x is 10 + 0.001 and
    // y is 10 + 0.4. The z of the alignment point is carried over untouched.
    text.SetAlignmentPoint(CVertex(10, 10, 1));
    const CVertex3D origin = text.GetBaselineOrigin();
    EXPECT_NEAR(origin.GetX(), 10.001, 1e-12);
    EXPECT_NEAR(origin.GetY(), 10.4, 1e-12);
    EXPECT_EQ(origin.GetZ(), 1.0);
}

TEST_F(CreateAnnotationTest, TextFieldsAndLayout) {
    HostRegisterFont(app_, "Square", HostFontMetrics{0.75, 0.25, 1.0, 0, 0});
    CText3D text(CPropertyGr(), CVertex(1, 2, 0), "AB", "Square", 0.0, 2.0, 0.0, 0, 0x4, 2);
    // The constructor got a width of 0, so the measured width has to come from the glyphs and this
    // factor. An explicit width would hide the calculation checked further down.
    text.SetWidthFactor(0.5);
    text.SetGlyphSlant(0.25);
    GraphicStruct* g = text.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_TEXT);
    EXPECT_EQ(GraphicRecTextStyleID(g), HOST_TEXTSTYLE_STANDARD);
    EXPECT_EQ(GraphicGetScaleSystem(g), 0);
    EXPECT_EQ(GraphicGetTextStyle(g), 0x4);
    EXPECT_EQ(GraphicGetTextGlyphSlant(g), 0.25);
    char buf[32];
    GraphicGetTextFont(g, buf, sizeof buf);
    EXPECT_STREQ(buf, "Square");
    GraphicGetInfoString(g, buf, sizeof buf);
    EXPECT_STREQ(buf, "AB");
    // "AB" at height 2 is its glyphs' advances (1401 and 1405 of the sans face's 2384-unit cell) wide;
    // the factor halves that.
    const double width = (1401 + 1405) / 2384.0 * 2 * 0.5;
    // The sum is 2806 / 2384 * 2 * 0.5, about 1.177. The insertion point has x = 1, so the far
    // corner in vertex 3 must lie at about 2.177.
    EXPECT_NEAR(TextGetW(g, nullptr), width, 1e-12);
    ASSERT_EQ(GraphicVertexCount(g), 5);
    EXPECT_NEAR(VertexGetX(GraphicVertexAt(g, 3)), 1 + width, 1e-12);

    // A text without a transform is neither moved nor given a matrix; one with a transform follows
    // the space-mode rule.
    CText3D moved(CPropertyGr(), CVertex(0, 0, 0), "x", "", 0.0, 1.0, 0.0, 0, 0, 2);
    CHMatrix shift;
    shift.Translate(CHVertex(0, 5, 0));
    moved.SetMatrix(shift);
    // In model space the shift stays in the graphic's matrix, where row 3 holds the translation
    // and column 1 its y part. In paper space there is no matrix and the shift is worked into the
    // vertices, so vertex 0 goes from y = 0 to y = 5. Doing both would move the text twice.
    GraphicStruct* inModel = moved.CreateGraphic(app_, Model(), drawing_);
    EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(inModel), 3, 1), 5.0);
    GraphicStruct* inPaper = moved.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicGetMatrix(inPaper), nullptr);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(inPaper, 0)), 5.0);
}

// Value and definition both become attribute texts with the same tag. What tells them apart is the
// definition bit, which creation adds for CAttdef3D on top of the flags set: 0x2 is stored as
// TEXT_ATTRIBUTE_DEFINITION | 0x2, while the value keeps its plain 0x1.
TEST_F(CreateAnnotationTest, AttributesAndDefinitions) {
    CAttrib3D value{CPropertyGr()};
    value.SetTagName("NUMBER");
    value.SetText("7");
    value.SetHeight(1.0);
    value.SetAttributeFlags(0x1);
    GraphicStruct* a = value.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_TRUE(GraphicTextIsAttribute(a));
    EXPECT_EQ(GraphicRecTextRecord(a)->attributeFlags, 0x1);
    char buf[32];
    GraphicTextGetAttributeTag(a, buf, sizeof buf);
    EXPECT_STREQ(buf, "NUMBER");

    CAttdef3D definition{CPropertyGr()};
    definition.SetTagName("NUMBER");
    definition.SetPrompt("Which?");
    definition.SetText("0");
    definition.SetHeight(1.0);
    definition.SetAttributeFlags(0x2);
    GraphicStruct* d = definition.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_TRUE(GraphicTextIsAttribute(d));
    EXPECT_EQ(GraphicRecTextRecord(d)->attributeFlags, TEXT_ATTRIBUTE_DEFINITION | 0x2);
    GraphicTextGetAttributePrompt(d, buf, sizeof buf);
    EXPECT_STREQ(buf, "Which?");
}

TEST_F(CreateAnnotationTest, MultilineCapsJointAndLineRecords) {
    CMultiLine3D line{CBrushedPropertyGr()};
    line.AddVertex(CVertex3D(0, 0, 0));
    line.AddVertex(CVertex3D(5, 0, 0));
    line.AddVertex(CVertex3D(5, 5, 0));
    line.SetClosed(1, 0);
    line.SetLineCount(3);
    for (int i = 0; i < 3; ++i) {
        // The three lines get offsets -1, 0 and 1, and only the middle one the layer colour, only
        // the last one a line style. Every record thus differs from its neighbours, and a swapped
        // or repeated record is noticed.
        line.SetLineOffset(i, i - 1.0);
        line.SetLineColor(i, i == 1 ? HOST_COLOR_BYLAYER : 0x0000FF);
        line.SetLineStyle(i, i == 2 ? "Dashed" : "");
        line.SetLineWidth(i, 0.25 * i);
    }
    // Start and end cap are given different settings on purpose. What is left unset must show its
    // default: the end cap's colour reads as the pen's and its style as 0.
    line.SetStartCapColor(HOST_COLOR_BYLAYER);
    line.SetStartCapStyle("Dashed");
    line.SetEndCapWidth(0.75);
    line.SetStartCapLineFlag(1);
    line.SetJointsFlag(1);
    line.SetMode(2);
    line.SetScale(2.5);
    GraphicStruct* g = line.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecRegenID(g), RegenMethodFromName(app_, "KV_Multiline"));
    EXPECT_EQ(GraphicRecClosed(g) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    EXPECT_EQ(GraphicVertexCount(g), 3); // a path: no closing vertex
    USHORT flags = 0, mode = 0;
    // These two are 16-bit properties, so they are read directly into USHORT variables; Word asks
    // for a 32-bit one.
    Property(g, 1, VT_UI2, &flags);
    Property(g, 2, VT_UI2, &mode);
    EXPECT_EQ(flags, CMultiLine3D::FLAG_JOINTS | CMultiLine3D::FLAG_START_CAP_LINE);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(Real(g, 3), 2.5);
    // Colour codes and cap values come back as they went: -3, -5, -2.
    EXPECT_EQ(Word(g, 4), HOST_COLOR_BYLAYER);
    EXPECT_EQ(Word(g, 10), HOST_COLOR_PEN);
    EXPECT_EQ(Word(g, 16), HOST_COLOR_PEN);
    EXPECT_EQ(Word(g, 5), -2);
    EXPECT_EQ(Word(g, 11), -2);
    EXPECT_EQ(Word(g, 6), LineStyleGetID(LineStyleGetHandle(drawing_), "Dashed"));
    EXPECT_EQ(Word(g, 12), 0);
    EXPECT_EQ(Real(g, 13), 0.75);
    EXPECT_DOUBLE_EQ(Real(g, 9), std::numbers::pi / 2);
    EXPECT_EQ(Word(g, 20), 3);

    // The records: 3 x 40 bytes, kept by the host after the framework freed its block.
    ULONG handle = 0;
    // The property holds a 32-bit number, not a pointer. I4ToHostHandle turns it back into the
    // address of the block, and the size is asserted before any record is read, so the loop stays
    // within its 120 bytes.
    ASSERT_TRUE(Property(g, 21, VT_UI4, &handle));
    const auto* records = static_cast<const BYTE*>(I4ToHostHandle(static_cast<INT32>(handle)));
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(DBAPIGetSize(records), 120u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const BYTE* r = records + 40 * i;
        // One record is offset at byte 0, colour at 8, style at 12, width at 16, a constant 0.15
        // at 24 and a zero at 32. The last four of its 40 bytes are not checked. memcpy is used
        // since the fields are picked out of raw bytes, without relying on a matching struct or
        // its alignment.
        double offset, width, fixed;
        INT32 colour, style, zero;
        std::memcpy(&offset, r, 8);
        std::memcpy(&colour, r + 8, 4);
        std::memcpy(&style, r + 12, 4);
        std::memcpy(&width, r + 16, 8);
        std::memcpy(&fixed, r + 24, 8);
        std::memcpy(&zero, r + 32, 4);
        EXPECT_EQ(offset, i - 1.0);
        EXPECT_EQ(colour, i == 1 ? HOST_COLOR_BYLAYER : 0x0000FF);
        EXPECT_EQ(style, i == 2 ? LineStyleGetID(LineStyleGetHandle(drawing_), "Dashed") : 0);
        EXPECT_EQ(width, 0.25 * i);
        EXPECT_EQ(fixed, 0.15);
        EXPECT_EQ(zero, 0);
    }

    // An open multiline clears the closed bit.
    CMultiLine3D open{CBrushedPropertyGr()};
    // No line count is set either, so property 20 must be present and 0, not absent, which Word
    // would report as -999.
    open.AddVertex(CVertex3D(0, 0, 0));
    open.AddVertex(CVertex3D(1, 0, 0));
    GraphicStruct* o = open.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicRecClosed(o) & GRAPHIC_CLOSED, 0);
    EXPECT_EQ(Word(o, 20), 0);

    // Without memory for the line records the multiline is not made at all.
    const LONG before = GraphicCount(Paper(), 0, GRAPHIC_CHILD_ALL);
    // Makes the allocation fail, so CreateGraphic has to throw. The count is compared with the one
    // taken just before, as Paper() already holds the graphics made earlier in this test.
    HostFailCall("DBAPINewEx");
    ExpectFilterError(FILTER_ERR_MEMORY, [&] { line.CreateGraphic(app_, Paper(), drawing_); });
    EXPECT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_ALL), before);
}

class DimensionTest : public CreateAnnotationTest {
protected:
    // The base set-up runs first because the font is registered with the application that the base
    // fixture provides. With a relation of 1, a text height of 2.0 is expected back as exactly
    // 2.0.
    void SetUp() override {
        CreateAnnotationTest::SetUp();
        // The default face with a cap height equal to its full height: a height relation of 1.
        HostRegisterFont(app_, "Arial", HostFontMetrics{0.8, 0.2, 1.0, 0, 0});
    }
};

// Each setter gets a value of its own where possible, so a value written to the wrong property
// number is caught. Absence counts as well: accuracy, limits and ordinate data must not be written
// at all for this dimension.
TEST_F(DimensionTest, PropertiesOfTheValues) {
    CLinearDimension dim{CPropertyGr(0x00FF00, "", 0.0, "0")};
    dim.SetTextHeight(2.0);
    dim.SetTextHorizontal(1);
    dim.SetProperty18Flag(1);
    dim.SetTextPosition(2);
    dim.SetFirstTerminator(3);
    dim.SetSecondTerminator(4);
    dim.SetExtensionOffset(0.5);
    dim.SetExtensionBeyond(0.25);
    dim.SetScale(3.0);
    dim.SetWitnessColor(0x0000FF);
    dim.SetInfoString("note");
    GraphicStruct* g = dim.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecRegenID(g), RegenMethodFromName(app_, "KVW25DimLin"));
    EXPECT_EQ(Real(g, 31), 2.0);
    EXPECT_EQ(Real(g, 2), 1.0); // no terminator size: half the height
    EXPECT_EQ(Word(g, 22), 1);
    EXPECT_EQ(Word(g, 27), 1);
    EXPECT_EQ(Word(g, 18), 1);
    EXPECT_EQ(Word(g, 46), 2);
    EXPECT_EQ(Word(g, 4), 3);
    EXPECT_EQ(Word(g, 5), 4);
    EXPECT_EQ(Word(g, 36), -999); // no accuracy
    EXPECT_EQ(Word(g, 28), -999); // no limits
    EXPECT_EQ(Word(g, 32), -999); // not an ordinate
    EXPECT_EQ(Real(g, 10), 0.5);
    EXPECT_EQ(Real(g, 11), 0.25);
    EXPECT_EQ(Real(g, 35), 3.0);
    EXPECT_EQ(Word(g, 26), 1);
    // Colours of -2 are the pen's.
    EXPECT_EQ(Word(g, 6), 0x00FF00);
    // Only the witness colour was set, so property 7 shows it, while 6 and 8 fall back to the
    // pen's 0x00FF00.
    EXPECT_EQ(Word(g, 7), 0x0000FF);
    EXPECT_EQ(Word(g, 8), 0x00FF00);
    // An empty result, not "(none)", shows that the text property is written even when there is
    // neither prefix nor suffix.
    EXPECT_EQ(Text(g, 43), "");
    // Four characters of "note" and the terminating zero.
    EXPECT_EQ(GraphicRecInfoLength(g), 5);
    EXPECT_STREQ(GraphicRecInfoBuffer(g), "note");
    EXPECT_TRUE(GraphicGetDirty(g));

    // An explicit size replaces the rule of half the text height: 0.3 is stored, not 2.0 / 2 =
    // 1.0.
    dim.SetTerminatorSize(0.3);
    dim.SetAccuracy(0.01);
    GraphicStruct* h = dim.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(Real(h, 2), 0.3);
    EXPECT_EQ(Real(h, 36), 0.01);
    // A negative accuracy counts as none: the property is left out, and Real hands back its NaN
    // start value.
    dim.SetAccuracy(-1.0);
    EXPECT_TRUE(std::isnan(Real(dim.CreateGraphic(app_, Paper(), drawing_), 36)));
}

// The "<>" marker appears only when there is a suffix to put behind it. A prefix alone is stored
// as it is, so "R" does not become "R<>".
TEST_F(DimensionTest, DimensionText) {
    const struct {
        const char* prefix;
        const char* suffix;
        const char* text;
    } rows[] = {{"R", "mm", "R<>mm"}, {"", "mm", "<>mm"}, {"R", "", "R"}, {"", "", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        CCircularDimension dim{CPropertyGr()};
        dim.SetPrefix(row.prefix);
        dim.SetSuffix(row.suffix);
        EXPECT_EQ(Text(dim.CreateGraphic(app_, Paper(), drawing_), 43), row.text);
    }
}

TEST_F(DimensionTest, KindsAndTheirPoints) {
    // The x values 1 to 5 are all different, so comparing x alone shows which point ended up at
    // which vertex.
    const CVertex p[5] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}, {5, 2, 0}};
    auto flags = [](GraphicStruct* g, int i) { return VertexGetFlags(GraphicVertexAt(g, i)); };
    auto x = [](GraphicStruct* g, int i) { return VertexGetX(GraphicVertexAt(g, i)); };
    const WORD upper = VERTEX_FLAG_DIM4 | VERTEX_FLAG_DIM3 | VERTEX_FLAG_DIM1 | VERTEX_FLAG_DIM2;

    CLinearDimension linear{CPropertyGr()};
    linear.SetPoints(p[0], p[1], p[2], p[3], p[4]);
    GraphicStruct* l = linear.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_EQ(GraphicVertexCount(l), 6);
    // The host order is fifth, first, second, fourth, third point. The sixth vertex is calculated:
    // from p[2] = (3, 1) it gets x = 2 * 3 + 1 = 7 and y = 2 * 1 + 1 = 3.
    const double linearX[] = {5, 1, 2, 4, 3, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(x(l, i), linearX[i]) << i;
    EXPECT_EQ(VertexGetY(GraphicVertexAt(l, 5)), 3); // 2 y + 1 of p3
    EXPECT_EQ(flags(l, 0), VERTEX_FLAG_DIM1 | VERTEX_FLAG_DIM2);
    EXPECT_EQ(flags(l, 1), upper);

    CAngularDimension angular{CPropertyGr()};
    angular.SetPoints(p[0], p[1], p[2], p[3], p[4]);
    GraphicStruct* a = angular.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicRecRegenID(a), RegenMethodFromName(app_, "KVW25DimAng"));
    ASSERT_EQ(GraphicVertexCount(a), 6);
    EXPECT_EQ(x(a, 5), 5);
    EXPECT_EQ(flags(a, 0), upper);

    // The same four points serve both forms; the last argument only selects the regen class. Five
    // vertices come out of four points, and the last is p[3] with x = 4.
    for (int diameter : {0, 1}) {
        CCircularDimension circular{CPropertyGr()};
        circular.SetPoints(p[0], p[1], p[2], p[3], diameter);
        GraphicStruct* c = circular.CreateGraphic(app_, Paper(), drawing_);
        EXPECT_EQ(GraphicRecRegenID(c), RegenMethodFromName(app_, diameter ? "KVW25DimDia" : "KVW25DimRad"));
        ASSERT_EQ(GraphicVertexCount(c), 5);
        EXPECT_EQ(x(c, 4), 4);
    }

    COrdinateDimension ordinate{CPropertyGr()};
    ordinate.SetPoints(p[0], p[1], p[2]);
    GraphicStruct* o = ordinate.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicRecRegenID(o), RegenMethodFromName(app_, "KVW25DimDat"));
    EXPECT_EQ(GraphicVertexCount(o), 3);
    // Zero here means the property exists. The linear dimension above has no property 32 at all
    // and reads -999.
    EXPECT_EQ(Word(o, 32), 0);

    CLeaderDimension leader{CPropertyGr()};
    leader.SetTextPoint(CVertex(5, 6, 0));
    leader.AddPoint(CVertex(0, 0, 0));
    leader.AddPoint(CVertex(1, 1, 0));
    leader.AddPoint(CVertex(2, 1, 0));
    // The text point takes vertex 0, a point at the same height with x = 11 takes vertex 1, and
    // the three leader points follow from vertex 2 on, which makes five.
    GraphicStruct* ld = leader.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(GraphicRecRegenID(ld), RegenMethodFromName(app_, "KVW25DimLead"));
    ASSERT_EQ(GraphicVertexCount(ld), 5);
    EXPECT_EQ(CVertex(GraphicVertexAt(ld, 0)).IsSamePoint(CVertex(5, 6, 0)), TRUE);
    EXPECT_EQ(CVertex(GraphicVertexAt(ld, 1)).IsSamePoint(CVertex(11, 6, 0)), TRUE);
    EXPECT_EQ(flags(ld, 1), VERTEX_FLAG_DIM3);
    EXPECT_EQ(flags(ld, 2), upper);
    EXPECT_EQ(x(ld, 4), 2);

    // A leader without a given text point repeats it.
    CLeaderDimension bare{CPropertyGr()};
    bare.AddPoint(CVertex(1, 1, 0));
    GraphicStruct* b = bare.CreateGraphic(app_, Paper(), drawing_);
    EXPECT_EQ(x(b, 1), 0);
}

TEST_F(DimensionTest, TransformAndUnknownClass) {
    CLinearDimension dim{CPropertyGr()};
    dim.SetPoints(CVertex(0, 0, 0), CVertex(1, 0, 0), CVertex(1, 1, 0), CVertex(0, 1, 0), CVertex(0, 2, 0));
    CHMatrix shift;
    shift.Translate(CHVertex(10, 0, 0));
    dim.SetMatrix(shift);
    // Moved by its transform in model space too (no own matrix).
    GraphicStruct* g = dim.CreateGraphic(app_, Model(), drawing_);
    // Unlike a text, a dimension has its points moved in model space as well. Vertex 0 is the
    // fifth point, (0, 2, 0), so its x becomes 0 + 10.
    EXPECT_EQ(GraphicGetMatrix(g), nullptr);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(g, 0)), 10);

    // No memory for its own copy of the info string (the second block it asks for, after the one
    // the pen properties ask for) fails the creation.
    dim.SetInfoString("note");
    // The 1 lets one allocation through and fails the next. By then the graphic is already in
    // Model(), so the count is 2: the good one from above and the incomplete one.
    HostFailCall("DBAPINewEx", 1);
    ExpectFilterError(FILTER_ERR_MEMORY, [&] { dim.CreateGraphic(app_, Model(), drawing_); });
    EXPECT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL), 2); // added before the failure, it stays

    // Without its regen class the dimension is refused before anything is added, so the count
    // stays at 2. This is the last step because the class is gone from then on.
    ASSERT_TRUE(HostRemoveRegenClass("KVW25DimLin"));
    ExpectFilterError(FILTER_ERR_API, [&] { dim.CreateGraphic(app_, Model(), drawing_); });
    EXPECT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL), 2);
}

} // namespace
