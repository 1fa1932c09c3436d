// Chart files: the mapping of nodes onto records and back, loads that take all or nothing, saves that
// replace a file only when complete, the text defaults, and Python's csv module as a peer.
#include "chartdraw.h"
#include "chartfile.h"

#include <commandtest.h>
#include <gx_test_cost.h>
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

// A file is read record by record: a node goes under the first node in the chart's order that holds
// its parent's number when it is read, else to the top level; a number held twice is kept twice; a
// second title record replaces the title. Each such case is told with its line and what was done, and
// the chart is loaded.
TEST(ChartFile, RecordsLoadInFileOrderAndWhatTheLoadDidIsTold) {
    struct Case {
        const char* text;
        const char* outline;
        std::vector<std::string> warnings; // "LINE: TEXT"
        const char* title = "kept";
    };
    const Case cases[] = {
        {"0,0,Board\n", "", {}, "Board"},
        {"1,0,A\n2,1,B\n3,2,C\n4,1,D\n", "1:A >2:B >>3:C >4:D ", {}},
        {",,7,0,Z\n", "7:Z ", {"1: the line starts with 2 empty fields: dropped, the record read from \"7\" on"}},
        {"0,0,T\n,,,\n1,0,A\n", "1:A ", {"2: a line of empty fields: passed over"}, "T"},
        {"", "", {"1: the file holds no record: the chart has its title alone"}},
        {"// only a note\n\n\n", "", {"1: the file holds no record: the chart has its title alone"}},
        {"5,9,X\n", "5:X ", {"1: node 5 names parent 9, which the file does not hold: placed at the top level"}},
        {"1,2,A\n2,0,B\n3,1,C\n", "1:A >3:C 2:B ",
         {"1: node 1 names parent 2, which comes later (line 2): placed at the top level"}},
        {"1,0,A\n2,2,B\n", "1:A 2:B ", {"2: node 2 names itself as its parent: placed at the top level"}},
        {"1,0,A\n2,4,B\n3,2,C\n4,3,D\n", "1:A 2:B >3:C >>4:D ",
         {"2: the parents of node 2 lead back to it: its link to parent 4 (line 4) is cut, and it is placed at "
          "the top level"}},
        // Two nodes 1: the children of 1 go under the first, also when it came later in the file but
        // stands earlier in the chart.
        {"0,0,T\n1,0,A\n1,0,B\n2,1,C\n", "1:A >2:C 1:B ",
         {"3: node 1 again (first on line 2): both are kept, and a node naming 1 as parent goes under the first "
          "in the chart's order"},
         "T"},
        {"1,0,A\n2,0,B\n5,2,X\n5,1,Y\n6,5,Z\n", "1:A >5:Y >>6:Z 2:B >5:X ",
         {"4: node 5 again (first on line 3): both are kept, and a node naming 5 as parent goes under the first "
          "in the chart's order"}},
        {"0,0,T\n1,0,A\n0,0,U\n", "1:A ",
         {"3: a second title record (the first is on line 1): it replaces that title"}, "U"},
        // A spreadsheet's header line: its number column is no number, so it is read as the title.
        {"Number,Parent,Caption\n0,0,Board\n1,0,Chair\n", "1:Chair ",
         {"1: field 1: \"Number\" is no number: read as 0", "1: field 2: \"Parent\" is no number: read as 0",
          "2: a second title record (the first is on line 1): it replaces that title"},
         "Board"},
        {"0,0,T\n3 ,1x,A\n", "3:A ",
         {"2: field 2: \"1x\" is no number: read as 1",
          "2: node 3 names parent 1, which the file does not hold: placed at the top level"},
         "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChartNode root;
        root.Entry().text1 = "kept";
        const ChartFileResult r = LoadText(c.text, root);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(Outline(root), c.outline);
        EXPECT_EQ(root.Entry().text1, c.title);
        std::vector<std::string> told;
        for (const ChartFileWarning& w : r.warnings)
            told.push_back(std::to_string(w.line) + ": " + w.text);
        EXPECT_EQ(told, c.warnings);
        EXPECT_EQ(r.warningCount, c.warnings.size());
    }
}

// What a chart cannot be read from refuses the file, and the chart stays as it was.
TEST(ChartFile, WhatCannotBeReadRefusesTheFile) {
    struct Case {
        const char* text;
        int64_t line;
        const char* reason;
    };
    const Case cases[] = {
        {"0,0,T\n1,0\n", 2, "2 fields"},
        {"0,0,T\n1,0,A,,,1,0,66049\n", 2, "8 fields"},
        {"0,0,T\n1,0,\"A\n", 2, "unclosed quote"},
        {"0,0,T\n1,0,A\"B\"C\n", 2, "a quote inside a field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChartNode root;
        root.Entry().text1 = "kept";
        root.AddChild(ChartEntry{})->Entry().text1 = "child";
        const ChartFileResult r = LoadText(c.text, root);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(Outline(root), "0:child ");
        EXPECT_EQ(root.Entry().text1, "kept");
    }
}

// A load tells the first hundred things it did and counts them all; many warnings cost no more than
// the file's lines.
TEST(ChartFile, ManyWarningsAreCountedAndTheFirstKept) {
    std::string text = "0,0,T\n";
    for (int i = 1; i <= 5000; ++i)
        text += std::to_string(i) + "," + std::to_string(i + 1) + ",n\n";
    ChartNode root;
    const ChartFileResult r = LoadText(text, root);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.warningCount, 4999u + 1u);
    ASSERT_EQ(r.warnings.size(), kMaxChartWarnings);
    EXPECT_EQ(r.warnings.front().line, 2);
    EXPECT_EQ(r.warnings.back().line, int64_t(kMaxChartWarnings) + 1);
    EXPECT_EQ(r.warnings.back().text, "node 100 names parent 101, which comes later (line 102): placed at the top level");
}

TEST(ChartFile, NumbersReadAsTheFileWroteThem) {
    struct Case {
        const char* text;
        int64_t value;
    };
    const Case cases[] = {{"12", 12},         {"  -7x", -7},          {"+3", 3},
                          {"", 0},            {"abc", 0},             {"4294967295", 4294967295LL},
                          {"\t42", 42},       {"99999999999", 99999999999LL},
                          {"-2147483649", -2147483649LL}, {"123456789012345678901234567890", int64_t(1) << 40}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadChartNumber(c.text), c.value) << c.text;
}

// A number beyond its column's 32 bits is told and held at the column's bound, not wrapped into
// another node or another colour; colours and packed columns take the full unsigned range, and a
// negative value as its 32 bits.
TEST(ChartFile, NumbersBeyondTheirColumnAreTold) {
    struct Case {
        const char* line;
        const char* warning; // null: taken as it is
    };
    const Case cases[] = {
        {"2147483647,0,A", nullptr},
        {"-2147483648,0,A", nullptr},
        {"2147483648,0,A", "field 1: \"2147483648\" does not fit in 32 bits: read as 2147483647"},
        {"4294967297,0,A", "field 1: \"4294967297\" does not fit in 32 bits: read as 2147483647"},
        {"1,-2147483649,A", "field 2: \"-2147483649\" does not fit in 32 bits: read as -2147483648"},
        {"1,0,A,,,1,4294967295,66049,Arial,0,786704", nullptr},
        {"1,0,A,,,1,-1,66049,Arial,0,786704", nullptr},
        {"1,0,A,,,1,4294967296,66049,Arial,0,786704", "field 7: \"4294967296\" does not fit in 32 bits: read as 4294967295"},
        {"1,0,A,,,1,0,66049,Arial,0,99999999999", "field 11: \"99999999999\" does not fit in 32 bits: read as 4294967295"},
        {"1,0,A,,,2147483648,0,66049,Arial,0,786704", "field 6: \"2147483648\" does not fit in 32 bits: read as 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ChartNode root;
        const ChartFileResult r = LoadText(std::string("0,0,T\n") + c.line + "\n", root);
        ASSERT_TRUE(r.ok);
        ASSERT_NE(root.FirstChild(), nullptr);
        // A parent number held at its bound names no node.
        std::vector<std::string> told;
        for (const ChartFileWarning& w : r.warnings)
            if (w.text.find("fit") != std::string::npos) told.push_back(w.text);
        EXPECT_EQ(told, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        for (const ChartFileWarning& w : r.warnings) EXPECT_EQ(w.line, 2);
    }
    ChartNode root;
    ASSERT_TRUE(LoadText("1,0,A,,,1,4294967295,66049,Arial,0,786704\n", root).ok);
    EXPECT_EQ(root.FirstChild()->Entry().box.colour, 0xFFFFFFFFu);
    ASSERT_TRUE(LoadText("4294967297,0,A,,,1,4294967296,66049,Arial,0,786704\n", root).ok);
    EXPECT_EQ(root.FirstChild()->Entry().number, INT32_MAX);
    EXPECT_EQ(root.FirstChild()->Entry().box.colour, 0xFFFFFFFFu);
}

// Fields in quotes hold line ends as spreadsheets write them; they come back from a save, and the
// lines of the file are still counted for messages.
TEST(ChartFile, QuotedFieldsHoldLineEnds) {
    ChartNode root;
    ASSERT_TRUE(LoadText("0,0,\"Board\r\nof directors\"\r\n1,0,\"Ann\nLee\",\"a\rb\"\r\n2,1,C\r\n", root).ok);
    EXPECT_EQ(root.Entry().text1, "Board\r\nof directors");
    EXPECT_EQ(root.FirstChild()->Entry().text1, "Ann\nLee");
    EXPECT_EQ(root.FirstChild()->Entry().text2, "a\rb");
    EXPECT_EQ(Outline(root), "1:Ann\nLee >2:C ");
    const std::string path = TempPath("lines.csv");
    ASSERT_TRUE(SaveChart(path.c_str(), root).ok);
    ChartNode back;
    ASSERT_TRUE(LoadChart(path.c_str(), back).ok);
    EXPECT_TRUE(SameTree(root, back));

    ChartNode bad;
    const ChartFileResult r = LoadText("0,0,\"a\nb\"\n1,0,\"c\r\nd\"\n2,0,x\"y\n", bad);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 5);
    EXPECT_EQ(r.reason, "a quote inside a field");
}

// A file whose text is UTF-8 (its byte-order mark, or bytes that all form UTF-8) is read into the
// ANSI page; a character the page lacks, or a marked file that is not UTF-8, is told.
TEST(ChartFile, Utf8TextIsReadIntoTheAnsiPage) {
    struct Case {
        const char* bytes;
        const char* title; // in the ANSI page; null: refused
        const char* reason;
    };
    const Case cases[] = {
        {"0,0,Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m\n", "Zo\xEB \xC5ngstr\xF6m", nullptr},
        {"\xEF\xBB\xBF" "0,0,Zo\xC3\xAB\n", "Zo\xEB", nullptr},
        {"\xEF\xBB\xBF" "0,0,plain\n", "plain", nullptr},
        {"0,0,Zo\xEB\n", "Zo\xEB", nullptr},                       // not UTF-8: the ANSI page
        {"0,0,\xE2\x82\xAC 5\n", "\x80 5", nullptr},               // the euro sign has its ANSI byte
        {"0,0,Zo\xC3\xAB\n1,0,A,,,1,0,66049,Zo\xC3\xAB,0,786704\n", "Zo\xEB", nullptr},
        {"0,0,\xCE\xA9mega\n", nullptr, "field 3: U+03A9 has no place in the ANSI code page (Windows-1252)"},
        {"0,0,\xF0\x9F\x98\x80\n", nullptr, "field 3: U+1F600 has no place in the ANSI code page (Windows-1252)"},
        {"\xEF\xBB\xBF" "0,0,Zo\xEB\n", nullptr, "field 3: not UTF-8 text"},
    };
    for (const Case& c : cases) {
        ChartNode root;
        const ChartFileResult r = LoadText(c.bytes, root);
        EXPECT_EQ(r.ok, c.title != nullptr) << c.bytes;
        if (c.title) {
            EXPECT_EQ(root.Entry().text1, c.title) << c.bytes;
            if (root.FirstChild()) {
                EXPECT_EQ(root.FirstChild()->Entry().style1.fontName, c.title);
            }
        } else {
            EXPECT_EQ(r.line, 1) << c.bytes;
            EXPECT_EQ(r.reason, c.reason) << c.bytes;
        }
    }
}

// Saves are in the ANSI page; only texts whose ANSI bytes would read back as UTF-8 go out as UTF-8
// with its mark, so that every chart comes back as it was.
TEST(ChartFile, SavesReadBackInTheirOwnPage) {
    struct Case {
        const char* title;
        bool utf8;
    };
    const Case cases[] = {{"Zo\xEB \xC5ngstr\xF6m", false}, {"plain", false}, {"\xC3\xA9t\xC3\xA9", true},
                          {"\xC2\xAE and \xEB", false}, {"\x80\x81", false}};
    for (const Case& c : cases) {
        ChartNode root;
        root.Entry().text1 = c.title;
        ChartEntry node;
        node.number = 1;
        node.text1 = "A";
        node.style1.fontName = c.title;
        root.AddChild(node);
        const std::string path = TempPath("page.csv");
        ASSERT_TRUE(SaveChart(path.c_str(), root).ok);
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.starts_with("\xEF\xBB\xBF"), c.utf8) << c.title;
        if (!c.utf8) {
            EXPECT_NE(bytes.find(c.title), std::string::npos) << c.title;
        }
        ChartNode back;
        ASSERT_TRUE(LoadChart(path.c_str(), back).ok) << c.title;
        EXPECT_EQ(back.Entry().text1, c.title);
        EXPECT_EQ(back.FirstChild()->Entry().style1.fontName, c.title);
    }
}

// Work and memory follow the file's bytes: two megabytes of nodes whose parents come later, of a
// number repeated (each one told), and of pairs, and four of a chain 150,000 deep whose foot and top
// hold one number again and again. A plain file of two megabytes has a bound of its own, generous
// enough for the sanitizers; each other case's CPU time is weighed against it, read in the same run
// (each costs about as much for its size), so that the bound holds on a loaded machine too, while a
// load that walks the chain for each record (one parent at a time) costs about a hundred times more
// than a plain one, more than the bound allows even at the plain load's own bound.
constexpr int kChainDepth = 150000;

TEST(ChartFile, LargeFilesLoadWithinBounds) {
    struct Case {
        const char* name;
        bool ok;
        size_t bytes;
        std::string (*line)(int i);
    };
    const auto load = [](const Case& c) {
        std::string text = "0,0,Big\n";
        int i = 1;
        while (text.size() < c.bytes) text += c.line(i++);
        if (std::string(c.name) == "later parents") text += std::to_string(i) + ",0,top\n";
        const std::string path = TempPath("bound.csv");
        WriteBytes(path, text);
        return gxtest::CostOf([&] {
            ChartNode root;
            EXPECT_EQ(LoadChart(path.c_str(), root).ok, c.ok) << c.name;
        });
    };
    const gxtest::Cost plain =
        load({"plain", true, 2u << 20, [](int i) { return std::to_string(i) + ",0,n\n"; }});
    EXPECT_LT(plain.seconds, gxtest::kSanitized ? 10.0 : 2.0);
    EXPECT_LT(plain.megabytes, gxtest::kSanitized ? 750.0 : 250.0);
    const Case cases[] = {
        {"repeated", true, 2u << 20, [](int) { return std::string("5,0,Node five,,\n"); }},
        // A number held at the foot of the chain, then again and again at the top level: which one
        // comes first in the chart's order is found without walking the chain.
        {"repeated deep and high", true, 4u << 20,
         [](int i) {
             if (i <= kChainDepth) return std::to_string(i) + "," + std::to_string(i - 1) + ",c\n";
             if (i == kChainDepth + 1) return "2000000000," + std::to_string(kChainDepth) + ",d\n";
             return std::string("2000000000,0,d\n");
         }},
        {"later parents", true, 2u << 20,
         [](int i) { return std::to_string(i) + "," + std::to_string(i + 1) + ",n\n"; }},
        {"pairs", true, 2u << 20,
         [](int i) { return std::to_string(i) + "," + std::to_string(i % 2 ? 0 : i - 1) + ",Pair,x,y\n"; }},
    };
    for (const Case& c : cases) {
        const gxtest::Cost cost = load(c);
        const double share = static_cast<double>(c.bytes) / (2u << 20);
        EXPECT_LT(cost.seconds, share * (4 * plain.seconds + 0.25)) << c.name << " against " << plain.seconds << " s";
        EXPECT_LT(cost.megabytes, share * 200.0) << c.name;
    }
}

// Before a save every node gets a number of its own: numbers are kept, the first in the chart's order
// keeps a number held twice, and nodes without one (0) or with a taken one follow the highest number;
// past the column's top they take the lowest free numbers.
TEST(ChartFile, NodesKeepTheirNumbersWhereTheyCan) {
    struct Case {
        std::vector<int32_t> numbers; // in pre-order, all at the top level
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{4, 5, 9}, {4, 5, 9}},
        {{4, 0, 5, 0}, {4, 6, 5, 7}},
        {{4, 4, 4}, {4, 5, 6}},
        {{-3, 0, -3}, {-3, 1, 2}},
        {{INT32_MAX, 0, 2, INT32_MAX}, {INT32_MAX, 1, 2, 3}},
        {{0, 0}, {1, 2}},
    };
    for (const Case& c : cases) {
        ChartNode root;
        for (const int32_t n : c.numbers) root.AddChild(ChartEntry{})->Entry().number = n;
        NumberChartNodes(root);
        std::vector<int32_t> got;
        for (const ChartNode* n = root.FirstChild(); n; n = n->NextSibling()) got.push_back(n->Entry().number);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(root.Entry().number, 0);
    }
}

