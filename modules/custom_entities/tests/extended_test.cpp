// KvExtendedEntity: its records exactly for a new entity and every optional field, the setters' bits,
// the mended readers (a read replaces the lists and the matrix; each DXF group must have its table's
// code; no count reserves beyond the record), the mended transformBy (composed, recorded, bit 0x8),
// children in a drawing, undo, and its drawing with and without a draw block.
#include "module_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <functional>
#include <string>
#include <vector>

namespace {

// The groups of a tag filer from the class's marker on, as "code text".
std::vector<std::string> OwnGroups(const OdDxfTagFiler& filer) {
    std::vector<std::string> out;
    bool after = false;
    for (OdUInt32 i = 0; i < filer.groupCount(); ++i) {
        const OdDxfTagFiler::Group g = filer.group(i);
        // Once set, the flag stays set, so the marker itself is the first group returned and
        // whatever the base class wrote before it is left out.
        if (g.code == 100 && g.text == "KvExtendedEntity") after = true;
        if (after) out.push_back(std::to_string(g.code) + " " + std::string(g.text));
    }
    return out;
}

// The calls of a recording filer after the entity's own (the header and its colour: 7 calls).
std::vector<std::string> OwnCalls(const OdDbEntity& entity) {
    OdDwgRecordingFiler filer;
    entity.dwgOutFields(&filer);
    // The offset is a fixed count: if the base entity made more or fewer calls, the expected DWG
    // lists below would shift, and with fewer than seven the range would be invalid.
    return std::vector<std::string>(filer.calls().begin() + 7, filer.calls().end());
}

// An extended entity's groups as a file holds them: the entity's, then the given ones.
void ExtendedGroups(OdDxfTagFiler& filer, const std::vector<std::string>& own) {
    // Clearing first lets one filer be filled again for another record.
    filer.clear();
    filer.appendRaw(330, "0");
    filer.appendRaw(100, "AcDbEntity");
    filer.appendRaw(8, "0");
    filer.appendRaw(100, "KvExtendedEntity");
    for (const std::string& g : own) {
        const size_t blank = g.find(' ');
        // The text before the first blank is the code, the rest the value: "10 1" gives 10 and
        // "1", and "1 " gives 1 with an empty text.
        filer.appendRaw(std::stoi(g.substr(0, blank)), blank == std::string::npos ? "" : g.substr(blank + 1));
    }
    filer.startReading();
}

OdGeMatrix3d Translation(double x, double y, double z) {
    OdGeMatrix3d m;
    m.setToTranslation(OdGeVector3d(x, y, z));
    return m;
}

TEST_F(CustomEntitiesModule, ExtendedRecordsAreExactlyTheTables) {
    struct Case {
        const char* name;
        // Applied to a new entity; the two lists are then what its DWG calls and its DXF groups
        // must be, in order.
        std::function<void(KvExtendedEntity&)> set;
        std::vector<std::string> dwg;
        std::vector<std::string> dxf;
    };
    const Case cases[] = {
        {"a new entity", [](KvExtendedEntity&) {},
         {"Int16 1", "String ", "Int16 0", "Double 0", "Int32 0", "Int32 0"},
         {"100 KvExtendedEntity", "70 1", "1 ", "70 0", "40 0", "90 0", "90 0"}},
        {"name, closed, width and points", [](KvExtendedEntity& e) {
             e.setRMName(OdString(u"KVW30CURVE"));
             e.setClosed(true);
             e.setLinetypeWidth(0.5);
             // Each point is followed by its own flag, so the two must stay paired in the record;
             // the second flag is negative to show that the sign survives.
             e.appendPoint(OdGePoint3d(1, 2, 3), 7);
             e.appendPoint(OdGePoint3d(4, 5, 6), -1);
         },
         {"Int16 1", "String KVW30CURVE", "Int16 1", "Double 0.5", "Int32 2", "Point3d 1 2 3", "Int16 7",
          "Point3d 4 5 6", "Int16 -1", "Int32 0"},
         {"100 KvExtendedEntity", "70 1", "1 KVW30CURVE", "70 1", "40 0.5", "90 2", "10 1", "20 2", "30 3", "70 7",
          "10 4", "20 5", "30 6", "70 -1", "90 0"}},
        {"the brush (0x2)", [](KvExtendedEntity& e) {
             e.setBrushName(OdString(u"Bricks"));
             // The unsigned colour goes through a signed 32-bit field, so all bits set appear as
             // -1 in both lists.
             e.setBrushColor(0xFFFFFFFFu);
             e.setBrushScale(2);
         },
         {"Int16 1", "String ", "Int16 2", "Double 0", "String Bricks", "Int32 -1", "Double 2", "Int32 0", "Int32 0"},
         {"100 KvExtendedEntity", "70 1", "1 ", "70 2", "40 0", "1 Bricks", "90 -1", "40 2", "90 0", "90 0"}},
        {"the matrix (0x8) as it stands, not normalised", [](KvExtendedEntity& e) {
             OdGeMatrix3d m;
             // Axes of length 2, 3 and 4 would all come out as 1 if the matrix were normalised. In
             // DXF the three axes share the codes 210, 220 and 230, so only their order tells them
             // apart.
             m.setCoordSystem(OdGePoint3d(1, 2, 3), OdGeVector3d(2, 0, 0), OdGeVector3d(0, 3, 0), OdGeVector3d(0, 0, 4));
             e.setMatrix(m);
         },
         {"Int16 1", "String ", "Int16 8", "Double 0", "Point3d 1 2 3", "Vector3d 2 0 0", "Vector3d 0 3 0",
          "Vector3d 0 0 4", "Int32 0", "Int32 0"},
         {"100 KvExtendedEntity", "70 1", "1 ", "70 8", "40 0", "10 1", "20 2", "30 3", "210 2", "220 0", "230 0",
          "210 0", "220 3", "230 0", "210 0", "220 0", "230 4", "90 0", "90 0"}},
        {"the thickness (0x10) and the host version (0x400)", [](KvExtendedEntity& e) {
             // Both flags together are 0x10 + 0x400 = 1040. The thickness follows the width, but
             // the version stands last, after the counts of points and children.
             e.setThickness(-0.5);
             e.setKVVersion(15);
         },
         {"Int16 1", "String ", "Int16 1040", "Double 0", "Double -0.5", "Int32 0", "Int32 0", "Int16 15"},
         {"100 KvExtendedEntity", "70 1", "1 ", "70 1040", "40 0", "40 -0.5", "90 0", "90 0", "70 15"}},
        {"the flags of no field, and the sixteenth bit", [](KvExtendedEntity& e) {
             // The six setters together give 996 = 0x4 + 0x20 + 0x40 + 0x80 + 0x100 + 0x200. None
             // of these bits adds a field, so the rest of the record equals that of a new entity.
             e.setBrushWinding(true);
             e.setThicknessBody(true);
             e.setSKWorld(true);
             e.setNotGeometric(true);
             e.set3d(true);
             e.setNotSolid(true);
         },
         {"Int16 1", "String ", "Int16 996", "Double 0", "Int32 0", "Int32 0"},
         {"100 KvExtendedEntity", "70 1", "1 ", "70 996", "40 0", "90 0", "90 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvExtendedEntityPtr e = KvExtendedEntity::createObject();
        c.set(*e);
        EXPECT_EQ(OwnCalls(*e), c.dwg);
        OdDxfTagFiler dxf;
        e->dxfOutFields(&dxf);
        EXPECT_EQ(OwnGroups(dxf), c.dxf);
        // Both read back into a new entity and write the same again.
        OdDwgStreamFiler stream;
        // This stream receives the whole entity, base part included, since dwgInFields expects the
        // base data before its own.
        e->dwgOutFields(&stream);
        stream.rewind();
        KvExtendedEntityPtr fromDwg = KvExtendedEntity::createObject();
        ASSERT_EQ(fromDwg->dwgInFields(&stream), eOk);
        EXPECT_EQ(OwnCalls(*fromDwg), c.dwg);
        dxf.startReading();
        KvExtendedEntityPtr fromDxf = KvExtendedEntity::createObject();
        ASSERT_EQ(fromDxf->dxfInFields(&dxf), eOk);
        // The entity read from DXF is compared through its DWG calls, so one expected list checks
        // both formats.
        EXPECT_EQ(OwnCalls(*fromDxf), c.dwg);
        // Also checks the cases without a matrix, where the reader must arrive at the identity
        // with nothing in the record to say so.
        EXPECT_TRUE(fromDxf->matrix().isEqualTo(e->matrix()));
    }
}

TEST_F(CustomEntitiesModule, ExtendedSettersKeepTheirBitsAndGettersTheirRanges) {
    KvExtendedEntityPtr e = KvExtendedEntity::createObject();
    EXPECT_EQ(e->flags(), 0);
    EXPECT_EQ(e->kvVersion(), 14);
    EXPECT_TRUE(e->matrix().isEqualTo(OdGeMatrix3d::kIdentity));

    // An empty brush name clears 0x2; colour and scale stay in memory, unwritten.
    e->setBrushName(OdString(u"Bricks"));
    // Set while the brush is on, so the checks below show that clearing the name touches only the
    // bit and not these values.
    e->setBrushColor(5);
    e->setBrushScale(3);
    e->setBrushName(OdString());
    EXPECT_EQ(e->flags() & KvExtendedEntity::kBrush, 0);
    EXPECT_EQ(e->brushColor(), 5u);
    EXPECT_EQ(e->brushScale(), 3);
    EXPECT_EQ(OwnCalls(*e), (std::vector<std::string>{"Int16 1", "String ", "Int16 0", "Double 0", "Int32 0", "Int32 0"}));

    // A singular matrix is stored but clears 0x8: not written, and a reader gets the identity.
    OdGeMatrix3d flat;
    // Scaling by 0 collapses the axes, which makes the matrix singular.
    flat.setToScaling(0);
    e->setMatrix(flat);
    EXPECT_TRUE(e->matrix().isEqualTo(flat));
    EXPECT_EQ(e->flags() & KvExtendedEntity::kMatrix, 0);
    OdDwgStreamFiler stream;
    e->dwgOutFields(&stream);
    stream.rewind();
    KvExtendedEntityPtr read = KvExtendedEntity::createObject();
    ASSERT_EQ(read->dwgInFields(&stream), eOk);
    EXPECT_TRUE(read->matrix().isEqualTo(OdGeMatrix3d::kIdentity));

    struct Thickness {
        double value;
        bool bit;
    };
    // The values bracket the tolerance: 1e-11 of either sign counts as none, 2e-10 as a thickness.
    // The order matters too, since the last 0 has to clear the bit that 2e-10 set. The value
    // itself is kept in each case.
    for (const Thickness& t : {Thickness{1e-11, false}, Thickness{-1e-11, false}, Thickness{-0.5, true},
                               Thickness{2e-10, true}, Thickness{0, false}}) {
        e->setThickness(t.value);
        EXPECT_EQ(e->thickness(), t.value);
        EXPECT_EQ((e->flags() & KvExtendedEntity::kThickness) != 0, t.bit) << t.value;
    }
    struct Version {
        OdInt16 set, held;
        bool bit;
    };
    // The setter holds 14 as its floor: 12 and -3 become 14 without the bit. Setting 14 after 15
    // shows that the bit goes off again.
    for (const Version& v : {Version{12, 14, false}, Version{15, 15, true}, Version{14, 14, false},
                             Version{-3, 14, false}}) {
        e->setKVVersion(v.set);
        EXPECT_EQ(e->kvVersion(), v.held);
        EXPECT_EQ((e->flags() & KvExtendedEntity::kKVVersion) != 0, v.bit) << v.set;
    }

    // Out of range: (0,0,0), 0, the null id, 0.
    e->appendPoint(OdGePoint3d(1, 1, 1), 3);
    // The entity holds one point, so index 1 is the first one past the end.
    EXPECT_EQ(e->point(1), OdGePoint3d());
    EXPECT_EQ(e->pointFlag(1), 0);
    // The largest index would wrap to 0 in a bounds test written as index + 1.
    EXPECT_EQ(e->pointFlag(0xFFFFFFFFu), 0);
    EXPECT_TRUE(e->childId(0).isNull());
    EXPECT_EQ(e->childKind(0), 0);
    // In no drawing a child cannot be added: the null id and nothing changed.
    KvExtendedEntityPtr child = KvExtendedEntity::createObject();
    EXPECT_TRUE(e->appendChild(child, 2).isNull());
    EXPECT_EQ(e->childNumber(), 0u);
    // The refused child must not have been put into a database on the way.
    EXPECT_FALSE(child->isDBRO());

    // A file's record with 0x400 keeps its version whatever it is; flags read sign-extended.
    OdDxfTagFiler dxf;
    // As 16 bits -31744 is 0x8400: the top bit together with 0x400, which calls for the version
    // group at the end. The 3 there lies below the floor of the setter, yet the reader keeps it.
    ExtendedGroups(dxf, {"70 1", "1 ", "70 -31744", "40 0", "90 0", "90 0", "70 3"});
    ASSERT_EQ(read->dxfInFields(&dxf), eOk);
    EXPECT_EQ(read->kvVersion(), 3);
    // Widening the signed 16-bit value to 32 bits fills the upper half with ones; writing takes
    // the lower half again, so the record does not change.
    EXPECT_EQ(read->flags(), static_cast<OdInt32>(0xFFFF8400u));
    EXPECT_EQ(OwnCalls(*read)[2], "Int16 -31744");
}

TEST_F(CustomEntitiesModule, ExtendedChecksRunExceptForTheHostVersion) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    KvExtendedEntityPtr made = KvExtendedEntity::createObject();
    // Above 14, so that the value read back below cannot be mistaken for the default.
    made->setKVVersion(20);
    const OdDbObjectId id = db->addOdDbObject(made.get());
    // Letting go of the last pointer closes the entity; the database goes on holding it.
    made = nullptr;
    // The temporary pointer closes the entity again at the end of this statement. The raw pointer
    // stays usable because the database owns the object, which gives the test a closed entity to
    // call.
    KvExtendedEntity* closed = KvExtendedEntityPtr(id.openObject()).get();
    // This getter answers on a closed entity, where the getters and setters below throw.
    EXPECT_EQ(closed->kvVersion(), 20);
    for (const std::function<void()>& get : std::vector<std::function<void()>>{
             [&] { closed->rmName(); }, [&] { closed->isClosed(); }, [&] { closed->pointNumber(); },
             [&] { closed->point(0); }, [&] { closed->childKind(0); }, [&] { closed->matrix(); }})
        EXPECT_THROW(get(), OdError);
    EXPECT_THROW(closed->setRMName(OdString(u"x")), OdError);
    EXPECT_THROW(closed->appendPoint(OdGePoint3d(), 0), OdError);
}

TEST_F(CustomEntitiesModule, ExtendedTransformComposesWithTheMatrixAndIsRecorded) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    // The entity is added and closed within this statement; only its id is kept.
    const OdDbObjectId id = db->addOdDbObject(KvExtendedEntity::createObject().get());
    // Started after the entity was added, so undo reverts the changes to it and not the adding.
    db->startUndoRecord();
    {
        // The block ends the write access before undo runs.
        KvExtendedEntityPtr e = id.openObject(OdDb::kForWrite);
        ASSERT_EQ(e->transformBy(Translation(1, 0, 0)), eOk);
        // If the second move replaced the matrix instead of being composed with it, the result
        // would be (0, 2, 0) and not (1, 2, 0).
        ASSERT_EQ(e->transformBy(Translation(0, 2, 0)), eOk);
        // The second move keeps the first.
        EXPECT_TRUE(e->matrix().isEqualTo(Translation(1, 2, 0)));
        EXPECT_NE(e->flags() & KvExtendedEntity::kMatrix, 0);
        EXPECT_TRUE(e->isModified());
        // Scaled to nothing: singular, bit 0x8 off.
        OdGeMatrix3d none;
        none.setToScaling(0);
        // The product of any matrix with a scaling by 0 is singular too, so the bit set by the
        // moves has to go off again.
        e->transformBy(none);
        EXPECT_EQ(e->flags() & KvExtendedEntity::kMatrix, 0);
    }
    // Undone: the matrix as it was.
    db->undo();
    KvExtendedEntityPtr e = id.openObject();
    EXPECT_TRUE(e->matrix().isEqualTo(OdGeMatrix3d::kIdentity));
    EXPECT_EQ(e->flags(), 0);
    // A closed entity refuses the move.
    KvExtendedEntity* closed = e.get();
    e = nullptr;
    EXPECT_THROW(closed->transformBy(Translation(1, 1, 1)), OdError);
}

TEST_F(CustomEntitiesModule, ASecondReadReplacesTheListsAndTheMatrix) {
    KvExtendedEntityPtr source = KvExtendedEntity::createObject();
    // Two points and one move, small enough that any piling up shows in the counts below.
    source->appendPoint(OdGePoint3d(1, 0, 0), 1);
    source->appendPoint(OdGePoint3d(2, 0, 0), 2);
    source->setMatrix(Translation(5, 0, 0));
    OdDwgStreamFiler dwg;
    source->dwgOutFields(&dwg);
    OdDxfTagFiler dxf;
    source->dxfOutFields(&dxf);

    KvExtendedEntityPtr target = KvExtendedEntity::createObject();
    // Two rounds of both formats make four reads into one entity. Lists that were appended to
    // would end with 8 points, and a matrix multiplied in each time would have moved by 20 instead
    // of 5.
    for (int i = 0; i < 2; ++i) {
        // Each filer has to go back to its start, or the second round would begin at the end of
        // the record.
        dwg.rewind();
        ASSERT_EQ(target->dwgInFields(&dwg), eOk);
        dxf.startReading();
        ASSERT_EQ(target->dxfInFields(&dxf), eOk);
    }
    EXPECT_EQ(target->pointNumber(), 2u);
    EXPECT_EQ(target->pointFlag(1), 2);
    EXPECT_TRUE(target->matrix().isEqualTo(Translation(5, 0, 0)));
    // A record without the matrix gives the identity, whatever the entity held.
    KvExtendedEntityPtr plain = KvExtendedEntity::createObject();
    OdDwgStreamFiler none;
    plain->dwgOutFields(&none);
    none.rewind();
    // The target still holds two points and a move of 5 here, so this read has something to clear
    // away.
    ASSERT_EQ(target->dwgInFields(&none), eOk);
    EXPECT_TRUE(target->matrix().isEqualTo(OdGeMatrix3d::kIdentity));
    EXPECT_EQ(target->pointNumber(), 0u);
}

TEST_F(CustomEntitiesModule, ARecordWithAnInfiniteAxisReadsBackTheSame) {
    // A fuzz finding: the matrix read was multiplied into the identity, making NaN of an infinite
    // axis, so the record written again differed from the one read.
    std::ifstream in(std::string(GX_TEST_DATA_DIR) + "/extended_infinite_axis.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty string without any error, so this catches
    // missing test data before the reader sees it.
    ASSERT_FALSE(bytes.empty());
    OdDwgStreamFiler stream;
    stream.setData(reinterpret_cast<const OdUInt8*>(bytes.data()), static_cast<OdUInt32>(bytes.size()));
    KvExtendedEntityPtr e = KvExtendedEntity::createObject();
    ASSERT_EQ(e->dwgInFields(&stream), eOk);
    OdDwgStreamFiler out;
    e->dwgOutFields(&out);
    out.rewind();
    KvExtendedEntityPtr back = KvExtendedEntity::createObject();
    ASSERT_EQ(back->dwgInFields(&out), eOk);
    // The calls are compared as text, so a value that had changed to NaN would show up as a
    // difference.
    EXPECT_EQ(OwnCalls(*back), OwnCalls(*e));
    EXPECT_EQ(e->matrix().entry[0][0], std::numeric_limits<double>::infinity());
    // Multiplying the identity by this matrix would compute 0 times infinity for this entry, which
    // is NaN, and NaN equals nothing, so the check would fail.
    EXPECT_EQ(e->matrix().entry[1][0], 0.0);
}

TEST_F(CustomEntitiesModule, ExtendedReadersCheckEachGroupAndEachCount) {
    struct Case {
        const char* name;
        std::vector<std::string> groups;  // after the marker
        OdResult result;
        // How many points remain after the read, into an entity that held five. A later version is
        // refused before the list is emptied, hence 5. Later failures find it emptied, and a point
        // counts only once its flag was read: one under code 71 leaves 0, while a huge count with
        // a single whole point leaves 1.
        OdUInt32 points;
    };
    const Case cases[] = {
        {"the record as written", {"70 1", "1 n", "70 0", "40 0", "90 1", "10 1", "20 2", "30 3", "70 4", "90 0"}, eOk, 1},
        {"a later version", {"70 2", "1 n"}, eReadError, 5},
        {"the name under another code", {"70 1", "3 n", "70 0", "40 0", "90 0", "90 0"}, eBadDxfSequence, 0},
        {"a point flag under another code", {"70 1", "1 n", "70 0", "40 0", "90 1", "10 1", "20 2", "30 3", "71 4"},
         eBadDxfSequence, 0},
        {"the object ends before the children", {"70 1", "1 n", "70 0", "40 0", "90 0"}, eBadDxfSequence, 0},
        {"the matrix's axes missing", {"70 1", "1 n", "70 8", "40 0", "10 1", "20 2", "30 3", "210 1", "220 0", "230 0"},
         eBadDxfSequence, 0},
        {"the host version missing", {"70 1", "1 n", "70 1024", "40 0", "90 0", "90 0"}, eBadDxfSequence, 0},
        {"a count far beyond the groups", {"70 1", "1 n", "70 0", "40 0", "90 2000000000", "10 1", "20 2", "30 3", "70 4"},
         eBadDxfSequence, 1},
        {"a count below zero reads none", {"70 1", "1 n", "70 0", "40 0", "90 -5", "90 -1"}, eOk, 0},
        {"a child of a handle no record has", {"70 1", "1 n", "70 0", "40 0", "90 0", "90 1", "70 2", "360 FFFF"}, eOk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvExtendedEntityPtr e = KvExtendedEntity::createObject();
        // Five old points tell an untouched list (5) from an emptied one (0) and from a newly read
        // one.
        for (int i = 0; i < 5; ++i) e->appendPoint(OdGePoint3d(), 0);
        OdDxfTagFiler dxf;
        ExtendedGroups(dxf, c.groups);
        // Taken after the groups are stored, so the limit below measures what the read itself
        // leaves allocated.
        const OdUInt64 bytes = odrxAllocCounts().liveBytes;
        EXPECT_EQ(e->dxfInFields(&dxf), c.result);
        EXPECT_EQ(e->pointNumber(), c.points);
        // Room for 2000000000 points of three doubles would take 48 GB, so 4096 bytes are enough
        // to tell whether the count was trusted.
        EXPECT_LT(odrxAllocCounts().liveBytes, bytes + 4096);
    }
    // DWG: a count beyond the stream is the filer's read error, with no room made for it.
    OdDwgStreamFiler dwg;
    KvExtendedEntityPtr source = KvExtendedEntity::createObject();
    // The qualified call writes only the base entity's part; the class's own record is then put
    // together by hand so that its count can be false.
    source->OdDbEntity::dwgOutFields(&dwg);
    dwg.wrInt16(1);
    dwg.wrString(OdString(u"n"));
    dwg.wrInt16(0);
    dwg.wrDouble(0);
    // Announces a thousand million points, of which one follows with its flag.
    dwg.wrInt32(1000000000);
    dwg.wrPoint3d(OdGePoint3d(1, 1, 1));
    dwg.wrInt16(1);
    dwg.rewind();
    KvExtendedEntityPtr e = KvExtendedEntity::createObject();
    const OdUInt64 bytes = odrxAllocCounts().liveBytes;
    EXPECT_EQ(e->dwgInFields(&dwg), eReadError);
    // The whole point read before the stream ran out stays in the list; the error does not take it
    // back.
    EXPECT_EQ(e->pointNumber(), 1u);
    EXPECT_LT(odrxAllocCounts().liveBytes, bytes + 4096);
}

TEST_F(CustomEntitiesModule, ChildrenLiveInTheDrawingOwnedByTheirParentAndComeBackFromAFile) {
    const std::string path = ::testing::TempDir() + "custom_entities_children.dxf";
    OdDbHandle parentHandle, childHandle;
    {
        OdDbDatabasePtr db = OdDbDatabase::createDatabase();
        KvExtendedEntityPtr parent = KvExtendedEntity::createObject();
        // The parent has to be in a drawing first; without one, appendChild gives the null id and
        // adds nothing.
        db->addOdDbObject(parent.get());
        KvExtendedEntityPtr child = KvExtendedEntity::createObject();
        child->setRMName(OdString(u"child"));
        const OdDbObjectId id = parent->appendChild(child, 7);
        EXPECT_EQ(id, child->objectId());
        EXPECT_EQ(parent->childNumber(), 1u);
        EXPECT_EQ(parent->childId(0), id);
        EXPECT_EQ(parent->childKind(0), 7);
        EXPECT_EQ(child->ownerId(), parent->objectId());
        // The children close the record as long as no host version is set, so the child's
        // reference is the last call.
        EXPECT_EQ(OwnCalls(*parent).back(), "HardOwner " + id.getHandle().ascii());
        // Handles are written to the file and ids belong to one open database, so only the handles
        // can find the two entities again after reading.
        parentHandle = parent->getDbHandle();
        childHandle = id.getHandle();
        parent = nullptr;
        child = nullptr;
        ASSERT_EQ(db->writeDxfFile(OdString(path.c_str())), eOk);
    }
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()));
    ASSERT_FALSE(db.isNull());
    // This database is a new one, so what is found here comes from the file and not from the
    // objects made above.
    KvExtendedEntityPtr parent = db->getOdDbObjectId(parentHandle).safeOpenObject();
    ASSERT_EQ(parent->childNumber(), 1u);
    EXPECT_EQ(parent->childId(0).getHandle(), childHandle);
    KvExtendedEntityPtr child = parent->childId(0).safeOpenObject();
    EXPECT_EQ(child->rmName(), OdString(u"child"));
    // The ownership must be restored as well, not just the entry in the parent's list.
    EXPECT_EQ(child->ownerId(), parent->objectId());
    std::remove(path.c_str());
}

TEST_F(CustomEntitiesModule, UndoOfAChangedExtendedEntityGivesBackTheSameRecord) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    KvExtendedEntityPtr made = KvExtendedEntity::createObject();
    made->setRMName(OdString(u"KVW30CURVE"));
    made->appendPoint(OdGePoint3d(0, 0, 0), 1);
    made->appendPoint(OdGePoint3d(1, 1, 0), 2);
    made->setMatrix(Translation(3, 0, 0));
    made->setBrushName(OdString(u"Red"));
    const OdDbObjectId id = db->addOdDbObject(made.get());
    // Taken while the entity is still open, after it was added and before the undo record starts,
    // so this is the state undo has to restore.
    const std::vector<std::string> before = OwnCalls(*made);
    made = nullptr;

