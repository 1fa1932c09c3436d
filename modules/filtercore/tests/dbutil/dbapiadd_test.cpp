/*
 * Tests helper functions that work on a host drawing: resolving colours and widths through parents
 * and layers, font ratios and defaults, named properties, bitmap conversion, exploding inserts and
 * layer visibility in viewports. DbApiAddTest supplies a drawing with its model root, and
 * ExplodeTest adds a block with known contents and builds inserts of it. The bitmap tests need no
 * drawing and use neither fixture. Inputs are mostly chosen so that each possible source of a
 * result has its own value, which makes a wrong lookup visible.
 */
#include "dbutil/dbapiadd.h"
#include "hostfixture.h"

#include <wingdi.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class DbApiAddTest : public DrawingTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the model root is read from its drawing.
        DrawingTest::SetUp();
        model_ = DrawingGetModelRoot(drawing_);
    }
    // A graphic of `kind` added to `parent`.
    GraphicStruct* Child(GraphicStruct* parent, int kind) {
        GraphicStruct* g = GraphicNewEx(drawing_, 0, kind);
        // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(GraphicAdd(parent, g));
        return g;
    }

    GraphicStruct* model_ = nullptr;
};

// ---- colours and widths -------------------------------------------------------------------------

TEST_F(DbApiAddTest, PenColourResolvesThroughBlockAndLayer) {
    // The child will sit on the red layer and its group on the green one, so the resulting colour
    // tells whose layer was consulted; blue stands for a colour set directly.
    const LONG red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    TableEntry redLayer = LayerNew(drawing_, "Red", 1, 0, 0, red, 1);
    TableEntry greenLayer = LayerNew(drawing_, "Green", 1, 0, 0, green, 1);

    struct Case {
        LONG child, parent;
        bool childCut, groupCut; // the parent link may not be followed
        LONG expected;
    } cases[] = {
        {blue, HOST_COLOR_BYLAYER, false, false, blue},                         // a plain colour
        {HOST_COLOR_BYLAYER, blue, false, false, red},                          // the child's layer
        {HOST_COLOR_BYBLOCK, HOST_COLOR_BYLAYER, false, false, green},          // the parent's layer
        {HOST_COLOR_BYBLOCK, blue, false, false, blue},                         // the parent's colour
        {HOST_COLOR_BYBLOCK, HOST_COLOR_BYBLOCK, false, true, HOST_COLOR_NONE}, // chain ends
        {HOST_COLOR_BYBLOCK, blue, true, false, HOST_COLOR_NONE},               // link may not be followed
        {HOST_COLOR_NONE, blue, false, false, HOST_COLOR_NONE},
        {HOST_COLOR_PEN, blue, false, false, HOST_COLOR_PEN}, // other codes pass through
    };
    for (const Case& c : cases) {
        // Each case gets a fresh group and child, so a no-parent flag set for one case does not
        // reach the next.
        GraphicStruct* group = Child(model_, GRAPHIC_KIND_GROUP);
        GraphicSetLayer(group, greenLayer);
        GraphicSetPenColor(group, c.parent);
        // The flag blocks the step upwards from the graphic that carries it: on the group it cuts
        // the way to the model root, on the child the way to the group. In the fifth case the
        // child asks the group, the group is by block as well, and its cut link ends the search
        // without a colour.
        if (c.groupCut) GraphicRecSetFlags(group, GraphicRecFlags(group) | GRAPHIC_FLAG_NO_PARENT);
        GraphicStruct* g = Child(group, GRAPHIC_KIND_PLAIN);
        GraphicSetLayer(g, redLayer);
        GraphicSetPenColor(g, c.child);
        if (c.childCut) GraphicRecSetFlags(g, GraphicRecFlags(g) | GRAPHIC_FLAG_NO_PARENT);
        EXPECT_EQ(ResolvePenColor(g), c.expected) << c.child << " under " << c.parent;
    }
    EXPECT_EQ(ResolvePenColor(nullptr), HOST_COLOR_NONE);
}

