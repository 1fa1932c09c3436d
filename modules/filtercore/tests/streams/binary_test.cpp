/*
 * Checks how numbers are written and read in binary: byte order, width, sign extension, and the
 * error code that each kind of failure gives. The first cases work on memory through MemoryInput
 * and MemoryOutput; the later ones use real files in a folder that the fixture makes for the test
 * and removes afterwards. FilterCode turns a thrown filter exception into its code, with 0 for
 * none, so success and failure are both plain comparisons.
 */
#include "streamtest.h"

#include "streams/filebuff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using namespace streamtest;

// The loop takes the bytes as unsigned char because a negative plain char would index before the
// digit table. 0xAB gives digits[10] and digits[11], "AB"; a blank goes between bytes but not at
// the ends.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Writes `value` in binary with the byte-order flag and reads the bytes back as the same type.
template <class T>
std::string RoundTrip(T value, int order, T& back) {
    // Writing and reading use the same order, so a stream that ignored the flag would still give
    // the value back. The returned hex text is what pins the layout.
    MemoryOutput m(1, order);
    m.out << value;
    MemoryInput in(m.Bytes(), 1, order);
    in.in >> back;
    return Hex(m.Bytes());
}

TEST(BinaryStreams, EveryWidthInBothByteOrders) {
    struct Case {
        const char* name;
        std::string (*run)(int order);
        const char* little;
        const char* big;
    };
    // Each case writes a value, checks that reading it back gives the same value, and answers the
    // bytes written.
#define CASE(T, v)                                                                                           \
#T, [](int order) {                                                                                   \
        T back{};                                                                                         \
        std::string bytes = RoundTrip<T>(v, order, back);                                                 \
        EXPECT_EQ(back, static_cast<T>(v)) << #T << " order " << order;                                   \
        return bytes;                                                                                     \
    }
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    // A long takes four bytes in the stream even where it has eight in memory, so reading -2 back
    // also proves that the sign is extended.
    const Case cases[] = {
        {CASE(unsigned char, 0xAB), "AB", "AB"},
        {CASE(signed char, -2), "FE", "FE"},
        {CASE(unsigned short, 0x1234), "34 12", "12 34"},
        {CASE(short, -2), "FE FF", "FF FE"},
        {CASE(unsigned short, 0xFFFF), "FF FF", "FF FF"},
        {CASE(unsigned long, 0x01020304ul), "04 03 02 01", "01 02 03 04"},
        {CASE(unsigned long, 0xFFFFFFFEul), "FE FF FF FF", "FF FF FF FE"},
        {CASE(long, -2l), "FE FF FF FF", "FF FF FF FE"},
        {CASE(long, -2147483647l - 1), "00 00 00 80", "80 00 00 00"},
        {CASE(unsigned int, 0xA1B2C3D4u), "D4 C3 B2 A1", "A1 B2 C3 D4"},
        {CASE(int, 0x01020304), "04 03 02 01", "01 02 03 04"},
        {CASE(int, -3), "FD FF FF FF", "FF FF FF FD"},
        // Floating values keep their memory order whatever the flag.
        {CASE(float, 1.5f), "00 00 C0 3F", "00 00 C0 3F"},
        {CASE(double, -2.0), "00 00 00 00 00 00 00 C0", "00 00 00 00 00 00 00 C0"},
    };
#undef CASE
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(0), c.little) << c.name;
        EXPECT_EQ(c.run(1), c.big) << c.name;
        // Only 1 means big-endian.
        EXPECT_EQ(c.run(2), c.little) << c.name;
    }
}

TEST(BinaryStreams, PlainIntAndCharAreWritten) {
    MemoryOutput m(1, 0);
    // The literal's type picks the inserter: 7 is an int and takes four bytes, 'A' is a char and
    // takes one, which makes nine bytes in all.
    m.out << 7 << 'A' << static_cast<unsigned int>(9);
    EXPECT_EQ(Hex(m.Bytes()), "07 00 00 00 41 09 00 00 00");
}

