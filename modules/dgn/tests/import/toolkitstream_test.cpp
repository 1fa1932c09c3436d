// The toolkit's read stream: opening, block fetching and the cache's replacement order, the reads at
// the end of the file and past it, get line's limits and line ends, the raised failures, and a long
// random sequence checked against a plain model of the file.
#include "import/toolkitfiles.h"
#include "import/toolkitreadstream.h"

#include "filtererror.h"
#include "raisetest.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>

namespace toolkitstream_test {

using namespace toolkitfiles;
using raisetest::FilterCode;

// Signed 64-bit, so block arithmetic mixes with stream offsets, and with negative seek distances,
// without unsigned conversions. The tests that write 8192 or 8195 literally rely on this being
// 8192.
constexpr int64_t kBlock = kToolkitBlockSize;

// Turns a char buffer into a string so that EXPECT_EQ compares characters. Two char arrays handed
// to it directly would be compared by address.
std::string Text(const char* s) {
    return s;
}

Bytes BytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The lines get line answers with buffer size n until it answers null.
std::vector<std::string> Lines(ToolkitReadStream* s, size_t n) {
    // Each line is copied out before the next call overwrites the shared buffer.
    std::vector<std::string> lines;
    std::vector<char> buffer(n + 1, '#');
    while (char* line = ToolkitStreamGetLine(s, buffer.data(), n)) {
        EXPECT_EQ(line, buffer.data());
        lines.emplace_back(line);
        // A limit of 1 yields empty lines without moving the position, so a loop waiting for null
        // would not end. The cap also stops a stream that no longer advances.
        if (lines.size() > 100000) break;
    }
    return lines;
}

// An empty file, a missing one, a folder and an empty path all answer null, and the fresh counters
// of each case show that an open which gives up keeps neither a file nor a block. The one-byte
// file is the counterexample that keeps the table from passing with an open that refuses
// everything.
TEST(ToolkitStreamOpen, GivesNullForWhatHoldsNoBytes) {
    TempFile empty("empty");
    TempFile one("one", {'x'});
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {
        {empty.Path(), false},
        {empty.Path() + ".missing", false},
        {folder, false},
        {"", false},
        {one.Path(), true},
    };
    for (const Case& c : cases) {
        CountingFiles files;
        ToolkitReadStream* s = ToolkitStreamOpen(c.path.c_str(), files);
        EXPECT_EQ(s != nullptr, c.opens) << c.path;
        // Runs for the null results too, so close has to accept null.
        ToolkitStreamClose(s);
        EXPECT_EQ(files.openFiles, 0) << c.path;
        EXPECT_EQ(files.liveBlocks, 0) << c.path;
    }
    EXPECT_EQ(ToolkitStreamOpen(nullptr), nullptr);
}

TEST(ToolkitStreamOpen, TakesBackslashSeparators) {
    TempFile file("backslash", BytesOf("DXF"));
    std::string path = file.Path();
    // On a system with '/' separators the changed path would name a single odd file in the current
    // folder. The open can succeed only if the stream turns the backslashes back.
    std::replace(path.begin(), path.end(), '/', '\\');
    ToolkitReadStream* s = ToolkitStreamOpen(path.c_str());
    ASSERT_NE(s, nullptr);
    // Made after the null check and before any further assertion, because a failing ASSERT returns
    // from the test at once.
    StreamCloser closer{s};
    EXPECT_EQ(ToolkitStreamLength(s), 3);
    EXPECT_EQ(ToolkitStreamGetByte(s), 'D');
}

TEST(ToolkitStreamSeek, FetchesTheBlockHoldingTheTarget) {
    // Exactly two blocks, so the seek and the later steps back and forth touch blocks 0 and 1 and
    // fit in the cache together.
    const Bytes data = Pattern(16384);
    TempFile file("seek8195", data);
    CountingFiles files;
    ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str(), files);
    ASSERT_NE(s, nullptr);
    StreamCloser closer{s};
    // 8195 is byte 3 of block 1: the block starts at 8192, and 8192 - 3 = 8189 bytes are left to
    // hand out.
    ASSERT_EQ(ToolkitStreamSeek(s, 8195, SEEK_SET), 0);
    EXPECT_EQ(s->blockOffset, 8192);
    EXPECT_EQ(s->available, 8189);
    EXPECT_EQ(s->blockLength, 8192);
    EXPECT_EQ(ToolkitStreamTell(s), 8195);
    EXPECT_EQ(ToolkitStreamGetByte(s), data[8195]);
    // Back into block 0 and on again: both are cached, nothing is read or sought.
    const int reads = files.reads;
    const int seeks = files.seeks;
    // The byte just read moved the position to 8196, so 8000 back is 196, inside block 0.
    ASSERT_EQ(ToolkitStreamSeek(s, -8000, SEEK_CUR), 0);
    EXPECT_EQ(ToolkitStreamTell(s), 196);
    EXPECT_EQ(ToolkitStreamGetByte(s), data[196]);
    ASSERT_EQ(ToolkitStreamSeek(s, 16383, SEEK_SET), 0);
    EXPECT_EQ(ToolkitStreamGetByte(s), data[16383]);
    EXPECT_EQ(files.reads, reads);
    EXPECT_EQ(files.seeks, seeks);
}

