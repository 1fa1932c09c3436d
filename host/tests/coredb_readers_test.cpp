// Readers the exporters use: a facet's corner count, and the degree of a curve graphic read under
// either of its two ids.
#include "coredb_fixture.h"

namespace {

TEST_F(DrawingTest, FacetVertexCount) {
    FacetStruct* f = FacetNewEx();
    EXPECT_EQ(FacetGetVertexCount(f), 0);
    for (int n : {3, 4, 7}) {
        std::vector<int> corners;
        for (int i = 0; i < n; ++i)
            corners.push_back(i % 2 ? -(i + 1) : i); // invisible edges count as corners too
        ASSERT_TRUE(FacetSet(f, corners.data(), n));
        EXPECT_EQ(FacetGetVertexCount(f), n);
    }
    FacetDispose(&f);
    EXPECT_EQ(FacetGetVertexCount(nullptr), 0);
}

TEST_F(DrawingTest, CurveDegreeUnderBothIds) {
    const LONG id = RegenMethodFromName(app_, "KVW30CURVE");
    const LONG base = RegenMethodGetBaseID(app_, id);
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(g, id);
    const ULONG three = 3, five = 5;
    ASSERT_TRUE(RegenMethodSetProperty(app_, id, g, base + 6, VT_UI4, &three));
    ULONG read = 0;
    ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id, g, base + 13, 0, VT_UI4, &read));
    EXPECT_EQ(read, 3u);
    ASSERT_TRUE(RegenMethodSetProperty(app_, id, g, base + 13, VT_UI4, &five));
    ASSERT_TRUE(RegenMethodGetPropertyEx(app_, id, g, base + 6, 0, VT_UI4, &read));
    EXPECT_EQ(read, 5u);
    LONG byName = 0;
    ASSERT_TRUE(GraphicGetIDsOfNames(g, "degree", 1, 0, &byName));
    EXPECT_EQ(byName, base + 6);
    // One value: the dump shows it once.
    GraphicAdd(DrawingGetModelRoot(d_), g);
    const std::string dump = HostDumpDrawing(d_);
    ASSERT_NE(dump.find("Degree=5"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("=5"), dump.rfind("=5")) << dump;
}

} // namespace
