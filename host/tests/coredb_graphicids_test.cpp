// Graphic IDs, the deleted state and the wrappers of graphics; the matrices the automation objects use.
#include "coredb_fixture.h"

#include "hostcom.h"

#include <cmath>
#include <string>
#include <vector>

namespace graphicids_test {

// A wrapper sink that records what the host tells it.
struct RecordingSink : IWrapperNotifySink {
    // Calls are kept in the order they arrive, so a test that compares the whole list also proves
    // that nothing else was told.
    std::vector<std::string> calls;
    GraphicStruct* object = nullptr;
    // Refuses every interface and clears the output, so a caller is never left with a stray
    // pointer.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant because the tests keep the sink on the stack: a Release must not
    // delete it. Whoever registers one has to keep it alive for as long as a graphic may still
    // tell it something.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Notify(LONG code, LONG) override {
        calls.push_back("Notify " + std::to_string(code));
        return S_OK;
    }
    // A null record means the graphic is gone. The text put in the list tells the two cases apart.
    STDMETHODIMP SetObject(void* record) override {
        calls.push_back(record ? "SetObject" : "SetObject null");
        object = static_cast<GraphicStruct*>(record);
        return S_OK;
    }
    STDMETHODIMP GetUnknown(IUnknown** out) override {
        *out = nullptr;
        return S_OK;
    }
};

class GraphicIds : public DrawingTest {
protected:
    // Builds a custom graphic with one vertex and puts it under the parent, which may be a
    // drawing's root or a group outside every drawing. The parent owns the result, so callers
    // dispose of it themselves only when the test is about that.
    GraphicStruct* Add(GraphicStruct* parent) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        VertexStruct* v = VertexNewEx(1, 2, 0);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
        EXPECT_NE(GraphicAdd(parent, g), nullptr);
        return g;
    }
    // Walks the children with one cursor. First and Next get the same mask, since it decides which
    // children the walk stops at.
    std::vector<GraphicStruct*> Children(GraphicStruct* parent, DWORD mask) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(parent, &pos, 0, mask); c; c = GraphicNext(parent, &pos, 0, mask))
            out.push_back(c);
        return out;
    }
};

TEST_F(GraphicIds, IdsWithinTheDrawing) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* free = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    EXPECT_EQ(GraphicGetID(free), 0); // outside every drawing
    // The return value 0 is a refusal: without a drawing there is nothing to register the ID in.
    EXPECT_EQ(GraphicSetID(free, 5), 0);
    GraphicStruct* a = Add(root);
    GraphicStruct* b = Add(root);
    const LONG ida = GraphicGetID(a), idb = GraphicGetID(b);
    EXPECT_GT(ida, 0);
    EXPECT_NE(ida, idb);
    EXPECT_EQ(GraphicGetID(a), ida); // stable
    EXPECT_EQ(DrawingGetGraphicFromID(d_, ida), a);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, 999), nullptr);
    // Another ID: the old one is free, an ID in use is refused.
    EXPECT_EQ(GraphicSetID(a, 100), 1);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, ida), nullptr);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, 100), a);
    // The refusal must leave both sides alone: 100 still belongs to the first graphic, and the
    // second keeps the ID it had.
    EXPECT_EQ(GraphicSetID(b, 100), 0);
    EXPECT_EQ(GraphicGetID(b), idb);
    // A disposed graphic's ID is forgotten, and so are the IDs of a closed drawing's survivors.
    GraphicDispose(&b);
    // The ID was copied into a local before the disposal, because the graphic can no longer be
    // asked for it.
    EXPECT_EQ(DrawingGetGraphicFromID(d_, idb), nullptr);
    // Attaching gives the graphic a drawing but no parent here. It is therefore not disposed of
    // with the root's children, outlives the close and has to be disposed of by the test at the
    // end.
    GraphicAttach(free, d_);
    const LONG idf = GraphicGetID(free);
    EXPECT_GT(idf, 0);
    HostDrawingClose(&d_);
    EXPECT_EQ(GraphicGetID(free), 0);
    GraphicDispose(&free);
}

TEST_F(GraphicIds, DeletedGraphicsArePassedOver) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* a = Add(root);
    // Taken while the root has one child. The dump after the deletion is compared with it, so a
    // deleted graphic must leave no trace in the dump.
    const std::string before = HostDumpDrawing(d_);
    GraphicStruct* b = Add(root);
    const LONG idb = GraphicGetID(b);
    RecordingSink sink;
    GraphicSetWrapper(b, &sink);
    EXPECT_EQ(GraphicGetWrapper(b), &sink);
    // Reading the flags reports the normal bit, so a plain read and write back passes it in again.
    // Had it stuck in the stored word, the check after the deletion below would still see it.
    GraphicRecSetFlags(b, GraphicRecFlags(b)); // the normal bit never enters the stored word
    EXPECT_EQ(GraphicRecFlags(b) & GRAPHIC_FLAG_NORMAL, DWORD{GRAPHIC_FLAG_NORMAL});

    GraphicSetNormal(b, 0);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"Notify 16"});
    EXPECT_EQ(GraphicRecFlags(b) & GRAPHIC_FLAG_NORMAL, 0u);
    EXPECT_EQ(GraphicRecParent(b), root); // stays in its parent
    EXPECT_EQ(Children(root, GRAPHIC_CHILD_NORMAL), std::vector<GraphicStruct*>{a});
    EXPECT_EQ(GraphicCount(root), 1);
    // With the deleted mask added the graphic shows up again, in its old place after its sibling.
    EXPECT_EQ(Children(root, GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_DELETED), (std::vector<GraphicStruct*>{a, b}));
    EXPECT_EQ(HostDumpDrawing(d_), before);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, idb), nullptr);
    GraphicStruct* copy = GraphicCopyEx(root, nullptr, nullptr, 0);
    // The count takes children in every state, so 1 means that the copy left the deleted child out
    // and did not merely carry it over as deleted.
    EXPECT_EQ(GraphicCount(copy, 0, GRAPHIC_CHILD_ALL), 1);
    GraphicDispose(&copy);

    GraphicSetNormal(b, 1);
    // The ID was only out of reach during the deletion, not given up: the restored graphic answers
    // to the same number.
    EXPECT_EQ(DrawingGetGraphicFromID(d_, idb), b);
    EXPECT_EQ(GraphicCount(root), 2);
    EXPECT_EQ(sink.calls.size(), 1u); // a restore tells nobody
    // Takes the sink off before it goes out of scope. Disposing of a graphic calls its wrapper, so
    // a later disposal would otherwise reach a dead stack object.
    GraphicSetWrapper(b, nullptr);
}

