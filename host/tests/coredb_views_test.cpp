#include "coredb_fixture.h"

#include <cmath>
#include <numbers>

namespace {

using ViewsTest = DrawingTest;

void ExpectMatrixNear(const MatrixStruct* a, const MatrixStruct* b) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(MatrixGetElement(a, r, c), MatrixGetElement(b, r, c), 1e-12) << r << "," << c;
}

// A rigid view matrix: rotations about x and z, then a translation.
MatrixStruct* RigidView() {
    MatrixStruct* a = MatrixRotateXEx(nullptr, 0.7);
    MatrixStruct* b = MatrixRotateZEx(a, -1.1);
    VertexStruct* off = VertexNewEx(3, -4, 12);
    MatrixStruct* c = MatrixOffsetEx(b, off);
    VertexDispose(&off);
    MatrixDispose(&a);
    MatrixDispose(&b);
    return c;
}

TEST_F(ViewsTest, CameraFromMatrixGivesTheMatrixBack) {
    MatrixStruct* view = RigidView();
    CameraStruct* cam = CameraFromMatrix(view);
    ASSERT_NE(cam, nullptr);
    MatrixStruct* back = CameraGetMatrix(cam);
    ExpectMatrixNear(back, view);
    // The position maps to the view origin; the target lies one unit down the view's -z.
    VertexStruct* p = VertexNewEx(CameraGetPositionX(cam), CameraGetPositionY(cam), CameraGetPositionZ(cam));
    VertexTransform(p, view);
    EXPECT_NEAR(VertexGetX(p), 0, 1e-12);
    EXPECT_NEAR(VertexGetY(p), 0, 1e-12);
    EXPECT_NEAR(VertexGetZ(p), 0, 1e-12);
    VertexSet(p, CameraGetPointX(cam), CameraGetPointY(cam), CameraGetPointZ(cam));
    VertexTransform(p, view);
    EXPECT_NEAR(VertexGetZ(p), -1, 1e-12);
    VertexDispose(&p);

    CameraStruct* copy = CameraCopyEx(cam);
    CameraDispose(&cam);
    MatrixStruct* again = CameraGetMatrix(copy);
    ExpectMatrixNear(again, view);
    MatrixDispose(&again);
    MatrixDispose(&back);
    CameraDispose(&copy);
    MatrixDispose(&view);

    CameraStruct* plain = CameraFromMatrix(nullptr);
    MatrixStruct* identity = CameraGetMatrix(plain);
    EXPECT_TRUE(MatrixIsIdentity(identity));
    MatrixDispose(&identity);
    CameraDispose(&plain);

    MatrixStruct* singular = MatrixNewEx();
    MatrixSetElement(singular, 2, 2, 0.0);
    EXPECT_EQ(CameraFromMatrix(singular), nullptr);
    MatrixDispose(&singular);
}

TEST_F(ViewsTest, CameraParametersAndUpVector) {
    CameraStruct* cam = CameraFromMatrix(nullptr);
    VertexStruct* pos = VertexNewEx(10, 0, 0);
    VertexStruct* target = VertexNewEx(0, 0, 0);
    VertexStruct* up = VertexNewEx(0.5, 0, 2); // not perpendicular: only its perpendicular part counts
    ASSERT_TRUE(CameraSetParameters(cam, pos, target, up));
    VertexStruct* y = CameraGetYVector(cam);
    EXPECT_NEAR(VertexGetX(y), 0, 1e-12);
    EXPECT_NEAR(VertexGetZ(y), 1, 1e-12);
    VertexDispose(&y);
    // The view looks from +x at the origin: world +z is view +y, world +y is view +x.
    MatrixStruct* m = CameraGetMatrix(cam);
    VertexStruct* p = VertexNewEx(0, 1, 1);
    VertexTransform(p, m);
    EXPECT_NEAR(VertexGetX(p), 1, 1e-12);
    EXPECT_NEAR(VertexGetY(p), 1, 1e-12);
    EXPECT_NEAR(VertexGetZ(p), -10, 1e-12);
    VertexDispose(&p);
    MatrixDispose(&m);

    EXPECT_FALSE(CameraSetParameters(cam, pos, pos, up)); // no direction
    VertexSet(up, 1, 0, 0);
    EXPECT_FALSE(CameraSetParameters(cam, pos, target, up)); // up along the view
    EXPECT_EQ(CameraGetPositionX(cam), 10);                  // unchanged by the failures
    VertexSet(pos, 0, 5, 0);
    ASSERT_TRUE(CameraSetParameters(cam, pos, target, nullptr)); // looking along y: +z is up
    y = CameraGetYVector(cam);
    EXPECT_NEAR(VertexGetZ(y), 1, 1e-12);
    VertexDispose(&y);
    for (VertexStruct** v : {&pos, &target, &up})
        VertexDispose(v);
    CameraDispose(&cam);
}

