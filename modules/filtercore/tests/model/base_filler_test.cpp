// Putting a brush on a host graphic: finding or creating its brush style (hatch, bitmap in memory,
// bitmap file) and the brush values the graphic receives.
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "hostfixture.h"
#include "model/fillergr.h"

#include <hostapp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives each test a drawing with its brush style table and one plain graphic. The graphic is added
// to the model root, so it belongs to the drawing and the tests do not dispose it.
class FillerGrTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        InitLineTypeNames(drawing_); // the no-fill brush name
        brushes_ = DrawingGetTableEx(drawing_, DRAWING_TABLE_BRUSHSTYLES);
        ASSERT_NE(brushes_, nullptr);
        graphic_ = GraphicNewEx(drawing_, -1, GRAPHIC_KIND_PLAIN);
        ASSERT_TRUE(GraphicAdd(DrawingGetModelRoot(drawing_), graphic_));
    }

    // A 2 x 2 bitmap file of 24 bits per pixel.
    std::string WriteBitmapFile(const char* name) {
        const std::string path = (home_ / name).string();
        // The file is a 14-byte file header, a 40-byte info header and two rows of 8 bytes, 70 in
        // all. A row has 2 pixels of 3 bytes, 6 bytes, padded to a multiple of 4.
        std::vector<BYTE> file(14 + 40 + 2 * 8, 0);
        // The fields are copied bytewise because header offsets such as 2 and 10 are not aligned
        // for a DWORD. The machine's byte order must be little-endian, as the format asks.
        auto put32 = [&file](size_t at, DWORD v) { std::memcpy(&file[at], &v, 4); };
        auto put16 = [&file](size_t at, WORD v) { std::memcpy(&file[at], &v, 2); };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, static_cast<DWORD>(file.size()));
        // Pixel data starts right behind both headers, at 14 + 40 = 54; the loop below fills from
        // the same offset.
        put32(10, 54);
        put32(14, 40);
        put32(18, 2);
        put32(22, 2);
        put16(26, 1);
        put16(28, 24);
        put32(34, 16);
        for (size_t i = 54; i < file.size(); ++i)
            file[i] = static_cast<BYTE>(i);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return path;
    }

    TableStruct* brushes_ = nullptr;
    GraphicStruct* graphic_ = nullptr;
};

TEST_F(FillerGrTest, NoBrushTouchesNothing) {
    const LONG styles = TableCount(brushes_);
    // Style 1 and colour 77 are markers: if ApplyTo wrote anything to the graphic, one of them
    // would change.
    GraphicSetBrushStyle(graphic_, 1);
    GraphicSetBrushColor(graphic_, 77);
    ASSERT_STREQ(GetNoBrushName(), "No Fill");
    for (const char* name : {"", "No Fill"}) {
        CFillerGr brush(name, RGB(1, 2, 3));
        // The brush gets a hatch line on purpose: an empty or no-fill name decides alone, whatever
        // pattern the brush carries.
        brush.AddHatchPattern(CFillerGr::CHatchPattern(0, 0, 0, 0, 1));
        EXPECT_TRUE(brush.IsNoBrush());
        brush.ApplyTo(graphic_, drawing_);
        EXPECT_EQ(GraphicGetBrushStyle(graphic_), 1);
        EXPECT_EQ(GraphicGetBrushColor(graphic_), 77);
    }
    EXPECT_FALSE(CFillerGr("no fill").IsNoBrush()); // case matters
    EXPECT_EQ(TableCount(brushes_), styles);
}

TEST_F(FillerGrTest, AnExistingStyleIsAppliedWithTheBrushValues) {
    CFillerGr brush("Solid Fill", RGB(10, 20, 30), 0);
    brush.SetScale(1.0);
    brush.SetAngle(0.75);
    brush.SetBackgroundColor(RGB(5, 5, 5));
    const LONG styles = TableCount(brushes_);
    brush.ApplyTo(graphic_, drawing_);
    // The style is found by its name, so applying the brush must not add an entry to the table.
    EXPECT_EQ(TableCount(brushes_), styles);
    EXPECT_EQ(GraphicGetBrushStyle(graphic_), BrushStyleGetID(brushes_, "Solid Fill"));
    EXPECT_EQ(GraphicGetBrushColor(graphic_), RGB(10, 20, 30));
    EXPECT_EQ(GraphicGetBrushWinding(graphic_), 0);
    EXPECT_EQ(GraphicGetBrushScale(graphic_), 1.0);
    EXPECT_EQ(GraphicGetBrushAngle(graphic_), 0.75);
    EXPECT_EQ(GraphicGetBrushBackgroundColor(graphic_), RGB(5, 5, 5));

    // No background is passed on as -7.
    CFillerGr plain("Solid Fill");
    plain.ApplyTo(graphic_, drawing_);
    EXPECT_EQ(GraphicGetBrushBackgroundColor(graphic_), HOST_COLOR_NO_BACKGROUND);
    // The defaults are written too, so nothing of the previous brush stays on the graphic: the
    // colour RGB(10, 20, 30) gives way to the pen colour and the background RGB(5, 5, 5) to none.
    EXPECT_EQ(GraphicGetBrushColor(graphic_), HOST_COLOR_PEN);
}

