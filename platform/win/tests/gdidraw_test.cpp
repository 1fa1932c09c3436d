// What the drawing calls put into pixels: GDI's pixel rules for lines and rectangles, pattern fills,
// both polygon fill modes, dashes, clipping and the copies of pixels.
#include "gdicanvas.h"

#include <cstring>

namespace gdidraw_test {

using gditest::Canvas;
using Rows = std::vector<std::string>;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 30, 40);

// Selects a new object for the life of the guard, then puts back the old one and deletes it.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : m_dc(dc), m_object(object), m_old(SelectObject(dc, object)) {
        EXPECT_NE(m_old, nullptr);
    }
    ~Selected() {
        SelectObject(m_dc, m_old);
        EXPECT_TRUE(DeleteObject(m_object));
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_object;
    HGDIOBJ m_old;
};

TEST(GdiPixelRules, ThinLinesLeaveOutTheirLastPixel) {
    struct Case {
        POINT from, to;
        Rows picture;
    };
    const Case cases[] = {
        {{1, 2}, {7, 2}, {"........", "........", ".xxxxxx.", "........"}}, // one row, without x = 7
        {{6, 3}, {1, 3}, {"........", "........", "........", "..xxxxx."}}, // leftwards, without x = 1
        {{2, 0}, {2, 3}, {"..x.....", "..x.....", "..x.....", "........"}},
        {{0, 0}, {4, 4}, {"x.......", ".x......", "..x.....", "...x...."}},
        {{0, 0}, {6, 2}, {"xx......", "..xxx...", ".....x..", "........"}}, // halves round up
        {{3, 1}, {3, 1}, {"........", "........", "........", "........"}}, // no pixel at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
        Canvas canvas(8, 4);
        Selected pen(canvas.dc(), CreatePen(PS_SOLID, 0, kInk));
        POINT previous{-1, -1};
        ASSERT_TRUE(MoveToEx(canvas.dc(), c.from.x, c.from.y, &previous));
        EXPECT_EQ(previous.x, 0);
        ASSERT_TRUE(LineTo(canvas.dc(), c.to.x, c.to.y));
        EXPECT_EQ(canvas.Picture(), c.picture);
        if (c.from.x != c.to.x || c.from.y != c.to.y) {
            EXPECT_EQ(canvas.At(c.from.x, c.from.y), kInk);
        }
        // LineTo moved the position to its end: the next line starts there.
        MoveToEx(canvas.dc(), 0, 0, &previous);
        EXPECT_EQ(previous.x, c.to.x);
        EXPECT_EQ(previous.y, c.to.y);
    }
}

TEST(GdiPixelRules, LinesFarOutsideAreClippedWithoutWalkingThem) {
    Canvas canvas(40, 20);
    Selected pen(canvas.dc(), CreatePen(PS_SOLID, 1, kInk));
    // Two billion pixels long; only the forty in the image are set, on row 10.
    MoveToEx(canvas.dc(), -2000000000, 10, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc(), 2000000000, 10));
    EXPECT_EQ(canvas.InkBox(), (RECT{0, 10, 40, 11}));
    // A steep one crosses at its own slope.
    const POINT steep[2] = {{-1000000, -2000000000}, {1000000, 2000000000}};
    ASSERT_TRUE(Polyline(canvas.dc(), steep, 2));
    EXPECT_EQ(canvas.At(0, 0), kInk);
    EXPECT_EQ(canvas.At(0, 19), kInk);
    EXPECT_EQ(canvas.At(1, 5), kWhite);
}

TEST(GdiPixelRules, LargeImagesDrawAndReadBackAsSmallOnesDo) {
    // 9 MB of rows and 12 MB of drawing surface: both mapped from the system, not the heap.
    Canvas canvas(2000, 1500);
    Selected pen(canvas.dc(), CreatePen(PS_SOLID, 0, kInk));
    MoveToEx(canvas.dc(), 0, 1499, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc(), 2000, 1499)); // the bottom row
    EXPECT_EQ(canvas.At(0, 1499), kInk);
    EXPECT_EQ(canvas.At(1999, 1499), kInk);
    // Drawn on again after the rows were read: the surface takes them in first.
    MoveToEx(canvas.dc(), 1999, 0, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc(), 1999, 1500)); // the right column
    EXPECT_EQ(canvas.At(1999, 0), kInk);
    EXPECT_EQ(canvas.At(0, 1499), kInk);
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    EXPECT_EQ(canvas.At(1998, 1498), kWhite);
}

