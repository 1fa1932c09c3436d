// The databases the V8 road fills, saved as DXF and read by ezdxf (a clean audit and the expected
// entities) and by GDAL's ogrinfo (no error): for the STL samples and for a drawing with lines, arcs,
// texts, points, a block with its insert and a surface. A missing ezdxf or ogrinfo skips locally and
// fails under CI=true.
#include "commandtest.h"
#include "import/acdgn8.h"
#include "import/dgntoolkit.h"

#include "filtererror.h"
#include "peer/ogrinfo.h"
#include "translatorfixture.h"

#include "dwgdb/dwgdb.h"

#include <coredb.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

extern "C" int DGNWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);

namespace v8road_peer_test {

const char* const kScript = R"PY(
import sys, collections, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
kinds = collections.Counter(e.dxftype() for e in doc.modelspace())
print(" ".join("%s=%d" % kv for kv in sorted(kinds.items())))
)PY";

class V8RoadPeerTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSetPlugInDir(GX_MODULE_DIR);
    }
    void TearDown() override {
        SetV8SaveInspector(nullptr);
        DgnToolkitDetach();
        HostSetPlugInDir("");
        TranslatorHostTest::TearDown();
    }
    // The V8 road on the drawing: the filled database as DXF.
    std::string FillAsDxf() {
        const std::string dxf = File("filled.dxf");
        SetV8SaveInspector([&](TkDatabase* db) { EXPECT_TRUE(TkSaveFile(db, dxf.c_str(), 0, 7, 1, 12, 1, 1)); });
        dbWritePrivateProfileString("DGN_Export", "varV7", "0", Ini().c_str());
        EXPECT_EQ(DGNWRITE(File("out.dgn").c_str(), 0, DrawingGetModelRoot(d_), d_, app_, 0), FILTER_ERR_VERSION);
        EXPECT_FALSE(std::filesystem::exists(File("out.dgn")));
        return dxf;
    }
    // ezdxf's audit line and entity counts.
    std::string Ezdxf(const std::string& dxf) {
        std::string out;
        const std::string script = File("peer.py");
        translatortest::WriteFile(script, kScript);
        EXPECT_EQ(translatortest::RunCommand("/usr/bin/python3 " + script + " " + dxf, out), 0) << out;
        return out;
    }
    void ExpectOgrinfoReads(const std::string& dxf) {
        const ogrinfo::Listing listing = ogrinfo::Run(dxf);
        EXPECT_EQ(listing.errors.find("ERROR"), std::string::npos) << listing.errors;
        EXPECT_FALSE(listing.features.empty());
    }
};

TEST_F(V8RoadPeerTest, StlSamples) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    REQUIRE_OGRINFO();
    const auto stl = translatortest::LoadModule("StlTranslator.so");
    ASSERT_TRUE(stl);
    ASSERT_EQ(stl->Read((std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl").c_str(), 0, 0, d_, app_,
                        nullptr, 0),
              1);
    const std::string dxf = FillAsDxf();
    const std::string out = Ezdxf(dxf);
    EXPECT_NE(out.find("audit 0 0"), std::string::npos) << out;
    EXPECT_NE(out.find("POLYLINE="), std::string::npos) << out;
    ExpectOgrinfoReads(dxf);
}

TEST_F(V8RoadPeerTest, LinesArcsTextsBlocksAndASurface) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    REQUIRE_OGRINFO();
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dwg/b16_n.dxf";
    REQUIRE_SAMPLE(sample);
    // Lines, arcs, texts and points from the sample through the import's fallback.
    std::filesystem::copy_file(sample, File("b16.dgn"));
    {
        const auto dgn = translatortest::LoadModule("DgnTranslator.so");
        ASSERT_TRUE(dgn);
        ASSERT_EQ(dgn->Read(File("b16.dgn").c_str(), 0, 0, d_, app_, nullptr, 0), 1);
    }
    // A block of one line, inserted once, and a surface of two triangles.
    GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    VertexStruct* v = VertexNewEx(0, 0, 0);
    GraphicVertexAdd(line, v);
    VertexSet(v, 5, 5, 0);
    GraphicVertexAdd(line, v);
    VertexDispose(&v);
    GraphicAdd(root, line);
    const TableEntry block = BlocksAddBlock(BlocksFromDrawing(d_), "MARK", root);
    GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
    ASSERT_TRUE(InsertSetData(insert, BlocksFromDrawing(d_), block, nullptr));
    GraphicAdd(DrawingGetModelRoot(d_), insert);
    AddSurface({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});

    const std::string dxf = FillAsDxf();
    const std::string out = Ezdxf(dxf);
    EXPECT_NE(out.find("audit 0 0"), std::string::npos) << out;
    EXPECT_NE(out.find("ARC=6 "), std::string::npos) << out;
    EXPECT_NE(out.find("INSERT=1 "), std::string::npos) << out;
    EXPECT_NE(out.find("LINE=114 "), std::string::npos) << out;
    EXPECT_NE(out.find("POINT=80 "), std::string::npos) << out;
    EXPECT_NE(out.find("POLYLINE=1 "), std::string::npos) << out;
    EXPECT_NE(out.find("TEXT=74"), std::string::npos) << out;
    ExpectOgrinfoReads(dxf);
}

} // namespace v8road_peer_test
