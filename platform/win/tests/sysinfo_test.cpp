// The system's version and locale with their test controls, the thread ANSI page, the multibyte string
// functions over the single-byte page, and font enumeration by character set.
#include <gxwin.h>
#include <mbstring.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace sysinfo_test {

TEST(SysInfo, VersionAndLocaleWithTheirOverrides) {
    const DWORD version = GetVersion();
    EXPECT_EQ(version & 0x80000000u, 0u); // the NT family
    // The low byte of the version is the major number.
    EXPECT_GE(version & 0xFF, 5u);
    // The top bit is set here and clear in the system's own value, so the two cannot be confused.
    gx::SetVersion(0xC0000A04);
    EXPECT_EQ(GetVersion(), 0xC0000A04u);
    // Zero removes the override, and the value read at the start comes back.
    gx::SetVersion(0);
    EXPECT_EQ(GetVersion(), version);

    // A marker value, to show that asking for the locale leaves the last error alone.
    SetLastError(77);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetLastError(), 77u);
    // The text is read as hexadecimal: "0411" becomes 0x0411. Text that is no number gives the
    // default 0x0409 again.
    gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, "0411");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
    gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, "junk");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, nullptr);

    EXPECT_TRUE(DisableThreadLibraryCalls(GetModuleHandleA(nullptr)));
    EXPECT_FALSE(DisableThreadLibraryCalls(nullptr));
}

TEST(SysInfo, ThreadAnsiPageIsTheAnsiPage) {
    const char text[] = "caf\xe9";
    char16_t wide[8] = {};
    // Length -1 converts up to and including the NUL, so four characters count as 5.
    ASSERT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide, 8), 5);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    char back[8] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, back, 8, nullptr, nullptr), 5);
    EXPECT_STREQ(back, text);
}

TEST(SysInfo, MultibyteFunctionsRunSingleByte) {
    const auto* path = reinterpret_cast<const unsigned char*>("C:\\dir\\file.txt");
    // Stepping back from the d at 3 gives the backslash at 2. At the start of the string there is
    // nothing before, hence null.
    EXPECT_EQ(_mbsdec(path, path + 3), path + 2);
    EXPECT_EQ(_mbsdec(path, path), nullptr);
    EXPECT_EQ(_mbsrchr(path, '\\'), path + 6);
    EXPECT_EQ(_mbsrchr(path, '/'), nullptr);
    // The low byte 0x5C is the backslash, so a search that dropped the high byte would wrongly
    // find path + 6.
    EXPECT_EQ(_mbsrchr(path, 0x815C), nullptr); // no double-byte character on this page
    // Searching for 0 finds the terminator, which follows the 15 characters.
    EXPECT_EQ(_mbsrchr(path, 0), path + 15);

    unsigned char out[8];
    std::memset(out, 'x', sizeof out);
    // A short source is filled up with NULs to the count, here bytes 2 and 3; byte 4 keeps its
    // marker.
    _mbsnbcpy(out, reinterpret_cast<const unsigned char*>("ab"), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), std::string("ab\0\0x", 5));
    std::memset(out, 'x', sizeof out);
    _mbsnbcpy(out, reinterpret_cast<const unsigned char*>("abcdef"), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "abcx"); // left unterminated

    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {{"InsertBasePoint", "insertbasepoint", 0},
                          {"\xc9t\xe9", "\xe9T\xc9", 0},
                          {"abc", "abd", -1},
                          {"abc", "ab", 1},
                          {"", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        const int r = _mbsicmp(reinterpret_cast<const unsigned char*>(c.a),
                               reinterpret_cast<const unsigned char*>(c.b));
        // Only the sign of the result is compared, reduced to -1, 0 or 1, since its size carries
        // no meaning.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }

    struct WideCase {
        const char16_t *a, *b;
        int sign;
    };
    const WideCase wide[] = {{u"/Tmp/Part.STL", u"/tmp/part.stl", 0},
                             {u"\u00c9t\u00e9", u"\u00e9T\u00c9", 0},
                             {u"\u00d7", u"\u00f7", -1}, // multiplication and division signs are no letters
                             {u"abc", u"ab", 1},
                             {nullptr, u"", 0}};
    for (const WideCase& c : wide) {
        const int r = _wcsicmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

struct Listed {
    std::string name;
    int charSet;
    LONG height;
};

// Adds each font to the vector whose address comes in through data. The two casts reach the larger
// structures that EnumFontFamiliesExA passes behind the basic pointers. Returning 0 at the tenth
// entry ends the walk, so a listing meant to run to its end must have fewer than ten fonts.
int CALLBACK Collect(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD, LPARAM data) {
    auto* out = reinterpret_cast<std::vector<Listed>*>(data);
    const auto* ex = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    out->push_back({ex->elfLogFont.lfFaceName, ex->elfLogFont.lfCharSet, metrics->tmHeight});
    EXPECT_EQ(reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics)->ntmTm.tmCharSet, font->lfCharSet);
    return out->size() < 10 ? 1 : 0;
}

TEST(SysInfo, FontFamiliesByCharacterSet) {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // Adds a face with another character set, so that the filter has something to separate.
    gx::AddFontFace("MS Gothic", SHIFTJIS_CHARSET);
    // Lists the fonts for a character set and a face name, empty for any face, as "name/charset,"
    // in the order they are reported. The expected 1 is the last answer of Collect, and also the
    // result when no font matches.
    auto list = [&](BYTE charSet, const char* face) {
        LOGFONTA wanted{};
        wanted.lfCharSet = charSet;
        std::strcpy(wanted.lfFaceName, face);
        std::vector<Listed> out;
        EXPECT_EQ(EnumFontFamiliesExA(dc, &wanted, &Collect, reinterpret_cast<LPARAM>(&out), 0), 1);
        std::string names;
        for (const Listed& l : out) {
            names += l.name + "/" + std::to_string(l.charSet) + ",";
            EXPECT_GT(l.height, 0);
        }
        return names;
    };
    EXPECT_EQ(list(DEFAULT_CHARSET, ""), "Sans/0,MS Sans Serif/0,Arial/0,MS Gothic/128,");
    EXPECT_EQ(list(SHIFTJIS_CHARSET, ""), "MS Gothic/128,");
    // The face name matches without regard to case, and the result carries the registered
    // spelling.
    EXPECT_EQ(list(ANSI_CHARSET, "ms sans serif"), "MS Sans Serif/0,");
    EXPECT_EQ(list(HANGUL_CHARSET, ""), "");

    // A procedure answering 0 stops the walk, and that is the answer.
    for (int i = 0; i < 12; ++i)
        gx::AddFontFace("Extra " + std::to_string(i), SHIFTJIS_CHARSET);
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<Listed> out;
    // The four faces from before and twelve new ones make 16, so Collect reaches its limit of ten
    // and its 0 becomes the result.
    EXPECT_EQ(EnumFontFamiliesExA(dc, &all, &Collect, reinterpret_cast<LPARAM>(&out), 0), 0);
    EXPECT_EQ(out.size(), 10u);
    // Collect would write through the null data pointer, so this call relies on a null DC ending
    // the walk before the first font.
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &all, &Collect, 0, 0), 0);
    // An empty name takes back the added faces: the Shift-JIS list is empty afterwards.
    gx::AddFontFace("", 0);
    EXPECT_EQ(list(SHIFTJIS_CHARSET, ""), "");
    DeleteDC(dc);
}

} // namespace sysinfo_test
