// The own V7 reader's texts and tags, multilines and raster images, on designs written at test time
// (tags and tag sets from byte tables): the objects the reader hands out, read one by one.
#include "import/v7fixture.h"
#include "v7records.h"

#include "v7/isffraster.h"

#include "dbutil/linetype.h"
#include "model/bitmapgr.h"
#include "model/multilinegr.h"
#include "model/textgr.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <numbers>

namespace v7reader_texts_test {

using namespace v7fixture;

constexpr double kPi = std::numbers::pi;

// Base of all the tests here. Each writes a design to bytes, lets ReadAll convert it and checks
// the returned objects. The importer stays open in opened_ meanwhile, so expected fonts and
// colours can be asked of it instead of being written down as constants.
class V7TextTest : public V7ReaderTest {
protected:
    void TearDown() override {
        // The importer was built on the base fixture's app_ and d_, so it goes before the base
        // class tears those down.
        opened_.reset();
        V7ReaderTest::TearDown();
    }
    // A fresh host, the importer of the design read before let go first.
    void Again() {
        opened_.reset();
        Fresh();
    }
    // The objects the reader hands out for the top-level elements, in order, after `prepare` has
    // seen the loaded elements.
    std::vector<std::unique_ptr<CCommonGr>> ReadAll(const Bytes& bytes,
                                                    const std::function<void(CIsffNodeList&)>& prepare = nullptr) {
        // The new Opened is built before the assignment destroys the old one, so a test that reads
        // several designs calls Again() first. The importer stays open after the return because
        // tests still ask it for font names and colours.
        opened_ = std::make_unique<Opened>(app_, d_, bytes);
        // Runs after loading and before the first ReadElement, the only moment when a test can
        // look at the raw elements before they are converted.
        if (prepare) prepare(opened_->importer.GetElements());
        std::vector<std::unique_ptr<CCommonGr>> out;
        for (;;) {
            CCommonGr* object = nullptr;
            const int result = opened_->importer.ReadElement(object);
            // Only a nonzero result without an object ends the loop. A zero result means that this
            // element gave nothing to collect, and reading goes on with the next one.
            if (result && !object) break;
            // The vector takes ownership of the object here.
            if (result) out.emplace_back(object);
        }
        return out;
    }
    // The reference points into the object owned by the caller's vector, so it must not outlive
    // that vector.
    template <class T>
    static T& As(const std::unique_ptr<CCommonGr>& object) {
        T* typed = dynamic_cast<T*>(object.get());
        EXPECT_NE(typed, nullptr);
        return *typed;
    }
    // Thanks to the short circuit, nth counts down only on elements of the wanted type: 0 gives
    // the first match, 1 the second. Null when there are too few matches.
    static CRecHeader* FindType(CIsffNodeList& elements, int type, int nth = 0) {
        for (CIsffNode& node : elements)
            if (node.GetElement()->GetType() == type && nth-- == 0) return node.GetElement();
        return nullptr;
    }
    // Where a text's insertion point lands, and its direction.
    static CVertex Placed(const CText3D& text, const CVertex& p) { return p * text.GetMatrix(); }

    // The design read last; null before the first ReadAll and after Again.
    std::unique_ptr<Opened> opened_;
};

// ---- texts --------------------------------------------------------------------------------------

TEST_F(V7TextTest, TextsTakeTheirFontPlacementAndSizes) {
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) {
        CIsffText text = v7records::Text("ABC", DPoint3(1, 2, 0), 0.5, 0.4, kPi / 6);
        text.SetFontNumber(3);
        // Level 3 comes back below as the layer name "Level 3".
        Look(text, 3, 2);
        text.Write(out);
        v7records::Text("", DPoint3(), 0.5, 0.4).Write(out);
        // Multipliers stored negative: their sizes.
        v7records::Text("AB", DPoint3(), -0.5, -0.4).Write(out);
    });
    const auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 3u);
    const auto& text = As<CText3D>(objects[0]);
    EXPECT_EQ(text.GetText(), "ABC");
    EXPECT_EQ(text.GetFontName(), opened_->importer.GetFontName(3));
    EXPECT_EQ(text.GetJustification(), 0x401);
    EXPECT_EQ(text.GetStyleFlags(), 0);
    // Three characters of width 0.4 make 1.2: the width belongs to the whole string, not to one
    // character.
    EXPECT_NEAR(text.GetWidth(), 3 * 0.4, 1e-5);
    EXPECT_NEAR(text.GetCapHeight(), 0.5, 1e-5);
    ExpectNear(Placed(text, CVertex()), CVertex(1, 2, 0));
    // The mapped unit step is still of length 1, about (0.866, 0.5) for 30 degrees, so the matrix
    // holds placement and turn only, while the size sits in width and cap height.
    ExpectNear(Placed(text, CVertex(1, 0, 0)) - CVertex(1, 2, 0), CVertex(std::cos(kPi / 6), std::sin(kPi / 6), 0));
    EXPECT_EQ(text.GetLayerName(), "Level 3");
    // An empty text still yields an object, of width 0, so the text after it keeps index 2.
    EXPECT_EQ(As<CText3D>(objects[1]).GetWidth(), 0.0);
    EXPECT_NEAR(As<CText3D>(objects[2]).GetWidth(), 2 * 0.4, 1e-5);
    EXPECT_NEAR(As<CText3D>(objects[2]).GetCapHeight(), 0.5, 1e-5);
}