TEST_F(ViewsTest, ViewportSettingsCopyIntoNamedViewsAndViewportGraphics) {
    ViewportStruct* vp = ViewportNewEx(nullptr, 0);
    EXPECT_TRUE(ViewportIsModelSpace(vp));
    EXPECT_FALSE(ViewportIsPaperSpace(vp));
    ViewportSetPaperSpace(vp, 1);
    ViewportSetModelSpace(vp, 0);
    EXPECT_TRUE(ViewportIsPaperSpace(vp));
    EXPECT_FALSE(ViewportIsModelSpace(vp));
    MatrixStruct* view = RigidView();
    ViewportSetMatrix(vp, MatrixCopyEx(view));
    ViewportSetCamera(vp, CameraFromMatrix(view));
    ExtentsSet(ViewportGetExtents(vp), -1, -2, 0, 3, 4, 0);

    TableEntry id = NamedViewNew(d_, "Front", vp);
    ASSERT_NE(id, 0);
    ViewportDispose(&vp); // the view keeps its own copy
    EXPECT_EQ(vp, nullptr);

    GraphicStruct* frame = NewGraphic(GRAPHIC_KIND_VIEWPORT);
    ASSERT_TRUE(ViewportGraphicSetData(frame, ViewGetHandle(d_), id));
    ViewportStruct* shown = ViewportGraphicGetViewport(frame);
    EXPECT_EQ(ViewportGetSpaceMode(shown), VIEWPORT_SPACE_PAPER);
    ExpectMatrixNear(ViewportGetMatrix(shown), view);
    MatrixStruct* camMatrix = CameraGetMatrix(ViewportGetCamera(shown));
    ExpectMatrixNear(camMatrix, view);
    MatrixDispose(&camMatrix);
    EXPECT_EQ(ExtentsGetX2(ViewportGetExtents(shown)), 3);
    auto* data = static_cast<ViewportStruct*>(TableEntryGetData(ViewGetHandle(d_), id));
    EXPECT_NE(data, shown);
    ViewportDispose(&shown); // belongs to the graphic: left alone
    EXPECT_NE(ViewportGraphicGetViewport(frame), nullptr);
    EXPECT_FALSE(ViewportGraphicSetData(frame, ViewGetHandle(d_), 999));
    EXPECT_EQ(ViewportGraphicGetViewport(DrawingGetModelRoot(d_)), nullptr);
    MatrixDispose(&view);
    GraphicDispose(&frame);
}

TEST_F(ViewsTest, ViewportGraphicFitsItsExtentsIntoItsOutline) {
    GraphicStruct* frame = NewGraphic(GRAPHIC_KIND_VIEWPORT);
    ViewportStruct* vp = ViewportGraphicGetViewport(frame);
    ExtentsSet(ViewportGetExtents(vp), 0, 0, 0, 10, 5, 0);
    ASSERT_TRUE(ViewportGraphicSetVertices(frame, 100, 100, 140, 140));
    EXPECT_EQ(GraphicVertexCount(frame), 4);
    EXPECT_TRUE(GraphicRecClosed(frame) & GRAPHIC_CLOSED);
    // Scale 4 (the width limits), centred: (0, 0) -> (100, 110), (10, 5) -> (140, 130).
    MatrixStruct* m = ViewportGraphicGetTransformMatrix(frame);
    VertexStruct* p = VertexNewEx(0, 0, 0);
    VertexTransform(p, m);
    EXPECT_NEAR(VertexGetX(p), 100, 1e-12);
    EXPECT_NEAR(VertexGetY(p), 110, 1e-12);
    VertexSet(p, 10, 5, 0);
    VertexTransform(p, m);
    EXPECT_NEAR(VertexGetX(p), 140, 1e-12);
    EXPECT_NEAR(VertexGetY(p), 130, 1e-12);
    MatrixDispose(&m);
    // The viewport's own matrix applies first.
    VertexStruct* off = VertexNewEx(-10, 0, 0);
    ViewportSetMatrix(vp, MatrixOffsetEx(nullptr, off));
    m = ViewportGraphicGetTransformMatrix(frame);
    VertexSet(p, 10, 0, 0);
    VertexTransform(p, m);
    EXPECT_NEAR(VertexGetX(p), 100, 1e-12);
    MatrixDispose(&m);
    VertexDispose(&off);
    VertexDispose(&p);
    EXPECT_EQ(ViewportGraphicGetTransformMatrix(DrawingGetModelRoot(d_)), nullptr);
    GraphicDispose(&frame);
}

