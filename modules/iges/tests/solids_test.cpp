// Solid entities: the primitives' layouts and defaults, and the boundary representation's walks,
// children and ownership.
#include "igestest.h"

#include "factory.h"
#include "solidsimpl.h"

#include "igeslib/igeslib.h"

using namespace IgesLib;
using namespace igestest;

namespace {

TEST(IgesSolids, PrimitivesWrittenAndRead) {
    struct Case {
        int type;
        const char* fresh;
    };
    const Case cases[] = {
        {150, "150,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,0.,1."},
        {152, "152,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,0.,1."},
        {154, "154,0.,0.,0.,0.,0.,0.,0.,0."},
        {156, "156,1.,1.,0.,0.,0.,0.,0.,0.,1."},
        {158, "158,1.,0.,0.,0."},
        {160, "160,1.,0.5,0.,0.,0.,0.,0.,1."},
        {162, "162,0,1.,0.,0.,0.,0.,0.,1."},
        {164, "164,0,1.,0.,0.,1."},
        {168, "168,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,0.,1."},
    };
    for (const Case& c : cases) {
        Owned e(CreateEntityImpl(c.type));
        EXPECT_EQ(Walk(e.get()), c.fresh) << c.type;
        EXPECT_EQ(e->m_wDEMask, 0xCFFD) << c.type;
        Owned back(CreateEntityImpl(c.type));
        Feed(back.get(), c.fresh);
        EXPECT_EQ(Walk(back.get()), c.fresh) << c.type;
    }
    // An integer radius reads as a real; a curve pointer of 0 leaves the curve empty, its child
    // position still there.
    Owned sphere(CreateEntityImpl(158));
    Feed(sphere.get(), "158,3,1,2,3");
    EXPECT_EQ(Walk(sphere.get()), "158,3.,1.,2.,3.");
    Owned rev(CreateEntityImpl(162));
    Feed(rev.get(), "162,0,0.5,0.,0.,0.,1.,0.,0.");
    EXPECT_EQ(Walk(rev.get()), "162,0,0.5,0.,0.,0.,1.,0.,0.");
    CIgesEntityImpl* child = reinterpret_cast<CIgesEntityImpl*>(1);
    EXPECT_TRUE(rev->GetChild(0, child));
    EXPECT_EQ(child, nullptr);
    EXPECT_FALSE(rev->GetChild(1, child));

    Owned ext(CreateEntityImpl(164));
    auto* x = Pub<CIgesSolidOfLinearExtrusion>(ext.get());
    ASSERT_NE(x->SetCurve(100), nullptr);
    EXPECT_EQ(x->SetCurve(108), nullptr);
    EXPECT_EQ(x->GetCurve(), nullptr);
    x->SetLength(4);
    x->SetDirection({1, 0, 0});
    EXPECT_EQ(Walk(ext.get()), "164,0,4.,1.,0.,0.");

    Owned block(CreateEntityImpl(150));
    auto* b = Pub<CIgesBlock>(block.get());
    b->SetCorner({1, 2, 3});
    EXPECT_EQ(b->GetCorner().y, 2);
    EXPECT_EQ(b->GetZAxis().z, 1);
}

TEST(IgesBrep, LayoutsWrittenAndRead) {
    Owned surface(CreateEntityImpl(190));
    Owned curve(CreateEntityImpl(110));
    Owned vertices(CreateEntityImpl(502));
    Owned edges(CreateEntityImpl(504));
    Owned loop(CreateEntityImpl(508));
    Owned face(CreateEntityImpl(510));
    Owned shell(CreateEntityImpl(514));
    Directory dir;
    dir.Put(1, surface.get());
    dir.Put(3, curve.get());
    dir.Put(5, vertices.get());
    dir.Put(7, edges.get());
    dir.Put(9, loop.get());
    dir.Put(11, face.get());
    dir.Put(13, shell.get());
    struct Case {
        int type;
        const char* read;
        const char* written;
        INT_PTR ownCount;
    };
    const Case cases[] = {
        {502, "502,2,0.,0.,0.,1.,2.,3.", "502,2,0.,0.,0.,1.,2.,3.", 8},
        {504, "504,1,3,5,1,5,2", "504,1,3,5,1,5,2", 7},
        // An entry of an edge list with one parameter curve, then one of a vertex list (TYPE written
        // from the entity, whatever was read).
        {508, "508,2,1,7,1,1,1,1,3,1,5,2,0,0", "508,2,0,7,1,1,1,1,3,1,5,2,0,0", 14},
        {508, "508,1,0,0,0,1,0", "508,1,0,0,0,1,0", 7},
        {510, "510,1,0,1", "510,1,0,1", 4},
        {510, "510,1,2,1,9,9", "510,1,2,1,9,9", 6},
        {514, "514,2,11,1,11,0", "514,2,11,1,11,0", 6},
        {186, "186,13,1,1,13,0", "186,13,1,1,13,0", 6},
    };
    for (const Case& c : cases) {
        Owned e(CreateEntityImpl(c.type));
        Feed(e.get(), c.read, dir.Resolve());
        EXPECT_EQ(Walk(e.get()), c.written) << c.read;
        EXPECT_EQ(e->m_nOwnCount, c.ownCount) << c.read;
    }
    // The second entry's TYPE sits at 9 when the first has one curve.
    Owned l(CreateEntityImpl(508));
    Feed(l.get(), "508,2,0,7,1,1,1,1,3,1,5,2,0,0", dir.Resolve());
    EXPECT_EQ(Parse(Walk(l.get()))[9].v.intVal, 1);
    // Children of the loop: its two entities, then the curve.
    std::vector<CIgesEntityImpl*> children;
    CIgesEntityImpl* child;
    for (int i = 0; l->GetChild(i, child); ++i)
        children.push_back(child);
    EXPECT_EQ(children, (std::vector<CIgesEntityImpl*>{edges.get(), vertices.get(), curve.get()}));
    // A vertex list with fewer coordinates than it announces cannot be read.
    Owned short_(CreateEntityImpl(502));
    EXPECT_TRUE(FailsInvalid([&] { Feed(short_.get(), "502,2,1.,2.,3.,4."); }));
}

TEST(IgesBrep, EdgesGetVertexListsWhenNumbered) {
    Owned e(CreateEntityImpl(504));
    Feed(e.get(), "504,1,0,0,1,0,2");
    CIgesEntityImpl* child = nullptr;
    EXPECT_TRUE(e->GetChild(0, child));
    EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(e->GetChild(1, child));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nType, 502);
    child->m_nDENumber = 21;
    EXPECT_TRUE(e->GetChild(2, child));
    CIgesEntityImpl* endList = child;
    endList->m_nDENumber = 23;
    EXPECT_FALSE(e->GetChild(3, child));
    EXPECT_EQ(Walk(e.get()), "504,1,0,21,1,23,2");
    EXPECT_EQ(Walk(endList), "502,0");

