/*
 * Checks numbers as text: ranges, malformed input, white space, the end of the data, and
 * independence from the global locale. Most reads go through CInputStream with binary mode off,
 * and some through its base CInpStream, whose integer limits and error codes differ. A number that
 * parses but does not fit its type gives FILTER_ERR_VALUE, text that is no number gives
 * FILTER_ERR_FORMAT, and data that stops too early gives FILTER_ERR_EOF.
 */
#include "streamtest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <locale>
#include <string>

namespace {

using namespace streamtest;

// Reads `text` in text mode as T: the code thrown (0 when none) and the value.
template <class T>
std::pair<int, T> ReadText(const char* text) {
    // Text mode, little-endian. Callers name T explicitly because it picks the extractor under
    // test.
    MemoryInput m(text, 0, 0);
    T v{};
    int code = FilterCode([&] { m.in >> v; });
    return {code, v};
}

TEST(TextStreams, RangeChecks) {
    // In text mode signed and unsigned char are read as numbers, so "300" is one value out of
    // range and not the character '3'. A plain char is still read as a character.
    EXPECT_EQ(ReadText<unsigned char>("300").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<unsigned char>("256").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<unsigned char>("255"), std::make_pair(0, static_cast<unsigned char>(255)));
    EXPECT_EQ(ReadText<unsigned char>("-1").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<signed char>("-128"), std::make_pair(0, static_cast<signed char>(-128)));
    EXPECT_EQ(ReadText<signed char>("-129").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<signed char>("128").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<unsigned short>("65535"), std::make_pair(0, static_cast<unsigned short>(65535)));
    EXPECT_EQ(ReadText<unsigned short>("65536").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<unsigned short>("-1").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<short>("-32768"), std::make_pair(0, static_cast<short>(-32768)));
    EXPECT_EQ(ReadText<short>("32768").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<short>("-32769").first, FILTER_ERR_VALUE);

    // 32-bit values pass through a double truncated toward zero.
    EXPECT_EQ(ReadText<long>("2147483647.9"), std::make_pair(0, 2147483647l));
    // The fraction is cut off before the limit is checked, so -2147483647.9 passes as -2147483647.
    EXPECT_EQ(ReadText<long>("-2147483647.9"), std::make_pair(0, -2147483647l));
    // The accepted range is symmetric: -2147483648 is refused for long and int although 32 bits
    // could hold it.
    EXPECT_EQ(ReadText<long>("-2147483648").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<long>("2147483648").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<long>("12.5e1"), std::make_pair(0, 125l));
    EXPECT_EQ(ReadText<int>("-2147483648").first, FILTER_ERR_VALUE);
    // Negative text wraps modulo 2^32 for the 32-bit unsigned reads, even where unsigned long has
    // 64 bits: -1 becomes 4294967295 and -2 becomes 4294967294. The narrower unsigned types refuse
    // -1 instead.
    EXPECT_EQ(ReadText<unsigned long>("-1"), std::make_pair(0, 4294967295ul));
    EXPECT_EQ(ReadText<unsigned long>("4294967295.5"), std::make_pair(0, 4294967295ul));
    EXPECT_EQ(ReadText<unsigned long>("4294967296").first, FILTER_ERR_VALUE);
    EXPECT_EQ(ReadText<unsigned int>("-2"), std::make_pair(0, 4294967294u));
}

TEST(TextStreams, BinaryModeTakesAnyByte) {
    // The bytes that text mode would reject as malformed are plain values here; 0x80 as a signed
    // char is -128.
    MemoryInput m("\xFF\x80", 1, 0);
    unsigned char u = 0;
    signed char s = 0;
    m.in >> u >> s;
    EXPECT_EQ(u, 255);
    EXPECT_EQ(s, -128);
}

TEST(TextStreams, MalformedNumbers) {
    // A number cut short by the end of data is an unexpected end; anything else that is not a number
    // (or overflows) is an illegal format.
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"abc", FILTER_ERR_FORMAT}, {"- ", FILTER_ERR_FORMAT},   {". ", FILTER_ERR_FORMAT},
        {"1e ", FILTER_ERR_FORMAT}, {"1e+x", FILTER_ERR_FORMAT}, {"1e999 ", FILTER_ERR_FORMAT},
        {"", FILTER_ERR_EOF},       {"-", FILTER_ERR_EOF},       {"1e", FILTER_ERR_EOF},
    };
    // The blank after "- " or "1e " is the character that makes the number malformed. Without it
    // the data ends while more digits could follow, which is why the same text gives a different
    // code.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadText<double>(c.text).first, c.code) << c.text;
        EXPECT_EQ(ReadText<float>(c.text).first, c.code) << c.text;
    }
    // Fits a double but exceeds the largest float, about 3.4e38, so float alone refuses it.
    EXPECT_EQ(ReadText<float>("1e39 ").first, FILTER_ERR_FORMAT);
    EXPECT_EQ(ReadText<unsigned short>("x1").first, FILTER_ERR_FORMAT);
    // Compare "32768", which parses, misses the range of short and gives FILTER_ERR_VALUE.
    EXPECT_EQ(ReadText<short>("99999999999 ").first, FILTER_ERR_FORMAT); // beyond 32 bits
}

