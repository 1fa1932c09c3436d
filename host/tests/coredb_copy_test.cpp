/*
 * Checks that copying a graphic tree, transforming it and measuring its exact extents agree with
 * one another. Offset builds the translation matrices, which serve both as a graphic's own frame
 * and as a matrix passed in by the caller, and ExpectExtents compares a measured box with six
 * numbers worked out by hand. The trees are built from the drawing fixture, then changed or
 * copied, then measured again, so that a box or a child still shared with the source would show up
 * as a wrong number. Graphics never added to a drawing's tree, copies among them, are disposed by
 * the test that made them.
 */
#include "coredb_fixture.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using CopyTest = DrawingTest;

// The vertex is disposed before the matrix is returned, so the matrix must hold the offset by
// itself. The caller owns the result and ends it with MatrixDispose.
MatrixStruct* Offset(double x, double y, double z) {
    VertexStruct* v = VertexNewEx(x, y, z);
    MatrixStruct* m = MatrixOffsetEx(nullptr, v);
    VertexDispose(&v);
    return m;
}

// ASSERT_TRUE leaves only this helper: an empty box skips the six comparisons, and the calling
// test carries on with its next line.
void ExpectExtents(const ExtentsStruct* e, double x1, double y1, double z1, double x2, double y2, double z2) {
    ASSERT_TRUE(ExtentsValid(e));
    EXPECT_NEAR(ExtentsGetX1(e), x1, 1e-9);
    EXPECT_NEAR(ExtentsGetY1(e), y1, 1e-9);
    EXPECT_NEAR(ExtentsGetZ1(e), z1, 1e-9);
    EXPECT_NEAR(ExtentsGetX2(e), x2, 1e-9);
    EXPECT_NEAR(ExtentsGetY2(e), y2, 1e-9);
    EXPECT_NEAR(ExtentsGetZ2(e), z2, 1e-9);
}

// The source is disposed before the contents of the copy are read, so a string, property, vertex
// or facet that the two still shared would fail here instead of passing by luck.
TEST_F(CopyTest, DeepCopyIsIndependentOfItsSource) {
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicSetInfoString(group, "group info", 0);
    GraphicSetHyperlink(group, "link");
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = 2.5;
    GraphicAddProperty(group, "Weight", &v);
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 1, 2, 3);
    GraphicAdd(group, line);
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    const WORD flags = 0x1;
    GraphicTextSetAttribute(text, &flags, "TAG");
    GraphicAdd(group, text);
    GraphicStruct* surface = NewGraphic(GRAPHIC_KIND_SURFACE);
    const int tri[] = {0, 1, 2};
    // The surface gets no points of its own; the test needs only the three indices to come back
    // from the copy as numbers.
    FacetSet(SurfaceFacetAdd(surface, nullptr), tri, 3);
    GraphicAdd(group, surface);
    GraphicAdd(DrawingGetModelRoot(d_), group);

    GraphicStruct* copy = GraphicCopyEx(group, nullptr, nullptr, 15);
    ASSERT_NE(copy, nullptr);
    // The source hangs under the model root, but its copy has no parent while still belonging to
    // the same drawing. The test therefore has to dispose the copy itself.
    EXPECT_EQ(GraphicRecParent(copy), nullptr);
    EXPECT_EQ(GraphicGetDrawing(copy), d_);
    GraphicDispose(&group); // the copy survives its source

    EXPECT_EQ(GraphicRecKind(copy), GRAPHIC_KIND_GROUP);
    char buf[64];
    // The result is the length without the terminator: "group" 5, the space 1 and "info" 4 give
    // 10.
    EXPECT_EQ(GraphicGetInfoString(copy, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "group info");
    LONG id = -1;
    ASSERT_TRUE(GraphicGetIDsOfNames(copy, "Weight", 1, 0, &id));
    ASSERT_EQ(GraphicCount(copy), 3);
    HostPosition pos = 0;
    // Children come back in the order they were added: line, text, surface.
    GraphicStruct* c1 = GraphicFirst(copy, &pos);
    GraphicStruct* c2 = GraphicNext(copy, &pos);
    GraphicStruct* c3 = GraphicNext(copy, &pos);
    EXPECT_EQ(VertexGetZ(GraphicVertexAt(c1, 0)), 3);
    EXPECT_TRUE(GraphicTextIsAttribute(c2));
    EXPECT_EQ(GraphicRecTextRecord(c2)->attributeFlags, 1);
    ASSERT_EQ(SurfaceFacetCount(c3), 1);
    HostPosition fp = 0;
    FacetStruct* f = SurfaceFacetFirst(c3, &fp);
    EXPECT_EQ(FacetGetIndexVertex(f, 2), 2);
    EXPECT_NE(FacetRecLinked(f), 0u);
    GraphicDispose(&copy);
    EXPECT_EQ(GraphicCopyEx(nullptr), nullptr);
}

