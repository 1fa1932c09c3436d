// `gxhost tool` running the registered region boolean add-in: the user's other ways out of the
// picking. A right click is left to the host while the tool waits on; Escape and the local menu's
// entry end the run with the drawing unchanged; an entry the menu lacks does nothing.
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <string>

namespace addintool_test {

using gxhost_test::TempDir;
using translatortest::RunCommand;

TEST(AddInTool, TheUsersWaysOutOfTheRegionBooleansPicking) {
    TempDir home;
    const std::string gxhost =
        "GX_HOME=" + home.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR " ";
    std::string output;
    ASSERT_EQ(RunCommand(gxhost + "register RegionBoolean 2>&1", output), 0) << output;

    struct Case {
        const char* inputs; // after the first figure's pick
        const char* shown;  // after the second figure's prompt
        bool toolEnds;      // else it still waits when the inputs run out
        const char* graphics;
    } cases[] = {
        {"--button 2", "> --button 2\nthe host handles the click\n", false, "model space: 2 graphics"},
        {"--key Escape", "> --key Escape\nprompt cleared\nlocal menu removed\n", true,
         "model space: 2 graphics"},
        {"--option 1", "> --option 1\nprompt cleared\nlocal menu removed\n", true, "model space: 2 graphics"},
        {"--option 2 --point 3,3", "> --option 2\n> --point 3,3\nprompt cleared\nlocal menu removed\n", true,
         "model space: 1 graphic\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        ASSERT_EQ(RunCommand(gxhost +
                                 "tool " GX_SOURCE_DIR "/modules/region_boolean/tests/data/squares.obj"
                                 " 'Modify|2D Boolean Operations|Subtract' --point 0,0 " +
                                 c.inputs + " --dump 2>&1",
                             output),
                  0)
            << output;
        size_t at = output.find("local menu: Finish Boolean 2D [95141]\nprompt: Select First graphic\n"
                                "> --point 0,0\nprompt cleared\nprompt: Select second graphic\n");
        ASSERT_NE(at, std::string::npos) << output;
        at = output.find(c.shown, at);
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_NE(output.find(c.toolEnds ? "the tool ended\n" : "the run ended\n", at), std::string::npos)
            << output;
        EXPECT_EQ(output.find("the tool ended\n") != std::string::npos, c.toolEnds) << output;
        EXPECT_NE(output.find(c.graphics), std::string::npos) << output;
    }
}

} // namespace addintool_test