    db->startUndoRecord();
    {
        KvExtendedEntityPtr e = id.openObject(OdDb::kForWrite);
        // The changes reach the point list, the name, the matrix, the brush bit and the thickness,
        // so undo has to restore different kinds of fields at once.
        e->appendPoint(OdGePoint3d(2, 2, 2), 3);
        e->setRMName(OdString(u"other"));
        e->transformBy(Translation(0, 0, 9));
        e->setBrushName(OdString());
        e->setThickness(4);
    }
    // Without a real difference here, the comparison after undo would prove nothing.
    EXPECT_NE(OwnCalls(*KvExtendedEntityPtr(id.openObject())), before);
    db->undo();
    EXPECT_EQ(OwnCalls(*KvExtendedEntityPtr(id.openObject())), before);
}

// Drawing: the recorded primitives with and without a draw block.
TEST_F(CustomEntitiesModule, ExtendedEntitiesDrawTheirPolylineOrTheirBlock) {
    KvExtendedEntityPtr e = KvExtendedEntity::createObject();
    e->setColorIndex(5);
    auto drawn = [&] {
        // A new recorder for each call keeps the primitives of earlier drawings out; the entity is
        // captured by reference, so each call sees its present state.
        OdGiRecordingDraw draw;
        draw.draw(e.get());
        return draw.describeAll(true);
    };
    e->appendPoint(OdGePoint3d(0, 0, 0), 0);
    EXPECT_EQ(drawn(), std::vector<std::string>{});  // one point: nothing
    e->appendPoint(OdGePoint3d(1, 0, 0), 0);
    e->appendPoint(OdGePoint3d(1, 1, 0), 0);
    e->setClosed(true);  // drawn open all the same
    // Moves the corners by (10, 0, 2), so (1, 1, 0) is drawn at (11, 1, 2).
    e->setMatrix(Translation(10, 0, 2));
    EXPECT_EQ(drawn(), std::vector<std::string>{"polyline (10,0,2) (11,0,2) (11,1,2) [aci 5, 0]"});

    // With a draw block: its entities, simply drawn; the points and matrix are not used.
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    OdDbBlockTablePtr table = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    struct Case {
        const char* name;
        // Makes the one entity the block will hold; the list after it is what drawing through that
        // block must record.
        std::function<OdDbEntityPtr()> make;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"a polyline: its segments", [] {
             OdDbPolylinePtr p = OdDbPolyline::createObject();
             p->addVertexAt(0, OdGePoint2d(0, 0));
             p->addVertexAt(1, OdGePoint2d(2, 0));
             p->addVertexAt(2, OdGePoint2d(2, 2));
             // Differs from the outer entity's colour 5, so the expected lines show that the parts
             // keep the colour of the polyline in the block.
             p->setColorIndex(3);
             return OdDbEntityPtr(p);
         },
         {"polyline (0,0,0) (2,0,0) [aci 3, 0]", "polyline (2,0,0) (2,2,0) [aci 3, 0]"}},
        {"a polyline of one segment draws itself", [] {
             OdDbPolylinePtr p = OdDbPolyline::createObject();
             p->addVertexAt(0, OdGePoint2d(0, 0));
             p->addVertexAt(1, OdGePoint2d(0, 3));
             return OdDbEntityPtr(p);
         },
         {"polyline (0,0,0) (0,3,0) [bylayer, 0]"}},
        {"a polyline with an arc does not explode: it draws itself", [] {
             OdDbPolylinePtr p = OdDbPolyline::createObject();
             // The bulge is tiny but not zero, which already counts as an arc. One primitive of
             // three corners, in place of two single segments, shows that the polyline was not
             // split.
             p->addVertexAt(0, OdGePoint2d(0, 0), 1e-9);
             p->addVertexAt(1, OdGePoint2d(1, 0));
             p->addVertexAt(2, OdGePoint2d(1, 1));
             return OdDbEntityPtr(p);
         },
         {"polyline (0,0,0) (1,0,0) (1,1,0) [bylayer, 0]"}},
        {"a 3D solid draws itself, unexploded", [] {
             OdDb3dSolidPtr s = OdDb3dSolid::createObject();
             // With height 0 the bottom and top faces coincide: of the 12 edges, the four upright
             // ones have no length and the other eight are four lines drawn twice.
             s->createBox(2, 2, 0);
             s->setLayer(OdString(u"Solids"));
             return OdDbEntityPtr(s);
         },
         {"polyline (-1,-1,0) (1,-1,0) [bylayer, Solids]", "polyline (-1,-1,0) (-1,1,0) [bylayer, Solids]",
          "polyline (-1,-1,0) (-1,-1,0) [bylayer, Solids]", "polyline (1,-1,0) (1,1,0) [bylayer, Solids]",
          "polyline (1,-1,0) (1,-1,0) [bylayer, Solids]", "polyline (-1,1,0) (1,1,0) [bylayer, Solids]",
          "polyline (-1,1,0) (-1,1,0) [bylayer, Solids]", "polyline (1,1,0) (1,1,0) [bylayer, Solids]",
          "polyline (-1,-1,0) (1,-1,0) [bylayer, Solids]", "polyline (-1,-1,0) (-1,1,0) [bylayer, Solids]",
          "polyline (1,-1,0) (1,1,0) [bylayer, Solids]", "polyline (-1,1,0) (1,1,0) [bylayer, Solids]"}},
        {"a line: no parts, it draws itself", [] {
             OdDbLinePtr l = OdDbLine::createObject();
             l->setEndPoint(OdGePoint3d(0, 0, 1));
             return OdDbEntityPtr(l);
         },
         {"polyline (0,0,0) (0,0,1) [bylayer, 0]"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        // Names the blocks B0, B1 and so on. The single character is a digit only for the first
        // ten cases.
        block->setName(OdString(u"B" + std::u16string(1, static_cast<char16_t>(u'0' + n++))));
        table->add(block.get());
        block->appendOdDbEntity(c.make().get());
        // Replaces the block of the case before, so each round draws only its own entity.
        e->setDrawBlock(block);
        EXPECT_EQ(drawn(), c.drawn);
    }
    // An erased entity of the block is passed over; no block: the polyline again.
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(OdString(u"Erased"));
    table->add(block.get());
    OdDbLinePtr gone = OdDbLine::createObject();
    block->appendOdDbEntity(gone.get());
    // Erased after being appended, so the block still has an entry that drawing must skip.
    gone->erase();
    e->setDrawBlock(block);
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    e->setDrawBlock(OdDbBlockTableRecordPtr());
    // The points, matrix and colour were kept while the blocks were in use, so the polyline is
    // back without being set again.
    EXPECT_EQ(drawn().size(), 1u);

    // A block that holds an insert of itself explodes only so deep; then the insert draws itself.
    OdDbBlockTableRecordPtr loop = OdDbBlockTableRecord::createObject();
    loop->setName(OdString(u"Loop"));
    const OdDbObjectId loopId = table->add(loop.get());
    OdDbLinePtr line = OdDbLine::createObject();
    line->setEndPoint(OdGePoint3d(1, 0, 0));
    loop->appendOdDbEntity(line.get());
    OdDbBlockReferencePtr self = OdDbBlockReference::createObject();
    // The insert refers to the very block that holds it, so exploding it would never end without a
    // limit on the depth.
    self->setBlockTableRecord(loopId);
    loop->appendOdDbEntity(self.get());
    e->setDrawBlock(loop);
    const std::vector<std::string> looped = drawn();
    EXPECT_EQ(looped.size(), 65u);  // a line at each of the 64 levels, and the insert's own
    // The line was appended before the insert, so it is drawn first, and in its own colour rather
    // than that of the outer entity.
    EXPECT_EQ(looped.front(), "polyline (0,0,0) (1,0,0) [bylayer, 0]");
}

} // namespace
