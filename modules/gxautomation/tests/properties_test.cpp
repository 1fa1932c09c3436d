// A graphic's Properties and Attributes collections, late-bound: Item by index and by name (the
// registry of live Property objects, '%' names, attribute tags), values of every type road, Add,
// Delete, Enumerate, the enumerator, and the collections' life beside the Graphic object.
#include "application.h"
#include "grfobj.h"
#include "propobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <cstring>
#include <string>
#include <vector>

namespace properties_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using gx::ole::DispatchPut;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;
using varianttest::R8;
using varianttest::Text;

// A regen class with a 16-bit unsigned property, an array of reals and a free-typed one.
const char* const kTestClass = "PropertiesTestClass";

// Drives the property collections of drawing graphics as a script would, mostly through late-bound
// IDispatch calls, and checks the host graphic behind them. The fixture builds graphics under the
// model root, wraps them in automation objects and reaches a collection from there with Props.
// References that must last to the end of a test go into held_, which TearDown releases before the
// drawing closes. Results kept in local variables hold their objects for a shorter time, and
// several tests depend on that difference.
class PropertiesTest : public DrawingTest {
protected:
    // The base fixture comes first because app_ and drawing_ are used here. An ASSERT that fails
    // leaves this method early, yet TearDown still runs, so the members start as null or 0.
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        root_ = DrawingGetModelRoot(drawing_);
        // The schema types are chosen to differ from what a script sees: VT_UI2 is later read as
        // VT_I2, and VT_VARIANT is reported as VT_EMPTY. Custom() attaches this class to a
        // graphic, and without it the names Count16, Knots and Free do not resolve.
        regen_ = HostRegisterRegenClass(HostRegenClass{
            kTestClass, {{"Count16", VT_UI2}, {"Knots", VT_ARRAY | VT_R8}, {"Free", VT_VARIANT}}, {}, {}, {}});
        ASSERT_NE(regen_, 0);
    }
    // Undoes SetUp in reverse: objects first, then the drawing whose graphics they wrap, then the
    // application's reference, and the base fixture last. An object pushed to held_ twice is
    // released twice, matching one AddRef per push.
    void TearDown() override {
        for (IDispatch* d : held_)
            d->Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    // A refused GraphicAdd is recorded as a failure without stopping the test, and the graphic is
    // returned all the same.
    GraphicStruct* Add(GraphicStruct* parent, int kind) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        EXPECT_NE(GraphicAdd(parent, g), nullptr);
        return g;
    }
    // An insert with attribute texts of the given tags (values "v" + tag) and three added properties.
    GraphicStruct* Insert(const std::vector<std::string>& tags) {
        // The attribute texts are children of the insert, while the three names added below are
        // properties of the insert itself. Both show up in its Properties collection, the
        // attributes after the properties.
        GraphicStruct* insert = Add(root_, GRAPHIC_KIND_INSERT);
        for (const std::string& tag : tags) {
            GraphicStruct* text = Add(insert, GRAPHIC_KIND_TEXT);
            EXPECT_TRUE(GraphicTextSetAttribute(text, nullptr, tag.c_str()));
            GraphicSetInfoString(text, ("v" + tag).c_str());
        }
        // All three added properties start as the integer 1, which OneLiveObjectPerName reads back
        // through Weight.
        VARIANT v = I4(1);
        for (const char* name : {"Weight", "Height", "Depth"})
            EXPECT_TRUE(GraphicAddProperty(insert, name, &v));
        return insert;
    }
    // A custom graphic whose regen method supplies the test class's schema. A custom graphic made
    // by Add alone has no such method, which is what the "% without method" case needs.
    GraphicStruct* Custom() {
        GraphicStruct* g = Add(root_, GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, regen_);
        return g;
    }
    // The graphic's object (held by the fixture).
    IDispatch* Wrap(GraphicStruct* g) {
        CGraphicObject* object = nullptr;
        EXPECT_EQ(GraphicObjectFromHost(g, &object, TRUE, nullptr, nullptr), S_OK);
        IDispatch* d = static_cast<IGraphic*>(object);
        d->AddRef();
        held_.push_back(d);
        return d;
    }
    // An object a member answers (held by the fixture); null when it fails.
    IDispatch* Object(IDispatch* from, const char16_t* member, std::vector<VARIANT> args = {}) {
        auto r = DispatchGet(from, member, args);
        for (VARIANT& a : args)
            VariantClear(&a);
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        IDispatch* d = r.value.pdispVal;
        d->AddRef();
        held_.push_back(d);
        return d;
    }
    IDispatch* Props(GraphicStruct* g, const char16_t* which = u"Properties") { return Object(Wrap(g), which); }
    // The index is consumed. It arrives as a shallow copy, so clearing it frees the caller's BSTR
    // too, and the caller must neither clear nor reuse a text variant afterwards. The returned
    // result carries the reference to the property, which lets a test decide how long the object
    // lives.
    static gx::ole::DispatchResult Item(IDispatch* props, VARIANT index) {
        auto r = DispatchGet(props, u"Item", {index});
        VariantClear(&index);
        return r;
    }
    // The object Item answers, held by the fixture (null when Item fails).
    IDispatch* ItemObject(IDispatch* props, VARIANT index) {
        auto r = Item(props, index);
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        r.value.pdispVal->AddRef();
        held_.push_back(r.value.pdispVal);
        return r.value.pdispVal;
    }
    // A method call with one argument, which is freed afterwards.
    static gx::ole::DispatchResult Call(IDispatch* object, const char16_t* name, VARIANT arg) {
        // DispatchCall gets a shallow copy of arg, so the text has to stay allocated until the
        // call returns and is freed just after.
        auto r = DispatchCall(object, name, DISPATCH_METHOD, {arg});
        VariantClear(&arg);
        return r;
    }
    // A failure comes back as text, so a comparison prints the code instead of reading a bad BSTR:
    // E_FAIL gives "<-2147467259>". A null string with S_OK gives "<0>".
    static std::string Name(IDispatch* property) {
        auto r = DispatchGet(property, u"Name");
        return r.hr == S_OK && r.value.bstrVal ? gx::WideToAnsi(r.value.bstrVal) : "<" + std::to_string(r.hr) + ">";
    }
    // The HRESULT is not looked at, so a failed read shows up as a wrong number in the caller's
    // comparison.
    static LONG Count(IDispatch* props) { return DispatchGet(props, u"Count").value.lVal; }

    IUnknown* unknown_ = nullptr;
    GraphicStruct* root_ = nullptr;
    int regen_ = 0;
    std::vector<IDispatch*> held_;
};

