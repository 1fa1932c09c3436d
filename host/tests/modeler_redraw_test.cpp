// Solids in extents and in pixels: their body counts in a graphic's extents, the redraw draws the edges
// of their request-46 mesh and a render scene paints its facets.
#include "coredb_redraw_fixture.h"
#include "modeler_fixture.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <set>

namespace modelerredraw {

// Box puts a solid in the drawing's model space and Show builds a new canvas with a viewport on
// it. A test that draws calls both, then draws through vp_ and reads pixels from canvas_.
class SolidRedrawTest : public ModelerFixture {
protected:
    void TearDown() override {
        // The viewport was given the canvas's device context in Show, so here it goes first. A
        // test that never called Show arrives with both members still null.
        ViewportDispose(&vp_);
        canvas_.reset();
        ModelerFixture::TearDown();
    }

    // A box solid from (x1, y1, z1) to (x2, y2, z2) in model space, pen colour `colour`.
    GraphicStruct* Box(double x1, double y1, double z1, double x2, double y2, double z2, COLORREF colour) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVW60ACISSOLID"));
        auto* body = new ModelerBody;
        body->shape = BRepPrimAPI_MakeBox(gp_Pnt(x1, y1, z1), gp_Pnt(x2, y2, z2)).Shape();
        // From here the graphic holds the body, so Box does not release it.
        GraphicSetAcisProperty(g, body);
        GraphicSetPenColor(g, static_cast<LONG>(colour));
        // The solid lands directly under the model root. A caller that wants it in a group has to
        // take it out of the root first.
        GraphicAdd(DrawingGetModelRoot(d_), g);
        return g;
    }
    // Model space seen from above: extents (0, 0) - (100, 100) in 100 x 100 pixels.
    void Show() {
        canvas_ = std::make_unique<redrawtest::Canvas>(100, 100);
        ViewportDispose(&vp_);
        vp_ = ViewportNewEx();
        const RECT rect{0, 0, 100, 100};
        ViewportSetRect(vp_, &rect);
        // One unit is one pixel, and y runs downwards on the canvas: a model y of 70.25 comes out
        // at pixel row 100 - 70.25 = 29.75.
        ViewportSetExtentsEx(vp_, 0, 0, 0, 100, 100, 0, VIEWPORT_EXTENTS_MODEL);
        ViewportSetDrawing(vp_, d_);
        ViewportSetGDIStuff(vp_, nullptr, canvas_->dc());
    }

    ViewportStruct* vp_ = nullptr;
    std::unique_ptr<redrawtest::Canvas> canvas_;
};

} // namespace modelerredraw

using namespace modelerredraw;

TEST_F(SolidRedrawTest, ASolidCountsInExtentsByItsBodyUnderTheMatricesAbove) {
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicStruct* solid = Box(-25, -25, -25, 25, 25, 25, RGB(0, 0, 0));
    // Left in the root as well, the solid would count a second time without the group's matrix,
    // and X1 would be -25 instead of 75.
    GraphicDelete(DrawingGetModelRoot(d_), solid);
    GraphicAdd(group, solid);
    VertexStruct* offset = VertexNewEx(100, 0, 0);
    MatrixStruct* move = MatrixOffsetEx(nullptr, offset);
    GraphicSetMatrix(group, move);
    GraphicAdd(DrawingGetModelRoot(d_), group);
    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_EQ(GraphicGetExactExtents(DrawingGetModelRoot(d_), e, nullptr), 1);
    // The body spans -25 to 25 and the group's matrix adds 100 along x, giving 75 to 125; z keeps
    // its -25.
    EXPECT_NEAR(ExtentsGetX1(e), 75, 1e-6);
    EXPECT_NEAR(ExtentsGetX2(e), 125, 1e-6);
    EXPECT_NEAR(ExtentsGetZ1(e), -25, 1e-6);
    ExtentsDispose(&e);
    MatrixDispose(&move);
    VertexDispose(&offset);
}

