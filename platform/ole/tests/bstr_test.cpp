/*
 * Checks the string functions of the OLE layer: raw allocation and length bookkeeping, conversion
 * between wide text, Windows-1252 and UTF-8, and locale comparison. The allocation tests look
 * behind the pointer at the stored byte count, while the conversion tests compare whole texts in
 * both directions. Each string made here is released in the test that made it, apart from those a
 * reallocation has already consumed. The cases concentrate on the edges: null, empty, odd byte
 * lengths, embedded NULs and malformed input.
 */
#include "gxole.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gxwin.h"

namespace {

// Reads the 32-bit count that sits directly before the first character; for "abc" it is 6. memcpy
// takes the bytes without treating character storage as an integer object.
uint32_t prefixOf(BSTR s) {
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(s) - 4, 4);
    return n;
}

TEST(Bstr, LayoutHasByteCountBeforeAndNulAfter) {
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    // Three 16-bit units make 6 bytes; the terminator is not counted.
    EXPECT_EQ(prefixOf(s), 6u);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(std::u16string(s), u"abc");
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);

    // Embedded NULs are part of the text; a null source gives zeroed text of the length asked for.
    s = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], u'b');
    SysFreeString(s);
    s = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(s), 4u);
    // The bound is inclusive on purpose: index 4 is the terminator behind the four zeroed units.
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(s[k], 0);
    SysFreeString(s);

    // Empty text is still an allocation, distinct from the null that a null source gives, so it
    // has to be freed as well.
    s = SysAllocString(u"");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 0u);
    SysFreeString(s);
}

TEST(Bstr, ByteLengthStringsKeepAnsiBytesAndOddLengths) {
    const char ansi[] = "Caf\xE9";
    BSTR s = SysAllocStringByteLen(ansi, 4);
    EXPECT_EQ(SysStringByteLen(s), 4u);
    // The unit length is the byte length halved: 4 / 2 = 2.
    EXPECT_EQ(SysStringLen(s), 2u);
    EXPECT_EQ(std::memcmp(s, ansi, 4), 0);
    EXPECT_EQ(s[2], 0);
    SysFreeString(s);

    // Odd length: the bytes, then a NUL byte and a whole 16-bit NUL after the last full unit.
    s = SysAllocStringByteLen("abc", 3);
    const auto* bytes = reinterpret_cast<const unsigned char*>(s);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    // 3 / 2 rounds down to 1, so a caller that goes by units does not see the last byte.
    EXPECT_EQ(SysStringLen(s), 1u);
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
    EXPECT_EQ(bytes[3], 0);
    // Unit 2 covers bytes 4 and 5, so the three bytes of text need at least six bytes of storage
    // after the count.
    EXPECT_EQ(s[2], 0);
    SysFreeString(s);

    s = SysAllocStringByteLen(nullptr, 5);
    EXPECT_EQ(SysStringByteLen(s), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(reinterpret_cast<const char*>(s)[k], 0);
    SysFreeString(s);
}

TEST(Bstr, NullAndReallocation) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    // Offset 6 skips "hello ". The source then lies inside the block being replaced, so the copy
    // has to be taken before the old block is released.
    BSTR s = SysAllocString(u"hello world");
    // The new text may point into the old string.
    ASSERT_TRUE(SysReAllocString(&s, s + 6));
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"world");
    // A null source counts as success: the old string is consumed and s becomes null, which leaves
    // nothing to free.
    ASSERT_TRUE(SysReAllocString(&s, nullptr));
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(BstrText, AnsiIsWindows1252) {
    // Byte E9 keeps its value as a code point, but 80 and 9F do not: they map to U+20AC and
    // U+0178, which a plain widening of bytes would miss.
    BSTR s = gx::BstrFromAnsi("caf\xE9 \x80 \x9F");
    EXPECT_EQ(gx::BstrToU16(s), u"caf\u00E9 \u20AC \u0178");
    EXPECT_EQ(gx::BstrToAnsi(s), "caf\xE9 \x80 \x9F");
    SysFreeString(s);

    // U+4E2D has no Windows-1252 byte and comes back as a question mark, while the text after it
    // survives.
    s = gx::BstrFromU16(u"\u4E2D!");
    EXPECT_EQ(gx::BstrToAnsi(s), "?!");
    SysFreeString(s);

    s = gx::BstrFromAnsi("");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 0u);
    SysFreeString(s);
    EXPECT_EQ(gx::BstrToAnsi(nullptr), "");
}

