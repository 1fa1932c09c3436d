// Round trips as a user makes them: every sample another program wrote, converted by gxhost into its
// own format and read again, is the same drawing to gxhost (graphics by kind, layers, blocks, extents,
// closed figures) and to the format's peer (Open CASCADE for IGES, GDAL for DGN, admesh and assimp
// for STL and OBJ). What an export changes on purpose is named in its row.
#include "gxhostrun.h"
#include "commandtest.h"
#include "test_util.h"

#include "hostapp.h"
#include "peer/ogrinfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using gxhost_test::TempDir;
using gxhost_test::Gxhost;
using gxhost_test::Result;
using translatortest::RunCommand;

// What `info` says of a drawing, without the file's name, its extents apart.
struct Summary {
    std::string body;
    double box[6] = {};
    int closed = 0; // graphics of the dump with the closed flag or a closed arc
};

Summary Summarise(const std::string& path) {
    Summary s;
    const Result r = Gxhost({"info", "--dump", path});
    EXPECT_EQ(r.exit, 0) << path << ": " << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line); // the file's name and kind
    // The summary, up to its extents; then the dump, of whose graphics only whether each is closed is
    // compared (the rest by the counts).
    // A block a DGN import makes of a cell or complex element is named with the element's place in its
    // file, which a copy cannot keep.
    static const std::regex blockId(R"(\(\d+\))");
    static const std::regex extents(R"(^extents: \(([^,]+), ([^,]+), ([^)]+)\) - \(([^,]+), ([^,]+), ([^)]+)\))");
    bool summary = true;
    while (std::getline(lines, line)) {
        if (summary) {
            std::smatch m;
            if (std::regex_search(line, m, extents))
                for (int i = 0; i < 6; ++i) s.box[i] = std::stod(m[i + 1]);
            else if (line.rfind("blocks:", 0) == 0)
                s.body += std::regex_replace(line, blockId, "(#)") + "\n";
            else
                s.body += line + "\n";
            summary = line.rfind("extents:", 0) != 0;
        } else if (line.rfind("  ", 0) == 0 && line.find(" kind ") != std::string::npos) {
            s.closed += line.find(" closed") != std::string::npos;
        }
    }
    return s;
}

// The peer's count of what a file holds, as one comparable text.
std::string PeerView(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    std::string out;
    if (ext == ".igs") {
#ifdef GX_IGES_OCCT_CHECK
        RunCommand(std::string(GX_IGES_OCCT_CHECK) + " '" + path + "'", out);
#endif
        std::string view;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("status ", 0) == 0 || line.rfind("solids ", 0) == 0 || line.rfind("shells ", 0) == 0 ||
                line.rfind("faces ", 0) == 0)
                view += line + "\n";
        return view;
    }
    if (ext == ".dgn") {
        const ogrinfo::Listing listing = ogrinfo::Run(path);
        std::map<std::string, int> byType;
        std::set<std::string> levels;
        bool z = false;
        for (const ogrinfo::Feature& f : listing.features) {
            ++byType[f.fields.count("Type") ? f.fields.at("Type") : "?"];
            if (f.fields.count("Level")) levels.insert(f.fields.at("Level"));
            z = z || f.geometry.find(" Z ") != std::string::npos;
        }
        std::string view = z ? "3D\n" : "2D\n";
        for (const auto& [type, n] : byType) view += "type " + type + ": " + std::to_string(n) + "\n";
        for (const std::string& level : levels) view += "level " + level + "\n";
        return view;
    }
    // STL: admesh's count of the facets (the first of its two columns); it reads no file of a single
    // facet, where assimp's count stands in. OBJ: assimp's count of the faces.
    static const std::regex facets(R"(Number of facets\s*:\s*(\d+))"), faces(R"(\nFaces:\s*(\d+))");
    std::smatch m;
    if (ext == ".stl") {
        RunCommand("admesh '" + path + "'", out);
        if (std::regex_search(out, m, facets)) return "facets " + m[1].str() + "\n";
    }
    RunCommand("assimp info '" + path + "'", out);
    return std::regex_search(out, m, faces) ? "facets " + m[1].str() + "\n" : "unread\n";
}

struct Trip {
    const char* sample;   // under the shared samples
    const char* through;  // the copy's extension
    const char* options;  // gxhost options of the export, or ""
    bool shifted;         // STL export moves the drawing into the positive octant
    int dropped = 0;      // facets STL import leaves out (three corners on one point)
    bool peerReads = true; // whether the peer reads the sample
};

