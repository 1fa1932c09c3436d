// The SAT streams: lines of the kit's formatted writes as text items of a toolkit data buffer, the
// mirror, the failures the writer remembers, and ACIS data read from memory within its length.
#include "convert/acisfixture.h"

#include <fcntl.h>
#include <unistd.h>

namespace acisstream_test {

using acisfixture::Items;
using convertfixture::ConvertTest;
using Strings = std::vector<std::string>;

class AcisStreamTest : public ConvertTest {
protected:
    void TearDown() override {
        for (TkDataBuffer* b : buffers)
            TkFreeDataBuffer(b);
        ConvertTest::TearDown();
    }
    TkDataBuffer* NewBuffer() {
        buffers.push_back(TkNewDataBuffer(256));
        return buffers.back();
    }
    std::vector<TkDataBuffer*> buffers;
};

TEST_F(AcisStreamTest, LinesBecomeItems) {
    struct Case {
        const char* what;
        Strings writes;
        Strings before; // items before the writer is finished
        Strings after;
    };
    const Case cases[] = {
        {"pieces of one line", {"abc", "def\r\n"}, {"abcdef"}, {"abcdef"}},
        {"text after the last line end waits", {"a\nb\nc"}, {"a", "b"}, {"a", "b", "c"}},
        {"two line ends in a row", {"x\n\ny"}, {"x"}, {"x", "y"}},
        {"a CR LF split over two writes", {"x\r", "\ny\r\n"}, {"x", "y"}, {"x", "y"}},
        {"only line ends", {"\r\n", "\n\n"}, {}, {}},
        {"nothing pending", {"a\n"}, {"a"}, {"a"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TkDataBuffer* buffer = NewBuffer();
        {
            SDA::AcisStreamOut out(buffer);
            for (const std::string& w : k.writes)
                EXPECT_EQ(out.Print("%s", w.c_str()), static_cast<int>(w.size()));
            EXPECT_EQ(Items(buffer), k.before);
        }
        EXPECT_EQ(Items(buffer), k.after);
    }
    // Formatting follows printf; raw writes write nothing.
    TkDataBuffer* buffer = NewBuffer();
    {
        SDA::AcisStreamOut out(buffer);
        EXPECT_EQ(out.Print("%ld %s %.1f\n", 400L, "x", 1.5), 10);
        EXPECT_EQ(out.Write("abc\n", 1, 4), 0u);
        EXPECT_TRUE(out.Finish());
    }
    EXPECT_EQ(Items(buffer), Strings{"400 x 1.5"});
}

TEST_F(AcisStreamTest, LongLinesStayWhole) {
    const std::string line(200000, 'q');
    TkDataBuffer* buffer = NewBuffer();
    {
        SDA::AcisStreamOut out(buffer);
        out.Print("%s", line.substr(0, 70000).c_str());
        out.Print("%s\n", line.substr(70000).c_str());
        EXPECT_FALSE(out.Failed());
    }
    EXPECT_EQ(Items(buffer), Strings{line});
}

TEST_F(AcisStreamTest, Mirror) {
    // "stdout" in any case mirrors to the standard output, which stays open.
    for (const char* name : {"stdout", "STDOUT", "Stdout"}) {
        testing::internal::CaptureStdout();
        {
            SDA::AcisStreamOut out(NewBuffer(), name);
            out.Print("one\ntwo");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\ntwo\n") << name;
        EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
    }
    const std::string path = acisfixture::WriteScratch("mirror.sat", "old text");
    TkDataBuffer* buffer = NewBuffer();
    {
        SDA::AcisStreamOut out(buffer, path.c_str());
        out.Print("a\r\nb\n");
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\nb\n");
    EXPECT_EQ(Items(buffer), (Strings{"a", "b"}));
    // A mirror that cannot be opened is absent; the buffer still gets the lines.
    buffer = NewBuffer();
    {
        SDA::AcisStreamOut out(buffer, "/nonexistent-folder/x.sat");
        out.Print("a\n");
        EXPECT_TRUE(out.Finish());
    }
    EXPECT_EQ(Items(buffer), Strings{"a"});
}

// A writer without a buffer or a cursor, or whose line the toolkit refused, says so.
TEST_F(AcisStreamTest, FailuresAreRemembered) {
    {
        SDA::AcisStreamOut out(nullptr);
        EXPECT_EQ(out.Print("a\n"), 2);
        EXPECT_TRUE(out.Failed());
        EXPECT_FALSE(out.Finish());
    }
    TkDataBuffer* busy = NewBuffer();
    TkDataWriter* other = TkOpenDataBuffer(busy, 0);
    ASSERT_NE(other, nullptr);
    {
        SDA::AcisStreamOut out(busy); // one writer at a time: no cursor
        out.Print("a\n");
        EXPECT_FALSE(out.Finish());
    }
    TkCloseDataBuffer(other);
    EXPECT_TRUE(Items(busy).empty());
    // A line after the cursor closed is lost, and the writer says so.
    TkDataBuffer* buffer = NewBuffer();
    SDA::AcisStreamOut out(buffer);
    out.Print("a\n");
    EXPECT_TRUE(out.Finish());
    out.Print("b\n");
    EXPECT_TRUE(out.Failed());
    EXPECT_EQ(Items(buffer), Strings{"a"});
}

TEST(AuxFileIn, ReadsWithinItsData) {
    const char data[] = "ACIS BinaryFile and more"; // 24 bytes
    AUXFileIN in(data, 24);
    char out[32] = {};
    EXPECT_EQ(in.Read(out, 15, 1), 15u);
    EXPECT_EQ(in.Tell(), 15);
    EXPECT_EQ(std::string(out, 15), "ACIS BinaryFile");
    EXPECT_EQ(in.Seek(0), 0);
    EXPECT_EQ(in.Tell(), 0);
    EXPECT_EQ(in.Read(nullptr, 1, 4), 0u);
    EXPECT_EQ(in.Tell(), 0);
    int n = 0;
    EXPECT_EQ(in.Scan("%d", &n), 0);
    // Past the end only the whole items that remain are read.
    EXPECT_EQ(in.Seek(20), 0);
    EXPECT_EQ(in.Read(out, 1, 100), 4u);
    EXPECT_EQ(std::string(out, 4), "more");
    EXPECT_EQ(in.Read(out, 1, 1), 0u);
    EXPECT_EQ(in.Seek(18), 0);
    EXPECT_EQ(in.Read(out, 4, 2), 4u);
    EXPECT_EQ(in.Tell(), 22);
    EXPECT_EQ(in.Read(out, size_t(1) << 62, 8), 0u);
    EXPECT_EQ(in.Seek(25), -1);
    EXPECT_EQ(in.Seek(-1), -1);
    EXPECT_EQ(in.Tell(), 22);
    AUXFileIN none(nullptr, 100);
    EXPECT_EQ(none.Read(out, 1, 1), 0u);
}

// The kit restores SAT text from memory through it; text cut short stops at the data's end.
TEST(AuxFileIn, KitRestoresThroughIt) {
    const std::string text = "400 0 1 0\n3 abc 12 ACIS 4.00 NT 24 Sat Dec 13 00:00:00 2025\n1 1e-06 1e-10\n"
                             "body $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n";
    {
        ACIS::Container c;
        AUXFileIN in(text.data(), text.size());
        c.Restore(in);
        EXPECT_EQ(c.Count("body"), 1u);
    }
    for (size_t cut : {size_t(0), size_t(5), text.size() - 20}) {
        ACIS::Container c;
        AUXFileIN in(text.data(), cut);
        EXPECT_THROW(c.Restore(in), ACIS::Exception) << cut;
    }
}

} // namespace acisstream_test
