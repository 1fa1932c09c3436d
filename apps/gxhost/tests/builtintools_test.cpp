// The host's own line and circle tools as a user runs them with `gxhost tool`: the points, a typed and
// locked Length and the option "Close" draw a closed outline, which ogrinfo reads back.
#include "commands.h"
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>
#include <peer/ogrinfo.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(BuiltInTools, TheLineToolsPointsLockedLengthAndCloseSaveAClosedOutline) {
    gxhost_test::TempDir work;
    const std::string dgn = work.File("lines.dgn");
    std::ostringstream out, err;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "tool", "Draw|Line", "--point", "0,0", "--point", "100,50",
                           "--field", "1=30", "--lock", "1", "--point", "100,100", "--option", "1", "--save", dgn},
                          "", out, err),
              0)
        << err.str() << out.str();
    const std::string shown = out.str();
    EXPECT_NE(shown.find("prompt: First point of the line"), std::string::npos) << shown;
    EXPECT_NE(shown.find("EDDvarname(#1, 1000, 0) -> 5 \"Length\", EDDvarinfo -> 6"), std::string::npos) << shown;
    EXPECT_NE(shown.find("the tool ended"), std::string::npos) << shown;

    REQUIRE_OGRINFO();
    const ogrinfo::Listing listing = ogrinfo::Run(dgn);
    ASSERT_EQ(listing.features.size(), 3u) << listing.output << listing.errors;
    const std::vector<std::vector<double>> lines = {{0, 0, 100, 50}, {100, 50, 100, 80}, {100, 80, 0, 0}};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& geometry = listing.features[i].geometry;
        EXPECT_EQ(geometry.rfind("LINESTRING", 0), 0u) << geometry;
        std::vector<double> numbers = listing.features[i].Numbers();
        // Without the z of each end when ogrinfo shows it.
        if (geometry.rfind("LINESTRING Z", 0) == 0 && numbers.size() == 6) numbers = {numbers[0], numbers[1], numbers[3], numbers[4]};
        EXPECT_EQ(numbers, lines[i]) << geometry;
    }
}

TEST(BuiltInTools, TheCircleToolSavesTheCircleThroughItsPoint) {
    gxhost_test::TempDir work;
    const std::string dgn = work.File("circle.dgn");
    std::ostringstream out, err;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "tool", "Draw|Circle|CenterAndPoint", "--point", "1,1",
                           "--point", "4,5", "--key", "Escape", "--save", dgn},
                          "", out, err),
              0)
        << err.str() << out.str();
    EXPECT_NE(out.str().find("prompt: A point on the circle"), std::string::npos) << out.str();
    REQUIRE_OGRINFO();
    const ogrinfo::Listing listing = ogrinfo::Run(dgn);
    ASSERT_EQ(listing.features.size(), 1u) << listing.output << listing.errors;
    EXPECT_NE(listing.output.find("Type (Integer) = 15"), std::string::npos) << listing.output;
}

} // namespace

namespace {

// `gxhost palette --field`: the line tool chosen from the host's menu takes a value typed into its
// field as the inspector bar takes it; a field the tool lacks fails the run, and a value without a
// name is refused.
TEST(BuiltInTools, APaletteRunTypesAFieldOfTheRunningToolAndPrintsTheRunnersNotifications) {
    gxhost_test::TempDir home;
    const std::string dgn = home.File("field.dgn");
    std::string output;
    const int exit = translatortest::RunCommand(
        gxhost_test::GxhostCommand(home.Path(),
                                   "palette CommandConsole --save-as " + dgn +
                                       " --menu 'Draw|Line' --field Length=30 --field Depth=1 2>&1"),
        output);
    EXPECT_EQ(exit, 1) << output;
    EXPECT_NE(output.find("notify 102(32773, \"First point of the line\")"), std::string::npos) << output;
    EXPECT_NE(output.find("notify 100([32773, 37001 \"Close\" 0], 1)"), std::string::npos) << output;
    EXPECT_NE(output.find("field Length=30\n"), std::string::npos) << output;
    EXPECT_NE(output.find("the running tool has no field Depth"), std::string::npos) << output;

    EXPECT_EQ(translatortest::RunCommand(
                  gxhost_test::GxhostCommand(home.Path(), "palette CommandConsole --field =1 2>&1"), output),
              2)
        << output;
    EXPECT_NE(output.find("--field needs NAME=VALUE"), std::string::npos) << output;
}

} // namespace