// Blocks 0..7 fill the cache in order; block 0 is touched again when `touchFirst`, and then block 8
// comes. The entry it lands in is the least recently used one, whatever the process-wide stamp stood
// at: a stamp that wrapped past 2^31 or 2^32 would make a recent entry look old.
TEST(ToolkitStreamCache, ReplacesTheLeastRecentlyUsedBlock) {
    // Ten blocks are more than the cache's eight entries, so block 8 has to push another one out.
    const Bytes data = Pattern(static_cast<size_t>(10 * kBlock));
    TempFile file("lru", data);
    struct Case {
        // The starting stamp. INT32_MAX - 3 and UINT32_MAX - 3 are low enough that the uses made
        // while the cache fills carry the stamp across the 32-bit limit, leaving old and recent
        // entries on either side of it.
        uint64_t stamp;
        bool touchFirst;
        // Without the touch block 0 is the oldest and entry 0 is reused. With it block 0 becomes
        // the newest, block 1 is the oldest, and entry 1 is reused.
        int entryOfBlock8;
    } cases[] = {
        {0, false, 0},
        {0, true, 1},
        {uint64_t(INT32_MAX) - 3, false, 0},
        {uint64_t(INT32_MAX) - 3, true, 1},
        {uint64_t(UINT32_MAX) - 3, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stamp " << c.stamp << (c.touchFirst ? " touched" : ""));
        // Has to come before the open, which already fetches block 0 and so uses the stamp. The
        // stamp belongs to the process and not to a stream, so without this line the case would
        // start wherever earlier tests left it.
        SetToolkitStreamUseStamp(c.stamp);
        CountingFiles files;
        ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str(), files);
        ASSERT_NE(s, nullptr);
        StreamCloser closer{s};
        // Starts at 1 because opening has fetched block 0. Going up in order puts block i into
        // entry i, which the expected entry numbers depend on.
        for (int64_t b = 1; b < 8; ++b)
            ASSERT_EQ(ToolkitStreamSeek(s, b * kBlock + 5, SEEK_SET), 0);
        for (int i = 0; i < kToolkitCacheEntries; ++i)
            EXPECT_EQ(s->cache[i].offset, i * kBlock);
        if (c.touchFirst) {
            // Block 0 is still cached here, so this seek changes the order of use and not the
            // contents of the entries.
            ASSERT_EQ(ToolkitStreamSeek(s, 1, SEEK_SET), 0);
            EXPECT_EQ(ToolkitStreamGetByte(s), data[1]);
        }
        ASSERT_EQ(ToolkitStreamSeek(s, 8 * kBlock + 5, SEEK_SET), 0);
        EXPECT_EQ(s->currentBlock, c.entryOfBlock8);
        EXPECT_EQ(s->cache[c.entryOfBlock8].offset, 8 * kBlock);
        EXPECT_EQ(ToolkitStreamGetByte(s), data[8 * kBlock + 5]);
        // The block that stayed is served from memory.
        const int64_t kept = c.entryOfBlock8 == 0 ? 1 : 0;
        // The kept block is 1 when entry 0 was replaced and 0 when entry 1 was. An unchanged read
        // count proves that it was still cached; the right byte alone could also have come from a
        // second fetch.
        const int reads = files.reads;
        ASSERT_EQ(ToolkitStreamSeek(s, kept * kBlock + 9, SEEK_SET), 0);
        EXPECT_EQ(ToolkitStreamGetByte(s), data[kept * kBlock + 9]);
        EXPECT_EQ(files.reads, reads);
        // Holds for the starts near 2^31 and 2^32 too, so the stamp has to count in more than 32
        // bits: one that wrapped would come out smaller than where it began.
        EXPECT_GT(ToolkitStreamUseStamp(), c.stamp);
    }
}

TEST(ToolkitStreamCache, ReadsAJumpedBlockWithOneSeekAndGoesOnWithout) {
    const Bytes data = Pattern(static_cast<size_t>(20 * kBlock));
    TempFile file("jump", data);
    CountingFiles files;
    ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str(), files);
    ASSERT_NE(s, nullptr);
    StreamCloser closer{s};
    // Opening left the file position behind block 0, so block 12 costs one seek.
    ASSERT_EQ(ToolkitStreamSeek(s, 12 * kBlock, SEEK_SET), 0);
    EXPECT_EQ(files.seeks, 1);
    // Three blocks, 12 to 14. The first is already in the cache from the seek, and the read has to
    // fetch the other two by itself.
    Bytes got(static_cast<size_t>(3 * kBlock));
    ASSERT_EQ(ToolkitStreamRead(s, got.data(), 1, got.size()), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 12 * kBlock));
    EXPECT_EQ(files.seeks, 1); // blocks 13 and 14 follow where the file position stands
}

