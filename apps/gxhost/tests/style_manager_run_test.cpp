// gxhost palettes with the style manager as a user runs it: a design file is opened, the builder docks
// "Style Manager" and the snapshot shows its toolbar, the tree of the drawing's style categories, the
// property list and the preview.
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace stylemanager_run_test {

using gxhost_test::TempDir;
using translatortest::RunCommand;

TEST(StyleManagerRun, TheBuilderDocksTheStyleManager) {
    TempDir home;
    TempDir out;
    const std::string gxhost = "GX_HOME=" + home.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR " ";
    std::string output;
    ASSERT_EQ(RunCommand(gxhost + "register PaletteBuilder", output), 0) << output;
    const std::string design = std::string(GX_SAMPLES_DIR) + "/dgn/smalltest.dgn";
    if (!std::filesystem::is_regular_file(design)) {
        if (std::getenv("CI")) FAIL() << "no sample at " << design;
        GTEST_SKIP() << "no sample at " << design;
    }
    ASSERT_EQ(RunCommand(gxhost + "palettes --open \"" + design + "\" --run \"Style Manager\" --snapshot " + out.Path(),
                         output),
              0)
        << output;
    EXPECT_NE(output.find("Swatchbook.so\n  name: Style Manager\n  command: #CMD_PLTSTYLEMANAGER\n"
                          "  description: Style Manager Palette...\n  help id: 0\n  version: 7.1"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("docked: \"Style Manager\" 150 x 150, command "), std::string::npos) << output;

    gxhost_test::Image pane;
    ASSERT_TRUE(gxhost_test::ReadPng(out.File("Style Manager.png"), pane)) << output;
    EXPECT_EQ(pane.width, 150u);
    EXPECT_EQ(pane.height, 150u);
    // Not a blank pane: the toolbar's buttons (one row while no style is selected) and the tree's
    // category labels (black text below them) are drawn.
    const uint32_t white = 0xFFFFFF, black = 0x000000;
    EXPECT_GT(pane.Count(0, 0, 150, 30, black), 20) << "toolbar";
    EXPECT_LT(pane.Count(0, 0, 150, 150, white), 150 * 150 * 3 / 4);
    EXPECT_GT(pane.Count(0, 30, 150, 55, black), 20) << "tree labels";
    if (translatortest::HaveTool("pngcheck")) {
        std::string check;
        EXPECT_EQ(RunCommand("pngcheck -q \"" + out.File("Style Manager.png") + "\"", check), 0) << check;
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "pngcheck is needed under CI";
    }
}

} // namespace stylemanager_run_test
