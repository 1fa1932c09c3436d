// dgnlib_e4.dgn's two solids of projection (cubes of side 0.1 in, one on the other) through gxhost with
// the host's 3D modeller: to STL, which admesh finds closed and without degenerate facets, and to IGES
// through the modeller's writer, which Open CASCADE reads back with the cubes' box.
#include "commandtest.h"
#include "shapemeasure.h"

#include <gtest/gtest.h>

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Reader.hxx>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace v7road_solids_test {

// The integer after `label` (a regular expression) in admesh's report, or -1.
long Count(const std::string& report, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(report, m, std::regex(label + R"( *: *(-?\d+))"))) return -1;
    return std::stol(m[1].str());
}

class V7RoadSolids : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SAMPLE(sample_);
        dir_ = std::filesystem::temp_directory_path() / ("gx-v7solids-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        setenv("GX_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        unsetenv("GX_HOME");
    }
    std::string Convert(const char* name) {
        const std::string to = (dir_ / name).string();
        std::string out;
        EXPECT_EQ(translatortest::RunCommand(std::string(GX_BIN_DIR) + "/gxhost convert '" + sample_ + "' '" + to + "'", out), 0)
            << out;
        return to;
    }
    const std::string sample_ = std::string(GX_SAMPLES_DIR) + "/dgn/dgnlib_e4.dgn";
    std::filesystem::path dir_;
};

TEST_F(V7RoadSolids, TheSampleSolidsReachStlClosed) {
    REQUIRE_TOOL("admesh");
    const std::string stl = Convert("e4.stl");
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("admesh '" + stl + "'", out), 0) << out;
    EXPECT_EQ(Count(out, "Number of facets"), 24) << out; // two cubes of 12 triangles
    EXPECT_EQ(Count(out, "Degenerate facets"), 0) << out;
    EXPECT_EQ(Count(out, "Total disconnected facets"), 0) << out;
    EXPECT_EQ(Count(out, "Backwards edges"), 0) << out;
    EXPECT_EQ(Count(out, "Number of parts"), 2) << out;
}

TEST_F(V7RoadSolids, TheSampleSolidsReachIgesWithTheirBox) {
    const std::string igs = Convert("e4.igs");
    shapetest::PrepareIgesExchange();
    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(igs.c_str()), IFSelect_RetDone);
    reader.TransferRoots();
    ASSERT_EQ(reader.NbShapes(), 2);
    Bnd_Box box;
    for (int i = 1; i <= reader.NbShapes(); ++i)
        BRepBndLib::AddOptimal(reader.Shape(i), box, Standard_False, Standard_False);
    std::array<double, 6> got{};
    box.Get(got[0], got[1], got[2], got[3], got[4], got[5]);
    // The drawing's unit is the design's master unit, the metre, Open CASCADE's the millimetre: the
    // cubes span 0.1 by 0.1 by 0.2 m.
    const std::array<double, 6> want = {0, -0.05, 394.55, 0.1, 0.05, 394.75};
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(got[k], want[k] * 1000, 1e-3 * 0.25 * 1000) << k; // 0.1% of the box's diagonal
}

// Another writer's 3DSOLID: ezdxf wraps the unit cube's SAT text in a DXF, which gxhost reads under a
// .dgn name through the DGN road's fallback to the toolkit's DXF load; its STL holds the closed cube.
TEST_F(V7RoadSolids, AnotherWritersCubeReachesStlThroughTheDxfFallback) {
    const std::string sat = std::string(GX_SAMPLES_DIR) + "/sat/cube_written_by_ezdxf.sat";
    REQUIRE_SAMPLE(sat);
    REQUIRE_TOOL("admesh");
    REQUIRE_PYTHON_MODULE("ezdxf");
    const std::string dxf = (dir_ / "cube.dgn").string();
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 -c \"import sys, ezdxf\n"
                                         "doc = ezdxf.new('R2000')\n"
                                         "doc.modelspace().add_3dsolid().sat = open(sys.argv[1]).read().splitlines()\n"
                                         "doc.saveas(sys.argv[2])\" '" + sat + "' '" + dxf + "'",
                                         out),
              0)
        << out;
    const std::string stl = (dir_ / "cube.stl").string();
    ASSERT_EQ(translatortest::RunCommand(std::string(GX_BIN_DIR) + "/gxhost convert '" + dxf + "' '" + stl + "'", out), 0)
        << out;
    ASSERT_EQ(translatortest::RunCommand("admesh '" + stl + "'", out), 0) << out;
    EXPECT_EQ(Count(out, "Number of facets"), 12) << out;
    EXPECT_EQ(Count(out, "Total disconnected facets"), 0) << out;
    std::smatch volume;
    ASSERT_TRUE(std::regex_search(out, volume, std::regex(R"(Volume *: *([0-9.]+))"))) << out;
    EXPECT_NEAR(std::stod(volume[1].str()), 1.0, 1e-3) << out;
}

} // namespace v7road_solids_test
