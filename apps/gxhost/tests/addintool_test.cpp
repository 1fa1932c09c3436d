// `gxhost tool` running the registered add-in tools: the user's other ways out of the region boolean's
// picking (a right click is left to the host while the tool waits on; Escape and the local menu's entry
// end the run with the drawing unchanged, which fails; an entry the menu lacks does nothing); runs the
// tool discards fail and save nothing, and an output name is checked before the tool starts; the
// add-in tools listed, saving and taking snapshots; the tolerance's outline and frame in the view; the
// region boolean on the host's own closed shapes.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace addintool_test {

using gxhost_test::TempDir;
using translatortest::RunCommand;

TEST(AddInTool, TheUsersWaysOutOfTheRegionBooleansPicking) {
    TempDir home;
    const std::string gxhost = gxhost_test::GxhostCommand(home.Path(), "");
    std::string output;
    ASSERT_EQ(RunCommand(gxhost + "register RegionBoolean 2>&1", output), 0) << output;

    struct Case {
        const char* inputs; // after the first figure's pick
        const char* shown;  // after the second figure's prompt
        bool toolEnds;      // else it still waits when the inputs run out
        const char* graphics;
        int exit; // 1: the drawing is left as it was
    } cases[] = {
        {"--button 2", "> --button 2\nthe host handles the click\n", false, "model space: 2 graphics", 1},
        {"--key Escape", "> --key Escape\nprompt cleared\nlocal menu removed\n", true,
         "model space: 2 graphics", 1},
        {"--option 1", "> --option 1\nprompt cleared\nlocal menu removed\n", true, "model space: 2 graphics", 1},
        {"--option 2 --point 3,3", "> --option 2\n> --point 3,3\nprompt cleared\nlocal menu removed\n", true,
         "model space: 1 graphic\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        ASSERT_EQ(RunCommand(gxhost +
                                 "tool " GX_SOURCE_DIR "/modules/region_boolean/tests/data/squares.obj"
                                 " 'Modify|2D Boolean Operations|Subtract' --point 0,0 " +
                                 c.inputs + " --dump 2>&1",
                             output),
                  c.exit)
            << output;
        EXPECT_EQ(output.find("left the drawing as it was") != std::string::npos, c.exit == 1) << output;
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

namespace addintool_test {

// A home of its own: gxhost run there, its output and exit code.
class AddInHome : public ::testing::Test {
protected:
    int Gxhost(const std::string& args, std::string& output) const {
        return RunCommand(
            gxhost_test::GxhostCommand(home_.Path(), args + " 2>&1", "ASAN_OPTIONS=detect_leaks=0"), output);
    }
    static std::string OutputFolder() {
        const std::string folder = std::string(GXHOST_TEST_OUTPUT_DIR) + "/addintool";
        std::filesystem::create_directories(folder);
        return folder;
    }
    // How many pixels of the 800 x 600 view are neither white nor the black around it.
    static int Drawn(const std::string& png) {
        gxhost_test::Image image;
        if (!gxhost_test::ReadPng(png, image) || image.width < 800 || image.height < 600) return -1;
        return 800 * 600 - image.Count(0, 0, 800, 600, 0xFFFFFF);
    }
    // The box of the view's pixels that differ between two pictures (x0 > x1 when none do).
    struct Box {
        int x0 = 800, y0 = 600, x1 = -1, y1 = -1;
    };
    static Box Changed(const std::string& from, const std::string& to) {
        gxhost_test::Image a, b;
        Box box;
        if (!gxhost_test::ReadPng(from, a) || !gxhost_test::ReadPng(to, b) || a.width != b.width ||
            a.height != b.height || a.width < 800 || a.height < 600)
            return box;
        for (uint32_t y = 0; y < 600; ++y)
            for (uint32_t x = 0; x < 800; ++x)
                if (a.At(x, y) != b.At(x, y)) {
                    box.x0 = std::min(box.x0, int(x)), box.x1 = std::max(box.x1, int(x));
                    box.y0 = std::min(box.y0, int(y)), box.y1 = std::max(box.y1, int(y));
                }
        return box;
    }
    TempDir home_, work_;
};

// In a fresh home `tools` lists no add-in tool and names the modules whose add-in tools are not
// registered, and `tool` on an add-in's command says how to register it; once registered, the add-in
// is listed with its commands.
TEST_F(AddInHome, AddInToolsAreListedWithTheirCommandsAndUnregisteredOnesNamed) {
    std::string output;
    ASSERT_EQ(Gxhost("tools", output), 0) << output;
    EXPECT_NE(output.find("no add-in tools registered\n"), std::string::npos) << output;
    size_t hint = output.find("add-in tools not registered:");
    ASSERT_NE(hint, std::string::npos) << output;
    std::string line = output.substr(hint, output.find('\n', hint) - hint);
    for (const char* module : {" FramePlacer", " RegionBoolean", "(gxhost register NAME registers them)"})
        EXPECT_NE(line.find(module), std::string::npos) << line;

    EXPECT_EQ(Gxhost("tool CMD_STGEOMTOLERANCE", output), 2) << output;
    EXPECT_NE(output.find("gxhost: no tool CMD_STGEOMTOLERANCE\n"), std::string::npos) << output;
    EXPECT_NE(output.find("gxhost: add-in tools not registered:"), std::string::npos) << output;

    ASSERT_EQ(Gxhost("register FramePlacer", output), 0) << output;
    ASSERT_EQ(Gxhost("tools", output), 0) << output;
    for (const char* want : {"add-in {642011BD-CFB0-4927-9C00-70BADAA0B5B4}: 1 commands\n",
                             " &AddOns|&Special Tools|&Insert|&Geometric Tolerance#CMD_STGEOMTOLERANCE\n",
                             "    menu caption: \"&Geometric Tolerance\"\n",
                             "    prompt: \"Insert a Geometric Tolerance\"\n"})
        EXPECT_NE(output.find(want), std::string::npos) << want << " in\n" << output;
    EXPECT_EQ(output.find("no add-in tools registered"), std::string::npos) << output;
    hint = output.find("add-in tools not registered:");
    ASSERT_NE(hint, std::string::npos) << output;
    line = output.substr(hint, output.find('\n', hint) - hint);
    EXPECT_EQ(line.find("FramePlacer"), std::string::npos) << line;
    EXPECT_NE(line.find("RegionBoolean"), std::string::npos) << line;
}

// An add-in tool's run takes --snapshot where it stands among the inputs (also after the tool's end)
// and --save once the run ended; an input after the end is said not to be taken.
TEST_F(AddInHome, AddInRunsSaveSnapshotAndSayWhatTheyDoNotTake) {
    std::string output;
    ASSERT_EQ(Gxhost("register FramePlacer RegionBoolean", output), 0) << output;
    const std::string shots = OutputFolder();
    struct Case {
        std::string name, args;
        int exit;
        std::vector<std::string> said;
        std::string saved, graphics; // the file written and what `info` reads back
    } cases[] = {
        // A new drawing shows its page, from the origin: the tolerance is placed there.
        {"tolerance", "tool CMD_STGEOMTOLERANCE --move 1,1 --move 0,0 --point 0,0 --point 6,6 --snapshot " + shots +
                          "/tolerance_placed.png --save " + work_.File("tol.gxd"),
         0,
         {"> --point 6,6\nnot taken: the tool has ended\n> --snapshot", "snapshot: " + shots + "/tolerance_placed.png\n",
          "saved: " + work_.File("tol.gxd") + "\n"},
         work_.File("tol.gxd"), "model space: 1 graphic\n"},
        {"tolerance into DGN", "tool CMD_STGEOMTOLERANCE --move 5,5 --point 5,5 --save " + work_.File("tol.dgn"), 0,
         {"saved: " + work_.File("tol.dgn") + "\n"}, work_.File("tol.dgn"), "  text: 3\n"},
        {"region union", "tool " GX_SOURCE_DIR "/modules/region_boolean/tests/data/squares.obj"
                         " 'Modify|2D Boolean Operations|Add' --point 0,0 --snapshot " + shots +
                             "/region_first_picked.png --point 3,3 --snapshot " + shots + "/region_union.png --save " +
                             work_.File("union.gxd"),
         0, {"snapshot: " + shots + "/region_union.png\n", "saved: " + work_.File("union.gxd") + "\n"},
         work_.File("union.gxd"), "model space: 1 graphic\n"},
        // Told before the tool runs.
        {"no folder to save into",
         "tool CMD_STGEOMTOLERANCE --move 5,5 --point 5,5 --save " + work_.File("none/tol.gxd"), 1,
         {"gxhost: cannot write " + work_.File("none/tol.gxd") + ": its folder " + work_.File("none") +
          " does not exist\n"},
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gxhost(c.args, output), c.exit) << output;
        for (const std::string& piece : c.said)
            EXPECT_NE(output.find(piece), std::string::npos) << piece << " in\n" << output;
        if (c.saved.empty()) continue;
        ASSERT_EQ(Gxhost("info " + c.saved, output), 0) << output;
        EXPECT_NE(output.find(c.graphics), std::string::npos) << output;
    }
    // The snapshots show what stood in the view then: the placed tolerance, the first figure picked,
    // the union.
    for (const char* shot : {"tolerance_placed.png", "region_first_picked.png", "region_union.png"})
        EXPECT_GT(Drawn(shots + "/" + shot), 200) << shot;
}

// The host's own closed shapes: rectangles with the closed bit (their last vertex not repeating the
// first) and circles drawn with the host's circle tool are figures of the region boolean; a union of
// rectangles keeps their vertices exact and repeats none.
TEST_F(AddInHome, TheRegionBooleanTakesTheHostsClosedShapesAndCircles) {
    std::string output;
    ASSERT_EQ(Gxhost("register RegionBoolean", output), 0) << output;
    const std::string script = work_.File("rectangles.py"), rectangles = work_.File("rectangles.gxd"),
                      circles = work_.File("circles.gxd");
    gxhost_test::WriteFile(
        script, gxhost_test::DrawingScript("d.Graphics.AddLineRectangle(0, 0, 0, 10, 10, 0)\n"
                                           "d.Graphics.AddLineRectangle(5, 5, 0, 15, 15, 0)\n"));
    ASSERT_EQ(Gxhost("script " + script + " " + rectangles, output), 0) << output;
    ASSERT_EQ(Gxhost("info --dump " + rectangles, output), 0) << output;
    ASSERT_NE(output.find("closed 0x1 vertices (0 0 0) (10 0 0) (10 10 0) (0 10 0)\n"), std::string::npos) << output;
    ASSERT_EQ(Gxhost("tool 'Draw|Circle|CenterAndPoint' --point 0,0 --point 2,0 --point 2,0 --point 4,0 --save " +
                         circles,
                     output),
              0)
        << output;
    const std::string shots = OutputFolder();
    struct Case {
        std::string file, operation, clicks, shape;
    } cases[] = {
        {rectangles, "Add", "--point 0,0 --point 15,15",
         "closed 0x1 vertices (15 5 0 up) (15 15 0) (5 15 0) (5 10 0) (0 10 0) (0 0 0) (10 0 0) (10 5 0) (15 5 0)\n"},
        {rectangles, "Subtract", "--point 0,0 --point 15,15",
         "closed 0x1 vertices (0 0 0 up) (0 10 0) (5 10 0) (5 5 0) (10 5 0) (10 0 0) (0 0 0)\n"},
        {rectangles, "Intersect", "--point 0,0 --point 15,15",
         "closed 0x1 vertices (5 5 0 up) (5 10 0) (10 10 0) (10 5 0) (5 5 0)\n"},
        // The circles cross at (1, ±√3); the union starts at the second circle's point at angle 0, the
        // difference keeps the first circle's left part, the intersection lies between the crossings.
        {circles, "Add", "--point 2,0 --point 4,0", "closed 0x1 vertices (4 0 0 up)"},
        {circles, "Subtract", "--point 2,0 --point 4,0", "extents: (-2, -2, 0) - (1, 2, 0)"},
        {circles, "Intersect", "--point 2,0 --point 4,0", "extents: (0, -1.732051, 0) - (2, 1.732051, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.operation);
        const std::string shot = shots + "/" + std::filesystem::path(c.file).stem().string() + "_" + c.operation + ".png";
        ASSERT_EQ(Gxhost("tool " + c.file + " 'Modify|2D Boolean Operations|" + c.operation + "' " + c.clicks +
                             " --snapshot " + shot + " --dump",
                         output),
                  0)
            << output;
        EXPECT_EQ(output.find("message box"), std::string::npos) << output;
        EXPECT_NE(output.find("model space: 1 graphic\n"), std::string::npos) << output;
        EXPECT_NE(output.find(c.shape), std::string::npos) << output;
        EXPECT_GT(Drawn(shot), 200);
    }
}

// A Subtract of an inner square, or a circle, from an outer square leaves a region of two rings: each
// closes on itself and nothing joins them, in `render`'s picture (the picture of the two figures apart
// is the same) and in the IGES and OBJ copies, which read back as the two rings (the DGN copy's
// rings are GDAL's to read: the DGN export's tests).
TEST_F(AddInHome, ARegionWithAHoleIsDrawnAndWrittenRingByRing) {
    std::string output;
    ASSERT_EQ(Gxhost("register RegionBoolean", output), 0) << output;
    const std::string script = work_.File("figures.py");
    gxhost_test::WriteFile(script, "import gxcom, sys\n"
                                   "app = gxcom.CreateObject('ZEMOGX.Application')\n"
                                   "for second, path in ((0, sys.argv[1]), (1, sys.argv[2])):\n"
                                   "    d = app.Drawings.Add()\n"
                                   "    d.Graphics.AddLineRectangle(0, 0, 0, 10, 10, 0)\n"
                                   "    if second: d.Graphics.AddCircleCenterAndPoint(5, 5, 0, 7, 5, 0)\n"
                                   "    else: d.Graphics.AddLineRectangle(3, 3, 0, 6, 6, 0)\n"
                                   "    d.SaveAs(path)\n");
    const std::string squares = work_.File("squares.gxd"), circle = work_.File("circle.gxd");
    ASSERT_EQ(Gxhost("script " + script + " " + squares + " " + circle, output), 0) << output;
    struct Case {
        std::string figures, second;
        size_t holePoints; // the points of the hole's ring, its first again included
    } cases[] = {{squares, "3,3", 5}, {circle, "7,5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figures);
        const std::string region = work_.File("region.gxd");
        ASSERT_EQ(Gxhost("tool " + c.figures + " 'Modify|2D Boolean Operations|Subtract' --point 0,0 --point " +
                             c.second + " --save " + region,
                         output),
                  0)
            << output;
        // The picture of the region is the picture of the figures it was made of: the same pixels for
        // the squares, about as much ink for the circle (drawn in chords in the region), where a join
        // would draw a stroke across the space between hole and square.
        ASSERT_EQ(Gxhost("render --size 120x120 " + region + " " + work_.File("region.png"), output), 0) << output;
        ASSERT_EQ(Gxhost("render --size 120x120 " + c.figures + " " + work_.File("figures.png"), output), 0);
        if (c.holePoints > 0) {
            EXPECT_EQ(gxhost_test::ReadFile(work_.File("region.png")), gxhost_test::ReadFile(work_.File("figures.png")));
        } else {
            // The square fills the picture (11.9 pixels a unit); no ink stands more than 3 pixels off
            // both the square's border and the circle of radius 2 about the middle.
            gxhost_test::Image drawn;
            ASSERT_TRUE(gxhost_test::ReadPng(work_.File("region.png"), drawn));
            int stray = 0;
            for (uint32_t y = 0; y < drawn.height; ++y)
                for (uint32_t x = 0; x < drawn.width; ++x) {
                    const double border = std::min({double(x), 119.0 - x, double(y), 119.0 - y});
                    const double circle = std::fabs(std::hypot(x - 59.5, y - 59.5) - 2 * 11.9);
                    stray += drawn.At(x, y) != 0xFFFFFF && border > 3 && circle > 3;
                }
            EXPECT_EQ(stray, 0);
        }
        for (const char* copy : {"region.igs", "region.obj"}) {
            SCOPED_TRACE(copy);
            ASSERT_EQ(Gxhost("convert " + region + " " + work_.File(copy), output), 0) << output;
            ASSERT_EQ(Gxhost("info --dump " + work_.File(copy), output), 0) << output;
            // Two polylines; the hole's holds no point of the outer square.
            std::vector<std::string> lines;
            for (size_t at = output.find(" vertices "); at != std::string::npos; at = output.find(" vertices ", at + 1))
                lines.push_back(output.substr(at, output.find('\n', at) - at));
            ASSERT_EQ(lines.size(), 2u) << output;
            size_t hole = lines[0].find("(0 0 0") != std::string::npos ? 1 : 0;
            for (const char* corner : {"(0 0 0", "(10 0 0", "(10 10 0", "(0 10 0"})
                EXPECT_EQ(lines[hole].find(corner), std::string::npos) << lines[hole];
            if (c.holePoints > 0) {
                size_t points = 0;
                for (size_t at = lines[hole].find('('); at != std::string::npos; at = lines[hole].find('(', at + 1))
                    ++points;
                EXPECT_EQ(points, c.holePoints) << lines[hole];
            }
        }
    }
}

// What the region boolean discards (a pick that is no closed figure, two figures that do not meet, the
// same figure twice; the run ends, or waits on when the inputs run out) leaves the drawing as it was:
// the run fails and OUT is not written. A name OUT cannot be written with is told before the tool runs.
TEST_F(AddInHome, RunsThatChangeNothingFailAndSaveNothing) {
    std::string output;
    ASSERT_EQ(Gxhost("register RegionBoolean", output), 0) << output;
    const std::string script = work_.File("apart.py"), plan = work_.File("apart.gxd");
    gxhost_test::WriteFile(
        script, gxhost_test::DrawingScript("d.Graphics.AddLineRectangle(0, 0, 0, 10, 10, 0)\n"
                                           "d.Graphics.AddLineRectangle(20, 20, 0, 30, 30, 0)\n"
                                           "d.Graphics.AddLineSingle(50, 0, 0, 60, 0, 0)\n"
                                           "d.Graphics.AddLineRectangle(5, 5, 0, 15, 15, 0)\n"
                                           "d.Graphics.AddLineRectangle(100, 0, 0, 110, 10, 0)\n"
                                           "d.Graphics.AddLineRectangle(110, 0, 0, 120, 10, 0)\n"
                                           "d.Graphics.AddLineRectangle(200, 0, 0, 230, 30, 0)\n"
                                           "d.Graphics.AddLineRectangle(205, 5, 0, 215, 15, 0)\n"
                                           "d.Graphics.AddLineRectangle(300, 0, 0, 310, 10, 0)\n"
                                           "d.Graphics.AddLineRectangle(310, 10, 0, 320, 20, 0)\n"
                                           "d.Graphics.AddLineRectangle(400, 0, 0, 410, 10, 0)\n"
                                           "d.Graphics.AddCircleCenterAndPoint(411, 5, 0, 412, 5, 0)\n"));
    ASSERT_EQ(Gxhost("script " + script + " " + plan, output), 0) << output;
    const std::string out = work_.File("out.gxd");
    struct Case {
        const char* operation;
        const char* clicks;
        const char* told; // the tool's message; null: none
        int exit;
    } cases[] = {
        {"Add", "--point 0,0 --point 20,20", "don't intersect. The operation is discarded.", 1},
        {"Subtract", "--point 0,0 --point 30,30", "don't intersect. The operation is discarded.", 1},
        {"Intersect", "--point 20,20 --point 0,0", "don't intersect. The operation is discarded.", 1},
        {"Add", "--point 50,0 --point 0,0", "is not closed", 1},
        {"Add", "--point 0,0 --point 0,0", "This object is already selected.", 1},
        {"Add", "--point 0,0", nullptr, 1},
        // Squares along one edge have no common area; a square inside the other leaves nothing of
        // itself; squares touching at a corner share nothing.
        {"Intersect", "--point 100,0 --point 120,10", "would hold no area. The operation is discarded.", 1},
        {"Subtract", "--point 205,5 --point 200,0", "would hold no area. The operation is discarded.", 1},
        {"Add", "--point 300,0 --point 320,20", "don't intersect. The operation is discarded.", 1},
        {"Intersect", "--point 300,0 --point 320,20", "don't intersect. The operation is discarded.", 1},
        {"Add", "--point 400,0 --point 412,5", "don't intersect. The operation is discarded.", 1},
        // The neighbour that does its work: the figures that meet.
        {"Add", "--point 0,0 --point 15,15", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.clicks);
        std::filesystem::remove(out);
        EXPECT_EQ(Gxhost("tool " + plan + " 'Modify|2D Boolean Operations|" + c.operation + "' " + c.clicks +
                             " --save " + out,
                         output),
                  c.exit)
            << output;
        if (c.told) {
            EXPECT_NE(output.find(c.told), std::string::npos) << output;
        }
        EXPECT_EQ(std::filesystem::exists(out), c.exit == 0) << output;
        EXPECT_EQ(output.find("saved: ") != std::string::npos, c.exit == 0) << output;
        if (c.exit != 0) {
            EXPECT_NE(output.find("gxhost: the tool Modify|2D Boolean Operations|" + std::string(c.operation) +
                                  " left the drawing as it was: nothing is saved to " + out + "\n"),
                      std::string::npos)
                << output;
        }
    }
    // Output names are checked before the tool starts: no translator, no folder.
    const struct {
        std::string save, told;
        int exit;
    } names[] = {
        {work_.File("x.xyz"), "gxhost: no translator claims '" + work_.File("x.xyz") + "' (extension XYZ)", 2},
        {work_.File("none/x.gxd"), "gxhost: cannot write " + work_.File("none/x.gxd") + ": its folder " +
                                       work_.File("none") + " does not exist\n", 1},
    };
    for (const auto& n : names) {
        EXPECT_EQ(Gxhost("tool " + plan + " 'Modify|2D Boolean Operations|Add' --point 0,0 --point 15,15 --save " +
                             n.save,
                         output),
                  n.exit)
            << output;
        EXPECT_NE(output.find(n.told), std::string::npos) << output;
        EXPECT_EQ(output.find("tool 3"), std::string::npos) << "the tool ran: " << output;
    }
}

// Every tool `tools` lists (the tool libraries' and the registered add-ins'), and the host's own: ended
// at once, it leaves the drawing as it was, which fails and saves nothing; the tools that draw save
// what a run of theirs made. Two equal clicks of the line tool make no line.
TEST_F(AddInHome, EveryToolEndedAtOnceSavesNothingAndARunThatDrawsSaves) {
    std::string output;
    ASSERT_EQ(Gxhost("register FramePlacer RegionBoolean", output), 0) << output;
    ASSERT_EQ(Gxhost("tools", output), 0) << output;
    // "  ID NAME" of a library's tool, "  ID PATH" of an add-in's command (its name after '#').
    std::vector<std::string> tools = {"Draw|Line", "Draw|Circle|CenterAndPoint"};
    const std::regex listed(R"(\n  \d+ ([^\n]+))");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), listed); it != std::sregex_iterator();
         ++it) {
        const std::string name = (*it)[1];
        tools.push_back(name.find('#') == std::string::npos ? name : name.substr(name.find('#') + 1));
    }
    ASSERT_GT(tools.size(), 15u) << output;
    const std::string plan = std::string(GX_SOURCE_DIR) + "/modules/region_boolean/tests/data/squares.obj";
    const std::string out = work_.File("out.gxd");
    for (const std::string& tool : tools) {
        SCOPED_TRACE(tool);
        std::filesystem::remove(out);
        EXPECT_EQ(Gxhost("tool " + plan + " '" + tool + "' --key Escape --save " + out, output), 1) << output;
        EXPECT_FALSE(std::filesystem::exists(out)) << output;
        EXPECT_EQ(output.find("saved: "), std::string::npos) << output;
        EXPECT_TRUE(output.find(" left the drawing as it was: nothing is saved to " + out) !=
                        std::string::npos ||
                    output.find(" cannot start") != std::string::npos)
            << output;
    }
    const struct {
        const char* run;
        const char* made; // in the saved drawing's summary
    } runs[] = {
        {"'Draw|Line' --point 0,0 --point 10,5 --key Escape", "model space: 1 graphic\n"},
        {"'Draw|Line' --point 0,0 --point 0,0 --point 10,5 --point 10,5 --key Escape",
         "model space: 1 graphic\n"},
        {"'Draw|Circle|CenterAndPoint' --point 1,1 --point 4,5 --key Escape", "model space: 1 graphic\n"},
        {"CMD_STGEOMTOLERANCE --move 5,5 --point 5,5", "model space: 1 graphic\n"},
        {"" GX_SOURCE_DIR "/modules/region_boolean/tests/data/squares.obj 'Modify|2D Boolean Operations|Add' "
         "--point 0,0 --point 3,3",
         "model space: 1 graphic\n"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.run);
        std::filesystem::remove(out);
        ASSERT_EQ(Gxhost(std::string("tool ") + r.run + " --save " + out, output), 0) << output;
        EXPECT_NE(output.find("saved: " + out), std::string::npos) << output;
        ASSERT_EQ(Gxhost("info " + out, output), 0) << output;
        EXPECT_NE(output.find(r.made), std::string::npos) << output;
    }
    // Equal clicks alone draw nothing.
    EXPECT_EQ(Gxhost("tool 'Draw|Line' --point 2,2 --point 2,2 --key Escape --save " + out, output), 1)
        << output;
    EXPECT_NE(output.find("left the drawing as it was"), std::string::npos) << output;
}

// The tool's view zooms to what is drawn: a unit square beside a hidden square far off and a line on a
// layer that is off fills the view.
TEST_F(AddInHome, TheToolsViewIsFittedToWhatIsDrawn) {
    std::string output;
    ASSERT_EQ(Gxhost("register FramePlacer", output), 0) << output;
    const std::string script = work_.File("hidden.py"), drawing = work_.File("hidden.gxd");
    gxhost_test::WriteFile(script, gxhost_test::DrawingScript(gxhost_test::kShownBesideHidden));
    ASSERT_EQ(Gxhost("script " + script + " " + drawing, output), 0) << output;
    const std::string shot = OutputFolder() + "/hidden_fitted.png";
    Gxhost("tool " + drawing + " CMD_STGEOMTOLERANCE --snapshot " + shot + " --key Escape", output);
    ASSERT_NE(output.find("snapshot: " + shot), std::string::npos) << output;
    gxhost_test::Image image;
    ASSERT_TRUE(gxhost_test::ReadPng(shot, image));
    ASSERT_GE(image.height, 600u);
    // The rows of the view that show the square's ink.
    int top = 600, bottom = -1;
    for (uint32_t y = 0; y < 600; ++y)
        if (image.Count(0, y, 800, y + 1, 0xFFFFFF) < 800)
            top = std::min(top, int(y)), bottom = std::max(bottom, int(y));
    EXPECT_GT(bottom - top, 300) << top << " - " << bottom;
}

// The tolerance in the view: its outline follows the pointer while it is dragged, the placed frame
// shows where it was placed (a new drawing shows its page), and the drawing's extents hold the frame.
TEST_F(AddInHome, TheToleranceShowsWhileDraggedAndWherePlaced) {
    std::string output;
    ASSERT_EQ(Gxhost("register FramePlacer", output), 0) << output;
    const std::string shots = OutputFolder(), saved = work_.File("tol.gxd");
    const std::string before = shots + "/tolerance_before.png", dragged = shots + "/tolerance_dragged.png",
                      placed = shots + "/tolerance_at_5_5.png";
    ASSERT_EQ(Gxhost("tool CMD_STGEOMTOLERANCE --snapshot " + before + " --move 4,3 --move 5,5 --snapshot " + dragged +
                         " --point 5,5 --snapshot " + placed + " --save " + saved,
                     output),
              0)
        << output;
    EXPECT_EQ(Drawn(before), 0);
    const int outline = Drawn(dragged), frame = Drawn(placed);
    EXPECT_GT(outline, 100);
    EXPECT_GT(frame, outline); // the frame with its texts
    // The outline is where the frame goes: the box of the pixels the drag drew is the placed frame's.
    const Box shown = Changed(before, dragged), landed = Changed(before, placed);
    EXPECT_NEAR(shown.x0, landed.x0, 2);
    EXPECT_NEAR(shown.y0, landed.y0, 2);
    EXPECT_NEAR(shown.x1, landed.x1, 2);
    EXPECT_NEAR(shown.y1, landed.y1, 2);
    EXPECT_GT(landed.x1 - landed.x0, 50);
    for (const std::string& args : {"info " + saved, "info --dump " + saved}) {
        ASSERT_EQ(Gxhost(args, output), 0) << output;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(output, m, std::regex(R"(extents: \(([-\d.]+), ([-\d.]+), 0\) - \(([-\d.]+), ([-\d.]+), 0\))")))
            << output;
        // About three units wide and one high (the frame of "POS", "0.1" and "A" at height 0.5), with
        // its corner at the click.
        EXPECT_NEAR(std::stod(m[1]), 5, 0.05) << output;
        EXPECT_NEAR(std::stod(m[2]), 5, 0.05) << output;
        EXPECT_GT(std::stod(m[3]) - std::stod(m[1]), 2.5) << output;
        EXPECT_NEAR(std::stod(m[4]) - std::stod(m[2]), 1.0, 0.01) << output;
    }
}

} // namespace addintool_test
