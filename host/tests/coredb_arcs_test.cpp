#include "coredb_fixture.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

class ArcsTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        arc_ = NewGraphic(GRAPHIC_KIND_ARC);
    }
    void TearDown() override {
        GraphicDispose(&arc_);
        DrawingTest::TearDown();
    }
    ArcRecord Record(const MatrixStruct* m = nullptr) {
        ArcRecord r{};
        EXPECT_TRUE(ArcGetCRRSERotF(arc_, m, &r));
        return r;
    }
    GraphicStruct* arc_ = nullptr;
};

TEST_F(ArcsTest, SettersFillTheRecord) {
    ASSERT_TRUE(ArcSetXYR(arc_, 1, 2, 3, 5, 0));
    ArcRecord r = Record();
    EXPECT_EQ(r.cx, 1);
    EXPECT_EQ(r.cy, 2);
    EXPECT_EQ(r.cz, 3);
    EXPECT_EQ(r.r1, 5);
    EXPECT_EQ(r.r2, 5);
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(r.flags, 0);
    EXPECT_NEAR(r.end - r.start, 2 * kPi, 1e-12);

    ASSERT_TRUE(ArcSetXYRSE(arc_, 0, 0, 0, 2, 0, kPi / 2, 0));
    r = Record();
    EXPECT_EQ(r.closed, 0);
    EXPECT_NEAR(r.sx, 2, 1e-12);
    EXPECT_NEAR(r.sy, 0, 1e-12);
    EXPECT_NEAR(r.ex, 0, 1e-12);
    EXPECT_NEAR(r.ey, 2, 1e-12);

    ASSERT_TRUE(ArcSetXYRRSERot(arc_, 0, 0, 0, 4, 1, 0, kPi, kPi / 2, 0));
    r = Record();
    EXPECT_EQ(r.flags, 0); // the direction word: an ellipse runs counter-clockwise like a circle
    EXPECT_EQ(r.rotation, kPi / 2);
    EXPECT_NEAR(r.sx, 0, 1e-12); // the primary axis points along +y
    EXPECT_NEAR(r.sy, 4, 1e-12);
    EXPECT_NEAR(r.ex, 0, 1e-12);
    EXPECT_NEAR(r.ey, -4, 1e-12);

    // A range that runs backwards goes on counter-clockwise to its end angle.
    ASSERT_TRUE(ArcSetXYRRSE(arc_, 0, 0, 0, 1, 1, 0.5, -0.5, 0));
    r = Record();
    EXPECT_NEAR(r.end - r.start, 2 * kPi - 1, 1e-12);
    EXPECT_EQ(r.closed, 0);
    ASSERT_TRUE(ArcSetXYRSE(arc_, 0, 0, 0, 1, 0.5, 0.5 + 2 * kPi, 0));
    EXPECT_EQ(Record().closed, 1);
}

TEST_F(ArcsTest, InvalidValuesAreRefused) {
    ASSERT_TRUE(ArcSetXYR(arc_, 0, 0, 0, 1));
    EXPECT_FALSE(ArcSetXYR(arc_, 0, 0, 0, 0));
    EXPECT_FALSE(ArcSetXYR(arc_, 0, 0, 0, -1));
    EXPECT_FALSE(ArcSetXYRRSE(arc_, 0, 0, 0, 1, std::nan(""), 0, 1));
    EXPECT_FALSE(ArcSetXYRSE(arc_, 0, 0, 0, 1, 0, INFINITY));
    EXPECT_NE(DBAPIResult(), 0);
    EXPECT_EQ(Record().r1, 1); // unchanged by the refusals
    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_FALSE(ArcSetXYR(plain, 0, 0, 0, 1));
    ArcRecord r;
    EXPECT_FALSE(ArcGetCRRSERotF(plain, nullptr, &r));
    GraphicStruct* empty = NewGraphic(GRAPHIC_KIND_ARC);
    EXPECT_FALSE(ArcGetCRRSERotF(empty, nullptr, &r));
    GraphicDispose(&plain);
    GraphicDispose(&empty);
}

