// Gradient-fill brushes: the default gradient of every type, the types and modes the host offers,
// the size field it keeps, blocks of any bytes refused, the fill of each type probed pixel by pixel
// (and saved as PNG files for pngcheck and Pillow), brush transparency in the redraw, and the frame's
// centring of the active view.
#include "coredb_redraw_fixture.h"

#include <commandtest.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <coredb/properties.h>
#include <coredb/styles.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>
#include <tooldefs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gradients_test {

std::vector<BYTE> Default(int type) {
    std::vector<BYTE> bytes(size_t(gdpInitDefaultGradientBrush(type, nullptr)));
    gdpInitDefaultGradientBrush(type, bytes.data());
    return bytes;
}

GradientBrushHeader HeaderOf(const std::vector<BYTE>& b) {
    GradientBrushHeader h;
    std::memcpy(&h, b.data(), sizeof h);
    return h;
}

GradientBrushPoint PointOf(const std::vector<BYTE>& b, int i) {
    GradientBrushPoint p;
    std::memcpy(&p, b.data() + 28 + 12 * i, sizeof p);
    return p;
}

void SetPoint(std::vector<BYTE>& b, int i, float x, float y, DWORD colour) {
    const GradientBrushPoint p{x, y, colour};
    std::memcpy(b.data() + 28 + 12 * i, &p, sizeof p);
}

void SetHeader(std::vector<BYTE>& b, const GradientBrushHeader& h) {
    std::memcpy(b.data(), &h, sizeof h);
}

