// Entities in a drawing: the block table and its records, entities of the toolkit's bodies appended to
// a block (before its end), the iterator that passes over erased ones, inserts, entities owned by
// entities among the objects, and all of them through a saved file and back.
#include "dwgobj_fixture.h"

#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode, so the bytes come back as written and the searches for "\n" patterns below
// hold on every platform. A file that does not open gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kinds of a block's toolkit list in order.
std::vector<std::string> ListKinds(OdDbDatabase* db, const OdDbObjectId& block) {
    // The block's handle, turned into a toolkit handle, finds the toolkit's own record. The list
    // is then read past the framework's objects, so it shows what is really stored.
    TkBlockRecord record;
    EXPECT_TRUE(TkGetBlockRecord(db->toolkitDatabase(), TkMakeHandle(block.getHandle()), &record));
    std::vector<std::string> kinds;
    TkEntityHeader header;
    auto body = std::make_unique<TkEntityBody>();
    // The walk has to start with a rewind; after it, each TkNextEntity call overwrites the same
    // header and body until the list ends.
    TkRewindEntities(db->toolkitDatabase(), record.entities);
    while (TkNextEntity(db->toolkitDatabase(), record.entities, &header, body.get()))
        kinds.push_back(header.kind == TK_OTHER ? body->other.dxfName : TkEntitySchema(header.kind)->dxfName);
    return kinds;
}

// What the block's entities draw, one after the other.
std::vector<std::string> BlockDrawing(const OdDbObjectId& block, bool skipErased = true) {
    // skipErased goes both to newIterator, which picks the first entity, and to step, which picks
    // each next one. Passing it to one alone would treat an erased first entity differently from a
    // later one. The entity itself is opened with erased ones allowed, so that skipErased = false
    // can draw them.
    OdDbBlockTableRecordPtr record = block.safeOpenObject();
    OdGiRecordingDraw draw;
    for (OdDbObjectIteratorPtr it = record->newIterator(true, skipErased); !it->done(); it->step(true, skipErased))
        draw.draw(it->entity(OdDb::kForRead, true).get());
    return draw.describeAll(true);
}

// Makes the block "Marks" with five entities in a fixed order: line, 3D polyline, solid, hatch,
// lightweight polyline. The tests index drawings by that order. Returns the block's id and hands
// the solid's id out through solidId, for erasing later.
OdDbObjectId AddMarksBlock(OdDbDatabase* db, OdDbObjectId* solidId) {
    OdDbBlockTablePtr table = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::createObject();
    record->setName(OdString(u"Marks"));
    record->setOrigin(OdGePoint3d(1, 0, 0));
    const OdDbObjectId id = table->add(record.get());
    // The record takes its name before it joins the table; once it is in, a rename is refused.
    EXPECT_THROW(record->setName(OdString(u"Other")), OdError);

    OdDbLinePtr line = OdDbLine::createObject();
    // Only the end is set, so the line starts at the default (0,0,0).
    line->setEndPoint(OdGePoint3d(2, 0, 0));
    line->setColorIndex(1);
    record->appendOdDbEntity(line.get());
    OdDb3dPolylinePtr poly = OdDb3dPolyline::createObject();
    for (const OdGePoint3d& at : {OdGePoint3d(0, 1, 0), OdGePoint3d(1, 1, 1), OdGePoint3d(2, 1, 0)}) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
        v->setPosition(at);
        poly->appendVertex(v.get());
    }
    poly->setLayer(OdString(u"Paths"));
    record->appendOdDbEntity(poly.get());
    OdDbSolidPtr solid = OdDbSolid::createObject();
    // Only corner 1 is set. The other three stay at the origin, which is why the polygon is later
    // expected as (0,0,0) (1,0,0) (0,0,0) (0,0,0).
    solid->setPointAt(1, OdGePoint3d(1, 0, 0));
    *solidId = record->appendOdDbEntity(solid.get());
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    // The two loops use both overloads: this one takes vertices with an empty bulge array, the
    // next takes curve edges, here a circle of radius 0.25 inside the unit square.
    hatch->appendLoop(OdDbHatch::kExternal, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, OdGeDoubleArray());
    OdDbHatch::EdgeArray edges;
    edges.append(new OdGeCircArc2d(OdGePoint2d(0.5, 0.5), 0.25));
    hatch->appendLoop(OdDbHatch::kDefault, edges);
    record->appendOdDbEntity(hatch.get());
    OdDbPolylinePtr lw = OdDbPolyline::createObject();
    lw->addVertexAt(0, OdGePoint2d(0, 2));
    // The bulge of 0.5 belongs to the segment that starts at this vertex, so the stretch from
    // (2,2) to (2,3) is an arc.
    lw->addVertexAt(1, OdGePoint2d(2, 2), 0.5);
    lw->addVertexAt(2, OdGePoint2d(2, 3));
    record->appendOdDbEntity(lw.get());
    return id;
}

