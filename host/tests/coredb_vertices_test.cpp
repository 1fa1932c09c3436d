// Vertex identity: owners, wrappers and IDs that follow a vertex through deletes and inserts, the
// removal of a listed vertex by VertexDispose, inserting, the drawing's map of vertex IDs and a
// graphic's own reference point.
#include "coredb_fixture.h"
#include "coredb_sink.h"

#include <coredb.h>
#include <coredb/vertices.h>

#include <vector>

namespace {

class VertexIdentityTest : public DrawingTest {
protected:
    // A polyline with points (i, 10 i, 0) for i < n.
    GraphicStruct* Polyline(int n) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
        for (int i = 0; i < n; ++i)
            AddPoint(g, i, 10.0 * i, 0);
        return g;
    }
    static std::vector<double> Xs(GraphicStruct* g) {
        std::vector<double> xs;
        HostPosition pos = 0;
        for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
            xs.push_back(VertexGetX(v));
        return xs;
    }
};

TEST_F(VertexIdentityTest, OwnerOfListedAndFreeVertices) {
    GraphicStruct* g = Polyline(3);
    GraphicStruct* other = Polyline(2);
    VertexStruct* free = VertexNewEx(1, 2, 3);
    EXPECT_EQ(VertexGetOwner(GraphicVertexAt(g, 2)), g);
    EXPECT_EQ(VertexGetOwner(GraphicVertexAt(other, 0)), other);
    EXPECT_EQ(VertexGetOwner(free), nullptr);
    VertexStruct* copy = VertexNewFromEx(GraphicVertexAt(g, 1));
    EXPECT_EQ(VertexGetOwner(copy), nullptr);
    // A copied graphic's vertices are the copy's.
    GraphicStruct* dup = GraphicCopyEx(g, nullptr);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(VertexGetOwner(GraphicVertexAt(dup, 0)), dup);
    VertexDispose(&copy);
    VertexDispose(&free);
    GraphicDispose(&dup);
    GraphicDispose(&other);
    GraphicDispose(&g);
}

TEST_F(VertexIdentityTest, WrapperFollowsItsVertexThroughDeletesAndInserts) {
    GraphicStruct* g = Polyline(6);
    RecordingSink third, first;
    VertexSetWrapper(GraphicVertexAt(g, 3), &third);
    VertexSetWrapper(GraphicVertexAt(g, 0), &first);
    EXPECT_EQ(VertexGetWrapper(GraphicVertexAt(g, 3)), &third);

    ASSERT_EQ(GraphicVertexDelete(g, GraphicVertexAt(g, 1)), 1);
    ASSERT_EQ(third.objects.size(), 1u);
    auto* moved = static_cast<VertexStruct*>(third.objects.back());
    EXPECT_EQ(moved, GraphicVertexAt(g, 2));
    EXPECT_EQ(VertexGetX(moved), 3);
    EXPECT_EQ(VertexGetWrapper(moved), &third);
    EXPECT_TRUE(first.objects.empty()); // before the deleted one: not moved

    VertexStruct* p = VertexNewEx(-1, 0, 0);
    VertexStruct* head = GraphicVertexInsert(g, nullptr, p);
    ASSERT_EQ(head, GraphicVertexAt(g, 0));
    EXPECT_EQ(VertexGetX(head), -1);
    EXPECT_EQ(VertexGetWrapper(head), nullptr); // the new vertex is not the wrapped one
    ASSERT_EQ(first.objects.size(), 1u);
    EXPECT_EQ(VertexGetX(static_cast<VertexStruct*>(first.objects.back())), 0);
    EXPECT_EQ(VertexGetX(static_cast<VertexStruct*>(third.objects.back())), 3);
    EXPECT_EQ(third.objects.back(), GraphicVertexAt(g, 3));

    // Disposing of a listed vertex takes it out of its graphic and detaches its wrapper.
    VertexStruct* wrapped = static_cast<VertexStruct*>(third.objects.back());
    VertexDispose(&wrapped);
    EXPECT_EQ(wrapped, nullptr);
    EXPECT_EQ(third.objects.back(), nullptr);
    EXPECT_EQ(Xs(g), (std::vector<double>{-1, 0, 2, 4, 5}));

    // The graphic's end tells the rest.
    GraphicDispose(&g);
    EXPECT_EQ(first.objects.back(), nullptr);
    VertexDispose(&p);
}