void* HostBlock(const std::vector<BYTE>& bytes) {
    void* block = DBAPINewEx(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// How far two colours are apart in their largest channel.
int Distance(COLORREF a, COLORREF b) {
    return std::max({std::abs(int(GetRValue(a)) - int(GetRValue(b))), std::abs(int(GetGValue(a)) - int(GetGValue(b))),
                     std::abs(int(GetBValue(a)) - int(GetBValue(b)))});
}

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

} // namespace gradients_test

using namespace gradients_test;

class GradientsTest : public RedrawTest {
protected:
    void SetUp() override {
        RedrawTest::SetUp();
        t_ = BrushStyleGetHandle(d_);
    }
    LONG Style(const std::vector<BYTE>& bytes, const char* name = "G") {
        const LONG id = BrushStyleNew(t_, name, BRUSH_KIND_GRADIENT);
        void* block = HostBlock(bytes);
        EXPECT_EQ(BrushStyleSetBitmap(t_, id, block, 0, 0, 0, 0), 1);
        DBAPIDisposeEx(block);
        return id;
    }
    // The square (x1, y1)-(x2, y2), closed, filled with the brush style.
    GraphicStruct* Square(double x1, double y1, double x2, double y2, LONG brush) {
        GraphicStruct* g = Line({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}, 0);
        GraphicRecSetClosed(g, GRAPHIC_CLOSED);
        GraphicSetPenStyle(g, HOST_LINESTYLE_SOLID);
        GraphicSetPenColor(g, HOST_COLOR_NONE);
        GraphicSetBrushStyle(g, brush);
        GraphicSetBrushColor(g, 0);
        return g;
    }
    TableStruct* t_ = nullptr;
};

// Every type's default spans the square (-1, -1)-(1, 1) and carries the size its points give.
TEST_F(GradientsTest, DefaultsOfEveryType) {
    const struct {
        int type;
        int count;
        float x0, y0, x1, y1, size;
    } rows[] = {
        {GRADIENT_TYPE_LINEAR, 2, -1, 0, 1, 0, 1},  {GRADIENT_TYPE_RADIAL, 2, 0, 0, 1, 0, 1},
        {GRADIENT_TYPE_ANGLE, 2, 0, 0, 1, 0, 1},    {GRADIENT_TYPE_REFLECTED, 2, 0, 0, 2, 0, 1},
        {GRADIENT_TYPE_DIAMOND, 2, 0, 0, 1, 0, 1},  {GRADIENT_TYPE_CUSTOM, 5, 0, 0, -1, -1, float(std::sqrt(2.0))},
        {GRADIENT_TYPE_CUSTOM_CURVED, 5, 0, 0, -1, -1, float(std::sqrt(2.0))},
    };
    for (const auto& r : rows) {
        const std::vector<BYTE> b = Default(r.type);
        ASSERT_EQ(b.size(), size_t(28 + 12 * r.count)) << r.type;
        const GradientBrushHeader h = HeaderOf(b);
        EXPECT_EQ(h.type, r.type);
        EXPECT_EQ(h.count, r.count);
        EXPECT_EQ(h.fitMode, 0);
        EXPECT_EQ(h.originMode, 0);
        EXPECT_EQ(h.focusScale, 1.0f);
        EXPECT_FLOAT_EQ(h.size, r.size) << r.type;
        EXPECT_EQ(h.flags, 0);
        EXPECT_EQ(PointOf(b, 0).x, r.x0) << r.type;
        EXPECT_EQ(PointOf(b, 0).y, r.y0) << r.type;
        EXPECT_EQ(PointOf(b, 1).x, r.x1) << r.type;
        EXPECT_EQ(PointOf(b, 1).y, r.y1) << r.type;
        const DWORD palette[3] = {0x0000FF, 0x00FF00, 0xFF0000};
        for (int i = 0; i < r.count; ++i)
            EXPECT_EQ(PointOf(b, i).colour, palette[i % 3]) << r.type << " point " << i;
        EXPECT_EQ(gdpIsGradientBrushDataValid(b.data(), int(b.size())), 1);
    }
    EXPECT_EQ(gdpInitDefaultGradientBrush(7, nullptr), 0);
    EXPECT_EQ(gdpInitDefaultGradientBrush(-1, nullptr), 0);
}

// The types and modes come from a table per type that the host's control changes; the origin
// mode is fixed unless the gradient is not fitted.
TEST_F(GradientsTest, TypesAndModesFollowTheHostsTable) {
    int types[7] = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(gdpGetAvailGradientBrushTypes(types), 7);
    for (int t : types)
        EXPECT_EQ(t, 1);
    EXPECT_EQ(gdpGetAvailGradientBrushTypes(nullptr), 0);

    HostGradientModes angle;
    angle.available = false;
    HostSetGradientModes(GRADIENT_TYPE_ANGLE, angle);
    HostGradientModes custom;
    custom.fitModes = 0x4; // only "no fit"
    custom.fitFixed = true;
    HostSetGradientModes(GRADIENT_TYPE_CUSTOM, custom);
    EXPECT_EQ(gdpGetAvailGradientBrushTypes(types), 6);
    EXPECT_EQ(types[GRADIENT_TYPE_ANGLE], 0);

    std::vector<BYTE> radial = Default(GRADIENT_TYPE_RADIAL);
    void* block = HostBlock(radial);
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, 0, -1), GRADIENT_MODE_AVAILABLE | GRADIENT_MODE_ORIGIN_FIXED);
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, 2, -1), GRADIENT_MODE_AVAILABLE | GRADIENT_MODE_ORIGIN_FIXED);
    static_cast<GradientBrushHeader*>(block)->fitMode = GRADIENT_FIT_NONE;
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, -1, 1), GRADIENT_MODE_AVAILABLE);
    // Modes out of range, a type outside 0-6, a host block shorter than the header.
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, 3, -1), 0);
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, -1, 2), 0);
    static_cast<GradientBrushHeader*>(block)->type = 7;
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, 0, -1), 0);
    DBAPIDisposeEx(block);
    void* tiny = DBAPINewEx(12);
    EXPECT_EQ(gdpIsGradBrushModeAvailable(tiny, 0, -1), 0);
    DBAPIDisposeEx(tiny);
    EXPECT_EQ(gdpIsGradBrushModeAvailable(nullptr, 0, -1), 0);

    block = HostBlock(Default(GRADIENT_TYPE_CUSTOM));
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, 0, -1), GRADIENT_MODE_FIT_FIXED | GRADIENT_MODE_ORIGIN_FIXED);
    EXPECT_EQ(gdpIsGradBrushModeAvailable(block, 2, -1),
              GRADIENT_MODE_AVAILABLE | GRADIENT_MODE_FIT_FIXED | GRADIENT_MODE_ORIGIN_FIXED);
    DBAPIDisposeEx(block);

    HostResetGradientModes(); // as HostResetApplication does
    EXPECT_TRUE(HostGetGradientModes(GRADIENT_TYPE_ANGLE).available);
    EXPECT_EQ(HostGetGradientModes(GRADIENT_TYPE_CUSTOM).fitModes, 0x7u);
}