TEST_F(ArcsTest, RecordThroughMatrices) {
    ASSERT_TRUE(ArcSetXYRRSE(arc_, 1, 0, 0, 2, 1, 0, kPi / 2));
    // A rotation by a quarter turn and a move: centre (1, 0) -> (0, 1) + (5, 5).
    MatrixStruct* rot = MatrixRotateZEx(nullptr, kPi / 2);
    VertexStruct* off = VertexNewEx(5, 5, 4);
    MatrixStruct* m = MatrixOffsetEx(rot, off);
    ArcRecord r = Record(m);
    EXPECT_NEAR(r.cx, 5, 1e-12);
    EXPECT_NEAR(r.cy, 6, 1e-12);
    EXPECT_NEAR(r.cz, 4, 1e-12); // the plane moves up with the arc
    EXPECT_NEAR(r.r1, 2, 1e-12);
    EXPECT_NEAR(r.r2, 1, 1e-12);
    EXPECT_NEAR(r.rotation, kPi / 2, 1e-12);
    EXPECT_NEAR(r.sx, 5, 1e-12); // start (3, 0) -> (0, 3) -> (5, 8)
    EXPECT_NEAR(r.sy, 8, 1e-12);

    // A mirror in x reverses the sweep; the record stays counter-clockwise with the same end points.
    VertexStruct* flip = VertexNewEx(-1, 1, 1);
    MatrixStruct* mirror = MatrixScaleEx(nullptr, flip);
    r = Record(mirror);
    EXPECT_GT(r.end, r.start);
    EXPECT_NEAR(r.end - r.start, kPi / 2, 1e-12);
    // The original runs from (3, 0) to (1, 1); mirrored, (-1, 1) to (-3, 0).
    EXPECT_NEAR(r.sx, -1, 1e-12);
    EXPECT_NEAR(r.sy, 1, 1e-12);
    EXPECT_NEAR(r.ex, -3, 1e-12);
    EXPECT_NEAR(r.ey, 0, 1e-12);

    // A circle stretched along a diagonal becomes an ellipse with principal axes there.
    ASSERT_TRUE(ArcSetXYR(arc_, 0, 0, 0, 1));
    MatrixStruct* r45 = MatrixRotateZEx(nullptr, kPi / 4);
    VertexStruct* sx = VertexNewEx(3, 1, 1);
    MatrixStruct* stretched = MatrixScaleEx(r45, sx);
    MatrixStruct* back = MatrixRotateZEx(stretched, -kPi / 4);
    r = Record(back);
    EXPECT_NEAR(std::max(r.r1, r.r2), 3, 1e-12);
    EXPECT_NEAR(std::min(r.r1, r.r2), 1, 1e-12);
    const double axisAngle = r.r1 > r.r2 ? r.rotation : r.rotation + kPi / 2;
    EXPECT_NEAR(std::abs(std::cos(axisAngle)), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::abs(std::sin(axisAngle)), std::sqrt(0.5), 1e-12);
    EXPECT_EQ(r.closed, 1);

    for (MatrixStruct** mm : {&rot, &m, &mirror, &r45, &stretched, &back})
        MatrixDispose(mm);
    for (VertexStruct** v : {&off, &flip, &sx})
        VertexDispose(v);
}

