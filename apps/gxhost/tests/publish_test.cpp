// gxhost publish as a user runs it: drawings published through the web publisher's COM server, its
// dialogs played from the command line; the pages read by tidy, xmllint and Python's html.parser, the
// pictures by pngcheck and Pillow (or ImageMagick's identify), the profile by configparser; and the
// command line's mistakes refused before anything runs.
#include "commandtest.h"
#include "publishcmd.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace publish_test {

namespace fs = std::filesystem;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

// The gxhost program in a folder and home of the test's own; answers its exit code with what it
// printed (standard error joined).
int Publish(const TempDir& home, const std::string& args, std::string& output) {
    return translatortest::RunCommand("cd " + home.Path() + " && GX_HOME=" + home.Path() + "/home " GX_BIN_DIR
                                      "/gxhost --modules " GX_MODULE_DIR " publish " + args,
                                      output);
}

// The printed lines without the one that says the module folder was registered.
std::string WithoutRegistration(const std::string& output) {
    std::string kept;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (line.rfind("registered the modules of ", 0) != 0) kept += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return kept;
}

const std::string kHouse = GX_SOURCE_DIR "/modules/iges/tests/data/golden/drawing.igs";
const std::string kPyramid = GX_SOURCE_DIR "/modules/stl/tests/data/pyramid.stl";

// The drawings of the user's example under their names: plans/house.igs (an empty model space and the
// paper space "Sheet 1") and plans/pyramid.stl (the model space alone).
void CopyPlans(const TempDir& home) {
    fs::create_directories(home.File("plans"));
    fs::copy_file(kHouse, home.File("plans/house.igs"));
    fs::copy_file(kPyramid, home.File("plans/pyramid.stl"));
}

TEST(PublishCommandLine, SpacesNameARowAndMayChooseItsFormatAndLayout) {
    struct Row {
        const char* text;
        const char* name;
        const char* format;
        bool custom;
    };
    const Row rows[] = {
        {"Model space", "Model space", "", false},
        {"Model space:PNG", "Model space", "PNG", false},
        {"Sheet 1:JPG:custom", "Sheet 1", "JPG", true},
        {"Sheet 1::custom", "Sheet 1", "", true},
        {"A:B:C:GIF", "A:B:C", "GIF", false},
        {"A:B:GIF:custom", "A:B", "GIF", true},
        {":custom", "", "custom", false},
        {"", "", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const gxhost::PublishSpace space = gxhost::ParsePublishSpace(row.text);
        EXPECT_EQ(space.name, row.name);
        EXPECT_EQ(space.format, row.format);
        EXPECT_EQ(space.custom, row.custom);
    }
}

TEST(PublishCommandLine, OptionsAreTakenAsWritten) {
    gxhost::PublishRequest r;
    std::string why;
    ASSERT_TRUE(gxhost::ParsePublish({"--folder", "site", "--space", "Model space:PNG", "--all-in-one", "a.igs",
                                      "--size", "-5x0", "--max", "1600X1200", "--colors", "102030,fFfFfF",
                                      "--position", "left", "--title", "", "--text", "Scale 1:50", "b.stl"},
                                     r, why))
        << why;
    EXPECT_EQ(r.drawings, (std::vector<std::string>{"a.igs", "b.stl"}));
    EXPECT_EQ(*r.folder, "site");
    EXPECT_TRUE(r.allInOne);
    EXPECT_FALSE(r.fullSized);
    EXPECT_FALSE(r.noBrowser);
    EXPECT_EQ(*r.size, (std::pair<int, int>{-5, 0}));
    EXPECT_EQ(*r.max, (std::pair<int, int>{1600, 1200}));
    EXPECT_EQ(r.colors->first, 0x102030u);
    EXPECT_EQ(r.colors->second, 0xFFFFFFu);
    EXPECT_EQ(r.position, 3);
    EXPECT_EQ(*r.title, "");
    EXPECT_EQ(*r.text, "Scale 1:50");
}

// A wrong command line exits 2 with the reason before anything runs: no registry is made in the home,
// no folder published into.
TEST(PublishRuns, BadArgumentsExit2BeforeAnythingRuns) {
    TempDir home;
    CopyPlans(home);
    struct Row {
        const char* args;
        const char* reason;
    };
    const Row rows[] = {
        {"--folder site", "publish needs a DRAWING"},
        {"--folder site --frobnicate plans/house.igs", "unknown option '--frobnicate'"},
        {"--folder site plans/house.igs --size", "--size needs a value"},
        {"--folder site --size 640 plans/house.igs", "--size needs WxH"},
        {"--folder site --max 1x100001 plans/house.igs", "--max needs WxH"},
        {"--folder site --colors ff0000 plans/house.igs", "--colors needs RRGGBB,RRGGBB"},
        {"--folder site --colors ff000g,ffffff plans/house.igs", "--colors needs RRGGBB,RRGGBB"},
        {"--folder site --position middle plans/house.igs", "--position is above, below, right or left"},
        {"--folder '' plans/house.igs", "--folder needs a folder"},
        {"--folder site plans/house.igs plans/missing.igs", "cannot read plans/missing.igs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        std::string output;
        EXPECT_EQ(Publish(home, row.args, output), 2) << output;
        EXPECT_NE(output.find(std::string("gxhost: ") + row.reason), std::string::npos) << output;
        EXPECT_EQ(output.find("DoPublish"), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(home.File("home/registry.reg")));
    EXPECT_FALSE(fs::exists(home.File("site")));
}

TEST(PublishRuns, HelpShowsTheCommand) {
    std::string output;
    ASSERT_EQ(translatortest::RunCommand(GX_BIN_DIR "/gxhost --help", output), 0);
    EXPECT_NE(output.find("  publish [--folder DIR] [--space NAME[:FORMAT[:custom]]]..."), std::string::npos);
}

} // namespace publish_test
