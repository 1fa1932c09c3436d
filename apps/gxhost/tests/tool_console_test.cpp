// gxhost tool --console: a test tool run through the host's runner with the command console and its
// window loaded. The console starts its tracker in front of the tool, and its history shows the tool's
// name, its points and the cancel, though nothing was typed into the console; the host's own line tool
// is tracked the same way. The console's palette run has its tracker too: points typed into its line
// reach its recent input.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tool_console_test {

using gxhost_test::GxhostCommand;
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
    const int exit =
        RunCommand(GxhostCommand(home.Path(), "--tools " GXHOST_TEST_MODULE_DIR
                                              " tool \"Test|Points\" --console --point 0,0 --point 10,5"
                                              " --key Escape"),
                   output);
    // The tool was cancelled: the drawing is as it was, which fails the run.
    ASSERT_EQ(exit, 1) << output;
    EXPECT_NE(output.find("the tool Test|Points left the drawing as it was"), std::string::npos) << output;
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
    const int exit = RunCommand(GxhostCommand(home.Path(), "--tools " GXHOST_TEST_MODULE_DIR
                                                           " tool \"Test|Points\" --point 0,0 --key Escape"),
                                output);
    ASSERT_EQ(exit, 1) << output; // the tool cancelled changes nothing
    ExpectInOrder(output, {"> --point 0,0\n", "ETNotifyTool(ConsoleTracker.so, 0, 513) -> 0\nEDDnextpoint(#1, 0,0,0, 1) -> 0\n",
                           "EDDcancel(#1) -> 4\n"});
    EXPECT_EQ(output.find("console"), std::string::npos) << output;
    EXPECT_EQ(output.find("#2"), std::string::npos) << "no tracker runs\n" << output;
}

// The history shows what the user did in the words a user knows: the command, the tool's prompts with
// its own fields (Length and Angle) and options, the points; never the console's own tracker command.
// So also with the palette builder registered, whose add-in is looked at before the host's own tools.
TEST(ToolConsole, TheConsoleTracksTheHostsLineToolItsPointsAndItsCommand) {
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "with the builder registered" : "in a fresh home");
        TempDir home;
        std::string output;
        if (registered) {
            ASSERT_EQ(RunCommand(GxhostCommand(home.Path(), "register PaletteBuilder"), output), 0) << output;
        }
        // The main frame with the lines drawn stays in the build's test-output/console folder.
        const std::string folder = std::string(GXHOST_TEST_OUTPUT_DIR) + "/console";
        std::filesystem::create_directories(folder);
        const int exit = RunCommand(
            GxhostCommand(home.Path(),
                          "tool \"Draw|Line\" --console --point 0,0 --point 10,5 --point 10,20 --snapshot " + folder +
                              (registered ? "/line_tool_console_registered.png" : "/line_tool_console.png") +
                              " --key Escape --save lines.dgn"),
            output);
        ASSERT_EQ(exit, 0) << output;
        ExpectInOrder(output, {
                                  "CMD_DRAW_LINE (Draw|Line)\n",
                                  "console window: made\n",
                                  // The tracker stands in front of the host's tool as it does of a library's.
                                  "EDDSetPrevDragger(#2, #1) -> 0\n",
                                  "runner Run(\"Tools|ZOZOzi\", no owner) -> S_OK\n",
                                  "console initialize: 1\n",
                                  "> --point 0,0\n",
                                  "EDDnextpoint(#2, 0,0,0, 1) -> 0\n",
                                  "> --point 10,5\n",
                                  "EDDnextpoint(#2, 10,5,0, 1) -> 0\n",
                                  "prompt: Next point of the line\n",
                                  // The line tool's end answer ends the tracker in front of it.
                                  "> --key Escape\nEDDcancancel(#2) -> 1\nEDDcancel(#2) -> 16384\n",
                                  "EDDbyebye(#2) -> #1\n",
                                  "no tool runs\n",
                                  "console history:\n  Draw|Line\n  First point of the line\n",
                                  "  0,0,0\n  Next point of the line\n    or specify [Length/Angle]\n    or choose [Close]\n",
                                  "  10,5,0\n",
                                  "  10,20,0\n",
                                  "  *Cancel*\n",
                                  "saved: lines.dgn\n",
                              });
        const std::string history = output.substr(output.find("console history:\n"));
        for (const char* internal : {"ZOZOzi", "kvlspy", "Field"})
            EXPECT_EQ(history.find(internal), std::string::npos) << internal << "\n" << history;
        // The two lines the tool drew while tracked are in the saved drawing.
        std::string info;
        ASSERT_EQ(RunCommand(GxhostCommand(home.Path(), "info lines.dgn"), info), 0) << info;
        EXPECT_NE(info.find("model space: 2 graphics\n"), std::string::npos) << info;
        EXPECT_NE(info.find("extents: (0, 0, 0) - (10, 20, 0)"), std::string::npos) << info;
    }
}

