// DGNREAD through the bridge and the host's DWG translator on a built design holding texts in the
// design's fonts and in one the import substitutes, a tolerance frame and tags on a cell and on a
// line: host texts with their fonts, heights and angles, and the cell's tags as attributes of its
// insert. Then V7 files: the samples' texts as GDAL shows them, and tags of a V7 file.
#include "bridge/br2colormap.h"
#include "commandtest.h"
#include "dgnlib/builder.h"
#include "dwgdb/dwgdb.h"
#include "peer/ogrinfo.h"
#include "dbutil/dbapiadd.h"
#include "dgnhostfixture.h"
#include "v7records.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace dgnread_texts_test {

// A design's text height is that of its capitals; the host's text height is its font's full height.
double CapitalsOf(GraphicStruct* text) {
    char font[64] = "";
    GraphicGetTextFont(text, font, sizeof font);
    return TextGetH(text, nullptr) * GetFontCapHeightRatio(FontGetID(FontGetHandle(nullptr, font, 0, 0)));
}

class DgnReadTextsTest : public DgnHostTest {
protected:
    static std::string Info(GraphicStruct* g) {
        char text[128] = "";
        GraphicGetInfoString(g, text, sizeof text);
        return text;
    }
    static std::string Font(GraphicStruct* g) {
        char font[64] = "";
        GraphicGetTextFont(g, font, sizeof font);
        return font;
    }
    // The attributes of the model's one insert, checked to be COUNT "7" and OWNER "me" in that order
    // (the newer tag first); none when they are not.
    std::vector<GraphicStruct*> CountAndOwner() const {
        const std::vector<GraphicStruct*> inserts = ModelGraphics(GRAPHIC_KIND_INSERT);
        EXPECT_EQ(inserts.size(), 1u);
        std::vector<GraphicStruct*> attributes;
        HostPosition pos = 0;
        for (GraphicStruct* a = inserts.empty() ? nullptr : GraphicFirst(inserts[0], &pos); a;
             a = GraphicNext(inserts[0], &pos))
            if (GraphicTextIsAttribute(a)) attributes.push_back(a);
        const struct {
            const char* tag;
            const char* value;
        } expected[] = {{"COUNT", "7"}, {"OWNER", "me"}};
        if (attributes.size() != std::size(expected)) {
            ADD_FAILURE() << attributes.size() << " attributes";
            return {};
        }
        for (size_t i = 0; i < attributes.size(); ++i) {
            char tag[32] = "";
            GraphicTextGetAttributeTag(attributes[i], tag, sizeof tag);
            EXPECT_STREQ(tag, expected[i].tag);
            EXPECT_EQ(Info(attributes[i]), expected[i].value);
        }
        return attributes;
    }
};

