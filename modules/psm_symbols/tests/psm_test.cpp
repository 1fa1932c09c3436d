// PsmSymbols loaded through the framework's dynamic linker: its classes, the symbol's defaults and
// accessors, both records exactly (and the mended ones: DXF point entries, group codes checked,
// write errors answered), transforms, drawing an attached block, extents, undo and the fixture file.
#include "psmsymbols.h"

#include "dwgobj/dwgobj.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises a drawing-symbol entity inside a real module load, so each test begins by loading the
// module and ends by unloading it and comparing the count of live blocks. Sample supplies one
// filled symbol, and SymbolCalls and SymbolGroups reduce what it writes to lists of text, which
// the record, reader and undo tests compare. SymbolFiler goes the other way and turns such text
// into a filer to read from. The ledger has to be on before the first SetUp takes its count, hence
// its place in a static initialiser.
const bool kPsmLedgerOn = odrxSetLedger(true);
const OdString kPsmModule(u"PsmSymbols.drx");

class PsmSymbols : public ::testing::Test {
public:
    // The live-block count is taken before odInitialize, so that it matches the state TearDown
    // reaches after odUninitialize. When one of the assertions fails, gtest skips the test body
    // but still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(kPsmLedgerOn);
        m_live = odrxAllocCounts().liveBlocks;
        ASSERT_EQ(odInitialize(), eOk);
        module = odrxDynamicLinker()->loadModule(kPsmModule, false);
        ASSERT_FALSE(module.isNull());
    }
    void TearDown() override {
        // The fixture's pointer goes first, so the module is not unloaded while it is still held.
        // The loop then unloads until the count is zero, which covers a module loaded more than
        // once as well as a test that has already unloaded it, where it does nothing. Smart
        // pointers local to a test body are gone by now and do not count as left alive.
        module = nullptr;
        while (odrxDynamicLinker()->loadCount(kPsmModule) > 0) odrxDynamicLinker()->unloadModule(kPsmModule);
        odUninitialize();
        EXPECT_EQ(odrxAllocCounts().liveBlocks, m_live) << "blocks left alive";
    }
    OdRxModulePtr module;

private:
    OdUInt64 m_live = 0;
};

// The symbol's own DWG calls: the last ones (the entity's come first).
std::vector<std::string> SymbolCalls(const SvPsmSymbolImpl& s) {
    OdDwgRecordingFiler filer;
    s.dwgOutFields(&filer);
    const std::vector<std::string>& all = filer.calls();
    // Twenty calls are fixed: version, type, reference-point flag, script, two handles and scale
    // make 7, the placement's origin and three axes 12, the point count 1. Each point adds a
    // position and a flag, so two points give 24. A field added to the DWG record must be added
    // here too, or the tail is cut at the wrong place.
    const size_t own = 20 + 2 * static_cast<size_t>(s.getPointCount());
    return std::vector<std::string>(all.end() - static_cast<long>(own), all.end());
}

// The groups from the symbol's subclass marker on.
std::vector<std::string> SymbolGroups(const SvPsmSymbolImpl& s) {
    OdDxfTagFiler filer;
    s.dxfOutFields(&filer);
    std::vector<std::string> out;
    bool own = false;
    for (OdUInt32 i = 0; i < filer.groupCount(); ++i) {
        const std::string text(filer.group(i).text);
        // Once the marker has been seen, own stays true, so the marker itself and every later
        // group are kept.
        own = own || text == "SvPsmSymbolImpl";
        if (own) out.push_back(std::to_string(filer.group(i).code) + " " + text);
    }
    return out;
}

// A tag filer holding the entity's groups of a new symbol, then `own`.
void SymbolFiler(OdDxfTagFiler& filer, const std::vector<std::string>& own) {
    SvPsmSymbolImplPtr blank = SvPsmSymbolImpl::createObject();
    OdDxfTagFiler entity;
    // The qualified call bypasses the symbol's override and writes the base entity's groups alone.
    // The reader needs them in front, because it reads the entity's part before it comes to its
    // own.
    static_cast<OdDbEntity*>(blank.get())->OdDbEntity::dxfOutFields(&entity);
    filer.clear();
    for (OdUInt32 i = 0; i < entity.groupCount(); ++i) filer.appendRaw(entity.group(i).code, entity.group(i).text);
    for (const std::string& g : own) {
        // Only the first space separates code from text, so a value may hold spaces itself: "1
        // window(1200, 1500)" would give code 1 and the whole script.
        const size_t blank = g.find(' ');
        filer.appendRaw(std::stoi(g.substr(0, blank)), g.substr(blank + 1));
    }
    filer.startReading();
}

