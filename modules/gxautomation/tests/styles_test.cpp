// A drawing's Styles and the Properties of a Style as a client meets them: activation on both roads
// (with the host's drawing objects, which check the kind of tool, and without), and the named
// properties of a style's tree by name, index and enumeration.
#include "tablestest.h"

#include <coredb/graphicprops.h>
#include <coredb/properties.h>

#include <cstring>

namespace styles_test {

using moduletest::VarI2;
using moduletest::VarI4;
using moduletest::VarMissing;
using tablestest::BstrArg;
using tablestest::ErrorText;
using tablestest::kBlank;
using moduletest::VarR8;

// The status expected from a member whose property tree or host property is gone. Script calls
// reach it through ScriptCode, while Enumerate and Edit, called on the typed interface, return it
// directly.
const HRESULT kDeleted = HRESULT(0x80040007);

// The styles of a client's drawing: "Walls" and "Floors" of the default tree's kind, "Captions" of
// another; each style's tree carries what a test adds with AddProperty.
class StyleTables : public DrawingRoadsTest {
protected:
    void SetUp() override {
        DrawingRoadsTest::SetUp();
        tablestest::AddDrawing(app_object_, &drawing_, &host_);
        // A fatal assertion inside AddDrawing ends that helper alone, so this check is what keeps
        // a null host_ from reaching the calls below.
        if (HasFatalFailure()) return;
        walls_ = HostDrawingAddStyle(host_, "Walls", "Generic Properties");
        floors_ = HostDrawingAddStyle(host_, "Floors", "Generic Properties");
        captions_ = HostDrawingAddStyle(host_, "Captions", "Text Properties");
        ASSERT_TRUE(walls_ && floors_ && captions_);
    }
    // GoogleTest runs TearDown even after SetUp failed fatally, so drawing_ may still be null
    // here. The drawing is released before the base fixture takes down what it was built on.
    void TearDown() override {
        if (drawing_) drawing_->Release();
        drawing_ = nullptr;
        DrawingRoadsTest::TearDown();
    }
    // Passes both the method and the property-get flag, as a script does when the syntax does not
    // tell them apart, so one helper serves Activate and Delete as well as Type and Count.
    static gx::ole::DispatchResult Call(IDispatch* o, const char16_t* name, const std::vector<VARIANT>& args = {}) {
        return gx::ole::DispatchCall(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
    }
    // Turns an object answer into a borrowed pointer: held_ gets its own reference, so callers
    // must not release what they receive. A failed call, a value of another type or a null object
    // all become nullptr, which the tests can assert on.
    IDispatch* Held(gx::ole::DispatchResult r) {
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        r.value.pdispVal->AddRef();
        held_.push_back(r.value.pdispVal);
        return r.value.pdispVal;
    }
    IDispatch* Style(const char* name) {
        VARIANT index = BstrArg(name);
        IDispatch* style = Held(Call(Obj(drawing_, u"Styles"), u"Item", {index}));
        VariantClear(&index);
        return style;
    }
    // Takes over the index and clears it, so a caller can write BstrArg("Height") in place. A
    // VARIANT is passed as a shallow copy, so a caller that kept its own must not use or clear it
    // afterwards.
    IDispatch* Property(IDispatch* properties, VARIANT index) {
        IDispatch* p = Held(Call(properties, u"Item", {index}));
        VariantClear(&index);
        return p;
    }
    // Consumes the value as Property does its index: after the call the caller's copy of a string
    // or array points at freed memory.
    static void AddProperty(GraphicStruct* tree, const char* name, VARIANT value) {
        EXPECT_NE(GraphicAddProperty(tree, name, &value), 0) << name;
        VariantClear(&value);
    }
    static std::string ActiveOfKind(DrawingStruct* d, const char* kind) {
        TableStruct* styles = DrawingGetPropertyStyles(d);
        HostPosition cursor = 0;
        const TableEntry e = TableEntryGetIDFirst(styles, &cursor, kind);
        const char* data = e ? static_cast<const char*>(TableEntryGetData(styles, e)) : nullptr;
        return data ? data : "<none>";
    }

    IDrawing* drawing_ = nullptr;
    DrawingStruct* host_ = nullptr;
    GraphicStruct* walls_ = nullptr;
    GraphicStruct* floors_ = nullptr;
    GraphicStruct* captions_ = nullptr;
};

// ---- Styles and Style ---------------------------------------------------------------------------------

TEST_P(StyleTables, ActivateMakesTheTreeCurrentAndRecordsItsNameByKind) {
    const bool hostDrawing = GetParam();
    IDispatch* defaults = Style("Default");
    IDispatch* walls = Style("Walls");
    IDispatch* captions = Style("Captions");
    ASSERT_TRUE(defaults && walls && captions);
    // Long reads a VARIANT_BOOL as a number, so -1 is true and 0 is false in these checks.
    EXPECT_EQ(Long(defaults, u"Active"), -1);
    // The current style: nothing changes, nothing is recorded.
    EXPECT_EQ(ScriptCode(Call(defaults, u"Activate")), S_OK);
    EXPECT_EQ(TableCount(DrawingGetPropertyStyles(host_)), 0);

    EXPECT_EQ(ScriptCode(Call(walls, u"Activate")), S_OK);
    EXPECT_EQ(Long(walls, u"Active"), -1);
    // Active follows the drawing's current tree and is not a flag of the style: activating Walls
    // turns Default off without a call on Default.
    EXPECT_EQ(Long(defaults, u"Active"), 0);
    EXPECT_EQ(ActiveOfKind(host_, "Generic Properties"), "Walls");
    EXPECT_EQ(ScriptCode(Call(Style("Floors"), u"Activate")), S_OK);
    EXPECT_EQ(ActiveOfKind(host_, "Generic Properties"), "Floors"); // the entry's name grows and shrinks

    // A tree of another kind: refused where the host's drawing object checks the tool.
    gx::ole::DispatchResult other = Call(captions, u"Activate");
    // The same call has two right outcomes. With the host's drawing object the refusal must leave
    // no trace, neither Active nor a table entry; on the other road the style becomes active and
    // is recorded under its own kind.
    if (hostDrawing) {
        EXPECT_EQ(ScriptCode(other), kBlank);
        EXPECT_EQ(ErrorText(other), "Can't activate style because it is not valid for current active tool.");
        EXPECT_EQ(Long(captions, u"Active"), 0);
        EXPECT_EQ(ActiveOfKind(host_, "Text Properties"), "<none>");
    } else {
        EXPECT_EQ(ScriptCode(other), S_OK);
        EXPECT_EQ(Long(captions, u"Active"), -1);
        EXPECT_EQ(ActiveOfKind(host_, "Text Properties"), "Captions");
    }
    // _Defaults gives the parent record of the style's tree, with the host handle packed into a
    // 32-bit number; I4ToHostHandle turns such a number back into a handle.
    EXPECT_EQ(Long(captions, u"_Defaults"), HostHandleToI4(GraphicRecParent(captions_)));
}

TEST_P(StyleTables, PropertiesAreKeptAndTheUnbuiltMembersReportSo) {
    IDispatch* walls = Style("Walls");
    IDispatch* first = Obj(walls, u"Properties");
    ASSERT_NE(first, nullptr);
    // Pointer identity is the point here: a second read hands out the same collection object, not
    // an equal one.
    EXPECT_EQ(Obj(walls, u"Properties"), first);
    IDispatch* styles = Obj(drawing_, u"Styles");
    VARIANT name = BstrArg("New");
    EXPECT_EQ(ScriptCode(Call(styles, u"Add", {name})), HRESULT(E_NOTIMPL));
    VariantClear(&name);
    VARIANT copyName = BstrArg("Copy");
    // An object argument that is present but null: the type is VT_DISPATCH and not VT_EMPTY. It
    // carries no reference, so it needs no VariantClear.
    VARIANT noGraphic;
    VariantInit(&noGraphic);
    noGraphic.vt = VT_DISPATCH;
    noGraphic.pdispVal = nullptr;
    EXPECT_EQ(ScriptCode(Call(walls, u"Duplicate", {copyName})), HRESULT(E_NOTIMPL));
    EXPECT_EQ(ScriptCode(Call(walls, u"AddGraphicProperties", {noGraphic})), HRESULT(E_NOTIMPL));
    EXPECT_EQ(ScriptCode(Call(walls, u"Delete")), HRESULT(E_NOTIMPL));
    VariantClear(&copyName);
}

// A client that holds a Style's Properties, or one Property of them, keeps what it reaches: the Style
// and its tree, whatever it released.
TEST_P(StyleTables, PropertiesKeepTheirStyleWhileHeld) {
    AddProperty(walls_, "Height", VarR8(2.5));
    // This test uses typed interfaces and releases by hand. Objects fetched through Held would
    // stay referenced in held_, and that extra reference would hide the lifetimes being tested.
    Styles* styles = nullptr;
    ASSERT_EQ(drawing_->get_Styles(&styles), S_OK);
    VARIANT index = BstrArg("Walls");
    ::Style* style = nullptr;
    ASSERT_EQ(styles->get_Item(&index, &style), S_OK);
    VariantClear(&index);
    Properties* properties = nullptr;
    ASSERT_EQ(style->get_Properties(&properties), S_OK);
    LONG count = 0;
    EXPECT_EQ(properties->get_Count(&count), S_OK);
    EXPECT_GT(count, 0);
    style->Release(); // the script holds the collection alone
    styles->Release();

    IApplication* application = nullptr;
    EXPECT_EQ(properties->get_Application(&application), S_OK);
    if (application) application->Release();
    IDispatch* parent = nullptr;
    ASSERT_EQ(properties->get_Parent(&parent), S_OK);
    // The style was released above, yet Parent still leads to it by name, so the collection itself
    // must keep the way to its style open.
    EXPECT_EQ(TextOf(parent, u"Name"), "Walls");
    parent->Release();
    LONG again = 0;
    EXPECT_EQ(properties->get_Count(&again), S_OK);
    EXPECT_EQ(again, count);
    VARIANT byName = BstrArg("Height");
    ::Property* p = nullptr;
    ASSERT_EQ(properties->get_Item(&byName, &p), S_OK);
    ::Property* same = nullptr;
    ASSERT_EQ(properties->get_Item(&byName, &same), S_OK);
    EXPECT_EQ(same, p); // one object of a name while it is held
    same->Release();
    VariantClear(&byName);
    properties->Release(); // and then the property alone
    VARIANT value;
    VariantInit(&value);
    // With the collection released too, reading and writing the value both have to reach the
    // host's tree through the property alone.
    ASSERT_EQ(p->get_Value(0, &value), S_OK);
    EXPECT_EQ(value.vt, VT_R8);
    EXPECT_EQ(value.dblVal, 2.5);
    VARIANT higher = VarR8(3.0);
    EXPECT_EQ(p->put_Value(0, &higher), S_OK);
    IDispatch* collection = nullptr;
    // The property can still hand out its collection after the client let go of it, and the Count
    // call shows that this collection is in working order.
    ASSERT_EQ(p->get_Parent(&collection), S_OK);
    EXPECT_EQ(ScriptCode(Call(collection, u"Count")), S_OK);
    collection->Release();
    p->Release();
}

// ---- the properties of a style ------------------------------------------------------------------------

TEST_P(StyleTables, PropertyTypesAndValuesByHostType) {
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_R8;
    // A vector of two doubles with lower bound 0. AddProperty frees it together with the VARIANT
    // that carries it.
    array.parray = SafeArrayCreateVector(VT_R8, 0, 2);
    struct Row {
        const char* name;
        VARIANT stored;
        SHORT type;      // what Type reads
        double number;   // what Value reads, as a number (NaN: a text)
        // A non-null text makes the loop compare Value as a string and leave number unread.
        const char* text;
    };
    // Builds an integer VARIANT of a given type by converting a VT_I4 in place, which
    // VariantChangeType allows. Its result is not checked, so the value must fit the target: 200
    // fits VT_UI1, 300 would not.
    auto typed = [](VARTYPE vt, LONG value) {
        VARIANT v = VarI4(value);
        VariantChangeType(&v, &v, 0, vt);
        return v;
    };
    const Row rows[] = {
        {"AnI2", VarI2(-7), VT_I2, -7, nullptr},
        {"AnI4", VarI4(70000), VT_I4, 70000, nullptr},
        {"AnR8", VarR8(2.5), VT_R8, 2.5, nullptr},
        {"AText", BstrArg("brick"), VT_BSTR, 0, "brick"},
        {"ABool", moduletest::VarBool(true), VT_BOOL, -1, nullptr},
        {"AnUI1", typed(VT_UI1, 200), VT_UI1, 200, nullptr},
        {"AnI1", typed(VT_I1, 5), VT_UI1, 5, nullptr},     // 16 reads as 17
        {"AnUI2", typed(VT_UI2, 600), VT_I2, 600, nullptr}, // 18 reads as 2
        {"AnUI4", typed(VT_UI4, 9), VT_I4, 9, nullptr},     // 19 reads as 3
        {"AnArray", array, SHORT(VT_ARRAY | VT_R8), 0, nullptr},
    };
    // AddProperty clears the stored values, and the rows keep stale copies of them. The loop
    // further down may therefore read name, type, number and text, but not stored.
    for (const Row& row : rows)
        AddProperty(walls_, row.name, row.stored);
    IDispatch* properties = Obj(Style("Walls"), u"Properties");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IDispatch* p = Property(properties, BstrArg(row.name));
        ASSERT_NE(p, nullptr);
        gx::ole::DispatchResult type = Call(p, u"Type");
        ASSERT_EQ(type.hr, S_OK);
        EXPECT_EQ(type.value.iVal, row.type);
        gx::ole::DispatchResult value = Call(p, u"Value");
        ASSERT_EQ(value.hr, S_OK);
        // Arrays are sorted out first because VariantChangeType cannot turn one into a number; for
        // them just the array bit of the value is checked.
        if (row.type & VT_ARRAY) {
            EXPECT_TRUE(value.value.vt & VT_ARRAY);
        } else if (row.text) {
            ASSERT_EQ(value.value.vt, VT_BSTR);
            EXPECT_EQ(gx::WideToAnsi(value.value.bstrVal), row.text);
        } else {
            VARIANT number;
            VariantInit(&number);
            // Converting to a double lets one column cover integers, reals and booleans. True
            // converts to -1, which is why the ABool row expects -1.
            ASSERT_EQ(VariantChangeType(&number, &value.value, 0, VT_R8), S_OK);
            EXPECT_DOUBLE_EQ(number.dblVal, row.number);
        }
        EXPECT_EQ(Long(p, u"Domain"), 2);
        EXPECT_EQ(Long(p, u"Builtin"), 0);
    }
    // A base the object model does not know: a bare E_UNEXPECTED.
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    date.date = 1.0;
    AddProperty(walls_, "ADate", date);
    gx::ole::DispatchResult unknown = Call(Property(properties, BstrArg("ADate")), u"Type");
    EXPECT_EQ(ScriptCode(unknown), HRESULT(E_UNEXPECTED));
    EXPECT_EQ(ErrorText(unknown), "");
    // A value put to an existing property takes the property's type.
    IDispatch* i4 = Property(properties, BstrArg("AnI4"));
    VARIANT seven = BstrArg("7");
    // The text "7" goes in and VT_I4 7 comes out, so the write converts to the stored type and
    // does not change the property into a text.
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(i4, u"Value", seven)), S_OK);
    VariantClear(&seven);
    gx::ole::DispatchResult now = Call(i4, u"Value");
    EXPECT_EQ(now.value.vt, VT_I4);
    EXPECT_EQ(now.value.lVal, 7);
    // The built-in properties come first.
    IDispatch* builtin = Property(properties, VarI4(0));
    EXPECT_EQ(TextOf(builtin, u"Name"), "PenColor");
    EXPECT_EQ(Long(builtin, u"Builtin"), -1);
}