class RoundTrips : public testing::TestWithParam<Trip> {
protected:
    void SetUp() override {
        HostSetHomeDir(home_.Path());
        HostMeterSetQuiet(true);
    }
    TempDir home_, work_;
};

TEST_P(RoundTrips, TheCopyIsTheSameDrawing) {
    const Trip& trip = GetParam();
    const std::string source = std::string(GX_SAMPLES_DIR) + "/" + trip.sample;
    REQUIRE_SAMPLE(source);
    REQUIRE_TOOL("ogrinfo");
    REQUIRE_TOOL("assimp");
    REQUIRE_TOOL("admesh");
#ifndef GX_IGES_OCCT_CHECK
    if (std::string(trip.through) == ".igs") SKIP_MISSING_PEER("Open CASCADE");
#endif
    const std::string copy = work_.File(std::string("copy") + trip.through);
    std::vector<std::string> convert;
    if (*trip.options) convert = {"--option", trip.options};
    convert.insert(convert.end(), {"convert", source, copy});
    const Result r = Gxhost(convert);
    ASSERT_EQ(r.exit, 0) << r.err;

    const Summary before = Summarise(source), after = Summarise(copy);
    EXPECT_EQ(after.body, before.body);
    EXPECT_EQ(after.closed, before.closed);
    // The extents agree to the file's precision (a DGN design rounds to its resolution); a shifted copy
    // keeps the size.
    double size = 0;
    for (int i = 0; i < 3; ++i) size = std::max(size, before.box[i + 3] - before.box[i]);
    for (int i = 0; i < 3; ++i) {
        const double shift = trip.shifted ? std::max(0.0, -before.box[i]) : 0.0;
        EXPECT_NEAR(after.box[i], before.box[i] + shift, 1e-5 * size + 1e-6) << "axis " << i;
        EXPECT_NEAR(after.box[i + 3], before.box[i + 3] + shift, 1e-5 * size + 1e-6) << "axis " << i;
    }
    if (trip.peerReads && std::filesystem::path(source).extension() == std::filesystem::path(copy).extension()) {
        std::string expected = PeerView(source);
        if (trip.dropped)
            expected = "facets " + std::to_string(std::stoi(expected.substr(7)) - trip.dropped) + "\n";
        EXPECT_EQ(PeerView(copy), expected);
    }
}

// ASCII sources go out as ASCII STL (the default export is binary, which has one solid per file).
const Trip kTrips[] = {
    {"dgn/gdal_written_3d.dgn", ".dgn", "", false},
    {"dgn/seed_2d.dgn", ".dgn", "", false},
    {"dgn/seed_3d.dgn", ".dgn", "", false},
    {"dgn/smalltest.dgn", ".dgn", "", false},
    {"dgn/knot_oob.dgn", ".dgn", "", false},
    {"dgn/dgnlib_out.dgn", ".dgn", "", false},
    {"dgn/gdal_written_2d.dgn", ".dgn", "", false},
    // Two solids of projection: bodies in the drawing, type 19 elements again in the copy.
    {"dgn/dgnlib_e4.dgn", ".dgn", "", false},
    {"iges/RLF_12545.igs", ".igs", "", false},
    {"iges/sample_curves.igs", ".igs", "", false},
    {"iges/single_rounded_cube.igs", ".igs", "", false},
    {"iges/unit_sphere.igs", ".igs", "", false},
    {"stl/Spider_binary.stl", ".stl", "", true, 28},
    {"stl/sphereWithHole.stl", ".stl", "Stl_Export.varBin=0", true},
    {"stl/triangle.stl", ".stl", "Stl_Export.varBin=0", true},
    {"stl/triangle_with_empty_solid.stl", ".stl", "Stl_Export.varBin=0", true, 0, false},
    {"obj/box.obj", ".obj", "", false},
    {"obj/box_without_lineending.obj", ".obj", "", false},
    {"obj/cube_usemtl.obj", ".obj", "", false},
    {"obj/cube_with_vertexcolors.obj", ".obj", "", false},
    {"obj/malformed2.obj", ".obj", "", false},
    {"obj/space_in_material_name.obj", ".obj", "", false},
    {"obj/spider.obj", ".obj", "", false},
    {"obj/testline.obj", ".obj", "", false},
    {"obj/testmixed.obj", ".obj", "", false},
    {"obj/testpoints.obj", ".obj", "", false},
};