TEST_F(GradientsTest, ModeLabelsAreHostStrings) {
    const std::pair<int, const char*> rows[] = {{29270, "Stretch to figure"}, {29271, "Fit proportionally"},
                                                {29272, "No fit"}, {29273, "Figure centre"}, {29274, "Absolute point"}};
    for (const auto& [id, text] : rows) {
        char buf[64] = "x";
        EXPECT_GT(DBAPILoadString(id, buf, sizeof buf), 0) << id;
        EXPECT_STREQ(buf, text);
    }
}

// The size field follows the points; other styles and broken blocks are left alone.
TEST_F(GradientsTest, DataUpdateRecomputesTheSize) {
    auto sizeOf = [&](LONG id) {
        void* block = nullptr;
        BrushStyleGetBitmap(t_, id, &block);
        return static_cast<GradientBrushHeader*>(block)->size;
    };
    // (type, point, x, y): the size the changed points give.
    const struct {
        int type;
        int point;
        float x, y;
        float size;
    } rows[] = {
        {GRADIENT_TYPE_RADIAL, 1, -3.0f, 0.0f, 3.0f},   // the radius, whatever its sign
        {GRADIENT_TYPE_DIAMOND, 1, 3.0f, 4.0f, 5.0f},   // the radius vector's length
        {GRADIENT_TYPE_ANGLE, 1, 0.0f, 2.0f, 2.0f},     // point 1's distance from point 0
        {GRADIENT_TYPE_CUSTOM, 3, 6.0f, 8.0f, 10.0f},   // the farthest contour point
        {GRADIENT_TYPE_CUSTOM, 4, NAN, 1.0f, float(std::sqrt(2.0))}, // one that is no number is passed over
        {GRADIENT_TYPE_RADIAL, 1, 0.0f, 0.0f, 1.0f},    // no reach: 1
        {GRADIENT_TYPE_LINEAR, 1, 7.0f, 0.0f, 1.0f},    // a factor: 1
    };
    LONG r = 0;
    int n = 0;
    for (const auto& row : rows) {
        std::vector<BYTE> b = Default(row.type);
        SetPoint(b, row.point, row.x, row.y, 0);
        const std::string name = "S" + std::to_string(n++);
        r = Style(b, name.c_str());
        EXPECT_EQ(BrushStyleGradientBrushDataUpdate(t_, r), 1) << name;
        EXPECT_FLOAT_EQ(sizeOf(r), row.size) << name;
    }
    EXPECT_EQ(BrushStyleGradientBrushDataUpdate(t_, 1), 0); // "Solid Fill" has no gradient
    EXPECT_EQ(BrushStyleGradientBrushDataUpdate(t_, BrushStyleNew(t_, "H", BRUSH_KIND_HATCH)), 0);
    EXPECT_EQ(BrushStyleGradientBrushDataUpdate(nullptr, r), 0);
}

