// gxhost palettes with the style manager as a user runs it: a design file is opened, the builder docks
// "Style Manager" and the snapshot shows its toolbar, the tree of the drawing's style categories, the
// property list and the preview.
#include "gxhostrun.h"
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
    const std::string gxhost = gxhost_test::GxhostCommand(home.Path(), "");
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
    // The pane takes the size the frame asks for, the 200 x 300 it is made at.
    EXPECT_NE(output.find("docked: \"Style Manager\" 200 x 300, command "), std::string::npos) << output;

    gxhost_test::Image pane;
    ASSERT_TRUE(gxhost_test::ReadPng(out.File("Style Manager.png"), pane)) << output;
    EXPECT_EQ(pane.width, 200u);
    EXPECT_EQ(pane.height, 300u);
    // Not a blank pane: the toolbar's buttons (one row while no style is selected), the tree's
    // category labels (black text below them) and the property list's grey header are drawn.
    const uint32_t white = 0xFFFFFF, black = 0x000000, face = 0xC0C0C0;
    EXPECT_GT(pane.Count(0, 0, 200, 30, black), 20) << "toolbar";
    EXPECT_LT(pane.Count(0, 0, 200, 300, white), 200 * 300 * 4 / 5);
    EXPECT_GT(pane.CountDark(0, 30, 200, 55), 20) << "tree labels";
    EXPECT_GT(pane.Count(0, 60, 200, 110, face), 300) << "property list header";
    if (translatortest::HaveTool("pngcheck")) {
        std::string check;
        EXPECT_EQ(RunCommand("pngcheck -q \"" + out.File("Style Manager.png") + "\"", check), 0) << check;
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "pngcheck is needed under CI";
    }
}

} // namespace stylemanager_run_test
