// The shell entity of "RevIruri.drx": its record in DXF and DWG, what it refuses or cuts, its
// drawing, and the counting of the shell it holds.
#include "reviruri.h"

#include "dwgobj/dwgobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reviruritest {

// Starts the library and registers the class for each test, and counts the live shells around it,
// so a reference that a test or an entity fails to give back shows up as a failure.
class RevIruriTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(odInitialize(), eOk);
        RevIruri::rxInit();
        shells_ = G3ShellLiveCount();
    }
    void TearDown() override {
        RevIruri::rxUninit();
        odUninitialize();
        // The test's own locals are gone by now, so the count must be back where SetUp found it.
        EXPECT_EQ(G3ShellLiveCount(), shells_) << "a shell was not released";
    }
    long shells_ = 0;
};

// A unit square in z = 0 split into two triangles, the diagonal hidden.
G3Shell* Square() {
    G3Shell* shell = G3Shell::Create();
    shell->AddVertex(0, 0, 0);
    shell->AddVertex(1, 0, 0);
    shell->AddVertex(1, 1, 0);
    shell->AddVertex(0, 1, 0);
    // A flag belongs to the edge that starts at its corner. Edge 2 to 0 of the first triangle and
    // edge 0 to 2 of the second are the same diagonal, so both must be hidden.
    const int a[] = {0, 1, 2}, b[] = {0, 2, 3};
    const bool av[] = {true, true, false}, bv[] = {false, true, true};
    shell->AddFacet(a, 3, av);
    shell->AddFacet(b, 3, bv);
    return shell;
}

RevIruriPtr Filled() {
    RevIruriPtr e = RevIruri::createObject();
    G3Shell* shell = Square();
    e->geometry().setShell(shell);
    // The holder has its own reference by now; giving up the one from Square leaves the entity as
    // the only owner.
    shell->Release();
    e->setMaterialName("Oak");
    e->setInfo(OdString(u"part 7"));
    // Both flags are set against their defaults, so a reader that lost them would not pass.
    e->setEdgesVisible(false);
    e->setCastShadow(true);
    OdGeMatrix3d m;
    m.setToTranslation(OdGeVector3d(5, 6, 7));
    e->setMatrix(m);
    e->setExtents(OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0)));
    return e;
}

// Shell, texts, flags, matrix and extents of two entities are the same.
void ExpectSame(const RevIruri& a, const RevIruri& b) {
    EXPECT_EQ(std::u16string_view(a.materialName()), std::u16string_view(b.materialName()));
    EXPECT_EQ(std::u16string_view(a.info()), std::u16string_view(b.info()));
    EXPECT_EQ(a.edgesVisible(), b.edgesVisible());
    EXPECT_EQ(a.castShadow(), b.castShadow());
    EXPECT_TRUE(a.matrix().isEqualTo(b.matrix()));
    EXPECT_TRUE(a.extents() == b.extents());
    const G3Shell* x = a.geometry().shell();
    const G3Shell* y = b.geometry().shell();
    // ASSERT leaves only this helper, which is enough to keep the loops below from a null shell.
    ASSERT_TRUE(x && y);
    ASSERT_EQ(x->VertexCount(), y->VertexCount());
    ASSERT_EQ(x->FacetCount(), y->FacetCount());
    for (int f = 0; f < x->FacetCount(); ++f) {
        // Room for eight corners, where the facets of Square have three. The loop below runs to
        // the facet's full count, so larger facets would need larger arrays.
        int cx[8], cy[8];
        ASSERT_EQ(x->GetFacet(f, cx, 8), y->GetFacet(f, cy, 8));
        for (int c = 0; c < x->GetFacet(f); ++c) {
            EXPECT_EQ(cx[c], cy[c]);
            EXPECT_EQ(x->IsEdgeVisible(f, c), y->IsEdgeVisible(f, c)) << f << "/" << c;
        }
    }
}

