// Every palette opened both ways a user opens it: by gxhost palette under its file name or the name
// gxhost palettes lists, and docked by the palette builder (the model explorer, of the module folder,
// by the host). Each shows its content either way; the pictures are kept in the build's
// test-output/palettes folder.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace palettes_both_ways_test {

using gxhost_test::TempDir;
using translatortest::RunCommand;

// Pixels of the box that differ from the colour at its lower right corner (the panel's background).
int Drawn(const gxhost_test::Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    const uint32_t background = image.At(x1 - 1, y1 - 1);
    int n = 0;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (uint32_t x = x0; x < x1 && x < image.width; ++x)
            n += image.At(x, y) != background;
    return n;
}

TEST(PalettesBothWays, EachPaletteShowsItsContentHoweverItIsOpened) {
    TempDir home;
    const std::filesystem::path dir = std::filesystem::path(GXHOST_TEST_OUTPUT_DIR) / "palettes";
    std::filesystem::create_directories(dir);
    const std::string design = std::string(GX_SAMPLES_DIR) + "/dgn/smalltest.dgn";
    if (!std::filesystem::is_regular_file(design)) {
        if (std::getenv("CI")) FAIL() << "no sample at " << design;
        GTEST_SKIP() << "no sample at " << design;
    }
    const std::string gxhost = gxhost_test::GxhostCommand(home.Path(), "");
    struct Row {
        const char* given;  // the name given to gxhost palette
        const char* listed; // the name gxhost palettes lists
        const char* picture;
        // The box below the palette's toolbar that holds its content, in the 280 x 520 area (1024 x 160
        // for the console).
        uint32_t x0, y0, x1, y1;
        int atLeast; // drawn pixels there
    } rows[] = {
        // The tool groups of the host's drawing toolbars: captions and buttons on the panel.
        {"TaskDeck", "Tools", "Tools", 0, 30, 270, 300, 2000},
        {"tools", "Tools", "Tools-by-name", 0, 30, 270, 300, 2000},
        // The drawing's style categories in the tree.
        {"Swatchbook", "Style Manager", "Style Manager", 4, 34, 270, 200, 40},
        {"StyleManager", "Style Manager", "StyleManager-by-name", 4, 34, 270, 200, 40},
        {"\"Style Manager\"", "Style Manager", "Style Manager-by-name", 4, 34, 270, 200, 40},
        {"\"Model Explorer\"", "Model Explorer", "Model Explorer", 0, 30, 270, 300, 40},
        // The console, which docks at the frame's bottom edge, in a band of the frame's width.
        {"CommandConsole", "Bimerra Console", "Bimerra Console", 0, 0, 1020, 156, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        const std::string png = (dir / (std::string(row.picture) + ".png")).string();
        std::filesystem::remove(png);
        std::string output;
        ASSERT_EQ(RunCommand(gxhost + "palette " + row.given + " --open \"" + design + "\" --snapshot \"" + png + "\"",
                             output),
                  0)
            << output;
        EXPECT_NE(output.find(std::string("name: ") + row.listed + "#"), std::string::npos) << output;
        gxhost_test::Image image;
        ASSERT_TRUE(gxhost_test::ReadPng(png, image)) << output;
        EXPECT_GE(Drawn(image, row.x0, row.y0, row.x1, row.y1), row.atLeast) << png;
    }

    // Docked by the builder (which loads the palettes of the palette folder), with the same drawing open.
    std::string output;
    ASSERT_EQ(RunCommand(gxhost + "register PaletteBuilder", output), 0) << output;
    const std::string docked = (dir / "docked").string();
    std::filesystem::remove_all(docked);
    ASSERT_EQ(RunCommand(gxhost + "palettes --open \"" + design +
                                  "\" --run Tools --run \"Style Manager\" --run \"Bimerra Console\" --run \"Model Explorer\""
                                  " --snapshot \"" + docked + "\"",
                         output),
              0)
        << output;
    // Each pane takes the size its palette asks for (its minimum tracking size), grown to what its window
    // holds: the tools palette its template's, the style manager the frame it makes, the model
    // explorer (which the host docks itself, from the module folder) its dialog; the console, which
    // docks at the frame's bottom edge, the frame's width at its dialog's height, with room for its
    // history beside its actions tree.
    struct Pane {
        const char* title;
        uint32_t width, height;
    } panes[] = {{"Tools", 225, 243}, {"Style Manager", 200, 300}, {"Bimerra Console", 1024, 154}, {"Model Explorer", 258, 156}};
    for (const Pane& p : panes) {
        SCOPED_TRACE(p.title);
        EXPECT_NE(output.find(std::string("docked: \"") + p.title + "\" " + std::to_string(p.width) + " x " +
                              std::to_string(p.height) + ", command "),
                  std::string::npos)
            << output;
        gxhost_test::Image pane;
        ASSERT_TRUE(gxhost_test::ReadPng(docked + "/" + p.title + ".png", pane)) << output;
        EXPECT_EQ(pane.width, p.width);
        EXPECT_EQ(pane.height, p.height);
        EXPECT_GT(Drawn(pane, 0, 0, pane.width, pane.height), 40);
    }
}

} // namespace palettes_both_ways_test