// Up recalls only what the user typed: in the console's own line nothing before the first command
// (the console's tracker command is none of the user's), then the command; in the host's input field,
// also with no drawing opened (the run starts one for its tool, so the tool's prompts reach the
// history), the points typed, newest first. The pictures stay in the build's test-output/console folder.
TEST(ToolConsole, UpRecallsOnlyWhatTheUserTyped) {
    TempDir home;
    const std::filesystem::path dir = std::filesystem::path(GXHOST_TEST_OUTPUT_DIR) / "console";
    std::filesystem::create_directories(dir);
    const std::string design = std::string(GX_SAMPLES_DIR) + "/dgn/smalltest.dgn";
    REQUIRE_SAMPLE(design);
    std::string output;
    ASSERT_EQ(RunCommand(GxhostCommand(home.Path(), "palette CommandConsole --open \"" + design +
                                                        "\" --press Up --input line --input 0,0 --input 5,5"
                                                        " --press Escape --press Up --press Shift+Up --snapshot " +
                                                        (dir / "console-recall.png").string()),
                         output),
              0)
        << output;
    ExpectInOrder(output, {"press Up\n", "input line\n", "press Escape\n", "press Up: line\n", "press Shift+Up: 5,5,0\n"});
    EXPECT_EQ(output.find("kvlspy"), std::string::npos) << output;

    ASSERT_EQ(RunCommand(GxhostCommand(home.Path(), "palette CommandConsole --type line --type 0,0 --type 10,5 --key Up"
                                                    " --key Up --snapshot " +
                                                        (dir / "console-no-drawing.png").string()),
                         output),
              0)
        << output;
    // The console starts its tracker in front of the tool, as it does beside an opened drawing.
    ExpectInOrder(output, {"initialize: 1\n", "> line\n", "> 0,0\n", "> 10,5\n", "key Up: 10,5,0\n", "key Up: 0,0,0\n"});
}

// Typed points are clicks the console's tracker hears: the actions tree lists them under the command
// and the toolbar's "Recent Input" button is enabled (the picture stays in the build's
// test-output/console folder).
TEST(ToolConsole, ThePaletteRunsTrackerPutsTypedPointsIntoTheRecentInput) {
    TempDir home;
    const std::filesystem::path dir = std::filesystem::path(GXHOST_TEST_OUTPUT_DIR) / "console";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "console-recent-input.png").string();
    std::filesystem::remove(png);
    std::string output;
    const int exit = RunCommand(
        GxhostCommand(home.Path(),
                      "palette CommandConsole --input line --input 0,0 --input 100,50 --snapshot " + png +
                          " --save-as line.dgn"),
        output);
    ASSERT_EQ(exit, 0) << output;
    ExpectInOrder(output, {"initialize: 1\n", "run ", " Tools|ZOZOzi\n", "input 0,0\n", "input 100,50\n", "saved: line.dgn\n"});
    if (!translatortest::HavePythonModule("PIL")) GTEST_SKIP() << "python3 PIL is missing";
    // Blue point entries in the tree (left of x 220, above the input row), and blue dots on the
    // "Recent Input" button (x 110 to 160 in the bottom row; greyed it has none).
    const gxhost_test::PixelCounts treeAndButton = gxhost_test::CountPixels(
        png, "sum(1 for y in range(h - 30) for x in range(220) if blue(px[x, y]))",
        "sum(1 for y in range(h - 30, h) for x in range(110, 160) if blue(px[x, y]))",
        "blue = lambda p: p[2] > 150 and p[0] < 80 and p[1] < 80\n");
    ASSERT_TRUE(treeAndButton.ran) << treeAndButton.printed;
    EXPECT_GT(treeAndButton.first, 0) << treeAndButton.printed;
    EXPECT_GT(treeAndButton.second, 0) << treeAndButton.printed;
}

} // namespace tool_console_test
