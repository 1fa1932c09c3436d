// Vertex counts and transforms, flatness, named child groups, gap copies and the flag variables.
#include <coredb.h>
#include <draggers/graphichelpers.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <string>
#include <vector>

namespace {

// Exercises helpers that resize and move vertex lists, judge flatness, find or add named child
// groups, copy gaps and read flags. Polylines built through the fixture are recorded and disposed
// of in teardown before the drawing goes, so a test never frees them itself. Teardown also sets
// the reported Windows version back to 0, since one test changes it.
class GraphicHelpersTest : public DrawingTest {
protected:
    void TearDown() override {
        for (GraphicStruct*& g : graphics_) GraphicDispose(&g);
        gx::SetVersion(0);
        DrawingTest::TearDown();
    }
    GraphicStruct* Polyline(const std::vector<VertexStruct>& points) {
        GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
        for (const VertexStruct& p : points) GraphicVertexAdd(g, &p);
        graphics_.push_back(g);
        return g;
    }
    static std::vector<double> Xs(GraphicStruct* g) {
        std::vector<double> xs;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i) xs.push_back(GraphicVertexAt(g, i)->x);
        return xs;
    }
    // Lists the information strings of the direct children in their order, so a test can check
    // names, duplicates and sequence in one comparison.
    static std::vector<std::string> ChildInfos(GraphicStruct* g) {
        std::vector<std::string> infos;
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(g, &pos); c; c = GraphicNext(g, &pos)) {
            // Emptied for each child, so no text is carried over from the one before.
            char buf[32] = "";
            GraphicGetInfoString(c, buf, sizeof buf);
            infos.push_back(buf);
        }
        return infos;
    }
    std::vector<GraphicStruct*> graphics_;
};

VertexStruct Pt(double x, double y = 0.0, double z = 0.0) {
    return VertexStruct{VERTEX_FLAG_DRAWN, 0, 0, x, y, z};
}

// Growing from 3 to 5 appends two copies of the fill vertex; shrinking to 1 removes 1 and 2 and
// keeps the last, 3. A negative count is refused with 0.
TEST_F(GraphicHelpersTest, SetVertexCountAddsCopiesOrDropsFromTheFront) {
    const VertexStruct fill = Pt(9);
    struct Case {
        LONG n;
        std::vector<double> xs;
    } const cases[] = {
        {3, {1, 2, 3}}, {5, {1, 2, 3, 9, 9}}, {1, {3}}, {0, {}},
    };
    for (const Case& c : cases) {
        // Each case needs a new polyline, because the call changes the one it is given.
        GraphicStruct* g = Polyline({Pt(1), Pt(2), Pt(3)});
        EXPECT_EQ(SetVertexCount(g, c.n, &fill), 1) << c.n;
        EXPECT_EQ(Xs(g), c.xs) << c.n;
    }
    EXPECT_EQ(SetVertexCount(Polyline({Pt(1)}), -1, &fill), 0);
}

// Flatness allows z up to 1e-7 from zero: an offset of 5e-8 passes, and -2e-7 fails, so the sign
// does not matter.
TEST_F(GraphicHelpersTest, TransformVerticesAndFlatness) {
    GraphicStruct* g = Polyline({Pt(1, 0, 0), Pt(2, 1, 0)});
    EXPECT_TRUE(IsFlatGraphic(g));
    const VertexStruct offset = Pt(10, 0, 5e-8);
    MatrixStruct* move = MatrixOffsetEx(nullptr, &offset);
    TransformVertices(g, move);
    MatrixDispose(&move);
    EXPECT_EQ(Xs(g), (std::vector<double>{11, 12}));
    EXPECT_TRUE(IsFlatGraphic(g)) << "z within 1e-7";
    GraphicVertexAt(g, 1)->z = -2e-7;
    EXPECT_FALSE(IsFlatGraphic(g));
    GraphicStruct* flagged = Polyline({Pt(0)});
    // This flag alone makes a graphic count as not flat, even with its single vertex at z 0.
    GraphicRecSetFlags(flagged, GraphicRecFlags(flagged) | 0x10000000);
    EXPECT_FALSE(IsFlatGraphic(flagged));
    EXPECT_TRUE(IsFlatGraphic(Polyline({}))) << "no vertex lies off the plane";
}

TEST_F(GraphicHelpersTest, NamedGroupsAreFoundOrAddedAndGapsCopied) {
    GraphicStruct* line = Polyline({Pt(0), Pt(1)});
    GraphicStruct* start = FindOrAddNamedGroup(line, "Start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(GraphicRecKind(start), GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(FindOrAddNamedGroup(line, "Start"), start);
    // A child of another kind with that information string is no group.
    GraphicStruct* plain = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    GraphicSetInfoString(plain, "Gap");
    GraphicAdd(line, plain);
    // A group must match in both kind and information string, so a new one is added beside the
    // plain child, and "Gap" then appears twice.
    GraphicStruct* gap = FindOrAddNamedGroup(line, "Gap");
    ASSERT_NE(gap, nullptr);
    EXPECT_NE(gap, plain);
    const VertexStruct p = Pt(0.5);
    GraphicVertexAdd(gap, &p);
    EXPECT_EQ(ChildInfos(line), (std::vector<std::string>{"Start", "Gap", "Gap"}));

    GraphicStruct* other = Polyline({Pt(0), Pt(1)});
    // Copies neither the "Start" group nor the plain child named "Gap", which leaves the target
    // with a single child.
    EXPECT_EQ(CopyGaps(line, other), 1);
    ASSERT_EQ(ChildInfos(other), (std::vector<std::string>{"Gap"}));
    HostPosition pos = 0;
    GraphicStruct* copy = GraphicFirst(other, &pos);
    // The target gets a graphic of its own, with the vertex at 0.5 copied along.
    EXPECT_NE(copy, gap);
    EXPECT_EQ(Xs(copy), (std::vector<double>{0.5}));
    EXPECT_EQ(FindOrAddNamedGroup(nullptr, "Gap"), nullptr);
}

// The version has the layout of GetVersion: the top bit marks the non-NT family and the low byte
// is the major version. 0x80000A04 has the bit and major 4, so it counts; 0x80000003 has major 3,
// and 0x0A280005 lacks the bit.
TEST_F(GraphicHelpersTest, WindowsFamilyFromTheVersion) {
    struct Case {
        DWORD version;
        BOOL nineX;
    } const cases[] = {{0x80000004u, TRUE}, {0x80000A04u, TRUE}, {0x80000003u, FALSE}, {0x0A280005u, FALSE}};
    for (const Case& c : cases) {
        gx::SetVersion(c.version);
        EXPECT_EQ(IsWindows9x(), c.nineX) << std::hex << c.version;
    }
}

// A flag that was never written reads as false, and so does the flag of a null drawing.
TEST_F(GraphicHelpersTest, FlagVariables) {
    EXPECT_FALSE(GetDrawingFlag20641(drawing_));
    SetDrawingFlag20641(drawing_, TRUE);
    EXPECT_TRUE(GetDrawingFlag20641(drawing_));
    SetDrawingFlag20641(drawing_, FALSE);
    EXPECT_FALSE(GetDrawingFlag20641(drawing_));
    EXPECT_FALSE(GetDrawingFlag20641(nullptr));
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    // The application flag is stored as an integer variable under its number, so the test sets it
    // directly in the table.
    ASSERT_NE(TableSetIntVar(vars, 20904, 1), 0);
    EXPECT_TRUE(GetAppFlag20904());
    ASSERT_NE(TableSetIntVar(vars, 20904, 0), 0);
    EXPECT_FALSE(GetAppFlag20904());
}

} // namespace
