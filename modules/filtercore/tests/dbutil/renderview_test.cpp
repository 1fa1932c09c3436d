// A drawing rendered into pixels, whole and band by band: where the fit puts its lines, bands that
// tile the image pixel for pixel, and what every path out gives back.
#include "dbutil/dbapiadd.h"
#include "hostfixture.h"

#include <coredb/redraw.h>
#include <gxwin.h>
#include <tracelib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace renderview_test {

// Rows top-down of 3 bytes a pixel, blue-green-red.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;

    // The bytes are stored blue first, so they are swapped into RGB order here. The coordinates
    // are not checked and must lie inside the image.
    COLORREF At(int x, int y) const {
        const BYTE* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return RGB(p[2], p[1], p[0]);
    }
    // Appends the rows of a bottom-up 24-bit DIB below the ones held.
    void AppendBottomUp(const BYTE* bits, int w, int h) {
        // DIB rows are padded to a multiple of four bytes: 150 pixels take 450 bytes but occupy
        // 452. The padding is skipped when copying, so images compare by pixels alone.
        const size_t stride = (size_t(w) * 3 + 3) & ~size_t{3};
        width = w;
        // The last row in memory is the top one, so walking backwards yields rows top-down.
        for (int row = h - 1; row >= 0; --row)
            pixels.insert(pixels.end(), bits + stride * size_t(row), bits + stride * size_t(row) + size_t(w) * 3);
        height += h;
    }
};

// Expects a 24-bit bottom-up DIB section. If the flush fails the image stays empty at 0 x 0, which
// the callers' size checks catch.
Image FromBitmap(HBITMAP bitmap) {
    Image image;
    DIBSECTION section{};
    if (!gx::FlushBitmap(bitmap, &section)) return image;
    image.AppendBottomUp(static_cast<const BYTE*>(section.dsBm.bmBits), section.dsBm.bmWidth,
                         section.dsBm.bmHeight);
    return image;
}

// Renders every band; the bands' images in the order they come and their heights.
struct Banded {
    int result = 1;
    std::vector<Image> bands;
    std::vector<int> percents;
};

// Drives RenderDrawingBand through one state object until it reports 100 percent, fails or yields
// no DIB, copying each band's pixels before the next call.
Banded RenderBands(DrawingStruct* drawing, int width, int height, int64_t limit, int direction) {
    Banded out;
    RenderBandState state;
    state.drawing = drawing;
    state.app = DrawingGetApp(drawing);
    state.redrawFlags = 1;
    state.pixelLimit = limit;
    state.width = width;
    state.totalHeight = height;
    state.direction = direction;
    // Every band holds at least one row, so the count of bands cannot rightly exceed the height;
    // this bound ends the loop even if the percentage never reaches 100.
    while (state.percent < 100 && out.bands.size() <= size_t(height)) {
        out.result = RenderDrawingBand(&state);
        if (!out.result) break;
        out.percents.push_back(state.percent);
        if (state.dib == nullptr) break;
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(state.dib));
        Image band;
        // The DIB is one packed block: the pixels follow the header directly, as 24-bit images
        // carry no colour table.
        band.AppendBottomUp(reinterpret_cast<const BYTE*>(header) + header->biSize, header->biWidth, header->biHeight);
        GlobalUnlock(state.dib);
        out.bands.push_back(std::move(band));
    }
    // The loop never frees a DIB itself; only the one still held by the state at the end, after
    // success or failure, is released here.
    if (state.dib != nullptr) GlobalFree(state.dib);
    return out;
}

int RenderSetting(DrawingStruct* drawing) {
    // The start value of -1 differs from the 7 set by the fixture, so a read that writes nothing
    // fails the checks as well.
    int value = -1;
    TableGetIntVar(DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES), DRAWING_VAR_RENDER_SETTING, &value);
    return value;
}

class RenderViewTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // A recognisable value is stored before each test, so that the tests can tell whether a
        // render put the setting back on every way out.
        TableSetIntVar(DrawingGetTableEx(drawing_, DRAWING_TABLE_VARIABLES), DRAWING_VAR_RENDER_SETTING, 7);
    }
    void TearDown() override {
        HostFailCall("");
        gx::FailGdiCall("");
        DrawingTest::TearDown();
    }

    // Adds a two-point figure to the model root. The vertices are disposed once added, while the
    // graphic is left to the drawing.
    GraphicStruct* Line(double x1, double y1, double x2, double y2, LONG colour) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        GraphicSetPenColor(g, colour);
        GraphicAdd(DrawingGetModelRoot(drawing_), g);
        return g;
    }
    // A red horizontal line 100 long and a blue vertical one 50 long through its middle.
    void Cross() {
        Line(0, 0, 100, 0, RGB(255, 0, 0));
        Line(50, -25, 50, 25, RGB(0, 0, 255));
    }
};

TEST_F(RenderViewTest, TheFitCentresTheDrawingWithMarginsOnItsBackground) {
    Cross();
    // 100 x 50 in 200 x 200: the height grows to 100 about y = 0, then 1 % margins: x -1..101,
    // y -51..51 at 200 / 102 pixels a unit, so y = 0 lands on row 100 and x = 50 on column 100.
    HBITMAP bitmap = RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 200, 200);
    ASSERT_NE(bitmap, nullptr);
    const Image image = FromBitmap(bitmap);
    DeleteObject(bitmap);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 200);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    std::vector<int> redRows, blueColumns;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = image.At(x, y);
            // Rows are visited in order, so looking at the last entry is enough to keep them
            // unique; columns come round again on every row and need the full search below.
            if (c == red && (redRows.empty() || redRows.back() != y)) redRows.push_back(y);
            if (c == blue && std::find(blueColumns.begin(), blueColumns.end(), x) == blueColumns.end())
                blueColumns.push_back(x);
            if (c != red && c != blue) {
                EXPECT_EQ(c, white) << x << ',' << y;
            }
        }
    EXPECT_EQ(redRows, std::vector<int>{100});
    EXPECT_EQ(blueColumns, std::vector<int>{100});
    EXPECT_EQ(image.At(1, 100), red);  // x = 0 at 1.96
    EXPECT_EQ(image.At(0, 100), white);
    EXPECT_EQ(image.At(100, 52), blue); // y = 25 at row 100 - 49.0
    // The blue line ends at y = -25, which lands at (51 + 25) * 200 / 102 = 149.02, so row 150 is
    // already background.
    EXPECT_EQ(image.At(100, 150), white);
    EXPECT_EQ(RenderSetting(drawing_), 7);
}

TEST_F(RenderViewTest, BandsTileTheWholeImagePixelForPixelEitherWay) {
    Cross();
    // The slanted line crosses the seams between bands at changing columns, so a band shifted by a
    // single row would show in the comparison.
    Line(10, 20, 90, -20, RGB(0, 128, 0));
    const int width = 150, height = 121;
    HBITMAP bitmap = RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, width, height);
    ASSERT_NE(bitmap, nullptr);
    const Image whole = FromBitmap(bitmap);
    DeleteObject(bitmap);

    for (int direction : {0, 1}) {
        // A limit of 40 rows: bands of 121 / 3.5 = 34 rows, the last one shorter.
        const Banded banded = RenderBands(drawing_, width, height, int64_t{width} * 40, direction);
        ASSERT_EQ(banded.result, 1) << direction;
        // Divisors 1.5 and 2.5 give 80 and 48 rows, both over the 40 allowed; 3.5 gives 34. Three
        // such bands cover 102 rows and a fourth the remaining 19.
        ASSERT_EQ(banded.bands.size(), 4u) << direction;
        EXPECT_EQ(banded.percents.back(), 100);
        EXPECT_TRUE(std::is_sorted(banded.percents.begin(), banded.percents.end()));
        Image stitched;
        // Top-down bands come top first; bottom-up ones bottom first.
        for (size_t i = 0; i < banded.bands.size(); ++i) {
            const Image& band = banded.bands[direction ? banded.bands.size() - 1 - i : i];
            EXPECT_EQ(band.width, width);
            stitched.width = width;
            stitched.pixels.insert(stitched.pixels.end(), band.pixels.begin(), band.pixels.end());
            stitched.height += band.height;
        }
        EXPECT_EQ(banded.bands[0].height, 34) << direction;
        ASSERT_EQ(stitched.height, height) << direction;
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole pixel arrays.
        EXPECT_TRUE(stitched.pixels == whole.pixels) << "direction " << direction;
    }
    EXPECT_EQ(RenderSetting(drawing_), 7);
}

