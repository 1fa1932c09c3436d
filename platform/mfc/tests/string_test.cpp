// CString: construction, comparison, substrings, searching, editing, formatting and buffers.
#include "afx_test_util.h"

#include <afx.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// Pins down the exact results of string operations, above all at their edges: null pointers,
// negative or oversized counts, embedded NULs and arguments that point into the string being
// changed. This helper copies by explicit length, so comparisons see characters after a NUL that a
// C string comparison would miss. Where an argument must be rejected, ThrownClass gives the name
// of the exception class. Within a test the steps often build on the same string, so their order
// matters.
std::string S(const CString& s) {
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

TEST(CString, ConstructionAndAssignment) {
    EXPECT_EQ(S(CString()), "");
    EXPECT_EQ(S(CString(static_cast<LPCSTR>(nullptr))), "");
    EXPECT_EQ(S(CString("abc")), "abc");
    EXPECT_EQ(S(CString("abcdef", 3)), "abc");
    // A negative length counts as zero instead of being an error.
    EXPECT_EQ(S(CString("abc", -2)), "");
    EXPECT_EQ(S(CString('x', 3)), "xxx");
    EXPECT_EQ(S(CString('x', 0)), "");

    CString a("one");
    CString b(a);
    b += "two";
    // Appending to the copy must leave the string it was copied from unchanged.
    EXPECT_EQ(S(a), "one");
    EXPECT_EQ(S(b), "onetwo");
    a = b;
    a = 'z';
    EXPECT_EQ(S(a), "z");
    a = static_cast<LPCSTR>(nullptr);
    EXPECT_TRUE(a.IsEmpty());
    b.Empty();
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_STREQ(static_cast<LPCSTR>(b), "");

    // Self-referencing assignment and concatenation.
    CString c("hello");
    // The source points into the string's own buffer, so the text must survive until it has been
    // copied.
    c = c.GetString() + 1;
    EXPECT_EQ(S(c), "ello");
    c += c;
    EXPECT_EQ(S(c), "elloello");
}

TEST(CString, KeepsEmbeddedNulsButComparesUpToTheFirst) {
    CString s("ab\0cd", 5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s.GetAt(3), 'c');
    EXPECT_EQ(s.Find('d'), 4);
    // Comparison stops at the first NUL, so this equals "ab" although its length is 5; Find above
    // searched past the NUL.
    EXPECT_TRUE(s == "ab");
    CString t(s);
    t.SetAt(2, '-');
    EXPECT_EQ(S(t), "ab-cd");
}

TEST(CString, Comparisons) {
    CString abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc == CString("abc"));
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc < "abd");
    EXPECT_TRUE("abb" < abc);
    EXPECT_TRUE(abc <= "abc");
    EXPECT_TRUE(abc >= "ab");
    EXPECT_TRUE(CString("b") > abc);
    EXPECT_EQ(abc.Compare("abc"), 0);
    EXPECT_LT(abc.Compare("abd"), 0);
    EXPECT_GT(abc.Compare(""), 0);
    EXPECT_GT(abc.Compare(nullptr), 0);
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_GT(CString("\xE9").Compare("z"), 0);
    EXPECT_EQ(CString("MiXeD").CompareNoCase("mixed"), 0);
    // In plain byte order 'a' (0x61) would sort after 'B' (0x42); ignoring case reverses that.
    EXPECT_LT(CString("apple").CompareNoCase("BANANA"), 0);
    // Case folding is ASCII only.
    EXPECT_NE(CString("\xC9").CompareNoCase("\xE9"), 0);
    EXPECT_LT(CString("B").Collate("a"), 0);
}

