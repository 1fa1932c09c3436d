// Crossings and classification: list order, vertices, parallel edges, long lists; relations of shared
// edges and nested, disjoint and broken contours.
#include "crossings.h"
#include "regionfigures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace regionbool;
using regionfigures::Loop;

constexpr double kE = 1e-7;

struct Listed {
    double x, y;
    int32_t a, b;
};

void ExpectList(const CrossingList& list, const std::vector<Listed>& expected) {
    ASSERT_EQ(list.LastIndex, int32_t(expected.size()) - 1);
    ASSERT_TRUE(list.Consistent());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(list.X[k], expected[k].x, 1e-12);
        EXPECT_NEAR(list.Y[k], expected[k].y, 1e-12);
        EXPECT_EQ(list.EdgeA[k], expected[k].a);
        EXPECT_EQ(list.EdgeB[k], expected[k].b);
        EXPECT_FALSE(list.Visited[k]);
    }
}

TEST(RegionCrossings, ListsPairsInEdgeOrder) {
    struct Case {
        const char* what;
        Contour a, b;
        std::vector<Listed> expected;
    };
    const Contour square = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Contour bowTie = Loop({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    const Case cases[] = {
        {"two squares", square, Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), {{2, 1, 1, 0}, {1, 2, 2, 3}}},
        // Vertex 1 of A lies on B's bottom edge: it counts for edge 1, which starts there.
        {"a crossing at a vertex", Loop({{0, 1}, {1, 0}, {2, -1}, {3, 2}}),
         Loop({{-1, 0}, {4, 0}, {4, 4}, {-1, 4}}), {{1, 0, 1, 0}, {7.0 / 3, 0, 2, 0}}},
        {"a simple polygon against itself", square, square, {}},
        {"a bow tie against itself", bowTie, bowTie, {{1, 1, 0, 2}, {1, 1, 2, 0}}},
        // Part of the top edge shared, no crossing: parallel edges never cross, and B's edge that ends
        // on A's top edge does not count for it.
        {"a shared piece of an edge", square, Loop({{1, 2}, {3, 2}, {3, 4}, {1, 4}}), {}},
        {"apart", square, Loop({{5, 5}, {6, 5}, {6, 6}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrossingList list;
        list.Append(9, 9, 9, 9); // emptied first
        EXPECT_EQ(FindCrossings(c.a, c.b, list, kE), !c.expected.empty());
        ExpectList(list, c.expected);
    }
}

TEST(RegionCrossings, ListsGrowWithTheCrossings) {
    // A bar through 60 teeth: 240 crossings, 120 on the bar's bottom edge alone.
    const Contour comb = regionfigures::Comb(60, 0, 0, 1, 10);
    const Contour bar = Loop({{-1, 4}, {200, 4}, {200, 5}, {-1, 5}});
    CrossingList list;
    ASSERT_TRUE(FindCrossings(bar, comb, list, kE));
    EXPECT_EQ(list.LastIndex, 239);
    ASSERT_TRUE(list.Consistent());
    for (int32_t k = 0; k <= list.LastIndex; ++k) {
        EXPECT_EQ(list.EdgeA[size_t(k)], k < 120 ? 0 : 2);
        EXPECT_EQ(list.Y[size_t(k)], k < 120 ? 4 : 5);
    }
    // Along the bottom edge in the comb's order: the last tooth first.
    EXPECT_EQ(list.X[0], 119);
    EXPECT_EQ(list.X[1], 118);
}

TEST(RegionClassify, RelationsFromEitherSide) {
    struct Case {
        const char* what;
        Contour a, b;
        Relation ab, ba;
    };
    const Contour square = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Case cases[] = {
        {"crossing", square, Loop({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), Relation::Intersect, Relation::Intersect},
        {"apart", square, Loop({{5, 5}, {6, 5}, {6, 6}}), Relation::NonIntersect, Relation::NonIntersect},
        {"nested", Loop({{0.5, 0.5}, {1, 0.5}, {1, 1}}), square, Relation::Internal, Relation::External},
        // Vertex 0 of the second lies on the first's edge, and its edge 0 runs along it past the first's
        // corner: no crossing, and the next vertex off the shared line decides.
        {"sharing an edge side by side", square, Loop({{2, 1}, {2, -1}, {4, -1}, {4, 1}}), Relation::NonIntersect,
         Relation::NonIntersect},
        {"sharing part of an edge", square, Loop({{1, 2}, {3, 2}, {3, 4}, {1, 4}}), Relation::NonIntersect,
         Relation::NonIntersect},
        // An edge starting on the other's boundary counts as crossing it.
        {"touching at a vertex", square, Loop({{2, 1}, {3, 0}, {3, 3}}), Relation::Intersect, Relation::Intersect},
        // Every vertex on the other's boundary: inside each other.
        {"the same square", square, Loop({{2, 2}, {0, 2}, {0, 0}, {2, 0}}), Relation::Internal, Relation::Internal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassifyContours(c.a, c.b, kE), c.ab);
        EXPECT_EQ(ClassifyContours(c.b, c.a, kE), c.ba);
    }
}

TEST(RegionClassify, BrokenContoursAreAnError) {
    const Contour square = Loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Contour beyond = square;
    beyond.PointCount = 7;
    Contour notANumber = square;
    notANumber.Y[2] = NAN;
    Contour infinite = square;
    infinite.X[1] = INFINITY;
    const Contour empty;
    for (const Contour* c : std::initializer_list<const Contour*>{&beyond, &notANumber, &infinite, &empty}) {
        EXPECT_EQ(ClassifyContours(*c, square, kE), Relation::Error);
        EXPECT_EQ(ClassifyContours(square, *c, kE), Relation::Error);
    }
    EXPECT_EQ(RelationText(Relation::Error), "Error");
    EXPECT_EQ(RelationText(Relation::NonIntersect), "NonIntersect");
}

} // namespace
