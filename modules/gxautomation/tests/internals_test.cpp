// The module's own services: the version reader's choice of translation, the registration value of
// the profile file, ANSI text as BSTR, and the Application's pending drawing template.
#include "application.h"

#include "hostfixture.h"

#include <gxwin.h>

namespace internals_test {

TEST(VersionReader, ChoosesTheTranslationPair) {
    const char* file = GXAUTO_TEST_MODULES "/GxVersionTest.so";
    const struct {
        WORD language, codePage;
        const char* expected;
    } cases[] = {
        {0, 0, "de 1252"},          // language 0: the first pair
        {0x409, 0, "en 1200"},      // the language, any code page
        {0x407, 1200, "de 1200"},   // the language with that code page
        {0x407, 0, "de 1252"},      // its first pair
        {0x407, 437, "de 1252"},    // met only with other code pages: its first pair
        {0x411, 1200, "de 1252"},   // not there at all: the first pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        char text[64];
        ASSERT_EQ(gxauto::ReadVersionValue(file, c.language, c.codePage, "ProductName", text, sizeof text), S_OK);
        EXPECT_STREQ(text, c.expected);
    }
    char small[4];
    ASSERT_EQ(gxauto::ReadVersionValue(file, 0x409, 0, "ProductName", small, sizeof small), S_OK);
    EXPECT_STREQ(small, "en ");
    char text[64];
    EXPECT_EQ(gxauto::ReadVersionValue(file, 0, 0, "FileVersion", text, sizeof text), E_FAIL);
    EXPECT_EQ(gxauto::ReadVersionValue("/no/such/module.so", 0, 0, "ProductName", text, sizeof text), E_FAIL);
    // The module's own block (this program carries it).
    ASSERT_EQ(gxauto::ReadOwnVersionValue("ProductName", text, sizeof text), S_OK);
    EXPECT_STREQ(text, "Korvan SDK");
}

TEST(AnsiText, ToBstr) {
    EXPECT_EQ(gxauto::AnsiToBstr(nullptr, -1), nullptr);
    EXPECT_EQ(gxauto::AnsiToBstr("abc", 0), nullptr);
    BSTR all = gxauto::AnsiToBstr("f\xfcr", -1);
    EXPECT_EQ(std::u16string(all), u"f\u00fcr");
    BSTR part = gxauto::AnsiToBstr("abcdef", 2);
    EXPECT_EQ(SysStringLen(part), 2u);
    SysFreeString(all);
    SysFreeString(part);
}

// A file name comes back byte for byte through the object model, UTF-8 or not: a byte that starts no
// UTF-8 character travels as U+DC80..U+DCFF, as Python carries it.
TEST(FileNameText, BytesComeBackAsTheyWere) {
    const struct {
        const char* bytes;
        std::u16string wide;
    } names[] = {
        {"/p/caf\xC3\xA9.igs", u"/p/caf\u00E9.igs"},
        {"/p/\xE6\x97\xA5\xE6\x9C\xAC.gxd", u"/p/\u65E5\u672C.gxd"},
        {"/p/x\xF0\x9F\x98\x80", u"/p/x\U0001F600"},
        {"/p/caf\xE9.stl", u"/p/caf\xDCE9.stl"},             // a byte of the ANSI page
        {"/p/\xE6\x97.gxd", u"/p/\xDCE6\xDC97.gxd"},          // a character cut short
        {"/p/\xED\xA0\x80\xC0\xAF", u"/p/\xDCED\xDCA0\xDC80\xDCC0\xDCAF"}, // a surrogate, an overlong form
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.bytes);
        BSTR wide = gxauto::FileNameToBstr(n.bytes);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::u16string(wide, SysStringLen(wide)), n.wide);
        const gxauto::FileNameText back(wide);
        EXPECT_EQ(back.str(), n.bytes);
        EXPECT_EQ(back.Held(GUID_NULL), S_OK);
        SysFreeString(wide);
    }
    // Half of a pair that carries no byte is no file name.
    BSTR half = SysAllocString(u"a\xD800" u"b");
    EXPECT_EQ(gxauto::FileNameText(half).Held(GUID_NULL), E_INVALIDARG);
    SysFreeString(half);
}

using Internals = HostTest;

// The registration value of the profile file is a path of any length: a home deeper than the fixed
// buffers of old does not overflow or cut it.
TEST_F(Internals, ProfileNameOfALongHome) {
    std::string deep = home_.string();
    while (deep.size() < 1500)
        deep += "/profiles-folder-of-a-user-with-a-long-name";
    HostSetHomeDir(deep);
    EXPECT_EQ(gxauto::ProfileNameVariable(), deep + "/Profiles/zemogx.ini");
    HostSetHomeDir(home_.string());
}

TEST_F(Internals, AnOuterTakesOnlyIUnknown) {
    struct Outer : IUnknown {
        STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
    } outer;
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(HookApplication(&outer, IID_IApplication, &out, app_), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(GetApplicationObject(FALSE), nullptr);
}

TEST_F(Internals, PendingDrawingTemplateIsTakenOnce) {
    IUnknown* unk = nullptr;
    ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unk, app_), S_OK);
    CApplicationObject* app = GetApplicationObject(FALSE);
    ASSERT_NE(app, nullptr);
    const struct {
        const char* set; // null: none pending
        int flag;
        const char* name;
        int takenFlag;
    } cases[] = {{nullptr, 0, nullptr, 0}, {"plan.dwg", 0, "plan.dwg", 0}, {"", 5, nullptr, 5}};
    for (const auto& c : cases) {
        app->SetNewDrawingTemplate(c.set, c.flag);
        char* name = reinterpret_cast<char*>(1);
        int flag = -1;
        app->TakeNewDrawingTemplate(&name, &flag);
        EXPECT_EQ(flag, c.takenFlag);
        if (c.name) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        CoTaskMemFree(name);
        // Taken: a second call finds nothing pending and the flag back at 1.
        app->TakeNewDrawingTemplate(&name, &flag);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(flag, 1);
    }
    unk->Release();
    EXPECT_EQ(GetApplicationObject(FALSE), nullptr);
}

} // namespace internals_test
