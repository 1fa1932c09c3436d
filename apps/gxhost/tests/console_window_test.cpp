// gxhost palette with the console's own window: a command and its points typed into the console's
// input line, the palette area written as a picture (kept in the build's test-output/console folder)
// in which the actions tree shows the command in red and the history shows ink, and the drawing saved
// and read back by ogrinfo.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>
#include <peer/ogrinfo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace console_window_test {

using gxhost_test::GxhostCommand;
using gxhost_test::TempDir;
using translatortest::RunCommand;

TEST(ConsoleWindow, TypedLinesDrawALineAndShowInTheWindow) {
    TempDir home;
    const std::filesystem::path dir = std::filesystem::path(GXHOST_TEST_OUTPUT_DIR) / "console";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "console.png").string();
    std::filesystem::remove(png);
    std::string output;
    const int exit = RunCommand(
        GxhostCommand(home.Path(), "palette CommandConsole --size 640x360"
                                   " --input line --input 0,0 --input 100,50 --press Enter --snapshot " +
                                       png + " --save-as line.dgn"),
        output);
    ASSERT_EQ(exit, 0) << output;
    for (const char* step : {"window: made\n", "input line\n", "input 0,0\n", "input 100,50\n", "press Enter\n",
                             "snapshot: 640 x 360 written to ", "saved: line.dgn\n"})
        EXPECT_NE(output.find(step), std::string::npos) << step << "\n" << output;

    if (translatortest::HaveTool("pngcheck")) {
        EXPECT_EQ(RunCommand("pngcheck -q " + png, output), 0) << output;
    }
    if (translatortest::HavePythonModule("PIL")) {
        // The tree's command text in RGB(200, 0, 0) left of x 220 (red ink at least half covering
        // its pixel), and dark history ink right of the tree, both above the input row.
        const gxhost_test::PixelCounts redAndInk = gxhost_test::CountPixels(
            png,
            "sum(1 for y in range(h - 30) for x in range(220)"
            " if px[x, y][0] - px[x, y][1] > 100 and px[x, y][1] == px[x, y][2])",
            "sum(1 for y in range(h - 30) for x in range(230, w) if sum(px[x, y]) < 200)");
        ASSERT_TRUE(redAndInk.ran) << redAndInk.printed;
        EXPECT_GT(redAndInk.first, 0) << redAndInk.printed;
        EXPECT_GT(redAndInk.second, 0) << redAndInk.printed;
    }
    REQUIRE_OGRINFO();
    const ogrinfo::Listing listing = ogrinfo::Run(home.Path() + "/line.dgn");
    ASSERT_EQ(listing.features.size(), 1u) << listing.output << listing.errors;
}

// Without a drawing, words in the console's own line are neither commands nor points: the run never
// reaches the tool runner; Up there recalls the last command into the line (the picture shows the
// history with "Invalid input" under ">zoom" and the recalled command in the line).
TEST(ConsoleWindow, UnknownWordsAreRefusedAndUpRecallsTheLastCommand) {
    TempDir home;
    const std::filesystem::path dir = std::filesystem::path(GXHOST_TEST_OUTPUT_DIR) / "console";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "console-recall.png").string();
    std::string output;
    const int exit = RunCommand(
        GxhostCommand(home.Path(),
                      "palette CommandConsole --size 640x360"
                      " --input zoom --input \"nonsense command\" --input line --press Escape --press Up"
                      " --snapshot " +
                          png),
        output);
    ASSERT_EQ(exit, 0) << output;
    EXPECT_EQ(output.find("runner Move"), std::string::npos) << output;
    EXPECT_NE(output.find("runner Run(\"Draw|Line\""), std::string::npos) << output;
    EXPECT_NE(output.find("press Up: line\n"), std::string::npos) << output;
}

// Text typed into the console's line is in the host's page, as a keyboard gives it: "Zoë" shows
// one glyph more than "Zo" in the history, not the two of its UTF-8 bytes read as the page's
// characters; a character the page lacks is refused. At 140 x 220 the line still takes input.
TEST(ConsoleWindow, TypedTextIsTheHostsAndTheLineStaysInANarrowPalette) {
    TempDir home;
    const std::filesystem::path dir = std::filesystem::path(GXHOST_TEST_OUTPUT_DIR) / "console";
    std::filesystem::create_directories(dir);
    // The rightmost dark pixel of the history's first line (right of the actions tree).
    const auto lineEnd = [&](const std::string& text, const std::string& name) {
        const std::string png = (dir / name).string();
        std::string output;
        EXPECT_EQ(RunCommand(GxhostCommand(home.Path(), "palette CommandConsole --size 640x360 --input '" + text +
                                                            "' --snapshot " + png),
                             output),
                  0)
            << output;
        EXPECT_NE(output.find("input " + text + "\n"), std::string::npos) << output;
        gxhost_test::Image image;
        if (!gxhost_test::ReadPng(png, image)) {
            ADD_FAILURE() << png;
            return -1;
        }
        int right = -1;
        for (uint32_t y = 2; y < 12; ++y)
            for (uint32_t x = 230; x < image.width; ++x)
                if (image.CountDark(x, y, x + 1, y + 1)) right = std::max(right, int(x));
        return right;
    };
    const int plain = lineEnd("Zo", "console-zo.png"), accented = lineEnd("Zo\xC3\xAB", "console-zoe.png");
    ASSERT_GT(plain, 230);
    EXPECT_GT(accented, plain);
    EXPECT_LE(accented - plain, 9) << "one glyph more";
    std::string output;
    EXPECT_EQ(RunCommand(GxhostCommand(home.Path(), "palette CommandConsole --input 'Zo\xE2\x82\xAC\xE2\x98\x83'"), output), 2)
        << output;
    EXPECT_NE(output.find("--input: "), std::string::npos) << output;
    // The narrow palette: a command typed into its line runs, and Up recalls it into the line.
    EXPECT_EQ(RunCommand(GxhostCommand(home.Path(), "palette CommandConsole --size 140x220 --input line --press Escape"
                                                    " --press Up --snapshot " +
                                                        (dir / "console-narrow.png").string()),
                         output),
              0)
        << output;
    EXPECT_NE(output.find("runner Run(\"Draw|Line\""), std::string::npos) << output;
    EXPECT_NE(output.find("press Up: line\n"), std::string::npos) << output;
}

} // namespace console_window_test
