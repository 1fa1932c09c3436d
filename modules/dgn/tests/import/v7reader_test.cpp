// The importer's own V7 reader through CImport::Run, on designs written at test time: loading and the
// refusal of what is no design file, the dispatch, the header record, views, the paper and model
// spaces, reference and merge imports, named levels and level symbology, the pen of elements, fills
// and hatch patterns with their names, and the converters of lines, shapes, arcs, curves, complex
// elements and B-splines, with the plane of a run of points.
#include "import/v7fixture.h"

#include "filtererror.h"
#include "model/arcgr.h"
#include "model/curvegr.h"
#include "model/eedgraphic.h"
#include "model/polylinegr.h"

#include <coredb/views.h>

#include <climits>
#include <cmath>
#include <sstream>

namespace v7reader_test {

using namespace v7fixture;
using dgntest::WriteOne;

constexpr double kPi = 3.14159265358979323846;

// The dump's line of a layer ("" when the drawing has none of that name).
std::string LayerLine(DrawingStruct* d, const std::string& name) {
    // The dump is read as sections: a line without a leading blank is a heading, and the indented
    // lines below it are its entries. Only entries under "layers" count, so a view or style of the
    // same name is not taken for a layer. The name is searched with its quotes, which keeps "Level
    // 1" from matching "Level 10".
    std::istringstream dump(HostDumpDrawing(d));
    std::string line;
    bool layers = false;
    while (std::getline(dump, line)) {
        if (line == "layers") layers = true;
        else if (!line.empty() && line[0] != ' ') layers = false;
        else if (layers && line.find("\"" + name + "\"") != std::string::npos) return line;
    }
    return "";
}

// ---- loading and dispatch -----------------------------------------------------------------------

TEST_F(V7ReaderTest, WhatIsNoDesignFileFailsBeforeAnyGraphic) {
    CIsffLine line;
    // The bytes are a valid line element followed by the end mark, so what is wrong is only that
    // no header comes first. The other two inputs are a file of the V8 format and a path that does
    // not exist, and all three give the same error code.
    Bytes lineFirst = WriteOne(line);
    lineFirst.push_back(0xFF);
    lineFirst.push_back(0xFF);
    // The count is taken before the three attempts and compared after them, so a layer created by
    // a failed import would show even though no graphic was left behind.
    const LONG layers = TableCount(DrawingGetTableEx(d_, DRAWING_TABLE_LAYERS));
    EXPECT_EQ(Import(lineFirst), FILTER_ERR_NOT_OPEN);
    EXPECT_EQ(RunV7Reader((std::string(GX_SAMPLES_DIR) + "/dgn/test_dgnv8.dgn").c_str(), d_, app_, nullptr, 0),
              FILTER_ERR_NOT_OPEN);
    EXPECT_EQ(RunV7Reader(File("missing.dgn").c_str(), d_, app_, nullptr, 0), FILTER_ERR_NOT_OPEN);
    EXPECT_EQ(GraphicCount(Root(false), 0, GRAPHIC_CHILD_ALL), 0);
    EXPECT_EQ(GraphicCount(Root(true), 0, GRAPHIC_CHILD_ALL), 0);
    EXPECT_EQ(TableCount(DrawingGetTableEx(d_, DRAWING_TABLE_LAYERS)), layers);
}

TEST_F(V7ReaderTest, ElementsOfClassFiveGiveNothingWhateverTheirType) {
    const Bytes bytes = Design2D().Make([](CIsffOutStream& out) {
        for (int cls : {0, 5}) {
            CIsffLine line;
            // The end point carries the class: x is 1 for class 0 and 6 for class 5. The count of
            // three alone would not tell which half of the six elements was kept, but the end of
            // the first line does.
            line.SetEndPoint(CVertex(cls + 1.0, 0, 0));
            line.SetClass(cls);
            line.Write(out);
            CIsffShape shape = Shape(6, {CVertex(0, 0), CVertex(1, 0), CVertex(1, 1)});
            shape.SetClass(cls);
            shape.Write(out);
            CIsffArc arc = Arc(15, CVertex(), 2, 1, 0, 0);
            arc.SetClass(cls);
            arc.Write(out);
        }
    });
    ASSERT_EQ(Import(bytes), 1);
    const auto graphics = Graphics(true);
    ASSERT_EQ(graphics.size(), 3u);
    EXPECT_EQ(Points(graphics[0]).back().GetX(), 1.0); // the class-0 line
    EXPECT_TRUE(Graphics(false).empty());
}

TEST_F(V7ReaderTest, TheHeaderIsKeptInAHiddenHolderInChunksOf127Bytes) {
    for (bool table : {false, true}) {
        // The four passes cover a header with and without a colour table, in 2D and in 3D. The
        // space searched for the holder follows is3D, as the import sends a 2D file to paper space
        // and a 3D file to model space.
        for (int is3D : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "table " << table << " 3D " << is3D);
            Fresh();
            Design design = Design2D();
            design.is3D = is3D;
            // 12 subunits of 100 units each give the 1200 units per master unit that the reloaded
            // settings must report below.
            design.subunits = 12;
            design.uorPerSubunit = 100;
            design.origin = DPoint3(5, 6, is3D ? 7 : 0);
            design.colourTable = table;
            design.background = RGB(10, 20, 30);
            design.colours = {{7, RGB(1, 2, 3)}};
            ASSERT_EQ(Import(design.Make([](CIsffOutStream&) {})), 1);
            // The header makes no graphic; its holder lies in the space the import went to.
            EXPECT_TRUE(Graphics(!is3D).empty());
            // The holder is found only by asking for its kind; the plain query above comes back
            // empty although the holder is in the same space.
            const auto holders = Graphics(!is3D, GRAPHIC_KIND_EED);
            ASSERT_EQ(holders.size(), 1u);
            CEedGraphic eed(holders[0]);
            // The entries have a fixed order: the string "DGN_Import", the byte count as a 32-bit
            // integer, and then binary chunks to the end. Reading depends on that order, since the
            // count has to be known before the chunks can be checked.
            ASSERT_TRUE(eed.NextEntry());
            EXPECT_EQ(eed.GetGroup(), CEedGraphic::kString);
            EXPECT_EQ(eed.GetString(), "DGN_Import");
            ASSERT_TRUE(eed.NextEntry());
            ASSERT_EQ(eed.GetGroup(), CEedGraphic::kInt32);
            const int n = eed.ReadInt32();
            ASSERT_GT(n, 1536);
            Bytes bytes;
            int chunks = 0;
            while (eed.NextEntry()) {
                ASSERT_EQ(eed.GetGroup(), CEedGraphic::kBinary);
                BYTE chunk[CEedGraphic::kMaxChunk];
                const int got = eed.ReadBinary(chunk, sizeof chunk);
                ++chunks;
                // The expected size is worked out from the bytes gathered so far, so this check
                // has to come before the chunk is appended. Each chunk is full except possibly the
                // last, which holds the remainder.
                EXPECT_EQ(got, std::min(127, n - static_cast<int>(bytes.size())));
                bytes.insert(bytes.end(), chunk, chunk + got);
            }
            // This is a division by 127 rounded up. For 1600 bytes it gives (1600 + 126) / 127 =
            // 13: twelve full chunks make 1524 bytes, and a last one holds the other 76.
            EXPECT_EQ(chunks, (n + 126) / 127);
            ASSERT_EQ(static_cast<int>(bytes.size()), n);
            // The bytes are a design of the header (and the colour table) alone.
            CIsffStream in;
            // Loading the joined chunks with the ordinary loader shows that they form a readable
            // design, and not merely that the right number of bytes was kept.
            in.OpenBuffer(bytes.data(), bytes.size());
            CDgnLoader loader;
            ASSERT_EQ(loader.Load(in), 9);
            EXPECT_EQ(in.Is3D(), is3D);
            EXPECT_EQ(loader.GetSettings()->GetUorPerMaster(), 1200);
            EXPECT_EQ(loader.GetSettings()->GetMasterUnitName(), "in");
            EXPECT_NEAR(loader.GetSettings()->m_globalOrigin.y, 6, 1e-9);
            EXPECT_EQ(loader.HasColorTable(), table ? 1 : 0);
            if (table) {
                EXPECT_EQ(loader.GetBackgroundColor(), RGB(10, 20, 30));
                EXPECT_EQ(loader.GetPalette().GetColor(7), RGB(1, 2, 3));
            }
            // One element is expected in all four passes, so the colour table is read into the
            // palette without being listed as an element.
            EXPECT_EQ(loader.GetElements().size(), 1u);
        }
    }
}

