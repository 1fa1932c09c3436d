// V7 design files as a user meets them, through gxhost: `info --dump` of each sample against its
// golden dump (DGNREAD, the DGN library's V7 reader, the bridge and the host's DWG translator), the
// conversions to OBJ, IGES and STL, a V8 file refused, and a V7 copy that GDAL reads with the same
// geometry, colours and fonts, which keeps the design's dimension, units, colour table and level
// numbers and is drawn on its background. A missing ogrinfo skips locally and fails under CI=true.
#include "boundedrun.h"
#include "commandtest.h"
#include "dgntest.h"
#include "peer/ogrinfo.h"
#include "v7fixture.h"
#include "v7records.h"

#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffdim.h"
#include "v7/isfftables.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace v7road_test {

std::string Sample(const std::string& name) {
    return std::string(GX_SAMPLES_DIR) + "/dgn/" + name + ".dgn";
}

std::string Gxhost(const std::string& arguments, int& status) {
    std::string out;
    status = translatortest::RunCommand(std::string(GX_BIN_DIR) + "/gxhost " + arguments, out);
    return out;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class V7Road : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SAMPLE(Sample("smalltest"));
        dir_ = std::filesystem::temp_directory_path() / ("gx-v7road-host-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // The host's settings stay in the test's own home.
        setenv("GX_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        unsetenv("GX_HOME");
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Writes `bytes` as the design file `design` and has gxhost copy it to `copy`: the copy's exit
    // status, with its output in `out`.
    int Copy(const std::vector<unsigned char>& bytes, const std::string& design, const std::string& copy,
             std::string& out) const {
        std::ofstream(design, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        int status = -1;
        out = Gxhost("convert '" + design + "' '" + copy + "'", status);
        return status;
    }
    std::filesystem::path dir_;
};

TEST_F(V7Road, InfoDumpsMatchTheirGoldenFiles) {
    // Each dump begins with what `info` counts: for smalltest the line, the shape and the ellipse; for
    // dgnlib_out the cell and the complex shape (blocks and their inserts), the ellipse, the arc, the
    // line and the line string.
    for (const char* name :
         {"smalltest", "dgnlib_out", "dgnlib_e4", "gdal_written_2d", "gdal_written_3d", "knot_oob"}) {
        SCOPED_TRACE(name);
        int status = -1;
        std::string out = Gxhost("info --dump '" + Sample(name) + "'", status);
        EXPECT_EQ(status, 0) << out;
        // The first line names the file as given.
        out.erase(0, out.find('\n') + 1);
        const std::string golden =
            std::string(GX_SOURCE_DIR) + "/modules/dgn/tests/data/v7road/" + name + ".txt";
        EXPECT_EQ(out, Slurp(golden)) << "golden file " << golden;
    }
}

TEST_F(V7Road, AV8FileIsNotRead) {
    int status = -1;
    const std::string v8 = Gxhost("info '" + Sample("test_dgnv8") + "'", status);
    EXPECT_NE(v8.find("Unsupported file version (-32757)"), std::string::npos) << v8;
}

TEST_F(V7Road, ConvertsToObjAndIgesAndHasNoSolidForStl) {
    int status = -1;
    for (const char* to : {"out.obj", "out.igs"}) {
        SCOPED_TRACE(to);
        const std::string out = Gxhost("convert '" + Sample("dgnlib_out") + "' '" + Path(to) + "'", status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_GT(std::filesystem::file_size(Path(to)), 0u);
    }
    const std::string stl =
        Gxhost("convert '" + Sample("dgnlib_out") + "' '" + Path("out.stl") + "'", status);
    EXPECT_NE(stl.find("No solid objects found"), std::string::npos) << stl;
}

// The points of a WKT geometry as (x, y, z) triples (z 0 for a 2D geometry), one list per ring or line.
std::vector<std::vector<std::array<double, 3>>> PointLists(const std::string& wkt) {
    const bool hasZ = wkt.find(" Z ") != std::string::npos || wkt.find(" Z(") != std::string::npos;
    std::vector<std::vector<std::array<double, 3>>> lists;
    size_t open = std::string::npos;
    for (size_t i = 0; i < wkt.size(); ++i) {
        if (wkt[i] == '(') {
            open = i;
        } else if (wkt[i] == ')' && open != std::string::npos) {
            ogrinfo::Feature part;
            part.geometry = wkt.substr(open, i - open + 1);
            const std::vector<double> n = part.Numbers();
            const size_t d = hasZ ? 3 : 2;
            std::vector<std::array<double, 3>> points;
            for (size_t k = 0; k + d <= n.size(); k += d)
                points.push_back({n[k], n[k + 1], hasZ ? n[k + 2] : 0.0});
            lists.push_back(std::move(points));
            open = std::string::npos;
        }
    }
    return lists;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The distance from p to the polyline (a single point for a list of one).
double ToPolyline(const std::array<double, 3>& p, const std::vector<std::array<double, 3>>& line) {
    double best = line.size() == 1 ? Distance(p, line[0]) : INFINITY;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        std::array<double, 3> ab{}, ap{};
        double len2 = 0, dot = 0;
        for (int k = 0; k < 3; ++k) {
            ab[k] = line[i + 1][k] - line[i][k];
            ap[k] = p[k] - line[i][k];
            len2 += ab[k] * ab[k];
            dot += ab[k] * ap[k];
        }
        const double t = len2 > 0 ? std::clamp(dot / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, Distance(p, {line[i][0] + t * ab[0], line[i][1] + t * ab[1], line[i][2] + t * ab[2]}));
    }
    return best;
}

double TextSize(const ogrinfo::Feature& f) {
    // GDAL keeps a stored height's sign.
    return std::atof(f.StyleValue("LABEL", "s").c_str());
}

using v7records::LoadDesign;

// The height and length multipliers of each text of a design file (components too), by its string.
std::multimap<std::string, std::pair<double, double>> TextSizes(const std::string& path) {
    std::multimap<std::string, std::pair<double, double>> sizes;
    CIsffStream in;
    CDgnLoader loader;
    if (!LoadDesign(path, in, loader)) return sizes;
    std::function<void(const CIsffNodeList&)> walk = [&](const CIsffNodeList& nodes) {
        for (const CIsffNode& node : nodes) {
            if (const auto* text = dynamic_cast<const CIsffText*>(node.GetElement()))
                sizes.emplace(text->GetText().GetString(),
                              std::pair{text->GetHeightMultiplier(), text->GetLengthMultiplier()});
            if (node.GetChildren()) walk(*node.GetChildren());
        }
    };
    walk(loader.GetElements());
    return sizes;
}

// The colour GDAL shows a feature in, through the file's colour table: a text's, else its outline's,
// else its fill's.
std::string ShownColour(const ogrinfo::Feature& f) {
    for (const auto& [tool, key] : {std::pair{"LABEL", "c"}, std::pair{"PEN", "c"}, std::pair{"BRUSH", "fc"}})
        if (std::string colour = f.StyleValue(tool, key); !colour.empty()) return colour;
    return "";
}

// The colours a reader of the design file numbers 0-254: the file's colour table, else the default
// one; none when the file cannot be read.
std::vector<COLORREF> ColourTable(const std::string& path) {
    std::vector<COLORREF> colours;
    CIsffStream in;
    CDgnLoader loader;
    if (!LoadDesign(path, in, loader)) return colours;
    const LOGPALETTE& defaults = kDefaultDgnColorTable;
    for (int i = 0; i < DGN_PALETTE_SIZE; ++i) {
        const PALETTEENTRY& d = defaults.palPalEntry[i];
        colours.push_back(loader.HasColorTable() ? loader.GetPalette().GetColor(i)
                                                 : RGB(d.peRed, d.peGreen, d.peBlue));
    }
    return colours;
}

// Each sample copied DGN -> DGN by gxhost and both read by GDAL: every feature of the sample is in
// the copy on the same level, in the same colour index, weight and colour GDAL shows for it, and the
// copy's colour table is the sample's (the default table for a sample without one). A line, line
// string, shape (2D ones too), arc, ellipse or text comes back as a feature of its type with the same
// points, within the resolution of both files (a text: its string, its font, its size with its sign,
// its angle and its point); each point of a complex chain or shape, or of a solid, lies on a feature
// of the copy in its colours and weight (they come back as their components, faces and fills). Each
// text keeps both its sizes (the copy draws it as wide as the sample). No point of the copy lies
// outside the box of the sample's points (a fill stays on its shape's outline). A copy of a 2D sample
// is 2D (the next test).
TEST_F(V7Road, ADgnCopyKeepsTypesLevelsColoursFontsTextSizesAndCoordinates) {
    REQUIRE_OGRINFO();
    const struct {
        const char* name;
        size_t features; // what GDAL lists of the sample
    } samples[] = {{"smalltest", 4},       {"dgnlib_out", 10},      {"dgnlib_e4", 2}, {"gdal_written_2d", 4},
                   {"gdal_written_3d", 1}, {"seed_2d", 0},          {"seed_3d", 0},   {"knot_oob", 0}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const std::string copy = Path("copy.dgn");
        std::filesystem::remove(copy);
        int status = -1;
        const std::string out = Gxhost("convert '" + Sample(sample.name) + "' '" + copy + "'", status);
        ASSERT_EQ(status, 0) << out;
        const ogrinfo::Listing original = ogrinfo::Run(Sample(sample.name));
        const ogrinfo::Listing written = ogrinfo::Run(copy);
        EXPECT_EQ(original.features.size(), sample.features);
        EXPECT_EQ(written.errors.find("ERROR"), std::string::npos) << written.errors;
        const std::vector<COLORREF> table = ColourTable(Sample(sample.name));
        ASSERT_EQ(table.size(), size_t{DGN_PALETTE_SIZE});
        EXPECT_EQ(ColourTable(copy), table);
        const double resolution = 1 / dgntest::DesignUor(Sample(sample.name)) + 1 / dgntest::DesignUor(copy) + 1e-9;
        std::array<double, 3> low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
        for (const ogrinfo::Feature& f : original.features)
            if (f.Int("Type") != 17)
                for (const auto& list : PointLists(f.geometry))
                    for (const auto& p : list)
                        for (int k = 0; k < 3; ++k) {
                            low[k] = std::min(low[k], p[k]);
                            high[k] = std::max(high[k], p[k]);
                        }
        for (const ogrinfo::Feature& g : written.features) {
            if (g.Int("Type") == 17) continue;
            for (const auto& list : PointLists(g.geometry))
                for (const auto& p : list)
                    for (int k = 0; k < 3; ++k)
                        EXPECT_TRUE(p[k] >= low[k] - resolution && p[k] <= high[k] + resolution)
                            << g.geometry;
        }
        for (const ogrinfo::Feature& f : original.features) {
            const int type = f.Int("Type");
            const int level = f.Int("Level");
            const int colour = f.Int("ColorIndex");
            const std::string shown = ShownColour(f);
            const auto want = PointLists(f.geometry);
            SCOPED_TRACE("type " + std::to_string(type) + " level " + std::to_string(level) + " colour " +
                         std::to_string(colour) + " " + shown + " " + f.geometry);
            if (want.empty()) continue;
            if (type == 12 || type == 14 || type == 18 || type == 19) {
                for (const auto& list : want)
                    for (const auto& p : list) {
                        const bool on =
                            std::any_of(written.features.begin(), written.features.end(), [&](const auto& g) {
                                if (g.Int("Level") != level || g.Int("ColorIndex") != colour ||
                                    g.Int("Weight") != f.Int("Weight") || ShownColour(g) != shown)
                                    return false;
                                const auto lists = PointLists(g.geometry);
                                return std::any_of(lists.begin(), lists.end(), [&](const auto& l) {
                                    return ToPolyline(p, l) <= resolution;
                                });
                            });
                        EXPECT_TRUE(on) << p[0] << " " << p[1] << " " << p[2];
                    }
                continue;
            }
            const double tolerance = resolution;
            const bool found =
                std::any_of(written.features.begin(), written.features.end(), [&](const auto& g) {
                    if (g.Int("Type") != type || g.Int("Level") != level || g.Int("ColorIndex") != colour ||
                        g.Int("Weight") != f.Int("Weight") || ShownColour(g) != shown)
                        return false;
                    if (type == 17 && (g.StyleValue("LABEL", "t") != f.StyleValue("LABEL", "t") ||
                                       g.StyleValue("LABEL", "f") != f.StyleValue("LABEL", "f") ||
                                       std::fabs(TextSize(g) - TextSize(f)) > 1e-3 * std::fabs(TextSize(f)) ||
                                       std::fabs(std::atof(g.StyleValue("LABEL", "a").c_str()) -
                                                 std::atof(f.StyleValue("LABEL", "a").c_str())) > 1e-3))
                        return false;
                    const auto got = PointLists(g.geometry);
                    if (got.size() != want.size()) return false;
                    for (size_t i = 0; i < want.size(); ++i) {
                        if (got[i].size() != want[i].size()) return false;
                        for (size_t k = 0; k < want[i].size(); ++k)
                            if (Distance(want[i][k], got[i][k]) > tolerance) return false;
                    }
                    return true;
                });
            EXPECT_TRUE(found);
        }
        const auto sizes = TextSizes(Sample(sample.name)), copied = TextSizes(copy);
        EXPECT_EQ(copied.size(), sizes.size());
        for (const auto& entry : sizes) {
            const std::string& text = entry.first;
            const auto& size = entry.second;
            const auto [from, to] = copied.equal_range(text);
            EXPECT_TRUE(std::any_of(from, to, [&](const auto& c) {
                return std::fabs(c.second.first - size.first) <= 1e-6 * std::fabs(size.first) + resolution &&
                       std::fabs(c.second.second - size.second) <= 1e-6 * std::fabs(size.second) + resolution;
            })) << text << " " << size.first << " " << size.second;
        }
    }
}

// What a reader finds in a design's header: its dimension, its units with their names as stored, the
// background and colours readers take (white and the default table for a file without a colour table
// of its own), whether it has a colour table, its named levels (name -> number) and its global origin.
struct DesignIdentity {
    int is3D = -1;
    int32_t subunitsPerMaster = 0, uorPerSubunit = 0;
    std::string master, sub;
    COLORREF background = 0;
    std::vector<COLORREF> colours;
    bool colourTable = false;
    std::map<std::string, int> levels;
    DPoint3 origin; // the global origin
};

DesignIdentity IdentityOf(const std::string& path) {
    DesignIdentity identity;
    CIsffStream in;
    CDgnLoader loader;
    if (!LoadDesign(path, in, loader)) return identity;
    const CIsffSettings* settings = loader.GetSettings();
    identity.is3D = in.Is3D();
    identity.subunitsPerMaster = settings->GetSubunitsPerMaster();
    identity.uorPerSubunit = settings->GetUorPerSubunit();
    identity.master = settings->m_storedMasterUnitName.GetString();
    identity.sub = settings->GetSubUnitName().GetString();
    identity.origin = settings->m_globalOrigin;
    identity.background = loader.GetBackgroundColor();
    identity.colours = ColourTable(path);
    identity.colourTable = loader.HasColorTable() != 0;
    for (const CIsffNode& node : loader.GetElements())
        if (const auto* named = dynamic_cast<const CIsffNamedLevel*>(node.GetElement()); named && named->GetLevel() == 6)
            for (INT_PTR i = 0; i < named->m_levels.GetSize(); ++i)
                identity.levels.emplace(named->m_levels[i].m_name.Get().GetString(), named->m_levels[i].m_levelNumber);
    return identity;
}

// Whether a WKT geometry has z values.
bool HasZ(const std::string& wkt) {
    return wkt.find(" Z ") != std::string::npos || wkt.find(" Z(") != std::string::npos;
}

// Each sample, and designs made here, copied DGN -> DGN by gxhost: the copy keeps the design's
// dimension (GDAL reads a 2D copy's geometries without z, and its texts' angles), its master and sub
// units with their names as stored and its units of resolution per sub unit, its colour table with
// its background (or none, as the design had none), and the numbers of its named levels (its elements
// stay on their levels). Made
// here: a 2D design in feet of 12000 thou with named levels 20 and 38-42 and a text at 30 degrees,
// and a 3D one in metres of 1000 millimetres, ten units of resolution each, with a named level 5.
TEST_F(V7Road, ADgnCopyKeepsTheDesignsDimensionUnitsColourTableAndLevels) {
    REQUIRE_OGRINFO();
    using namespace v7records;
    struct Level {
        const char* name;
        int number;
    };
    // A named-level record of `levels`, with a line on each level and a text on the first.
    auto named = [](int is3D, std::vector<Level> levels) {
        return [is3D, levels](CIsffOutStream& out) {
            CIsffNamedLevel record;
            record.SetLevelCount(static_cast<int>(levels.size()));
            for (size_t i = 0; i < levels.size(); ++i) {
                record.SetLevelNumber(static_cast<int>(i), levels[i].number);
                record.SetLevelName(static_cast<int>(i), levels[i].name);
            }
            record.Write(out);
            for (size_t i = 0; i < levels.size(); ++i) {
                CIsffLine line;
                line.SetStartPoint(CVertex(0, 2.0 * i, is3D ? 1.5 : 0));
                line.SetEndPoint(CVertex(10, 2.0 * i + 1, is3D ? 2.5 : 0));
                line.SetLevel(levels[i].number);
                line.Write(out);
            }
            CIsffText text = Text("Turned", DPoint3(3, 4, 0), 1, 1, is3D ? 0 : std::numbers::pi / 6);
            text.SetLevel(levels.front().number);
            text.Write(out);
        };
    };
    auto units = [](const char* master, const char* sub, int32_t subunits, int32_t uor) {
        return [=](CIsffSettings& settings) {
            settings.SetMasterUnitName(master);
            settings.SetSubUnitName(sub);
            settings.SetSubunitsPerMaster(subunits);
            settings.SetUorPerSubunit(uor);
        };
    };
    std::vector<std::pair<std::string, std::string>> designs; // name, path
    for (const char* name :
         {"smalltest", "seed_2d", "seed_3d", "dgnlib_out", "dgnlib_e4", "gdal_written_2d", "gdal_written_3d"})
        designs.emplace_back(name, Sample(name));
    const struct {
        const char* name;
        Bytes bytes;
    } made[] = {
        {"feet_2d", DesignFile(0, 12000, DPoint3(),
                               named(0, {{"Roads", 20}, {"Rivers", 38}, {"Lakes", 39}, {"Parks", 40}, {"Rails", 41},
                                         {"Trails", 42}}),
                               units("FT", "TH", 12000, 1))},
        {"metres_3d", DesignFile(1, 10000, DPoint3(), named(1, {{"Walls", 5}}), units("m", "mm", 1000, 10))}};
    for (const auto& m : made) {
        const std::string path = Path((std::string(m.name) + ".dgn").c_str());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(m.bytes.data()), static_cast<std::streamsize>(m.bytes.size()));
        designs.emplace_back(m.name, path);
    }
    for (const auto& [name, design] : designs) {
        SCOPED_TRACE(name);
        const std::string copy = Path("copy.dgn");
        std::filesystem::remove(copy);
        int status = -1;
        const std::string out = Gxhost("convert '" + design + "' '" + copy + "'", status);
        ASSERT_EQ(status, 0) << out;
        const DesignIdentity source = IdentityOf(design), written = IdentityOf(copy);
        ASSERT_GE(source.is3D, 0);
        EXPECT_EQ(written.is3D, source.is3D);
        EXPECT_EQ(written.subunitsPerMaster, source.subunitsPerMaster);
        EXPECT_EQ(written.uorPerSubunit, source.uorPerSubunit);
        EXPECT_EQ(written.master, source.master);
        EXPECT_EQ(written.sub, source.sub);
        EXPECT_EQ(written.background, source.background);
        EXPECT_EQ(written.colours, source.colours);
        // A design without a colour table gets none in its copy.
        EXPECT_EQ(written.colourTable, source.colourTable);
        for (const auto& [level, number] : source.levels) {
            const auto kept = written.levels.find(level);
            ASSERT_NE(kept, written.levels.end()) << level;
            EXPECT_EQ(kept->second, number) << level;
        }
        // As GDAL reads them: the same levels, no z in a 2D copy, the texts at their angles.
        const ogrinfo::Listing original = ogrinfo::Run(design), copied = ogrinfo::Run(copy);
        auto levelsOf = [](const ogrinfo::Listing& listing) {
            std::set<int> levels;
            for (const ogrinfo::Feature& f : listing.features)
                levels.insert(f.Int("Level"));
            return levels;
        };
        auto textsOf = [](const ogrinfo::Listing& listing) {
            std::multiset<std::string> texts;
            for (const ogrinfo::Feature& f : listing.features)
                if (f.Int("Type") == 17) texts.insert(f.StyleValue("LABEL", "t") + " at " + f.StyleValue("LABEL", "a"));
            return texts;
        };
        EXPECT_EQ(levelsOf(copied), levelsOf(original));
        EXPECT_EQ(textsOf(copied), textsOf(original));
        for (const ogrinfo::Feature& f : copied.features)
            if (!f.geometry.empty()) {
                EXPECT_EQ(HasZ(f.geometry), source.is3D == 1) << f.geometry;
            }
    }
}

// smalltest.dgn (no colour table: white ground, "Demo Text" and the circle in colour 0, white) and its
// copy, drawn by gxhost: the copy's picture has the design's white ground and as much ink, where a
// ground moved a step off white hid every white element.
TEST_F(V7Road, ACopyIsDrawnOnTheDesignsBackground) {
    const std::string copy = Path("copy.dgn");
    int status = -1;
    std::string out = Gxhost("convert '" + Sample("smalltest") + "' '" + copy + "'", status);
    ASSERT_EQ(status, 0) << out;
    // A 24-bit picture's corner pixel and the number of pixels of another colour.
    auto picture = [&](const std::string& from, const char* name, uint32_t& ground) {
        const std::string bmp = Path(name);
        std::string said;
        int drawn = -1;
        said = Gxhost("render --size 400x300 '" + from + "' '" + bmp + "'", drawn);
        EXPECT_EQ(drawn, 0) << said;
        const std::string b = Slurp(bmp);
        auto u32 = [&](size_t at) {
            return at + 4 <= b.size() ? uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                            uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24
                                      : 0u;
        };
        const size_t offset = u32(10), width = u32(18), height = u32(22), stride = (3 * width + 3) / 4 * 4;
        EXPECT_EQ(b.size() >= 30 ? uint8_t(b[28]) : 0, 24);
        EXPECT_GE(b.size(), offset + stride * height);
        if (b.size() < offset + stride * height || width == 0) return -1;
        auto pixel = [&](size_t x, size_t y) {
            const size_t at = offset + y * stride + 3 * x;
            return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16;
        };
        ground = pixel(0, 0);
        int ink = 0;
        for (size_t y = 0; y < height; ++y)
            for (size_t x = 0; x < width; ++x)
                ink += pixel(x, y) != ground;
        return ink;
    };
    uint32_t ground = 0, copiedGround = 1;
    const int ink = picture(Sample("smalltest"), "source.bmp", ground);
    const int copiedInk = picture(copy, "copy.bmp", copiedGround);
    EXPECT_EQ(ground, 0xFFFFFFu);
    EXPECT_EQ(copiedGround, ground);
    EXPECT_GT(ink, 1000);
    EXPECT_NEAR(copiedInk, ink, ink / 10);
}

// A dump with block names left out (the writer renames a block whose name is no cell name, and the
// name is then shown with its element's offset) and without its texts, whose heights the road does
// not keep yet: the writer stores a text's cap height, and the DWG translator reads it as the height.
// Views are compared as a set without their numbers and names, their numbers to 12 digits: the bridge lists a file's named views
// from its last to its first, and the writer fills the file's views in the table's order. The design
// header a DGN import keeps is compared without its bytes, which hold those views.
// A line with its numbers to 12 significant digits: a view's rotation is written as the view's
// matrix and read back through it, which may move its last bit.
std::string Rounded(const std::string& line) {
    static const std::regex number("-?[0-9]+\\.[0-9]+(e[-+]?[0-9]+)?");
    std::string out;
    auto at = line.cbegin();
    for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) {
        out.append(at, (*it)[0].first);
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.12g", std::strtod(it->str().c_str(), nullptr));
        out += digits;
        at = (*it)[0].second;
    }
    return out.append(at, line.cend());
}

std::string Comparable(const std::string& dump) {
    static const std::regex name("\"[^\"\n]*(\\([0-9]+\\))\"");
    static const std::regex view("^  [0-9]+ \"[^\"\n]*\" ");
    static const std::regex bytes("1004 <[0-9a-f.]*>");
    std::istringstream in(std::regex_replace(std::regex_replace(dump, name, "\"$1\""), bytes, "1004"));
    std::string out, line;
    std::vector<std::string> views;
    auto flushViews = [&] {
        std::sort(views.begin(), views.end());
        for (const std::string& v : views)
            out += v + "\n";
        views.clear();
    };
    bool inViews = false;
    std::getline(in, line); // the file's name
    while (std::getline(in, line)) {
        if (line.rfind("  ", 0) != 0) {
            flushViews();
            inViews = line == "views";
        } else if (inViews) {
            views.push_back(Rounded(std::regex_replace(line, view, "  view ")));
            continue;
        }
        // The design's views come back (compared above), but which one the copy's reader makes active
        // is its own choice.
        if (line.find(" info \"") == std::string::npos && line.rfind("extents:", 0) != 0 &&
            line.rfind("blocks:", 0) != 0 && line.rfind("active view ", 0) != 0)
            out += line + "\n";
    }
    flushViews();
    return out;
}

// A V7 copy of a V7 copy: converted once more, a copy gives the same drawing again. Pen widths stay
// (a DGN weight reaches the host as a width in the drawing's unit, not in millimetres), elliptical
// arcs keep their angles (the file holds ellipse parameters), and points near a large global origin,
// or moved by a cell's origin, keep their last unit of resolution.
TEST_F(V7Road, ACopyOfACopyIsTheSameDrawing) {
    std::vector<std::string> sources;
    for (const char* name : {"smalltest", "dgnlib_out", "dgnlib_e4", "gdal_written_2d", "gdal_written_3d", "seed_2d",
                             "seed_3d", "knot_oob"})
        sources.push_back(Sample(name));
    sources.push_back(std::string(GX_SAMPLES_DIR) + "/iges/sample_curves.igs");
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const std::string once = Path("once.dgn"), twice = Path("twice.dgn");
        int status = -1;
        std::string out = Gxhost("convert '" + source + "' '" + once + "'", status);
        ASSERT_EQ(status, 0) << out;
        out = Gxhost("convert '" + once + "' '" + twice + "'", status);
        ASSERT_EQ(status, 0) << out;
        const std::string first = Gxhost("info --dump '" + once + "'", status);
        const std::string second = Gxhost("info --dump '" + twice + "'", status);
        EXPECT_EQ(Comparable(second), Comparable(first));
    }
}

// Small hostile files through `gxhost info`, each in a process of its own: a raster header of 65535 x
// 65535 pixels without its rows (1.6 KB) and line strings that claim more vertices than they hold.
// Each answers with a peak under 200 MB (under a limit of 10 s of CPU: the raster once took minutes
// and gigabytes), the raster as nothing to show, the line strings with the vertices they hold.
TEST_F(V7Road, SmallHostileFilesCostLittle) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"raster_header_without_rows", "extents: none"},
                 {"linestring_count_beyond_element", "extents: (0, 0, 0) - (5, 1, 0)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(GX_TEST_DATA_DIR) + "/" + c.name + ".dgn";
        const std::string listing = Path("listing.txt"), gxhost = std::string(GX_BIN_DIR) + "/gxhost";
        const boundedrun::Cost cost = boundedrun::Run(
            [&] {
                execl(gxhost.c_str(), "gxhost", "info", file.c_str(), static_cast<char*>(nullptr));
                return 127;
            },
            10,
            [&] {
                const int out = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(out, 1);
                dup2(out, 2);
                close(out);
            });
        EXPECT_EQ(cost.code, 0) << "signal " << cost.signal;
        EXPECT_GT(cost.peakKiB, 0);
        EXPECT_LT(cost.peakKiB, 200 * 1024);
        const std::string shown = Slurp(listing);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
}