    auto* edges = Pub<CIgesEdge>(e.get());
    EXPECT_EQ(edges->AddEdge(116), nullptr);
    ASSERT_NE(edges->AddEdge(110), nullptr);
    EXPECT_EQ(edges->GetEdgeCount(), 2);
    EXPECT_EQ(edges->GetStartVertex(2), -1);
    EXPECT_NE(edges->GetEndVertexList(1), nullptr);
    EXPECT_EQ(edges->GetEndVertexList(2), nullptr);
}

// Ownership of the topology: a face releases its surface and loops, an edge list shared by two
// loops lives as long as either, and a solid's whole graph goes with it (the sanitizers check).
TEST(IgesBrep, Ownership) {
    CIgesDB* db = CIgesDB::Create();
    auto* solid = static_cast<CIgesMSBO*>(db->AddEntity(186));
    CIgesShell* shell = solid->CreateShell();
    CIgesFace* face = shell->AddFace();
    EXPECT_EQ(face->SetSurface(190), nullptr); // not of the surface factory
    ASSERT_NE(face->SetSurface(128), nullptr);
    CIgesLoop* a = face->AddLoop();
    CIgesLoop* b = shell->AddFace()->AddLoop();
    auto* edges = static_cast<CIgesEdge*>(a->AddEdge(0));
    ASSERT_NE(edges, nullptr);
    edges->AddEdge(126);
    EXPECT_EQ(a->AddEdge(2), nullptr);
    EXPECT_EQ(a->GetEdgeCount(), 1);
    // b shares a's edge list.
    auto* bl = ImplAccess::Of<CIgesLoopImpl>(b);
    SLoop entry;
    entry.pEdge = CIgesEntityImpl::Of(edges);
    entry.pEdge->AddRef();
    bl->m_entries.push_back(entry);
    EXPECT_EQ(CIgesEntityImpl::Of(edges)->m_nRefCount, 2);
    ASSERT_NE(a->AddParameterCurve(0, 110), nullptr);
    EXPECT_EQ(a->AddParameterCurve(1, 110), nullptr);
    a->SetIsoparametric(0, 0, false);
    EXPECT_EQ(a->IsIsoparametric(0, 0), 0);
    EXPECT_EQ(a->GetIndex(3), -1);
    solid->AddVoidShell()->AddFace();
    EXPECT_EQ(solid->GetVoidShellCount(), 1);

    // Releasing the first face leaves the shared edge list to the other loop.
    CIgesShellImpl* s = ImplAccess::Of<CIgesShellImpl>(shell);
    CIgesEntityImpl* first = s->m_faces[0].pFace;
    s->m_faces.RemoveAt(0);
    CIgesEntityImpl::Release(first);
    EXPECT_EQ(CIgesEntityImpl::Of(edges)->m_nRefCount, 1);
    EXPECT_EQ(edges->GetCurve(0)->GetType(), 126);

    // Written and read back with the whole graph.
    const std::string text = WriteText(db);
    DbHolder back(ReadText(text));
    ASSERT_EQ(back->GetEntityCount(), 1);
    auto* read = static_cast<CIgesMSBO*>(back->GetEntity(0));
    EXPECT_EQ(read->GetShell()->GetFaceCount(), 1);
    EXPECT_EQ(FirstDifference(text, WriteText(back.db)), "");
    db->Destroy();
}

TEST(IgesBrep, CountsMustFitInTheData) {
    const char* cases[] = {
        "502,1000000,1.",  "504,2,0,0,0,0,0", "508,1,0,0,0,1,5",
        "510,0,3,1,0",     "514,4,1,1",       "186,0,0,3,1,1",
    };
    for (const char* c : cases) {
        Owned e(CreateEntityImpl(std::atoi(c)));
        EXPECT_TRUE(FailsInvalid([&] { Feed(e.get(), c); })) << c;
    }
}

} // namespace