// Reading a file from start to end by any of the stream's reads never moves the file position by a
// seek, and reads each block once.
TEST(ToolkitStreamCache, SequentialReadingNeverSeeks) {
    // Group-code style lines with CR LF ends, except that each third value line ends in a bare LF,
    // so get line meets both kinds. The loop stops a little past 50000 bytes, which leaves the
    // last block partly filled.
    std::string text;
    for (int i = 0; text.size() < 50000; ++i)
        text += "  10\r\n" + std::to_string(i * 0.25) + (i % 3 ? "\r\n" : "\n");
    const Bytes data = BytesOf(text);
    TempFile file("sequential", data);
    // Rounds up to count the partly filled block: for 50000 bytes, (50000 + 8191) / 8192 = 7.
    const int blocks = static_cast<int>((data.size() + kBlock - 1) / kBlock);
    enum Mode { GetByte, Read4096, ReadItems3, GetLine };
    for (Mode mode : {GetByte, Read4096, ReadItems3, GetLine}) {
        SCOPED_TRACE(mode);
        CountingFiles files;
        ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str(), files);
        ASSERT_NE(s, nullptr);
        StreamCloser closer{s};
        Bytes got;
        if (mode == GetByte) {
            // Get byte answers 0 at the end, which a zero byte in the file would answer too. The
            // flag is therefore tested after the call and before the byte is kept.
            for (int c = ToolkitStreamGetByte(s); !ToolkitStreamEndOfFile(s); c = ToolkitStreamGetByte(s))
                got.push_back(static_cast<unsigned char>(c));
        } else if (mode == GetLine) {
            // The limit of 256 is longer than any line of this text, so no line is cut and the
            // pieces join back into the text without its dropped line feeds.
            for (const std::string& line : Lines(s, 256))
                got.insert(got.end(), line.begin(), line.end());
        } else {
            // One large item against many small ones. For a 50000-byte file the 4096-byte reads
            // end with 848 bytes that make up no whole item, and the 3000-byte requests end with
            // 666 items and 2 bytes over.
            const size_t size = mode == Read4096 ? 4096 : 3;
            const size_t count = mode == Read4096 ? 1 : 1000;
            Bytes piece(size * count);
            for (;;) {
                const size_t n = ToolkitStreamRead(s, piece.data(), size, count);
                got.insert(got.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n * size));
                if (ToolkitStreamEndOfFile(s)) {
                    // The part item at the very end is copied but not counted.
                    const size_t tail = data.size() - got.size();
                    // Checked before the tail is taken from the buffer. A stream that reported the
                    // end too early would leave a tail longer than one request, and one that gave
                    // too many bytes would wrap this unsigned difference; either would send the
                    // iterators below outside the buffer.
                    ASSERT_LT(tail, size * count);
                    got.insert(got.end(), piece.begin() + static_cast<std::ptrdiff_t>(n * size),
                               piece.begin() + static_cast<std::ptrdiff_t>(n * size + tail));
                    break;
                }
            }
        }
        if (mode == GetLine) {
            // CR LF pairs come back as their CR alone.
            std::string plain;
            // Drops a line feed only where it follows a carriage return, so the bare LF ends stay
            // in the expected text.
            for (size_t i = 0; i < text.size(); ++i)
                if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r')) plain += text[i];
            EXPECT_EQ(std::string(got.begin(), got.end()), plain);
        } else {
            EXPECT_EQ(got, data);
        }
        // A seek to where the file already stands would leave the data correct, so the counter is
        // the one thing that reveals it.
        EXPECT_EQ(files.seeks, 0);
        EXPECT_LE(files.reads, blocks + 1); // the last block's read ends with one that finds the end
    }
}

// A call stops after n - 1 bytes or at a line end, whichever comes first. The line end stays in
// the line as its first character, and a following CR or LF of the other kind is swallowed; two of
// the same kind are two line ends.
TEST(ToolkitStreamGetLine, ReadsAtMostNMinusOneBytesAndKeepsTheRest) {
    const std::string twenty = "0123456789abcdefghi\n";
    const std::string blockLong(9000, 'L');
    struct Case {
        std::string bytes;
        size_t n;
        // With n 8, "abcdefg" fills the 7 places, so its CR becomes a line of its own and takes
        // the LF with it. "abcdef\r" fills them as well, yet the LF is still swallowed, since it
        // needs no room. The 9000-byte line at n 4096 gives 4095 + 4095 + 810, the last piece
        // running across the block edge at 8192.
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\nB", 100, {"A\r", "B"}},
        {"A\n\rB", 100, {"A\n", "B"}},
        {"A\n\nB\r\r", 100, {"A\n", "\n", "B\r", "\r"}},
        {"A\r", 100, {"A\r"}},
        {twenty + "X", 8, {"0123456", "789abcd", "efghi\n", "X"}},
        {"abcdefg\r\nX", 8, {"abcdefg", "\r", "X"}},
        {"abcdef\r\nX", 8, {"abcdef\r", "X"}},
        {"ab", 2, {"a", "b"}},
        {blockLong + "\r\n" + "tail", 10000, {blockLong + "\r", "tail"}},
        {blockLong, 4096, {std::string(4095, 'L'), std::string(4095, 'L'), std::string(810, 'L')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes.substr(0, 20) << " n " << c.n);
        TempFile file("lines", BytesOf(c.bytes));
        ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str());
        ASSERT_NE(s, nullptr);
        StreamCloser closer{s};
        EXPECT_EQ(Lines(s, c.n), c.lines);
        // The null that ended the collecting came from reaching the end, so the flag is set by
        // now. A further call has to answer null again and not an empty line.
        EXPECT_TRUE(ToolkitStreamEndOfFile(s));
        char buffer[4];
        EXPECT_EQ(ToolkitStreamGetLine(s, buffer, sizeof buffer), nullptr);
    }
}

