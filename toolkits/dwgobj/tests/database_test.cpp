// The database: records of registered classes become objects when a DXF file loads and are filed out
// again when it is saved (with what their class did not read, and their extended data); records
// their class cannot read stay as read; CLASS records come in and go out; undo restores through the
// DWG filer.
#include "dwgobj_fixture.h"

#include <fstream>
#include <sstream>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The text of the record with the handle, from its "0" group to the next.
std::string RecordText(const std::string& file, const std::string& handle) {
    const size_t at = file.find("\n  5\n" + handle + "\n");
    if (at == std::string::npos) return {};
    const size_t start = file.rfind("\n  0\n", at);
    const size_t end = file.find("\n  0\n", at);
    return file.substr(start, end - start);
}

// A drawing with two test things owned by the root dictionary, saved; answers their handles.
std::vector<std::string> SaveThings(const std::string& path) {
    OdResult r = eFileError;
    OdDbDatabasePtr db = OdDbDatabase::createDatabase(&r);
    EXPECT_EQ(r, eOk);
    const OdDbObjectId root = db->getOdDbObjectId(TkHandleValue(TkRootDictionary(db->toolkitDatabase())), true);
    std::vector<std::string> handles;
    for (int i = 0; i < 2; ++i) {
        TestThingPtr thing = TestThing::createObject();
        thing->m_count = static_cast<OdInt16>(10 + i);
        thing->m_name = OdString(u"thing");
        const OdDbObjectId id = db->addOdDbObject(thing.get(), root);
        EXPECT_TRUE(id.isValid());
        EXPECT_EQ(id.database(), db.get());
        handles.push_back(id.getHandle().ascii());
    }
    EXPECT_EQ(db->writeDxfFile(OdString(path.c_str())), eOk);
    return handles;
}

TEST_F(DwgObj, RecordsOfRegisteredClassesLoadAsObjectsAndSaveAgain) {
    const std::string path = TempFile("things.dxf");
    const std::vector<std::string> handles = SaveThings(path);
    const std::string saved = ReadText(path);
    // Each record as the class writes it, and a CLASS record for the class.
    EXPECT_NE(RecordText(saved, handles[0]).find("100\nTestThing\n 70\n10\n 40\n0.5\n  1\nthing\n 10\n0\n"),
              std::string::npos)
        << RecordText(saved, handles[0]);
    EXPECT_NE(saved.find("CLASS\n  1\nGXTESTTHING\n  2\nTestThing\n  3\nDwgObjTests|Description: a test thing\n 90\n0\n"
                         "280\n0\n281\n0\n"),
              std::string::npos);

    OdResult r = eFileError;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()), &r);
    ASSERT_EQ(r, eOk);
    ASSERT_EQ(db->numClassRecords(), 2u);
    for (OdUInt32 i = 0; i < 2; ++i) {
        const OdDbDatabase::ClassRecord record = db->classRecordAt(i);
        EXPECT_EQ(record.result, eOk);
        EXPECT_EQ(record.rxClass, TestThing::desc());
        TestThingPtr thing = record.id.safeOpenObject();
        EXPECT_EQ(thing->count(), 10 + static_cast<int>(i));
        EXPECT_EQ(thing->ownerId().getHandle(), OdDbHandle(TkHandleValue(TkRootDictionary(db->toolkitDatabase()))));
        EXPECT_EQ(db->getOdDbObjectId(record.id.getHandle()), record.id);
    }
    // The CLASS record came in with the file.
    TkClassRecord loaded{};
    ASSERT_TRUE(TkFindClass(db->toolkitDatabase(), "gxtestthing", &loaded));
    EXPECT_STREQ(loaded.className, "TestThing");
    // Saved again, the file is the same.
    const std::string again = TempFile("things_again.dxf");
    ASSERT_EQ(db->writeDxfFile(OdString(again.c_str())), eOk);
    EXPECT_EQ(ReadText(again), saved);
}