TEST_F(GraphicIds, DisposalTellsEveryWrapper) {
    GraphicStruct* parent = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicStruct* child = Add(parent);
    RecordingSink outer, inner;
    GraphicSetWrapper(parent, &outer);
    GraphicSetWrapper(child, &inner);
    // Only the parent is disposed of; the child goes with it. Each sink is told exactly once and
    // gets no Notify before that.
    GraphicDispose(&parent);
    EXPECT_EQ(outer.calls, std::vector<std::string>{"SetObject null"});
    EXPECT_EQ(inner.calls, std::vector<std::string>{"SetObject null"});
}

TEST(HostMatrices, AutomationHelpers) {
    MatrixStruct* identity = MatrixSingle();
    EXPECT_TRUE(MatrixIsIdentity(identity));
    EXPECT_TRUE(MatrixIsOrtho(identity));
    // A null matrix counts as the identity in the comparison.
    EXPECT_TRUE(MatrixEqual(identity, nullptr));

    // A quarter turn about z through (1, 0, 0): the origin goes to (1, -1, 0).
    VertexStruct* c = VertexNewEx(1, 0, 0);
    // The axis runs from the centre to this point, which is (0, 0, 2). Its length is not 1, so the
    // result also shows that the length does not matter.
    VertexStruct* up = VertexNewEx(1, 0, 2);
    MatrixStruct* r = MatrixRotateAxis(c, up, M_PI / 2);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(MatrixIsOrtho(r));
    VertexStruct* origin = VertexNewEx(0, 0, 0);
    // Seen from the centre the origin is at (-1, 0). A quarter turn makes that (0, -1), and adding
    // the centre (1, 0) back gives (1, -1).
    VertexStruct* moved = VertexCopy(origin, r);
    EXPECT_NEAR(VertexGetX(moved), 1, 1e-12);
    EXPECT_NEAR(VertexGetY(moved), -1, 1e-12);
    EXPECT_EQ(VertexGetX(origin), 0); // the source stays
    EXPECT_EQ(MatrixRotateAxis(c, c, 1.0), nullptr); // no axis
    EXPECT_FALSE(MatrixEqual(r, identity));

    MatrixStruct* shear = MatrixSingle();
    // The first two runs of four become (1, 0, 0, 0) and (0.5, 1, 0, 0). Their product is 0.5 and
    // not 0, so the axes are no longer at right angles.
    MatrixGetData(shear)[4] = 0.5;
    EXPECT_FALSE(MatrixIsOrtho(shear));
    MatrixStruct* perspective = MatrixSingle();
    // The rotation above carries an offset and still passes as ortho, whereas a value in this
    // element must not.
    MatrixGetData(perspective)[3] = 0.1;
    EXPECT_FALSE(MatrixIsOrtho(perspective));

    // MatrixPlaneFrom is MatrixPlaneTo's inverse; the XY plane at the origin is the identity.
    VertexStruct* p0 = VertexNewEx(1, 2, 3);
    VertexStruct* p1 = VertexNewEx(1, 5, 3);
    VertexStruct* p2 = VertexNewEx(0, 2, 3);
    // From the first point the other two lie at (0, 3, 0) and (-1, 0, 0): the plane's x runs along
    // the world's y and its y along the world's negative x. That makes a turn plus an offset, so
    // multiplying by the inverse is a real test.
    MatrixStruct* from = MatrixPlaneFrom(p0, p1, p2);
    MatrixStruct* to = MatrixPlaneTo(p0, p1, p2);
    MatrixStruct* both = MatrixMatrixMultiplyEx(from, to);
    EXPECT_TRUE(MatrixIsIdentity(both));
    EXPECT_TRUE(MatrixIsOrtho(from));
    VertexStruct* x = VertexNewEx(1, 0, 0), * y = VertexNewEx(0, 1, 0);
    MatrixStruct* xy = MatrixPlaneFrom(origin, x, y);
    EXPECT_TRUE(MatrixIsIdentity(xy));

    for (MatrixStruct** m : {&identity, &r, &shear, &perspective, &from, &to, &both, &xy})
        MatrixDispose(m);
    for (VertexStruct** v : {&c, &up, &origin, &moved, &p0, &p1, &p2, &x, &y})
        VertexDispose(v);
}

} // namespace graphicids_test