// A CR at the last byte of a block with its LF first in the next, and a line end that is the last byte
// of a full block at the end of the file.
TEST(ToolkitStreamGetLine, LineEndsAcrossBlockBoundaries) {
    // With the x this makes 8191 bytes, so the CR is byte 8191, the last of block 0, and its LF is
    // byte 8192. Swallowing the LF means fetching block 1; otherwise the second line would start
    // with it.
    std::string first(static_cast<size_t>(kBlock - 2), 'a');
    TempFile split("split", BytesOf(first + "x\r\nnext\n"));
    ToolkitReadStream* s = ToolkitStreamOpen(split.Path().c_str());
    ASSERT_NE(s, nullptr);
    std::vector<std::string> lines = Lines(s, 20000);
    // Closed by hand because the same variable takes the second stream below.
    ToolkitStreamClose(s);
    EXPECT_EQ(lines, (std::vector<std::string>{first + "x\r", "next\n"}));

    // 8191 letters and the LF fill one block exactly. After the LF the stream looks for a CR to
    // swallow, and finding no further byte there must not set the end flag.
    TempFile full("full", BytesOf(std::string(static_cast<size_t>(kBlock - 1), 'b') + "\n"));
    s = ToolkitStreamOpen(full.Path().c_str());
    ASSERT_NE(s, nullptr);
    StreamCloser closer{s};
    std::vector<char> buffer(static_cast<size_t>(kBlock + 10));
    ASSERT_NE(ToolkitStreamGetLine(s, buffer.data(), buffer.size()), nullptr);
    EXPECT_EQ(std::strlen(buffer.data()), static_cast<size_t>(kBlock));
    EXPECT_FALSE(ToolkitStreamEndOfFile(s)); // the end is found by the next call
    EXPECT_EQ(ToolkitStreamGetLine(s, buffer.data(), buffer.size()), nullptr);
    EXPECT_TRUE(ToolkitStreamEndOfFile(s));
}

TEST(ToolkitStreamGetLine, GivesNullForNZeroAndAtTheEnd) {
    TempFile file("linenull", BytesOf("AB"));
    ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str());
    ASSERT_NE(s, nullptr);
    StreamCloser closer{s};
    // Filled with other characters, so that the empty string expected for n 1 has to come from a
    // terminator the stream wrote.
    char buffer[8] = "#######";
    EXPECT_EQ(ToolkitStreamGetLine(s, buffer, 0), nullptr);
    EXPECT_EQ(ToolkitStreamGetLine(s, buffer, 1), buffer); // room for the terminator alone
    EXPECT_EQ(Text(buffer), "");
    EXPECT_EQ(ToolkitStreamTell(s), 0);
    // Position 2 is the length of the file. Such a seek is allowed, and the call after it finds
    // nothing to read and answers null.
    ASSERT_EQ(ToolkitStreamSeek(s, 2, SEEK_SET), 0);
    EXPECT_EQ(ToolkitStreamGetLine(s, buffer, sizeof buffer), nullptr);
}

// Read answers the whole items copied; the bytes that exist are copied all the same.
TEST(ToolkitStreamRead, AnswersTheWholeItemsReadAtTheEnd) {
    // Ten bytes against different item sizes. Five items of 4 ask for 20, so all 10 bytes are
    // copied and 10 / 4 = 2 items are answered. The flag is set when a request came up short, so a
    // request for exactly 10 leaves it clear.
    const Bytes data = Pattern(10);
    TempFile file("readend", data);
    struct Case {
        int64_t from;
        size_t size;
        size_t count;
        size_t items;
        size_t copied;
        bool eof;
    } cases[] = {
        {0, 4, 5, 2, 10, true},
        {0, 5, 2, 2, 10, false},
        {0, 1, 10, 10, 10, false},
        {0, 1, 11, 10, 10, true},
        {3, 8, 1, 0, 7, true},
        {10, 1, 1, 0, 0, true},
        {0, 0, 5, 0, 0, false},
        {0, 5, 0, 0, 0, false},
        {0, SIZE_MAX / 2, 4, 0, 0, false}, // a request whose size overflows copies nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " size " << c.size << " count " << c.count);
        ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str());
        ASSERT_NE(s, nullptr);
        StreamCloser closer{s};
        ASSERT_EQ(ToolkitStreamSeek(s, c.from, SEEK_SET), 0);
        // Longer than any copy made here and filled with 0xEE, so the byte just behind the copied
        // ones shows whether the stream wrote too far.
        Bytes out(64, 0xEE);
        EXPECT_EQ(ToolkitStreamRead(s, out.data(), c.size, c.count), c.items);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.copied), data.begin() + c.from));
        EXPECT_EQ(out[c.copied], 0xEE);
        // The position moves by the bytes copied, not by the items answered: one 8-byte item asked
        // for at 3 answers 0 and still ends at 10.
        EXPECT_EQ(ToolkitStreamTell(s), c.from + static_cast<int64_t>(c.copied));
        EXPECT_EQ(ToolkitStreamEndOfFile(s) != 0, c.eof);
    }
}