TEST_F(RenderViewTest, ImpossibleRequestsFailAndGiveBackTheRenderSetting) {
    // Nothing drawn and no active viewport: no valid extents for a view; the bands give background.
    EXPECT_EQ(RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 100, 100), nullptr);
    EXPECT_EQ(RenderBands(drawing_, 100, 100, 1 << 20, 0).result, 1);
    EXPECT_EQ(RenderSetting(drawing_), 7);

    // From here on the drawing has valid extents, so the failures below come from the request or
    // the failing call and not from an empty drawing.
    Cross();
    struct Case {
        const char* what;
        int width, height;
        int64_t limit;
    } cases[] = {
        {"a row wider than the limit", 100, 100, 99},
        {"sizes below one", 0, 100, 1 << 20},
        {"a bitmap too large to have", 50000, 50000, 16'000'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderBands(drawing_, c.width, c.height, c.limit, 0).result, 0) << c.what;
        EXPECT_EQ(RenderSetting(drawing_), 7) << c.what;
    }
    EXPECT_EQ(RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 50000, 50000), nullptr);
    EXPECT_EQ(RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 0, 10), nullptr);

    // Each step that can fail, on both roads; the platform's calls fail on request as the host's do.
    const std::function<void()> failures[] = {
        [] { HostFailCall("ViewportNewEx"); },
        [] { gx::FailGdiCall("CreateDIBSection"); },
        [] { gx::FailGdiCall("SelectObject"); },
    };
    // The failure is requested again before the second render, so neither road relies on a request
    // left over from the other. The setting is checked after each, since a failure halfway must
    // restore it too.
    for (const auto& fail : failures) {
        fail();
        EXPECT_EQ(RenderViewToBitmap(drawing_, 1, 0, 0, nullptr, 100, 100), nullptr);
        EXPECT_EQ(RenderSetting(drawing_), 7);
        fail();
        EXPECT_EQ(RenderBands(drawing_, 100, 100, 1 << 20, 0).result, 0);
        EXPECT_EQ(RenderSetting(drawing_), 7);
    }
}

TEST_F(RenderViewTest, ABusySceneIsTracedAndRendersAllTheSame) {
    Cross();
    ViewportStruct* settings = ViewportNewEx();
    ViewportSetCamera(settings, CameraNewEx());
    HostDrawingSetActiveViewport(drawing_, settings);
    ViewportDispose(&settings);
    // The viewport is fetched back from the drawing, because the one passed in has just been
    // disposed; the scene has to hang on the one the drawing holds.
    ViewportStruct* active = DrawingGetActiveViewport(drawing_);
    ASSERT_NE(active, nullptr);
    RenderSceneStruct* scene = RenderSceneNew();
    ViewportSetRenderScene(active, scene);
    HostRenderSceneSetBusy(scene, true);
    const int tracing = g_bKVDebugEnable;
    g_bKVDebugEnable = 1;
    // Earlier trace lines are dropped, so a line containing "busy" can only stem from this render.
    HostTraceClear();
    HBITMAP bitmap = RenderViewToBitmap(drawing_, 1, 0, 1, nullptr, 120, 80);
    // The flag is global, so it is put back before the assertion, which would leave the test at
    // once on failure.
    g_bKVDebugEnable = tracing;
    ASSERT_NE(bitmap, nullptr);
    const Image image = FromBitmap(bitmap);
    DeleteObject(bitmap);
    bool traced = false;
    for (const HostTraceLine& line : HostTraceLines())
        traced = traced || line.text.find("busy") != std::string::npos;
    EXPECT_TRUE(traced);
    // Counts the pixels that are not white: a busy scene must still produce a drawing, not just
    // background.
    int ink = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            ink += image.At(x, y) != RGB(255, 255, 255);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(RenderGetAllowBkRender(scene), 1); // switched off for the render, then back on
    HostRenderSceneSetBusy(scene, false);
}

} // namespace renderview_test
