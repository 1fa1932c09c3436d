// The hatch wizard: the outlines of the graphics given, through their matrices, become pen-up
// separated loops of the target, which ends closed with its brush as it was.
#include "coredb_fixture.h"

#include "coredb.h"
#include "coredb/hatchwizard.h"

TEST_F(DrawingTest, HatchWizardCopiesOutlinesAsLoops) {
    GraphicStruct* target = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM);
    GraphicSetBrushStyle(target, 1);
    GraphicStruct* square = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM);
    VertexStruct* v = VertexNewEx();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {2.0, 2.0}, {0.0, 2.0}}) {
        VertexSet(v, x, y, 0);
        GraphicVertexAdd(square, v);
    }
    VertexDispose(&v);
    GraphicRecSetClosed(square, GRAPHIC_CLOSED);
    MatrixStruct* shift = MatrixNewEx();
    MatrixSetElement(shift, 3, 0, 10);
    GraphicSetMatrix(square, shift);
    GraphicStruct* circle = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC);
    ArcSetXYR(circle, 1, 1, 0, 0.5);

    HatchWizardStruct* wizard = HatchWizardNew(target, d_, 1000);
    ASSERT_NE(wizard, nullptr);
    // The square's own matrix, given as its caller reads it, applies once.
    EXPECT_EQ(HatchWizardAddGraphic(wizard, square, GraphicGetMatrix(square)), 1);
    EXPECT_EQ(HatchWizardAddGraphic(wizard, circle, shift), 1);
    HatchWizardFinish(wizard);

    EXPECT_EQ(GraphicRecClosed(target) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    EXPECT_EQ(GraphicGetBrushStyle(target), 1);
    int loops = 0;
    double minX = 1e9;
    for (LONG i = 0; i < GraphicVertexCount(target); ++i) {
        VertexStruct* p = GraphicVertexAt(target, i);
        loops += (VertexGetFlags(p) & VERTEX_FLAG_DRAWN) ? 0 : 1;
        minX = std::min(minX, VertexGetX(p));
    }
    EXPECT_EQ(loops, 2);
    EXPECT_NEAR(minX, 10, 1e-12); // both moved by 10 in x
    // The square closes back to its first corner: 5 points, then the circle's.
    EXPECT_EQ(VertexGetX(GraphicVertexAt(target, 4)), 10);
    EXPECT_EQ(VertexGetFlags(GraphicVertexAt(target, 5)) & VERTEX_FLAG_DRAWN, 0);
    EXPECT_EQ(HatchWizardNew(nullptr, d_, 5), nullptr);
    EXPECT_EQ(HatchWizardAddGraphic(nullptr, square, nullptr), 0);
    MatrixDispose(&shift);
    GraphicDispose(&square);
    GraphicDispose(&circle);
    GraphicDispose(&target);
}
