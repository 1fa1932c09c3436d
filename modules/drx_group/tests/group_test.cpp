// DrxGroup: the module through the dynamic linker (its entry points, its one class, nothing else
// exported), and DrxKvGroup: its accessors, its drawing of members (erased, foreign and invalid ones
// passed over), its DWG record, and its mended reader (members kept through their handles; a record
// of another version refused).
#include "drxkvgroup.h"

#include "dwgobj/dwgobj.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Set during static initialisation, before any test runs, so that the block counts cover the whole
// of each test. SetUp checks that it took effect.
const bool kDrxGroupLedgerOn = odrxSetLedger(true);

// Gives each test an initialised library, the tests' own copy of the class registered and a new
// drawing. TearDown undoes these in reverse and expects as many live blocks as before, so a test
// that holds on to an object fails there.
class DrxGroup : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(kDrxGroupLedgerOn && odrxLedgerOn());
        // The baseline comes before odInitialize, so what the library itself allocates must be
        // gone again too.
        m_live = odrxAllocCounts().liveBlocks;
        ASSERT_EQ(odInitialize(), eOk);
        DrxKvGroup::rxInit();
        odTraceClear();
        db = OdDbDatabase::createDatabase();
    }
    void TearDown() override {
        // The drawing goes first, while the classes of its objects are still registered.
        db = nullptr;
        // A test may stop while the class is unregistered, and a second rxUninit would throw,
        // hence the look at desc().
        if (DrxKvGroup::desc()) DrxKvGroup::rxUninit();
        odUninitialize();
        EXPECT_EQ(odrxAllocCounts().liveBlocks, m_live) << "blocks left alive";
    }

    // A line of model space from the origin to the point, with the colour.
    OdDbObjectId AddLine(const OdGePoint3d& end, OdUInt16 color = 256) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setEndPoint(end);
        line->setColorIndex(color);
        return db->addOdDbObject(line.get());
    }

    // A group of the members in model space.
    OdDbObjectId AddGroup(const std::vector<OdDbObjectId>& members) {
        DrxKvGroupPtr group = DrxKvGroup::createObject();
        for (const OdDbObjectId& m : members) group->appendMember(m);
        return db->addOdDbObject(group.get());
    }

    // Copies the lines traced since the last odTraceClear, in index order.
    static std::vector<std::string> Traces() {
        std::vector<std::string> lines;
        for (size_t i = 0; i < odTraceLineCount(); ++i) lines.emplace_back(odTraceLine(i));
        return lines;
    }

    OdDbDatabasePtr db;

private:
    OdUInt64 m_live = 0;
};

