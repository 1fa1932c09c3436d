// The print layout on its own: tiles from the sheet, the tiles' extent, the print area and centring,
// margins too wide, scale and unit changes keeping the sheet on paper; paper matching against the
// default printer; loading from a drawing; the paper table against paperconf.
#include "pagelayout.h"

#include "commandtest.h"
#include "hostfixture.h"

#include <gxwin.h>

#include <cmath>
#include <cstdio>

namespace pagelayout_test {

// A layout of 200 x 300 mm paper, no margins, scale and unit 1, one page.
CPageLayout PlainLayout() {
    CPageLayout l;
    l.paperWidth = 2000;
    l.paperHeight = 3000;
    l.landscape = 0;
    return l;
}

TEST(PageLayout, TilesFromTheSheet) {
    const struct {
        const char* what;
        double sheetWidth, sheetHeight, margin, scale;
        int columns, rows;
    } rows[] = {
        {"one page", 200, 300, 0, 1, 1, 1},
        {"1.1 pages across", 220, 300, 0, 1, 2, 1},
        {"exactly 2.0 pages", 400, 600, 0, 1, 2, 2},
        {"an overhang of 0.1 mm stays on one page", 200.1, 300, 0, 1, 1, 1},
        {"an overhang of 0.2 mm does not", 200.2, 300, 0, 1, 2, 1},
        {"a fraction above 1e-7 past two pages", 400.0001, 300, 0, 1, 3, 1},
        {"a fraction below it", 400.00001, 300, 0, 1, 2, 1},
        {"at most 10 each way", 5000, 9000, 0, 1, 10, 10},
        {"less than a page", 50, 30, 0, 1, 1, 1},
        {"the scale enlarges the sheet on paper", 110, 150, 0, 2, 2, 1},
        {"margins: 180 mm printable", 200, 300, 10, 1, 1, 1},
        {"margins: 2 x 180 mm + 20", 380, 300, 10, 1, 2, 1},
        {"an invalid layout (scale 0) stays at one page", 1000, 1000, 0, 0, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        CPageLayout l = PlainLayout();
        l.sheetWidth = r.sheetWidth;
        l.sheetHeight = r.sheetHeight;
        l.leftMargin = l.rightMargin = l.topMargin = l.bottomMargin = r.margin;
        l.scale = r.scale;
        l.columns = l.rows = 7;
        l.RecomputeTiles(10, 10);
        EXPECT_EQ(l.columns, r.columns);
        EXPECT_EQ(l.rows, r.rows);
    }
    // No printable width: as many columns as allowed.
    CPageLayout l = PlainLayout();
    l.leftMargin = l.rightMargin = 100;
    l.sheetWidth = 250;
    l.RecomputeTiles(4, 10);
    EXPECT_EQ(l.columns, 4);
    // A negative sheet becomes the printable size.
    l = PlainLayout();
    l.sheetWidth = -1;
    l.sheetHeight = -1;
    l.RecomputeTiles(10, 10);
    EXPECT_EQ(l.sheetWidth, 200);
    EXPECT_EQ(l.sheetHeight, 300);
    EXPECT_EQ(l.columns, 1);
}

TEST(PageLayout, TilesExtentPrintAreaAndCentring) {
    CPageLayout l;
    l.paperWidth = 2100;
    l.paperHeight = 2970;
    l.leftMargin = 10;
    l.rightMargin = 5;
    l.topMargin = 8;
    l.bottomMargin = 12;
    l.scale = 2;
    l.originX = 100;
    l.originY = 50;
    l.columns = 2;
    l.rows = 3;
    l.sheetWidth = 150;
    l.sheetHeight = 300;
    gxauto::PageRect r;
    ASSERT_TRUE(l.GetTilesExtent(r));
    EXPECT_NEAR(r.x1, 100, 1e-9);
    EXPECT_NEAR(r.y1, 50, 1e-9);
    EXPECT_NEAR(r.x2, 100 + (15 + 2 * 195) / 2.0, 1e-9);
    EXPECT_NEAR(r.y2, 50 + (20 + 3 * 277) / 2.0, 1e-9);
    // The print area is cut at the sheet less its far margin.
    ASSERT_TRUE(l.GetPrintArea(r));
    EXPECT_NEAR(r.x1, 105, 1e-9);
    EXPECT_NEAR(r.y1, 56, 1e-9);
    EXPECT_NEAR(r.x2, 247.5, 1e-9);
    EXPECT_NEAR(r.y2, 346, 1e-9);
    // Centred on extents, the print area's centre lies on theirs.
    l.CenterOnExtents({0, 0, 40, 20});
    EXPECT_NEAR(l.originX, -56.25, 1e-9);
    EXPECT_NEAR(l.originY, -141, 1e-9);
    ASSERT_TRUE(l.GetPrintArea(r));
    EXPECT_NEAR((r.x1 + r.x2) / 2, 20, 1e-9);
    EXPECT_NEAR((r.y1 + r.y2) / 2, 10, 1e-9);
    // The sheet from the tiles: two pages across, three up.
    l.SheetFromTiles();
    EXPECT_NEAR(l.sheetWidth, 202.5, 1e-9);
    EXPECT_NEAR(l.sheetHeight, 425.5, 1e-9);
    // No tiles: no extent, no area.
    l.columns = 0;
    EXPECT_FALSE(l.GetTilesExtent(r));
    EXPECT_FALSE(l.GetPrintArea(r));
}

TEST(PageLayout, NormalizeScaleAndUnitFactor) {
    CPageLayout l;
    l.paperWidth = 1000;
    l.paperHeight = 0;
    l.leftMargin = 60;
    l.rightMargin = 50;
    l.topMargin = -5;
    l.bottomMargin = 20;
    l.Normalize();
    EXPECT_EQ(l.paperHeight, 1); // at least one tenth
    EXPECT_EQ(l.leftMargin + l.rightMargin, 0); // too wide for 100 mm: both go
    EXPECT_EQ(l.topMargin, 0);                  // 0.1 mm of paper: both go
    EXPECT_EQ(l.bottomMargin, 0);
    l.paperHeight = 3000;
    l.topMargin = -5;
    l.bottomMargin = 20;
    l.Normalize();
    EXPECT_EQ(l.topMargin, 0); // negative
    EXPECT_EQ(l.bottomMargin, 20);

    // The sheet keeps its size on paper (sheet x scale x unit factor).
    l.sheetWidth = 100;
    l.sheetHeight = 50;
    l.SetScale(1, 4);
    EXPECT_DOUBLE_EQ(l.sheetWidth * l.ScaleFactor(), 100);
    EXPECT_DOUBLE_EQ(l.sheetHeight, 12.5);
    l.SetUnitFactor(1, 25.4);
    EXPECT_DOUBLE_EQ(l.sheetWidth * l.ScaleFactor(), 100);
    l.SetScale(0, 2); // no old scale: the sheet stays
    EXPECT_DOUBLE_EQ(l.sheetHeight, 12.5 / 25.4);
    // A unit factor of 0 would make the sheet infinite: it stays, and the scale factor reads 1.
    l.SetUnitFactor(25.4, 0);
    EXPECT_DOUBLE_EQ(l.sheetHeight, 12.5 / 25.4);
    EXPECT_EQ(l.ScaleFactor(), 1);
}

// Drawings loaded with the default printer of each row.
class PageLoad : public DrawingTest {
protected:
    void TearDown() override {
        gx::SetDefaultPrinter(gx::PrinterSetup{});
        DrawingTest::TearDown();
    }
    CPageLayout Load() {
        CPageLayout l;
        l.LoadFromDrawing(drawing_);
        return l;
    }
    void SetCorners(double x1, double y1, double x2, double y2) {
        VertexStruct* v = VertexNewEx(x1, y1, 0);
        TableSetVertexVar(DrawingRecVarTable(drawing_), DRAWING_VAR_EXT_MIN, v);
        VertexSet(v, x2, y2, 0);
        TableSetVertexVar(DrawingRecVarTable(drawing_), DRAWING_VAR_EXT_MAX, v);
        VertexDispose(&v);
    }
};

TEST_F(PageLoad, PaperMatchedWithThePrinter) {
    gx::PrinterSetup generic;
    gx::PrinterSetup custom; // its own code 300 for 123.4 x 567.8 mm, and 500 for A4's size
    custom.paperCodes = {300, 500};
    custom.paperNames = {"Custom", "Office"};
    custom.paperSizes = {{1234, 5678}, {2100, 2970}};
    gx::PrinterSetup sizesOnly; // a device mode with only its length and width
    sizesOnly.fields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    sizesOnly.paperWidth = 3000;
    sizesOnly.paperLength = 4000;
    gx::PrinterSetup turned = generic; // Letter, landscape
    turned.orientation = DMORIENT_LANDSCAPE;
    gx::PrinterSetup farCode = generic; // a code past the table: its length and width
    farCode.paperSize = 119;
    farCode.paperWidth = 2500;
    farCode.paperLength = 3500;
    const struct {
        const char* what;
        LONG width, height;
        const gx::PrinterSetup* printer;
        int code, landscape;
        LONG paperWidth, paperHeight;
    } rows[] = {
        {"A4, which the printer has", 2100, 2970, &generic, 9, 0, 2100, 2970},
        {"A4 turned: landscape", 2970, 2100, &generic, 9, 1, 2970, 2100},
        {"A5, which it has not: its Letter", 1480, 2100, &generic, 1, 0, 2159, 2794},
        {"A5 turned: its Letter, the shape kept", 2100, 1480, &generic, 1, 1, 2794, 2159},
        {"a size only the printer has", 1234, 5678, &custom, 300, 0, 1234, 5678},
        {"that size turned", 5678, 1234, &custom, 300, 1, 5678, 1234},
        {"A4 by the printer's own code", 2100, 2970, &custom, 500, 0, 2100, 2970},
        {"a device mode of length and width", 1480, 2100, &sizesOnly, 256, 0, 3000, 4000},
        {"orientation 2 on a portrait drawing", 1480, 2100, &turned, 1, 0, 2159, 2794},
        {"orientation 2 on a landscape drawing", 2100, 1480, &turned, 1, 1, 2794, 2159},
        {"a code above 118 is not looked up", 1480, 2100, &farCode, 256, 0, 2500, 3500},
        {"no printer: the drawing's paper", 1480, 2100, nullptr, 0, 1, 1480, 2100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        gx::SetDefaultPrinter(r.printer ? std::optional<gx::PrinterSetup>(*r.printer) : std::nullopt);
        DrawingSetPaperSize(drawing_, r.width, r.height);
        const CPageLayout l = Load();
        EXPECT_EQ(l.paperCode, r.code);
        EXPECT_EQ(l.landscape, r.landscape);
        EXPECT_EQ(l.paperWidth, r.paperWidth);
        EXPECT_EQ(l.paperHeight, r.paperHeight);
    }
}

// The printer's lists: sized by the longest, an entry without a usable size takes the device mode's.
TEST_F(PageLoad, PrinterPapersOfUnevenLists) {
    gx::PrinterSetup p;
    p.paperCodes = {9};
    p.paperNames = {"A4", "Other", "Third"};
    p.paperSizes = {{2100, 2970}, {0, 0}};
    gx::SetDefaultPrinter(p);
    DEVMODEA dm{};
    dm.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm.dmPaperWidth = 2159;
    dm.dmPaperLength = 2794;
    char names[64] = {};
    DEVNAMES* dn = reinterpret_cast<DEVNAMES*>(names);
    std::snprintf(names + sizeof(DEVNAMES), sizeof names - sizeof(DEVNAMES), "Generic");
    dn->wDeviceOffset = dn->wOutputOffset = WORD(sizeof(DEVNAMES));
    CPrinterPapers papers;
    ASSERT_TRUE(papers.Load(&dm, dn));
    ASSERT_EQ(papers.Count(), 3);
    EXPECT_EQ(papers.Code(0), 9);
    EXPECT_EQ(papers.Code(1), 0);
    EXPECT_STREQ(papers.Name(2), "Third");
    EXPECT_EQ(papers.Size(0).x, 2100);
    EXPECT_EQ(papers.Size(1).x, 2159);
    EXPECT_EQ(papers.Size(2).y, 2794);
    // Without a paper code, or from another device: one entry of the device mode's size.
    dm.dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    ASSERT_TRUE(papers.Load(&dm, dn));
    EXPECT_EQ(papers.Count(), 1);
    EXPECT_EQ(papers.Code(0), 0);
    EXPECT_EQ(papers.Size(0).y, 2794);
    std::snprintf(names + sizeof(DEVNAMES), sizeof names - sizeof(DEVNAMES), "Nowhere");
    dm.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    ASSERT_TRUE(papers.Load(&dm, dn));
    EXPECT_EQ(papers.Count(), 1);
    // Neither a list nor a size.
    dm.dmFields = DM_PAPERSIZE;
    EXPECT_FALSE(papers.Load(&dm, dn));
    EXPECT_EQ(papers.Count(), 0);
}

TEST_F(PageLoad, SheetScaleAndUnitFromTheDrawing) {
    // A new drawing: Letter, "1 = 1.000000", inches; no corners and no graphics: one page.
    CPageLayout l = Load();
    EXPECT_EQ(l.scale, 1);
    EXPECT_DOUBLE_EQ(l.unitFactor, 25.4);
    EXPECT_EQ(l.columns, 1);
    EXPECT_EQ(l.rows, 1);
    EXPECT_NEAR(l.sheetWidth, 8.5, 1e-12);
    EXPECT_NEAR(l.sheetHeight, 11, 1e-12);
    EXPECT_EQ(l.scaleString, "1 = 1.000000");

    // The sheet corners of variables 20485 and 20486.
    SetCorners(10, 20, 30, 60);
    l = Load();
    EXPECT_EQ(l.originX, 10);
    EXPECT_EQ(l.originY, 20);
    EXPECT_EQ(l.sheetWidth, 20);
    EXPECT_EQ(l.sheetHeight, 40);
    EXPECT_EQ(l.columns, 3); // 20 in on 8.5 in pages
    EXPECT_EQ(l.rows, 4);

    // A scale text that reads 0 is written back as "1 : 1".
    SetCorners(0, 0, 0, 0);
    DrawingSetScaleString(drawing_, "half size");
    l = Load();
    EXPECT_EQ(l.scale, 1);
    char text[256];
    DrawingGetScaleString(drawing_, text, sizeof text);
    EXPECT_STREQ(text, "1 : 1");
    EXPECT_EQ(l.scaleString, "1 : 1");
}

TEST_F(PageLoad, SheetCentredOnTheGraphics) {
    GraphicStruct* line = GraphicNewEx(nullptr, -1, 11, 0, 1);
    for (double x : {2.0, 6.0}) {
        VertexStruct* v = VertexNewEx(x, x / 2, 0);
        GraphicVertexAdd(line, v);
        VertexDispose(&v);
    }
    ASSERT_TRUE(GraphicAdd(DrawingCreateRootGraphic(drawing_), line));
    const CPageLayout l = Load();
    EXPECT_NEAR(l.sheetWidth, 4, 1e-12);
    EXPECT_NEAR(l.sheetHeight, 2, 1e-12);
    gxauto::PageRect area;
    ASSERT_TRUE(l.GetPrintArea(area));
    EXPECT_NEAR((area.x1 + area.x2) / 2, 4, 1e-9);
    EXPECT_NEAR((area.y1 + area.y2) / 2, 2, 1e-9);
}

// The rows whose paper has a common name give paperconf's size to a tenth of a millimetre.
TEST(PaperTable, CommonSizesAsPaperconfHasThem) {
    REQUIRE_TOOL("paperconf");
    const struct {
        const char* name;
        int code;
    } rows[] = {{"letter", 1}, {"tabloid", 3}, {"ledger", 4}, {"legal", 5}, {"a3", 8}, {"a4", 9}, {"a5", 11}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string out;
        ASSERT_EQ(translatortest::RunCommand(std::string("paperconf -p ") + r.name + " -s -m", out), 0);
        double width = 0, height = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%lf mm %lf mm", &width, &height), 2) << out;
        const gxauto::PaperSizeRow* row = nullptr;
        for (const auto& candidate : gxauto::kPaperTable)
            if (candidate.code == r.code) row = &candidate;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->width, std::lround(width * 10));
        EXPECT_EQ(row->height, std::lround(height * 10));
    }
}

} // namespace pagelayout_test
