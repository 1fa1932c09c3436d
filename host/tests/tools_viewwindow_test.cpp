// The host's view windows: a drawing painted in a "KV25Drawing" child of the main window, window
// points on the work plane, and the window's end with its drawing.
#include "coredb_redraw_fixture.h"

#include <hostapp.h>
#include <hosttools.h>

#include <cmath>

namespace {

class ViewWindowTest : public RedrawTest {
protected:
    void TearDown() override {
        HostCloseViewWindows();
        RedrawTest::TearDown();
    }
    // The pixel at a client point of the window, as the main frame shows it.
    static COLORREF Pixel(HWND view, int x, int y) {
        POINT p{x, y};
        ClientToScreen(view, &p);
        HWND frame = GetParent(view);
        ScreenToClient(frame, &p);
        HBITMAP shot = gx::WindowSnapshot(frame);
        DIBSECTION ds{};
        gx::FlushBitmap(shot, &ds);
        const BYTE* row = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                          size_t(ds.dsBmih.biHeight - 1 - p.y) * size_t(ds.dsBm.bmWidthBytes);
        const BYTE* px = row + size_t(p.x) * 3;
        const COLORREF c = RGB(px[2], px[1], px[0]);
        DeleteObject(shot);
        return c;
    }
};

TEST_F(ViewWindowTest, ShowsTheDrawingInAChildOfTheMainWindow) {
    Line({{-5, 0}, {5, 0}}, RGB(255, 0, 0));
    ViewportStruct* settings = ViewportNewEx();
    ViewportSetExtentsEx(settings, -10, -10, 0, 10, 10, 0, VIEWPORT_EXTENTS_MODEL);
    HostDrawingSetActiveViewport(d_, settings);
    ViewportDispose(&settings);

    HWND view = HostOpenViewWindow(d_, 200, 100);
    ASSERT_NE(view, nullptr);
    char cls[64] = "";
    GetClassNameA(view, cls, sizeof cls);
    EXPECT_STREQ(cls, "KV25Drawing");
    EXPECT_EQ(GetParent(view), AppGetWindow(app_));
    EXPECT_EQ(HostViewWindowOf(d_), view);
    RECT client{};
    GetClientRect(view, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    ViewportStruct* vp = DrawingGetActiveViewport(d_);
    EXPECT_EQ(ViewportGetWindow(vp), view);
    EXPECT_NE(ViewportGetDC(vp), nullptr);
    RECT rect{};
    ViewportGetRect(vp, &rect);
    EXPECT_EQ(rect.right, 200);

    gx::PumpMessages();
    // Extents 20 x 20 normalised to 2:1: the line's middle at the centre, the ground white.
    EXPECT_EQ(Pixel(view, 100, 50), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(view, 100, 20), RGB(255, 255, 255));

    // Window points on the work plane: the centre is the origin, y runs up.
    VertexStruct at;
    ASSERT_TRUE(HostViewWindowToWorkPlane(view, POINT{100, 50}, &at));
    EXPECT_NEAR(at.x, 0, 0.2);
    EXPECT_NEAR(at.y, 0, 0.2);
    EXPECT_EQ(at.z, 0);
    ASSERT_TRUE(HostViewWindowToWorkPlane(view, POINT{150, 25}, &at));
    EXPECT_NEAR(at.x, 10, 0.2);
    EXPECT_NEAR(at.y, 5, 0.2);
    EXPECT_FALSE(HostViewWindowToWorkPlane(AppGetWindow(app_), POINT{0, 0}, &at));

    // The drawing closes: its window goes and the viewport forgets it.
    HostDrawingClose(&d_);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(HostViewWindowOf(d_), nullptr);
}

TEST_F(ViewWindowTest, ChoosesExtentsForAViewportWithout) {
    struct Case {
        bool line;
        double x1, x2; // the extents' x range expected (before the window's aspect widens y)
    };
    for (const Case& c : {Case{false, -12, 12}, Case{true, -1, 11}}) {
        SCOPED_TRACE(c.line);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        if (c.line) Line({{0, 0}, {10, 0}}, RGB(0, 0, 255));
        HWND view = HostOpenViewWindow(d_, 400, 300);
        ASSERT_NE(view, nullptr);
        const ExtentsStruct* e = ViewportGetExtents(DrawingGetActiveViewport(d_));
        EXPECT_NEAR(ExtentsGetX1(e), c.x1, 1e-9);
        EXPECT_NEAR(ExtentsGetX2(e), c.x2, 1e-9);
        // 4:3 like the window.
        EXPECT_NEAR((ExtentsGetX2(e) - ExtentsGetX1(e)) * 3, (ExtentsGetY2(e) - ExtentsGetY1(e)) * 4, 1e-9);
        DestroyWindow(view);
        EXPECT_EQ(ViewportGetWindow(DrawingGetActiveViewport(d_)), nullptr);
    }
    EXPECT_EQ(HostOpenViewWindow(nullptr), nullptr);
    EXPECT_EQ(HostOpenViewWindow(d_, 0, 10), nullptr);
}

} // namespace

namespace {

// The modes of drawing one graphic on a view window's viewport.
TEST_F(ViewWindowTest, GraphicDrawModesDrawOutlineOrInvalidate) {
    GraphicStruct* square = Line({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-2, -2}}, RGB(0, 0, 255));
    GraphicSetPenWidth(square, 0.5); // wide in its pens, one pixel as an outline
    ViewportStruct* settings = ViewportNewEx();
    ViewportSetExtentsEx(settings, -12, -12, 0, 12, 12, 0, VIEWPORT_EXTENTS_MODEL);
    HostDrawingSetActiveViewport(d_, settings);
    ViewportDispose(&settings);
    HWND view = HostOpenViewWindow(d_, 200, 200);
    ASSERT_NE(view, nullptr);
    ViewportStruct* vp = DrawingGetActiveViewport(d_);
    gx::PumpMessages();
    HDC dc = ViewportGetDC(vp);
    // The window shows 24 x 24 units: the square's left side near x = 83, its middle row y = 100.
    EXPECT_EQ(Pixel(view, 83, 100), RGB(0, 0, 255));
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const RECT all{0, 0, 200, 200};
    FillRect(dc, &all, white);
    DeleteObject(white);