TEST(CString, CharacterAccessIsBoundsChecked) {
    CString s("abc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s.GetAt(3), '\0'); // the terminator may be read
    EXPECT_EQ(ThrownClass([&] { s.GetAt(4); }), "CInvalidArgException");
    EXPECT_EQ(ThrownClass([&] { (void)s[-1]; }), "CInvalidArgException");
    // Index 3 may be read but not written, which keeps the terminator in place.
    EXPECT_EQ(ThrownClass([&] { s.SetAt(3, 'x'); }), "CInvalidArgException");
    s.SetAt(1, 'B');
    EXPECT_EQ(S(s), "aBc");
}

TEST(CString, Concatenation) {
    CString a("ab");
    EXPECT_EQ(S(a + "cd"), "abcd");
    EXPECT_EQ(S("cd" + a), "cdab");
    EXPECT_EQ(S(a + 'x'), "abx");
    EXPECT_EQ(S('x' + a), "xab");
    EXPECT_EQ(S(a + a), "abab");
    a += 'c';
    a += static_cast<LPCSTR>(nullptr);
    EXPECT_EQ(S(a), "abc");
}

TEST(CString, Substrings) {
    const CString s("abcdef");
    // Substring arguments are clamped, not rejected. A negative start becomes 0 with the count
    // left as it is, so Mid(-2, 3) gives "abc" and not "a".
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Left(2), "ab"},
        {s.Left(-1), ""},
        {s.Left(99), "abcdef"},
        {s.Mid(2), "cdef"},
        {s.Mid(-3), "abcdef"},
        {s.Mid(6), ""},
        {s.Mid(9), ""},
        {s.Mid(1, 3), "bcd"},
        {s.Mid(4, 9), "ef"},
        {s.Mid(-2, 3), "abc"},
        {s.Mid(1, -1), ""},
        {s.Right(2), "ef"},
        {s.Right(0), ""},
        {s.Right(99), "abcdef"},
        {s.SpanIncluding("cba"), "abc"},
        {s.SpanIncluding("x"), ""},
        {s.SpanExcluding("dx"), "abc"},
        {s.SpanExcluding("xyz"), "abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.got), c.want);
}

TEST(CString, Searching) {
    const CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 4), -1);
    // A start outside the string finds nothing; unlike the arguments of Mid, it is not clamped.
    EXPECT_EQ(s.Find('.', -1), -1);
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("b", 3), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find(static_cast<LPCSTR>(nullptr)), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    // The result is the earliest match in the string, whatever the order of the set: 'b' at 2
    // comes before 'c' at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf("xyz"), -1);
}

TEST(CString, CaseReverseAndTrim) {
    CString s("Hello \xE9 World");
    s.MakeUpper();
    EXPECT_EQ(S(s), "HELLO \xE9 WORLD");
    s.MakeLower();
    EXPECT_EQ(S(s), "hello \xE9 world");
    s.MakeReverse();
    EXPECT_EQ(S(s), "dlrow \xE9 olleh");

    CString t(" \t x y \r\n");
    // Trimming changes the string in place, so each check works on a copy of t.
    EXPECT_EQ(S(CString(t).TrimLeft()), "x y \r\n");
    EXPECT_EQ(S(CString(t).TrimRight()), " \t x y");
    EXPECT_EQ(S(CString(t).Trim()), "x y");
    EXPECT_EQ(S(CString("xxabxx").Trim('x')), "ab");
    EXPECT_EQ(S(CString("xxabxx").TrimLeft('x')), "abxx");
    // The argument is a set of characters, not a prefix or suffix: '-' and '+' are removed in
    // either order.
    EXPECT_EQ(S(CString("-+ab+-").Trim("+-")), "ab");
    EXPECT_EQ(S(CString("  ").Trim()), "");
    EXPECT_EQ(S(CString("ab").TrimRight("")), "ab");
}

TEST(CString, Editing) {
    CString s("a-b-c");
    EXPECT_EQ(s.Replace('-', '+'), 2);
    EXPECT_EQ(S(s), "a+b+c");
    EXPECT_EQ(s.Replace("+", "--"), 2);
    EXPECT_EQ(S(s), "a--b--c");
    EXPECT_EQ(s.Replace("--", nullptr), 2);
    EXPECT_EQ(S(s), "abc");
    EXPECT_EQ(s.Replace("", "x"), 0);
    CString overlap("aaaa");
    // Replaced text is not scanned again: "aaaa" holds two separate matches and becomes "aa", not
    // "a".
    EXPECT_EQ(overlap.Replace("aa", "a"), 2);
    EXPECT_EQ(S(overlap), "aa");

    CString r("banana");
    EXPECT_EQ(r.Remove('a'), 3);
    EXPECT_EQ(S(r), "bnn");

    CString i("ace");
    EXPECT_EQ(i.Insert(1, 'b'), 4);
    EXPECT_EQ(i.Insert(3, "d"), 5);
    // An index past the end appends and a negative one inserts at the front; the return value is
    // the new length.
    EXPECT_EQ(i.Insert(99, "f"), 6);
    EXPECT_EQ(i.Insert(-5, '_'), 7);
    EXPECT_EQ(S(i), "_abcdef");
    // The inserted text, "def", lies in the string's own buffer, so it must be kept intact while
    // the tail moves to make room.
    EXPECT_EQ(i.Insert(1, i.GetString() + 4), 10);
    EXPECT_EQ(S(i), "_defabcdef");

    CString d("abcdef");
    EXPECT_EQ(d.Delete(1, 2), 4);
    EXPECT_EQ(S(d), "adef");
    EXPECT_EQ(d.Delete(2, 99), 2);
    // A negative index is taken as 0, so "ad" loses its 'a'; an index past the end, as in the next
    // call, removes nothing.
    EXPECT_EQ(d.Delete(-1), 1);
    EXPECT_EQ(d.Delete(5), 1);
    EXPECT_EQ(S(d), "d");
}