TEST_F(DwgObj, WhatAClassCannotReadStaysAsReadAndTheRestOfTheFileLoads) {
    const std::string path = TempFile("edited.dxf");
    const std::vector<std::string> handles = SaveThings(path);
    std::string text = ReadText(path);
    // The first thing gets a group its class refuses; the second extended data and a subclass its
    // class does not read.
    const std::string first = RecordText(text, handles[0]);
    std::string bad = first;
    bad.replace(bad.find("\n 70\n10\n"), 8, "\n 71\n10\n");
    const std::string second = RecordText(text, handles[1]);
    const std::string extra = second + "\n100\nLater\n  1\nmore\n1001\nACAD\n1000\nnote";
    text.replace(text.find(first), first.size(), bad);
    text.replace(text.find(second), second.size(), extra);
    WriteText(path, text);

    OdResult r = eFileError;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()), &r);
    ASSERT_EQ(r, eOk);
    ASSERT_EQ(db->numClassRecords(), 2u);
    EXPECT_EQ(db->classRecordAt(0).result, eBadDxfSequence);
    EXPECT_TRUE(db->classRecordAt(0).id.openObject().isNull());
    EXPECT_EQ(db->classRecordAt(1).result, eOk);
    TestThingPtr thing = db->classRecordAt(1).id.openObject();
    ASSERT_FALSE(thing.isNull());
    EXPECT_EQ(thing->keptGroups().size(), 4u);
    thing = nullptr;

    const std::string out = TempFile("edited_out.dxf");
    ASSERT_EQ(db->writeDxfFile(OdString(out.c_str())), eOk);
    const std::string written = ReadText(out);
    EXPECT_EQ(RecordText(written, handles[0]), bad);
    EXPECT_EQ(RecordText(written, handles[1]), extra);
}

TEST_F(DwgObj, ClassRecordsComeInAndGoOutWithTheFile) {
    const std::string path = TempFile("classes.dxf");
    {
        OdDbDatabasePtr db = OdDbDatabase::createDatabase();
        TkDatabase* tk = db->toolkitDatabase();
        TkClassRecord record{};
        std::snprintf(record.dxfName, sizeof record.dxfName, "OTHERTHING");
        std::snprintf(record.className, sizeof record.className, "OtherThing");
        std::snprintf(record.appName, sizeof record.appName, "Other^app");
        record.proxyFlags = 1023;
        record.wasProxy = 1;
        record.isEntity = 1;
        ASSERT_TRUE(TkAddClass(tk, &record));
        record.proxyFlags = 7;
        ASSERT_TRUE(TkAddClass(tk, &record));  // the same DXF name: replaced
        EXPECT_EQ(TkClassCount(tk), 1);
        TkClassRecord found{};
        EXPECT_FALSE(TkFindClass(tk, "NOSUCH", &found));
        EXPECT_EQ(TkLastError(), TK_ERR_HANDLE_NOT_FOUND);
        ASSERT_EQ(db->writeDxfFile(OdString(path.c_str())), eOk);
    }
    const std::string text = ReadText(path);
    // The module's class record beside the file's own (a caret kept as written).
    EXPECT_NE(text.find("CLASS\n  1\nOTHERTHING\n  2\nOtherThing\n  3\nOther^app\n 90\n7\n280\n1\n281\n1\n"),
              std::string::npos);
    EXPECT_NE(text.find("CLASS\n  1\nGXTESTCHILD\n"), std::string::npos);
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()));
    ASSERT_FALSE(db.isNull());
    TkDatabase* tk = db->toolkitDatabase();
    std::vector<std::string> names;
    TkClassRecord record{};
    TkRewindClasses(tk);
    while (TkNextClass(tk, &record)) names.push_back(std::string(record.dxfName) + " " + std::to_string(record.proxyFlags));
    EXPECT_EQ(names, (std::vector<std::string>{"OTHERTHING 7", "GXTESTTHING 0", "GXTESTCHILD 0"}));

    // A CLASS record without a DXF name is a syntax error of the file.
    std::string broken = text;
    broken.replace(broken.find("  1\nOTHERTHING\n"), 15, "  2\nOTHERTHING\n");
    WriteText(path, broken);
    OdResult r = eOk;
    EXPECT_TRUE(OdDbDatabase::readDxfFile(OdString(path.c_str()), &r).isNull());
    EXPECT_EQ(r, eFileError);
    EXPECT_EQ(OdDbDatabase::lastToolkitError(), TK_ERR_DXF_SYNTAX);
}