// ---- tags ---------------------------------------------------------------------------------------

TEST_F(V7TextTest, TagsTakeNamePromptAndTextFromTheirSets) {
    using v7records::TagRecord;
    // One tag as written and the attribute expected from it. The type decides which value counts:
    // integer for 3, real for 4, string for 1. The number in justification goes into the file, and
    // flags is what the attribute must report for it, such as 14 giving 0x804.
    struct Case {
        const char* name;
        int setId, type;
        int32_t integer;
        double real;
        const char* string;
        int justification;
        const char* text;
        const char* tag;
        const char* prompt;
        WORD flags;
    };
    // The integer case uses tag 2, which only the first set of id 3 defines, and still finds
    // COUNT: the later set replaces the definition of tag 1 but does not hide the rest of the
    // earlier one. No set of id 9 is written, so that tag keeps its text but has an empty name and
    // prompt.
    const Case cases[] = {
        {"an integer", 3, 3, -5, 0, "", 0, "-5", "COUNT", "Count", 0x101},
        {"a floating value", 3, 4, 0, 2.5, "", 14, "2.5", "OWNER", "Owner", 0x804},
        {"a small floating value", 3, 4, 0, 1.25e-7, "", 12, "1.25e-07", "OWNER", "Owner", 0x104},
        {"a 16-bit value shows nothing", 3, 2, 7, 0, "", 7, "", "OWNER", "Owner", 0x202},
        {"a string", 3, 1, 0, 0, "door", 5, "door", "OWNER", "Owner", 0x801},
        {"a set nobody defines", 9, 1, 0, 0, "x", 8, "x", "", "", 0x802},
    };
    // Two sets of id 3 define tag 1: the last one names it.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The German locale writes a decimal comma. The expected texts "2.5" and "1.25e-07" keep the
    // point, so turning a value into text must not follow the locale of the process.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Again();
        const Bytes bytes = Design2D().Make([&](CIsffOutStream& out) {
            v7records::WriteTagSet(out, 3, "FIRST", {{"FIRST", 1, "First", 1, "", 0}, {"COUNT", 2, "Count", 3, "", 0}});
            v7records::WriteTagSet(out, 3, "DOOR", {{"OWNER", 1, "Owner", 1, "", 0}});
            CIsffLine anchor;
            anchor.SetStartPoint(CVertex(4, 5));
            anchor.SetEndPoint(CVertex(6, 5));
            // The tag's origin below refers to this id, so the two numbers must agree.
            WithId(anchor, 40);
            anchor.Write(out);
            TagRecord tag;
            tag.setId = c.setId;
            // In the sets written above, tag 2 is the integer COUNT and tag 1 the string OWNER.
            tag.tagId = c.type == 3 ? 2 : 1;
            tag.type = c.type;
            tag.integer = c.integer;
            tag.real = c.real;
            tag.text = c.string;
            tag.justification = c.justification;
            tag.offset = DPoint3(0.5, 0.25, 0);
            tag.length = 0.2;
            tag.height = 0.3;
            tag.font = 3;
            tag.level = 4;
            tag.origin = CAssocPoint::Vertex(40, 1); // the anchor's second vertex
            v7records::WriteTag(out, tag);
        });
        const auto objects = ReadAll(bytes);
        // The two tag sets only supply definitions and yield no objects of their own.
        ASSERT_EQ(objects.size(), 2u); // the anchor and the tag
        const auto& attribute = As<CAttdef3D>(objects[1]);
        EXPECT_EQ(attribute.GetText(), c.text);
        EXPECT_EQ(attribute.GetTagName(), c.tag);
        EXPECT_EQ(attribute.GetPrompt(), c.prompt);
        EXPECT_EQ(attribute.GetJustification(), c.flags);
        EXPECT_EQ(attribute.GetStyleFlags(), 0);
        EXPECT_EQ(attribute.GetFontName(), opened_->importer.GetFontName(3));
        // The width follows the text shown, not the stored value: "1.25e-07" has 8 characters and
        // gives 1.6, while the empty text of the 16-bit value gives 0.
        EXPECT_NEAR(attribute.GetWidth(), std::strlen(c.text) * 0.2, 1e-5);
        EXPECT_NEAR(attribute.GetCapHeight(), 0.3, 1e-5);
        // The anchor's second vertex (6, 5) plus the offset (0.5, 0.25).
        ExpectNear(Placed(attribute, CVertex()), CVertex(6.5, 5.25, 0));
        EXPECT_EQ(attribute.GetLayerName(), "Level 4");
    }
    // The numeric locale belongs to the whole process, so it is set back for the tests that
    // follow.
    std::setlocale(LC_NUMERIC, "C");
}