TEST_F(DbApiAddTest, BrushColoursResolve) {
    // Each colour marks one source: red is the layer of the graphic, grey the brush of its group
    // and blue the pen of its group.
    const LONG red = RGB(255, 0, 0), blue = RGB(0, 0, 255), grey = RGB(9, 9, 9);
    TableEntry redLayer = LayerNew(drawing_, "Red", 1, 0, 0, red, 1);
    GraphicStruct* group = Child(model_, GRAPHIC_KIND_GROUP);
    GraphicSetBrushColor(group, grey);
    GraphicSetBrushBackgroundColor(group, HOST_COLOR_PEN);
    GraphicSetPenColor(group, blue);
    GraphicStruct* g = Child(group, GRAPHIC_KIND_PLAIN);
    GraphicSetLayer(g, redLayer);
    GraphicSetPenColor(g, HOST_COLOR_BYLAYER);

    GraphicSetBrushColor(g, HOST_COLOR_PEN); // the graphic's own pen, resolved
    EXPECT_EQ(ResolveBrushColor(g), red);
    GraphicSetBrushColor(g, HOST_COLOR_BYBLOCK);
    EXPECT_EQ(ResolveBrushColor(g), grey);
    GraphicSetBrushColor(g, HOST_COLOR_BYLAYER);
    EXPECT_EQ(ResolveBrushColor(g), red);

    // The background starts from its own field: by block gives the parent's "same as pen", which
    // is the parent's pen.
    GraphicSetBrushBackgroundColor(g, HOST_COLOR_BYBLOCK);
    // Blue and not red: "same as pen" was found on the group, so it means the group's pen.
    // Applying it to the child would give the child's layer colour.
    EXPECT_EQ(ResolveBrushBackgroundColor(g), blue);
    GraphicSetBrushBackgroundColor(g, HOST_COLOR_NO_BACKGROUND);
    EXPECT_EQ(ResolveBrushBackgroundColor(g), HOST_COLOR_NO_BACKGROUND);
    EXPECT_EQ(ResolveBrushColor(nullptr), HOST_COLOR_NONE);
    EXPECT_EQ(ResolveBrushBackgroundColor(nullptr), HOST_COLOR_NONE);
}

TEST_F(DbApiAddTest, PenWidthResolvesThroughBlockAndLayer) {
    TableEntry wide = LayerNew(drawing_, "Wide", 1, 0, 0, 0, 1, 0, 0.7);
    GraphicStruct* group = Child(model_, GRAPHIC_KIND_GROUP);
    GraphicSetPenWidth(group, 0.25);
    GraphicStruct* g = Child(group, GRAPHIC_KIND_PLAIN);
    GraphicSetLayer(g, wide);

    // Zero or more is a width as it stands. -2 gives 0, also when it is off by a rounding error of
    // 1e-12; -3 takes the layer's 0.7; -4 takes the group's 0.25; -1 is passed through unchanged.
    struct Case {
        double width, expected;
    } cases[] = {{0.5, 0.5}, {-2.0, 0.0}, {-2.0 + 1e-12, 0.0}, {-3.0, 0.7}, {-4.0, 0.25}, {-1.0, -1.0}};
    for (const Case& c : cases) {
        GraphicSetPenWidth(g, c.width);
        EXPECT_DOUBLE_EQ(ResolvePenWidth(g), c.expected) << c.width;
    }
    GraphicSetPenWidth(group, -4.0); // by block twice, then no parent to follow
    GraphicRecSetFlags(group, GraphicRecFlags(group) | GRAPHIC_FLAG_NO_PARENT);
    GraphicSetPenWidth(g, -4.0);
    EXPECT_EQ(ResolvePenWidth(g), 0.0);

    // A free graphic: no drawing for its layer, no parent for by block.
    GraphicStruct* free = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    GraphicSetPenWidth(free, -3.0);
    EXPECT_EQ(ResolvePenWidth(free), 0.0);
    GraphicSetPenWidth(free, -4.0);
    EXPECT_EQ(ResolvePenWidth(free), 0.0);
    // This graphic was not added to any parent, so the test disposes of it itself.
    GraphicDispose(&free);
    EXPECT_EQ(ResolvePenWidth(nullptr), 0.0);
}

