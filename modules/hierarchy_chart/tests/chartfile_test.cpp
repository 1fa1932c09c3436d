// Chart files: the mapping of nodes onto records and back, loads that take all or nothing, saves that
// replace a file only when complete, the text defaults, and Python's csv module as a peer.
#include "chartdraw.h"
#include "chartfile.h"

#include <commandtest.h>
#include "chartfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace hierarchy_chart;
using namespace charttest;

namespace {

ChartFileResult LoadText(const std::string& text, ChartNode& root) {
    const std::string path = TempPath("load.csv");
    WriteBytes(path, text);
    return LoadChart(path.c_str(), root);
}

// "number:caption" in pre-order below the root, with ">" for each level below the top.
std::string Outline(const ChartNode& root) {
    std::string out;
    for (const ChartNode* n = root.FirstChild(); n; n = n->NextInPreorder(&root)) {
        for (const ChartNode* p = n->Parent(); p != &root; p = p->Parent())
            out += ">";
        out += std::to_string(n->Entry().number) + ":" + n->Entry().text1.value_or("?") + " ";
    }
    return out;
}

// A record of `count` fields: 5, 0, Five, then ones.
std::string Fields(int count) {
    const char* first[] = {"5", "0", "Five"};
    std::string line;
    for (int i = 0; i < count; ++i)
        line += std::string(i ? "," : "") + (i < 3 ? first[i] : "1");
    return line;
}

} // namespace

TEST(ChartFile, EveryFieldCountLoadsOrLeavesTheChartAlone) {
    for (int count = 1; count <= 18; ++count) {
        ChartNode root;
        root.AddChild(ChartEntry{})->Entry().text1 = "kept";
        const ChartFileResult r = LoadText("0,0,Title\r\n" + Fields(count) + "\r\n", root);
        const bool taken = count == 3 || count == 4 || count == 5 || count == 11 || count == 14 || count >= 17;
        EXPECT_EQ(r.ok, taken) << count;
        if (taken) {
            EXPECT_EQ(Outline(root), "5:Five ") << count;
            EXPECT_EQ(root.Entry().text1, "Title");
            const ChartEntry& e = root.FirstChild()->Entry();
            EXPECT_EQ(e.text2.has_value(), count > 3) << count;
            EXPECT_EQ(e.text3.has_value(), count > 4) << count;
        } else {
            // The chart as it was, and where and why.
            EXPECT_EQ(Outline(root), "0:kept ") << count;
            EXPECT_FALSE(root.Entry().text1.has_value());
            EXPECT_EQ(r.line, 2) << count;
            EXPECT_EQ(r.reason, std::to_string(count) + (count == 1 ? " field" : " fields"));
        }
    }
}

TEST(ChartFile, AFormatErrorNamesItsLineAndLoadsNothing) {
    ChartNode root;
    const ChartFileResult r = LoadText("0,0,T\n// note\n\n1,0,A\n2,0,\"B\n3,0,C\n", root);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 5 << 24 | 4); // the blank line after the comment is a record of its own
    EXPECT_EQ(r.line, 5);
    EXPECT_EQ(r.reason, "unclosed quote");
    EXPECT_EQ(root.FirstChild(), nullptr);
    EXPECT_FALSE(root.Entry().text1.has_value());

    const ChartFileResult missing = LoadChart(TempPath("none/missing.csv").c_str(), root);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.code, 9 << 24);
    EXPECT_EQ(missing.reason, std::strerror(ENOENT));
}

