// The DWG filer's typed stream and the DXF tag filer: each type written and read back, the recording
// filer's list, and what a reader meets in bad input (a wrong type, a short stream, a value that is
// none of its code's type, the end of the object).
#include "dwgobj_fixture.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Each row writes one item, and reads one back as its text ("Int16 -300"): the recording filer's
// text of what was written.
struct DwgRow {
    const char* name;
    std::function<void(OdDbDwgFiler&)> write;
    std::function<std::string(OdDbDwgFiler&)> read;
    // Serves twice: the recording filer must list this text for the write, and the row's own read
    // must give the same text from the stream.
    const char* recorded;
};

// Holds both ends of the byte range, so a signed conversion on the way would show up in the hex
// text.
const OdUInt8 kBytes[] = {0, 1, 0xFE, 0xFF};

// TkFormatReal returns the length it wrote, and the string is built from that length instead of
// relying on a terminator.
std::string RealText(double v) {
    char text[32];
    return std::string(text, TkFormatReal(v, text));
}

// The order of the rows matters. The test below reads each item as the type of the row after it,
// with the last wrapping round to the first, so neighbours must differ in type. Point and vector
// stand side by side on purpose: both are three numbers, and only their types tell them apart.
std::vector<DwgRow> DwgRows() {
    using F = OdDbDwgFiler;
    return {
        {"Bool", [](F& f) { f.wrBool(true); }, [](F& f) { return std::string("Bool ") + (f.rdBool() ? "1" : "0"); },
         "Bool 1"},
        {"Int8", [](F& f) { f.wrInt8(-128); }, [](F& f) { return "Int8 " + std::to_string(f.rdInt8()); }, "Int8 -128"},
        {"Int16", [](F& f) { f.wrInt16(-300); }, [](F& f) { return "Int16 " + std::to_string(f.rdInt16()); },
         "Int16 -300"},
        {"Int32", [](F& f) { f.wrInt32(-1); }, [](F& f) { return "Int32 " + std::to_string(f.rdInt32()); }, "Int32 -1"},
        {"Double", [](F& f) { f.wrDouble(0.1); }, [](F& f) { return "Double " + RealText(f.rdDouble()); },
         "Double 0.1"},
        {"String", [](F& f) { f.wrString(OdString(u"Zeichen \u00E9\u20AC")); },
         [](F& f) { return "String " + f.rdString().toUtf8(); }, "String Zeichen \xC3\xA9\xE2\x82\xAC"},
        {"Bytes", [](F& f) { f.wrBytes(kBytes, 4); },
         [](F& f) {
             // Zeroed first, so a read that fails gives a defined text that does not match.
             OdUInt8 back[4] = {};
             f.rdBytes(back, 4);
             char text[32];
             std::snprintf(text, sizeof text, "Bytes 4: %02X %02X %02X %02X", back[0], back[1], back[2], back[3]);
             return std::string(text);
         },
         "Bytes 4: 00 01 FE FF"},
        {"Point3d", [](F& f) { f.wrPoint3d(OdGePoint3d(1, -2.5, 1e300)); },
         [](F& f) {
             const OdGePoint3d p = f.rdPoint3d();
             return "Point3d " + RealText(p.x) + " " + RealText(p.y) + " " + RealText(p.z);
         },
         "Point3d 1 -2.5 1e+300"},
        {"Vector3d", [](F& f) { f.wrVector3d(OdGeVector3d(0, 0, 1)); },
         [](F& f) {
             const OdGeVector3d v = f.rdVector3d();
             return "Vector3d " + RealText(v.x) + " " + RealText(v.y) + " " + RealText(v.z);
         },
         "Vector3d 0 0 1"},
        {"Handle", [](F& f) { f.wrDbHandle(OdDbHandle(0x2A)); }, [](F& f) { return "Handle " + f.rdDbHandle().ascii(); },
         "Handle 2A"},
        {"HardOwner", [](F& f) { f.wrHardOwnershipId(OdDbObjectId()); },
         [](F& f) { return "HardOwner " + f.rdHardOwnershipId().getHandle().ascii(); }, "HardOwner 0"},
    };
}

