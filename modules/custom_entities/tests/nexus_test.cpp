// KvNexus, exactly: what each filer gets (the recording filer, the tag lists), what each reader
// makes of a record, the mended readers (each group must have its code; a count never reserves more
// than the record holds), and the fixture file through the database.
#include "module_fixture.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the list through count and get, so each comparison below also checks these two.
std::vector<OdUInt32> Values(const KvNexus& nexus) {
    std::vector<OdUInt32> values;
    for (OdUInt32 i = 0; i < nexus.count(); ++i) values.push_back(nexus.get(i));
    return values;
}

KvNexusPtr Nexus(std::initializer_list<OdUInt32> values) {
    KvNexusPtr nexus = KvNexus::createObject();
    for (OdUInt32 v : values) nexus->append(v);
    return nexus;
}

TEST_F(CustomEntitiesModule, NexusRecordsAreExactlyTheTables) {
    struct Case {
        std::vector<OdUInt32> values;
        std::vector<std::string> dwg;
        std::vector<std::string> dxf;
    };
    // The count is written even for an empty list. Values are unsigned in the object but go out as
    // signed 32-bit numbers, so 4294967295 appears as -1 in both forms and must come back
    // unsigned. The DXF form alone starts with a 330 group.
    const Case cases[] = {
        {{}, {"Int16 1", "Int32 0"}, {"330 0", "100 KvNexus", "70 1", "90 0"}},
        {{7, 4294967295u, 0},
         {"Int16 1", "Int32 3", "Int32 7", "Int32 -1", "Int32 0"},
         {"330 0", "100 KvNexus", "70 1", "90 3", "90 7", "90 -1", "90 0"}},
    };
    for (const Case& c : cases) {
        KvNexusPtr nexus = KvNexus::createObject();
        for (OdUInt32 v : c.values) nexus->append(v);
        OdDwgRecordingFiler recording;
        nexus->dwgOutFields(&recording);
        EXPECT_EQ(recording.calls(), c.dwg);
        OdDxfTagFiler dxf;
        nexus->dxfOutFields(&dxf);
        EXPECT_EQ(Groups(dxf), c.dxf);

        // Both forms read back into an object that held other values: they are replaced.
        OdDwgStreamFiler dwg;
        nexus->dwgOutFields(&dwg);
        dwg.rewind();
        // Five old values are more than either record holds, so a reader that overwrote in place
        // without shortening the list would leave some behind.
        KvNexusPtr fromDwg = Nexus({1, 2, 3, 4, 5});
        EXPECT_EQ(fromDwg->dwgInFields(&dwg), eOk);
        EXPECT_EQ(Values(*fromDwg), c.values);
        dxf.startReading();
        KvNexusPtr fromDxf = Nexus({9});
        EXPECT_EQ(fromDxf->dxfInFields(&dxf), eOk);
        EXPECT_EQ(Values(*fromDxf), c.values);
        // An index at or past the end answers 0 and does not throw. The first call takes the
        // nearest such index, the second one far outside.
        EXPECT_EQ(fromDxf->get(fromDxf->count()), 0u);
        EXPECT_EQ(fromDxf->get(4000000000u), 0u);
    }
}

TEST_F(CustomEntitiesModule, NexusRefusesALaterVersionAndKeepsItsValues) {
    // DWG: Int16 2; DXF: 70 2. Result 1, the list as it was.
    OdDwgStreamFiler dwg;
    // Behind the version stands a complete list with the single value 99. A reader that passed
    // over the version would succeed and give {99}, so the check tells a refusal from a record
    // that is merely unreadable.
    dwg.wrInt16(2);
    dwg.wrInt32(1);
    dwg.wrInt32(99);
    dwg.rewind();
    KvNexusPtr nexus = Nexus({5, 6});
    EXPECT_EQ(nexus->dwgInFields(&dwg), eReadError);
    EXPECT_EQ(Values(*nexus), (std::vector<OdUInt32>{5, 6}));
    OdDxfTagFiler dxf;
    Fill(dxf, {"100 KvNexus", "70 2", "90 1", "90 99"});
    EXPECT_EQ(nexus->dxfInFields(&dxf), eReadError);
    EXPECT_EQ(Values(*nexus), (std::vector<OdUInt32>{5, 6}));
    // A version that is negative as a signed 16-bit value is not above 1.
    Fill(dxf, {"100 KvNexus", "70 65535", "90 1", "90 8"});
    EXPECT_EQ(nexus->dxfInFields(&dxf), eOk);
    EXPECT_EQ(Values(*nexus), (std::vector<OdUInt32>{8}));
    // Without its marker: 69.
    Fill(dxf, {"100 KvOptionalData", "70 1", "90 0"});
    EXPECT_EQ(nexus->dxfInFields(&dxf), eBadDxfSequence);
}

