// gxhost palette as a user runs it, each command in a process of its own (the palette module stays
// loaded for the life of the host's process): the palette's answers and its picture, a drawing opened
// and saved in the host's own file with the palette's streams beside "Contents", that file opened and
// saved again with the same info stream, and the peers reading the files.
#include "gxhostrun.h"
#include "streambytes.h"
#include "test_util.h"

#include <commandtest.h>
#include <gxstorage.h>
#include <gxwin.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gxhost_test::StreamBytes;
using gxhost_test::TempDir;
using translatortest::RunCommand;

// One run of the gxhost program over the build's modules, with a home of its own.
using PaletteRun = gxhost_test::Printed;

PaletteRun Gxhost(const TempDir& home, const std::string& args) {
    return gxhost_test::RunGxhost(home.Path(), "palette " + args);
}

class PaletteRuns : public testing::Test {
protected:
    TempDir home_;
    TempDir work_;
    const std::string stl_ = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
};

TEST_F(PaletteRuns, PrintsTheAnswersAndWritesTheLargePicture) {
    const std::string png = work_.File("icon.png");
    const PaletteRun r = Gxhost(home_, "ModelExplorer --picture large " + png);
    ASSERT_EQ(r.exit, 0) << r.output;
    // The four answers and the picture, then what became of the window.
    EXPECT_EQ(r.output.rfind("version: 8\n"
                             "name: Model Explorer#CMD_PLTMODELEXPLORER\n"
                             "description: &Model Explorer...\n"
                             "help id: 1002\n"
                             "picture: 24 x 23 written to " +
                                 png + "\nwindow: ",
                             0),
              0u)
        << r.output;
    gxhost_test::Image image;
    ASSERT_TRUE(gxhost_test::ReadPng(png, image));
    EXPECT_EQ(image.width, 24u);
    EXPECT_EQ(image.height, 23u);
    if (translatortest::HaveTool("pngcheck")) {
        std::string out;
        EXPECT_EQ(RunCommand("pngcheck -q " + png, out), 0) << out;
    }
}

// The palette follows the drawings it is loaded beside: a drawing read from STL is saved with the
// info stream beside "Contents", and opening that file and saving it again writes the same stream.
TEST_F(PaletteRuns, SavesItsStreamsBesideTheDrawingAndKeepsThemThroughAnOpen) {
    const std::string plan = work_.File("plan.gxd");
    const std::string copy = work_.File("copy.gxd");
    PaletteRun r = Gxhost(home_, "ModelExplorer --open " + stl_ + " --save-as " + plan);
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("saved: " + plan + "\n"), std::string::npos) << r.output;
    const std::string info = StreamBytes(plan, u"ModelExplorerInfo");
    // Mask 0, then the count and one record per object: at least the default layer.
    ASSERT_GE(info.size(), 18u);
    EXPECT_EQ(info.substr(0, 4), std::string(4, '\0'));
    EXPECT_FALSE(StreamBytes(plan, u"Contents").empty());

    r = Gxhost(home_, "ModelExplorer --open " + plan + " --save-as " + copy);
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_EQ(StreamBytes(copy, u"ModelExplorerInfo"), info);
    EXPECT_EQ(StreamBytes(copy, u"Contents"), StreamBytes(plan, u"Contents"));

    if (translatortest::HavePythonModule("olefile")) {
        std::string out;
        EXPECT_EQ(RunCommand("/usr/bin/python3 -c \"import olefile; print(olefile.OleFileIO('" + copy +
                                 "').listdir())\"",
                             out),
                  0)
            << out;
        EXPECT_EQ(out, "[['Contents'], ['ModelExplorerInfo']]\n");
    }
    if (translatortest::HaveTool("gsf")) {
        std::string out;
        EXPECT_EQ(RunCommand("gsf list " + copy, out), 0) << out;
        EXPECT_NE(out.find("Contents"), std::string::npos) << out;
        EXPECT_NE(out.find("ModelExplorerInfo"), std::string::npos) << out;
    }
}

} // namespace
