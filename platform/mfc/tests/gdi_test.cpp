/*
 * Checks who owns a GDI handle as it moves in and out of the wrapper classes, and that the bitmap
 * and palette calls reach the held object. Handles are copied out before a wrapper lets go of
 * them, then probed directly to see whether the object outlived the wrapper. The later tests also
 * call the wrappers while they hold nothing, where the results are zero, FALSE or CLR_INVALID.
 */
#include <afxwin.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// GetObjectType returns 0 for a handle that names no object, which makes it usable as a test for
// deletion.
bool IsLive(HGDIOBJ handle) {
    return GetObjectType(handle) != 0;
}

TEST(CGdiObject, OwnsWhatItHoldsUntilDetached) {
    HGDIOBJ kept;
    HGDIOBJ dropped;
    {
        // Both leave scope holding different things: detached has given up its handle by then,
        // owner still has one to delete.
        CBitmap detached, owner;
        ASSERT_TRUE(detached.CreateBitmap(4, 4, 1, 8, nullptr));
        ASSERT_TRUE(owner.CreateBitmap(4, 4, 1, 8, nullptr));
        kept = detached.GetSafeHandle();
        dropped = owner.GetSafeHandle();
        EXPECT_EQ(detached.Detach(), kept);
        EXPECT_EQ(detached.GetSafeHandle(), nullptr);
        EXPECT_EQ(detached.Detach(), nullptr);
    }
    EXPECT_FALSE(IsLive(dropped)); // the destructor deleted it
    ASSERT_TRUE(IsLive(kept));

    CBitmap adopter;
    EXPECT_TRUE(adopter.Attach(kept));
    EXPECT_EQ(static_cast<HBITMAP>(adopter), static_cast<HBITMAP>(kept));
    EXPECT_EQ(adopter.GetObjectType(), static_cast<UINT>(OBJ_BITMAP));
    // DeleteObject also clears m_hObject, so the destructor does not delete the same handle again.
    EXPECT_TRUE(adopter.DeleteObject());
    EXPECT_FALSE(IsLive(kept));
    EXPECT_EQ(adopter.m_hObject, nullptr);
    EXPECT_FALSE(adopter.DeleteObject()); // nothing held
    EXPECT_EQ(adopter.GetObjectType(), 0u);
}

TEST(CGdiObject, AttachRefusesNullDeadAndSecondObjects) {
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.Attach(nullptr));
    HBITMAP dead = CreateBitmap(1, 1, 1, 1, nullptr);
    ASSERT_TRUE(DeleteObject(dead));
    EXPECT_FALSE(bitmap.Attach(dead));
    EXPECT_EQ(bitmap.m_hObject, nullptr);

    ASSERT_TRUE(bitmap.CreateBitmap(2, 2, 1, 1, nullptr));
    HGDIOBJ held = bitmap.m_hObject;
    HBITMAP other = CreateBitmap(2, 2, 1, 1, nullptr);
    EXPECT_FALSE(bitmap.Attach(other));
    // Creating over a held object is refused; replacing the handle would leave the first bitmap
    // with no owner.
    EXPECT_FALSE(bitmap.CreateBitmap(3, 3, 1, 8, nullptr));
    BITMAP bm{};
    EXPECT_FALSE(bitmap.CreateBitmapIndirect(&bm));
    EXPECT_EQ(bitmap.m_hObject, held); // the held one stays, nothing leaks
    // A refused Attach takes no ownership, so this handle is still the test's to delete.
    EXPECT_TRUE(DeleteObject(other));
}

