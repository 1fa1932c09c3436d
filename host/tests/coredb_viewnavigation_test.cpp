// View navigation in the host: camera turns about the line of sight and about the target, the named
// render types, vectors, a viewport following its camera, the target point update, render scenes of
// one graphic (flat and hidden line) with their ground, and the vertex failure on request.
#include "coredb_redraw_fixture.h"
#include "modeler_fixture.h"

#include <appapi.h>
#include <coredb/cameras.h>
#include <coredb/drawingdb.h>
#include <coredb/layouts.h>
#include <coredb/rendermodes.h>

#include <BRepPrimAPI_MakeBox.hxx>

#include <cmath>
#include <set>

namespace viewnavigation {

// A camera at `eye` looking at the origin with +z up.
CameraStruct* Camera(double x, double y, double z) {
    CameraStruct* c = CameraNewEx();
    VertexStruct* eye = VertexNewEx(x, y, z);
    VertexStruct* target = VertexNewEx(0, 0, 0);
    VertexStruct* up = VertexNewEx(0, 0, 1);
    CameraSetParameters(c, eye, target, up);
    VertexDispose(&eye);
    VertexDispose(&target);
    VertexDispose(&up);
    return c;
}

class ViewNavigationTest : public ModelerFixture {
protected:
    void TearDown() override {
        ViewportDispose(&vp_);
        canvas_.reset();
        ModelerFixture::TearDown();
    }
    // A free box solid of the drawing, 50 units on a side about the origin.
    GraphicStruct* Box(COLORREF colour) {
        GraphicStruct* g = GraphicNewEx(d_, -1, GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVW60ACISSOLID"));
        auto* body = new ModelerBody;
        body->shape = BRepPrimAPI_MakeBox(gp_Pnt(-25, -25, -25), gp_Pnt(25, 25, 25)).Shape();
        GraphicSetAcisProperty(g, body);
        GraphicSetPenColor(g, static_cast<LONG>(colour));
        return g;
    }
    // 100 x 100 pixels showing (-50, -50) - (50, 50) of the view from (100, -100, 100).
    void Show() {
        canvas_ = std::make_unique<redrawtest::Canvas>(100, 100);
        vp_ = ViewportNewEx();
        const RECT rect{0, 0, 100, 100};
        ViewportSetRect(vp_, &rect);
        ViewportSetExtentsEx(vp_, -50, -50, -50, 50, 50, 50, VIEWPORT_EXTENTS_MODEL);
        ViewportSetGDIStuff(vp_, nullptr, canvas_->dc(), MM_TEXT, 1);
        ViewportSetCamera(vp_, Camera(100, -100, 100));
        ASSERT_EQ(ViewportUpdatePerspectiveDataEx2(vp_, d_), 1);
    }

    ViewportStruct* vp_ = nullptr;
    std::unique_ptr<redrawtest::Canvas> canvas_;
};

} // namespace viewnavigation

using namespace viewnavigation;

TEST(ViewNavigationCamera, TurnsKeepWhatTheyTurnAbout) {
    CameraStruct* c = Camera(0, -10, 0);
    // About the line of sight: position and target stay, the up vector turns clockwise for the viewer.
    CameraTurnOverZ(c, M_PI / 2);
    EXPECT_NEAR(CameraGetPositionY(c), -10, 1e-9);
    EXPECT_NEAR(CameraGetUpX(c), 1, 1e-9); // up turns to the right: the picture turns counter-clockwise
    EXPECT_NEAR(CameraGetUpZ(c), 0, 1e-9);
    CameraTurnOverZ(c, -M_PI / 2);
    // About the target: the target stays, the position orbits it.
    CameraTurnOverYNotCentered(c, M_PI / 2);
    EXPECT_NEAR(CameraGetPointX(c), 0, 1e-9);
    EXPECT_NEAR(CameraGetPointY(c), 0, 1e-9);
    EXPECT_NEAR(std::hypot(CameraGetPositionX(c), CameraGetPositionY(c)), 10, 1e-9);
    EXPECT_NEAR(std::fabs(CameraGetPositionX(c)), 10, 1e-9);
    CameraTurnOverXNotCentered(c, M_PI / 4);
    EXPECT_NEAR(CameraGetPointZ(c), 0, 1e-9);
    EXPECT_NEAR(std::fabs(CameraGetPositionZ(c)), 10 / std::sqrt(2.0), 1e-9);
    // Angles that are no numbers change nothing.
    const double z = CameraGetPositionZ(c);
    CameraTurnOverXNotCentered(c, NAN);
    CameraTurnOverZ(c, INFINITY);
    EXPECT_EQ(CameraGetPositionZ(c), z);
    EXPECT_EQ(CameraGetWireFramePerspective(c), 0);
    CameraSetWireFramePerspective(c, 5);
    EXPECT_EQ(CameraGetWireFramePerspective(c), 1);
    CameraDispose(&c);
    CameraTurnOverZ(nullptr, 1); // a null camera is left alone
}

TEST(ViewNavigationCamera, NamedRenderTypesShareTheCamerasPackedWords) {
    CameraStruct* c = CameraNewEx();
    CameraRenderTypes t;
    CameraGetRenderTypes(c, &t);
    EXPECT_EQ(t.draftType, 0);
    EXPECT_EQ(t.hiddenLineType, 0);
    EXPECT_EQ(t.qualityType, 0);
    t = CameraRenderTypes{1, 2, 2, 1, 3, 4};
    CameraSetRenderTypes(c, &t);
    CameraRenderModes packed;
    CameraGetRenderModes(c, &packed);
    EXPECT_EQ(packed.engines, 0x0301);
    EXPECT_EQ(packed.modes, 0x0402);
    EXPECT_EQ(packed.hiddenLineEngine, 2);
    CameraRenderTypes back;
    CameraGetRenderTypes(c, &back);
    EXPECT_EQ(back.qualityType, 3);
    EXPECT_EQ(back.qualityMode, 4);
    EXPECT_EQ(back.draftMode, 2);
    EXPECT_EQ(back.hiddenLineMode, 1);
    CameraDispose(&c);
    CameraGetRenderTypes(nullptr, &back);
    EXPECT_EQ(back.draftType, 0);
}

TEST(ViewNavigationGeometry, VectorsNormaliseAndTransformWithoutOffset) {
    VertexStruct* v = VertexNewEx(3, 0, 4);
    ASSERT_EQ(VertexNormalize(v), 1);
    EXPECT_DOUBLE_EQ(VertexGetX(v), 0.6);
    EXPECT_DOUBLE_EQ(VertexGetZ(v), 0.8);
    VertexStruct* zero = VertexNewEx(0, 0, 0);
    EXPECT_EQ(VertexNormalize(zero), 0);
    VertexStruct* huge = VertexNewEx(INFINITY, 0, 0);
    EXPECT_EQ(VertexNormalize(huge), 0);
    EXPECT_EQ(VertexNormalize(nullptr), 0);
    // A rotation by a quarter turn about z with an offset: the offset is left out.
    VertexStruct* offset = VertexNewEx(100, 200, 300);
    VertexStruct* axis = VertexNewEx(0, 0, 1);
    VertexStruct* scale = VertexNewEx(1, 1, 1);
    MatrixStruct* m = MatrixNewOSRzEx(offset, axis, scale, M_PI / 2);
    VertexStruct* x = VertexNewEx(1, 0, 0);
    VertexTransformAsVector(x, m);
    EXPECT_NEAR(VertexGetX(x), 0, 1e-12);
    EXPECT_NEAR(VertexGetY(x), 1, 1e-12);
    EXPECT_NEAR(VertexGetZ(x), 0, 1e-12);
    VertexTransformAsVector(x, nullptr);
    EXPECT_NEAR(VertexGetY(x), 1, 1e-12);
    for (VertexStruct** p : {&v, &zero, &huge, &offset, &axis, &scale, &x}) VertexDispose(p);
    MatrixDispose(&m);
    EXPECT_EQ(IsPaletteSupported(nullptr), 0);
}

TEST_F(ViewNavigationTest, AViewportFollowsItsCameraAndTheTargetMovesToWhatItShows) {
    Show();
    MatrixStruct* expected = CameraGetMatrix(ViewportGetCamera(vp_));
    EXPECT_TRUE(MatrixEqual(ViewportGetMatrix(vp_), expected));
    MatrixDispose(&expected);
    ViewportStruct* bare = ViewportNewEx();
    EXPECT_EQ(ViewportUpdatePerspectiveDataEx2(bare, d_), 0);
    ViewportDispose(&bare);

    // Extents off the camera's axis: flag 1 moves the camera across onto their centre and the extents
    // back, so the world point at the centre of the view stays there.
    ViewportSetExtentsEx(vp_, -20, -10, -50, 40, 50, 50, VIEWPORT_EXTENTS_MODEL);
    auto centreSeen = [&] {
        VertexStruct* p = VertexNewEx(50, 50, 0); // the middle pixel
        ViewportWVtoEV(vp_, p, p);
        VertexBackOrthoTransform(p, ViewportGetMatrix(vp_));
        std::array<double, 3> out{VertexGetX(p), VertexGetY(p), VertexGetZ(p)};
        VertexDispose(&p);
        return out;
    };
    const std::array<double, 3> before = centreSeen();
    HostRecordViewportCalls(true);
    KVWViewUpdateCameraTargetPoint(vp_, 0);
    const ExtentsStruct* e = ViewportGetExtents(vp_);
    EXPECT_EQ(ExtentsGetX1(e), -20); // 0: nothing moves
    KVWViewUpdateCameraTargetPoint(vp_, 1);
    EXPECT_NEAR(ExtentsGetX1(e) + ExtentsGetX2(e), 0, 1e-9);
    EXPECT_NEAR(ExtentsGetY1(e) + ExtentsGetY2(e), 0, 1e-9);
    const std::array<double, 3> after = centreSeen();
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(after[i], before[i], 1e-6);
    int recorded = 0;
    for (const HostViewportCall& call : HostTakeViewportCalls())
        if (call.function == "KVWViewUpdateCameraTargetPoint") {
            EXPECT_EQ(call.values[0], recorded++);
        }
    EXPECT_EQ(recorded, 2);
    KVWViewUpdateCameraTargetPoint(nullptr, 1);
}

TEST_F(ViewNavigationTest, ASceneOfOneGraphicRendersItAloneFlatOrHiddenLine) {
    GraphicStruct* box = Box(RGB(0, 0, 255));
    GraphicStruct* other = NewGraphic(GRAPHIC_KIND_PLAIN); // in model space, left out of the scene
    AddPoint(other, -50, 45, 0);
    AddPoint(other, 50, 45, 0);
    GraphicSetPenColor(other, RGB(255, 0, 0));
    GraphicAdd(DrawingGetModelRoot(d_), other);
    Show();
    const COLORREF ground = RGB(10, 20, 30);
    EXPECT_EQ(DrawingGetCurrentBackground(nullptr), RGB(255, 255, 255));
    auto render = [&](DWORD renderBits) {
        CameraSetModeFlags(ViewportGetCamera(vp_), CAMERA_MODES_RENDER, renderBits);
        RenderSceneStruct* scene = RenderSceneNew(vp_, d_, 1, 2, box, 1, 0);
        RenderSceneSetBackground(scene, ground, 0);
        const RECT all{0, 0, 100, 100};
        EXPECT_EQ(RenderSceneDoRender(scene, vp_, 0, 0, &all), 1); // outside a render: at once
        EXPECT_EQ(RenderGetBusy(scene), 0);
        RenderSceneDispose(&scene);
    };
    render(0x0400);
    std::set<COLORREF> flat;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) flat.insert(canvas_->At(x, y));
    EXPECT_EQ(canvas_->At(1, 1), ground);
    EXPECT_EQ(flat.count(RGB(255, 0, 0)), 0u); // only the scene's graphic
    EXPECT_EQ(flat.size(), 4u);                // the ground and three shades of blue
    EXPECT_NE(canvas_->At(50, 50), ground);

    render(0x0200);
    std::set<COLORREF> hidden;
    int edges = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            hidden.insert(canvas_->At(x, y));
            edges += canvas_->At(x, y) == RGB(0, 0, 255);
        }
    EXPECT_EQ(hidden, (std::set<COLORREF>{ground, RGB(0, 0, 255)}));
    EXPECT_GT(edges, 50);
    EXPECT_EQ(canvas_->At(50, 50) == ground || canvas_->At(50, 50) == RGB(0, 0, 255), true);
    GraphicDispose(&box);
}

TEST_F(ViewNavigationTest, VerticesFailOnRequestOnce) {
    HostFailCall("VertexNewEx", 1);
    VertexStruct* first = VertexNewEx(1, 2, 3);
    VertexStruct* second = VertexNewEx(1, 2, 3);
    VertexStruct* third = VertexNewEx(1, 2, 3);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    VertexDispose(&first);
    VertexDispose(&third);
}