TEST(BinaryStreams, LongValuesWriteTheirLow32Bits) {
    MemoryOutput m(1, 0);
    // Where long is wider than 32 bits the top byte 0x11 is dropped and 0x22334455 is written, low
    // byte first.
    m.out << static_cast<unsigned long>(0x1122334455ul) << static_cast<long>(-1);
    EXPECT_EQ(Hex(m.Bytes()), "55 44 33 22 FF FF FF FF");
}

TEST(BinaryStreams, SignedReadsSignExtend) {
    MemoryInput in(std::string("\xFF\xFF\xFF\xFF\xFE\xFF", 6));
    long l = 0;
    short s = 0;
    // Four FF bytes must become -1; without sign extension a 64-bit long would hold 4294967295.
    // The next two bytes, FE FF, are the short -2.
    in.in >> l >> s;
    EXPECT_EQ(l, -1);
    EXPECT_EQ(s, -2);
}

TEST(BinaryStreams, BytesReadRawWhateverTheWhiteSpaceFlag) {
    MemoryInput in(std::string(" \t\n\xFF", 4));
    // With this flag a formatted read would jump over the three blanks and put 0xFF into `a`.
    // Binary reads have to ignore it, since a byte such as 0x20 is ordinary data.
    in.in.setf(std::ios_base::skipws);
    unsigned char a, b, c, d;
    in.in >> a >> b >> c >> d;
    EXPECT_EQ(a, ' ');
    EXPECT_EQ(b, '\t');
    EXPECT_EQ(c, '\n');
    EXPECT_EQ(d, 0xFF);
}

TEST(BinaryStreams, DenormalFloatReadsAsZeroButDoubleKeepsItsBytes) {
    // The length is passed because the data holds null bytes, at which a C string would end. Read
    // as a float, the first four bytes are the bit pattern 1, the smallest denormal; all eight
    // together are the smallest denormal double.
    const std::string bytes("\x01\x00\x00\x00\x00\x00\x00\x00", 8);
    {
        MemoryInput in(bytes);
        float f = -1;
        in.in >> f;
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        // Compares bits rather than values because -0 equals 0 as a value.
        EXPECT_EQ(bits, 0u);
    }
    {
        MemoryInput in(std::string("\x00\x00\x00\x80", 4)); // -0 is read as +0 as well
        float f = -1;
        in.in >> f;
        EXPECT_FALSE(std::signbit(f));
    }
    {
        MemoryInput in(bytes);
        double d = 0;
        in.in >> d;
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        EXPECT_EQ(bits, 1u);
    }
}

TEST(BinaryStreams, ShortDataFailsAtTheMissingByte) {
    MemoryInput in(std::string("\x01\x02\x03\x04\x05", 5));
    unsigned long v = 0;
    // The long takes four of the five bytes. One byte is left for the two-byte read after it,
    // which therefore runs into the end halfway through its value.
    EXPECT_EQ(FilterCode([&] { in.in >> v; }), 0);
    EXPECT_EQ(v, 0x04030201ul);
    unsigned short w = 0;
    EXPECT_EQ(FilterCode([&] { in.in >> w; }), FILTER_ERR_EOF);
    // The stream stays failed.
    unsigned char b = 0;
    EXPECT_EQ(FilterCode([&] { in.in >> b; }), FILTER_ERR_EOF);

    // Skipping past the end (as a derived stream skips bytes) is caught by the check.
    MemoryInput skip(std::string("\x01\x02", 2));
    // This goes to the standard stream directly, where running out of data just sets a state bit.
    // CheckState is what turns that state into the exception.
    skip.in.GetStream().ignore(3);
    EXPECT_EQ(FilterCode([&] { skip.in.CheckState(); }), FILTER_ERR_EOF);
}