TEST(ChartFile, ParentsAreFoundByNumberFirstInPreorder) {
    struct Case {
        const char* text;
        const char* outline;
    };
    const Case cases[] = {
        {"0,0,Board\n", ""},
        {"1,0,A\n2,1,B\n3,2,C\n4,1,D\n", "1:A >2:B >>3:C >4:D "},
        {"5,9,X\n", "5:X "},                      // unknown parent: top level
        {"1,2,A\n2,0,B\n", "1:A 2:B "},            // a parent that comes later: top level
        {"1,0,A\n1,0,B\n2,1,C\n", "1:A >2:C 1:B "}, // duplicates: the first in pre-order
        // A later duplicate that comes first in pre-order wins from then on.
        {"1,0,A\n5,0,B\n7,5,X\n5,1,N\n8,5,Y\n", "1:A >5:N >>8:Y 5:B >7:X "},
        {"1,0,A\n1,1,B\n1,1,C\n2,1,D\n", "1:A >1:B >1:C >2:D "},
        {",,7,0,Z\n", "7:Z "},
    };
    for (const Case& c : cases) {
        ChartNode root;
        ASSERT_TRUE(LoadText(c.text, root).ok) << c.text;
        EXPECT_EQ(Outline(root), c.outline) << c.text;
    }
}

TEST(ChartFile, NumbersReadAsTheFileWroteThem) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {{"12", 12},        {"  -7x", -7},         {"+3", 3},          {"", 0},
                          {"abc", 0},        {"4294967295", -1},    {"2147483648", INT32_MIN},
                          {"99999999999", int32_t(99999999999LL & 0xFFFFFFFF)}, {"\t42", 42}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadChartNumber(c.text), c.value) << c.text;
}

// Packed columns in unsigned arithmetic: a size or shadow above 32767 comes back as written.
TEST(ChartFile, PackedColumnsRoundTrip) {
    ChartNode root;
    root.Entry().text1 = "T";
    root.Entry().text2 = "";
    root.Entry().text3 = "";
    ChartEntry e;
    e.number = 1;
    e.text1 = "A";
    e.text2 = "";
    e.text3 = "c";
    e.box = {0x403, 2, 40000, 0xFFFFFF};
    e.style1.size = 65535;
    e.style1.flags = 0x227;
    e.style1.colour = 0x123456;
    e.style2.size = 40000;
    e.style3.fontName = "Mono";
    root.AddChild(e);
    CsvRecord record;
    FillChartRecord(*root.FirstChild(), record);
    ASSERT_EQ(record.Count(), 17u);
    EXPECT_EQ(record.Field(7), std::to_string((40000u << 16) | 0x403));
    EXPECT_EQ(record.Field(10), std::to_string((65535u << 16) | 0x227));
    const std::string path = TempPath("packed.csv");
    ASSERT_TRUE(SaveChart(path.c_str(), root).ok);
    ChartNode back;
    ASSERT_TRUE(LoadChart(path.c_str(), back).ok);
    // The shadow and size come back through the signed shift: 40000 reads as 40000 - 65536.
    ChartEntry expected = e;
    expected.box.shadow = 40000 - 65536;
    expected.style1.size = uint32_t(-1);
    expected.style2.size = uint32_t(40000 - 65536);
    EXPECT_EQ(back.FirstChild()->Entry(), expected);
    // Written again, the columns are the same bytes.
    const std::string again = TempPath("packed2.csv");
    ASSERT_TRUE(SaveChart(again.c_str(), back).ok);
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));
}

TEST(ChartFile, SavesWriteElevenFourteenOrSeventeenFieldsWithCrLf) {
    ChartNode root;
    ASSERT_TRUE(LoadText("0,0,Board\n1,0,A\n2,1,B,x\n3,1,C,,\n", root).ok);
    const std::string path = TempPath("counts.csv");
    ASSERT_TRUE(SaveChart(path.c_str(), root).ok);
    const std::string bytes = ReadBytes(path);
    std::vector<size_t> counts;
    size_t at = 0;
    for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        counts.push_back(size_t(std::count(bytes.begin() + long(at), bytes.begin() + long(end), ',')) + 1);
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(counts, (std::vector<size_t>{11, 11, 14, 17}));
    // Empty columns 3 and 4 read back present: a second save writes 17 fields for them.
    ChartNode back;
    ASSERT_TRUE(LoadChart(path.c_str(), back).ok);
    EXPECT_TRUE(back.FirstChild()->Entry().text2.has_value());
    EXPECT_TRUE(back.FirstChild()->Entry().text3.has_value());
}

