/*
 * Checks the ANSI string calls, the wsprintf family and the path helpers against fixed expected
 * results. The formatting cases go through a variadic helper that also compares the returned count
 * with the text's length, so each case tests both. The length limit is tested on raw buffers
 * filled with a marker byte, because only those show whether anything was written past the end.
 * The tests share no state and can run in any order.
 */
#include "gxwin.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Formats into a local buffer and returns the text. 1100 bytes are enough because wvsprintfA
// writes at most 1024 with the NUL. A wrong count is reported with the format that caused it.
std::string Fmt(const char* format, ...) {
    char buf[1100];
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(buf, format, args);
    va_end(args);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << format;
    return buf;
}

TEST(Strings, CompareAndCopy) {
    EXPECT_EQ(lstrcmpA("CONTINUOUS", "CONTINUOUS"), 0);
    EXPECT_EQ(lstrcmpA("continuous", "CONTINUOUS"), 1); // case counts, byte order
    EXPECT_EQ(lstrcmpA("A", "B"), -1);
    EXPECT_EQ(lstrcmpA("ab", "abc"), -1);
    EXPECT_EQ(lstrcmpA("\xE9", "z"), 1); // bytes compare unsigned
    // A null string sorts before an empty one, yet two nulls are equal.
    EXPECT_EQ(lstrcmpA(nullptr, ""), -1);
    EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);

    EXPECT_EQ(lstrcmpiA("$Construction", "$CONSTRUCTION"), 0);
    // These pairs lie at different distances: C4 and E4 are 0x20 apart, 8A and 9A 0x10, 9F and FF
    // 0x60. Flipping one bit could not fold them all.
    EXPECT_EQ(lstrcmpiA("\xC4pfel \x8A\x8C\x8E\x9F", "\xE4PFEL \x9A\x9C\x9E\xFF"), 0); // 1252 capitals
    // D7 and F7 are 0x20 apart just like a letter pair, so a fold by range alone would wrongly
    // make them equal.
    EXPECT_NE(lstrcmpiA("\xD7", "\xF7"), 0); // multiplication and division signs are not letters
    EXPECT_EQ(lstrcmpiA("abc", "ABD"), -1);
    EXPECT_EQ(lstrcmpiA("b", "A"), 1);

    EXPECT_EQ(lstrlenA("abc"), 3);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    char buf[8];
    EXPECT_EQ(lstrcpyA(buf, "layer"), buf);
    EXPECT_STREQ(buf, "layer");
    std::memset(buf, 'z', sizeof buf);
    // The count includes the NUL: 5 allows four characters and the NUL in buf[4], and buf[5] keeps
    // its marker.
    EXPECT_EQ(lstrcpynA(buf, "abcdefghij", 5), buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], 'z');
}

TEST(Strings, WvsprintfFollowsWindowsRules) {
    // The euro sign has a place on page 1252, at 0x80. The last character has none and comes out
    // as a question mark.
    const char16_t wide[] = u"Gr\u00FC\u00DFe \u20AC \u4E2D";
    // Some values show a rule: 70000 with %hd keeps the low 16 bits, 70000 - 65536 = 4464, and
    // 9007199254740993 is 2^53 + 1, which a detour through double would change.
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {Fmt("%d|%i|%u", 42, -42, -1), "42|-42|4294967295"},
        {Fmt("[%5d][%-5d][%05d][%.3d][%5.3d]", -42, -42, -42, 7, -7), "[  -42][-42  ][-0042][007][ -007]"},
        {Fmt("%x %X %#x %#X %#x %08X", 255, 255, 255, 255, 0, 0xBEEFu), "ff FF 0xff 0XFF 0 0000BEEF"},
        {Fmt("%ld %lu %lx", -5, 4000000000u, 0xABCu), "-5 4000000000 abc"},
        {Fmt("%I64d %lld %I64X", -1234567890123LL, 9007199254740993LL, 0xFFFFFFFFFFFFULL),
         "-1234567890123 9007199254740993 FFFFFFFFFFFF"},
        {Fmt("%hd %hu", 70000, 70000), "4464 4464"},
        {Fmt("%.0d|%.0d", 0, 3), "|3"},
        {Fmt("%c%c%3c%-3c|", 'a', 'b', 'c', 'd'), "ab  cd  |"},
        {Fmt("%C %lc %hC", u'\u00E9', u'\u20AC', 'x'), "\xE9 \x80 x"},
        {Fmt("%s|%10s|%-10s|%.2s", "abc", "right", "left", "cut"), "abc|     right|left      |cu"},
        {Fmt("%.26s", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {Fmt("%s %S", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)),
         "(null) (null)"},
        {Fmt("%S|%ls|%hs|%.3S", wide, u"x", "narrow", wide), "Gr\xFC\xDF"
                                                             "e \x80 ?|x|narrow|Gr\xFC"},
        {Fmt("100%% %d", 1), "100% 1"},
        // No floating point: the conversion is copied as written and takes no argument.
        {Fmt("%d %f %.2f %e %G %d", 1, 2.5, 3.5, 4.5, 5.5, 2), "1 %f %.2f %e %G 2"},
        {Fmt("%y %5 %I%d", 9), "%y %5 %I9"},
        {Fmt("trailing %"), "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
    // Pointers print as 16 capital hex digits, zero-filled and without a prefix.
    EXPECT_EQ(Fmt("%p", reinterpret_cast<void*>(0xABCDEFull)), "0000000000ABCDEF");
}

TEST(Strings, WvsprintfWritesAtMost1024CharactersWithTheNul) {
    std::string longText(3000, 'q');
    char buf[1100];
    std::memset(buf, 'Z', sizeof buf);
    // 1023 characters plus the NUL fill bytes 0 to 1023, so byte 1024 must still hold the marker.
    EXPECT_EQ(wsprintfA(buf, "%s%d", longText.c_str(), 5), 1023);
    EXPECT_EQ(std::strlen(buf), 1023u);
    EXPECT_EQ(buf[1024], 'Z');
    std::memset(buf, 'Z', sizeof buf);
    // The digit would come after 1999 spaces, so the cut text holds spaces only.
    EXPECT_EQ(wsprintfA(buf, "%2000d", 1), 1023); // a huge width is cut as well
    EXPECT_EQ(buf[1022], ' ');
    EXPECT_EQ(buf[1024], 'Z');
}

TEST(Paths, LastSeparatorOfEitherKindAndNativePaths) {
    // Separators stand at 2, 6 and 10; the last one counts, whichever kind it is.
    EXPECT_EQ(gx::LastSeparator("C:\\dir/sub\\file.ini"), 10u);
    EXPECT_EQ(gx::LastSeparator("dir/file"), 3u);
    EXPECT_EQ(gx::LastSeparator("file.ini"), std::string_view::npos);
    EXPECT_EQ(gx::ToNativePath("a\\b/c\\"), "a/b/c/");
}

} // namespace
