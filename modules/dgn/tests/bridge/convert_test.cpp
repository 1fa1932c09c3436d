// The model converter: a run over the model's two lists into a new database (or none when the last
// list is missing), the dispatch with its skipped and unconverted elements, OLE objects as OLE2FRAME
// entities with their header, the file's colour table and the drawing's code page.
#include "bridgefixture.h"

#include "bridge/br2errors.h"
#include "bridge/br2main.h"

#include <cstring>

namespace bridge_convert_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;

using BridgeConvert = Bridge;

// Byte i is (7i + 3) mod 256: 3, 10, 17 and so on. As 7 and 256 share no factor, 256 consecutive
// bytes all differ, so a shifted or reordered copy shows up in a comparison.
std::vector<uint8_t> OleBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// The bytes of a data buffer.
std::vector<uint8_t> BufferBytes(const TkDataBuffer* buffer) {
    std::vector<uint8_t> out(TkDataBufferSize(buffer));
    TkDataReader* reader = TkOpenDataBufferForReading(buffer);
    // Trimmed to the count the read returns, so a short read shows up in the caller's size check
    // instead of as trailing zeros.
    out.resize(TkReadData(reader, out.data(), out.size()));
    TkCloseDataBuffer(reader);
    return out;
}

// Uses memcpy because fields sit at offsets such as 2 and 98, which are not aligned for a double
// or an int32_t. The range is not checked, so the caller must compare the buffer's size first.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST_F(BridgeConvert, AnEmptyModelGivesADatabaseWithItsTablesAndTheAnsiCodePage) {
    DesignBuilder b;
    auto out = Convert(b);
    ASSERT_EQ(out->code, 0u);
    ASSERT_NE(out->db, nullptr);
    EXPECT_TRUE(ModelEntities(out->db).empty());
    EXPECT_EQ(Layers(out->db).size(), 1u);    // "0"
    EXPECT_EQ(LineTypes(out->db).size(), 3u); // ByBlock, ByLayer, Continuous
    EXPECT_STREQ(TkCodePageName(TkGetCodePage(out->db)), "ANSI_1252");
    EXPECT_EQ(TkGetCounters().liveDatabases, liveAtStart + 1);
}

// Takes away one of the two lists per pass. Without list 0 the run still succeeds; without list 1
// it returns kNotEnoughMemory and a null database. The tuner hears of neither. Each pass drops its
// result, so the count after the loop covers the successful run's database as well.
TEST_F(BridgeConvert, OnlyAMissingLastListFailsTheRunAndLeavesNoDatabase) {
    for (int missing : {0, 1}) {
        DesignBuilder b;
        b.BeginSmartData(1, OleBytes(4)).End();
        b.WithoutList(missing);
        RecordingTuner tuner;
        auto out = Convert(b, &tuner);
        EXPECT_EQ(out->code, missing == 1 ? br2::kNotEnoughMemory : 0u) << missing;
        EXPECT_EQ(out->db != nullptr, missing == 0) << missing;
        EXPECT_TRUE(tuner.errors.empty());
    }
    // The database of the failed run was closed.
    EXPECT_EQ(TkGetCounters().liveDatabases, liveAtStart);
}