std::string TripName(const testing::TestParamInfo<Trip>& info) {
    std::string name = std::filesystem::path(info.param.sample).stem().string() + "_" + (info.param.through + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Samples, RoundTrips, testing::ValuesIn(kTrips), TripName);

// Facets written to DGN come back as facets, in the one surface they came from: GDAL reads a shape for
// each, and the copy of the copy is the STL it came from. Open CASCADE's head.stl is a scanned part
// whose flat tops lie a hair off level (corners at 109 one float step apart).
TEST(RoundTripsThroughDgn, StlFacetsComeBackAsFacets) {
    TempDir home, work;
    HostSetHomeDir(home.Path());
    HostMeterSetQuiet(true);
    REQUIRE_TOOL("admesh");
    REQUIRE_TOOL("ogrinfo");
    const struct {
        std::string source;
        int facets, read; // in the file, and read by the STL import
    } cases[] = {
        // STL import leaves out the sample's 28 facets whose three corners are one point.
        {std::string(GX_SAMPLES_DIR) + "/stl/Spider_binary.stl", 1368, 1340},
        {"/usr/share/opencascade/data/stl/head.stl", 117694, 117694},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        REQUIRE_SAMPLE(c.source);
        const std::string dgn = work.File("copy.dgn"), back = work.File("back.stl");
        Result r = Gxhost({"convert", c.source, dgn});
        ASSERT_EQ(r.exit, 0) << r.err;
        r = Gxhost({"info", dgn});
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_NE(r.out.find("model space: 1 graphic\n  surface: 1\npaper space"), std::string::npos) << r.out;
        std::string summary;
        RunCommand("ogrinfo -ro -so -al '" + dgn + "'", summary);
        EXPECT_NE(summary.find("Feature Count: " + std::to_string(c.read) + "\n"), std::string::npos) << summary;
        r = Gxhost({"convert", dgn, back});
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(PeerView(back), "facets " + std::to_string(c.read) + "\n");
        EXPECT_EQ(PeerView(c.source), "facets " + std::to_string(c.facets) + "\n");
    }
}

// Large meshes (more facets than one cell of a design holds) with flat facets at several heights,
// facing up and down, upright ones, tiny ones, slivers and facets with corners on one point (a
// scanner's meshes have them, and a design's resolution makes more of them): every facet the DGN
// export writes comes back as a facet, in the one surface it came from, and GDAL reads one shape for
// each.
TEST(RoundTripsThroughDgn, EveryFacetOfALargeMeshComesBackAsAFacet) {
    TempDir home, work;
    HostSetHomeDir(home.Path());
    HostMeterSetQuiet(true);
    REQUIRE_TOOL("ogrinfo");
    using Corner = std::array<float, 3>;
    using Facet = std::array<Corner, 3>;
    // A grid of n x n cells of two facets, its corners' heights from `height`, every other row wound
    // the other way (flat facets facing down as well as up).
    auto grid = [](int n, float step, float x0, float y0, const std::function<float(int, int)>& height) {
        std::vector<Facet> facets;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                auto at = [&](int a, int b) { return Corner{x0 + a * step, y0 + b * step, height(a, b)}; };
                const Corner p = at(i, j), q = at(i + 1, j), r = at(i + 1, j + 1), s = at(i, j + 1);
                if (i % 2) {
                    facets.push_back({p, q, r});
                    facets.push_back({p, r, s});
                } else {
                    facets.push_back({p, r, q});
                    facets.push_back({p, s, r});
                }
            }
        return facets;
    };
    // Plateaus at 109 and 90 between slopes.
    auto terrace = [](int a, int b) {
        const int block = (a / 4 + b / 4) % 3;
        return block == 0 ? 109.0f : block == 1 ? 90.0f : 50.0f + static_cast<float>(a % 7) + 0.5f * static_cast<float>(b % 5);
    };
    // Rows of upright walls: each cell a wall along x, its corners at two heights.
    auto walls = [](int rows, float height) {
        std::vector<Facet> facets;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < rows; ++j) {
                const float x = static_cast<float>(j), y = static_cast<float>(i) * 3, z = height * static_cast<float>(i % 4);
                facets.push_back({Corner{x, y, z}, Corner{x + 1, y, z}, Corner{x + 1, y, z + height}});
                facets.push_back({Corner{x, y, z}, Corner{x + 1, y, z + height}, Corner{x, y, z + height}});
            }
        return facets;
    };
    // Facets with corners on one another at the heights: two corners on one point (flat, sloped,
    // upright) and three on one upright line.
    auto repeated = [](int n) {
        std::vector<Facet> facets;
        const float heights[] = {109, 90, 0, -5};
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i % 50) * 2, y = static_cast<float>(i / 50) * 2, z = heights[i % 4];
            switch (i % 4) {
            case 0: facets.push_back({Corner{x, y, z}, Corner{x, y, z}, Corner{x + 1.5f, y + 0.5f, z}}); break;
            case 1: facets.push_back({Corner{x, y, z}, Corner{x + 1.5f, y + 0.5f, z}, Corner{x + 1.5f, y + 0.5f, z}}); break;
            case 2: facets.push_back({Corner{x, y, z}, Corner{x, y, z}, Corner{x + 1, y, z + 3}}); break;
            default: facets.push_back({Corner{x, y, z}, Corner{x, y, z + 2}, Corner{x, y, z + 1}}); break;
            }
            // A whole facet beside each.
            facets.push_back({Corner{x, y + 1, z}, Corner{x + 1, y + 1, z}, Corner{x, y + 1.5f, z}});
        }
        return facets;
    };
    // Flat slivers: the third corner a hair off the line of the other two.
    auto slivers = [](int n) {
        std::vector<Facet> facets;
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i % 40) * 3, y = static_cast<float>(i / 40), z = i % 2 ? 109.0f : 90.0f;
            const float t = 0.1f + 0.8f * static_cast<float>(i % 9) / 8;
            facets.push_back({Corner{x, y, z}, Corner{x + 2, y + 0.5f, z}, Corner{x + 2 * t, y + 0.5f * t + 1e-4f, z}});
        }
        return facets;
    };
    const struct {
        const char* name;
        std::vector<Facet> facets;
    } meshes[] = {
        {"flat facets at two heights between slopes, facing up and down", grid(40, 1, 0, 0, terrace)},
        {"the same, a thousandth the size, away from the origin", grid(40, 1e-3f, 1000, -2000, [&](int a, int b) { return 1e-3f * terrace(a, b); })},
        {"the same, larger, far from the origin", grid(30, 2.5f, 2.5e5f, 4.0e5f, terrace)},
        {"facets finer than the design's resolution", [&] {
             // A mesh as wide as 10^6 needs coarse units: the 10^-5 cells of its terraces fall on
             // one another there.
             std::vector<Facet> facets = grid(40, 1e-5f, 1, 1, [&](int a, int b) { return 1e-5f * terrace(a, b); });
             facets.push_back({Corner{1e6f, 1e6f, 0}, Corner{1e6f + 1, 1e6f, 0}, Corner{1e6f, 1e6f + 1, 0}});
             return facets;
         }()},
        // Facets 12 wide whose corners lie at 109 and one float step above: planes within a millionth of
        // level, which a design holds without an extrusion, far above the design's origin.
        {"terraces a hair off level at 109",
         grid(30, 12, 0, 0, [](int a, int b) { return (a + b) % 2 ? 109.0f : std::nextafter(109.0f, 200.0f); })},
        {"upright walls", walls(40, 2.5f)},
        {"corners on one point at several heights", repeated(1600)},
        {"flat slivers", slivers(1800)},
    };
    static const std::regex facetCount(R"( facets (\d+))"), surfaceCount(R"(\n  surface: (\d+)\n)");
    // The facets of the file's surfaces, and how many surfaces hold them.
    auto facetsOf = [](const std::string& file, int& surfaces) {
        const Result r = Gxhost({"info", "--dump", file});
        EXPECT_EQ(r.exit, 0) << r.err;
        std::smatch m;
        surfaces = std::regex_search(r.out, m, surfaceCount) ? std::stoi(m[1]) : 0;
        long total = 0;
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), facetCount); it != std::sregex_iterator(); ++it)
            total += std::stol((*it)[1]);
        return total;
    };
    for (const auto& mesh : meshes) {
        SCOPED_TRACE(mesh.name);
        const std::string stl = work.File("mesh.stl"), dgn = work.File("mesh.dgn");
        {
            std::ofstream out(stl, std::ios::binary);
            const char header[80] = {};
            out.write(header, sizeof header);
            const auto count = static_cast<uint32_t>(mesh.facets.size());
            out.write(reinterpret_cast<const char*>(&count), sizeof count);
            for (const Facet& f : mesh.facets) {
                const float normal[3] = {};
                const uint16_t attributes = 0;
                out.write(reinterpret_cast<const char*>(normal), sizeof normal);
                out.write(reinterpret_cast<const char*>(f.data()), sizeof f);
                out.write(reinterpret_cast<const char*>(&attributes), sizeof attributes);
            }
        }
        const Result r = Gxhost({"convert", stl, dgn});
        ASSERT_EQ(r.exit, 0) << r.err;
        int surfaces = 0;
        const long written = facetsOf(stl, surfaces);
        ASSERT_GT(written, 1500);
        EXPECT_EQ(facetsOf(dgn, surfaces), written);
        EXPECT_EQ(surfaces, 1);
        EXPECT_EQ(static_cast<long>(ogrinfo::Run(dgn).features.size()), written);
    }
}