TEST(BstrText, Utf8RoundTripAndMalformedInput) {
    // Sequences of one, two, three and four bytes. The last needs a surrogate pair, so four code
    // points give 1 + 1 + 1 + 2 = 5 units.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    BSTR s = gx::BstrFromUtf8(text);
    EXPECT_EQ(gx::BstrToU16(s), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(gx::BstrToUtf8(s), text);
    SysFreeString(s);

    // A stray continuation byte, an overlong form, a truncated sequence and an encoded surrogate.
    s = gx::BstrFromUtf8("x\x80y\xC0\xAFz\xE2\x82");
    // One replacement character per rejected byte: 80 gives one, C0 AF two, E2 82 two. Decoding
    // resumes at the following byte, so y and z are kept.
    EXPECT_EQ(gx::BstrToU16(s), u"x\uFFFDy\uFFFD\uFFFDz\uFFFD\uFFFD");
    SysFreeString(s);
    s = gx::BstrFromUtf8("\xED\xA0\x80");
    EXPECT_EQ(gx::BstrToU16(s), u"\uFFFD\uFFFD\uFFFD");
    SysFreeString(s);

    // The array has no terminator, hence the explicit length. Each unpaired half becomes U+FFFD,
    // whose UTF-8 form is EF BF BD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
    s = SysAllocStringLen(lone, 4);
    EXPECT_EQ(gx::BstrToUtf8(s), "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD");
    SysFreeString(s);
    EXPECT_EQ(gx::BstrToUtf8(nullptr), "");
}

TEST(BstrCompare, LocaleRulesCaseAndEmptyTexts) {
    // Locale 0 compares by unit value, so "B" (0x42) sorts before "a" (0x61), while the other
    // locales used here sort it after. A null string and an empty one are equal.
    const struct {
        const char16_t* left; // null: a null BSTR
        const char16_t* right;
        LCID lcid;
        ULONG flags;
        HRESULT expected;
    } cases[] = {
        {nullptr, nullptr, 0x409, 0, VARCMP_EQ},
        {nullptr, u"", 0x409, 0, VARCMP_EQ},
        {nullptr, u"a", 0x409, 0, VARCMP_LT},
        {u"a", u"", 0x409, 0, VARCMP_GT},
        {u"gxlinks.xtiemethods", u"gxlinks.xtiemethods", 0x409, 0, VARCMP_EQ},
        {u"abc", u"abd", 0x409, 0, VARCMP_LT},
        {u"ab", u"abc", 0x409, 0, VARCMP_LT},
        // Letters first without case: "B" after "a", although its unit is smaller.
        {u"B", u"a", 0x409, 0, VARCMP_GT},
        {u"B", u"a", 0, 0, VARCMP_LT},
        // Then lower case before upper case.
        {u"a", u"A", 0x409, 0, VARCMP_LT},
        {u"Ab", u"ab", 0x400, 0, VARCMP_GT},
        {u"Ab", u"ab", 0x409, NORM_IGNORECASE, VARCMP_EQ},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", 0x409, NORM_IGNORECASE, VARCMP_EQ},
        {u"Ab", u"ab", 0, NORM_IGNORECASE, VARCMP_EQ},
        {u"Ab", u"ab", 0, 0, VARCMP_LT},
    };
    for (const auto& c : cases) {
        BSTR l = c.left ? SysAllocString(c.left) : nullptr;
        BSTR r = c.right ? SysAllocString(c.right) : nullptr;
        // The texts are streamed to identify a failing row, with a placeholder for null because
        // the converter is given a plain pointer.
        EXPECT_EQ(VarBstrCmp(l, r, c.lcid, c.flags), c.expected)
            << gx::WideToUtf8(c.left ? c.left : u"(null)") << " : " << gx::WideToUtf8(c.right ? c.right : u"(null)");
        SysFreeString(l);
        SysFreeString(r);
    }
}

} // namespace