TEST_F(DbApiAddTest, TopAncestorKind) {
    GraphicStruct* group = Child(model_, GRAPHIC_KIND_GROUP);
    GraphicStruct* text = Child(group, GRAPHIC_KIND_TEXT);
    EXPECT_FALSE(TopAncestorIsNotKind1(text)); // under the model root (kind 1)

    GraphicStruct* block = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_BLOCK);
    GraphicStruct* attribute = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_TEXT);
    GraphicAdd(block, attribute);
    EXPECT_TRUE(TopAncestorIsNotKind1(attribute)); // under a block root
    GraphicRecSetFlags(attribute, GraphicRecFlags(attribute) | GRAPHIC_FLAG_NO_PARENT);
    EXPECT_TRUE(TopAncestorIsNotKind1(attribute)); // the text itself is the top
    // Only the block is disposed of: the attribute was added to it and is not released separately.
    GraphicDispose(&block);
}

// ---- fonts --------------------------------------------------------------------------------------

TEST_F(DbApiAddTest, FontRatios) {
    // The ratios are taken of ascent plus descent: 0.25 / (0.75 + 0.25) = 0.25, and the capital
    // height gives 0.6 / 1.0 = 0.6. The dummy face has 0.5 throughout, so using its own numbers
    // would show as a ratio of 0.5.
    TableEntry face = HostRegisterFont(app_, "Ratio Face", HostFontMetrics{0.75, 0.25, 0.6, 0, 0});
    TableEntry flat = HostRegisterFont(app_, "Flat Face", HostFontMetrics{0.0, 0.0, 0.0, 0, 0});
    TableEntry dummy = HostRegisterFont(app_, "Dummy Face", HostFontMetrics{0.5, 0.5, 0.5, 0, 1});
    EXPECT_DOUBLE_EQ(GetFontDescentRatio(face), 0.25);
    EXPECT_DOUBLE_EQ(GetFontCapHeightRatio(face), 0.6);

    // No height: the defaults.
    EXPECT_EQ(GetFontDescentRatio(flat), 0.2);
    EXPECT_EQ(GetFontCapHeightRatio(flat), 0.6666666666666666);
    EXPECT_EQ(GetFontDescentRatio(987654), 0.2);
    EXPECT_EQ(GetFontCapHeightRatio(987654), 2.0 / 3.0);

    // Id 0 and placeholder faces read the default font.
    double ascent = 0, descent = 0, cap = 0;
    // Fatal on failure, because the expected ratios below divide by these results.
    ASSERT_TRUE(FontGetData(nullptr, FontGetDefaultId(), &ascent, &descent, &cap));
    for (TableEntry id : {TableEntry(0), dummy}) {
        EXPECT_DOUBLE_EQ(GetFontDescentRatio(id), descent / (ascent + descent));
        EXPECT_DOUBLE_EQ(GetFontCapHeightRatio(id), cap / (ascent + descent));
    }
}

TEST_F(DbApiAddTest, DefaultTextFont) {
    CString font;
    // Without a drawing and without the key.
    GetDefaultTextFont(font, nullptr);
    EXPECT_EQ(font, CString("Times New Roman"));

    char ini[256] = {};
    AppGetINIFileName(app_, ini, sizeof ini);
    // The key stays set for the rest of the test; the last check needs it when the drawing's
    // variable is emptied.
    dbWritePrivateProfileString("Drawing_Defaults", "$TEXTFONT", "Courier New", ini);
    GetDefaultTextFont(font, nullptr);
    EXPECT_EQ(font, CString("Courier New"));

    // The drawing's variable wins; an empty one falls back to the INI.
    TableStruct* vars = DrawingRecVarTable(drawing_);
    TableSetStringVar(vars, DRAWING_VAR_TEXT_FONT, "Arial");
    GetDefaultTextFont(font, drawing_);
    EXPECT_EQ(font, CString("Arial"));
    TableSetStringVar(vars, DRAWING_VAR_TEXT_FONT, "");
    GetDefaultTextFont(font, drawing_);
    EXPECT_EQ(font, CString("Courier New"));
}

