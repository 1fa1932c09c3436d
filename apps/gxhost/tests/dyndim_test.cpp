// The line tool as a user runs it: while the end is dragged the view shows the rubber line with its
// dotted length dimension and the two markers at the dimension's ends; the second point saves one line,
// which ogrinfo reads back. The snapshot stays in the build's test-output/draggers folder.
#include "commands.h"
#include "test_util.h"

#include <commandtest.h>
#include <peer/ogrinfo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

constexpr uint32_t kBlack = 0x000000;

// The longest run of black pixels along a row of the view: its row and ends.
struct BlackRun {
    uint32_t y = 0, x0 = 0, x1 = 0;
};

BlackRun LongestRow(const gxhost_test::Image& image) {
    BlackRun best;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width;) {
            uint32_t end = x;
            while (end < image.width && image.At(end, y) == kBlack)
                ++end;
            // Runs that reach the picture's edge are the frame around the view.
            if (x > 0 && end < image.width && end - x > best.x1 - best.x0) best = {y, x, end};
            x = end + 1;
        }
    return best;
}

TEST(LineToolDimension, TheDragShowsTheDottedLengthWithItsMarkersAndTheSecondPointSavesOneLine) {
    gxhost_test::TempDir work;
    const std::string folder = std::string(GXHOST_TEST_OUTPUT_DIR) + "/draggers";
    std::filesystem::create_directories(folder);
    const std::string png = folder + "/line_drag_dimension.png", dgn = work.File("line.dgn");
    std::filesystem::remove(png);
    std::ostringstream out, err;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "--tools", gxhost_test::kModuleDir, "tool", "Test|Line",
                           "--point", "0,0", "--drag", "6,0", "--snapshot", png, "--point", "10,0", "--save", dgn},
                          "", out, err),
              0)
        << err.str() << out.str();

    gxhost_test::Image image;
    ASSERT_TRUE(gxhost_test::ReadPng(png, image));
    // The rubber line from the first point to the dragged end, solid.
    const BlackRun line = LongestRow(image);
    ASSERT_GT(line.x1 - line.x0, 100u);
    // Its dimension 50 pixels to the left of its direction (above it): dots and gaps along the length.
    const uint32_t y = line.y - 50;
    const int dots = image.Count(line.x0 + 10, y, line.x1 - 10, y + 1, kBlack);
    EXPECT_GT(dots, int(line.x1 - line.x0) / 5);
    EXPECT_LT(dots, int(line.x1 - line.x0) * 4 / 5);
    // The extension lines join the line's ends to it, dotted too.
    // Where the rubber line meets an extension line both exclusive-or overlays pass over one pixel, which
    // they give back: the solid run may start one pixel after the extension line.
    uint32_t x0 = line.x0;
    if (image.Count(x0 - 1, y + 5, x0, line.y - 5, kBlack) > image.Count(x0, y + 5, x0 + 1, line.y - 5, kBlack)) --x0;
    const int extension = image.Count(x0, y + 5, x0 + 1, line.y - 5, kBlack);
    EXPECT_GT(extension, 5);
    EXPECT_LT(extension, 35);
    // A marker's diagonal cross at each end of the dimension line.
    for (uint32_t x : {x0, line.x1 - 1}) {
        EXPECT_EQ(image.At(x - 1, y - 1), kBlack) << x;
        EXPECT_EQ(image.At(x + 1, y + 1), kBlack) << x;
        EXPECT_EQ(image.At(x + 1, y - 2), kBlack) << x;
        EXPECT_EQ(image.At(x - 2, y + 1), kBlack) << x;
    }
    // Nothing else is drawn far above the dimension.
    EXPECT_EQ(image.Count(line.x0, y - 40, line.x1, y - 10, kBlack), 0);
    if (translatortest::HaveTool("pngcheck")) {
        std::string output;
        EXPECT_EQ(translatortest::RunCommand("pngcheck " + png, output), 0) << output;
    }

    REQUIRE_OGRINFO();
    const ogrinfo::Listing listing = ogrinfo::Run(dgn);
    ASSERT_EQ(listing.features.size(), 1u) << listing.output << listing.errors;
    const std::string& geometry = listing.features[0].geometry;
    EXPECT_EQ(geometry.rfind("LINESTRING", 0), 0u) << geometry;
    const bool withZ = geometry.rfind("LINESTRING Z", 0) == 0;
    EXPECT_EQ(listing.features[0].Numbers(), withZ ? (std::vector<double>{0, 0, 0, 10, 0, 0})
                                                   : (std::vector<double>{0, 0, 10, 0}))
        << geometry;
}

} // namespace
