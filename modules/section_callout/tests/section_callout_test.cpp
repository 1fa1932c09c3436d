// The section line as the host meets it: SectionCallout.so loaded through the host's regen-module
// loader, its exports bound by name and reached through the host's property, request and regen calls.
#include "section_fixture.h"

#include <afxwin.h>
#include <appapi.h>
#include <proppages.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// An application object of the class library, so that the module's start-up joins it.
CWinApp g_theApp("section tests");

// Little-endian bytes of the record as the table lays it out, with the values given.
std::vector<unsigned char> ExpectedRecord(double height) {
    std::vector<unsigned char> out;
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i, v >>= 8)
            out.push_back(static_cast<unsigned char>(v & 0xFF));
    };
    auto putDouble = [&](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        put(bits, 8);
    };
    put(76, 4), put(4, 4);
    put(1, 4), put(16, 4), put(18, 4), put(1, 2);
    put(2, 4), put(30, 4), put(18, 4), put(1, 2);
    put(4, 4), put(44, 4), put(5, 4), putDouble(height);
    put(5, 4), put(64, 4), put(5, 4), putDouble(1.0);
    return out;
}

TEST_F(SectionTest, RegisteredWithItsCaptionAndEveryOperationBound) {
    char text[64];
    RegenMethodDescription(app_, method_, text, sizeof text);
    EXPECT_STREQ(text, "Section Line");
    EXPECT_EQ(HostRegenTypeCaption(kType), "Section Line");
    for (const void* op : {(const void*)ops_->propertyCount, (const void*)ops_->propertyMap,
                           (const void*)ops_->propertyName, (const void*)ops_->propertyType,
                           (const void*)ops_->getIDsOfNames, (const void*)ops_->getProperty,
                           (const void*)ops_->setProperty, (const void*)ops_->setDefaults,
                           (const void*)ops_->updateDefaults, (const void*)ops_->request, (const void*)ops_->regen,
                           (const void*)ops_->draw, (const void*)ops_->canNodeEdit})
        EXPECT_NE(op, nullptr);
    // The start-up joined the class library's application as an extension library.
    EXPECT_EQ(AfxExtensionLibraryCount(GetModuleHandleA("SectionCallout")), 1);
    // A second load gives the same type without a second start-up.
    EXPECT_EQ(HostLoadRegenModule("SectionCallout"), 1);
    EXPECT_EQ(AfxExtensionLibraryCount(GetModuleHandleA("SectionCallout")), 1);
    // RegenInit's arrays hold the ANSI bytes as they are.
    auto init = reinterpret_cast<RegenInitProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("SectionCallout"), "RegenInit")));
    ASSERT_NE(init, nullptr);
    SAFEARRAY* names = nullptr;
    SAFEARRAY* captions = nullptr;
    EXPECT_EQ(init(&names, &captions), 1);
    LONG i = 0;
    BSTR name = nullptr;
    ASSERT_EQ(SafeArrayGetElement(names, &i, &name), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), SysStringByteLen(name)), "SectionCallout");
    SysFreeString(name);
    SafeArrayDestroy(names);
    SafeArrayDestroy(captions);
    EXPECT_EQ(ops_->canNodeEdit(nullptr), 1);
}

