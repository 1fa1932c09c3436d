// V7 design files as a user meets them, through gxhost: `info --dump` of each sample against its
// golden dump (DGNREAD, the DGN library's V7 reader, the bridge and the host's DWG translator), the
// conversions to OBJ, IGES and STL, a V8 file refused, and a V7 copy that GDAL reads with the same
// geometry and colours. A missing ogrinfo skips locally and fails under CI=true.
#include "commandtest.h"
#include "peer/ogrinfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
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

// A V7 copy of a sample written by gxhost: GDAL finds every converted feature of the sample again, at
// the same coordinates, and every text with its string and angle. (Colours pass through the
// drawing's colour indexes, so they come back as the nearest indexed colour; complex elements come
// back as their components, which GDAL lists too. The writer stores a text's height as its font's
// cap height, with its origin on the glyphs' baseline start, as the export tests check: a text's
// point comes back within two thousandths of its height.)
TEST_F(V7Road, AV7CopyReadsBackThroughGdalWithTheSameGeometry) {
    REQUIRE_OGRINFO();
    for (const char* name : {"smalltest", "dgnlib_out", "gdal_written_3d"}) {
        SCOPED_TRACE(name);
        const std::string copy = Path("copy.dgn");
        std::filesystem::remove(copy);
        int status = -1;
        const std::string out = Gxhost("convert '" + Sample(name) + "' '" + copy + "'", status);
        ASSERT_EQ(status, 0) << out;
        const ogrinfo::Listing original = ogrinfo::Run(Sample(name));
        const ogrinfo::Listing written = ogrinfo::Run(copy);
        for (const ogrinfo::Feature& f : original.features) {
            const int type = f.Int("Type");
            if (type == 12 || type == 14 || f.geometry.empty()) continue;
            const std::vector<double> want = f.Numbers();
            bool found = false;
            for (const ogrinfo::Feature& g : written.features) {
                if ((type == 17) != (g.Int("Type") == 17)) continue;
                double tolerance = 1e-3;
                if (type == 17) {
                    // GDAL keeps a stored height's sign; it gives 3D texts no angle.
                    tolerance = 2e-3 * std::fabs(std::atof(f.StyleValue("LABEL", "s").c_str()));
                    if (g.StyleValue("LABEL", "t") != f.StyleValue("LABEL", "t") ||
                        std::fabs(std::atof(g.StyleValue("LABEL", "a").c_str()) -
                                  std::atof(f.StyleValue("LABEL", "a").c_str())) > 1e-3)
                        continue;
                }
                const std::vector<double> got = g.Numbers();
                // A 2D original against a copy whose points carry z = 0.
                const bool flat = got.size() * 2 == want.size() * 3 && got.size() != want.size();
                if (got.size() != want.size() && !flat) continue;
                bool same = true;
                for (size_t i = 0; i < want.size() && same; ++i)
                    same = std::abs(want[i] - got[flat ? 3 * (i / 2) + i % 2 : i]) <= tolerance;
                if (same) found = true;
            }
            EXPECT_TRUE(found) << "type " << type << " " << f.geometry;
        }
    }
}

// A dump with block names left out (the writer renames a block whose name is no cell name, and the
// name is then shown with its element's offset) and without its texts, whose heights the road does
// not keep yet: the writer stores a text's cap height, and the DWG translator reads it as the height.
// Views are compared as a set without their numbers and names: the bridge lists a file's named views
// from its last to its first, and the writer fills the file's views in the table's order.
std::string Comparable(const std::string& dump) {
    static const std::regex name("\"[^\"\n]*(\\([0-9]+\\))\"");
    static const std::regex view("^  [0-9]+ \"[^\"\n]*\" ");
    std::istringstream in(std::regex_replace(dump, name, "\"$1\""));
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
            views.push_back(std::regex_replace(line, view, "  view "));
            continue;
        }
        if (line.find(" info \"") == std::string::npos && line.rfind("extents:", 0) != 0 &&
            line.rfind("blocks:", 0) != 0)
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
    for (const char* name : {"smalltest", "dgnlib_out", "dgnlib_e4", "gdal_written_2d", "gdal_written_3d"})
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

} // namespace v7road_test
