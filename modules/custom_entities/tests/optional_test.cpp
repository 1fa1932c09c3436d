// KvOptionalData: both records exactly, a value of each encoded type through both forms, the flag
// and modified-mark rules, roof data beside group blocks, arrays of several dimensions and their
// bad records, readers that replace and check each group's code, undo, and the fixture file.
#include "module_fixture.h"

#include <cstring>
#include <functional>

namespace {

// Owns a VARIANT for a test.
struct Var {
    VARIANT v;
    // VariantInit marks the value as empty, so the destructor's VariantClear has nothing to free
    // if a test never fills it. Otherwise VariantClear frees the string or array that v holds.
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    // A copy would hold the same string or array pointer, and both destructors would free it.
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// The list of filer calls serves as the comparable form of an object throughout this file: two
// objects count as equal when they write the same calls. Item 0 is the version and item 1 the
// flags.
std::vector<std::string> OptionalCalls(const KvOptionalData& o) {
    OdDwgRecordingFiler filer;
    o.dwgOutFields(&filer);
    return filer.calls();
}

std::vector<std::string> OptionalGroups(const KvOptionalData& o) {
    OdDxfTagFiler filer;
    o.dxfOutFields(&filer);
    return Groups(filer, 1);  // after the owner
}

// The record written through the stream filer, read into `into`.
OdResult ThroughDwg(const KvOptionalData& from, KvOptionalData& into) {
    OdDwgStreamFiler filer;
    from.dwgOutFields(&filer);
    filer.rewind();
    return into.dwgInFields(&filer);
}

// Has the same signature as ThroughDwg, so that a test can loop over both forms by function
// pointer. startReading turns the filer from writing to reading, as rewind does for the stream.
OdResult ThroughDxf(const KvOptionalData& from, KvOptionalData& into) {
    OdDxfTagFiler filer;
    from.dxfOutFields(&filer);
    filer.startReading();
    return into.dxfInFields(&filer);
}

// A VARIANT as text: its type and its value's bytes, or for an array its dimensions, bounds,
// element size and data.
std::string Describe(const VARIANT& v) {
    std::string out = "vt " + std::to_string(v.vt) + ":";
    auto hex = [&](const void* p, size_t n) {
        static const char kHex[] = "0123456789ABCDEF";
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) out += std::string(" ") + kHex[b[i] >> 4] + kHex[b[i] & 15];
    };
    if (v.vt & VT_ARRAY) {
        // A null array gets a text of its own, since the lines below would read through the
        // pointer.
        if (!v.parray) return out + " null";
        SAFEARRAY* a = v.parray;
        out += " dims " + std::to_string(a->cDims) + " bounds";
        // A bound takes 8 bytes: the element count, then the lower bound, each 4 bytes with the
        // low byte first. The array keeps them last dimension first, so a 2 x 3 array shows 3
        // before 2.
        hex(a->rgsabound, 8u * a->cDims);
        size_t count = 1;
        for (USHORT d = 0; d < a->cDims; ++d) count *= a->rgsabound[d].cElements;
        out += " size " + std::to_string(a->cbElements) + " data";
        hex(a->pvData, count * a->cbElements);
        return out;
    }
    // A null string and an empty one are told apart here, which the null BSTR case needs: it is
    // written as an empty string and comes back as one.
    if (v.vt == VT_BSTR) return out + " '" + (v.bstrVal ? OdString(v.bstrVal).toUtf8() : "(null)") + "'";
    // Stays 0 for types that the switch does not list, such as VT_NULL, and the text then ends
    // after the type number.
    size_t size = 0;  // the bytes of the value's type
    switch (v.vt) {
    case VT_I1: case VT_UI1: size = 1; break;
    case VT_I2: case VT_UI2: case VT_BOOL: size = 2; break;
    case VT_I4: case VT_UI4: case VT_R4: size = 4; break;
    case VT_R8: case VT_CY: case VT_DATE: size = 8; break;
    default: break;
    }
    // The members of the union share one address, so the first size bytes from llVal are the value
    // whatever its type. An I2 of -300 is 0xFED4 and appears as D4 FE.
    hex(&v.llVal, size);
    return out;
}

// Fills the data with 1, 2, 3 and so on, byte by byte, without regard to the element type. No two
// bytes are equal up to 255, so a shifted or shortened block cannot pass unseen; the largest array
// here has 32. The caller owns the array and hands it to a Var.
SAFEARRAY* Filled(VARTYPE vt, std::vector<SAFEARRAYBOUND> bounds) {
    SAFEARRAY* a = SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data());
    size_t count = 1;
    for (const SAFEARRAYBOUND& b : bounds) count *= b.cElements;
    auto* bytes = static_cast<unsigned char*>(a->pvData);
    for (size_t i = 0; i < count * a->cbElements; ++i) bytes[i] = static_cast<unsigned char>(i + 1);
    return a;
}