TEST_F(CopyTest, TransformMovesContentsOrComposesTheOwnMatrix) {
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 1, 0, 0);
    GraphicAdd(group, line);
    MatrixStruct* move = Offset(0, 10, 0);
    // The group has no matrix of its own, so the move goes down to the child's vertex, whose y
    // goes from 0 to 10.
    GraphicTransform(group, move, 0, 0, 0, 0);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(line, 0)), 10);

    // A graphic with its own frame keeps its vertices; its frame is followed by the move.
    MatrixStruct* rot = MatrixRotateZEx(nullptr, std::numbers::pi / 2);
    GraphicSetMatrix(line, rot);
    GraphicTransform(line, move, 0, 0, 1, 1);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(line, 0)), 10);
    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_TRUE(GraphicGetExactExtents(line, e, nullptr, 1, 0, 0));
    // (1, 10) rotated a quarter turn is (-10, 1), then moved by (0, 10).
    ExpectExtents(e, -10, 11, 0, -10, 11, 0);

    // A copy with a matrix is transformed; the source is not.
    GraphicStruct* copy = GraphicCopyEx(group, move, nullptr, 13);
    HostPosition pos = 0;
    GraphicStruct* moved = GraphicFirst(copy, &pos);
    ASSERT_TRUE(GraphicGetExactExtents(moved, e, nullptr, 1, 0, 0));
    // The copied line took its matrix along, so the move is composed after it: y 1 from the turn,
    // 10 from the first move and 10 from this one make 21.
    ExpectExtents(e, -10, 21, 0, -10, 21, 0);
    ASSERT_TRUE(GraphicGetExactExtents(line, e, nullptr, 1, 0, 0));
    ExpectExtents(e, -10, 11, 0, -10, 11, 0);
    ExtentsDispose(&e);
    // The matrices are disposed before the graphics they were set on, so setting a matrix leaves
    // the caller's handle with the caller.
    MatrixDispose(&move);
    MatrixDispose(&rot);
    GraphicDispose(&copy);
    GraphicDispose(&group);
}

TEST_F(CopyTest, ExactExtentsOfATransformedTree) {
    // A group moved by (10, 0, 0) holding a line and a circle of radius 2 at (5, 5), the circle
    // scaled by its own matrix (3 in x).
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    MatrixStruct* move = Offset(10, 0, 0);
    GraphicSetMatrix(group, move);
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 0, 0, 0);
    // This point alone gives the box its lowest y, -1, and its highest z, 4, while the circle
    // gives the highest x and y. A child left out of the union changes the result.
    AddPoint(line, 1, -1, 4);
    GraphicAdd(group, line);
    GraphicStruct* circle = NewGraphic(GRAPHIC_KIND_ARC);
    ASSERT_TRUE(ArcSetXYR(circle, 5, 5, 0, 2));
    VertexStruct* s = VertexNewEx(3, 1, 1);
    MatrixStruct* stretch = MatrixScaleEx(nullptr, s);
    GraphicSetMatrix(circle, stretch);
    GraphicAdd(group, circle);

    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_TRUE(GraphicGetExactExtents(group, e, nullptr, 1, 0, 0));
    // Circle x in 3 * [3, 7] = [9, 21], y in [3, 7]; line x in [0, 1]; all moved by 10.
    ExpectExtents(e, 10, -1, 0, 31, 7, 4);
    // Through a caller's matrix as well.
    MatrixStruct* lift = Offset(0, 0, -4);
    // The same box is passed in again. Its z range must become [-4, 0] and not grow to [-4, 4], so
    // the call replaces what the box held.
    ASSERT_TRUE(GraphicGetExactExtents(group, e, lift, 1, 0, 0));
    ExpectExtents(e, 10, -1, -4, 31, 7, 0);
    ExpectExtents(GraphicGetExtents(group, 0, 0, 1, 0, 0, 0), 10, -1, 0, 31, 7, 4);

    // A hidden outline counts only through its children; nothing at all leaves the extents empty.
    GraphicRecSetFlags(line, GraphicRecFlags(line) | GRAPHIC_FLAG_OUTLINE_HIDDEN);
    ASSERT_TRUE(GraphicGetExactExtents(group, e, nullptr, 1, 0, 0));
    // Without the line only the circle is left: x 10 + [9, 21] = [19, 31], y [3, 7], and z flat at
    // 0.
    ExpectExtents(e, 19, 3, 0, 31, 7, 0);
    // The line has no children to count, so the call reports failure and also empties the box,
    // which still held the circle.
    EXPECT_FALSE(GraphicGetExactExtents(line, e, nullptr, 1, 0, 0));
    EXPECT_FALSE(ExtentsValid(e));
    ExtentsDispose(&e);
    for (MatrixStruct** m : {&move, &stretch, &lift})
        MatrixDispose(m);
    VertexDispose(&s);
    GraphicDispose(&group);
}

