// The Format Painter as a user runs it on the small DGN sample: the first point picks the short line,
// the second paints the circle with its pen and level; ogrinfo reads the saved file back.
#include "commands.h"
#include "test_util.h"

#include <commandtest.h>
#include <peer/ogrinfo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// The first feature of a DGN element type and the one that starts at x, y.
const ogrinfo::Feature* Find(const ogrinfo::Listing& listing, int type, double x, double y) {
    for (const ogrinfo::Feature& f : listing.features) {
        if (!f.fields.count("Type") || f.Int("Type") != type) continue;
        const std::vector<double> n = f.Numbers();
        if (n.size() >= 2 && std::abs(n[0] - x) < 1e-3 && std::abs(n[1] - y) < 1e-3) return &f;
    }
    return nullptr;
}

TEST(FormatPainter, TheLinePaintsTheCircleAndOgrinfoReadsItsPenAndLevel) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/smalltest.dgn";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample " << sample;
    gxhost_test::TempDir work;
    const std::string painted = work.File("painted.dgn"), plain = work.File("plain.dgn");
    std::ostringstream out, err;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "tool", sample, "Format|Painter", "--point", "2.54,5.9",
                           "--point", "9.6878,4.5835", "--save", painted},
                          "", out, err),
              0)
        << err.str() << out.str();
    EXPECT_NE(out.str().find("Select the object to be painted"), std::string::npos) << out.str();
    std::ostringstream out2, err2;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "convert", sample, plain}, "", out2, err2), 0) << err2.str();

    REQUIRE_OGRINFO();
    const ogrinfo::Listing after = ogrinfo::Run(painted), before = ogrinfo::Run(plain);
    const ogrinfo::Feature* line = Find(after, 3, 2.5562, 5.7218);
    const ogrinfo::Feature* circle = Find(after, 15, 9.6878, 4.5835);
    const ogrinfo::Feature* plainCircle = Find(before, 15, 9.6878, 4.5835);
    ASSERT_NE(line, nullptr) << after.output << after.errors;
    ASSERT_NE(circle, nullptr) << after.output;
    ASSERT_NE(plainCircle, nullptr) << before.output;
    EXPECT_EQ(circle->Int("ColorIndex"), line->Int("ColorIndex"));
    EXPECT_EQ(circle->Int("Level"), line->Int("Level"));
    EXPECT_TRUE(plainCircle->Int("ColorIndex") != line->Int("ColorIndex") ||
                plainCircle->Int("Level") != line->Int("Level"))
        << before.output;
    EXPECT_EQ(after.features.size(), before.features.size()); // the circle replaced, not added
}

} // namespace