std::string Hex(std::initializer_list<int> bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int b : bytes) out += std::string(1, kHex[(b >> 4) & 15]) + kHex[b & 15];
    return out;
}

// "Bytes n: 01 02 .." and the DXF chunk text of the bytes 1..n.
std::string CountingCall(int n) {
    std::string line = "Bytes " + std::to_string(n) + ":";
    for (int i = 1; i <= n; ++i) {
        // Room for a space, two digits and the terminator, which is enough for i up to 255.
        char b[4];
        std::snprintf(b, sizeof b, " %02X", i);
        line += b;
    }
    return line;
}
// Holds the same bytes as CountingCall and Filled for the same n, without spaces, as a 310 group
// carries them.
std::string CountingChunk(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += Hex({i});
    return text;
}

TEST_F(CustomEntitiesModule, OptionalRecordsAreExactlyTheTables) {
    KvOptionalDataPtr fresh = KvOptionalData::createObject();
    EXPECT_EQ(OptionalCalls(*fresh), (std::vector<std::string>{"Int16 1", "Int16 0"}));
    EXPECT_EQ(OptionalGroups(*fresh), (std::vector<std::string>{"100 KvOptionalData", "70 1", "70 0"}));

    // Every part present, group blocks and roof data together (which the writers now both keep).
    KvOptionalDataPtr all = KvOptionalData::createObject();
    all->setInfoString(OdString(u"info"));
    all->setReferencePoint(OdGePoint3d(1, 2, 3));
    Var i2;
    i2.v.vt = VT_I2;
    i2.v.iVal = -300;
    ASSERT_TRUE(all->appendValue(OdString(u"n"), i2.v));
    const unsigned char group[] = {1, 2, 3};
    all->appendGroupData(group, 3);
    all->setArcLength(true);
    all->setTextFontName(OdString(u"Arial"));
    all->setTextStyle(2);
    all->setDeviceWidth(0.25);
    all->setLayerOrder(-4);
    all->setAcisBody(OdString(u"body"));
    all->setWall2D(true);
    all->setSplineType(3);
    const unsigned char roof[] = {0xAA, 0xBB};
    all->setRoofData(roof, 2);
    // 4095 is 0xFFF, all twelve flags at once. The parts do not follow the order of their bits:
    // values (0x80) come before group blocks (0x4). Arc length and wall 2D have no data of their
    // own and are told by their flags alone, so nothing stands for them between the other parts.
    EXPECT_EQ(OptionalCalls(*all),
              (std::vector<std::string>{"Int16 1", "Int16 4095", "String info", "Point3d 1 2 3", "Int32 1", "String n",
                                        "Int16 2", "Int16 -300", "Int32 1", "Int32 3", "Bytes 3: 01 02 03",
                                        "String Arial", "Int16 2", "Double 0.25", "Int32 -4", "String body", "Int16 3",
                                        "Int32 2", "Bytes 2: AA BB"}));
    EXPECT_EQ(OptionalGroups(*all),
              (std::vector<std::string>{"100 KvOptionalData", "70 1", "70 4095", "1 info", "10 1", "20 2", "30 3",
                                        "90 1", "1 n", "70 2", "70 -300", "90 1", "90 3", "310 010203", "1 Arial",
                                        "70 2", "40 0.25", "90 -4", "1 body", "70 3", "90 2", "310 AABB"}));
    // Both forms read back the same record, into objects that held other parts.
    for (auto through : {&ThroughDwg, &ThroughDxf}) {
        // The object starts with one group block and one value of its own. A reader that appended
        // would end with two of each, and the counts below would show it.
        KvOptionalDataPtr back = KvOptionalData::createObject();
        back->appendGroupData(roof, 2);
        back->appendValue(OdString(u"old"), i2.v);
        ASSERT_EQ(through(*all, *back), eOk);
        EXPECT_EQ(OptionalCalls(*back), OptionalCalls(*all));
        EXPECT_EQ(back->groupDataNumber(), 1);
        EXPECT_EQ(back->valueNumber(), 1);
        // A second read (as undo does) replaces, never appends.
        ASSERT_EQ(through(*all, *back), eOk);
        EXPECT_EQ(OptionalCalls(*back), OptionalCalls(*all));
    }
}