// Writes all rows into one stream and one recording, compares both with the expected texts, then
// provokes errors: reading a wrong type, cutting the stream short, and a count that is too large.
TEST_F(DwgObj, TheDwgStreamReadsBackEveryTypeAndRefusesTheWrongOne) {
    const std::vector<DwgRow> rows = DwgRows();
    OdDwgStreamFiler all;
    OdDwgRecordingFiler recording;
    for (const DwgRow& row : rows) {
        row.write(all);
        row.write(recording);
    }
    // One call recorded for each row. Asserted because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(recording.calls().size(), rows.size());
    all.rewind();
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(recording.calls()[i], rows[i].recorded);
        EXPECT_EQ(rows[i].read(all), rows[i].recorded);
        EXPECT_EQ(all.filerStatus(), eOk) << rows[i].name;
    }
    // Nothing may be left over: the reads together consume exactly what the writes produced.
    EXPECT_TRUE(all.atEnd());
    // The recording filer reads nothing.
    rows[0].read(recording);
    EXPECT_EQ(recording.filerStatus(), eReadError);

    // Each item read as the next row's type is an error, and the stream stays where it was.
    for (size_t i = 0; i < rows.size(); ++i) {
        // A new filer for each row, because an error status stays with the filer.
        OdDwgStreamFiler f;
        rows[i].write(f);
        f.rewind();
        // The modulo pairs the last row with the first, so an object id is read as a Bool.
        rows[(i + 1) % rows.size()].read(f);
        EXPECT_EQ(f.filerStatus(), eReadError) << rows[i].name;
        // A refused read consumes nothing, not even the type mark in front of the item.
        EXPECT_EQ(f.position(), 0u) << rows[i].name;
    }
    // Every cut of the whole stream fails on the item it cuts, and the reads after it fail too.
    const OdBinaryData whole = all.data();
    // Covers each possible length from the empty stream up to one byte short of the whole.
    for (OdUInt32 cut = 0; cut < whole.size(); ++cut) {
        OdDwgStreamFiler f;
        f.setData(whole.asArrayPtr(), cut);
        size_t good = 0;
        // The text alone is not enough to count a read as good: a failed read may return a default
        // that looks right, such as a null id, whose expected text is "HardOwner 0". The status is
        // looked at after the read.
        for (const DwgRow& row : rows) good += row.read(f) == row.recorded && f.filerStatus() == eOk ? 1 : 0;
        // Checked after all the rows were read, so it also shows that a later read does not clear
        // an earlier error.
        EXPECT_EQ(f.filerStatus(), eReadError) << "cut at " << cut;
        EXPECT_LT(good, rows.size());
    }
    // Counts that claim more than the stream holds are read errors before any memory is taken.
    OdDwgStreamFiler huge;
    // The mark of a string, then its count in four bytes, then just two bytes of content, far
    // fewer than the count claims.
    const OdUInt8 claim[] = {OdDwgStreamFiler::kString, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
    huge.setData(claim, sizeof claim);
    EXPECT_TRUE(huge.rdString().isEmpty());
    EXPECT_EQ(huge.filerStatus(), eReadError);
}

// One item written through the DXF filer: the groups it must turn into, as "code value" texts, and
// a check of the value when it is read back as a single item.
struct DxfRow {
    const char* name;
    std::function<void(OdDbDxfFiler&)> write;
    std::vector<std::string> groups;
    std::function<void(const OdResBuf&)> check;
};