// A tag whose origin names no point of the file is placed by its range, the box of its text: a
// centred text turned by 30 degrees at the range's centre, a text justified right at the bottom and
// turned by 90 degrees at the range's upper right corner.
TEST_F(V7TextTest, ATagWhoseOriginNamesNoPointLiesInItsRange) {
    const double turn = kPi / 6;
    // The box around a turned rectangle. "door" is 4 * 0.5 = 2 long and 0.6 high; at 30 degrees
    // the box is 2 * 0.866 + 0.6 * 0.5 = 2.032 wide and 2 * 0.5 + 0.6 * 0.866 = 1.520 high, so the
    // halves are about 1.016 and 0.760.
    const double halfX = (2 * std::cos(turn) + 0.6 * std::sin(turn)) / 2;
    const double halfY = (2 * std::sin(turn) + 0.6 * std::cos(turn)) / 2;
    // In the second case the quarter turn makes the text's right end point up and its bottom face
    // right, so its bottom right corner falls on the upper right corner of the range, (3.6, 3.6).
    const struct {
        int justification;
        double rotation;
        DPoint3 low, high;
        CVertex at;
    } cases[] = {{7, turn, {50 - halfX, 60 - halfY, 0}, {50 + halfX, 60 + halfY, 0}, {50, 60, 0}},
                 {14, kPi / 2, {3, 3, 0}, {3.6, 3.6, 0}, {3.6, 3.6, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.justification);
        Again();
        const Bytes bytes = Design2D().Make([&](CIsffOutStream& out) {
            v7records::WriteTagSet(out, 3, "DOOR", {{"OWNER", 1, "Owner", 1, "", 0}});
            v7records::TagRecord tag;
            // No element in this design has id 999, so the origin cannot be resolved and the range
            // has to serve.
            tag.origin = CAssocPoint::Origin(999);
            tag.setId = 3;
            tag.text = "door";
            tag.height = 0.6;
            tag.length = 0.5;
            // The expected points leave this offset out: a placement that added it to the range
            // would miss by (2, 1).
            tag.offset = DPoint3(2, 1, 0);
            tag.justification = c.justification;
            tag.rotation = c.rotation;
            tag.low = c.low;
            tag.high = c.high;
            v7records::WriteTag(out, tag);
        });
        const auto objects = ReadAll(bytes);
        ASSERT_EQ(objects.size(), 1u);
        ExpectNear(Placed(As<CAttdef3D>(objects[0]), CVertex()), c.at, 1e-4);
    }
}

TEST_F(V7TextTest, AHiddenTagMakesNothingAndTheNextElementFollows) {
    long at = 0;
    Bytes bytes = Design2D().Make([&](CIsffOutStream& out) {
        v7records::WriteTagSet(out, 3, "DOOR", {{"OWNER", 1, "Owner", 1, "", 0}});
        // The position just before the tag is written; it later serves as the index of the tag's
        // first byte in the finished design.
        at = out.GetPosition();
        v7records::TagRecord tag;
        tag.setId = 3;
        tag.text = "hidden";
        v7records::WriteTag(out, tag);
        WriteLine(out, CVertex(0, 0), CVertex(1, 0));
    });
    // The tag's flag byte follows its display header (36 bytes), target (4) and a word (2).
    bytes[static_cast<size_t>(at) + 42] |= 4;
    // Type 37 is the tag. Checking it before conversion shows that the patched bit is the one the
    // element reads as hidden, so the missing object below has the right cause.
    const auto objects = ReadAll(bytes, [](CIsffNodeList& elements) {
        EXPECT_FALSE(static_cast<CIsffTag&>(*FindType(elements, 37)).IsVisible());
    });
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NE(dynamic_cast<CPolyLine3D*>(objects[0].get()), nullptr);
}

// ---- multilines ---------------------------------------------------------------------------------

CIsffMultiLine MultiLine(const std::vector<CVertex>& points, double uor) {
    // Takes the design's Uor factor, so that points given in design coordinates come back with the
    // same numbers, such as (5, 5) as (5, 5).
    CIsffMultiLine multiline;
    multiline.SetUorFactor(uor);
    multiline.SetPointCount(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        multiline.SetPoint(static_cast<int>(i), points[i], 0, 0, 0);
    return multiline;
}

TEST_F(V7TextTest, MultilinesTakeTheirLinesCapsJointsAndFill) {
    // Set before the design is read. It doubles every width expected below, which is why the width
    // lambda multiplies by 2.
    SetIni("WidthScale", "2");
    const double uor = Design2D().Uor();
    const Bytes bytes = Design2D().Make([&](CIsffOutStream& out) {
        // No line definitions: the work line with its caps and joints.
        CIsffMultiLine bare = MultiLine({CVertex(0, 0), CVertex(5, 0), CVertex(5, 5)}, uor);
        // Level 2, colour 6, style 1 and weight 4: the values that caps, joints and lines fall
        // back on where they set none of their own.
        Look(bare, 2, 6, 1, 4);
        bare.SetOriginCapLine(TRUE);
        bare.SetOriginCapInArc(TRUE);
        // TRUE switches on the cap's own colour. This cap sets no style or weight, so it must take
        // style 1 and weight 4 from the element; the end cap below sets only its weight and keeps
        // colour 6.
        bare.SetOriginCapColor(TRUE, 9);
        bare.SetOriginCapAngle(kPi / 3);
        bare.SetEndCapOutArc(TRUE);
        bare.SetEndCapWeight(TRUE, 5);
        bare.SetJointLine(TRUE);
        bare.SetJointStyle(TRUE, 3);
        bare.Write(out);

        CIsffLine anchor;
        anchor.SetStartPoint(CVertex(7, 8));
        anchor.SetEndPoint(CVertex(9, 8));
        WithId(anchor, 12);
        anchor.Write(out);
        // Two lines, the first with its own colour, style and weight; filled and closed; its last
        // point associated with the anchor's end.
        CIsffMultiLine lined = MultiLine({CVertex(0, 0), CVertex(1, 0), CVertex()}, uor);
        Look(lined, 2, 6, 1, 4);
        lined.SetLineCount(2);
        lined.SetLineOffset(0, 0.5);
        lined.SetLineColor(0, TRUE, 3);
        lined.SetLineStyle(0, TRUE, 2);
        lined.SetLineWeight(0, TRUE, 7);
        // The second line gets an offset and nothing else, so its colour, style and weight must
        // come from the element.
        lined.SetLineOffset(1, -0.5);
        lined.SetFilled(TRUE);
        lined.SetFillColor(8);
        lined.SetClosed(TRUE);
        // The association record takes the place of the third point's coordinates, spread over x,
        // y and z, and the flag set below marks it as such. The point has no position of its own:
        // it must come out at the second vertex of element 12, (9, 8).
        const CAssocPoint record = CAssocPoint::Vertex(12, 1);
        lined.m_points[2].m_x = record.GetValue(0);
        lined.m_points[2].m_y = record.GetValue(1);
        lined.m_points[2].m_z = record.GetValue(2);
        lined.m_points[2].m_flags = 1;
        lined.Write(out);
    });
    const auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 3u);
    CDgnImport& importer = opened_->importer;
    const double scale = 2;
    auto width = [&](int weight) { return GetDgnImportSettings().lineWidths.GetWidth(weight) * scale; };

    auto& bare = As<CMultiLine3D>(objects[0]);
    EXPECT_EQ(bare.GetLineCount(), 0);
    ASSERT_EQ(bare.GetVertexCount(), 3);
    ExpectNear(static_cast<const CPolyLine3D&>(bare).GetVertex(2), CVertex(5, 5, 0));
    const WORD flags = bare.GetFlags();
    // Compared as a whole: the cap colour and weight and the joint style chosen above must not add
    // flags of their own.
    EXPECT_EQ(flags, CMultiLine3D::FLAG_START_CAP_LINE | CMultiLine3D::FLAG_START_CAP_INNER_ARC |
                         CMultiLine3D::FLAG_END_CAP_OUTER_ARC | CMultiLine3D::FLAG_JOINTS);
    EXPECT_EQ(bare.GetStartCapColor(), importer.GetRgbColor(9));
    EXPECT_EQ(bare.GetStartCapStyle(), GetDgnLineStyleName(1));
    EXPECT_EQ(bare.GetStartCapWidth(), width(4));
    EXPECT_NEAR(bare.GetStartCapAngle(), kPi / 3, 1e-12);
    // The line weight shows up in the width. The weight field must read -2 for both caps, whether
    // the cap has its own weight or takes the element's.
    EXPECT_EQ(bare.GetStartCapWeight(), -2);
    EXPECT_EQ(bare.GetEndCapColor(), importer.GetRgbColor(6));
    EXPECT_EQ(bare.GetEndCapWidth(), width(5));
    EXPECT_EQ(bare.GetEndCapWeight(), -2);
    EXPECT_EQ(bare.GetJointStyle(), GetDgnLineStyleName(3));
    EXPECT_EQ(bare.GetJointColor(), importer.GetRgbColor(6));
    // Without a fill the brush is the empty one, and its colour is that of index 0, not the
    // element's colour 6.
    EXPECT_EQ(bare.GetBrushedProperties().GetBrush().GetName(), GetNoBrushName());
    EXPECT_EQ(bare.GetBrushedProperties().GetBrush().GetColor(), importer.GetRgbColor(0));
    EXPECT_FALSE(bare.IsClosed());
    EXPECT_EQ(bare.GetMode(), 0);
    EXPECT_EQ(bare.GetBrushedProperties().GetLayerName(), "Level 2");

    // Index 2, since the anchor line between the two multilines is an object too.
    auto& lined = As<CMultiLine3D>(objects[2]);
    ASSERT_EQ(lined.GetLineCount(), 2);
    EXPECT_EQ(lined.GetLineOffset(0), 0.5);
    EXPECT_EQ(lined.GetLineColor(0), importer.GetRgbColor(3));
    EXPECT_EQ(lined.GetLineStyleName(0), GetDgnLineStyleName(2));
    EXPECT_EQ(lined.GetLineWidth(0), width(7));
    EXPECT_EQ(lined.GetLineOffset(1), -0.5);
    EXPECT_EQ(lined.GetLineColor(1), importer.GetRgbColor(6));
    EXPECT_EQ(lined.GetLineStyleName(1), GetDgnLineStyleName(1));
    EXPECT_EQ(lined.GetLineWidth(1), width(4));
    EXPECT_EQ(lined.GetBrushedProperties().GetBrush().GetName(), GetSolidBrushName());
    EXPECT_EQ(lined.GetBrushedProperties().GetBrush().GetColor(), importer.GetRgbColor(8));
    EXPECT_TRUE(lined.IsClosed());
    ASSERT_EQ(lined.GetVertexCount(), 3); // closed without a closing vertex
    ExpectNear(static_cast<const CPolyLine3D&>(lined).GetVertex(2), CVertex(9, 8, 0));
}

// ---- raster images ------------------------------------------------------------------------------

// Bit 9 of the raster flags.
constexpr unsigned short kTransparent = 0x200;

// Writes a raster header and then one data element per entry of rows. Width and height are
// declared apart from the rows, so a test can write too few rows or rows of the wrong length.
// Without rowNumbers the rows are numbered from 0 in order; otherwise it needs one number per row.
void WriteRaster(CIsffOutStream& out, int format, int width, int height, const std::vector<std::vector<BYTE>>& rows,
                 bool transparent = false, int background = 0, int foreground = 1,
                 const std::vector<int>& rowNumbers = {}) {
    CIsffRasterHeader header;
    header.GetFlags().SetFormat(format);
    if (transparent) header.GetFlags().m_word |= kTransparent;
    header.SetWidth(width);
    header.SetHeight(height);
    header.SetBackgroundColor(background);
    header.m_foregroundColor = static_cast<unsigned char>(foreground);
    // The upper left corner of the image. With pixels of 0.5, an image of 10 by 3 pixels covers 5
    // by 1.5 units, from (1, 3.5) to (6, 5).
    header.SetOrigin(CVertex(1, 5, 0));
    header.SetPixelSize(0.5);
    header.Write(out);
    for (size_t r = 0; r < rows.size(); ++r) {
        CIsffRasterData row;
        // The rows carry the same format and transparency flags as their header.
        row.GetFlags() = header.GetFlags();
        row.SetRow(rowNumbers.empty() ? static_cast<int>(r) : rowNumbers[r]);
        row.SetPixelCount(static_cast<int>(rows[r].size()));
        for (size_t i = 0; i < rows[r].size(); ++i)
            row.GetData()[static_cast<INT_PTR>(i)] = rows[r][i];
        row.Write(out);
    }
}

// The palette follows the info header directly, 4 bytes an entry: entry 1 starts at byte 40 + 4 =
// 44. The bytes lie in the order blue, green, red, hence the reversed indexes. The index is not
// checked, so i must lie within the bitmap's palette.
COLORREF PaletteEntry(const CBitmap3D& bitmap, int i) {
    const BYTE* entry = reinterpret_cast<const BYTE*>(bitmap.GetBitmapInfo()) + sizeof(BITMAPINFOHEADER) + 4 * i;
    return RGB(entry[2], entry[1], entry[0]);
}

TEST_F(V7TextTest, BitonalRastersTakeTheirRowsBottomUpAndTheFilesBackground) {
    Design design = Design2D();
    design.colourTable = true;
    design.background = RGB(10, 20, 30);
    // Colour 4 is the raster's background and 7 its foreground. Both differ from the file's
    // background, so the palette shows which source was used.
    design.colours = {{4, RGB(200, 0, 0)}, {7, RGB(0, 0, 250)}};
    const Bytes bytes = design.Make([](CIsffOutStream& out) {
        // 10 pixels a row take 2 bytes: a longer row gives no more, a shorter one is padded.
        WriteRaster(out, 1, 10, 3, {{0xFF, 0xC0}, {0x01, 0x02, 0xEE, 0xEE}, {0x80}}, true, 4, 7);
        WriteRaster(out, 1, 10, 1, {{0x55, 0x40}}, false, 4, 7);
    });
    const auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 2u);
    auto& bitmap = As<CBitmap3D>(objects[0]);
    ASSERT_NE(bitmap.GetBitmapInfo(), nullptr);
    EXPECT_EQ(bitmap.GetPixelWidth(), 10);
    EXPECT_EQ(bitmap.GetPixelHeight(), 3);
    EXPECT_EQ(bitmap.GetBitCount(), 1);
    // The transparent raster puts the file's background in entry 0 instead of colour 4; entry 1 is
    // the foreground, colour 7.
    EXPECT_EQ(PaletteEntry(bitmap, 0), RGB(10, 20, 30));
    EXPECT_EQ(PaletteEntry(bitmap, 1), RGB(0, 0, 250));
    ExpectNear(bitmap.GetCorner1(), CVertex(1, 3.5, 0));
    ExpectNear(bitmap.GetCorner2(), CVertex(6, 5, 0));
    // Bitmap rows are padded to 4 bytes, so 2 bytes of pixels are followed by 2 zeros. The 0xEE
    // bytes lie beyond the 10 pixels and must not reach the padding. Row pointer 0 is the bottom
    // row, so the first row of the file is found at 2.
    const BYTE top[] = {0xFF, 0xC0, 0, 0}, middle[] = {0x01, 0x02, 0, 0}, bottom[] = {0x80, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bitmap.GetRowPointer(2), top, 4), 0);
    EXPECT_EQ(std::memcmp(bitmap.GetRowPointer(1), middle, 4), 0);
    EXPECT_EQ(std::memcmp(bitmap.GetRowPointer(0), bottom, 4), 0);
    // Not transparent: the background index's colour.
    EXPECT_EQ(PaletteEntry(As<CBitmap3D>(objects[1]), 0), RGB(200, 0, 0));
}

