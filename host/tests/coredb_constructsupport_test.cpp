// What tools that place graphics use of the host: the tool a graphic was made with, the walk over its
// parts, planes from vectors and view points, the facet under a view point, the comparison of
// graphics, the edit-point replacement, and the recording constraint manager.
#include "coredb_fixture.h"

#include <appapi.h>
#include <coredb/constructsupport.h>
#include <coredb/properties.h>
#include <coredb/surfaces.h>
#include <hosttools.h>

#include <cmath>
#include <string>
#include <vector>

namespace constructsupport_test {

using ConstructSupportTest = DrawingTest;

VertexStruct V(double x, double y, double z) {
    VertexStruct v;
    VertexSet(&v, x, y, z);
    return v;
}

// A free surface of one facet through the corners.
GraphicStruct* Facet(DrawingStruct* d, const std::vector<VertexStruct>& corners) {
    GraphicStruct* s = GraphicNewEx(d, 0, GRAPHIC_KIND_SURFACE);
    std::vector<int> indices;
    for (const VertexStruct& v : corners) {
        GraphicVertexAdd(s, &v);
        // Takes the size before the push, so four corners give the indices 0, 1, 2, 3. The facet
        // refers to its corners by these positions in the vertex list, not by coordinates.
        indices.push_back(int(indices.size()));
    }
    FacetStruct* f = FacetNewEx();
    FacetSet(f, indices.data(), int(indices.size()));
    SurfaceFacetAdd(s, f);
    return s;
}

// A unit square at height z, in the model.
GraphicStruct* Square(DrawingStruct* d, double z) {
    // The corners run counterclockwise seen from above, so the square faces up along +z.
    GraphicStruct* s = Facet(d, {V(0, 0, z), V(1, 0, z), V(1, 1, z), V(0, 1, z)});
    GraphicAdd(DrawingGetModelRoot(d), s);
    return s;
}

TEST_F(ConstructSupportTest, AGraphicKeepsTheToolItWasMadeWithAndItsCopyToo) {
    GraphicStruct* g = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(d_), g);
    // Filled beforehand so that the check below can see the call empty the buffer when no tool is
    // set.
    char text[64] = "x";
    EXPECT_EQ(GraphicGetToolCommandInfo(g, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // Both flags are cleared first. Otherwise they could still be set from creating or adding the
    // graphic, and the checks below would prove nothing about the two setters.
    GraphicSetDirty(g, 0);
    GraphicSetExtentsDirty(g, 0);
    ASSERT_TRUE(GraphicSetToolCommandInfo(g, "CMD_LINE"));
    ASSERT_TRUE(GraphicSetToolName(g, "Line"));
    // Setting them marks the graphic for regeneration.
    EXPECT_TRUE(GraphicGetDirty(g));
    EXPECT_TRUE(GraphicGetExtentsDirty(g));
    GraphicStruct* copy = GraphicCopyEx(g);
    for (GraphicStruct* x : {g, copy}) {
        // The answer is the length of "CMD_LINE", without the terminator.
        EXPECT_EQ(GraphicGetToolCommandInfo(x, text, sizeof text), 8);
        EXPECT_STREQ(text, "CMD_LINE");
        // A size of 3 leaves room for two characters and the terminator.
        GraphicGetToolName(x, text, 3); // cut to the buffer
        EXPECT_STREQ(text, "Li");
    }
    // Only the copy is disposed of here, because it was never added to the model as the original
    // was.
    GraphicDispose(&copy);
}

TEST_F(ConstructSupportTest, PartTreesNameATheToolOfACommandByItsToolTip) {
    HostToolFamily family;
    family.baseId = 33000;
    HostTool tool;
    tool.commandName = "CMD_TESTLINE";
    tool.tooltip = "Test Line";
    family.tools.push_back(tool);
    HostAddToolFamily(app_, family);
    char text[32] = "x";
    // The lookup ignores letter case and accepts a leading "#". Both spellings give the tooltip
    // and its length, 9.
    for (const char* name : {"CMD_TESTLINE", "#cmd_testline"}) {
        EXPECT_EQ(GraphicGetToolInfoForPartTree(name, text, sizeof text), 9) << name;
        EXPECT_STREQ(text, "Test Line");
    }
    EXPECT_EQ(GraphicGetToolInfoForPartTree("CMD_NONE", text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(ConstructSupportTest, TheWalkVisitsTheGraphicAndItsPartsDepthFirstAndStopsWhenAsked) {
    GraphicStruct* root = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    GraphicStruct* a = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    GraphicStruct* a1 = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    GraphicStruct* b = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    GraphicAdd(a, a1);
    GraphicAdd(root, a);
    GraphicAdd(root, b);
    struct Seen {
        std::vector<GraphicStruct*> order;
        GraphicStruct* stopAt = nullptr;
    } seen;
    // The lambda captures nothing, so it can be passed as a plain function pointer, and its state
    // travels through the data argument. A nonzero return ends the walk.
    auto visit = [](GraphicStruct* g, void* data) {
        auto* s = static_cast<Seen*>(data);
        s->order.push_back(g);
        return g == s->stopAt ? 1 : 0;
    };
    EXPECT_EQ(GraphicWalkEx(root, kGraphicWalkEveryClass, visit, &seen), 4);
    EXPECT_EQ(seen.order, (std::vector<GraphicStruct*>{root, a, a1, b}));
    // Clears the recorded order and sets the stopping point. The walk then counts root, a and a1,
    // which makes 3: the graphic that stops it is included and b is not reached.
    seen = {{}, a1};
    EXPECT_EQ(GraphicWalkEx(root, kGraphicWalkEveryClass, visit, &seen), 3);
    EXPECT_EQ(GraphicWalkEx(nullptr, kGraphicWalkEveryClass, visit, &seen), 0);
    GraphicDispose(&root);
}

TEST_F(ConstructSupportTest, OrtoVectorIsTheUnitCrossProduct) {
    struct Case {
        VertexStruct a, b;
        int ok;
        double x, y, z;
    } cases[] = {
        {V(1, 0, 0), V(0, 1, 0), 1, 0, 0, 1},
        {V(0, 0, 2), V(3, 0, 0), 1, 0, 1, 0},
        {V(1, 1, 0), V(2, 2, 0), 0, 0, 0, 0}, // parallel
        {V(0, 0, 0), V(1, 0, 0), 0, 0, 0, 0}, // no length
    };
    for (const Case& c : cases) {
        // The nines show whether a failed call touches the output: it must still hold 9 when the
        // vectors are parallel or one has no length.
        VertexStruct out = V(9, 9, 9);
        ASSERT_EQ(OrtoVector(&c.a, &c.b, &out), c.ok);
        if (!c.ok) {
            EXPECT_EQ(out.x, 9.0);
            continue;
        }
        EXPECT_NEAR(out.x, c.x, 1e-12);
        EXPECT_NEAR(out.y, c.y, 1e-12);
        EXPECT_NEAR(out.z, c.z, 1e-12);
    }
}

TEST_F(ConstructSupportTest, AViewPointIsCastAlongTheViewOntoAPlane) {
    // Plane z = 5, and a plane tilted about the x axis by 45 degrees through the origin.
    VertexStruct up = V(0, 0, 5);
    // A null first argument asks for a new matrix, which the loop at the end disposes of.
    MatrixStruct* raised = MatrixOffsetEx(nullptr, &up);
    MatrixStruct* tilted = MatrixRotateXEx(nullptr, std::atan(1.0));
    VertexStruct out;
    const VertexStruct in = V(2, 3, 99); // the depth does not count
    ASSERT_TRUE(VertexTransformToPlane(&in, nullptr, raised, &out));
    EXPECT_NEAR(out.x, 2, 1e-12);
    EXPECT_NEAR(out.y, 3, 1e-12);
    // The result is given in the plane's own coordinates, so a point on the plane z = 5 has depth
    // 0 and not 5.
    EXPECT_EQ(out.z, 0.0);
    ASSERT_TRUE(VertexTransformToPlane(&in, nullptr, tilted, &out));
    // (2, 3) seen from above lies at plane y = 3 / cos 45.
    EXPECT_NEAR(out.x, 2, 1e-12);
    // The plane's y axis is tilted by 45 degrees and appears shortened from above, so 3 becomes
    // about 4.243 along it. The x value lies on the tilt axis and stays as it is.
    EXPECT_NEAR(out.y, 3 * std::sqrt(2.0), 1e-12);
    // A plane along the view is never met.
    MatrixStruct* standing = MatrixRotateXEx(nullptr, 2 * std::atan(1.0));
    EXPECT_EQ(VertexTransformToPlane(&in, nullptr, standing, &out), 0);
    // And back from the view: a view shifted by (10, 0, 0).
    VertexStruct shift = V(10, 0, 0);
    MatrixStruct* view = MatrixOffsetEx(nullptr, &shift);
    const VertexStruct seen = V(12, 3, 1);
    // Undoes the view's shift, 12 - 10 = 2. Unlike the cast onto a plane, this keeps the depth of
    // 1.
    ASSERT_TRUE(ViewportCStoUserCS(view, &seen, &out));
    EXPECT_NEAR(out.x, 2, 1e-12);
    EXPECT_NEAR(out.z, 1, 1e-12);
    for (MatrixStruct* m : {raised, tilted, standing, view})
        MatrixDispose(&m);
}

TEST_F(ConstructSupportTest, TheClosestFacetIsTheOneNearestTheViewerUnderThePoint) {
    Square(d_, 1.0);
    GraphicStruct* top = Square(d_, 5.0);
    // A mesh of 2 x 2 vertices below both.
    GraphicStruct* mesh = GraphicNewEx(d_, 0, GRAPHIC_KIND_MESH);
    // Mesh vertices go row by row, so the third is (0, 1) and not (1, 1) as in the ring order of
    // the squares.
    for (VertexStruct v : {V(0, 0, -2), V(1, 0, -2), V(0, 1, -2), V(1, 1, -2)})
        GraphicVertexAdd(mesh, &v);
    GraphicRecSetMeshSize(mesh, 2, 2);
    GraphicAdd(DrawingGetModelRoot(d_), mesh);

    // Receives the facet that was found. It belongs to no drawing, so the search under the model
    // root cannot meet it, and the test has to dispose of it.
    GraphicStruct* marker = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_SURFACE);
    VertexStruct origin, normal;
    int hit = 0;
    const VertexStruct p = V(0.5, 0.5, 10);
    // The result is the distance from the point to the facet along the view: 10 - 5 = 5 for the
    // upper square. The lower one would give 9 and the mesh 12.
    EXPECT_NEAR(GraphicGetClosestFacet(DrawingGetModelRoot(d_), &p, nullptr, marker, &origin, &normal, &hit), 5.0,
                1e-12);
    EXPECT_EQ(hit, 1);
    EXPECT_NEAR(origin.z, 5.0, 1e-12);
    EXPECT_NEAR(normal.z, 1.0, 1e-12); // towards the viewer
    EXPECT_EQ(GraphicVertexCount(marker), 4);
    EXPECT_EQ(SurfaceFacetCount(marker), 1);
    EXPECT_TRUE(IsGraphicEqual(marker, top));
    // With the top one deleted the square at 1 is next; outside every facet there is none.
    GraphicSetNormal(top, 0);
    GraphicDispose(&marker);
    // A fresh marker replaces the one that already holds the facet of the upper square.
    marker = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_SURFACE);
    EXPECT_NEAR(GraphicGetClosestFacet(DrawingGetModelRoot(d_), &p, nullptr, marker, &origin, &normal, &hit), 9.0,
                1e-12);
    const VertexStruct outside = V(3, 3, 0);
    // A miss is reported by -1 and by the hit flag going back to 0. Distance 0 could not serve for
    // this, since a point may lie on a facet.
    EXPECT_EQ(GraphicGetClosestFacet(DrawingGetModelRoot(d_), &outside, nullptr, marker, &origin, &normal, &hit),
              -1.0);
    EXPECT_EQ(hit, 0);
    // The mesh alone is searched through its grid.
    EXPECT_NEAR(GraphicGetClosestFacet(mesh, &p, nullptr, marker, &origin, &normal, &hit), 12.0, 1e-12);
    EXPECT_EQ(hit, 1);
    GraphicDispose(&marker);
}

TEST_F(ConstructSupportTest, GraphicsAreEqualByKindMatrixVerticesAndFacets) {
    GraphicStruct* a = Facet(d_, {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)});
    GraphicStruct* b = GraphicCopyEx(a);
    EXPECT_TRUE(IsGraphicEqual(a, b));
    GraphicStruct* moved = GraphicCopyEx(a);
    // Moves one corner from (1, 1, 0) to (1, 2, 0), so the graphics differ in a single coordinate.
    VertexSet(GraphicVertexAt(moved, 2), 1, 2, 0);
    EXPECT_FALSE(IsGraphicEqual(a, moved));
    GraphicStruct* other = Facet(d_, {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)});
    // The vertices stay the same and only the facet's index order is turned round, which is enough
    // to make the graphics unequal.
    int reversed[] = {2, 1, 0};
    HostPosition pos = 0;
    FacetSet(SurfaceFacetFirst(other, &pos), reversed, 3);
    EXPECT_FALSE(IsGraphicEqual(a, other));
    EXPECT_FALSE(IsGraphicEqual(a, nullptr));
    // Two nulls count as equal, while one null against a graphic does not.
    EXPECT_TRUE(IsGraphicEqual(nullptr, nullptr));
    for (GraphicStruct* g : {a, b, moved, other})
        GraphicDispose(&g);
}

TEST_F(ConstructSupportTest, AReplacementTakesTheGraphicsPlaceAmongTheEditPoints) {
    GraphicStruct* a = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    GraphicStruct* b = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    GraphicStruct* c = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    for (GraphicStruct* g : {a, b, c})
        GraphicAdd(DrawingGetModelRoot(d_), g);
    HostSetEditPointGraphics(d_, {a, b});
    EXPECT_TRUE(DrawingEPReplaceGraphic(d_, a, c));
    // The same call fails now, because a is no longer among the edit points.
    EXPECT_FALSE(DrawingEPReplaceGraphic(d_, a, c));
    HostPosition pos = 0;
    // The replacement comes first, where a stood, and b keeps its place behind it.
    EXPECT_EQ(DrawingEPGraphicFirst(d_, &pos), c);
    EXPECT_EQ(DrawingEPGraphicNext(d_, &pos), b);
}

// ---- the constraint manager -------------------------------------------------------------------------

class ConstraintManagerTest : public DrawingTest {
protected:
    // The recorded constraint state belongs to the host and not to a drawing, so it is reset
    // before and after each test to keep one test's calls out of another's log.
    void SetUp() override {
        DrawingTest::SetUp();
        HostResetConstraints();
    }
    void TearDown() override {
        HostResetConstraints();
        DrawingTest::TearDown();
    }
    // Makes a line as the constraint manager knows it: a plain graphic with two vertices and no
    // parts. It is added to the model, so the tests do not dispose of it.
    GraphicStruct* Line(double x1, double y1, double x2, double y2) {
        GraphicStruct* g = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
        for (VertexStruct v : {V(x1, y1, 0), V(x2, y2, 0)})
            GraphicVertexAdd(g, &v);
        GraphicAdd(DrawingGetModelRoot(d_), g);
        return g;
    }
};

TEST_F(ConstraintManagerTest, ItTakesLinesAndArcsOnly) {
    GraphicStruct* arc = GraphicNewEx(d_, 0, GRAPHIC_KIND_ARC);
    GraphicStruct* point = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    VertexStruct v = V(1, 1, 0);
    GraphicVertexAdd(point, &v);
    GraphicStruct* group = Line(0, 0, 1, 0);
    // The group has the two vertices of a line, so the added part is the only reason for its
    // refusal. The point is refused for having a single vertex.
    GraphicAdd(group, GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN));
    GraphicStruct* text = GraphicNewEx(d_, 0, GRAPHIC_KIND_TEXT);
    struct Case {
        GraphicStruct* g;
        int suitable;
    } cases[] = {{Line(0, 0, 1, 1), 1}, {arc, 1}, {point, 0}, {group, 0}, {text, 0}, {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(kvmGraphicIsSuitableForDCM(c.g), c.suitable);
}

TEST_F(ConstraintManagerTest, VertexIdsCoincidentPointsAndConstraintsAreRecorded) {
    GraphicStruct* a = Line(0, 0, 5, 0);
    GraphicStruct* b = Line(9, 9, 5, 0);
    // Id 0 means that the vertex has none yet.
    EXPECT_EQ(GraphicGetVertexID(a, 0), 0);
    EXPECT_EQ(GraphicAddVertexIDs(a), 2);
    EXPECT_EQ(GraphicAddVertexIDs(b), 2);
    // The count of vertices is returned again, but no new ids are given out. Numbering runs on
    // from one graphic to the next: a holds 1 and 2, b holds 3 and 4.
    EXPECT_EQ(GraphicAddVertexIDs(a), 2); // ids are kept
    EXPECT_EQ(GraphicGetVertexID(a, 1), 2);
    EXPECT_EQ(GraphicGetVertexID(b, 1), 4);
    LONG ia = 0, ib = 0;
    // Both lines end at (5, 0), in each case their second vertex. The outputs are the vertex ids 2
    // and 4, not the indices.
    ASSERT_TRUE(kvGetCoincidentPoints(a, b, &ia, &ib));
    EXPECT_EQ(ia, 2);
    EXPECT_EQ(ib, 4);
    EXPECT_FALSE(kvGetCoincidentPoints(a, Line(7, 7, 8, 8), &ia, &ib));
    // Outside a request nothing is added, inside it is.
    EXPECT_EQ(kvmAddConstrain(d_, 2, 4, 0, 0, 8, nullptr, 1, 0), 0);
    EXPECT_EQ(kvmRequest(d_, 1), 1);
    VARIANT optional;
    VariantInit(&optional);
    // VT_ERROR is how automation calls mark an argument left out. The log tells it apart from a
    // null pointer, writing "optional" for one and "none" for the other.
    optional.vt = VT_ERROR;
    EXPECT_EQ(kvmAddConstrain(d_, 1, 2, 3, 4, 40, &optional, 1, 0), 1);
    EXPECT_EQ(kvmRequest(d_, 0), 0);
    HostSetAutoconstrainMask(0x44);
    EXPECT_EQ(kvmGetAutoconstrainMask(d_), 0x44u);
    GraphicStruct* both[] = {a, b};
    kvmExplodeAndAddConstraintsEx(d_, both, 2, nullptr, a, 0);
    kvmExplodeAndAddConstraints(d_, 3, nullptr);
    // Graphic ids are only known at run time, so this line of the expected log is put together
    // here.
    const std::string ex = "ExplodeEx 2 " + std::to_string(GraphicGetID(a)) + " " + std::to_string(GraphicGetID(b)) +
                           " first " + std::to_string(GraphicGetID(a)) + " flag 0 no viewport";
    // Checks the whole list in order, so an extra entry fails too. Giving out vertex ids, finding
    // coincident points and reading or setting the mask leave no entry.
    EXPECT_EQ(HostTakeConstraintCalls(),
              (std::vector<std::string>{"AddConstrain code 8 ids 2 4 0 0 param none 1 0", "Request 1",
                                        "AddConstrain code 40 ids 1 2 3 4 param optional 1 0", "Request 0", ex,
                                        "Explode 3 no viewport"}));
}

} // namespace constructsupport_test
