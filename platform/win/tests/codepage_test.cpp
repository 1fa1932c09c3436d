#include "gxwin.h"
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, AnsiIsWindows1252AndEveryByteRoundTrips) {
    char bytes[128];
    for (int i = 0; i < 128; ++i)
        bytes[i] = static_cast<char>(0x80 + i);
    char16_t wide[128];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, 128, wide, 128), 128);
    EXPECT_EQ(wide[0x00], u'\u20AC'); // 0x80
    EXPECT_EQ(wide[0x01], u'\u0081'); // undefined in the page: kept as the C1 control
    EXPECT_EQ(wide[0x0A], u'\u0160'); // 0x8A
    EXPECT_EQ(wide[0x19], u'\u2122'); // 0x99
    EXPECT_EQ(wide[0x1F], u'\u0178'); // 0x9F
    EXPECT_EQ(wide[0x69], u'\u00E9'); // 0xE9
    char back[128];
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 128, back, 128, nullptr, &usedDefault), 128);
    EXPECT_EQ(std::string(back, 128), std::string(bytes, 128));
    EXPECT_FALSE(usedDefault);

    std::string all(bytes, 128);
    EXPECT_EQ(gx::WideToAnsi(gx::AnsiToWide(all)), all);
    EXPECT_EQ(gx::Utf8ToWide(gx::WideToUtf8(gx::AnsiToWide(all))), gx::AnsiToWide(all));
}

TEST(CodePage, GetAcpAnswers1252UnlessATestSetsAnother) {
    EXPECT_EQ(GetACP(), 1252u);
    gx::SetAnsiCodePage(932);
    EXPECT_EQ(GetACP(), 932u);
    // The conversions stay Windows-1252.
    EXPECT_EQ(gx::AnsiToWide("\x80"), u"\u20AC");
    gx::SetAnsiCodePage(0);
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(CodePage, LengthConventions) {
    // -1: NUL-terminated, the NUL converted and counted; dst size 0 asks for the size.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    char16_t w[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 4), 4);
    EXPECT_EQ(std::u16string(w), u"abc");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, w, 4), 3); // an explicit length has no NUL
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, w, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", -1, w, 4), 0); // an unknown page

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
    char n[8];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, n, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, n, 8, nullptr, &used), 0); // UTF-8 has no default
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, UnmappableAndMalformedText) {
    char out[8];
    BOOL used = FALSE;
    // A character the page lacks (and a surrogate pair, as one character) gives the default.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u4E2D\U0001F600", -1, out, 8, nullptr, &used), 4);
    EXPECT_STREQ(out, "a??");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u4E2D", 1, out, 8, "#", nullptr), 1);
    EXPECT_EQ(out[0], '#');

    EXPECT_EQ(gx::Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(gx::WideToUtf8(u"\U0001F600\u00E9"), "\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(gx::Utf8ToWide("a\xC0\x80"
                             "b\xE2\x82"
                             "c\xED\xA0\x80"),
              u"a\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(gx::WideToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");

    char16_t w[8];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, w, 8), 2);
    EXPECT_EQ(w[1], u'\uFFFD');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, w, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    const char16_t lone[] = {u'\xDC00', 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// The character a refusal names: the first the page lacks, a surrogate pair as the character it stands
// for, and its code as messages write it.
TEST(CodePage, FirstCharacterThePageLacks) {
    const struct {
        std::u16string text;
        char32_t first;
        const char* code;
    } rows[] = {
        {u"", 0, nullptr},
        {u"plain", 0, nullptr},
        {u"Caf\u00E9 \u2013 Gr\u00F6\u00DFe \u20AC \u0081", 0, nullptr}, // all of the page, its C1 gap too
        {u"a\u5C64\u5C4B", 0x5C64, "U+5C64"},
        {u"x\U0001F600", 0x1F600, "U+1F600"},
        {std::u16string(u"a") + u'\xD800' + u"b", 0xD800, "U+D800"},
        {std::u16string(1, u'\xDC00'), 0xDC00, "U+DC00"},
        {u"\u0100", 0x100, "U+0100"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(gx::WideToUtf8(row.text));
        EXPECT_EQ(gx::FirstNonAnsiCharacter(row.text), row.first);
        if (row.code) {
            EXPECT_EQ(gx::CharacterCode(row.first), row.code);
        }
    }
}

} // namespace