TEST_F(DbApiAddTest, TextStyleValueIsTheStyleFont) {
    GraphicStruct* text = Child(model_, GRAPHIC_KIND_TEXT);
    // A text without a style answers 0, the same as no graphic at all.
    EXPECT_EQ(GetGraphicTextStyleValue(text), 0);
    EXPECT_EQ(GetGraphicTextStyleValue(nullptr), 0);
    ASSERT_TRUE(GraphicSetStyle(text, drawing_, HOST_TEXTSTYLE_STANDARD));
    LONG font = 0;
    ASSERT_TRUE(TextStyleGetAttributes(GraphicRecTextStyle(text), 0, &font));
    // Without this the final comparison could pass on 0, the answer already seen before the style
    // was set.
    EXPECT_NE(font, 0);
    EXPECT_EQ(GetGraphicTextStyleValue(text), font);
}

// ---- named properties ---------------------------------------------------------------------------

TEST_F(DbApiAddTest, NamedProperties) {
    HostRegenClass cls;
    cls.name = "DbutilPropertyClass";
    // Label and Depth are declared by the class, while Note and Height exist only once they are
    // added to the graphic. Deleting therefore has two outcomes: a declared name stays known
    // without a value, an added one disappears.
    cls.properties = {{"Label", VT_BSTR}, {"Depth", VT_R8}};
    LONG method = HostRegisterRegenClass(cls);
    GraphicStruct* g = Child(model_, GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(g, method);

    auto text = [&](const char* name) -> std::string {
        LONG id = -5;
        // The two failure texts keep the stages apart: "<unknown>" means that the name has no id,
        // "<empty>" that it has one but no value.
        if (!GraphicGetIDsOfNames(g, name, 1, 0, &id)) return "<unknown>";
        VARIANT v;
        VariantInit(&v);
        if (!RegenMethodGetPropertyEx(app_, method, g, id, 0, VT_VARIANT, &v)) return "<empty>";
        std::string out;
        if (v.vt == VT_BSTR)
            for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i)
                out += static_cast<char>(v.bstrVal[i]);
        else if (v.vt == VT_R8)
            out = std::to_string(v.dblVal);
        else
            out = "<type " + std::to_string(v.vt) + ">";
        // Releases the string inside the variant, so it must come after the characters have been
        // copied to `out`.
        VariantClear(&v);
        return out;
    };

    SetGraphicTextProperty(g, "label", "Caf\xe9"); // names are matched without regard to case
    EXPECT_EQ(text("Label"), "Caf\xe9");
    SetGraphicTextProperty(g, "Label", ""); // empty deletes
    EXPECT_EQ(text("Label"), "<empty>");
    SetGraphicTextProperty(g, "Note", "added");
    EXPECT_EQ(text("Note"), "added");
    SetGraphicTextProperty(g, "Note", nullptr);
    EXPECT_EQ(text("Note"), "<unknown>");
    SetGraphicTextProperty(g, "Other", nullptr); // nothing to delete, nothing added
    EXPECT_EQ(text("Other"), "<unknown>");

    SetGraphicNumberProperty(g, "Depth", 2.5);
    EXPECT_EQ(text("Depth"), std::to_string(2.5));
    SetGraphicNumberProperty(g, "Height", HUGE_VAL); // not added
    EXPECT_EQ(text("Height"), "<unknown>");
    SetGraphicNumberProperty(g, "Height", 4.0);
    EXPECT_EQ(text("Height"), std::to_string(4.0));
    SetGraphicNumberProperty(g, "Height", HUGE_VAL); // a known name takes it
    EXPECT_EQ(text("Height"), std::to_string(HUGE_VAL));
}

// ---- bitmaps ------------------------------------------------------------------------------------

const BITMAPINFOHEADER& HeaderOf(const void* dib) {
    // The header lies at the very start of the block. The reference is valid only until the block
    // is disposed of.
    return *static_cast<const BITMAPINFOHEADER*>(dib);
}