// Blocks of any bytes: whatever the header claims, nothing is read past the bytes given.
TEST_F(GradientsTest, HostileBlocksAreRefused) {
    const std::vector<BYTE> good = Default(GRADIENT_TYPE_LINEAR);
    auto with = [&](auto change) {
        std::vector<BYTE> b = good;
        GradientBrushHeader h = HeaderOf(b);
        change(h, b);
        SetHeader(b, h);
        return b;
    };
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } rows[] = {
        {"short", std::vector<BYTE>(good.begin(), good.begin() + 20)},
        {"negative count", with([](GradientBrushHeader& h, std::vector<BYTE>&) { h.count = -1; })},
        {"huge count", with([](GradientBrushHeader& h, std::vector<BYTE>&) { h.count = 32767; })},
        {"one point too many", with([](GradientBrushHeader& h, std::vector<BYTE>&) { h.count = 3; })},
        {"type 7", with([](GradientBrushHeader& h, std::vector<BYTE>&) { h.type = 7; })},
        {"type -1", with([](GradientBrushHeader& h, std::vector<BYTE>&) { h.type = -1; })},
        {"trailer promised", with([](GradientBrushHeader& h, std::vector<BYTE>&) { h.flags |= GRADIENT_FLAG_TRAILER; })},
    };
    redrawtest::Canvas canvas(40, 40);
    const POINT ring[4] = {{5, 5}, {35, 5}, {35, 35}, {5, 35}};
    const INT rings[1] = {4};
    for (const auto& r : rows) {
        // Each hostile block in a buffer of exactly its size (a sanitizer sees a read past it).
        std::vector<BYTE> exact(r.bytes);
        EXPECT_EQ(gdpIsGradientBrushDataValid(exact.data(), int(exact.size())), 0) << r.what;
        EXPECT_EQ(gdpFillGradientBrush(canvas.dc(), exact.data(), int(exact.size()), ring, rings, 1, nullptr), 0)
            << r.what;
    }
    EXPECT_TRUE(canvas.Ink().empty()); // nothing was drawn
    // Non-finite points of a two-point type: refused; of a custom contour: left out.
    std::vector<BYTE> nan = good;
    SetPoint(nan, 1, INFINITY, 0, 0);
    EXPECT_EQ(gdpIsGradientBrushDataValid(nan.data(), int(nan.size())), 1);
    EXPECT_EQ(gdpFillGradientBrush(canvas.dc(), nan.data(), int(nan.size()), ring, rings, 1, nullptr), 0);
    std::vector<BYTE> custom = Default(GRADIENT_TYPE_CUSTOM);
    SetPoint(custom, 2, NAN, NAN, 0);
    EXPECT_EQ(gdpFillGradientBrush(canvas.dc(), custom.data(), int(custom.size()), ring, rings, 1, nullptr), 1);
    const double broken[6] = {NAN, 0, 0, 0, 1, 0};
    std::vector<BYTE> fitNone = good;
    EXPECT_EQ(gdpFillGradientBrush(canvas.dc(), fitNone.data(), int(fitNone.size()), ring, rings, 1, broken), 0);
    // A huge frame stays within the image.
    const double huge[6] = {1e30, 0, 0, 0, -1e30, 0};
    GradientBrushHeader h = HeaderOf(fitNone);
    h.fitMode = GRADIENT_FIT_NONE;
    h.originMode = 1;
    SetHeader(fitNone, h);
    EXPECT_EQ(gdpFillGradientBrush(canvas.dc(), fitNone.data(), int(fitNone.size()), ring, rings, 1, huge), 1);
}

// Each type filled over a square by the redraw: probes of its colours inside, the ground untouched
// outside; the snapshots are read by pngcheck and their probes again through Pillow.
TEST_F(GradientsTest, EachTypeFillsItsSquare) {
    const std::string dir = std::string(GX_BIN_DIR) + "/../test-output/host/gradients";
    std::filesystem::create_directories(dir);
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    // The square (-1, -1)-(1, 1) shown in 100 x 100 pixels with a margin: pixel = 50 + 40 x, 50 - 40 y.
    const struct {
        int type;
        const char* name;
        std::vector<Probe> probes;
    } rows[] = {
        {GRADIENT_TYPE_LINEAR, "linear", {{11, 50, kRed}, {88, 50, kGreen}, {50, 20, RGB(128, 128, 0)}}},
        {GRADIENT_TYPE_RADIAL, "radial", {{50, 50, kRed}, {89, 50, kGreen}, {12, 12, kGreen}, {70, 50, RGB(128, 128, 0)}}},
        {GRADIENT_TYPE_ANGLE, "angle", {{80, 48, kRed}, {20, 50, RGB(128, 128, 0)}, {80, 52, kGreen}}},
        {GRADIENT_TYPE_REFLECTED, "reflected", {{50, 30, kRed}, {11, 50, kGreen}, {88, 50, kGreen}, {30, 70, RGB(128, 128, 0)}}},
        {GRADIENT_TYPE_DIAMOND, "diamond", {{50, 50, kRed}, {89, 50, kGreen}, {50, 11, kGreen}, {12, 12, kGreen}, {70, 50, RGB(128, 128, 0)}}},
        {GRADIENT_TYPE_CUSTOM, "custom", {{50, 50, kRed}, {12, 88, kGreen}, {88, 88, kBlue}, {88, 12, kRed}, {12, 12, kGreen}}},
        {GRADIENT_TYPE_CUSTOM_CURVED, "custom-curved", {{50, 50, kRed}, {12, 88, kGreen}, {88, 12, kRed}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const LONG id = Style(Default(r.type), r.name);
        GraphicStruct* g = Square(-1, -1, 1, 1, id);
        Show(-1.25, -1.25, 1.25, 1.25, 100, 100);
        ASSERT_EQ(Redraw(), 1);
        for (const Probe& p : r.probes)
            EXPECT_LE(Distance(canvas_->At(p.x, p.y), p.colour), 20)
                << p.x << "," << p.y << " is " << std::hex << canvas_->At(p.x, p.y);
        for (const POINT outside : {POINT{3, 3}, POINT{96, 50}, POINT{50, 96}})
            EXPECT_EQ(canvas_->At(outside.x, outside.y), redrawtest::kWhite);
        const std::string path = dir + "/" + r.name + ".png";
        std::string error;
        ASSERT_TRUE(gx::SavePng(canvas_->bitmap(), path, &error)) << error;
        std::string out;
        if (translatortest::HaveTool("pngcheck")) {
            EXPECT_EQ(translatortest::RunCommand("pngcheck -q " + path, out), 0) << out;
        }
        if (translatortest::HavePythonModule("PIL")) {
            const Probe& p = r.probes.front();
            const std::string script = "from PIL import Image; print('%d %d %d' % Image.open('" + path +
                                       "').convert('RGB').getpixel((" + std::to_string(p.x) + "," + std::to_string(p.y) +
                                       ")))";
            ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 -c \"" + script + "\"", out), 0) << out;
            int cr = -1, cg = -1, cb = -1;
            std::sscanf(out.c_str(), "%d %d %d", &cr, &cg, &cb);
            EXPECT_LE(Distance(RGB(cr, cg, cb), p.colour), 12) << out;
        }
        GraphicDispose(&g);
    }
}