std::vector<DxfRow> DxfRows() {
    // 200 bytes, more than one group takes, so that the chunk has to be split.
    std::vector<OdUInt8> chunk(200);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<OdUInt8>(i);
    const std::string hex = [&] {
        std::string h;
        // Two hex digits and the terminator that snprintf writes.
        char two[3];
        for (OdUInt8 b : chunk) std::snprintf(two, sizeof two, "%02X", b), h += two;
        return h;
    }();
    // In the string row a tab is written as ^I, and a caret gets a space after it where it would
    // otherwise read as a control character: ^J becomes "^ J", while ^b stays. Angles go in as
    // radians and are read back as the degrees in the group, so pi / 2 gives 90. In the binary row
    // 127 bytes are 254 hex digits, and the remaining 73 bytes fill a second group. Its lambdas
    // capture the chunk by value because the rows outlive this function.
    return {
        {"string with control characters and carets", [](OdDbDxfFiler& f) { f.wrString(1, OdString(u"a^b\t^J\u00E9")); },
         {"1 a^b^I^ J\xE9"}, [](const OdResBuf& r) { EXPECT_EQ(r.getString(), OdString(u"a^b\t^J\u00E9")); }},
        {"marker", [](OdDbDxfFiler& f) { f.wrSubclassMarker(u"KvNexus"); }, {"100 KvNexus"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getString(), OdString(u"KvNexus")); }},
        {"8-bit", [](OdDbDxfFiler& f) { f.wrInt8(280, -5); }, {"280 -5"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getInt8(), -5); }},
        {"16-bit", [](OdDbDxfFiler& f) { f.wrInt16(70, -300); }, {"70 -300"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getInt16(), -300); }},
        {"32-bit", [](OdDbDxfFiler& f) { f.wrInt32(90, -1); }, {"90 -1"},
         [](const OdResBuf& r) { EXPECT_EQ(static_cast<OdUInt32>(r.getInt32()), 4294967295u); }},
        {"unsigned 32-bit", [](OdDbDxfFiler& f) { f.wrUInt32(90, 4294967295u); }, {"90 4294967295"},
         [](const OdResBuf& r) { EXPECT_EQ(static_cast<OdUInt32>(r.getInt32()), 4294967295u); }},
        {"64-bit", [](OdDbDxfFiler& f) { f.wrInt64(160, -5000000000LL); }, {"160 -5000000000"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getInt64(), -5000000000LL); }},
        {"double, the shortest text", [](OdDbDxfFiler& f) { f.wrDouble(40, 0.1); }, {"40 0.1"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getDouble(), 0.1); }},
        {"angle in degrees", [](OdDbDxfFiler& f) { f.wrAngle(50, std::numbers::pi / 2); }, {"50 90"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getDouble(), 90.0); }},
        {"boolean", [](OdDbDxfFiler& f) { f.wrBool(290, true); }, {"290 1"},
         [](const OdResBuf& r) { EXPECT_TRUE(r.getBool()); }},
        {"point", [](OdDbDxfFiler& f) { f.wrPoint3d(10, OdGePoint3d(1, 2.5, -3)); }, {"10 1", "20 2.5", "30 -3"},
         [](const OdResBuf& r) {
             // The three groups 10, 20 and 30 come back as one item of kind point, not as three
             // numbers.
             EXPECT_EQ(r.kind(), OdResBuf::kPoint);
             EXPECT_EQ(r.getPoint3d(), OdGePoint3d(1, 2.5, -3));
         }},
        {"vector", [](OdDbDxfFiler& f) { f.wrVector3d(210, OdGeVector3d(0, 0, -1)); }, {"210 0", "220 0", "230 -1"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getPoint3d(), OdGePoint3d(0, 0, -1)); }},
        {"handle", [](OdDbDxfFiler& f) { f.wrHandle(330, OdDbHandle(0x2A)); }, {"330 2A"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getHandle(), 0x2Au); }},
        {"null object id", [](OdDbDxfFiler& f) { f.wrObjectId(360, OdDbObjectId()); }, {"360 0"},
         [](const OdResBuf& r) { EXPECT_EQ(r.getHandle(), 0u); }},
        {"binary chunk cut at 127 bytes",
         [chunk](OdDbDxfFiler& f) { f.wrBinaryChunk(310, chunk.data(), static_cast<OdUInt32>(chunk.size())); },
         {"310 " + hex.substr(0, 254), "310 " + hex.substr(254)},
         [chunk](const OdResBuf& r) {
             // The two 310 groups are joined again into one chunk. The size is asserted first so
             // that memcmp does not read past the shorter one.
             ASSERT_EQ(r.getBinaryChunk().size(), chunk.size());
             EXPECT_EQ(std::memcmp(r.getBinaryChunk().asArrayPtr(), chunk.data(), chunk.size()), 0);
         }},
    };
}

