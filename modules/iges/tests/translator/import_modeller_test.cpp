// IGESREAD of surfaces and solids through the host's 3D modeller, with a reader of the tests' own in
// the modeller: it keeps what it was given (the path, the bytes, the file as the library reads it
// back, which must stand alone) and answers, for each entity of the file, a polyline across the
// entity's box in millimetres, as the modeller answers.
#include "igesocct.h"
#include "igestrimmed.h"
#include "importfixture.h"

#include "filtererror.h"

#include <modeler3d.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace igestest {
namespace {

// What the tests' reader saw of one file.
struct ReadRecord {
    std::string path;
    std::string text;
    int status = -1; // the library's reading of it
    SGlobalSection global{};
    std::vector<int> types; // its top-level entities
};

struct ReaderLog {
    std::vector<ReadRecord> reads;
    std::vector<int> flags; // of NextResult
    bool answer = true;     // what Read answers when the file gave something
    bool results = true;    // whether NextResult hands the graphics out
    int live = 0;           // readers not released
};

// Millimetres per unit of a Global section, as the modeller takes it (flag 3: by name).
double MillimetresOfGlobal(const SGlobalSection& g) {
    if (g.nUnitsFlag != 3) return MillimetresOfFlag(g.nUnitsFlag);
    const std::string name = g.szUnitsName;
    return name == "MM" ? 1.0 : name == "M" ? 1000.0 : name == "CM" ? 10.0 : 25.4;
}

// The corners of the box the reader answers for an entity: a sphere's, a B-spline surface's poles
// (that of a trimmed surface), else the unit box.
std::array<CIgesTriple, 2> BoxOf(CIgesEntity* e) {
    if (e->GetType() == 158) {
        auto* s = static_cast<CIgesSphere*>(e);
        const CIgesTriple c = s->GetCenter();
        const double r = s->GetRadius();
        return {CIgesTriple(c.x - r, c.y - r, c.z - r), CIgesTriple(c.x + r, c.y + r, c.z + r)};
    }
    if (e->GetType() == 144) e = static_cast<CIgesTrimmedSurface*>(e)->GetSurface();
    if (e && e->GetType() == 128) {
        auto* s = static_cast<CIgesRationalBSplineSurface*>(e);
        Box box;
        for (int i = 0; i <= s->GetUpperIndex(1); ++i)
            for (int j = 0; j <= s->GetUpperIndex(2); ++j)
                box.Add(s->GetControlPoint(i, j));
        return {CIgesTriple(box.lo[0], box.lo[1], box.lo[2]), CIgesTriple(box.hi[0], box.hi[1], box.hi[2])};
    }
    return {CIgesTriple(0, 0, 0), CIgesTriple(1, 1, 1)};
}

class TestIgesReader final : public IHostIgesTranslator {
public:
    explicit TestIgesReader(ReaderLog& log) : m_log(log) { ++m_log.live; }
    bool Read(const char* path) override {
        ReadRecord r;
        r.path = path;
        r.text = LoadFile(path);
        CIgesDB* db = CIgesDB::Create();
        r.status = db->Read(path);
        r.global = *db->GetGlobal();
        const double mm = MillimetresOfGlobal(r.global);
        for (int i = 0; i < db->GetEntityCount(); ++i) {
            CIgesEntity* e = db->GetEntity(i);
            r.types.push_back(e->GetType());
            const auto box = BoxOf(e);
            m_pending.push_back({CIgesTriple(box[0].x * mm, box[0].y * mm, box[0].z * mm),
                                 CIgesTriple(box[1].x * mm, box[1].y * mm, box[1].z * mm)});
        }
        db->Destroy();
        m_log.reads.push_back(r);
        return m_log.answer && !m_pending.empty();
    }
    GraphicStruct* NextResult(int flag) override {
        m_log.flags.push_back(flag);
        if (!m_log.results || m_pending.empty()) return nullptr;
        const auto box = m_pending.front();
        m_pending.erase(m_pending.begin());
        GraphicStruct* g = GraphicNewEx(nullptr, -1, 11, 0, 1);
        VertexStruct* v = VertexNewEx();
        for (const CIgesTriple& p : box) {
            VertexSet(v, p.x, p.y, p.z);
            GraphicVertexAdd(g, v);
        }
        VertexDispose(&v);
        return g;
    }
    void Release(int flag) override {
        --m_log.live;
        if (flag) delete this;
    }

private:
    ReaderLog& m_log;
    std::vector<std::array<CIgesTriple, 2>> m_pending;
};

class ModellerImportTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        if (const char* t = std::getenv("TMPDIR")) oldTmp_ = t, hadTmp_ = true;
        tmp_ = File("tmp");
        std::filesystem::create_directories(tmp_);
        setenv("TMPDIR", tmp_.c_str(), 1);
        HostSet3DModelerAvailable(true);
        HostSetIgesTranslatorFactory([this] { return new TestIgesReader(log_); });
    }
    void TearDown() override {
        HostSetIgesTranslatorFactory(nullptr);
        HostSet3DModelerAvailable(true);
        if (hadTmp_)
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(log_.live, 0) << "a reader was not released";
        ImportTest::TearDown();
    }
    // What the temporary folder holds.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> out;
        for (const auto& f : std::filesystem::directory_iterator(tmp_))
            out.push_back(f.path().string());
        return out;
    }
    // The exact extents of a graphic in the drawing.
    static std::array<double, 6> Extents(GraphicStruct* g) {
        ExtentsStruct* e = ExtentsNewEx();
        GraphicGetExactExtents(g, e);
        std::array<double, 6> out = {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e),
                                     ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)};
        ExtentsDispose(&e);
        return out;
    }

    ReaderLog log_;
    std::string tmp_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

