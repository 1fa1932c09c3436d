// The screen mark on a view window: every shape in the three modes with its pixels probed, the size
// on small and large screens, hit tests, and where a mark is not shown. The nine shapes are left as
// PNGs under the build's test-output/draggers/.
#include "draggers/kvmark.h"
#include "draggers/toolstrings.h"

#include <coredb/drawingdb.h>
#include <coredb/marks.h>
#include <coredb/palettehost.h>
#include <coredb/redraw.h>
#include <coredb/views.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostfixture.h>
#include <hosttools.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kvmark_test {

constexpr int kSide = 41;                           // the view window: 41 x 41 pixels ...
constexpr COLORREF kGround = RGB(0x40, 0x80, 0xC0); // ... filled with this
constexpr COLORREF kRed = RGB(255, 0, 0);

HDC GlyphDC() {
    static HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

std::string OutputPath(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "draggers";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// pngcheck reads the picture (skipped when it is missing, except under CI).
void CheckPng(const std::string& path) {
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

class KVMarkTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        // 20 x 20 units about the origin: the origin at the middle pixel (20, 20).
        ViewportStruct* settings = ViewportNewEx();
        ViewportSetExtentsEx(settings, -10, -10, 0, 10, 10, 0, VIEWPORT_EXTENTS_MODEL);
        HostDrawingSetActiveViewport(drawing_, settings);
        ViewportDispose(&settings);
        view_ = HostOpenViewWindow(drawing_, kSide, kSide);
        ASSERT_NE(view_, nullptr);
        vp_ = DrawingGetActiveViewport(drawing_);
        gx::PumpMessages();
        Fill(kGround);
        previousGlyph_ = DraggersGlyphDC();
        DraggersSetGlyphDC(&GlyphDC);
    }
    void TearDown() override {
        DraggersSetGlyphDC(previousGlyph_);
        HostCloseViewWindows();
        gx::SetScreenSize(1920, 1080);
        DrawingTest::TearDown();
    }
    void Fill(COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, kSide, kSide};
        FillRect(ViewportGetDC(vp_), &all, brush);
        DeleteObject(brush);
    }
    // The window's pixels, row by row from the top.
    std::vector<COLORREF> Pixels() {
        HBITMAP shot = gx::WindowSnapshot(view_);
        DIBSECTION ds{};
        gx::FlushBitmap(shot, &ds);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kSide; ++y) {
            const BYTE* row = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                              size_t(ds.dsBmih.biHeight - 1 - y) * size_t(ds.dsBm.bmWidthBytes);
            for (int x = 0; x < kSide; ++x)
                pixels.push_back(RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
        }
        DeleteObject(shot);
        return pixels;
    }
    static COLORREF At(const std::vector<COLORREF>& pixels, int x, int y) {
        return pixels[size_t(y * kSide + x)];
    }
    // The box of the pixels that differ between two pictures (right and bottom exclusive).
    static RECT Changed(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
        RECT box{kSide, kSide, 0, 0};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (At(a, x, y) != At(b, x, y)) {
                    box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1),
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    void SavePng(const std::string& name) {
        HBITMAP shot = gx::WindowSnapshot(view_);
        const std::string path = OutputPath(name);
        ASSERT_TRUE(gx::SavePng(shot, path));
        DeleteObject(shot);
        CheckPng(path);
    }

    HWND view_ = nullptr;
    ViewportStruct* vp_ = nullptr;
    GlyphDCAccessProc previousGlyph_ = nullptr;
};

TEST_F(KVMarkTest, EveryShapeInEveryModeDrawsInItsSquareAndHidesByItsMode) {
    const int h = 4; // size 4 on a 1920-wide screen
    for (int mode : {KVMARK_MODE_SAVE, KVMARK_MODE_COPY, KVMARK_MODE_XOR}) {
        for (int shape = 1; shape <= 9; ++shape) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " shape " + std::to_string(shape));
            Fill(kGround);
            const std::vector<COLORREF> before = Pixels();
            KVMark mark(shape, kRed, 0, mode);
            EXPECT_EQ(mark.GetScreenPosition().x, -100);
            mark.SetPosition(0, 0);
            ASSERT_EQ(mark.Show(vp_), 1);
            EXPECT_EQ(KVMark::HalfSize(), h);
            EXPECT_EQ(mark.GetScreenPosition().x, 20);
            EXPECT_EQ(mark.GetScreenPosition().y, 20);
            const std::vector<COLORREF> shown = Pixels();
            const RECT box = Changed(before, shown);
            // Drawn within the square from the centre - h to the centre + h (the thick cross's pen
            // ends reach out two pixels more), reaching its edges.
            const int reach = shape == KVMARK_THICK_CROSS && mode != KVMARK_MODE_XOR ? h + 2 : h;
            EXPECT_GE(box.left, 20 - reach);
            EXPECT_LE(box.right, 20 + reach + 1);
            EXPECT_LE(box.left, 20 - h + 1);
            EXPECT_GE(box.right, 20 + h);
            if (mode != KVMARK_MODE_XOR && (shape == 3 || shape == 5 || shape == 7)) {
                // Filled in the mark's colour inside a black outline of one pixel.
                EXPECT_EQ(At(shown, 20, 20), kRed);
                EXPECT_EQ(At(shown, shape == 7 ? 20 : 20 - h, 20 - (shape == 7 ? h : 0)), RGB(0, 0, 0));
                EXPECT_EQ(At(shown, 20 - h + 1 + (shape == 7), 20), kRed);
            }
            if (mode != KVMARK_MODE_XOR && (shape == 4 || shape == 6 || shape == 8)) {
                EXPECT_EQ(At(shown, 20, 20), kGround) << "an outline is not filled";
                EXPECT_EQ(At(shown, 20 - h, 20), kRed);
            }
            if (mode == KVMARK_MODE_XOR && shape == KVMARK_SQUARE) {
                EXPECT_EQ(At(shown, 20 - h, 20), RGB(0xBF, 0x7F, 0x3F)) << "the ground xor white";
            }
            if (mode == KVMARK_MODE_SAVE && shape != KVMARK_PLUS)
                SavePng("mark_shape" + std::to_string(shape) + ".png");
            mark.Hide(FALSE);
            EXPECT_FALSE(mark.IsDrawn());
            EXPECT_EQ(Pixels(), mode == KVMARK_MODE_COPY ? shown : before)
                << (mode == KVMARK_MODE_COPY ? "hiding leaves the mark" : "hiding gives the picture back");
        }
    }
}

