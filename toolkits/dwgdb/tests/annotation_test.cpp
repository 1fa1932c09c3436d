// Annotation records: justified-text placement by the font metric, ATTDEF, ATTRIB and TOLERANCE
// bodies, dimension styles by their variables, arrowhead blocks and string items given with their
// length; each through a DXF save and load, and as ezdxf reads them.
#include "dxftestdb.h"
#include "dxftesthooks.h"

#include "commandtest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace annotation_test {

using dxftest::Db;

class Annotation : public ::testing::Test {
protected:
    void SetUp() override {
        dxftest::StartToolkit(true);
        db.reset(TkNewDatabase(nullptr, nullptr, 0, 7));
        ASSERT_TRUE(db);
    }
    TkEntityList* ModelSpace() {
        TkHandle h{};
        TkSpaceBlockHandle(db.get(), &h, 1);
        TkBlockRecord r{};
        TkGetBlockRecord(db.get(), h, &r);
        return r.entities;
    }
    Db Reloaded() {
        EXPECT_FALSE(dxftest::SaveBytes(db.get()).empty()) << TkLastError();
        Db loaded(TkLoadFile("mem:saved.dxf", 1, 0));
        EXPECT_TRUE(loaded) << TkLastError();
        return loaded;
    }
    // Builds the annotation drawing: a block with an ATTDEF, its INSERT with an ATTRIB and SEQEND,
    // a TOLERANCE, a DIMSTYLE with arrowheads, and a LINE with string items given with lengths.
    void Build() {
        TkDatabase* d = db.get();
        TkBlockRecord block{};
        TkBlockRecordDefaults(&block);
        std::strcpy(block.name, "TAGGED");
        ASSERT_TRUE(TkAddBlockRecord(d, &block));
        TkBlockRecord added{};
        TkGetBlockRecord(d, block.handle, &added);
        TkEntityHeader h{};
        TkEntityBody b;
        h.kind = TK_BLOCK;
        TkEntityDefaults(d, &h, &b);
        std::strcpy(b.block.name, "TAGGED");
        ASSERT_TRUE(TkAddEntity(d, added.entities, &h, &b));
        h = TkEntityHeader{};
        h.kind = TK_ATTDEF;
        TkEntityDefaults(d, &h, &b);
        std::strcpy(b.attribute.tag, "OWNER");
        std::strcpy(b.attribute.prompt, "Who?");
        std::strcpy(b.attribute.value, "nobody");
        b.attribute.height = 0.5;
        b.attribute.vertical = 2;
        ASSERT_TRUE(TkAddEntity(d, added.entities, &h, &b)) << TkLastError();
        h = TkEntityHeader{};
        h.kind = TK_ENDBLK;
        TkEntityDefaults(d, &h, &b);
        ASSERT_TRUE(TkAddEntity(d, added.entities, &h, &b));

        h = TkEntityHeader{};
        h.kind = TK_INSERT;
        TkEntityDefaults(d, &h, &b);
        b.insert.block = block.handle;
        b.insert.attributesFollow = 1;
        ASSERT_TRUE(TkAddEntity(d, ModelSpace(), &h, &b));
        h = TkEntityHeader{};
        h.kind = TK_ATTRIB;
        TkEntityDefaults(d, &h, &b);
        std::strcpy(b.attribute.tag, "OWNER");
        std::strcpy(b.attribute.value, "me");
        b.attribute.insertion[0] = 1;
        b.attribute.alignment[0] = 2;
        b.attribute.rotation = std::numbers::pi / 2;
        b.attribute.horizontal = 4;
        b.attribute.vertical = 2;
        b.attribute.height = 0.25;
        ASSERT_TRUE(TkAddEntity(d, ModelSpace(), &h, &b));
        h = TkEntityHeader{};
        h.kind = TK_SEQEND;
        TkEntityDefaults(d, &h, &b);
        ASSERT_TRUE(TkAddEntity(d, ModelSpace(), &h, &b));

        TkDimStyleVars vars;
        ASSERT_TRUE(TkDimStyleDefaults(d, &vars));
        vars.textHeight = 0.35;
        vars.gap = -0.09;
        vars.decimalSeparator = ',';
        vars.toleranceFactor = 0.5;
        ASSERT_TRUE(TkArrowheadBlock(d, "_DOT", &vars.block1));
        ASSERT_TRUE(TkArrowheadBlock(d, "_OPEN30", &vars.block2));
        vars.leaderBlock = vars.block2;
        vars.separateArrows = 1;
        std::strcpy(vars.post, "<> mm");
        TkHandle style{};
        ASSERT_TRUE(TkAddDimStyle(d, "MSSTYLE", &vars, &style)) << TkLastError();

        h = TkEntityHeader{};
        h.kind = TK_TOLERANCE;
        TkEntityDefaults(d, &h, &b);
        b.tolerance.dimStyle = style;
        std::strcpy(b.tolerance.text, "{\\Fgdt;j}%%v0.1");
        b.tolerance.insertion[0] = 3;
        b.tolerance.insertion[1] = 4;
        b.tolerance.direction[0] = 0;
        b.tolerance.direction[1] = 1;
        b.tolerance.height = 0.35;
        ASSERT_TRUE(TkAddEntity(d, ModelSpace(), &h, &b)) << TkLastError();

        h = TkEntityHeader{};
        h.kind = TK_LINE;
        TkEntityDefaults(d, &h, &b);
        h.xdata = TkNewDataBuffer(256);
        TkDataWriter* w = TkOpenDataBuffer(h.xdata);
        TkHandle acad{};
        ASSERT_TRUE(TkFindAppId(d, "acad", &acad));
        static const char kDstyle[] = "DSTYLE";
        EXPECT_TRUE(TkWriteDataItem(w, 1001, acad));
        EXPECT_TRUE(TkWriteDataItem(w, 1000, kDstyle, sizeof kDstyle));
        EXPECT_TRUE(TkWriteDataItem(w, 1002, "{", 1));
        EXPECT_TRUE(TkWriteDataItem(w, 1070, int32_t{279}));
        EXPECT_TRUE(TkWriteDataItem(w, 1000, "ab", 2));
        EXPECT_FALSE(TkWriteDataItem(w, 1000, "a\0b", 3));
        EXPECT_EQ(TkLastError(), TK_ERR_BAD_ARGUMENT);
        EXPECT_FALSE(TkWriteDataItem(w, 1002, "x", 1));
        EXPECT_TRUE(TkWriteDataItem(w, 1002, "}"));
        TkCloseDataBuffer(w);
        TkClearError();
        ASSERT_TRUE(TkAddEntity(d, ModelSpace(), &h, &b));
    }