CIgesSphere* AddSphere(CIgesDB* db, double r, CIgesTriple c) {
    auto* s = static_cast<CIgesSphere*>(db->AddEntity(158));
    s->SetRadius(r);
    s->SetCenter(c);
    return s;
}

// A trimmed bilinear patch over [x0, x0 + 2] x [0, 1] at height z, bounded by its own edges.
CIgesTrimmedSurface* AddTrimmedPatch(CIgesDB* db, double x0, double z) {
    auto* t = static_cast<CIgesTrimmedSurface*>(db->AddEntity(144));
    FillBSplineSurface(static_cast<CIgesRationalBSplineSurface*>(t->SetSurface(128)), 1, 2,
                       [&](int i, int j) { return CIgesTriple(x0 + 2.0 * i, j, z); });
    SetOuterPolygon(t, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{x0, 0, z}, {x0 + 2, 0, z}, {x0 + 2, 1, z}, {x0, 1, z}});
    return t;
}

// The modeller answers in millimetres: what comes back is scaled into the file's unit, for every
// unit (a sphere of radius 2 about (10, 0, 0) lands there in the drawing's unit).
TEST_F(ModellerImportTest, ScaledFromMillimetresIntoTheFilesUnit) {
    struct Case {
        int flag;
        const char* name;
        double size; // the drawing's coordinates of one file unit
    } cases[] = {{1, "INCH", 1}, {2, "MM", 1}, {6, "M", 1}, {10, "CM", 1}, {3, "M", 1}, {11, "UIN", 1}};
    for (const Case& c : cases) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        log_.reads.clear();
        ASSERT_EQ(Import([&](CIgesDB* db) {
                      db->GetGlobal()->nUnitsFlag = c.flag;
                      std::strcpy(db->GetGlobal()->szUnitsName, c.name);
                      AddSphere(db, 2, {10, 0, 0});
                  }),
                  1)
            << c.name;
        ASSERT_EQ(log_.reads.size(), 1u) << c.name;
        EXPECT_EQ(log_.reads[0].global.nUnitsFlag, c.flag) << c.name;
        const auto graphics = Children(Model());
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        EXPECT_EQ(log_.flags, (std::vector<int>{0, 0})) << c.name;
        log_.flags.clear();
        const auto box = Extents(graphics[0]);
        const double expected[6] = {8, -2, -2, 12, 2, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(box[i], expected[i] * c.size, 1e-12 * c.size) << c.name << " " << i;
    }
}

