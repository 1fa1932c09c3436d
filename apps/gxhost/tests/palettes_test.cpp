// gxhost palettes and gxhost palette with the console module as a user runs them: the palette
// libraries listed with their answers, the console started with the host's main frame, lines typed
// into the host's own input field and commands chosen from its menu, each with the host's events; the
// palette builder's road.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using gxhost_test::TempDir;
using translatortest::RunCommand;

using ConsoleRun = gxhost_test::Printed;

ConsoleRun RunGxhost(const TempDir& home, const std::string& args) {
    return gxhost_test::RunGxhost(home.Path(), args);
}

class PalettesRuns : public testing::Test {
protected:
    TempDir home_;
};

TEST_F(PalettesRuns, ListsThePaletteLibrariesWithTheirAnswers) {
    const ConsoleRun r = RunGxhost(home_, "palettes");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("CommandConsole.so\n"
                            "  name: Bimerra Console\n"
                            "  command: #CMD_KVCONSOLE\n"
                            "  description: Bimerra Command Line Palette\n"
                            "  help id: 6000\n"
                            "  version: 15.0\n"
                            "  pane hints: 8, 4\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("ModelExplorer.so\n  name: Model Explorer\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("StlTranslator"), std::string::npos) << "translators are no palettes";
}

// The built-in commands take the first ids: Redraw 32775, Undo 32776, Paste 32779 (disabled).
TEST_F(PalettesRuns, TheConsoleRunsLinesTypedIntoTheHostsFieldAndSeesMenuChoices) {
    const ConsoleRun r = RunGxhost(home_, "palette CommandConsole --type \"View|Redraw\" --type \"a=2+3\" --type \"nothing here\""
                                " --type help --type zoom --menu \"Edit|Undo\" --menu \"Edit|Paste\"");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_EQ(r.output, "version: 15\n"
                        "name: Bimerra Console#CMD_KVCONSOLE\n"
                        "description: Bimerra Command Line Palette\n"
                        "help id: 6000\n"
                        // The run makes a drawing for what is typed: the console starts with it, and
                        // its tracker with the first line.
                        "initialize: 1\n"
                        "window: made\n"
                        "> View|Redraw\n"
                        "run 32832 Tools|ZOZOzi\n"
                        "run 32775 View|Redraw\n"
                        "handled\n"
                        "> a=2+3\n"
                        "handled\n"
                        // Words that name no command are no point either: the tool runner never
                        // sees them and the host hears they were not taken.
                        "> nothing here\n"
                        "not handled\n"
                        "> help\n"
                        "not handled\n"
                        "> zoom\n"
                        "not handled\n"
                        "menu Edit|Undo\n"
                        "run 32776 Edit|Undo\n"
                        "menu Edit|Paste\n");
}

// A command that closes the drawing the run opened leaves nothing for the run's end to close again.
TEST_F(PalettesRuns, ADrawingClosedByACommandIsNotClosedAgain) {
    const ConsoleRun r = RunGxhost(home_, "palette CommandConsole --open " GX_SAMPLES_DIR "/dgn/smalltest.dgn --type \"File|Close\"");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find(" File|Close\nhandled\n"), std::string::npos) << r.output;
}

TEST_F(PalettesRuns, RefusesWhatItCannotDo) {
    struct Row {
        const char* args;
        int exit;
        const char* message;
    } rows[] = {
        {"palette CommandConsole --menu \"No|Such\"", 1, "gxhost: no command has the menu path No|Such\n"},
        {"palette CommandConsole --type", 2, "gxhost: --type needs a LINE\n"},
        {"palette CommandConsole --menu", 2, "gxhost: --menu needs a menu PATH\n"},
        {"palettes extra", 2, "gxhost: palettes takes no arguments\n"},
    };
    for (const Row& row : rows) {
        const ConsoleRun r = RunGxhost(home_, row.args);
        EXPECT_EQ(r.exit, row.exit) << row.args << "\n" << r.output;
        EXPECT_NE(r.output.find(row.message), std::string::npos) << row.args << "\n" << r.output;
    }
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The palette builder, first unregistered, then registered with gxhost register, scanning the fixtures'
// Palettes folder, running the probe palette into the host's frame and writing the docked pane and the
// button strips, which pngcheck reads.
TEST_F(PalettesRuns, TheRegisteredBuilderDocksAPaletteAndWritesItsPictures) {
    TempDir out;
    const std::string plugins = " --plugins " GXHOST_TEST_PLUGINS_DIR;
    ConsoleRun r = RunGxhost(home_, "palettes" + plugins + " --run \"Probe Palette\"");
    EXPECT_NE(r.exit, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "KvTool.Palettes.1 is not registered: gxhost register PaletteBuilder\n")) << r.output;

    r = RunGxhost(home_, "register PaletteBuilder");
    ASSERT_EQ(r.exit, 0) << r.output;
    r = RunGxhost(home_, "palettes" + plugins + " --run \"probe palette\" --snapshot " + out.Path());
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "  Tools|Palettes|Probe Palette#CMD_PLTPROBE  \"Probe palette for tests\"  tip \"Probe "
                              "Palette\"  help 7\n"))
        << r.output;
    EXPECT_TRUE(Has(r.output, "builder: not taken: r8v71.so: ")) << r.output;
    EXPECT_TRUE(Has(r.output, "builder: not taken: truncated.so: cannot be loaded")) << r.output;
    // The probe answers the console's pane hints (8, 4): it docks along the frame's bottom edge, across
    // the frame's width at the height it asks for.
    EXPECT_TRUE(Has(r.output, "docked: \"Probe Palette\" 1024 x 150, command ")) << r.output;

    gxhost_test::Image pane, small, large;
    ASSERT_TRUE(gxhost_test::ReadPng(out.File("Probe Palette.png"), pane)) << r.output;
    EXPECT_EQ(pane.width, 1024u);
    EXPECT_EQ(pane.height, 150u);
    ASSERT_TRUE(gxhost_test::ReadPng(out.File("buttons-16.png"), small)) << r.output;
    ASSERT_TRUE(gxhost_test::ReadPng(out.File("buttons-24.png"), large)) << r.output;
    EXPECT_EQ(small.height, 16u);
    EXPECT_EQ(large.height, 24u);
    EXPECT_GT(small.width, 0u);
    EXPECT_EQ(small.width % 16, 0u);
    EXPECT_EQ(large.width / 24, small.width / 16) << "one cell a palette in both strips";
    if (translatortest::HaveTool("pngcheck"))
        for (const char* name : {"Probe Palette.png", "buttons-16.png", "buttons-24.png"}) {
            std::string check;
            EXPECT_EQ(RunCommand("pngcheck -q \"" + out.File(name) + "\"", check), 0) << name << ": " << check;
        }

    // A name no palette has.
    r = RunGxhost(home_, "palettes" + plugins + " --run Absent");
    EXPECT_NE(r.exit, 0);
    EXPECT_TRUE(Has(r.output, "gxhost: palettes: no palette named Absent (neither the builder's nor one of the module "
                              "folder)\n"))
        << r.output;
}

} // namespace
