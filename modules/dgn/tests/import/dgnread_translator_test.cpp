// DGNREAD with the host's DWG translator behind it: a recording stand-in mapped in its place sees the
// arguments and the database of each call (saved as DXF and read by ezdxf), the database is closed
// after the call, and a refused read runs the fallback on the same file; with the real translator,
// built V8 and V7 designs import to the drawing kept in tests/data (GX_UPDATE_GOLDEN=1 rewrites it).
#include "commandtest.h"
#include "dgnlib/builder.h"
#include "dwgdb/dwgdb.h"
#include "dgnhostfixture.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace dgnread_translator_test {

const std::string kSampleDxf = std::string(GX_SAMPLES_DIR) + "/dwg/b16_n.dxf";

// ezdxf's audit (errors and fixes) and the model space's entity counts.
const char* const kEzdxfScript = R"PY(
import sys, collections, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
kinds = collections.Counter(e.dxftype() for e in doc.modelspace())
print(" ".join("%s=%d" % kv for kv in sorted(kinds.items())))
)PY";

struct RecordedCall {
    std::string path;
    const void* database = nullptr;
    const void* drawing = nullptr;
    const void* app = nullptr;
    int mode = 0;
    long liveDatabases = 0;
    int result = 0;
};

class DgnReadTranslatorTest : public DgnHostTest {
protected:
    void TearDown() override {
        module_.reset();
        if (recorder_) FreeLibrary(recorder_);
        gx::MapModuleName("dwgtranslator", "libgxdwgtranslator.so");
        DgnHostTest::TearDown();
    }
    template <class Fn>
    Fn Entry(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(recorder_, name)));
    }
    // Maps "dwgtranslator" to the recorder and holds it loaded; databases are saved into the test's
    // folder, the first `refusals` calls answer -1.
    void UseRecorder(int refusals) {
        if (real_.empty()) real_ = gx::ResolveModulePath("dwgtranslator");
        ASSERT_FALSE(real_.empty());
        gx::MapModuleName("dwgtranslator", DGN_RECORDING_TRANSLATOR);
        recorder_ = LoadLibraryA(DGN_RECORDING_TRANSLATOR);
        ASSERT_NE(recorder_, nullptr);
        auto reset = Entry<void (*)(const char*, int, const char*)>("RecorderReset");
        ASSERT_NE(reset, nullptr);
        reset(File("").c_str(), refusals, real_.c_str());
    }
    std::vector<RecordedCall> Calls() {
        using CountFn = int (*)();
        using CallFn =
            bool (*)(int, const char**, const void**, const void**, const void**, int*, long*, int*);
        auto count = Entry<CountFn>("RecorderCallCount");
        auto call = Entry<CallFn>("RecorderCall");
        std::vector<RecordedCall> calls(count ? static_cast<size_t>(count()) : 0);
        for (size_t i = 0; i < calls.size(); ++i) {
            const char* path = nullptr;
            RecordedCall& c = calls[i];
            EXPECT_TRUE(call(static_cast<int>(i), &path, &c.database, &c.drawing, &c.app, &c.mode,
                             &c.liveDatabases, &c.result));
            c.path = path;
        }
        return calls;
    }
    // The ezdxf lines for a DXF file, or empty when ezdxf is missing (a failure under CI=true).
    std::string Ezdxf(const std::string& dxf) {
        if (!translatortest::HavePythonModule("ezdxf")) return "";
        std::string out;
        translatortest::WriteFile(File("peer.py"), kEzdxfScript);
        EXPECT_EQ(translatortest::RunCommand("/usr/bin/python3 " + File("peer.py") + " " + dxf, out), 0)
            << out;
        return out;
    }
    // A design of a line, a line string, an arc and a cell of two lines on level 3 in red.
    static void Build(Dgn8::DesignBuilder& b) {
        b.TableLevel(3, "Walls", 3);
        b.Line({0, 0, 0}, {10, 0, 0});
        b.LineString({{0, 1, 0}, {4, 5, 0}, {8, 1, 0}}).Level(3).Color(3);
        b.Arc({5, 5, 0}, 2, 2, 0, 1.5);
        b.BeginCell("DOOR", {}, {20, 0, 0});
        b.Line({20, 0, 0}, {21, 0, 0});
        b.Line({21, 0, 0}, {21, 2, 0});
        b.End();
    }
    std::map<int, int> KindCounts() const {
        std::map<int, int> counts;
        for (GraphicStruct* g : ModelGraphics())
            ++counts[GraphicRecKind(g)];
        return counts;
    }

    HMODULE recorder_ = nullptr;
    std::string real_; // the real translator's file
};