TEST_F(DgnReadTextsTest, TextsKeepTheirFontsAndTagsBecomeAttributesOfTheirInsert) {
    Dgn8::DesignBuilder b;
    b.TableFont(3, "Arial").TableFont(200, "Arial").TableFont(201, "Courier");
    Dgn8::TagDefinitionEntry owner;
    owner.id = 1;
    owner.name = "OWNER";
    owner.prompt = "Owner";
    b.TableTagDefinition(owner);
    Dgn8::TagDefinitionEntry count;
    count.id = 2;
    count.name = "COUNT";
    count.type = Dgn8::kAttributeInt32;
    b.TableTagDefinition(count);
    b.Flat();
    Dgn8::TextValues plain;
    plain.text = "Demo Text";
    plain.font = 200;
    plain.height = 2.5;
    plain.width = 2.5;
    b.Text(plain, {1, 2, 0}, std::numbers::pi / 6);
    Dgn8::TextValues substituted; // the file names "Arial", the import's font map "romans.shx"
    substituted.text = "mapped";
    substituted.font = 3;
    b.Text(substituted, {0, 0, 0});
    Dgn8::TextValues frame;
    frame.text = "[j|0.1|A]";
    frame.font = 101;
    frame.height = 0.5;
    b.Text(frame, {5, 5, 0});
    b.BeginCell("DOOR", {}, {20, 0, 0}).Line({20, 0, 0}, {21, 0, 0}).End().Id(50);
    b.Line({0, 10, 0}, {1, 10, 0}).Id(60);
    Dgn8::TagValues first;
    first.definition = 1;
    first.text = "me";
    first.font = 201;
    first.size1 = first.size2 = 100;
    first.placement1 = {21, 1, 0};
    b.Tag(50, first);
    Dgn8::TagValues second;
    second.definition = 2;
    second.type = Dgn8::kAttributeInt32;
    second.int32 = 7;
    second.font = 201;
    b.Tag(50, second);
    Dgn8::TagValues onLine;
    onLine.definition = 1;
    onLine.text = "line tag";
    onLine.placement1 = {0, 11, 0};
    b.Tag(60, onLine);
    const std::string path = File("texts.dgn");
    b.Register(path, Dgn8::DesignVersion::V8);
    ASSERT_EQ(Read(path), 1);

    const std::vector<GraphicStruct*> texts = ModelGraphics(GRAPHIC_KIND_TEXT);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(Info(texts[0]), "Demo Text");
    EXPECT_EQ(Font(texts[0]), "Arial");
    EXPECT_NEAR(CapitalsOf(texts[0]), 2.5, 1e-9);
    EXPECT_NEAR(TextGetA(texts[0]), std::numbers::pi / 6, 1e-9);
    EXPECT_EQ(Info(texts[1]), "mapped");
    EXPECT_EQ(Font(texts[1]), "romans.shx");
    // The frame: its text in the tolerance font's codes, at its height.
    EXPECT_NE(Info(texts[2]).find("%%v0.1%%v"), std::string::npos) << Info(texts[2]);
    EXPECT_NEAR(CapitalsOf(texts[2]), 0.5, 1e-9);
    EXPECT_EQ(Info(texts[3]), "line tag");

    const std::vector<GraphicStruct*> attributes = CountAndOwner();
    ASSERT_EQ(attributes.size(), 2u);
    for (GraphicStruct* attribute : attributes)
        EXPECT_EQ(Font(attribute), "Courier");
    // The owner's tag where the design put it, 100 units of size tall in the tag's scale.
    const VertexStruct* at = GraphicVertexAt(attributes[1], 0);
    EXPECT_NEAR(VertexGetX(at), 21, 1e-9);
    EXPECT_NEAR(VertexGetY(at), 1, 1e-9);
    EXPECT_NEAR(CapitalsOf(attributes[1]), 0.6, 1e-9);
}

std::string Sample(const char* name) {
    return std::string(GX_SAMPLES_DIR) + "/dgn/" + name + ".dgn";
}

// The host colour the import gives a design colour shown by GDAL as "#rrggbb": the colour index the
// colour map gives it, as the toolkit's palette has it.
LONG HostColor(const std::string& rgb) {
    const unsigned long value = std::strtoul(rgb.c_str() + 1, nullptr, 16);
    const uint8_t entry[4] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value), 0};
    BR2ColorMap map;
    map.BuildColorMap(1, entry);
    const TkPaletteEntry& e = TkColorPalette()[map.TranslateColor(0)];
    return static_cast<LONG>(RGB(e.red, e.green, e.blue));
}

TEST_F(DgnReadTextsTest, V7SampleTextsReachTheHostAsGdalShowsThem) {
    REQUIRE_OGRINFO();
    REQUIRE_SAMPLE(Sample("smalltest"));
    const struct {
        const char* name;
        bool is3D;
        size_t texts;
    } samples[] = {{"smalltest", false, 1}, {"dgnlib_out", true, 3}, {"gdal_written_2d", false, 1}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        ASSERT_EQ(Read(Sample(sample.name)), 1);
        const std::vector<GraphicStruct*> texts = ModelGraphics(GRAPHIC_KIND_TEXT);
        size_t seen = 0;
        for (const ogrinfo::Feature& f : ogrinfo::Run(Sample(sample.name)).features) {
            if (f.Int("Type") != 17) continue;
            ++seen;
            const std::string string = f.StyleValue("LABEL", "t");
            GraphicStruct* text = nullptr;
            for (GraphicStruct* t : texts)
                if (Info(t) == string) text = t;
            ASSERT_NE(text, nullptr) << string;
            // GDAL keeps the sign of a height stored negative, and prints three digits.
            const double height = std::fabs(std::atof(f.StyleValue("LABEL", "s").c_str()));
            EXPECT_NEAR(CapitalsOf(text), height, 5e-3 * height) << f.style;
            // GDAL gives 3D texts no angle: dgnlib_out's texts name theirs.
            double angle = std::atof(f.StyleValue("LABEL", "a").c_str());
            if (sample.is3D) angle = string.find("30 degrees") != std::string::npos   ? 30
                                     : string.find("90 degrees") != std::string::npos ? 90
                                                                                      : 0;
            EXPECT_NEAR(TextGetA(text) * 180 / std::numbers::pi, angle, 1e-6) << f.style;
            EXPECT_EQ(GraphicGetPenColor(text), HostColor(f.StyleValue("LABEL", "c"))) << f.style;
            // The host's insertion point lies a five-hundredth of a character's advance before the
            // design's origin, along the baseline (where the host's texts from designs start).
            const std::vector<double> at = f.Numbers();
            const VertexStruct* origin = GraphicVertexAt(text, 0);
            const double lead = 0.002 * TextGetW(text, nullptr) / static_cast<double>(string.size());
            EXPECT_NEAR(VertexGetX(origin) + lead * std::cos(TextGetA(text)), at[0], 1e-6);
            EXPECT_NEAR(VertexGetY(origin) + lead * std::sin(TextGetA(text)), at[1], 1e-6);
        }
        EXPECT_EQ(seen, sample.texts);
        EXPECT_EQ(texts.size(), sample.texts);
        // The next file goes into a drawing of its own.
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
    }
}

