// The hatch-pattern file library as a caller binds it (LoadLibraryA("patternlib.dll") and its
// functions by name): patterns into hatch styles in the file's order, what it refuses and names with
// line numbers while the rest loads, the cost of huge files, both roads to the library, and the
// patterns compared with ezdxf's reading of the same files.
#include "../coredb_fixture.h"

#include <commandtest.h>
#include <coredb.h>
#include <coredb/styles.h>
#include <gx_test_cost.h>
#include <gxwin.h>
#include <patternlib.h>
#include <patternpeer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace patternlib_test {

// The library's functions, bound once as the import binds them.
struct Procs {
    HMODULE module = nullptr;
    AcpfOpenProc open = nullptr;
    AcpfLoadProc load = nullptr;
    AcpfCloseProc close = nullptr;
};

template <class F>
F Proc(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const Procs& Bound() {
    static const Procs procs = [] {
        Procs p;
        p.module = LoadLibraryA("patternlib.dll");
        if (!p.module) return p;
        p.open = Proc<AcpfOpenProc>(p.module, "acpfOpen");
        p.load = Proc<AcpfLoadProc>(p.module, "acpfLoad");
        p.close = Proc<AcpfCloseProc>(p.module, "acpfClose");
        return p;
    }();
    return procs;
}

using patternpeer::Family;

class PatternLibTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        t_ = BrushStyleGetHandle(d_);
        ASSERT_TRUE(t_);
        const Procs& p = Bound();
        ASSERT_TRUE(p.module) << gx::LastLoadErrorText();
        ASSERT_TRUE(p.open && p.load && p.close);
        dir_ = home_ + "/pat";
        std::filesystem::create_directories(dir_);
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Opens and loads a file as the import does; the result's report is copied out before closing.
    int Load(const std::string& path, const char* prefix = "P_", const char* suffix = "") {
        int error = -1;
        HACPF file = Bound().open(path.c_str(), 0, 0, &error);
        if (!file) return -error;
        AcpfResult r{};
        const int added = Bound().load(file, t_, prefix, suffix, 0, 1, &r);
        result_ = r;
        report_ = r.report ? r.report : "(null)";
        AcpfResult closed{};
        EXPECT_EQ(Bound().close(file, &closed), 1);
        EXPECT_EQ(closed.status, ACPF_OK);
        return added;
    }

    // The styles after "No Fill" and "Solid Fill", by name, in table order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        HostPosition pos = 0;
        for (TableEntry id = TableEntryFirst(t_, &pos); id; id = TableEntryNext(t_, &pos)) {
            if (id <= 1) continue;
            char name[1024] = "";
            TableEntryGetName(t_, id, name, sizeof name);
            names.emplace_back(name);
        }
        return names;
    }

    std::vector<Family> Families(const std::string& name) const { return patternpeer::Families(t_, name); }

    // The line numbers the report names.
    std::vector<int> RefusedLines() const {
        std::vector<int> lines;
        std::istringstream in(report_);
        for (std::string line; std::getline(in, line);) {
            int n = 0;
            if (std::sscanf(line.c_str(), "line %d:", &n) == 1) lines.push_back(n);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    void ClearStyles() {
        HostPosition pos = 0;
        for (TableEntry id = TableEntryFirst(t_, &pos); id; id = TableEntryNext(t_, &pos))
            if (id > 1) BrushStyleDispose(t_, id);
    }

    TableStruct* t_ = nullptr;
    std::string dir_;
    AcpfResult result_{};
    std::string report_;
};

constexpr const char* kFreecadPatterns = "/usr/share/freecad/Mod/TechDraw/PAT/FCPAT.pat";

// FreeCAD's pattern file, as its text is (a copy, so that the test runs where FreeCAD is not).
constexpr const char* kFcpatText = "; standard PAT patterns\n"
                                   "\n"
                                   "*Diamond, 45 diagonals L & R, Solid, 1.0 mm separation\n"
                                   "45,0,0,0,1.0\n"
                                   "-45,0,0,0,1.0\n"
                                   "*Square, square grid, Solid, 5.0 mm separation \n"
                                   "90,1,1,0,5.0\n"
                                   "0,0,0,1,5.0\n"
                                   "*Dashed, dashes and dots\n"
                                   "30, 0.5, -2, 0.25, 3, 2, -1, 0, -1\n";

TEST_F(PatternLibTest, PatternsBecomeHatchStylesWithTheirFamiliesInFileOrder) {
    EXPECT_EQ(Load(Write("fc.pat", kFcpatText), "P_", "_x"), 3);
    EXPECT_EQ(result_.status, ACPF_OK);
    EXPECT_EQ(result_.refused, 0);
    EXPECT_EQ(result_.firstRefusedLine, 0);
    EXPECT_EQ(report_, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"P_Diamond_x", "P_Square_x", "P_Dashed_x"}));
    for (const std::string& name : Names())
        EXPECT_EQ(BrushStyleGetFlags(t_, BrushStyleGetID(t_, name.c_str())) & BRUSH_FLAG_KIND_MASK,
                  DWORD(BRUSH_FLAG_HATCH));

    const std::vector<Family> square = Families("P_Square_x");
    ASSERT_EQ(square.size(), 2u);
    EXPECT_NEAR(square[0].angle, 90.0, 1e-12);
    EXPECT_EQ(square[0].x, 1.0);
    EXPECT_EQ(square[0].y, 1.0);
    EXPECT_EQ(square[0].shift, 0.0);
    EXPECT_EQ(square[0].spacing, 5.0);
    EXPECT_EQ(square[1].angle, 0.0);
    EXPECT_EQ(square[1].shift, 1.0);
    const std::vector<Family> diamond = Families("P_Diamond_x");
    ASSERT_EQ(diamond.size(), 2u);
    EXPECT_NEAR(diamond[0].angle, 45.0, 1e-12);
    EXPECT_NEAR(diamond[1].angle, -45.0, 1e-12);
    // Dashes positive, gaps negative, 0 a dot: kept as written.
    const std::vector<Family> dashed = Families("P_Dashed_x");
    ASSERT_EQ(dashed.size(), 1u);
    EXPECT_EQ(dashed[0].x, 0.5);
    EXPECT_EQ(dashed[0].y, -2.0);
    EXPECT_EQ(dashed[0].shift, 0.25);
    EXPECT_EQ(dashed[0].spacing, 3.0);
    EXPECT_EQ(dashed[0].dashes, (std::vector<double>{2, -1, 0, -1}));
}