// Past the end nothing is available: no read hands out bytes left in a buffer by an earlier block, and
// end of file is set. The buffers are filled with other blocks first so that stale bytes would show.
TEST(ToolkitStreamSeek, PastTheEndGivesNothing) {
    // 20000 bytes, ending inside block 2. The targets are one byte past the end, further on in
    // that same block, the first offset of a block that does not exist, and two far beyond.
    const Bytes data = Pattern(static_cast<size_t>(2 * kBlock + 3616));
    TempFile file("pastend", data);
    for (int64_t target : {int64_t(2 * kBlock + 3617), int64_t(2 * kBlock + 5000), int64_t(3 * kBlock), int64_t(9 * kBlock + 7),
                           int64_t(1) << 40}) {
        SCOPED_TRACE(target);
        ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str());
        ASSERT_NE(s, nullptr);
        StreamCloser closer{s};
        Bytes all(data.size());
        // Asks for exactly the file's length, which comes back whole and leaves real bytes in the
        // cached blocks.
        ASSERT_EQ(ToolkitStreamRead(s, all.data(), 1, all.size()), all.size());
        ASSERT_EQ(ToolkitStreamSeek(s, target, SEEK_SET), 0);
        EXPECT_EQ(s->available, 0);
        EXPECT_TRUE(ToolkitStreamEndOfFile(s));
        // The position stays at the target although nothing is there, and the reads that follow
        // must not pull it back to the end.
        EXPECT_EQ(ToolkitStreamTell(s), target);
        EXPECT_EQ(ToolkitStreamGetByte(s), 0);
        Bytes out(16, 0xEE);
        EXPECT_EQ(ToolkitStreamRead(s, out.data(), 1, out.size()), 0u);
        EXPECT_EQ(out, Bytes(16, 0xEE));
        char line[16];
        EXPECT_EQ(ToolkitStreamGetLine(s, line, sizeof line), nullptr);
        EXPECT_EQ(ToolkitStreamTell(s), target);
        // Back inside, the bytes are the file's.
        ASSERT_EQ(ToolkitStreamSeek(s, 2 * kBlock + 3615, SEEK_SET), 0);
        EXPECT_FALSE(ToolkitStreamEndOfFile(s));
        EXPECT_EQ(ToolkitStreamGetByte(s), data[2 * kBlock + 3615]);
    }
}

TEST(ToolkitStreamSeek, RefusesATargetBeforeTheStart) {
    const Bytes data = Pattern(100);
    TempFile file("before", data);
    ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str());
    ASSERT_NE(s, nullptr);
    StreamCloser closer{s};
    ASSERT_EQ(ToolkitStreamSeek(s, 10, SEEK_SET), 0);
    struct Case {
        int64_t offset;
        int whence;
    } cases[] = {{-11, SEEK_CUR}, {-1, SEEK_SET}, {INT64_MIN, SEEK_CUR}, {INT64_MAX, SEEK_CUR}};
    for (const Case& c : cases) {
        EXPECT_EQ(ToolkitStreamSeek(s, c.offset, c.whence), -1) << c.offset;
        // A refused seek leaves the position alone, so each case starts from 10 again.
        EXPECT_EQ(ToolkitStreamTell(s), 10);
    }
    EXPECT_EQ(ToolkitStreamSeek(s, -10, SEEK_CUR), 0);
    EXPECT_EQ(ToolkitStreamTell(s), 0);
    EXPECT_EQ(ToolkitStreamGetByte(s), data[0]);
}

