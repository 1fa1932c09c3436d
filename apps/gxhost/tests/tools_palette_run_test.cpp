// gxhost palettes with the tools palette as a user runs it: the builder docks "Tools", the snapshot
// shows it, and the host INI holds the palette's templates afterwards.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace toolspalette_run_test {

using gxhost_test::TempDir;
using translatortest::RunCommand;

TEST(ToolsPaletteRun, TheBuilderDocksToolsAndTheIniKeepsItsTemplates) {
    TempDir home;
    TempDir out;
    const std::string gxhost = gxhost_test::GxhostCommand(home.Path(), "");
    std::string output;
    ASSERT_EQ(RunCommand(gxhost + "register PaletteBuilder", output), 0) << output;
    ASSERT_EQ(RunCommand(gxhost + "palettes --run Tools --snapshot " + out.Path(), output), 0) << output;
    EXPECT_NE(output.find("TaskDeck.so\n  name: Tools\n  command: #CMD_PLTTools\n  description: Tools Palette\n"
                          "  help id: 1000\n  version: 11.0\n"),
              std::string::npos)
        << output;
    // The pane takes the size the palette asks for: its template's, 150 x 150 dialog units.
    EXPECT_NE(output.find("docked: \"Tools\" 225 x 243, command "), std::string::npos) << output;

    gxhost_test::Image pane;
    ASSERT_TRUE(gxhost_test::ReadPng(out.File("Tools.png"), pane)) << output;
    EXPECT_EQ(pane.width, 225u);
    EXPECT_EQ(pane.height, 243u);
    if (translatortest::HaveTool("pngcheck")) {
        std::string check;
        EXPECT_EQ(RunCommand("pngcheck -q \"" + out.File("Tools.png") + "\"", check), 0) << check;
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "pngcheck is needed under CI";
    }

    std::ifstream ini(home.File("gxhost.ini"));
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("[ToolPal_Templates]\nTemplatesCount=4\nCurrent=Sketch\nMode=0\nThene=2\n"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("[TP_Template-3]\nName=3D Scene\n"), std::string::npos) << text.str();
}

} // namespace toolspalette_run_test