TEST_F(PropertiesTest, ItemByIndexAndName) {
    GraphicStruct* insert = Insert({"PART", "SIZE", "COST"});
    IDispatch* props = Props(insert);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(Count(props), 13); // ten properties, three attributes
    // Two graphics of one kind, with and without a regen method, separate the '%' names that the
    // method's schema resolves from those that find nothing.
    IDispatch* custom = Props(Custom());
    IDispatch* plain = Props(Add(root_, GRAPHIC_KIND_CUSTOM));
    struct Case {
        const char* what;
        IDispatch* props;
        VARIANT index;
        HRESULT hr;
        const char* name; // the Name of the result
        bool attribute;
    };
    // With ten properties and three attributes, indexes 0 to 9 are properties, 10 to 12 are
    // attributes and 13 is already out of range. Property names match without regard to case and
    // the object keeps the spelling it was asked by, so "pencolor" answers "pencolor"; attribute
    // tags must match exactly. A '%' name looks in the regen class's schema alone, so Count16 is
    // found there and the built-in PenColor is not.
    const Case cases[] = {
        {"first index", props, I4(0), S_OK, "PenColor", false},
        {"16-bit index", props, [] { VARIANT v; VariantInit(&v); v.vt = VT_I2; v.iVal = 4; return v; }(), S_OK,
         "Layer", false},
        {"first attribute", props, I4(10), S_OK, "PART", true},
        {"last attribute", props, I4(12), S_OK, "COST", true},
        {"Item(Count)", props, I4(13), DISP_E_BADINDEX, "", false},
        {"negative", props, I4(-1), DISP_E_BADINDEX, "", false},
        {"by name as given", props, Text(u"pencolor"), S_OK, "pencolor", false},
        {"added by name", props, Text(u"Weight"), S_OK, "Weight", false},
        {"tag", props, Text(u"SIZE"), S_OK, "SIZE", true},
        {"tags count case", props, Text(u"size"), DISP_E_BADINDEX, "", false},
        {"unknown", props, Text(u"Nothing"), DISP_E_BADINDEX, "", false},
        {"a real", props, R8(1), DISP_E_TYPEMISMATCH, "", false},
        {"% by the method", custom, Text(u"%count16"), S_OK, "%count16", false},
        {"% schema only", custom, Text(u"%PenColor"), DISP_E_BADINDEX, "", false},
        {"% without method", plain, Text(u"%PenColor"), DISP_E_BADINDEX, "", false},
        {"schema by plain name", custom, Text(u"Knots"), S_OK, "Knots", false},
    };
    for (const Case& c : cases) {
        // Item frees the BSTR inside c.index, so each row can be used once and the table must not
        // be cleared later.
        auto r = Item(c.props, c.index);
        ASSERT_EQ(Code(r), c.hr) << c.what;
        if (c.hr == DISP_E_BADINDEX && std::string(c.what) == "unknown") {
            EXPECT_EQ(Description(r), "Element requested was not found in collection.");
        }
        // Failing rows end here, since they have no object to ask for a name.
        if (c.hr != S_OK) continue;
        IDispatch* p = r.value.pdispVal;
        EXPECT_EQ(Name(p), c.name) << c.what;
        EXPECT_EQ(DispatchGet(p, u"IsAttribute").value.boolVal, c.attribute ? VARIANT_TRUE : VARIANT_FALSE) << c.what;
        if (c.attribute) {
            EXPECT_EQ(DispatchGet(p, u"Type").value.iVal, VT_BSTR) << c.what;
        }
    }

    // Attributes alone: the tags by index and name; properties are not theirs.
    IDispatch* attributes = Props(insert, u"Attributes");
    EXPECT_EQ(Count(attributes), 3);
    EXPECT_EQ(Name(ItemObject(attributes, I4(0))), "PART");
    // A property's name gives E_UNEXPECTED in the Attributes collection, not the DISP_E_BADINDEX
    // that an index past the end gives on the next line.
    EXPECT_EQ(Code(Item(attributes, Text(u"PenColor"))), E_UNEXPECTED);
    EXPECT_EQ(Code(Item(attributes, I4(3))), DISP_E_BADINDEX);
}