// Offsets past 4 GB: a sparse file with bytes beyond 2^32.
TEST(ToolkitStreamSeek, OffsetsAre64Bit) {
    TempFile file("large");
    // The low 32 bits are 8195, so an offset cut to 32 bits would land in block 1 and read zeros
    // from the hole in place of the mark.
    const int64_t at = (int64_t(1) << 32) + 8195;
    const char mark[] = "FAR";
    {
        const int fd = ::open(file.Path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Writing far out and then extending leaves a hole in front, so the file needs little real
        // space where the file system supports that. Where it does not, the test is skipped
        // instead of failing.
        const bool written = ::pwrite(fd, mark, 3, at) == 3 && ::ftruncate(fd, at + 10000) == 0;
        ::close(fd);
        if (!written) GTEST_SKIP() << "no large sparse files here";
    }
    ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str());
    ASSERT_NE(s, nullptr);
    StreamCloser closer{s};
    EXPECT_EQ(ToolkitStreamLength(s), at + 10000);
    ASSERT_EQ(ToolkitStreamSeek(s, at, SEEK_SET), 0);
    EXPECT_EQ(s->blockOffset, (int64_t(1) << 32) + 8192);
    char got[4] = {};
    EXPECT_EQ(ToolkitStreamRead(s, got, 1, 3), 3u);
    EXPECT_EQ(Text(got), "FAR");
    EXPECT_EQ(ToolkitStreamTell(s), at + 3);
    // The distance back is itself larger than 32 bits can hold, so the relative path is covered as
    // well as the absolute one.
    ASSERT_EQ(ToolkitStreamSeek(s, -(at + 3), SEEK_CUR), 0);
    EXPECT_EQ(ToolkitStreamTell(s), 0);
}

TEST(ToolkitStreamUngetByte, StepsBackOverTheByteRead) {
    const Bytes data = BytesOf("xy");
    TempFile file("unget", data);
    ToolkitReadStream* s = ToolkitStreamOpen(file.Path().c_str());
    ASSERT_NE(s, nullptr);
    StreamCloser closer{s};
    // At position 0 there is no byte to step back over, so the answer is 0.
    EXPECT_EQ(ToolkitStreamUngetByte(s, 'x'), 0); // nothing read yet
    EXPECT_EQ(ToolkitStreamGetByte(s), 'x');
    EXPECT_EQ(ToolkitStreamUngetByte(s, 'x'), 1);
    EXPECT_EQ(ToolkitStreamTell(s), 0);
    EXPECT_EQ(ToolkitStreamGetByte(s), 'x');
    EXPECT_EQ(ToolkitStreamGetByte(s), 'y');
    EXPECT_EQ(ToolkitStreamGetByte(s), 0);
    EXPECT_TRUE(ToolkitStreamEndOfFile(s));
    EXPECT_EQ(ToolkitStreamUngetByte(s, 0), 1); // the end took no byte: only the flag goes
    EXPECT_FALSE(ToolkitStreamEndOfFile(s));
    EXPECT_EQ(ToolkitStreamTell(s), 2);
    ASSERT_EQ(ToolkitStreamSeek(s, 1, SEEK_SET), 0);
    EXPECT_EQ(ToolkitStreamGetByte(s), 'y');
}

// The failures the stream raises, and what it has opened or allocated is given back on the way.
TEST(ToolkitStreamFailures, RaiseTheToolkitCodes) {
    // Four blocks let a failure fall on a chosen fetch: opening reads block 0, and the reads after
    // it reach blocks 1, 2 and 3 in turn.
    const Bytes data = Pattern(static_cast<size_t>(4 * kBlock));
    TempFile file("fail", data);
    enum Step { AtOpen, GetBytes, Read, SeekFar };
    struct Case {
        const char* name;
        // The number of the allocation that fails, with 0 for none. The first is the stream's
        // record and the second its buffers.
        int failAllocation;
        // The number of the read that fails, with 0 for none. Read 1 belongs to the open, so 2
        // fails on block 1 and 3 on block 2. Later reads succeed again, which the checks after the
        // failure need.
        int failRead;
        bool failSeek;
        Step step;
        int code;
    } cases[] = {
        {"buffers", 2, 0, false, AtOpen, TOOLKIT_STREAM_ERR_MEMORY},
        {"first read", 0, 1, false, AtOpen, TOOLKIT_STREAM_ERR_READ},
        {"read by get byte", 0, 3, false, GetBytes, TOOLKIT_STREAM_ERR_READ},
        {"read by read", 0, 2, false, Read, TOOLKIT_STREAM_ERR_READ},
        {"seek", 0, 0, true, SeekFar, TOOLKIT_STREAM_ERR_READ},
    };
    EXPECT_EQ(TOOLKIT_STREAM_ERR_MEMORY, -31753);
    EXPECT_EQ(TOOLKIT_STREAM_ERR_READ, -31754);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New counters for each case, so the failure numbers count from the open.
        CountingFiles files;
        files.failAllocation = c.failAllocation;
        files.failRead = c.failRead;
        ToolkitReadStream* s = nullptr;
        int code = FilterCode([&] { s = ToolkitStreamOpen(file.Path().c_str(), files); });
        if (c.step != AtOpen) {
            ASSERT_EQ(code, 0);
            ASSERT_NE(s, nullptr);
            // Set after the open so that the failure falls on the far seek of the step.
            files.failSeek = c.failSeek;
            code = FilterCode([&] {
                if (c.step == GetBytes) {
                    for (int i = 0; i < 4 * kBlock; ++i)
                        ToolkitStreamGetByte(s);
                } else if (c.step == Read) {
                    Bytes out(data.size());
                    ToolkitStreamRead(s, out.data(), 1, out.size());
                } else {
                    // The file position stands behind block 0 after the open, so block 3 cannot be
                    // fetched without moving it.
                    ToolkitStreamSeek(s, 3 * kBlock, SEEK_SET);
                }
            });
            // The stream stays usable: it answers the end, or reads again once the file does.
            files.failSeek = false;
            EXPECT_EQ(ToolkitStreamSeek(s, 5, SEEK_SET), 0);
            EXPECT_EQ(ToolkitStreamGetByte(s), data[5]);
            // Block 3 is what the failed seek was after. An entry marked as holding it before the
            // bytes had arrived would now serve wrong data.
            ASSERT_EQ(ToolkitStreamSeek(s, 3 * kBlock + 1, SEEK_SET), 0);
            EXPECT_EQ(ToolkitStreamGetByte(s), data[3 * kBlock + 1]);
            ToolkitStreamClose(s);
        } else {
            // The failure leaves the open before anything is assigned, so the variable keeps its
            // null and there is no stream to close.
            EXPECT_EQ(s, nullptr);
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(files.openFiles, 0);
        EXPECT_EQ(files.liveBlocks, 0);
    }
    // The record itself not allocated: null, nothing raised.
    CountingFiles files;
    files.failAllocation = 1;
    EXPECT_EQ(FilterCode([&] { EXPECT_EQ(ToolkitStreamOpen(file.Path().c_str(), files), nullptr); }), 0);
    EXPECT_EQ(files.openFiles, 0);
}