TEST_F(VertexIdentityTest, ClearAndFreeVerticesTellTheirWrappers) {
    GraphicStruct* g = Polyline(3);
    RecordingSink listed, free;
    VertexSetWrapper(GraphicVertexAt(g, 1), &listed);
    GraphicVertexClear(g);
    EXPECT_EQ(listed.objects, std::vector<void*>{nullptr});
    EXPECT_EQ(GraphicVertexCount(g), 0);

    VertexStruct* v = VertexNewEx();
    VertexSetWrapper(v, &free);
    VertexSetWrapper(v, nullptr); // let go: nothing told
    VertexSetWrapper(v, &free);
    VertexDispose(&v);
    EXPECT_EQ(free.objects, std::vector<void*>{nullptr});
    // A wrapper that lets go of a vertex already gone touches nothing.
    VertexSetWrapper(reinterpret_cast<VertexStruct*>(&free), nullptr);
    GraphicDispose(&g);
}

// Room reserved for a known count changes nothing a caller sees: more or fewer vertices than reserved,
// inserts and deletes, a copy, and a reserve once vertices are there (ignored).
TEST_F(VertexIdentityTest, RoomReservedForAKnownCount) {
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicVertexReserve(g, 10);
    std::vector<double> expected;
    for (int i = 0; i < 10; ++i) {
        AddPoint(g, i, 10.0 * i, 0);
        expected.push_back(i);
    }
    VertexStruct* fifth = GraphicVertexAt(g, 4);
    for (int i = 10; i < 25; ++i) {
        AddPoint(g, i, 10.0 * i, 0);
        expected.push_back(i);
    }
    EXPECT_EQ(GraphicVertexAt(g, 4), fifth); // growth past the room moves nothing
    EXPECT_EQ(VertexGetOwner(GraphicVertexAt(g, 24)), g);
    EXPECT_EQ(Xs(g), expected);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(g, 17)), 170.0);
    VertexStruct* p = VertexNewEx(-1, 0, 0);
    ASSERT_NE(GraphicVertexInsert(g, GraphicVertexAt(g, 9), p), nullptr);
    expected.insert(expected.begin() + 10, -1);
    ASSERT_EQ(GraphicVertexDelete(g, GraphicVertexAt(g, 0)), 1);
    expected.erase(expected.begin());
    EXPECT_EQ(Xs(g), expected);
    GraphicStruct* dup = GraphicCopyEx(g, nullptr);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(Xs(dup), expected);
    GraphicVertexReserve(g, 100); // vertices are there: nothing
    EXPECT_EQ(Xs(g), expected);

    GraphicStruct* fewer = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicVertexReserve(fewer, 8);
    AddPoint(fewer, 1, 2, 3);
    AddPoint(fewer, 4, 5, 6);
    EXPECT_EQ(Xs(fewer), (std::vector<double>{1, 4}));
    GraphicVertexReserve(nullptr, 3);
    GraphicVertexReserve(fewer, -1);
    VertexDispose(&p);
    GraphicDispose(&fewer);
    GraphicDispose(&dup);
    GraphicDispose(&g);
}