// Entities of different attributes go into files of their own (unique, in the temporary folder,
// standing alone), and each graphic lands on the layer of its entity's view with the entity's pen,
// complemented against the background; the reader's flag is whether the application's variable is set.
TEST_F(ModellerImportTest, PlacedWithTheEntitysAttributes) {
    DrawingSetModelBackground(d_, 0x00FFFF);
    TableSetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_IGES_READ_FLAG, 7);
    ASSERT_EQ(Import([](CIgesDB* db) {
                  db->GetGlobal()->nLineWeightGradations = 10;
                  db->GetGlobal()->dMaxLineWeight = 2.0;
                  auto* view = static_cast<CIgesView*>(db->AddEntity(410));
                  auto* name = static_cast<CIgesProperty*>(view->AddProperty(406));
                  name->SetForm(15);
                  name->SetString(0, "Top", 3);
                  CIgesTrimmedSurface* t = AddTrimmedPatch(db, 0, 1);
                  t->SetView(db->RegisterView(view));
                  t->SetColor(0x00FFFF);
                  t->SetLineWeight(3);
                  AddSphere(db, 1, {0, 0, 0})->SetColor(0x336699);
              }),
              1);
    const auto graphics = Children(Model());
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(LayerName(graphics[0]), "Top");
    EXPECT_EQ(GraphicGetPenColor(graphics[0]), 0xFF0000);
    EXPECT_DOUBLE_EQ(GraphicGetPenWidth(graphics[0]), 0.6);
    const auto box = Extents(graphics[0]);
    EXPECT_NEAR(box[3], 2, 1e-12);
    EXPECT_NEAR(box[5], 1, 1e-12);
    EXPECT_EQ(GraphicGetPenColor(graphics[1]), 0x336699);
    EXPECT_EQ(LayerName(graphics[1]), "0"); // no view: the drawing's current layer

    ASSERT_EQ(log_.reads.size(), 2u);
    EXPECT_NE(log_.reads[0].path, log_.reads[1].path);
    for (const ReadRecord& r : log_.reads) {
        EXPECT_EQ(r.path.rfind(tmp_ + "/", 0), 0u) << r.path;
        EXPECT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(r.types.size(), 1u) << r.text;
    }
    // The trimmed surface's file holds it, its surface, boundary and curves, but no view.
    EXPECT_EQ(log_.reads[0].types, std::vector<int>{144});
    EXPECT_EQ(log_.reads[0].text.find("     410"), std::string::npos);
    EXPECT_EQ(log_.flags, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_TRUE(TempFiles().empty());
}

// Consecutive top-level surfaces and solids of the same colour, line weight and view share one file
// and one read, a thousand at most; an entity converted otherwise or a change of attributes begins
// another file. What comes back keeps the order of the file.
TEST_F(ModellerImportTest, ConsecutiveEntitiesOfTheSameAttributesShareOneFile) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  AddTrimmedPatch(db, 0, 0);
                  AddSphere(db, 1, {5, 0, 0});
                  AddTrimmedPatch(db, 10, 0);
                  static_cast<CIgesLine*>(db->AddEntity(110))->SetEnd({1, 1, 0});
                  AddSphere(db, 1, {20, 0, 0});
                  AddSphere(db, 1, {30, 0, 0})->SetColor(0x336699);
                  AddSphere(db, 1, {40, 0, 0})->SetColor(0x336699);
                  AddSphere(db, 1, {50, 0, 0})->SetLineWeight(2);
                  for (int i = 0; i < 1001; ++i)
                      AddSphere(db, 1, {100.0 + 10 * i, 0, 0});
              }),
              1);
    std::vector<std::vector<int>> files;
    for (const ReadRecord& r : log_.reads)
        files.push_back(r.types);
    ASSERT_EQ(files.size(), 6u);
    EXPECT_EQ(files[0], (std::vector<int>{144, 158, 144}));
    EXPECT_EQ(files[1], std::vector<int>{158});
    EXPECT_EQ(files[2], (std::vector<int>{158, 158}));
    EXPECT_EQ(files[3], std::vector<int>{158});
    EXPECT_EQ(files[4].size(), 1000u);
    EXPECT_EQ(files[5], std::vector<int>{158});
    EXPECT_TRUE(TempFiles().empty());

    const auto graphics = Children(Model());
    ASSERT_EQ(graphics.size(), 1009u);
    const double lows[] = {0, 4, 10, 0, 19, 29, 39, 49};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(Extents(graphics[i])[0], lows[i], 1e-9) << i;
    EXPECT_EQ(GraphicGetPenColor(graphics[5]), 0x336699);
    EXPECT_EQ(GraphicGetPenColor(graphics[6]), 0x336699);
    for (size_t i = 8; i < graphics.size(); ++i)
        EXPECT_NEAR(Extents(graphics[i])[0], 99 + 10.0 * static_cast<double>(i - 8), 1e-9) << i;
}