// A chart is saved in the encoding its file was read in: UTF-8 stays UTF-8 (with its mark when the
// file had one), the ANSI page stays the ANSI page; the user's numbers stay as they were.
TEST(ChartFile, SavesKeepTheEncodingTheFileWasReadIn) {
    struct Case {
        const char* bytes;
        ChartEncoding encoding;
        const char* saved; // the start of the saved file
    };
    const Case cases[] = {
        {"0,0,Team\n4,0,Zo\xC3\xAB\n", ChartEncoding::Utf8, "0,0,Team,"},
        {"\xEF\xBB\xBF" "0,0,Team\n4,0,Zo\xC3\xAB\n", ChartEncoding::Utf8WithMark, "\xEF\xBB\xBF" "0,0,Team,"},
        {"0,0,Team\n4,0,Zo\xEB\n", ChartEncoding::Ansi, "0,0,Team,"},
        {"0,0,Team\n4,0,Zoe\n", ChartEncoding::Ansi, "0,0,Team,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ChartNode root;
        const ChartFileResult r = LoadText(c.bytes, root);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.encoding, c.encoding);
        const std::string path = TempPath("encoded.csv");
        ASSERT_TRUE(SaveChart(path.c_str(), root, r.encoding).ok);
        const std::string bytes = ReadBytes(path);
        EXPECT_TRUE(bytes.starts_with(c.saved)) << bytes;
        const std::string name = std::string(c.bytes).substr(std::string(c.bytes).find("4,0,") + 4);
        EXPECT_NE(bytes.find("\r\n4,0," + name.substr(0, name.size() - 1) + ","), std::string::npos) << bytes;
        ChartNode back;
        const ChartFileResult again = LoadChart(path.c_str(), back);
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.encoding, c.encoding);
        EXPECT_TRUE(SameTree(root, back));
    }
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
    // Read back, each text is as it was saved: absent where the record has no style for it, present
    // (also empty) where it has; so every later save writes the same bytes, adding no style columns.
    std::string previous = bytes;
    for (int round = 0; round < 3; ++round) {
        ChartNode back;
        ASSERT_TRUE(LoadChart(path.c_str(), back).ok);
        const ChartNode* a = back.FirstChild();
        const ChartNode* b = a->FirstChild();
        const ChartNode* c = b->NextSibling();
        EXPECT_FALSE(a->Entry().text2.has_value());
        EXPECT_FALSE(a->Entry().text3.has_value());
        EXPECT_EQ(b->Entry().text2, std::optional<std::string>("x"));
        EXPECT_FALSE(b->Entry().text3.has_value());
        EXPECT_EQ(c->Entry().text2, std::optional<std::string>(""));
        EXPECT_EQ(c->Entry().text3, std::optional<std::string>(""));
        ASSERT_TRUE(SaveChart(path.c_str(), back).ok);
        EXPECT_EQ(ReadBytes(path), previous) << round;
        previous = ReadBytes(path);
    }
}