// Fit mode 2 lays the gradient in the drawing's co-ordinates (origin mode 1) or about the figure's
// centre (origin mode 0); the contour is drawn in the grey that stands out from the outer colour.
TEST_F(GradientsTest, UnfittedGradientsAndTheirContour) {
    std::vector<BYTE> radial = Default(GRADIENT_TYPE_RADIAL);
    GradientBrushHeader h = HeaderOf(radial);
    h.fitMode = GRADIENT_FIT_NONE;
    h.originMode = 1;
    SetHeader(radial, h);
    SetPoint(radial, 0, 2.0f, 0.0f, 0x0000FF);  // centre (2, 0), red
    SetPoint(radial, 1, 1.0f, 0.0f, 0x00FF00);  // radius 1, green
    const LONG id = Style(radial, "Absolute");
    GraphicStruct* g = Square(0, -2, 4, 2, id);
    Show(0, -2, 4, 2, 100, 100); // 25 pixels a unit, (0, 2) at the top left
    ASSERT_EQ(Redraw(), 1);
    EXPECT_LE(Distance(canvas_->At(50, 50), kRed), 12);
    EXPECT_LE(Distance(canvas_->At(88, 50), kGreen), 12);
    EXPECT_LE(Distance(canvas_->At(62, 50), RGB(128, 128, 0)), 16);

    // About the figure's centre: the centre (2, 0) moves by (2, 0) from the square's centre (2, 0).
    h.originMode = 0;
    SetHeader(radial, h);
    void* block = HostBlock(radial);
    BrushStyleSetBitmap(t_, id, block, 0, 0, 0, 0);
    DBAPIDisposeEx(block);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_LE(Distance(canvas_->At(99, 50), kRed), 20);
    EXPECT_LE(Distance(canvas_->At(50, 50), kGreen), 12);

    // The contour: the circle of the radius in the grey of green's luminance turned over.
    h.originMode = 1;
    h.flags = GRADIENT_FLAG_PATH_CONTOUR;
    SetHeader(radial, h);
    block = HostBlock(radial);
    BrushStyleSetBitmap(t_, id, block, 0, 0, 0, 0);
    DBAPIDisposeEx(block);
    ASSERT_EQ(Redraw(), 1);
    const BYTE grey = BYTE(255 - int(0.59 * 255));
    int onContour = 0;
    for (int x = 70; x <= 80; ++x)
        if (canvas_->At(x, 50) == RGB(grey, grey, grey)) ++onContour;
    EXPECT_GE(onContour, 1);
    GraphicDispose(&g);
}

