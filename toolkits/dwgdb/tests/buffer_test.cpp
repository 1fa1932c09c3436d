#include "toolkit_fixture.h"

#include "dwgdb/dwgdb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Buffers = dwgtest::Toolkit;

TEST_F(Buffers, RawValuesReadBackAcrossBlocks) {
    TkDataBuffer* buffer = TkNewDataBuffer(64);  // small blocks: values straddle them
    TkDataWriter* w = TkOpenDataBuffer(buffer);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 100; ++i) {
        int16_t s = static_cast<int16_t>(-i);
        int32_t l = i * 100000;
        double d = i + 0.25;
        ASSERT_TRUE(TkWriteData(w, &s, sizeof s));
        ASSERT_TRUE(TkWriteData(w, &l, sizeof l));
        ASSERT_TRUE(TkWritePoint(w, d, -d, 2 * d));
    }
    ASSERT_TRUE(TkCloseDataBuffer(w));
    EXPECT_EQ(TkDataBufferSize(buffer), 100u * (2 + 4 + 24));

    TkDataReader* r = TkOpenDataBufferForReading(buffer);
    for (int i = 0; i < 100; ++i) {
        int16_t s;
        int32_t l;
        double p[3];
        ASSERT_EQ(TkReadData(r, &s, sizeof s), sizeof s);
        ASSERT_EQ(TkReadData(r, &l, sizeof l), sizeof l);
        ASSERT_EQ(TkReadData(r, p, sizeof p), sizeof p);
        EXPECT_EQ(s, -i);
        EXPECT_EQ(l, i * 100000);
        EXPECT_EQ(p[2], 2 * (i + 0.25));
    }
    EXPECT_TRUE(TkAtEndOfData(r));
    double extra;
    EXPECT_EQ(TkReadData(r, &extra, sizeof extra), 0u);
    TkCloseDataBuffer(r);
    EXPECT_TRUE(TkFreeDataBuffer(buffer));
    EXPECT_GT(dwgtest::Counted().copies, 0);  // the copy hooks did the copying
}

TEST_F(Buffers, ALargeBinaryBlockComesBackWhole) {
    // An OLE object of 70,000 bytes in 4096-byte blocks.
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    TkDataBuffer* buffer = TkNewDataBuffer(4096);
    TkDataWriter* w = TkOpenDataBuffer(buffer);
    ASSERT_TRUE(TkWriteData(w, bytes.data(), 128));
    ASSERT_TRUE(TkWriteData(w, bytes.data() + 128, bytes.size() - 128));
    TkCloseDataBuffer(w);
    ASSERT_EQ(TkDataBufferSize(buffer), bytes.size());
    // As an OLE frame is filled: its 128-byte header and the object's bytes as binary data (310).
    TkDataBuffer* frame = TkNewDataBuffer(4096);
    TkDataWriter* fw = TkOpenDataBuffer(frame);
    ASSERT_TRUE(TkWriteDataItem(fw, 310, bytes.data(), 128));
    ASSERT_TRUE(TkWriteDataItem(fw, 310, bytes.data() + 128, bytes.size() - 128));
    TkCloseDataBuffer(fw);
    EXPECT_EQ(TkDataBufferSize(frame), bytes.size());
    TkFreeDataBuffer(frame);

    std::vector<uint8_t> back(bytes.size() + 10);
    TkDataReader* r = TkOpenDataBufferForReading(buffer);
    EXPECT_EQ(TkReadData(r, back.data(), back.size()), bytes.size());  // the bytes there are
    TkCloseDataBuffer(r);
    back.resize(bytes.size());
    EXPECT_EQ(back, bytes);
    TkFreeDataBuffer(buffer);
}