// The copy a brush makes of its bitmap: read the description, create from it, move the rows.
TEST(CBitmap, CopiesThroughDescriptionAndRows) {
    // Rows are padded to 16 bits, so 12 pixels take 2 bytes. The highest bit is the leftmost
    // pixel, and the set bits form a diagonal: 0x80, 0x40, 0x20.
    const BYTE rows[] = {0x80, 0x00, 0x40, 0x00, 0x20, 0x00}; // 3 rows of 12 one-bit pixels
    CBitmap source;
    ASSERT_TRUE(source.CreateBitmap(12, 3, 1, 1, rows));

    BITMAP bm{};
    ASSERT_EQ(source.GetBitmap(&bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 12);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    BITMAP viaObject{};
    EXPECT_EQ(source.GetObject(sizeof viaObject, &viaObject), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(viaObject.bmWidthBytes, bm.bmWidthBytes);

    CBitmap copy;
    ASSERT_TRUE(copy.CreateBitmapIndirect(&bm));
    // 3 rows of 2 bytes make 6, the exact size of the buffers below.
    DWORD size = static_cast<DWORD>(bm.bmHeight * bm.bmWidthBytes);
    std::vector<BYTE> bits(size);
    ASSERT_EQ(source.GetBitmapBits(size, bits.data()), size);
    EXPECT_EQ(copy.SetBitmapBits(size, bits.data()), size);
    std::vector<BYTE> copied(size);
    // The buffer holds only 6 bytes, so without the clamp this call would write past its end.
    EXPECT_EQ(copy.GetBitmapBits(0xFFFFFFFFu, copied.data()), size); // a huge count is clamped
    EXPECT_EQ(copied, std::vector<BYTE>(rows, rows + sizeof rows));
    EXPECT_TRUE(copy != source);
    EXPECT_TRUE(copy.IsKindOf(RUNTIME_CLASS(CGdiObject)));

    CBitmap empty;
    EXPECT_EQ(empty.GetBitmap(&bm), 0);
    EXPECT_EQ(empty.GetBitmapBits(size, bits.data()), 0u);
    EXPECT_EQ(empty.SetBitmapBits(size, bits.data()), 0u);
    EXPECT_FALSE(empty.CreateBitmap(-1, 1, 1, 1, nullptr));
    EXPECT_EQ(empty.m_hObject, nullptr);
}

} // namespace

namespace {

TEST(CPalette, WrapsTheGdiPaletteCalls) {
    CPalette palette;
    EXPECT_EQ(palette.GetEntryCount(), 0);
    EXPECT_EQ(palette.GetNearestPaletteIndex(0), CLR_INVALID);
    EXPECT_FALSE(palette.ResizePalette(2));

    LOGPALETTE log = {0x300, 1, {{10, 20, 30, 0}}};
    ASSERT_TRUE(palette.CreatePalette(&log));
    EXPECT_FALSE(palette.CreatePalette(&log)); // one held already
    EXPECT_EQ(palette.GetObjectType(), static_cast<UINT>(OBJ_PAL));
    EXPECT_EQ(palette.GetEntryCount(), 1);
    ASSERT_TRUE(palette.ResizePalette(3));
    EXPECT_EQ(palette.GetEntryCount(), 3);
    PALETTEENTRY entry = {200, 100, 50, 0};
    // Only index 2 is written. Index 1 keeps the zeros it got when the palette grew from one entry
    // to three.
    EXPECT_EQ(palette.SetPaletteEntries(2, 1, &entry), 1u);
    PALETTEENTRY got[3] = {};
    EXPECT_EQ(palette.GetPaletteEntries(0, 3, got), 3u);
    EXPECT_EQ(got[0].peGreen, 20);
    EXPECT_EQ(got[1].peRed, 0);
    EXPECT_EQ(got[2].peBlue, 50);
    // The squared distance to entry 2 is 10*10 + 10*10 + 10*10 = 300, against 38200 for entry 0
    // and 47800 for the black entry 1.
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(190, 90, 60)), 2u);
    HGDIOBJ handle = palette.GetSafeHandle();
    EXPECT_TRUE(palette.DeleteObject());
    EXPECT_EQ(GetObjectType(handle), 0u);
}

} // namespace
