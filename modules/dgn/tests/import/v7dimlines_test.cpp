// Dimensions and multilines of a host drawing written by the V7 writer and read back: through the DGN
// library and the bridge into a database whose DXF ezdxf measures (the measurements the host's
// dimensions stand for), through DGNREAD into the host's dimensions and multilines of the same kinds,
// and through `gxhost convert` into a V7 copy that keeps them. A missing peer skips locally and fails
// under CI=true.
#include "bridge/br2functions.h"
#include "import/toolkitio.h"

#include "model/dimensiongr.h"
#include "model/multilinegr.h"
#include "v7/dgnloader.h"
#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffdim.h"
#include "v7/isffseed.h"
#include "v7/isffsettings.h"
#include "v7/isffstream.h"
#include "v7feed/v7feed.h"

#include "dgnhostfixture.h"

#include "dgnlib/design.h"
#include "dgnlib/ledger.h"
#include "dwgdb/dwgdb.h"

#include <coredb.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace v7dimlines_test {

const char* const kMeasure = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
f = lambda v: "%.6g" % (v + 0.0)
for e in doc.modelspace():
    t = e.dxftype()
    if t == "DIMENSION":
        m = e.get_measurement()
        e.override().render()
        print(t, e.dxf.dimtype & 15, f(m) if isinstance(m, float) else "(%s,%s)" % (f(m.x), f(m.y)))
    elif t == "LEADER":
        print(t, len(e.vertices))
    elif t == "MLINE":
        print(t, len(e.vertices), [f(x.offset) for x in e.style.elements])
print("audit", len(doc.audit().errors))
)PY";

// The types of a V7 file's elements and their counts.
std::map<int, int> TypeCounts(const std::string& path) {
    std::map<int, int> counts;
    CIsffStream in;
    if (!in.Open(path.c_str())) return counts;
    CDgnLoader loader;
    loader.Load(in);
    for (const CIsffNode& node : loader.GetElements())
        ++counts[node.GetElement()->GetType()];
    return counts;
}

class V7DimLines : public DgnHostTest {
protected:
    static CPropertyGr Pen() { return CPropertyGr(0, "CONTINUOUS", 0.0, "0"); }
    // A drawing of every host dimension kind and a multiline, written as V7.
    std::string WriteDimensionsAndMultiline() {
        GraphicStruct* root = DrawingGetModelRoot(d_);
        CLinearDimension linear{Pen()};
        // Extension points (0, 0) and (4, 0), the text at (2, 2.5), the dimension line at y = 2, measured
        // along X.
        linear.SetPoints(CVertex(0, 0, 0), CVertex(4, 0, 0), CVertex(2, 2.5, 0), CVertex(4, 2, 0),
                         CVertex(-1, 0, 0));
        linear.CreateGraphic(app_, root, d_);
        CAngularDimension angular{Pen()};
        // The vertex, a point of each leg, the arc and the text.
        angular.SetPoints(CVertex(10, 0, 0), CVertex(15, 0, 0), CVertex(10, 5, 0), CVertex(13, 3, 0),
                          CVertex(14, 4, 0));
        angular.CreateGraphic(app_, root, d_);
        for (int diameter : {0, 1}) {
            CCircularDimension circular{Pen()};
            circular.SetPointsAndMode(CVertex(20, 0, 0), CVertex(23, 0, 0), CVertex(26, 0, 0), diameter);
            circular.CreateGraphic(app_, root, d_);
        }
        CLeaderDimension leader{Pen()};
        leader.SetTextPoint(CVertex(35, 5, 0));
        leader.AddPoint(CVertex(30, 0, 0));
        leader.AddPoint(CVertex(32, 3, 0));
        leader.AddPoint(CVertex(35, 5, 0));
        leader.CreateGraphic(app_, root, d_);
        CMultiLine3D multiline{CBrushedPropertyGr(Pen())};
        multiline.AddVertex(CVertex3D(CVertex(0, 10, 0)));
        multiline.AddVertex(CVertex3D(CVertex(10, 10, 0)));
        multiline.AddVertex(CVertex3D(CVertex(10, 20, 0)));
        multiline.SetLineCount(2);
        multiline.SetLineOffset(0, 0.5);
        multiline.SetLineOffset(1, -0.5);
        multiline.SetScale(1);
        multiline.CreateGraphic(app_, root, d_);
        const std::string path = File("dims.dgn");
        EXPECT_EQ(Module().Write(path.c_str(), 0, root, d_, app_, 1), 0);
        return path;
    }
    // The host graphics of model space by their regen class.
    std::map<std::string, int> Classes(DrawingStruct* drawing) {
        std::map<std::string, int> counts;
        HostPosition pos = 0;
        GraphicStruct* root = DrawingGetModelRoot(drawing);
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
            for (const char* name : {"KVW25DimLin", "KVW25DimAng", "KVW25DimDia", "KVW25DimRad",
                                     "KVW25DimDat", "KVW25DimLead", "KV_Multiline"})
                if (GraphicRecRegenID(g) == RegenMethodFromName(app_, name)) ++counts[name];
        return counts;
    }

