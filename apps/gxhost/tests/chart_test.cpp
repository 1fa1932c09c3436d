// gxhost chart as a user runs it: the wizard's pages played from the command line, the chart file it
// saves read by Python's csv module, the rendered chart and the page snapshots read by pngcheck, a
// file Python wrote opened, a malformed file refused with its line, and the command line's mistakes.
#include "commandtest.h"
#include "gxhostrun.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>

namespace chart_test {

namespace fs = std::filesystem;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

// The gxhost program in a home of the test's own; answers its exit code with what it printed.
int Chart(const TempDir& home, const std::string& args, std::string& output) {
    return translatortest::RunCommand(gxhost_test::GxhostCommand(home.Path(), "chart " + args), output);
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
    // Python's csv module reads the chart in pre-order, each node with the number the user gave it and
    // its parent's, the captions as they were.
    if (translatortest::HavePythonModule("csv")) {
        const std::string script = home.File("check.py");
        WriteFile(script, "import csv, sys\n"
                          "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                          "assert rows[0][:3] == ['0', '0', 'Board of directors'], rows[0]\n"
                          "numbers = [int(r[0]) for r in rows[1:]]\n"
                          "assert numbers == [1, 2, 5, 6, 3, 7, 8, 9, 4, 10, 11, 12], numbers\n"
                          "captions = [r[2] for r in rows[1:]]\n"
                          "assert captions == ['Chair', 'Sales, East', 'North', 'South', 'Engineering',\n"
                          "    'Quality \"QA\"', 'Tools', 'Platform', 'Finance', 'Accounts', 'Payroll',\n"
                          "    'Legal'], captions\n"
                          "parents = [int(r[1]) for r in rows[1:]]\n"
                          "assert parents == [0, 1, 2, 2, 1, 3, 3, 3, 1, 4, 4, 1], parents\n");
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
    ASSERT_EQ(
        translatortest::RunCommand(gxhost_test::GxhostCommand(home.Path(), "info --dump chart.dgn"), output),
        0)
        << output;
    EXPECT_NE(output.find(" background 0xffffff\n"), std::string::npos) << output;
}

// A chart saved to DGN and read back keeps its boxes as they were drawn: each grey shadow a filled
// polygon (the facets of a surface are the only shapes that come back as facets), the dotted and
// dashed boxes in line codes GDAL reads and in the dotted style again.
TEST(ChartRuns, AChartSavedToDgnKeepsItsShadowsAndLineStyles) {
    TempDir home;
    std::string output;
    ASSERT_EQ(Chart(home, "--csv " + kBoard + " --title Board --vertical --standard --save chart.gxd", output), 0)
        << output;
    const std::string gxhost = gxhost_test::GxhostCommand(home.Path(), "");
    ASSERT_EQ(translatortest::RunCommand(gxhost + "convert chart.gxd chart.dgn", output), 0) << output;
    auto count = [](const std::string& text, const std::string& pattern) {
        const std::regex re(pattern);
        return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
    };
    std::string chart, copy;
    ASSERT_EQ(translatortest::RunCommand(gxhost + "info --dump chart.gxd", chart), 0) << chart;
    ASSERT_EQ(translatortest::RunCommand(gxhost + "info --dump chart.dgn", copy), 0) << copy;
    const std::string shadow = R"( kind 11 [^\n]* pen 8421504 [^\n]*brush 1 8421504 )";
    EXPECT_EQ(count(chart, shadow), 11);
    EXPECT_EQ(count(copy, shadow), 11) << copy;
    EXPECT_EQ(count(copy, " kind 18 "), 0) << copy;
    // The Legal box: drawn in "Dotted", the style the drawing's table gives that name.
    auto dotted = [&](const std::string& dump) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(dump, m, std::regex(R"(\n  (\d+) "Dotted" )"))) << dump;
        return count(dump, " kind 11 [^\n]* pen 0 " + m[1].str() + " ");
    };
    EXPECT_EQ(dotted(chart), 1);
    EXPECT_EQ(dotted(copy), 1) << copy;
    if (translatortest::HaveTool("ogrinfo")) {
        ASSERT_EQ(translatortest::RunCommand("ogrinfo -ro -al -q " + home.File("chart.dgn"), output), 0) << output;
        EXPECT_EQ(count(output, R"(Style \(Integer\) = 1\n)"), 1) << output; // dotted: Legal
        EXPECT_EQ(count(output, R"(Style \(Integer\) = 2\n)"), 1) << output; // dashed: Finance
    }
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

// Files that cannot be read or written, and content that cannot be read as records, are told with the
// file, the line and what, and fail.
TEST(ChartRuns, BadFilesAreToldAndFail) {
    TempDir home;
    WriteFile(home.File("good.csv"), "0,0,T\n1,0,A\n");
    WriteFile(home.File("short.csv"), "0,0,T\n1,0\n");
    struct Case {
        const char* args;
        const char* told;
        bool pages; // the wizard ran
    };
    const Case cases[] = {
        {"--csv missing.csv", "gxhost: chart: cannot read missing.csv: No such file or directory", false},
        {"--csv good.csv --save-csv nowhere/out.csv", "gxhost: chart: cannot write nowhere/out.csv: its folder nowhere does not exist",
         false},
        {"--csv short.csv", "message: The chart file short.csv cannot be read: line 2: 2 fields", true},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(Chart(home, std::string(c.args) + " --render out.png", output), 1) << c.args;
        EXPECT_NE(output.find(c.told), std::string::npos) << c.args << ": " << output;
        EXPECT_EQ(output.find("page 154") != std::string::npos, c.pages) << c.args << ": " << output;
        EXPECT_EQ(output.find("page 102"), std::string::npos) << c.args << ": " << output;
        EXPECT_FALSE(fs::exists(home.File("out.png"))) << c.args;
    }
}

// A file a user's spreadsheet wrote loads as a chart: a header line, a parent that comes later or is
// missing, a number held twice, a second title record and a cycle are each told with the file, the line
// and what was done, in one message, and the chart is drawn and saved with the user's numbers.
TEST(ChartRuns, WhatALoadDidIsToldAndTheChartLoads) {
    TempDir home;
    WriteFile(home.File("sheet.csv"), "Number,Parent,Caption\n"
                                      "0,0,Board\n"
                                      "4,0,Finance\n"
                                      "5,9,North\n"
                                      "9,0,Sales\n"
                                      "4,0,Audit\n"
                                      "6,7,Loop A\n"
                                      "7,6,Loop B\n"
                                      "8,99,Lost\n");
    std::string output;
    ASSERT_EQ(Chart(home, "--csv sheet.csv --save-csv saved.csv --render sheet.png", output), 0) << output;
    for (const char* told : {
             "message: The chart file sheet.csv was read with these changes:\n",
             "sheet.csv, line 1: field 1: \"Number\" is no number: read as 0\n",
             "sheet.csv, line 2: a second title record (the first is on line 1): it replaces that title\n",
             "sheet.csv, line 4: node 5 names parent 9, which comes later (line 5): placed at the top level\n",
             "sheet.csv, line 6: node 4 again (first on line 3): both are kept",
             "sheet.csv, line 7: the parents of node 6 lead back to it: its link to parent 7 (line 8) is cut, and it "
             "is placed at the top level\n",
             "sheet.csv, line 9: node 8 names parent 99, which the file does not hold: placed at the top level\n"})
        EXPECT_NE(output.find(told), std::string::npos) << told << " in\n" << output;
    EXPECT_NE(output.find("page 102"), std::string::npos) << output;
    EXPECT_NE(output.find("HierarchyChartWizard: 1\n"), std::string::npos) << output;
    // Saved in pre-order with the user's numbers; the second node 4 takes the next number.
    const std::string saved = gxhost_test::ReadFile(home.File("saved.csv"));
    std::string rows;
    for (size_t at = 0; at < saved.size();) {
        const size_t end = saved.find("\r\n", at);
        const std::string line = saved.substr(at, end - at);
        const size_t third = line.find(',', line.find(',', line.find(',') + 1) + 1);
        rows += line.substr(0, third) + ";";
        at = end + 2;
    }
    EXPECT_EQ(rows, "0,0,Board;4,0,Finance;5,0,North;9,0,Sales;10,0,Audit;6,0,Loop A;7,6,Loop B;8,0,Lost;");
}

// The chart's file is saved in the encoding it was read in: UTF-8 stays UTF-8, without a mark when it
// had none and with it when it had one.
TEST(ChartRuns, AUtf8FileIsSavedInUtf8) {
    TempDir home;
    WriteFile(home.File("plain.csv"), "0,0,Team\n4,0,Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m\n5,4,North\n");
    WriteFile(home.File("marked.csv"), "\xEF\xBB\xBF" "0,0,Team\n4,0,Zo\xC3\xAB\n");
    std::string output;
    ASSERT_EQ(Chart(home, "--csv plain.csv --save-csv plain2.csv --no-draw", output), 0) << output;
    std::string saved = gxhost_test::ReadFile(home.File("plain2.csv"));
    EXPECT_TRUE(saved.starts_with("0,0,Team,")) << saved;
    EXPECT_NE(saved.find("\r\n4,0,Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\n5,4,North,"), std::string::npos) << saved;
    ASSERT_EQ(Chart(home, "--csv marked.csv --save-csv marked2.csv --no-draw", output), 0) << output;
    saved = gxhost_test::ReadFile(home.File("marked2.csv"));
    EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBF" "0,0,Team,")) << saved;
    EXPECT_NE(saved.find("\r\n4,0,Zo\xC3\xAB,"), std::string::npos) << saved;
}

// A chart file in UTF-8 (as spreadsheets and editors write it) and a title from the command line are
// text in the host's ANSI page, and the chart goes back into the file's UTF-8; a title the page cannot
// hold is refused.
TEST(ChartRuns, Utf8TextArrivesInTheAnsiPage) {
    TempDir home;
    WriteFile(home.File("names.csv"), "0,0,Team\n1,0,Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,\"Lead,\nfirst line\"\n");
    std::string output;
    ASSERT_EQ(Chart(home, "--csv names.csv --title 'Gr\xC3\xBC\xC3\x9F" "e' --save-csv out.csv --no-draw", output), 0)
        << output;
    const std::string saved = gxhost_test::ReadFile(home.File("out.csv"));
    // Saved in the file's UTF-8, the typed title too.
    EXPECT_EQ(saved.substr(0, saved.find(',', 4)), "0,0,Gr\xC3\xBC\xC3\x9F" "e") << saved;
    EXPECT_NE(saved.find("1,0,Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,\"Lead,\nfirst line\","), std::string::npos) << saved;
    EXPECT_EQ(Chart(home, "--title '\xE2\x82\xAC\xE2\x88\x9E'", output), 2);
    EXPECT_NE(output.find("--title: U+221E has no place in the ANSI code page (Windows-1252)"), std::string::npos)
        << output;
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
        {"--vertical --horizontal", "--vertical and --horizontal are one choice: give one of them"},
        {"--tree --standard", "--standard and --tree are one choice: give one of them"},
        {"--thickness thin --thickness thick", "--thickness is given twice"},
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