TEST(GdiPixelRules, RectangleLeavesOutItsRightAndBottomEdges) {
    Canvas canvas(8, 6);
    HDC dc = canvas.dc();
    Selected pen(dc, CreatePen(PS_SOLID, 0, kInk));
    Selected brush(dc, CreateSolidBrush(RGB(0, 0, 255)));
    ASSERT_TRUE(Rectangle(dc, 1, 1, 6, 5));
    // The outline on x 1 to 5 and y 1 to 4, the brush inside.
    EXPECT_EQ(canvas.Picture(),
              (Rows{"........", ".xxxxx..", ".xxxxx..", ".xxxxx..", ".xxxxx..", "........"}));
    EXPECT_EQ(canvas.Picture(RGB(0, 0, 255)),
              (Rows{"xxxxxxxx", "xxxxxxxx", "xx...xxx", "xx...xxx", "xxxxxxxx", "xxxxxxxx"}));
    EXPECT_EQ(canvas.At(1, 1), kInk);
    EXPECT_EQ(canvas.At(5, 4), kInk);

    // Without a pen the brush covers the whole rectangle, still without its right and bottom edges.
    SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(PatBlt(dc, 0, 0, 8, 6, WHITENESS));
    ASSERT_TRUE(Rectangle(dc, 6, 5, 1, 1)); // corners in any order
    EXPECT_EQ(canvas.InkBox(), (RECT{1, 1, 6, 5}));
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 0, 255));
}

TEST(GdiPixelRules, GeometricPensCentreOnTheLineWithTheirCaps) {
    struct Case {
        DWORD cap;
        bool reachesPast; // the cap covers the pixel before the start and after the end
    };
    for (Case c : {Case{PS_ENDCAP_FLAT, false}, Case{PS_ENDCAP_SQUARE, true}, Case{PS_ENDCAP_ROUND, true}}) {
        SCOPED_TRACE(c.cap);
        Canvas canvas(40, 20);
        LOGBRUSH lb{BS_SOLID, kInk, 0};
        Selected pen(canvas.dc(), ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.cap, 3, &lb, 0, nullptr));
        MoveToEx(canvas.dc(), 10, 10, nullptr);
        ASSERT_TRUE(LineTo(canvas.dc(), 30, 10));
        for (int x = 11; x < 30; ++x) {
            EXPECT_EQ(canvas.At(x, 8), kWhite);
            EXPECT_EQ(canvas.At(x, 9), kInk);
            EXPECT_EQ(canvas.At(x, 10), kInk);
            EXPECT_EQ(canvas.At(x, 11), kInk);
            EXPECT_EQ(canvas.At(x, 12), kWhite);
        }
        EXPECT_EQ(canvas.At(9, 10) == kInk, c.reachesPast);
        EXPECT_EQ(canvas.At(31, 10) == kInk, c.reachesPast);
        EXPECT_EQ(canvas.At(8, 10), kWhite);
        EXPECT_EQ(canvas.At(32, 10), kWhite);
    }
    // A wide CreatePen draws a solid geometric line even for a dash style.
    Canvas canvas(40, 20);
    Selected pen(canvas.dc(), CreatePen(PS_DASH, 5, kInk));
    MoveToEx(canvas.dc(), 5, 10, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc(), 35, 10));
    for (int x = 5; x <= 35; ++x)
        EXPECT_EQ(canvas.At(x, 10), kInk) << x;
    EXPECT_EQ(canvas.At(20, 8), kInk);
    EXPECT_EQ(canvas.At(20, 12), kInk);
    EXPECT_EQ(canvas.At(20, 13), kWhite);
}