// Designs copied by gxhost, as GDAL shows them: each element of the copy has the colour index, the
// colour and the font number of the design's. Texts in fonts the import maps to names of their own
// (3, 43) and in one it does not map (5); lines in colours 83 and 91, which the default colour table
// gives one colour, and texts in both colours in fonts 1, 3, 23 and 127, which the import maps to one
// font name.
TEST_F(V7Road, ACopyKeepsTheColourIndicesAndFontNumbersOfItsElements) {
    REQUIRE_OGRINFO();
    using namespace v7records;
    const struct {
        const char* name;
        std::vector<int> fonts;
        std::vector<int> colours; // of the lines, and in turn of the texts (none: the default)
    } cases[] = {{"own", {3, 43, 5}, {}}, {"shared", {1, 3, 23, 127}, {83, 91}}};
    // Each element (a line by its level, a text by its string): its colour index, the colour GDAL
    // shows it in and its font.
    auto shown = [](const std::string& path) {
        std::map<std::string, std::string> of;
        for (const ogrinfo::Feature& f : ogrinfo::Run(path).features)
            of[f.Int("Type") == 17 ? f.StyleValue("LABEL", "t") : "level " + std::to_string(f.Int("Level"))] =
                std::to_string(f.Int("ColorIndex")) + " " + ShownColour(f) + " " + f.StyleValue("LABEL", "f");
        return of;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = DesignFile(0, 1000, DPoint3(), [&](CIsffOutStream& out) {
            for (size_t i = 0; i < c.colours.size(); ++i) {
                CIsffLine line;
                line.SetStartPoint(CVertex(0, 3.0 * i, 0));
                line.SetEndPoint(CVertex(10, 3.0 * i, 0));
                line.SetLevel(static_cast<int>(i) + 1);
                line.SetColor(c.colours[i]);
                line.Write(out);
            }
            for (size_t i = 0; i < c.fonts.size(); ++i) {
                CIsffText text = Text(("Font " + std::to_string(c.fonts[i])).c_str(), DPoint3(20, 3.0 * i, 0), 1, 1);
                text.SetFontNumber(c.fonts[i]);
                if (!c.colours.empty()) text.SetColor(c.colours[i % c.colours.size()]);
                text.Write(out);
            }
        });
        const std::string design = Path("design.dgn"), copy = Path("copy.dgn");
        std::string out;
        ASSERT_EQ(Copy(bytes, design, copy, out), 0) << out;
        const std::map<std::string, std::string> original = shown(design);
        ASSERT_EQ(original.size(), c.colours.size() + c.fonts.size());
        // The lines: one colour at two indices.
        if (c.colours.size() == 2) {
            EXPECT_EQ(original.at("level 1").substr(2), original.at("level 2").substr(2));
        }
        std::set<std::string> distinct;
        for (const int font : c.fonts)
            distinct.insert(original.at("Font " + std::to_string(font)));
        EXPECT_EQ(distinct.size(), c.fonts.size());
        EXPECT_EQ(shown(copy), original);
    }
}