// The file as a plain array with a position and the end-of-file flag, answering as the stream should.
class Model {
public:
    // Keeps a reference, so the bytes must outlive the model and stay unchanged while it is in
    // use.
    explicit Model(const Bytes& data) : m_data(data), m_size(static_cast<int64_t>(data.size())) {}
    int64_t pos = 0;
    bool eof = false;

    // Any whence other than SEEK_CUR counts from the start. A negative or overflowing target
    // changes nothing. Otherwise the flag is set anew: with 100 bytes, a seek to 100 clears it and
    // one to 101 sets it.
    int Seek(int64_t offset, int whence) {
        int64_t target;
        if (__builtin_add_overflow(whence == SEEK_CUR ? pos : 0, offset, &target) || target < 0) return -1;
        pos = target;
        eof = target > m_size;
        return 0;
    }
    int GetByte() {
        if (pos >= m_size) {
            eof = true;
            return 0;
        }
        return m_data[static_cast<size_t>(pos++)];
    }
    // Valid only straight after a get byte that took a byte. When that call met the end instead,
    // the position did not move and the caller clears the flag.
    void UngetAfterByte() { --pos; }
    // Copies what exists, sets the flag if that was less than requested, and answers whole items,
    // with the position moved by the bytes copied.
    size_t Read(Bytes& out, size_t size, size_t count) {
        const size_t want = size * count;
        const size_t have = pos < m_size ? static_cast<size_t>(m_size - pos) : 0;
        const size_t n = std::min(want, have);
        out.assign(m_data.begin() + pos, m_data.begin() + pos + static_cast<std::ptrdiff_t>(n));
        pos += static_cast<int64_t>(n);
        if (n < want) eof = true;
        return size ? n / size : 0;
    }
    // No value stands for the stream's null, which differs from an empty line: a limit of 1 gives
    // an empty line as long as the flag is clear.
    std::optional<std::string> GetLine(size_t n) {
        if (n == 0 || eof) return std::nullopt;
        std::string line;
        char end = 0;
        while (line.size() < n - 1) {
            if (pos >= m_size) {
                eof = true;
                break;
            }
            const char c = static_cast<char>(m_data[static_cast<size_t>(pos++)]);
            line += c;
            if (c == '\r' || c == '\n') {
                end = c;
                break;
            }
        }
        // Bytes read before the end still make a line. The flag stays set with them, so the next
        // call is the one that answers nothing.
        if (line.empty() && eof) return std::nullopt;
        // The look at the next byte happens only after a real line end, not when the limit cut the
        // line, and it does not set the flag at the end of the file.
        if (end && pos < m_size) {
            const char next = static_cast<char>(m_data[static_cast<size_t>(pos)]);
            if ((end == '\r' && next == '\n') || (end == '\n' && next == '\r')) ++pos;
        }
        return line;
    }

private:
    const Bytes& m_data;
    int64_t m_size;
};