TEST_F(SectionTest, PropertyTable) {
    struct Row {
        const char* name;
        const char* text;
        LONG typeWord;
        WORD valueType, secondType, typeFlag, unitFlag;
        int state;
    };
    const Row rows[] = {
        {"$VERSION", "Version", 18, VT_UI2, VT_UI2, 0, 0, 1},
        {"$TYPE", "Type", 262162, VT_UI2, VT_UI2, 4, 0, 1},
        {"$SIDE", "Side", 65541, VT_R8, VT_R8, 1, 0x4000, 7},
        {"$HEIGHT", "Height", 65541, VT_R8, VT_R8, 1, 0x4000, 7},
        {"ExplodeScale", "", 65541, VT_R8, VT_R8, 1, 0, 1},
    };
    GraphicStruct* g = NewSection();
    EXPECT_EQ(ops_->propertyCount(g), 5);
    LONG map[5] = {};
    EXPECT_EQ(ops_->propertyMap(g, map), 5);
    EXPECT_EQ(std::vector<LONG>(map, map + 5), (std::vector<LONG>{1, 2, 3, 4, 5})); // indices, not ids
    for (int index = 1; index <= 5; ++index) {
        const Row& row = rows[index - 1];
        SCOPED_TRACE(row.name);
        const LONG id = base_ + index;
        char text[64];
        EXPECT_EQ(ops_->propertyName(g, id, text, sizeof text, 0), int(std::strlen(row.name)));
        EXPECT_STREQ(text, row.name);
        EXPECT_EQ(ops_->propertyName(g, id, text, sizeof text, 1), int(std::strlen(row.text)));
        EXPECT_STREQ(text, row.text);
        EXPECT_EQ(ops_->propertyType(g, id, 0), row.typeWord);
        EXPECT_EQ(GraphicPropertyType(g, id, 1), row.valueType);
        RegenPropertyStateRequest state{0, 0, id};
        EXPECT_EQ(Request(g, kRegenRequestPropertyState, &state), row.state);
        // Every field of the description, by each bit of its mask.
        RegenPropertyDescRequest desc{};
        desc.id = id;
        desc.mask = 0x33F;
        desc.value = desc.extra = 99;
        ASSERT_EQ(Request(g, kRegenRequestPropertyDescription, &desc), 0);
        EXPECT_EQ(desc.valueType, row.valueType);
        EXPECT_EQ(desc.secondType, row.secondType);
        EXPECT_EQ(desc.typeFlag, row.typeFlag);
        EXPECT_EQ(desc.value, 0);
        EXPECT_EQ(std::u16string(desc.name, SysStringLen(desc.name)),
                  std::u16string(row.name, row.name + std::strlen(row.name)));
        EXPECT_EQ(std::u16string(desc.displayText, SysStringLen(desc.displayText)),
                  std::u16string(row.text, row.text + std::strlen(row.text)));
        EXPECT_EQ(desc.unitFlag, row.unitFlag);
        EXPECT_EQ(desc.extra, 0);
        SysFreeString(desc.name);
        SysFreeString(desc.displayText);
    }
    // The names the automation sees, after the host's own.
    EXPECT_EQ(GraphicPropertyCount(g), HOST_PROPERTY_BUILTIN_COUNT + 5);
    char name[32];
    GraphicPropertyName(g, base_ + 4, name, sizeof name);
    EXPECT_STREQ(name, "$HEIGHT");
}

TEST_F(SectionTest, DescriptionFillsOnlyTheMasksFields) {
    GraphicStruct* g = NewSection();
    for (WORD bit : {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x100, 0x200}) {
        SCOPED_TRACE(bit);
        RegenPropertyDescRequest desc{};
        desc.id = base_ + 3;
        desc.mask = bit;
        desc.valueType = desc.secondType = desc.typeFlag = desc.unitFlag = 0xEEEE;
        desc.value = desc.extra = 77;
        ASSERT_EQ(Request(g, kRegenRequestPropertyDescription, &desc), 0);
        EXPECT_EQ(desc.valueType, bit == 0x1 ? VT_R8 : 0xEEEE);
        EXPECT_EQ(desc.secondType, bit == 0x2 ? VT_R8 : 0xEEEE);
        EXPECT_EQ(desc.typeFlag, bit == 0x4 ? 1 : 0xEEEE);
        EXPECT_EQ(desc.value, bit == 0x8 ? 0 : 77);
        EXPECT_EQ(desc.name != nullptr, bit == 0x10);
        EXPECT_EQ(desc.displayText != nullptr, bit == 0x20);
        EXPECT_EQ(desc.unitFlag, bit == 0x100 ? 0x4000 : 0xEEEE);
        EXPECT_EQ(desc.extra, bit == 0x200 ? 0 : 77);
        SysFreeString(desc.name);
        SysFreeString(desc.displayText);
    }
    // A foreign id (a host property, an index past the table) fills nothing.
    for (LONG id : {LONG(HOST_PROPERTY_PEN_COLOR), base_, base_ + 6}) {
        RegenPropertyDescRequest desc{};
        desc.id = id;
        desc.mask = 0xFFFF;
        EXPECT_EQ(Request(g, kRegenRequestPropertyDescription, &desc), -1);
        EXPECT_EQ(desc.name, nullptr);
        EXPECT_EQ(desc.valueType, 0);
    }
}

