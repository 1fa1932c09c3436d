// gxhost render as a user runs it: images of real drawings that independent decoders read as our
// pixels, and the command line's mistakes told as usage errors.
#include "commands.h"
#include "commandtest.h"
#include "test_util.h"

#include "hostapp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace render_test {

namespace fs = std::filesystem;
using gxhost_test::TempDir;

int Gxhost(std::vector<std::string> args, std::string& err) {
    args.insert(args.begin(), {"--modules", GX_MODULE_DIR});
    std::ostringstream out, errors;
    const int code = gxhost::Run(args, GX_MODULE_DIR, out, errors);
    err = errors.str();
    return code;
}

class RenderRuns : public testing::Test {
protected:
    void SetUp() override {
        HostSetHomeDir(home_.Path());
        HostMeterSetQuiet(true);
    }
    TempDir home_;
    TempDir work_;
};

TEST_F(RenderRuns, PeersReadTheImagesAsThePixelsWeWrote) {
    REQUIRE_TOOL("pngcheck");
    REQUIRE_TOOL("compare");
    const std::string samples = GX_SAMPLES_DIR;
    struct Case {
        std::string input;
        std::vector<std::string> options;
    } cases[] = {
        {std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl", {"--size", "400x300"}},
        {std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl", {"--view", "iso", "--shaded", "--size", "300x200"}},
        {samples + "/stl/Spider_binary.stl", {"--view", "iso", "--shaded", "--size", "320x240"}},
        {samples + "/iges/single_rounded_cube.igs", {"--view", "iso", "--shaded", "--size", "250x250"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        REQUIRE_SAMPLE(c.input);
        const std::string stem = work_.Path() + "/r" + std::to_string(index++);
        for (const char* extension : {".png", ".bmp"}) {
            std::vector<std::string> args = {"render"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.insert(args.end(), {c.input, stem + extension});
            std::string err;
            ASSERT_EQ(Gxhost(args, err), 0) << c.input << ": " << err;
        }
        std::string output;
        EXPECT_EQ(translatortest::RunCommand("pngcheck -v " + stem + ".png", output), 0) << output;
        EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
        // The count of pixels that differ, on standard error; 0 for the same pixels.
        translatortest::RunCommand("compare -metric AE " + stem + ".png " + stem + ".bmp null:", output);
        EXPECT_EQ(output, "0") << c.input;
    }
}

TEST_F(RenderRuns, MistakesOnTheCommandLineAreUsageErrors) {
    const std::string in = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    const std::string out = work_.Path() + "/p.png";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"render", "--size", "0x10", in, out}, "--size needs WxH"},
        {{"render", "--size", "100", in, out}, "--size needs WxH"},
        {{"render", "--size", "100x100000000", in, out}, "--size needs WxH"},
        {{"render", "--view", "up", in, out}, "--view needs top, front, right or iso"},
        {{"convert", "--shaded", in, out}, "belong to the render command"},
        {{"render", in}, "render needs IN and OUT"},
        {{"render", in, in}, "IN and OUT are the same file"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Gxhost(c.args, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(out));
}

} // namespace render_test