// Found by fuzz_dgn_v7reader: a header whose unit counts multiply beyond an int.
TEST_F(V7ReaderTest, UnitsBeyondAnIntAreHeldAtTheNearestInt) {
    const std::string path = std::string(GX_TEST_DATA_DIR) + "/v7reader_units_beyond_int.dgn";
    const std::string file = translatortest::ReadFile(path);
    // An unreadable sample stops the test here, where the cause is plain, instead of reaching the
    // importer as an empty design.
    ASSERT_FALSE(file.empty());
    {
        Opened opened(app_, d_, Bytes(file.begin(), file.end()));
        // The settings keep the product in a type wider than int, so it can lie below INT_MIN. The
        // importer's own value is an int and is held at the limit, where a plain conversion of a
        // number out of range would be undefined.
        EXPECT_LT(opened.importer.GetSettings()->GetUorPerMaster(), INT_MIN);
        EXPECT_EQ(opened.importer.GetUorPerMaster(), INT_MIN);
    }
    // The last value can still be read after the importer has gone out of scope, and it must be
    // the clamped one too.
    EXPECT_EQ(DgnLastUorPerMaster(), INT_MIN);
    // The whole import ends in a result code.
    const int result = RunV7Reader(path.c_str(), d_, app_, nullptr, 0);
    // Success or failure are both accepted for such a header. What matters is that the import
    // returns, and with a code from the known range.
    EXPECT_TRUE(result == 1 || (result >= FILTER_ERR_READ && result <= FILTER_ERR_UNKNOWN)) << result;
}

// ---- spaces, views and placement ----------------------------------------------------------------

TEST_F(V7ReaderTest, A2DFileGoesToPaperSpaceWithItsUnturnedViews) {
    Design design = Design2D();
    design.origin = DPoint3(100, 200, 0);
    design.header = [](CIsffSettings& s) {
        CIsffViewInfo& flat = s.GetViewInfo(0);
        flat.m_flags = 0x80;
        // With the global origin at (100, 200) this view starts at (1, 2) in the drawing. Its
        // delta of 10 by 5 takes it to (11, 7), which are the extents expected below.
        flat.m_origin = DPoint3(101, 202, 0);
        flat.m_delta = DPoint3(10, 5, 0);
        CIsffViewInfo& turned = s.GetViewInfo(1);
        turned.m_flags = 0x80;
        // A quarter turn about z. In paper space such a view is left out, so of the three views
        // set here only the first adds an entry to the table.
        const double r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        std::copy(r, r + 9, turned.m_rotation);
        s.GetViewInfo(2).m_flags = 0; // off
    };
    TableStruct* views = DrawingGetTableEx(d_, DRAWING_TABLE_VIEWS);
    const LONG before = TableCount(views);
    ASSERT_EQ(Import(design.Make([](CIsffOutStream& out) { WriteLine(out, CVertex(101, 202), CVertex(111, 202)); })), 1);
    const auto lines = Graphics(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Graphics(false).empty());
    // Placed by the global origin.
    ExpectNear(Points(lines[0]).front(), CVertex(1, 2, 0));
    ExpectNear(Points(lines[0]).back(), CVertex(11, 2, 0));
    // One named view, the unturned one, in paper space without a matrix.
    ASSERT_EQ(TableCount(views), before + 1);
    // The walk goes to the end because the entry added by the import is the last one in the table.
    // The count checked above makes sure that there is exactly one new entry.
    HostPosition pos = 0;
    TableEntry last = 0;
    for (TableEntry e = TableEntryFirst(views, &pos); e; e = TableEntryNext(views, &pos))
        last = e;
    char name[64] = "";
    TableEntryGetName(views, last, name, sizeof name);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(std::string(name).rfind("View_", 0), 0u) << name;
    auto* viewport = static_cast<ViewportStruct*>(TableEntryGetData(views, last));
    EXPECT_EQ(ViewportGetMatrix(viewport), nullptr);
    EXPECT_NE(ViewportGetSpaceMode(viewport) & VIEWPORT_SPACE_PAPER, 0);
    const ExtentsStruct* e = ViewportGetExtents(viewport);
    // The corners may be stored in either order, so the smaller and the larger coordinate are
    // picked before comparing.
    EXPECT_NEAR(std::min(ExtentsGetX1(e), ExtentsGetX2(e)), 1, 1e-9);
    EXPECT_NEAR(std::max(ExtentsGetX1(e), ExtentsGetX2(e)), 11, 1e-9);
    EXPECT_NEAR(std::max(ExtentsGetY1(e), ExtentsGetY2(e)), 7, 1e-9);
}

