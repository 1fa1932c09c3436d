// Host calls the IGES export relies on: the pen width as drawn, deleting one vertex, a viewport
// graphic's corners and the curve class's control-point requests.
#include "coredb_fixture.h"

#include <coredb/views.h>

namespace {

using ExportCallsTest = DrawingTest;

TEST_F(ExportCallsTest, PenWidthAsDrawnVertexDeleteAndViewportCorners) {
    const TableEntry layer = LayerNew(d_, "Wide", 1, 0, 0, 0, 1, 0, 0.7);
    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    GraphicAdd(group, line);
    GraphicAdd(DrawingGetModelRoot(d_), group);
    GraphicSetLayer(line, layer);
    GraphicSetPenWidth(group, 0.25);
    // Negative widths are looked up when asked for: -3 gives the 0.7 of the line's layer, -4 the
    // 0.25 of the group around it, and -2 comes out as 0. Layer and group hold different widths so
    // that a mix-up of the two shows.
    struct Case {
        double width;
        double drawn;
    } cases[] = {{0.5, 0.5}, {-2.0, 0.0}, {-3.0, 0.7}, {-4.0, 0.25}};
    for (const Case& c : cases) {
        GraphicSetPenWidth(line, c.width);
        EXPECT_DOUBLE_EQ(GraphicGetPenWidthEx(line), c.drawn) << c.width;
    }
    EXPECT_EQ(GraphicGetPenWidthEx(nullptr), 0.0);

    // The graphic keeps vertices of its own, so each one passed in is disposed of right after the
    // add.
    for (double x : {1.0, 2.0, 3.0}) {
        VertexStruct* v = VertexNewEx(x, 0, 0);
        GraphicVertexAdd(line, v);
        VertexDispose(&v);
    }
    // This vertex has the same coordinates as the line's middle one, so the refusal shows that a
    // vertex is found by its handle and not by its position.
    VertexStruct* outside = VertexNewEx(2, 0, 0);
    EXPECT_EQ(GraphicVertexDelete(line, outside), 0);
    VertexDispose(&outside);
    EXPECT_EQ(GraphicVertexDelete(line, GraphicVertexAt(line, 1)), 1);
    ASSERT_EQ(GraphicVertexCount(line), 2);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(line, 1)), 3.0);

    // Across the storage's first block (8 vertices): earlier vertices keep their handles, the list
    // grows again after a block was emptied.
    GraphicVertexClear(line);
    for (int x = 0; x < 9; ++x) {
        VertexStruct* v = VertexNewEx(x, 0, 0);
        GraphicVertexAdd(line, v);
        VertexDispose(&v);
    }
    VertexStruct* first = GraphicVertexAt(line, 0);
    // Nine vertices less one leave eight, and the two added below make ten, which crosses the
    // block boundary a second time.
    EXPECT_EQ(GraphicVertexDelete(line, GraphicVertexAt(line, 5)), 1);
    EXPECT_EQ(GraphicVertexAt(line, 0), first);
    for (int x : {20, 21}) {
        VertexStruct* v = VertexNewEx(x, 0, 0);
        GraphicVertexAdd(line, v);
        VertexDispose(&v);
    }
    std::vector<double> xs;
    for (LONG i = 0; i < GraphicVertexCount(line); ++i)
        xs.push_back(VertexGetX(GraphicVertexAt(line, i)));
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 3, 4, 6, 7, 8, 20, 21}));

    GraphicStruct* viewport = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_VIEWPORT, 0, 1);
    double box[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ViewportGraphicGetVertices(line, &box[0], &box[1], &box[2], &box[3]), 0);
    // The corners go in with the larger one first and come back as 10, 20, 50, 40, the smaller one
    // first.
    ASSERT_TRUE(ViewportGraphicSetVertices(viewport, 50, 40, 10, 20));
    ASSERT_EQ(ViewportGraphicGetVertices(viewport, &box[0], &box[1], &box[2], &box[3]), 1);
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{10, 20, 50, 40}));
    GraphicDispose(&viewport);
}

TEST_F(ExportCallsTest, CurveCopiesGetTheControlPoints) {
    const LONG id = RegenMethodFromName(app_, "KVW30CURVE");
    const LONG base = RegenMethodGetBaseID(app_, id, 0);
    GraphicStruct* curve = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    GraphicSetRegenMethod(curve, id);
    GraphicAdd(DrawingGetModelRoot(d_), curve);
    for (double x : {0.0, 1.0, 2.0, 3.0}) {
        // With y = x * x the last point is (3, 9), so the check of its y below cannot pass on an x
        // value.
        VertexStruct* v = VertexNewEx(x, x * x, 0);
        GraphicVertexAdd(curve, v);
        VertexDispose(&v);
    }
    GraphicStruct* copy = GraphicCopyEx(curve, nullptr, nullptr, 5);
    // Emptied first, so the four vertices found later can only have come from the request.
    GraphicVertexClear(copy);
    auto count = [&](GraphicStruct* g) {
        // Starts at -1 so that a read which sets nothing is not taken for a count.
        LONG n = -1;
        RegenMethodGetPropertyEx(app_, id, g, base + 9, 0, VT_I4, &n);
        return n;
    };
    CurveControlPointsRequest request{0, 0, copy};
    EXPECT_EQ(RegenMethodRequest(app_, curve, kRegenRequestControlPoints, &request), 0);
    EXPECT_EQ(GraphicVertexCount(copy), 4);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(copy, 3)), 9.0);
    EXPECT_EQ(count(copy), 4);
    GraphicVertexClear(copy);
    // This request takes the target graphic itself, not a request struct, and fills the emptied
    // copy again.
    EXPECT_EQ(RegenMethodRequest(app_, curve, kRegenRequestControlPointCount, copy), 0);
    EXPECT_EQ(GraphicVertexCount(copy), 4);
    // The curve itself keeps its vertices and gets its count.
    EXPECT_EQ(RegenMethodRequest(app_, curve, kRegenRequestControlPointCount, curve), 0);
    EXPECT_EQ(count(curve), 4);
    // These requests answer 0 for success and -1 for refusal, unlike the vertex calls above, where
    // 0 means refused.
    EXPECT_EQ(RegenMethodRequest(app_, curve, kRegenRequestControlPoints, nullptr), -1);
    EXPECT_EQ(RegenMethodRequest(app_, curve, 117, copy), -1);
    // The copy was never added to the drawing, so it is disposed of here; the curve stays under
    // the model root.
    GraphicDispose(&copy);
}

} // namespace