TEST_F(Buffers, ExtendedDataItemsReadBackByKind) {
    TkDataBuffer* buffer = TkNewDataBuffer(32);
    TkDataWriter* w = TkOpenDataBuffer(buffer);
    TkHandle app = TkMakeHandle(0x12);
    std::string longText(300, 'q');
    const uint8_t binary[5] = {0, 1, 2, 0xFE, 0xFF};
    ASSERT_TRUE(TkWriteDataItem(w, 1001, app));
    ASSERT_TRUE(TkWriteDataItem(w, 1000, "Arial"));
    ASSERT_TRUE(TkWriteDataItem(w, 1071, int32_t{0}));
    ASSERT_TRUE(TkWriteDataItem(w, 1070, int32_t{-7}));
    ASSERT_TRUE(TkWriteDataItem(w, 1002, "{"));
    ASSERT_TRUE(TkWriteDataItem(w, 1040, 2.5));
    ASSERT_TRUE(TkWriteDataItem(w, 1010, 1.0, 2.0, 3.0));
    ASSERT_TRUE(TkWriteDataItem(w, 1004, binary, sizeof binary));
    ASSERT_TRUE(TkWriteDataItem(w, 1000, longText.c_str()));
    ASSERT_TRUE(TkWriteDataItem(w, 1002, "}"));
    TkCloseDataBuffer(w);

    TkDataReader* r = TkOpenDataBufferForReading(buffer);
    TkDataItem item;
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_EQ(item.code, 1001);
    EXPECT_TRUE(item.handle == app);
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_STREQ(item.text, "Arial");
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_EQ(item.code, 1071);
    EXPECT_EQ(item.integer, 0);
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_EQ(item.integer, -7);
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_STREQ(item.text, "{");
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_EQ(item.point[0], 2.5);
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_EQ(item.point[1], 2.0);
    ASSERT_TRUE(TkReadDataItem(r, &item));
    ASSERT_EQ(item.length, sizeof binary);
    EXPECT_EQ(std::memcmp(item.text, binary, sizeof binary), 0);
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_EQ(item.text, longText);  // longer than a block: gathered
    ASSERT_TRUE(TkReadDataItem(r, &item));
    EXPECT_STREQ(item.text, "}");
    EXPECT_FALSE(TkReadDataItem(r, &item));
    TkCloseDataBuffer(r);
    TkFreeDataBuffer(buffer);
}

TEST_F(Buffers, MisuseIsRefused) {
    TkDataBuffer* buffer = TkNewDataBuffer(4096);
    TkDataWriter* w = TkOpenDataBuffer(buffer);
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"a string under a handle code", [&] { return TkWriteDataItem(w, 1001, "ACAD"); }},
        {"an integer under a string code", [&] { return TkWriteDataItem(w, 1000, int32_t{1}); }},
        {"a real under a point code", [&] { return TkWriteDataItem(w, 1010, 1.0); }},
        {"a control string other than a brace", [&] { return TkWriteDataItem(w, 1002, "["); }},
        {"a code outside extended data", [&] { return TkWriteDataItem(w, 999, "x"); }},
        {"a second writer", [&] { return TkOpenDataBuffer(buffer) != nullptr ? 1 : 0; }},
    };
    for (const auto& c : cases) {
        TkClearError();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(TkLastError(), TK_ERR_BUFFER_MISUSE) << c.what;
    }
    TkClearError();
    EXPECT_FALSE(TkWriteDataItem(w, 1070, int32_t{70000}));  // not a 16-bit value
    EXPECT_EQ(TkDataBufferSize(buffer), 0u);
    TkCloseDataBuffer(w);

    // Raw bytes are no item.
    w = TkOpenDataBuffer(buffer);
    const char junk[3] = {0x12, 0x34, 0x56};
    TkWriteData(w, junk, sizeof junk);
    TkCloseDataBuffer(w);
    TkDataReader* r = TkOpenDataBufferForReading(buffer);
    TkDataItem item;
    EXPECT_FALSE(TkReadDataItem(r, &item));
    EXPECT_EQ(TkLastError(), TK_ERR_BUFFER_MISUSE);
    TkCloseDataBuffer(r);
    TkFreeDataBuffer(buffer);
}

TEST_F(Buffers, OpeningForWritingReplacesAndAppendingKeeps) {
    TkDataBuffer* buffer = TkNewDataBuffer(16);
    TkDataWriter* w = TkOpenDataBuffer(buffer);
    TkWriteTextItem(w, "body 1");
    TkCloseDataBuffer(w);
    w = TkOpenDataBuffer(buffer, 1);
    TkWriteTextItem(w, "end");
    TkCloseDataBuffer(w);
    std::string text(TkDataBufferSize(buffer), '\0');
    TkDataReader* r = TkOpenDataBufferForReading(buffer);
    TkReadData(r, text.data(), text.size());
    TkCloseDataBuffer(r);
    EXPECT_EQ(text, "body 1\r\nend\r\n");
    w = TkOpenDataBuffer(buffer);
    TkCloseDataBuffer(w);
    EXPECT_EQ(TkDataBufferSize(buffer), 0u);
    TkFreeDataBuffer(buffer);
}