// The first Int16 of a value is its type, and integers go out as signed numbers with the same
// bits. UI1 200 becomes 200 - 256 = -56, UI2 65000 becomes -536, and UI4 4000000000 becomes
// -294967296. A float is widened to a double, so 0.1f shows the digits it really holds. A string
// is UTF-8 in the recorded calls but has one byte a character in the DXF groups.
TEST_F(CustomEntitiesModule, OptionalValuesOfEachTypeThroughBothForms) {
    struct Case {
        const char* what;
        std::function<void(VARIANT&)> make;
        std::vector<std::string> dwg;  // after the name
        std::vector<std::string> dxf;
        // Left empty when the value comes back as it was made. It is given where writing loses
        // something: a null string returns as an empty one, VARIANT_TRUE (-1) returns as 1, and a
        // date returns as 0.
        std::function<void(VARIANT&)> readBack;  // the value as read, when it differs
    };
    const std::string r8Data = CountingCall(32);
    // An array starts with 8192, the bare VT_ARRAY bit, followed by its element type, the size of
    // its bounds in bytes, the bounds, the element size and the data. The 2-D I4 row has 2 bounds
    // of 8 bytes, so 16, and 2 x 3 elements of 4 bytes, so 24 bytes of data.
    const Case cases[] = {
        {"I1", [](VARIANT& v) { v.vt = VT_I1; v.bVal = 0xFB; }, {"Int16 16", "Int8 -5"}, {"70 16", "70 -5"}, {}},
        {"UI1", [](VARIANT& v) { v.vt = VT_UI1; v.bVal = 200; }, {"Int16 17", "Int8 -56"}, {"70 17", "70 -56"}, {}},
        {"I2", [](VARIANT& v) { v.vt = VT_I2; v.iVal = -300; }, {"Int16 2", "Int16 -300"}, {"70 2", "70 -300"}, {}},
        {"UI2", [](VARIANT& v) { v.vt = VT_UI2; v.iVal = static_cast<SHORT>(65000); },
         {"Int16 18", "Int16 -536"}, {"70 18", "70 -536"}, {}},
        {"I4", [](VARIANT& v) { v.vt = VT_I4; v.lVal = -70000; }, {"Int16 3", "Int32 -70000"}, {"70 3", "90 -70000"}, {}},
        {"UI4", [](VARIANT& v) { v.vt = VT_UI4; v.lVal = static_cast<LONG>(4000000000u); },
         {"Int16 19", "Int32 -294967296"}, {"70 19", "90 -294967296"}, {}},
        {"R4", [](VARIANT& v) { v.vt = VT_R4; v.fltVal = 0.1f; },
         {"Int16 4", "Double 0.10000000149011612"}, {"70 4", "40 0.10000000149011612"}, {}},
        {"R8", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 2.5; }, {"Int16 5", "Double 2.5"}, {"70 5", "40 2.5"}, {}},
        {"CY", [](VARIANT& v) { v.vt = VT_CY; v.cyVal.int64 = 0x0102030405060708; },
         {"Int16 6", "Bytes 8: 08 07 06 05 04 03 02 01"}, {"70 6", "310 0807060504030201"}, {}},
        {"BSTR", [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = SysAllocString(u"Gr\u00fcn \u20ac"); },
         {"Int16 8", "String Gr\u00fcn \u20ac"}, {"70 8", "1 Gr\xFCn \x80"}, {}},
        {"null BSTR", [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = nullptr; }, {"Int16 8", "String "}, {"70 8", "1 "},
         [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = SysAllocString(u""); }},
        {"BOOL 1", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = 1; }, {"Int16 11", "Bool 1"}, {"70 11", "70 1"}, {}},
        {"BOOL -1", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; }, {"Int16 11", "Bool 1"},
         {"70 11", "70 1"}, [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = 1; }},
        {"BOOL 0", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = 0; }, {"Int16 11", "Bool 0"}, {"70 11", "70 0"}, {}},
        {"NULL", [](VARIANT& v) { v.vt = VT_NULL; }, {"Int16 1"}, {"70 1"}, {}},
        // A type without an encoding: its type field alone, read back as an empty value of its type.
        {"DATE", [](VARIANT& v) { v.vt = VT_DATE; v.date = 3.5; }, {"Int16 7"}, {"70 7"},
         [](VARIANT& v) { v.vt = VT_DATE; v.date = 0; }},
        {"1-D R8", [](VARIANT& v) { v.vt = VT_ARRAY | VT_R8; v.parray = Filled(VT_R8, {{4, 0}}); },
         {"Int16 8192", "Int16 5", "Int16 8", "Bytes 8: 04 00 00 00 00 00 00 00", "Int16 8", r8Data},
         {"70 8192", "70 5", "70 8", "310 0400000000000000", "70 8", "310 " + CountingChunk(32)}, {}},
        // 2 x 3 and 2 x 3 x 4: the data is the product of the counts (the array keeps its bounds
        // last dimension first).
        {"2-D I4", [](VARIANT& v) { v.vt = VT_ARRAY | VT_I4; v.parray = Filled(VT_I4, {{2, 1}, {3, -1}}); },
         {"Int16 8192", "Int16 3", "Int16 16", "Bytes 16: 03 00 00 00 FF FF FF FF 02 00 00 00 01 00 00 00", "Int16 4",
          CountingCall(24)},
         {"70 8192", "70 3", "70 16", "310 03000000FFFFFFFF0200000001000000", "70 4", "310 " + CountingChunk(24)}, {}},
        {"3-D UI1", [](VARIANT& v) { v.vt = VT_ARRAY | VT_UI1; v.parray = Filled(VT_UI1, {{2, 0}, {3, 0}, {4, 0}}); },
         {"Int16 8192", "Int16 17", "Int16 24",
          "Bytes 24: 04 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00", "Int16 1",
          CountingCall(24)},
         {"70 8192", "70 17", "70 24", "310 040000000000000003000000000000000200000000000000", "70 1",
          "310 " + CountingChunk(24)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected value is built on its own and not copied from value, so each Var frees a
        // string or array that belongs to it alone.
        Var value, expected;
        c.make(value.v);
        (c.readBack ? c.readBack : c.make)(expected.v);
        KvOptionalDataPtr o = KvOptionalData::createObject();
        ASSERT_TRUE(o->appendValue(OdString(u"v"), value.v));
        // 128 is 0x80, the flag for values. The Int32 after it is their number, and each value
        // starts with its name.
        std::vector<std::string> dwg{"Int16 1", "Int16 128", "Int32 1", "String v"};
        dwg.insert(dwg.end(), c.dwg.begin(), c.dwg.end());
        EXPECT_EQ(OptionalCalls(*o), dwg);
        std::vector<std::string> dxf{"100 KvOptionalData", "70 1", "70 128", "90 1", "1 v"};
        dxf.insert(dxf.end(), c.dxf.begin(), c.dxf.end());
        EXPECT_EQ(OptionalGroups(*o), dxf);
        for (auto through : {&ThroughDwg, &ThroughDxf}) {
            KvOptionalDataPtr back = KvOptionalData::createObject();
            ASSERT_EQ(through(*o, *back), eOk);
            // Holds another text before the call, so that a name value() does not set is noticed.
            OdString name(u"stale");
            Var got;
            back->value(0, name, got.v);
            EXPECT_EQ(name, OdString(u"v"));
            EXPECT_EQ(Describe(got.v), Describe(expected.v));
        }
    }
}