TEST_F(DrxGroup, TheModuleRegistersItsClassAndExportsOnlyItsEntryPoints) {
    // The module's own copy of the class, not the tests'.
    DrxKvGroup::rxUninit();
    OdRxModulePtr module = odrxDynamicLinker()->loadModule(OdString(u"DrxGroup.drx"), false);
    ASSERT_FALSE(module.isNull());
    OdRxClassPtr c(static_cast<OdRxClass*>(odrxClassDictionary()->getAt(OdString(u"DrxKvGroup")).get()));
    ASSERT_FALSE(c.isNull());
    EXPECT_EQ(c->dxfName(), OdString(u"DRXMESHSAMP"));
    EXPECT_EQ(c->appName(), OdString(u"DrxKvGroup|Description: DWGdirect Run-time Extension Class"));
    EXPECT_EQ(c->proxyFlags(), 1021u);
    EXPECT_EQ(c->myParent(), OdDbEntity::desc());
    EXPECT_EQ(c->dwgVersion(), 23);
    EXPECT_EQ(c->maintenanceVersion(), 0);
    // The name was registered in capitals, so this shows that the lookup ignores case.
    EXPECT_EQ(odrxClassByDxfName(OdString(u"drxmeshsamp")), c.get());
    OdRxObjectPtr made = c->create();
    EXPECT_TRUE(made->isKindOf(OdDbEntity::desc()));
    // The object's code lives in the module, so it must be released before the module is unloaded.
    made = nullptr;

    // Only the two entry points: no class member is exported.
    void* library = dlopen((std::string(GX_MODULE_DIR) + "/DrxGroup.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing: it answers a handle only if the library is already in the
    // process, and null otherwise. The handle still counts as a reference, which the dlclose below
    // gives back.
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dlsym(library, "odrxGetAPIVersion"), nullptr);
    EXPECT_NE(dlsym(library, "odrxCreateModuleObject"), nullptr);
    // The mangled names of DrxKvGroup's desc(), rxInit() and g_pDesc.
    for (const char* hidden : {"_ZN10DrxKvGroup4descEv", "_ZN10DrxKvGroup6rxInitEv", "_ZN10DrxKvGroup7g_pDescE"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    dlclose(library);

    // initApp twice: 311 with the class left as it was; uninitApp twice: 253.
    try {
        // Loading the module has already run initApp once, so this call is the second.
        module->initApp();
        ADD_FAILURE() << "a second initApp";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eAlreadyRegistered);
    }
    module->uninitApp();
    EXPECT_EQ(odrxClassByDxfName(OdString(u"DRXMESHSAMP")), nullptr);
    try {
        module->uninitApp();
        ADD_FAILURE() << "a second uninitApp";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eNotRegistered);
    }
    // Registers the class again, so that unloading finds the module as loading left it.
    module->initApp();
    // The class pointer and the module pointer both refer into the library, so they are dropped
    // before it is unloaded.
    c = nullptr;
    module = nullptr;
    EXPECT_TRUE(odrxDynamicLinker()->unloadModule(OdString(u"DrxGroup.drx")));
    // Puts back the tests' own copy, which the first line of this test removed.
    DrxKvGroup::rxInit();
}

TEST_F(DrxGroup, AccessorsKeepWhatTheyAreGivenWithoutChecks) {
    DrxKvGroupPtr fresh = DrxKvGroup::createObject();
    EXPECT_EQ(fresh->memberCount(), 0);
    EXPECT_TRUE(fresh->name().isEmpty());
    EXPECT_TRUE(fresh->matrix().isEqualTo(OdGeMatrix3d::kIdentity));
    EXPECT_TRUE(fresh->linkedId().isNull());
    for (int index : {0, -1, 1})
        EXPECT_TRUE(fresh->memberAt(index).isNull()) << index;

    // A group of the drawing, closed: no open needed, no undo, not modified.
    const OdDbObjectId a = AddLine(OdGePoint3d(1, 0, 0)), b = AddLine(OdGePoint3d(0, 1, 0));
    const OdDbObjectId id = AddGroup({});
    // The temporary smart pointer closes the object at the end of this statement. The raw pointer
    // stays good because the drawing owns the group, and the next line confirms that it is not
    // open.
    DrxKvGroup* group = DrxKvGroupPtr(id.openObject()).get();
    ASSERT_EQ(group->openMode(), OdDb::kNotOpen);
    // With an undo record started, a setter that recorded a step would show up in hasUndo() below.
    db->startUndoRecord();
    group->appendMember(a);
    group->appendMember(b);
    group->appendMember(a);  // no check for duplicates
    group->setName(OdString(u"Walls"));
    OdGeMatrix3d m;
    m.setToTranslation(OdGeVector3d(1, 2, 3));
    group->setMatrix(m);
    group->setLinkedId(b);
    EXPECT_EQ(group->memberCount(), 3);
    EXPECT_EQ(group->memberAt(1), b);
    EXPECT_TRUE(group->memberAt(3).isNull());
    EXPECT_TRUE(group->memberAt(-1).isNull());
    EXPECT_EQ(group->name(), OdString(u"Walls"));
    EXPECT_TRUE(group->matrix().isEqualTo(m));
    EXPECT_EQ(group->linkedId(), b);
    group->clearMembers();
    EXPECT_EQ(group->memberCount(), 0);
    EXPECT_FALSE(group->isModified());
    EXPECT_FALSE(db->hasUndo());
}

TEST_F(DrxGroup, AGroupDrawsItsMembersAndPassesOverTheLostOnes) {
    const OdDbObjectId a = AddLine(OdGePoint3d(1, 0, 0), 1), b = AddLine(OdGePoint3d(0, 2, 0), 3);
    const OdDbObjectId gone = AddLine(OdGePoint3d(5, 5, 5));
    OdDbObjectPtr(gone.safeOpenObject(OdDb::kForWrite))->erase();
    const OdDbObjectId table = db->getBlockTableId();  // an object, no entity
    const OdDbObjectId unknown = db->getOdDbObjectId(0xFFFF, true);
    // The two good lines stand first and last, so b is drawn only if each lost member in between
    // is passed over without ending the loop.
    const OdDbObjectId id = AddGroup({a, OdDbObjectId(), gone, unknown, table, b});
    DrxKvGroupPtr group = id.safeOpenObject();
    OdGeMatrix3d m;
    // If the matrix were applied, the first line would end at (10,0,0) instead of (1,0,0).
    m.setToScaling(10);
    group->setMatrix(m);  // not applied
    OdGiRecordingDraw draw;
    draw.draw(group.get());
    EXPECT_EQ(draw.describeAll(true), (std::vector<std::string>{"polyline (0,0,0) (1,0,0) [aci 1, 0]",
                                                                 "polyline (0,0,0) (0,2,0) [aci 3, 0]"}));
    const std::string h = group->getDbHandle().ascii();
    // Four members are not drawn but only two are traced: the null id and the unknown one fail
    // isValid() and are skipped before openMember can trace them.
    EXPECT_EQ(Traces(), (std::vector<std::string>{"DrxKvGroup " + h + ": member " + gone.getHandle().ascii() +
                                                      " not drawn: erased",
                                                  "DrxKvGroup " + h + ": member " + table.getHandle().ascii() +
                                                      " not drawn: no entity"}));
}

TEST_F(DrxGroup, TheRecordHoldsTheHandlesOfTheMembersWritten) {
    const OdDbObjectId a = AddLine(OdGePoint3d(1, 0, 0)), b = AddLine(OdGePoint3d(0, 1, 0)),
                       c = AddLine(OdGePoint3d(0, 0, 1));
    struct Case {
        const char* name;
        // A function, so that its side effects wait until the case runs. The last case erases b,
        // which the first case still needs alive.
        std::function<std::vector<OdDbObjectId>()> members;
        std::vector<std::string> record;  // after the entity's fields
    };
    const Case cases[] = {
        {"three members", [&] { return std::vector<OdDbObjectId>{a, b, c}; },
         {"Int16 1", "Int32 3", "Handle " + a.getHandle().ascii(), "Handle " + b.getHandle().ascii(),
          "Handle " + c.getHandle().ascii()}},
        {"no member", [] { return std::vector<OdDbObjectId>{}; }, {"Int16 1", "Int32 0"}},
        {"an erased member and an object: left out and not counted", [&] {
             OdDbObjectPtr(b.safeOpenObject(OdDb::kForWrite))->erase();
             return std::vector<OdDbObjectId>{a, b, db->getBlockTableId(), OdDbObjectId(), c};
         },
         {"Int16 1", "Int32 2", "Handle " + a.getHandle().ascii(), "Handle " + c.getHandle().ascii()}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DrxKvGroupPtr group = DrxKvGroup::createObject();
        for (const OdDbObjectId& m : k.members()) group->appendMember(m);
        OdDwgRecordingFiler filer(db.get());
        group->dwgOutFields(&filer);
        // The first seven calls are the entity's own fields. The number must follow if the base
        // class comes to write more or fewer.
        EXPECT_EQ(std::vector<std::string>(filer.calls().begin() + 7, filer.calls().end()), k.record);
    }
}

TEST_F(DrxGroup, AReadKeepsTheMembersOfItsHandlesAndRefusesAnotherVersion) {
    const OdDbObjectId a = AddLine(OdGePoint3d(1, 0, 0)), b = AddLine(OdGePoint3d(0, 1, 0));
    const OdDbObjectId source = AddGroup({a, b});
    DrxKvGroupPtr from = source.safeOpenObject();
    from->setName(OdString(u"kept in memory"));
    OdDwgStreamFiler record(db.get());
    from->dwgOutFields(&record);

    // Into another group (which held other things): the same members, its own name and matrix kept.
    DrxKvGroupPtr to = DrxKvGroup::createObject();
    // An old member that the read has to remove: were the handles merely appended, the count would
    // be 3.
    to->appendMember(a);
    to->setName(OdString(u"mine"));
    record.rewind();
    ASSERT_EQ(to->dwgInFields(&record), eOk);
    EXPECT_EQ(to->memberCount(), 2);
    EXPECT_EQ(to->memberAt(0), a);
    EXPECT_EQ(to->memberAt(1), b);
    EXPECT_EQ(to->name(), OdString(u"mine"));

    // Handles that name nothing, or an object that is no entity, are dropped with a trace line.
    struct Case {
        const char* name;
        // Writes the group's own part of the record, after valid entity fields.
        std::function<void(OdDbDwgFiler&)> own;
        OdResult result;
        int members;
        size_t traces;
    };
    const Case cases[] = {
        {"version 2: refused, the group empty", [&](OdDbDwgFiler& f) { f.wrInt16(2), f.wrInt32(1), f.wrDbHandle(a.getHandle()); },
         eReadError, 0, 0},
        {"version 0: refused", [&](OdDbDwgFiler& f) { f.wrInt16(0), f.wrInt32(0); }, eReadError, 0, 0},
        {"an unknown handle and the block table", [&](OdDbDwgFiler& f) {
             // Of the four handles only a is kept. 0xFFFFFF and 0 name nothing and the block table
             // is no entity, which makes three traces.
             f.wrInt16(1), f.wrInt32(4), f.wrDbHandle(0xFFFFFF), f.wrDbHandle(a.getHandle()),
                 f.wrDbHandle(db->getBlockTableId().getHandle()), f.wrDbHandle(0);
         },
         eOk, 1, 3},
        {"a count beyond the stream", [&](OdDbDwgFiler& f) { f.wrInt16(1), f.wrInt32(2000000000), f.wrDbHandle(b.getHandle()); },
         eReadError, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        odTraceClear();
        OdDwgStreamFiler filer(db.get());
        DrxKvGroupPtr empty = DrxKvGroup::createObject();
        // The qualified call writes the entity's fields alone, without the group's version and
        // count, which the case then supplies.
        empty->OdDbEntity::dwgOutFields(&filer);
        c.own(filer);
        filer.rewind();
        DrxKvGroupPtr group = DrxKvGroup::createObject();
        // Starts with one member, so that an expected count of 0 proves that a refused read
        // emptied the group.
        group->appendMember(a);
        const OdUInt64 bytes = odrxAllocCounts().liveBytes;
        EXPECT_EQ(group->dwgInFields(&filer), c.result);
        EXPECT_EQ(group->memberCount(), c.members);
        EXPECT_EQ(odTraceLineCount(), c.traces);
        // Guards against reserving by the stored count: with 2000000000 in the record, the read
        // may still grow the heap by less than 4096 bytes.
        EXPECT_LT(odrxAllocCounts().liveBytes, bytes + 4096);
    }
}

TEST_F(DrxGroup, MembersSurviveCopiesAndUndoButNotAFile) {
    const OdDbObjectId a = AddLine(OdGePoint3d(1, 0, 0)), b = AddLine(OdGePoint3d(0, 1, 0));
    const OdDbObjectId id = AddGroup({a, b});
    // A copy (through the DWG record) keeps them.
    OdRxObjectPtr copy = DrxKvGroupPtr(id.safeOpenObject())->clone();
    EXPECT_EQ(DrxKvGroupPtr(copy)->memberCount(), 2);
    // The order is kept along with the count.
    EXPECT_EQ(DrxKvGroupPtr(copy)->memberAt(1), b);
    // Undo restores the record the first change recorded.
    db->startUndoRecord();
    {
        DrxKvGroupPtr group = id.safeOpenObject(OdDb::kForWrite);
        // This change records the group's state, members included. clearMembers records nothing
        // itself, so without a recorded change before it the undo could not bring the members
        // back.
        group->setColorIndex(2);
        group->clearMembers();
    }
    // The block above has closed the group by now, so its changes are complete before they are
    // undone.
    db->undo();
    EXPECT_EQ(DrxKvGroupPtr(id.safeOpenObject())->memberCount(), 2);

    // The DXF record holds nothing of the group's own: a saved and loaded group has no members.
    const std::string path = ::testing::TempDir() + "drx_group_members.dxf";
    ASSERT_EQ(db->writeDxfFile(OdString(path.c_str())), eOk);
    OdDbDatabasePtr loaded = OdDbDatabase::readDxfFile(OdString(path.c_str()));
    ASSERT_FALSE(loaded.isNull());
    ASSERT_EQ(loaded->numClassRecords(), 1u);
    const OdDbDatabase::ClassRecord record = loaded->classRecordAt(0);
    EXPECT_EQ(record.rxClass, DrxKvGroup::desc());
    EXPECT_EQ(record.result, eOk);
    // The group itself comes back as an object of its class, but without members.
    EXPECT_EQ(DrxKvGroupPtr(record.id.safeOpenObject())->memberCount(), 0);
    OdDxfTagFiler groups(loaded.get());
    OdDbObjectPtr(record.id.safeOpenObject())->dxfOutFields(&groups);
    // The owner's handle, the entity marker and the layer are all there is; no section of the
    // group's own follows.
    EXPECT_EQ(groups.describe(), "330 " + loaded->getModelSpaceId().getHandle().ascii() + " | 100 AcDbEntity | 8 0");
    std::remove(path.c_str());
}

} // namespace