    // The V7 file through the DGN library and the bridge: the database (the caller frees it with
    // BR2FreeDatabase, then calls TkShutdown), null when a step fails.
    TkDatabase* Convert(const std::string& dgn) {
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        TkSetHooks(&hooks);
        translatortest::WriteFile(File("adinit.dat"), "adinit\n");
        int16_t error = 0;
        if (!TkInitialize(File("adinit.dat").c_str(), &error) || BR2Initialize(nullptr) != 0) return nullptr;
        Dgn8::Ref<Dgn8::IDPString> path(Dgn8::IDPString::CreateA(dgn.c_str()));
        Dgn8::IDPFile7* raw = nullptr;
        const Dgn8::V7FeedInstalled feed;
        if (Dgn8::IDPFile7::CreateFromFile(path.Get(), &raw) != 0) return nullptr;
        Dgn8::Ref<Dgn8::IDPFile7> file(raw);
        Dgn8::IDPDesignFile* created = nullptr;
        Dgn8::IDPDesignFile::Create(&created);
        Dgn8::Ref<Dgn8::IDPDesignFile> design(created);
        if (design->LoadV7(file.Get()) != 0) return nullptr;
        Dgn8::Ref<Dgn8::IDPModels> models(Dgn8::Query<Dgn8::IDPModels>(design.Get()));
        Dgn8::IDPModel* model = nullptr;
        if (!models || models->GetModel(0, &model) != 0) return nullptr;
        Dgn8::Ref<Dgn8::IDPModel> held(model);
        TkDatabase* db = nullptr;
        return BR2ConvertModel(held.Get(), &db, nullptr) == 0 ? db : nullptr;
    }
};

TEST_F(V7DimLines, ALinearDimensionAndAMultiLineBecomeHostGraphics) {
    const std::string dims = WriteDimensionsAndMultiline();
    EXPECT_EQ(TypeCounts(dims)[33], 5);
    EXPECT_EQ(TypeCounts(dims)[36], 1);

    // DGNREAD: the host's dimensions and multiline of the same kinds.
    DrawingStruct* back = HostDrawingNew(app_);
    EXPECT_EQ(Module().Read(dims.c_str(), 0, 0, back, app_, nullptr, 0), 1);
    EXPECT_EQ(Classes(back), (std::map<std::string, int>{{"KVW25DimLin", 1},
                                                         {"KVW25DimAng", 1},
                                                         {"KVW25DimRad", 1},
                                                         {"KVW25DimDia", 1},
                                                         {"KVW25DimLead", 1},
                                                         {"KV_Multiline", 1}}));
    HostDrawingClose(&back);

    // gxhost: a V7 copy of the file keeps them.
    std::string out;
    const std::string copy = File("back.dgn");
    ASSERT_EQ(translatortest::RunCommand("GX_HOME='" + File("") + "' " + std::string(GX_BIN_DIR) +
                                             "/gxhost convert '" + dims + "' '" + copy + "'",
                                         out),
              0)
        << out;
    EXPECT_EQ(TypeCounts(copy)[33], 5);
    EXPECT_EQ(TypeCounts(copy)[36], 1);
}

