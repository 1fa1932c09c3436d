// Image lists: images cut from bitmaps with a mask colour or a mask bitmap, drawn onto a memory
// device context and read back pixel by pixel; counts, removal, loading from a bitmap resource and
// handles that are no image list; drags of an image over a window's pixels.
#include "gxwin.h"
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace imagelist_test {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 24-bit DIB section of the given pixels (rows top first).
HBITMAP MakeBitmap(int width, int height, const std::vector<COLORREF>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = static_cast<BYTE*>(bits) + (height - 1 - y) * stride + x * 3;
            const COLORREF c = pixels[static_cast<size_t>(y * width + x)];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bitmap;
}

// A memory device context on a blue 8 x 6 picture, read back after drawing.
class Canvas {
public:
    Canvas()
        : m_bitmap(MakeBitmap(8, 6, std::vector<COLORREF>(48, kBlue))), m_dc(CreateCompatibleDC(nullptr)) {
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~Canvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_dc; }
    COLORREF At(int x, int y) const {
        DIBSECTION ds{};
        EXPECT_TRUE(gx::FlushBitmap(m_bitmap, &ds));
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                        (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    }

private:
    HBITMAP m_bitmap;
    HDC m_dc;
    HGDIOBJ m_old;
};

// Two 2 x 2 images side by side: red with a magenta corner, and green.
HBITMAP TwoImages() {
    return MakeBitmap(4, 2, {kMagenta, kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen});
}

TEST(ImageListTest, MaskColourMakesTransparentPixelsAsEachStyleDrawsThem) {
    HIMAGELIST himl = ImageList_Create(2, 2, ILC_COLOR24 | ILC_MASK, 1, 1);
    ASSERT_NE(himl, nullptr);
    HBITMAP bitmap = TwoImages();
    EXPECT_EQ(ImageList_AddMasked(himl, bitmap, kMagenta), 0);
    EXPECT_EQ(ImageList_AddMasked(himl, bitmap, kMagenta), 2); // grows past its initial room
    EXPECT_EQ(ImageList_GetImageCount(himl), 4);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(himl, &cx, &cy));
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 2);
    DeleteObject(bitmap);

    struct Case {
        UINT style;
        COLORREF background; // the list's
        COLORREF corner;     // the masked pixel as drawn
        COLORREF body;
    };
    const Case cases[] = {
        {ILD_TRANSPARENT, kYellow, kBlue, kRed}, {ILD_NORMAL, kYellow, kYellow, kRed},
        {ILD_NORMAL, CLR_NONE, kBlue, kRed},     {ILD_MASK, CLR_NONE, kWhite, kBlack},
        {ILD_IMAGE, CLR_NONE, kBlack, kRed},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        ImageList_SetBkColor(himl, c.background);
        EXPECT_TRUE(ImageList_Draw(himl, 0, canvas.dc(), 3, 2, c.style));
        EXPECT_EQ(canvas.At(3, 2), c.corner) << c.style;
        EXPECT_EQ(canvas.At(4, 3), c.body) << c.style;
        EXPECT_EQ(canvas.At(5, 2), kBlue) << c.style; // nothing beyond the image
        EXPECT_EQ(canvas.At(2, 2), kBlue) << c.style;
    }
    // DrawEx clips to the size given and takes an explicit background.
    Canvas canvas;
    EXPECT_TRUE(ImageList_DrawEx(himl, 0, canvas.dc(), 0, 0, 1, 2, kGreen, CLR_DEFAULT, ILD_NORMAL));
    EXPECT_EQ(canvas.At(0, 0), kGreen);
    EXPECT_EQ(canvas.At(0, 1), kRed);
    EXPECT_EQ(canvas.At(1, 1), kBlue);
    // Outside the list.
    EXPECT_FALSE(ImageList_Draw(himl, 4, canvas.dc(), 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(himl, -1, canvas.dc(), 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(himl));
}

TEST(ImageListTest, MaskBitmapRemovalAndListsWithoutMask) {
    HIMAGELIST himl = ImageList_Create(2, 2, ILC_COLOR24 | ILC_MASK, 0, 4);
    HBITMAP image = TwoImages();
    // A monochrome mask: set bits (white) are transparent. Row 0: the second pixel of each image.
    const BYTE maskRows[] = {0x50, 0x00, 0x00, 0x00};
    HBITMAP mask = CreateBitmap(4, 2, 1, 1, maskRows);
    EXPECT_EQ(ImageList_Add(himl, image, mask), 0);
    {
        Canvas canvas;
        ImageList_Draw(himl, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(canvas.At(0, 0), kMagenta); // not masked by colour here
        EXPECT_EQ(canvas.At(1, 0), kBlue);
        ImageList_Draw(himl, 1, canvas.dc(), 4, 0, ILD_TRANSPARENT);
        EXPECT_EQ(canvas.At(4, 0), kGreen);
        EXPECT_EQ(canvas.At(5, 0), kBlue);
    }
    // Removing the first image moves the second up; -1 removes all.
    EXPECT_TRUE(ImageList_Remove(himl, 0));
    EXPECT_EQ(ImageList_GetImageCount(himl), 1);
    {
        Canvas canvas;
        ImageList_Draw(himl, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(canvas.At(0, 1), kGreen);
    }
    EXPECT_FALSE(ImageList_Remove(himl, 5));
    EXPECT_TRUE(ImageList_RemoveAll(himl));
    EXPECT_EQ(ImageList_GetImageCount(himl), 0);
    // A bitmap narrower than one image adds nothing.
    HBITMAP narrow = MakeBitmap(1, 2, {kRed, kRed});
    EXPECT_EQ(ImageList_Add(himl, narrow, nullptr), -1);
    EXPECT_TRUE(ImageList_Destroy(himl));

    // Without ILC_MASK the colour masks nothing.
    HIMAGELIST plain = ImageList_Create(2, 2, ILC_COLOR24, 2, 2);
    EXPECT_EQ(ImageList_AddMasked(plain, image, kMagenta), 0);
    Canvas canvas;
    ImageList_Draw(plain, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(0, 0), kMagenta);
    ImageList_Destroy(plain);
    for (HBITMAP b : {image, mask, narrow})
        DeleteObject(b);
}

TEST(ImageListTest, LoadsABitmapResourceCutToAWidthWithAMaskColour) {
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&MakeBitmap));
    // small.bmp: blue and white above red and green; as images 1 pixel wide, white transparent.
    HIMAGELIST himl = ImageList_LoadImageA(self, "IDB_SMALL", 1, 2, kWhite, IMAGE_BITMAP, 0);
    ASSERT_NE(himl, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(himl), 2);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(himl, &cx, &cy);
    EXPECT_EQ(cx, 1);
    EXPECT_EQ(cy, 2);
    Canvas canvas;
    ImageList_Draw(himl, 1, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(himl, 0, canvas.dc(), 1, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(0, 0), kBlue); // white, masked
    EXPECT_EQ(canvas.At(0, 1), kGreen);
    EXPECT_EQ(canvas.At(1, 1), kRed);
    ImageList_Destroy(himl);
    // CLR_DEFAULT masks the top-left pixel's colour: blue.
    himl = ImageList_LoadBitmap(self, "IDB_SMALL", 1, 1, CLR_DEFAULT);
    Canvas other;
    ImageList_Draw(himl, 0, other.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(other.At(0, 0), kBlue);
    EXPECT_EQ(other.At(0, 1), kRed);
    ImageList_Destroy(himl);
    // No such resource, no file names, no icons.
    EXPECT_EQ(ImageList_LoadImageA(self, "IDB_NONE", 1, 1, kWhite, IMAGE_BITMAP, 0), nullptr);
    EXPECT_EQ(ImageList_LoadImageA(self, "IDB_SMALL", 1, 1, kWhite, IMAGE_BITMAP, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(ImageList_LoadImageA(self, "IDB_SMALL", 1, 1, kWhite, IMAGE_ICON, 0), nullptr);
}

TEST(ImageListTest, HandlesThatAreNoImageListAreRefused) {
    HIMAGELIST himl = ImageList_Create(2, 2, ILC_COLOR24, 1, 1);
    ASSERT_TRUE(ImageList_Destroy(himl));
    HMENU menu = CreatePopupMenu();
    for (HIMAGELIST bad : {himl, static_cast<HIMAGELIST>(nullptr), reinterpret_cast<HIMAGELIST>(menu)}) {
        SetLastError(0);
        EXPECT_EQ(ImageList_GetImageCount(bad), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(ImageList_Destroy(bad));
        int cx = 0, cy = 0;
        EXPECT_FALSE(ImageList_GetIconSize(bad, &cx, &cy));
    }
    DestroyMenu(menu);
    EXPECT_EQ(ImageList_Create(0, 2, ILC_COLOR24, 1, 1), nullptr);
}

} // namespace imagelist_test

namespace imagelistdrag_test {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A list of one square image of `size` in `color`, its top-left 2 x 2 pixels transparent.
HIMAGELIST Square(int size, COLORREF color) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size, size, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const int stride = (size * 3 + 3) & ~3;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            BYTE* p = static_cast<BYTE*>(bits) + (size - 1 - y) * stride + x * 3;
            const COLORREF c = x < 2 && y < 2 ? kMagenta : color;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 1, 1);
    ImageList_AddMasked(list, bitmap, kMagenta);
    DeleteObject(bitmap);
    return list;
}

class ImageListDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ImageListDragTestWindow";
        m_brush = CreateSolidBrush(kGreen);
        wc.hbrBackground = m_brush;
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 50, 50, 100, 80, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        gx::PumpMessages();
        m_red = Square(8, kRed);
    }
    void TearDown() override {
        ImageList_EndDrag();
        DestroyWindow(m_window);
        UnregisterClassA("ImageListDragTestWindow", nullptr);
        DeleteObject(m_brush);
        ImageList_Destroy(m_red);
        gx::PumpMessages();
    }
    // The colours of the window's client pixels at the points, from one snapshot.
    std::vector<COLORREF> At(HWND window, std::vector<POINT> points) const {
        HBITMAP shot = gx::WindowSnapshot(window);
        DIBSECTION ds{};
        std::vector<COLORREF> colors;
        if (!gx::FlushBitmap(shot, &ds)) return colors;
        for (POINT p : points) {
            const BYTE* px = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                             (ds.dsBm.bmHeight - 1 - p.y) * ds.dsBm.bmWidthBytes + p.x * 3;
            colors.push_back(RGB(px[2], px[1], px[0]));
        }
        DeleteObject(shot);
        return colors;
    }

    HBRUSH m_brush = nullptr;
    HWND m_window = nullptr;
    HIMAGELIST m_red = nullptr;
};

TEST_F(ImageListDragTest, CallsOtherThanBeginDragNeedADrag) {
    EXPECT_FALSE(ImageList_DragEnter(m_window, 1, 1));
    EXPECT_FALSE(ImageList_DragMove(1, 1));
    EXPECT_FALSE(ImageList_DragShowNolock(TRUE));
    EXPECT_FALSE(ImageList_DragLeave(m_window));
    EXPECT_FALSE(ImageList_SetDragCursorImage(m_red, 0, 0, 0));
    EXPECT_FALSE(ImageList_BeginDrag(m_red, 1, 0, 0)); // no such image
    EXPECT_FALSE(ImageList_BeginDrag(nullptr, 0, 0, 0));
    EXPECT_FALSE(gx::DragImageState().dragging);
    ImageList_EndDrag(); // nothing to end
    ASSERT_TRUE(ImageList_BeginDrag(m_red, 0, 0, 0));
    EXPECT_FALSE(ImageList_DragEnter(m_window, 1, 1) && ImageList_DragEnter(m_window, 1, 1)); // entered once
}

TEST_F(ImageListDragTest, TheImageShowsOverTheWindowWhereItIsAndLeavesItsPixelsBehind) {
    // The drag image is a copy: destroying the list does not end or change it.
    HIMAGELIST copy = Square(8, kRed);
    ASSERT_TRUE(ImageList_BeginDrag(copy, 0, 2, 3));
    ImageList_Destroy(copy);
    EXPECT_FALSE(gx::DragImageState().shown);
    ASSERT_TRUE(ImageList_DragEnter(m_window, 20, 20)); // the image's top-left at (18, 17)
    gx::DragImageInfo state = gx::DragImageState();
    EXPECT_TRUE(state.dragging);
    EXPECT_TRUE(state.shown);
    EXPECT_EQ(state.window, m_window);
    EXPECT_EQ(state.point.x, 20);
    EXPECT_EQ(state.point.y, 20);
    EXPECT_EQ(state.size.cx, 8);
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<POINT> points;
        std::vector<COLORREF> colors;
    };
    const Step steps[] = {
        {"entered", [] {}, {{22, 20}, {25, 24}, {18, 17}, {26, 20}, {40, 30}},
         {kRed, kRed, kGreen, kGreen, kGreen}},
        {"moved", [] { ImageList_DragMove(40, 30); }, {{22, 20}, {42, 30}, {45, 34}},
         {kGreen, kRed, kRed}},
        {"hidden", [] { ImageList_DragShowNolock(FALSE); }, {{42, 30}}, {kGreen}},
        {"moved hidden", [] { ImageList_DragMove(60, 40); }, {{62, 40}, {42, 30}}, {kGreen, kGreen}},
        {"shown", [] { ImageList_DragShowNolock(TRUE); }, {{62, 40}}, {kRed}},
        // Painting that waits is done first, so that the image stays over it.
        {"over a repaint", [this] {
             InvalidateRect(m_window, nullptr, TRUE);
             ImageList_DragMove(61, 40);
         }, {{61, 40}, {66, 44}, {67, 44}}, {kRed, kRed, kGreen}},
        {"left", [this] { ImageList_DragLeave(m_window); }, {{61, 40}}, {kGreen}},
    };
    for (const Step& s : steps) {
        s.act();
        gx::PumpMessages();
        EXPECT_EQ(At(m_window, s.points), s.colors) << s.name;
    }
    EXPECT_FALSE(gx::DragImageState().shown);
    EXPECT_TRUE(gx::DragImageState().dragging);
    ImageList_EndDrag();
    EXPECT_FALSE(gx::DragImageState().dragging);
}

TEST_F(ImageListDragTest, ACursorImageJoinsTheDragImageAtItsHotSpotAndFramesCount) {
    HIMAGELIST cursor = Square(4, kBlue);
    ASSERT_TRUE(ImageList_BeginDrag(m_red, 0, 4, 4));
    ASSERT_TRUE(ImageList_DragEnter(m_window, 30, 30)); // red over (26, 26)-(34, 34)
    // The cursor's hot spot (1, 1) on the drag's (4, 4): blue over (29, 29)-(33, 33), drawn at once.
    ASSERT_TRUE(ImageList_SetDragCursorImage(cursor, 0, 1, 1));
    EXPECT_EQ(At(m_window, {{27, 31}, {31, 31}, {32, 32}}), (std::vector<COLORREF>{kRed, kBlue, kBlue}));
    EXPECT_EQ(gx::DragImageState().size.cx, 8);
    // A hot spot past the drag image's corner grows the image to the left and up.
    ASSERT_TRUE(ImageList_SetDragCursorImage(cursor, 0, 6, 0));
    const gx::DragImageInfo state = gx::DragImageState();
    EXPECT_EQ(state.size.cx, 10);
    EXPECT_EQ(state.hotspot.x, 6);
    EXPECT_EQ(At(m_window, {{25, 32}, {28, 28}}), (std::vector<COLORREF>{kBlue, kRed}));
    ImageList_EndDrag();
    EXPECT_EQ(At(m_window, {{25, 32}, {28, 28}}), (std::vector<COLORREF>{kGreen, kGreen}));
    ImageList_Destroy(cursor);
    // A window with a frame: the point is taken from the window's corner, not the client area's.
    // (A tree view with WS_BORDER has a 1-pixel frame; its client area is the window colour.)
    HWND framed = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 60, 50, m_window,
                                  nullptr, nullptr, nullptr);
    gx::PumpMessages();
    ASSERT_TRUE(ImageList_BeginDrag(m_red, 0, 0, 0));
    ASSERT_TRUE(ImageList_DragEnter(framed, 10, 10));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(At(framed, {{8, 8}, {11, 11}, {16, 16}, {17, 17}}),
              (std::vector<COLORREF>{window, kRed, kRed, window}));
    ImageList_EndDrag();
    DestroyWindow(framed);
}

} // namespace imagelistdrag_test