TEST_F(FillerGrTest, AHatchIsCreatedWithItsLinesInOrder) {
    CFillerGr brush("Grid3");
    // The spacings 1, 2 and 3 identify the lines when the style is read back. Only the second line
    // has dashes, which separates the dash counts as well.
    CFillerGr::CHatchPattern first(0.0, 0.0, 0.0, 0.0, 1.0);
    CFillerGr::CHatchPattern second(0.5, 1.0, 2.0, 0.25, 2.0);
    second.AddDash(0.5);
    second.AddDash(-0.25);
    CFillerGr::CHatchPattern third(1.0, 3.0, 4.0, 0.0, 3.0);
    brush.AddHatchPattern(first);
    brush.AddHatchPattern(second);
    brush.AddHatchPattern(third);
    brush.ApplyTo(graphic_, drawing_);

    const LONG id = BrushStyleGetID(brushes_, "Grid3");
    ASSERT_NE(id, 0);
    EXPECT_EQ(GraphicGetBrushStyle(graphic_), id);
    EXPECT_EQ(BrushStyleGetFlags(brushes_, id) & 3, 3u);
    EXPECT_EQ(GraphicGetBrushScale(graphic_), 1.0); // a hatch keeps scale 1

    // Each line was put in front of the others, last line first: the style lists them in order.
    HostPosition pos = 0;
    // The three lists are filled in step, one element for each pattern line, so equal indexes
    // describe the same line.
    std::vector<double> spacings;
    std::vector<int> dashCounts;
    std::vector<double> firstDashes;
    for (BrushPatternStruct* p = BrushStyleGetFirstPattern(brushes_, id, &pos); p;
         p = BrushStyleGetNextPattern(brushes_, id, &pos)) {
        double angle = 0, ox = 0, oy = 0, shift = 0, spacing = 0;
        int count = 0;
        const double* dashes = nullptr;
        ASSERT_TRUE(BrushPatternGetData(p, &angle, &ox, &oy, &shift, &spacing, &count, &dashes));
        spacings.push_back(spacing);
        dashCounts.push_back(count);
        firstDashes.push_back(count > 0 ? dashes[0] : 0.0);
    }
    EXPECT_EQ(spacings, (std::vector<double>{1.0, 2.0, 3.0}));
    // A line without dashes goes as one dash of length 1.0.
    EXPECT_EQ(dashCounts, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(firstDashes, (std::vector<double>{1.0, 0.5, 1.0}));

    // A second brush of the same name finds the style and adds nothing.
    const LONG styles = TableCount(brushes_);
    brush.ApplyTo(graphic_, drawing_);
    EXPECT_EQ(TableCount(brushes_), styles);
}

// Both expected origins fit a move of half the spacing times cos(angle) in x and minus sin(angle)
// in y. Angle pi/4 with spacing 2 moves (10, 20) by +0.7071 and -0.7071; angle 0 with spacing 1
// moves (-1, 0) to (-0.5, 0).
TEST_F(FillerGrTest, AHatchLineIsPlacedHalfASpacingOffItsOrigin) {
    CFillerGr brush("Lines");
    const double quarter = 3.14159265358979323846 / 4;
    brush.AddHatchLine(quarter, 2.0, 10.0, 20.0);
    brush.AddHatchLine(0.0, 1.0, -1.0, 0.0);
    ASSERT_EQ(brush.GetHatchCount(), 2);
    const CFillerGr::CHatchPattern& line = brush.GetHatchPattern(0);
    EXPECT_EQ(line.GetAngle(), quarter);
    // The offset passes through trigonometric functions, so it is compared with a tolerance; at
    // angle 0 below, the result is exact.
    EXPECT_NEAR(line.GetOriginX(), 10.0 + std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(line.GetOriginY(), 20.0 - std::sqrt(0.5), 1e-12);
    EXPECT_EQ(line.GetShift(), 0.0);
    EXPECT_EQ(line.GetSpacing(), 2.0);
    EXPECT_TRUE(line.GetDashArray().IsEmpty());
    EXPECT_EQ(brush.GetHatchPattern(1).GetOriginX(), -0.5);
    EXPECT_EQ(brush.GetHatchPattern(1).GetOriginY(), 0.0);
    brush.ApplyTo(graphic_, drawing_);
    EXPECT_EQ(BrushStyleGetFlags(brushes_, BrushStyleGetID(brushes_, "Lines")) & 3, 3u);
}

TEST_F(FillerGrTest, MonochromeBitmapStyleNamesCarryTheBrushColour) {
    CFillerGr mono("Dots", RGB(255, 0, 16));
    // At 1 bit per pixel a row of 16 pixels takes two bytes, so these four bytes are the two rows.
    const BYTE bits[] = {0xAA, 0x55, 0x55, 0xAA};
    ASSERT_TRUE(mono.GetBitmap().CreateBitmap(16, 2, 1, 1, bits));
    mono.SetBackgroundColor(RGB(0, 0, 255));
    // The suffix is the colour as hex in the order red, green, blue: 255, 0, 16 gives ff0010. A
    // COLORREF keeps red in its low byte, so printing the raw value would give 1000ff instead.
    EXPECT_STREQ(mono.GetStyleName(), "Dots(ff0010)");
    mono.ApplyTo(graphic_, drawing_);
    const LONG id = BrushStyleGetID(brushes_, "Dots(ff0010)");
    ASSERT_NE(id, 0);
    // The colour is fixed in the style's palette, so the style exists only under the coloured
    // name. The plain name stays free for the 24-bit brush further down.
    EXPECT_EQ(BrushStyleGetID(brushes_, "Dots"), 0);
    EXPECT_EQ(GraphicGetBrushStyle(graphic_), id);
    EXPECT_EQ(GraphicGetBrushScale(graphic_), 0.0); // a bitmap at scale 1 is applied with 0

    // The style's bitmap is a packed DIB whose two palette entries are background, then brush colour.
    auto* data = static_cast<BrushStyleData*>(TableEntryGetData(brushes_, id));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->bitmap, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(data->bitmap);
    EXPECT_EQ(header->biWidth, 16);
    EXPECT_EQ(header->biBitCount, 1);
    // The two palette entries follow the header directly. Index 0 holds the background, RGB(0, 0,
    // 255), and index 1 the brush colour, RGB(255, 0, 16); RGBQUAD stores blue first, so the
    // members are checked by name.
    const auto* palette = reinterpret_cast<const RGBQUAD*>(header + 1);
    EXPECT_EQ(palette[0].rgbBlue, 255);
    EXPECT_EQ(palette[0].rgbRed, 0);
    EXPECT_EQ(palette[1].rgbRed, 255);
    EXPECT_EQ(palette[1].rgbBlue, 16);

    // The same monochrome brush again finds its style under the coloured name.
    const LONG styles = TableCount(brushes_);
    mono.ApplyTo(graphic_, drawing_);
    EXPECT_EQ(TableCount(brushes_), styles);

    CFillerGr colour("Dots", RGB(255, 0, 16));
    // With 24 bits per pixel the bitmap has colours of its own, so the style name gets no suffix.
    // The pixels are left unset because only the name, style and scale matter here.
    ASSERT_TRUE(colour.GetBitmap().CreateBitmap(2, 2, 1, 24, nullptr));
    colour.SetScale(2.0);
    EXPECT_STREQ(colour.GetStyleName(), "Dots");
    colour.ApplyTo(graphic_, drawing_);
    EXPECT_NE(BrushStyleGetID(brushes_, "Dots"), 0);
    EXPECT_EQ(GraphicGetBrushStyle(graphic_), BrushStyleGetID(brushes_, "Dots"));
    // A scale other than 1 reaches the graphic unchanged; only scale 1 is turned into 0 for a
    // bitmap.
    EXPECT_EQ(GraphicGetBrushScale(graphic_), 2.0);
}

TEST_F(FillerGrTest, BitmapFileBrushes) {
    const std::string path = WriteBitmapFile("tiles.bmp");
    CFillerGr tiles("Tiles", RGB(1, 2, 3));
    tiles.SetBitmapFileName(path.c_str());
    tiles.ApplyTo(graphic_, drawing_);
    const LONG id = BrushStyleGetID(brushes_, "Tiles");
    ASSERT_NE(id, 0);
    EXPECT_EQ(GraphicGetBrushStyle(graphic_), id);
    auto* data = static_cast<BrushStyleData*>(TableEntryGetData(brushes_, id));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->bitmap, nullptr);
    // The depth of 24 comes from the file's header, which shows that the style holds the loaded
    // bitmap itself and not just the file's name.
    EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(data->bitmap)->biBitCount, 24);

    // A missing or unreadable file leaves the graphic and the table as they are.
    const std::string junk = (home_ / "junk.bmp").string();
    std::ofstream(junk) << "not a bitmap";
    // One path does not exist and the other exists but holds plain text, so both the opening and
    // the decoding of the file are made to fail.
    for (const std::string& file : {(home_ / "missing.bmp").string(), junk}) {
        const LONG styles = TableCount(brushes_);
        CFillerGr missing("Missing");
        missing.SetBitmapFileName(file.c_str());
        missing.ApplyTo(graphic_, drawing_);
        // The graphic still has the Tiles style from the first half of the test, so a failed load
        // neither clears nor replaces a brush already set.
        EXPECT_EQ(GraphicGetBrushStyle(graphic_), id) << file;
        EXPECT_EQ(TableCount(brushes_), styles) << file;
    }
}

TEST_F(FillerGrTest, WithoutABrushTableNothingIsApplied) {
    GraphicSetBrushStyle(graphic_, 1);
    CFillerGr brush("Anything");
    // The hatch line means there would be a style to create, so only the absence of a drawing, and
    // with it of a table, stops the brush.
    brush.AddHatchPattern(CFillerGr::CHatchPattern(0, 0, 0, 0, 1));
    brush.ApplyTo(graphic_, nullptr);
    EXPECT_EQ(GraphicGetBrushStyle(graphic_), 1);
}

} // namespace
