/*
 * Checks the device-dependent bitmap calls through their public results: how a request is rounded
 * to a stored shape, how row bytes travel in and out, and how handles end. A typical test creates
 * a bitmap, reads its record with GetObjectA, moves rows with SetBitmapBits and GetBitmapBits,
 * then deletes it. The tests share no state, so each must delete the handles it makes. Buffers are
 * often prefilled with marker bytes, so that a write that is missing or too long shows up.
 */
#include "gxwin.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

TEST(GdiRecords, KeepTheirFileLayouts) {
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrImportant), 36u);
    // bfSize is a DWORD directly after a single WORD, so the record must be packed to 2 bytes.
    // Natural alignment would move bfSize to offset 4 and grow the record to 16 bytes, and headers
    // read straight from a file would be misread.
    EXPECT_EQ(sizeof(BITMAPFILEHEADER), 14u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    EXPECT_EQ(offsetof(BITMAPINFO, bmiColors), 40u);
    EXPECT_EQ(offsetof(LOGPALETTE, palPalEntry), 4u);
    RGBQUAD quad{1, 2, 3, 0};
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&quad)[0], 1); // blue first
    EXPECT_EQ(offsetof(BITMAP, bmBitsPixel), 18u);
}

// One request and the shape expected back. widthBytes follows from the rounded bitsPixel, not from
// requestedBits: (width * bitsPixel + 15) / 16 * 2. For 5 pixels at 2 bits the depth becomes 4,
// giving 20 bits, padded to 32, so 4 bytes.
struct Shape {
    int width;
    UINT requestedBits;
    WORD bitsPixel;
    LONG widthBytes;
};

// Rows are padded to 16 bits; bit counts round up to a supported pixel size.
TEST(GdiBitmap, DescribesItselfAndRoundTripsItsRows) {
    const Shape shapes[] = {
        {1, 1, 1, 2}, {16, 1, 1, 2},  {17, 1, 1, 4},  {3, 4, 4, 2},    {5, 4, 4, 4},    {3, 8, 8, 4},
        {2, 8, 8, 2}, {3, 16, 16, 6}, {1, 24, 24, 4}, {3, 24, 24, 10}, {3, 32, 32, 12}, {5, 2, 4, 4},
        {3, 5, 8, 4}, {3, 12, 16, 6}, {2, 20, 24, 6}, {2, 25, 32, 8},
    };
    constexpr int kHeight = 3;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.requestedBits);
        std::vector<BYTE> rows(static_cast<size_t>(s.widthBytes) * kHeight);
        // The largest case has 36 bytes, so the pattern peaks at 35 * 7 + 1 = 246 and never wraps.
        // All bytes in a buffer are therefore distinct and nonzero, and swapped or shifted rows
        // cannot compare equal.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<BYTE>(i * 7 + 1);

        HBITMAP bitmap = CreateBitmap(s.width, kHeight, 1, s.requestedBits, rows.data());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));

        BITMAP bm;
        // Filled with junk so that a field GetObjectA leaves unwritten fails the checks below, the
        // null bmBits included.
        std::memset(&bm, 0xCD, sizeof bm);
        ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof(BITMAP)));
        EXPECT_EQ(bm.bmType, 0);
        EXPECT_EQ(bm.bmWidth, s.width);
        EXPECT_EQ(bm.bmHeight, kHeight);
        EXPECT_EQ(bm.bmWidthBytes, s.widthBytes);
        EXPECT_EQ(bm.bmPlanes, 1);
        EXPECT_EQ(bm.bmBitsPixel, s.bitsPixel);
        EXPECT_EQ(bm.bmBits, nullptr);

        // A null buffer asks for the size of the rows, even with a count of 0.
        EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), static_cast<LONG>(rows.size()));
        std::vector<BYTE> got(rows.size() + 4, 0xEE);
        EXPECT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(got.size()), got.data()),
                  static_cast<LONG>(rows.size()));
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), got.begin()));
        EXPECT_EQ(got[rows.size()], 0xEE); // nothing written past the rows

        // A copy made from the description carries the same rows.
        HBITMAP copy = CreateBitmapIndirect(&bm);
        ASSERT_NE(copy, nullptr);
        // The description has a null bmBits, so the copy starts without the source's rows and they
        // have to be set here.
        EXPECT_EQ(SetBitmapBits(copy, static_cast<DWORD>(rows.size()), rows.data()),
                  static_cast<LONG>(rows.size()));
        BITMAP copyBm{};
        ASSERT_EQ(GetObjectA(copy, sizeof copyBm, &copyBm), static_cast<int>(sizeof(BITMAP)));
        // Compares raw bytes, padding included. bm began as 0xCD and copyBm as zeros, so this
        // holds only if GetObjectA writes the whole record, gaps between fields too.
        EXPECT_EQ(std::memcmp(&bm, &copyBm, sizeof bm), 0);
        std::vector<BYTE> copied(rows.size());
        EXPECT_EQ(GetBitmapBits(copy, static_cast<LONG>(copied.size()), copied.data()),
                  static_cast<LONG>(rows.size()));
        EXPECT_EQ(copied, rows);

        EXPECT_TRUE(DeleteObject(copy));
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST(GdiBitmap, PartialCountsCopyOnlyTheirBytes) {
    HBITMAP bitmap = CreateBitmap(4, 2, 1, 8, nullptr); // 2 rows of 4 bytes
    ASSERT_NE(bitmap, nullptr);
    std::vector<BYTE> rows(8, 0);
    EXPECT_EQ(GetBitmapBits(bitmap, 8, rows.data()), 8);
    EXPECT_EQ(rows, std::vector<BYTE>(8, 0)); // a new bitmap without bits is zeroed

    const BYTE part[] = {9, 8, 7};
    EXPECT_EQ(SetBitmapBits(bitmap, 3, part), 3);
    const BYTE longer[12] = {1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99};
    // Five bytes reach one byte into the second row, so the read shows that a count may end in the
    // middle of a row and that bytes after the three set stay 0.
    std::vector<BYTE> got(5, 0xEE);
    EXPECT_EQ(GetBitmapBits(bitmap, 5, got.data()), 5);
    EXPECT_EQ(got, (std::vector<BYTE>{9, 8, 7, 0, 0}));
    EXPECT_EQ(SetBitmapBits(bitmap, sizeof longer, longer), 8); // clamped to the rows
    EXPECT_EQ(GetBitmapBits(bitmap, 8, rows.data()), 8);
    EXPECT_EQ(rows, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));

    // With a real buffer a count of 0 copies nothing and answers 0; only the null pointer turns it
    // into a size query.
    EXPECT_EQ(GetBitmapBits(bitmap, 0, rows.data()), 0);
    EXPECT_EQ(GetBitmapBits(bitmap, -1, rows.data()), 0);
    EXPECT_EQ(SetBitmapBits(bitmap, 8, nullptr), 0);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiBitmap, GetObjectWantsRoomForTheWholeRecord) {
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    BYTE buffer[sizeof(BITMAP) + 8];
    std::memset(buffer, 0xAB, sizeof buffer);
    // One byte short is refused outright instead of being filled in part.
    EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP) - 1, buffer), 0);
    EXPECT_EQ(buffer[0], 0xAB); // nothing written
    EXPECT_EQ(GetObjectA(bitmap, sizeof buffer, buffer), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(buffer[sizeof(BITMAP)], 0xAB);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiBitmap, BadRequestsFailWithTheLastError) {
    struct Bad {
        int width, height;
        UINT planes, bits;
        DWORD error;
    };
    // The last two rows have valid arguments but impossible sizes. 0x10000 x 0x10000 at 4 bytes a
    // pixel is 2^34 bytes, which wraps to 0 in 32-bit arithmetic, so the size must be computed
    // wider to be refused.
    const Bad bad[] = {
        {-1, 4, 1, 8, ERROR_INVALID_PARAMETER},
        {4, -1, 1, 8, ERROR_INVALID_PARAMETER},
        {4, 4, 2, 8, ERROR_INVALID_PARAMETER},
        {4, 4, 1, 0, ERROR_INVALID_PARAMETER},
        {4, 4, 1, 33, ERROR_INVALID_PARAMETER},
        {0x7FFFFFFF, 0x7FFFFFFF, 1, 32, ERROR_NOT_ENOUGH_MEMORY},
        {0x10000, 0x10000, 1, 32, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message()
                     << b.width << " x " << b.height << " planes " << b.planes << " bits " << b.bits);
        // Cleared for each case, so an error left by the previous one cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(CreateBitmap(b.width, b.height, b.planes, b.bits, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), b.error);
    }
    EXPECT_EQ(CreateBitmapIndirect(nullptr), nullptr);
}

