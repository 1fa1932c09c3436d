// GDAL reads what DgnTranslator writes: drawings built in the host, 2D and 3D, listed by ogrinfo with
// their types, levels, colours, styles, weights, texts and coordinates; and STL files converted by
// gxhost.
#include "export/exportfixture.h"
#include "peer/ogrinfo.h"

#include "dbutil/linetype.h"
#include "model/pointgr.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <cmath>
#include <cstdio>
#include <functional>
#include <fstream>

namespace dgnexport {
namespace export_peer_test {

constexpr double kPi = 3.14159265358979323846;

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

void ExpectClean(const ogrinfo::Listing& listing) {
    EXPECT_EQ(listing.errors.find("ERROR"), std::string::npos) << listing.errors;
    EXPECT_EQ(listing.errors.find("Warning"), std::string::npos) << listing.errors;
}

// Numbers of a feature's geometry as points of `per` values.
void ExpectPoints(const ogrinfo::Feature& f, const std::vector<CVertex>& points, int per, double tolerance) {
    const std::vector<double> got = f.Numbers();
    ASSERT_EQ(got.size(), points.size() * per) << f.geometry;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(got[i * per], points[i].GetX(), tolerance) << f.geometry;
        EXPECT_NEAR(got[i * per + 1], points[i].GetY(), tolerance) << f.geometry;
        if (per == 3) {
            EXPECT_NEAR(got[i * per + 2], points[i].GetZ(), tolerance) << f.geometry;
        }
    }
}

// The angle of a LABEL style (GDAL leaves out an angle of 0).
double TextAngle(const std::string& style) {
    const size_t at = style.find(",a:");
    return at == std::string::npos ? 0 : std::atof(style.c_str() + at + 3);
}

class GdalReadsExportTest : public ExportTest {
protected:
    // A drawing of every simple kind on three layers, in the given space.
    void Build(GraphicStruct* root) {
        Layer("A");
        Layer("B");
        const double z = root == Model() ? 1.5 : 0;
        Line(root, {CVertex(1.25, 2.5, z), CVertex(-4.0001, 5.75, z)}, Pen("A", RGB(255, 0, 0), GetLineTypeDashed().GetName(), 0.02));
        Line(root, {CVertex(0, 0, 0), CVertex(3, 1, z), CVertex(6, 0, 0)}, Pen("B", RGB(0, 160, 0), "CONTINUOUS"));
        CBrushedPropertyGr filled(CPropertyGr(RGB(0, 0, 255), "CONTINUOUS", 0.0, "0"), GetSolidBrushName(),
                                  RGB(255, 255, 0), 1);
        Line(root, {CVertex(10, 0, 0), CVertex(20, 0, 0), CVertex(20, 10, 0), CVertex(10, 10, 0)}, filled, 1);
        Circle(root, CVertex(30, 30, 0), 4, Pen("A", RGB(255, 0, 0)));
        ArcOf(root, CVertex(40, 30, 0), 5, 0, kPi / 2, Pen("B", RGB(0, 160, 0)));
        HostRegisterFont(app_, "Mapped", HostFontMetrics{0.8, 0.2, 0.6, 0, 0});
        SetIni("DGN_Export", "Mapped", "3");
        Text(root, CVertex(7.5, 8.25, 0), "Hello", 2.5, kPi / 6, 2049, "Mapped", Pen("B", RGB(0, 0, 255)));
        CGroup3D group(Pen("A", RGB(255, 0, 0)));
        group.SetInfoString("DOOR");
        GraphicStruct* g = group.CreateGraphic(app_, root, d_);
        Line(g, {CVertex(50, 50, 0), CVertex(55, 50, 0)}, Pen("A", RGB(255, 0, 0)));
        Line(g, {CVertex(50, 50, 0), CVertex(50, 55, 0)}, Pen("A", RGB(255, 0, 0)));
    }

