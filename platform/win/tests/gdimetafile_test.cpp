// Memory metafiles record the calls made on their device context as standard records; the clip box,
// the MM_TEXT viewport queries and SetDIBits.
#include <gtest/gtest.h>

#include <gxwin.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace gdimetafile_test {

struct Record {
    WORD function;
    std::vector<SHORT> params;
};

// The first call passes no buffer and only asks for the size; the second must then copy exactly
// that many bytes.
std::vector<BYTE> Bits(HMETAFILE metafile) {
    std::vector<BYTE> bytes(GetMetaFileBitsEx(metafile, 0, nullptr));
    EXPECT_EQ(GetMetaFileBitsEx(metafile, UINT(bytes.size()), bytes.data()), bytes.size());
    return bytes;
}

// Splits the metafile into its records. The 9-word header is skipped, then each record starts with
// a 32-bit size, low word first, and a function word. The size counts words and includes those
// three, so a LineTo with two parameters has size 5 and the next record starts 5 words on.
std::vector<Record> Records(const std::vector<BYTE>& bytes) {
    auto word = [&](size_t i) { return WORD(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    std::vector<Record> records;
    for (size_t at = 9; 2 * (at + 3) <= bytes.size();) {
        const DWORD size = word(at) | DWORD(word(at + 1)) << 16;
        Record r{word(at + 2), {}};
        for (DWORD k = 3; k < size; ++k)
            r.params.push_back(SHORT(word(at + k)));
        records.push_back(r);
        // A size below 3 could not even cover the record's own head, and a size of 0 would leave
        // the loop standing on the same record forever.
        if (size < 3) break;
        at += size;
    }
    return records;
}

TEST(Metafile, RecordsTheCallsInOrderWithAHeaderThatAddsUp) {
    HDC dc = CreateMetaFileA(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(CreateMetaFileA("file.wmf"), nullptr) << "only memory metafiles";
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // SetROP2 returns the mode it replaces, here the default of a fresh context.
    EXPECT_EQ(SetROP2(dc, R2_NOTXORPEN), R2_COPYPEN);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 30, -40);
    const POINT tri[3] = {{0, 0}, {10, 0}, {5, 70000}}; // a coordinate past 16 bits is clamped
    Polygon(dc, tri, 3);
    Polyline(dc, tri, 2);
    PatBlt(dc, 1, 2, 3, 4, WHITENESS);
    ExtTextOutA(dc, 5, 6, 0, nullptr, "abc", 3, nullptr);
    const int level = SaveDC(dc);
    HPEN other = CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
    SelectObject(dc, other);
    RestoreDC(dc, level);
    SelectObject(dc, oldPen);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), ERROR) << "a metafile has no area";
    HMETAFILE metafile = CloseMetaFile(dc);
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(GetObjectType(dc), 0u) << "closing frees the context";
    // The bytes are fetched only after both pens are gone, so the records must carry the pen data
    // themselves.
    DeleteObject(pen);
    DeleteObject(other);

    const std::vector<BYTE> bytes = Bits(metafile);
    ASSERT_GE(bytes.size(), 18u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 1);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 9);
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 0x300);
    // The header gives the file size in 16-bit words, hence the doubling before it is compared
    // with the byte count.
    EXPECT_EQ(DWORD(bytes[6] | bytes[7] << 8 | bytes[8] << 16 | bytes[9] << 24) * 2, bytes.size());
    const auto records = Records(bytes);
    std::vector<WORD> functions;
    for (const Record& r : records)
        functions.push_back(r.function);
    // CreatePen takes no context, so a pen enters the metafile only when it is selected: each of
    // the three SelectObject calls gives the pair 0x02FA, 0x012D. The deletes, 0x01F0, come after
    // the restore and after the old pen is selected, but not after the second selection, when the
    // saved state still needs the first pen. The record with function 0 ends the list.
    const std::vector<WORD> expected = {0x02FA, 0x012D, 0x0104, 0x0214, 0x0213, 0x0324, 0x0325, 0x061D,
                                        0x0A32, 0x001E, 0x02FA, 0x012D, 0x0127, 0x01F0, 0x02FA, 0x012D,
                                        0x01F0, 0x0000};
    EXPECT_EQ(functions, expected);
    EXPECT_EQ(records[3].params, (std::vector<SHORT>{2, 1}));   // MoveTo: y, x
    EXPECT_EQ(records[4].params, (std::vector<SHORT>{-40, 30})); // LineTo
    // The point count comes first, then the points as x, y, unlike the y, x order of MoveTo and
    // LineTo.
    EXPECT_EQ(records[5].params, (std::vector<SHORT>{3, 0, 0, 10, 0, 5, 32767}));
    // Style and the two width words come before the colour, so index 3 is its low word. RGB(255,
    // 0, 0) is 0x000000FF, which makes that word 0x00FF.
    EXPECT_EQ(records[0].params[3], SHORT(0x00FF)) << "the pen's colour, red";
    // The header's object count and largest record.
    EXPECT_GE(bytes[10] | bytes[11] << 8, 1);
    EXPECT_TRUE(DeleteMetaFile(metafile));
    EXPECT_FALSE(DeleteMetaFile(metafile));
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), 0u);
}