// A save that cannot be completed answers the system's reason and keeps the earlier file.
TEST(ChartFile, AFailedSaveKeepsTheEarlierFile) {
    ChartNode root;
    root.Entry().text1 = "T";
    const std::string path = TempPath("kept.csv");
    WriteBytes(path, "earlier");
    const std::string dir = TempPath("missing-dir");
    std::filesystem::remove_all(dir);
    const ChartFileResult noFolder = SaveChart((dir + "/x.csv").c_str(), root);
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.reason, std::strerror(ENOENT));

    {
        // Writing that fails midway: files may not grow beyond 64 bytes for a while.
        for (int i = 1; i <= 50; ++i)
            root.AddChild(ChartEntry{})->Entry().text1 = "node " + std::to_string(i);
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const ChartFileResult cut = SaveChart(path.c_str(), root);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(cut.ok);
        EXPECT_EQ(cut.reason, std::strerror(EFBIG));
        EXPECT_EQ(ReadBytes(path), "earlier");
        root.RemoveChildren();
    }
    // A folder that may not be written: the earlier file stays as it was.
    const std::string locked = TempPath("locked");
    std::filesystem::create_directories(locked);
    WriteBytes(locked + "/chart.csv", "earlier");
    ::chmod(locked.c_str(), 0500);
    if (::access((locked + "/probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        const ChartFileResult r = SaveChart((locked + "/chart.csv").c_str(), root);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, std::strerror(EACCES));
        EXPECT_EQ(ReadBytes(locked + "/chart.csv"), "earlier");
    }
    ::chmod(locked.c_str(), 0700);
    ASSERT_TRUE(SaveChart(path.c_str(), root).ok);
    EXPECT_EQ(ReadBytes(path).substr(0, 6), "0,0,T,");
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".saving-"), std::string::npos) << e.path();
}

TEST(ChartFile, AChainAndAFanOfAMillionNodesLoadLayOutAndSave) {
    for (bool chain : {true, false}) {
        std::string text = "0,0,Big\n";
        text.reserve(20'000'000);
        for (int i = 1; i <= 1'000'000; ++i)
            text += std::to_string(i) + "," + std::to_string(chain ? i - 1 : 0) + ",n\n";
        ChartNode root;
        ASSERT_TRUE(LoadText(text, root).ok);
        const ChartNode* last = root.FirstChild();
        long depth = 1, count = 0;
        for (const ChartNode* n = root.FirstChild(); n; n = n->NextInPreorder(&root), ++count)
            last = n;
        for (const ChartNode* p = last->Parent(); p != &root; p = p->Parent())
            ++depth;
        EXPECT_EQ(count, 1'000'000);
        EXPECT_EQ(depth, chain ? 1'000'000 : 1);
        // Measured and laid out without a drawing: every pass over the tree keeps its own stack.
        EXPECT_EQ(DrawChart(root, nullptr, {}), 0);
        const std::string path = TempPath("big.csv");
        ASSERT_TRUE(SaveChart(path.c_str(), root).ok);
        ChartNode back;
        ASSERT_TRUE(LoadChart(path.c_str(), back).ok);
        // Absent texts 2 and 3 come back present and empty.
        for (ChartNode* n = &root; n; n = n->NextInPreorder(&root)) {
            n->Entry().text2 = n->Entry().text2.value_or("");
            n->Entry().text3 = n->Entry().text3.value_or("");
        }
        EXPECT_TRUE(SameTree(root, back)) << chain;
    }
}