// Without a modeller, or one without an IGES reader, surfaces and solids are skipped and the import
// succeeds.
TEST_F(ModellerImportTest, WithoutAModellerNothingIsImported) {
    for (int road = 0; road < 2; ++road) {
        HostSet3DModelerAvailable(road != 0);
        if (road == 1) HostSetIgesTranslatorFactory([]() -> IHostIgesTranslator* { return nullptr; });
        ASSERT_EQ(Import([](CIgesDB* db) {
                      AddSphere(db, 1, {0, 0, 0});
                      AddTrimmedPatch(db, 0, 0);
                  }),
                  1)
            << road;
        EXPECT_TRUE(Children(Model()).empty()) << road;
        EXPECT_TRUE(log_.reads.empty()) << road;
        EXPECT_TRUE(TempFiles().empty()) << road;
    }
}

// The temporary file is deleted however the conversion ends: a read answering false or answering no
// graphic (a trace line names the type of each entity the file held; the import goes on), a write
// that fails after making the file, no temporary folder to write in (both end the import with
// "Illegal Value"). The sphere and the patch, of the same attributes, go in one file.
TEST_F(ModellerImportTest, NoTemporaryFileIsLeftBehind) {
    const auto build = [](CIgesDB* db) {
        AddSphere(db, 1, {0, 0, 0});
        AddTrimmedPatch(db, 0, 0);
    };
    struct Case {
        const char* what;
        bool answer, results;
        int rc;
        size_t reads, graphics;
    } cases[] = {{"read false", false, true, 1, 1, 0},
                 {"no graphic", true, false, 1, 1, 0},
                 {"both read", true, true, 1, 1, 2}};
    for (const Case& c : cases) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        HostTraceClear();
        log_ = ReaderLog();
        log_.answer = c.answer;
        log_.results = c.results;
        EXPECT_EQ(Import(build), c.rc) << c.what;
        EXPECT_EQ(log_.reads.size(), c.reads) << c.what;
        EXPECT_EQ(Children(Model()).size(), c.graphics) << c.what;
        EXPECT_TRUE(TempFiles().empty()) << c.what;
        const int traced = TraceCount("The 3D modeller made nothing of object type 158.") +
                           TraceCount("The 3D modeller made nothing of object type 144.");
        EXPECT_EQ(traced, c.graphics ? 0 : 2) << c.what;
    }

    // A write that fails once the file is made: the file may grow to 200 bytes only.
    log_ = ReaderLog();
    const std::string input = File("in.igs");
    {
        DbHolder db;
        build(db.db);
        ASSERT_EQ(db->Write(input.c_str()), 0);
    }
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    const int failed = Read(input);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(failed, FILTER_ERR_VALUE);
    EXPECT_TRUE(log_.reads.empty());
    EXPECT_TRUE(TempFiles().empty());

    // A temporary folder that cannot take a file.
    const std::string notFolder = File("plain");
    translatortest::WriteFile(notFolder, "x");
    setenv("TMPDIR", notFolder.c_str(), 1);
    EXPECT_EQ(Read(input), FILTER_ERR_VALUE);
    setenv("TMPDIR", tmp_.c_str(), 1);
    EXPECT_TRUE(log_.reads.empty());
    EXPECT_EQ(translatortest::ReadFile(notFolder), "x");
}