// Takes each row through the filer, a tag buffer of the toolkit, a second filer and a third, and
// compares the groups at both ends.
TEST_F(DwgObj, TheDxfTagFilerWritesAndReadsEveryType) {
    for (const DxfRow& row : DxfRows()) {
        SCOPED_TRACE(row.name);
        OdDxfTagFiler filer;
        row.write(filer);
        EXPECT_EQ(GroupsOf(filer), row.groups);
        // Through a tag list of the toolkit and back.
        TkDataBuffer* tags = TkNewDataBuffer(64);
        TkDataWriter* writer = TkOpenDataBuffer(tags);
        ASSERT_TRUE(filer.writeTo(writer));
        // The writer is closed before the buffer is opened for reading.
        TkCloseDataBuffer(writer);
        OdDxfTagFiler reader;
        ASSERT_EQ(reader.openForRead(tags), eOk);
        // Freed before the first item is read, so the reader must have taken its own copy of the
        // groups when it was opened.
        TkFreeDataBuffer(tags);
        OdResBuf item;
        const int code = reader.nextItem(item);
        // stoi stops at the space, which leaves the code of the first group: "10 1" gives 10. An
        // item of several groups goes by its first code.
        EXPECT_EQ(code, std::stoi(row.groups[0]));
        row.check(item);
        // The one item has used up all the groups, also where a point or a chunk took several.
        EXPECT_TRUE(reader.atEndOfObject());
        EXPECT_EQ(reader.nextItem(item), OdResBuf::kEndOfObject);
        // Written back as read.
        OdDxfTagFiler again;
        // The end was reached above, so reading has to start over before the item can be fetched
        // again.
        reader.startReading();
        reader.nextItem(item);
        again.wrResBuf(item);
        // Writing back must keep the form of the value too. The two 32-bit rows read as the same
        // bits, yet one goes back as -1 and the other as 4294967295; the angle stays at 90 and is
        // not converted a second time.
        EXPECT_EQ(GroupsOf(again), row.groups);
    }
}