    void Check(const std::string& path, int is3D) {
        ogrinfo::Listing listing = ogrinfo::Run(path);
        ExpectClean(listing);
        const int per = is3D ? 3 : 2;
        const double z = is3D ? 1.5 : 0;
        std::vector<int> types;
        for (const ogrinfo::Feature& f : listing.features)
            types.push_back(f.Int("Type"));
        // GDAL lists the group's cell by its two lines.
        ASSERT_EQ(types, (std::vector<int>{3, 4, 6, 15, 16, 17, 3, 3})) << listing.output;
        const auto& f = listing.features;
        const double tolerance = 1e-3;
        // Levels in layer-table order: "0" 1, A 2, B 3.
        EXPECT_EQ(f[0].Int("Level"), 2);
        EXPECT_EQ(f[1].Int("Level"), 3);
        EXPECT_EQ(f[2].Int("Level"), 1);
        EXPECT_EQ(f[0].Int("Style"), 2); // DASHED
        EXPECT_EQ(f[1].Int("Style"), 0);
        EXPECT_EQ(f[0].Int("Weight"), 2);
        EXPECT_NE(f[0].style.find("c:" + Hex(RGB(255, 0, 0))), std::string::npos) << f[0].style;
        EXPECT_NE(f[1].style.find("c:" + Hex(RGB(0, 160, 0))), std::string::npos) << f[1].style;
        EXPECT_NE(f[2].style.find("BRUSH(fc:" + Hex(RGB(255, 255, 0))), std::string::npos) << f[2].style;
        ExpectPoints(f[0], {CVertex(1.25, 2.5, z), CVertex(-4.0001, 5.75, z)}, per, tolerance);
        ExpectPoints(f[1], {CVertex(0, 0, 0), CVertex(3, 1, z), CVertex(6, 0, 0)}, per, tolerance);
        // The shape ends where it starts.
        ExpectPoints(f[2], {CVertex(10, 0, 0), CVertex(20, 0, 0), CVertex(20, 10, 0), CVertex(10, 10, 0), CVertex(10, 0, 0)},
                     per, tolerance);
        // The arc from (45, 30) to (40, 35).
        const std::vector<double> arc = f[4].Numbers();
        ASSERT_GE(arc.size(), 4u);
        EXPECT_NEAR(arc[0], 45, tolerance);
        EXPECT_NEAR(arc[1], 30, tolerance);
        EXPECT_NEAR(arc[arc.size() - per], 40, tolerance);
        EXPECT_NEAR(arc[arc.size() - per + 1], 35, tolerance);
        EXPECT_EQ(f[5].fields.at("Text"), "Hello");
        EXPECT_NE(f[5].style.find("LABEL("), std::string::npos) << f[5].style;
        // GDAL reads the angle of 2D texts only (our reader checks the 3D rotation).
        if (!is3D) {
            EXPECT_NEAR(TextAngle(f[5].style), 30, 1e-6) << f[5].style;
        }
        EXPECT_NE(f[5].style.find("f:ENGINEERING"), std::string::npos) << f[5].style; // font 3
        EXPECT_NE(f[5].style.find("s:1.500g"), std::string::npos) << f[5].style;     // the cap height
        // The origin is on the baseline, next to the insertion point.
        ExpectPoints(f[5], {CVertex(7.5, 8.25, 0)}, f[5].Numbers().size() == 3 ? 3 : 2, 0.01);
        ExpectPoints(f[6], {CVertex(50, 50, 0), CVertex(55, 50, 0)}, per, tolerance);
    }
};

TEST_F(GdalReadsExportTest, A3DDrawing) {
    REQUIRE_OGRINFO();
    Build(Model());
    const std::string path = File("model.dgn");
    ASSERT_EQ(Write(path), 0);
    Check(path, 1);
}

TEST_F(GdalReadsExportTest, A2DDrawing) {
    REQUIRE_OGRINFO();
    UsePaper();
    Build(Paper());
    const std::string path = File("paper.dgn");
    ASSERT_EQ(Write(path, Paper()), 0);
    Check(path, 0);
}

} // namespace export_peer_test
} // namespace dgnexport

