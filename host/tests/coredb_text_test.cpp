#include "coredb_fixture.h"

#include <cmath>
#include <string>
#include <tuple>

namespace {

using TextTest = DrawingTest;

TEST_F(TextTest, FontDataGivesTheRatiosOfTheFontModel) {
    // Faces with chosen metrics: ratios descent / (a + d) and cap / (a + d) follow from them.
    TableEntry tall = HostRegisterFont(app_, "Tall", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    TableEntry flat = HostRegisterFont(app_, "Flat", HostFontMetrics{0.0, 0.0, 0.0, 0, 0});
    void* fonts = FontGetHandle(nullptr);
    double a = 0, d = 0, cap = 0;
    ASSERT_TRUE(FontGetData(fonts, tall, &a, &d, &cap));
    EXPECT_DOUBLE_EQ(d / (a + d), 0.2);
    EXPECT_DOUBLE_EQ(cap / (a + d), 0.7);
    EXPECT_EQ(FontGetID(FontGetHandle(nullptr, "tall")), tall); // handle shape, any case
    EXPECT_EQ(FontGetID(fonts, "Tall"), tall);                  // table shape

    EXPECT_DOUBLE_EQ(GraphicTextHeightRelation(tall, 1, 0), 1.0 / 0.7);
    EXPECT_DOUBLE_EQ(GraphicTextHeightRelation(tall, 0, 1), 0.7);
    EXPECT_EQ(GraphicTextHeightRelation(tall, 1, 1), 1.0);
    EXPECT_EQ(GraphicTextHeightRelation(flat, 1, 0), 1.0); // zero height: no relation

    // Unknown, zero and placeholder fonts use the default font.
    double da = 0, dd = 0, dc = 0;
    ASSERT_TRUE(FontGetData(fonts, FontGetDefaultId(), &da, &dd, &dc));
    const double byDefault = (da + dd) / dc;
    TableEntry placeholder = FontGetID(fonts, "Placeholder");
    ASSERT_TRUE(FontIsDummy(placeholder));
    for (TableEntry id : {TableEntry{0}, TableEntry{9999}, placeholder})
        EXPECT_DOUBLE_EQ(GraphicTextHeightRelation(id, 1, 0), byDefault) << id;
}

TEST_F(TextTest, NewTextsTakeTheStandardStyleAndItsFont) {
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    EXPECT_EQ(GraphicRecTextStyleID(text), 0);
    EXPECT_EQ(GraphicRecTextStyle(text), nullptr);
    ASSERT_TRUE(GraphicSetStyle(text, d_, HOST_TEXTSTYLE_STANDARD, 1, 0));
    EXPECT_EQ(GraphicRecTextStyleID(text), HOST_TEXTSTYLE_STANDARD);
    LONG font = -1;
    ASSERT_TRUE(TextStyleGetAttributes(GraphicRecTextStyle(text), 0, &font));
    char name[256];
    FontGetName(nullptr, font, name, sizeof name);
    char variable[256];
    TableGetStringVar(DrawingRecVarTable(d_), DRAWING_VAR_TEXT_FONT, variable, sizeof variable);
    EXPECT_STREQ(name, variable);

    // Other styles come from the table; unknown ids change nothing.
    TableEntry courier = FontGetID(FontGetHandle(nullptr), "Courier New");
    ASSERT_EQ(HostTextStyleNew(d_, 0x20001, "Mono", courier), 0x20001);
    EXPECT_EQ(HostTextStyleNew(d_, 0x20002, "Mono", courier), 0);
    ASSERT_TRUE(GraphicSetStyle(text, d_, 0x20001));
    TextStyleGetAttributes(GraphicRecTextStyle(text), 0, &font);
    EXPECT_EQ(font, courier);
    EXPECT_FALSE(GraphicSetStyle(text, d_, 0x30001));
    EXPECT_EQ(GraphicRecTextStyleID(text), 0x20001);

    // A style outlives nothing: once its drawing is gone the graphic has no style record.
    HostDrawingClose(&d_);
    EXPECT_EQ(GraphicRecTextStyle(text), nullptr);
    GraphicDispose(&text);
}

TEST_F(TextTest, TextFieldsAndFontCharacterSet) {
    HostRegisterFont(app_, "Symbols", HostFontMetrics{0.9, 0.2, 0.7, 2, 0});
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    EXPECT_EQ(GraphicGetTextMode(text, 0), TEXT_MODE_DEFAULT);
    char buf[1040];
    EXPECT_EQ(GraphicGetTextFont(text, buf, sizeof buf, 0), -1);
    GraphicSetTextMode(text, TEXT_MODE_FLEXIBLE);
    GraphicSetTextStyle(text, 0x4 | 0x100);
    GraphicSetTextFormat(text, 0x2);
    GraphicSetTextFont(text, "Symbols", 0);
    GraphicSetTextGlyphSlant(text, 0.25);
    EXPECT_EQ(GraphicGetTextMode(text), TEXT_MODE_FLEXIBLE);
    EXPECT_EQ(GraphicGetTextStyle(text), 0x104);
    EXPECT_EQ(GraphicGetTextFormat(text), 0x2);
    EXPECT_EQ(GraphicGetTextFont(text, buf, sizeof buf, 0), 7);
    EXPECT_STREQ(buf, "Symbols");
    EXPECT_EQ(GraphicGetFontCharSet(text), 2);
    EXPECT_EQ(GraphicGetTextGlyphSlant(text), 0.25);
    // A face the application lacks enters its font table as a placeholder by its name, measured as
    // the default face, and only once.
    const int before = TableCount(static_cast<TableStruct*>(FontGetHandle(nullptr)));
    GraphicSetTextFont(text, "Unknown Face", 0);
    GraphicSetTextFont(text, "unknown face", 0);
    EXPECT_EQ(GraphicGetFontCharSet(text), 0);
    void* fonts = FontGetHandle(nullptr);
    EXPECT_EQ(TableCount(static_cast<TableStruct*>(fonts)), before + 1);
    const TableEntry unknown = FontGetID(fonts, "Unknown Face");
    ASSERT_NE(unknown, 0);
    EXPECT_TRUE(FontIsDummy(unknown));
    char face[256] = "";
    FontGetName(fonts, unknown, face, sizeof face, 0, 1);
    EXPECT_STREQ(face, "Unknown Face");
    double a = 0, d = 0, cap = 0, da = 0, dd = 0, dc = 0;
    ASSERT_TRUE(FontGetData(fonts, unknown, &a, &d, &cap));
    ASSERT_TRUE(FontGetData(fonts, FontGetDefaultId(), &da, &dd, &dc));
    EXPECT_EQ(std::make_tuple(a, d, cap), std::make_tuple(da, dd, dc));
    GraphicDispose(&text);

    // Dimensions carry text fields too (a custom graphic has no text record).
    GraphicStruct* dim = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicSetTextFont(dim, "Arial", 0);
    EXPECT_EQ(GraphicGetTextFont(dim, buf, 4, 0), 5); // the length, the buffer gets what fits
    EXPECT_STREQ(buf, "Ari");
    EXPECT_EQ(GraphicRecTextRecord(dim), nullptr);
    GraphicDispose(&dim);
}

TEST_F(TextTest, AttributesAndTheirRecordFlagWord) {
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    ASSERT_NE(GraphicRecTextRecord(text), nullptr);
    EXPECT_EQ(GraphicRecTextRecord(text)->attributeFlags, 0);
    EXPECT_FALSE(GraphicTextIsAttribute(text));

    const WORD flags = 0x2 | TEXT_ATTRIBUTE_DEFINITION;
    ASSERT_TRUE(GraphicTextSetAttribute(text, &flags, "ROOM", "Room number?"));
    EXPECT_TRUE(GraphicTextIsAttribute(text));
    EXPECT_EQ(GraphicRecTextRecord(text)->attributeFlags, flags);
    char buf[64];
    EXPECT_EQ(GraphicTextGetAttributeTag(text, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "ROOM");
    GraphicTextGetAttributePrompt(text, buf, sizeof buf);
    EXPECT_STREQ(buf, "Room number?");

    GraphicTextAttributeDispose(text); // plain text again
    EXPECT_FALSE(GraphicTextIsAttribute(text));
    EXPECT_EQ(GraphicRecTextRecord(text)->attributeFlags, 0);
    EXPECT_EQ(GraphicTextGetAttributeTag(text, buf, sizeof buf), 0);

    EXPECT_FALSE(GraphicTextSetAttribute(text, &flags, ""));
    EXPECT_FALSE(GraphicTextSetAttribute(text, &flags, nullptr));
    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_FALSE(GraphicTextSetAttribute(plain, &flags, "TAG"));
    EXPECT_FALSE(GraphicTextIsAttribute(plain));
    GraphicDispose(&plain);
    GraphicDispose(&text);
}

} // namespace

namespace {

TEST_F(TextTest, TextEngineLaysOutTheFramePoints) {
    // Every face is set in the display's sans face: advances in units of its 2384-unit cell.
    HostRegisterFont(app_, "Square", HostFontMetrics{0.75, 0.25, 1.0, 0, 0});
    constexpr double kCell = 2384;
    const double abcd = (1401 + 1405 + 1430 + 1577) / kCell * 2;
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_TEXT);
    GraphicSetTextFont(g, "Square");
    VertexStruct* at = VertexNewEx(10, 20, 0);
    ASSERT_TRUE(TextSetVWHAEx(g, at, 0.0, 2.0, 0.0, "AB\r\nABCD\nA", TEXT_JUST_LEFT | TEXT_JUST_TOP));
    char text[32];
    GraphicGetInfoString(g, text, sizeof text);
    EXPECT_STREQ(text, "AB\r\nABCD\nA");
    EXPECT_NEAR(TextGetW(g, nullptr), abcd, 1e-12); // the widest line at a line height of 2
    ASSERT_TRUE(TextUpdate(g));
    ASSERT_EQ(GraphicVertexCount(g), 5);
    // Three lines of 2 hang below the top-left insertion point.
    const double expected[5][2] = {{10, 20}, {10, 20}, {10, 14}, {10 + abcd, 14}, {10 + abcd, 20}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(VertexGetX(GraphicVertexAt(g, i)), expected[i][0], 1e-12);
        EXPECT_NEAR(VertexGetY(GraphicVertexAt(g, i)), expected[i][1], 1e-12);
    }

    // Right and bottom justified, turned by 90 degrees, with a given width.
    TextExternalJustify(g, TEXT_JUST_RIGHT | TEXT_JUST_BOTTOM);
    ASSERT_TRUE(TextSetVWHAEx(g, at, 5.0, 1.0, M_PI / 2, "x", TEXT_JUST_RIGHT | TEXT_JUST_BOTTOM));
    EXPECT_EQ(TextGetW(g, nullptr), 5.0);
    TextUpdate(g);
    EXPECT_NEAR(VertexGetX(GraphicVertexAt(g, 2)), 10, 1e-12); // bottom-left: 5 back along +y
    EXPECT_NEAR(VertexGetY(GraphicVertexAt(g, 2)), 15, 1e-12);
    EXPECT_NEAR(VertexGetX(GraphicVertexAt(g, 1)), 9, 1e-12); // the top lies towards -x
    VertexStruct* two = VertexNewEx(2, 3, 1);
    MatrixStruct* stretch = MatrixScaleEx(nullptr, two);
    EXPECT_DOUBLE_EQ(TextGetW(g, stretch), 15.0); // the baseline runs along y, scaled by 3
    MatrixDispose(&stretch);
    VertexDispose(&two);

    // Moving a text turns and scales its layout with it.
    MatrixStruct* turn = MatrixRotateZEx(nullptr, M_PI / 2);
    GraphicTransform(g, turn);
    MatrixDispose(&turn);
    EXPECT_NEAR(TextGetW(g, nullptr), 5.0, 1e-12);

    // The widest line sets the width, not the one of the most characters.
    ASSERT_TRUE(TextSetVWHAEx(g, at, 0.0, 1.0, 0.0, "MM\niiii\nllll", 0));
    EXPECT_NEAR(TextGetW(g, nullptr), 2 * 1767 / kCell, 1e-12);

    // Values that cannot be laid out are refused; other kinds have none.
    EXPECT_FALSE(TextSetVWHAEx(g, at, 0.0, 0.0, 0.0, "x", 0));
    EXPECT_FALSE(TextSetVWHAEx(g, at, 0.0, 1.0, NAN, "x", 0));
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_FALSE(TextSetVWHAEx(line, at, 0.0, 1.0, 0.0, "x", 0));
    EXPECT_FALSE(TextUpdate(line));
    EXPECT_EQ(TextGetW(line, nullptr), 0.0);
    GraphicDispose(&line);
    VertexDispose(&at);
    GraphicDispose(&g);
}

TEST_F(TextTest, NaturalWidthIsTheSumOfTheGlyphsOwnAdvances) {
    // The sans face's advances over its 2384-unit cell, whatever the font's metrics.
    HostRegisterFont(app_, "Square", HostFontMetrics{0.75, 0.25, 1.0, 0, 0});
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_TEXT);
    GraphicSetTextFont(g, "Square");
    const struct {
        const char* text;
        double width;
    } rows[] = {{"", 0}, {" ", 651}, {"il.", 569 + 569 + 651}, {"Mw", 1767 + 1675}, {"A7", 1401 + 1303},
                {"ab", 1255 + 1300}, {"\xe9", 1260}, {"1111", 4 * 1303}, {"0000", 4 * 1303}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(TextSetVWHAEx(g, nullptr, 0.0, 1.0, 0.0, row.text, 0));
        EXPECT_NEAR(TextGetW(g, nullptr), row.width / 2384, 1e-12);
    }
    GraphicDispose(&g);
}

} // namespace