TEST_F(VertexIdentityTest, InsertPositionsAndStamp) {
    GraphicStruct* g = Polyline(3);
    GraphicStruct* other = Polyline(1);
    VertexStruct* p = VertexNewEx(9, 0, 0);
    const unsigned long long s0 = GraphicVertexStamp(g);
    HostPosition pos = 0;
    VertexStruct* last = GraphicVertexLast(g, &pos);
    VertexStruct* appended = GraphicVertexInsert(g, last, p);
    EXPECT_EQ(appended, GraphicVertexLast(g, &pos));
    EXPECT_EQ(last, GraphicVertexAt(g, 2)); // an append moves nothing
    EXPECT_EQ(GraphicVertexStamp(g), s0);
    EXPECT_NE(GraphicVertexInsert(g, GraphicVertexAt(g, 0), p), nullptr);
    EXPECT_EQ(Xs(g), (std::vector<double>{0, 9, 1, 2, 9}));
    const unsigned long long s1 = GraphicVertexStamp(g);
    EXPECT_NE(s1, s0);
    EXPECT_EQ(GraphicVertexInsert(g, GraphicVertexAt(other, 0), p), nullptr); // not g's
    EXPECT_EQ(GraphicVertexInsert(nullptr, nullptr, p), nullptr);
    EXPECT_EQ(GraphicVertexStamp(g), s1);
    GraphicVertexDelete(g, GraphicVertexAt(g, 4));
    EXPECT_NE(GraphicVertexStamp(g), s1);
    VertexDispose(&p);
    GraphicDispose(&other);
    GraphicDispose(&g);
}

TEST_F(VertexIdentityTest, IDsTravelWithCopiesAndMovesAndTheDrawingMap) {
    GraphicStruct* g = Polyline(4);
    VertexStruct* v = GraphicVertexAt(g, 2);
    EXPECT_EQ(VertexGetID(v), 0);
    VertexSetID(v, 7);
    EXPECT_EQ(VertexGetID(v), 7);
    VertexStruct* copy = VertexNewFromEx(v);
    EXPECT_EQ(VertexGetID(copy), 7);
    VertexStruct* appended = GraphicVertexAdd(g, copy);
    EXPECT_EQ(VertexGetID(appended), 7);
    VertexDispose(&copy);

    DrawingMapAddVertex(d_, v);
    EXPECT_EQ(DrawingMapGetVertex(d_, 7), v);
    GraphicVertexDelete(g, GraphicVertexAt(g, 0)); // vertex 2 moves down
    VertexStruct* now = GraphicVertexAt(g, 1);
    EXPECT_EQ(VertexGetID(now), 7);
    EXPECT_EQ(VertexGetID(GraphicVertexAt(g, 2)), 0);
    EXPECT_EQ(DrawingMapGetVertex(d_, 7), now);
    VertexDispose(&now);
    EXPECT_EQ(DrawingMapGetVertex(d_, 7), nullptr);
    VertexSetID(GraphicVertexAt(g, 0), 0); // nothing to drop
    EXPECT_EQ(VertexGetID(GraphicVertexAt(g, 0)), 0);
    GraphicDispose(&g);
}

TEST_F(VertexIdentityTest, OwnReferencePointStoredAndRemoved) {
    GraphicStruct* g = Polyline(2);
    EXPECT_EQ(GraphicGetOwnReferencePoint(g), nullptr);
    EXPECT_EQ(GraphicGetReferencePoint(g), GraphicVertexAt(g, 0)); // computed
    VertexStruct* p = VertexNewEx(5, 6, 7);
    GraphicSetReferencePoint(g, p);
    VertexStruct* own = GraphicGetOwnReferencePoint(g);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, p); // a copy
    EXPECT_EQ(GraphicGetReferencePoint(g), own);
    EXPECT_EQ(VertexGetZ(own), 7);
    RecordingSink sink;
    VertexSetWrapper(own, &sink);
    GraphicSetReferencePoint(g, nullptr);
    EXPECT_EQ(sink.objects, std::vector<void*>{nullptr});
    EXPECT_EQ(GraphicGetOwnReferencePoint(g), nullptr);
    EXPECT_EQ(GraphicGetReferencePoint(g), GraphicVertexAt(g, 0));
    GraphicSetReferencePoint(g, p);
    GraphicDispose(&g); // disposes of the stored point with the graphic
    VertexDispose(&p);
}

} // namespace