OdGeMatrix3d Translation(double x, double y, double z) {
    OdGeMatrix3d m;
    m.setToTranslation(OdGeVector3d(x, y, z));
    return m;
}

// A symbol whose values show up mistakes in the record: a parameter handle above the signed 32-bit
// range, a flag of 65535 above the signed 16-bit range, and a quarter turn about z whose axes all
// differ. The reference point is left unset, so tests that need one set it themselves. The literal
// results in several tests depend on these numbers.
SvPsmSymbolImplPtr Sample() {
    SvPsmSymbolImplPtr s = SvPsmSymbolImpl::createObject();
    s->setType(7);
    s->setHandle(0x2A);
    s->setParameterHandle(4000000000u);
    s->setScale(0.5);
    s->setPsmScript("door(900)", false);
    OdGeMatrix3d m;
    m.setCoordSystem(OdGePoint3d(1, 2, 3), OdGeVector3d(0, 1, 0), OdGeVector3d(-1, 0, 0), OdGeVector3d(0, 0, 1));
    s->setMatrix(m);
    s->appendPoint(OdGePoint3d(1, 0, 0), 3);
    s->appendPoint(OdGePoint3d(0, 2, 0), 65535);
    return s;
}

TEST_F(PsmSymbols, TheModuleRegistersItsTwoClasses) {
    OdRxClass* abstract = SvPsmSymbol::desc();
    OdRxClass* impl = SvPsmSymbolImpl::desc();
    ASSERT_NE(abstract, nullptr);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(abstract->myParent(), OdDbEntity::desc());
    EXPECT_EQ(impl->myParent(), abstract);
    EXPECT_EQ(abstract->dwgVersion(), 0);
    EXPECT_EQ(abstract->proxyFlags(), 0u);
    EXPECT_TRUE(abstract->dxfName().isEmpty());
    EXPECT_TRUE(abstract->appName().isEmpty());
    // With no constructor registered, the abstract class cannot be created by name, and its
    // pseudoConstructor answers null.
    EXPECT_EQ(abstract->constructor(), nullptr);
    EXPECT_TRUE(SvPsmSymbol::pseudoConstructor().isNull());
    EXPECT_EQ(impl->dxfName(), OdString(u"SVPSMSYMBOLIMPL"));
    EXPECT_EQ(impl->dwgVersion(), 23);
    EXPECT_EQ(impl->maintenanceVersion(), 0);
    EXPECT_EQ(impl->proxyFlags(), 0u);
    EXPECT_EQ(impl->appName(), OdString(u"VAZUDIZAZIV|Description: DWGdirect Run-time Extension"));
    // Unloaded: both gone; crxInit and crxUninit register and remove.
    module = nullptr;
    // The classes' descriptors must be null after this. TearDown then finds a load count of zero
    // and has nothing left to unload.
    odrxDynamicLinker()->unloadModule(kPsmModule);
    EXPECT_EQ(SvPsmSymbol::desc(), nullptr);
    EXPECT_EQ(SvPsmSymbolImpl::desc(), nullptr);
    SvPsmSymbol::crxInit();
    SvPsmSymbolImpl::crxInit();
    EXPECT_NE(SvPsmSymbolImpl::desc(), nullptr);
    SvPsmSymbol::crxUninit();
    SvPsmSymbolImpl::crxUninit();
    EXPECT_EQ(SvPsmSymbolImpl::desc(), nullptr);
}