TEST(GdiPixelRules, OutlinesReachingFarOutKeepTheirCornersInside) {
    // A triangle with a corner two billion pixels out: its corner at (10, 10) keeps its round join,
    // which reaches the pixel diagonally outside it; flat ends alone would leave that pixel out.
    Canvas canvas(40, 40);
    LOGBRUSH lb{BS_SOLID, kInk, 0};
    Selected pen(canvas.dc(), ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 3, &lb, 0, nullptr));
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    const POINT triangle[3] = {{10, 10}, {2000000000, 10}, {10, 30}};
    ASSERT_TRUE(Polygon(canvas.dc(), triangle, 3));
    EXPECT_EQ(canvas.At(9, 9), kInk);   // the join
    EXPECT_EQ(canvas.At(35, 10), kInk); // the edge out to the far corner
    EXPECT_EQ(canvas.At(10, 20), kInk); // the edge down
    EXPECT_EQ(canvas.At(15, 15), kWhite);
    EXPECT_EQ(canvas.At(8, 8), kWhite);
}

TEST(GdiPatBlt, FillsTheSpanWithTheBrushOrAConstant) {
    Canvas canvas(8, 4);
    HDC dc = canvas.dc();
    Selected brush(dc, CreateSolidBrush(kInk));
    ASSERT_TRUE(PatBlt(dc, 1, 1, 3, 2, PATCOPY));
    EXPECT_EQ(canvas.InkBox(), (RECT{1, 1, 4, 3}));
    ASSERT_TRUE(PatBlt(dc, 7, 4, -2, -1, BLACKNESS)); // sizes counting back
    EXPECT_EQ(canvas.At(5, 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(6, 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(7, 3), kWhite);
    ASSERT_TRUE(PatBlt(dc, -100, -100, 1000, 1000, WHITENESS)); // beyond the image
    EXPECT_EQ(canvas.InkBox(), (RECT{8, 4, 0, 0}));
    EXPECT_FALSE(PatBlt(dc, 0, 0, 8, 4, SRCCOPY)); // needs a source
    EXPECT_FALSE(PatBlt(nullptr, 0, 0, 8, 4, PATCOPY));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(PatBlt(dc, 0, 0, 8, 4, PATCOPY));
    EXPECT_EQ(canvas.InkBox(), (RECT{8, 4, 0, 0}));
}

TEST(GdiPatBlt, HatchesRepeatFromTheOriginOverTheBackground) {
    struct Case {
        int hatch;
        int mode;
        Rows picture; // '.' white, 'x' anything else
    };
    const Case cases[] = {
        {HS_CROSS, TRANSPARENT, {"xxxxxxxxxx", "x.......x.", "x.......x."}},
        {HS_HORIZONTAL, TRANSPARENT, {"xxxxxxxxxx", "..........", ".........."}},
        {HS_FDIAGONAL, TRANSPARENT, {"x.......x.", ".x.......x", "..x......."}},
        {HS_BDIAGONAL, OPAQUE, {"xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx"}}, // the ground too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hatch);
        Canvas canvas(10, 3);
        HDC dc = canvas.dc();
        Selected brush(dc, CreateHatchBrush(c.hatch, kInk));
        SetBkMode(dc, c.mode);
        SetBkColor(dc, RGB(0, 255, 0));
        ASSERT_TRUE(PatBlt(dc, 0, 0, 10, 3, PATCOPY));
        EXPECT_EQ(canvas.Picture(), c.picture);
        if (c.mode == OPAQUE) {
            EXPECT_EQ(canvas.At(7, 0), kInk);
            EXPECT_EQ(canvas.At(0, 0), RGB(0, 255, 0));
        }
    }
    EXPECT_EQ(CreateHatchBrush(6, kInk), nullptr);
}

TEST(GdiFill, BothFillModesOnSelfOverlappingShapes) {
    // A five-pointed star drawn in one stroke crosses itself: its centre has winding number 2.
    const POINT star[5] = {{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}};
    // Two squares one inside the other, the inner one wound the same way or the other way.
    const POINT same[8] = {{2, 2}, {38, 2}, {38, 38}, {2, 38}, {12, 12}, {28, 12}, {28, 28}, {12, 28}};
    const POINT opposite[8] = {{2, 2}, {38, 2}, {38, 38}, {2, 38}, {12, 12}, {12, 28}, {28, 28}, {28, 12}};
    const INT squareSizes[2] = {4, 4};
    struct Case {
        const char* name;
        const POINT* points;
        const INT* sizes;
        int rings;
        int mode;
        bool centreFilled;
    };
    const INT starSize[1] = {5};
    const Case cases[] = {
        {"star", star, starSize, 1, ALTERNATE, false},
        {"star", star, starSize, 1, WINDING, true},
        {"same", same, squareSizes, 2, ALTERNATE, false},
        {"same", same, squareSizes, 2, WINDING, true},
        {"opposite", opposite, squareSizes, 2, ALTERNATE, false},
        {"opposite", opposite, squareSizes, 2, WINDING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mode " << c.mode);
        Canvas canvas(40, 40);
        HDC dc = canvas.dc();
        Selected brush(dc, CreateSolidBrush(kInk));
        SelectObject(dc, GetStockObject(NULL_PEN));
        EXPECT_EQ(SetPolyFillMode(dc, c.mode), ALTERNATE);
        if (c.rings == 1)
            ASSERT_TRUE(Polygon(dc, c.points, c.sizes[0]));
        else
            ASSERT_TRUE(PolyPolygon(dc, c.points, c.sizes, c.rings));
        EXPECT_EQ(canvas.At(20, 21) == kInk, c.centreFilled);
        const POINT filled = c.rings == 2 ? POINT{5, 5} : POINT{20, 8}; // between the squares, the star's top
        EXPECT_EQ(canvas.At(filled.x, filled.y), kInk);
        EXPECT_EQ(canvas.At(0, 0), kWhite);
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
}

TEST(GdiFill, PolygonsAreFilledInsideTheirOutline) {
    Canvas canvas(8, 6);
    HDC dc = canvas.dc();
    Selected pen(dc, CreatePen(PS_SOLID, 0, kInk));
    Selected brush(dc, CreateSolidBrush(RGB(0, 0, 255)));
    const POINT square[4] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    ASSERT_TRUE(Polygon(dc, square, 4));
    // The outline is closed and includes every vertex; the fill lies within.
    EXPECT_EQ(canvas.Picture(),
              (Rows{"........", ".xxxxx..", ".xxxxx..", ".xxxxx..", ".xxxxx..", "........"}));
    EXPECT_EQ(canvas.Picture(RGB(0, 0, 255)),
              (Rows{"xxxxxxxx", "xxxxxxxx", "xx...xxx", "xx...xxx", "xxxxxxxx", "xxxxxxxx"}));
    EXPECT_EQ(canvas.At(5, 4), kInk);

    EXPECT_FALSE(Polygon(dc, square, 1));
    EXPECT_FALSE(Polyline(dc, square, 1));
    EXPECT_FALSE(Polygon(dc, nullptr, 4));
    const INT bad[2] = {4, 1};
    EXPECT_FALSE(PolyPolygon(dc, square, bad, 2));
    // A polygon reaching two billion pixels out is filled where it crosses the image.
    SelectObject(dc, GetStockObject(NULL_PEN));
    const POINT huge[3] = {{-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
    ASSERT_TRUE(Polygon(dc, huge, 3));
    EXPECT_EQ(canvas.At(0, 3), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(7, 0), kWhite);
}

TEST(GdiDashes, GapsFollowThePatternFromLineToLine) {
    struct Case {
        const char* name;
        HPEN (*make)();
        int mode;
        std::string row; // pixels 0 to 59 of the line's row: 'x' ink, 'o' background colour, '.' untouched
    };
    const std::string dash18 = std::string(18, 'x') + std::string(6, '.');
    const std::string dashOpaque = std::string(18, 'x') + std::string(6, 'o');
    const Case cases[] = {
        {"dash", [] { return CreatePen(PS_DASH, 0, kInk); }, TRANSPARENT,
         (dash18 + dash18 + dash18).substr(0, 60)},
        {"dash opaque", [] { return CreatePen(PS_DASH, 1, kInk); }, OPAQUE,
         (dashOpaque + dashOpaque + dashOpaque).substr(0, 60)},
        {"dot", [] { return CreatePen(PS_DOT, 0, kInk); }, TRANSPARENT,
         std::string("xxx...xxx...xxx...xxx...xxx...xxx...xxx...xxx...xxx...xxx...")},
        {"dash dot", [] { return CreatePen(PS_DASHDOT, 0, kInk); }, TRANSPARENT,
         std::string("xxxxxxxxx......xxx......xxxxxxxxx......xxx......xxxxxxxxx...")},
        {"user",
         [] {
             LOGBRUSH lb{BS_SOLID, kInk, 0};
             const DWORD style[3] = {2, 1, 4}; // an odd count runs twice, on and off swapping
             return ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 3, style);
         },
         TRANSPARENT, std::string("xx.xxxx..x....xx.xxxx..x....xx.xxxx..x....xx.xxxx..x....xx.x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(60, 3);
        HDC dc = canvas.dc();
        Selected pen(dc, c.make());
        SetBkMode(dc, c.mode);
        SetBkColor(dc, RGB(0, 255, 0));
        // Three lines in one polyline: the pattern runs on across the corners.
        const POINT points[4] = {{0, 1}, {7, 1}, {31, 1}, {60, 1}};
        ASSERT_TRUE(Polyline(dc, points, 4));
        std::string row;
        for (int x = 0; x < 60; ++x) {
            const COLORREF p = canvas.At(x, 1);
            row += p == kInk ? 'x' : p == RGB(0, 255, 0) ? 'o' : '.';
        }
        EXPECT_EQ(row, c.row);
        const RECT ink = canvas.InkBox(RGB(255, 255, 255));
        EXPECT_EQ(ink.top, 1); // nothing off the line's row
        EXPECT_EQ(ink.bottom, 2);
    }
}

TEST(GdiDashes, GeometricDashesScaleWithTheWidth) {
    Canvas canvas(60, 10);
    LOGBRUSH lb{BS_SOLID, kInk, 0};
    // Dashes of 3 widths (9 pixels) and gaps of one (3): on over [0, 9), off over [9, 12) ...
    Selected pen(canvas.dc(), ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 3, &lb, 0, nullptr));
    MoveToEx(canvas.dc(), 5, 5, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc(), 55, 5));
    for (int along : {1, 4, 7, 13, 16, 19, 25, 31, 37, 43}) // well inside dashes
        EXPECT_EQ(canvas.At(5 + along, 5), kInk) << along;
    for (int along : {10, 22, 34, 46}) // inside gaps
        EXPECT_EQ(canvas.At(5 + along, 5), kWhite) << along;
    EXPECT_EQ(canvas.At(5 + 4, 4), kInk);
    EXPECT_EQ(canvas.At(5 + 4, 3), kWhite);

    // A line from 200 million pixels out keeps its pattern where it crosses the image: pixel x lies
    // x + 200000003 along it, 11 more than a whole number of periods.
    Canvas far(60, 10);
    {
        Selected farPen(far.dc(), ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 3, &lb, 0, nullptr));
        MoveToEx(far.dc(), -200000003, 5, nullptr);
        ASSERT_TRUE(LineTo(far.dc(), 200000000, 5));
    }
    for (int x = 0; x < 60; ++x) {
        const int phase = (x + 11) % 12;
        if (phase == 0 || phase == 9) continue; // on a dash's end
        EXPECT_EQ(far.At(x, 5) == kInk, phase < 9) << x;
    }

    // A style array needs a count and entries that are not all 0.
    const DWORD zero[2] = {0, 0};
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &lb, 2, zero), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &lb, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr); // cosmetic is 1 wide
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreatePen(9, 1, kInk), nullptr);
    EXPECT_EQ(CreatePen(PS_SOLID, -1, kInk), nullptr);
    HPEN ext = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, 4, &lb, 0, nullptr);
    EXPECT_EQ(GetObjectType(ext), static_cast<DWORD>(OBJ_EXTPEN));
    EXPECT_TRUE(DeleteObject(ext));
}