TEST_F(SectionTest, RecordBytesAfterCreationAndEachSet) {
    GraphicStruct* g = NewSection();
    EXPECT_EQ(DataChild(g), nullptr); // made lazily
    EXPECT_EQ(GetDouble(g, 4), 10.0);
    ASSERT_NE(DataChild(g), nullptr);
    EXPECT_EQ(RecordBytes(g), ExpectedRecord(10.0));

    SetDouble(g, 4, 3.5);
    EXPECT_EQ(RecordBytes(g), ExpectedRecord(3.5));
    const WORD two = 2;
    ops_->setProperty(g, base_ + 1, VT_UI2, &two, 0); // $VERSION and $TYPE stay 1
    ops_->setProperty(g, base_ + 2, VT_UI2, &two, 0);
    EXPECT_EQ(RecordBytes(g), ExpectedRecord(3.5));
    SetDouble(g, 5, 2.0); // a factor: $HEIGHT doubles, ExplodeScale is not stored
    EXPECT_EQ(RecordBytes(g), ExpectedRecord(7.0));
    SetDouble(g, 3, 4.0); // $SIDE is no field of the record
    EXPECT_EQ(RecordBytes(g), ExpectedRecord(7.0));

    // The record travels with a copy of the graphic.
    GraphicStruct* copy = GraphicCopyEx(g, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RecordBytes(copy), ExpectedRecord(7.0));
    EXPECT_NE(GraphicDataGetBlock(DataChild(copy)), GraphicDataGetBlock(DataChild(g)));
    GraphicDispose(&copy);
}

TEST_F(SectionTest, SetsMarkAndAnswerAsTheHostDoes) {
    GraphicStruct* g = NewSection();
    struct Case {
        int index;
        double value;
        double height; // $HEIGHT afterwards, from 10
    };
    const Case cases[] = {
        {1, 5.0, 10.0},      {2, 5.0, 10.0},    {4, 12.5, 12.5},   {5, 2.0, 20.0},  {5, 0.0, 10.0},
        {5, -3.0, 10.0},     {5, HUGE_VAL, 10.0}, {5, NAN, 10.0},  {5, 0.5, 5.0},   {3, 2.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.value);
        SetDouble(g, 4, 10.0);
        GraphicSetDirty(g, 0);
        EXPECT_EQ(SetDouble(g, c.index, c.value), 1); // GraphicSetDirty's answer
        EXPECT_EQ(GraphicGetDirty(g), 1);
        EXPECT_EQ(GetDouble(g, 4), c.height);
        EXPECT_EQ(GetDouble(g, 5), 1.0);
        EXPECT_EQ(GetDouble(g, 1), 1.0);
    }
    // A value that does not convert changes and marks nothing.
    GraphicSetDirty(g, 0);
    BSTR text = SysAllocString(u"tall");
    EXPECT_EQ(ops_->setProperty(g, base_ + 4, VT_BSTR, text, 0), 0);
    SysFreeString(text);
    EXPECT_EQ(GraphicGetDirty(g), 0);
    EXPECT_EQ(GetDouble(g, 4), 10.0);
}

TEST_F(SectionTest, ValuesThroughTheHostInTheCallersType) {
    GraphicStruct* g = NewSection();
    VARIANT v = Get(g, base_ + 1);
    EXPECT_EQ(v.vt, VT_UI2);
    EXPECT_EQ(v.uiVal, 1);
    v = Get(g, base_ + 4);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 10.0);
    LONG asLong = 0;
    ops_->getProperty(g, base_ + 4, 0, VT_I4, &asLong, 0, 0);
    EXPECT_EQ(asLong, 10);
    BSTR text = nullptr;
    ops_->getProperty(g, base_ + 4, 0, VT_BSTR, &text, 0, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"10");
    SysFreeString(text);
    // Set through the host with a VARIANT of another type.
    VARIANT given;
    VariantInit(&given);
    given.vt = VT_I4;
    given.lVal = 3;
    EXPECT_EQ(GraphicSetProperty(g, base_ + 5, VT_VARIANT, &given, 0), 1);
    EXPECT_EQ(GetDouble(g, 4), 30.0);
}

