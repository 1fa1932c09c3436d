/*
 * Exercises the properties a graphic carries: its pen and brush, the numbers kept from a file,
 * thickness, links and marks, the space it belongs to, whether it is flat and its reference point.
 * Most tests set values through one call and read them back through another, or through a copy, to
 * see what travels and what stays behind. The space and flatness tests build small trees instead,
 * because those answers depend on parents, children and matrices. Free graphics are disposed of by
 * the test, while those added under a drawing's root are left to the drawing.
 */
#include "coredb_fixture.h"

#include <cstring>
#include <numbers>
#include <vector>

namespace {

using PropertiesTest = DrawingTest;

TEST_F(PropertiesTest, NewGraphicDefaultsAndPenAndBrushCopies) {
    GraphicStruct* src = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(GraphicGetPenScale(src), 1.0);
    EXPECT_EQ(GraphicGetScaleSystem(src), SCALE_SYSTEM_DEFAULT);
    EXPECT_EQ(GraphicGetBrushWinding(src), 1);
    EXPECT_EQ(GraphicGetBrushScale(src), 1.0);
    EXPECT_EQ(GraphicGetHatchCross(src), 0);
    GraphicSetPenColor(src, 0x123456);
    GraphicSetPenStyle(src, 4);
    GraphicSetPenWidth(src, 0.5);
    GraphicSetPenScale(src, 2.5);
    GraphicSetScaleSystem(src, SCALE_SYSTEM_GEOMETRIC);
    GraphicSetWidthGeometric(src, 1);
    GraphicSetBrushStyle(src, 1);
    GraphicSetBrushColor(src, 0xFF);
    GraphicSetBrushBackgroundColor(src, 0xFF00);
    // More than a low byte on purpose: after the brush is copied, the test compares the low byte,
    // 0x102 & 0xFF = 2.
    GraphicSetBrushWinding(src, 0x102);
    GraphicSetBrushScale(src, 3);
    GraphicSetBrushAngle(src, 0.5);
    GraphicSetBrushOrigin(src, 7, 8);
    GraphicSetHatchCross(src, 1);

    GraphicStruct* dst = NewGraphic(GRAPHIC_KIND_PLAIN);
    // The pen takes the scale, the scale system and the geometric width along with colour, style
    // and width. The brush must stay at its default until it is copied by its own call.
    GraphicSetPen(dst, src);
    EXPECT_EQ(GraphicGetPenColor(dst), 0x123456);
    EXPECT_EQ(GraphicGetPenStyle(dst), 4);
    EXPECT_EQ(GraphicGetPenWidth(dst), 0.5);
    EXPECT_EQ(GraphicGetPenScale(dst), 2.5);
    EXPECT_EQ(GraphicGetScaleSystem(dst), SCALE_SYSTEM_GEOMETRIC);
    EXPECT_EQ(GraphicGetWidthGeometric(dst), 1);
    EXPECT_EQ(GraphicGetBrushStyle(dst), 0); // the pen only
    GraphicSetBrush(dst, src);
    EXPECT_EQ(GraphicGetBrushStyle(dst), 1);
    EXPECT_EQ(GraphicGetBrushColor(dst), 0xFF);
    EXPECT_EQ(GraphicGetBrushBackgroundColor(dst), 0xFF00);
    EXPECT_EQ(GraphicGetBrushWinding(dst) & 0xFF, 2);
    EXPECT_EQ(GraphicGetHatchCross(dst), 1);
    double scale = 0, angle = 0, ox = 0, oy = 0;
    // Outputs that are not wanted may be null. Scale, angle and origin are read here to show that
    // they came across with the brush.
    ASSERT_TRUE(BrushGetAttributes(dst, &scale, &angle, nullptr, nullptr, nullptr, &ox, &oy));
    EXPECT_EQ(scale, 3);
    EXPECT_EQ(angle, 0.5);
    EXPECT_EQ(ox, 7);
    EXPECT_EQ(oy, 8);
    EXPECT_FALSE(BrushGetAttributes(nullptr, &scale, &angle, nullptr, nullptr, nullptr, &ox, &oy));
    GraphicDispose(&src);
    GraphicDispose(&dst);
}

// The colour index and font number a graphic had in the file it was read from stay while its pen
// colour and font stay, go with its pen and its copies, and are forgotten when either changes.
TEST_F(PropertiesTest, FileColourIndexAndFontNumberGoWithTheColourAndTheFont) {
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_TEXT);
    EXPECT_EQ(GraphicGetColorIndex(g), -1);
    EXPECT_EQ(GraphicGetTextFontNumber(g), -1);
    GraphicSetPenColor(g, 0x123456);
    GraphicSetColorIndex(g, 91);
    GraphicSetTextFont(g, "romans.shx");
    GraphicSetTextFontNumber(g, 127);
    // The same colour and font set again count as no change, so 91 and 127 must survive. Dropping
    // them on every call, without comparing, would fail here.
    GraphicSetPenColor(g, 0x123456);
    GraphicSetTextFont(g, "romans.shx");
    EXPECT_EQ(GraphicGetColorIndex(g), 91);
    EXPECT_EQ(GraphicGetTextFontNumber(g), 127);
    GraphicStruct* copy = GraphicCopyEx(g);
    GraphicStruct* pen = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicSetPen(pen, g);
    EXPECT_EQ(GraphicGetColorIndex(copy), 91);
    EXPECT_EQ(GraphicGetTextFontNumber(copy), 127);
    EXPECT_EQ(GraphicGetColorIndex(pen), 91);
    GraphicSetPenColor(g, 0x654321);
    GraphicSetTextFont(g, "Arial");
    // A different colour and a different font each forget their number. The copy made earlier has
    // its own and still answers 91.
    EXPECT_EQ(GraphicGetColorIndex(g), -1);
    EXPECT_EQ(GraphicGetTextFontNumber(g), -1);
    EXPECT_EQ(GraphicGetColorIndex(copy), 91);
    GraphicSetColorIndex(copy, 0x8000); // out of range: unknown
    EXPECT_EQ(GraphicGetColorIndex(copy), -1);
    GraphicDispose(&g);
    GraphicDispose(&copy);
    GraphicDispose(&pen);
}