TEST(ClipBox, AreaOfTheContextWithinItsClip) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    // The bitmap is made from the screen's context because a new memory context holds a monochrome
    // one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 30);
    // The clip reaches past the 40 x 30 bitmap on the right, so the box is cut to 10, 5, 40, 20.
    IntersectClipRect(dc, 10, 5, 100, 20);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 20);
    // This rectangle lies wholly outside the remaining clip, so nothing is left and the region
    // becomes empty.
    IntersectClipRect(dc, 50, 50, 60, 60);
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    // The 7s differ from the expected answers, so a query that wrote nothing would be noticed.
    POINT origin{7, 7};
    SIZE extent{7, 7};
    EXPECT_TRUE(GetViewportOrgEx(dc, &origin));
    EXPECT_TRUE(GetViewportExtEx(dc, &extent));
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(extent.cx, 1);
    EXPECT_EQ(extent.cy, 1);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EXPECT_EQ(GetClipBox(dc, &box), ERROR);
    EXPECT_FALSE(GetViewportOrgEx(dc, &origin));
}

TEST(SetDIBits, WritesBottomUpRowsIntoTheBitmap) {
    // A 2 x 3 DIB, bottom-up: the bottom row red, the middle green, the top blue.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Two pixels take 6 bytes and a DIB row is padded to a multiple of four, so each row has 8.
    // Bytes run blue, green, red, which makes 0, 0, 255 red.
    const BYTE rows[3][8] = {{0, 0, 255, 0, 0, 255, 0, 0}, {0, 255, 0, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 0, 0, 0, 0}};
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 3);
    EXPECT_EQ(SetDIBits(screen, bitmap, 0, 3, rows, &info, DIB_RGB_COLORS), 3);
    EXPECT_EQ(SetDIBits(screen, bitmap, 0, 3, rows, &info, DIB_PAL_COLORS), 0);
    EXPECT_EQ(SetDIBits(screen, nullptr, 0, 3, rows, &info, DIB_RGB_COLORS), 0);
    ReleaseDC(nullptr, screen);
    // GetBitmapBits returns the rows top-down, two pixels to a row, so indices 0, 2 and 4 are the
    // first pixels of the top, middle and bottom rows. The mask drops the unused high byte.
    DWORD pixels[6] = {};
    ASSERT_EQ(GetBitmapBits(bitmap, sizeof pixels, pixels), LONG(sizeof pixels));
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0000FFu) << "top row blue";
    EXPECT_EQ(pixels[2] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixels[4] & 0xFFFFFF, 0xFF0000u) << "bottom row red";
    // Only the rows asked for: scan line 0 is the bottom row.
    const BYTE white[8] = {255, 255, 255, 255, 255, 255, 0, 0};
    EXPECT_EQ(SetDIBits(nullptr, bitmap, 0, 1, white, &info, DIB_RGB_COLORS), 1);
    GetBitmapBits(bitmap, sizeof pixels, pixels);
    EXPECT_EQ(pixels[4] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels[2] & 0xFFFFFF, 0x00FF00u);
    DeleteObject(bitmap);
}

} // namespace gdimetafile_test