TEST(BitmapToDib, OneBitBitmapWithPalette) {
    // 10 x 3 pixels: 2 bytes a row in the bitmap (16-bit rows), 4 in the DIB.
    const BYTE rows[] = {0xAA, 0xC0, 0x55, 0x40, 0xFF, 0xC0};
    HBITMAP bitmap = CreateBitmap(10, 3, 1, 1, rows);
    ASSERT_NE(bitmap, nullptr);
    const COLORREF a = RGB(0x11, 0x22, 0x33), b = RGB(0xA1, 0xB2, 0xC3);
    BYTE* dib = static_cast<BYTE*>(BitmapToDib(bitmap, a, b));
    ASSERT_NE(dib, nullptr);
    // Three rows of 4 bytes make 12 pixel bytes, and the expected block has room for twice that:
    // 40 for the header, 24, and 8 for two palette entries, 72 in all.
    EXPECT_EQ(DBAPIGetSize(dib), 40u + 2 * 12 + 8);

    const BITMAPINFOHEADER& h = HeaderOf(dib);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 10);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 1);
    EXPECT_EQ(h.biCompression, 0u);
    // Zero is allowed for an uncompressed image, whose size follows from its dimensions. A zero
    // colour count likewise means the full palette for the bit depth, here two entries.
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biClrUsed, 0u);

    // Palette: colour B first, then colour A, each blue, green, red, 0.
    const BYTE palette[] = {0xC3, 0xB2, 0xA1, 0, 0x33, 0x22, 0x11, 0};
    EXPECT_EQ(std::memcmp(dib + 40, palette, sizeof palette), 0);

    // Rows bottom-up, padded with zeros.
    const BYTE expected[] = {0xFF, 0xC0, 0, 0, 0x55, 0x40, 0, 0, 0xAA, 0xC0, 0, 0};
    // Pixels start at 48, after the 40-byte header and the two palette entries of 4 bytes.
    EXPECT_EQ(std::memcmp(dib + 48, expected, sizeof expected), 0);
    // The caller releases both objects, each with its own function: the conversion does not
    // consume the bitmap.
    DBAPIDisposeEx(dib);
    DeleteObject(bitmap);
}

TEST(BitmapToDib, TrueColourRowsArePadded) {
    // 3 x 2 pixels of 24 bits: 9 bytes of pixels, 10 a row in the bitmap, 12 in the DIB.
    std::vector<BYTE> rows(20);
    // Values 1 to 20 are all different and not zero, so a shifted row or a missing pad byte cannot
    // go unnoticed.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<BYTE>(i + 1);
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 24, rows.data());
    ASSERT_NE(bitmap, nullptr);
    BYTE* dib = static_cast<BYTE*>(BitmapToDib(bitmap, 0, 0));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DBAPIGetSize(dib), 40u + 2 * 24);
    EXPECT_EQ(HeaderOf(dib).biBitCount, 24);
    // No palette: the bottom row (second in the bitmap) comes first.
    const BYTE* pixels = dib + 40;
    // Ten bytes and not nine: the pad byte of each bitmap row is carried over too. Row 2 of the
    // bitmap, bytes 10 to 19, lands at offset 0 and row 1 at offset 12.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pixels[i], rows[10 + i]) << i;
        EXPECT_EQ(pixels[12 + i], rows[i]) << i;
    }
    // Only the last two bytes of each 12-byte row are new padding, at 10 and 11 and again at 22
    // and 23.
    for (int i : {10, 11, 22, 23})
        EXPECT_EQ(pixels[i], 0) << i;
    DBAPIDisposeEx(dib);
    DeleteObject(bitmap);
}

TEST(BitmapToDib, NotABitmap) {
    EXPECT_EQ(BitmapToDib(nullptr, 0, 0), nullptr);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 8, nullptr);
    DeleteObject(bitmap); // a handle that no longer names a bitmap
    EXPECT_EQ(BitmapToDib(bitmap, 0, 0), nullptr);
}

// ---- inserts ------------------------------------------------------------------------------------

class ExplodeTest : public DbApiAddTest {
protected:
    void SetUp() override {
        DbApiAddTest::SetUp();
        blocks_ = BlocksFromDrawing(drawing_);
        block_ = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_BLOCK);
        blockId_ = BlocksAddBlock(blocks_, "Part", block_);
        // A base point away from the origin makes its subtraction visible in the coordinates of
        // the copies.
        VertexStruct* base = VertexNewEx(1.0, 1.0, 0.0);
        BlockSetBasePoint(blocks_, blockId_, base);
        VertexDispose(&base);
        layer_ = LayerNew(drawing_, "Insert layer", 1, 0, 0, 0, 1);
        style_ = LineStyleGetID(LineStyleGetHandle(drawing_), "Dashed");