TEST_F(V7ReaderTest, A3DFileGoesToModelSpaceAndItsFirstViewIsTheModelView) {
    Design design = Design2D();
    design.is3D = 1;
    design.origin = DPoint3(0, 0, 10);
    design.header = [](CIsffSettings& s) {
        // Two views are switched on with the same origin and delta, and only view 3 is turned
        // afterwards. View 0 goes into the model view that exists already, so the table grows by
        // one entry and not by two.
        for (int i : {0, 3}) {
            CIsffViewInfo& view = s.GetViewInfo(i);
            view.m_flags = 0x80;
            view.m_origin = DPoint3(0, 0, 10);
            view.m_delta = DPoint3(4, 3, 2);
        }
        const double r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        std::copy(r, r + 9, s.GetViewInfo(3).m_rotation);
    };
    TableStruct* views = DrawingGetTableEx(d_, DRAWING_TABLE_VIEWS);
    const LONG before = TableCount(views);
    ASSERT_EQ(Import(design.Make([](CIsffOutStream& out) { WriteLine(out, CVertex(0, 0, 10), CVertex(1, 1, 11)); })), 1);
    const auto lines = Graphics(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Graphics(true).empty());
    ExpectNear(Points(lines[0]).back(), CVertex(1, 1, 1));
    // The model view took the first view's extents; the turned one became a named view with its matrix.
    char model[256] = "";
    // The model view is found through the host's own name for it, loaded from the string table,
    // and not through a name written into the test.
    DBAPILoadString(HOST_STRING_EXTENTS_VIEW, model, sizeof model);
    auto* modelView = static_cast<ViewportStruct*>(TableEntryGetData(views, TableEntryGetIDFirst(views, nullptr, model)));
    ASSERT_NE(modelView, nullptr);
    EXPECT_NE(ViewportGetCamera(modelView), nullptr);
    EXPECT_NEAR(ExtentsGetX2(ViewportGetExtents(modelView)), 4, 1e-9);
    ASSERT_EQ(TableCount(views), before + 1);
    HostPosition pos = 0;
    TableEntry last = 0;
    for (TableEntry e = TableEntryFirst(views, &pos); e; e = TableEntryNext(views, &pos))
        last = e;
    auto* named = static_cast<ViewportStruct*>(TableEntryGetData(views, last));
    ASSERT_NE(ViewportGetMatrix(named), nullptr);
    // The sign shows the direction of the turn. The array in the file has -1 at index 1 and 1 at
    // index 3, and this entry of the host's matrix is the 1, so the rotation is taken over
    // transposed.
    EXPECT_NEAR(MatrixGetElement(ViewportGetMatrix(named), 0, 1), 1, 1e-12);
    // The delta is the view's size along its own axes: the turned view too is 4 wide and 3 high.
    const ExtentsStruct* e = ViewportGetExtents(named);
    EXPECT_NEAR(std::fabs(ExtentsGetX2(e) - ExtentsGetX1(e)), 4, 1e-9);
    EXPECT_NEAR(std::fabs(ExtentsGetY2(e) - ExtentsGetY1(e)), 3, 1e-9);
}

// The global origin moves the drawing after its scaling into the drawing's unit: it is moved in
// that unit.
TEST_F(V7ReaderTest, TheGlobalOriginIsTakenInTheDrawingsUnit) {
    Design design;
    design.master = "m";
    design.origin = DPoint3(100, 200, 0);
    ASSERT_EQ(Import(design.Make([](CIsffOutStream& out) { WriteLine(out, CVertex(101, 202), CVertex(102, 202)); })), 1);
    const auto lines = Graphics(true);
    ASSERT_EQ(lines.size(), 1u);
    // The number of inches in a metre, about 39.37. The line starts at 101 m and the origin lies
    // at 100 m, so 1 m is left, which is 39.37 in x. Subtracting an unscaled 100 after the scaling
    // would give about 3876 instead.
    const double inches = 1000 / 25.4;
    ExpectNear(Points(lines[0]).front(), CVertex(inches, 2 * inches, 0), 1e-6);
    ExpectNear(Points(lines[0]).back(), CVertex(2 * inches, 2 * inches, 0), 1e-6);
}

TEST_F(V7ReaderTest, AReferenceFileOrAMergeLeavesViewsLayersAndPlacementAlone) {
    Design design = Design2D();
    design.origin = DPoint3(100, 0, 0);
    design.header = [](CIsffSettings& s) { s.GetViewInfo(0).m_flags = 0x80; };
    design.control = [](CIsffOutStream& out) {
        CIsffNamedLevel named;
        named.SetLevelCount(1);
        named.SetLevelNumber(0, 3);
        named.SetLevelName(0, "Walls");
        named.Write(out);
    };
    // The line lies on level 3, which the control element names "Walls". An import that took over
    // the named levels would put it on that layer, so the layer found below decides the matter.
    const Bytes bytes = design.Make([](CIsffOutStream& out) { WriteLine(out, CVertex(101, 0), CVertex(102, 0), 3); });
    TableStruct* views = DrawingGetTableEx(d_, DRAWING_TABLE_VIEWS);
    const LONG viewCount = TableCount(views);
    for (int merge : {0, 1}) {
        SCOPED_TRACE(merge ? "merge" : "reference");
        Fresh();
        // The flag is shared state, set through the reference that the call returns, and it has to
        // be in place before Import runs. The merge pass comes second and puts it back to 0.
        DgnReferenceLoadFlag() = merge ? 0 : 1;
        // A drawing that holds a graphic is merged into.
        if (merge) AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        ASSERT_EQ(Import(bytes), 1);
        // A reference goes to model space (a 2D merge to paper space), as it is: no origin moved.
        const auto lines = Graphics(merge == 1, GRAPHIC_KIND_CUSTOM);
        // The kind asked for leaves the imported line as the one match, also in the merge pass,
        // where the drawing held a graphic beforehand.
        ASSERT_EQ(lines.size(), 1u);
        // The design's origin is x = 100. Had it been applied the line would start at 1; the
        // unchanged 101 shows that it was not.
        ExpectNear(Points(lines[0]).front(), CVertex(101, 0, 0));
        // The table is fetched again because Fresh has run since the first count was taken. The
        // comparison relies on a fresh drawing starting with the same number of views.
        EXPECT_EQ(TableCount(DrawingGetTableEx(d_, DRAWING_TABLE_VIEWS)), viewCount);
        EXPECT_EQ(LayerLine(d_, "Walls"), "");
        // The element's layer is made when it is needed.
        EXPECT_EQ(Layer(lines[0]), "Level 3");
    }
}