TEST_F(SectionTest, NamesToIdsAndTheDefaultFunctions) {
    GraphicStruct* g = NewSection();
    const char* names[] = {"$height", "$TYPE"};
    LONG ids[2] = {0, 0};
    EXPECT_EQ(ops_->getIDsOfNames(g, names, 2, 0, ids), 1);
    EXPECT_EQ(ids[0], base_ + 4); // any case
    EXPECT_EQ(ids[1], -1);        // only the first name counts
    // A host name through the default function, the graphic's method put back afterwards.
    const char* pen[] = {"PenColor", "$SIDE"};
    EXPECT_EQ(ops_->getIDsOfNames(g, pen, 2, 0, ids), 1);
    EXPECT_EQ(ids[0], HOST_PROPERTY_PEN_COLOR);
    EXPECT_EQ(ids[1], -1);
    EXPECT_EQ(GraphicRecRegenID(g), method_);
    const char* none[] = {"Nothing"};
    EXPECT_EQ(ops_->getIDsOfNames(g, none, 1, 0, ids), 0);
    EXPECT_EQ(ids[0], -1);
    EXPECT_EQ(ops_->getIDsOfNames(g, none, 0, 0, ids), 0); // no room for an id
    LONG id = 0;
    EXPECT_EQ(GraphicGetIDsOfNames(g, "ExplodeScale", 1, 0, &id), 1); // the host's road
    EXPECT_EQ(id, base_ + 5);

    // Foreign ids reach the host's own values with the arguments unchanged.
    GraphicSetPenColor(g, RGB(1, 2, 3));
    LONG colour = 0;
    ops_->getProperty(g, HOST_PROPERTY_PEN_COLOR, 0, VT_I4, &colour, 0, 0);
    EXPECT_EQ(colour, LONG(RGB(1, 2, 3)));
    const double width = 0.75;
    EXPECT_EQ(ops_->setProperty(g, HOST_PROPERTY_PEN_WIDTH, VT_R8, &width, 0), 1);
    EXPECT_EQ(GraphicGetPenWidth(g), 0.75);
    EXPECT_EQ(ops_->propertyType(g, HOST_PROPERTY_PEN_WIDTH, 0), VT_R8);
    char text[16];
    EXPECT_EQ(ops_->propertyName(g, HOST_PROPERTY_LAYER, text, sizeof text, 1), 5);
    EXPECT_STREQ(text, "Layer");
    // A property added by name is the host's too.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = 4.5;
    ASSERT_NE(GraphicAddProperty(g, "Mark", &v), 0);
    ASSERT_EQ(GraphicGetIDsOfNames(g, "mark", 1, 0, &id), 1);
    double mark = 0;
    ops_->getProperty(g, id, 0, VT_R8, &mark, 0, 0);
    EXPECT_EQ(mark, 4.5);

    // The default table: entries 1, 2, 3, 6 and 7 serve, the others fail.
    const HostPropertyFunctions* table = GraphicGetVtbl(0);
    EXPECT_EQ(table->count(g), 0);
    EXPECT_EQ(table->map(g, ids), 0);
    EXPECT_EQ(table->setDefaults(g, nullptr), 0);
    EXPECT_EQ(table->getIDsOfNames(g, names, 1, 0, ids), 0); // never the module's names
    EXPECT_EQ(table->propertyType(g, base_ + 4, 0), VT_EMPTY);
}

