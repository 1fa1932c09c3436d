// Extended entity data: writing entries to a holder graphic and reading them back in order.
#include "hostfixture.h"
#include "model/eedgraphic.h"

#include <algorithm>
#include <vector>

namespace {

using EedGraphicTest = HostTest;

// Multiplying by 7 keeps the first 256 values distinct, since 7 shares no factor with 256: index 0
// gives 3, 36 gives 255 and 37 wraps to 6. A chunk that is lost, repeated or out of order
// therefore changes the bytes read back.
std::vector<BYTE> Pattern(int length) {
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(i * 7 + 3);
    return bytes;
}

TEST_F(EedGraphicTest, ByteRunsRoundTripInChunksOfAtMost127Bytes) {
    // The lengths sit on both sides of one full chunk (126, 127, 128) and of two (254, 255), with
    // the empty run and a long one at the ends.
    for (int length : {0, 1, 126, 127, 128, 254, 255, 1000}) {
        SCOPED_TRACE(length);
        CEedGraphic writer;
        writer.CreateHolder();
        ASSERT_EQ(GraphicRecKind(writer.GetGraphic()), GRAPHIC_KIND_EED);
        const std::vector<BYTE> bytes = Pattern(length);
        // For length 0 the vector's data() may be null, and an entry must still be made. A null
        // pointer is refused only together with a positive length, as
        // NothingIsAddedWithoutADataTable shows.
        EXPECT_NE(writer.AddBinary(bytes.data(), length), 0);

        // A second object over the same graphic reads with a cursor of its own, which starts in
        // front of the first entry.
        CEedGraphic reader(writer.GetGraphic());
        std::vector<BYTE> read;
        int chunks = 0;
        BYTE buffer[CEedGraphic::kMaxChunk];
        while (reader.NextEntry()) {
            ASSERT_EQ(reader.GetGroup(), CEedGraphic::kBinary);
            const int n = reader.ReadBinary(buffer, sizeof(buffer));
            ASSERT_GE(n, 0);
            ASSERT_LE(n, CEedGraphic::kMaxChunk);
            read.insert(read.end(), buffer, buffer + n);
            ++chunks;
        }
        EXPECT_EQ(reader.GetGroup(), 0);
        EXPECT_EQ(read, bytes);
        // This is division rounded up: 127 bytes give 253 / 127 = 1 chunk, 128 give 254 / 127 = 2
        // and 255 give 381 / 127 = 3. Length 0 would come out as 0, yet an empty run is stored as
        // one empty chunk, hence the separate case.
        EXPECT_EQ(chunks, length == 0 ? 1 : (length + CEedGraphic::kMaxChunk - 1) / CEedGraphic::kMaxChunk);
    }
}

TEST_F(EedGraphicTest, AChunkOf127BytesIsStoredWithItsLengthByte) {
    CEedGraphic eed;
    eed.CreateHolder();
    const std::vector<BYTE> bytes = Pattern(127);
    const TableEntry entry = eed.AddBinary(bytes.data(), 127);
    ASSERT_NE(entry, 0);
    TableStruct* table = GraphicRecEEDTable(eed.GetGraphic());
    // The stored size is 127 data bytes plus the one length byte, all in a single table entry.
    EXPECT_EQ(EEDGetSize(table, entry), 128);
    EXPECT_EQ(TableCount(table), 1);
}

TEST_F(EedGraphicTest, ReadBinaryStaysInsideTheCallersBuffer) {
    CEedGraphic eed;
    eed.CreateHolder();
    const std::vector<BYTE> bytes = Pattern(127);
    eed.AddBinary(bytes.data(), 127);

    CEedGraphic reader(eed.GetGraphic());
    ASSERT_TRUE(reader.NextEntry());
    // The filler value 0xEE does not occur in the first 16 pattern bytes, so a write past the
    // tenth byte would show.
    std::vector<BYTE> buffer(16, 0xEE);
    EXPECT_EQ(reader.ReadBinary(buffer.data(), 10), 10);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 10, bytes.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + 10, buffer.end(), [](BYTE b) { return b == 0xEE; }));
    // No room in the buffer gives 0 bytes, which differs from the -1 returned when the entry is
    // not a binary chunk.
    EXPECT_EQ(reader.ReadBinary(buffer.data(), 0), 0);
}