// Bad input: each case names the styles that load and the lines the report names.
struct BadCase {
    const char* what;
    std::string text;
    std::vector<std::string> styles; // without the prefix
    std::vector<int> refused;
};

template <size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

std::string Repeat(const std::string& text, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += text;
    return s;
}

std::string Dashes(int count) {
    std::string s = "0,0,0,0,1";
    for (int i = 0; i < count; ++i)
        s += i % 2 ? ",-1" : ",1";
    return s + "\n";
}

TEST_F(PatternLibTest, RefusedLinesAndPatternsAreNamedWithLineNumbersAndTheRestLoads) {
    const BadCase cases[] = {
        {"a header without a name", "*, description\n0,0,0,0,1\n*Ok\n0,0,0,0,1\n", {"Ok"}, {1}},
        {"a header of blanks", "*  \t\n0,0,0,0,1\n*Ok\n0,0,0,0,1\n", {"Ok"}, {1}},
        {"lines before the first header", "0,0,0,0,1\n; comment\njunk\n*Ok\n0,0,0,0,1\n", {"Ok"}, {1, 3}},
        {"fewer than five numbers", "*A\n0,0,0,1\n0,0,0,0,1\n", {"A"}, {2}},
        {"a field that is no number", "*A\n0,x,0,0,1\n0,,0,0,1\n0,0,0,0,1,\n0,0,0,0,1\n", {"A"}, {2, 3, 4}},
        {"a field that is not finite",
         "*A\n0,inf,0,0,1\n0,0,0,0,nan\n0,0,0,0,1e999\n0,0,0,0,1\n",
         {"A"},
         {2, 3, 4}},
        {"a spacing of 0", "*A\n0,0,0,0,0\n*B\n0,0,0,0,-0.0\n0,0,0,0,1\n", {"B"}, {1, 2, 4}},
        {"more dashes than a line holds",
         "*A\n" + Dashes(ACPF_MAX_DASHES + 1) + Dashes(ACPF_MAX_DASHES),
         {"A"},
         {2}},
        {"a name twice in the file", "*A\n0,0,0,0,1\n*A, again\n0,0,0,0,2\n", {"A"}, {3}},
        {"a control character in a name",
         "*A\x01"
         "B\n0,0,0,0,1\n*C\n0,0,0,0,1\n",
         {"C"},
         {1}},
        {"binary junk", Bytes("\x00\x01\xff\xfe*\x00\n\x80\x81\n*A\n0,0,0,0,1\n"), {"A"}, {1, 2}},
        {"a line longer than the reader keeps",
         "*A\n" + std::string(ACPF_MAX_LINE + 10, '1') + "\n0,0,0,0,1\n",
         {"A"},
         {2}},
        {"more line families than a pattern holds", "*A\n" + Repeat("0,0,0,0,1\n", ACPF_MAX_FAMILIES + 1) + "*B\n" +
             Repeat("0,0,0,0,1\n", ACPF_MAX_FAMILIES), {"B"}, {1}},
        {"a pattern without lines is an empty style",
         "*SOLID, solid fill\n*A\n0,0,0,0,1\n",
         {"SOLID", "A"},
         {}},
        {"CRLF, a byte-order mark, tabs and a trailing comment",
         "\xEF\xBB\xBF;c\r\n*A, d\r\n\t0 ,\t+.5, -1e0 , 0, 2.5, 1, -0.5, 0 ; note\r\n",
         {"A"},
         {}},
        {"a last line without its end", "*A\n0,0,0,0,1", {"A"}, {}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStyles();
        Load(Write("bad.pat", c.text));
        std::vector<std::string> expected;
        for (const std::string& s : c.styles)
            expected.push_back("P_" + s);
        EXPECT_EQ(Names(), expected) << report_;
        EXPECT_EQ(RefusedLines(), c.refused) << report_;
        EXPECT_EQ(result_.refused, int(c.refused.size()));
        EXPECT_EQ(result_.firstRefusedLine, c.refused.empty() ? 0 : c.refused.front());
        EXPECT_EQ(result_.patterns, int(c.styles.size()));
    }
    // The accepted ones in detail: the tabbed line of the last but one case.
    ClearStyles();
    Load(Write("tabs.pat", "*A\n\t0 ,\t+.5, -1e0 , 0, 2.5, 1, -0.5, 0 ; note\r\n" + Dashes(ACPF_MAX_DASHES)));
    const std::vector<Family> a = Families("P_A");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].x, 0.5);
    EXPECT_EQ(a[0].y, -1.0);
    EXPECT_EQ(a[0].spacing, 2.5);
    EXPECT_EQ(a[0].dashes, (std::vector<double>{1, -0.5, 0}));
    EXPECT_EQ(a[1].dashes.size(), size_t(ACPF_MAX_DASHES));
}