TEST_F(V7TextTest, ByteRastersReadAPaletteIndexPlusOne) {
    Design design = Design2D();
    design.colourTable = true;
    design.background = RGB(10, 20, 30);
    // Colour 5 is black on purpose: the transparent raster below names it as its background.
    design.colours = {{0, RGB(1, 2, 3)}, {5, RGB(0, 0, 0)}};
    const Bytes bytes = design.Make([](CIsffOutStream& out) {
        WriteRaster(out, 2, 3, 1, {{0, 1, 6}});
        WriteRaster(out, 2, 3, 1, {{0, 1, 6}}, true, 5);
    });
    const auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 2u);
    auto& plain = As<CBitmap3D>(objects[0]);
    EXPECT_EQ(plain.GetBitCount(), 8);
    EXPECT_EQ(PaletteEntry(plain, 0), RGB(0, 0, 0));
    // Pixel value v stands for colour v - 1: entry 1 is colour 0 and entry 6 is colour 5. Entry 7
    // is colour 6, which the list above leaves out and which is expected as (6, 6, 6).
    EXPECT_EQ(PaletteEntry(plain, 1), RGB(1, 2, 3));
    EXPECT_EQ(PaletteEntry(plain, 6), RGB(0, 0, 0));
    EXPECT_EQ(PaletteEntry(plain, 7), RGB(6, 6, 6));
    const BYTE row[] = {0, 1, 6};
    // The pixel bytes are kept as they are, since the shift by one lies in the palette. Only 3
    // bytes are compared; the fourth is padding.
    EXPECT_EQ(std::memcmp(plain.GetRowPointer(0), row, 3), 0);
    // Transparent over a black background index: black entries, entry 0 too, take the file's
    // background.
    auto& transparent = As<CBitmap3D>(objects[1]);
    EXPECT_EQ(PaletteEntry(transparent, 0), RGB(10, 20, 30));
    EXPECT_EQ(PaletteEntry(transparent, 6), RGB(10, 20, 30));
    // An entry that is not black keeps its colour even in a transparent raster.
    EXPECT_EQ(PaletteEntry(transparent, 1), RGB(1, 2, 3));
}