        // Block contents: a by-block line on layer "0", a hidden graphic, an extended-data holder
        // and three attribute definitions, the second of them hidden.
        line_ = BlockChild(GRAPHIC_KIND_PLAIN);
        AddVertex(line_, 1.0, 1.0);
        AddVertex(line_, 3.0, 1.0);
        GraphicSetLayer(line_, 1);
        // Colour and line style are by block, so after exploding the copy must carry the values of
        // the insert.
        GraphicSetPenColor(line_, HOST_COLOR_BYBLOCK);
        GraphicSetPenStyle(line_, HOST_LINESTYLE_BYBLOCK);
        // Set on the original so that the tests can see both that the copy loses the flag and that
        // the block's own line keeps it.
        GraphicRecSetFlags(line_, GraphicRecFlags(line_) | GRAPHIC_FLAG_EXPLODED);
        BlockChild(GRAPHIC_KIND_HIDDEN);
        BlockChild(GRAPHIC_KIND_EED);
        Attribute(block_, "TAG1", 0, "def1");
        Attribute(block_, "HIDDEN", TEXT_ATTRIBUTE_HIDDEN, "defh");
        Attribute(block_, "TAG2", 0, "def2");
    }

    GraphicStruct* BlockChild(int kind) {
        GraphicStruct* g = GraphicNewEx(drawing_, 0, kind);
        EXPECT_TRUE(GraphicAdd(block_, g));
        return g;
    }
    static void AddVertex(GraphicStruct* g, double x, double y) {
        VertexStruct* v = VertexNewEx(x, y, 0.0);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    GraphicStruct* Attribute(GraphicStruct* parent, const char* tag, WORD flags, const char* info) {
        GraphicStruct* t = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_TEXT);
        EXPECT_TRUE(GraphicTextSetAttribute(t, &flags, tag));
        GraphicSetInfoString(t, info);
        AddVertex(t, 0.5, 0.5);
        EXPECT_TRUE(GraphicAdd(parent, t));
        return t;
    }
    // An insert of the block under `root`, moved by (10, 0) and carrying its attribute texts.
    GraphicStruct* MakeInsert(GraphicStruct* root) {
        GraphicStruct* insert = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_INSERT);
        MatrixStruct* move = MatrixNewEx();
        // Row 3 holds the translation, so this element is the shift along x.
        MatrixSetElement(move, 3, 0, 10.0);
        EXPECT_TRUE(InsertSetData(insert, blocks_, blockId_, move));
        MatrixDispose(&move);
        GraphicSetLayer(insert, layer_);
        GraphicSetPenColor(insert, RGB(1, 2, 3));
        GraphicSetPenStyle(insert, style_);
        Attribute(insert, "TAG1", 0, "value1");
        GraphicStruct* other = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN); // skipped by the text walk
        GraphicAdd(insert, other);
        // The flags are 0 here although the block's definition of the same tag is hidden. Leaving
        // this text out therefore depends on the definition, not on the text itself.
        Attribute(insert, "HIDDEN", 0, "valueh");
        Attribute(insert, "TAG2", 0, "value2");
        EXPECT_TRUE(GraphicAdd(root, insert));
        // A marked sibling behind the insert: the copies have to land between the two, not at the
        // end of the parent.
        GraphicStruct* after = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        GraphicSetInfoString(after, "after");
        GraphicAdd(root, after);
        return insert;
    }
    // The graphics that follow the insert in its parent.
    std::vector<GraphicStruct*> Following(GraphicStruct* root, GraphicStruct* insert) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        bool seen = false;
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos)) {
            // The test comes before `seen` is set, so the insert itself is not part of the result.
            if (seen) out.push_back(g);
            if (g == insert) seen = true;
        }
        return out;
    }
    static std::string Info(GraphicStruct* g) {
        char buf[64] = {};
        // A negative result means no info string and gives an empty text. The buffer is copied
        // into the returned string before it goes out of scope.
        return GraphicGetInfoString(g, buf, sizeof buf) >= 0 ? buf : "";
    }

    TableStruct* blocks_ = nullptr;
    GraphicStruct* block_ = nullptr;
    TableEntry blockId_ = 0;
    TableEntry layer_ = 0;
    LONG style_ = 0;
    GraphicStruct* line_ = nullptr;
};