    Db db;
};

TEST_F(Annotation, JustifiedTextPlacementByTheFontMetric) {
    struct Case {
        const char* font;
        int horizontal, vertical;
        double rotation;
        double x, y;
    };
    // "abcd" 2 high, width factor 0.5: txt is 4 x 0.8 x 2 x 0.5 = 3.2 wide with a descent of 0.4;
    // an unknown font 4 x 0.6 = 2.4 wide.
    const double q = std::numbers::pi / 2;
    const Case cases[] = {
        {"txt", 0, 0, 0, 7, 7},
        {"TXT.SHX", 2, 0, 0, 10 - 3.2, 10},
        {"txt", 1, 0, 0, 10 - 1.6, 10},
        {"txt", 0, 1, 0, 10, 10 - 0.4},
        {"txt", 0, 2, 0, 10, 9},
        {"txt", 0, 3, 0, 10, 8},
        {"txt", 4, 3, 0, 10 - 1.6, 9},
        {"txt", 2, 3, q, 10 + 2, 10 - 3.2},
        {"fonts/Arial.ttf", 2, 0, 0, 10 - 2.2, 10},
        {"unknown", 2, 0, 0, 10 - 2.4, 10},
        {"gdt", 0, 1, 0, 10, 10},
        {"txt", 3, 0, 0, 10, 10},
    };
    const double alignment[3] = {10, 10, 1};
    for (const Case& c : cases) {
        double insertion[3] = {7, 7, 7};
        ASSERT_TRUE(TkPlaceJustifiedText("abcd", c.font, 2, 0.5, c.rotation, c.horizontal, c.vertical,
                                         alignment, insertion));
        EXPECT_NEAR(insertion[0], c.x, 1e-12) << c.font << " " << c.horizontal << c.vertical;
        EXPECT_NEAR(insertion[1], c.y, 1e-12) << c.font << " " << c.horizontal << c.vertical;
        EXPECT_EQ(insertion[2], c.horizontal || c.vertical ? 1 : 7);
    }
    EXPECT_FALSE(TkPlaceJustifiedText(nullptr, "txt", 1, 1, 0, 2, 0, alignment, nullptr));
    EXPECT_EQ(TkLastError(), TK_ERR_BAD_ARGUMENT);
}