TEST_P(StyleTables, ItemCachesByNameAndAddDeleteFollowTheHost) {
    AddProperty(walls_, "Height", VarR8(2.5));
    IDispatch* properties = Obj(Style("Walls"), u"Properties");
    IDispatch* height = Property(properties, BstrArg("Height"));
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(Property(properties, BstrArg("Height")), height);
    IDispatch* other = Property(properties, BstrArg("HEIGHT")); // the host finds it; the cache does not
    ASSERT_NE(other, nullptr);
    // Two spellings give two objects over one host property, and each reports the spelling it was
    // asked for by, not the host's.
    EXPECT_NE(other, height);
    EXPECT_EQ(TextOf(other, u"Name"), "HEIGHT");
    EXPECT_EQ(ScriptCode(Call(properties, u"Item", {VarI4(-1)})), HRESULT(DISP_E_BADINDEX));
    // Indexes run from 0 to Count - 1, so Count itself is the first one past the end.
    EXPECT_EQ(ScriptCode(Call(properties, u"Item", {VarI4(Long(properties, u"Count"))})), HRESULT(DISP_E_BADINDEX));
    // The index is judged by its type before its value: 0 would be a valid position, but a VT_R8
    // is refused.
    EXPECT_EQ(ScriptCode(Call(properties, u"Item", {VarR8(0)})), HRESULT(DISP_E_TYPEMISMATCH));

    // Add: an existing name is refused; a value makes the host property with the value's own type.
    VARIANT name = BstrArg("Height");
    EXPECT_EQ(ScriptCode(Call(properties, u"Add", {name, VarR8(1)})), HRESULT(E_UNEXPECTED));
    VariantClear(&name);
    name = BstrArg("Count");
    IDispatch* added = Held(Call(properties, u"Add", {name, VarI2(3)}));
    VariantClear(&name);
    ASSERT_NE(added, nullptr);
    LONG id = 0;
    ASSERT_NE(GraphicGetIDsOfNames(walls_, "Count", 1, 0, &id), 0);
    // The value given was a VT_I2 3, and the host must have made the property with that type, not
    // with a wider integer.
    EXPECT_EQ(GraphicPropertyType(walls_, id, 1), VT_I2);
    // Without a value nothing is made: a member that needs the ID fails, and the object leaves the
    // cache (from then on the tree is gone for it).
    for (const char16_t* member : {u"ID", u"Type", u"Value"}) {
        name = BstrArg("Later");
        IDispatch* later = Held(Call(properties, u"Add", {name}));
        VariantClear(&name);
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(GraphicGetIDsOfNames(walls_, "Later", 1, 0, &id), 0);
        EXPECT_EQ(ScriptCode(Call(later, member)), HRESULT(E_FAIL)) << gx::WideToAnsi(member);
        EXPECT_EQ(ScriptCode(Call(later, u"Parent")), HRESULT(E_UNEXPECTED));
        EXPECT_EQ(ScriptCode(Call(later, member)), kDeleted);
    }

    // Delete: the name stays, the tree is gone for the object, Item no longer finds it.
    EXPECT_EQ(ScriptCode(Call(height, u"Delete")), S_OK);
    EXPECT_EQ(TextOf(height, u"Name"), "Height");
    EXPECT_EQ(ScriptCode(Call(height, u"Value")), kDeleted);
    EXPECT_EQ(ScriptCode(Call(height, u"Type")), kDeleted);
    VARIANT gone = BstrArg("Height");
    // The lookup must fail in both places, the cache that held the object and the host's tree; a
    // leftover in either would make Item succeed.
    EXPECT_EQ(ScriptCode(Call(properties, u"Item", {gone})), HRESULT(DISP_E_BADINDEX));
    VariantClear(&gone);
}

