// A drawing drawn through a viewport into a 24-bit DIB section, for tests that look at pixels.
#pragma once

#include "coredb/layouts.h"
#include "coredb/redraw.h"
#include "coredb_fixture.h"

#include <dibcanvas.h>

#include <gxwin.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace redrawtest {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory device context with a bottom-up 24-bit DIB section, white.
using Canvas = gxtest::DibCanvas;

} // namespace redrawtest

// A drawing and a viewport showing extents (x1, y1) - (x2, y2) in a canvas.
class RedrawTest : public DrawingTest {
protected:
    void TearDown() override {
        ViewportDispose(&vp_);
        canvas_.reset();
        DrawingTest::TearDown();
    }

    // A viewport of the given space on a new canvas of w x h pixels.
    void Show(double x1, double y1, double x2, double y2, int w, int h, bool paper = false) {
        canvas_ = std::make_unique<redrawtest::Canvas>(w, h);
        ViewportDispose(&vp_);
        vp_ = ViewportNewEx(nullptr, 0);
        ViewportSetSpaceMode(vp_, paper ? VIEWPORT_SPACE_PAPER : VIEWPORT_SPACE_MODEL);
        const RECT rect{0, 0, w, h};
        ViewportSetRect(vp_, &rect);
        ViewportSetExtentsEx(vp_, x1, y1, 0, x2, y2, 0,
                             paper ? VIEWPORT_EXTENTS_PAPER : VIEWPORT_EXTENTS_MODEL);
        ViewportSetDrawing(vp_, d_);
        ViewportSetGDIStuff(vp_, nullptr, canvas_->dc(), MM_TEXT);
    }
    int Redraw() { return DrawingRedraw(d_, vp_, nullptr, 1 | 4, 0, 0); }
    // The drawing rendered into the viewport in the foreground (no background render), start to end.
    void RenderWhole() {
        RenderSceneStruct* scene = RenderSceneNew();
        RenderSetAllowBkRender(scene, 0);
        ASSERT_EQ(RenderSceneBeginRender(scene, vp_, d_), 1);
        ASSERT_EQ(RenderSceneDoRender(scene), 1);
        RenderSceneEndRender(scene);
        RenderSceneDispose(&scene);
    }

    // A polyline in model space (or under `parent`) through the points, pen colour `colour`.
    GraphicStruct* Line(std::initializer_list<std::pair<double, double>> points, LONG colour,
                        GraphicStruct* parent = nullptr) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
        for (const auto& [x, y] : points)
            AddPoint(g, x, y, 0);
        GraphicSetPenColor(g, colour);
        GraphicAdd(parent ? parent : DrawingGetModelRoot(d_), g);
        return g;
    }

    ViewportStruct* vp_ = nullptr;
    std::unique_ptr<redrawtest::Canvas> canvas_;
};