// Outlines of files other programs wrote stay closed in a design: ezdxf's usa.dxf, whose state
// outlines of more than 101 vertices are complex shapes (GDAL reads a polygon for every outline, and
// a copy of the copy holds the same), and trimesh's spline.DXF, whose closed spline with clamped ends
// is a closed B-spline curve drawn as before.
TEST(RoundTripsThroughDgn, ClosedOutlinesOfOtherProgramsStayClosed) {
    TempDir home, work;
    HostSetHomeDir(home.Path());
    HostMeterSetQuiet(true);
    REQUIRE_TOOL("ogrinfo");
    REQUIRE_TOOL("compare");
    const std::string corpus = GX_CORPUS_DIR;
    REQUIRE_SAMPLE(corpus + "/ezdxf/usa.dxf");
    REQUIRE_SAMPLE(corpus + "/trimesh/spline.DXF");
    // A DXF file is read when it is named .dgn.
    const std::string usa = work.File("usa.dgn"), copy = work.File("copy.dgn"), again = work.File("again.dgn");
    std::filesystem::copy_file(corpus + "/ezdxf/usa.dxf", usa);
    ASSERT_EQ(Gxhost({"convert", usa, copy}).exit, 0);
    EXPECT_EQ(PeerView(copy), "3D\ntype 14: 21\ntype 6: 38\nlevel 3\n");
    int polygons = 0;
    for (const ogrinfo::Feature& f : ogrinfo::Run(copy).features)
        polygons += f.geometry.rfind("POLYGON", 0) == 0;
    EXPECT_EQ(polygons, 59);
    ASSERT_EQ(Gxhost({"convert", copy, again}).exit, 0);
    EXPECT_EQ(PeerView(again), PeerView(copy));

    const std::string spline = work.File("spline.dgn"), design = work.File("spline-copy.dgn");
    std::filesystem::copy_file(corpus + "/trimesh/spline.DXF", spline);
    ASSERT_EQ(Gxhost({"convert", spline, design}).exit, 0);
    std::string dump;
    RunCommand(std::string(GX_BIN_DIR) + "/dgndump '" + design + "'", dump);
    EXPECT_NE(dump.find("order=4 closed=1 rational=0 poles=5 "), std::string::npos) << dump;
    const std::string before = work.File("before.png"), after = work.File("after.png");
    ASSERT_EQ(Gxhost({"render", spline, before}).exit, 0);
    ASSERT_EQ(Gxhost({"render", design, after}).exit, 0);
    std::string differ;
    RunCommand("compare -metric AE '" + before + "' '" + after + "' null: 2>&1", differ);
    EXPECT_EQ(differ, "0");
}

