// The GUI font: character sets of locales, the face for English and Japanese users with and without
// the NT family's registry values, the 95 family's message font record (short ones too), the large
// East Asian face among the installed fonts, the platform test, and copies of the font enumerator.
// The registry lives in a temporary home; the static state is reset between cases.
#include "intlsupport.h"

#include <gxwin.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace intlsupport_test {

class SysFont : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("intlsupport_tests_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
        gx::RegistrySetFile((home_ / "registry.reg").string());
        Reset();
    }
    void TearDown() override {
        Reset();
        gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, nullptr);
        gx::SetVersion(0);
        gx::AddFontFace("", 0);
        gx::RegistrySetFile("");
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    // The state a process starts with.
    static void Reset() {
        WinSysFontInfo::Destroy();
        WinSysFontInfo::s_HasNativeFont = -1;
        WinSysFontInfo::s_bCharSet = 1;
        WinSysFontInfo::s_nHeight = 8;
        WinSysFontInfo::Initialized() = 0;
    }
    static void Japanese() { gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, "0411"); }
    static void SetValue(HKEY root, const char* path, const char* name, DWORD type, const void* data,
                         DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static constexpr const char* kGre = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\GRE_Initialize";
    static void NtValues(const char* face, DWORD faceBytes) {
        SetValue(HKEY_LOCAL_MACHINE, kGre, "GUIFont.Facename", REG_SZ, face, faceBytes);
        const DWORD charSet = 128, height = 9;
        SetValue(HKEY_LOCAL_MACHINE, kGre, "GUIFont.CharSet", REG_DWORD, &charSet, 4);
        SetValue(HKEY_LOCAL_MACHINE, kGre, "GUIFont.Height", REG_DWORD, &height, 4);
    }
    std::filesystem::path home_;
};