TEST_F(DwgObj, TheDxfTagFilerTellsBadValuesTheEndAndTheSubclass) {
    // Values that are none of their code's type read as bad values (the group is read).
    const std::vector<std::vector<std::string>> bad = {
        {"70 abc"}, {"70 70000"}, {"90 4294967296"}, {"40 nan"}, {"10 1", "20 x"}, {"310 ABC"}, {"330 XYZ"},
    };
    // The bad values are of different sorts: not a number, too large for 16 bits, one more than an
    // unsigned 32-bit value holds (4294967296), not finite, a point whose second coordinate is
    // bad, an odd number of hex digits, and a handle that is not hex.
    for (const auto& groups : bad) {
        SCOPED_TRACE(groups[0]);
        OdDxfTagFiler filer;
        SetGroups(filer, groups);
        OdResBuf item;
        EXPECT_EQ(filer.nextItem(item), OdResBuf::kBadValue);
        // The item is marked as well as the return value, so code that looks only at the item also
        // sees the failure.
        EXPECT_EQ(item.restype(), OdResBuf::kBadValue);
    }
    // The subclass test reads the marker only when it is the one asked for; a put-back reads the
    // last item again (a point with its three groups); extended data is outside the object.
    OdDxfTagFiler filer;
    SetGroups(filer, {"100 TestThing", "10 1", "20 2", "30 3", "70 1", "1001 ACAD", "1000 note"});
    EXPECT_FALSE(filer.atSubclassData(u"Other"));
    // A marker that does not match is left unread, so a caller can go on to ask for another
    // subclass.
    EXPECT_EQ(filer.position(), 0u);
    EXPECT_TRUE(filer.atSubclassData(u"TestThing"));
    // The three groups of the point and the 70. The marker has been read, and the groups from 1001
    // on are not counted.
    EXPECT_EQ(filer.groupsLeft(), 4u);
    OdResBuf item;
    EXPECT_EQ(filer.nextItem(item), 10);
    filer.pushBackItem();
    // The put-back covers the whole item: the point is read again from its 10, not from its last
    // coordinate.
    EXPECT_EQ(filer.nextItem(item), 10);
    EXPECT_EQ(item.dimensions(), 3);
    EXPECT_EQ(filer.nextItem(item), 70);
    EXPECT_TRUE(filer.atEndOfObject());
    EXPECT_EQ(filer.nextItem(item), OdResBuf::kEndOfObject);
    // The index of the first group outside the object, the 1001, while groupCount() below counts
    // all seven.
    EXPECT_EQ(filer.objectEnd(), 5u);
    EXPECT_EQ(filer.groupCount(), 7u);
    // A marker with characters beyond ASCII.
    SetGroups(filer, {"100 Gr\xFC\xDF"});
    // In the groups each of these characters is a single byte of the code page; the marker must be
    // decoded before it is compared with the UTF-16 name. The filer is used again here, so
    // SetGroups has to put it back to the start.
    EXPECT_TRUE(filer.atSubclassData(u"Gr\u00FC\u00DF"));
}

// Sends one object with four fields through the recording, DXF, copyFrom and clone in turn; each
// has to carry the same fields.
TEST_F(DwgObj, ObjectsFileThroughBothFilersAndCopy) {
    TestThingPtr thing = TestThing::createObject();
    thing->m_count = 7;
    thing->m_size = 2.25;
    // A character beyond ASCII shows the two encodings: UTF-8 in the recording filer's text, a
    // single code page byte in the DXF groups.
    thing->m_name = OdString(u"Pfeil \u00E9");
    thing->m_where = OdGePoint3d(1, 2, 3);

    OdDwgRecordingFiler recording;
    thing->dwgOutFields(&recording);
    EXPECT_EQ(recording.calls(), (std::vector<std::string>{"Int16 7", "Double 2.25", "String Pfeil \xC3\xA9", "Point3d 1 2 3"}));

    OdDxfTagFiler dxf;
    thing->dxfOutFields(&dxf);
    // The owner's handle comes before the subclass marker, and is 0 because the object has no
    // owner.
    EXPECT_EQ(GroupsOf(dxf), (std::vector<std::string>{"330 0", "100 TestThing", "70 7", "40 2.25", "1 Pfeil \xE9", "10 1",
                                                        "20 2", "30 3"}));
    TestThingPtr back = TestThing::createObject();
    dxf.startReading();
    EXPECT_EQ(back->dxfInFields(&dxf), eOk);
    EXPECT_EQ(back->m_name, thing->m_name);
    EXPECT_EQ(back->m_where, thing->m_where);

    // copyFrom goes through the DWG filer; another class is refused.
    TestThingPtr copy = TestThing::createObject();
    copy->copyFrom(thing.get());
    EXPECT_EQ(copy->m_count, 7);
    EXPECT_EQ(copy->m_size, 2.25);
    OdSmartPtr<TestChild> child = TestChild::createObject();
    // The refusal is an exception, not a status, as copyFrom is called without looking at a
    // result.
    EXPECT_THROW(child->copyFrom(thing.get()), OdError_NotThatKindOfClass);
    OdRxObjectPtr cloned = thing->clone();
    // clone returns the base pointer, so it is converted back to reach the fields.
    EXPECT_EQ(TestThingPtr(cloned)->m_name, thing->m_name);
}

