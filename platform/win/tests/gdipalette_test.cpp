/*
 * Takes logical palettes from creation through reading, writing, resizing and colour matching to
 * deletion. MakePalette supplies a valid palette to the tests that need one, while the test of
 * refused creation fills its record by hand to make one field wrong at a time. Each test deletes
 * the palette it made, and two of them then use the dead handle to show that the calls report
 * failure.
 */
#include "gxwin.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A palette made from the given colours.
HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used:
    // three entries take 16 of its 20 bytes.
    std::vector<BYTE> record(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(record.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        log->palPalEntry[i] = entries[i];
    return CreatePalette(log);
}

bool Same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

TEST(GdiPalette, HoldsItsEntriesAndDescribesItsSize) {
    HPALETTE palette = MakePalette({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}});
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
    WORD count = 0;
    // For a palette GetObjectA yields only the entry count as a WORD, so 2 bytes are written and a
    // 1-byte buffer gets nothing.
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(GetObjectA(palette, 1, &count), 0);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);

    PALETTEENTRY got[4] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 1, 4, got), 2u); // only what is there
    EXPECT_TRUE(Same(got[0], {4, 5, 6, 0}));
    EXPECT_TRUE(Same(got[1], {7, 8, 9, 0}));
    EXPECT_EQ(GetPaletteEntries(palette, 3, 1, got), 0u);

    PALETTEENTRY put[2] = {{10, 11, 12, 0}, {13, 14, 15, 0}};
    // Writing starts at the last of three entries, so only put[0] fits and put[1] is dropped.
    EXPECT_EQ(SetPaletteEntries(palette, 2, 2, put), 1u);
    EXPECT_EQ(GetPaletteEntries(palette, 2, 1, got), 1u);
    EXPECT_TRUE(Same(got[0], put[0]));
    EXPECT_EQ(SetPaletteEntries(palette, 3, 1, put), 0u);
    EXPECT_EQ(SetPaletteEntries(palette, 0, 1, nullptr), 0u);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u);
}

TEST(GdiPalette, ResizeKeepsOldEntriesAndZeroesNewOnes) {
    HPALETTE palette = MakePalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
    ASSERT_TRUE(ResizePalette(palette, 4));
    PALETTEENTRY got[4];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 4, got), 4u);
    EXPECT_TRUE(Same(got[1], {4, 5, 6, 0}));
    EXPECT_TRUE(Same(got[2], {0, 0, 0, 0}));
    EXPECT_TRUE(Same(got[3], {0, 0, 0, 0}));
    ASSERT_TRUE(ResizePalette(palette, 1));
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 1u);
    // The entry count is a WORD in LOGPALETTE, so 65536 is one more than it can hold; zero is
    // refused as well.
    EXPECT_FALSE(ResizePalette(palette, 0));
    EXPECT_FALSE(ResizePalette(palette, 65536));
    DeleteObject(palette);
}

TEST(GdiPalette, NearestIndexIsTheLeastSquaredDistanceAndTheLowestOnTies) {
    HPALETTE palette = MakePalette({{0, 0, 0, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}, {100, 100, 100, 0}});
    struct Case {
        COLORREF colour;
        UINT index;
    };
    // For (90, 90, 120), entry 4 is at 100 + 100 + 400 = 600 and black at 30600. For (100, 0, 0),
    // entry 4 is at 20000, behind the two that tie at 10000.
    const Case cases[] = {
        {RGB(0, 0, 0), 0},       {RGB(200, 0, 0), 1},  // exact; entry 3 is the same colour
        {RGB(190, 10, 0), 1},    {RGB(10, 190, 0), 2}, // nearest
        {RGB(100, 0, 0), 0},                           // 100^2 to entries 0 and 1: the lower index
        {RGB(90, 90, 120), 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNearestPaletteIndex(palette, c.colour), c.index) << std::hex << c.colour;
    DeleteObject(palette);
    EXPECT_EQ(GetNearestPaletteIndex(palette, 0), CLR_INVALID);
}

TEST(GdiPalette, CreationRefusesBadRecords) {
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    LOGPALETTE log = {0x300, 0, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&log), nullptr); // no entries
    // The count is made valid first, so that the version alone is the reason for the next refusal.
    log.palNumEntries = 1;
    log.palVersion = 0x200;
    // Clearing the last error ensures that the code read below was set by this CreatePalette call.
    SetLastError(0);
    EXPECT_EQ(CreatePalette(&log), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A bitmap is no palette.
    HBITMAP bitmap = CreateBitmap(1, 1, 1, 8, nullptr);
    // The cast only satisfies the compiler; the calls must find out from the handle that the
    // object is not a palette.
    EXPECT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(bitmap), 0, 0, nullptr), 0u);
    EXPECT_FALSE(ResizePalette(reinterpret_cast<HPALETTE>(bitmap), 2));
    DeleteObject(bitmap);
}

} // namespace