TEST_F(PsmSymbols, ANewSymbolHasTheDefaultsAndSetsTheVersionConstant) {
    // This is a static that creating a symbol changes, so it is put back first; otherwise the
    // value left by an earlier test would hide whether createObject sets it. The constant of the
    // same name in SvPsmSymbol is separate and stays 1.
    SvPsmSymbolImpl::kCurrentVersionNumber = 1;  // as loaded
    SvPsmSymbolImplPtr s = SvPsmSymbolImpl::createObject();
    EXPECT_EQ(SvPsmSymbolImpl::kCurrentVersionNumber, 2u);
    EXPECT_EQ(SvPsmSymbol::kCurrentVersionNumber, 1u);
    EXPECT_EQ(s->getScale(), 1.0);
    // The getters here are given values that differ from the expected answer. A translation that
    // comes back as the identity proves getMatrix wrote it, while the point (9, 9, 9) must survive
    // a getReferencePoint that answers false.
    OdGeMatrix3d m = Translation(5, 5, 5);
    s->getMatrix(m);
    EXPECT_TRUE(m.isEqualTo(OdGeMatrix3d()));
    EXPECT_EQ(s->getType(), 0u);
    EXPECT_EQ(s->getHandle(), 0u);
    EXPECT_EQ(s->getParameterHandle(), 0u);
    EXPECT_EQ(s->getPointCount(), 0);
    OdString script(u"x");
    EXPECT_TRUE(s->getPsmScript(script));
    EXPECT_TRUE(script.isEmpty());
    OdGePoint3d p(9, 9, 9);
    EXPECT_FALSE(s->getReferencePoint(p));
    EXPECT_EQ(p, OdGePoint3d(9, 9, 9));

    // Points: two appended; an index outside throws; cleared; clearing nothing does nothing.
    s->appendPoint(OdGePoint3d(1, 2, 3), 4);
    s->appendPoint(OdGePoint3d(5, 6, 7), 8);
    EXPECT_EQ(s->getPointCount(), 2);
    unsigned short flag = 0;
    s->getPoint(1, p, flag);
    EXPECT_EQ(p, OdGePoint3d(5, 6, 7));
    EXPECT_EQ(flag, 8);
    // With two points the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(s->getPoint(2, p, flag), OdError_InvalidIndex);
    EXPECT_THROW(s->getPoint(-1, p, flag), OdError_InvalidIndex);
    s->clearPoints();
    EXPECT_EQ(s->getPointCount(), 0);
    s->clearPoints();
    EXPECT_EQ(s->getPointCount(), 0);
    // The script from 8-bit text; setting it deletes the owned entities.
    s->appendOwnedEntity(OdDbLine::createObject());
    // The literal is split because a hex escape takes every hex digit that follows, and the "e"
    // would otherwise become part of it. Byte 0xDF must come out as U+00DF.
    EXPECT_TRUE(s->setPsmScript("Stra\xdf" "e", true));
    EXPECT_EQ(s->ownedEntityCount(), 0);
    s->getPsmScript(script);
    EXPECT_EQ(script, OdString(u"Stra\u00dfe"));
}