// ---- levels and symbology -----------------------------------------------------------------------

TEST_F(V7ReaderTest, NamedLevelsBecomeLayersWithTheirSymbologyAndViewMask) {
    Design design = Design2D();
    design.colourTable = true;
    design.colours = {{5, RGB(1, 2, 3)}};
    design.header = [](CIsffSettings& s) {
        // View 0 (the view-number setting's) shows every level but 3.
        CIsffViewInfo& view = s.GetViewInfo(0);
        for (int w = 0; w < 4; ++w)
            view.m_levels[w] = 0xFFFF;
        // Bit n - 1 of the mask stands for level n, so clearing bit 2 hides level 3. The expected
        // dump line has "visible 0" for that reason, while level 7 stays visible.
        view.m_levels[0] = static_cast<unsigned short>(0xFFFF & ~(1u << 2));
    };
    design.levels = [](CIsffLevelSymbology& levels) {
        // Index 2 is level 3. The word packs the colour into the high byte, the weight into the
        // bits from 3 up and the line style into the low three bits: 5 << 8 | 3 << 3 | 2 is 1280 +
        // 24 + 2 = 1306. Colour 5 is the table entry RGB(1, 2, 3).
        levels.m_symbologies[2].m_word = static_cast<unsigned short>(5 << 8 | 3 << 3 | 2);
    };
    design.control = [](CIsffOutStream& out) {
        CIsffNamedLevel named;
        named.SetLevelCount(2);
        named.SetLevelNumber(0, 3);
        named.SetLevelName(0, "Walls");
        named.SetLevelNumber(1, 4);
        named.SetLevelName(1, "Unused");
        // With this flag the name of level 4 is not used. The line on that level falls back to
        // "Level 4", and no layer "Unused" appears.
        named.SetLevelFlags(1, 1);
        named.Write(out);
        CIsffNamedLevel skipped;
        // An element in group mode is passed over as a whole, so level 5 gets its numbered name
        // although "Grouped" is given for it.
        skipped.SetGroupMode(1);
        skipped.SetLevelCount(1);
        skipped.SetLevelNumber(0, 5);
        skipped.SetLevelName(0, "Grouped");
        skipped.Write(out);
    };
    ASSERT_EQ(Import(design.Make([](CIsffOutStream& out) {
                  for (int level : {3, 4, 1, 7, 5})
                      WriteLine(out, CVertex(), CVertex(level, 0), level);
              })),
              1);
    const auto lines = Graphics(true);
    ASSERT_EQ(lines.size(), 5u);
    const std::vector<std::string> layers = {Layer(lines[0]), Layer(lines[1]), Layer(lines[2]), Layer(lines[3]),
                                             Layer(lines[4])};
    // Only level 3 has a usable name. Level 1 goes to the drawing's default layer "0", and the
    // others are named by their number.
    EXPECT_EQ(layers, (std::vector<std::string>{"Walls", "Level 4", "0", "Level 7", "Level 5"}));
    // Colour and line style from the level symbology (the framework's layers keep no width).
    char expected[160];
    std::snprintf(expected, sizeof expected, "\"Walls\" colour %ld style %ld visible 0 ", static_cast<long>(RGB(1, 2, 3)),
                  static_cast<long>(LineStyleGetID(LineStyleGetHandle(d_), GetDgnLineStyleName(2))));
    const std::string walls = LayerLine(d_, "Walls");
    EXPECT_NE(walls.find(expected), std::string::npos) << walls;
    EXPECT_NE(LayerLine(d_, "Level 7").find("visible 1"), std::string::npos);
    EXPECT_EQ(LayerLine(d_, "Unused"), "");
    EXPECT_EQ(LayerLine(d_, "Grouped"), "");
}

TEST_F(V7ReaderTest, ThePenOfAnElementFollowsTheTables) {
    // The scale has to be set before the import is opened. It multiplies the width from the table,
    // as the pen width check below expects.
    SetIni("WidthScale", "2.5");
    for (bool table : {false, true}) {
        SCOPED_TRACE(table ? "colour table" : "default colours");
        Fresh();
        Design design = Design2D();
        design.colourTable = table;
        design.background = RGB(255, 255, 255);
        design.colours = {{0, RGB(255, 255, 255)}, {3, RGB(9, 8, 7)}};
        Opened opened(app_, d_, design.Make([](CIsffOutStream&) {}));
        CDgnImport& importer = opened.importer;
        // The background colour reads 0 only for a file without a colour table of its own.
        EXPECT_EQ(importer.GetRgbColor(0), table ? static_cast<int>(RGB(255, 255, 255)) : 0);
        EXPECT_EQ(importer.GetRgbColor(255), importer.GetRgbColor(0)); // past the table: entry 0
        if (table) {
            EXPECT_EQ(importer.GetRgbColor(3), static_cast<int>(RGB(9, 8, 7)));
        }

        CIsffLine line;
        // The values are the level, colour, line style and weight, in that order, and each one
        // shows up in a check of the pen below.
        Look(line, 7, 3, 5, 31);
        CPropertyGr pen = V7DefaultPen();
        importer.ApplySymbology(line, pen);
        EXPECT_EQ(pen.GetColor(), importer.GetRgbColor(3));
        EXPECT_STREQ(pen.GetLineStyleName().GetString(), GetDgnLineStyleName(5));
        EXPECT_DOUBLE_EQ(pen.GetPenWidth(), GetDgnImportSettings().lineWidths.GetWidth(31) * 2.5);
        EXPECT_EQ(pen.GetPenScale(), 0.15);
        EXPECT_EQ(std::string(pen.GetLayerName().GetString()), "Level 7");
        // The same pen is used a second time, so the layer "Level 7" from the first call must be
        // replaced and not kept.
        Look(line, 1);
        importer.ApplySymbology(line, pen);
        EXPECT_EQ(std::string(pen.GetLayerName().GetString()), "0");
    }
    // A style number outside the known range, above or below, falls back to style 0 instead of
    // reading past the names.
    EXPECT_STREQ(GetDgnLineStyleName(9), GetDgnLineStyleName(0));
    EXPECT_STREQ(GetDgnLineStyleName(-1), GetDgnLineStyleName(0));
}

