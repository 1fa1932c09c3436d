// Named views through V7 design files, as a user meets them through gxhost: a script's named views
// saved to DGN and opened again keep their rectangles (a view record holds no name: they come back
// named after the view group, "Default (N)"), and the views of a design, from the top or turned,
// keep their origin, size and rotation in a copy, which GDAL still reads. A missing ogrinfo skips
// locally and fails under CI=true.
#include "commandtest.h"
#include "peer/ogrinfo.h"
#include "v7records.h"

#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffsettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace v7views_road_test {

class V7ViewsRoad : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("gx-v7views-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        setenv("GX_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        unsetenv("GX_HOME");
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    int Gxhost(const std::string& arguments, std::string& out) const {
        return translatortest::RunCommand(std::string(GX_BIN_DIR) + "/gxhost " + arguments, out);
    }
    std::filesystem::path dir_;
};

// The eight view records of a design file's header; empty when it cannot be read.
std::vector<CIsffViewInfo> ViewsOf(const std::string& path) {
    CIsffStream in;
    if (!in.Open(path.c_str())) return {};
    CDgnLoader loader;
    try {
        loader.Load(in);
    } catch (CExceptionKvw* e) {
        e->Delete();
        return {};
    }
    std::vector<CIsffViewInfo> views;
    for (int v = 0; v < 8; ++v)
        views.push_back(loader.GetSettings()->GetViewInfo(v));
    return views;
}

TEST_F(V7ViewsRoad, NamedViewsSavedToDgnComeBackWithTheirRectangles) {
    const std::string script = Path("views.py"), design = Path("views.dgn");
    std::ofstream(script) << "import gxcom, sys\n"
                             "app = gxcom.CreateObject('ZEMOGX.Application')\n"
                             "d = app.Drawings.Add()\n"
                             "d.Graphics.AddLineSingle(0, 0, 0, 100, 50, 0)\n"
                             "d.NamedViews.Add('Detail', 10, 20, 40, 35)\n"
                             "d.NamedViews.Add('Corner', 60, 5, 90, 45)\n"
                             "d.SaveAs(sys.argv[1]); d.Close()\n"
                             "e = app.Drawings.Open(sys.argv[1])\n"
                             "for v in e.NamedViews:\n"
                             "    try:\n"
                             "        b = v.BoundingBox\n"
                             "        print('view %s: %g %g %g %g' % (v.Name, b.Min.X, b.Min.Y, b.Max.X, b.Max.Y))\n"
                             "    except gxcom.ComError:\n"
                             "        print('view %s: not shown yet' % v.Name)\n";
    std::string out;
    ASSERT_EQ(Gxhost("script '" + script + "' '" + design + "'", out), 0) << out;
    // The drawing's own extents view, never shown, goes out first as a view of no size, which no
    // reader shows; the named views follow it in their order, and come back newest first.
    EXPECT_NE(out.find("view Full View: not shown yet\n"
                       "view Default (3): 60 5 90 45\n"
                       "view Default (2): 10 20 40 35\n"),
              std::string::npos)
        << out;

    if (!translatortest::HaveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is missing";
    const ogrinfo::Listing listing = ogrinfo::Run(design);
    ASSERT_EQ(listing.features.size(), 1u) << listing.output << listing.errors;
    EXPECT_EQ(listing.features[0].Numbers(), (std::vector<double>{0, 0, 0, 100, 50, 0})) << listing.output;
}

// A view seen through the rotation whose rows are the view's x, y and z axes in the world.
struct TurnedView {
    const char* name;
    double rows[9];
};

TEST_F(V7ViewsRoad, ACopyKeepsEachViewsOriginSizeAndRotation) {
    const double s = std::sqrt(0.5), t = std::sqrt(1.0 / 3), u = std::sqrt(1.0 / 6);
    const double c30 = std::cos(std::numbers::pi / 6), s30 = std::sin(std::numbers::pi / 6);
    const TurnedView kViews[] = {
        {"top", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"front", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
        {"right", {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {"tilted", {1, 0, 0, 0, c30, s30, 0, -s30, c30}},
        {"isometric", {s, s, 0, -u, u, 2 * u, t, -t, t}},
    };
    constexpr int kCount = sizeof kViews / sizeof kViews[0];
    // Each view's lower corner at (5 + v, 10, 0) in its own axes, stored as a point of the world, and
    // its size 40 x 25 + v along its axes.
    auto world = [](const double r[9], double x, double y) {
        return DPoint3(r[0] * x + r[3] * y, r[1] * x + r[4] * y, r[2] * x + r[5] * y);
    };
    const std::string design = Path("turned.dgn"), copy = Path("copy.dgn");
    const v7records::Bytes bytes = v7records::DesignFile(
        1, 1000, DPoint3(),
        [](CIsffOutStream& out) {
            CIsffLine line;
            line.SetStartPoint(CVertex(0, 0, 0));
            line.SetEndPoint(CVertex(100, 50, 20));
            line.SetRange(CVertex(0, 0, 0), CVertex(100, 50, 20));
            line.SetLevel(1);
            line.Write(out);
        },
        [&](CIsffSettings& settings) {
            for (int v = 0; v < 8; ++v) {
                CIsffViewInfo& view = settings.GetViewInfo(v);
                view.m_flags = static_cast<unsigned short>(v < kCount ? view.m_flags | 0x80 : view.m_flags & ~0x80);
                if (v >= kCount) continue;
                std::copy(kViews[v].rows, kViews[v].rows + 9, view.m_rotation);
                view.m_origin = world(kViews[v].rows, 5 + v, 10);
                view.m_delta = DPoint3(40, 25 + v, 0);
            }
        });
    std::ofstream(design, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string out;
    ASSERT_EQ(Gxhost("convert '" + design + "' '" + copy + "'", out), 0) << out;

    const std::vector<CIsffViewInfo> written = ViewsOf(copy);
    ASSERT_EQ(written.size(), 8u);
    // The drawing's own extents view comes first; the design's views follow it as the drawing lists
    // them, newest first.
    EXPECT_TRUE(written[0].m_flags & 0x80);
    for (int v = 0; v < kCount; ++v) {
        SCOPED_TRACE(kViews[v].name);
        const CIsffViewInfo& view = written[kCount - v];
        EXPECT_TRUE(view.m_flags & 0x80);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(view.m_rotation[i], kViews[v].rows[i], 1e-9) << i;
        const DPoint3 origin = world(kViews[v].rows, 5 + v, 10), delta(40, 25 + v, 0);
        EXPECT_NEAR(view.m_origin.x, origin.x, 1e-3);
        EXPECT_NEAR(view.m_origin.y, origin.y, 1e-3);
        EXPECT_NEAR(view.m_origin.z, origin.z, 1e-3);
        EXPECT_NEAR(view.m_delta.x, delta.x, 1e-3);
        EXPECT_NEAR(view.m_delta.y, delta.y, 1e-3);
        EXPECT_NEAR(view.m_delta.z, delta.z, 1e-3);
    }

    if (!translatortest::HaveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is missing";
    const ogrinfo::Listing listing = ogrinfo::Run(copy);
    ASSERT_EQ(listing.features.size(), 1u) << listing.output << listing.errors;
    EXPECT_EQ(listing.features[0].Numbers(), (std::vector<double>{0, 0, 0, 100, 50, 20})) << listing.output;
}

} // namespace v7views_road_test