TEST_F(PsmSymbols, SymbolRecordsAreExactlyTheTables) {
    SvPsmSymbolImplPtr s = Sample();
    OdGePoint3d ref(4, 5, 6);
    s->setReferencePoint(ref);
    // Unsigned values appear as the signed numbers the filer writes: 4000000000 - 4294967296 =
    // -294967296, and the 16-bit flag 65535 becomes -1. The third integer is 1 because a reference
    // point is set, yet its coordinates are absent from this record.
    EXPECT_EQ(SymbolCalls(*s),
              (std::vector<std::string>{"Int32 2", "Int32 7", "Int32 1", "String door(900)", "Int32 42",
                                        "Int32 -294967296", "Double 0.5", "Double 1", "Double 2", "Double 3",
                                        "Double 0", "Double 1", "Double 0", "Double -1", "Double 0", "Double 0",
                                        "Double 0", "Double 0", "Double 1", "Int32 2", "Point3d 1 0 0", "Int16 3",
                                        "Point3d 0 2 0", "Int16 -1"}));
    // The same order as in DWG, with two differences: the reference point's 4, 5, 6 follow the
    // twelve placement numbers, and each point is spread over groups 10, 20, 30 and 70.
    EXPECT_EQ(SymbolGroups(*s),
              (std::vector<std::string>{"100 SvPsmSymbolImpl", "90 2", "90 7", "90 1", "1 door(900)", "90 42",
                                        "90 -294967296", "40 0.5", "40 1", "40 2", "40 3", "40 0", "40 1", "40 0",
                                        "40 -1", "40 0", "40 0", "40 0", "40 0", "40 1", "40 4", "40 5", "40 6",
                                        "90 2", "10 1", "20 0", "30 0", "70 3", "10 0", "20 2", "30 0", "70 -1"}));

    // Read back: the DWG record keeps the flag of the reference point but not the point; the DXF
    // record holds both.
    OdDwgStreamFiler dwg;
    s->dwgOutFields(&dwg);
    dwg.rewind();
    SvPsmSymbolImplPtr fromDwg = SvPsmSymbolImpl::createObject();
    // The target starts with a point and an owned line of its own, to prove that reading replaces
    // the contents and does not add to them.
    fromDwg->appendPoint(OdGePoint3d(), 1);
    fromDwg->appendOwnedEntity(OdDbLine::createObject());
    ASSERT_EQ(fromDwg->dwgInFields(&dwg), eOk);
    EXPECT_EQ(SymbolCalls(*fromDwg), SymbolCalls(*s));
    EXPECT_EQ(fromDwg->ownedEntityCount(), 0);
    OdGePoint3d got(9, 9, 9);
    EXPECT_TRUE(fromDwg->getReferencePoint(got));
    // The flag was read, so getReferencePoint answers true, but the point it gives is the origin
    // and not (4, 5, 6).
    EXPECT_EQ(got, OdGePoint3d());
    OdDxfTagFiler dxf;
    s->dxfOutFields(&dxf);
    dxf.startReading();
    SvPsmSymbolImplPtr fromDxf = SvPsmSymbolImpl::createObject();
    ASSERT_EQ(fromDxf->dxfInFields(&dxf), eOk);
    EXPECT_EQ(SymbolGroups(*fromDxf), SymbolGroups(*s));
    EXPECT_TRUE(fromDxf->getReferencePoint(got));
    EXPECT_EQ(got, OdGePoint3d(4, 5, 6));
}

TEST_F(PsmSymbols, SymbolReadersOfOtherRecords) {
    const std::vector<std::string> head{"100 SvPsmSymbolImpl", "90 2", "90 7", "90 0", "1 s", "90 1", "90 2", "40 1"};
    std::vector<std::string> placement;
    // Fifteen reals: twelve for the placement and three for the reference point. The reader takes
    // the last three even though the head's reference-point flag is 0.
    for (int i = 0; i < 15; ++i) placement.push_back(i % 4 == 0 ? "40 1" : "40 0");
    // A tail starts with the point count, since head and placement cover everything before it.
    auto record = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = head;
        all.insert(all.end(), placement.begin(), placement.end());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        const char* what;
        std::vector<std::string> groups;
        OdResult result;
        // The expected point count, or -1 where reading fails and the contents are not looked at.
        // Cases with a count must have at least two points, the first with flag 1, as the loop
        // below reads both.
        int points;
    };
    const Case cases[] = {
        {"entries of the older form: flags alone", record({"90 2", "70 1", "70 2"}), eOk, 2},
        {"entries of both forms", record({"90 2", "10 1", "20 1", "30 1", "70 1", "70 2"}), eOk, 2},
        {"a count near 2^32 for one entry", record({"90 -1", "70 1"}), eBadDxfSequence, -1},
        {"a flag of another code", record({"90 1", "90 1"}), eBadDxfSequence, -1},
        {"a script of another code", {"100 SvPsmSymbolImpl", "90 2", "90 7", "90 0", "3 s"}, eBadDxfSequence, -1},
        {"the end after the version", {"100 SvPsmSymbolImpl", "90 2"}, eEndOfObject, -1},
        {"a later version", {"100 SvPsmSymbolImpl", "90 3", "90 7"}, eReadError, -1},
        {"a first group other than 90", {"100 SvPsmSymbolImpl", "70 2"}, eBadDxfSequence, -1},
        {"no subclass marker", {"90 2"}, eBadDxfSequence, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDxfTagFiler filer;
        SymbolFiler(filer, c.groups);
        SvPsmSymbolImplPtr s = SvPsmSymbolImpl::createObject();
        EXPECT_EQ(s->dxfInFields(&filer), c.result);
        if (c.points >= 0) {
            EXPECT_EQ(s->getPointCount(), c.points);
            OdGePoint3d p(5, 5, 5);
            unsigned short flag = 0;
            s->getPoint(0, p, flag);
            EXPECT_EQ(flag, 1);
            // The case's label decides the expected point, so rewording "both" changes the test.
            // An entry with coordinates gives (1, 1, 1); one with a flag alone gives the origin.
            EXPECT_EQ(p, std::string(c.what).find("both") != std::string::npos ? OdGePoint3d(1, 1, 1) : OdGePoint3d());
            s->getPoint(1, p, flag);
            EXPECT_EQ(p, OdGePoint3d());
        }
        // The label is matched whole here. If it is changed in the table and not here, the
        // put-back check is skipped without a failure.
        if (c.result == eBadDxfSequence && std::string(c.what) == "a first group other than 90") {
            OdResBuf item;
            EXPECT_EQ(filer.nextItem(item), 70);  // put back
        }
    }

    // DWG: a later version reads nothing after it.
    OdDwgStreamFiler dwg;
    SvPsmSymbolImplPtr blank = SvPsmSymbolImpl::createObject();
    static_cast<OdDbEntity*>(blank.get())->OdDbEntity::dwgOutFields(&dwg);
    // Version 3 is above the 2 this class writes. The 7 after it stands where the type would be,
    // so a type still 0 shows that reading stopped at the version.
    dwg.wrInt32(3);
    dwg.wrInt32(7);
    dwg.rewind();
    SvPsmSymbolImplPtr s = SvPsmSymbolImpl::createObject();
    EXPECT_EQ(s->dwgInFields(&dwg), eReadError);
    EXPECT_EQ(s->getType(), 0u);
}