// The user linkages of each element of a design file (components too, by their place in the file's
// walk): its type, then each linkage's user id and data; elements without any are left out.
std::vector<std::string> LinkagesOf(const std::string& path) {
    std::vector<std::string> found;
    CIsffStream in;
    CDgnLoader loader;
    if (!LoadDesign(path, in, loader)) return found;
    std::function<void(const CIsffNodeList&)> walk = [&](const CIsffNodeList& nodes) {
        for (const CIsffNode& node : nodes) {
            if (const auto* display = dynamic_cast<const CDispHeader*>(node.GetElement())) {
                std::string seen;
                for (const CBaseAttrib* linkage : display->GetLinkages()) {
                    if (linkage->m_userId == FILL_LINKAGE_ID || linkage->m_userId == PATTERN_LINKAGE_ID) continue;
                    seen += " " + std::to_string(linkage->m_userId) + ":";
                    if (const auto* id = dynamic_cast<const CAssocAttrib*>(linkage)) seen += std::to_string(id->m_assocId);
                    if (const auto* other = dynamic_cast<const CUnknownAttrib*>(linkage))
                        for (INT_PTR i = 0; i < other->m_data.GetSize(); ++i)
                            seen += std::to_string(other->m_data[i]) + ",";
                }
                if (!seen.empty()) found.push_back("type " + std::to_string(display->GetType()) + seen);
            }
            if (node.GetChildren()) walk(*node.GetChildren());
        }
    };
    walk(loader.GetElements());
    return found;
}