// Long random sequences of every operation on two streams of one file at once, each checked after
// every step against the model: catches a block served from the wrong entry, a stale buffer, a lost
// position at a block's edge.
TEST(ToolkitStreamModel, RandomOperationsMatchAPlainFile) {
    // The sizes lie on and around one block, and the larger ones, such as 13 blocks and 77 bytes,
    // exceed the eight cache entries, so blocks are replaced and fetched again.
    for (size_t size : {size_t(1), size_t(100), size_t(8191), size_t(8192), size_t(8193), size_t(3 * kBlock), size_t(100000),
                        size_t(13 * kBlock + 77)}) {
        SCOPED_TRACE(size);
        // Seeded with the size, so a failing step comes up again on the next run.
        std::mt19937 random(static_cast<unsigned>(size));
        Bytes data = Pattern(size, static_cast<unsigned>(size));
        // Of the 256 byte values 26 become CR and 26 become LF, so lines are short and pairs in
        // both orders occur, also near block edges.
        for (unsigned char& b : data) {
            const unsigned r = b % 10;
            if (r == 0) b = '\r';
            if (r == 1) b = '\n';
        }
        TempFile file("model", data);
        CountingFiles files;
        ToolkitReadStream* streams[2] = {ToolkitStreamOpen(file.Path().c_str(), files), ToolkitStreamOpen(file.Path().c_str(), files)};
        ASSERT_NE(streams[0], nullptr);
        ASSERT_NE(streams[1], nullptr);
        Model models[2] = {Model(data), Model(data)};
        // Reaches three blocks past the end, so that some seeks land where there is nothing to
        // read.
        const int64_t span = static_cast<int64_t>(size) + 3 * kBlock;
        auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
        // Kept for each stream, because a step on one does not affect whether the other may step
        // back.
        bool lastWasByte[2] = {false, false};
        for (int step = 0; step < 20000; ++step) {
            const int which = static_cast<int>(pick(0, 1));
            ToolkitReadStream* s = streams[which];
            Model& m = models[which];
            const int op = static_cast<int>(pick(0, 9));
            const bool afterByte = lastWasByte[which];
            lastWasByte[which] = false;
            SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " at " << m.pos);
            switch (op) {
            case 0: {
                const int64_t target = pick(-3, span);
                ASSERT_EQ(ToolkitStreamSeek(s, target, SEEK_SET), m.Seek(target, SEEK_SET));
                break;
            }
            case 1: {
                const int64_t offset = pick(-2 * kBlock, 2 * kBlock);
                ASSERT_EQ(ToolkitStreamSeek(s, offset, SEEK_CUR), m.Seek(offset, SEEK_CUR));
                break;
            }
            case 2: {
                // Lands on a block's first byte or one to either side of it, where a wrong choice
                // of block would show. Block 0 with -1 gives a target that both must refuse.
                const int64_t target = pick(0, span / kBlock) * kBlock + pick(-1, 1);
                ASSERT_EQ(ToolkitStreamSeek(s, target, SEEK_SET), m.Seek(target, SEEK_SET));
                break;
            }
            case 3:
            case 4: {
                ASSERT_EQ(ToolkitStreamGetByte(s), m.GetByte());
                lastWasByte[which] = true;
                break;
            }
            case 5:
                if (afterByte) {
                    // In the model the flag is set only with the position at or past the end, so a
                    // set flag here means that the last get byte took nothing.
                    if (m.eof)
                        m.eof = false;
                    else
                        m.UngetAfterByte();
                    ASSERT_EQ(ToolkitStreamUngetByte(s, 0), 1);
                }
                break;
            case 6:
            case 7: {
                static const size_t sizes[] = {1, 2, 3, 7, 8, 100, 4096};
                const size_t itemSize = sizes[pick(0, 6)];
                // Keeps a request to 20000 bytes at most, enough to cross two block edges in one
                // read. A count of 0 is possible too.
                const size_t count = static_cast<size_t>(pick(0, 20000 / static_cast<int64_t>(itemSize)));
                Bytes expected;
                const size_t items = m.Read(expected, itemSize, count);
                // One byte more than needed, so the vector is not empty and has a valid address
                // when the count is 0.
                Bytes got(itemSize * count + 1);
                ASSERT_EQ(ToolkitStreamRead(s, got.data(), itemSize, count), items);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
                break;
            }
            default: {
                static const size_t limits[] = {0, 1, 2, 3, 8, 100, 9000};
                const size_t n = limits[pick(0, 6)];
                const std::optional<std::string> expected = m.GetLine(n);
                std::vector<char> buffer(n + 1, '#');
                const char* line = ToolkitStreamGetLine(s, buffer.data(), n);
                ASSERT_EQ(line != nullptr, expected.has_value());
                if (line) {
                    // Lines may hold no NUL bytes of their own here: the pattern's zero bytes count.
                    ASSERT_EQ(std::string(line, expected->size()), *expected);
                    ASSERT_EQ(line[expected->size()], '\0');
                }
                break;
            }
            }
            // Compared after each step and not just at the end, so a lost position is reported at
            // the operation that caused it.
            ASSERT_EQ(ToolkitStreamTell(s), m.pos);
            ASSERT_EQ(ToolkitStreamEndOfFile(s) != 0, m.eof);
        }
        EXPECT_EQ(ToolkitStreamLength(streams[0]), static_cast<int64_t>(size));
        ToolkitStreamClose(streams[0]);
        ToolkitStreamClose(streams[1]);
        // Both streams share these counters, so zero means that both have given everything back.
        EXPECT_EQ(files.openFiles, 0);
        EXPECT_EQ(files.liveBlocks, 0);
    }
}

} // namespace toolkitstream_test