// The entity's groups (as a reader meets them) followed by `own`, each "code value".
void EntityGroups(OdDxfTagFiler& filer, const std::vector<std::string>& own) {
    filer.clear();
    for (const char* g : {"330 0", "100 AcDbEntity", "8 0"}) {
        const std::string s(g);
        filer.appendRaw(std::stoi(s.substr(0, s.find(' '))), s.substr(s.find(' ') + 1));
    }
    for (const std::string& g : own) {
        const size_t blank = g.find(' ');
        // Splits at the first blank, so "1 a b" keeps "a b" as its value. Without a blank the
        // whole text is the code and the value is empty.
        filer.appendRaw(std::stoi(g.substr(0, blank)), blank == std::string::npos ? "" : g.substr(blank + 1));
    }
    filer.startReading();
}

// The record's groups up to the shell, the given texts and an identity matrix.
std::vector<std::string> Head(const std::string& material = "m", const std::string& info = "i",
                              const std::string& version = "1") {
    std::vector<std::string> g = {"100 RevIruri", "70 " + version, "1 " + material, "3 " + info, "290 1", "291 0"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) g.push_back(r == c ? "40 1" : "40 0");
    // Extents from (0,0,0) to (1,1,0); each point is spread over three groups whose codes lie 10
    // apart.
    g.insert(g.end(), {"12 0", "22 0", "32 0", "13 1", "23 1", "33 0"});
    return g;
}

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The points (0,0,0), (1,0,0) and (0,1,0), so only corners 0 to 2 name a vertex.
const std::vector<std::string> kThreeVertices = {"90 3", "10 0", "20 0", "30 0", "10 1", "20 0", "30 0",
                                                 "10 0", "20 1", "30 0"};


TEST_F(RevIruriTest, TheRecordReadsBackThroughDxfAndDwg) {
    RevIruriPtr e = Filled();
    OdDxfTagFiler dxf;
    e->dxfOutFields(&dxf);
    dxf.startReading();
    RevIruriPtr fromDxf = RevIruri::createObject();
    ASSERT_EQ(fromDxf->dxfInFields(&dxf), eOk);
    ExpectSame(*e, *fromDxf);

    OdDwgStreamFiler dwg;
    e->dwgOutFields(&dwg);
    dwg.rewind();
    RevIruriPtr fromDwg = RevIruri::createObject();
    ASSERT_EQ(fromDwg->dwgInFields(&dwg), eOk);
    ExpectSame(*e, *fromDwg);
    // The hidden diagonal is stored as -(v + 1).
    bool hidden = false;
    // In the first facet the diagonal starts at vertex 2, hence -(2 + 1) = -3. The second facet
    // stores it from vertex 0 as -1.
    for (OdUInt32 i = 0; i < dxf.groupCount(); ++i)
        hidden = hidden || (dxf.group(i).code == 93 && std::string(dxf.group(i).text) == "-3");
    EXPECT_TRUE(hidden);
}