TEST_F(SysFont, CharacterSetsOfLocales) {
    struct Case {
        LCID locale;
        BYTE charSet;
        bool dbcs;
    };
    const Case cases[] = {{0x0404, 136, true},  {0x0408, 161, false}, {0x040D, 177, false},
                          {0x0411, 128, true},  {0x0412, 129, true},  {0x0419, 204, false},
                          {0x041E, 222, false}, {0x041F, 162, false}, {0x0804, 134, true},
                          {0x0812, 130, false}, {0x0409, 1, false},   {0x0407, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(WinSysFontInfo::DefaultCharSet(c.locale), c.charSet);
        EXPECT_EQ(WinSysFontInfo::IsDBCS(c.charSet) != 0, c.dbcs);
    }
    EXPECT_EQ(WinSysFontInfo::DefaultCharSet(0), 1); // the user's: en-US
    Japanese();
    EXPECT_EQ(WinSysFontInfo::DefaultCharSet(0), 128);
}

TEST_F(SysFont, EnglishUsersGetTheFaceTheyAsk) {
    WinSysFontInfo info;
    EXPECT_STREQ(info.FaceName("Arial", 0), "Arial");
    EXPECT_EQ(WinSysFontInfo::Initialized(), 0); // the registry was not looked at
    EXPECT_EQ(WinSysFontInfo::s_HasNativeFont, -1);
}

TEST_F(SysFont, JapaneseUsersGetTheNtFamilysGuiFont) {
    Japanese();
    NtValues("MS UI Gothic", 12); // written without its NUL: read back terminated
    WinSysFontInfo info;
    EXPECT_STREQ(info.FaceName("Arial", 0), "MS UI Gothic");
    EXPECT_EQ(info.CharSet(), 128);
    EXPECT_EQ(info.Height(), 9);
    EXPECT_EQ(WinSysFontInfo::s_HasNativeFont, 1);
    // Found once per process: later registry changes are not seen.
    NtValues("Other", 6);
    EXPECT_STREQ(WinSysFontInfo().FaceName(nullptr, 0), "MS UI Gothic");
    // Destroy frees the face.
    WinSysFontInfo::Destroy();
    EXPECT_EQ(info.FaceName(nullptr, 0), nullptr);
}

TEST_F(SysFont, WithoutTheValuesTheDefaultFace) {
    Japanese();
    WinSysFontInfo info;
    EXPECT_STREQ(info.FaceName(nullptr, 0), "MS Sans Serif");
    EXPECT_EQ(WinSysFontInfo::s_HasNativeFont, 0);
    EXPECT_STREQ(WinSysFontInfo::SysFaceName(), "MS Sans Serif");
    EXPECT_STREQ(info.FaceName("Arial", 0), "Arial");
    EXPECT_EQ(info.Height(), 8);
    EXPECT_EQ(info.CharSet(), 1);
    // A face value that is not there fails the whole search.
    Reset();
    const DWORD height = 9;
    SetValue(HKEY_LOCAL_MACHINE, kGre, "GUIFont.Height", REG_DWORD, &height, 4);
    EXPECT_STREQ(info.FaceName(nullptr, 0), "MS Sans Serif");
    EXPECT_EQ(WinSysFontInfo::s_HasNativeFont, 0);
}

TEST_F(SysFont, The95FamilysMessageFontRecord) {
    Japanese();
    gx::SetVersion(0xC0000004); // top bit set, major version 4
    struct Case {
        const char* label;
        std::vector<uint8_t> record;
        const char* face;
        int height;
    };
    auto record = [](int16_t height, const char* face, size_t faceBytes) {
        std::vector<uint8_t> r(18, 0);
        std::memcpy(r.data(), &height, 2);
        r[2] = 0x7F; // the bytes after the 16-bit height are not part of it
        r[3] = 0x7F;
        r.insert(r.end(), face, face + faceBytes);
        return r;
    };
    const Case cases[] = {
        {"face with its NUL", record(-11, "Tahoma", 7), "Tahoma", -11},
        {"face to the record's end", record(13, "MS UI Gothic", 12), "MS UI Gothic", 13},
        {"a record too short for a face", record(13, "", 0), "MS Sans Serif", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        SetValue(HKEY_USERS, ".Default\\Control Panel\\desktop\\windowmetrics", "MessageFont", REG_BINARY,
                 c.record.data(), DWORD(c.record.size()));
        WinSysFontInfo info;
        EXPECT_STREQ(info.FaceName(nullptr, 0), c.face);
        EXPECT_EQ(info.Height(), c.height);
        EXPECT_EQ(info.CharSet(), 1); // not changed by the record
    }
}

TEST_F(SysFont, TheLargeEastAsianFaceWhenInstalled) {
    Japanese();
    WinSysFontInfo info;
    EXPECT_STREQ(info.FaceName(nullptr, 1), "MS Sans Serif"); // not installed
    Reset();
    gx::AddFontFace("MS Gothic", ANSI_CHARSET); // of another set: not found
    EXPECT_STREQ(info.FaceName(nullptr, 1), "MS Sans Serif");
    Reset();
    gx::AddFontFace("MS Gothic", SHIFTJIS_CHARSET);
    EXPECT_STREQ(info.FaceName(nullptr, 1), "MS Gothic");
    EXPECT_EQ(WinSysFontInfo::s_HasNativeFont, 1);

    LOGFONTA font{};
    font.lfCharSet = SHIFTJIS_CHARSET;
    EXPECT_TRUE(FindFont("MS Gothic", &font).Found());
    EXPECT_FALSE(FindFont("ms gothic", &font).Found()); // compared case-sensitively
}

TEST_F(SysFont, PlatformsByVersion) {
    struct Case {
        DWORD version;
        SysInfo::OSPlatform platform;
    };
    const Case cases[] = {
        {0x0A280105, SysInfo::WinNTFamily}, // 5.1, build 2600
        {0x23F00206, SysInfo::WinNTFamily}, {0x00000003, SysInfo::WinNTFamily},
        {0xC0000004, SysInfo::Win95Family}, {0xC0000A04, SysInfo::Win95Family},
        {0x80000003, SysInfo::Win32Old},    {0x80000000, SysInfo::Win32Old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        gx::SetVersion(c.version);
        EXPECT_EQ(SysInfo::getOSPlatform(), c.platform);
    }
    // An older platform finds no font and records no face.
    Japanese();
    gx::SetVersion(0x80000003);
    WinSysFontInfo info;
    EXPECT_STREQ(info.FaceName(nullptr, 0), "MS Sans Serif");
    EXPECT_EQ(WinSysFontInfo::SysFaceName(), nullptr);
}

// A copy of an enumerator opens a device context of its own: destroying the original leaves the
// copy's working, and each deletes only its own.
TEST_F(SysFont, CopiesOfTheEnumeratorOwnTheirDeviceContexts) {
    struct Probe : EnumFontBase {
        HDC dc() const { return m_hDC; }
    };
    auto* original = new Probe;
    ASSERT_TRUE(original->IsDCValid());
    Probe copy(*original);
    Probe assigned;
    assigned = *original;
    EXPECT_NE(copy.dc(), original->dc());
    EXPECT_EQ(GetDeviceCaps(copy.dc(), LOGPIXELSX), GetDeviceCaps(original->dc(), LOGPIXELSX));
    const HDC originalDc = original->dc();
    delete original;
    EXPECT_EQ(GetDeviceCaps(originalDc, LOGPIXELSX), 0); // deleted
    EXPECT_EQ(GetDeviceCaps(copy.dc(), LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(assigned.dc(), LOGPIXELSX), 96);
}

// IntlSupport.so through the module table: the classes' members are exported by their C++ names.
TEST(IntlSupportModule, ExportsTheClasses) {
    HMODULE module = LoadLibraryA(INTLSUPPORT_MODULE);
    ASSERT_NE(module, nullptr);
    for (const char* name :
         {"_ZN8FileNameC1EPKcS1_z", "_ZN8FileName8BaseNameEv", "_ZN8FileName7DirNameEv",
          "_ZN14WinSysFontInfo8FaceNameEPKci", "_ZN14WinSysFontInfo14DefaultCharSetEj",
          "_ZN14WinSysFontInfo15s_HasNativeFontE", "_ZTV14WinSysFontInfo", "_ZN12EnumFontBaseC1Ev",
          "_ZN12EnumFontBaseC1ERKS_", "_ZN8FindFontC1EPKcP11tagLOGFONTA", "_ZN7SysInfo13getOSPlatformEv",
          "_ZTI20winsysfontinfo_error"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    using Platform = SysInfo::OSPlatform (*)();
    auto platform = reinterpret_cast<Platform>(
        reinterpret_cast<void*>(GetProcAddress(module, "_ZN7SysInfo13getOSPlatformEv")));
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform(), SysInfo::WinNTFamily);
    EXPECT_TRUE(FreeLibrary(module));
}

} // namespace intlsupport_test