TEST_F(PatternLibTest, NamesInTheTableAreRefusedAndLongNamesAreCutOnAWholeCharacter) {
    ASSERT_TRUE(BrushStyleNew(t_, "P_A", BRUSH_KIND_HATCH));
    EXPECT_EQ(Load(Write("a.pat", "*A\n0,0,0,0,1\n*B\n0,0,0,0,1\n")), 1);
    EXPECT_EQ(RefusedLines(), (std::vector<int>{1}));
    EXPECT_NE(report_.find("\"A\""), std::string::npos) << report_;
    EXPECT_TRUE(Families("P_A").empty()); // the existing style is left alone

    // A second load of the same file: every name is taken now.
    EXPECT_EQ(Load(Write("a.pat", "*A\n0,0,0,0,1\n*B\n0,0,0,0,1\n")), 0);
    EXPECT_EQ(result_.status, ACPF_ERR_NO_PATTERN);
    EXPECT_EQ(RefusedLines(), (std::vector<int>{1, 3}));

    // 250 bytes of prefix and five two-byte characters: cut to 258 bytes, not inside the fifth.
    ClearStyles();
    const std::string prefix(250, 'p');
    EXPECT_EQ(
        Load(Write("long.pat", "*\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n0,0,0,0,1\n"), prefix.c_str()), 1);
    ASSERT_EQ(Names().size(), 1u);
    EXPECT_EQ(Names()[0], prefix + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST_F(PatternLibTest, FilesThatCannotBeReadAndWrongArgumentsAreRefused) {
    const struct {
        const char* what;
        std::string path;
        int error;
    } cases[] = {
        {"a missing file", dir_ + "/missing.pat", ACPF_ERR_OPEN},
        {"a folder", dir_, ACPF_ERR_NOT_FILE},
        {"a device", "/dev/zero", ACPF_ERR_NOT_FILE},
        {"an empty path", "", ACPF_ERR_ARGUMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int error = -1;
        EXPECT_EQ(Bound().open(c.path.c_str(), 0, 0, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    int error = -1;
    EXPECT_EQ(Bound().open(nullptr, 0, 0, &error), nullptr);
    EXPECT_EQ(error, ACPF_ERR_ARGUMENT);

    // An empty file opens and gives no pattern; a table or a version it does not know is refused.
    HACPF file = Bound().open(Write("empty.pat", "").c_str(), 0, 0, &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, ACPF_OK);
    AcpfResult r{};
    EXPECT_EQ(Bound().load(file, nullptr, "", "", 0, 1, &r), 0);
    EXPECT_EQ(r.status, ACPF_ERR_ARGUMENT);
    EXPECT_EQ(Bound().load(file, t_, "", "", 0, 2, &r), 0);
    EXPECT_EQ(r.status, ACPF_ERR_ARGUMENT);
    EXPECT_EQ(Bound().load(file, t_, nullptr, nullptr, 0, 1, &r), 0);
    EXPECT_EQ(r.status, ACPF_ERR_NO_PATTERN);
    EXPECT_STREQ(r.report, "");
    EXPECT_EQ(Bound().close(file, &r), 1);
    EXPECT_EQ(Bound().close(nullptr, &r), 0);
    EXPECT_EQ(r.status, ACPF_ERR_ARGUMENT);
}

TEST_F(PatternLibTest, HugeFilesAreReadInTimeAndMemoryOfTheirBytesAndTheReportStaysShort) {
    // 64 MB: one line of 24 MB without an end, 4 million refused lines, then a pattern.
    const std::string path = dir_ + "/huge.pat";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string junk(1 << 20, '\x01');
        for (int i = 0; i < 24; ++i)
            out << junk;
        out << "\n";
        const std::string lines = [] {
            std::string s;
            for (int i = 0; i < 1 << 16; ++i)
                s += "0,0,0,0,0\n";
            return s;
        }();
        for (int i = 0; i < 64; ++i)
            out << lines;
        out << "*Last\n0,0,0,0,1\n";
    }
    int added = 0;
    const gxtest::Cost cost = gxtest::CostOf([&] { added = Load(path); });
    EXPECT_EQ(added, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P_Last"}));
    EXPECT_EQ(result_.refused, 1 + (1 << 22));
    EXPECT_EQ(result_.firstRefusedLine, 1);
    EXPECT_LT(report_.size(), 8000u);
    EXPECT_NE(report_.find("more refusals"), std::string::npos);
    EXPECT_LT(cost.megabytes, 32.0);
    EXPECT_LT(cost.seconds, 30.0);
}

TEST_F(PatternLibTest, TheLibraryIsFoundByTheNameOfItsLoadedModuleAndBesideCoredb) {
    // Loaded: its module by name gives its path, and loading by that path gives the same module.
    HMODULE loaded = GetModuleHandleA("patternlib.dll");
    ASSERT_EQ(loaded, Bound().module);
    char path[1024] = "";
    ASSERT_GT(GetModuleFileNameA(loaded, path, sizeof path), 0u);
    EXPECT_EQ(std::filesystem::path(path).filename(), "patternlib.so");
    HMODULE again = LoadLibraryA(path);
    EXPECT_EQ(again, loaded);
    EXPECT_TRUE(GetProcAddress(again, "acpfLoad"));
    FreeLibrary(again);
    // The folder of the host's coredb, with the file name replaced.
    char coredb[1024] = "";
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA("coredb.dll"), coredb, sizeof coredb), 0u);
    std::string beside(coredb);
    beside = beside.substr(0, gx::LastSeparator(beside) + 1) + "patternlib.dll";
    HMODULE byFolder = LoadLibraryA(beside.c_str());
    EXPECT_EQ(byFolder, loaded);
    FreeLibrary(byFolder);
    // The library exports its three functions only.
    EXPECT_FALSE(GetProcAddress(loaded, "BrushStyleNew"));
}

// ---- ezdxf's reading of the same files ----------------------------------------------------------
using EzdxfComparison = PatternLibTest;

TEST_F(EzdxfComparison, FreecadPatternsReadAsEzdxfReadsThem) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    if (!std::filesystem::exists(kFreecadPatterns)) {
        translatortest::ReportMissing(kFreecadPatterns);
        GTEST_SKIP() << kFreecadPatterns << " is missing";
    }
    EXPECT_EQ(Load(kFreecadPatterns), 8);
    EXPECT_EQ(result_.refused, 0) << report_;
    EXPECT_EQ(patternpeer::CompareWithEzdxf(t_, kFreecadPatterns, "P_"), 8);
    const std::vector<std::string> expected = {"P_Diamond",   "P_Diamond2", "P_Diamond4",    "P_Diagonal4",
                                               "P_Diagonal5", "P_Square",   "P_Horizontal5", "P_Vertical5"};
    EXPECT_EQ(Names(), expected);
}

TEST_F(EzdxfComparison, TheIsoTableWrittenAsAFileReadsAsEzdxfReadsIt) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    const std::string iso = dir_ + "/iso.pat";
    ASSERT_EQ(patternpeer::WriteEzdxfIsoFile(iso), 172);
    EXPECT_EQ(Load(iso), 172);
    EXPECT_EQ(result_.refused, 0) << report_;
    EXPECT_EQ(patternpeer::CompareWithEzdxf(t_, iso, "P_"), 172);
    // The largest: 304 line families, in order.
    size_t most = 0;
    for (const std::string& name : Names())
        most = std::max(most, Families(name).size());
    EXPECT_EQ(most, 304u);
}

} // namespace patternlib_test