TEST_F(EedGraphicTest, MixedEntriesReadBackInOrder) {
    CEedGraphic eed;
    eed.CreateHolder();
    EXPECT_NE(eed.AddString("DGN_Import"), 0);
    EXPECT_NE(eed.AddInt32(-123456), 0);
    const BYTE chunk[] = {1, 2, 3};
    EXPECT_NE(eed.AddBinary(chunk, 3), 0);
    EXPECT_NE(eed.AddString(""), 0);

    CEedGraphic reader(eed.GetGraphic());
    // Until the first NextEntry the reader stands on no entry, and its group is 0.
    EXPECT_EQ(reader.GetGroup(), 0);
    ASSERT_TRUE(reader.NextEntry());
    EXPECT_EQ(reader.GetGroup(), CEedGraphic::kString);
    EXPECT_STREQ(reader.GetString(), "DGN_Import");
    BYTE buffer[8];
    EXPECT_EQ(reader.ReadBinary(buffer, sizeof(buffer)), -1); // not a chunk
    // The refused ReadBinary did not move the cursor, so this step reaches the integer and skips
    // nothing.
    ASSERT_TRUE(reader.NextEntry());
    EXPECT_EQ(reader.GetGroup(), CEedGraphic::kInt32);
    EXPECT_EQ(reader.ReadInt32(), -123456);
    ASSERT_TRUE(reader.NextEntry());
    EXPECT_EQ(reader.GetGroup(), CEedGraphic::kBinary);
    EXPECT_EQ(reader.ReadBinary(buffer, sizeof(buffer)), 3);
    EXPECT_EQ(buffer[2], 3);
    // An empty string is still an entry: NextEntry reports whether an entry exists, not whether it
    // has content.
    ASSERT_TRUE(reader.NextEntry());
    EXPECT_STREQ(reader.GetString(), "");
    EXPECT_FALSE(reader.NextEntry());
    EXPECT_EQ(reader.GetGroup(), 0);
    // At the end the cursor stays there; another call does not start over from the first entry.
    EXPECT_FALSE(reader.NextEntry());
}

TEST_F(EedGraphicTest, NothingIsAddedWithoutADataTable) {
    CEedGraphic empty;
    EXPECT_FALSE(empty.NextEntry());
    EXPECT_EQ(empty.AddString("x"), 0);
    EXPECT_EQ(empty.AddInt32(1), 0);
    const BYTE b = 1;
    EXPECT_EQ(empty.AddBinary(&b, 1), 0);
    const int value = 7;
    // The record built by EEDFromPtr is handed over even though AddEntry refuses it, so the test
    // must not free it as well.
    EXPECT_EQ(empty.AddEntry(CEedGraphic::kInt32, EEDFromPtr(CEedGraphic::kInt32, &value, sizeof(value))), 0);

    // A graphic that is no holder has no data table.
    GraphicStruct* plain = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
    CEedGraphic onPlain(plain);
    EXPECT_EQ(onPlain.AddString("x"), 0);
    EXPECT_FALSE(onPlain.NextEntry());

    CEedGraphic holder;
    holder.CreateHolder();
    EXPECT_EQ(holder.AddBinary(nullptr, 5), 0);
    EXPECT_EQ(holder.AddBinary(&b, -1), 0);
    // Both refused calls must leave the table empty, with no partly written entry behind.
    EXPECT_EQ(TableCount(GraphicRecEEDTable(holder.GetGraphic())), 0);
}

TEST_F(EedGraphicTest, TheCursorFollowsTheHeldGraphic) {
    CEedGraphic other;
    other.CreateHolder();
    other.AddInt32(7);
    TableStruct* otherTable = GraphicRecEEDTable(other.GetGraphic());

    CEedGraphic eed;
    eed.CreateHolder();
    eed.AddInt32(1);
    eed.AddInt32(2);
    // The cursor now stands on the first of two entries. If it survived the Attach below, it would
    // point into a table that has been disposed.
    ASSERT_TRUE(eed.NextEntry());
    // Attaching another graphic disposes the free holder with its table: the cursor starts again on
    // the table of the graphic now held.
    eed.Attach(other.GetGraphic());
    // With no current entry ReadInt32 gives 0, so a caller can tell a stored 0 from no entry only
    // by the result of NextEntry.
    EXPECT_EQ(eed.ReadInt32(), 0);
    ASSERT_TRUE(eed.NextEntry());
    EXPECT_EQ(eed.ReadInt32(), 7);
    EXPECT_FALSE(eed.NextEntry());
    EXPECT_NE(eed.AddInt32(8), 0);
    // The new entry went into the attached graphic's table, which held one entry before.
    EXPECT_EQ(TableCount(otherTable), 2);

    // Let go of: nothing is read or added, and a record handed in is refused (and freed).
    eed.Release();
    EXPECT_FALSE(eed.NextEntry());
    EXPECT_EQ(eed.AddInt32(9), 0);
    const int value = 5;
    void* data = EEDFromPtr(CEedGraphic::kInt32, &value, sizeof(value));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(eed.AddEntry(CEedGraphic::kInt32, data), 0);
    EXPECT_EQ(TableCount(otherTable), 2);
}

TEST_F(EedGraphicTest, AHolderAddedUnderAGraphicStaysWithIt) {
    CHGraphic owner(GRAPHIC_KIND_PLAIN, -1);
    GraphicStruct* holderGraphic = nullptr;
    {
        CEedGraphic eed;
        eed.CreateHolder();
        eed.AddInt32(42);
        holderGraphic = eed.GetGraphic();
        // Once it has a parent, the holder graphic is no longer free, so the end of this block
        // lets go of it without disposing it. The owner keeps it, and the raw pointer stays usable
        // below.
        ASSERT_TRUE(GraphicAdd(owner.GetGraphic(), holderGraphic));
    }
    HostPosition pos = 0;
    EXPECT_EQ(GraphicFirst(owner.GetGraphic(), &pos), holderGraphic);
    CEedGraphic reader(holderGraphic);
    ASSERT_TRUE(reader.NextEntry());
    EXPECT_EQ(reader.ReadInt32(), 42);
}

} // namespace