TEST_F(SectionTest, RequestsByCode) {
    GraphicStruct* g = NewSection();
    struct Case {
        int code;
        int answer;
    };
    int dummy[32] = {};
    for (const Case& c : std::initializer_list<Case>{{22, 1}, {23, 1}, {83, 1}, {95, 1}, {97, 1}, {38, 0},
                                                   {40, 0}, {189, 0}, {210, -1}, {0, -1}, {1000, -1}, {-5, -1}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Request(g, c.code, dummy), c.answer);
    }
    // 17 writes 1 through its pointer; 53 the base id, when it has a pointer.
    LONG value = 0;
    RegenFlagRequest flag{&value};
    EXPECT_EQ(Request(g, 17, &flag), 0);
    EXPECT_EQ(value, 1);
    RegenBaseIdRequest base{&value};
    EXPECT_EQ(Request(g, 53, &base), 0);
    EXPECT_EQ(value, base_);
    RegenBaseIdRequest noBase{nullptr};
    EXPECT_EQ(Request(g, 53, &noBase), 0);
    // 63 compares two 16-bit words.
    RegenCompareRequest same{7, 7}, differ{7, 8};
    EXPECT_EQ(Request(g, 63, &same), 1);
    EXPECT_EQ(Request(g, 63, &differ), 0);
    // 79: the display name in a host block.
    RegenDisplayNameRequest name{};
    EXPECT_EQ(Request(g, 79, &name), 1);
    ASSERT_NE(name.text, nullptr);
    EXPECT_STREQ(name.text, "Normal Section Line");
    EXPECT_EQ(name.length, 19);
    EXPECT_EQ(DBAPIGetSize(name.text), 20u);
    DBAPIDisposeEx(name.text);
    // 104: the type name for 106.
    for (const Case& c : std::initializer_list<Case>{{106, 1}, {137, -1}, {105, -1}, {142, -1}, {107, 0}, {141, 0}}) {
        SCOPED_TRACE(c.code);
        VARIANT v;
        VariantInit(&v);
        RegenTypeNameRequest typeName{0, c.code, 0, &v};
        EXPECT_EQ(Request(g, 104, &typeName), c.answer);
        EXPECT_EQ(v.vt, c.code == 106 ? VT_BSTR : VT_EMPTY);
        if (v.vt == VT_BSTR) {
            EXPECT_EQ(std::u16string(v.bstrVal), u"Section Line");
        }
        VariantClear(&v);
    }
    // 111: the page title only while the value is 0, at most size - 1 bytes.
    char title[12];
    RegenPageTitleRequest page{0, title, sizeof title, 0};
    EXPECT_EQ(Request(g, 111, &page), 1);
    EXPECT_STREQ(title, "Section Lin");
    EXPECT_EQ(page.state, -1);
    EXPECT_EQ(Request(g, 111, &page), -1);
    // 178: the property tree, recorded by the host.
    int tree = 0;
    RegenPropertyTreeRequest treeRequest{&tree, 42};
    EXPECT_EQ(Request(g, 178, &treeRequest), 1);
    const std::vector<HostDefaultTreeCall> trees = HostRegenDefaultTreeCalls();
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(trees[0].tree, &tree);
    EXPECT_EQ(trees[0].section, "Section Line Properties");
    EXPECT_EQ(trees[0].displayName, "Normal Section Line");
    EXPECT_EQ(trees[0].value, 42);
    EXPECT_EQ(trees[0].kind, 11);
    EXPECT_EQ(trees[0].flag, 0);
    // 180: bits 0x2, 0x4 and 0x8 cleared.
    RegenCapabilityRequest caps{0, 0xFF, 0};
    EXPECT_EQ(Request(g, 180, &caps), 1);
    EXPECT_EQ(caps.answer, 0xF1u);
    // The host's road reaches the same dispatcher.
    EXPECT_EQ(RegenMethodRequest(app_, g, 63, &same), 1);
}