// Builds and saves a drawing, loads it and compares, then changes the loaded entities, saves to a
// second file and loads again. What is drawn serves as the measure of equality at each stage.
TEST_F(DwgObj, BlocksKeepTheirEntitiesInTheToolkitAndGiveThemBackFromAFile) {
    const std::string path = TempFile("blocks.dxf");
    // These outlive the first database. The insert is remembered by handle, because a handle is
    // stored in the file while an id belongs to one open database.
    std::vector<std::string> blockDrawn, insertDrawn;
    OdDbHandle insertHandle;
    {
        OdDbDatabasePtr db = OdDbDatabase::createDatabase();
        OdDbObjectId solidId;
        const OdDbObjectId marks = AddMarksBlock(db.get(), &solidId);
        OdDbBlockTablePtr table = db->getBlockTableId().safeOpenObject();
        // Names are looked up without regard to case, and an unknown name gives a null id instead
        // of throwing.
        EXPECT_EQ(table->getAt(OdString(u"marks")), marks);
        EXPECT_TRUE(table->getAt(OdString(u"Nothing")).isNull());
        OdDbBlockTableRecordPtr again = OdDbBlockTableRecord::createObject();
        // Differs from "Marks" only in case, so it counts as a duplicate. The refused record stays
        // outside the table and can still be renamed, which the next case uses to try a forbidden
        // character.
        again->setName(OdString(u"MARKS"));
        EXPECT_THROW(table->add(again.get()), OdError);
        again->setName(OdString(u"a<b"));
        EXPECT_THROW(table->add(again.get()), OdError);

        // In the toolkit's list, between the block's ends; a polyline with its vertices and end.
        EXPECT_EQ(ListKinds(db.get(), marks),
                  (std::vector<std::string>{"BLOCK", "LINE", "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND",
                                            "SOLID", "HATCH", "LWPOLYLINE", "ENDBLK"}));
        blockDrawn = BlockDrawing(marks);
        // Eleven list entries make five drawings: the block's ends, the vertices and the SEQEND
        // draw nothing of their own.
        ASSERT_EQ(blockDrawn.size(), 5u);
        EXPECT_EQ(blockDrawn[0], "polyline (0,0,0) (2,0,0) [aci 1, 0]");
        EXPECT_EQ(blockDrawn[1], "polyline (0,1,0) (1,1,1) (2,1,0) [bylayer, Paths]");
        EXPECT_EQ(blockDrawn[2], "polygon (0,0,0) (1,0,0) (0,0,0) (0,0,0) [bylayer, 0]");

        // Erased: the iterator passes over it unless asked not to, and the id no longer opens.
        db->startUndoRecord();
        // The temporary pointer is released at the end of the statement, so the solid is closed
        // again before its id is asked.
        OdDbObjectPtr(solidId.safeOpenObject(OdDb::kForWrite))->erase();
        EXPECT_TRUE(solidId.isErased());
        // The two ways to open differ on an erased object: openObject answers a null pointer,
        // safeOpenObject throws with eWasErased.
        EXPECT_TRUE(solidId.openObject().isNull());
        try {
            solidId.safeOpenObject();
            ADD_FAILURE() << "an erased object opened";
        } catch (const OdError& e) {
            EXPECT_EQ(e.code(), eWasErased);
        }
        EXPECT_EQ(BlockDrawing(marks).size(), 4u);
        EXPECT_EQ(BlockDrawing(marks, false).size(), 5u);
        // Takes back the erase recorded since startUndoRecord. The solid is then erased a second
        // time, so that the save has an erased entity to leave out.
        db->undo();
        EXPECT_FALSE(solidId.isErased());
        OdDbObjectPtr(solidId.safeOpenObject(OdDb::kForWrite))->erase();
        // Index 2 is the solid; without it the list matches what the saved file should draw.
        blockDrawn.erase(blockDrawn.begin() + 2);

        // An insert of the block in model space: the block's entities moved by its transform.
        OdDbBlockReferencePtr insert = OdDbBlockReference::createObject();
        insert->setBlockTableRecord(marks);
        insert->setPosition(OdGePoint3d(10, 0, 0));
        // A point p of the block lands at (p - origin) * 2 + position. The line's ends at x = 0
        // and x = 2 go to (0 - 1) * 2 + 10 = 8 and (2 - 1) * 2 + 10 = 12.
        insert->setScaleFactors(OdGeScale3d(2, 2, 2));
        OdDbBlockTableRecordPtr model = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
        model->appendOdDbEntity(insert.get());
        OdGiRecordingDraw draw;
        draw.draw(insert.get());
        insertDrawn = draw.describeAll(true);
        ASSERT_EQ(insertDrawn.size(), 4u);
        EXPECT_EQ(insertDrawn[0], "polyline (8,0,0) (12,0,0) [aci 1, 0]");  // the origin (1,0,0) at (10,0,0)
        // Exploded: copies of the block's entities, moved.
        OdRxObjectPtrArray parts;
        ASSERT_EQ(insert->explode(parts), eOk);
        ASSERT_EQ(parts.size(), 4u);
        OdGiRecordingDraw partDraw;
        // parts[1] is the 3D polyline. Its middle vertex (1,1,1) goes to (10,2,2): z is scaled
        // too, and the layer stays with the copy.
        partDraw.draw(OdDbEntity::cast(parts[1].get()).get());
        EXPECT_EQ(partDraw.describe(0, true), "polyline (8,2,0) (10,2,2) (12,2,0) [bylayer, Paths]");
        insertHandle = model->newIterator()->objectId().getHandle();
        // Letting go of both pointers closes the objects before the drawing is written.
        model = nullptr;
        insert = nullptr;
        ASSERT_EQ(db->writeDxfFile(OdString(path.c_str())), eOk);
    }
    const std::string saved = FileText(path);
    EXPECT_EQ(saved.find("  0\nSOLID\n"), std::string::npos);  // the erased solid's record went

    // Loaded: the toolkit's records open as the framework's objects, drawing as before.
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()));
    ASSERT_FALSE(db.isNull());
    // Class records count what was handed to registered classes, as with TestThing; entities with
    // toolkit bodies do not pass that way.
    EXPECT_EQ(db->numClassRecords(), 0u);
    // The block is found by name again, since the earlier id went with its database.
    const OdDbObjectId marks = OdDbBlockTablePtr(db->getBlockTableId().safeOpenObject())->getAt(OdString(u"Marks"));
    EXPECT_EQ(BlockDrawing(marks), blockDrawn);
    OdDbBlockTableRecordPtr model = db->getModelSpaceId().safeOpenObject();
    OdDbObjectIteratorPtr it = model->newIterator();
    ASSERT_FALSE(it->done());
    EXPECT_EQ(it->objectId().getHandle(), insertHandle);
    OdDbBlockReferencePtr insert = it->entity();
    ASSERT_FALSE(insert.isNull());
    EXPECT_EQ(insert->blockTableRecord(), marks);
    EXPECT_EQ(insert->ownerId(), db->getModelSpaceId());
    OdGiRecordingDraw draw;
    draw.draw(insert.get());
    EXPECT_EQ(draw.describeAll(true), insertDrawn);
    it->step();
    EXPECT_TRUE(it->done());

    // A change of such an entity goes back into its record with the next save.
    {
        // The pointers to the line, polyline and vertex end with this scope, so the changes are
        // finished before the save below.
        OdDbObjectIteratorPtr walk = OdDbBlockTableRecordPtr(marks.safeOpenObject())->newIterator();
        OdDbLinePtr line = walk->entity(OdDb::kForWrite);
        ASSERT_FALSE(line.isNull());
        line->setEndPoint(OdGePoint3d(5, 0, 0));
        // The comma operator fixes the order: step to the second entity first, then open it.
        OdDb3dPolylinePtr poly = (walk->step(), walk->entity(OdDb::kForWrite));
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
        v->setPosition(OdGePoint3d(9, 9, 9));
        poly->appendVertex(v.get());
    }
    const std::string changed = TempFile("blocks_changed.dxf");
    ASSERT_EQ(db->writeDxfFile(OdString(changed.c_str())), eOk);
    db = OdDbDatabase::readDxfFile(OdString(changed.c_str()));
    ASSERT_FALSE(db.isNull());
    const std::vector<std::string> drawn =
        BlockDrawing(OdDbBlockTablePtr(db->getBlockTableId().safeOpenObject())->getAt(OdString(u"Marks")));
    // Still four: the changed entities replaced their records and were not added beside them.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0], "polyline (0,0,0) (5,0,0) [aci 1, 0]");
    EXPECT_EQ(drawn[1], "polyline (0,1,0) (1,1,1) (2,1,0) (9,9,9) [bylayer, Paths]");
}