// An entity whose dependents reach one of them again cannot be written: it is skipped with a trace
// line and the import goes on with the next.
TEST_F(ModellerImportTest, AnEntityWhoseDependentsLoopIsSkipped) {
    FileBuilder f;
    const int loop = f.Add(102, "102,1,1;"); // holds itself
    const int surface = f.Add(128, "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,"
                                   "0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;");
    const int boundary = f.Add(142, "142,0," + std::to_string(surface) + ",0," + std::to_string(loop) + ",1;");
    f.Add(144, "144," + std::to_string(surface) + ",1,0," + std::to_string(boundary) + ";");
    f.Add(158, "158,2.,0.,0.,0.;");
    translatortest::WriteFile(File("loop.igs"), f.Build());
    ASSERT_EQ(Read(File("loop.igs")), 1);
    EXPECT_EQ(TraceCount("Object type 144 refers to itself through its dependents: skipped."), 1);
    ASSERT_EQ(log_.reads.size(), 1u);
    EXPECT_EQ(log_.reads[0].types, std::vector<int>{158});
    EXPECT_EQ(Children(Model()).size(), 1u);
    EXPECT_TRUE(TempFiles().empty());
}

// An entity holding a number that is not finite is left out and counted; a composite curve keeps its
// other members, and a surface that references such a number below it never reaches the modeller.
// non_finite.igs (a regression file of the fuzz targets) holds a line to -1.0E999, a good line, a
// composite curve of a line from 1.0E400 and a good line, a point placed by a matrix that moves it by
// 1.0E400, a trimmed surface on a B-spline patch with a control point at 1D400, that patch again on
// its own, and a good patch.
TEST_F(ModellerImportTest, EntitiesHoldingNumbersThatAreNotFiniteAreLeftOut) {
    ASSERT_EQ(Read(std::string(GX_TEST_DATA_DIR) + "/non_finite.igs"), 1);
    // The good line, the composite curve with its good member, the good patch.
    const auto model = Children(Model());
    ASSERT_EQ(model.size(), 3u);
    EXPECT_EQ(Children(model[1]).size(), 1u);
    ASSERT_EQ(log_.reads.size(), 1u);
    EXPECT_EQ(log_.reads[0].types, std::vector<int>{128});
    for (const char* line : {"Object type 110 holds a number that is not finite: skipped.",
                             "Object type 116 holds a number that is not finite: skipped.",
                             "Object type 144 refers to a number that is not finite: skipped.",
                             "Object type 128 holds a number that is not finite: skipped."})
        EXPECT_GE(TraceCount(line), 1) << line;
    EXPECT_EQ(TraceCount("5 objects holding numbers that are not finite were skipped."), 1);
    EXPECT_TRUE(TempFiles().empty());
}

// The temporary file carries the file's Global section but for the digit counts and powers of ten,
// which stay the library's: a real the file holds with more digits than it declares keeps them.
TEST_F(ModellerImportTest, TheTemporaryFileKeepsEveryDigit) {
    FileBuilder f;
    f.global = "1H,,1H;,4Htest,8Htest.igs,4Htest,4Htest,32,5,3,20,6,4Htest,1.,2,2HMM,1,0.,"
               "15H20240101.120000,0.001,100.,6Hauthor,3Horg,11,0,15H20240101.120000;";
    f.Add(158, "158,1.23456789012345,10.5,0.,0.;");
    translatortest::WriteFile(File("digits.igs"), f.Build());
    ASSERT_EQ(Read(File("digits.igs")), 1);
    ASSERT_EQ(log_.reads.size(), 1u);
    const SGlobalSection& g = log_.reads[0].global;
    EXPECT_EQ((std::vector<int>{g.nSingleMaxPower, g.nSingleDigits, g.nDoubleMaxPower, g.nDoubleDigits}),
              (std::vector<int>{38, 6, 308, 15}));
    EXPECT_EQ(g.nUnitsFlag, 2);
    EXPECT_STREQ(g.szAuthor, "author");
    EXPECT_DOUBLE_EQ(g.dMinResolution, 0.001);
    EXPECT_NE(log_.reads[0].text.find("1.234567890123450"), std::string::npos) << log_.reads[0].text;
    const auto graphics = Children(Model());
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_NEAR(Extents(graphics[0])[3], 10.5 + 1.23456789012345, 1e-14);
}

