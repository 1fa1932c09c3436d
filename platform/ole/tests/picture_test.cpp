// Picture objects: their properties by name, and the handle freed with the last release when owned;
// IPicture's sizes and rendering into a device context.
#include <gtest/gtest.h>

#include <gxdispatch.h>
#include <olectl.h>
#include <windows.h>

#include <string>

namespace picture_test {

// Creates picture objects from bitmaps and metafiles and checks them through two interfaces:
// properties by name over IDispatch, sizes and drawing over IPicture. Pixels supplies both ends of
// the drawing tests: one instance paints the source bitmap and gives it up to a picture, others
// receive the rendering and turn their rows into letters to compare. The ownership flag passed at
// creation decides whether the last release of the picture frees the handle or the test has to.
LONG Property(IDispatch* picture, const char16_t* name) {
    auto r = gx::ole::DispatchGet(picture, name);
    EXPECT_EQ(r.hr, S_OK) << int(name[0]);
    return r.value.lVal;
}

TEST(Picture, BitmapAndMetafilePicturesAnswerTheirPropertiesAndOwnTheirHandles) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 96, 48);
    ReleaseDC(nullptr, screen);
    PICTDESC desc{};
    desc.cbSizeofstruct = 20;
    desc.picType = PICTYPE_BITMAP;
    desc.bmp.hbitmap = bitmap;
    IDispatch* picture = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IDispatch, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
    EXPECT_EQ(Property(picture, u"Type"), PICTYPE_BITMAP);
    // Sizes come back in HIMETRIC, 2540 to the inch: 96 pixels at 96 per inch are 2540, and 48 are
    // 1270. The lower-case name also shows that the lookup ignores case.
    EXPECT_EQ(Property(picture, u"width"), 2540);
    EXPECT_EQ(Property(picture, u"Height"), 1270);
    EXPECT_EQ(Property(picture, u"Handle"), LONG(reinterpret_cast<uintptr_t>(bitmap)));
    EXPECT_EQ(gx::ole::DispatchGet(picture, u"Render").hr, DISP_E_UNKNOWNNAME);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(picture->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    picture->Release();
    // GetObjectType answers 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "owned: freed with the last release";

    HDC dc = CreateMetaFileA(nullptr);
    desc.picType = PICTYPE_METAFILE;
    desc.wmf.hmeta = CloseMetaFile(dc);
    desc.wmf.xExt = 100;
    desc.wmf.yExt = 50;
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IDispatch, FALSE, reinterpret_cast<void**>(&picture)), S_OK);
    EXPECT_EQ(Property(picture, u"Type"), PICTYPE_METAFILE);
    // A metafile's extent is reported as given, without the pixel conversion a bitmap goes
    // through.
    EXPECT_EQ(Property(picture, u"Width"), 100);
    picture->Release();
    EXPECT_TRUE(DeleteMetaFile(desc.wmf.hmeta)) << "not owned: left to the caller";

    EXPECT_EQ(OleCreatePictureIndirect(nullptr, IID_IDispatch, TRUE, reinterpret_cast<void**>(&picture)),
              E_INVALIDARG);
    desc.picType = 3;
    EXPECT_EQ(OleCreatePictureIndirect(&desc, IID_IDispatch, TRUE, reinterpret_cast<void**>(&picture)),
              E_INVALIDARG);
    desc.picType = PICTYPE_BITMAP;
    EXPECT_EQ(OleCreatePictureIndirect(&desc, IID_ITypeInfo, TRUE, reinterpret_cast<void**>(&picture)),
              E_NOINTERFACE);
    // The pointer still held the address of the released picture after the metafile part, so null
    // here shows that failing calls overwrite it.
    EXPECT_EQ(picture, nullptr);
}

// A 24-bit bitmap selected into a memory context, its pixels read from its rows.
struct Pixels {
    Pixels(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A positive height makes the rows bottom-up in memory, which Row relies on when it finds
        // a line.
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        // The ground colour matches none of the letters in Row, so untouched pixels read as dots.
        Fill(0, 0, w, h, RGB(9, 9, 9));
    }
    ~Pixels() {
        // The bitmap has to leave the context before it can be deleted. After Release both handles
        // are null and nothing is freed here.
        if (dc) SelectObject(dc, old), DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
    }
    void Fill(int x, int y, int w, int h, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ previous = SelectObject(dc, brush);
        PatBlt(dc, x, y, w, h, PATCOPY);
        // The brush must be deselected before DeleteObject can free it.
        SelectObject(dc, previous);
        DeleteObject(brush);
    }
    // Hands the bitmap over (deselected), for a picture that owns it.
    HBITMAP Release() {
        SelectObject(dc, old);
        DeleteDC(dc);
        dc = nullptr;
        HBITMAP b = bitmap;
        bitmap = nullptr;
        return b;
    }
    // One letter a pixel: r, g, b, w, or . for the ground.
    std::string Row(int y) {
        // GDI may batch drawing calls; the flush makes them land in the pixel memory before it is
        // read directly.
        GdiFlush();
        std::string row;
        // Rows are padded to a multiple of four bytes: 2 pixels take 6 bytes and a stride of 8, 6
        // pixels take 18 and a stride of 20.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
        for (int x = 0; x < width; ++x) {
            const BYTE* p = bits + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
            const COLORREF c = RGB(p[2], p[1], p[0]);
            row += c == RGB(255, 0, 0) ? 'r' : c == RGB(0, 255, 0) ? 'g' : c == RGB(0, 0, 255) ? 'b' : c == RGB(255, 255, 255) ? 'w' : '.';
        }
        return row;
    }
    int width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
};