TEST(TextStreams, FloatingValues) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},
        {"-0.25", -0.25},
        {"+3", 3.0},
        {"1e3", 1000.0},
        {"2.5E-2", 0.025},
        {".5", 0.5},
        {"7.", 7.0},
        {"1e-999", 0}, // underflow is zero, not a failure
        {"0.1x", 0.1},
        {"000000000000000000000000000000000000000000000000000000000000000000000000000000000012.75", 12.75},
    };
    // The long row of zeros makes sure that the length of the text does not limit the value, and
    // "0.1x" that reading stops at the first character that cannot belong to the number.
    for (const auto& c : cases) {
        auto [code, v] = ReadText<double>(c.text);
        EXPECT_EQ(code, 0) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(ReadText<float>("0.1").second, 0.1f);
    // The largest finite double must still be accepted, not taken for an overflow.
    EXPECT_EQ(ReadText<double>("1.7976931348623157e308").second, std::numeric_limits<double>::max());
}

TEST(TextStreams, NumberEndsAtTheFirstOtherCharacter) {
    MemoryInput m("12;-7.5\r\n", 0, 0);
    long a = 0;
    char sep = 0;
    double b = 0;
    char cr = 0, lf = 0;
    // The character that ends a number stays in the stream: ';' stops the 12 and is then read into
    // `sep`, and '\r' stops -7.5. White space is data here, so both line-end characters can be
    // read.
    m.in >> a >> sep >> b >> cr >> lf;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(sep, ';');
    EXPECT_EQ(b, -7.5);
    EXPECT_EQ(cr, '\r');
    EXPECT_EQ(lf, '\n');
}

TEST(TextStreams, LastNumberAtEndOfDataIsReadThenTheNextReadFails) {
    MemoryInput m("300", 0, 0);
    unsigned short v = 0;
    // Looking for a fourth digit meets the end of the data and sets the eof state, but the number
    // is complete, so nothing is thrown.
    EXPECT_EQ(FilterCode([&] { m.in >> v; }), 0);
    EXPECT_EQ(v, 300);
    EXPECT_TRUE(m.in.eof());
    // An explicit check still sees the end of data.
    EXPECT_EQ(FilterCode([&] { m.in.CheckState(); }), FILTER_ERR_EOF);
    EXPECT_EQ(FilterCode([&] { m.in >> v; }), FILTER_ERR_EOF);
}

TEST(TextStreams, WhiteSpaceIsDataUntilTextMode) {
    {
        // A new stream reads white space as data: a number behind a blank is malformed.
        MemoryInput m(" 12", 0, 0);
        long v = 0;
        EXPECT_EQ(FilterCode([&] { m.in >> v; }), FILTER_ERR_FORMAT);
    }
    {
        MemoryInput m(" x", 0, 0);
        char c = 0;
        m.in >> c;
        EXPECT_EQ(c, ' ');
    }
    {
        MemoryInput m(" 12\n\t-3 4.5 x", 1, 0);
        // Switches a stream opened as binary to text and turns on the skipping of white space,
        // without which the leading blank would make the first number malformed.
        m.in >> TextMode;
        EXPECT_FALSE(m.in.IsText() == false);
        long a = 0;
        short b = 0;
        float f = 0;
        char c = 0;
        m.in >> a >> b >> f >> c;
        EXPECT_EQ(a, 12);
        EXPECT_EQ(b, -3);
        EXPECT_EQ(f, 4.5f);
        EXPECT_EQ(c, 'x');
        m.in >> BinaryMode;
        EXPECT_FALSE(m.in.IsText());
        // Going back to binary also clears the skipping.
        EXPECT_FALSE(m.in.flags() & std::ios_base::skipws);
    }
}