// A design whose elements carry user linkages (element ids and linkages of other user ids, with data
// of several lengths: on a line, a filled shape, an arc, a text, a cell and its components, a complex
// chain and its components, whose gap a copy joins), tags (two on the cell, one on the line) and a
// text node of two texts, 2D and 3D. Copied DGN -> DGN by gxhost, and the copy again: every element
// keeps its user linkages as the design file held them (GDAL reads the same linkages; the line that
// joins the chain's gap has none), copy after copy; the shape keeps one fill. What the copy cannot keep
// is told: the text node read as its texts, the tag of the line read as a text, the cell's tags written
// as texts. (A copy dropped every user linkage in silence.)
TEST_F(V7Road, ACopyKeepsUserLinkagesAndTellsWhatBecomesTexts) {
    REQUIRE_OGRINFO();
    using namespace v7records;
    auto user = [](unsigned short id, std::vector<unsigned char> data) {
        auto* linkage = new CUnknownAttrib(CBaseAttrib(static_cast<unsigned char>(1 + data.size() / 2), id));
        for (unsigned char b : data) linkage->m_data.Add(b);
        return linkage;
    };
    for (const int is3D : {0, 1}) {
        SCOPED_TRACE(is3D ? "3D" : "2D");
        const Bytes bytes = DesignFile(is3D, 1000, DPoint3(), [&](CIsffOutStream& out) {
            WriteTagSet(out, 3, "DOOR", {{"OWNER", 1, "Owner", 1, "nobody", 0}, {"COUNT", 2, "Count", 3, "", 0}});
            {
                CIsffCellInst cell;
                cell.SetName("DOOR");
                cell.SetOrigin(CVertex(5, 6, 0));
                AddId(cell, 500);
                cell.AddLinkage(user(21000, {1, 2}));
                cell.Write(out);
                CIsffLine inside;
                inside.SetComplex(1);
                inside.SetStartPoint(CVertex(0, 0, 0));
                inside.SetEndPoint(CVertex(1, 0, 0));
                inside.AddLinkage(user(21001, {3, 4, 5, 6}));
                inside.Write(out);
                CIsffCellEnd end;
                out.FinishElement();
                end.SetLength(static_cast<unsigned short>((out.GetPosition() - cell.GetLengthPosition()) / 2),
                              cell.GetLengthPosition());
                end.Write(out);
            }
            TagRecord owner;
            owner.origin = CAssocPoint::Origin(500);
            owner.setId = 3;
            owner.text = "me";
            owner.offset = DPoint3(2, 1, 0);
            owner.height = owner.length = 0.5;
            owner.low = DPoint3(7, 7, 0);
            owner.high = DPoint3(8, 7.5, 0);
            WriteTag(out, owner);
            TagRecord count = owner;
            count.tagId = 2;
            count.type = 3;
            count.integer = 4;
            WriteTag(out, count);
            CIsffLine line;
            line.SetStartPoint(CVertex(0, 20, 0));
            line.SetEndPoint(CVertex(10, 20, 0));
            AddId(line, 600);
            line.AddLinkage(user(20000, {0x11, 0x22, 0x33, 0x44}));
            line.Write(out);
            TagRecord onLine = owner;
            onLine.origin = CAssocPoint::Origin(600);
            onLine.text = "line";
            WriteTag(out, onLine);
            CIsffShape shape(6, 4);
            for (int i = 0; i < 3; ++i)
                shape.SetVertex(i, CVertex(30 + 4 * (i == 1), 20 + 4 * (i == 2), 0));
            shape.SetVertex(3, CVertex(30, 20, 0));
            auto* fill = new CFillAttrib;
            fill->SetFillColor(3);
            shape.AddLinkage(fill);
            shape.AddLinkage(user(20001, {9, 8}));
            shape.Write(out);
            CIsffArc arc = v7fixture::Arc(16, CVertex(50, 20, 0), 3, 3, 0, std::numbers::pi / 2);
            arc.AddLinkage(user(20002, {7, 7, 7, 7, 7, 7}));
            arc.Write(out);
            CIsffText text = Text("Linked", DPoint3(60, 20, 0), 1, 1);
            text.AddLinkage(user(20003, {1, 0}));
            text.Write(out);
            WriteTextNode(out, DPoint3(20, 40, 0), 0, 2, [&] {
                for (const auto& [string, y] : {std::pair{"First", 40.0}, std::pair{"Second", 38.0}}) {
                    CIsffText t = Text(string, DPoint3(20, y, 0), 1, 1);
                    t.SetComplex(1);
                    t.Write(out);
                }
            });
            CIsffLine a, b;
            a.SetStartPoint(CVertex(0, 60, 0));
            a.SetEndPoint(CVertex(10, 60, 0));
            a.AddLinkage(user(20004, {1, 1}));
            b.SetStartPoint(CVertex(11, 60, 0)); // a gap
            b.SetEndPoint(CVertex(20, 60, 0));
            b.AddLinkage(user(20005, {2, 2}));
            v7fixture::WriteComplex(out, 12, {&a, &b}, [&](CDispHeader& chain) { chain.AddLinkage(user(20006, {3, 3})); });
        });
        const std::string design = Path("linked.dgn"), once = Path("once.dgn"), twice = Path("twice.dgn");
        std::string told;
        ASSERT_EQ(Copy(bytes, design, once, told), 0) << told;
        int status = -1;
        const std::string again = Gxhost("convert '" + once + "' '" + twice + "'", status);
        ASSERT_EQ(status, 0) << again;

        const std::vector<std::string> linkages = LinkagesOf(design);
        ASSERT_EQ(linkages.size(), 9u); // the tags carry none
        EXPECT_EQ(LinkagesOf(once), linkages);
        EXPECT_EQ(LinkagesOf(twice), linkages);
        auto ulinks = [](const std::string& path) {
            std::multiset<std::string> seen;
            for (const ogrinfo::Feature& f : ogrinfo::Run(path).features)
                if (f.fields.count("ULink")) seen.insert(std::to_string(f.Int("Type")) + " " + f.fields.at("ULink"));
            return seen;
        };
        EXPECT_EQ(ulinks(once), ulinks(design));
        // One fill on the shape.
        CIsffStream in;
        CDgnLoader loader;
        ASSERT_TRUE(LoadDesign(once, in, loader));
        int fills = 0, shapes = 0;
        for (const CIsffNode& node : loader.GetElements())
            if (const auto* shape = dynamic_cast<const CDispHeader*>(node.GetElement()); shape && shape->GetType() == 6) {
                ++shapes;
                for (const CBaseAttrib* linkage : shape->GetLinkages())
                    fills += linkage->m_userId == FILL_LINKAGE_ID;
            }
        EXPECT_EQ(shapes, 1);
        EXPECT_EQ(fills, 1);
        for (const char* notice : {"linked.dgn: 1 text node read as its texts", "linked.dgn: 1 tag read as a text",
                                   "once.dgn: 2 attributes written as texts"})
            EXPECT_NE(told.find(notice), std::string::npos) << notice << " in\n" << told;
    }
}

