// gxhost chart as a user runs it: the wizard's pages played from the command line, the chart file it
// saves read by Python's csv module, the rendered chart and the page snapshots read by pngcheck, a
// file Python wrote opened, a malformed file refused with its line, and the command line's mistakes.
#include "commandtest.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace chart_test {

namespace fs = std::filesystem;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

// The gxhost program in a home of the test's own; answers its exit code with what it printed.
int Chart(const TempDir& home, const std::string& args, std::string& output) {
    return translatortest::RunCommand("cd " + home.Path() + " && GX_HOME=" + home.Path() + " " GX_BIN_DIR
                                      "/gxhost --modules " GX_MODULE_DIR " chart " + args,
                                      output);
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

const std::string kBoard = GX_SOURCE_DIR "/modules/hierarchy_chart/tests/data/board.csv";

TEST(ChartRuns, TheUsersExample) {
    TempDir home;
    std::string output;
    ASSERT_EQ(Chart(home,
                    "--csv " + kBoard +
                        " --title 'Board of directors' --vertical --standard --thickness medium"
                        " --save-csv board2.csv --snapshots pages --render board.png",
                    output),
              0)
        << output;
    EXPECT_EQ(output, "page 154: Chart Wizard - Select the Source\n"
                      "page 102: Chart Wizard - Editing\n"
                      "page 153: Chart Wizard - Direction and Connections\n"
                      "page 152: Chart Wizard - Saving and Drawing Options\n"
                      "save: board2.csv\n"
                      "HierarchyChartWizard: 1\n"
                      "board.png (1600 x 1200)\n");
    for (const char* page : {"154", "102", "153", "152"})
        EXPECT_TRUE(fs::exists(home.File("pages/" + std::string(page) + ".png"))) << page;
    if (translatortest::HaveTool("pngcheck")) {
        for (const std::string& png : {std::string("board.png"), std::string("pages/154.png"),
                                       std::string("pages/102.png"), std::string("pages/153.png"),
                                       std::string("pages/152.png")})
            EXPECT_EQ(translatortest::RunCommand("pngcheck " + home.File(png), output), 0) << output;
    }
    // Python's csv module reads the chart renumbered in pre-order, each node with its parent's new
    // number, the captions as they were.
    if (translatortest::HavePythonModule("csv")) {
        const std::string script = home.File("check.py");
        WriteFile(script, "import csv, sys\n"
                          "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                          "assert rows[0][:3] == ['0', '0', 'Board of directors'], rows[0]\n"
                          "numbers = [int(r[0]) for r in rows[1:]]\n"
                          "assert numbers == list(range(1, 13)), numbers\n"
                          "captions = [r[2] for r in rows[1:]]\n"
                          "assert captions == ['Chair', 'Sales, East', 'North', 'South', 'Engineering',\n"
                          "    'Quality \"QA\"', 'Tools', 'Platform', 'Finance', 'Accounts', 'Payroll',\n"
                          "    'Legal'], captions\n"
                          "parents = [int(r[1]) for r in rows[1:]]\n"
                          "assert parents == [0, 1, 2, 2, 1, 5, 5, 5, 1, 9, 9, 1], parents\n");
        EXPECT_EQ(translatortest::RunCommand("/usr/bin/python3 " + script + " " + home.File("board2.csv"), output), 0)
            << output;
    }
}

// A chart saved to DGN: the design's colour table has the drawing's white ground, which `info` gives
// the drawing read back, so that its white boxes and black lines are drawn as in the chart (a ground a
// step off white hid white elements).
TEST(ChartRuns, AChartSavedToDgnKeepsItsGround) {
    TempDir home;
    std::string output;
    ASSERT_EQ(Chart(home, "--csv " + kBoard + " --title Board --vertical --standard --save chart.dgn", output), 0)
        << output;
    ASSERT_EQ(translatortest::RunCommand("cd " + home.Path() + " && GX_HOME=" + home.Path() + " " GX_BIN_DIR
                                         "/gxhost --modules " GX_MODULE_DIR " info --dump chart.dgn",
                                         output),
              0)
        << output;
    EXPECT_NE(output.find(" background 0xffffff\n"), std::string::npos) << output;
}

TEST(ChartRuns, AFileThatPythonWrote) {
    REQUIRE_PYTHON_MODULE("csv");
    TempDir home;
    std::string output;
    const std::string writer = home.File("write.py");
    WriteFile(writer, "import csv, sys\n"
                      "w = csv.writer(open(sys.argv[1], 'w', newline=''))\n"
                      "w.writerow([0, 0, 'Written by Python'])\n"
                      "w.writerow([1, 0, 'Top, with a comma'])\n"
                      "w.writerow([2, 1, 'Said \"hello\"', 'second line'])\n"
                      "w.writerow([3, 0, 'Plain'])\n");
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 " + writer + " " + home.File("in.csv"), output), 0)
        << output;
    ASSERT_EQ(Chart(home, "--csv in.csv --save-csv out.csv --no-draw", output), 0) << output;
    EXPECT_NE(output.find("HierarchyChartWizard: 0\n"), std::string::npos) << output;
    ASSERT_EQ(Chart(home, "--csv in.csv --title '  Typed title' --save-csv typed.csv --no-draw", output), 0) << output;
    const std::string reader = home.File("read.py");
    WriteFile(reader, "import csv, sys\n"
                      "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                      "assert rows[0][:3] == ['0', '0', sys.argv[2]], rows[0]\n"
                      "assert [r[:3] for r in rows[1:]] == [['1', '0', 'Top, with a comma'],\n"
                      "    ['2', '1', 'Said \"hello\"'], ['3', '0', 'Plain']], rows\n"
                      "assert rows[2][3] == 'second line', rows[2]\n");
    EXPECT_EQ(translatortest::RunCommand("/usr/bin/python3 " + reader + " " + home.File("out.csv") + " " +
                                             Quoted("Written by Python"),
                                         output),
              0)
        << output;
    EXPECT_EQ(translatortest::RunCommand("/usr/bin/python3 " + reader + " " + home.File("typed.csv") + " " +
                                             Quoted("  Typed title"),
                                         output),
              0)
        << output;
}

TEST(ChartRuns, AMalformedFileIsRefusedWithItsLine) {
    TempDir home;
    WriteFile(home.File("bad.csv"), "0,0,Title\n1,0,Fine\n2,1,\"never closed\n");
    std::string output;
    EXPECT_EQ(Chart(home, "--csv bad.csv --render bad.png", output), 1);
    EXPECT_NE(output.find("message: The chart file bad.csv cannot be read: line 3"), std::string::npos) << output;
    EXPECT_NE(output.find("page 154 stayed open after a message: cancelled"), std::string::npos) << output;
    EXPECT_NE(output.find("HierarchyChartWizard: 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("page 102"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(home.File("bad.png")));
}

TEST(ChartRuns, WrongCommandLinesAreRefusedBeforeAnyPage) {
    TempDir home;
    const struct {
        const char* args;
        const char* why;
    } cases[] = {
        {"--colour red", "unknown option '--colour'"},
        {"--size 10x10", "--size belongs to --render"},
        {"--csv", "--csv needs a value"},
        {"--save-csv", "--save-csv needs a value"},
        {"--thickness heavy", "--thickness is thin, medium or thick"},
        {"--no-draw", "--no-draw needs --save-csv"},
        {"--render chart.txt", "OUT must end in .png, .bmp, .jpg, .jpeg or .gif"},
        {"a.gxd b.gxd", "at most one IN"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(Chart(home, c.args, output), 2) << c.args;
        EXPECT_NE(output.find(c.why), std::string::npos) << c.args << ": " << output;
        EXPECT_EQ(output.find("page "), std::string::npos) << c.args;
    }
    std::string output;
    EXPECT_EQ(Chart(home, "--size 10x10", output), 2);
    EXPECT_NE(output.find("usage: gxhost chart"), std::string::npos) << output;
}

} // namespace chart_test