TEST_F(ExplodeTest, CopiesBlockContentsAndAttributeValuesAfterTheInsert) {
    GraphicStruct* insert = MakeInsert(model_);
    EXPECT_EQ(ExplodeInsert(model_, insert), 1);

    std::vector<GraphicStruct*> copies = Following(model_, insert);
    // Six graphics in the block and four in the insert shrink to three copies: the hidden graphic,
    // the extended-data holder and the attribute definitions give none, nor do the insert's plain
    // graphic and its hidden value. Fatal on failure, since the entries are indexed below.
    ASSERT_EQ(copies.size(), 4u); // line, value1, value2, then the graphic that was there
    EXPECT_EQ(Info(copies[3]), "after");

    GraphicStruct* line = copies[0];
    EXPECT_NE(line, line_);
    EXPECT_TRUE(GraphicGetSelected(line));
    EXPECT_FALSE(GraphicRecFlags(line) & GRAPHIC_FLAG_EXPLODED);
    EXPECT_EQ(GraphicGetLayer(line), layer_);
    EXPECT_EQ(GraphicGetPenColor(line), RGB(1, 2, 3));
    EXPECT_EQ(GraphicGetPenStyle(line), style_);
    // Base point (1, 1) to the origin, then moved by (10, 0).
    ASSERT_EQ(GraphicVertexCount(line), 2);
    // The first vertex goes 1 - 1 + 10 = 10 and the second 3 - 1 + 10 = 12.
    EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(line, 0)), 10.0);
    EXPECT_DOUBLE_EQ(VertexGetY(GraphicVertexAt(line, 0)), 0.0);
    EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(line, 1)), 12.0);

    // The insert's attribute values become plain texts where they were; the hidden one is left out.
    for (int i : {1, 2}) {
        EXPECT_EQ(GraphicRecKind(copies[i]), GRAPHIC_KIND_TEXT);
        EXPECT_FALSE(GraphicTextIsAttribute(copies[i]));
        // Still 0.5: the base point and the shift apply to the block's contents, not to the
        // attribute texts, which already lie in the insert's surroundings.
        EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(copies[i], 0)), 0.5);
    }
    EXPECT_EQ(Info(copies[1]), "value1");
    EXPECT_EQ(Info(copies[2]), "value2");

    // The block itself is untouched.
    EXPECT_EQ(GraphicGetPenColor(line_), HOST_COLOR_BYBLOCK);
    EXPECT_TRUE(GraphicRecFlags(line_) & GRAPHIC_FLAG_EXPLODED);
}

TEST_F(ExplodeTest, InsertMatrixAppliesToBlockAndAttributeCopies) {
    GraphicStruct* insert = MakeInsert(model_);
    MatrixStruct* scale = MatrixNewEx();
    MatrixSetElement(scale, 0, 0, 2.0);
    MatrixSetElement(scale, 1, 1, 2.0);
    // This is the graphic's own matrix, separate from the placement given to InsertSetData. It
    // applies last, so the shift is scaled as well.
    GraphicSetMatrix(insert, scale);
    MatrixDispose(&scale);
    ExplodeInsert(model_, insert);

    std::vector<GraphicStruct*> copies = Following(model_, insert);
    ASSERT_EQ(copies.size(), 4u);
    // ((1, 1) - base + (10, 0)) * 2 = (20, 0); the attribute text only by the insert's own matrix.
    EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(copies[0], 0)), 20.0);
    // The second vertex goes (3 - 1 + 10) * 2 = 24, while the attribute text is only scaled, 0.5 *
    // 2 = 1.
    EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(copies[0], 1)), 24.0);
    EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(copies[1], 0)), 1.0);
}