TEST_F(DgnReadTextsTest, V7TagsBecomeAttributesOfTheirCellsInsert) {
    using namespace v7records;
    // No sample holds tags: a tag set, a cell with the id 500 far from the design's origin and its two
    // tags, whose origins name the cell's origin, and a tag whose origin names no element; each tag's
    // range is the box of its text. The tags are written byte by byte as the format lays them out.
    const DPoint3 cell(1.5e6, 2e6, 0);
    const Bytes bytes = DesignFile(0, 1000, DPoint3(), [&](CIsffOutStream& out) {
        WriteTagSet(out, 3, "DOOR", {{"OWNER", 1, "Owner", 1, "nobody", 0}, {"COUNT", 2, "Count", 3, "", 0}});
        TagRecord owner;
        owner.origin = CAssocPoint::Origin(500);
        owner.setId = 3;
        owner.tagId = 1;
        owner.text = "me";
        owner.offset = DPoint3(0.5, 0, 0);
        owner.height = owner.length = 0.6;
        owner.low = DPoint3(cell.x + 0.5, cell.y, 0);
        owner.high = DPoint3(cell.x + 0.5 + 1.2, cell.y + 0.6, 0);
        WriteTag(out, owner); // before its cell
        WriteCell(out, "DOOR", 2, 500, cell);
        TagRecord count = owner;
        count.tagId = 2;
        count.type = 3;
        count.integer = 7;
        count.high.x = cell.x + 0.5 + 0.6;
        WriteTag(out, count);
        // Left at the bottom of its range, a text of its own.
        TagRecord loose = owner;
        loose.origin = CAssocPoint::Origin(999);
        loose.text = "loose";
        loose.justification = 2;
        loose.low = DPoint3(cell.x + 10, cell.y + 20, 0);
        loose.high = DPoint3(cell.x + 10 + 3, cell.y + 20 + 0.6, 0);
        WriteTag(out, loose);
    });
    const std::string path = File("tags.dgn");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(Read(path), 1);

    const std::vector<GraphicStruct*> attributes = CountAndOwner();
    ASSERT_EQ(attributes.size(), 2u);
    for (GraphicStruct* attribute : attributes) {
        EXPECT_NEAR(CapitalsOf(attribute), 0.6, 1e-6);
        // At the cell's origin plus the offset, where the tag's range begins.
        const VertexStruct* at = GraphicVertexAt(attribute, 0);
        EXPECT_NEAR(VertexGetX(at), cell.x + 0.5, 1e-6);
        EXPECT_NEAR(VertexGetY(at), cell.y, 1e-6);
    }
    const std::vector<GraphicStruct*> texts = ModelGraphics(GRAPHIC_KIND_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Info(texts[0]), "loose");
    const VertexStruct* at = GraphicVertexAt(texts[0], 0);
    EXPECT_NEAR(VertexGetX(at), cell.x + 10, 0.6);
    EXPECT_NEAR(VertexGetY(at), cell.y + 20, 0.6);
}

} // namespace dgnread_texts_test
