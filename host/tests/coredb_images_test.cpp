#include "coredb_fixture.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A packed 2x2 DIB of `bits` per pixel in global memory.
HGLOBAL NewDib(int bits, size_t extra = 0) {
    const size_t colours = bits <= 8 ? size_t(1) << bits : 0;
    const size_t stride = (2 * static_cast<size_t>(bits) + 31) / 32 * 4;
    const size_t size = 40 + colours * 4 + stride * 2 + extra;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<BYTE*>(GlobalLock(mem));
    p[0] = 40;
    p[4] = 2;
    p[8] = 2;
    p[12] = 1;
    p[14] = static_cast<BYTE>(bits);
    for (size_t i = 40; i < size; ++i)
        p[i] = static_cast<BYTE>(i);
    GlobalUnlock(mem);
    return mem;
}

using ImagesTest = DrawingTest;

TEST_F(ImagesTest, BitmapIsCopiedBetweenItsCorners) {
    GraphicStruct* image = NewGraphic(GRAPHIC_KIND_IMAGE);
    GraphicAdd(DrawingGetModelRoot(d_), image);
    EXPECT_TRUE(OleGraphicSetCallback(image, GraphicGetApp(DrawingGetModelRoot(d_))));
    VertexStruct* a = nullptr;
    VertexStruct* b = nullptr;
    EXPECT_FALSE(OleGraphicGetVertices(image, &a, &b));

    HGLOBAL dib = NewDib(24, 10); // the block may be larger than the bitmap
    ASSERT_TRUE(OleGraphicSetBitmap(image, dib, 1, 2, 11, 12));
    ASSERT_TRUE(OleGraphicGetVertices(image, &a, &b));
    EXPECT_EQ(VertexGetX(a), 1);
    EXPECT_EQ(VertexGetY(a), 2);
    EXPECT_EQ(VertexGetX(b), 11);
    EXPECT_EQ(VertexGetY(b), 12);
    DWORD size = 0;
    const BYTE* stored = OleGraphicGetBitmap(image, &size);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(size, 40u + 8 * 2);
    const auto* original = static_cast<const BYTE*>(GlobalLock(dib));
    EXPECT_EQ(std::memcmp(stored, original, size), 0);
    GlobalUnlock(dib);
    GlobalFree(dib); // the caller keeps and frees its block
    EXPECT_EQ(OleGraphicGetBitmap(image, nullptr)[14], 24);

    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_TRUE(GraphicGetExactExtents(image, e, nullptr, 1, 0, 0));
    EXPECT_EQ(ExtentsGetX2(e), 11);
    ExtentsDispose(&e);
}

TEST_F(ImagesTest, MalformedBitmapsAreRefused) {
    GraphicStruct* image = NewGraphic(GRAPHIC_KIND_IMAGE);
    HGLOBAL good = NewDib(8);
    ASSERT_TRUE(OleGraphicSetBitmap(image, good, 0, 0, 1, 1));
    struct Case {
        const char* name;
        size_t at;
        BYTE value;
    } cases[] = {{"header size", 0, 12}, {"planes", 12, 2}, {"bit count", 14, 7}, {"compression", 16, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL bad = NewDib(8);
        static_cast<BYTE*>(GlobalLock(bad))[c.at] = c.value;
        GlobalUnlock(bad);
        EXPECT_FALSE(OleGraphicSetBitmap(image, bad, 5, 5, 6, 6));
        GlobalFree(bad);
    }
    // Too short for its own colour table and rows.
    HGLOBAL shortDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 60);
    auto* p = static_cast<BYTE*>(GlobalLock(shortDib));
    std::memcpy(p, GlobalLock(good), 40);
    GlobalUnlock(good);
    GlobalUnlock(shortDib);
    EXPECT_FALSE(OleGraphicSetBitmap(image, shortDib, 5, 5, 6, 6));
    GlobalFree(shortDib);
    GlobalFree(good);
    // The refusals left the first bitmap and its corners.
    VertexStruct* a = nullptr;
    ASSERT_TRUE(OleGraphicGetVertices(image, &a, nullptr));
    EXPECT_EQ(VertexGetX(a), 0);
    DWORD size = 0;
    EXPECT_NE(OleGraphicGetBitmap(image, &size), nullptr);
    EXPECT_EQ(size, 40u + 256 * 4 + 4 * 2);

    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_PLAIN);
    HGLOBAL dib = NewDib(1);
    EXPECT_FALSE(OleGraphicSetBitmap(plain, dib, 0, 0, 1, 1));
    EXPECT_FALSE(OleGraphicSetCallback(plain, app_));
    GlobalFree(dib);
    GraphicDispose(&plain);
    GraphicDispose(&image);
}

} // namespace