// Filers whose write of the script throws.
const OdString kFailingText(u"door(900)");
// Throws only for the script that Sample sets, so the failure falls on the fourth of the symbol's
// 24 calls, with plenty of record after it. The text must stay equal to Sample's script, or
// nothing throws and the writer test fails.
class FailingStrings : public OdDwgRecordingFiler {
public:
    void wrString(const OdString& value) override {
        if (value == kFailingText) throw OdError(eInvalidInput);
        OdDwgRecordingFiler::wrString(value);
    }
};
class FailingDxfStrings : public OdDxfTagFiler {
public:
    void wrString(int code, const OdString& value) override {
        if (value == kFailingText) throw OdError(eInvalidInput);
        OdDxfTagFiler::wrString(code, value);
    }
};

TEST_F(PsmSymbols, SymbolWritersAnswerTheFirstFieldError) {
    SvPsmSymbolImplPtr s = Sample();
    FailingStrings dwg;
    try {
        s->dwgOutFields(&dwg);
        ADD_FAILURE() << "no error answered";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eInvalidInput);
    }
    // The record went on past the failing field.
    EXPECT_EQ(dwg.calls().back(), "Int16 -1");
    FailingDxfStrings dxf;
    try {
        s->dxfOutFields(&dxf);
        ADD_FAILURE() << "no error answered";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eInvalidInput);
    }
    // The last group is the second point's flag, 65535 written as -1, so the DXF writer also
    // finished the record before it answered the error.
    EXPECT_EQ(std::string(dxf.group(dxf.groupCount() - 1).text), "-1");
}