TEST_F(PropertiesTest, OneLiveObjectPerName) {
    GraphicStruct* insert = Insert({"PART"});
    IDispatch* props = Props(insert);
    IDispatch* attributes = Props(insert, u"Attributes");
    // Both results stay in scope during the comparison. Equal addresses prove a shared object only
    // while the first is still held, because a freed address could be used again.
    auto a = Item(props, Text(u"PenColor"));
    auto b = Item(props, I4(0));
    EXPECT_EQ(a.value.pdispVal, b.value.pdispVal); // index and name reach the same object
    // An attribute through either collection is one object too.
    auto t1 = Item(props, Text(u"PART"));
    auto t2 = Item(attributes, Text(u"PART"));
    EXPECT_EQ(t1.value.pdispVal, t2.value.pdispVal);
    // Released, it leaves the registry: a later Item makes a new one that works.
    {
        // The inner block limits the life of this result, so the Weight object loses its reference
        // before the next Item asks for the same name.
        auto weight = Item(props, Text(u"Weight"));
        EXPECT_EQ(DispatchGet(weight.value.pdispVal, u"Value").value.lVal, 1);
    }
    EXPECT_EQ(DispatchGet(Item(props, Text(u"Weight")).value.pdispVal, u"Value").value.lVal, 1);
}