TEST_F(DwgObj, ABlockThatInsertsItselfIsDrawnOnceAndNestingHasABudget) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    OdDbBlockTablePtr table = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr loop = OdDbBlockTableRecord::createObject();
    loop->setName(OdString(u"Loop"));
    // The block joins the table first, because the insert inside it needs the block's id to refer
    // back to it.
    const OdDbObjectId loopId = table->add(loop.get());
    OdDbLinePtr line = OdDbLine::createObject();
    line->setEndPoint(OdGePoint3d(1, 0, 0));
    loop->appendOdDbEntity(line.get());
    OdDbBlockReferencePtr self = OdDbBlockReference::createObject();
    self->setBlockTableRecord(loopId);
    self->setPosition(OdGePoint3d(5, 0, 0));
    loop->appendOdDbEntity(self.get());
    OdDbBlockReferencePtr insert = OdDbBlockReference::createObject();
    insert->setBlockTableRecord(loopId);
    OdGiRecordingDraw draw;
    draw.draw(insert.get());
    // Were the inner insert followed, a second line starting at (5,0,0) would appear. describeAll
    // without an argument leaves out colour and layer.
    EXPECT_EQ(draw.describeAll(), std::vector<std::string>{"polyline (0,0,0) (1,0,0)"});

    // Blocks each inserting the next twice ask for 2^12 lines: a budget of 1000 stops them.
    OdDbObjectId inner;
    // Block LA holds one line and each later one inserts its predecessor twice, so the lines
    // double per level: 1, 2, 4, up to 4096 for LM, the thirteenth.
    for (int level = 0; level < 13; ++level) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(OdString(u"L" + std::u16string(1, static_cast<char16_t>(u'A' + level))));
        const OdDbObjectId id = table->add(block.get());
        if (inner.isNull()) {
            block->appendOdDbEntity(OdDbLine::createObject().get());
        } else {
            for (int twice = 0; twice < 2; ++twice) {
                OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
                ref->setBlockTableRecord(inner);
                block->appendOdDbEntity(ref.get());
            }
        }
        inner = id;
    }
    // Clears earlier messages, so the count below covers this drawing alone.
    odTraceClear();
    insert->setBlockTableRecord(inner);
    // The setter answers the previous budget. It applies beyond this test, so it is put back right
    // after the drawing, and that second call also proves that 1000 was in force.
    const size_t budget = odSetInsertDrawBudget(1000);
    OdGiRecordingDraw measure;
    measure.draw(insert.get());
    EXPECT_EQ(odSetInsertDrawBudget(budget), 1000u);
    EXPECT_LT(measure.size(), 1000u);
    // One message for the whole drawing, however many inserts were left out.
    ASSERT_EQ(odTraceLineCount(), 1u);
    EXPECT_STREQ(odTraceLine(0), "inserts nest beyond what is drawn: the rest left out");
}