// A 2 x 2 picture (top row red, green; bottom row blue, white) rendered upright from the source
// rectangle that starts at its top in HIMETRIC with a negative height, upside down with a positive
// one, and stretched into a cell of 4 x 4 pixels.
TEST(Picture, RendersABitmapIntoAContextInPixels) {
    Pixels source(2, 2);
    source.Fill(0, 0, 1, 1, RGB(255, 0, 0));
    source.Fill(1, 0, 1, 1, RGB(0, 255, 0));
    source.Fill(0, 1, 1, 1, RGB(0, 0, 255));
    source.Fill(1, 1, 1, 1, RGB(255, 255, 255));
    PICTDESC desc{};
    desc.cbSizeofstruct = 20;
    desc.picType = PICTYPE_BITMAP;
    desc.bmp.hbitmap = source.Release();
    IPicture* picture = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    SHORT type = 0;
    ASSERT_EQ(picture->get_Width(&w), S_OK);
    ASSERT_EQ(picture->get_Height(&h), S_OK);
    ASSERT_EQ(picture->get_Type(&type), S_OK);
    EXPECT_EQ(w, 53); // 2 pixels at 96 per inch
    EXPECT_EQ(h, 53);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(picture->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(Property(dispatch, u"Width"), w);
    dispatch->Release();

    // Source y counts upwards from the bottom edge. With h at 53, starting at 53 or 52 and going
    // down by 53 gives the same upright image; starting at 0 and going up flips it.
    const struct {
        const char* name;
        LONG ySrc, cySrc;
        const char* top;
        const char* bottom;
    } cases[] = {{"from the top, height negative", h - 1, -h, "rrgg", "bbww"},
                 {"from the top exactly", h, -h, "rrgg", "bbww"},
                 {"height positive", 0, h, "bbww", "rrgg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is wider than the 4 pixel cell drawn at x 1, so columns 0 and 5 must keep the
        // ground colour. Each source pixel covers 2 x 2 target pixels.
        Pixels target(6, 4);
        ASSERT_EQ(picture->Render(target.dc, 1, 0, 4, 4, 0, c.ySrc, w, c.cySrc, nullptr), S_OK);
        EXPECT_EQ(target.Row(0), std::string(".") + c.top + ".");
        EXPECT_EQ(target.Row(1), std::string(".") + c.top + ".");
        EXPECT_EQ(target.Row(3), std::string(".") + c.bottom + ".");
    }
    // The left half of the source only, into one pixel column each.
    Pixels target(2, 2);
    // Half of 53 is 26 in whole numbers, just under one source pixel, and must still select the
    // whole left column. Column 1 of the target stays ground.
    ASSERT_EQ(picture->Render(target.dc, 0, 0, 1, 2, 0, h, w / 2, -h, nullptr), S_OK);
    EXPECT_EQ(target.Row(0), "r.");
    EXPECT_EQ(target.Row(1), "b.");
    EXPECT_EQ(picture->Render(nullptr, 0, 0, 1, 1, 0, h, w, -h, nullptr), E_INVALIDARG);
    EXPECT_EQ(picture->Render(target.dc, 0, 0, 1, 1, 0, h, w, 0, nullptr), E_INVALIDARG);
    // A count of zero shows that neither the dispatch query nor the Render calls left a reference
    // behind.
    EXPECT_EQ(picture->Release(), 0u);

    HDC meta = CreateMetaFileA(nullptr);
    desc.picType = PICTYPE_METAFILE;
    desc.wmf.hmeta = CloseMetaFile(meta);
    desc.wmf.xExt = 100;
    desc.wmf.yExt = 50;
    // Created as owner, so the metafile goes with the picture and is not deleted here.
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
    DWORD attributes = 0;
    EXPECT_EQ(picture->get_Attributes(&attributes), S_OK);
    EXPECT_EQ(attributes, DWORD(PICTURE_SCALABLE));
    // A metafile picture reports its size and attributes, but drawing it is refused even with a
    // valid context and rectangle.
    EXPECT_EQ(picture->Render(target.dc, 0, 0, 1, 1, 0, 50, 100, -50, nullptr), E_NOTIMPL);
    picture->Release();
}

} // namespace picture_test
