// The font model and text: extents from the advance tables, and ink that stays inside them, at the
// model's advances or a spacing array's, turned by the escapement.
#include "gdicanvas.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace gditext_test {

using gditest::Canvas;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 160);

HFONT MakeFont(LONG height, const char* face = "", LONG escapement = 0, BYTE quality = DEFAULT_QUALITY) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfQuality = quality;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// Every pixel of the box (right and bottom exclusive) that is not `ground`.
bool InkOutside(Canvas& canvas, const RECT& box) {
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.At(x, y) != kWhite &&
                (x < box.left || x >= box.right || y < box.top || y >= box.bottom))
                return true;
    return false;
}

TEST(GdiText, ExtentsComeFromTheModelsAdvances) {
    struct Case {
        LONG height;
        const char* face;
        const char* text;
        SIZE extent;
    };
    const Case cases[] = {
        {0, "", "Hello", {40, 19}},            // the default em of 16 pixels; advances rounded one by one
        {-24, "Sans", "Hi", {25, 28}},         // an em of 24 pixels, its cell rounded up
        {-24, "SANS", "Hi", {25, 28}},         // face names compare without case
        {-24, "No Such Face", "Hi", {25, 28}}, // the default face for a name the model does not know
        {30, "", "W", {25, 30}},               // a cell of 30 pixels
        {-24, "", "", {0, 28}},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " '" << c.face << "' " << c.text);
        HFONT font = MakeFont(c.height, c.face);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{-1, -1};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, c.text, static_cast<int>(std::strlen(c.text)), &size));
        EXPECT_EQ(size.cx, c.extent.cx);
        EXPECT_EQ(size.cy, c.extent.cy);
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(font));
    }
    SIZE size;
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, nullptr, 1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "a", 1, &size));
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    DeleteDC(dc);
}

TEST(GdiText, InkStaysInsideTheExtent) {
    for (BYTE quality : {BYTE{DEFAULT_QUALITY}, BYTE{NONANTIALIASED_QUALITY}}) {
        SCOPED_TRACE(int{quality});
        Canvas canvas(180, 50);
        HDC dc = canvas.dc();
        HFONT font = MakeFont(-24, "", 0, quality);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kText);
        const char* text = "Hello World";
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, text, 11, &size));
        ASSERT_TRUE(ExtTextOutA(dc, 10, 12, 0, nullptr, text, 11, nullptr));
        const RECT box{10, 12, 10 + size.cx, 12 + size.cy};
        EXPECT_FALSE(InkOutside(canvas, box));
        const RECT ink = canvas.InkBox();
        EXPECT_GT(ink.right - ink.left, size.cx * 9 / 10); // the text fills its width
        EXPECT_GT(ink.bottom - ink.top, size.cy / 2);
        // Stems carry the text colour itself; without antialiasing every ink pixel does.
        int exact = 0, other = 0;
        for (int y = ink.top; y < ink.bottom; ++y)
            for (int x = ink.left; x < ink.right; ++x) {
                const COLORREF p = canvas.At(x, y);
                if (p == kText)
                    ++exact;
                else if (p != kWhite)
                    ++other;
            }
        EXPECT_GT(exact, 100);
        if (quality == NONANTIALIASED_QUALITY) {
            EXPECT_EQ(other, 0);
        }
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(font));
    }
}

TEST(GdiText, AnOpaqueBackgroundFillsTheCellsBox) {
    Canvas canvas(80, 40);
    HDC dc = canvas.dc();
    HFONT font = MakeFont(-20);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkColor(dc, RGB(255, 255, 0));
    SetTextColor(dc, kText);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hex", 3, &size));
    ASSERT_TRUE(ExtTextOutA(dc, 5, 6, 0, nullptr, "Hex", 3, nullptr)); // OPAQUE is the default mode
    EXPECT_EQ(canvas.InkBox(), (RECT{5, 6, 5 + size.cx, 6 + size.cy}));
    EXPECT_EQ(canvas.At(5, 6), RGB(255, 255, 0));
    EXPECT_EQ(canvas.At(4 + size.cx, 5 + size.cy), RGB(255, 255, 0));

    // ETO_OPAQUE fills the rectangle, ETO_CLIPPED keeps the text inside it.
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 80, 40, WHITENESS));
    const RECT clip{0, 0, 12, 40};
    ASSERT_TRUE(ExtTextOutA(dc, 5, 6, ETO_OPAQUE | ETO_CLIPPED, &clip, "Hex", 3, nullptr));
    EXPECT_EQ(canvas.InkBox(), clip);
    EXPECT_EQ(canvas.At(0, 39), RGB(255, 255, 0));
    EXPECT_EQ(canvas.At(11, 0), RGB(255, 255, 0));
    int text = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 12; ++x)
            text += canvas.At(x, y) == kText;
    EXPECT_GT(text, 10);
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0x10000, nullptr, "a", 1, nullptr)); // an option it does not know
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, nullptr, 1, nullptr));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
}