TEST_F(SolidRedrawTest, TheRedrawDrawsASolidsMeshEdgesAndARenderSceneFillsItsFacets) {
    Box(20.25, 30.25, 0, 60.25, 70.25, 10, RGB(255, 0, 0));
    Show();
    ASSERT_EQ(DrawingRedraw(d_, vp_, nullptr, 1), 1);
    const std::vector<POINT> ink = canvas_->Ink();
    // With no ink the loop below would check nothing and the test would pass.
    ASSERT_FALSE(ink.empty());
    for (const POINT& p : ink) {
        // The box spans 20.25 to 60.25 in x, so columns 20 to 60. Its y from 30.25 to 70.25 turns
        // into rows 29.75 to 69.75, hence 29 to 70.
        EXPECT_GE(p.x, 20);
        EXPECT_LE(p.x, 60);
        EXPECT_GE(p.y, 29);
        EXPECT_LE(p.y, 70);
    }
    EXPECT_EQ(canvas_->At(20, 50), RGB(255, 0, 0)); // the left side

    // Flat-shaded: the top face, facing the viewer, in one shade of its colour (lit from above, right
    // and in front).
    Show();
    // The second Show replaced the canvas, so the edges drawn by the redraw cannot pass for
    // rendered facets.
    RenderSceneStruct* scene = RenderSceneNew();
    RenderSetAllowBkRender(scene, 0);
    ASSERT_EQ(RenderSceneBeginRender(scene, vp_, d_), 1);
    ASSERT_EQ(RenderSceneDoRender(scene), 1);
    RenderSceneEndRender(scene);
    // The samples stay a little inside the face's outline, which spans columns 20 to 60 and rows
    // 29 to 70. One equal colour throughout also shows that the side between two facets leaves no
    // mark.
    for (int y = 32; y < 68; y += 5)
        for (int x = 22; x < 58; x += 5)
            EXPECT_EQ(canvas_->At(x, y), RGB(224, 0, 0)) << x << ", " << y;
    EXPECT_EQ(canvas_->At(70, 50), redrawtest::kWhite);
    RenderSceneDispose(&scene);
}

TEST_F(SolidRedrawTest, SeenFromACornerACubeShowsThreeShadesOfItsColourEvenWhenBlack) {
    for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 0, 0)}) {
        SCOPED_TRACE(colour);
        GraphicStruct* cube = Box(-25, -25, -25, 25, 25, 25, colour);
        Show();
        // Replaces the flat extents set by Show. The cube's corners lie 25 * sqrt(3), about 43.3,
        // from the origin, so it fits within 50 from whichever side it is seen.
        ViewportSetExtentsEx(vp_, -50, -50, -50, 50, 50, 50, VIEWPORT_EXTENTS_MODEL);
        CameraStruct* camera = CameraNewEx();
        // From this corner three faces are in view: +x, -y and +z. That is where the three shades
        // come from.
        VertexStruct* eye = VertexNewEx(100, -100, 100);
        VertexStruct* target = VertexNewEx(0, 0, 0);
        VertexStruct* up = VertexNewEx(0, 0, 1);
        ASSERT_NE(CameraSetParameters(camera, eye, target, up), 0);
        ViewportSetMatrix(vp_, CameraGetMatrix(camera));
        RenderSceneStruct* scene = RenderSceneNew();
        RenderSetAllowBkRender(scene, 0);
        ASSERT_EQ(RenderSceneBeginRender(scene, vp_, d_), 1);
        ASSERT_EQ(RenderSceneDoRender(scene), 1);
        RenderSceneEndRender(scene);
        // The set keeps one entry per colour, so a size of 3 means one flat shade per visible face
        // and no other colour in the ink.
        std::set<COLORREF> shades;
        for (const POINT& p : canvas_->Ink())
            shades.insert(canvas_->At(p.x, p.y));
        EXPECT_EQ(shades.size(), 3u);
        for (COLORREF shade : shades) {
            EXPECT_NE(shade, RGB(0, 0, 0)); // a black body shows its slopes in greys
            // A COLORREF holds red in its lowest byte, so this mask picks out green and blue.
            if (colour != RGB(0, 0, 0)) EXPECT_EQ(shade & 0xFFFF00, 0u) << std::hex << shade; // red only
        }
        RenderSceneDispose(&scene);
        VertexDispose(&up);
        VertexDispose(&target);
        VertexDispose(&eye);
        CameraDispose(&camera);
        // The next colour's cube takes the same place, so this one has to leave the drawing before
        // it is disposed.
        GraphicDelete(DrawingGetModelRoot(d_), cube);
        GraphicDispose(&cube);
    }
}
