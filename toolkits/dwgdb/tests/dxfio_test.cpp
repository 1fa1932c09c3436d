// The DXF tokenizer and writer through the hooks: line ends, long values, syntax errors, file kinds,
// number and text formats, and failures of the hooks.
#include "../src/dxfreader.h"
#include "../src/dxfwriter.h"
#include "dxftesthooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using dwgdb::dxf::Group;
using dwgdb::dxf::Reader;
using dwgdb::dxf::Writer;

struct Pair {
    int code;
    std::string value;
    int64_t line;
    bool operator==(const Pair&) const = default;
};

// All pairs of an in-memory file read through the stream or the stdio road, and the final result.
int ReadAll(const std::string& bytes, bool useStream, std::vector<Pair>& pairs, int64_t* errorLine = nullptr) {
    dxftest::MemoryFiles()["mem:t.dxf"] = bytes;
    TkHooks hooks = dxftest::Hooks(useStream);
    Reader reader(hooks);
    pairs.clear();
    int r = reader.Open("mem:t.dxf", useStream);
    // A file that cannot be opened leaves pairs empty and errorLine untouched.
    if (r != 0) return r;
    Group g;
    while ((r = reader.Next(g)) == 1) pairs.push_back({g.code, std::string(g.value), g.line});
    // Asked for before the reader goes out of scope, and at a proper end as well; its value
    // matters to the callers that expect an error.
    if (errorLine) *errorLine = reader.ErrorLine();
    return r;
}

TEST(DxfReader, LineEndsAndLongValuesReadTheSameOnBothRoads) {
    const std::string longValue(200000, 'x');
    // The cases differ in line ends and in how the file stops. Blanks around a code are dropped
    // while those in a value stay, and an empty line in the place of a value is an empty value.
    // Empty lines after the last pair do not count as a code without its value.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Pair> expected;
    } cases[] = {
        {"LF", "  0\nSECTION\n  2\nHEADER\n", {{0, "SECTION", 1}, {2, "HEADER", 3}}},
        {"CR LF", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n", {{0, "SECTION", 1}, {2, "HEADER", 3}}},
        {"CR alone", "0\rA\r1\rB\r", {{0, "A", 1}, {1, "B", 3}}},
        {"no final line end", "  0\nEOF", {{0, "EOF", 1}}},
        {"empty value and blanks kept in text", " 1\n\n  1\n  two words  \n", {{1, "", 1}, {1, "  two words  ", 3}}},
        {"value longer than every buffer", "1\n" + longValue + "\r\n0\nEOF\n", {{1, longValue, 1}, {0, "EOF", 3}}},
        {"long value without line end", "1\n" + longValue, {{1, longValue, 1}}},
        {"trailing empty lines", "0\nEOF\n\n\n", {{0, "EOF", 1}}},
    };
    for (const Case& c : cases) {
        for (bool stream : {true, false}) {
            std::vector<Pair> pairs;
            EXPECT_EQ(ReadAll(c.bytes, stream, pairs), 0) << c.name << " stream=" << stream;
            EXPECT_EQ(pairs, c.expected) << c.name << " stream=" << stream;
        }
    }
}

TEST(DxfReader, CrLfSplitAcrossTheStdioChunkIsOneLineEnd) {
    // The stdio road reads 64 KB at a time: put a CR as the chunk's last byte.
    std::string bytes = "999\n";
    // "999\n" takes 4 bytes, so 65531 letters bring the text to 65535 and the CR becomes byte
    // 65536, the last of the first chunk. Its LF is then the first byte of the next one.
    bytes += std::string(65536 - bytes.size() - 1, 'c');
    bytes += "\r\n  0\nEOF\n";
    std::vector<Pair> pairs;
    ASSERT_EQ(ReadAll(bytes, false, pairs), 0);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].value.size(), 65536u - 5u);
    EXPECT_EQ(pairs[1], (Pair{0, "EOF", 3}));
}

TEST(DxfReader, AGroupCodeThatIsNoNumberIsASyntaxErrorWithItsLine) {
    struct Case {
        std::string bytes;
        int64_t line;
    } cases[] = {
        {"  0\nSECTION\nTWO\nHEADER\n", 3},
        {"  0\nSECTION\n  2\n", 3}, // a code without a value
        {"  0\nA\n 1 0\nB\n", 3},
        {"  0\nA\n99999\nB\n", 3},
        {"  0\nA\n\n\n  x\n", 3},
        {std::string("  0\nSECTION\n  5\0\0<30\nA\n", 23), 3}, // a NUL byte in a line
        {std::string("  0\nSECTION\n  1\nab\0c\n", 21), 4},
    };
    for (const Case& c : cases) {
        for (bool stream : {true, false}) {
            std::vector<Pair> pairs;
            int64_t line = 0;
            EXPECT_EQ(ReadAll(c.bytes, stream, pairs, &line), dwgdb::dxf::kErrDxfSyntax) << c.bytes;
            EXPECT_EQ(line, c.line) << c.bytes;
        }
    }
}