// A design's cells, complex chains and complex shapes (with their fills) come back the same through
// the host's own file: DGN -> gxd -> DGN is the drawing it was to gxhost and to GDAL.
TEST(RoundTripsThroughDgn, CellsAndComplexElementsComeBackThroughTheHostsFile) {
    TempDir home, work;
    HostSetHomeDir(home.Path());
    HostMeterSetQuiet(true);
    REQUIRE_TOOL("ogrinfo");
    for (const char* sample : {"dgn/dgnlib_out.dgn", "dgn/gdal_written_2d.dgn"}) {
        SCOPED_TRACE(sample);
        const std::string source = std::string(GX_SAMPLES_DIR) + "/" + sample;
        REQUIRE_SAMPLE(source);
        const std::string host = work.File("copy.gxd"), copy = work.File("copy.dgn");
        Result r = Gxhost({"convert", source, host});
        ASSERT_EQ(r.exit, 0) << r.err;
        r = Gxhost({"convert", host, copy});
        ASSERT_EQ(r.exit, 0) << r.err;
        const Summary before = Summarise(source), after = Summarise(copy);
        EXPECT_EQ(after.body, before.body);
        EXPECT_EQ(after.closed, before.closed);
        EXPECT_EQ(PeerView(copy), PeerView(source));
    }
}