TEST_F(KVMarkTest, APlusSignIsSavedAsAPictureToo) {
    // (The plus sign has its own picture: its arms cross at the centre pixel.)
    KVMark mark(KVMARK_PLUS, kRed, 0, KVMARK_MODE_SAVE);
    mark.SetPosition(0, 0);
    ASSERT_EQ(mark.Show(vp_), 1);
    const std::vector<COLORREF> shown = Pixels();
    for (int d = -4; d <= 4; ++d) {
        EXPECT_EQ(At(shown, 20 + d, 20), kRed) << d;
        EXPECT_EQ(At(shown, 20, 20 + d), kRed) << d;
    }
    EXPECT_EQ(At(shown, 21, 21), kGround);
    SavePng("mark_shape1.png");
}

TEST_F(KVMarkTest, MovingAShownMarkHidesItAndShowsItAtTheNewPoint) {
    KVMark mark(KVMARK_FILLED_SQUARE, kRed, 2, KVMARK_MODE_SAVE);
    const std::vector<COLORREF> before = Pixels();
    mark.SetPosition(0, 0);
    ASSERT_EQ(mark.Show(vp_), 1);
    mark.SetPosition(5, -5); // half a unit a pixel: (30, 30)
    EXPECT_TRUE(mark.IsDrawn());
    EXPECT_EQ(mark.GetScreenPosition().x, 30);
    EXPECT_EQ(mark.GetScreenPosition().y, 30);
    EXPECT_EQ(mark.GetPosition().x, 5);
    const RECT box = Changed(before, Pixels());
    EXPECT_EQ(box.left, 28);
    EXPECT_EQ(box.top, 28);
    EXPECT_EQ(box.right, 33);
    mark.SetPositionEx(1, 2, 3, 0);
    EXPECT_EQ(mark.GetPosition().z, 3);
    mark.Hide(TRUE);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(KVMarkTest, TheSizeFollowsTheScreensWidthUnlessGiven) {
    struct Case {
        int screenWidth, size, expected;
    };
    for (const Case& c :
         {Case{1024, 0, 3}, Case{1100, 0, 3}, Case{1101, 0, 4}, Case{1920, 0, 4}, Case{1024, 7, 7}}) {
        gx::SetScreenSize(c.screenWidth, 768);
        KVMark mark(KVMARK_SQUARE, kRed, c.size);
        EXPECT_EQ(mark.Size(), c.expected) << c.screenWidth << " " << c.size;
    }
}

TEST_F(KVMarkTest, HitTestsByShape) {
    struct Case {
        int shape, dx, dy;
        bool hit;
    };
    // Size 3 about the view point (20, 20).
    const Case cases[] = {
        {3, 3, 3, true},  {3, 4, 0, false}, {4, -3, 3, true}, {4, 0, -4, false}, {5, 2, 2, true},
        {5, 3, 1, true},  {5, 3, 2, false}, {6, 0, 0, true},  {6, -4, 0, true},  {6, 0, 5, false},
        {7, 2, 1, true},  {7, 2, 2, false}, {8, 0, -3, true}, {8, -3, 1, false}, {1, 0, 0, false},
        {2, 0, 0, false}, {9, 1, 1, false},
    };
    for (const Case& c : cases) {
        KVMark mark(c.shape, kRed, 3, KVMARK_MODE_COPY);
        mark.SetPosition(0, 0);
        ASSERT_EQ(mark.Show(vp_), 1);
        EXPECT_EQ(mark.HitTest(20 + c.dx, 20 + c.dy), c.hit ? TRUE : FALSE)
            << "shape " << c.shape << " at " << c.dx << "," << c.dy;
    }
}

TEST_F(KVMarkTest, NothingIsShownWhereTheViewportOrFloatingViewportSaysNo) {
    const std::vector<COLORREF> before = Pixels();
    KVMark mark(KVMARK_FILLED_CIRCLE, kRed, 0, KVMARK_MODE_SAVE);
    mark.SetPosition(0, 0);
    // The state word's bit 0x1000: nothing drawn, and that is an answer of 1.
    ViewportRecSetStateWord(vp_, VIEWPORT_STATE_NO_MARKS);
    EXPECT_EQ(mark.Show(vp_), 1);
    EXPECT_FALSE(mark.IsDrawn());
    ViewportRecSetStateWord(vp_, 0);
    // Another viewport than the mark's.
    ViewportStruct* other = ViewportNewEx();
    EXPECT_EQ(mark.Show(other), 0);
    ViewportDispose(&other);
    // A point outside what the viewport shows.
    KVMark far(KVMARK_FILLED_CIRCLE, kRed, 0, KVMARK_MODE_SAVE);
    far.SetPosition(30, 0);
    EXPECT_EQ(far.Show(vp_), 0);
    // Worked on through a floating viewport: only points inside the active one (a viewport graphic
    // showing -5 .. 5 of model space on the paper from 0 to 10).
    HostDrawingSetFloatingModelSpace(drawing_, true);
    EXPECT_EQ(mark.Show(vp_), 0) << "no active floating viewport";
    GraphicStruct* floating = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_VIEWPORT, 0, 1);
    GraphicAdd(DrawingGetPaperRoot(drawing_), floating);
    ViewportGraphicSetVertices(floating, 0, 0, 10, 10);
    ViewportSetExtentsEx(ViewportGraphicGetViewport(floating), -5, -5, 0, 5, 5, 0, VIEWPORT_EXTENTS_MODEL);
    HostDrawingSetFloatingViewport(drawing_, floating);
    EXPECT_EQ(mark.Show(vp_), 1);
    EXPECT_TRUE(mark.IsDrawn());
    mark.Hide(FALSE);
    KVMark outside(KVMARK_FILLED_CIRCLE, kRed, 0, KVMARK_MODE_SAVE);
    outside.SetPosition(7, 0);
    EXPECT_EQ(outside.Show(vp_), 0);
    HostDrawingSetFloatingModelSpace(drawing_, false);
    EXPECT_EQ(Pixels(), before);
}