TEST_F(Annotation, RecordsKeepTheirFieldsThroughSaveAndLoad) {
    Build();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(TkCheck(db.get()), 0u);
    const std::string bytes = dxftest::SaveBytes(db.get());
    // ATTRIB's vertical alignment is 74, its angle written in degrees.
    EXPECT_NE(bytes.find("AcDbAttribute\n  2\nOWNER\n 70\n0\n 74\n2\n"), std::string::npos);
    EXPECT_NE(bytes.find(" 50\n90\n"), std::string::npos);
    EXPECT_NE(bytes.find("AcDbFcf\n  3\nMSSTYLE\n"), std::string::npos);
    EXPECT_NE(bytes.find("1000\nDSTYLE\n"), std::string::npos);

    Db loaded = Reloaded();
    ASSERT_TRUE(loaded);
    TkHandle style{};
    ASSERT_TRUE(TkFindTableRecord(loaded.get(), TK_TABLE_DIMSTYLE, "msstyle", &style));
    TkDimStyleVars vars;
    ASSERT_TRUE(TkGetDimStyle(loaded.get(), style, &vars));
    EXPECT_EQ(vars.textHeight, 0.35);
    EXPECT_EQ(vars.gap, -0.09);
    EXPECT_EQ(vars.decimalSeparator, ',');
    EXPECT_EQ(vars.toleranceFactor, 0.5);
    EXPECT_EQ(vars.separateArrows, 1);
    EXPECT_STREQ(vars.post, "<> mm");
    EXPECT_TRUE(TkIsNullHandle(vars.block));
    TkBlockRecord arrow{};
    ASSERT_TRUE(TkGetBlockRecord(loaded.get(), vars.block1, &arrow));
    EXPECT_STREQ(arrow.name, "_DOT");
    ASSERT_TRUE(TkGetBlockRecord(loaded.get(), vars.leaderBlock, &arrow));
    EXPECT_STREQ(arrow.name, "_OPEN30");
    EXPECT_EQ(vars.fit, 3);
    EXPECT_EQ(vars.lineWeight, -2);

    TkHandle model{};
    TkSpaceBlockHandle(loaded.get(), &model, 1);
    TkBlockRecord record{};
    TkGetBlockRecord(loaded.get(), model, &record);
    TkRewindEntities(loaded.get(), record.entities);
    TkEntityHeader h{};
    TkEntityBody b;
    std::vector<int> kinds;
    while (TkNextEntity(loaded.get(), record.entities, &h, &b)) {
        kinds.push_back(h.kind);
        if (h.kind == TK_ATTRIB) {
            EXPECT_STREQ(b.attribute.tag, "OWNER");
            EXPECT_STREQ(b.attribute.value, "me");
            EXPECT_EQ(b.attribute.vertical, 2);
            EXPECT_EQ(b.attribute.horizontal, 4);
            EXPECT_NEAR(b.attribute.rotation, std::numbers::pi / 2, 1e-12);
        } else if (h.kind == TK_TOLERANCE) {
            EXPECT_STREQ(b.tolerance.text, "{\\Fgdt;j}%%v0.1");
            EXPECT_EQ(b.tolerance.direction[1], 1);
            EXPECT_EQ(b.tolerance.insertion[0], 3);
        }
    }
    EXPECT_EQ(kinds, (std::vector<int>{TK_INSERT, TK_ATTRIB, TK_SEQEND, TK_TOLERANCE, TK_LINE}));
}