// An importer that writes its database once the file is read and again once everything is
// converted.
class WritingImporter : public CIgesImp {
public:
    WritingImporter(const std::string& path, AppStruct* app, DrawingStruct* drawing, std::string before,
                    std::string after)
        : CIgesImp(path.c_str(), app, 0, drawing), m_before(std::move(before)), m_after(std::move(after)) {}
    void Open() override {
        CIgesImp::Open();
        EXPECT_EQ(GetDatabase()->Write(m_before.c_str()), 0);
    }
    void Finish() override { EXPECT_EQ(GetDatabase()->Write(m_after.c_str()), 0); }

private:
    std::string m_before, m_after;
};

// Writing an entity alone changes nothing of it: the file's database written before and after the
// import is the same (views, line fonts, colours, matrices, groups, notes and properties of the
// converted entities included), and the entity's file leaves out the groups and notes that point at
// it from outside.
TEST_F(ModellerImportTest, TheImportLeavesTheDatabaseAsItWas) {
    CIgesDB* db = CIgesDB::Create();
    FixDates(db);
    CIgesLineFontDefinition* font = db->AddLineFont(11);
    font->SetSegment(0, 1.0, true);
    font->SetSegment(1, 0.5, false);
    auto* view = static_cast<CIgesView*>(db->AddEntity(410));
    auto* name = static_cast<CIgesProperty*>(view->AddProperty(406));
    name->SetForm(15);
    name->SetString(0, "Side", 4);
    const int key = db->RegisterView(view);
    CIgesTrimmedSurface* t = AddTrimmedPatch(db, 0, 0);
    t->SetView(key);
    t->SetLineFont(11);
    t->SetColor(0x123456);
    t->SetMatrix(Rotation(30, 1, 2, 3));
    auto* label = static_cast<CIgesProperty*>(t->AddProperty(406));
    label->SetForm(15);
    label->SetString(0, "Patch", 5);
    FillNote(static_cast<CIgesGeneralNote*>(t->AddAssociativity(212)), "note", 0, 0);
    // A sphere in a group that its back pointers name.
    CIgesSphere* sphere = AddSphere(db, 1, {5, 0, 0});
    sphere->SetView(key);
    auto* group = static_cast<CIgesAssociativityInstance*>(sphere->AddAssociativity(402));
    group->SetForm(7);
    group->AddEntity(sphere);
    db->DetachEntity(sphere);
    db->AttachEntity(group);
    ASSERT_EQ(db->Write(File("in.igs").c_str()), 0);
    db->Destroy();

    WritingImporter importer(File("in.igs"), app_, d_, File("before.igs"), File("after.igs"));
    ASSERT_EQ(importer.Run(), 1);
    const std::string before = translatortest::ReadFile(File("before.igs"));
    EXPECT_EQ(FirstDifference(before, translatortest::ReadFile(File("after.igs"))), "");
    EXPECT_NE(before.find("4HSide"), std::string::npos);

    ASSERT_EQ(log_.reads.size(), 2u);
    for (const ReadRecord& r : log_.reads) {
        EXPECT_EQ(r.status, 0) << r.text;
        // No note, group or view: what refers to the entity from outside stays outside.
        for (const char* type : {"     212", "     402", "     410"})
            EXPECT_EQ(r.text.find(type), std::string::npos) << type << "\n" << r.text;
    }
    EXPECT_EQ(log_.reads[0].types, std::vector<int>{144});
    EXPECT_EQ(log_.reads[1].types, std::vector<int>{158});
    // Both on the view's layer, the sphere inside its group (the note is a graphic of its own).
    const auto polylines = ModelGraphics(11);
    const auto groups = ModelGraphics(7);
    ASSERT_EQ(polylines.size(), 1u);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(LayerName(polylines[0]), "Side");
    const auto members = Children(groups[0]);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(LayerName(members[0]), "Side");
}

} // namespace
} // namespace igestest