TEST_P(StyleTables, ValueWritesRefreshTheCurrentDefaultTreeOnly) {
    AddProperty(walls_, "Height", VarR8(2.5));
    AddProperty(floors_, "Height", VarR8(0.2));
    IDispatch* walls = Style("Walls");
    ASSERT_EQ(ScriptCode(Call(walls, u"Activate")), S_OK);
    IDispatch* current = Property(Obj(walls, u"Properties"), BstrArg("Height"));
    IDispatch* other = Property(Obj(Style("Floors"), u"Properties"), BstrArg("Height"));
    // Read after Activate, so that any refresh made by the activation itself is not counted
    // against the writes below.
    const int before = HostDrawingDefaultTreeUpdates(host_);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(other, u"Value", VarR8(0.3))), S_OK);
    EXPECT_EQ(HostDrawingDefaultTreeUpdates(host_), before);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(current, u"Value", VarR8(3))), S_OK);
    // Exactly one refresh: the write to Floors added none because that tree is not the current
    // one, and the write to Walls adds one.
    EXPECT_EQ(HostDrawingDefaultTreeUpdates(host_), before + 1);
    // Edit asks the host's dialog for the tree; Enumerate lists what the tree has.
    const int edits = HostEditPropertiesCalls();
    EXPECT_EQ(ScriptCode(Call(Obj(walls, u"Properties"), u"Edit")), S_OK);
    EXPECT_EQ(HostEditPropertiesCalls(), edits + 1);
    Properties* typed = nullptr;
    ASSERT_EQ(Obj(walls, u"Properties")->QueryInterface(IID_Properties, reinterpret_cast<void**>(&typed)), S_OK);
    VARIANT ids, names, types;
    ASSERT_EQ(typed->Enumerate(&ids, &names, &types), S_OK);
    EXPECT_EQ(ids.vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(names.vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(types.vt, VT_ARRAY | VT_VARIANT);
    LONG upper = -1;
    SafeArrayGetUBound(names.parray, 1, &upper);
    // The upper bound is the last index, so with a lower bound of 0 the array holds upper + 1
    // names, one for each property of the tree.
    EXPECT_EQ(upper + 1, GraphicPropertyCount(walls_));
    VariantClear(&ids);
    VariantClear(&names);
    VariantClear(&types);
    // A style without a property tree: the members that need it report the object deleted.
    IDispatch* defaultStyle = Style("Default");
    HostPosition cursor = 0;
    // Finds the property tree below the record that _Defaults names, in order to dispose of it
    // behind the object model's back.
    GraphicStruct* defaultProperties = GraphicFirst(
        static_cast<GraphicStruct*>(I4ToHostHandle(Long(defaultStyle, u"_Defaults"))), &cursor, 0, 0xFE7E27FF);
    ASSERT_NE(defaultProperties, nullptr);
    GraphicDispose(&defaultProperties);
    Properties* none = nullptr;
    // The collection can still be fetched once its tree is gone; the failure comes from the
    // members that need the tree.
    IDispatch* defaults = Obj(defaultStyle, u"Properties");
    ASSERT_EQ(defaults->QueryInterface(IID_Properties, reinterpret_cast<void**>(&none)), S_OK);
    EXPECT_EQ(none->Enumerate(&ids, &names, &types), kDeleted);
    EXPECT_EQ(none->Edit(), kDeleted);
    none->Release();
    typed->Release();
}

TEST_P(StyleTables, EnumeratorSkipsClonesAndEnds) {
    IDispatch* properties = Obj(Style("Walls"), u"Properties");
    Properties* typed = nullptr;
    ASSERT_EQ(properties->QueryInterface(IID_Properties, reinterpret_cast<void**>(&typed)), S_OK);
    const LONG count = Long(properties, u"Count");
    // The fixed steps below pass two elements and then skip two more, so they need at least four
    // to stay inside the collection.
    ASSERT_GE(count, 7);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(typed->get__NewEnum(&unknown), S_OK);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    unknown->Release();
    auto nameOf = [](const VARIANT& v) { return TextOf(v.pdispVal, u"Name"); };
    VARIANT one;
    ULONG fetched = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(e->Next(1, &one, &fetched), S_OK);
        VariantClear(&one);
    }
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    ASSERT_EQ(clone->Next(1, &one, nullptr), S_OK);
    IDispatch* third = Property(properties, VarI4(2));
    // The enumerator and Item hand out the same object for position 2, while the enumerator's
    // reference to it is still held.
    EXPECT_EQ(one.pdispVal, third);
    EXPECT_EQ(nameOf(one), TextOf(third, u"Name"));
    VariantClear(&one);
    // From position 2: two more, then past the end.
    EXPECT_EQ(e->Skip(2), S_OK);
    // The enumerator stands at 4 after the skip above, so going on by the full count must run past
    // the end; with 7 properties only 3 are left.
    EXPECT_EQ(e->Skip(ULONG(count)), S_FALSE);
    // A value Next would not give here, so the check for 0 proves that the count is written even
    // when nothing is fetched.
    fetched = 9;
    EXPECT_EQ(e->Next(1, &one, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // More than one element needs a place for the count. The enumerator is already at its end, so
    // E_POINTER in place of S_FALSE shows that the arguments are checked first.
    EXPECT_EQ(e->Next(2, &one, nullptr), HRESULT(E_POINTER));
    EXPECT_EQ(e->Reset(), S_OK);
    // One slot more than there are properties: the request cannot be filled, so Next must return
    // S_FALSE and still deliver all of them. The spare slot stays empty and is not cleared.
    std::vector<VARIANT> all(size_t(count) + 1);
    EXPECT_EQ(e->Next(ULONG(all.size()), all.data(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, ULONG(count));
    for (ULONG i = 0; i < fetched; ++i)
        VariantClear(&all[i]);
    clone->Release();
    e->Release();
    typed->Release();
}

// Runs each test twice, with false and with true; the tests read the parameter as whether the
// host's drawing object is used.
INSTANTIATE_TEST_SUITE_P(Roads, StyleTables, ::testing::Bool());

} // namespace styles_test