TEST_F(PsmSymbols, TransformsMoveThePlacementAndTheOwnedEntities) {
    SvPsmSymbolImplPtr s = Sample();
    OdDbLinePtr line = OdDbLine::createObject();
    line->setEndPoint(OdGePoint3d(1, 0, 0));
    s->appendOwnedEntity(line);
    s->appendOwnedEntity(OdDbEntityPtr());  // a null entry is passed over
    OdGePoint3d ref(4, 5, 6);
    s->setReferencePoint(ref);
    // The origin moves from (1, 2, 3) to (11, 2, 3) and the axes keep their direction. The line's
    // end is read through the test's own pointer, which shows that the symbol transforms the very
    // object it was given.
    ASSERT_EQ(s->transformBy(Translation(10, 0, 0)), eOk);
    OdGeMatrix3d m;
    s->getMatrix(m);
    OdGePoint3d origin;
    OdGeVector3d x, y, z;
    m.getCoordSystem(origin, x, y, z);
    EXPECT_EQ(origin, OdGePoint3d(11, 2, 3));
    EXPECT_EQ(x, OdGeVector3d(0, 1, 0));
    EXPECT_EQ(line->endPoint(), OdGePoint3d(11, 0, 0));
    // A rotation turns the axes; points, reference point and scale stay.
    OdGeMatrix3d turn;
    // A quarter turn about z takes (x, y) to (-y, x). The origin (11, 2, 3) therefore goes to (-2,
    // 11, 3), and the x axis (0, 1, 0) to (-1, 0, 0).
    turn.setCoordSystem(OdGePoint3d(), OdGeVector3d(0, 1, 0), OdGeVector3d(-1, 0, 0), OdGeVector3d(0, 0, 1));
    s->transformBy(turn);
    s->getMatrix(m);
    m.getCoordSystem(origin, x, y, z);
    EXPECT_TRUE(x.isEqualTo(OdGeVector3d(-1, 0, 0)));
    EXPECT_TRUE(origin.isEqualTo(OdGePoint3d(-2, 11, 3)));
    OdGePoint3d p;
    unsigned short flag;
    s->getPoint(0, p, flag);
    EXPECT_EQ(p, OdGePoint3d(1, 0, 0));
    s->getReferencePoint(p);
    EXPECT_EQ(p, OdGePoint3d(4, 5, 6));
    EXPECT_EQ(s->getScale(), 0.5);
}

TEST_F(PsmSymbols, ExtentsAddOnlyTheBoxesOwnedEntitiesAnswer) {
    SvPsmSymbolImplPtr s = SvPsmSymbolImpl::createObject();
    OdGeExtents3d box(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 1));
    // With no owned entities the answer is success and the box stays as passed in.
    EXPECT_EQ(s->getGeomExtents(box), eOk);
    EXPECT_EQ(box.maxPoint(), OdGePoint3d(1, 1, 1));
    // An entity with no box only: its failure, the argument untouched.
    s->appendOwnedEntity(OdDb3dPolyline::createObject());
    const OdResult empty = s->getGeomExtents(box);
    EXPECT_NE(empty, eOk);
    EXPECT_EQ(box.minPoint(), OdGePoint3d(0, 0, 0));
    EXPECT_EQ(box.maxPoint(), OdGePoint3d(1, 1, 1));
    // With a line beside it: success, and only the line's box added (never the points +-1e20).
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(-2, 0, 0));
    line->setEndPoint(OdGePoint3d(0, 3, 0));
    s->appendOwnedEntity(line);
    // A second polyline without vertices puts a failing entity on each side of the line, so
    // neither a first nor a last failure may decide the result. The box (0,0,0)-(1,1,1) joined
    // with the line's (-2,0,0)-(0,3,0) gives (-2,0,0)-(1,3,1).
    s->appendOwnedEntity(OdDb3dPolyline::createObject());
    EXPECT_EQ(s->getGeomExtents(box), eOk);
    EXPECT_EQ(box.minPoint(), OdGePoint3d(-2, 0, 0));
    EXPECT_EQ(box.maxPoint(), OdGePoint3d(1, 3, 1));
}

