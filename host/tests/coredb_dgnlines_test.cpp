// Segment intersections as parameters on both segments, and the cut lines of double lines.
#include "coredb_fixture.h"

#include <coredb/dgnlines.h>

namespace {

struct Pt {
    double x, y;
};

// A parameter is 0 at a segment's first point and 1 at its second, and it is not limited to that
// range. In the second case the lines cross at (3, 0): three lengths along the first segment, so
// t1 is 3, and halfway from y -1 to y 1, so t2 is 0.5.
TEST_F(HostTest, SegmentsIntersectionGivesParametersOnBothLines) {
    struct Case {
        Pt a1, a2, b1, b2;
        bool ok;
        double t1, t2;
    } cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5, 0.5},       // crossing inside both
        {{0, 0}, {1, 0}, {3, -1}, {3, 1}, true, 3.0, 0.5},       // outside the first segment
        {{0, 0}, {1, 1}, {0, 2}, {1, 1}, true, 1.0, 1.0},        // meeting at shared end points
        {{0, 0}, {1, 0}, {0, 1}, {5, 1}, false, 0, 0},           // parallel
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false, 0, 0},           // collinear
        {{1, 1}, {1, 1}, {0, 0}, {0, 1}, false, 0, 0},           // a segment without length
    };
    for (const Case& c : cases) {
        VertexStruct* v[4] = {VertexNewEx(c.a1.x, c.a1.y), VertexNewEx(c.a2.x, c.a2.y), VertexNewEx(c.b1.x, c.b1.y),
                              VertexNewEx(c.b2.x, c.b2.y)};
        // No case expects -7, so finding it afterwards proves that a failed call left both outputs
        // alone.
        double t1 = -7, t2 = -7;
        const int ok = SegmentsIntersection(v[0], v[1], v[2], v[3], &t1, &t2, 0);
        EXPECT_EQ(ok != 0, c.ok);
        // The API's result code must agree with the return value: zero after a success, nonzero
        // after a failure.
        EXPECT_EQ(DBAPIResult(0) != 0, !c.ok);
        if (c.ok) {
            EXPECT_NEAR(t1, c.t1, 1e-12);
            EXPECT_NEAR(t2, c.t2, 1e-12);
        } else {
            EXPECT_EQ(t1, -7);
            EXPECT_EQ(t2, -7);
        }
        for (VertexStruct*& p : v)
            VertexDispose(&p);
    }
}

TEST_F(DrawingTest, DoubleLineCutLinesByEnd) {
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVW25DblLine"));
    AddPoint(g, 0, 0, 0);
    AddPoint(g, 5, 0, 0);
    AddPoint(g, 5, 5, 0);
    VertexStruct* first = GraphicVertexAt(g, 0);
    VertexStruct* middle = GraphicVertexAt(g, 1);
    VertexStruct* last = GraphicVertexAt(g, 2);
    VertexStruct* p1 = VertexNewEx();
    VertexStruct* p2 = VertexNewEx();
    // Choosing the regen method alone gives the graphic no cut line.
    EXPECT_EQ(DoubleLineGetCutLine(g, first, p1, p2), 0);

    VertexStruct* q1 = VertexNewEx(0.25, -1, 0);
    VertexStruct* q2 = VertexNewEx(-0.25, 1, 0.5);
    // The 1 selects the last end, as the three lookups below show.
    ASSERT_NE(DoubleLineSetCutLine(g, 1, q1, q2), 0);
    EXPECT_EQ(DoubleLineGetCutLine(g, first, p1, p2), 0); // only the last end has one
    EXPECT_EQ(DoubleLineGetCutLine(g, middle, p1, p2), 0);
    ASSERT_NE(DoubleLineGetCutLine(g, last, p1, p2), 0);
    // The points come back exactly as given, although the last vertex lies at (5, 5): they are not
    // shifted by the vertex's position.
    EXPECT_EQ(VertexGetX(p1), 0.25);
    EXPECT_EQ(VertexGetY(p1), -1);
    EXPECT_EQ(VertexGetX(p2), -0.25);
    EXPECT_EQ(VertexGetZ(p2), 0.5);

    // A copy keeps it; removing it leaves none.
    GraphicStruct* copy = GraphicCopyEx(g, nullptr, nullptr, 0);
    // The lookup goes by vertex, so the copy is asked with its own last vertex and not with the
    // source's.
    EXPECT_NE(DoubleLineGetCutLine(copy, GraphicVertexAt(copy, 2), p1, p2), 0);
    // Passing null for both points removes the cut line at that end.
    ASSERT_NE(DoubleLineSetCutLine(g, 1, nullptr, nullptr), 0);
    EXPECT_EQ(DoubleLineGetCutLine(g, last, p1, p2), 0);

    for (VertexStruct** v : {&p1, &p2, &q1, &q2})
        VertexDispose(v);
    GraphicDispose(&copy);
    GraphicDispose(&g);
}

} // namespace
