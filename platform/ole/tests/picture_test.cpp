// Picture objects: their properties by name, and the handle freed with the last release when owned.
#include <gtest/gtest.h>

#include <gxdispatch.h>
#include <olectl.h>
#include <windows.h>

namespace picture_test {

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
    EXPECT_EQ(Property(picture, u"width"), 2540);
    EXPECT_EQ(Property(picture, u"Height"), 1270);
    EXPECT_EQ(Property(picture, u"Handle"), LONG(reinterpret_cast<uintptr_t>(bitmap)));
    EXPECT_EQ(gx::ole::DispatchGet(picture, u"Render").hr, DISP_E_UNKNOWNNAME);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(picture->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    picture->Release();
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "owned: freed with the last release";

    HDC dc = CreateMetaFileA(nullptr);
    desc.picType = PICTYPE_METAFILE;
    desc.wmf.hmeta = CloseMetaFile(dc);
    desc.wmf.xExt = 100;
    desc.wmf.yExt = 50;
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IDispatch, FALSE, reinterpret_cast<void**>(&picture)), S_OK);
    EXPECT_EQ(Property(picture, u"Type"), PICTYPE_METAFILE);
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
    EXPECT_EQ(picture, nullptr);
}

} // namespace picture_test