// Transparency mixes the fill with what lies below, in percent; it goes with the brush.
TEST_F(GradientsTest, BrushTransparencyShowsWhatLiesBelow) {
    GraphicStruct* g = Square(0, 0, 10, 10, 1);
    EXPECT_EQ(GraphicGetBrushTransparency(g), 0);
    GraphicSetBrushTransparency(g, 250);
    EXPECT_EQ(GraphicGetBrushTransparency(g), 100);
    GraphicSetBrushTransparency(g, -5);
    EXPECT_EQ(GraphicGetBrushTransparency(g), 0);
    GraphicSetBrushTransparency(g, 20);
    GraphicStruct* copy = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicSetBrush(copy, g);
    EXPECT_EQ(GraphicGetBrushTransparency(copy), 20);
    GraphicDispose(&copy);

    Show(-5, -5, 15, 15, 100, 100);
    ASSERT_EQ(Redraw(), 1);
    // Black with 20 % of the white ground showing: 51.
    EXPECT_EQ(canvas_->At(50, 50), RGB(51, 51, 51));
    EXPECT_EQ(canvas_->At(10, 10), redrawtest::kWhite);
    GraphicSetBrushTransparency(g, 100);
    Show(-5, -5, 15, 15, 100, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(50, 50), redrawtest::kWhite);
    // A gradient with transparency: red over white at 50 %.
    GraphicSetBrushStyle(g, Style(Default(GRADIENT_TYPE_RADIAL)));
    GraphicSetBrushTransparency(g, 50);
    Show(-5, -5, 15, 15, 100, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_LE(Distance(canvas_->At(50, 50), RGB(255, 128, 128)), 8);
}

// Message 4537 centres the active view on the point and frees the request.
TEST_F(GradientsTest, CentreViewRequest) {
    AppRecSetActiveDrawing(app_, d_);
    ViewportStruct* vp = ViewportNewEx(nullptr, 0);
    ViewportSetSpaceMode(vp, VIEWPORT_SPACE_MODEL);
    ViewportSetExtentsEx(vp, 0, 0, 0, 10, 6, 0, VIEWPORT_EXTENTS_MODEL);
    HostDrawingSetActiveViewport(d_, vp);
    ViewportDispose(&vp);
    HWND frame = AppGetWindow(app_);
    ASSERT_TRUE(frame);
    auto* request = new ViewCenterRequest;
    request->x = 100.0;
    request->y = -50.0;
    EXPECT_EQ(SendMessageA(frame, TOOL_MSG_CENTERVIEW, reinterpret_cast<WPARAM>(request), 0), 1);
    ExtentsStruct* e = ViewportGetExtents(DrawingGetActiveViewport(d_));
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(ExtentsGetX1(e), 95.0);
    EXPECT_DOUBLE_EQ(ExtentsGetX2(e), 105.0);
    EXPECT_DOUBLE_EQ(ExtentsGetY1(e), -53.0);
    EXPECT_DOUBLE_EQ(ExtentsGetY2(e), -47.0);
    // A null request is answered 0.
    EXPECT_EQ(SendMessageA(frame, TOOL_MSG_CENTERVIEW, 0, 0), 0);
}

// Inputs that once crashed the fuzz target (the first byte the frame's scale, the rest the block),
// given as host blocks of exactly their size.
TEST_F(GradientsTest, FuzzRegressions) {
    redrawtest::Canvas canvas(48, 48);
    const POINT ring[4] = {{4, 4}, {44, 6}, {40, 44}, {8, 40}};
    const INT rings[1] = {4};
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GX_TEST_DATA_DIR) + "/gradient_fill")) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t size = bytes.empty() ? 0 : bytes.size() - 1;
        void* block = DBAPINewEx(size);
        ASSERT_TRUE(block);
        if (size) std::memcpy(block, bytes.data() + 1, size);
        const int valid = gdpIsGradientBrushDataValid(block, int(size));
        for (int fit = -1; fit <= 2; ++fit)
            gdpIsGradBrushModeAvailable(block, fit, -1);
        const double scale = bytes.empty() ? 1.0 : double(int(bytes[0]) - 128) / 4.0;
        const double frame[6] = {scale * 10, 0, 24, 0, -scale * 10, 24};
        const int filled = gdpFillGradientBrush(canvas.dc(), block, int(size), ring, rings, 1, frame);
        EXPECT_TRUE(valid || !filled);
        DBAPIDisposeEx(block);
    }
}