namespace dgnexport {
namespace export_peer_test {

// A binary STL of a 50 x 50 grid of squares, two triangles each, coloured by row (colour words
// with bit 15 set: red, green, blue in turn).
struct GridStl {
    std::vector<std::array<CVertex, 3>> facets;
    std::vector<COLORREF> colours;
    std::string bytes;

    GridStl() {
        const unsigned short words[3] = {0x8000 | (31 << 10), 0x8000 | (31 << 5), 0x8000 | 31};
        const COLORREF rgb[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
        bytes.assign(80, '\0');
        const uint32_t count = 5000;
        bytes.append(reinterpret_cast<const char*>(&count), 4);
        for (int row = 0; row < 50; ++row)
            for (int col = 0; col < 50; ++col) {
                auto p = [](int x, int y) { return CVertex(x * 0.5, y * 0.25, std::sin(x * 0.1) + y * 0.01); };
                const std::array<CVertex, 3> tris[2] = {{p(col, row), p(col + 1, row), p(col + 1, row + 1)},
                                                        {p(col, row), p(col + 1, row + 1), p(col, row + 1)}};
                for (const auto& t : tris) {
                    facets.push_back(t);
                    colours.push_back(rgb[row % 3]);
                    float record[12] = {0, 0, 1};
                    for (int k = 0; k < 3; ++k) {
                        record[3 + 3 * k] = static_cast<float>(t[k].GetX());
                        record[4 + 3 * k] = static_cast<float>(t[k].GetY());
                        record[5 + 3 * k] = static_cast<float>(t[k].GetZ());
                    }
                    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
                    bytes.append(reinterpret_cast<const char*>(&words[row % 3]), 2);
                }
            }
    }
};

int Convert(const std::string& from, const std::string& to) {
    const std::string command =
        std::string(GX_BIN_DIR) + "/gxhost convert '" + from + "' '" + to + "' > /dev/null 2>&1";
    return std::system(command.c_str());
}

TEST_F(ExportTest, GdalReadsStlSamplesConvertedByGxhost) {
    REQUIRE_OGRINFO();
    struct Sample {
        const char* name;
        int facets; // -1: as many as our reader finds
    } samples[] = {{"triangle.stl", 1}, {"triangle_with_empty_solid.stl", 1}, {"triangle_with_two_solids.stl", 2},
                   {"sphereWithHole.stl", -1}, {"Spider_binary.stl", -1}};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        const std::string from = std::string(GX_SAMPLES_DIR) + "/stl/" + s.name, to = File("sample.dgn");
        ASSERT_EQ(Convert(from, to), 0);
        ReadBack r = Read(to);
        int shapes = 0;
        std::function<void(const CIsffNodeList&)> count = [&](const CIsffNodeList& nodes) {
            for (const CIsffNode& node : nodes) {
                if (node.GetElement()->GetType() == 6) ++shapes;
                if (node.GetChildren()) count(*node.GetChildren());
            }
        };
        count(r.loader->GetElements());
        if (s.facets >= 0) {
            EXPECT_EQ(shapes, s.facets);
        }
        ogrinfo::Listing listing = ogrinfo::Run(to);
        ExpectClean(listing);
        ASSERT_EQ(static_cast<int>(listing.features.size()), shapes);
        for (const ogrinfo::Feature& f : listing.features) {
            EXPECT_EQ(f.Int("Type"), 6);
            EXPECT_EQ(f.Int("Level"), 1);
            const std::vector<double> n = f.Numbers();
            ASSERT_EQ(n.size(), 12u) << f.geometry; // a closed triangle in 3D
            EXPECT_EQ(std::vector<double>(n.begin(), n.begin() + 3), std::vector<double>(n.end() - 3, n.end()));
        }
    }
}

// The facet count of a binary STL file of ours (the word after its 80-byte header); -1 when the file
// is shorter.
long StlFacets(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint32_t count = 0;
    in.seekg(80);
    if (!in.read(reinterpret_cast<char*>(&count), 4)) return -1;
    return static_cast<long>(count);
}

// The facets admesh reads in an STL file (-1 when it prints none).
long AdmeshFacets(const std::string& path) {
    std::string out;
    translatortest::RunCommand("admesh '" + path + "'", out);
    const size_t at = out.find("Number of facets");
    return at == std::string::npos ? -1 : std::atol(out.c_str() + out.find(':', at) + 1);
}

// Facets an STL sample brings into DGN come back as facets: GDAL lists each as a shape filled in its
// own colour, and the DGN read again writes the same facets to STL as the sample does (admesh counts
// the larger samples alike) and draws shaded as the sample does, pixel for pixel. A facet of no area
// (two corners alike, as the spider has) comes back too.
TEST_F(ExportTest, StlFacetsComeBackFromDgnAsFacets) {
    REQUIRE_OGRINFO();
    const struct {
        const char* name;
        bool admesh; // admesh reads files of a few facets as empty
    } samples[] = {{"triangle.stl", false},
                   {"triangle_with_two_solids.stl", false},
                   {"sphereWithHole.stl", true},
                   {"Spider_binary.stl", true}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const std::string stl = std::string(GX_SAMPLES_DIR) + "/stl/" + sample.name;
        const std::string dgn = File("facets.dgn"), back = File("back.stl"), direct = File("direct.stl");
        ASSERT_EQ(Convert(stl, dgn), 0);
        ASSERT_EQ(Convert(dgn, back), 0);
        ASSERT_EQ(Convert(stl, direct), 0);
        const long facets = StlFacets(direct);
        EXPECT_GT(facets, 0);
        EXPECT_EQ(StlFacets(back), facets);
        if (sample.admesh && translatortest::HaveTool("admesh")) {
            EXPECT_EQ(AdmeshFacets(back), facets);
            EXPECT_EQ(AdmeshFacets(direct), facets);
        }
        const ogrinfo::Listing listing = ogrinfo::Run(dgn);
        ExpectClean(listing);
        EXPECT_EQ(static_cast<long>(listing.features.size()), facets);
        for (const ogrinfo::Feature& f : listing.features) {
            EXPECT_EQ(f.Int("Type"), 6);
            // GDAL shows a pen beside the brush only when its colour differs.
            EXPECT_FALSE(f.StyleValue("BRUSH", "fc").empty()) << f.style;
            EXPECT_EQ(f.StyleValue("PEN", "c"), "") << f.style;
        }
        std::string out;
        const std::string gxhost = std::string(GX_BIN_DIR) + "/gxhost render --shaded --view iso ";
        ASSERT_EQ(translatortest::RunCommand(gxhost + "'" + stl + "' '" + File("stl.png") + "'", out), 0) << out;
        ASSERT_EQ(translatortest::RunCommand(gxhost + "'" + dgn + "' '" + File("dgn.png") + "'", out), 0) << out;
        EXPECT_TRUE(translatortest::ReadFile(File("stl.png")) == translatortest::ReadFile(File("dgn.png")));
    }
}

// Points reach the file as lines of no length (the format's points), which GDAL lists as lines that
// start and end where the point stands: host point graphics in a 3D and in a 2D file, and one inside
// a group's cell.
TEST_F(ExportTest, PointsAreLinesOfNoLength) {
    REQUIRE_OGRINFO();
    for (const bool is3D : {true, false}) {
        SCOPED_TRACE(is3D ? "3D" : "2D");
        if (!is3D) UsePaper();
        GraphicStruct* root = is3D ? Model() : Paper();
        const double z = is3D ? 2.5 : 0;
        CPoint3D(CVertex(1.25, -3.5, z)).CreateGraphic(app_, root, d_);
        CGroup3D group(Pen());
        group.SetInfoString("DOTS");
        CPoint3D(CVertex(7, 8, z)).CreateGraphic(app_, group.CreateGraphic(app_, root, d_), d_);
        const std::string path = File(is3D ? "points3d.dgn" : "points2d.dgn");
        ASSERT_EQ(Write(path, root), 0);
        const ogrinfo::Listing listing = ogrinfo::Run(path);
        ExpectClean(listing);
        ASSERT_EQ(listing.features.size(), 2u) << listing.output;
        const CVertex at[] = {CVertex(1.25, -3.5, z), CVertex(7, 8, z)};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(listing.features[i].Int("Type"), 3);
            ExpectPoints(listing.features[i], {at[i], at[i]}, is3D ? 3 : 2, 1e-6);
        }
    }
}

TEST_F(ExportTest, GdalReadsAGenerated5000FacetStl) {
    REQUIRE_OGRINFO();
    const GridStl grid;
    const std::string from = File("grid.stl"), to = File("grid.dgn");
    std::ofstream(from, std::ios::binary) << grid.bytes;
    ASSERT_EQ(Convert(from, to), 0);

    // The facets stand where their surfaces stood, in no cell: 5000 shapes, each filled in its own
    // colour.
    ReadBack r = Read(to);
    EXPECT_TRUE(r.OfType(2).empty());
    EXPECT_EQ(r.OfType(6).size(), 5000u);

    ogrinfo::Listing listing = ogrinfo::Run(to);
    ExpectClean(listing);
    ASSERT_EQ(listing.features.size(), 5000u);
    // The importer keeps facets by colour, so they are matched by their corners' x and y (multiples
    // of 0.25, exact in the file); z is the STL file's float within one unit of resolution.
    const double uor = r.Settings()->GetUorPerMaster();
    EXPECT_GE(uor, 1000);
    struct Expected {
        std::map<std::pair<long, long>, double> z;
        COLORREF colour;
    };
    auto key = [](std::vector<std::pair<long, long>> xy) {
        std::sort(xy.begin(), xy.end());
        std::string k;
        for (const auto& c : xy)
            k += std::to_string(c.first) + "," + std::to_string(c.second) + ";";
        return k;
    };
    auto quarter = [](double v) { return std::lround(v * 4); };
    std::map<std::string, Expected> expected;
    for (size_t i = 0; i < grid.facets.size(); ++i) {
        std::vector<std::pair<long, long>> xy;
        Expected e{{}, grid.colours[i]};
        for (const CVertex& c : grid.facets[i]) {
            xy.emplace_back(quarter(c.GetX()), quarter(c.GetY()));
            e.z[xy.back()] = static_cast<float>(c.GetZ());
        }
        expected[key(xy)] = e;
    }
    ASSERT_EQ(expected.size(), 5000u);
    std::set<std::string> seen;
    for (const ogrinfo::Feature& f : listing.features) {
        EXPECT_EQ(f.Int("Type"), 6);
        EXPECT_EQ(f.Int("Level"), 1);
        const std::vector<double> n = f.Numbers();
        ASSERT_EQ(n.size(), 12u) << f.geometry;
        EXPECT_EQ(std::vector<double>(n.begin(), n.begin() + 3), std::vector<double>(n.end() - 3, n.end()));
        std::vector<std::pair<long, long>> xy;
        for (int k = 0; k < 3; ++k)
            xy.emplace_back(quarter(n[3 * k]), quarter(n[3 * k + 1]));
        const auto found = expected.find(key(xy));
        ASSERT_NE(found, expected.end()) << f.geometry;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(n[3 * k], xy[k].first / 4.0, 1 / uor);
            EXPECT_NEAR(n[3 * k + 2], found->second.z.at(xy[k]), 1 / uor + 1e-7) << f.geometry;
        }
        EXPECT_EQ(f.StyleValue("BRUSH", "fc"), Hex(found->second.colour)) << f.style;
        seen.insert(found->first);
    }
    EXPECT_EQ(seen.size(), 5000u);
}

} // namespace export_peer_test
} // namespace dgnexport
