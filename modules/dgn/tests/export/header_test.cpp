// The design-file header the writer puts first: units from the drawing's extents, views, level masks,
// named levels, the colour table and its background, and a header stored by an import.
#include "exportfixture.h"
#include "peer/ogrinfo.h"
#include "v7records.h"

#include "v7/isffcodec.h"
#include "v7/isffsettings.h"

#include "model/eedgraphic.h"

#include <fstream>
#include <iterator>
#include <map>

namespace dgnexport {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The records of a design file before its first graphic element (the header part).
Bytes HeaderRecords(const Bytes& file) {
    size_t at = 0;
    while (at + 4 <= file.size()) {
        const unsigned word = file[at] | (file[at + 1] << 8);
        const int type = (word >> 8) & 0x7F;
        if (word == 0xFFFF || (type != 9 && type != 8 && type != 10 && type != 66)) break;
        at += 4 + 2u * (file[at + 2] | (file[at + 3] << 8));
    }
    return Bytes(file.begin(), file.begin() + static_cast<long>(std::min(at, file.size())));
}

// A colour table record: the background, then colour i = (3i, 255 - i, 7i).
Bytes ColorTable(COLORREF background) {
    CIsffOutStream out;
    out.OpenMemory();
    CIsffColorMap map(background);
    map.Write(out);
    for (int i = 0; i < 255; ++i) {
        out.WriteByte(static_cast<unsigned char>(3 * i));
        out.WriteByte(static_cast<unsigned char>(255 - i));
        out.WriteByte(static_cast<unsigned char>(7 * i));
    }
    out.WriteWord(map.m_secondWord);
    out.WriteFixedString(map.GetComment(), 64);
    const char* data = out.GetMemoryData();
    return Bytes(data, data + out.GetMemorySize());
}

enum class Damage { None, Interrupted, Short };

struct StoredFont {
    const char* name;
    int number;
};

// Stores a header under the space root as an import leaves it: "DGN_Import", the byte count, chunks
// of 127 bytes, and the fonts the design's font numbers became (name, number).
void StoreHeader(GraphicStruct* root, const Bytes& bytes, Damage damage = Damage::None,
                 std::initializer_list<StoredFont> fonts = {}) {
    CEedGraphic holder;
    holder.CreateHolder();
    holder.AddString("DGN_Import");
    holder.AddInt32(static_cast<int>(bytes.size()));
    for (size_t at = 0, chunk = 0; at < bytes.size(); at += 127, ++chunk) {
        if (chunk == 2 && damage == Damage::Interrupted) holder.AddString("something else");
        int n = static_cast<int>(std::min<size_t>(127, bytes.size() - at));
        if (at + 127 >= bytes.size() && damage == Damage::Short) n -= 1;
        holder.AddBinary(bytes.data() + at, n);
    }
    for (const StoredFont& font : fonts) {
        holder.AddString(font.name);
        holder.AddInt32(font.number);
    }
    GraphicAdd(root, holder.GetGraphic());
}

TEST_F(ExportTest, UnitsOfResolutionFromTheLargestCoordinate) {
    // A small drawing: as many units of resolution as keep 16 times the largest coordinate within 32
    // bits; a large one: as many as keep it within 32 bits, at most 10000; each rounded down to the
    // leading digit's step. The count per master unit is a 32-bit value too: a tiny drawing gets
    // 2147483000 (one sub unit per master), where it got 10^5 sub units of 1342177279 each.
    struct Case {
        double largest;
        int sub, uor;
    } cases[] = {{1000, 1, 134000},       {2.5e5, 1, 8000},  {3e6, 1, 700},       {1e8, 1, 20},
                 {-1e8, 1, 20},           {1, 1, 134217000}, {0.5, 1, 268435000}, {1e-6, 1, 2147483000},
                 {0.0575, 1, 2147483000}, {2147483647, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        GraphicStruct* line = Line(Model(), {CVertex(0, 0, 0), CVertex(c.largest, c.largest / 2, -c.largest / 3)});
        ReadBack r = WriteRead();
        ASSERT_NE(r.Settings(), nullptr);
        EXPECT_EQ(r.Settings()->GetSubunitsPerMaster(), c.sub);
        EXPECT_NEAR(r.Settings()->GetUorPerSubunit(), c.uor, 1);
        auto lines = r.OfType(3);
        ASSERT_EQ(lines.size(), 1u);
        // Each coordinate within half a unit of resolution: the part keeps its shape.
        const double half = 0.5 / (static_cast<double>(c.sub) * c.uor) * (1 + 1e-9);
        const CVertex end = static_cast<CIsffLine*>(lines[0])->GetEndPoint();
        EXPECT_NEAR(end.GetX(), c.largest, half);
        EXPECT_NEAR(end.GetY(), c.largest / 2, half);
        EXPECT_NEAR(end.GetZ(), -c.largest / 3, half);
        GraphicDelete(Model(), line);
        GraphicDispose(&line);
    }
    // Beyond 2^31 - 1 design units every coordinate would be 0: the export is refused.
    Line(Model(), {CVertex(0, 0, 0), CVertex(3e9, 0, 0)});
    EXPECT_EQ(Write(File("huge.dgn")), kErrorTooLarge);
}

TEST_F(ExportTest, CoordinatesRoundToTheNearestUnitOfResolution) {
    // 0.71525 at 10^5 units would be 71524.99999999999 before rounding; the file holds 71525.
    struct Case {
        double value;
        int32_t stored;
    } cases[] = {{0.71525 * 100000, 71525}, {2.5, 2}, {3.5, 4}, {-2.6, -3}, {-0.4, 0}, {2147483647.4, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundedInteger(c.value), c.stored) << c.value;
    for (double bad : {2147483647.6, -2147483648.6, double(INFINITY), double(NAN)}) {
        try {
            RoundedInteger(bad);
            ADD_FAILURE() << bad;
        } catch (CExceptionKvw* e) {
            EXPECT_EQ(e->GetCode(), FILTER_ERR_VALUE);
            e->Delete();
        }
    }
}

TEST_F(ExportTest, AnEmptySpaceKeepsTheSeedsUnitsAndView) {
    CIsffStream seedIn;
    CDgnLoader seed;
    seedIn.OpenSeed(0);
    seed.Load(seedIn);
    ReadBack r = WriteRead();
    ASSERT_NE(r.Settings(), nullptr);
    EXPECT_EQ(r.Settings()->GetSubunitsPerMaster(), seed.GetSettings()->GetSubunitsPerMaster());
    EXPECT_EQ(r.Settings()->GetUorPerSubunit(), seed.GetSettings()->GetUorPerSubunit());
    const CIsffViewInfo& view = r.Settings()->GetViewInfo(0);
    EXPECT_TRUE(view.m_flags & 0x80);
    EXPECT_EQ(view.m_origin.x, seed.GetSettings()->GetViewInfo(0).m_origin.x);
    EXPECT_EQ(view.m_delta.y, seed.GetSettings()->GetViewInfo(0).m_delta.y);
    for (int v = 1; v < 8; ++v)
        EXPECT_FALSE(r.Settings()->GetViewInfo(v).m_flags & 0x80) << v;
}

TEST_F(ExportTest, ViewsFromTheSpacesViewports) {
    // Viewports of the other space are passed over; the first eight of this space become views.
    for (int i = 0; i < 10; ++i) {
        ViewportStruct* viewport = ViewportNewEx();
        ViewportSetSpaceMode(viewport, i == 3 ? 0 : 1);
        ViewportSetPaperSpace(viewport, i == 3 ? 1 : 0);
        ExtentsSet(ViewportGetExtents(viewport), i, 0, 0, 10 + i, 20, 5);
        NamedViewNew(d_, ("View" + std::to_string(i)).c_str(), viewport);
        ViewportDispose(&viewport);
    }
    Line(Model(), {CVertex(0, 0, 0), CVertex(100, 50, 0)});
    ReadBack r = WriteRead();
    ASSERT_NE(r.Settings(), nullptr);
    std::vector<double> origins;
    for (int v = 0; v < 8; ++v) {
        const CIsffViewInfo& view = r.Settings()->GetViewInfo(v);
        EXPECT_TRUE(view.m_flags & 0x80) << v;
        origins.push_back(view.m_origin.x);
        // Layer "0" is level 1, visible.
        EXPECT_EQ(view.m_levels[0] & 1, 1) << v;
    }
    // The drawing's own extents view first (its extents not valid: the seed's origin), then the named
    // ones without the paper-space viewport 3; view 9 is not written.
    EXPECT_EQ(std::vector<double>(origins.begin() + 1, origins.end()), (std::vector<double>{0, 1, 2, 4, 5, 6, 7}));
    EXPECT_NEAR(r.Settings()->GetViewInfo(2).m_delta.x, 10, 1e-3);
}

TEST_F(ExportTest, LayersGiveLevelsMasksAndNamedLevels) {
    for (int i = 1; i <= 16; ++i)
        Layer(("Layer" + std::to_string(i)).c_str(), i % 5 != 0);
    Line(Model(), {CVertex(0, 0, 0), CVertex(1, 1, 1)}, Pen("Layer7"));
    ReadBack r = WriteRead();
    // 17 layers: named levels of 8, 8 and 1 entries, in table order.
    std::vector<int> counts;
    std::vector<CString> names;
    for (CRecHeader* e : r.OfType(66)) {
        auto* named = dynamic_cast<CIsffNamedLevel*>(e);
        if (!named || e->GetLevel() != 6) continue;
        counts.push_back(named->m_levelCount);
        for (int i = 0; i < named->m_levelCount; ++i)
            names.push_back(named->m_levels[i].m_name.Get());
        EXPECT_EQ(named->m_levels[0].m_comment.Get(), named->m_levels[0].m_name.Get());
    }
    EXPECT_EQ(counts, (std::vector<int>{8, 8, 1}));
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names[0], "0");
    EXPECT_EQ(names[16], "Layer16");
    // Levels in table order: "0" 1, Layer1 2 ... Layer7 8.
    auto lines = r.OfType(3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetLevel(), 8);
    // The mask: hidden layers (5, 10, 15) have their bit clear.
    const CIsffViewInfo& view = r.Settings()->GetViewInfo(0);
    auto bit = [&](int level) { return (view.m_levels[(level - 1) / 16] >> ((level - 1) % 16)) & 1; };
    EXPECT_EQ(bit(1), 1);
    EXPECT_EQ(bit(6), 0); // Layer5
    EXPECT_EQ(bit(7), 1);
    EXPECT_EQ(bit(16), 0); // Layer15
    EXPECT_EQ(bit(17), 1);
    EXPECT_EQ(bit(18), 0); // no such layer
}

// The colour table's background is the drawing's, also when elements have its colour: a reader shows
// those in the contrasting colour, where a background a step off the table's colours would hide them
// (white elements on a white drawing, say).
TEST_F(ExportTest, TheBackgroundIsTheDrawingsAlsoWhenElementsHaveItsColour) {
    for (const COLORREF b : {RGB(10, 20, 30), RGB(255, 255, 255), RGB(0, 0, 0)}) {
        SCOPED_TRACE(b);
        d_ = (HostDrawingClose(&d_), HostDrawingNew(app_));
        DrawingSetModelBackground(d_, b);
        Line(Model(), {CVertex(0, 0, 0), CVertex(1, 1, 1)}, Pen("0", static_cast<int>(b)));
        Line(Model(), {CVertex(0, 0, 0), CVertex(2, 1, 1)}, Pen("0", static_cast<int>(b + 8)));
        Line(Model(), {CVertex(0, 0, 0), CVertex(3, 1, 1)}, Pen("0", static_cast<int>(RGB(255, 255, 255))));
        ReadBack r = WriteRead();
        EXPECT_EQ(r.loader->GetBackgroundColor(), b);
    }
}

TEST_F(ExportTest, ColourTableEntriesBeyondTheDrawingsComeFromTheDefaultTable) {
    for (int i = 0; i < 40; ++i)
        Line(Model(), {CVertex(i, 0, 0), CVertex(i, 1, 1)}, Pen("0", static_cast<int>(RGB(i, 100 + i, 200))));
    ReadBack r = WriteRead();
    CDgnPaletteEx& palette = r.loader->GetPalette();
    const LOGPALETTE& defaults = kDefaultDgnColorTable;
    int drawingColours = 0;
    for (int i = 0; i < 255; ++i) {
        const COLORREF c = palette.GetColor(i);
        if (GetBValue(c) == 200 && GetGValue(c) == 100 + GetRValue(c)) ++drawingColours;
    }
    EXPECT_EQ(drawingColours, 40);
    const PALETTEENTRY& last = defaults.palPalEntry[254];
    EXPECT_EQ(palette.GetColor(254), RGB(last.peRed, last.peGreen, last.peBlue));
    const PALETTEENTRY& e100 = defaults.palPalEntry[100];
    EXPECT_EQ(palette.GetColor(100), RGB(e100.peRed, e100.peGreen, e100.peBlue));
}

// Named-level records of a header of the dimension given (level number, name), eight to a record.
Bytes NamedLevels(int is3D, std::initializer_list<std::pair<const char*, int>> levels) {
    CIsffOutStream out;
    out.OpenMemory();
    out.Set3D(is3D);
    const std::vector<std::pair<const char*, int>> all(levels);
    for (size_t first = 0; first < all.size(); first += 8) {
        CIsffNamedLevel named;
        const int count = static_cast<int>(std::min<size_t>(8, all.size() - first));
        named.SetLevelCount(count);
        for (int i = 0; i < count; ++i) {
            named.SetLevelName(i, all[first + static_cast<size_t>(i)].first);
            named.SetLevelNumber(i, all[first + static_cast<size_t>(i)].second);
        }
        named.Write(out);
    }
    const char* data = out.GetMemoryData();
    return Bytes(data, data + out.GetMemorySize());
}

// The named levels of a file read back: name -> number, and how often each name is listed.
std::map<std::string, std::pair<int, int>> NamedLevelsOf(const ReadBack& r) {
    std::map<std::string, std::pair<int, int>> levels;
    for (CRecHeader* e : r.OfType(66)) {
        auto* named = dynamic_cast<CIsffNamedLevel*>(e);
        if (!named || e->GetLevel() != 6) continue;
        for (int i = 0; i < named->m_levelCount; ++i) {
            auto& [number, times] = levels[named->m_levels[i].m_name.Get().GetString()];
            number = named->m_levels[i].m_levelNumber;
            ++times;
        }
    }
    return levels;
}

class StoredHeaderTest : public ExportTest {
protected:
    Bytes Header3D() {
        const Bytes sample = ReadBytes(std::string(GX_SAMPLES_DIR) + "/dgn/seed_3d.dgn");
        Bytes header = HeaderRecords(sample);
        const Bytes table = ColorTable(RGB(1, 2, 3));
        header.insert(header.end(), table.begin(), table.end());
        return header;
    }
    void SetUnitName(const char* name) { TableSetStringVar(DrawingRecVarTable(d_), DRAWING_VAR_UNIT_NAME, name); }
};

// A header an import stored (seed_3d.dgn's: metres of 1000 millimetres, one unit of resolution each,
// with named levels 20 "Roads" and 38 "Rivers"): the layers of those names keep their levels, the
// others take free ones, and each name is listed once. The units and their names stay while the
// drawing's unit is the design's master unit and the design's resolution holds the drawing; else
// they are the drawing's unit and a resolution of its extents.
TEST_F(StoredHeaderTest, TheDesignsNamedLevelsAndUnitsStay) {
    struct Case {
        const char* unit;
        double reach;
        bool designUnits;
    } cases[] = {{"m", 10, true}, {"M", 2e6, true}, {"ft", 10, false}, {"m", 3e6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.reach));
        d_ = (HostDrawingClose(&d_), HostDrawingNew(app_));
        Bytes header = Header3D();
        ASSERT_GT(header.size(), 1000u) << "the sample seed_3d.dgn is missing";
        const Bytes levels = NamedLevels(1, {{"Roads", 20}, {"Rivers", 38}, {"Gone", 39}});
        header.insert(header.end(), levels.begin(), levels.end());
        StoreHeader(Model(), header);
        SetUnitName(c.unit);
        for (const char* layer : {"Other", "Rivers", "Roads"})
            Layer(layer);
        Line(Model(), {CVertex(0, 0, 0), CVertex(c.reach, 1, 1)}, Pen("Roads"));
        Line(Model(), {CVertex(0, 0, 0), CVertex(2, 1, 1)}, Pen("Rivers"));
        Line(Model(), {CVertex(0, 0, 0), CVertex(3, 1, 1)}, Pen("Other"));
        ReadBack r = WriteRead();
        ASSERT_NE(r.Settings(), nullptr);
        std::vector<int> lineLevels;
        for (CRecHeader* line : r.OfType(3))
            lineLevels.push_back(line->GetLevel());
        EXPECT_EQ(lineLevels, (std::vector<int>{20, 38, 2}));
        const auto named = NamedLevelsOf(r);
        EXPECT_EQ(named, (std::map<std::string, std::pair<int, int>>{
                             {"0", {1, 1}}, {"Other", {2, 1}}, {"Rivers", {38, 1}}, {"Roads", {20, 1}}}));
        if (c.designUnits) {
            EXPECT_EQ(r.Settings()->GetSubunitsPerMaster(), 1000);
            EXPECT_EQ(r.Settings()->GetUorPerSubunit(), 1);
            EXPECT_EQ(r.Settings()->m_storedMasterUnitName, "m");
            EXPECT_EQ(r.Settings()->GetSubUnitName(), "mm");
        } else {
            EXPECT_EQ(r.Settings()->GetSubunitsPerMaster(), 1);
            EXPECT_EQ(r.Settings()->m_storedMasterUnitName, c.unit);
            EXPECT_EQ(r.Settings()->GetSubUnitName(), c.unit);
        }
        // The far end within a unit of resolution.
        const double uor = r.Settings()->GetUorPerMaster();
        EXPECT_NEAR(static_cast<CIsffLine*>(r.OfType(3)[0])->GetEndPoint().GetX(), c.reach, 0.5 / uor + 1e-9);
    }
}

TEST_F(StoredHeaderTest, AStoredHeaderWinsOverTheSeed) {
    const Bytes header = Header3D();
    ASSERT_GT(header.size(), 1000u) << "the sample seed_3d.dgn is missing";
    // The fonts after it: a font the host lacks and one it has take the design's numbers back; a
    // number beyond a font number is none.
    StoreHeader(Model(), header, Damage::None, {{"romans.shx", 3}, {"Courier New", 23}, {"Txt", 300}});
    Line(Model(), {CVertex(0, 0, 0), CVertex(10, 5, 3)}, Pen("0", static_cast<int>(RGB(30, 245, 70))));
    const struct {
        const char* font;
        int number;
    } texts[] = {{"romans.shx", 3}, {"Courier New", 23}, {"Txt", 0}, {"Arial", 0}};
    for (const auto& t : texts)
        Text(Model(), CVertex(1, 1, 0), "Abc", 1, 0, 2049, t.font);
    ReadBack r = WriteRead();
    ASSERT_NE(r.Settings(), nullptr);
    // Its colours, its units' names kept apart from the drawing's, and no global origin.
    EXPECT_EQ(r.loader->GetPalette().GetColor(10), RGB(30, 245, 70));
    EXPECT_EQ(r.loader->GetBackgroundColor(), RGB(1, 2, 3));
    EXPECT_EQ(r.Settings()->m_globalOrigin.x, 0);
    EXPECT_EQ(r.Settings()->m_globalOrigin.z, 0);
    auto lines = r.OfType(3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(static_cast<CDispHeader*>(lines[0])->GetColor(), 10);
    EXPECT_NEAR(static_cast<CIsffLine*>(lines[0])->GetEndPoint().GetZ(), 3, 1e-3);
    const auto written = r.OfType(17);
    ASSERT_EQ(written.size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(static_cast<CIsffText*>(written[i])->GetFontNumber(), texts[i].number) << texts[i].font;

    // GDAL shows the stored table's colour, and coordinates without the sample's global origin.
    REQUIRE_OGRINFO();
    ogrinfo::Listing listing = ogrinfo::Run(File("out.dgn"));
    EXPECT_EQ(listing.errors.find("ERROR"), std::string::npos) << listing.errors;
    ASSERT_EQ(listing.features.size(), 1 + std::size(texts)) << listing.output;
    EXPECT_NE(listing.features[0].style.find("c:#1ef546"), std::string::npos) << listing.features[0].style;
    const std::vector<double> n = listing.features[0].Numbers();
    ASSERT_EQ(n.size(), 6u) << listing.features[0].geometry;
    EXPECT_NEAR(n[3], 10, 1e-3);
    EXPECT_NEAR(n[5], 3, 1e-3);
}

// A 2D file's views keep a z too. Some of gdal_written_2d.dgn's lie at its global origin's depth,
// -21474836 m: at the units of a drawing of ten metres that is no coordinate of the file, and those
// views are written at depth 0 where they failed the export.
TEST_F(StoredHeaderTest, A2DHeaderWhoseViewDepthsDoNotFitIsWrittenAtDepth0) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/gdal_written_2d.dgn";
    const Bytes header = HeaderRecords(ReadBytes(sample));
    ASSERT_GT(header.size(), 1000u) << "the sample gdal_written_2d.dgn is missing";
    ReadBack stored = Read(sample);
    ASSERT_NE(stored.Settings(), nullptr);
    // View 4 lies at x -1122.98 m, y -76.2 m and z -21474836 m.
    const DPoint3 stored4 = stored.Settings()->GetViewInfo(3).m_origin;
    ASSERT_LT(stored4.z, -2.2e5);
    UsePaper();
    StoreHeader(Paper(), header);
    Line(Paper(), {CVertex(0, 0, 0), CVertex(2000, 5, 0)});
    ReadBack r = WriteRead("out.dgn", Paper());
    ASSERT_NE(r.Settings(), nullptr);
    EXPECT_EQ(r.in->Is3D(), 0);
    EXPECT_EQ(r.Settings()->GetUorPerSubunit(), 67000);
    // Its x and y are coordinates of the file: only its depth goes.
    const DPoint3 written4 = r.Settings()->GetViewInfo(3).m_origin;
    EXPECT_NEAR(written4.x, stored4.x, 1e-4);
    EXPECT_NEAR(written4.y, stored4.y, 1e-4);
    EXPECT_EQ(written4.z, 0);
    EXPECT_EQ(r.Settings()->GetViewInfo(0).m_flags & 0x80, 0x80);
    ASSERT_EQ(r.OfType(3).size(), 1u);
}

// A damaged header is dropped whole; a whole one gives the file its dimension, also in a space of the
// other (a 2D design's in the model space its import filled: the file is 2D), and its colour table
// and background.
TEST_F(StoredHeaderTest, DamagedHeadersAreDroppedAndWholeOnesGiveTheirDimension) {
    const LOGPALETTE& defaults = kDefaultDgnColorTable;
    const COLORREF default10 = RGB(defaults.palPalEntry[10].peRed, defaults.palPalEntry[10].peGreen,
                                   defaults.palPalEntry[10].peBlue);
    struct Case {
        const char* name;
        Damage damage;
        bool other2D;
    } cases[] = {{"interrupted", Damage::Interrupted, false}, {"short", Damage::Short, false}, {"2D", Damage::None, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d_ = (HostDrawingClose(&d_), HostDrawingNew(app_));
        Bytes header = Header3D();
        if (c.other2D) header[0] &= 0x7F; // the header word's 3D bit
        StoreHeader(Model(), header, c.damage);
        // In the plane z = 0, where a 2D design's drawing stays 2D.
        Line(Model(), {CVertex(0, 0, 0), CVertex(10, 5, c.other2D ? 0 : 3)});
        ReadBack r = WriteRead();
        ASSERT_NE(r.Settings(), nullptr);
        EXPECT_EQ(r.in->Is3D(), c.other2D ? 0 : 1);
        EXPECT_EQ(r.loader->GetBackgroundColor() == RGB(1, 2, 3), c.other2D);
        ASSERT_EQ(r.OfType(3).size(), 1u);
        EXPECT_NEAR(static_cast<CIsffLine*>(r.OfType(3)[0])->GetEndPoint().GetY(), 5, 1e-3);
        EXPECT_EQ(r.loader->GetPalette().GetColor(10), c.other2D ? RGB(30, 245, 70) : default10);
    }
}

// The header records of a design of our seed in feet of 10 sub units (thou) of 1000 units of
// resolution each, whose global origin (-2.5 million, -1.2 million feet) lets it hold points near
// state-plane coordinates.
Bytes SurveyHeader(int is3D) {
    const Bytes design = v7records::DesignFile(
        is3D, 10000, DPoint3(-2500000, -1200000, is3D ? -100 : 0), [](CIsffOutStream&) {},
        [](CIsffSettings& s) {
            s.SetMasterUnitName("FT");
            s.SetSubUnitName("TH");
            s.SetSubunitsPerMaster(10);
            s.SetUorPerSubunit(1000);
        });
    return HeaderRecords(design);
}

// A stored header with a global origin and the drawing in its master unit: the file keeps the units,
// their names and the origin while they hold the drawing from that origin (the points go out moved by
// it); the units without the origin while they hold it from none; else it gets other units, named
// after the drawing's unit, from the largest coordinate from the origin or from none, whichever is
// smaller (the origin staying with the first; the master unit keeps the case the design wrote it
// in). A drawing in another unit keeps neither. GDAL reads the line where the drawing has it.
TEST_F(StoredHeaderTest, TheGlobalOriginStaysWithTheUnitsWhileTheyHoldTheDrawing) {
    REQUIRE_OGRINFO();
    const struct Case {
        const char* name;
        const char* unit;
        CVertex from, to;
        int32_t sub, uor;
        const char *master, *subName;
        double originX;
    } cases[] = {
        {"near the origin", "ft", CVertex(2500100, 1200000, 0), CVertex(2500300, 1200050, 0), 10, 1000, "FT",
         "TH", -2500000},
        {"near 0", "ft", CVertex(0, 0, 0), CVertex(300, 50, 0), 10, 1000, "FT", "TH", 0},
        {"300000 feet from the origin", "ft", CVertex(2500000, 1200000, 0), CVertex(2800000, 1200000, 0), 1,
         7000, "FT", "ft", -2500000},
        {"at 0 and at the origin", "ft", CVertex(0, 0, 0), CVertex(2500000, 1200000, 0), 1, 800, "FT", "ft",
         -2500000},
        {"another unit", "m", CVertex(2500100, 1200000, 0), CVertex(2500300, 1200050, 0), 1, 800, "m", "m",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d_ = (HostDrawingClose(&d_), HostDrawingNew(app_));
        StoreHeader(Model(), SurveyHeader(0));
        SetUnitName(c.unit);
        Line(Model(), {c.from, c.to});
        ReadBack r = WriteRead();
        ASSERT_NE(r.Settings(), nullptr);
        EXPECT_EQ(r.in->Is3D(), 0);
        EXPECT_EQ(r.Settings()->GetSubunitsPerMaster(), c.sub);
        EXPECT_EQ(r.Settings()->GetUorPerSubunit(), c.uor);
        EXPECT_EQ(r.Settings()->m_storedMasterUnitName, c.master);
        EXPECT_EQ(r.Settings()->GetSubUnitName(), c.subName);
        const DPoint3 origin = r.Settings()->m_globalOrigin;
        EXPECT_EQ(origin.x, c.originX);
        EXPECT_EQ(origin.y, c.originX == 0 ? 0 : -1200000);
        const auto lines = r.OfType(3);
        ASSERT_EQ(lines.size(), 1u);
        const double half = 0.5 / (static_cast<double>(c.sub) * c.uor) + 1e-9;
        const CVertex end = static_cast<CIsffLine*>(lines[0])->GetEndPoint();
        EXPECT_NEAR(end.GetX() - origin.x, c.to.GetX(), half);
        EXPECT_NEAR(end.GetY() - origin.y, c.to.GetY(), half);
        const ogrinfo::Listing listing = ogrinfo::Run(File("out.dgn"));
        ASSERT_EQ(listing.features.size(), 1u) << listing.output;
        const std::vector<double> n = listing.features[0].Numbers();
        ASSERT_EQ(n.size(), 4u) << listing.features[0].geometry;
        EXPECT_NEAR(n[0], c.from.GetX(), half);
        EXPECT_NEAR(n[1], c.from.GetY(), half);
        EXPECT_NEAR(n[2], c.to.GetX(), half);
        EXPECT_NEAR(n[3], c.to.GetY(), half);
    }
}

// A drawing read from a 2D design stays 2D while its space lies in the plane z = 0; a graphic off it
// (a part merged since, a script's) makes the file 3D, with the design's units, their names and the
// origin's x and y, where a 2D file flattened it without a word. GDAL reads the depth.
TEST_F(StoredHeaderTest, A2DDesignsDrawingOffItsPlaneIsWritten3D) {
    REQUIRE_OGRINFO();
    for (const double depth : {0.0, 7.5, -0.25}) {
        SCOPED_TRACE(depth);
        d_ = (HostDrawingClose(&d_), HostDrawingNew(app_));
        StoreHeader(Model(), SurveyHeader(0));
        SetUnitName("ft");
        Line(Model(), {CVertex(2500100, 1200000, 0), CVertex(2500300, 1200050, 0)});
        Line(Model(), {CVertex(2500100, 1200010, 0), CVertex(2500300, 1200060, depth)});
        ReadBack r = WriteRead();
        ASSERT_NE(r.Settings(), nullptr);
        EXPECT_EQ(r.in->Is3D(), depth != 0 ? 1 : 0);
        EXPECT_EQ(r.Settings()->GetSubunitsPerMaster(), 10);
        EXPECT_EQ(r.Settings()->GetUorPerSubunit(), 1000);
        EXPECT_EQ(r.Settings()->m_storedMasterUnitName, "FT");
        EXPECT_EQ(r.Settings()->m_globalOrigin.x, -2500000);
        EXPECT_EQ(r.Settings()->m_globalOrigin.y, -1200000);
        EXPECT_EQ(r.Settings()->m_globalOrigin.z, 0);
        const auto lines = r.OfType(3);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NEAR(static_cast<CIsffLine*>(lines[1])->GetEndPoint().GetZ(), depth, 1e-4);
        const ogrinfo::Listing listing = ogrinfo::Run(File("out.dgn"));
        ASSERT_EQ(listing.features.size(), 2u) << listing.output;
        const std::vector<double> n = listing.features[1].Numbers();
        ASSERT_EQ(n.size(), depth != 0 ? 6u : 4u) << listing.features[1].geometry;
        EXPECT_NEAR(n.back(), depth != 0 ? depth : 1200060, 1e-4);
    }
}

// A tiny part gets as many units of resolution as a header holds: its count per master unit (sub
// units per master times units of resolution per sub unit) stays a 32-bit value, where a part of
// 0.0575 inches got 10 sub units of 233501600 each. GDAL reads its points.
TEST_F(ExportTest, ATinyPartsHeaderHoldsItsUnits) {
    REQUIRE_OGRINFO();
    for (const double size : {0.0575, 1e-3, 1e-6}) {
        SCOPED_TRACE(size);
        d_ = (HostDrawingClose(&d_), HostDrawingNew(app_));
        Line(Model(), {CVertex(0, 0, 0), CVertex(size, size / 2, size / 4)});
        ReadBack r = WriteRead();
        ASSERT_NE(r.Settings(), nullptr);
        const double perMaster =
            static_cast<double>(r.Settings()->GetSubunitsPerMaster()) * r.Settings()->GetUorPerSubunit();
        EXPECT_GT(perMaster, 1e9);
        EXPECT_LE(perMaster, 2147483647.0);
        const ogrinfo::Listing listing = ogrinfo::Run(File("out.dgn"));
        ASSERT_EQ(listing.features.size(), 1u) << listing.output;
        const std::vector<double> n = listing.features[0].Numbers();
        ASSERT_EQ(n.size(), 6u) << listing.features[0].geometry;
        EXPECT_NEAR(n[3], size, 1 / perMaster);
        EXPECT_NEAR(n[4], size / 2, 1 / perMaster);
        EXPECT_NEAR(n[5], size / 4, 1 / perMaster);
    }
}

TEST_F(StoredHeaderTest, AStoredHeaderThatIsNoDesignFileFailsTheExport) {
    // A 3D record of type 3 first, then the end of the design.
    StoreHeader(Model(), Bytes{0x81, 0x03, 0x02, 0x00, 0, 0, 0, 0, 0xFF, 0xFF});
    EXPECT_EQ(Write(File("bad.dgn")), -32765);
    // Memory for the header block runs out.
    d_ = (HostDrawingClose(&d_), HostDrawingNew(app_));
    StoreHeader(Model(), Header3D());
    HostFailCall("DBAPINewEx");
    EXPECT_EQ(Write(File("nomem.dgn")), -32763);
}

} // namespace
} // namespace dgnexport