// Tags as the format stores them, on a cell 1.5 million master units from the design's origin: one
// whose origin names the cell's origin, one whose origin names no element (placed by its range). In a
// copy gxhost makes, GDAL finds each tag's text where the tag's range is (within the text's height).
TEST_F(V7Road, ACopyKeepsTagTextsWhereTheirRangesAre) {
    REQUIRE_OGRINFO();
    using namespace v7records;
    const DPoint3 cell(1.5e6, 2e6, 0);
    const struct {
        CAssocPoint origin;
        int32_t id;
        DPoint3 low, high;
    } tags[] = {{CAssocPoint::Origin(500), 0, {cell.x + 2, cell.y + 1, 0}, {cell.x + 3.2, cell.y + 1.6, 0}},
                {CAssocPoint::Origin(999), 500, {cell.x + 10, cell.y + 20, 0}, {cell.x + 11.2, cell.y + 20.6, 0}}};
    const Bytes bytes = DesignFile(0, 1000, DPoint3(), [&](CIsffOutStream& out) {
        WriteTagSet(out, 3, "DOOR", {{"OWNER", 1, "Owner", 1, "", 0}});
        WriteCell(out, "DOOR", 1, 500, cell);
        for (const auto& t : tags) {
            TagRecord tag;
            tag.id = t.id;
            tag.origin = t.origin;
            tag.setId = 3;
            tag.text = "me";
            tag.offset = DPoint3(2, 1, 0);
            tag.height = tag.length = 0.6;
            tag.justification = 2; // left, at the bottom
            tag.low = t.low;
            tag.high = t.high;
            WriteTag(out, tag);
        }
    });
    const std::string design = Path("tags.dgn"), copy = Path("tags_copy.dgn");
    std::string out;
    ASSERT_EQ(Copy(bytes, design, copy, out), 0) << out;
    std::vector<std::vector<double>> texts;
    for (const ogrinfo::Feature& f : ogrinfo::Run(copy).features)
        if (f.Int("Type") == 17) texts.push_back(f.Numbers());
    ASSERT_EQ(texts.size(), std::size(tags));
    for (const auto& t : tags) {
        const bool found = std::any_of(texts.begin(), texts.end(), [&](const std::vector<double>& at) {
            return at.size() >= 2 && at[0] >= t.low.x - 0.6 && at[0] <= t.high.x + 0.6 && at[1] >= t.low.y - 0.6 &&
                   at[1] <= t.high.y + 0.6;
        });
        EXPECT_TRUE(found) << "no text in the range from " << t.low.x << ", " << t.low.y;
    }
}