TEST_F(CustomEntitiesModule, OptionalFlagAndModifiedMarkRules) {
    const unsigned char bytes[] = {1, 2, 3, 4};
    struct Row {
        const char* what;
        std::function<bool(KvOptionalData&)> act;  // what it answers (true when nothing to answer)
        bool answer;
        int flags;
        // The mark after the last call of act. In several rows it differs from the flags: a spline
        // type of 0 sets its flag without the mark, and an emptied info string leaves the mark
        // without a flag.
        bool modified;
    };
    // Gives a VARIANT with its type set and nothing else. It owns no string or array, so the rows
    // can use it without a Var.
    auto var = [](VARTYPE vt) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        return v;
    };
    // The mark follows the last setter called: a second setGroup(true) leaves it false although
    // the first one set it, and an unchanged layer order does the same after a new width.
    // setAcisBody is apart from this and leaves the mark as it finds it. Values of a refused type
    // set neither flag nor mark, while VT_NULL is accepted although it has no data.
    const Row rows[] = {
        {"info string", [](KvOptionalData& o) { o.setInfoString(OdString(u"x")); return true; }, true, 0x1, true},
        {"info string emptied", [](KvOptionalData& o) { o.setInfoString(OdString(u"x")); o.setInfoString(OdString()); return true; }, true, 0, true},
        {"reference point", [](KvOptionalData& o) { o.setReferencePoint(OdGePoint3d(1, 2, 3)); return true; }, true, 0x2, true},
        {"origin within tolerance", [](KvOptionalData& o) { o.setReferencePoint(OdGePoint3d(1e-12, 0, 0)); return true; }, true, 0, false},
        {"back to the origin", [](KvOptionalData& o) { o.setReferencePoint(OdGePoint3d(1, 2, 3)); o.setReferencePoint(OdGePoint3d()); return true; }, true, 0, true},
        {"group", [](KvOptionalData& o) { o.setGroup(true); return true; }, true, 0x4, true},
        {"group again", [](KvOptionalData& o) { o.setGroup(true); o.setGroup(true); return true; }, true, 0x4, false},
        {"group data", [&](KvOptionalData& o) { o.appendGroupData(bytes, 4); return true; }, true, 0x4, true},
        {"group data of size 0", [&](KvOptionalData& o) { o.appendGroupData(bytes, 0); return true; }, true, 0, false},
        {"group data of null", [](KvOptionalData& o) { o.appendGroupData(nullptr, 4); return true; }, true, 0, false},
        {"arc length", [](KvOptionalData& o) { o.setArcLength(true); return true; }, true, 0x8, true},
        {"style 3, empty font", [](KvOptionalData& o) { o.setTextStyle(3); return true; }, true, 0x10, true},
        {"empty font", [](KvOptionalData& o) { o.setTextFontName(OdString()); return true; }, true, 0, false},
        {"width then unchanged order", [](KvOptionalData& o) { o.setDeviceWidth(0.5); o.setLayerOrder(0); return true; }, true, 0x20, false},
        {"layer order", [](KvOptionalData& o) { o.setLayerOrder(-1); return true; }, true, 0x40, true},
        {"value VT_NULL", [&](KvOptionalData& o) { VARIANT v = var(VT_NULL); return o.appendValue(OdString(u"n"), v); }, true, 0x80, true},
        {"value VT_EMPTY", [&](KvOptionalData& o) { VARIANT v = var(VT_EMPTY); return o.appendValue(OdString(u"n"), v); }, false, 0, false},
        {"value of type 0x20", [&](KvOptionalData& o) { VARIANT v = var(0x20); return o.appendValue(OdString(u"n"), v); }, false, 0, false},
        {"value of type 0x40", [&](KvOptionalData& o) { VARIANT v = var(0x40); return o.appendValue(OdString(u"n"), v); }, false, 0, false},
        {"array of VT_EMPTY", [&](KvOptionalData& o) { VARIANT v = var(VT_ARRAY); return o.appendValue(OdString(u"n"), v); }, false, 0, false},
        {"ACIS body leaves the mark", [](KvOptionalData& o) { o.setModified(true); o.setAcisBody(OdString(u"b")); return true; }, true, 0x100, true},
        {"ACIS body sets no mark", [](KvOptionalData& o) { o.setAcisBody(OdString(u"b")); return true; }, true, 0x100, false},
        {"wall 2D", [](KvOptionalData& o) { o.setWall2D(true); return true; }, true, 0x200, true},
        {"spline type 0", [](KvOptionalData& o) { o.setSplineType(0); return true; }, true, 0x400, false},
        {"spline type 2", [](KvOptionalData& o) { o.setSplineType(2); return true; }, true, 0x400, true},
        {"roof data", [&](KvOptionalData& o) { o.setRoofData(bytes, 4); return true; }, true, 0x800, true},
        {"same roof again", [&](KvOptionalData& o) { o.setRoofData(bytes, 4); o.setModified(false); o.setRoofData(bytes, 4); return true; }, true, 0x800, false},
        {"roof cleared", [&](KvOptionalData& o) { o.setRoofData(bytes, 4); o.setModified(false); o.setRoofData(nullptr, 0); return true; }, true, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KvOptionalDataPtr o = KvOptionalData::createObject();
        EXPECT_EQ(row.act(*o), row.answer);
        // Item 1 of the calls is the flags word, so the flags are checked as they would be stored.
        EXPECT_EQ(OptionalCalls(*o).at(1), "Int16 " + std::to_string(row.flags));
        EXPECT_EQ(o->isModified(), row.modified);
    }

    // The text part holds the empty font name with style 3; the origin is held though not stored.
    KvOptionalDataPtr o = KvOptionalData::createObject();
    o->setTextStyle(3);
    EXPECT_EQ(OptionalCalls(*o), (std::vector<std::string>{"Int16 1", "Int16 16", "String ", "Int16 3"}));
    EXPECT_TRUE(o->isText());
}