TEST_F(BridgeConvert, AnOleObjectBecomesAnOle2FrameWithItsHeaderAndTheElementsSymbology) {
    const std::vector<uint8_t> ole = OleBytes(300);
    DesignBuilder b;
    b.TableLevel(2, "Pictures", 1, 3);
    b.BeginSmartData(1, ole).End().Range({{1, 2, 3}, {11, 22, 33}}).Level(2).Color(3).Weight(4).Id(77);
    b.InModel(0, 1).BeginSmartData(1, OleBytes(5)).End().Flags(0x80).Id(78); // the control list converts too
    std::shared_ptr<Dgn8::Design> design = b.Build();
    BR2Tuner tuner;
    TkDatabase* db = nullptr;
    {
        // The converter lives only in this block, yet the database is read on after it is gone:
        // Run hands it over, and the test has to close it itself.
        BR2Main converter(design->Model(0), &tuner);
        ASSERT_EQ(converter.Run(&db), 0u);
        // Each frame's handle is found again by its element's id.
        const auto entities = ModelEntities(db);
        ASSERT_EQ(entities.size(), 2u);
        TkHandle found{};
        EXPECT_EQ(converter.Wrapper().FindObject(77, &found), 0u);
        EXPECT_EQ(found, entities[0].header.handle);
        EXPECT_EQ(converter.Wrapper().FindObject(78, &found), 0u);
        EXPECT_EQ(found, entities[1].header.handle);
    }
    ASSERT_NE(db, nullptr);
    const auto entities = ModelEntities(db);
    const Entity& frame = entities[0];
    ASSERT_EQ(frame.header.kind, TK_OLE2FRAME);
    EXPECT_EQ(RecordName(db, frame.header.layer), "Pictures");
    // Colour and weight are mapped, not copied: the element's colour 3 gives 1 and its weight 4
    // gives 53.
    EXPECT_EQ(frame.header.color, 1);
    EXPECT_EQ(frame.header.lineWeight, 53);
    EXPECT_EQ(frame.header.invisible, 0);
    EXPECT_EQ(entities[1].header.invisible, 1);
    const TkOle2FrameBody& body = frame.body->ole2frame;
    EXPECT_EQ(body.version, 2);
    EXPECT_EQ(body.tileMode, 0);
    EXPECT_EQ(body.objectType, 1);
    EXPECT_EQ(body.length, 428);
    EXPECT_EQ(std::vector<double>(body.upperLeft, body.upperLeft + 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(std::vector<double>(body.lowerRight, body.lowerRight + 3), (std::vector<double>{11, 22, 33}));
    const std::vector<uint8_t> data = BufferBytes(body.data);
    ASSERT_EQ(data.size(), 428u);
    EXPECT_EQ(data[0], 0x80);
    EXPECT_EQ(data[1], 0x55);
    // The corners go around the frame with z following x: corner 1 takes x 11 and z 33 from the
    // far range point but y 2 from the near one, and corner 3 does the reverse.
    const double corners[4][3] = {{1, 2, 3}, {11, 2, 33}, {11, 22, 33}, {1, 22, 3}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(At<double>(data, 2 + 24 * c + 8 * k), corners[c][k]) << c << k;
    // The corners end at 2 + 4 * 24 = 98. From there the fields are packed without padding: five
    // of 32 bits, one of 16 at 118, two of 32 at 120 and 124. The last is the payload's size, and
    // the payload starts at 128, hence 428 bytes in all.
    EXPECT_EQ(At<int32_t>(data, 98), 0);
    EXPECT_EQ(At<int32_t>(data, 102), -1);
    EXPECT_EQ(At<int32_t>(data, 106), 256);
    EXPECT_EQ(At<int32_t>(data, 110), 0);
    EXPECT_EQ(At<int32_t>(data, 114), 1);
    EXPECT_EQ(At<int16_t>(data, 118), 0);
    EXPECT_EQ(At<int32_t>(data, 120), 1);
    EXPECT_EQ(At<int32_t>(data, 124), 300);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 128, data.end()), ole);
    EXPECT_EQ(TkCheck(db), 0u);
    TkCloseDatabase(db);
}

// One element per way through the dispatch, of which only the last gives a frame. The codes noted
// beside the elements stay inside the converter: the run returns 0 and the tuner's error list
// stays empty.
TEST_F(BridgeConvert, SkippedUnconvertedAndEmptyElementsReportNothing) {
    DesignBuilder b;
    b.BeginSmartData(1, OleBytes(8)).End().Class(5).Id(10); // skipped by the default tuner
    b.BeginSmartData(1, {}).End().Id(11);                   // an OLE cell without data: 1168
    b.Element(99).Id(12);                                   // a type without a converter
    b.BeginSmartData(2, OleBytes(16), 1).End().Id(13);      // a solid cell, no solid converter
    b.BeginSmartData(2, OleBytes(16), 2).End().Id(14);      // a solid of another form: 1168
    b.BeginSmartData(3, OleBytes(16)).End().Id(15);         // another kind
    b.BeginSmartData(1, OleBytes(8)).End().Class(1).Id(16); // converted
    RecordingTuner caller;
    auto out = Convert(b, &caller);
    ASSERT_EQ(out->code, 0u);
    EXPECT_TRUE(caller.errors.empty());
    // The caller was asked about every element, in order.
    EXPECT_EQ(std::count(caller.asked.begin(), caller.asked.end(), "GetSkipElement"), 7);
    const auto entities = ModelEntities(out->db);
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].body->ole2frame.length, 136);
}