TEST_F(PropertiesTest, ValuesOfEveryType) {
    GraphicStruct* g = Custom();
    IDispatch* props = Props(g);
    auto pen = Item(props, Text(u"PenColor"));
    IDispatch* p = pen.value.pdispVal;
    // The value goes in through automation and is read from the host, then back through
    // automation, so an error in either direction shows.
    ASSERT_EQ(Code(DispatchPut(p, u"Value", I4(0xFF0000))), S_OK);
    EXPECT_EQ(GraphicGetPenColor(g), 0xFF0000);
    auto value = DispatchGet(p, u"Value");
    EXPECT_EQ(value.value.vt, VT_I4);
    EXPECT_EQ(value.value.lVal, 0xFF0000);
    VARIANT text = Text(u"12.5");
    auto width = Item(props, Text(u"PenWidth"));
    ASSERT_EQ(Code(DispatchPut(width.value.pdispVal, u"Value", text)), S_OK); // converted to the type
    VariantClear(&text);
    EXPECT_EQ(GraphicGetPenWidth(g), 12.5);

    struct Road {
        const char16_t* name;
        SHORT type;
        bool builtin;
    };
    // The type column is what Type answers, not what the schema declares: VT_UI2 becomes VT_I2,
    // and the free-typed property gives VT_EMPTY. Builtin is true just for the two pen properties,
    // which do not come from the test class.
    const Road roads[] = {
        {u"PenColor", VT_I4, true}, {u"PenWidth", VT_R8, true}, {u"Count16", VT_I2, false},
        {u"Knots", SHORT(VT_ARRAY | VT_R8), false}, {u"Free", VT_EMPTY, false},
    };
    for (const Road& road : roads) {
        IDispatch* q = ItemObject(props, Text(road.name));
        ASSERT_NE(q, nullptr) << gx::WideToAnsi(road.name);
        EXPECT_EQ(DispatchGet(q, u"Type").value.iVal, road.type) << gx::WideToAnsi(road.name);
        EXPECT_EQ(DispatchGet(q, u"Builtin").value.boolVal, road.builtin ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(DispatchGet(q, u"Domain").value.lVal, 3);
    }

    // Host types scripts have an equal for, and one they have not (no error information then).
    struct Added {
        const char* name;
        VARTYPE vt;
        HRESULT hr;
        SHORT type;
    };
    // Signed 8-bit is reported as VT_UI1 and unsigned 32-bit as VT_I4. VT_DATE has no equal, so
    // get_Type fails and sets the type to 0.
    const Added added[] = {
        {"Signed8", VT_I1, S_OK, VT_UI1},
        {"Unsigned32", VT_UI4, S_OK, VT_I4},
        {"When", VT_DATE, E_UNEXPECTED, 0},
    };
    for (const Added& a : added) {
        VARIANT v{};
        v.vt = a.vt;
        ASSERT_TRUE(GraphicAddProperty(g, a.name, &v)) << a.name;
        const std::u16string wide(a.name, a.name + std::strlen(a.name));
        // The typed pointer allows a direct get_Type call, so the HRESULT and the error
        // information are the method's own, with no Invoke in between.
        auto* property = static_cast<Property*>(ItemObject(props, Text(wide.c_str())));
        ASSERT_NE(property, nullptr) << a.name;
        // Clears what earlier calls left on this thread; otherwise the S_FALSE expected from
        // GetErrorInfo below could fail because of them.
        SetErrorInfo(0, nullptr);
        // Starting at -1 shows that the method writes 0 when it fails, instead of leaving the
        // variable untouched.
        SHORT type = -1;
        EXPECT_EQ(property->get_Type(&type), a.hr) << a.name;
        EXPECT_EQ(type, a.type) << a.name;
        IErrorInfo* info = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << a.name; // none set, failing or not
        if (info) info->Release();
    }

    // A host value that is empty reads as a failure; a property of the graphic's class it holds no
    // value of yet reads as the class's default (an array as an empty one, one of free type as 0).
    VARIANT blank{};
    // The zeroed VARIANT is VT_EMPTY, so the property exists and Item finds it, but reading its
    // value gives E_FAIL.
    ASSERT_TRUE(GraphicAddProperty(g, "Blank", &blank));
    IDispatch* empty = ItemObject(props, Text(u"Blank"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Code(DispatchGet(empty, u"Value")), E_FAIL);
    IDispatch* knots = ItemObject(props, Text(u"Knots"));
    ASSERT_NE(knots, nullptr);
    auto unset = DispatchGet(knots, u"Value");
    ASSERT_EQ(Code(unset), S_OK);
    ASSERT_EQ(unset.value.vt, VT_ARRAY | VT_R8);
    EXPECT_EQ(unset.value.parray->rgsabound[0].cElements, 0u);
    VariantClear(&unset.value);
    auto free = DispatchGet(ItemObject(props, Text(u"Free")), u"Value");
    ASSERT_EQ(Code(free), S_OK);
    EXPECT_EQ(free.value.vt, VT_R8);
    EXPECT_EQ(free.value.dblVal, 0.0);
    // The real array goes element by element, and comes back as an array of reals.
    SAFEARRAY* ints = SafeArrayCreateVector(VT_I4, 0, 3);
    // The index doubles as the value, so the array holds 0, 1, 2. Element 2 must therefore come
    // back below as the real 2.0, which proves the conversion from VT_I4 to VT_R8.
    for (LONG i = 0; i < 3; ++i)
        SafeArrayPutElement(ints, &i, &i);
    VARIANT arr;
    VariantInit(&arr);
    arr.vt = VT_ARRAY | VT_I4;
    arr.parray = ints;
    ASSERT_EQ(Code(DispatchPut(knots, u"Value", arr)), S_OK);
    // This also destroys the integer array, so the read that follows cannot be looking at the
    // caller's own data.
    VariantClear(&arr);
    auto back = DispatchGet(knots, u"Value");
    ASSERT_EQ(back.value.vt, VT_ARRAY | VT_R8);
    LONG two = 2;
    double last = 0;
    SafeArrayGetElement(back.value.parray, &two, &last);
    EXPECT_EQ(last, 2.0);

    // An unsigned 16-bit host value reads as a signed one.
    IDispatch* count = ItemObject(props, Text(u"Count16"));
    ASSERT_EQ(Code(DispatchPut(count, u"Value", I4(7))), S_OK);
    auto c = DispatchGet(count, u"Value");
    EXPECT_EQ(c.value.vt, VT_I2);
    EXPECT_EQ(c.value.iVal, 7);
}

TEST_F(PropertiesTest, AddDeleteAndDetached) {
    GraphicStruct* g = Add(root_, GRAPHIC_KIND_CUSTOM);
    IDispatch* props = Props(g);
    const LONG before = Count(props);
    // A name that the graphic already has as a built-in property is refused, and the count check
    // below would notice if it had been added anyway.
    EXPECT_EQ(Code(Call(props, u"Add", Text(u"PenColor"))), E_UNEXPECTED);
    auto added = Call(props, u"Add", Text(u"Label"));
    ASSERT_EQ(added.hr, S_OK);
    EXPECT_EQ(Count(props), before + 1);
    // A borrowed pointer: the result in added owns the reference and must stay in scope for as
    // long as label is used, including after the deletion.
    IDispatch* label = added.value.pdispVal;
    EXPECT_EQ(Code(DispatchGet(label, u"Value")), E_FAIL); // added with an empty value
    VARIANT v = Text(u"north");
    ASSERT_EQ(Code(DispatchPut(label, u"Value", v)), S_OK);
    VariantClear(&v);
    EXPECT_EQ(gx::WideToAnsi(DispatchGet(label, u"Value").value.bstrVal), "north");
    EXPECT_EQ(Item(props, Text(u"Label")).value.pdispVal, label); // the registry knows it

    // Deleted: the object is detached, its name stays.
    ASSERT_EQ(Code(DispatchCall(label, u"Delete", DISPATCH_METHOD)), S_OK);
    EXPECT_EQ(Count(props), before);
    const auto gone = DispatchGet(label, u"Value");
    EXPECT_EQ(Code(gone), HRESULT(0x80040007));
    EXPECT_EQ(Description(gone), "Object no longer exists.");
    EXPECT_EQ(Name(label), "Label");
    EXPECT_EQ(Code(DispatchGet(label, u"Parent")), E_UNEXPECTED);

    // A name that stops resolving detaches its object for good, even when it comes back.
    VARIANT one = I4(1);
    ASSERT_TRUE(GraphicAddProperty(g, "Spare", &one));
    IDispatch* spare = ItemObject(props, Text(u"Spare"));
    ASSERT_NE(spare, nullptr);
    // Here the host removes the property behind the object's back. The first read then gives
    // E_FAIL; once the name has been added again, the old object gives 0x80040007, the same code
    // as after its own Delete, and not the new value 1.
    ASSERT_TRUE(GraphicDeleteProperty(g, "Spare"));
    EXPECT_EQ(Code(DispatchGet(spare, u"Value")), E_FAIL);
    ASSERT_TRUE(GraphicAddProperty(g, "Spare", &one));
    EXPECT_EQ(Code(DispatchGet(spare, u"Value")), HRESULT(0x80040007));

    // Members the property does not provide.
    IDispatch* pen = ItemObject(props, Text(u"PenColor"));
    EXPECT_EQ(Code(DispatchGet(pen, u"Index")), E_NOTIMPL);
    // Writing ReadOnly fails even though reading it works and answers false.
    const auto readOnly = DispatchPut(pen, u"ReadOnly", varianttest::Boolean(true));
    EXPECT_EQ(Code(readOnly), E_FAIL);
    EXPECT_EQ(Description(readOnly), "Method not supported.");
    EXPECT_EQ(DispatchGet(pen, u"ReadOnly").value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(Code(DispatchCall(pen, u"Delete", DISPATCH_METHOD)), E_FAIL); // built-in: not removable
}

TEST_F(PropertiesTest, AttributeValues) {
    const std::string longTag(200, 'L'); // longer than the tag buffers of old
    GraphicStruct* insert = Insert({"PART", longTag});
    IDispatch* attributes = Props(insert, u"Attributes");
    auto part = Item(attributes, Text(u"PART"));
    ASSERT_EQ(part.hr, S_OK);
    auto* property = static_cast<Property*>(part.value.pdispVal);
    VARIANT number = I4(42);
    // S_FALSE is a success code, so FAILED() would not catch it; it tells the caller that the
    // value was accepted but changed. The integer 42 is stored as the text "42".
    EXPECT_EQ(property->put_Value(0, &number), S_FALSE); // stored as text
    EXPECT_EQ(gx::WideToAnsi(DispatchGet(property, u"Value").value.bstrVal), "42");
    char stored[16] = {};
    // Looks at the text graphic under the insert directly, to show that the write reached the host
    // and not just the automation object.
    GraphicStruct* text = gxauto::FindAttributeText(insert, "PART");
    ASSERT_NE(text, nullptr);
    GraphicGetInfoString(text, stored, sizeof stored);
    EXPECT_STREQ(stored, "42");
    EXPECT_EQ(DispatchGet(property, u"Builtin").value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(Code(DispatchGet(property, u"ID")), E_UNEXPECTED);
    // An attribute refuses Delete with E_UNEXPECTED, whereas a built-in property refuses it with
    // E_FAIL.
    EXPECT_EQ(Code(DispatchCall(property, u"Delete", DISPATCH_METHOD)), E_UNEXPECTED);

    // The long tag: listed, found by name, and its value read.
    const std::u16string wide(longTag.begin(), longTag.end());
    // Index 1 is the second tag given to Insert. Its result is kept, so the lookup by name can be
    // compared with a live object.
    auto byIndex = Item(attributes, I4(1));
    ASSERT_EQ(byIndex.hr, S_OK);
    EXPECT_EQ(Name(byIndex.value.pdispVal), longTag);
    VARIANT tag = Text(wide.c_str());
    // Item frees the text in tag, which is why no VariantClear follows.
    auto byName = Item(attributes, tag);
    ASSERT_EQ(byName.hr, S_OK);
    EXPECT_EQ(byName.value.pdispVal, byIndex.value.pdispVal);
    EXPECT_EQ(gx::WideToAnsi(DispatchGet(byName.value.pdispVal, u"Value").value.bstrVal), "v" + longTag);

    // What the Attributes collection does not do.
    const auto add = Call(attributes, u"Add", Text(u"NEW"));
    EXPECT_EQ(Code(add), E_FAIL);
    EXPECT_EQ(Description(add),
              "Method not supported. Attributes come from the block's attribute definitions; Properties.Add adds a "
              "property.");
    VARIANT ids, names, types;
    VariantInit(&ids);
    VariantInit(&names);
    VariantInit(&types);
    Properties* collection = nullptr;
    ASSERT_EQ(attributes->QueryInterface(IID_Properties, reinterpret_cast<void**>(&collection)), S_OK);
    EXPECT_EQ(collection->Enumerate(&ids, &names, &types), E_FAIL);
    EXPECT_EQ(collection->Edit(), E_NOTIMPL);
    collection->Release();
}

TEST_F(PropertiesTest, EnumerateAndEdit) {
    GraphicStruct* g = Custom();
    IDispatch* props = Props(g);
    Properties* collection = nullptr;
    ASSERT_EQ(props->QueryInterface(IID_Properties, reinterpret_cast<void**>(&collection)), S_OK);
    VARIANT ids, names, types;
    // A missing output pointer is refused with E_POINTER, even though the other two are given.
    EXPECT_EQ(collection->Enumerate(&ids, nullptr, &types), E_POINTER);
    ASSERT_EQ(collection->Enumerate(&ids, &names, &types), S_OK);
    EXPECT_EQ(ids.vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(names.vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(types.vt, VT_ARRAY | VT_VARIANT);
    LONG ub = -1;
    // The upper bound is the last valid index, so with a lower bound of 0 the number of names is
    // one more; for example, a bound of 6 means seven names.
    SafeArrayGetUBound(names.parray, 1, &ub);
    EXPECT_EQ(ub + 1, Count(props));
    for (VARIANT* v : {&ids, &names, &types})
        VariantClear(v);
    // The host's counter may already have moved, so the test compares the difference and not a
    // fixed number.
    const int edits = HostEditPropertiesCalls();
    EXPECT_EQ(collection->Edit(), S_OK);
    GraphicStruct* edited = nullptr;
    EXPECT_EQ(HostEditPropertiesCalls(&edited), edits + 1);
    EXPECT_EQ(edited, g);
    collection->Release();
}

TEST_F(PropertiesTest, Enumerator) {
    IDispatch* attributes = Props(Insert({"A", "B", "C", "D", "E"}), u"Attributes");
    auto made = DispatchGet(attributes, u"_NewEnum");
    ASSERT_EQ(made.hr, S_OK);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(made.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    // Fetches up to n items and returns their names joined together, which checks content and
    // order in one comparison. The VARIANTs are initialised first because Next may fill fewer than
    // n, and the clean-up clears them all.
    const auto names = [](IEnumVARIANT* from, ULONG n, HRESULT want) {
        std::vector<VARIANT> out(n);
        for (VARIANT& v : out)
            VariantInit(&v);
        ULONG fetched = 0;
        EXPECT_EQ(from->Next(n, out.data(), &fetched), want);
        std::string text;
        for (ULONG i = 0; i < fetched; ++i)
            text += Name(out[i].pdispVal);
        for (VARIANT& v : out)
            VariantClear(&v);
        return text;
    };
    VARIANT one[2];
    // Asking for more than one item without a place for the fetched count is an error, since the
    // caller could not tell how many were filled.
    EXPECT_EQ(e->Next(2, one, nullptr), E_POINTER);
    EXPECT_EQ(e->Skip(2), S_OK);
    // After skipping A and B, a request for five gives the remaining three and S_FALSE, which
    // means fewer than asked and not a failure.
    EXPECT_EQ(names(e, 5, S_FALSE), "CDE"); // three left
    EXPECT_EQ(e->Skip(1), S_FALSE);
    e->Reset();
    EXPECT_EQ(names(e, 1, S_OK), "A");
    EXPECT_EQ(names(e, 1, S_OK), "B");
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    // The source stands after B at this point, yet the clone begins at A. Reading the clone does
    // not move the source, which goes on with C.
    EXPECT_EQ(names(clone, 2, S_OK), "AB"); // a clone starts at the first
    EXPECT_EQ(names(e, 1, S_OK), "C");
    clone->Release();
    e->Release();

    // Properties walk their ordinary properties, then the attributes.
    IDispatch* props = Props(Insert({"A"}));
    auto all = DispatchGet(props, u"_NewEnum");
    IEnumVARIANT* walk = nullptr;
    ASSERT_EQ(all.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&walk)), S_OK);
    // Seven properties of the insert's own and the three added by Insert make ten, so the walk now
    // stands on the attribute, and asking for two gives one.
    EXPECT_EQ(walk->Skip(10), S_OK);
    EXPECT_EQ(names(walk, 2, S_FALSE), "A");
    walk->Release();
}

TEST_F(PropertiesTest, CollectionKeepsItsGraphicObjectWhileHeld) {
    GraphicStruct* g = Add(root_, GRAPHIC_KIND_CUSTOM);
    // Wrap is avoided on purpose: its reference in held_ would last until TearDown, and the final
    // check that the wrapper is gone could not pass.
    CGraphicObject* object = nullptr;
    ASSERT_EQ(GraphicObjectFromHost(g, &object, TRUE, nullptr, nullptr), S_OK);
    IGraphic* graphic = object;
    graphic->AddRef();
    Properties* props = nullptr;
    ASSERT_EQ(graphic->get_Properties(&props), S_OK);
    Properties* again = nullptr;
    ASSERT_EQ(graphic->get_Properties(&again), S_OK);
    // The pointers are compared while props still holds the collection; nothing is claimed about a
    // collection fetched after the last release.
    EXPECT_EQ(again, props); // one collection while it is held
    again->Release();
    Property* pen = nullptr;
    VARIANT index = I4(0);
    ASSERT_EQ(props->get_Item(&index, &pen), S_OK);
    // From here on, object is kept alive by the chain from property to collection to Graphic
    // object. The raw pointer is still used for a comparison below, which is valid only because
    // pen is held.
    graphic->Release(); // the script holds the collection and a property, not the Graphic
    props->Release();   // and then the property alone
    VARIANT color = I4(0x00FF00);
    EXPECT_EQ(pen->put_Value(0, &color), S_OK);
    EXPECT_EQ(GraphicGetPenColor(g), 0x00FF00);
    {
        IDispatch* parent = nullptr;
        ASSERT_EQ(pen->get_Parent(&parent), S_OK);
        EXPECT_EQ(DispatchGet(parent, u"Count").value.lVal, GraphicPropertyCount(g));
        auto owner = DispatchGet(parent, u"Parent");
        ASSERT_EQ(owner.hr, S_OK);
        // The cast goes through IGraphic, as in Wrap, because identity is tested on the interface
        // address and a class with several bases can have more than one.
        EXPECT_EQ(owner.value.pdispVal, static_cast<IDispatch*>(static_cast<IGraphic*>(object))); // the same
        parent->Release();
    }
    // Checked on both sides of the release, so the null below is shown to come from letting go of
    // pen and not from an earlier step.
    EXPECT_NE(GraphicGetWrapper(g), nullptr);
    pen->Release(); // the last reference: the property, its collection and the Graphic object go
    EXPECT_EQ(GraphicGetWrapper(g), nullptr);
}

} // namespace properties_test