TEST_F(RevIruriTest, ADxfRecordIsRefusedOrCutButNeverOverrun) {
    const std::string longMaterial(2500, 'm'), longInfo(400, 'i');
    struct Case {
        const char* what;
        std::vector<std::string> groups;
        OdResult result;
        int facets;  // -1: no shell
        size_t material, info;
    };
    // The case of left-out facets declares three: 0, 1, 9 names a vertex that is not there, 0, 1
    // is too short, and 0, -2, 2 is kept with the edge from vertex 1 hidden. The counts of
    // 2000000000 fail at the first group that is missing.
    const Case cases[] = {
        {"a later version", Plus(Head("m", "i", "2"), kThreeVertices), eReadError, -1, 0, 0},
        {"no subclass marker", {"70 1"}, eBadDxfSequence, -1, 0, 0},
        {"a shell without facets", Plus(Plus(Head(), kThreeVertices), {"91 0"}), eOk, -1, 1, 1},
        {"facets naming no vertex or too small are left out",
         Plus(Plus(Head(), kThreeVertices), {"91 3", "92 3", "93 0", "93 1", "93 9", "92 2", "93 0", "93 1",
                                             "92 3", "93 0", "93 -2", "93 2"}),
         eOk, 1, 1, 1},
        {"edges without a shell", Plus(Head(), {"90 0", "91 1", "92 3", "93 0", "93 1", "93 2"}), eOk, -1, 1, 1},
        {"counts beyond the groups", Plus(Head(), {"90 2000000000"}), eBadDxfSequence, -1, 0, 0},
        {"a facet count beyond the groups", Plus(Plus(Head(), kThreeVertices), {"91 2000000000", "92 3"}),
         eBadDxfSequence, -1, 0, 0},
        {"texts beyond the buffers are cut", Plus(Plus(Head(longMaterial, longInfo), kThreeVertices), {"91 0"}), eOk,
         -1, 1999, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDxfTagFiler dxf;
        EntityGroups(dxf, c.groups);
        RevIruriPtr e = RevIruri::createObject();
        ASSERT_EQ(e->dxfInFields(&dxf), c.result);
        // The facet count and text lengths listed for a refused record are not compared.
        if (c.result != eOk) continue;
        const G3Shell* shell = e->geometry().shell();
        // -1 tells no shell at all from a shell with 0 facets.
        EXPECT_EQ(shell ? shell->FacetCount() : -1, c.facets);
        EXPECT_EQ(static_cast<size_t>(e->materialName().getLength()), c.material);
        EXPECT_EQ(static_cast<size_t>(e->info().getLength()), c.info);
    }
}

TEST_F(RevIruriTest, ADwgRecordCutShortIsRefused) {
    RevIruriPtr e = Filled();
    OdDwgStreamFiler dwg;
    e->dwgOutFields(&dwg);
    const OdBinaryData whole = dwg.data();
    // Every shorter stream fails without taking the entity's shell.
    for (OdUInt32 cut : {OdUInt32(whole.size() - 1), OdUInt32(whole.size() / 2), OdUInt32(whole.size() - 20)}) {
        OdDwgStreamFiler shorter;
        shorter.setData(whole.asArrayPtr(), cut);
        RevIruriPtr target = RevIruri::createObject();
        EXPECT_NE(target->dwgInFields(&shorter), eOk) << cut;
        // The shell is handed to the entity only after the whole record has been read, so a new
        // entity still has none.
        EXPECT_EQ(target->geometry().shell(), nullptr);
    }
}

TEST_F(RevIruriTest, ItDrawsTheVisibleEdgesPlacedByItsMatrix) {
    RevIruriPtr e = Filled();
    OdGiRecordingDraw draw;
    draw.draw(e.get());
    // Four outer sides; the hidden diagonal is left out, and each line is moved by (5, 6, 7).
    ASSERT_EQ(draw.size(), 4u);
    // Edge 0 to 1 of the first triangle is drawn first: (0,0,0) goes to (5,6,7) and (1,0,0) to
    // (6,6,7).
    EXPECT_EQ(draw.describe(0), "polyline (5,6,7) (6,6,7)");
}

TEST_F(RevIruriTest, TheEntityCountsTheShellItHolds) {
    G3Shell* shell = Square();
    {
        RevIruriPtr a = RevIruri::createObject();
        a->geometry().setShell(shell);
        RevIruriPtr b = RevIruri::createObject();
        b->geometry().setShell(shell);
        // One reference is the test's own, and a and b hold one each.
        EXPECT_EQ(shell->RefCount(), 3);
        a = nullptr;
        EXPECT_EQ(shell->RefCount(), 2);
        // A copy of the entity holds the shell too.
        OdRxObjectPtr copy = b->clone();
        EXPECT_NE(static_cast<RevIruri*>(copy.get())->geometry().shell(), nullptr);
    }
    // b and the copy ended with the block and gave up their references. The one left is the
    // test's, and it must be released for the count in TearDown to match.
    EXPECT_EQ(shell->RefCount(), 1);
    shell->Release();
}

} // namespace reviruritest