TEST(CString, Tokenize) {
    const CString s(",,one, two,,three,");
    std::string seen;
    int pos = 0;
    // Runs of delimiters are skipped, so no empty tokens appear. The position is tested before the
    // token is used because -1 marks the call that found none.
    for (CString tok = s.Tokenize(", ", pos); pos != -1; tok = s.Tokenize(", ", pos))
        seen += "[" + S(tok) + "]";
    EXPECT_EQ(seen, "[one][two][three]");

    // Without delimiters the rest is one token and the walk then ends.
    pos = 2;
    EXPECT_EQ(S(s.Tokenize("", pos)), "one, two,,three,");
    EXPECT_EQ(pos, s.GetLength());
    EXPECT_EQ(S(s.Tokenize("", pos)), "");
    EXPECT_EQ(pos, -1);

    pos = -1;
    EXPECT_EQ(ThrownClass([&] { s.Tokenize(",", pos); }), "CInvalidArgException");
}

TEST(CString, FormatUsesTheCNumericConventionWhateverTheLocale) {
    // Try a locale whose decimal separator is a comma; the result must not depend on it.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string it returned, so the name is copied before
    // the locale changes.
    std::string saved = old ? old : "C";
    const char* candidates[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C"};
    // The loop stops at the first locale the system accepts; "C" comes last because it always
    // exists.
    for (const char* name : candidates) {
        if (std::setlocale(LC_NUMERIC, name)) break;
    }
    CString s;
    // -2.25 is exact in binary and lies halfway, so it rounds to the even digit, -2.2, padded to
    // width 5.
    s.Format("%.3f|%g|%e|%5.1f|%d|%05d|%x|%c|%.6s|%s", 3.14159, 0.5, 1234.5, -2.25, -42, 42, 255, 'Q',
             "abcdefghij", CString("cs"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(S(s), "3.142|0.5|1.234500e+03| -2.2|-42|00042|ff|Q|abcdef|cs");

    s.AppendFormat("+%s%d", "x", 7);
    EXPECT_EQ(S(s), "3.142|0.5|1.234500e+03| -2.2|-42|00042|ff|Q|abcdef|cs+x7");

    // Longer than any small internal buffer, and formatting from the string's own text.
    CString big;
    big.Format("%0300d", 1);
    EXPECT_EQ(big.GetLength(), 300);
    EXPECT_EQ(big.Right(2), "01");
    // The argument is the last two characters of the string being rewritten, so they must be read
    // before its buffer is reused.
    big.Format("<%s>", big.GetString() + 298);
    EXPECT_EQ(S(big), "<01>");
}

TEST(CString, BuffersForOutParameters) {
    CString s("keep");
    char* p = s.GetBuffer(16);
    EXPECT_EQ(std::string(p, 4), "keep");
    std::strcpy(p, "host text");
    s.ReleaseBuffer();
    EXPECT_EQ(S(s), "host text");

    p = s.GetBuffer(3); // shorter than the text: the text stays
    EXPECT_STREQ(p, "host text");
    // An explicit length cuts the text there, without looking for a terminator.
    s.ReleaseBuffer(4);
    EXPECT_EQ(S(s), "host");

    p = s.GetBufferSetLength(6);
    std::memcpy(p, "abcdef", 6);
    s.ReleaseBuffer(6);
    EXPECT_EQ(S(s), "abcdef");

    // A buffer filled to its full size without a terminator: ReleaseBuffer(-1) stops at the end.
    p = s.GetBuffer(8);
    std::memset(p, 'z', 8);
    s.ReleaseBuffer();
    EXPECT_EQ(S(s), "zzzzzzzz");

    s.GetBuffer(10);
    s.ReleaseBuffer(99); // more than the buffer: clamped
    EXPECT_EQ(s.GetLength(), 10);
    // -1 is the one negative length with a meaning, measuring up to the terminator; others are
    // rejected.
    EXPECT_EQ(ThrownClass([&] { s.ReleaseBuffer(-2); }), "CInvalidArgException");
}

} // namespace

namespace {

TEST(CString, LoadStringReadsTheResourceModule) {
    ASSERT_EQ(AfxGetResourceHandle(), nullptr); // the executable, which holds the test strings
    CString s("unchanged");
    EXPECT_FALSE(s.LoadString(9999));
    EXPECT_EQ(S(s), "unchanged");
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_EQ(S(s), "Unit name");

    // Longer than the first buffer.
    EXPECT_TRUE(s.LoadString(103));
    // The text is 150 groups of three digits and a dash, 150 * 4 = 600 characters, running from
    // "000-" to "149-".
    EXPECT_EQ(s.GetLength(), 600);
    EXPECT_EQ(S(s.Left(8)), "000-001-");
    EXPECT_EQ(S(s.Right(4)), "149-");

    // A resource id given as a string pointer.
    EXPECT_EQ(S(CString(MAKEINTRESOURCE(101))), "Unit name");
    // The id travels in the pointer value itself, so the constructor must recognise it and not
    // read it as an address. A missing resource gives an empty string.
    EXPECT_EQ(S(CString(MAKEINTRESOURCE(9999))), "");
}

} // namespace