// ---- fills and patterns -------------------------------------------------------------------------

struct FillCase {
    const char* name;
    bool fill;
    unsigned pattern; // flag bits of the pattern linkage; 0: none
    // How many graphics the one shape becomes: a fill and a hatch together need two, since each
    // graphic carries one brush.
    int graphics;
    int hatchLines;   // of the last graphic
};

// The number in a pattern name.
int PatternNumber(const std::string& name) {
    // The name has to start with the prefix, because its length is skipped without a check. If no
    // digits follow, atoi gives 0.
    return std::atoi(name.c_str() + std::string("DGN_Pattern ").size());
}

TEST_F(V7ReaderTest, FillsAndPatternsOfShapes) {
    const FillCase cases[] = {
        {"fill", true, 0, 1, 0},
        {"one hatch line", false, CPatternAttrib::SPACING1 | CPatternAttrib::ANGLE1, 1, 1},
        {"two hatch lines", false, CPatternAttrib::SPACING2 | CPatternAttrib::ANGLE2, 1, 2},
        {"fill and hatch", true, CPatternAttrib::ANGLE1, 2, 1},
        // A pattern that adds no hatch does not repeat the filled outline.
        {"fill and a pattern without hatch", true, CPatternAttrib::TOLERANCE, 1, 0},
        {"a pattern without hatch", false, CPatternAttrib::TOLERANCE, 1, 0},
    };
    int first = -1;
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Design design = Design2D();
        design.colourTable = true;
        design.colours = {{4, RGB(40, 0, 0)}, {6, RGB(60, 0, 0)}};
        ASSERT_EQ(Import(design.Make([&](CIsffOutStream& out) {
                      CIsffShape shape = Shape(6, {CVertex(0, 0), CVertex(4, 0), CVertex(4, 4), CVertex(0, 0)}, 1, 2);
                      if (c.fill) {
                          auto* fill = new CFillAttrib();
                          fill->SetFillColor(4);
                          shape.AddLinkage(fill);
                      }
                      if (c.pattern) {
                          auto* pattern = new CPatternAttrib();
                          // These fields are set for each case with a pattern, whatever bits the
                          // case lists; the bits steer only SPACING2 and TOLERANCE below. The
                          // tolerance cases therefore carry a spacing and an angle as well, and it
                          // is the tolerance that keeps the hatch away.
                          pattern->SetSpacing1(TRUE, 2.0);
                          pattern->SetAngle1(TRUE, 0.5);
                          pattern->SetOrigin(TRUE, CVertex(1, 1, 0));
                          pattern->SetSymbology(TRUE, 0, 0, 6);
                          if (c.pattern & CPatternAttrib::SPACING2) {
                              pattern->SetSpacing2(TRUE, 3.0);
                              pattern->SetAngle2(TRUE, 1.5);
                          }
                          if (c.pattern & CPatternAttrib::TOLERANCE) {
                              // The tolerance field, a long: its flag and its two words.
                              pattern->m_modifiers |= CPatternAttrib::TOLERANCE;
                              pattern->m_linkWords = static_cast<unsigned char>(pattern->m_linkWords + 2);
                          }
                          shape.AddLinkage(pattern);
                      }
                      shape.Write(out);
                  })),
                  1);
        const auto shapes = Graphics(true);
        ASSERT_EQ(static_cast<int>(shapes.size()), c.graphics);
        if (c.fill) {
            EXPECT_EQ(BrushName(shapes[0]), "Solid Fill");
            EXPECT_EQ(GraphicGetBrushColor(shapes[0]), static_cast<LONG>(RGB(40, 0, 0)));
            EXPECT_EQ(GraphicGetBrushWinding(shapes[0]), 0);
        }
        // When there is both a fill and a hatch, the filled graphic comes first and the hatched
        // one last. With a single graphic both checks look at the same one.
        GraphicStruct* last = shapes.back();
        const auto hatches = Hatches(last);
        ASSERT_EQ(static_cast<int>(hatches.size()), c.hatchLines);
        if (c.hatchLines == 0) continue;
        const std::string name = BrushName(last);
        ASSERT_EQ(name.rfind("DGN_Pattern ", 0), 0u) << name;
        // Names count up over the process's life: this test sees consecutive ones.
        if (first < 0) first = PatternNumber(name);
        // Three colours are in play: the shape has 2, the fill 4 and the pattern 6. The hatch must
        // take the pattern's own.
        EXPECT_EQ(GraphicGetBrushColor(last), static_cast<LONG>(RGB(60, 0, 0)));
        // A hatch line holds its angle, the x and y of its base point and its spacing. The base
        // point lies half a spacing away from the pattern origin (1, 1). For spacing 2 and angle
        // 0.5 that is 1 + cos 0.5 = 1.878 and 1 - sin 0.5 = 0.521.
        EXPECT_NEAR(hatches[0][0], 0.5, 1e-12);
        EXPECT_NEAR(hatches[0][1], 1 + std::cos(0.5), 1e-9);
        EXPECT_NEAR(hatches[0][2], 1 - std::sin(0.5), 1e-9);
        EXPECT_NEAR(hatches[0][3], 2.0, 1e-9);
        if (c.hatchLines == 2) {
            EXPECT_NEAR(hatches[1][0], 1.5, 1e-12);
            // The second line follows the same rule with its own values: half of the spacing 3 is
            // 1.5, so x is 1 + 1.5 * cos 1.5, about 1.106.
            EXPECT_NEAR(hatches[1][1], 1 + std::cos(1.5) * 1.5, 1e-9);
            EXPECT_NEAR(hatches[1][3], 3.0, 1e-9);
        }
    }
    // This fails if no case made a hatch, in which case none of the hatch checks above would have
    // run.
    EXPECT_GE(first, 0);
}