TEST_F(CustomEntitiesModule, OptionalRoofDataKeepsApartFromGroupBlocks) {
    const unsigned char a[] = {1, 2}, b[] = {3, 4, 5}, roof[] = {9, 9, 9, 9}, other[] = {7};
    KvOptionalDataPtr o = KvOptionalData::createObject();
    o->appendGroupData(a, 2);
    o->setRoofData(roof, 4);
    o->setRoofData(roof, 4);  // equal bytes: still one roof
    o->appendGroupData(b, 3);  // a block after the roof stays a block
    EXPECT_EQ(o->groupDataNumber(), 2);
    const unsigned char* bytes = nullptr;
    int size = 0;
    o->groupData(1, bytes, size);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(bytes, b, 3), 0);
    // Index 2 is one past the last block. Pointer and size still hold the block read before, so
    // the checks prove that the call sets them to null and 0.
    o->groupData(2, bytes, size);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0);
    // roofData answers the size and gives the pointer through its argument; groupData gives both
    // through arguments.
    ASSERT_EQ(o->roofData(bytes), 4);
    EXPECT_EQ(std::memcmp(bytes, roof, 4), 0);
    // Other bytes replace the roof.
    o->setRoofData(other, 1);
    ASSERT_EQ(o->roofData(bytes), 1);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(o->groupDataNumber(), 2);
    // Cleared: no bytes, the size as given.
    o->setRoofData(nullptr, -2);
    EXPECT_EQ(o->roofData(bytes), -2);
    EXPECT_EQ(bytes, nullptr);
}

