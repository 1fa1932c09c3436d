// The Format Painter as a user runs it on the small DGN sample: the first point picks the short line,
// the second paints the circle with its pen and level; the snapshot shows the docked pane with the
// line's properties, and ogrinfo reads the saved file back. The snapshot stays in the build's
// test-output/property_painter folder.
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
    if (!translatortest::HaveSample(sample)) GTEST_SKIP() << "no sample " << sample;
    gxhost_test::TempDir work;
    const std::string painted = work.File("painted.dgn"), plain = work.File("plain.dgn");
    const std::string folder = std::string(GXHOST_TEST_OUTPUT_DIR) + "/property_painter";
    std::filesystem::create_directories(folder);
    const std::string png = folder + "/painter.png";
    std::filesystem::remove(png);
    std::ostringstream out, err;
    // The circle is picked at its lowest point (its rightmost lies inside the box of the text).
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "tool", sample, "Format|Painter", "--point", "2.54,5.9",
                           "--point", "5.0082,-0.0961", "--snapshot", png, "--save", painted},
                          "", out, err),
              0)
        << err.str() << out.str();
    EXPECT_NE(out.str().find("Select the object to be painted"), std::string::npos) << out.str();
    // The frame: the drawing with the painted circle in the line's red, and the docked pane with the
    // check-box tree of the line's properties at the right.
    gxhost_test::Image image;
    ASSERT_TRUE(gxhost_test::ReadPng(png, image));
    constexpr uint32_t kRed = 0xB40000, kBlack = 0x000000, kWhite = 0xFFFFFF;
    EXPECT_GT(image.Count(0, 0, image.width / 2, image.height, kRed), 200); // the circle's outline
    const uint32_t paneLeft = image.width - 150;
    EXPECT_GT(image.Count(paneLeft, 0, image.width, 250, kWhite), 150 * 250 / 2);
    EXPECT_GT(image.Count(paneLeft, 0, image.width, 120, kBlack), 100); // the groups' and items' texts
    if (translatortest::HaveTool("pngcheck")) {
        std::string checked;
        EXPECT_EQ(translatortest::RunCommand("pngcheck " + png, checked), 0) << checked;
    }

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