TEST_F(PropertiesTest, ThicknessLinksAndMarks) {
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicSetThickness(g, 2.5);
    GraphicSetThicknessBody(g, 1);
    GraphicSetSolid(g, 1);
    EXPECT_EQ(GraphicGetThickness(g), 2.5);
    EXPECT_EQ(GraphicGetThicknessBody(g), 1);
    EXPECT_EQ(GraphicGetSolid(g), 1);

    // A value that is not null, so that the null found afterwards proves the call wrote it even
    // though there is no link.
    char* link = reinterpret_cast<char*>(1);
    EXPECT_EQ(GraphicGetHyperlink(g, &link), -1);
    EXPECT_EQ(link, nullptr);
    GraphicSetHyperlink(g, "http://example.org/a");
    // The answer is the length without the terminating zero. A graphic without a link answers -1,
    // which keeps it apart from any real length.
    ASSERT_EQ(GraphicGetHyperlink(g, &link), 20);
    EXPECT_STREQ(link, "http://example.org/a");
    delete[] link; // the caller's copy
    // An empty link removes the one that was set, and the graphic answers -1 again as if it had
    // never had one.
    GraphicSetHyperlink(g, "");
    EXPECT_EQ(GraphicGetHyperlink(g, &link), -1);

    // Filled with text first, to show that a graphic without a material empties the buffer as well
    // as answering 0.
    char material[2000] = "previous";
    EXPECT_EQ(GraphicGetMaterial(g, material, sizeof material, 0), 0);
    EXPECT_STREQ(material, "");
    GraphicSetMaterial(g, "Brass");
    EXPECT_EQ(GraphicGetMaterial(g, material, sizeof material, 0), 5);
    EXPECT_STREQ(material, "Brass");

    GraphicSetDirty(g, 1);
    GraphicSetExtentsDirty(g, 1);
    GraphicSetSelected(g, 1);
    EXPECT_TRUE(GraphicGetDirty(g) && GraphicGetExtentsDirty(g) && GraphicGetSelected(g));
    GraphicSetSelected(g, 0);
    EXPECT_FALSE(GraphicGetSelected(g));
    GraphicDispose(&g);
}

TEST_F(PropertiesTest, SpaceModeFollowsTheParentUnlessSet) {
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicStruct* child = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(GraphicGetSpaceMode(child), 1); // free
    GraphicAdd(group, child);
    GraphicAdd(DrawingGetPaperRoot(d_), group);
    // Graphics under the model root answer 1 and those under the paper root 0, while a free
    // graphic answers 1 as well. The child below has no mode of its own, so it takes the paper
    // root's through the group.
    EXPECT_EQ(GraphicGetSpaceMode(DrawingGetModelRoot(d_)), 1);
    EXPECT_EQ(GraphicGetSpaceMode(child), 0);
    GraphicSetSpaceMode(group, 1, 0);
    EXPECT_EQ(GraphicGetSpaceMode(child), 1);
    // The child's own mode now wins over the group's, which is 1.
    GraphicSetSpaceMode(child, 0, 0);
    EXPECT_EQ(GraphicGetSpaceMode(child), 0);
}

