/*
 * Fills a CDrawingPalette in two ways, colour by colour through AddColor up to the capacity given
 * to the constructor, and at once from a LOGPALETTE record, then reads it back by index and by
 * colour. In both tests a colour added to a full palette leaves the count as it was.
 */
#include "drawingpalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CDrawingPalette, AppendsColoursOnceInOrderOfFirstAppearance) {
    CDrawingPalette palette(3);
    EXPECT_EQ(palette.GetColorCount(), 0);
    EXPECT_EQ(palette.GetColor(0), 0u);           // nothing to read yet
    EXPECT_EQ(palette.FindColor(RGB(1, 2, 3), TRUE), -1);

    palette.AddColor(RGB(10, 20, 30)); // the first colour makes a one-entry palette
    EXPECT_EQ(palette.GetColorCount(), 1);
    palette.AddColor(RGB(10, 20, 30));
    // The call is dropped whole, not masked to 24 bits: RGB(1, 1, 1) is not in the palette yet, so
    // a masked value would have raised the count to 2.
    palette.AddColor(0x01000000 | RGB(1, 1, 1)); // bits above 23: ignored
    EXPECT_EQ(palette.GetColorCount(), 1);
    palette.AddColor(RGB(200, 0, 0));
    palette.AddColor(RGB(0, 0, 200));
    palette.AddColor(RGB(0, 200, 0)); // full
    ASSERT_EQ(palette.GetColorCount(), 3);
    EXPECT_EQ(palette.GetColor(0), RGB(10, 20, 30));
    EXPECT_EQ(palette.GetColor(1), RGB(200, 0, 0));
    EXPECT_EQ(palette.GetColor(2), RGB(0, 0, 200));
    // Out of range reads entry 0.
    EXPECT_EQ(palette.GetColor(-1), RGB(10, 20, 30));
    EXPECT_EQ(palette.GetColor(3), RGB(10, 20, 30));
}

TEST(CDrawingPalette, FindsExactlyOrByNearestColour) {
    // LOGPALETTE holds one entry itself, so room for 2 more makes 3.
    std::vector<BYTE> record(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(record.data());
    log->palVersion = 0x300;
    log->palNumEntries = 3;
    log->palPalEntry[0] = {255, 255, 255, 0};
    log->palPalEntry[1] = {0, 0, 255, 0};
    log->palPalEntry[2] = {0, 255, 0, 0};
    CDrawingPalette palette(log);
    EXPECT_EQ(palette.GetCapacity(), 3);
    EXPECT_EQ(palette.GetColorCount(), 3);
    EXPECT_EQ(palette.FindColor(RGB(0, 0, 255), FALSE), 1);
    EXPECT_EQ(palette.FindColor(RGB(0, 10, 240), FALSE), -1);
    // Blue is off by 10 and 15, green by 245 and 240.
    EXPECT_EQ(palette.FindColor(RGB(0, 10, 240), TRUE), 1);
    EXPECT_EQ(palette.FindColor(RGB(250, 250, 250), TRUE), 0);
    palette.AddColor(RGB(1, 1, 1)); // at capacity already
    EXPECT_EQ(palette.GetColorCount(), 3);
}

} // namespace