// A survey map's design: a line, linear dimensions of every pair of terminators (arrows, strokes,
// origin and dot, none, a stroke and none, an arrow and a stroke), an angular, a radius and a diameter
// dimension, placed from `at` (the world point of the first), text 6 high, arrowheads 4.5 long and 1.5
// across. `origin` is the global origin in master units: the file holds every point moved by it.
v7records::Bytes SurveyDesign(int is3D, const char* master, const char* sub, int32_t subunits, int32_t uor,
                              const DPoint3& origin, const DPoint3& at) {
    using namespace v7records;
    const double z = is3D ? at.z : 0;
    auto file = [&](double x, double y) {
        return CVertex(x + origin.x, y + origin.y, is3D ? z + origin.z : 0);
    };
    return DesignFile(
        is3D, subunits * uor, origin,
        [&](CIsffOutStream& out) {
            CIsffLine line;
            line.SetStartPoint(file(at.x, at.y));
            line.SetEndPoint(file(at.x + 200, at.y));
            line.SetRange(line.GetStartPoint(), line.GetEndPoint());
            line.SetLevel(1);
            line.Write(out);
            const int ends[][2] = {{1, 1}, {2, 2}, {3, 4}, {0, 0}, {2, 0}, {1, 2}};
            for (size_t i = 0; i < std::size(ends); ++i) {
                const double y = at.y + 100.0 * static_cast<double>(i + 1);
                CIsffDimension dim(subunits * uor);
                dim.SetDimensionType(1);
                dim.SetLevel(1);
                dim.SetTextHeight(6);
                dim.SetCharWidth(6);
                dim.SetTextMargin(1.5);
                dim.SetTerminatorWidth(4.5);
                dim.SetTerminatorHeight(1.5);
                dim.SetWitnessOffset(1);
                dim.SetWitnessExtension(2);
                dim.SetFirstTerminatorType(ends[i][0]);
                dim.SetSecondTerminatorType(ends[i][1]);
                dim.AddPoint(file(at.x, y), 40, FALSE, 0);
                dim.AddPoint(file(at.x + 200 + 10.0 * static_cast<double>(i), y - 5), 0, FALSE, 0);
                dim.SetRange(file(at.x, y - 5), file(at.x + 260, y + 50));
                dim.Write(out);
            }
            // An angle of 30 degrees at its vertex, a radius and a diameter of a circle of radius 40 (their
            // texts outside it).
            const double y = at.y + 800;
            const struct {
                int type;
                std::vector<CVertex> points;
                std::vector<double> offsets;
            } others[] = {
                {5, {file(at.x, y), file(at.x + 100, y), file(at.x + 86.6025403784, y + 50)}, {0, 20, 0}},
                {17, {file(at.x + 300, y), CVertex(40, 0, 0), CVertex(60, 30, 0)}, {}},
                {18, {file(at.x + 500, y), CVertex(0, 40, 0), CVertex(30, 60, 0)}, {}},
            };
            for (const auto& o : others) {
                CIsffDimension dim(subunits * uor);
                dim.SetDimensionType(o.type);
                dim.SetLevel(1);
                dim.SetTextHeight(6);
                dim.SetTextMargin(1.5);
                dim.SetTerminatorWidth(4.5);
                dim.SetTerminatorHeight(1.5);
                dim.SetFirstTerminatorType(1);
                dim.SetSecondTerminatorType(1);
                for (size_t i = 0; i < o.points.size(); ++i)
                    dim.AddPoint(o.points[i], i < o.offsets.size() ? o.offsets[i] : 0, FALSE,
                                 i > 0 && o.type != 5 ? 2 : 0);
                dim.SetRange(file(at.x, y - 70), file(at.x + 600, y + 70));
                dim.Write(out);
            }
        },
        [&](CIsffSettings& s) {
            s.SetMasterUnitName(master);
            s.SetSubUnitName(sub);
            s.SetSubunitsPerMaster(subunits);
            s.SetUorPerSubunit(uor);
        });
}

// The dimension elements of a design file as a reader places them: each point in the world (less the
// global origin), the first point's offset, the text height, the arrowheads' length and the kinds of
// both ends.
struct DimensionSeen {
    std::vector<std::array<double, 3>> points;
    double offset = 0, text = 0, arrow = 0;
    int first = -1, second = -1;
};
std::vector<DimensionSeen> DimensionsOf(const std::string& path) {
    std::vector<DimensionSeen> seen;
    CIsffStream in;
    CDgnLoader loader;
    if (!LoadDesign(path, in, loader)) return seen;
    const DPoint3 origin = loader.GetSettings()->m_globalOrigin;
    for (const CIsffNode& node : loader.GetElements())
        if (const auto* dim = dynamic_cast<const CIsffDimension*>(node.GetElement())) {
            DimensionSeen d;
            for (int i = 0; i < dim->GetPointCount(); ++i) {
                const CVertex p = dim->GetPoint(i);
                d.points.push_back(
                    {p.GetX() - origin.x, p.GetY() - origin.y, in.Is3D() ? p.GetZ() - origin.z : 0});
            }
            d.offset = dim->GetPointOffset(0);
            d.text = dim->GetTextHeight();
            d.arrow = dim->GetTerminatorWidth();
            d.first = dim->GetFirstTerminatorType();
            d.second = dim->GetSecondTerminator();
            seen.push_back(d);
        }
    return seen;
}

// Whether two dumps say the same but for their numbers' last digits (a point a reader derives from
// others may move within the file's resolution): numbers equal within `tolerance` of their size; the
// first line that differs otherwise.
std::string DumpDifference(const std::string& a, const std::string& b, double tolerance = 2e-5) {
    static const std::regex number("-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?");
    std::istringstream x(a), y(b);
    std::string p, q;
    while (true) {
        const bool more = static_cast<bool>(std::getline(x, p)),
                   other = static_cast<bool>(std::getline(y, q));
        if (!more || !other) return more == other ? "" : more ? p : q;
        if (std::regex_replace(p, number, "#") != std::regex_replace(q, number, "#")) return p + "\n" + q;
        std::sregex_iterator i(p.begin(), p.end(), number), j(q.begin(), q.end(), number), end;
        for (; i != end && j != end; ++i, ++j) {
            const double u = std::stod(i->str()), v = std::stod(j->str());
            if (std::fabs(u - v) > tolerance * std::max(1.0, std::fabs(u))) return p + "\n" + q;
        }
    }
}