TEST_F(PropertiesTest, FlatnessThroughOwnMatricesAndChildren) {
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 0, 0, 0);
    AddPoint(line, 5, 1, 0);
    GraphicAdd(group, line);
    EXPECT_TRUE(GraphicIs2D(group));
    // Lifted by its own matrix: no longer in z = 0.
    VertexStruct* up = VertexNewEx(0, 0, 1);
    MatrixStruct* lift = MatrixOffsetEx(nullptr, up);
    GraphicSetMatrix(line, lift);
    EXPECT_FALSE(GraphicIs2D(group));
    // A rotation about z keeps it flat; about x it tilts a point off the plane.
    MatrixStruct* rz = MatrixRotateZEx(nullptr, 0.3);
    GraphicSetMatrix(line, rz);
    EXPECT_TRUE(GraphicIs2D(group));
    MatrixStruct* rx = MatrixRotateXEx(nullptr, 0.3);
    GraphicSetMatrix(line, rx);
    EXPECT_FALSE(GraphicIs2D(group));
    // With its matrix removed the line is flat again, so from here on the arc alone decides the
    // answer.
    GraphicSetMatrix(line, nullptr);
    GraphicStruct* arc = NewGraphic(GRAPHIC_KIND_ARC);
    ArcSetXYR(arc, 0, 0, 0, 1);
    GraphicAdd(group, arc);
    EXPECT_TRUE(GraphicIs2D(group));
    // The centre (0, 0, 0) stays in place under this rotation, so looking at the centre alone
    // would miss the tilt. The arc's plane has to be taken into account.
    GraphicSetMatrix(arc, rx);
    EXPECT_FALSE(GraphicIs2D(group));
    for (MatrixStruct** m : {&lift, &rz, &rx})
        MatrixDispose(m);
    VertexDispose(&up);
    GraphicDispose(&group);
}

TEST_F(PropertiesTest, FlatnessOfADeepTreeThroughEachMatrixInTurn) {
    // 100,000 groups, then a quarter turn about x above a lowering by 1 above a line at z = 1: the
    // lowering comes first, so the line lies in z = 0 (the other order would leave it at z = -1).
    // Built from the bottom up, so that no graphic is added below a long line of ancestors.
    constexpr int kGroups = 100000;
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 0, 0, 1);
    AddPoint(line, 1, 0, 1);
    std::vector<GraphicStruct*> chain{line}; // bottom first
    // Each new group takes the graphic made just before it as its child. So chain[1] holds the
    // line, chain[2] holds chain[1], and the last entry is the top. The depth also rules out a
    // walk that needs a stack frame for each level.
    for (int i = 0; i < kGroups + 2; ++i) {
        chain.push_back(NewGraphic(GRAPHIC_KIND_GROUP));
        GraphicAdd(chain.back(), chain[chain.size() - 2]);
    }
    VertexStruct* down = VertexNewEx(0, 0, -1);
    MatrixStruct* lower = MatrixOffsetEx(nullptr, down);
    MatrixStruct* turn = MatrixRotateXEx(nullptr, std::numbers::pi / 2);
    // The matrix nearest the line applies first: z = 1 is lowered to 0, and the quarter turn about
    // x then leaves points with y = 0 where they are.
    GraphicSetMatrix(chain[1], lower);
    GraphicSetMatrix(chain[2], turn);
    EXPECT_TRUE(GraphicIs2D(chain.back()));
    EXPECT_TRUE(GraphicIs2D(chain[2]));
    // A point off the line's plane turns off z = 0.
    VertexSet(GraphicVertexAt(line, 1), 1, 1, 1);
    // The moved point (1, 1, 1) is lowered to (1, 1, 0), and the turn takes it to (1, 0, 1), which
    // is off the plane.
    EXPECT_FALSE(GraphicIs2D(chain.back()));
    EXPECT_TRUE(GraphicIs2D(chain[1])); // the lowered line is flat before the turn
    MatrixDispose(&turn);
    MatrixDispose(&lower);
    VertexDispose(&down);
    // The whole chain disposed of at once, from its top.
    GraphicDispose(&chain.back());
    // Only the pointer handed over is cleared. The other entries of chain still hold the addresses
    // of graphics that went with the top.
    EXPECT_EQ(chain.back(), nullptr);
}

TEST_F(PropertiesTest, ReferencePoints) {
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(GraphicGetReferencePoint(line), nullptr);
    AddPoint(line, 3, 4, 5);
    // The answer is the graphic's own first vertex and not a copy, so there is nothing for the
    // caller to dispose of.
    EXPECT_EQ(GraphicGetReferencePoint(line), GraphicVertexAt(line, 0));
    GraphicStruct* arc = NewGraphic(GRAPHIC_KIND_ARC);
    ArcSetXYR(arc, 1, 2, 3, 4);
    // An arc answers with its centre, here (1, 2, 3).
    VertexStruct* c = GraphicGetReferencePoint(arc);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(VertexGetX(c), 1);
    EXPECT_EQ(VertexGetZ(c), 3);
    GraphicDispose(&line);
    GraphicDispose(&arc);
}

} // namespace