TEST(DxfReader, FirstBytesTellTheFileKind) {
    for (bool stream : {true, false}) {
        TkHooks hooks = dxftest::Hooks(stream);
        dxftest::MemoryFiles()["mem:a.dxf"] = "  0\nSECTION\n";
        // The length 22 takes in the NUL that ends the signature: 18 letters and blanks, CR, LF,
        // 0x1A and the NUL.
        dxftest::MemoryFiles()["mem:b.dxf"] = std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "xxxx";
        dxftest::MemoryFiles()["mem:c.dwg"] = std::string("AC1015\0\0\0\0\0", 11);
        dxftest::MemoryFiles()["mem:empty"] = "";
        // One reader opens the files in turn, so Open must also clear what the file before left
        // behind.
        Reader r(hooks);
        ASSERT_EQ(r.Open("mem:a.dxf", stream), 0);
        EXPECT_EQ(r.Kind(), dwgdb::dxf::FileKind::Ascii);
        ASSERT_EQ(r.Open("mem:b.dxf", stream), 0);
        EXPECT_EQ(r.Kind(), dwgdb::dxf::FileKind::BinaryDxf);
        ASSERT_EQ(r.Open("mem:c.dwg", stream), 0);
        EXPECT_EQ(r.Kind(), dwgdb::dxf::FileKind::Dwg);
        EXPECT_EQ(r.DwgVersion(), "AC1015");
        EXPECT_EQ(r.Open("mem:missing", stream), dwgdb::dxf::kErrFileNotFound);
        EXPECT_EQ(r.Open("mem:empty", stream), dwgdb::dxf::kErrNotDrawing);
    }
}

