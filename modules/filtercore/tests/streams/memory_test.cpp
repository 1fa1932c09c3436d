/*
 * Checks the memory buffer in its three uses, as growing output, as a view of a caller's bytes and
 * filled from a module resource, and then who deletes an attached buffer. Reading and writing keep
 * separate positions, which seeks on the standard stream move and the buffer reports.
 */
#include "streamtest.h"

#include "filtermodule.h"

#include <gtest/gtest.h>
#include <gxres.h>

#include <string>

namespace {

using namespace streamtest;

TEST(MemoryBuffer, GrowsAndPatchesInPlace) {
    MemoryOutput m(1, 0);
    EXPECT_EQ(m.buffer.GetSize(), 0u);
    EXPECT_EQ(m.buffer.GetData(), nullptr);
    for (int i = 0; i < 1000; ++i)
        m.out << static_cast<unsigned short>(i);
    EXPECT_EQ(m.buffer.GetSize(), 2000u);
    EXPECT_EQ(m.buffer.GetWritePosition(), 2000u);
    // Seek back, rewrite one word, seek to the end again: nothing is cut off.
    std::ostream& os = m.out.GetStream();
    os.seekp(10);
    EXPECT_EQ(m.buffer.GetWritePosition(), 10u);
    m.out << static_cast<unsigned short>(0xABCD);
    EXPECT_EQ(m.buffer.GetSize(), 2000u);
    // The end is the end of the data, 2000, not offset 12 where the patch stopped.
    os.seekp(0, std::ios_base::end);
    EXPECT_EQ(static_cast<long>(os.tellp()), 2000);
    m.out << static_cast<unsigned char>(1);
    std::string bytes = m.Bytes();
    ASSERT_EQ(bytes.size(), 2001u);
    // Offset 10 held the word 5; the patch puts its low byte CD first.
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 0xCD);
    EXPECT_EQ(static_cast<unsigned char>(bytes[11]), 0xAB);
    // Low byte of the last word, 999 or 0x03E7: the seek back has not truncated the data.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1998]), 999 & 0xFF);
    // Seeking beyond what was written fails.
    os.seekp(5000);
    EXPECT_TRUE(os.fail());
}

TEST(MemoryBuffer, WrittenBytesCanBeReadBack) {
    CMemoryBuffWithPosition buffer;
    std::iostream io(&buffer);
    io << "abc";
    char c = 0;
    io >> c;
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(buffer.GetReadPosition(), 1u);
    io << "d";
    std::string rest;
    // "d" was added behind "c" although one character had already been read, so the unread rest is
    // "bcd".
    io >> rest;
    EXPECT_EQ(rest, "bcd");
}

TEST(MemoryBuffer, ReadsACallersBytes) {
    const char data[] = {1, 2, 3, 4, 5, 6};
    MemoryInput m(std::string(data, 6));
    EXPECT_EQ(m.buffer->GetSize(), 6u);
    unsigned short w = 0;
    m.in >> w;
    EXPECT_EQ(m.buffer->GetReadPosition(), 2u);
    std::istream& is = m.in.GetStream();
    is.seekg(-1, std::ios_base::end);
    EXPECT_EQ(m.buffer->GetReadPosition(), 5u);
    is.seekg(1, std::ios_base::beg);
    m.in >> w;
    // Offset 1 holds the bytes 2 and 3, low byte first.
    EXPECT_EQ(w, 0x0302);
    is.seekg(7);
    EXPECT_TRUE(is.fail());

    // A null or empty area changes nothing; the area is read-only.
    EXPECT_EQ(m.buffer->SetBuffer(nullptr, 3), 1);
    EXPECT_EQ(m.buffer->SetBuffer(data, 0), 1);
    EXPECT_EQ(m.buffer->GetSize(), 6u);
    // The same pointer, so the bytes are not copied: the caller has to keep them alive while the
    // buffer is in use.
    EXPECT_EQ(m.buffer->GetData(), m.text.data());
    COutputStream out(1, 0);
    // An output stream does not take ownership, so `m.in` remains the one owner of this buffer.
    out.AttachBuffer(m.buffer);
    EXPECT_EQ(FilterCode([&] { out << 'x'; }), FILTER_ERR_NOT_OPEN);
    EXPECT_EQ(m.text[0], 1);
}

TEST(MemoryBuffer, SeedsComeFromTheFilterModule) {
    CMemoryBuffWithPosition buffer;
    // No seed resource is registered yet: the load answers 0 and the buffer stays empty.
    EXPECT_EQ(buffer.LoadSeed(1), 0);
    EXPECT_EQ(buffer.GetSize(), 0u);

    static const char seed2D[] = "2D seed bytes";
    // LoadSeed(1) finds the 2D entry and LoadSeed(0) the 3D one, whose size of 0 counts as a
    // failed load. The 2D size includes the terminating null: 14 bytes.
    static const gx::ResourceEntry entries[] = {
        {nullptr, 10, "IDR_RCDATA_2D", 0, seed2D, sizeof seed2D},
        {nullptr, 10, "IDR_RCDATA_3D", 0, seed2D, 0},
    };
    const void* anchor = reinterpret_cast<const void*>(&GetFilterInstance);
    ASSERT_TRUE(gx::RegisterModuleResources(anchor, entries, 2, "streams test"));
    EXPECT_EQ(buffer.LoadSeed(0), 0); // empty
    EXPECT_EQ(buffer.LoadSeed(1), 1);
    EXPECT_EQ(buffer.GetSize(), sizeof seed2D);
    CInputStream in(1, 0);
    CMemoryBuffWithPosition* owned = new CMemoryBuffWithPosition;
    EXPECT_EQ(owned->LoadSeed(1), 1);
    in.AttachBuffer(owned);
    char c = 0;
    in >> c >> c;
    EXPECT_EQ(c, 'D');
    EXPECT_EQ(owned->GetReadPosition(), 2u);
    // The registration would otherwise outlast this test and change what later loads find.
    gx::UnregisterModuleResources(entries);
}

// A buffer that counts its destructions.
struct CountedBuffer : std::streambuf {
    // Holds a reference, so the count can still be read after the buffer is gone.
    explicit CountedBuffer(int& deaths) : deaths_(deaths) {}
    ~CountedBuffer() override { ++deaths_; }
    int& deaths_;
};

TEST(MemoryBuffer, InputStreamOwnsTheAttachedBuffer) {
    int deaths = 0;
    {
        CInputStream in(1, 0);
        auto* first = new CountedBuffer(deaths);
        in.AttachBuffer(first);
        in.AttachBuffer(first); // the same buffer again is kept
        EXPECT_EQ(deaths, 0);
        in.AttachBuffer(new CountedBuffer(deaths));
        EXPECT_EQ(deaths, 1);
    }
    // The second buffer is deleted together with the stream.
    EXPECT_EQ(deaths, 2);
}

} // namespace