// Where each component of each complex chain or shape of a design file starts and ends, and how far
// those points may lie apart in that file and still meet: a unit of resolution, and for an arc also its
// radius times the step of its angles (1/360000 degree).
struct ChainComponent {
    int type = 0;
    CVertex start, end;
    double slack = 0;
};
std::vector<std::vector<ChainComponent>> ChainsOf(const std::string& path) {
    std::vector<std::vector<ChainComponent>> chains;
    CIsffStream in;
    CDgnLoader loader;
    if (!LoadDesign(path, in, loader)) return chains;
    const double unit = 1 / in.GetUorFactor();
    for (const CIsffNode& node : loader.GetElements()) {
        const int type = node.GetElement()->GetType();
        if ((type != 12 && type != 14) || !node.GetChildren()) continue;
        std::vector<ChainComponent>& chain = chains.emplace_back();
        for (const CIsffNode& child : *node.GetChildren()) {
            ChainComponent c;
            c.type = child.GetElement()->GetType();
            c.slack = unit;
            if (const auto* arc = dynamic_cast<const CIsffArc*>(child.GetElement())) {
                c.start = arc->GetPointAtAngle(arc->GetStartAngle(), in.Is3D());
                c.end = arc->GetPointAtAngle(arc->GetStartAngle() + arc->GetSweepAngle(), in.Is3D());
                c.slack += arc->GetPrimaryAxis() * std::numbers::pi / (180 * 360000.0);
            } else if (const auto* shape = dynamic_cast<const CIsffShape*>(child.GetElement())) {
                c.start = shape->GetVertex(0);
                c.end = shape->GetVertex(shape->GetVertexCount() - 1);
            }
            chain.push_back(c);
        }
    }
    return chains;
}

// `design` copied DGN -> DGN by gxhost pass after pass, each pass copying the last copy into the next
// of `copies`: each copy has the design's chains, chain i with `joins[i]` components more (the lines
// that join its gaps), every later copy the chains, elements and drawing of the first (to the last bits
// of its numbers); in each copy every component starts where the one before
// ends, and GDAL reads each chain of the first as lines end to end.
void ExpectChainsCopyAfterCopy(const std::string& design, const std::vector<size_t>& joins,
                               const std::vector<std::string>& copies) {
    SCOPED_TRACE(design);
    ASSERT_GE(copies.size(), 2u);
    int status = -1;
    for (size_t pass = 0; pass < copies.size(); ++pass) {
        const std::string out = Gxhost("convert '" + (pass ? copies[pass - 1] : design) + "' '" + copies[pass] + "'", status);
        ASSERT_EQ(status, 0) << out;
    }
    auto elements = [](const std::string& path) {
        CIsffStream in;
        CDgnLoader loader;
        return LoadDesign(path, in, loader) ? loader.GetElementCount() : -1;
    };
    const auto source = ChainsOf(design);
    ASSERT_EQ(source.size(), joins.size());
    for (size_t pass = 0; pass < copies.size(); ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass + 1));
        const auto chains = ChainsOf(copies[pass]);
        ASSERT_EQ(chains.size(), source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            SCOPED_TRACE("chain " + std::to_string(i));
            EXPECT_EQ(chains[i].size(), source[i].size() + joins[i]);
            for (size_t k = 1; k < chains[i].size(); ++k) {
                const ChainComponent &a = chains[i][k - 1], &b = chains[i][k];
                EXPECT_LE((b.start - a.end).Length(), a.slack + b.slack)
                    << "component " << k << " (type " << b.type << ") starts away from the one before";
            }
        }
        if (pass == 0) continue;
        EXPECT_EQ(elements(copies[pass]), elements(copies[0]));
        EXPECT_EQ(DumpDifference(Gxhost("info --dump '" + copies[0] + "'", status).substr(copies[0].size()),
                                 Gxhost("info --dump '" + copies[pass] + "'", status).substr(copies[pass].size()), 1e-12),
                  "");
    }
    int chains = 0;
    for (const ogrinfo::Feature& f : ogrinfo::Run(copies[0]).features) {
        if (f.Int("Type") != 12 && f.Int("Type") != 14) continue;
        ++chains;
        const auto parts = PointLists(f.geometry);
        for (size_t k = 1; k < parts.size(); ++k)
            EXPECT_LT(Distance(parts[k - 1].back(), parts[k].front()), 1e-3) << f.geometry;
    }
    EXPECT_EQ(chains, static_cast<int>(joins.size()));
}

// Complex chains and shapes of lines, line strings and arcs (the host keeps each arc counter-
// clockwise, the chains run their arcs either way: clockwise first, in the middle and last, two in a
// row), open and closed, 2D and 3D, from a global origin, whose components meet exactly or within the
// design's resolution, or leave a gap. Copied DGN -> DGN by gxhost and the copy copied again: in each
// copy every component starts where the one before ends (GDAL reads each chain as lines that join), a
// gap is joined by a line once, and the copy of the copy has the chains, elements and drawing of the
// copy. (A copy turned every clockwise arc around, drawing a chord across it, and joined components a
// fraction of a unit of resolution apart with lines of no length, more on every copy.)
TEST_F(V7Road, ChainsRunOnFromComponentToComponentCopyAfterCopy) {
    REQUIRE_OGRINFO();
    using namespace v7records;
    const double pi = std::numbers::pi;
    auto arc = [](const CVertex& centre, double radius, double start, double sweep) {
        return v7fixture::Arc(16, centre, radius, radius, start, sweep);
    };
    auto line = [](const CVertex& a, const CVertex& b) {
        auto l = std::make_unique<CIsffLine>();
        l->SetStartPoint(a);
        l->SetEndPoint(b);
        return l;
    };
    // A complex element of `type` from components built at height `z` in a design of units of
    // resolution `unit` long.
    struct Chain {
        int type;
        std::function<std::vector<std::unique_ptr<CDispHeader>>(double z, double unit)> components;
        size_t joins; // gaps a copy joins with a line
    };
    auto arcFirst = Chain{12, [&](double z, double) {
        std::vector<std::unique_ptr<CDispHeader>> c;
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(0, 0, z), 5, pi, -pi / 2)));
        c.push_back(line(CVertex(0, 5, z), CVertex(10, 5, z)));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(10, 0, z), 5, pi / 2, -pi / 2)));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(20, 0, z), 5, pi, pi / 2)));
        c.push_back(line(CVertex(20, -5, z), CVertex(30, -5, z)));
        return c;
    }, 0};
    // Ends 0.4 units of resolution apart; a line string; a clockwise arc last.
    auto nearly = Chain{12, [&](double z, double unit) {
        std::vector<std::unique_ptr<CDispHeader>> c;
        c.push_back(line(CVertex(0, 0, z), CVertex(10, 0, z)));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(10, -5, z), 5 + 0.4 * unit, pi / 2, -pi / 2)));
        auto string = std::make_unique<CIsffShape>(4, 3);
        string->SetVertex(0, CVertex(15 + 0.4 * unit, -5, z));
        string->SetVertex(1, CVertex(15, -10, z));
        string->SetVertex(2, CVertex(20, -10, z));
        c.push_back(std::move(string));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(20, -15, z), 5, pi / 2, -pi)));
        return c;
    }, 0};
    // A rounded rectangle run clockwise.
    auto rounded = Chain{14, [&](double z, double) {
        std::vector<std::unique_ptr<CDispHeader>> c;
        c.push_back(line(CVertex(0, 2, z), CVertex(0, 8, z)));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(2, 8, z), 2, pi, -pi / 2)));
        c.push_back(line(CVertex(2, 10, z), CVertex(18, 10, z)));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(18, 8, z), 2, pi / 2, -pi / 2)));
        c.push_back(line(CVertex(20, 8, z), CVertex(20, 2, z)));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(18, 2, z), 2, 0, -pi / 2)));
        c.push_back(line(CVertex(18, 0, z), CVertex(2, 0, z)));
        c.push_back(std::make_unique<CIsffArc>(arc(CVertex(2, 2, z), 2, 3 * pi / 2, -pi / 2)));
        return c;
    }, 0};
    auto gap = Chain{12, [&](double z, double) {
        std::vector<std::unique_ptr<CDispHeader>> c;
        c.push_back(line(CVertex(0, 0, z), CVertex(10, 0, z)));
        c.push_back(line(CVertex(10.01, 0, z), CVertex(20, 0, z)));
        return c;
    }, 1};
    const struct {
        const char* name;
        int is3D;
        int uor;
        DPoint3 origin;
        std::vector<Chain> chains;
    } designs[] = {
        {"2d", 0, 1000, DPoint3(), {arcFirst, nearly, rounded, gap}},
        {"3d_from_an_origin", 1, 96000, DPoint3(1000, 2000, 3), {arcFirst, nearly, rounded, gap}},
        {"2d_from_an_origin", 0, 1000, DPoint3(-500000, 70000, 0), {arcFirst, rounded}},
    };
    for (const auto& d : designs) {
        SCOPED_TRACE(d.name);
        const Bytes bytes = DesignFile(d.is3D, d.uor, d.origin, [&](CIsffOutStream& out) {
            for (const Chain& chain : d.chains) {
                std::vector<std::unique_ptr<CDispHeader>> owned = chain.components(d.is3D ? 7 : 0, 1.0 / d.uor);
                std::vector<CDispHeader*> components;
                for (auto& c : owned) {
                    // Points in the file lie moved by the global origin.
                    if (auto* a = dynamic_cast<CIsffArc*>(c.get())) {
                        a->m_origin = DPoint3(a->GetOrigin() + CVertex(d.origin.x, d.origin.y, d.origin.z));
                    } else if (auto* s = dynamic_cast<CIsffShape*>(c.get())) {
                        for (int i = 0; i < s->GetVertexCount(); ++i)
                            s->SetVertex(i, s->GetVertex(i) + CVertex(d.origin.x, d.origin.y, d.origin.z));
                    }
                    components.push_back(c.get());
                }
                v7fixture::WriteComplex(out, chain.type, components);
            }
        });
        const std::string design = Path("chains.dgn");
        std::ofstream(design, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::vector<size_t> joins;
        for (const Chain& chain : d.chains)
            joins.push_back(chain.joins);
        ExpectChainsCopyAfterCopy(design, joins, {Path("once.dgn"), Path("twice.dgn")});
    }
    // underlay.dgn, copied three times: its chain of 9 lines stays 9, its border chain of 8 lines and
    // arcs becomes 10 (two of its joins lie 21 units of resolution apart, which a line joins; the others
    // a fraction of one, which meet), and so do its copies, each of 4,214 elements and the same drawing
    // (the arcs of its turned door cells too, which a copy states a turn apart). (A copy made the border
    // chain 15, with lines of no length, and the design grew 4,215 -> 4,219 -> 4,226 -> 4,233.)
    ExpectChainsCopyAfterCopy(std::string(GX_CORPUS_DIR) + "/ezdxf/underlay.dgn", {0, 2},
                              {Path("once.dgn"), Path("twice.dgn"), Path("thrice.dgn")});
}