TEST(DxfReader, ARaisingHookPassesThroughAndNothingIsLeft) {
    dxftest::Install(true);
    std::string bytes;
    // A thousand pairs make 2000 lines, so a raise set to 30 comes while most of the file is still
    // unread.
    for (int i = 0; i < 1000; ++i) bytes += "  1\n" + std::string(5000, 'v') + "\n";
    dxftest::MemoryFiles()["mem:r.dxf"] = bytes;
    dxftest::Control().raiseGetLine = 30;
    bool raised = false;
    {
        TkHooks hooks = dxftest::Hooks(true);
        Reader reader(hooks);
        try {
            ASSERT_EQ(reader.Open("mem:r.dxf", true), 0);
            Group g;
            while (reader.Next(g) == 1) {
            }
        } catch (dxftest::HookError* e) {
            raised = e->code == -31754;
            delete e;
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(dxftest::Control().liveAllocations, 0);
    EXPECT_EQ(dxftest::Control().counts.streamOpens, dxftest::Control().counts.streamCloses);
}

TEST(DxfReader, ValuesParseStrictly) {
    double d = 0;
    // Blanks around a number and a leading plus are accepted. What is left over after the number
    // is not, nor is an empty text.
    EXPECT_TRUE(dwgdb::dxf::ParseDouble("  1.5e3 ", d));
    EXPECT_EQ(d, 1500.0);
    EXPECT_TRUE(dwgdb::dxf::ParseDouble("+2", d));
    EXPECT_EQ(d, 2.0);
    EXPECT_FALSE(dwgdb::dxf::ParseDouble("1.5x", d));
    EXPECT_FALSE(dwgdb::dxf::ParseDouble("", d));
    int64_t i = 0;
    EXPECT_TRUE(dwgdb::dxf::ParseInt(" -12", i));
    EXPECT_EQ(i, -12);
    EXPECT_FALSE(dwgdb::dxf::ParseInt("1.0", i));
    uint64_t h = 0;
    EXPECT_TRUE(dwgdb::dxf::ParseHandle("1f", h));
    EXPECT_EQ(h, 0x1Fu);
    // Sixteen digits fill the 64 bits exactly; a seventeenth must be refused and not wrapped round
    // to a smaller handle.
    EXPECT_TRUE(dwgdb::dxf::ParseHandle("FFFFFFFFFFFFFFFF", h));
    EXPECT_FALSE(dwgdb::dxf::ParseHandle("10000000000000000", h));
    EXPECT_FALSE(dwgdb::dxf::ParseHandle("G1", h));
}

TEST(DxfText, CaretEscapesAndUtf8Decode) {
    struct Case {
        const char* text;
        bool utf8;
        const char* decoded;
    };
    // ^J stands for a line feed and a caret with a blank for the caret itself; a caret at the end
    // has nothing to escape and stays. In UTF-8 text a character that Windows-1252 has becomes one
    // byte, and another becomes \U+ with its hexadecimal number, five digits for 1F600. Bytes that
    // form no proper sequence are kept.
    const Case cases[] = {
        {"a^Jb^ c^", false, "a\nb^c^"},
        {"\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80", true, "\xE9\x80\\U+4E2D\\U+1F600"}, // é € 中 😀
        // The five bytes Windows-1252 leaves undefined come back as themselves, so they are written back.
        {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", true, "\x81\x8D\x8F\x90\x9D"},
        {"\xE9", false, "\xE9"}, // Windows-1252 kept as it is
        {"\xC3", true, "\xC3"},  // a cut sequence keeps its byte
        {"\xC0\xAF\xED\xA0\x80x", true, "\xC0\xAF\xED\xA0\x80x"}, // an overlong form, a surrogate
    };
    for (const Case& c : cases) {
        std::string out;
        dwgdb::dxf::DecodeText(c.text, c.utf8, out);
        EXPECT_EQ(out, c.decoded) << c.text;
    }
}

// Writes with the writer into an in-memory file.
template <class F>
std::string WriteWith(F&& body, int* result = nullptr) {
    TkHooks hooks = dxftest::Hooks(false);
    Writer w(hooks);
    EXPECT_EQ(w.Open("mem:out.dxf"), 0);
    body(w);
    // The calls in body give no result here; a write that failed on the way shows in what Close
    // returns.
    int r = w.Close();
    if (result) *result = r;
    return dxftest::MemoryFiles()["mem:out.dxf"];
}

TEST(DxfWriter, NumbersAreCAndShortestExact) {
    const double values[] = {0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 1e-7, 123456789012.345, 1e300, -0.0,
                             std::numeric_limits<double>::denorm_min(), 2.0 / 3.0 * 1e-20};
    std::string text = WriteWith([&](Writer& w) {
        for (double v : values) w.Real(10, v);
    });
    std::vector<Pair> pairs;
    ASSERT_EQ(ReadAll(text, true, pairs), 0);
    ASSERT_EQ(pairs.size(), std::size(values));
    for (size_t i = 0; i < pairs.size(); ++i) {
        double back = 0;
        ASSERT_TRUE(dwgdb::dxf::ParseDouble(pairs[i].value, back)) << pairs[i].value;
        // Compared apart from the value, because -0.0 == 0.0 holds and a lost sign would pass the
        // next line.
        EXPECT_EQ(std::signbit(back), std::signbit(values[i]));
        EXPECT_EQ(back, values[i]) << pairs[i].value;
        // A decimal comma, as some locales print it, would not be DXF.
        EXPECT_EQ(pairs[i].value.find(','), std::string::npos);
    }
    // Shortest form: no ".0" after a whole number, and no more digits than are needed to read the
    // same double back.
    EXPECT_EQ(pairs[0].value, "0");
    EXPECT_EQ(pairs[3].value, "0.1");
    EXPECT_EQ(pairs[4].value, "0.3333333333333333");
}

TEST(DxfWriter, CodesHandlesAndTextLookAsDxfHasThem) {
    std::string text = WriteWith([](Writer& w) {
        w.Text(0, "SECTION");
        w.Int(70, -3);
        w.Int(1071, 2147483647);
        w.Handle(5, 0x2AF);
        w.Handle(330, 0);
        // The view spans 16 bytes, but the text ends at the NUL, the twelfth. Of the carets just
        // the one before @ gets a blank behind it, since ^@ would read as an escape; ^c, ^2 and
        // the one at the end stay as they are.
        w.Text(1, std::string_view("a\nb^c\xE9^@^2^\0rest", 16));
        w.Raw(310, "00FF");
    });
    EXPECT_EQ(text, "  0\nSECTION\n 70\n-3\n1071\n2147483647\n  5\n2AF\n330\n0\n  1\na^Jb^c\xE9^ @^2^\n310\n00FF\n");
    // The escaped text reads back to the same bytes.
    std::vector<Pair> pairs;
    ASSERT_EQ(ReadAll(text, false, pairs), 0);
    std::string decoded;
    // Pair 5 is the text, after SECTION, the two integers and the two handles.
    dwgdb::dxf::DecodeText(pairs[5].value, false, decoded);
    EXPECT_EQ(decoded, "a\nb^c\xE9^@^2^");
}

TEST(DxfWriter, GoesOutThroughWriteAndPutsAndReportsAFailedWrite) {
    dxftest::Install(false);
    std::string big(300000, 'q');
    std::string text = WriteWith([&](Writer& w) {
        w.Text(1, big);
        w.Text(0, "EOF");
    });
    EXPECT_EQ(text, "  1\n" + big + "\n  0\nEOF\n");
    EXPECT_GT(dxftest::Control().counts.writes, 0);
    EXPECT_EQ(dxftest::Control().counts.puts, 1);
    EXPECT_EQ(dxftest::Control().liveAllocations, 0);

    // The failing write is moved from the first to later ones, so the error must be kept until
    // Close wherever it occurs.
    for (int n : {1, 3, 5}) {
        dxftest::Control().failWrite = n;
        int r = 0;
        WriteWith([&](Writer& w) { w.Text(1, big); }, &r);
        EXPECT_EQ(r, dwgdb::dxf::kErrWrite) << n;
        // Cleared because the next pass, and later tests, write through the same hooks.
        dxftest::Control().failWrite = 0;
    }
}

} // namespace