TEST_F(ExplodeTest, RegenMethodMayMakeTheCopy) {
    HostRegenClass cls;
    cls.name = "DbutilCopyByRequest";
    int requests = 0;
    cls.request = [&requests](GraphicStruct* g, int code, void* data) {
        // Other requests are answered with -1, so the host may send them without affecting the
        // count.
        if (code != kRegenRequestCopy) return -1;
        ++requests;
        auto* request = static_cast<RegenCopyRequest*>(data);
        EXPECT_EQ(request->what, 1);
        EXPECT_EQ(request->size, 4);
        EXPECT_NE(request->matrix, nullptr);
        // The handler makes the copy, applies the matrix it was given and hands the result back in
        // the request. The info string marks it, so the test can tell it from an ordinary copy.
        request->copy = GraphicCopyEx(g, request->matrix);
        GraphicSetInfoString(request->copy, "by request");
        return 1;
    };
    LONG method = HostRegisterRegenClass(cls);
    GraphicStruct* custom = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(custom, method);
    GraphicInsert(block_, nullptr, custom); // first in the block

    GraphicStruct* insert = MakeInsert(model_);
    ExplodeInsert(model_, insert);
    std::vector<GraphicStruct*> copies = Following(model_, insert);
    // The four graphics of the plain case plus the custom one, which comes first because it was
    // put at the front of the block.
    ASSERT_EQ(copies.size(), 5u);
    EXPECT_EQ(Info(copies[0]), "by request");
    EXPECT_TRUE(GraphicGetSelected(copies[0]));
    // A lower bound only: the test does not fix how often the request is sent.
    EXPECT_GE(requests, 1);
}

TEST_F(ExplodeTest, PaperSpaceInsertIsPlacedToo) {
    GraphicStruct* paper = DrawingGetPaperRoot(drawing_);
    GraphicStruct* insert = MakeInsert(paper);
    // The insert reports mode 0 although it lies under the paper root. This is the condition the
    // test is about, so it stops if that does not hold.
    ASSERT_EQ(GraphicGetSpaceMode(insert), 0);
    ExplodeInsert(paper, insert);
    std::vector<GraphicStruct*> copies = Following(paper, insert);
    ASSERT_EQ(copies.size(), 4u);
    // The same position as in model space: 1 - 1 + 10 = 10.
    EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(copies[0], 0)), 10.0);
    EXPECT_EQ(Info(copies[1]), "value1");
}

TEST_F(ExplodeTest, InsertOutsideTheParentLeaksNothing) {
    GraphicStruct* insert = MakeInsert(model_);
    GraphicStruct* elsewhere = Child(model_, GRAPHIC_KIND_GROUP);
    // Counted after the insert was made under the model root, so a copy left in the wrong parent
    // would raise the number.
    LONG before = GraphicCount(elsewhere);
    // The call still answers 1, so its result does not tell whether copies were placed.
    EXPECT_EQ(ExplodeInsert(elsewhere, insert), 1); // the insert is not a child of `elsewhere`
    EXPECT_EQ(GraphicCount(elsewhere), before);
}

// ---- layers in viewports ------------------------------------------------------------------------

TEST_F(DbApiAddTest, LayerVisibilityInViewport) {
    TableEntry shown = LayerNew(drawing_, "Shown", 1, 0, 0, 0, 1);
    TableEntry hidden = LayerNew(drawing_, "Hidden", 0, 0, 0, 0, 1);
    GraphicStruct* viewport = Child(DrawingGetPaperRoot(drawing_), GRAPHIC_KIND_VIEWPORT);

    // Without a layer set: the layers' own flags.
    EXPECT_TRUE(IsLayerVisibleInViewport(drawing_, viewport, "Shown"));
    EXPECT_FALSE(IsLayerVisibleInViewport(drawing_, viewport, "Hidden"));
    EXPECT_FALSE(IsLayerVisibleInViewport(drawing_, viewport, "Missing"));

    // With a set: membership decides.
    const LONG members[] = {hidden, 0};
    TableEntry set = LayerSetNew(drawing_, "Only hidden", members);
    const LONG others[] = {shown, 0};
    // A second set that is not given to the viewport. It names the opposite layer, so consulting
    // the wrong set would turn both answers round.
    LayerSetNew(drawing_, "Only shown", others);
    ASSERT_TRUE(ViewportGraphicSetLayerSet(viewport, set));
    // Membership overrides the layer's own flag in both directions: the hidden layer shows and the
    // visible one does not. A name without a layer stays invisible either way.
    EXPECT_TRUE(IsLayerVisibleInViewport(drawing_, viewport, "Hidden"));
    EXPECT_FALSE(IsLayerVisibleInViewport(drawing_, viewport, "Shown"));
    EXPECT_FALSE(IsLayerVisibleInViewport(drawing_, viewport, "Missing"));
}

} // namespace