// A design's solids of projection come back to GDAL as they were: the same type 19 features (level,
// colour, weight and rule lines), straight from DGN to DGN and through the host's own file.
TEST(RoundTripsThroughDgn, SolidsComeBackAsTheElementsTheyWere) {
    TempDir home, work;
    HostSetHomeDir(home.Path());
    HostMeterSetQuiet(true);
    REQUIRE_TOOL("ogrinfo");
    const std::string source = std::string(GX_SAMPLES_DIR) + "/dgn/dgnlib_e4.dgn";
    REQUIRE_SAMPLE(source);
    auto solids = [](const std::string& file) {
        std::vector<std::string> out;
        const ogrinfo::Listing listing = ogrinfo::Run(file);
        for (const ogrinfo::Feature& f : listing.features)
            if (f.fields.count("Type") && (f.fields.at("Type") == "18" || f.fields.at("Type") == "19"))
                out.push_back(f.fields.at("Type") + " level " + f.fields.at("Level") + " colour " +
                              f.fields.at("ColorIndex") + " weight " + f.fields.at("Weight") + " " + f.geometry);
        return out;
    };
    const std::vector<std::string> expected = solids(source);
    ASSERT_EQ(expected.size(), 2u);
    for (const std::vector<const char*>& route : {std::vector<const char*>{"copy.dgn"},
                                                 std::vector<const char*>{"copy.gxd", "copy.dgn"}}) {
        SCOPED_TRACE(route.front());
        std::string from = source;
        for (const char* name : route) {
            const std::string to = work.File(name);
            const Result r = Gxhost({"convert", from, to});
            ASSERT_EQ(r.exit, 0) << r.err;
            from = to;
        }
        EXPECT_EQ(solids(from), expected);
    }
}

// smalltest's "Demo Text" is nine characters of width and height 1 in the file (GDAL: s:1.000g): the
// drawing lays it out 9 wide, as long as the file's characters, before and after a copy; the file's
// range (8.67 wide) is the ink of those characters, which ends short of the last one's width.
TEST(RoundTripsThroughDgn, TextsKeepTheirSizeAndWidth) {
    TempDir home, work;
    HostSetHomeDir(home.Path());
    HostMeterSetQuiet(true);
    REQUIRE_TOOL("ogrinfo");
    const std::string source = std::string(GX_SAMPLES_DIR) + "/dgn/smalltest.dgn";
    REQUIRE_SAMPLE(source);
    const std::string copy = work.File("copy.dgn");
    const Result r = Gxhost({"convert", source, copy});
    ASSERT_EQ(r.exit, 0) << r.err;
    static const std::regex layout(R"(info "Demo Text" .* layout w ([^ ]+) h ([^ ]+) )");
    for (const std::string& file : {source, copy}) {
        SCOPED_TRACE(file);
        const Result dump = Gxhost({"info", "--dump", file});
        std::smatch m;
        ASSERT_TRUE(std::regex_search(dump.out, m, layout)) << dump.out;
        EXPECT_NEAR(std::stod(m[1]), 9.0, 1e-4);
        EXPECT_NEAR(std::stod(m[2]), 1.57143, 1e-4);
        const ogrinfo::Listing listing = ogrinfo::Run(file);
        int texts = 0;
        for (const ogrinfo::Feature& f : listing.features)
            if (f.fields.count("Text") && f.fields.at("Text") == "Demo Text") {
                ++texts;
                EXPECT_EQ(f.StyleValue("LABEL", "s"), "1.000g") << f.style;
            }
        EXPECT_EQ(texts, 1);
    }
}

} // namespace