TEST_F(DgnReadTranslatorTest, TheTranslatorGetsTheConvertedDatabaseClosedAfterTheCall) {
    Dgn8::DesignBuilder b;
    Build(b);
    const std::string path = File("plan.dgn");
    b.Register(path, Dgn8::DesignVersion::V8);
    UseRecorder(0);
    TkResetCounters();
    EXPECT_EQ(Read(path), 1);
    const std::vector<RecordedCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, path);
    EXPECT_NE(calls[0].database, nullptr);
    EXPECT_EQ(calls[0].drawing, d_);
    EXPECT_EQ(calls[0].app, app_);
    EXPECT_EQ(calls[0].mode, 10);
    EXPECT_EQ(calls[0].liveDatabases, 1);
    EXPECT_EQ(calls[0].result, 1);
    EXPECT_EQ(TkGetCounters().liveDatabases, 0);
    EXPECT_FALSE(ModelGraphics().empty()); // the real translator read what the recorder passed on
    const std::string out = Ezdxf(File("call1.dxf"));
    if (out.empty()) GTEST_SKIP() << "ezdxf is missing";
    // No error; the bridge's line weights (the tuner's negative widths) are fixes to ezdxf.
    EXPECT_NE(out.find("audit 0 "), std::string::npos) << out;
    EXPECT_NE(out.find("ARC=1"), std::string::npos) << out;
    EXPECT_NE(out.find("INSERT=1"), std::string::npos) << out;
    EXPECT_NE(out.find("LINE=1 POLYLINE=1"), std::string::npos) << out;
}

// A refused read of the design goes on to the fallback, which loads the same file as a drawing and
// hands the translator a second database.
TEST_F(DgnReadTranslatorTest, ARefusedReadRunsTheFallbackOnTheSameFile) {
    REQUIRE_SAMPLE(kSampleDxf);
    const std::string path = File("both.dgn");
    std::filesystem::copy_file(kSampleDxf, path);
    Dgn8::DesignBuilder b;
    Build(b);
    b.Register(path, Dgn8::DesignVersion::V8); // the DGN library finds the design, the toolkit the file
    UseRecorder(1);
    TkResetCounters();
    EXPECT_EQ(Read(path), 1);
    const std::vector<RecordedCall> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].result, -1);
    EXPECT_EQ(calls[1].path, path);
    EXPECT_EQ(calls[1].drawing, d_);
    EXPECT_EQ(calls[1].mode, 10);
    EXPECT_EQ(calls[1].result, 1);
    EXPECT_EQ(TkGetCounters().liveDatabases, 0);
    const std::map<int, int> counts = KindCounts();
    EXPECT_EQ(counts.at(GRAPHIC_KIND_CUSTOM), 114 + 80);
    EXPECT_EQ(counts.at(GRAPHIC_KIND_TEXT), 74);
    EXPECT_EQ(counts.at(GRAPHIC_KIND_ARC), 6);
    const std::string out = Ezdxf(File("call2.dxf"));
    if (out.empty()) GTEST_SKIP() << "ezdxf is missing";
    EXPECT_NE(out.find("audit 0 0"), std::string::npos) << out;
    EXPECT_NE(out.find("LINE=114"), std::string::npos) << out;

    // Refused twice: the fallback's answer is the import's, and no database is left open.
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    UseRecorder(2);
    EXPECT_EQ(Read(path), -1);
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_TRUE(ModelGraphics().empty());
    EXPECT_EQ(TkGetCounters().liveDatabases, 0);
}

// Compares a drawing's dump with a file of tests/data.
void ExpectDumpAsIn(const std::string& dump, const char* name) {
    const std::string path = std::string(GX_TEST_DATA_DIR) + "/" + name;
    if (const char* update = std::getenv("GX_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(dump, expected.str()) << "dump differs from " << name;
}

TEST_F(DgnReadTranslatorTest, BuiltDesignsImportAsTheKeptDrawing) {
    for (const auto version : {Dgn8::DesignVersion::V8, Dgn8::DesignVersion::V7}) {
        SCOPED_TRACE(version == Dgn8::DesignVersion::V8 ? "V8" : "V7");
        Dgn8::DesignBuilder b;
        Build(b);
        const std::string path = File(version == Dgn8::DesignVersion::V8 ? "v8.dgn" : "v7.dgn");
        b.Register(path, version);
        ASSERT_EQ(Read(path), 1);
        ExpectDumpAsIn(HostDumpDrawing(d_), "dgnread_design.txt");
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
    }
}

} // namespace dgnread_translator_test