namespace {

// The colour of pixel (x, y) of a packed 24-bit DIB, y from the top, as 0xRRGGBB.
DWORD PixelOf(HGLOBAL dib, int x, int y) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    const size_t stride = (size_t(h.biWidth) * 24 + 31) / 32 * 4;
    const BYTE* q = p + 40 + size_t(h.biHeight - 1 - y) * stride + size_t(x) * 3;
    const DWORD rgb = DWORD(q[2]) << 16 | DWORD(q[1]) << 8 | q[0];
    GlobalUnlock(dib);
    return rgb;
}

// An image graphic of the DIB in `src` (freed), placed on (0, 0)-(1, 1); null when refused.
GraphicStruct* ImageOf(HGLOBAL src) {
    GraphicStruct* image = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_IMAGE, 0, 1);
    if (!OleGraphicSetBitmap(image, src, 0, 0, 1, 1)) GraphicDispose(&image);
    GlobalFree(src);
    return image;
}

TEST_F(ImagesTest, MakeDibDrawsAGraphicFittedOnWhite) {
    // A red diagonal from (0, 0) to (10, 5): fitted into 21 x 11 pixels it runs corner to corner.
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 0, 0, 0);
    AddPoint(line, 10, 5, 0);
    GraphicSetPenColor(line, 0x0000FF);
    HGLOBAL out = nullptr;
    HGLOBAL dib = GraphicMakeDIB(line, d_, SIZE{21, 11}, 1, 0, &out, 0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(out, dib);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(header->biWidth, 21);
    EXPECT_EQ(header->biHeight, 11);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(GlobalSize(dib), 40u + 64u * 11u);
    GlobalUnlock(dib);
    EXPECT_EQ(PixelOf(dib, 0, 10), 0xFF0000u); // (0, 0) at the bottom left
    EXPECT_EQ(PixelOf(dib, 20, 0), 0xFF0000u); // (10, 5) at the top right
    EXPECT_EQ(PixelOf(dib, 10, 5), 0xFF0000u); // the middle
    EXPECT_EQ(PixelOf(dib, 0, 0), 0xFFFFFFu);  // white elsewhere
    EXPECT_EQ(PixelOf(dib, 20, 10), 0xFFFFFFu);
    GlobalFree(dib);

    // Nothing to draw, or no size: no picture.
    GraphicStruct* empty = NewGraphic(GRAPHIC_KIND_PLAIN);
    out = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(GraphicMakeDIB(empty, d_, SIZE{8, 8}, 1, 0, &out, 0), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(GraphicMakeDIB(nullptr, d_, SIZE{8, 8}, 1, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GraphicMakeDIB(line, d_, SIZE{0, 8}, 1, 0, nullptr, 0), nullptr);
    GraphicDispose(&empty);
    GraphicDispose(&line);
}

TEST_F(ImagesTest, MakeDibOfAnImageScalesItsOwnPicture) {
    // A 2 x 2 8-bit image whose palette entry i is grey i: rows bottom-up, so the top row is row 1.
    HGLOBAL src = NewDib(8);
    auto* p = static_cast<BYTE*>(GlobalLock(src));
    const size_t rows = 40 + 256 * 4;
    p[rows + 0] = 10; // bottom left
    p[rows + 1] = 20; // bottom right
    p[rows + 4] = 30; // top left
    p[rows + 5] = 40; // top right
    for (int i = 0; i < 256; ++i)
        p[40 + i * 4] = p[40 + i * 4 + 1] = p[40 + i * 4 + 2] = static_cast<BYTE>(i);
    GlobalUnlock(src);
    GraphicStruct* image = ImageOf(src);
    ASSERT_NE(image, nullptr);
    HGLOBAL dib = GraphicMakeDIB(image, d_, SIZE{4, 4}, 1, 0, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(PixelOf(dib, 0, 0), 0x1E1E1Eu); // 30: top left
    EXPECT_EQ(PixelOf(dib, 3, 0), 0x282828u);
    EXPECT_EQ(PixelOf(dib, 0, 3), 0x0A0A0Au);
    EXPECT_EQ(PixelOf(dib, 3, 3), 0x141414u);
    GlobalFree(dib);
    GraphicDispose(&image);
}

} // namespace

namespace {

TEST_F(ImagesTest, MakeDibReadsOnlyTheMasksAnImageHas) {
    // Bit fields behind a 42-byte header: the masks would lie past it (found by fuzzing).
    std::ifstream in(std::string(GX_TEST_DATA_DIR) + "/dib_bitfields_short_header.dib", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    HGLOBAL src = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(src), bytes.data(), bytes.size());
    GlobalUnlock(src);
    GraphicStruct* image = ImageOf(src);
    ASSERT_NE(image, nullptr);
    HGLOBAL dib = GraphicMakeDIB(image, d_, SIZE{7, 5}, 1, 0, nullptr, 0);
    EXPECT_NE(dib, nullptr);
    GlobalFree(dib);
    GraphicDispose(&image);
}

} // namespace