TEST_F(CustomEntitiesModule, OptionalArrayRecordsOfOtherSizesReadSafely) {
    struct Case {
        const char* what;
        std::vector<std::string> value;  // after "1 v", "70 8192"
        OdResult result;
        // The text that Describe should give for the value read. It is left empty for records that
        // fail, where there is no value to describe.
        std::string got;
    };
    // The two literals join into one chunk of 16 bytes: two bounds, each with 2 elements from
    // lower bound 0. With I2 elements the array then holds 2 x 2 x 2 = 8 bytes, which the first
    // two rows fill with 3 bytes and with 12.
    const std::string twoByTwo = "310 0200000000000000" "0200000000000000";
    // The bounds and the element type decide the array's size, not the data chunk. Of 12 bytes of
    // bounds the first 8 give one dimension and the other 4 are dropped. With an element size of 0
    // the array still gets the 4 bytes of I4 for each element, all zero. A count of 0x7FFFFFFF
    // with one byte of data gives a null array and eOk, while a missing data chunk fails the
    // record.
    const Case cases[] = {
        {"short chunk: the rest zero", {"70 2", "70 16", twoByTwo, "70 2", "310 010203"}, eOk,
         "vt 8194: dims 2 bounds 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 size 2 data 01 02 03 00 00 00 00 00"},
        {"long chunk: up to the array", {"70 2", "70 16", twoByTwo, "70 2", "310 0102030405060708090A0B0C"}, eOk,
         "vt 8194: dims 2 bounds 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 size 2 data 01 02 03 04 05 06 07 08"},
        {"bounds size not a multiple of 8", {"70 2", "70 12", "310 020000000000000007000000", "70 2", "310 0A0B0C0D"},
         eOk, "vt 8194: dims 1 bounds 02 00 00 00 00 00 00 00 size 2 data 0A 0B 0C 0D"},
        {"element size 0: no data block", {"70 3", "70 8", "310 0300000000000000", "70 0"}, eOk,
         "vt 8195: dims 1 bounds 03 00 00 00 00 00 00 00 size 4 data 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"no dimensions: a null array", {"70 5", "70 0", "310 ", "70 0"}, eOk, "vt 8197: null"},
        {"a huge array for a short chunk: a null array", {"70 5", "70 8", "310 FFFFFF7F00000000", "70 1", "310 01"},
         eOk, "vt 8197: null"},
        {"a data block that no writer can write", {"70 5", "70 16", "310 FFFFFFFF00000000FFFFFFFF00000000", "70 8"},
         eBadDxfSequence, ""},
        {"the data chunk missing", {"70 5", "70 8", "310 0100000000000000", "70 8", "90 0"}, eBadDxfSequence, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The common start of each record: version 1, the flag for values, one value named v, and
        // the array type. The row goes on from the element type.
        std::vector<std::string> groups{"100 KvOptionalData", "70 1", "70 128", "90 1", "1 v", "70 8192"};
        groups.insert(groups.end(), c.value.begin(), c.value.end());
        OdDxfTagFiler filer;
        Fill(filer, groups);
        KvOptionalDataPtr o = KvOptionalData::createObject();
        ASSERT_EQ(o->dxfInFields(&filer), c.result);
        if (c.result != eOk) {
            EXPECT_EQ(o->valueNumber(), 0);  // a failed read leaves the object as it was
            continue;
        }
        OdString name;
        Var got;
        o->value(0, name, got.v);
        EXPECT_EQ(Describe(got.v), c.got);
        // What was read writes a record that reads back the same.
        KvOptionalDataPtr back = KvOptionalData::createObject();
        ASSERT_EQ(ThroughDwg(*o, *back), eOk);
        // Compared with what the object itself writes, not with the groups it was read from. The
        // two can differ: 12 bytes of bounds are kept as one bound of 8 bytes.
        EXPECT_EQ(OptionalCalls(*back), OptionalCalls(*o));
    }
}

TEST_F(CustomEntitiesModule, OptionalReadersRefuseWhatTheyDoNotExpect) {
    struct Case {
        const char* what;
        std::vector<std::string> groups;
        OdResult result;
    };
    // A result also tells which check came first. The record without a marker carries version 9,
    // yet it gives eBadDxfSequence and not the eReadError of a later version, so the marker is
    // tested before the version. Counts are read as unsigned: -1 stands for 4294967295 and -2 for
    // 4294967294, and the read must end with the groups and not with the count.
    const Case cases[] = {
        {"no subclass marker, before the version", {"70 9", "70 0"}, eBadDxfSequence},
        {"a later version", {"100 KvOptionalData", "70 2", "70 0"}, eReadError},
        {"flags of another code", {"100 KvOptionalData", "70 1", "90 0"}, eBadDxfSequence},
        {"the end before the flags", {"100 KvOptionalData", "70 1"}, eBadDxfSequence},
        {"an info string of another code", {"100 KvOptionalData", "70 1", "70 1", "3 x"}, eBadDxfSequence},
        {"a count near 2^32 with one value", {"100 KvOptionalData", "70 1", "70 128", "90 -1", "1 v", "70 1"}, eBadDxfSequence},
        {"a group count near 2^32", {"100 KvOptionalData", "70 1", "70 4", "90 -2", "90 1", "310 01"}, eBadDxfSequence},
        {"a negative group size", {"100 KvOptionalData", "70 1", "70 4", "90 1", "90 -1", "310 01"}, eBadDxfSequence},
        {"an unknown value type: its field alone", {"100 KvOptionalData", "70 1", "70 128", "90 1", "1 v", "70 4095"}, eOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDxfTagFiler filer;
        Fill(filer, c.groups);
        KvOptionalDataPtr o = KvOptionalData::createObject();
        // Set before the read to show that a failed one changes nothing. After a successful read
        // it is not checked, since the record without an info string replaces what the object
        // held.
        o->setInfoString(OdString(u"kept"));
        EXPECT_EQ(o->dxfInFields(&filer), c.result);
        if (c.result != eOk) EXPECT_EQ(o->infoString(), OdString(u"kept"));
    }

    // DWG: a group block larger than the stream is a read error before anything is sized for it.
    OdDwgStreamFiler dwg;
    dwg.wrInt16(1);
    dwg.wrInt16(KvOptionalData::kGroup);
    dwg.wrInt32(1);
    // The block claims 2147483647 bytes, and only two follow.
    dwg.wrInt32(0x7FFFFFFF);
    dwg.wrBytes("ab", 2);
    dwg.rewind();
    // Counts allocations, not bytes, and is read before createObject, so the limit of 8 covers
    // those of the new object as well as those of the read.
    const OdUInt64 before = odrxAllocCounts().allocations;
    KvOptionalDataPtr o = KvOptionalData::createObject();
    EXPECT_EQ(o->dwgInFields(&dwg), eReadError);
    EXPECT_LT(odrxAllocCounts().allocations - before, 8u);
    // A later version.
    OdDwgStreamFiler later;
    later.wrInt16(2);
    later.rewind();
    EXPECT_EQ(o->dwgInFields(&later), eReadError);
}

TEST_F(CustomEntitiesModule, UndoOfAChangedOptionalDataGivesBackTheSameRecord) {
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    KvOptionalDataPtr made = KvOptionalData::createObject();
    made->setInfoString(OdString(u"before"));
    Var arr;
    arr.v.vt = VT_ARRAY | VT_R8;
    arr.v.parray = Filled(VT_R8, {{2, 0}, {2, 0}});
    made->appendValue(OdString(u"a"), arr.v);
    const unsigned char roof[] = {5, 6};
    made->setRoofData(roof, 2);
    const OdDbObjectId id = db->addOdDbObject(made.get());
    // The record is taken while made still refers to the object. The pointer is then dropped, so
    // that it does not keep the object in use when it is opened for writing below.
    const std::vector<std::string> before = OptionalCalls(*made);
    made = nullptr;

    db->startUndoRecord();
    {
        // The inner block ends the write access before the undo, because the smart pointer closes
        // the object when it goes out of scope. The changes touch an existing text, add a value
        // and a group block, and remove the roof, so the undo has to bring parts back as well as
        // take them away.
        KvOptionalDataPtr o = id.openObject(OdDb::kForWrite);
        o->setInfoString(OdString(u"after"));
        o->appendValue(OdString(u"b"), arr.v);
        o->appendGroupData(roof, 2);
        o->setRoofData(nullptr, 0);
    }
    // Makes sure that the changes arrived. Without this check the comparison after the undo would
    // also pass if nothing had been changed at all.
    EXPECT_NE(OptionalCalls(*KvOptionalDataPtr(id.openObject())), before);
    db->undo();
    EXPECT_EQ(OptionalCalls(*KvOptionalDataPtr(id.openObject())), before);
}

TEST_F(CustomEntitiesModule, TheFixtureFileLoadsItsOptionalDataAndSavesItAgain) {
    const std::string fixture = std::string(GX_TEST_DATA_DIR) + "/optional.dxf";
    OdResult r = eFileError;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(fixture.c_str()), &r);
    ASSERT_EQ(r, eOk);
    // The loop over the values and the checks after it rest on this single record, so another
    // number ends the test here.
    ASSERT_EQ(db->numClassRecords(), 1u);
    const OdDbDatabase::ClassRecord record = db->classRecordAt(0);
    ASSERT_EQ(record.result, eOk);
    KvOptionalDataPtr o = record.id.safeOpenObject();
    ASSERT_EQ(o->valueNumber(), 3);
    // The first two texts are complete. The third stops after the word data, so the array's type,
    // bounds and element size are checked here, and its bytes only through the comparison of the
    // files at the end. Its bounds are 3 elements from 0 and 2 from 1, last dimension first.
    const char* expected[] = {"vt 2: D4 FE", "vt 8: 'Stra\u00dfe'",
                              "vt 8197: dims 2 bounds 03 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 size 8 data"};
    for (int i = 0; i < 3; ++i) {
        OdString name;
        Var v;
        o->value(i, name, v.v);
        // The text is cut to the length of the expected one, so just the beginning has to agree.
        EXPECT_EQ(Describe(v.v).substr(0, std::strlen(expected[i])), expected[i]);
    }
    EXPECT_EQ(o->groupDataNumber(), 2);
    const unsigned char* roof = nullptr;
    EXPECT_EQ(o->roofData(roof), 3);
    const std::string out = ::testing::TempDir() + "custom_entities_optional_copy.dxf";
    ASSERT_EQ(db->writeDxfFile(OdString(out.c_str())), eOk);
    // As both files must be equal to the last character, this also covers what the checks above
    // leave out, such as the names of the values and the contents of the group blocks and the
    // roof.
    EXPECT_EQ(ReadText(out), ReadText(fixture));
    std::remove(out.c_str());
}

} // namespace
