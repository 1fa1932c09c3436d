#include "coredb_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class EedTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        holder_ = NewGraphic(GRAPHIC_KIND_EED);
        table_ = GraphicRecEEDTable(holder_);
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override {
        GraphicDispose(&holder_);
        DrawingTest::TearDown();
    }
    // A chunk as callers build it: the length byte, then the bytes.
    static std::vector<BYTE> Chunk(size_t n) {
        std::vector<BYTE> c(n + 1);
        c[0] = static_cast<BYTE>(n);
        for (size_t i = 0; i < n; ++i)
            c[i + 1] = static_cast<BYTE>(i * 3 + 1);
        return c;
    }
    GraphicStruct* holder_ = nullptr;
    TableStruct* table_ = nullptr;
};

TEST_F(EedTest, EntriesRoundTripInTableOrder) {
    const double point[3] = {1.5, -2, 3};
    const int32_t count = 300;
    const int16_t small = -7;
    const double real = 0.125;
    std::vector<BYTE> chunk = Chunk(127);
    struct Item {
        int group;
        const void* value;
    } items[] = {{EED_STRING, "DGN_Import"}, {EED_INT32, &count}, {EED_CHUNK, chunk.data()},
                 {EED_POINT, point},         {EED_REAL, &real},   {EED_INT16, &small},
                 {EED_APPNAME, "APP"}};
    for (const Item& item : items)
        ASSERT_NE(EEDNew(table_, item.group, EEDFromPtr(item.group, item.value, 0, 0)), 0) << item.group;

    HostPosition pos = 0;
    std::vector<int> groups;
    for (TableEntry e = TableEntryFirst(table_, &pos); e; e = TableEntryNext(table_, &pos)) {
        const int group = EEDGetGroup(table_, e);
        groups.push_back(group);
        const WORD size = EEDGetSize(table_, e);
        void* data = TableEntryGetData(table_, e);
        std::vector<BYTE> out(size + 1u, 0xEE);
        ASSERT_EQ(EEDToPtr(group, out.data(), data, size, 0), size);
        switch (group) {
        case EED_STRING:
            EXPECT_EQ(size, 10);
            EXPECT_STREQ(reinterpret_cast<char*>(out.data()), "DGN_Import");
            break;
        case EED_INT32: {
            int32_t v;
            std::memcpy(&v, out.data(), 4);
            EXPECT_EQ(v, 300);
            break;
        }
        case EED_CHUNK:
            ASSERT_EQ(size, 128); // the length byte and 127 bytes
            EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 128), chunk);
            break;
        case EED_POINT:
            EXPECT_EQ(size, 24);
            EXPECT_EQ(std::memcmp(out.data(), point, 24), 0);
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(groups, (std::vector<int>{EED_STRING, EED_INT32, EED_CHUNK, EED_POINT, EED_REAL, EED_INT16,
                                        EED_APPNAME}));
}

TEST_F(EedTest, ChunksAreBoundedAndNothingReadsPastABuffer) {
    std::vector<BYTE> empty = Chunk(0);
    EXPECT_NE(EEDFromPtr(EED_CHUNK, empty.data()), nullptr);
    // A length byte above 127 is no chunk (a caller splits longer data).
    std::vector<BYTE> tooLong = Chunk(128);
    EXPECT_EQ(EEDFromPtr(EED_CHUNK, tooLong.data()), nullptr);
    EXPECT_NE(DBAPIResult(), 0);
    // With the source size known, a length byte that claims more than is there fails.
    std::vector<BYTE> chunk = Chunk(10);
    EXPECT_EQ(EEDFromPtr(EED_CHUNK, chunk.data(), 5), nullptr);
    EXPECT_NE(EEDFromPtr(EED_CHUNK, chunk.data(), 11), nullptr);
    int16_t two = 2;
    EXPECT_EQ(EEDFromPtr(EED_INT32, &two, 2), nullptr);
    // A text without its NUL inside the source size stops at the size.
    const char letters[4] = {'a', 'b', 'c', 'd'};
    void* text = EEDFromPtr(EED_STRING, letters, 3);
    ASSERT_NE(text, nullptr);
    char out[8];
    EXPECT_EQ(EEDToPtr(EED_STRING, out, text, 7), 3);
    EXPECT_STREQ(out, "abc");

    // The copy never exceeds the size asked for: two of 128 chunk bytes, the third byte untouched.
    void* data = EEDFromPtr(EED_CHUNK, Chunk(127).data());
    BYTE small[3] = {0, 0, 0xAB};
    EXPECT_EQ(EEDToPtr(EED_CHUNK, small, data, 2), 2);
    EXPECT_EQ(small[0], 127);
    EXPECT_EQ(small[2], 0xAB);
    // A text gets at most `size` characters and its NUL.
    char word[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(EEDToPtr(EED_STRING, word, text, 2), 2);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(word[3], 'x');

    EXPECT_EQ(EEDToPtr(EED_INT32, small, data, 4), 0);  // wrong group
    EXPECT_EQ(EEDToPtr(EED_CHUNK, small, small, 2), 0); // no data record
    EXPECT_EQ(EEDToPtr(EED_CHUNK, small, data, -1), 0); // negative size
    EXPECT_EQ(EEDFromPtr(999, "x"), nullptr);           // unknown group
    EXPECT_EQ(EEDFromPtr(EED_STRING, nullptr), nullptr);
    EEDDispose(&data);
    EEDDispose(&text);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(EEDToPtr(EED_CHUNK, small, empty.data(), 2), 0); // a pointer that never was a record
}

TEST_F(EedTest, EachRecordJoinsOneEntryOnly) {
    void* data = EEDFromPtr(EED_STRING, "once");
    EXPECT_EQ(EEDNew(table_, EED_INT32, data), 0); // group differs from the record's
    TableEntry e = EEDNew(table_, EED_STRING, data);
    ASSERT_NE(e, 0);
    EXPECT_EQ(EEDNew(table_, EED_STRING, data), 0); // already held
    void* alias = data;
    EEDDispose(&alias); // a held record stays with its table
    EXPECT_EQ(EEDGetSize(table_, e), 4);
    EXPECT_EQ(EEDNew(DrawingGetTableEx(d_, DRAWING_TABLE_LAYERS), EED_STRING, EEDFromPtr(EED_STRING, "x")),
              0);
    EXPECT_EQ(EEDGetGroup(table_, 999), 0);
    EXPECT_EQ(GraphicRecEEDTable(DrawingGetModelRoot(d_)), nullptr);
}

TEST_F(EedTest, CopiesOwnTheirData) {
    ASSERT_NE(EEDNew(table_, EED_STRING, EEDFromPtr(EED_STRING, "kept")), 0);
    GraphicStruct* copy = GraphicCopyEx(holder_, nullptr, nullptr, 15);
    GraphicDispose(&holder_);
    TableStruct* t = GraphicRecEEDTable(copy);
    ASSERT_NE(t, nullptr);
    TableEntry e = TableEntryFirst(t, nullptr);
    char out[8];
    ASSERT_EQ(EEDToPtr(EED_STRING, out, TableEntryGetData(t, e), EEDGetSize(t, e)), 4);
    EXPECT_STREQ(out, "kept");
    GraphicDispose(&copy);
}

} // namespace