TEST(GdiClip, DrawingStaysInsideTheClipRectangle) {
    Canvas canvas(20, 10);
    HDC dc = canvas.dc();
    Selected pen(dc, CreatePen(PS_SOLID, 0, kInk));
    Selected brush(dc, CreateSolidBrush(kInk));
    ASSERT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(IntersectClipRect(dc, 15, 8, 5, 2), SIMPLEREGION);  // corners in any order
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 12, 10), SIMPLEREGION); // intersected: [5, 12) x [2, 8)
    MoveToEx(dc, 0, 5, nullptr);
    ASSERT_TRUE(LineTo(dc, 20, 5));
    const POINT tri[3] = {{0, 0}, {20, 0}, {0, 10}};
    ASSERT_TRUE(Polygon(dc, tri, 3));
    ASSERT_TRUE(Rectangle(dc, 0, 0, 20, 10));
    EXPECT_EQ(canvas.InkBox(), (RECT{5, 2, 12, 8}));
    ASSERT_TRUE(RestoreDC(dc, 1));
    ASSERT_TRUE(PatBlt(dc, 0, 0, 1, 1, PATCOPY));
    EXPECT_EQ(canvas.At(0, 0), kInk);
}

TEST(GdiBlit, BitBltCopiesPixelsWithinBothImages) {
    Canvas from(6, 4), to(8, 6);
    HDC src = from.dc(), dst = to.dc();
    {
        Selected brush(src, CreateSolidBrush(kInk));
        ASSERT_TRUE(PatBlt(src, 0, 0, 2, 2, PATCOPY));
        ASSERT_TRUE(PatBlt(src, 5, 3, 1, 1, BLACKNESS));
    }
    // The source rectangle reaches past the source image: only what lies in it is copied.
    ASSERT_TRUE(BitBlt(dst, 2, 1, 10, 10, src, 0, 0, SRCCOPY));
    EXPECT_EQ(to.At(2, 1), kInk);
    EXPECT_EQ(to.At(3, 2), kInk);
    EXPECT_EQ(to.At(4, 1), kWhite);
    EXPECT_EQ(to.At(7, 4), RGB(0, 0, 0));
    EXPECT_EQ(to.InkBox(), (RECT{2, 1, 8, 5})) << "black at (7, 4), red at the top left";

    // Within one image, overlapping: a copy one row down and one column right.
    ASSERT_TRUE(BitBlt(src, 1, 1, 5, 3, src, 0, 0, SRCCOPY));
    EXPECT_EQ(from.At(1, 1), kInk);
    EXPECT_EQ(from.At(2, 2), kInk);
    EXPECT_EQ(from.At(0, 1), kInk);
    EXPECT_EQ(from.At(3, 3), kWhite);
    EXPECT_EQ(from.At(5, 3), kWhite); // the black pixel was overwritten by (4, 2)

    HDC screen = GetDC(nullptr);
    EXPECT_FALSE(BitBlt(dst, 0, 0, 2, 2, screen, 0, 0, SRCCOPY)); // no pixels to copy
    EXPECT_TRUE(BitBlt(dst, 0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
    ReleaseDC(nullptr, screen);
}

TEST(GdiBlit, StretchDIBitsScalesMirrorsAndReadsEveryLayout) {
    // A 2 x 2 image: top row red, green; bottom row blue, white.
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    struct Layout {
        const char* name;
        WORD bits;
        bool topDown;
        std::vector<BYTE> rows;
    };
    const Layout layouts[] = {
        {"24 bottom-up", 24, false, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}},
        {"24 top-down", 24, true, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}},
        {"32 bottom-up", 32, false, {255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}},
        {"8 bottom-up", 8, false, {2, 3, 0, 0, 0, 1, 0, 0}},
        {"4 bottom-up", 4, false, {0x23, 0, 0, 0, 0x01, 0, 0, 0}},
        {"1 top-down", 1, true, {0x40, 0, 0, 0, 0x80, 0, 0, 0}}, // a two-colour table: red and green ...
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 4 * sizeof(RGBQUAD), 0);
        auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = 2;
        bmi->bmiHeader.biHeight = layout.topDown ? -2 : 2;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = layout.bits;
        bmi->bmiHeader.biClrUsed = layout.bits <= 8 ? 4 : 0;
        const RGBQUAD table[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
        std::memcpy(bmi->bmiColors, table, sizeof table);
        Canvas canvas(6, 6, RGB(9, 9, 9));
        ASSERT_EQ(StretchDIBits(canvas.dc(), 1, 1, 4, 4, 0, 0, 2, 2, layout.rows.data(), bmi, DIB_RGB_COLORS,
                                SRCCOPY),
                  2);
        EXPECT_EQ(canvas.At(1, 1), red);
        EXPECT_EQ(canvas.At(2, 2), red);
        EXPECT_EQ(canvas.At(3, 1), green);
        EXPECT_EQ(canvas.At(4, 2), green);
        if (layout.bits != 1) {
            EXPECT_EQ(canvas.At(1, 3), blue);
            EXPECT_EQ(canvas.At(4, 4), RGB(255, 255, 255));
        } else {
            EXPECT_EQ(canvas.At(1, 3), green); // bit 1
            EXPECT_EQ(canvas.At(4, 4), red);
        }
        EXPECT_EQ(canvas.At(0, 0), RGB(9, 9, 9));
        EXPECT_EQ(canvas.At(5, 5), RGB(9, 9, 9));
    }
    // A mirrored destination, and a source rectangle counted from a bottom-up DIB's bottom row.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER), 0);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    bmi->bmiHeader =
        BITMAPINFOHEADER{static_cast<DWORD>(sizeof(BITMAPINFOHEADER)), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const BYTE rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    Canvas canvas(4, 2, RGB(9, 9, 9));
    ASSERT_EQ(StretchDIBits(canvas.dc(), 3, 0, -2, 1, 0, 1, 2, 1, rows, bmi, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(canvas.At(1, 0), green); // the top row (ySrc 1 from the bottom), right to left
    EXPECT_EQ(canvas.At(2, 0), red);
    EXPECT_EQ(canvas.At(3, 0), RGB(9, 9, 9));
    EXPECT_EQ(canvas.At(1, 1), RGB(9, 9, 9));
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 2, 2, 0, 0, 2, 2, rows, bmi, DIB_PAL_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 2, 2, 0, 0, 2, 2, nullptr, bmi, DIB_RGB_COLORS, SRCCOPY), 0);
}

// A 2 x 2 source (top row red, green; bottom row blue, white) scaled, mirrored by either side's sign,
// clipped by the source image, and copied within one image.
TEST(GdiBlit, StretchBltScalesAndMirrorsAContextsPixels) {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    const COLORREF ground = RGB(9, 9, 9);
    Canvas from(2, 2);
    const COLORREF cells[2][2] = {{red, green}, {blue, white}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            Selected brush(from.dc(), CreateSolidBrush(cells[y][x]));
            ASSERT_TRUE(PatBlt(from.dc(), x, y, 1, 1, PATCOPY));
        }
    const struct {
        const char* name;
        int xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc;
        COLORREF topLeft, topRight, bottomLeft, bottomRight; // the 4 x 4 destination's quarters
    } cases[] = {
        {"scaled", 0, 0, 4, 4, 0, 0, 2, 2, red, green, blue, white},
        {"source height negative", 0, 0, 4, 4, 0, 2, 2, -2, blue, white, red, green},
        {"destination width negative", 4, 0, -4, 4, 0, 0, 2, 2, green, red, white, blue},
        {"both mirrored", 4, 4, -4, -4, 2, 2, -2, -2, red, green, blue, white},
        {"past the source", 0, 0, 4, 4, 1, 1, 2, 2, white, ground, ground, ground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas to(4, 4, ground);
        ASSERT_TRUE(StretchBlt(to.dc(), c.xDest, c.yDest, c.wDest, c.hDest, from.dc(), c.xSrc, c.ySrc, c.wSrc, c.hSrc,
                               SRCCOPY));
        EXPECT_EQ(to.At(0, 0), c.topLeft);
        EXPECT_EQ(to.At(3, 0), c.topRight);
        EXPECT_EQ(to.At(1, 3), c.bottomLeft);
        EXPECT_EQ(to.At(3, 3), c.bottomRight);
    }
    // Within one image: the source is read before it is overwritten.
    Canvas strip(4, 1, ground);
    {
        Selected brush(strip.dc(), CreateSolidBrush(red));
        ASSERT_TRUE(PatBlt(strip.dc(), 0, 0, 1, 1, PATCOPY));
    }
    {
        Selected brush(strip.dc(), CreateSolidBrush(green));
        ASSERT_TRUE(PatBlt(strip.dc(), 1, 0, 1, 1, PATCOPY));
    }
    ASSERT_TRUE(StretchBlt(strip.dc(), 0, 0, 4, 1, strip.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(strip.At(1, 0), red);
    EXPECT_EQ(strip.At(2, 0), green);
    Canvas to(2, 2);
    HDC screen = GetDC(nullptr);
    EXPECT_FALSE(StretchBlt(to.dc(), 0, 0, 2, 2, screen, 0, 0, 1, 1, SRCCOPY)); // no pixels to copy
    ReleaseDC(nullptr, screen);
    EXPECT_FALSE(StretchBlt(to.dc(), 0, 0, 2, 2, from.dc(), 0, 0, 1, 1, 0x00EE0086)); // another raster operation
}

} // namespace gdidraw_test