TEST_F(DwgObj, UndoRestoresWhatTheFirstChangeOfAnOpenRecorded) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    TestThingPtr made = TestThing::createObject();
    made->m_count = 1;
    const OdDbObjectId id = db->addOdDbObject(made.get());
    made = nullptr;
    EXPECT_FALSE(db->hasUndo());

    db->startUndoRecord();
    {
        TestThingPtr thing = id.openObject(OdDb::kForWrite);
        thing->setCount(2);
        thing->setCount(3);  // the same open: no second step
        EXPECT_TRUE(thing->isModified());
    }
    {
        // Read-only: the write check refuses.
        TestThingPtr thing = id.openObject(OdDb::kForRead);
        try {
            thing->setCount(9);
            ADD_FAILURE() << "a change of an object open for reading";
        } catch (const OdError& e) {
            EXPECT_EQ(e.code(), eNotOpenForWrite);
        }
    }
    db->startUndoRecord();
    {
        TestThingPtr thing = id.openObject(OdDb::kForWrite);
        thing->setCount(4);
    }
    ASSERT_TRUE(db->hasUndo());
    db->undo();
    EXPECT_EQ(TestThingPtr(id.openObject())->count(), 3);
    db->undo();
    EXPECT_EQ(TestThingPtr(id.openObject())->count(), 1);
    EXPECT_FALSE(db->hasUndo());

    // With recording off nothing is kept; a closed object refuses the read check.
    db->disableUndoRecording(true);
    TestThing* raw = nullptr;
    {
        TestThingPtr thing = id.openObject(OdDb::kForWrite);
        thing->setCount(5);
        raw = thing.get();
    }
    EXPECT_FALSE(db->hasUndo());
    EXPECT_THROW(raw->count(), OdError);
    EXPECT_EQ(raw->openMode(), OdDb::kNotOpen);
    // Adding twice, or at a taken handle, is refused.
    EXPECT_THROW(db->addOdDbObject(raw), OdError);
    TestThingPtr other = TestThing::createObject();
    EXPECT_THROW(db->addOdDbObject(other.get(), OdDbObjectId(), id.getHandle()), OdError);
}

TEST_F(DwgObj, ASecondRecordOfAHandleStaysAsRead) {
    // Two records of one handle: the first becomes the object, the second is kept as read (the
    // toolkit then refuses to save the drawing), and nothing is left behind.
    OdResult r = eFileError;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(GX_TEST_DATA_DIR "/two_records_one_handle.dxf"), &r);
    ASSERT_EQ(r, eOk);
    ASSERT_EQ(db->numClassRecords(), 2u);
    EXPECT_EQ(db->classRecordAt(0).result, eOk);
    EXPECT_EQ(db->classRecordAt(1).result, eHandleInUse);
    EXPECT_EQ(db->classRecordAt(0).id, db->classRecordAt(1).id);
    EXPECT_EQ(TestThingPtr(db->classRecordAt(0).id.openObject())->count(), 1);
    EXPECT_EQ(db->writeDxfFile(OdString(TempFile("two.dxf").c_str())), eFileError);
    EXPECT_EQ(OdDbDatabase::lastToolkitError(), TK_ERR_INCONSISTENT);
}

} // namespace