TEST_F(DwgObj, EntitiesFileTheToolkitsHeaderAndPointSchemas) {
    // A POINT's groups as a file has them, with a paper-space flag the header schema lacks.
    OdDxfTagFiler filer;
    // The groups come in a different order from the one written back below: 67 stands before the
    // layer, and the linetype is left out altogether.
    SetGroups(filer, {"330 1F", "100 AcDbEntity", "67 1", "8 Walls", "62 3", "100 AcDbPoint", "10 1", "20 2", "30 3",
                      "210 0", "220 0", "230 -1", "50 90"});
    OdDbPointPtr point = OdDbPoint::createObject();
    ASSERT_EQ(point->dxfInFields(&filer), eOk);
    EXPECT_EQ(point->position(), OdGePoint3d(1, 2, 3));
    EXPECT_EQ(point->normal(), OdGeVector3d(0, 0, -1));
    // The file has degrees, the point keeps radians: 90 becomes pi / 2.
    EXPECT_EQ(point->ecsRotation(), std::numbers::pi / 2);
    EXPECT_EQ(point->header().text(8), OdString(u"Walls"));
    EXPECT_EQ(point->header().integer(62), 3);
    // Group 6 was not in the input, so the header answers with its default.
    EXPECT_EQ(point->header().text(6), OdString(u"ByLayer"));

    // Written back: the schemas' order, defaults left out, the unknown group kept.
    OdDxfTagFiler out;
    point->dxfOutFields(&out);
    // The unknown 67 follows the header's own groups, still ahead of the point's marker, so it
    // stays with the right subclass. The owner read as 1F goes out as 0.
    EXPECT_EQ(GroupsOf(out), (std::vector<std::string>{"330 0", "100 AcDbEntity", "8 Walls", "62 3", "67 1",
                                                        "100 AcDbPoint", "10 1", "20 2", "30 3", "210 0", "220 0",
                                                        "230 -1", "50 90"}));
    OdDwgRecordingFiler dwg;
    point->dwgOutFields(&dwg);
    // The header, then the colour of its own (none: 0), then the point's body.
    EXPECT_EQ(dwg.calls(), (std::vector<std::string>{"String Walls", "String ByLayer", "Int16 3", "Int16 -1",
                                                      "Double 1", "Int8 0", "Int32 0", "Point3d 1 2 3", "Double 0",
                                                      "Vector3d 0 0 -1", "Double 1.5707963267948966"}));
    OdDwgStreamFiler stream;
    point->dwgOutFields(&stream);
    stream.rewind();
    OdDbPointPtr again = OdDbPoint::createObject();
    EXPECT_EQ(again->dwgInFields(&stream), eOk);
    // The normal differs from the usual z axis, so a field lost or shifted on the way would show.
    EXPECT_EQ(again->normal(), point->normal());

    // A missing marker, and a value of another type than the field's.
    for (const std::vector<std::string>& groups : std::vector<std::vector<std::string>>{
             {"100 AcDbPoint", "10 1", "20 2", "30 3"},
             {"100 AcDbEntity", "8 0", "100 AcDbText"},
             {"100 AcDbEntity", "8 0", "100 AcDbPoint", "39 thick"},
         }) {
        // The first list lacks the header's marker, the second has another class's marker where
        // the point's belongs, and the third has text in a numeric field. The filer is used again
        // each time, so SetGroups must also replace what the last failure left.
        SetGroups(filer, groups);
        OdDbPointPtr p = OdDbPoint::createObject();
        // The last group differs between the lists, so it names the one that failed.
        EXPECT_EQ(p->dxfInFields(&filer), eBadDxfSequence) << groups.back();
    }
}

} // namespace
