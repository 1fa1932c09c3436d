// The hook table DgnTranslator hands the DWG toolkit: its stdio file functions (paths with '\', the
// 8192-byte buffer, 64-bit positions), its memory functions (whole-length copies) and the read stream
// reached through it.
#include "import/toolkitfiles.h"
#include "import/toolkitio.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace toolkitio_test {

using namespace toolkitfiles;

// Each test fills its own table here and calls the hooks through its function pointers, as the
// toolkit would. The table is zeroed first, so an entry FillToolkitHooks leaves alone is null.
TkHooks Hooks() {
    TkHooks hooks{};
    FillToolkitHooks(hooks);
    return hooks;
}

// Works on its own copy, so the TempFile's path keeps its '/' and the destructor still removes the
// right file.
std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Asks the file system, not the open handle, so bytes still held in a stdio buffer don't count. A
// failed stat gives -1, which keeps it apart from an empty file's 0.
int64_t SizeOnDisk(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

TEST(ToolkitFileHooks, WriteAndReadBackThroughABackslashedPath) {
    const TkHooks hooks = Hooks();
    TempFile file("stdio");
    // On a POSIX system '\' is an ordinary character in a name, so the hook has to turn it back
    // into '/' to reach this file.
    void* f = hooks.file.open(Backslashed(file.Path()).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(hooks.file.puts("  0\r\nSECTION\r\n", f), 0);
    const Bytes body = Pattern(20000);
    // The result counts items, not bytes: 5000 items of 4 bytes are the 20000 bytes that tell adds
    // to the 14 of the text line.
    EXPECT_EQ(hooks.file.write(body.data(), 4, 5000, f), 5000u);
    EXPECT_EQ(hooks.file.tell(f), 14 + 20000);
    EXPECT_EQ(hooks.file.close(f), 0);

    f = hooks.file.open(Backslashed(file.Path()).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One byte more than is read, left at zero, ends the string for the comparison.
    char head[15] = {};
    EXPECT_EQ(hooks.file.read(head, 1, 14, f), 14u);
    EXPECT_STREQ(head, "  0\r\nSECTION\r\n");
    // The file is 14 + 20000 = 20014 bytes long, so 10 bytes remain from here and the read of 20
    // comes up short.
    EXPECT_EQ(hooks.file.seek(f, 14 + 19990, SEEK_SET), 0);
    Bytes tail(20);
    EXPECT_EQ(hooks.file.read(tail.data(), 1, 20, f), 10u); // the whole items there are
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 10, body.begin() + 19990));
    EXPECT_EQ(hooks.file.seek(f, -20000, SEEK_END), 0);
    EXPECT_EQ(hooks.file.tell(f), 14);
    EXPECT_EQ(hooks.file.close(f), 0);

    EXPECT_EQ(hooks.file.open((file.Path() + ".missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(hooks.file.open(nullptr, "rb"), nullptr);
}

// Output reaches the file in whole buffers of 8192 bytes (the C library's own choice would be the
// file system's block size).
TEST(ToolkitFileHooks, WritesThroughAFullBufferOf8192Bytes) {
    const TkHooks hooks = Hooks();
    TempFile file("buffered");
    void* f = hooks.file.open(file.Path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const Bytes piece = Pattern(100);
    for (int i = 0; i < 81; ++i)
        ASSERT_EQ(hooks.file.write(piece.data(), 1, piece.size(), f), piece.size());
    EXPECT_EQ(SizeOnDisk(file.Path()), 0); // 8100 bytes wait in the buffer
    // The 82nd piece brings the total to 8200 and pushes out one full buffer. After the 83rd, 8300
    // - 8192 = 108 bytes wait for close.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(hooks.file.write(piece.data(), 1, piece.size(), f), piece.size());
    EXPECT_EQ(SizeOnDisk(file.Path()), 8192);
    EXPECT_EQ(hooks.file.close(f), 0);
    EXPECT_EQ(SizeOnDisk(file.Path()), 8300);
}

// Positions past 4 GB, on a sparse file.
TEST(ToolkitFileHooks, PositionsAre64Bit) {
    const TkHooks hooks = Hooks();
    TempFile file("far");
    void* f = hooks.file.open(file.Path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Cut to 32 bits this position would be 123, so a narrowed offset shows up in tell.
    const int64_t at = (int64_t(1) << 32) + 123;
    ASSERT_EQ(hooks.file.seek(f, at, SEEK_SET), 0);
    EXPECT_EQ(hooks.file.tell(f), at);
    const bool written = hooks.file.write("FAR", 1, 3, f) == 3;
    // The three bytes may sit in the buffer until now, so a file system that refuses the size may
    // report it only at close. Closing before the skip also releases the handle.
    const int closed = hooks.file.close(f);
    if (!written || closed != 0) GTEST_SKIP() << "no large sparse files here";
    EXPECT_EQ(SizeOnDisk(file.Path()), at + 3);
    f = hooks.file.open(file.Path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(hooks.file.seek(f, -3, SEEK_END), 0);
    EXPECT_EQ(hooks.file.tell(f), at);
    char got[4] = {};
    EXPECT_EQ(hooks.file.read(got, 1, 3, f), 3u);
    EXPECT_STREQ(got, "FAR");
    EXPECT_EQ(hooks.file.close(f), 0);
}

// Both copy hooks move the whole length: 65537 bytes are 65537, not the 1 a 16-bit count would keep.
TEST(ToolkitMemoryHooks, CopiesTakeTheWholeLength) {
    const TkHooks hooks = Hooks();
    for (auto copy : {hooks.memory.copyInto, hooks.memory.copyOutOf}) {
        // The lengths lie on both sides of the 16-bit limit: kept in 16 bits, 65536 would become 0
        // and 70000 would become 4464.
        for (size_t length : {size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(70000)}) {
            SCOPED_TRACE(length);
            const Bytes source = Pattern(length, static_cast<unsigned>(length));
            // The extra zero byte at the end reveals a copy that runs past its length.
            Bytes destination(length + 1, 0);
            EXPECT_EQ(copy(destination.data(), source.data(), length), 1);
            EXPECT_TRUE(std::equal(source.begin(), source.end(), destination.begin()));
            EXPECT_EQ(destination[length], 0);
        }
        // An empty copy succeeds even with null pointers.
        EXPECT_EQ(copy(nullptr, nullptr, 0), 1);
    }
}

TEST(ToolkitMemoryHooks, AllocateAndFreeAnswerTheirValues) {
    const TkHooks hooks = Hooks();
    void* a = hooks.memory.allocate(100);
    void* b = hooks.memory.allocateBuffer(70000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Filling both blocks to the last byte uses the whole size asked for; 70000 is again more than
    // 16 bits hold.
    std::memset(a, 1, 100);
    std::memset(b, 2, 70000);
    // The two release hooks answer differently on success: free gives 0, freeBuffer gives 1.
    EXPECT_EQ(hooks.memory.free(a), 0);
    EXPECT_EQ(hooks.memory.freeBuffer(b), 1);
    EXPECT_EQ(hooks.memory.startupCheck(), 1);
    EXPECT_EQ(hooks.memory.shutdown(), 1);
}

// The stream as the toolkit reaches it through the table.
TEST(ToolkitStreamHooks, ReadADrawingThroughTheTable) {
    const TkHooks hooks = Hooks();
    TempFile file("table", {'0', '\r', '\n', 'S', 'E', 'C', 'T', 'I', 'O', 'N', '\n'});
    void* s = hooks.stream.open(Backslashed(file.Path()).c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(hooks.stream.length(s), 11);
    char line[8];
    // getLine drops the '\n' but keeps the '\r' before it.
    EXPECT_STREQ(hooks.stream.getLine(s, line, sizeof line), "0\r");
    // Seven characters and the terminator fill the 8-byte buffer exactly, so reading stops in
    // front of the '\n', at offset 10.
    EXPECT_STREQ(hooks.stream.getLine(s, line, sizeof line), "SECTION");
    EXPECT_EQ(hooks.stream.tell(s), 10);
    EXPECT_EQ(hooks.stream.getByte(s), '\n');
    EXPECT_EQ(hooks.stream.ungetByte(s, '\n'), 1);
    // The byte put back returns the position from 11 to 10, and the relative seek counts from
    // there: offset 8, where "ON" begins.
    EXPECT_EQ(hooks.stream.seek(s, -2, SEEK_CUR), 0);
    char two[2];
    EXPECT_EQ(hooks.stream.read(s, two, 2, 1), 1u);
    EXPECT_EQ(std::string(two, 2), "ON");
    // Only the final '\n' is left, less than one 2-byte item, so the count is 0 and the end of the
    // file is reported.
    EXPECT_EQ(hooks.stream.read(s, two, 2, 1), 0u);
    EXPECT_EQ(hooks.stream.endOfFile(s), 1);
    hooks.stream.close(s);
    TempFile empty("tableempty");
    // An empty file yields no stream, so there is nothing to close.
    EXPECT_EQ(hooks.stream.open(empty.Path().c_str()), nullptr);
}

} // namespace toolkitio_test
