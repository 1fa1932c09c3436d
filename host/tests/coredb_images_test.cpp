#include "coredb_fixture.h"

#include <windows.h>

#include <cstring>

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
