// The writer's mapping of host values onto DGN ones: weights, unique cell names, levels, line styles,
// fonts, colours, units of resolution, terminators, line intersections and the font maps.
#include "exportfixture.h"

#include "dgngeometry.h"

#include <cmath>
#include <cstring>

namespace dgnexport {
namespace {

TEST_F(ExportTest, LineWidthTablesAndWeights) {
    SetIni("Drawing_Defaults", "$LUNAME", "MM");
    CDgnLineWidths mm;
    EXPECT_STREQ(mm.GetUnitName(), "MM");
    EXPECT_DOUBLE_EQ(mm.GetStep(), 0.1);
    struct Case {
        double width;
        int weight;
    } cases[] = {{0.1, 0}, {0.2, 1}, {0.5, 2}, {0.7, 3}, {0.45, 1}, {0.3, 1}, {0.05, 0}, {0, 0}, {4.1, 31}, {5, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(mm.GetWeight(c.width), c.weight) << c.width;

    SetIni("Drawing_Defaults", "$LUNAME", "ft");
    CDgnLineWidths inch;
    EXPECT_DOUBLE_EQ(inch.GetStep(), 0.004);
    EXPECT_DOUBLE_EQ(inch.GetWidth(0), 0.004);
    EXPECT_DOUBLE_EQ(inch.GetWidth(31), 0.164);
    EXPECT_DOUBLE_EQ(inch.GetWidth(32), 0.004); // outside the table: entry 0
    inch.SetWidth(3, 1.5);
    inch.SetWidth(32, 9); // ignored
    EXPECT_DOUBLE_EQ(inch.GetWidth(3), 1.5);
    EXPECT_DOUBLE_EQ(inch.GetWidth(-1), 0.004);

    // Inch widths that came through a DWG line weight (hundredths of a millimetre) give their weight
    // again; a width a little further below an entry gives the weight below.
    SetIni("Drawing_Defaults", "$LUNAME", "in");
    CDgnLineWidths inches;
    for (int w = 0; w < CDgnLineWidths::kWeights; ++w) {
        const double rounded = std::round(inches.GetWidth(w) * 2540) / 2540;
        EXPECT_EQ(inches.GetWeight(rounded), w) << rounded;
        if (w > 0) {
            EXPECT_EQ(inches.GetWeight(inches.GetWidth(w) - 0.006 / 25.4), w - 1) << w;
        }
    }
}

TEST(UniqString, ShortNamesStayLongOnesArePatterned) {
    CUniqStringByString names(6, "B%.5d");
    EXPECT_EQ(names.GetUniqueName("DOOR"), "DOOR");
    EXPECT_EQ(names.GetUniqueName("WINDOW12"), "B00000");
    EXPECT_EQ(names.GetUniqueName("B00000"), "B00001"); // its own name is handed out already
    EXPECT_EQ(names.GetUniqueName("WINDOW12"), "B00000");
    EXPECT_EQ(names.GetUniqueName("Door"), "Door");
    EXPECT_EQ(names.GetUniqueName("Block Insertion"), "B00002");
    EXPECT_TRUE(names.ContainsName("B00001"));
    EXPECT_FALSE(names.ContainsName("WINDOW12"));
}

TEST_F(ExportTest, LevelsStylesFontsAndColours) {
    HostRegisterFont(app_, "Mapped", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    HostRegisterFont(app_, "TooBig", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    SetIni("DGN_Export", "Mapped", "42");
    SetIni("DGN_Export", "TooBig", "300");
    struct DefaultCase {
        const char* value;
        int font;
    } defaults[] = {{nullptr, 0}, {"256", 0}, {"-3", 0}, {"255", 255}, {"7", 7}};
    for (const DefaultCase& c : defaults) {
        SetIni("DGN_Export", "DefaultFontIndex", c.value);
        CDgnExport writer(app_, Model(), d_, CHMatrix(), 1, File("x.dgn").c_str());
        EXPECT_EQ(writer.GetDefaultFontNumber(), c.font) << (c.value ? c.value : "missing");
        EXPECT_EQ(writer.GetFontNumber("Mapped"), 42);
        EXPECT_EQ(writer.GetFontNumber("TooBig"), c.font); // 300 is never entered
        EXPECT_EQ(writer.GetFontNumber("Unknown"), c.font);
    }

    CDgnExport writer(app_, Model(), d_, CHMatrix(), 1, File("x.dgn").c_str());
    // The standard types by the names the drawing gives them; case matters.
    const CString dashDot = GetLineTypeDashDot().GetName();
    EXPECT_EQ(writer.GetLineStyleNumber(dashDot), 4);
    EXPECT_EQ(writer.GetLineStyleNumber(GetLineTypeCenter().GetName()), 7);
    CString lower = dashDot;
    lower.MakeLower();
    if (lower != dashDot) {
        EXPECT_EQ(writer.GetLineStyleNumber(lower), 0);
    }
    EXPECT_EQ(writer.GetLineStyleNumber(""), 0);

    for (int i = 1; i <= 63; ++i)
        EXPECT_EQ(writer.GetLevelNumber(("L" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(writer.GetLevelNumber("L64"), 0);
    EXPECT_EQ(writer.GetLevelNumber("L65"), 0);
    EXPECT_EQ(writer.GetLevelNumber("L7"), 7);

    // The background and white find the palette's white.
    CDrawingPalette& palette = *writer.GetPalette();
    for (COLORREF c : {RGB(255, 0, 0), RGB(255, 255, 255), RGB(0, 0, 255)})
        palette.AddColor(c);
    const COLORREF background = writer.GetBackgroundColor();
    EXPECT_EQ(writer.GetColorIndex(background), 1);
    EXPECT_EQ(writer.GetColorIndex(RGB(255, 255, 255)), 1);
    EXPECT_EQ(writer.GetColorIndex(RGB(250, 10, 0)), 0);
    EXPECT_EQ(writer.GetColorIndex(RGB(0, 0, 200)), 2);
}

TEST(DgnExportValues, RoundResolution) {
    struct Case {
        double x, rounded;
    } cases[] = {{2147483.647, 2147000}, {8589.934588, 8000}, {715.827882, 700}, {21.47483647, 20},
                 {7.9, 7},               {0.73, 0.8},         {0.051, 0.06},     {0.0051, 0.006},
                 {0.0004, 0.0004}};
    for (const Case& c : cases)
        EXPECT_NEAR(RoundResolution(c.x), c.rounded, 1e-9) << c.x;
}

// Code 12 is the dot (the host's "_DOT" arrowhead), which a copy keeps.
TEST(DgnExportValues, DimensionTerminators) {
    struct Case {
        int code;
        double z;
        int type;
        double width;
        int fill;
    } cases[] = {{0, 2, 0, 0, 0},   {1, 1, 1, 0.2599321264132, 2}, {5, 1, 1, 0.3332500218676, 0},
                 {7, 2, 1, 4, 2},   {9, 2, 1, 4, 1},               {10, 2, 2, 2, 0},
                 {11, 2, 3, 2, 0},  {12, 3, 4, 3, 0},              {13, 2, 0, 0, 0}};
    for (const Case& c : cases) {
        double width = -1;
        int type = -1, fill = -1;
        MapDimensionTerminator(c.code, c.z, width, type, fill);
        EXPECT_EQ(type, c.type) << c.code;
        EXPECT_NEAR(width, c.width, 1e-12) << c.code;
        EXPECT_EQ(fill, c.fill) << c.code;
    }
}

TEST(DgnExportValues, IntersectLines2D) {
    CVertex out(7, 7, 7);
    // Directions 5 degrees apart give no point; the point stays as it was.
    EXPECT_FALSE(IntersectLines2D(CVertex(0, 0, 0), CVertex(1, 0, 0), CVertex(0, 1, 0),
                                  CVertex(std::cos(0.0873), std::sin(0.0873), 0), out));
    EXPECT_FALSE(IntersectLines2D(CVertex(0, 0, 0), CVertex(0, 0, 0), CVertex(0, 1, 0), CVertex(0, 1, 0), out));
    EXPECT_EQ(out.GetX(), 7);
    ASSERT_TRUE(IntersectLines2D(CVertex(0, 0, 0), CVertex(2, 0, 0), CVertex(3, -1, 4), CVertex(0, 1, 0), out));
    EXPECT_DOUBLE_EQ(out.GetX(), 3);
    EXPECT_DOUBLE_EQ(out.GetY(), 0);
    EXPECT_DOUBLE_EQ(out.GetZ(), 6); // z along the first line's parameter (1.5) towards p2
}

TEST_F(ExportTest, ExportFontMapDefaultsWhenTheSectionIsEmpty) {
    dbWritePrivateProfileString("DGN_Export", nullptr, nullptr, Ini().c_str());
    CFontNumberMap map;
    LoadExportFontIndices(map);
    EXPECT_EQ(map.GetCount(), 11); // 27 entries, repeated names keep their last number
    struct Case {
        const char* name;
        int number;
    } cases[] = {{"monotxt.shx", 50}, {"romans.shx", 127}, {"gdt.shx", 101}, {"romant.shx", 42},
                 {"isocp2.shx", 107}, {"isocp.shx", 108},  {"Symbol", 102},  {"complex.shx", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(map.Find(c.name), c.number) << c.name;
    EXPECT_EQ(dbGetPrivateProfileInt("DGN_Export", "greeks.shx", -1, Ini().c_str()), 26u);
    EXPECT_EQ(dbGetPrivateProfileInt("DGN_Export", "DefaultFontIndex", -1, Ini().c_str()), 0u);

    // A section with any key maps only the host's fonts it names, with numbers 0 to 255.
    HostRegisterFont(app_, "romans.shx", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    HostRegisterFont(app_, "Minus", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    SetIni("DGN_Export", "Minus", "-1");
    CFontNumberMap again;
    LoadExportFontIndices(again);
    EXPECT_EQ(again.Find("romans.shx"), 127);
    EXPECT_EQ(again.Find("Minus"), -1);
    EXPECT_EQ(again.Find("gdt.shx"), -1); // not a font of the host
}

TEST_F(ExportTest, ImportFontMapDefaults) {
    SetIni("DGN_Import", "ViewNumber", "1");
    SetIni("DGN_Import", "Font_300", "Never");
    CFontNameMap some;
    LoadImportFontNames(some);
    EXPECT_EQ(some.GetCount(), 0);

    dbWritePrivateProfileString("DGN_Import", nullptr, nullptr, Ini().c_str());
    CFontNameMap map;
    LoadImportFontNames(map);
    EXPECT_EQ(map.GetCount(), 27);
    EXPECT_EQ(LookupMappedString(map, 60), "Symbol");
    EXPECT_EQ(LookupMappedString(map, 4), "");
    char text[64] = "";
    dbGetPrivateProfileString("DGN_Import", "Font_127", "", text, sizeof text, Ini().c_str());
    EXPECT_STREQ(text, "romans.shx");
    dbGetPrivateProfileString("DGN_Import", "DefaultFont", "", text, sizeof text, Ini().c_str());
    EXPECT_STREQ(text, "Times New Roman");
}

// Runs last among the font tests: the code-page rule lasts for the rest of the process.
TEST_F(ExportTest, CodePage932NamesTheFirstFontInShiftJis) {
    gx::SetAnsiCodePage(932);
    dbWritePrivateProfileString("DGN_Export", nullptr, nullptr, Ini().c_str());
    CFontNumberMap map;
    LoadExportFontIndices(map);
    gx::SetAnsiCodePage(0);
    const char gothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    EXPECT_EQ(map.Find(gothic), 0);
    EXPECT_EQ(map.Find("monotxt.shx"), 50);
    int count = 0;
    EXPECT_EQ(std::strcmp(GetDefaultFontTable(&count)[0].name, gothic), 0);
    EXPECT_EQ(count, 27);
}

} // namespace
} // namespace dgnexport