TEST_F(SectionTest, PropertyStatesOfHostIds) {
    AppRecSetActiveDrawing(app_, d_);
    GraphicStruct* g = NewSection();
    auto state = [&](GraphicStruct* graphic, LONG id) {
        RegenPropertyStateRequest r{0, 0, id};
        return Request(graphic, 16, &r);
    };
    for (LONG id = -2; id < 59; ++id) {
        SCOPED_TRACE(id);
        int expected = 0;
        if (id == 1 || id == 2 || id == 3 || id == 4 || id == 11 || id == 12 || id == 19) expected = 7;
        if (id >= 25 && id <= 30) expected = 1;
        if (id == 57) expected = -1;
        EXPECT_EQ(state(g, id), expected);
    }
    EXPECT_EQ(state(g, 137), -1);
    EXPECT_EQ(state(g, 59), 0);
    EXPECT_EQ(state(g, 999), 0);
    // 106: 0 for the drawing's defaults graphic only.
    EXPECT_EQ(state(g, 106), 16);
    EXPECT_EQ(state(DrawingGetDefaults(d_), 106), 0);
    EXPECT_EQ(state(nullptr, 106), 16);
    AppRecSetActiveDrawing(app_, nullptr);
    EXPECT_EQ(state(nullptr, 106), 16); // no drawing at all
}

TEST_F(SectionTest, RequestsOnDrawnChildrenAndWithoutAGraphic) {
    GraphicStruct* g = NewSection();
    GraphicStruct* drawn[2];
    for (GraphicStruct*& child : drawn) {
        child = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        ASSERT_NE(HostGraphicAddGenerated(g, child), 0);
    }
    GraphicStruct* plain = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    ASSERT_NE(GraphicAdd(g, plain), nullptr);
    const LONG colour = RGB(40, 50, 60);
    RegenSetOnChildrenRequest set{HOST_PROPERTY_PEN_COLOR, VT_I4, &colour};
    EXPECT_EQ(Request(g, 82, &set), 0);
    EXPECT_EQ(GraphicGetPenColor(drawn[0]), LONG(colour));
    EXPECT_EQ(GraphicGetPenColor(drawn[1]), LONG(colour));
    EXPECT_NE(GraphicGetPenColor(plain), LONG(colour)); // only the drawn children
    EXPECT_EQ(Request(nullptr, 82, &set), -1);
    // A record-reading code without a record answers -1 instead of reading nothing.
    for (int code : {16, 17, 53, 59, 63, 79, 82, 104, 111, 178, 180})
        EXPECT_EQ(Request(g, code, nullptr), -1) << code;
}

TEST_F(SectionTest, NoApplicationOrNoRegisteredMethodMakesEveryIdForeign) {
    GraphicStruct* g = NewSection();
    const LONG own = base_ + 4;
    auto checkForeign = [&] {
        // Names, types and values come from the host's defaults; nothing of the record is made.
        char text[32] = "x";
        EXPECT_EQ(ops_->propertyName(g, own, text, sizeof text, 0), 0);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(ops_->propertyType(g, own, 0), VT_EMPTY);
        double value = -1;
        ops_->getProperty(g, own, 0, VT_R8, &value, 0, 0);
        EXPECT_EQ(value, -1);
        EXPECT_EQ(SetDouble(g, 4, 3.0), 0);
        const char* names[] = {"$HEIGHT"};
        LONG ids[1] = {0};
        EXPECT_EQ(ops_->getIDsOfNames(g, names, 1, 0, ids), 0);
        EXPECT_EQ(ids[0], -1);
        RegenPropertyDescRequest desc{};
        desc.id = own;
        desc.mask = 0xFFFF;
        EXPECT_EQ(Request(g, 59, &desc), -1);
        EXPECT_EQ(DataChild(g), nullptr);
    };
    HostSetNoApplication(true);
    checkForeign();
    ops_->setDefaults(g, nullptr); // nothing without an application
    HostSetNoApplication(false);
    ASSERT_NE(HostRemoveRegenClass(kType), 0);
    checkForeign();
}

TEST_F(SectionTest, DefaultsOnlyForASectionLineWithAnActiveDrawing) {
    // A new graphic got SetDefaults(graphic, null): $SIDE set to 1 makes the record and a mark.
    AppRecSetActiveDrawing(app_, d_);
    GraphicStruct* g = NewSection();
    EXPECT_NE(DataChild(g), nullptr);
    EXPECT_EQ(GraphicGetDirty(g), 1);
    // Without an active drawing, with a null record, nothing happens.
    AppRecSetActiveDrawing(app_, nullptr);
    GraphicStruct* quiet = NewSection();
    EXPECT_EQ(DataChild(quiet), nullptr);
    // A record names the application: then the active drawing does not matter.
    RegenDefaultsRecord record{app_};
    ops_->setDefaults(quiet, &record);
    EXPECT_NE(DataChild(quiet), nullptr);
    // Another graphic's method: nothing.
    GraphicStruct* other = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    ops_->setDefaults(other, &record);
    EXPECT_EQ(DataChild(other), nullptr);
    GraphicDispose(&other);
    ops_->updateDefaults(nullptr, nullptr);
}