TEST(TextStreams, PlainInputStreamReadsDecimalIntegers) {
    // The base extractors read integers directly (no double on the way), with the type's limits.
    const std::string text = "4294967295 -2147483648 18446744073709551615 x";
    CInpStream in;
    auto* buffer = new CMemoryBuffWithPosition;
    buffer->SetBuffer(text.data(), text.size());
    in.AttachBuffer(buffer);
    // Set by hand because blanks count as data by default, and this class is used here without the
    // TextMode switch.
    in.setf(std::ios_base::skipws);
    unsigned int u = 0;
    int i = 0;
    unsigned long ul = 0;
    in >> u >> i >> ul;
    EXPECT_EQ(u, 4294967295u);
    // Accepted here, while the CInputStream read of an int refuses the same text.
    EXPECT_EQ(i, -2147483647 - 1);
    EXPECT_EQ(ul, 18446744073709551615ul);
    long l = 5;
    // The stream now stands at 'x'. A failed standard extraction stores 0, which is why the 5 is
    // gone.
    EXPECT_EQ(FilterCode([&] { in >> l; }), FILTER_ERR_FORMAT);
    EXPECT_EQ(l, 0);

    MemoryInput over("2147483648 ", 0, 0);
    int big = 0;
    // The cast selects the base class's extractor on the same stream. Its overflow is a format
    // error, not a value error, and it leaves the nearest limit, 2147483647, in the variable.
    EXPECT_EQ(FilterCode([&] { static_cast<CInpStream&>(over.in) >> big; }), FILTER_ERR_FORMAT);
    EXPECT_EQ(big, 2147483647);
}

TEST(TextStreams, WritersProduceDecimalTextWithoutSeparators) {
    MemoryOutput m(0, 0);
    m.out << static_cast<unsigned char>(200) << " " << static_cast<signed char>(-5) << " "
          << static_cast<unsigned short>(65535) << " " << static_cast<short>(-32768) << " " << 4294967295ul
          << " " << -2147483647l << " " << 7 << " " << 8u << " " << 1.5 << " " << 0.1f << " " << 1e20
          << EndLine << 'c';
    // Signed and unsigned char come out as numbers but 'c' as a character. 1.5, 0.1 and 1e+20 are
    // the shortest forms at the default precision of six digits, and EndLine writes "\r\n".
    EXPECT_EQ(m.Bytes(), "200 -5 65535 -32768 4294967295 -2147483647 7 8 1.5 0.1 1e+20\r\nc");

    MemoryOutput b(1, 0);
    // EndLine writes nothing in binary mode, so of the three here just the one between the two
    // mode switches shows up.
    b.out << EndLine << TextMode << 12 << EndLine << BinaryMode << EndLine;
    EXPECT_EQ(b.Bytes(), "12\r\n");
}

TEST(TextStreams, CharacterInserterHonoursWidthAndFill) {
    CMemoryBuffWithPosition buffer;
    COutStream out;
    out.AttachBuffer(&buffer);
    out.width(4);
    out.fill('*');
    out << 'x';
    // The width applies to one insertion and is then back at 0, so 'y' goes out without padding.
    EXPECT_EQ(out.width(), 0);
    out << 'y';
    out.setf(std::ios_base::left, std::ios_base::adjustfield);
    out.width(3);
    out << static_cast<unsigned char>('z') << "|";
    // Width 4 pads 'x' on the left to "***x", 'y' follows bare, and the left-adjusted width 3
    // gives "z**". This plain stream writes an unsigned char as a character, unlike COutputStream
    // in text mode.
    EXPECT_EQ(std::string(buffer.GetData(), buffer.GetSize()), "***xyz**|");
}

// Decimal comma and a thousands grouping: what a user's locale might bring.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: a stream that followed this locale would write 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

class ForeignLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // A null locale name just asks for the current setting. The answer is kept as a string
        // because a later setlocale call may overwrite the returned text.
        cLocale_ = std::setlocale(LC_NUMERIC, nullptr);
        // The new locale owns the facet and deletes it; the call returns the locale it replaces,
        // which the teardown puts back.
        previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }
    void TearDown() override {
        std::locale::global(previous_);
        EXPECT_EQ(cLocale_, std::setlocale(LC_NUMERIC, nullptr));
    }
    std::locale previous_;
    std::string cLocale_;
};

TEST_F(ForeignLocale, NumbersUseTheCConvention) {
    // Makes sure that the comma locale is in force; otherwise the checks below would pass without
    // proving anything.
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    // A standard stream takes the global locale when it is constructed, so the streams have to be
    // made after the fixture has installed the foreign one.
    MemoryOutput m(0, 0);
    m.out << 1234567.25 << " " << 2.5f << " " << 1234567 << " " << 1234567ul;
    // 1234567.25 is cut to six significant digits, hence the exponent; the integers show no
    // grouping.
    EXPECT_EQ(m.Bytes(), "1.23457e+06 2.5 1234567 1234567");

    MemoryInput in("1234.5 1,5 2.000", 0, 0);
    in.in >> TextMode;
    double a = 0, b = 0;
    char comma = 0;
    long c = 0;
    // "1,5" is read as 1 because the comma ends the number. The comma is then read as a character,
    // and the 5 is left for the next read.
    in.in >> a >> b >> comma;
    EXPECT_EQ(a, 1234.5);
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(comma, ',');
    int five = 0;
    static_cast<CInpStream&>(in.in) >> five;
    EXPECT_EQ(five, 5);
    in.in >> c; // "2.000" is 2, not two thousand
    EXPECT_EQ(c, 2);
}

} // namespace