// A drawing that already holds the next pattern names keeps its styles: the new pattern takes a
// name of its own and its own lines.
TEST_F(V7ReaderTest, APatternNeverTakesAnExistingPatternsStyle) {
    auto shapeWithPattern = [](CIsffOutStream& out) {
        CIsffShape shape = Shape(6, {CVertex(0, 0), CVertex(4, 0), CVertex(4, 4), CVertex(0, 0)});
        auto* pattern = new CPatternAttrib();
        pattern->SetSpacing1(TRUE, 0.25);
        shape.AddLinkage(pattern);
        shape.Write(out);
    };
    const Bytes bytes = Design2D().Make(shapeWithPattern);
    ASSERT_EQ(Import(bytes), 1);
    // The counter's value depends on what ran earlier in the process, so the test imports once to
    // learn it and reckons from there.
    const int n = PatternNumber(BrushName(Graphics(true).at(0)));
    TableStruct* brushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    // The next two names are occupied by empty hatch styles. Taking one over would leave the new
    // shape without its own lines, so the expected number is n + 3.
    for (int taken : {n + 1, n + 2}) {
        const std::string name = "DGN_Pattern " + std::to_string(taken);
        ASSERT_NE(BrushStyleNew(brushes, name.c_str(), BRUSH_KIND_HATCH), 0);
    }
    // The drawing is not renewed in between, so the second shape joins the first and the occupied
    // names are still there.
    ASSERT_EQ(Import(bytes), 1);
    const auto shapes = Graphics(true);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(BrushName(shapes[1]), "DGN_Pattern " + std::to_string(n + 3));
    ASSERT_EQ(Hatches(shapes[1]).size(), 1u);
    EXPECT_NEAR(Hatches(shapes[1])[0][3], 0.25, 1e-12);
}

// ---- lines, shapes, arcs and curves -------------------------------------------------------------

TEST_F(V7ReaderTest, LinesLineStringsAndShapes) {
    // Opened gives an importer with its header loaded but without running the import, so a
    // converter can be called on an element that was never written to a file. That is why z
    // survives below although the design is 2D.
    Opened opened(app_, d_, Design2D().Make([](CIsffOutStream&) {}));
    CIsffLine line;
    line.SetStartPoint(CVertex(1, 2, 3));
    line.SetEndPoint(CVertex(4, 5, 6));
    auto [lineResult, lineObject] = opened.Convert(&CDgnImport::ConvertLine, line);
    ASSERT_EQ(lineResult, 1);
    const auto& two = static_cast<const CPolyLine3D&>(*lineObject);
    ASSERT_EQ(two.GetVertexCount(), 2);
    EXPECT_FALSE(two.IsClosed());
    ExpectNear(two.GetVertex(1), CVertex(4, 5, 6));

    CIsffShape string = Shape(4, {CVertex(0, 0), CVertex(1, 0), CVertex(1, 1)});
    auto [stringResult, stringObject] = opened.Convert(&CDgnImport::ConvertLineString, string);
    ASSERT_EQ(stringResult, 1);
    EXPECT_EQ(static_cast<const CPolyLine3D&>(*stringObject).GetVertexCount(), 3);
    EXPECT_FALSE(static_cast<const CPolyLine3D&>(*stringObject).IsClosed());

    CIsffShape shape = Shape(6, {CVertex(0, 0), CVertex(1, 0), CVertex(1, 1), CVertex(0, 0)});
    auto [shapeResult, shapeObject] = opened.Convert(&CDgnImport::ConvertLineString, shape);
    ASSERT_EQ(shapeResult, 1);
    // The last point repeats the first and stays in the list, so the closed flag has to be set
    // without adding another copy.
    const auto& closed = static_cast<const CPolyLine3D&>(*shapeObject);
    EXPECT_TRUE(closed.IsClosed());
    EXPECT_EQ(closed.GetVertexCount(), 4); // closed without an extra vertex
}

