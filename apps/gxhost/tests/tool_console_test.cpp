// gxhost tool --console: a test tool run through the host's runner with the command console and its
// window loaded. The console starts its tracker in front of the tool, and its history shows the tool's
// name, its points and the cancel, though nothing was typed into the console; the host's own line tool
// is tracked the same way.
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tool_console_test {

using gxhost_test::TempDir;
using translatortest::RunCommand;

// Each text found after the one before it.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = output.find(text, at);
        ASSERT_NE(found, std::string::npos) << "'" << text << "' after offset " << at << "\n" << output;
        at = found + text.size();
    }
}

TEST(ToolConsole, TheConsoleTracksATestToolItsPointsAndItsCancel) {
    TempDir home;
    std::string output;
    const int exit = RunCommand("cd " + home.Path() + " && GX_HOME=" + home.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR
                                " --tools " GXHOST_TEST_MODULE_DIR " tool \"Test|Points\" --console --point 0,0 --point 10,5"
                                " --key Escape",
                                output);
    ASSERT_EQ(exit, 0) << output;
    ExpectInOrder(output, {
                              "CMD_TESTPOINTS (Test|Points)\n",
                              "console window: made\n",
                              // The console runs its tracker, which the runner puts in front of the tool.
                              "EDDsleep(#1) -> #1\n",
                              "EDDSetPrevDragger(#2, #1) -> 0\n",
                              "EDDreset(#2, Drawing1) -> 6291521\n",
                              "runner Run(\"Tools|ZOZOzi\", no owner) -> S_OK\n",
                              "console initialize: 1\n",
                              // Clicks reach the tracker's library, and the tool through the tracker.
                              "> --point 0,0\n",
                              "ETNotifyTool(ConsoleTracker.so, 0, 513) -> 0\nEDDnextpoint(#2, 0,0,0, 1) -> 0\n"
                              "ETNotifyTool(ConsoleTracker.so, 0, 514) -> 0\n",
                              "prompt: Pick the next point\n",
                              "> --key Escape\nEDDcancancel(#2) -> 1\nEDDcancel(#2) -> 1\n",
                              "EDDbyebye(#2) -> #1\n",
                              "EDDwakeup(#1, 0, 0) -> 65536\n",
                              "no tool runs\n",
                              "console history:\n",
                              "  Test|Points\n",
                              "  0,0,0\n",
                              "  10,5,0\n",
                              "  *Cancel*\n",
                          });
    // Each click is echoed once: the button's release is the view's.
    EXPECT_EQ(output.find("  0,0,0\n"), output.rfind("  0,0,0\n")) << output;
}

TEST(ToolConsole, WithoutTheConsoleTheTrackerLibraryOnlyHearsTheClicks) {
    TempDir home;
    std::string output;
    const int exit = RunCommand("cd " + home.Path() + " && GX_HOME=" + home.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR
                                " --tools " GXHOST_TEST_MODULE_DIR " tool \"Test|Points\" --point 0,0 --key Escape",
                                output);
    ASSERT_EQ(exit, 0) << output;
    ExpectInOrder(output, {"> --point 0,0\n", "ETNotifyTool(ConsoleTracker.so, 0, 513) -> 0\nEDDnextpoint(#1, 0,0,0, 1) -> 0\n",
                           "EDDcancel(#1) -> 4\n"});
    EXPECT_EQ(output.find("console"), std::string::npos) << output;
    EXPECT_EQ(output.find("#2"), std::string::npos) << "no tracker runs\n" << output;
}

TEST(ToolConsole, TheConsoleTracksTheHostsLineToolItsPointsAndItsCommand) {
    TempDir home;
    // The main frame with the lines drawn stays in the build's test-output/console folder.
    const std::string folder = std::string(GXHOST_TEST_OUTPUT_DIR) + "/console";
    std::filesystem::create_directories(folder);
    std::string output;
    const int exit = RunCommand("cd " + home.Path() + " && GX_HOME=" + home.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR
                                " tool \"Draw|Line\" --console --point 0,0 --point 10,5 --point 10,20 --snapshot " + folder +
                                    "/line_tool_console.png --key Escape --save lines.dgn",
                                output);
    ASSERT_EQ(exit, 0) << output;
    ExpectInOrder(output, {
                              "CMD_DRAW_LINE (Draw|Line)\n",
                              "console window: made\n",
                              // The tracker stands in front of the host's tool as it does of a library's.
                              "EDDSetPrevDragger(#2, #1) -> 0\n",
                              "runner Run(\"Tools|ZOZOzi\", no owner) -> S_OK\n",
                              "> --point 0,0\n",
                              "EDDnextpoint(#2, 0,0,0, 1) -> 0\n",
                              "> --point 10,5\n",
                              "EDDnextpoint(#2, 10,5,0, 1) -> 0\n",
                              "prompt: Next point of the line\n",
                              // The line tool's end answer ends the tracker in front of it.
                              "> --key Escape\nEDDcancancel(#2) -> 1\nEDDcancel(#2) -> 16384\n",
                              "EDDbyebye(#2) -> #1\n",
                              "no tool runs\n",
                              "console history:\n",
                              "  Draw|Line\n",
                              "  0,0,0\n",
                              "  10,5,0\n",
                              "  10,20,0\n",
                              "  *Cancel*\n",
                              "saved: lines.dgn\n",
                          });
    // The two lines the tool drew while tracked are in the saved drawing.
    std::string info;
    ASSERT_EQ(RunCommand("cd " + home.Path() + " && GX_HOME=" + home.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR
                         " info lines.dgn",
                         info),
              0)
        << info;
    EXPECT_NE(info.find("model space: 2 graphics\n"), std::string::npos) << info;
    EXPECT_NE(info.find("extents: (0, 0, 0) - (10, 20, 0)"), std::string::npos) << info;
}

} // namespace tool_console_test
