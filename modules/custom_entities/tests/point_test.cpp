// KvPointEntity: its records exactly (the recording DWG filer, the tag lists), what its readers make
// of records of every kind, the primitives of each mark (every mark in the plane of the position's z),
// and the temporaries given back when drawing throws.
#include "module_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The groups of a tag filer after the marker of the class, as "code text".
std::vector<std::string> GroupsAfter(const OdDxfTagFiler& filer, const char* marker) {
    // Scans in file order. The flag is raised before the push, so the marker's own group is the
    // first entry, and it is not lowered again, so whatever follows the marker is kept too. An
    // absent marker gives an empty list.
    std::vector<std::string> out;
    bool after = false;
    for (OdUInt32 i = 0; i < filer.groupCount(); ++i) {
        const OdDxfTagFiler::Group g = filer.group(i);
        if (g.code == 100 && g.text == marker) after = true;
        if (after) out.push_back(std::to_string(g.code) + " " + std::string(g.text));
    }
    return out;
}

// The last n calls of a recording filer.
std::vector<std::string> LastCalls(const OdDwgRecordingFiler& filer, size_t n) {
    const std::vector<std::string>& calls = filer.calls();
    // Clamping n to the number of calls keeps the start iterator inside the vector: a filer with
    // two calls asked for three gives back both.
    return std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(std::min(n, calls.size())), calls.end());
}

// A point entity's groups as a file holds them, with the marker's groups given.
void PointGroups(OdDxfTagFiler& filer, const std::vector<std::string>& own) {
    filer.clear();
    // The groups of the base classes, which the point's reader takes before its own. Codes 10, 20
    // and 30 give the position (1,2,3) that the caller checks afterwards.
    for (const char* g : {"330 0", "100 AcDbEntity", "8 0", "100 AcDbPoint", "10 1", "20 2", "30 3"}) {
        const std::string s(g);
        // Splits at the first blank: "100 AcDbPoint" becomes code 100 with the text "AcDbPoint".
        filer.appendRaw(std::stoi(s.substr(0, s.find(' '))), s.substr(s.find(' ') + 1));
    }
    for (const std::string& g : own) {
        const size_t blank = g.find(' ');
        // A group without a blank is all code and gets an empty text; without that test npos + 1
        // would wrap to 0 and the code would be repeated as the text.
        filer.appendRaw(std::stoi(g.substr(0, blank)), blank == std::string::npos ? "" : g.substr(blank + 1));
    }
    // Reading starts once the whole list is in place, so the filer can go straight to dxfInFields.
    filer.startReading();
}

TEST_F(CustomEntitiesModule, PointRecordsAreExactlyTheTables) {
    struct Case {
        KvadPointType type;
        double size;
        std::vector<std::string> dwg;  // after the point's fields
        std::vector<std::string> dxf;  // from the marker on
    };
    // The last row takes a type outside the enumerators: it must be written as a signed 16-bit -1
    // and come back as the same value, neither clamped nor refused.
    const Case cases[] = {
        {kKvadPointFilledCircle, 0.25, {"Int16 1", "Int16 4", "Double 0.25"},
         {"100 KvPointEntity", "70 1", "71 4", "40 0.25"}},  // a new object
        {kKvadPointStar, 2.5, {"Int16 1", "Int16 1", "Double 2.5"}, {"100 KvPointEntity", "70 1", "71 1", "40 2.5"}},
        {static_cast<KvadPointType>(-1), 1e-3, {"Int16 1", "Int16 -1", "Double 0.001"},
         {"100 KvPointEntity", "70 1", "71 -1", "40 0.001"}},
    };
    for (const Case& c : cases) {
        KvPointEntityPtr point = KvPointEntity::createObject();
        // The filled-circle row skips the setters, so its expected type 4 and size 0.25 test the
        // defaults of a new object.
        if (c.type != kKvadPointFilledCircle) {
            point->setType(c.type);
            point->setSize(c.size);
        }
        EXPECT_EQ(point->getType(), c.type);
        EXPECT_EQ(point->getSize(), c.size);
        OdDwgRecordingFiler recording;
        point->dwgOutFields(&recording);
        // The last three calls are the version, the type and the size. The four before them belong
        // to the point and begin with its position, which is why the next check looks seven calls
        // from the end.
        EXPECT_EQ(LastCalls(recording, 3), c.dwg);
        // The point's own fields come first.
        EXPECT_EQ(recording.calls()[recording.calls().size() - 7], "Point3d 0 0 0");
        OdDxfTagFiler dxf;
        point->dxfOutFields(&dxf);
        EXPECT_EQ(GroupsAfter(dxf, "KvPointEntity"), c.dxf);
        EXPECT_EQ(GroupsAfter(dxf, "AcDbPoint").front(), "100 AcDbPoint");

        // Both read back into a new object.
        OdDwgStreamFiler stream;
        point->dwgOutFields(&stream);
        // The same stream was just written, so it has to go back to its start before the second
        // object reads it.
        stream.rewind();
        KvPointEntityPtr fromDwg = KvPointEntity::createObject();
        ASSERT_EQ(fromDwg->dwgInFields(&stream), eOk);
        EXPECT_EQ(fromDwg->getType(), c.type);
        EXPECT_EQ(fromDwg->getSize(), c.size);
        dxf.startReading();
        KvPointEntityPtr fromDxf = KvPointEntity::createObject();
        ASSERT_EQ(fromDxf->dxfInFields(&dxf), eOk);
        EXPECT_EQ(fromDxf->getType(), c.type);
        EXPECT_EQ(fromDxf->getSize(), c.size);
    }
}