    // 4 and 7: a one-pixel outline mixed with the ground, gone again after the second call.
    for (int mode : {GRAPHIC_DRAW_OUTLINE, GRAPHIC_DRAW_OUTLINE_TOOL}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(GraphicDrawEx2(square, nullptr, vp, mode), 1);
        int inked = 0;
        for (int x = 75; x < 90; ++x)
            inked += Pixel(view, x, 100) != RGB(255, 255, 255);
        EXPECT_EQ(inked, 1);
        EXPECT_EQ(GetROP2(dc), R2_COPYPEN) << "the mix is given back";
        ASSERT_EQ(GraphicDrawEx2(square, nullptr, vp, mode), 1);
        for (int x = 75; x < 90; ++x)
            EXPECT_EQ(Pixel(view, x, 100), RGB(255, 255, 255)) << x;
    }
    EXPECT_EQ(ViewportGetDisplayFlags(vp), DWORD(VIEWPORT_DISPLAY_LINE_WIDTHS | VIEWPORT_DISPLAY_FILLS));

    // 3: nothing drawn, the square's rectangle (and a line's width around it) waits for the paint.
    ValidateRect(view, nullptr);
    ASSERT_EQ(GraphicDrawEx2(square, nullptr, vp, GRAPHIC_DRAW_INVALIDATE), 1);
    EXPECT_EQ(Pixel(view, 83, 100), RGB(255, 255, 255));
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(view, &update, FALSE));
    EXPECT_LE(update.left, 83 - 4);
    EXPECT_GE(update.left, 83 - 8);
    EXPECT_GE(update.right, 117 + 4);
    EXPECT_LE(update.right, 117 + 8);
    gx::PumpMessages();
    EXPECT_EQ(Pixel(view, 83, 100), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(view, 20, 20), RGB(255, 255, 255)) << "outside it the white fill stayed";

    // Without a window there is nothing to invalidate.
    ViewportStruct* bare = ViewportNewEx();
    ViewportSetExtentsEx(bare, -1, -1, 0, 1, 1, 0, VIEWPORT_EXTENTS_MODEL);
    const RECT r{0, 0, 10, 10};
    ViewportSetRect(bare, &r);
    EXPECT_EQ(GraphicDrawEx2(square, nullptr, bare, GRAPHIC_DRAW_INVALIDATE), 0);
    ViewportDispose(&bare);
}

} // namespace