TEST_F(V7TextTest, RastersThatCannotBeTakenGiveNothing) {
    struct Case {
        const char* name;
        std::function<void(CIsffOutStream&)> write;
    };
    // The large case declares 65535 rows of 8192 bytes each, about 512 MiB, but brings a single
    // row. The missing rows have to be noticed before memory of that size is asked for.
    const Case cases[] = {
        {"fewer rows than the height", [](CIsffOutStream& out) { WriteRaster(out, 2, 2, 3, {{1, 2}, {3, 4}}); }},
        {"a row number at the height", [](CIsffOutStream& out) { WriteRaster(out, 2, 2, 2, {{1, 2}, {3, 4}}, false, 0, 1, {0, 2}); }},
        // Found by the fuzz target: the image was made before its rows were missed.
        {"a large image without its rows", [](CIsffOutStream& out) { WriteRaster(out, 1, 65535, 65535, {{0xFF}}); }},
        {"height 0", [](CIsffOutStream& out) { WriteRaster(out, 2, 2, 0, {}); }},
        {"format 9", [](CIsffOutStream& out) { WriteRaster(out, 9, 2, 1, {{1, 2}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Again();
        const Bytes bytes = Design2D().Make([&](CIsffOutStream& out) {
            c.write(out);
            // An ordinary element after the bad raster shows that giving up on the image leaves
            // the reader at a place from which it can go on, with no data row taken for an object.
            WriteLine(out, CVertex(0, 0), CVertex(1, 0));
        });
        const auto objects = ReadAll(bytes);
        // No bitmap; the line after the raster is read on its own.
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_NE(dynamic_cast<CPolyLine3D*>(objects[0].get()), nullptr);
    }
}

} // namespace v7reader_texts_test