// A zero in either dimension replaces the whole request: the result is 1 x 1 at 1 bit, whatever
// size and depth were asked for.
TEST(GdiBitmap, AnEmptySizeGivesTheSmallestBitmap) {
    const BYTE ignored[64] = {0xFF};
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        HBITMAP bitmap = CreateBitmap(w, h, 1, 24, ignored);
        ASSERT_NE(bitmap, nullptr);
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof(BITMAP)));
        EXPECT_EQ(bm.bmWidth, 1);
        EXPECT_EQ(bm.bmHeight, 1);
        EXPECT_EQ(bm.bmBitsPixel, 1);
        EXPECT_EQ(bm.bmWidthBytes, 2);
        BYTE row[2] = {0xEE, 0xEE};
        EXPECT_EQ(GetBitmapBits(bitmap, 2, row), 2);
        // The caller's bits begin with 0xFF, so a 0 here shows they were not copied in.
        EXPECT_EQ(row[0], 0);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST(GdiBitmap, DeleteFreesTheHandleAndOtherHandlesAreNoBitmaps) {
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_NE(bitmap, nullptr);
    // The handle survives a trip through a 32-bit slot.
    uint32_t slot = gx::HandleValue(bitmap);
    EXPECT_EQ(gx::HandleFromValue<HBITMAP>(slot), bitmap);
    EXPECT_EQ(gx::HandleKindOf(slot), gx::HandleKind::GdiObject);

    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(gx::HandleKindOf(slot), gx::HandleKind::Any);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), 0);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 0);
    // Pointer and count are valid, so the 0 comes from the stale handle alone.
    EXPECT_EQ(SetBitmapBits(bitmap, sizeof bm, &bm), 0);
    EXPECT_FALSE(DeleteObject(nullptr));

    // A live handle of another kind is no GDI object.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(memory, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetObjectType(memory), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetBitmapBits(static_cast<HBITMAP>(memory), 0, nullptr), 0);
    EXPECT_FALSE(DeleteObject(memory));
    // GlobalFree answers null on success, which shows that the refused DeleteObject left the
    // memory block alive.
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

} // namespace