// Records of 11 and 14 fields: an empty text column there is an absent text, a filled one a present
// text; shorter records keep every column they give.
TEST(ChartFile, StyledRecordsKeepAbsentTextsAbsent) {
    const std::string style = ",1,0,66049,Arial,0,786704";
    struct Row {
        std::string record;
        std::optional<std::string> text2, text3;
    } rows[] = {
        {"1,0,A", std::nullopt, std::nullopt},
        {"1,0,A,", "", std::nullopt},
        {"1,0,A,,", "", ""},
        {"1,0,A,,," + style.substr(1), std::nullopt, std::nullopt},
        {"1,0,A,x,," + style.substr(1), "x", std::nullopt},
        {"1,0,A,,y" + style, std::nullopt, "y"},
        {"1,0,A,,," + style.substr(1) + ",Arial,0,786704", "", std::nullopt},
        {"1,0,A,,," + style.substr(1) + ",Arial,0,786704,Arial,0,786704", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record);
        ChartNode root;
        ASSERT_TRUE(LoadText("0,0,T\n" + row.record + "\n", root).ok);
        ASSERT_NE(root.FirstChild(), nullptr);
        EXPECT_EQ(root.FirstChild()->Entry().text2, row.text2);
        EXPECT_EQ(root.FirstChild()->Entry().text3, row.text3);
    }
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
    // A folder that may not be written (no write bits: the superuser too): the earlier file stays as it was.
    const std::string locked = TempPath("locked");
    std::filesystem::create_directories(locked);
    WriteBytes(locked + "/chart.csv", "earlier");
    ::chmod(locked.c_str(), 0500);
    {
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