TEST_F(Buffers, ARecordKeepsItsBufferByReferenceAndTheDatabaseFreesIt) {
    // The writer is still open when the entity is added; what it writes afterwards is the entity's.
    TkEntityHeader h{};
    h.kind = TK_LWPOLYLINE;
    TkEntityBody b;
    ASSERT_TRUE(TkEntityDefaults(db, &h, &b));
    b.lwpolyline.vertices = TkNewDataBuffer((3 + 2) * 16);
    b.lwpolyline.count = 3;
    TkDataWriter* w = TkOpenDataBuffer(b.lwpolyline.vertices);
    ASSERT_TRUE(TkAddEntity(db, ModelSpace(), &h, &b));
    EXPECT_EQ(TkCheck(db), 1u);  // the writer is still open
    for (double x : {0.0, 1.0, 2.0}) {
        const double xy[2] = {x, x * x};
        TkWriteData(w, xy, sizeof xy);
    }
    TkCloseDataBuffer(w);
    EXPECT_EQ(TkCheck(db), 0u);
    TkEntityHeader back;
    TkEntityBody bb;
    ASSERT_TRUE(TkGetEntity(db, h.handle, &back, &bb));
    EXPECT_EQ(bb.lwpolyline.vertices, b.lwpolyline.vertices);
    EXPECT_EQ(TkDataBufferSize(bb.lwpolyline.vertices), 48u);
    // The database owns it now: a caller's free is refused, the close frees it.
    EXPECT_FALSE(TkFreeDataBuffer(b.lwpolyline.vertices));
    EXPECT_EQ(TkLastError(), TK_ERR_BUFFER_MISUSE);
    // One buffer cannot be named by two records.
    TkEntityHeader second{};
    second.kind = TK_LWPOLYLINE;
    TkEntityBody sb;
    TkEntityDefaults(db, &second, &sb);
    sb.lwpolyline.vertices = b.lwpolyline.vertices;
    EXPECT_FALSE(TkAddEntity(db, ModelSpace(), &second, &sb));
    EXPECT_EQ(TkLastError(), TK_ERR_BUFFER_MISUSE);
}

TEST_F(Buffers, AWriterLeftOpenOnAClosedDatabaseIsHarmless) {
    TkEntityHeader h{};
    h.kind = TK_3DSOLID;
    TkEntityBody b;
    ASSERT_TRUE(TkEntityDefaults(db, &h, &b));
    b.solid3d.data = TkNewDataBuffer(4096);
    TkDataWriter* w = TkOpenDataBuffer(b.solid3d.data);
    ASSERT_TRUE(TkAddEntity(db, ModelSpace(), &h, &b));
    TkCloseDatabase(db);
    db = nullptr;
    EXPECT_FALSE(TkWriteTextItem(w, "700 0 1 0"));
    EXPECT_EQ(TkLastError(), TK_ERR_BUFFER_MISUSE);
    EXPECT_TRUE(TkCloseDataBuffer(w));
}

TEST_F(Buffers, TagsKeepTheirTextVerbatim) {
    TkDataBuffer* buffer = TkNewDataBuffer(40);
    TkDataWriter* w = TkOpenDataBuffer(buffer);
    const std::vector<std::pair<int, std::string>> tags = {
        {100, "AcDbEntity"}, {8, "Layer with spaces "}, {40, "1.000000000000"}, {1, std::string(500, 'z')}, {1071, ""}};
    for (const auto& [code, value] : tags) ASSERT_TRUE(TkWriteTag(w, code, value.data(), value.size()));
    TkCloseDataBuffer(w);
    TkDataReader* r = TkOpenDataBufferForReading(buffer);
    std::vector<std::pair<int, std::string>> back;
    int code;
    const char* value;
    size_t length;
    while (TkReadTag(r, &code, &value, &length)) back.emplace_back(code, std::string(value, length));
    TkCloseDataBuffer(r);
    EXPECT_EQ(back, tags);
    TkFreeDataBuffer(buffer);
}

} // namespace

namespace {

TEST_F(Buffers, TableRecordsOwnTheirTagsAndExtendedData) {
    // APPID, UCS and DIMSTYLE records keep extra groups as tags; any record may carry extended data.
    for (TkTable table : {TK_TABLE_APPID, TK_TABLE_UCS, TK_TABLE_DIMSTYLE}) {
        TkTableRecord r;
        ASSERT_TRUE(TkTableRecordDefaults(db, table, &r));
        EXPECT_EQ(r.tags, nullptr);
        std::strcpy(r.name, "GX_EXTRA");
        r.tags = TkNewDataBuffer(64);
        TkDataWriter* w = TkOpenDataBuffer(r.tags);
        TkWriteTag(w, 1071, "3", 1);
        TkCloseDataBuffer(w);
        r.xdata = TkNewDataBuffer(64);
        ASSERT_TRUE(TkAddTableRecord(db, &r)) << TkTableName(table);
        EXPECT_FALSE(TkFreeDataBuffer(r.tags));
        EXPECT_FALSE(TkFreeDataBuffer(r.xdata));
        // A replace that drops them frees them.
        TkTableRecord back;
        ASSERT_TRUE(TkGetTableRecord(db, r.handle, &back));
        EXPECT_EQ(back.tags, r.tags);
        back.tags = nullptr;
        back.xdata = nullptr;
        ASSERT_TRUE(TkReplaceTableRecord(db, &back));
    }
    // The fixture's tear-down finds every block freed.
}

} // namespace