TEST_F(ViewsTest, LayersVisibleInAViewportGraphic) {
    TableEntry walls = LayerNew(d_, "Walls", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
    LayerNew(d_, "Hidden", 0, 0, 0, 0, HOST_LINESTYLE_SOLID);
    GraphicStruct* frame = NewGraphic(GRAPHIC_KIND_VIEWPORT);
    GraphicAdd(DrawingGetPaperRoot(d_), frame);
    // Without a layer set: the layers' own flags.
    EXPECT_EQ(ViewportGraphicGetLayerSet(d_, frame, 0), 0);
    EXPECT_TRUE(ViewportGraphicGetVisibleLayer(frame, "Walls"));
    EXPECT_FALSE(ViewportGraphicGetVisibleLayer(frame, "Hidden"));
    EXPECT_FALSE(ViewportGraphicGetVisibleLayer(frame, "Missing"));
    // With one: membership, and the set's data is the zero-terminated id array.
    const LONG ids[] = {walls, 0};
    TableEntry set = LayerSetNew(d_, "Plan", ids);
    ASSERT_TRUE(ViewportGraphicSetLayerSet(frame, set));
    EXPECT_EQ(ViewportGraphicGetLayerSet(d_, frame, 0), set);
    EXPECT_TRUE(ViewportGraphicGetVisibleLayer(frame, "Walls"));
    EXPECT_FALSE(ViewportGraphicGetVisibleLayer(frame, "0"));
    auto* data = static_cast<LONG*>(TableEntryGetData(LSTableGetHandle(d_), set));
    EXPECT_EQ(data[0], walls);
    EXPECT_EQ(data[1], 0);
}

} // namespace

namespace {

TEST_F(ViewsTest, ActiveViewportIsSetByTheHost) {
    EXPECT_EQ(DrawingGetActiveViewport(d_), nullptr);
    ViewportStruct* settings = ViewportNewEx();
    ViewportSetPaperSpace(settings, 1);
    HostDrawingSetActiveViewport(d_, settings);
    ViewportDispose(&settings);
    ViewportStruct* active = DrawingGetActiveViewport(d_, 0);
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(ViewportIsPaperSpace(active));
    ViewportStruct* borrowed = active;
    ViewportDispose(&borrowed); // the drawing's own: left alone
    EXPECT_EQ(DrawingGetActiveViewport(d_), active);
    HostDrawingSetActiveViewport(d_, nullptr);
    EXPECT_EQ(DrawingGetActiveViewport(d_), nullptr);
    EXPECT_EQ(DrawingGetActiveViewport(nullptr), nullptr);
}

TEST_F(ViewsTest, ScaleValueOfAScaleText) {
    const struct {
        const char* text;
        double value;
    } rows[] = {
        {"1 = 1.000000", 1.0}, {"2 = 1", 0.5}, {"1=48", 48.0}, {" 4 = 10 ", 2.5}, {"0 = 1", 0.0},
        {"1 = x", 0.0},        {"= 1", 0.0},   {"1 1", 0.0},   {"", 0.0},         {"1e-320 = 1e300", 0.0},
        // The ":" form; a text with "=" splits there.
        {"1 : 1", 1.0},        {"1:50", 50.0}, {" 4 : 10 ", 2.5}, {"0 : 1", 0.0},     {"1 : 2 = 3", 0.0},
        {"2 = 1:3", 0.0},      {":", 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_DOUBLE_EQ(DrawingGetScaleValue(d_, row.text), row.value);
    }
    EXPECT_EQ(DrawingGetScaleValue(d_, nullptr), 0.0);
}

} // namespace