TEST_F(V7ReaderTest, ArcsKeepTheirSweptRangeAndDirection) {
    Design design = Design2D();
    design.is3D = 1;
    Opened opened(app_, d_, design.Make([](CIsffOutStream&) {}));
    // The angles are expected in rising order whatever the direction: a start of 0.5 with a sweep
    // of -1 gives the range -0.5 to 0.5, and the clockwise flag keeps the direction. A radius of
    // 1e-8 is refused like one of 0.
    const struct {
        const char* name;
        int type;
        double primary, secondary, start, sweep;
        int result;
        double low, high;
        int clockwise, closed;
    } cases[] = {
        {"counter-clockwise", 16, 3, 2, 0.5, 1.0, 1, 0.5, 1.5, 0, 0},
        {"negative sweep", 16, 3, 2, 0.5, -1.0, 1, -0.5, 0.5, 1, 0},
        {"ellipse", 15, 3, 2, 0, 0, 1, 0, 2 * kPi, 0, 1},
        {"no primary axis", 16, 0, 2, 0, 1, 0, 0, 0, 0, 0},
        {"no secondary axis", 15, 3, 1e-8, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIsffArc arc = Arc(c.type, CVertex(10, 20, 30), c.primary, c.secondary, c.start, c.sweep, 0.25);
        auto [result, object] = opened.Convert(&CDgnImport::ConvertArc, arc);
        ASSERT_EQ(result, c.result);
        if (!result) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        const auto& made = static_cast<const CArc3D&>(*object);
        EXPECT_NEAR(made.GetStartAngle(), c.low, 1e-6);
        EXPECT_NEAR(made.GetEndAngle(), c.high, 1e-6);
        EXPECT_EQ(made.IsClockwise(), c.clockwise);
        EXPECT_EQ(made.IsEllipse(), c.closed);
        EXPECT_EQ(made.GetPrimaryRadius(), c.primary);
        // The arc itself stays centred on the origin; its position is carried entirely by the
        // matrix.
        ExpectNear(made.GetCenter(), CVertex());
        // Placed by the element's rotation and centre.
        const CHMatrix& m = made.GetBrushedProperties().GetMatrix();
        // The unit x vector ends up at the element's centre moved by (cos 0.25, sin 0.25). One
        // point thus checks the rotation of 0.25 and the shift to (10, 20, 30) together.
        ExpectNear(CVertex(1, 0, 0) * m, CVertex(10 + std::cos(0.25), 20 + std::sin(0.25), 30));
    }
}

TEST_F(V7ReaderTest, CurvesDropTheirTwoEndVerticesEachSide) {
    Opened opened(app_, d_, Design2D().Make([](CIsffOutStream&) {}));
    // Of n points the curve keeps n - 4, so 4 points leave nothing and are refused, 5 leave one
    // and 6 leave two. Point i is (i, i * i), which lets a kept vertex show its original index:
    // the first one is (2, 4), the third point written.
    for (int count : {4, 5, 6}) {
        std::vector<CVertex> points;
        for (int i = 0; i < count; ++i)
            points.emplace_back(i, i * i);
        CIsffShape curve = Shape(11, points);
        auto [result, object] = opened.Convert(&CDgnImport::ConvertCurve, curve);
        if (count == 4) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_EQ(result, 1);
        const auto& spline = static_cast<const CCurve3D&>(*object);
        EXPECT_EQ(spline.GetForm(), 0);
        ASSERT_EQ(spline.GetVertexCount(), count - 4);
        ExpectNear(spline.GetVertex(0), CVertex(2, 4));
        if (count == 6) ExpectNear(spline.GetVertex(1), CVertex(3, 9));
    }
}

TEST_F(V7ReaderTest, ComplexChainsAndShapes) {
    Design design = Design2D();
    design.colourTable = true;
    design.colours = {{2, RGB(2, 0, 0)}, {5, RGB(5, 0, 0)}};
    auto components = [](int arcSweepSign) {
        // (2, 2) - (2, 1), then a quarter arc on to (1, 0) about (1, 1).
        auto* string = new CIsffShape(Shape(4, {CVertex(2, 2), CVertex(2, 1)}, 1, 2));
        // Both signs describe the same quarter of the circle. The negative one starts at angle 0,
        // which is (2, 1), and runs clockwise to (1, 0); the positive one starts at -kPi / 2,
        // which is (1, 0), and runs to (2, 1). Only the first continues the line string in its own
        // direction.
        auto* arc = new CIsffArc(Arc(16, CVertex(1, 1), 1, 1, arcSweepSign < 0 ? 0 : -kPi / 2, arcSweepSign * kPi / 2));
        Look(*arc, 1, 2);
        return std::vector<CDispHeader*>{string, arc};
    };
    const Bytes bytes = design.Make([&](CIsffOutStream& out) {
        for (int type : {12, 14}) {
            for (int sign : {-1, 1}) {
                std::vector<CDispHeader*> parts = components(sign);
                // The header gets colour 5 and the components colour 2, so the pen of the outline
                // shows which of them it was taken from. The fill linkage goes only with the
                // positive sign.
                WriteComplex(out, type, parts, [&](CDispHeader& header) {
                    header.SetColor(5);
                    if (sign > 0) header.AddLinkage(new CFillAttrib());
                });
                // The components are still owned by the test after WriteComplex, so they are
                // deleted here, once they have been written.
                for (CDispHeader* p : parts)
                    delete p;
            }
        }
        // A complex shape cut short, with a fill linkage: its components are not there.
        WriteComplex(out, 14, {}, [](CDispHeader& header) { header.AddLinkage(new CFillAttrib()); });
        // The line after the incomplete shape shows that reading goes on behind it.
        WriteLine(out, CVertex(7, 7), CVertex(8, 8));
    });
    ASSERT_EQ(Import(bytes), 1);
    const auto graphics = Graphics(true);
    // Chain without linkage: 2 components; chain with a fill linkage: 1 + 2; two shapes: 2 x (1 + 2);
    // the shape cut short: nothing; the line.
    ASSERT_EQ(graphics.size(), 2u + 3u + 6u + 1u);
    // The positions of the three outlines in the list. The bare chain fills 0 and 1; each of the
    // others puts its outline ahead of its two components, so outlines come at 2, 5 and 8 and the
    // final line at 11.
    for (int at : {2, 5, 8}) {
        GraphicStruct* outline = graphics[static_cast<size_t>(at)];
        SCOPED_TRACE(at);
        ASSERT_EQ(GraphicRecKind(outline), GRAPHIC_KIND_CUSTOM);
        EXPECT_EQ(GraphicGetPenColor(outline), static_cast<LONG>(RGB(2, 0, 0))); // the first component's
        const auto points = Points(outline);
        ASSERT_GT(points.size(), 4u);
        ExpectNear(points[0], CVertex(2, 2));
        ExpectNear(points[1], CVertex(2, 1));
        // The clockwise arc (of the shape at 5) runs from (2, 1) to (1, 0), its points reversed; the
        // others from (1, 0) to (2, 1). The outline closes back to its first vertex.
        const bool clockwise = at == 5;
        ExpectNear(points[2], clockwise ? CVertex(2, 1) : CVertex(1, 0), 1e-6);
        ExpectNear(points[points.size() - 2], clockwise ? CVertex(1, 0) : CVertex(2, 1), 1e-6);
        ExpectNear(points.back(), CVertex(2, 2));
    }
    // A chain never gets a brush, even with a fill linkage; a shape does.
    EXPECT_EQ(GraphicGetBrushStyle(graphics[2]), 0);
    EXPECT_EQ(BrushName(graphics[8]), "Solid Fill");
    EXPECT_EQ(GraphicGetBrushStyle(graphics[5]), 0);
    ExpectNear(Points(graphics.back()).front(), CVertex(7, 7));
}

TEST_F(V7ReaderTest, BSplinesBecomeCurvesInTheirPlaneOrPolylines) {
    Design design = Design2D();
    design.is3D = 1;
    Opened opened(app_, d_, design.Make([](CIsffOutStream&) {}));
    auto make = [](int poles, int order, bool closed, bool tilted, bool flat) {
        CIsffBSplineCurve curve;
        curve.SetOrder(order);
        curve.SetClosed(closed);
        curve.SetPoleCount(poles);
        // The x of each pole is its index and y runs 0, 2, 4 over and over, so the poles never lie
        // on one line and the choice of z alone decides whether they share a plane.
        for (int i = 0; i < poles; ++i) {
            const double x = i, y = (i % 3) * 2.0;
            // In the plane z = x (tilted), z = 5 (flat), or off any plane.
            curve.SetPole(i, CVertex(x, y, tilted ? x : flat ? 5.0 : i * i * 0.5 + y));
        }
        return curve;
    };
    // Refused.
    {
        CIsffBSplineCurve hidden = make(5, 3, false, true, false);
        // Each of the four curves breaks one condition. This one lacks a flag bit, the second has
        // 3 poles for order 4, the third has 3 knots where 6 poles of order 4 take 2, and the last
        // has 4 weights for 5 poles.
        hidden.m_curveFlags &= ~0x10;
        CIsffBSplineCurve few = make(3, 4, false, true, false);
        CIsffBSplineCurve knots = make(6, 4, false, true, false);
        knots.SetKnotCount(3);
        CIsffBSplineCurve weights = make(5, 3, false, true, false);
        weights.SetRational(1);
        weights.SetWeightCount(4);
        for (CIsffBSplineCurve* c : {&hidden, &few, &knots, &weights}) {
            auto [result, object] = opened.Convert(&CDgnImport::ConvertBSplineCurve, *c);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(object, nullptr);
        }
    }
    // Planar: a spline curve of the poles in the plane's frame.
    for (bool tilted : {true, false}) {
        // The two passes use different planes, z = x and z = 5, so the frame is checked once as a
        // turn and once as a plain lift.
        CIsffBSplineCurve planar = make(6, 4, false, tilted, !tilted);
        planar.SetKnotCount(2);
        planar.SetRational(1);
        planar.SetWeightCount(6);
        // The weights rise from 0.5 in steps of 0.1, so the last is 0.5 + 5 * 0.1 = 1.0, as
        // checked below. Unequal weights would show a wrong order or a missing entry.
        for (int i = 0; i < 6; ++i)
            planar.SetWeight(i, 0.5 + i * 0.1);
        auto [result, object] = opened.Convert(&CDgnImport::ConvertBSplineCurve, planar);
        ASSERT_EQ(result, 1);
        const auto* curve = dynamic_cast<const CCurve3D*>(object.get());
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetOrder(), 4);
        EXPECT_EQ(curve->IsRational(), 1);
        ASSERT_EQ(curve->GetKnotCount(), 2);
        EXPECT_DOUBLE_EQ(curve->GetKnot(1), planar.GetUniformKnot(1));
        ASSERT_EQ(curve->GetWeightCount(), 6);
        EXPECT_NEAR(curve->GetWeight(5), 1.0, 1e-9);
        ASSERT_EQ(curve->GetVertexCount(), 6);
        const CHMatrix& frame = const_cast<CCurve3D*>(curve)->GetBrushedProperties().GetMatrix();
        // In the plane's frame z has to be exactly 0. Multiplying by the frame must lead back to
        // the pole as written, so the poles and the matrix are checked as a pair.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(curve->GetVertex(i).GetZ(), 0.0);
            ExpectNear(curve->GetVertex(i) * frame, planar.GetPole(i), 1e-9);
        }
        // The element's own poles are left as they were.
        EXPECT_EQ(planar.GetPole(5).GetX(), 5.0);
    }
    // Not planar: the evaluated polyline, 21 points a span.
    for (bool closed : {false, true}) {
        CIsffBSplineCurve curve = make(7, 4, closed, false, false);
        auto [result, object] = opened.Convert(&CDgnImport::ConvertBSplineCurve, curve);
        ASSERT_EQ(result, 1);
        const auto* polyline = dynamic_cast<const CPolyLine3D*>(object.get());
        ASSERT_NE(polyline, nullptr);
        EXPECT_EQ(dynamic_cast<const CCurve3D*>(polyline), nullptr);
        // The spans are counted from pole to pole: 7 poles give 6 in an open curve, hence 126
        // points, and 7 in a closed one, where the last pole joins the first, hence 147.
        EXPECT_EQ(polyline->GetVertexCount(), closed ? 21 * 7 : 21 * 6);
        EXPECT_EQ(polyline->IsClosed(), closed ? 1 : 0);
    }
}

