// gxhost palettes with the style manager as a user runs it: the builder docks "Style Manager" and the
// snapshot shows its frame.
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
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
    ASSERT_EQ(RunCommand(gxhost + "palettes --run \"Style Manager\" --snapshot " + out.Path(), output), 0) << output;
    EXPECT_NE(output.find("Swatchbook.so\n  name: Style Manager\n  command: #CMD_PLTSTYLEMANAGER\n"
                          "  description: Style Manager Palette...\n  help id: 0\n  version: 7.1"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("docked: \"Style Manager\" 150 x 150, command "), std::string::npos) << output;

    gxhost_test::Image pane;
    ASSERT_TRUE(gxhost_test::ReadPng(out.File("Style Manager.png"), pane)) << output;
    EXPECT_EQ(pane.width, 150u);
    EXPECT_EQ(pane.height, 150u);
    if (translatortest::HaveTool("pngcheck")) {
        std::string check;
        EXPECT_EQ(RunCommand("pngcheck -q \"" + out.File("Style Manager.png") + "\"", check), 0) << check;
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "pngcheck is needed under CI";
    }
}

} // namespace stylemanager_run_test