TEST(KVMarkServices, RoundingAndPointsInExtents) {
    struct Case {
        double value;
        int ok, out;
    };
    for (const Case& c : {Case{2.5, 1, 3}, Case{-2.5, 1, -3}, Case{2.49, 1, 2}, Case{1e10, 0, 0},
                          Case{NAN, 0, 0}, Case{-2147483648.0, 1, INT_MIN}}) {
        int out = 0;
        EXPECT_EQ(DoubleToInt(c.value, &out), c.ok) << c.value;
        EXPECT_EQ(out, c.out) << c.value;
    }
    ExtentsStruct* e = ExtentsNewEx();
    ExtentsSet(e, 0, 0, 0, 2, 1, 0);
    VertexStruct p;
    VertexSet(&p, 2, 1, 7); // on the corner, off the flat extents' z
    EXPECT_EQ(VertexInExtentsAtAll(&p, e), 1);
    VertexSet(&p, 2.01, 0.5, 0);
    EXPECT_EQ(VertexInExtentsAtAll(&p, e), 0);
    ExtentsSetEmpty(e);
    VertexSet(&p, 0, 0, 0);
    EXPECT_EQ(VertexInExtentsAtAll(&p, e), 0);
    ExtentsDispose(&e);
    HBITMAP bitmap = AppCreateMarkBitmap(9, 9);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmWidth, 9);
    DeleteObject(bitmap);
    EXPECT_EQ(AppCreateMarkBitmap(0, 9), nullptr);
}

} // namespace kvmark_test