TEST(BinaryStreams, EmptyStreamFailsEveryWidth) {
    // The argument serves to pick the extractor by its type. A new stream is made per call because
    // a failed one stays failed and would hide what the next type does.
    auto read = [](auto value) {
        MemoryInput in("");
        return FilterCode([&] { in.in >> value; });
    };
    EXPECT_EQ(read(char()), FILTER_ERR_EOF);
    EXPECT_EQ(read(static_cast<unsigned char>(0)), FILTER_ERR_EOF);
    EXPECT_EQ(read(short()), FILTER_ERR_EOF);
    EXPECT_EQ(read(long()), FILTER_ERR_EOF);
    EXPECT_EQ(read(float()), FILTER_ERR_EOF);
    EXPECT_EQ(read(double()), FILTER_ERR_EOF);
}

// A buffer whose device fails: reads throw, writes are refused.
class FailingBuffer : public std::streambuf {
protected:
    // Throws instead of returning eof, because eof would count as the end of the data and give
    // FILTER_ERR_EOF, not the read error wanted here.
    int_type underflow() override { throw std::runtime_error("device failed"); }
    // Returning eof is how a stream buffer refuses a character. No put area is set up, so the
    // first character written already arrives here.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(BinaryStreams, BadStreamsGiveReadAndWriteErrors) {
    {
        // A standard stream without a buffer counts as bad, not as ended, hence the read error
        // instead of FILTER_ERR_EOF.
        CInputStream in(1, 0); // no buffer
        long v;
        EXPECT_EQ(FilterCode([&] { in >> v; }), FILTER_ERR_READ);
    }
    {
        CInputStream in(1, 0);
        // Allocated with new because the input stream deletes the buffer attached to it.
        in.AttachBuffer(new FailingBuffer);
        unsigned short v;
        EXPECT_EQ(FilterCode([&] { in >> v; }), FILTER_ERR_READ);
        EXPECT_TRUE(in.bad());
    }
    {
        // The same device failure in text mode: it must not be mistaken for a malformed number.
        CInputStream in(0, 0);
        in.AttachBuffer(new FailingBuffer);
        double d;
        EXPECT_EQ(FilterCode([&] { in >> d; }), FILTER_ERR_READ);
    }
}

class StreamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs at the same time, and tests within one run,
        // out of each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("filtercore_streams_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code passed in, a folder that cannot be removed does not throw out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(StreamFiles, WriteAFileAndReadItBackWithPositions) {
    std::string path = Path("values.bin");
    {
        // Binary and big-endian. The enclosing block ends the stream's life before the file is
        // opened for reading.
        COutputStream out(path.c_str(), 1, 1);
        ASSERT_EQ(out.IsOpen(), 1);
        out << static_cast<unsigned short>(0xBEEF) << 12345678l << 2.5;
        out.WriteByte(0x7F).WriteWord(0x0102).WriteString(CString("ab", 2));
        out.Flush();
    }
    // `in` takes ownership of this buffer below, and the pointer stays usable for position checks
    // as long as `in` lives.
    CFileBuffWithPosition* file = new CFileBuffWithPosition;
    ASSERT_TRUE(file->Open(path.c_str()));
    // The sum follows the writes: short 2, long 4, double 8, WriteByte 1, WriteWord 2 and the two
    // characters of the string, 19 in all. WriteString adds neither a length nor a terminating
    // null.
    EXPECT_EQ(file->GetLength(), 2 + 4 + 8 + 1 + 2 + 2);
    CInputStream in(1, 1);
    in.AttachBuffer(file);
    unsigned short w = 0;
    long l = 0;
    double d = 0;
    in >> w;
    // The position counts what the stream has consumed, not how far the buffer may have read ahead
    // in the file.
    EXPECT_EQ(file->GetPosition(), 2);
    in >> l >> d;
    // 2 + 4 + 8 bytes: the short, the long and the double.
    EXPECT_EQ(file->GetPosition(), 14);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(l, 12345678);
    EXPECT_EQ(d, 2.5);
    unsigned char b = 0;
    in >> b;
    EXPECT_EQ(b, 0x7F);
    // WriteWord is low byte first whatever the stream's flag.
    unsigned char lo = 0, hi = 0;
    in >> lo >> hi;
    EXPECT_EQ(lo, 0x02);
    EXPECT_EQ(hi, 0x01);
    char a = 0, c = 0;
    in >> a >> c;
    EXPECT_EQ(std::string({a, c}), "ab");
    EXPECT_EQ(FilterCode([&] { in >> b; }), FILTER_ERR_EOF);
}