TEST_F(BridgeConvert, AnElementsFailureReachesTheCallersTunerAndTheWalkGoesOn) {
    DesignBuilder b;
    b.Element(17).Id(20);          // a text without its text facet: 1359
    b.Element(17).Id(21).Class(5); // skipped before anything is asked of it
    b.BeginSmartData(1, OleBytes(8)).End().Id(22);
    b.InModel(0, 1).Element(17).Id(23);
    RecordingTuner caller;
    auto out = Convert(b, &caller);
    ASSERT_EQ(out->code, 0u);
    // Pairs of code and element id, in the order of the walk. Id 21 lacks its text facet just like
    // 20 but is skipped first; 23 comes last because list 1 is walked after list 0.
    EXPECT_EQ(caller.errors, (std::vector<std::pair<int, uint64_t>>{{1359, 20}, {1359, 23}}));
    EXPECT_EQ(ModelEntities(out->db).size(), 1u);
}

TEST_F(BridgeConvert, AFrameTheToolkitRefusesFreesItsDataAndTheRunGoesOn) {
    DesignBuilder b;
    b.BeginSmartData(1, OleBytes(5000)).End();
    b.BeginSmartData(1, OleBytes(6)).End();
    RecordingTuner caller;
    std::shared_ptr<Dgn8::Design> design = b.Build();
    TkDatabase* db = nullptr;
    // Makes the first add of the run fail, which is the 5000-byte frame. The setting is not tied
    // to a database, so it is put back to 0 right after the run. The frame that remains has 128 +
    // 6 = 134 bytes.
    TkFailNthAdd(1);
    EXPECT_EQ(BR2ConvertModel(design->Model(0), &db, &caller), 0u);
    TkFailNthAdd(0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(TkLastError(), 0);
    EXPECT_TRUE(caller.errors.empty()); // a smart-data cell's failure is not reported
    const auto entities = ModelEntities(db);
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].body->ole2frame.length, 134);
    EXPECT_EQ(BR2FreeDatabase(&db), 0u);
}

TEST_F(BridgeConvert, TheFilesColourTableReplacesTheDefaultMap) {
    DesignBuilder b;
    b.TableColor(0, 0xFF, 0).TableColor(0xFF, 0xFF, 0xFF, 1); // green, and an unusable entry
    b.BeginSmartData(1, OleBytes(4)).End().Color(0);
    b.BeginSmartData(1, OleBytes(4)).End().Color(1);
    b.BeginSmartData(1, OleBytes(4)).End().Color(6); // past the file's two entries: the default table's
    auto out = Convert(b);
    ASSERT_EQ(out->code, 0u);
    const auto entities = ModelEntities(out->db);
    ASSERT_EQ(entities.size(), 3u);
    // Index 0 is green in the file's table and gives 3. Index 1 has an unusable entry and gives 0
    // instead of falling back to the default table, which index 6 does reach.
    EXPECT_EQ(entities[0].header.color, 3);
    EXPECT_EQ(entities[1].header.color, 0);
    EXPECT_EQ(entities[2].header.color, 30);
}

TEST_F(BridgeConvert, RunChecksItsArgumentsAndTheDatabase) {
    DesignBuilder b;
    std::shared_ptr<Dgn8::Design> design = b.Build();
    BR2Tuner tuner;
    BR2Main converter(design->Model(0), &tuner);
    // These calls come before the database is released, so the code they return stems from the
    // null argument alone.
    EXPECT_EQ(converter.Run(nullptr), br2::kInvalidParameter);
    EXPECT_EQ(converter.ConvertElementList(nullptr), br2::kInvalidParameter);
    EXPECT_EQ(converter.ConvertElement(nullptr), br2::kInvalidParameter);
    converter.Wrapper().ReleaseDatabase();
    // Starts as a non-null pointer, its own address, which must not be followed. Only so does the
    // null check at the end show that a failing Run clears the caller's pointer.
    TkDatabase* db = reinterpret_cast<TkDatabase*>(&db);
    EXPECT_EQ(converter.Run(&db), br2::kInternalError);
    EXPECT_EQ(db, nullptr);
}

} // namespace bridge_convert_test