TEST_F(CopyTest, ExtentsFollowEveryChangeOfTheVertices) {
    // The extents of a list of points are kept between calls: each way a vertex can change must show.
    VertexStruct* source = VertexNewEx(-7, 8, 9);
    MatrixStruct* move = Offset(100, 0, 0);
    TableStruct* vars = DrawingRecVarTable(d_);
    ASSERT_TRUE(TableSetVertexVar(vars, DRAWING_VAR_EXT_MIN, source));
    // Each case starts from a fresh surface with the points (0, 0, 0) and (2, 3, 4) and lists the
    // box expected after one change. In "VertexSetFrom" the first point becomes (-7, 8, 9), so
    // together with (2, 3, 4) the box runs from (-7, 3, 4) to (2, 8, 9).
    const struct {
        const char* change;
        std::function<void(GraphicStruct*)> apply;
        double x1, y1, z1, x2, y2, z2;
    } cases[] = {
        {"nothing", [](GraphicStruct*) {}, 0, 0, 0, 2, 3, 4},
        {"VertexSet", [](GraphicStruct* g) { VertexSet(GraphicVertexAt(g, 1), 5, 3, 4); }, 0, 0, 0, 5, 3, 4},
        {"VertexSetFrom", [&](GraphicStruct* g) { VertexSetFrom(GraphicVertexAt(g, 0), source); }, -7, 3, 4, 2, 8, 9},
        {"VertexTransform", [&](GraphicStruct* g) { VertexTransform(GraphicVertexAt(g, 0), move); }, 2, 0, 0, 100, 3, 4},
        {"TableGetVertexVar", [&](GraphicStruct* g) { TableGetVertexVar(vars, DRAWING_VAR_EXT_MIN, GraphicVertexAt(g, 0)); },
         -7, 3, 4, 2, 8, 9},
        {"a cursor's vertex", [](GraphicStruct* g) {
             // The comma operator runs GraphicVertexFirst before GraphicVertexNext, so the vertex
             // written is the second one. With (0, 0, 0) left in place the box is [-1, 0] on each
             // axis.
             HostPosition pos = 0;
             VertexSet(GraphicVertexNext(g, (GraphicVertexFirst(g, &pos), &pos)), -1, -1, -1);
         }, -1, -1, -1, 0, 0, 0},
        {"GraphicVertexAdd", [&](GraphicStruct* g) { GraphicVertexAdd(g, source); }, -7, 0, 0, 2, 8, 9},
        {"GraphicTransform", [&](GraphicStruct* g) { GraphicTransform(g, move, 0, 0, 0, 0); }, 100, 0, 0, 102, 3, 4},
        {"GraphicVertexClear and add", [&](GraphicStruct* g) {
             GraphicVertexClear(g);
             GraphicVertexAdd(g, source);
         }, -7, 8, 9, -7, 8, 9},
    };
    for (const auto& c : cases) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_SURFACE);
        AddPoint(g, 0, 0, 0);
        AddPoint(g, 2, 3, 4);
        ExtentsStruct* e = ExtentsNewEx();
        // Without this first measurement no box would be kept that could go stale, and the cases
        // would pass even if a change went unnoticed.
        ASSERT_TRUE(GraphicGetExactExtents(g, e, nullptr, 1, 0, 0)); // the box is kept from here on
        c.apply(g);
        ASSERT_TRUE(GraphicGetExactExtents(g, e, nullptr, 1, 0, 0)) << c.change;
        // ExpectExtents reports its own lines on a failure, so the trace is what names the case.
        SCOPED_TRACE(c.change);
        ExpectExtents(e, c.x1, c.y1, c.z1, c.x2, c.y2, c.z2);
        // A copy answers the same.
        GraphicStruct* copy = GraphicCopyEx(g, nullptr, nullptr, 15);
        ASSERT_TRUE(GraphicGetExactExtents(copy, e, nullptr, 1, 0, 0));
        ExpectExtents(e, c.x1, c.y1, c.z1, c.x2, c.y2, c.z2);
        GraphicDispose(&copy);
        ExtentsDispose(&e);
        GraphicDispose(&g);
    }
    VertexDispose(&source);
    MatrixDispose(&move);
}

TEST_F(CopyTest, InsertExtentsReachIntoTheBlock) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = NewGraphic(GRAPHIC_KIND_BLOCK);
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 0, 0, 0);
    AddPoint(line, 2, 1, 0);
    GraphicAdd(root, line);
    // The test hands the root to the blocks table and later disposes only the insert.
    TableEntry id = BlocksAddBlock(blocks, "Unit", root);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    MatrixStruct* place = Offset(100, 0, 0);
    InsertSetData(insert, blocks, id, place);
    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_TRUE(GraphicGetExactExtents(insert, e, nullptr, 1, 0, 0));
    // The block's line spans x [0, 2], and the insert's matrix moves it to [100, 102].
    ExpectExtents(e, 100, 0, 0, 102, 1, 0);
    // A block that inserts itself ends at a depth limit instead of running away.
    GraphicStruct* self = NewGraphic(GRAPHIC_KIND_INSERT);
    InsertSetData(self, blocks, id, place);
    GraphicAdd(root, self);
    // Each level places the block another 100 further along x, so the width of the box depends on
    // where the depth limit lies. Only the success of the call is checked.
    EXPECT_TRUE(GraphicGetExactExtents(insert, e, nullptr, 1, 0, 0));
    ExtentsDispose(&e);
    MatrixDispose(&place);
    GraphicDispose(&insert);
}

} // namespace