// The defaults of a fresh entry: "Arial" and 12 or 36 from the module's own empty strings; a language
// module's strings when it sets them.
TEST(ChartFile, DefaultsComeFromTheResourceModule) {
    SetChartResourceModule(nullptr);
    SetChartMetric(false);
    ChartEntry plain;
    EXPECT_EQ(plain.style1.fontName, "Arial");
    EXPECT_EQ(plain.style3.size, 12u);
    EXPECT_EQ(plain.style1.flags, 0x110u);
    EXPECT_EQ(plain.box, (BoxStyle{0x201, 1, 1, 0}));
    SetChartMetric(true);
    EXPECT_EQ(ChartEntry{}.style2.size, 36u);
    HMODULE language = LoadLibraryA(HIERARCHY_CHART_TEST_LANG);
    ASSERT_NE(language, nullptr);
    SetChartResourceModule(language);
    const ChartEntry translated;
    EXPECT_EQ(translated.style1.fontName, "DejaVu Sans");
    EXPECT_EQ(translated.style1.size, 18u);
    SetChartResourceModule(nullptr);
    SetChartMetric(false);
    FreeLibrary(language);
}

// Python's csv module reads what SaveChart wrote, and what its writer writes loads into the same chart.
TEST(ChartFile, PythonCsvReadsAndWritesChartFiles) {
    if (!translatortest::HaveTool("python3")) GTEST_SKIP() << "python3 is missing";
    ChartNode root;
    ASSERT_TRUE(LoadChart(GX_TEST_DATA_DIR "/board.csv", root).ok);
    const std::string plain = TempPath("python-plain.csv");
    ASSERT_TRUE(SaveChart(plain.c_str(), root).ok);
    // Texts the writer must quote: a leading quote, leading blanks, a leading "//".
    ChartEntry extra;
    extra.number = 13;
    extra.text1 = "\"Lead\" quote";
    extra.text2 = "  two blanks";
    extra.text3 = "//slashes, and a comma";
    root.FirstChild()->AddChild(extra);
    // Renumbered in pre-order, as the editing page leaves a chart before saving.
    int32_t next = 1;
    for (ChartNode* n = root.FirstChild(); n; n = n->NextInPreorder(&root))
        n->Entry().number = next++;
    const std::string saved = TempPath("python.csv");
    ASSERT_TRUE(SaveChart(saved.c_str(), root).ok);

    std::string expected;
    for (const ChartNode* n = &root; n; n = n->NextInPreorder(&root))
        expected += std::to_string(n->Entry().number) + "|" + n->Entry().text1.value_or("") + "|" +
                    n->Entry().text2.value_or("") + "|" + n->Entry().text3.value_or("") + "\n";
    const std::string script = TempPath("check.py");
    WriteBytes(script, "import csv, sys\n"
                       "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='latin-1')))\n"
                       "for i, r in enumerate(rows):\n"
                       "    assert len(r) in (11, 14, 17), len(r)\n"
                       "    assert int(r[0]) == i, r[0]\n"
                       "    sys.stdout.write('|'.join([r[0], r[2], r[3], r[4]]) + '\\n')\n"
                       "plain = list(csv.reader(open(sys.argv[2], newline='', encoding='latin-1')))\n"
                       "for end, name in (('\\r\\n', 'rn'), ('\\n', 'n')):\n"
                       "    with open(sys.argv[3] + name, 'w', newline='', encoding='latin-1') as f:\n"
                       "        csv.writer(f, lineterminator=end).writerows(plain)\n");
    std::string output;
    ASSERT_EQ(translatortest::RunCommand("python3 " + script + " " + saved + " " + plain + " " + TempPath("py"), output),
              0)
        << output;
    EXPECT_EQ(output, expected);
    ChartNode reference;
    ASSERT_TRUE(LoadChart(plain.c_str(), reference).ok);
    for (const char* end : {"rn", "n"}) {
        ChartNode back;
        ASSERT_TRUE(LoadChart((TempPath("py") + end).c_str(), back).ok) << end;
        EXPECT_TRUE(SameTree(back, reference)) << end;
    }
}