TEST_F(ArcsTest, ExactExtentsAndTransforms) {
    // A quarter of the unit circle from 0 to pi/2 about (1, 1): x and y in [1, 2].
    ASSERT_TRUE(ArcSetXYRSE(arc_, 1, 1, 0, 1, 0, kPi / 2));
    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_TRUE(GraphicGetExactExtents(arc_, e, nullptr, 1, 0, 0));
    EXPECT_NEAR(ExtentsGetX1(e), 1, 1e-12);
    EXPECT_NEAR(ExtentsGetX2(e), 2, 1e-12);
    EXPECT_NEAR(ExtentsGetY2(e), 2, 1e-12);
    // The half from pi/4 to 5 pi/4 reaches the top at pi/2 and the left at pi.
    ASSERT_TRUE(ArcSetXYRSE(arc_, 0, 0, 0, 1, kPi / 4, 5 * kPi / 4));
    ASSERT_TRUE(GraphicGetExactExtents(arc_, e, nullptr, 1, 0, 0));
    EXPECT_NEAR(ExtentsGetX1(e), -1, 1e-12);
    EXPECT_NEAR(ExtentsGetY2(e), 1, 1e-12);
    EXPECT_NEAR(ExtentsGetX2(e), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(ExtentsGetY1(e), -std::sqrt(0.5), 1e-12);

    // Moving in the plane changes the arc's own values; tilting gives the arc a matrix of its own.
    ASSERT_TRUE(ArcSetXYR(arc_, 0, 0, 0, 1));
    VertexStruct* s = VertexNewEx(2, 1, 1);
    MatrixStruct* scale = MatrixScaleEx(nullptr, s);
    GraphicTransform(arc_, scale);
    EXPECT_EQ(GraphicGetMatrix(arc_), nullptr);
    ArcRecord r = Record();
    EXPECT_NEAR(r.r1, 2, 1e-12);
    EXPECT_NEAR(r.r2, 1, 1e-12);
    MatrixStruct* tilt = MatrixRotateXEx(nullptr, kPi / 2);
    GraphicTransform(arc_, tilt);
    ASSERT_NE(GraphicGetMatrix(arc_), nullptr);
    ASSERT_TRUE(GraphicGetExactExtents(arc_, e, nullptr, 1, 0, 0));
    EXPECT_NEAR(ExtentsGetY1(e), 0, 1e-12); // the ellipse now stands in the plane y = 0
    EXPECT_NEAR(ExtentsGetY2(e), 0, 1e-12);
    EXPECT_NEAR(ExtentsGetZ2(e), 1, 1e-12);
    EXPECT_NEAR(ExtentsGetX2(e), 2, 1e-12);
    ExtentsDispose(&e);
    MatrixDispose(&scale);
    MatrixDispose(&tilt);
    VertexDispose(&s);
}

TEST_F(ArcsTest, CentreMajorRadiusAndCompleteness) {
    struct Case {
        double r1, r2, start, end;
        double major;
        int complete;
    } cases[] = {
        {5, 5, 0, 2 * kPi, 5, 1},      // circle
        {2, 4, 0, 0, 4, 1},            // whole ellipse (no sweep stands for a full turn)
        {3, 1, 0, kPi / 2, 3, 0},      // quarter of an ellipse
        {2, 2, kPi, 1.5 * kPi, 2, 0},  // partial circular arc
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ArcSetXYRRSE(arc_, 1, -2, 3, c.r1, c.r2, c.start, c.end, 0));
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(ArcGetCenter(arc_, &x, &y, &z), 1);
        EXPECT_EQ(x, 1);
        EXPECT_EQ(y, -2);
        EXPECT_EQ(z, 3);
        EXPECT_EQ(ArcGetMajor(arc_), c.major) << c.r1 << "," << c.r2;
        EXPECT_EQ(ArcIsComplete(arc_), c.complete) << c.start << ".." << c.end;
    }
    EXPECT_EQ(ArcGetCenter(arc_, nullptr, nullptr, nullptr), 1); // any output may be left out
    // Not an arc, or an arc without geometry: 0 and the outputs untouched.
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* bare = NewGraphic(GRAPHIC_KIND_ARC);
    for (GraphicStruct* g : {line, bare, static_cast<GraphicStruct*>(nullptr)}) {
        double x = 7, y = 8, z = 9;
        EXPECT_EQ(ArcGetCenter(g, &x, &y, &z), 0);
        EXPECT_EQ(x + y + z, 24);
        EXPECT_EQ(ArcGetMajor(g), 0);
        EXPECT_EQ(ArcIsComplete(g), 0);
    }
    GraphicDispose(&line);
    GraphicDispose(&bare);
}

} // namespace