TEST_F(StreamFiles, ShortFileAndMissingFile) {
    std::string path = Path("short.bin");
    // The temporary stream closes at the end of this statement, so the three bytes are in the file
    // before it is opened below.
    std::ofstream(path, std::ios::binary) << "abc";
    CFileBuffWithPosition* file = new CFileBuffWithPosition;
    ASSERT_TRUE(file->Open(path.c_str()));
    EXPECT_EQ(file->GetLength(), 3);
    CInputStream in(1, 0);
    in.AttachBuffer(file);
    long v = 0;
    EXPECT_EQ(FilterCode([&] { in >> v; }), FILTER_ERR_EOF);

    CFileBuffWithPosition missing;
    EXPECT_FALSE(missing.Open(Path("none.bin").c_str()));
    EXPECT_EQ(missing.GetLength(), 0);
    // Without a file the position is -1, which tells this state apart from the start of an open
    // file, at 0.
    EXPECT_EQ(missing.GetPosition(), -1);
}

TEST_F(StreamFiles, PathsTakeEitherSeparator) {
    std::string path = Path("sub");
    std::filesystem::create_directories(path);
    std::string windowsStyle = path + "\\out.txt";
    {
        COutputStream out(windowsStyle.c_str(), 0, 0);
        ASSERT_EQ(out.IsOpen(), 1);
        // Text mode writes the digits '4' and '2', which is the length of 2 checked below.
        out << 42;
    }
    CFileBuffWithPosition file;
    ASSERT_TRUE(file.Open(windowsStyle.c_str()));
    EXPECT_EQ(file.GetLength(), 2);
    // Opening the file again with the same string would also work if the backslash had become part
    // of a file name. This check proves that it was taken as a separator.
    EXPECT_TRUE(std::filesystem::exists(path + "/out.txt"));
}

TEST_F(StreamFiles, StreamWithoutFileReportsNotOpen) {
    // The stream does not create missing folders. The constructor reports nothing itself: the
    // failure shows in IsOpen and in the first write.
    COutputStream out(Path("missing/dir/out.bin").c_str(), 1, 0);
    EXPECT_EQ(out.IsOpen(), 0);
    EXPECT_EQ(FilterCode([&] { out << static_cast<unsigned char>(1); }), FILTER_ERR_NOT_OPEN);

    COutputStream none(1, 0);
    EXPECT_EQ(FilterCode([&] { none.WriteWord(1); }), FILTER_ERR_NOT_OPEN);
    COutStream plain;
    EXPECT_EQ(FilterCode([&] { plain << "x"; }), FILTER_ERR_NOT_OPEN);
}

TEST_F(StreamFiles, FailedWritesOnAnOpenFileReportWriteError) {
    std::string path = Path("out.bin");
    COutputStream out(path.c_str(), 1, 0);
    ASSERT_EQ(out.IsOpen(), 1);
    out << 1.0;
    FailingBuffer failing;
    out.AttachBuffer(&failing);
    std::string block(100000, 'x');
    // The code depends on whether the stream has an open file: a refused write gives
    // FILTER_ERR_WRITE here, but FILTER_ERR_NOT_OPEN on a stream that opened none.
    EXPECT_EQ(FilterCode([&] { out << block.c_str(); }), FILTER_ERR_WRITE);
}

// /dev/full is a Linux device that can be opened for writing but fails writes as if the disk were
// full. Eight bytes are too few to leave the buffer, so the insertion succeeds and the failure
// first shows in the flush.
TEST_F(StreamFiles, FullDeviceReportsWriteErrorOnFlush) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    COutputStream out("/dev/full", 1, 0);
    ASSERT_EQ(out.IsOpen(), 1);
    out << 1.0; // buffered
    EXPECT_EQ(FilterCode([&] { out.Flush(); }), FILTER_ERR_WRITE);
}

} // namespace