TEST(GdiText, ASpacingArrayPlacesEachCharacter) {
    Canvas canvas(120, 30);
    HDC dc = canvas.dc();
    HFONT font = MakeFont(-20);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SIZE one{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "I", 1, &one));
    const INT dx[3] = {40, 30, 99};
    ASSERT_TRUE(ExtTextOutA(dc, 4, 2, 0, nullptr, "III", 3, dx));
    // Each I inside its own cell: [4, 4 + w), [44, 44 + w), [74, 74 + w).
    for (int x = 0; x < 120; ++x) {
        bool inked = false;
        for (int y = 0; y < 30; ++y)
            inked = inked || canvas.At(x, y) != kWhite;
        const bool inCell =
            (x >= 4 && x < 4 + one.cx) || (x >= 44 && x < 44 + one.cx) || (x >= 74 && x < 74 + one.cx);
        if (!inCell) {
            EXPECT_FALSE(inked) << x;
        }
    }
    for (int cell : {4, 44, 74}) {
        bool inked = false;
        for (int x = cell; x < cell + one.cx; ++x)
            for (int y = 0; y < 30; ++y)
                inked = inked || canvas.At(x, y) != kWhite;
        EXPECT_TRUE(inked) << cell;
    }
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
}

TEST(GdiText, TheEscapementTurnsTheTextAboutItsOrigin) {
    // Turned a quarter counter-clockwise, the text runs upwards from (20, 150), its cells to the right.
    Canvas canvas(60, 170);
    HDC dc = canvas.dc();
    HFONT font = MakeFont(-24, "", 900);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hello", 5, &size)); // the extent is not turned
    EXPECT_GT(size.cx, size.cy);
    ASSERT_TRUE(ExtTextOutA(dc, 20, 150, 0, nullptr, "Hello", 5, nullptr));
    const RECT box{20, 150 - size.cx, 20 + size.cy, 150};
    EXPECT_FALSE(InkOutside(canvas, box));
    const RECT ink = canvas.InkBox();
    EXPECT_GT(ink.bottom - ink.top, size.cx * 9 / 10);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
}

// How much a pixel of black text on white is covered, 0 to 255.
int Coverage(COLORREF c) {
    return 255 - std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
}

// The columns where a glyph leaves ink covering more than a quarter of a pixel.
constexpr int kInked = 64;

TEST(GdiText, DialogTextGlyphsKeepToTheirCells) {
    // Dialog texts, and runs of the letters whose glyphs are widest for their cells.
    const char* const texts[] = {
        "Position tolerance", "mmmm", "rwrw", "Wrapped text: Typewriter", "Kerning, kTkTk & 'quotes'",
        "The quick brown fox jumps over the lazy dog", "ANSWER 1/2 = 0.5 (50%)", "j\\y/f_g{q}|",
        "Caf\xE9 \xC6\xD8 \xA9\xAE\x85",
    };
    // The dialogs' 8 points, the property panes' 12-pixel em and the cell grid's 16-pixel cell.
    const LONG heights[] = {-11, -12, 16};
    const int rows = static_cast<int>(std::size(texts) * std::size(heights));
    Canvas picture(360, 20 * rows + 4);
    HDC dc = picture.dc();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    int row = 0;
    for (LONG height : heights) {
        HFONT font = MakeFont(height, "MS Sans Serif");
        HGDIOBJ old = SelectObject(dc, font);
        for (const char* t : texts) {
            const std::string text = t;
            const int n = static_cast<int>(text.size());
            SCOPED_TRACE(testing::Message() << height << " " << text);
            const int x0 = 4, y0 = 2 + 20 * row++;
            ASSERT_TRUE(ExtTextOutA(dc, x0, y0, 0, nullptr, text.c_str(), static_cast<UINT>(n), nullptr));
            // Each character's cell from the extents of the text before it.
            std::vector<int> cell(n + 1, x0);
            for (int i = 1; i <= n; ++i) {
                SIZE size{};
                ASSERT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), i, &size));
                cell[i] = x0 + size.cx;
            }
            // Each glyph alone, drawn where the text puts it: its inked columns stay in its own cell.
            int first = INT32_MAX, last = INT32_MIN;
            for (int i = 0; i < n; ++i) {
                Canvas alone(picture.width(), 20);
                HGDIOBJ was = SelectObject(alone.dc(), font);
                SetBkMode(alone.dc(), TRANSPARENT);
                SetTextColor(alone.dc(), RGB(0, 0, 0));
                ASSERT_TRUE(ExtTextOutA(alone.dc(), cell[i], 2, 0, nullptr, text.c_str() + i, 1, nullptr));
                SelectObject(alone.dc(), was);
                for (int x = 0; x < alone.width(); ++x) {
                    int coverage = 0;
                    for (int y = 0; y < alone.height(); ++y)
                        coverage = std::max(coverage, Coverage(alone.At(x, y)));
                    if (coverage < kInked) continue;
                    first = std::min(first, x);
                    last = std::max(last, x);
                    EXPECT_TRUE(x >= cell[i] && x < cell[i + 1])
                        << "'" << text[i] << "' (" << i << ") inks column " << x << " outside [" << cell[i] << ", "
                        << cell[i + 1] << ")";
                }
            }
            // The glyphs fill the text's extent: its side bearings are all that is left blank.
            const int extent = cell[n] - x0;
            ASSERT_LE(first, last);
            EXPECT_GE(last + 1 - first, extent - 2 - extent / 25) << "extent " << extent;
        }
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(font));
    }
    const std::filesystem::path out = std::filesystem::path(GXWIN_TEST_OUTPUT_DIR) / "platform";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(gx::SavePng(picture.bitmap(), (out / "dialog_text.png").string()));
}

TEST(GdiText, TheDialogFacesAverageLetterIsTheDialogBaseUnit) {
    // Dialogs are laid out in units of the dialog face's average letter width and its cell height.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont(-11, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, letters, 52, &size));
    EXPECT_EQ(MAKELONG((size.cx / 26 + 1) / 2, size.cy), GetDialogBaseUnits()) << size.cx << " x " << size.cy;
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
    DeleteDC(dc);
}

} // namespace gditext_test