TEST_F(CustomEntitiesModule, PointReadersTakeWhatTheRecordsHold) {
    struct Case {
        const char* name;
        std::vector<std::string> groups;  // after the point's groups
        OdResult result;
        KvadPointType type;  // the object held type 2, size 9
        double size;
    };
    // The reader takes groups in whatever order they come and stores as it goes. In the
    // later-version row "71 1" precedes "70 2", so the type is already a star when the version
    // stops the reading, while the size keeps its 9. In the row after it, 65535 is -1 as a signed
    // 16-bit number, which is not above version 1 and is accepted.
    const Case cases[] = {
        {"the table's order", {"100 KvPointEntity", "70 1", "71 3", "40 0.5"}, eOk, kKvadPointCross, 0.5},
        {"another order", {"100 KvPointEntity", "40 0.5", "71 3", "70 1"}, eOk, kKvadPointCross, 0.5},
        {"other codes passed over", {"100 KvPointEntity", "71 0", "42 7", "1 text", "40 0.5"}, eOk, kKvadPointDot, 0.5},
        {"ends right after the marker: as it was", {"100 KvPointEntity"}, eOk, kKvadPointSquare, 9},
        {"a later version: the rest unread", {"100 KvPointEntity", "71 1", "70 2", "40 0.5"}, eReadError, kKvadPointStar, 9},
        {"a version negative as 16 bits", {"100 KvPointEntity", "70 65535", "71 4"}, eOk, kKvadPointFilledCircle, 9},
        {"without the marker", {"71 1", "40 0.5"}, eBadDxfSequence, kKvadPointSquare, 9},
        {"another marker", {"100 KvExtendedEntity", "71 1"}, eBadDxfSequence, kKvadPointSquare, 9},
        {"a size that is no number", {"100 KvPointEntity", "40 big"}, eBadDxfSequence, kKvadPointSquare, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvPointEntityPtr point = KvPointEntity::createObject();
        // Type 2 and size 9 differ from the defaults (4 and 0.25), so a field the reader left
        // alone can be told from one it reset.
        point->setType(kKvadPointSquare);
        point->setSize(9);
        OdDxfTagFiler dxf;
        PointGroups(dxf, c.groups);
        EXPECT_EQ(point->dxfInFields(&dxf), c.result);
        EXPECT_EQ(point->getType(), c.type);
        EXPECT_EQ(point->getSize(), c.size);
        // Holds for the failing rows too: the point's groups are read before the entity's own part
        // is refused.
        EXPECT_EQ(point->position(), OdGePoint3d(1, 2, 3));
    }

    // DWG: a stored version of 2 fails with result 1 and nothing more is read; a short stream is the
    // filer's read error.
    struct DwgCase {
        const char* name;
        std::function<void(OdDbDwgFiler&)> own;
        OdResult result;
        KvadPointType type;
    };
    // Unlike the DXF reader, this one leaves the object alone until its fields are all read: in
    // the "no size" row type 1 is in the stream, yet the object stays a square because the size
    // after it is missing.
    const DwgCase dwgCases[] = {
        {"version 2", [](OdDbDwgFiler& f) { f.wrInt16(2), f.wrInt16(1), f.wrDouble(0.5); }, eReadError, kKvadPointSquare},
        {"the type sign-extended", [](OdDbDwgFiler& f) { f.wrInt16(1), f.wrInt16(-3), f.wrDouble(0.5); }, eOk,
         static_cast<KvadPointType>(-3)},
        {"no size", [](OdDbDwgFiler& f) { f.wrInt16(1), f.wrInt16(1); }, eReadError, kKvadPointSquare},
    };
    for (const DwgCase& c : dwgCases) {
        SCOPED_TRACE(c.name);
        KvPointEntityPtr source = KvPointEntity::createObject();
        OdDwgStreamFiler stream;
        // The qualified call bypasses the override, so the stream holds the base fields alone and
        // the row's function can append its own version, type and size.
        source->OdDbPoint::dwgOutFields(&stream);
        c.own(stream);
        stream.rewind();
        KvPointEntityPtr point = KvPointEntity::createObject();
        point->setType(kKvadPointSquare);
        EXPECT_EQ(point->dwgInFields(&stream), c.result);
        EXPECT_EQ(point->getType(), c.type);
    }
}

// A point of the kind and size at the position, red on layer "Marks".
KvPointEntityPtr Mark(KvadPointType type, double size, const OdGePoint3d& at) {
    KvPointEntityPtr point = KvPointEntity::createObject();
    point->setType(type);
    point->setSize(size);
    point->setPosition(at);
    // Color and layer are set to values the test can recognize: they come back as the suffix "
    // [aci 1, Marks]" of the drawn text.
    point->setColorIndex(1);
    point->setLayer(OdString(u"Marks"));
    return point;
}

std::vector<std::string> DrawnMark(const KvPointEntityPtr& point) {
    OdGiRecordingDraw draw;
    draw.draw(point.get());
    return draw.describeAll(true);
}

TEST_F(CustomEntitiesModule, EachMarkDrawsItsPrimitivesInThePlaneOfThePosition) {
    const std::string t = " [aci 1, Marks]";
    struct Case {
        const char* name;
        KvadPointType type;
        double size;
        OdGePoint3d at;
        std::vector<std::string> drawn;
    };
    // The size is the full extent of a mark, so half of it lies on either side of the position: a
    // square of size 2 at (1,1) runs from 0 to 2, and a cross of size 1 at the origin from -0.5 to
    // 0.5. The star's eleventh vertex repeats the first to close the outline; its tip lies half
    // the size above the position, at (10,1) for size 2 at (10,0).
    const Case cases[] = {
        {"a dot: a line from the position to itself", kKvadPointDot, 0.5, {1, 2, 5}, {"polyline (1,2,5) (1,2,5)" + t}},
        {"a star: the eleven vertices scaled and moved", kKvadPointStar, 2, {10, 0, 5},
         {"loops 11: (9.048944,0.309016,5) (9.775488,0.309016,5) (10,1,5) (10.224512,0.309016,5) "
          "(10.951056,0.309016,5) (10.363272,-0.118032,5) (10.587784,-0.809016,5) (10,-0.381968,5) "
          "(9.412216,-0.809016,5) (9.636728,-0.118032,5) (9.048944,0.309016,5)" + t}},
        {"a star of size 0 collapses onto the position", kKvadPointStar, 0, {3, 4, 0},
         {"loops 11: (3,4,0) (3,4,0) (3,4,0) (3,4,0) (3,4,0) (3,4,0) (3,4,0) (3,4,0) (3,4,0) (3,4,0) (3,4,0)" + t}},
        {"a square: corners 0, 1, 3, 2 at the position's z", kKvadPointSquare, 2, {1, 1, 5},
         {"polygon (0,0,5) (2,0,5) (2,2,5) (0,2,5)" + t}},
        {"a cross: across, then up, at the position's z", kKvadPointCross, 1, {0, 0, 5},
         {"polyline (-0.5,0,5) (0.5,0,5)" + t, "polyline (0,-0.5,5) (0,0.5,5)" + t}},
        {"a cross at z 0", kKvadPointCross, 2, {4, 4, 0}, {"polyline (3,4,0) (5,4,0)" + t, "polyline (4,3,0) (4,5,0)" + t}},
        {"type 7 draws nothing", static_cast<KvadPointType>(7), 1, {0, 0, 0}, {}},
        {"type -1 draws nothing", static_cast<KvadPointType>(-1), 1, {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrawnMark(Mark(c.type, c.size, c.at)), c.drawn);
    }

    // The filled circle of a new point: the outline of radius 0.125, then a disc of the same radius
    // at the position's z.
    KvPointEntityPtr disc = KvPointEntity::createObject();
    // Size and type stay at their defaults, so the radius is 0.25 / 2 = 0.125 and the first point
    // of the disc is at x = 2 + 0.125.
    disc->setPosition(OdGePoint3d(2, 3, 5));
    OdGiRecordingDraw draw;
    EXPECT_TRUE(disc->worldDraw(&draw));
    // An assertion that ends the test, because the lines below index both primitives.
    ASSERT_EQ(draw.size(), 2u);
    EXPECT_EQ(draw.describe(0), "circle (2,3,5) 0.125 (0,0,1)");
    const OdGiRecordingDraw::Primitive& fill = draw.at(1);
    ASSERT_EQ(fill.kind, OdGiBaseDraw::kFilledLoops);
    ASSERT_EQ(fill.loopCount, 1u);
    EXPECT_EQ(draw.loopsOf(fill)[0], OdGiBaseDraw::kCircleChords);
    EXPECT_EQ(draw.pointsOf(fill)[0], OdGePoint3d(2.125, 3, 5));
    for (OdUInt32 i = 0; i < fill.pointCount; ++i)
        EXPECT_NEAR(draw.pointsOf(fill)[i].distanceTo(OdGePoint3d(2, 3, 5)), 0.125, 1e-12);
    // Each kind answers true.
    for (int type = -1; type <= 7; ++type) {
        // The range covers the five kinds 0 to 4 and the values -1, 5, 6 and 7 around them; a type
        // that draws nothing must still answer true.
        OdGiRecordingDraw any;
        EXPECT_TRUE(Mark(static_cast<KvadPointType>(type), 1, OdGePoint3d())->worldDraw(&any));
    }
}

// A drawing that gives up with the first primitive.
class ThrowingDraw : public OdGiBaseDraw {
protected:
    void emit(const Shape&) override { throw OdError(eNotApplicable); }
};

TEST_F(CustomEntitiesModule, TheMarksTemporariesGoBackWhenDrawingThrows) {
    // Stops at 4 because a type without a mark emits no primitive, so nothing would throw.
    for (int type = 0; type <= 4; ++type) {
        KvPointEntityPtr point = Mark(static_cast<KvadPointType>(type), 1, OdGePoint3d(1, 1, 1));
        // Counted after the point is made, so its own blocks are in both counts and a difference
        // comes from the drawing.
        const OdUInt64 live = odrxAllocCounts().liveBlocks;
        {
            // The inner scope destroys the drawing before the second count; otherwise its own
            // memory could be taken for a leak.
            ThrowingDraw draw;
            EXPECT_THROW(point->worldDraw(&draw), OdError) << type;
        }
        EXPECT_EQ(odrxAllocCounts().liveBlocks, live) << type;
    }
}

TEST_F(CustomEntitiesModule, PointSettersRunTheWriteCheckAndGettersTheReadCheck) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    const OdDbObjectId id = db->addOdDbObject(KvPointEntity::createObject().get());
    // The temporary smart pointer closes the object at the end of this statement. The raw pointer
    // stays usable because the database owns the object, but it is no longer open for reading, so
    // the getters must throw.
    KvPointEntity* closed = KvPointEntityPtr(id.openObject()).get();
    EXPECT_THROW(closed->getType(), OdError);
    EXPECT_THROW(closed->getSize(), OdError);
    db->startUndoRecord();
    {
        // The scope closes the object before the undo runs. The setters must have recorded the old
        // state for the undo to bring back type 4 and size 0.25.
        KvPointEntityPtr open = id.openObject(OdDb::kForWrite);
        open->setType(kKvadPointStar);
        open->setSize(3);
    }
    db->undo();
    KvPointEntityPtr back = id.openObject();
    EXPECT_EQ(back->getType(), kKvadPointFilledCircle);
    EXPECT_EQ(back->getSize(), 0.25);
    EXPECT_TRUE(back->isPlanar());
}

} // namespace