TEST_F(Annotation, ArrowheadBlocksAreMadeOnce) {
    TkHandle first{}, again{}, none{};
    ASSERT_TRUE(TkArrowheadBlock(db.get(), "_OPEN30", &first));
    ASSERT_TRUE(TkArrowheadBlock(db.get(), "_open30", &again));
    EXPECT_EQ(TkHandleValue(first), TkHandleValue(again));
    EXPECT_EQ(TkCountBlockEntities(db.get(), first), 4); // BLOCK, two lines, ENDBLK
    ASSERT_TRUE(TkArrowheadBlock(db.get(), "_NONE", &none));
    EXPECT_EQ(TkCountBlockEntities(db.get(), none), 2);
    EXPECT_FALSE(TkArrowheadBlock(db.get(), "_SPIRAL", &none));
    EXPECT_EQ(TkLastError(), TK_ERR_BAD_ARGUMENT);
    TkDimStyleVars vars;
    TkDimStyleDefaults(db.get(), &vars);
    EXPECT_FALSE(TkAddDimStyle(db.get(), "standard", &vars, nullptr));
    EXPECT_EQ(TkLastError(), TK_ERR_DUPLICATE_NAME);
}

const char* const kEzdxfScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
d = doc.dimstyles.get("MSSTYLE")
print("dimstyle", d.dxf.dimtxt, d.dxf.dimgap, d.dxf.dimdsep, d.dxf.dimtfac, d.dxf.dimpost, d.dxf.dimblk1, d.dxf.dimblk2, d.dxf.dimldrblk, d.dxf.dimsah)
for e in doc.modelspace():
    t = e.dxftype()
    if t == "INSERT":
        print(t, e.dxf.name, [(x.dxf.tag, x.dxf.text, x.dxf.halign, x.dxf.valign, round(x.dxf.rotation, 9)) for x in e.attribs])
    elif t == "TOLERANCE":
        print(t, e.dxf.dimstyle, e.dxf.content, tuple(e.dxf.insert), tuple(e.dxf.extrusion), tuple(e.dxf.x_axis_vector))
    elif t == "LINE":
        print(t, [(c, v) for c, v in e.get_xdata("ACAD")])
for x in doc.blocks.get("TAGGED"):
    print(x.dxftype(), x.dxf.tag, x.dxf.prompt, x.dxf.text, x.dxf.valign)
)PY";

TEST_F(Annotation, EzdxfReadsAttributesFramesDimensionStylesAndExtendedData) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    std::string out;
    Build();
    ASSERT_FALSE(HasFailure());
    const auto dir = std::filesystem::temp_directory_path() / ("gx-annotation-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "annotation.dxf").string();
    const std::string script = (dir / "peer.py").string();
    ASSERT_FALSE(dxftest::SaveBytes(db.get(), file).empty());
    std::ofstream(script) << kEzdxfScript;
    const int status = translatortest::RunCommand("/usr/bin/python3 '" + script + "' '" + file + "'", out);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "audit 0 0\n"
                   "dimstyle 0.35 -0.09 44 0.5 <> mm _DOT _OPEN30 _OPEN30 1\n"
                   "INSERT TAGGED [('OWNER', 'me', 4, 2, 90.0)]\n"
                   "TOLERANCE MSSTYLE {\\Fgdt;j}%%v0.1 (3.0, 4.0, 0.0) (0.0, 0.0, 1.0) (0.0, 1.0, 0.0)\n"
                   "LINE [(1000, 'DSTYLE'), (1002, '{'), (1070, 279), (1000, 'ab'), (1002, '}')]\n"
                   "ATTDEF OWNER Who? nobody 2\n");
}

} // namespace annotation_test