TEST_F(V7DimLines, TheBridgeMeasuresWhatTheHostsDimensionsStandFor) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    const std::string dims = WriteDimensionsAndMultiline();
    module_.reset();

    // The file through the DGN library and the bridge, saved as DXF.
    const std::string dxf = File("dims.dxf");
    TkDatabase* db = Convert(dims);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(TkSaveFile(db, dxf.c_str(), 0, 7, 1, 12, 1, 1)) << TkLastError();
    BR2FreeDatabase(&db);
    TkShutdown();

    translatortest::WriteFile(File("measure.py"), kMeasure);
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 '" + File("measure.py") + "' '" + dxf + "'", out),
              0)
        << out;
    // The host's: 4 between the extension points, 90 degrees between the legs, radius 3, diameter 6.
    EXPECT_EQ(out, "DIMENSION 0 4\n"
                   "DIMENSION 2 90\n"
                   "DIMENSION 4 3\n"
                   "DIMENSION 3 6\n"
                   "LEADER 3\n"
                   "MLINE 3 ['0.5', '-0.5']\n"
                   "audit 0\n");
}

// A design file of the V7 classes: the 2D seed in master units of 1000 units of resolution, a line
// string with its element id, and a label line whose second point is associated with the line
// string's second segment.
std::string LabelLineFile(const std::string& path) {
    CIsffOutStream seedOut;
    seedOut.OpenMemory();
    WriteSeedDesignFile(seedOut, 0);
    CIsffStream in;
    in.OpenBuffer(seedOut.GetMemoryData(), seedOut.GetMemorySize());
    CDgnLoader loader;
    loader.Load(in);
    loader.GetSettings()->SetSubunitsPerMaster(1);
    loader.GetSettings()->SetUorPerSubunit(1000);
    CIsffOutStream out;
    out.OpenMemory();
    out.Set3D(0);
    out.SetUorFactor(1000);
    loader.WriteAll(out);
    CIsffShape line(4, 3);
    line.SetVertex(0, CVertex(0, 0, 0));
    line.SetVertex(1, CVertex(10, 0, 0));
    line.SetVertex(2, CVertex(10, 10, 0));
    auto* id = new CAssocAttrib(CBaseAttrib(3, ASSOC_LINKAGE_ID));
    id->m_assocId = 7;
    line.AddLinkage(id);
    line.Write(out);
    CIsffDimension label(1000);
    label.SetDimensionType(52);
    label.AddPoint(CVertex(0, 0, 0), 0, FALSE, 0);
    label.AddPoint(CVertex(), 0, FALSE, 1);
    const CAssocPoint record = CAssocPoint::Vertex(7, 1, 1, 4);
    label.m_points[1].m_x = record.GetValue(0);
    label.m_points[1].m_y = record.GetValue(1);
    label.m_points[1].m_z = record.GetValue(2);
    label.Write(out);
    out.WriteTermination();
    translatortest::WriteFile(
        path, std::string(static_cast<const char*>(out.GetMemoryData()), out.GetMemorySize()));
    return path;
}

TEST_F(V7DimLines, ALabelLineLabelsTheSegmentItsAssociatedPointLiesOn) {
    const std::string dgn = LabelLineFile(File("label.dgn"));
    TkDatabase* db = Convert(dgn);
    ASSERT_NE(db, nullptr);
    std::vector<TkDimensionBody> dims;
    TkHandle model{};
    TkSpaceBlockHandle(db, &model, 1);
    TkBlockRecord record{};
    TkGetBlockRecord(db, model, &record);
    TkEntityHeader header{};
    auto body = std::make_unique<TkEntityBody>();
    TkRewindEntities(db, record.entities);
    while (TkNextEntity(db, record.entities, &header, body.get()))
        if (header.kind == TK_DIMENSION) dims.push_back(body->dimension);
    BR2FreeDatabase(&db);
    TkShutdown();
    ASSERT_EQ(dims.size(), 2u);
    for (const TkDimensionBody& d : dims) {
        EXPECT_NEAR(d.point13[0], 10, 1e-9);
        EXPECT_NEAR(d.point13[1], 0, 1e-9);
        EXPECT_NEAR(d.point14[1], 10, 1e-9);
    }
    // The labelled point a quarter along it, the direction 90 degrees.
    EXPECT_NEAR(dims[0].textMidpoint[1], 2.5, 1e-9);
    EXPECT_STREQ(dims[1].text, "90.00%%d");
}

} // namespace v7dimlines_test