// ---- the plane of points ------------------------------------------------------------------------

TEST(PlaneMatrixOfPoints, FramesAndRefusals) {
    const double s = std::sqrt(0.5);
    // Up to two points are accepted even though they fix no single plane. Three or more must span
    // one: points on a single line are refused, and so is a set with one point off the plane, even
    // when that point comes last.
    const struct {
        const char* name;
        std::vector<CVertex> points;
        bool matrix;
    } cases[] = {
        {"no point", {}, false},
        {"one point", {CVertex(1, 2, 3)}, true},
        {"equal points", {CVertex(1, 2, 3), CVertex(1, 2, 3)}, true},
        {"two points", {CVertex(1, 2, 3), CVertex(4, 6, 3)}, true},
        {"a vertical pair", {CVertex(1, 2, 3), CVertex(1, 2, 8)}, true},
        {"collinear", {CVertex(0, 0, 0), CVertex(1, 1, 1), CVertex(3, 3, 3)}, false},
        {"flat", {CVertex(0, 0, 2), CVertex(5, 0, 2), CVertex(5, 5, 2), CVertex(1, 4, 2)}, true},
        {"tilted", {CVertex(1, 1, 1), CVertex(3, 1, 3), CVertex(1, 4, 1), CVertex(2, 2, 2)}, true},
        {"tilted about x", {CVertex(0, 0, 0), CVertex(1, 0, 0), CVertex(0, s, s), CVertex(4, 2 * s, 2 * s)}, true},
        {"not coplanar", {CVertex(0, 0, 0), CVertex(4, 0, 0), CVertex(0, 4, 0), CVertex(1, 1, 0), CVertex(1, 1, 1)}, false},
        {"tilted, the last off", {CVertex(1, 1, 1), CVertex(3, 1, 3), CVertex(1, 4, 1), CVertex(2, 2, 2.5)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy is needed because the function works on the points in place. On success it leaves
        // them in the plane's frame, and the original list in the case is what they are compared
        // with.
        std::vector<CVertex> points = c.points;
        const CHMatrix m = PlaneMatrixOfPoints(points.data(), points.data() + points.size());
        ASSERT_EQ(!m.IsEmpty(), c.matrix);
        for (size_t i = 0; i < points.size(); ++i) {
            if (!c.matrix) {
                // Refused: every point back where it was.
                ExpectNear(points[i], c.points[i], 1e-12);
                continue;
            }
            EXPECT_EQ(points[i].GetZ(), 0.0);
            ExpectNear(points[i] * m, c.points[i], 1e-9);
        }
    }
    // A plane parallel to XY is only moved; the frame of an unturned plane keeps the world's x.
    std::vector<CVertex> flat = {CVertex(0, 0, 2), CVertex(5, 0, 2), CVertex(5, 5, 2)};
    const CHMatrix lift = PlaneMatrixOfPoints(flat.data(), flat.data() + flat.size());
    EXPECT_EQ(lift.GetElement(0, 0), 1.0);
    // The shift sits in the last row of the matrix, since points are multiplied from the left. The
    // lift by 2 is therefore at row 3, column 2.
    EXPECT_EQ(lift.GetElement(3, 2), 2.0);
    ExpectNear(flat[1], CVertex(5, 0, 0));
}

} // namespace v7reader_test