TEST_F(DwgObj, AnEntityOwnedByAnEntityLivesAmongTheObjectsAndComesBackWithItsId) {
    const std::string path = TempFile("owned.dxf");
    OdDbHandle parentHandle, childHandle;
    {
        OdDbDatabasePtr db = OdDbDatabase::createDatabase();
        OdDbPointPtr parent = OdDbPoint::createObject();
        // Added without an owner, the point ends up in model space, as the list below shows.
        const OdDbObjectId parentId = db->addOdDbObject(parent.get());
        OdDbLinePtr child = OdDbLine::createObject();
        child->setEndPoint(OdGePoint3d(3, 4, 0));
        const OdDbObjectId childId = db->addOdDbObject(child.get(), parentId);
        parentHandle = parentId.getHandle();
        childHandle = childId.getHandle();
        EXPECT_EQ(child->ownerId(), parentId);
        TkObject record;
        // The child is found as a toolkit object and is missing from the model space list: an
        // entity owned by another entity is stored outside any block.
        EXPECT_TRUE(TkGetObject(db->toolkitDatabase(), TkMakeHandle(childHandle), &record));
        EXPECT_EQ(ListKinds(db.get(), db->getModelSpaceId()), (std::vector<std::string>{"POINT"}));
        ASSERT_EQ(db->writeDxfFile(OdString(path.c_str())), eOk);
    }
    const std::string text = FileText(path);
    const size_t objects = text.find("\nOBJECTS\n");
    // Matches the record's start: type, own handle under group 5, then the owner's handle under
    // 330. Both checks below are needed, since a failed find gives npos, which would pass as
    // greater than any real position of OBJECTS.
    const size_t line = text.find("\nLINE\n  5\n" + childHandle.ascii() + "\n330\n" + parentHandle.ascii() + "\n");
    EXPECT_NE(line, std::string::npos);
    EXPECT_GT(line, objects);
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()));
    ASSERT_FALSE(db.isNull());
    OdDbLinePtr child = db->getOdDbObjectId(childHandle).safeOpenObject();
    EXPECT_EQ(child->endPoint(), OdGePoint3d(3, 4, 0));
    // Both handles survive the file, so the child's owner resolves to the loaded point and opens
    // as one.
    EXPECT_EQ(child->ownerId(), db->getOdDbObjectId(parentHandle));
    EXPECT_FALSE(OdDbPointPtr(child->ownerId().safeOpenObject()).isNull());
}

} // namespace
