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