// A survey map in state-plane feet (points near 2.5 million feet, which its 10 sub units of 1000 units
// of resolution hold only from its global origin), and designs beside it (3D, no origin, a small
// origin, metres), copied DGN -> DGN by gxhost three times. Every copy keeps the design's units with
// their names and its global origin, the line where GDAL read it in the design, and each dimension:
// `info --dump` shows the same graphics (points, text height, arrow size, extension lines, the ends'
// arrowheads, drawn by their lines and text), and the linear and angular elements have the same points,
// offset, text height, arrowhead length and ends, copy after copy. (A copy moved the dimension lines
// hundreds of feet and drew lines through their points, shrank texts and arrows, made every arrowhead
// "_NONE", swapped the extension lines' offset and reach, moved radial texts, and wrote the map in feet
// of 1/800 without its origin.)
TEST_F(V7Road, ASurveyMapsUnitsOriginAndDimensionsStayCopyAfterCopy) {
    REQUIRE_OGRINFO();
    const struct {
        const char* name;
        int is3D;
        const char *master, *sub;
        int32_t subunits, uor;
        DPoint3 origin, at;
    } designs[] = {
        {"state plane feet", 0, "ft", "TH", 10, 1000, DPoint3(-2500000, -1200000, 0),
         DPoint3(2500100, 1200000, 0)},
        {"state plane feet 3D", 1, "ft", "TH", 10, 1000, DPoint3(-2500000, -1200000, -100),
         DPoint3(2500100, 1200000, 120)},
        {"metres, no origin", 0, "m", "mm", 1000, 1, DPoint3(), DPoint3(10, 20, 0)},
        {"a small origin", 0, "m", "cm", 100, 10, DPoint3(-1000, -500, 0), DPoint3(1010, 480, 0)},
    };
    for (const auto& d : designs) {
        SCOPED_TRACE(d.name);
        const std::string design = Path("survey.dgn");
        std::string out;
        std::vector<std::string> files{design};
        ASSERT_EQ(Copy(SurveyDesign(d.is3D, d.master, d.sub, d.subunits, d.uor, d.origin, d.at), design,
                       Path("copy1.dgn"), out),
                  0)
            << out;
        files.push_back(Path("copy1.dgn"));
        int status = -1;
        for (const char* next : {"copy2.dgn", "copy3.dgn"}) {
            out = Gxhost("convert '" + files.back() + "' '" + Path(next) + "'", status);
            ASSERT_EQ(status, 0) << out;
            files.push_back(Path(next));
        }
        const DesignIdentity source = IdentityOf(design);
        const std::vector<DimensionSeen> dims = DimensionsOf(design);
        ASSERT_EQ(dims.size(), 9u);
        const double resolution = 1.0 / (d.subunits * d.uor) + 1e-9;
        const ogrinfo::Listing read = ogrinfo::Run(design);
        ASSERT_EQ(read.features.size(), 1u) << read.output;
        // The dump less the holder of the design header the import keeps (a copy's holds its colour
        // table too).
        auto dump = [&](const std::string& path) {
            int status = -1;
            std::istringstream lines(Comparable(Gxhost("info --dump '" + path + "'", status)));
            std::string kept, line;
            while (std::getline(lines, line))
                if (line.find("eed {1000 \"DGN_Import\"") == std::string::npos) kept += line + "\n";
            return kept;
        };
        const std::string shown = dump(design);
        for (const char* arrowhead : {"\"_OPEN30\"", "\"_ORIGIN\"", "\"_DOT\"", "\"_NONE\""})
            EXPECT_NE(shown.find(arrowhead), std::string::npos) << arrowhead;
        for (size_t k = 1; k < files.size(); ++k) {
            SCOPED_TRACE(files[k]);
            const DesignIdentity written = IdentityOf(files[k]);
            EXPECT_EQ(written.is3D, d.is3D);
            EXPECT_EQ(written.subunitsPerMaster, d.subunits);
            EXPECT_EQ(written.uorPerSubunit, d.uor);
            EXPECT_EQ(written.master, source.master);
            EXPECT_EQ(written.sub, source.sub);
            const DPoint3 origin = written.origin;
            EXPECT_NEAR(origin.x, d.origin.x, 1e-9);
            EXPECT_NEAR(origin.y, d.origin.y, 1e-9);
            if (d.is3D) {
                EXPECT_NEAR(origin.z, d.origin.z, 1e-9);
            }
            // The line where GDAL reads it in the design.
            const ogrinfo::Listing copied = ogrinfo::Run(files[k]);
            ASSERT_EQ(copied.features.size(), 1u) << copied.output;
            const std::vector<double> a = read.features[0].Numbers(), b = copied.features[0].Numbers();
            ASSERT_EQ(a.size(), b.size()) << copied.features[0].geometry;
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_NEAR(b[i], a[i], resolution) << copied.features[0].geometry;
            EXPECT_EQ(DumpDifference(dump(files[k]), shown), "");
            // The linear and angular elements as the design has them (a radial dimension's text point and
            // second point are those that place it alike: it reaches the drawing as a DWG dimension,
            // which keeps neither).
            const std::vector<DimensionSeen> kept = DimensionsOf(files[k]);
            ASSERT_EQ(kept.size(), dims.size());
            for (size_t i = 0; i < 7; ++i) {
                SCOPED_TRACE("dimension " + std::to_string(i));
                ASSERT_EQ(kept[i].points.size(), dims[i].points.size());
                for (size_t p = 0; p < dims[i].points.size(); ++p)
                    EXPECT_LE(Distance(kept[i].points[p], dims[i].points[p]), resolution) << "point " << p;
                EXPECT_NEAR(kept[i].offset, dims[i].offset, resolution);
                EXPECT_NEAR(kept[i].text, dims[i].text, 1e-9);
                EXPECT_NEAR(kept[i].arrow, dims[i].arrow, 1e-9);
                EXPECT_EQ(kept[i].first, dims[i].first);
                EXPECT_EQ(kept[i].second, dims[i].second);
            }
        }
    }
}

} // namespace v7road_test
