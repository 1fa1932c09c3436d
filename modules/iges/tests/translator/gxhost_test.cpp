// The command-line host on IGES files: `gxhost info` summarises an import, `gxhost convert` writes it
// again through the OBJ and DGN translators, and GDAL reads the DGN file.
#include "igestranslatortest.h"

#include "commands.h"
#include "peer/ogrinfo.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace igestest {
namespace {

std::string SamplePath(const char* name) {
    return std::string(GX_SAMPLES_DIR) + "/iges/" + name;
}

class GxhostTest : public TranslatorTest {
protected:
    // Runs a gxhost command on the build's modules; the output, or a test failure.
    std::string Host(std::vector<std::string> args) {
        args.insert(args.begin(), {"--modules", GX_MODULE_DIR});
        std::ostringstream out, err;
        EXPECT_EQ(gxhost::Run(args, GX_MODULE_DIR, out, err), gxhost::kExitOk) << err.str();
        return out.str();
    }
    static std::string Line(const std::string& text, const std::string& start) {
        const size_t at = text.find("\n" + start);
        if (at == std::string::npos) return "";
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(GxhostTest, TheCurveSampleIsShownAndConverted) {
    const std::string sample = SamplePath("sample_curves.igs");
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no samples at " << sample;

    // Arcs, the composite curve as a group of its members, lines, copious data and the spline as
    // host curves, in the file's unit.
    const std::string info = Host({"info", sample});
    EXPECT_NE(info.find("model space: 13 graphics\n  arc: 5\n  group: 1\n  custom: 7\n"), std::string::npos) << info;
    const std::string extents = Line(info, "extents: ");
    EXPECT_EQ(extents, "extents: (-4, -4, -1) - (8, 7, 3.5)");
    const std::string dump = Host({"info", "--dump", sample});
    EXPECT_EQ(Count(dump, "class \"KVW30CURVE\""), 1) << dump;
    EXPECT_NE(dump.find("20531 string \"mm\""), std::string::npos) << dump;

    // OBJ: the spline as a rational B-spline of degree 3 over its four control points, the arcs as
    // curves and the bounded lines as polylines (the unbounded lines are not written); read back, the
    // same extents.
    const std::string obj = File("curves.obj");
    Host({"convert", sample, obj});
    std::ifstream in(obj, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end()); // lines end in CR LF
    EXPECT_NE(text.find("cstype rat bspline\ndeg 3\ncurv 0.0000000000000000 1.0000000000000000 1 2 3 4\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "\ng Spline_Curve_"), 1);
    EXPECT_EQ(Count(text, "\ng Arc_"), 5);
    EXPECT_EQ(Count(text, "\ng Polyline_"), 4);
    EXPECT_EQ(Line(Host({"info", obj}), "extents: "), extents);

    // DGN, read by GDAL: one element per bounded curve, within the same box.
    const std::string dgn = File("curves.dgn");
    Host({"convert", sample, dgn});
    REQUIRE_OGRINFO();
    const ogrinfo::Listing listing = ogrinfo::Run(dgn);
    EXPECT_EQ(listing.features.size(), 10u) << listing.output << listing.errors;
    double lo[3], hi[3];
    std::fill(lo, lo + 3, std::numeric_limits<double>::max());
    std::fill(hi, hi + 3, -std::numeric_limits<double>::max());
    for (const ogrinfo::Feature& f : listing.features) {
        const std::vector<double> n = f.Numbers();
        ASSERT_EQ(n.size() % 3, 0u) << f.geometry;
        for (size_t i = 0; i < n.size(); ++i) {
            lo[i % 3] = std::min(lo[i % 3], n[i]);
            hi[i % 3] = std::max(hi[i % 3], n[i]);
        }
    }
    const double want[6] = {-4, -4, -1, 8, 7, 3.5};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], want[k], 1e-6) << k;
        EXPECT_NEAR(hi[k], want[k + 3], 1e-6) << k;
    }
}

} // namespace
} // namespace igestest