TEST_F(PsmSymbols, ASymbolDrawsTheEntitiesOfItsBlock) {
    SvPsmSymbolImplPtr s = Sample();
    // Each call records into a new draw object, so the lists do not build up from one drawing to
    // the next.
    auto drawn = [&] {
        OdGiRecordingDraw draw;
        draw.draw(s.get());
        return draw.describeAll(true);
    };
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    OdDbBlockTablePtr table = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(OdString(u"Symbol"));
    table->add(block.get());
    OdDbPolylinePtr polyline = OdDbPolyline::createObject();
    polyline->addVertexAt(0, OdGePoint2d(0, 0));
    polyline->addVertexAt(1, OdGePoint2d(2, 0));
    polyline->addVertexAt(2, OdGePoint2d(2, 2));
    block->appendOdDbEntity(polyline.get());
    OdDb3dSolidPtr solid = OdDb3dSolid::createObject();
    solid->createBox(2, 2, 0);
    block->appendOdDbEntity(solid.get());
    s->setDrawBlock(block);
    // The polyline's segments, then the solid drawn whole (its edges); placement and scale unused.
    const std::vector<std::string> lines = drawn();
    // Three vertices of an open polyline give 2 segments and the box has 12 edges, 14 in all. The
    // coordinates are the block's own, although Sample's placement has its origin at (1, 2, 3) and
    // its scale is 0.5.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "polyline (0,0,0) (2,0,0) [bylayer, 0]");
    EXPECT_EQ(lines[1], "polyline (2,0,0) (2,2,0) [bylayer, 0]");
    EXPECT_EQ(lines[2], "polyline (-1,-1,0) (1,-1,0) [bylayer, 0]");
    s->setDrawBlock(OdDbBlockTableRecordPtr());
    EXPECT_EQ(drawn(), std::vector<std::string>{});
}

TEST_F(PsmSymbols, UndoOfAChangedSymbolGivesBackTheSameRecord) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    OdDbBlockTableRecordPtr model = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    SvPsmSymbolImplPtr made = Sample();
    const OdDbObjectId id = model->appendOdDbEntity(made.get());
    const std::vector<std::string> before = SymbolCalls(*made);
    // The test's own pointer is let go before the symbol is opened again through its id for
    // writing.
    made = nullptr;
    // The undo record starts after the symbol is appended, so undo takes back the transform alone
    // and the id can still be opened. The inner scope releases the written symbol before that.
    db->startUndoRecord();
    {
        SvPsmSymbolImplPtr s = id.openObject(OdDb::kForWrite);
        s->transformBy(Translation(0, 0, 4));
    }
    // The translation raises the origin's z from 3 to 7. Without this check, a transform that did
    // nothing would let the undo comparison pass.
    EXPECT_NE(SymbolCalls(*SvPsmSymbolImplPtr(id.openObject())), before);
    db->undo();
    EXPECT_EQ(SymbolCalls(*SvPsmSymbolImplPtr(id.openObject())), before);
}

} // namespace

namespace {

// Binary mode keeps line endings as they are, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PsmSymbols, TheFixtureFileLoadsItsSymbolAndSavesItAgain) {
    const std::string fixture = std::string(GX_TEST_DATA_DIR) + "/symbol.dxf";
    // Starts as an error, so the assertion passes only if the reader itself reports success.
    OdResult r = eFileError;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(fixture.c_str()), &r);
    ASSERT_EQ(r, eOk);
    ASSERT_EQ(db->numClassRecords(), 1u);
    ASSERT_EQ(db->classRecordAt(0).result, eOk);
    SvPsmSymbolImplPtr s = db->classRecordAt(0).id.safeOpenObject();
    OdString script;
    s->getPsmScript(script);
    EXPECT_EQ(script, OdString(u"window(1200, 1500)"));
    EXPECT_EQ(s->getHandle(), 0x1234u);
    EXPECT_EQ(s->getPointCount(), 3);
    OdGePoint3d p;
    unsigned short flag = 0;
    s->getPoint(2, p, flag);
    EXPECT_EQ(p, OdGePoint3d(1200, 1500, 0));
    // A flag with its top bit set, 32769 unsigned or -32767 as a signed 16-bit number, must come
    // back from the file unchanged.
    EXPECT_EQ(flag, 0x8001);
    EXPECT_TRUE(s->getReferencePoint(p));
    EXPECT_EQ(p, OdGePoint3d(600, 750, 0));
    // The symbol is released before the database is written. The copy must then equal the fixture
    // byte for byte, so any change in the writer's output means the fixture has to change as well.
    s = nullptr;
    const std::string out = ::testing::TempDir() + "psm_symbols_copy.dxf";
    ASSERT_EQ(db->writeDxfFile(OdString(out.c_str())), eOk);
    EXPECT_EQ(FileText(out), FileText(fixture));
    std::remove(out.c_str());
}

} // namespace
