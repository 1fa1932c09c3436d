// gxhost palette with the console running the host's tools from typed lines: the line tool started by
// its name and by its default alias, typed points fed as clicks through the tool runner, a value
// typed into the host's bar locked for the next point, the tool's "Close" option, and the drawing
// saved and read back by ogrinfo.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>
#include <peer/ogrinfo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace console_tools_test {

using gxhost_test::TempDir;

using ToolRun = gxhost_test::Printed;

ToolRun RunConsoleTools(const TempDir& home, const std::string& args) {
    return gxhost_test::RunGxhost(home.Path(), "palette CommandConsole " + args);
}

TEST(ConsoleTools, TypedPointsAFieldAndAnOptionDrawAClosedOutline) {
    TempDir home;
    const ToolRun r = RunConsoleTools(home, "--type line --type 0,0 --type 100,50 --field Length=30 --type 100,100 --type Close"
                                       " --save-as lines.dgn");
    ASSERT_EQ(r.exit, 0) << r.output;
    // The tool starts through the runner; each point is a move and a click; the field's value is
    // locked through the runner; the option reaches the tool as its host id plus 99.
    for (const char* step : {"> line\n", "runner Run(\"Draw|Line\", owner) -> S_OK\n", "runner Move(0, 0, 0, 0) -> S_OK\n",
                             "runner Button(100, 50, 0, 1) -> S_OK\n", "field Length=30\nrunner LockField(1, 1) -> S_OK\n",
                             "runner Option(100, ", "saved: lines.dgn\n"})
        EXPECT_NE(r.output.find(step), std::string::npos) << step << "\n" << r.output;

    REQUIRE_OGRINFO();
    const ogrinfo::Listing listing = ogrinfo::Run(home.Path() + "/lines.dgn");
    ASSERT_EQ(listing.features.size(), 3u) << listing.output << listing.errors;
    const std::vector<std::vector<double>> lines = {{0, 0, 100, 50}, {100, 50, 100, 80}, {100, 80, 0, 0}};
    for (size_t k = 0; k < 3; ++k) {
        std::vector<double> numbers = listing.features[k].Numbers();
        // Points with z keep it at 0.
        if (numbers.size() == 6) numbers = {numbers[0], numbers[1], numbers[3], numbers[4]};
        ASSERT_EQ(numbers.size(), 4u) << listing.features[k].geometry;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(numbers[i], lines[k][i], 1e-9) << listing.features[k].geometry;
    }
}

TEST(ConsoleTools, TheDefaultAliasOfTheLineToolStartsIt) {
    TempDir home;
    const ToolRun r = RunConsoleTools(home, "--type l");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("> l\n"), std::string::npos) << r.output;
    // The console's tracker starts with the drawing the run makes for what is typed, in front of the tool.
    EXPECT_NE(r.output.find("runner Run(\"Draw|Line\", owner) -> S_OK\nrun 32832 Tools|ZOZOzi\nrun 32773 Draw|Line\nhandled\n"),
              std::string::npos)
        << r.output;
}

} // namespace console_tools_test