TEST_F(CustomEntitiesModule, NexusReadersCheckEachGroupsCode) {
    struct Case {
        const char* name;
        std::vector<std::string> groups;  // after the marker
        OdResult result;
        std::vector<OdUInt32> values;     // the list afterwards (it held 42)
    };
    // The expected lists show the reader's order of work. The version is checked first, and a
    // failure there leaves 42 in place. Then the list is emptied, and values are appended one at a
    // time up to the first bad group. So 90 2, 90 5, 71 6 fails but leaves {5}: after an error the
    // list may be partly read.
    const Case cases[] = {
        {"the record as written", {"70 1", "90 2", "90 1", "90 2"}, eOk, {1, 2}},
        {"a value under another code", {"70 1", "90 2", "90 5", "71 6"}, eBadDxfSequence, {5}},
        {"the object ends before the last value", {"70 1", "90 3", "90 5"}, eBadDxfSequence, {5}},
        {"the version under another code", {"71 1", "90 0"}, eBadDxfSequence, {42}},
        {"the count under another code", {"70 1", "91 2", "90 1", "90 2"}, eBadDxfSequence, {}},
        {"the object ends after the version", {"70 1"}, eBadDxfSequence, {}},
        {"a value that is no number", {"70 1", "90 1", "90 abc"}, eBadDxfSequence, {}},
        {"a count far beyond the groups", {"70 1", "90 1000000000", "90 1", "90 2"}, eBadDxfSequence, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvNexusPtr nexus = Nexus({42});
        std::vector<std::string> groups{"100 KvNexus"};
        groups.insert(groups.end(), c.groups.begin(), c.groups.end());
        OdDxfTagFiler dxf;
        Fill(dxf, groups);
        // Taken when the groups and the nexus already exist, so that the growth is that of the
        // read. Reserving for a count of 1000000000 would take 4000000000 bytes at four bytes a
        // value, far above the 1024 allowed.
        const OdUInt64 bytes = odrxAllocCounts().liveBytes;
        EXPECT_EQ(nexus->dxfInFields(&dxf), c.result);
        EXPECT_EQ(Values(*nexus), c.values);
        // Never more room than the record's groups justify.
        EXPECT_LT(odrxAllocCounts().liveBytes, bytes + 1024);
    }
}

TEST_F(CustomEntitiesModule, NexusDwgCountBeyondTheStreamIsAReadError) {
    struct Case {
        const char* name;
        std::function<void(OdDbDwgFiler&)> write;
        std::vector<OdUInt32> values;
    };
    // The same stages as in DXF, but with eReadError as the result. A missing version leaves 42; a
    // count written as Int16 fails after the list was emptied; a count that is too large gives the
    // values that were there, 1 and 2, before the stream ends.
    const Case cases[] = {
        {"a count far beyond the values",
         [](OdDbDwgFiler& f) {
             f.wrInt16(1);
             f.wrInt32(1000000000);
             f.wrInt32(1);
             f.wrInt32(2);
         },
         {1, 2}},
        {"a count of another type", [](OdDbDwgFiler& f) {
             f.wrInt16(1);
             f.wrInt16(2);
         },
         {}},
        {"no version", [](OdDbDwgFiler&) {}, {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdDwgStreamFiler dwg;
        c.write(dwg);
        dwg.rewind();
        KvNexusPtr nexus = Nexus({42});
        const OdUInt64 bytes = odrxAllocCounts().liveBytes;
        EXPECT_EQ(nexus->dwgInFields(&dwg), eReadError);
        EXPECT_EQ(Values(*nexus), c.values);
        EXPECT_LT(odrxAllocCounts().liveBytes, bytes + 1024);
    }
}

TEST_F(CustomEntitiesModule, NexusChangesRunNoCheck) {
    // A nexus of a database, closed: its operations need no open, record no undo, mark nothing.
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    const OdDbObjectId id = db->addOdDbObject(Nexus({1}).get());
    // Dropping the smart pointer closes the object, while the database goes on holding it, so the
    // raw pointer can still be used. The assertion on openMode makes sure that the calls below
    // really act on a closed object.
    KvNexusPtr open = id.openObject();
    KvNexus* nexus = open.get();
    open = nullptr;
    ASSERT_EQ(nexus->openMode(), OdDb::kNotOpen);
    // An undo record is started first, so that hasUndo would answer true if one of the changes
    // recorded anything.
    db->startUndoRecord();
    nexus->append(2);
    nexus->clear();
    nexus->append(3);
    EXPECT_EQ(nexus->count(), 1u);
    EXPECT_EQ(nexus->get(0), 3u);
    EXPECT_FALSE(nexus->isModified());
    EXPECT_FALSE(db->hasUndo());
}


TEST_F(CustomEntitiesModule, TheFixtureFileLoadsItsNexusRecordsAndSavesThemAgain) {
    const std::string fixture = std::string(GX_TEST_DATA_DIR) + "/nexus.dxf";
    // Starts as an error, so a reader that never sets the result fails the assertion.
    OdResult r = eFileError;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(fixture.c_str()), &r);
    ASSERT_EQ(r, eOk);
    struct Expected {
        const char* handle;
        std::vector<OdUInt32> values;
    };
    const Expected expected[] = {{"2A", {7, 4294967295u, 0}}, {"2B", {}}, {"2C", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    // Must be an assertion that stops the test, since the loop uses the record's index to reach
    // into expected.
    ASSERT_EQ(db->numClassRecords(), std::size(expected));
    for (OdUInt32 i = 0; i < db->numClassRecords(); ++i) {
        const OdDbDatabase::ClassRecord record = db->classRecordAt(i);
        EXPECT_EQ(record.result, eOk);
        EXPECT_EQ(record.rxClass, KvNexus::desc());
        EXPECT_EQ(record.id.getHandle().ascii(), expected[i].handle);
        KvNexusPtr nexus = record.id.safeOpenObject();
        EXPECT_EQ(Values(*nexus), expected[i].values);
        // Owned by the dictionary that lists it.
        EXPECT_TRUE(nexus->ownerId().isValid());
    }
    // Saved: the same file again.
    const std::string out = ::testing::TempDir() + "custom_entities_nexus_copy.dxf";
    ASSERT_EQ(db->writeDxfFile(OdString(out.c_str())), eOk);
    // The texts must agree to the last character, so nexus.dxf has to be kept in exactly the form
    // the writer produces, including its number formats and the order of its groups.
    EXPECT_EQ(ReadText(out), ReadText(fixture));
    std::remove(out.c_str());
}

} // namespace