TEST_F(SectionTest, PropertyNameLimitsAndAnEmptyBuffer) {
    GraphicStruct* g = NewSection();
    char text[4];
    EXPECT_EQ(ops_->propertyName(g, base_ + 5, text, sizeof text, 0), 3);
    EXPECT_STREQ(text, "Exp");
    // No room at all: nothing is written, not even before the buffer.
    char guard[3] = {'a', 'b', 'c'};
    EXPECT_EQ(ops_->propertyName(g, base_ + 5, guard + 1, 0, 0), 0);
    EXPECT_EQ(std::string(guard, 3), "abc");
    EXPECT_EQ(ops_->propertyName(g, base_ + 4, guard + 1, 0, 1), 0);
    EXPECT_EQ(std::string(guard, 3), "abc");
    EXPECT_EQ(ops_->propertyName(g, base_ + 4, nullptr, 8, 1), 0);
}

TEST_F(SectionTest, DataChildOfAnyBytesIsReadAtItsOffsets) {
    std::mt19937 random(20261214);
    const size_t blocks = HostBlockCount();
    for (int round = 0; round < 200; ++round) {
        GraphicStruct* g = RegenMethodNewGraphic(app_, method_, GRAPHIC_KIND_CUSTOM, nullptr, 0);
        GetDouble(g, 4); // makes the record
        unsigned char* bytes = static_cast<unsigned char*>(GraphicDataGetBlock(DataChild(g)));
        ASSERT_NE(bytes, nullptr);
        for (int i = 0; i < 76; ++i)
            bytes[i] = static_cast<unsigned char>(random());
        WORD version = 0;
        ops_->getProperty(g, base_ + 1, 0, VT_UI2, &version, 0, 0);
        EXPECT_EQ(version, bytes[20] | (bytes[21] << 8));
        double height = 0, stored = 0;
        ops_->getProperty(g, base_ + 4, 0, VT_R8, &height, 0, 0);
        std::memcpy(&stored, bytes + 48, 8);
        EXPECT_TRUE(std::memcmp(&height, &stored, 8) == 0 || (std::isnan(height) && std::isnan(stored)));
        VARIANT v = Get(g, base_ + 5);
        VariantClear(&v);
        SetDouble(g, 5, 2.0);
        SetDouble(g, 4, 1.0);
        std::memcpy(&stored, bytes + 48, 8);
        EXPECT_EQ(stored, 1.0);
        EXPECT_EQ(GraphicCount(g, 0, 1), 1); // still the one record
        GraphicDispose(&g);
    }
    EXPECT_EQ(HostBlockCount(), blocks); // each record went with its graphic
}

TEST_F(SectionTest, AWrongSizedDataChildIsNoRecord) {
    GraphicStruct* g = RegenMethodNewGraphic(app_, method_, GRAPHIC_KIND_CUSTOM, nullptr, 0);
    ASSERT_EQ(DataChild(g), nullptr);
    for (LONG size : {75, 77, 0}) {
        GraphicStruct* data = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN, 0, 1);
        void* block = DBAPINewEx(size_t(size));
        std::memset(block, 0xFF, size_t(size));
        ASSERT_NE(GraphicDataSet(data, block, size), 0);
        ASSERT_NE(GraphicAdd(g, data), nullptr);
    }
    EXPECT_EQ(GetDouble(g, 4), 10.0); // a new record of its own
    EXPECT_EQ(GraphicCount(g, 0, 1), 4);
    EXPECT_EQ(RecordBytes(g), ExpectedRecord(10.0));
    GraphicDispose(&g);
}

} // namespace
