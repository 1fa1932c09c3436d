// The Tools collection, Tool, their enumerator and the tools' Properties as a client reaches them: the
// Application a client creates (hooked into the host's application object, whose tool slots it uses),
// members called by name through IDispatch, and the vtable where an lcid or a null out shows more.
#include "moduletest.h"

#include <gxole.h>

#include <functional>

namespace tools_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchResult;


// Besides plain numbers this gives the tests an initialised VARIANT, whose vt and value they then
// overwrite for other types.
VARIANT I4(LONG v) {
    return moduletest::VarI4(v);
}

// An owned VARIANT argument (strings and arrays freed with it).
struct Arg {
    VARIANT v;
    Arg() { VariantInit(&v); }
    // Takes the VARIANT over as it is, without copying its string or array, so the source must not
    // be cleared as well. Copying an Arg is deleted because two of them would free the same BSTR.
    explicit Arg(const VARIANT& value) : v(value) {}
    Arg(const Arg&) = delete;
    ~Arg() { VariantClear(&v); }
};

// The caller owns the string; the tests wrap the result in an Arg, or return it from a row whose
// result goes into one.
VARIANT Str(const char* text) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    r.bstrVal = gx::BstrFromAnsi(text);
    return r;
}

// A one-dimensional array of `type` holding the values (converted from doubles).
VARIANT Array(VARTYPE type, std::initializer_list<double> values) {
    VARIANT r;
    VariantInit(&r);
    // The vector's lower bound is 0, so i is both the count of values stored and the index of the
    // next element.
    SAFEARRAY* a = SafeArrayCreateVector(type, 0, ULONG(values.size()));
    LONG i = 0;
    for (const double d : values) {
        VARIANT src, dst;
        VariantInit(&src);
        VariantInit(&dst);
        src.vt = VT_R8;
        src.dblVal = d;
        if (type == VT_VARIANT) {
            // Elements of a VARIANT array are stored as VT_I4 and not as the doubles they came
            // from. SafeArrayPutElement copies the element, so dst may go out of scope afterwards.
            VariantChangeType(&dst, &src, 0, VT_I4);
            SafeArrayPutElement(a, &i, &dst);
        } else if (type == VT_R8) {
            DOUBLE r8 = d;
            SafeArrayPutElement(a, &i, &r8);
        } else if (type == VT_R4) {
            FLOAT f = FLOAT(d);
            SafeArrayPutElement(a, &i, &f);
        } else {
            // The cast cuts the fraction off and serves all integer widths through one variable.
            // For 2 the bytes are 02 00 00 and so on, so an I1 element reads one byte, an I2
            // element two, and both get 2.
            LONGLONG n = LONGLONG(d);
            SafeArrayPutElement(a, &i, &n); // little end first: the element's own width is read
        }
        ++i;
    }
    r.vt = VARTYPE(VT_ARRAY | type);
    r.parray = a;
    return r;
}

// Turns a value of any convertible type into text, so that values of different types can be
// compared with one check. A failed conversion gives "<?>" instead of stopping the test.
std::string AsText(const VARIANT& v) {
    VARIANT t;
    VariantInit(&t);
    if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return "<?>";
    std::string text = gx::BstrToAnsi(t.bstrVal);
    VariantClear(&t);
    return text;
}

HostToolProperty Prop(const char* name, LONG id, VARIANT value, LONG flags = 0) {
    HostToolProperty p;
    p.name = name;
    p.id = id;
    p.value = value;
    p.flags = flags;
    return p;
}

// Each text is derived from the command but differs from the others: "A2" gives "&A2", "A2 prompt"
// and "A2 tip". A member that read the wrong field would therefore show in the comparison.
HostTool MakeTool(const std::string& command, LONG type = 1) {
    HostTool t;
    t.commandName = command;
    t.menuText = "&" + command;
    t.prompt = command + " prompt";
    t.tooltip = command + " tip";
    t.category = "Cat";
    t.type = type;
    return t;
}

// A tool's ID is the base plus its place in the list: base 1000 with three commands gives 1000,
// 1001 and 1002. An empty list makes a family without tools, which the count and enumeration tests
// need.
HostToolFamily Family(LONG base, std::initializer_list<const char*> commands, LONG type = 1) {
    HostToolFamily f;
    f.baseId = base;
    for (const char* c : commands)
        f.tools.push_back(MakeTool(c, type));
    return f;
}

// Tools() asks the Application for the collection anew on each call. The tests do not release what
// Obj returns; they release only the pointers they got from QueryInterface or directly from the
// vtable.
class ToolsTest : public ClientAppTest {
protected:
    static std::string Text(IDispatch* o, const char16_t* name) { return TextOf(o, name); }
    IDispatch* Tools() { return Obj(app_object_, u"Tools"); }
};

// ---- Tools.Item ---------------------------------------------------------------------------------

TEST_F(ToolsTest, ItemResolvesPositionsIdsNamesAndArrays) {
    // Positions run on across the families: 0 to 2 are IDs 1000 to 1002, and 3 and 4 are IDs 2000
    // and 2001. The bases are far apart so that an ID cannot be mistaken for a position.
    HostSetToolFamilies(record_, {Family(1000, {"A0", "A1", "A2"}), Family(2000, {"B0", "B1"})});
    IDispatch* tools = Tools();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(Long(tools, u"Count"), 5);

    struct Row {
        const char* what;
        // A function and not a VARIANT, so that strings and arrays are allocated only when their
        // row runs, and the Arg in the loop then owns and frees them.
        std::function<VARIANT()> index;
        LONG id; // the tool's ID (base + index), or 0 for InvalidArg
    };
    // Starts from a double and converts it in place, so that one helper makes the I4, I2, UI1 and
    // R8 positions.
    auto num = [](VARTYPE vt, double d) {
        return [vt, d] {
            VARIANT v = I4(0);
            v.vt = VT_R8;
            v.dblVal = d;
            VariantChangeType(&v, &v, 0, vt);
            return v;
        };
    };
    // The type of the index decides its meaning. Signed, real and byte numbers are positions, UI4
    // is a command ID, and a string is a command name. An array holds the family and then the tool
    // in it, and needs three elements though the third has no effect: {1, 1, 9} is the second tool
    // of the second family, 2001. Real elements are truncated, so {0.99, 2.5, 0} means family 0,
    // tool 2, which is 1002. A byte is accepted as a position, but an array of bytes is refused.
    const Row rows[] = {
        {"first", num(VT_I4, 0), 1000},
        {"last of the first family", num(VT_I4, 2), 1002},
        {"first of the second family", num(VT_I4, 3), 2000},
        {"last", num(VT_I2, 4), 2001},
        {"a real position", num(VT_R8, 3), 2000},
        {"a byte position", num(VT_UI1, 1), 1001},
        {"past the end", num(VT_I4, 5), 0},
        {"negative", num(VT_I4, -1), 0},
        {"a command id", [] { VARIANT v = I4(0); v.vt = VT_UI4; v.ulVal = 2001; return v; }, 2001},
        {"an unknown command id", [] { VARIANT v = I4(0); v.vt = VT_UI4; v.ulVal = 1500; return v; }, 0},
        {"a command name in any case", [] { return Str("b0"); }, 2000},
        {"a name that names nothing", [] { return Str("nothing"); }, 0},
        {"an I4 array of three", [] { return Array(VT_I4, {1, 1, 9}); }, 2001},
        {"an I4 array of two", [] { return Array(VT_I4, {1, 1}); }, 0},
        {"an I2 array", [] { return Array(VT_I2, {0, 2, 0}); }, 1002},
        {"an R4 array truncated", [] { return Array(VT_R4, {1.9, 1.7, 0}); }, 2001},
        {"an R8 array truncated", [] { return Array(VT_R8, {0.99, 2.5, 0}); }, 1002},
        {"an I1 array", [] { return Array(VT_I1, {1, 0, 0}); }, 2000},
        {"a UI2 array", [] { return Array(VT_UI2, {0, 1, 0}); }, 1001},
        {"a VARIANT array", [] { return Array(VT_VARIANT, {1, 0, 0}); }, 2000},
        {"a VARIANT array of two", [] { return Array(VT_VARIANT, {1, 0}); }, 0},
        {"a UI1 array", [] { return Array(VT_UI1, {1, 0, 0}); }, 0},
        {"a Boolean", [] { VARIANT v = I4(0); v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; return v; }, 0},
    };
    // COM identity is decided by the IUnknown pointer, so that is what is kept for each position.
    // The entries hold no reference and are only compared, never called through.
    IUnknown* byPosition[5] = {};
    for (LONG i = 0; i < 5; ++i) {
        DispatchResult r = Get(tools, u"Item", {I4(i)});
        ASSERT_EQ(r.value.vt, VT_DISPATCH);
        r.value.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&byPosition[i]));
        byPosition[i]->Release(); // the tool map keeps it
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Arg index(row.index());
        DispatchResult r = Get(tools, u"Item", {index.v});
        if (row.id == 0) {
            EXPECT_EQ(ScriptCode(r), E_INVALIDARG);
            continue;
        }
        ASSERT_EQ(r.value.vt, VT_DISPATCH);
        IDispatch* tool = r.value.pdispVal;
        EXPECT_EQ(Long(tool, u"ID"), row.id);
        // Turns the expected ID back into a position: 2001 gives 3 + 1 = 4, and 1002 gives 2. The
        // three is the size of the first family.
        const LONG flat = row.id >= 2000 ? 3 + row.id - 2000 : row.id - 1000;
        // Index counts within the family and not across the collection: tool 2001 stands at
        // position 4 but has Index 1. The remainder works because both bases are multiples of
        // 1000.
        EXPECT_EQ(Long(tool, u"Index"), row.id % 1000);
        IUnknown* unk = nullptr;
        tool->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk));
        EXPECT_EQ(unk, byPosition[flat]) << "one object for one tool";
        unk->Release();
    }
}

// ---- Tool members --------------------------------------------------------------------------------

TEST_F(ToolsTest, ToolMembersReadAndWriteTheHost) {
    // Only the third tool gets unusual numbers, all different, so a read from another tool or
    // another field cannot match by chance. Enabled is 7 to have a true value that is neither 1
    // nor -1.
    HostToolFamily f = Family(1000, {"A0", "A1", "A2"});
    f.tools[2].enabled = 7;
    f.tools[2].status = 3;
    f.tools[2].type = 4;
    HostSetToolFamilies(record_, {f});
    IDispatch* tool = Obj(Tools(), u"Item", {I4(2)});
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(Long(tool, u"ID"), 1002);
    EXPECT_EQ(Long(tool, u"Status"), 3);
    EXPECT_EQ(Long(tool, u"Type"), 4);
    EXPECT_EQ(Text(tool, u"CommandName"), "A2");
    EXPECT_EQ(Text(tool, u"MenuText"), "&A2");
    EXPECT_EQ(Text(tool, u"Prompt"), "A2 prompt");
    EXPECT_EQ(Text(tool, u"TooltipText"), "A2 tip");
    EXPECT_EQ(Text(tool, u"Category"), "Cat");

    // Any non-zero host value reads True; True is written as -1.
    DispatchResult enabled = Get(tool, u"Enabled");
    EXPECT_EQ(enabled.value.vt, VT_BOOL);
    EXPECT_EQ(enabled.value.boolVal, VARIANT_TRUE);
    VARIANT off = I4(0);
    // Changing only the type is enough for False, because the zero written as a long also fills
    // boolVal, which shares its storage.
    off.vt = VT_BOOL;
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(tool, u"Enabled", off)), S_OK);
    EXPECT_EQ(Get(tool, u"Enabled").value.boolVal, VARIANT_FALSE);
    off.boolVal = VARIANT_TRUE;
    // Cleared just before the write, so that the first recorded call below belongs to this put and
    // not to the reads above.
    HostClearSlotCalls();
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(tool, u"Enabled", off)), S_OK);
    ASSERT_FALSE(HostSlotCalls().empty());
    EXPECT_EQ(HostSlotCalls()[0].slot, 35);
    // The first two numbers are the family and the tool's index in it, and the last is the value
    // written, VARIANT_TRUE as -1.
    EXPECT_EQ(HostSlotCalls()[0].args, (std::vector<LONG>{0, 2, 8, -1}));

    Arg name(Str("Renamed"));
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(tool, u"MenuText", name.v)), S_OK);
    EXPECT_EQ(Text(tool, u"MenuText"), "Renamed");
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(tool, u"Status", I4(9))), S_OK);
    EXPECT_EQ(Long(tool, u"Status"), 9);

    // The lcid reaches the host unchanged.
    Tool* vt = nullptr;
    // Calls by name give the test no say in the lcid, so this part goes through the vtable.
    ASSERT_EQ(tool->QueryInterface(IID_Tool, reinterpret_cast<void**>(&vt)), S_OK);
    HostClearSlotCalls();
    BSTR text = nullptr;
    EXPECT_EQ(vt->get_Prompt(1031, &text), S_OK);
    SysFreeString(text);
    EXPECT_EQ(HostSlotCalls().back().args, (std::vector<LONG>{0, 2, 0, 1031}));
    EXPECT_EQ(vt->get_CommandName(0, nullptr), E_POINTER);
    // Starts as -1 so that the 0 afterwards shows that the call writes its result even though it
    // answers E_NOTIMPL.
    ZEMO_BOOL builtin = -1;
    EXPECT_EQ(vt->get_Builtin(&builtin), E_NOTIMPL);
    EXPECT_EQ(builtin, 0);
    vt->Release();

    // Activate, then Active; another tool is not active.
    EXPECT_EQ(Get(tool, u"Active").value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(ScriptCode(DispatchCall(tool, u"Activate", DISPATCH_METHOD)), S_OK);
    EXPECT_EQ(Get(tool, u"Active").value.boolVal, VARIANT_TRUE);
    // The first tool is asked as well, since an Active that answered True for every tool would
    // pass the line above.
    EXPECT_EQ(Get(Obj(Tools(), u"Item", {I4(0)}), u"Active").value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(ScriptCode(DispatchCall(tool, u"Delete", DISPATCH_METHOD)), E_NOTIMPL);
}

TEST_F(ToolsTest, CountStopsAtTheFirstFailingFamilyAndTDispatchNeedsNoHostTool) {
    // The empty family in the middle adds nothing and does not end the count: 1 + 0 + 2 = 3.
    HostSetToolFamilies(record_, {Family(1, {"x"}), Family(10, {}), Family(20, {"y", "z"})});
    EXPECT_EQ(Long(Tools(), u"Count"), 3);
    // _TDispatch makes the object of any pair; host-bound members then answer the host's failure.
    Tool* tool = nullptr;
    // There are only families 0 to 2, yet the object for family 7 is made. Its Index is the 3 it
    // was given, while its ID has to come from the host, which has no such tool.
    ASSERT_EQ(app_object_->_TDispatch(7, 3, &tool), S_OK);
    LONG id = 0;
    EXPECT_EQ(tool->get_ID(&id), E_INVALIDARG);
    EXPECT_EQ(tool->get_Index(&id), S_OK);
    EXPECT_EQ(id, 3);
    tool->Release();
    // Only a negative family is refused at once, and a null out pointer gets its own code.
    EXPECT_EQ(app_object_->_TDispatch(-1, 0, &tool), E_FAIL);
    EXPECT_EQ(app_object_->_TDispatch(0, 0, nullptr), E_POINTER);
}

// ---- enumeration --------------------------------------------------------------------------------

TEST_F(ToolsTest, EnumerationPassesOverEmptyFamilies) {
    HostSetToolFamilies(record_, {Family(100, {"a", "b"}), Family(200, {}), Family(300, {"c"})});
    DispatchResult r = Get(Tools(), u"_NewEnum");
    ASSERT_EQ(r.value.vt, VT_UNKNOWN);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(r.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    // Reads the ID and then clears the item, which gives back the reference Next handed out, so
    // the same array element can be filled again.
    auto idOf = [&](VARIANT& v) {
        const LONG id = Long(v.pdispVal, u"ID");
        VariantClear(&v);
        return id;
    };
    VARIANT items[5];
    // Starts at a value that no call here can return, so that the checks prove that Next wrote it.
    ULONG fetched = 9;
    std::vector<LONG> ids;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(e->Next(1, items, &fetched), S_OK);
        EXPECT_EQ(fetched, 1u);
        ids.push_back(idOf(items[0]));
    }
    EXPECT_EQ(ids, (std::vector<LONG>{100, 101, 300}));
    EXPECT_EQ(e->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    // Fewer than asked: S_FALSE with what there was.
    ASSERT_EQ(e->Reset(), S_OK);
    // Five are asked for and three exist. Only the first three items are filled, so only those are
    // cleared.
    EXPECT_EQ(e->Next(5, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i)
        VariantClear(&items[i]);
    // The count may be left out only when a single item is asked for, as in the calls below; with
    // two the caller could not tell how many it got.
    EXPECT_EQ(e->Next(2, items, nullptr), E_POINTER);

    // Skip inside a family, then across the empty one; a clone goes on from the same place.
    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    IEnumVARIANT* clone = nullptr;
    // The clone is taken after the skip and before e moves on. Both then answer 101, which shows
    // that the clone copies the position and does not share it.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    ASSERT_EQ(e->Next(1, items, nullptr), S_OK);
    EXPECT_EQ(idOf(items[0]), 101);
    ASSERT_EQ(clone->Next(1, items, nullptr), S_OK);
    EXPECT_EQ(idOf(items[0]), 101);
    ASSERT_EQ(clone->Reset(), S_OK);
    // Passes 100 and 101, so the next tool lies beyond the empty family.
    EXPECT_EQ(clone->Skip(2), S_OK);
    ASSERT_EQ(clone->Next(1, items, nullptr), S_OK);
    EXPECT_EQ(idOf(items[0]), 300);
    // Skipping past the last tool reports the host's failure and ends the walk.
    ASSERT_EQ(clone->Reset(), S_OK);
    // FAILED is false for S_FALSE, so this asks for a real error code. The property enumerator
    // further down differs: it answers S_FALSE when it skips past its end.
    EXPECT_TRUE(FAILED(clone->Skip(3)));
    EXPECT_EQ(clone->Next(1, items, nullptr), S_FALSE);
    clone->Release();
    e->Release();
}

// ---- detach -------------------------------------------------------------------------------------

// A Tool the client still holds keeps its Application: it answers as before, and the Application (with
// the host's application) ends with the last reference.
TEST_F(ToolsTest, HeldToolKeepsItsApplication) {
    HostSetToolFamilies(record_, {Family(100, {"a", "b"})});
    Tool* tool = nullptr;
    {
        // The inner scope keeps d from being used later: from here on the test works only with the
        // reference it queried for itself.
        IDispatch* d = Obj(Tools(), u"Item", {I4(1)});
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->QueryInterface(IID_Tool, reinterpret_cast<void**>(&tool)), S_OK);
    }
    ZEMO_BOOL active = 0;
    EXPECT_EQ(tool->get_Active(&active), S_OK);
    // Drops the client's own hold on the Application, so from here the Tool is what keeps it
    // alive.
    ReleaseApplication();
    EXPECT_EQ(tool->get_Active(&active), S_OK);
    LONG index = -1;
    EXPECT_EQ(tool->get_Index(&index), S_OK);
    EXPECT_EQ(index, 1);
    IApplication* app = nullptr;
    ASSERT_EQ(tool->get_Application(&app), S_OK);
    app->Release();
    // The host record still has its wrapper although the reference just fetched was given back, so
    // it is the Tool's hold that counts. After the Tool's release below the wrapper is gone.
    EXPECT_NE(AppGetWrapper(record_), nullptr);
    tool->Release();
    EXPECT_EQ(AppGetWrapper(record_), nullptr) << "the host application ended";
}

// ---- tool properties ----------------------------------------------------------------------------

class ToolPropertiesTest : public ToolsTest {
protected:
    void SetUp() override {
        // The base goes first because the families are put into the record_ that the base fixture
        // provides.
        ToolsTest::SetUp();
        Arg label(Str("fine"));
        VARIANT r8 = I4(0);
        r8.vt = VT_R8;
        r8.dblVal = 2.5;
        HostToolFamily builtin = Family(100, {"B"});
        // Three properties with different value types, and flags of 0x5 on "Mode", which make it
        // read-only. This tool has type 1 and the one in the next family type 3; the delete test
        // relies on that difference.
        builtin.tools[0].properties = {Prop("Spacing", 7, I4(3)), Prop("Mode", 8, r8, 0x5), Prop("Label", 9, label.v)};
        HostToolFamily addIn = Family(200, {"X"}, 3);
        addIn.tools[0].properties = {Prop("Size", 1, I4(10)), Prop("Depth", 2, I4(20))};
        HostSetToolFamilies(record_, {builtin, addIn});
    }
    // Position 0 is the tool "B" with three properties, and position 1 the tool "X" with two.
    IDispatch* PropertiesOf(LONG position) { return Obj(Obj(Tools(), u"Item", {I4(position)}), u"Properties"); }
};

TEST_F(ToolPropertiesTest, ItemByIndexAndNameIsOneObject) {
    IDispatch* props = PropertiesOf(0);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(Long(props, u"Count"), 3);
    IDispatch* byIndex = Obj(props, u"Item", {I4(0)});
    Arg name(Str("Spacing"));
    IDispatch* byName = Obj(props, u"Item", {name.v});
    Arg lower(Str("spacing"));
    IDispatch* byOtherCase = Obj(props, u"Item", {lower.v});
    ASSERT_NE(byIndex, nullptr);
    // Equal pointers mean that both ways of asking lead to the same object, so a client never
    // holds two objects for one property.
    EXPECT_EQ(byIndex, byName);
    EXPECT_EQ(byIndex, byOtherCase) << "the host answers its own name, which the cache holds";
    EXPECT_EQ(Long(byIndex, u"ID"), 7);
    EXPECT_EQ(Long(byIndex, u"Index"), 0);
    EXPECT_EQ(Text(byIndex, u"Name"), "Spacing");
    EXPECT_EQ(Long(byIndex, u"Domain"), 6);
    EXPECT_EQ(Get(byIndex, u"Builtin").value.boolVal, VARIANT_TRUE);
    Arg unknown(Str("Nothing"));
    // A bad name and a bad index (3, where 0 to 2 exist) both give DISP_E_BADINDEX, whereas
    // Tools.Item answers E_INVALIDARG.
    EXPECT_EQ(ScriptCode(Get(props, u"Item", {unknown.v})), DISP_E_BADINDEX);
    EXPECT_EQ(ScriptCode(Get(props, u"Item", {I4(3)})), DISP_E_BADINDEX);
    // The parent is the Tool; the property's parent the collection.
    IDispatch* parent = Obj(props, u"Parent");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(Text(parent, u"CommandName"), "B");
    IDispatch* owner = Obj(byIndex, u"Parent");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(Long(owner, u"Count"), 3);
}

TEST_F(ToolPropertiesTest, ValuesRoundTripAndReadOnlyKeepsTheOtherBits) {
    IDispatch* props = PropertiesOf(0);
    IDispatch* spacing = Obj(props, u"Item", {I4(0)});
    ASSERT_NE(spacing, nullptr);
    VARIANT b = I4(0);
    b.vt = VT_BOOL;
    b.boolVal = VARIANT_TRUE;
    VARIANT r8 = I4(0);
    r8.vt = VT_R8;
    r8.dblVal = -0.125;
    Arg text(Str("words"));
    // The property starts as an I4 and takes on the type of each value written, which Type then
    // reports. The list holds plain copies of the VARIANTs, so text remains the owner of its
    // string and nothing is cleared in the loop.
    for (const VARIANT& value : {I4(42), r8, text.v, b}) {
        SCOPED_TRACE(value.vt);
        ASSERT_EQ(ScriptCode(gx::ole::DispatchPut(spacing, u"Value", value)), S_OK);
        DispatchResult r = Get(spacing, u"Value");
        EXPECT_EQ(r.value.vt, value.vt);
        EXPECT_EQ(AsText(r.value), AsText(value));
        EXPECT_EQ(Long(spacing, u"Type"), value.vt);
    }

    Arg modeName(Str("Mode"));
    IDispatch* mode = Obj(props, u"Item", {modeName.v});
    EXPECT_EQ(Get(mode, u"ReadOnly").value.boolVal, VARIANT_TRUE);
    // "Mode" starts with flags 0x5, and while the 0x4 bit is set a write of its value is refused.
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(mode, u"Value", I4(1))), E_ACCESSDENIED);
    VARIANT no = b;
    no.boolVal = VARIANT_FALSE;
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(mode, u"ReadOnly", no)), S_OK);
    EXPECT_EQ(HostSlotCalls().back().slot, 60);
    // Only the read-only bit is taken away: 0x5 without 0x4 leaves 0x1. Setting ReadOnly again
    // further down gives 0x1 with 0x4, which is 0x5.
    EXPECT_EQ(HostSlotCalls().back().args, (std::vector<LONG>{0, 0, 0x1}));
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(mode, u"Value", I4(1))), S_OK);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(mode, u"ReadOnly", b)), S_OK);
    EXPECT_EQ(HostSlotCalls().back().args, (std::vector<LONG>{0, 0, 0x5}));

    Property* p = nullptr;
    ASSERT_EQ(mode->QueryInterface(IID_Property, reinterpret_cast<void**>(&p)), S_OK);
    ZEMO_BOOL attribute = -1;
    EXPECT_EQ(p->get_IsAttribute(&attribute), E_FAIL);
    EXPECT_EQ(attribute, 0);
    // Starts as a non-null dummy, so that the null afterwards shows that Duplicate clears its
    // result even when it fails.
    Property* copy = reinterpret_cast<Property*>(1);
    EXPECT_EQ(p->Duplicate(nullptr, &copy), E_NOTIMPL);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(p->get_Name(nullptr), E_POINTER);
    p->Release();
}

TEST_F(ToolPropertiesTest, AddAndDelete) {
    IDispatch* props = PropertiesOf(0);
    Arg spacing(Str("Spacing"));
    // This has to happen before the host's properties are replaced: it puts "Spacing" among the
    // names handed out, which the first row depends on.
    IDispatch* handed = Obj(props, u"Item", {spacing.v});
    ASSERT_NE(handed, nullptr);

    struct Row {
        const char* name;
        HRESULT hr;
        bool reachesHost;
    };
    // A name handed out is refused here even when the host no longer has it; a new one goes to the
    // host, which refuses a name it has.
    HostToolFamily replaced = Family(100, {"B"});
    replaced.tools[0].properties = {Prop("Mode", 8, I4(0))};
    HostToolFamily addInAgain = Family(200, {"X"}, 3);
    addInAgain.tools[0].properties = {Prop("Size", 1, I4(10)), Prop("Depth", 2, I4(20))};
    HostSetToolFamilies(record_, {replaced, addInAgain});
    // "Spacing" is refused without a host call. "Fresh" is unknown to both sides and gets added.
    // "mode" was not handed out here, so it reaches the host, which has "Mode" and compares names
    // without regard to case.
    const Row rows[] = {{"Spacing", E_INVALIDARG, false}, {"Fresh", S_OK, true}, {"mode", E_INVALIDARG, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostClearSlotCalls();
        Arg name(Str(row.name));
        // The third argument is left out, and the fourth, 77, must arrive unchanged as the last
        // number of the host call.
        DispatchResult r = DispatchCall(props, u"Add", DISPATCH_METHOD, {name.v, I4(5), moduletest::VarMissing(), I4(77)});
        EXPECT_EQ(ScriptCode(r), row.hr);
        bool reached = false;
        // Looks through all recorded calls because the add may be accompanied by others, whose
        // number and order are not part of this test.
        for (const HostSlotCall& c : HostSlotCalls())
            if (c.slot == 64) {
                reached = true;
                EXPECT_EQ(c.args, (std::vector<LONG>{0, 0, 77}));
            }
        EXPECT_EQ(reached, row.reachesHost);
    }
    Arg fresh(Str("Fresh"));
    EXPECT_EQ(Long(Obj(props, u"Item", {fresh.v}), u"Value"), 5);

    // A built-in tool's property stays; an add-in tool's goes from the host and the cache.
    EXPECT_EQ(ScriptCode(DispatchCall(handed, u"Delete", DISPATCH_METHOD)), E_UNEXPECTED);
    EXPECT_EQ(Obj(props, u"Item", {fresh.v}), Obj(props, u"Item", {fresh.v}));
    IDispatch* addIn = PropertiesOf(1);
    Arg size(Str("Size"));
    IDispatch* sizeProp = Obj(addIn, u"Item", {size.v});
    EXPECT_EQ(ScriptCode(DispatchCall(sizeProp, u"Delete", DISPATCH_METHOD)), S_OK);
    EXPECT_EQ(Long(addIn, u"Count"), 1);
    // Asking by name again shows that the deleted object is not answered from the cache either.
    EXPECT_EQ(ScriptCode(Get(addIn, u"Item", {size.v})), DISP_E_BADINDEX);
    EXPECT_EQ(ScriptCode(DispatchCall(addIn, u"Edit", DISPATCH_METHOD)), E_NOTIMPL);
}

TEST_F(ToolPropertiesTest, EnumeratorSkipsAndClones) {
    IDispatch* props = PropertiesOf(0);
    DispatchResult r = Get(props, u"_NewEnum");
    ASSERT_EQ(r.value.vt, VT_UNKNOWN);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(r.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    auto next = [&](IEnumVARIANT* en) {
        VARIANT v;
        // A null count is allowed here since one item is asked for. Anything but S_OK reads as the
        // end, and v is then neither used nor cleared.
        if (en->Next(1, &v, nullptr) != S_OK) return std::string("<end>");
        std::string name = Text(v.pdispVal, u"Name");
        VariantClear(&v);
        return name;
    };
    // Passes "Spacing", so the original and its clone both go on with "Mode".
    EXPECT_EQ(e->Skip(1), S_OK);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(next(e), "Mode");
    EXPECT_EQ(next(clone), "Mode");
    EXPECT_EQ(next(clone), "Label");
    EXPECT_EQ(next(clone), "<end>");
    // The original has read "Mode" and has only "Label" left, so a skip of five runs out. The
    // clone has reached its end by then, and that has not moved the original.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    VARIANT items[4];
    ULONG fetched = 0;
    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Next(4, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i)
        VariantClear(&items[i]);
    clone->Release();
    e->Release();
}

// A property outlives its collection (which goes with its Tool when the Application does): Delete
// no longer reaches the collection, and the host calls still answer through the indices.
// A tool property the client holds keeps its Application: the next CreateObject finds it running, and the
// property reads and deletes through it.
TEST_F(ToolPropertiesTest, PropertyOutlivesItsCollection) {
    Property* size = nullptr;
    {
        Arg name(Str("Size"));
        IDispatch* d = Obj(PropertiesOf(1), u"Item", {name.v});
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->QueryInterface(IID_Property, reinterpret_cast<void**>(&size)), S_OK);
    }
    ReleaseApplication();
    CreateApplication();
    HostToolFamily addIn = Family(200, {"X"}, 3);
    // The value is 33 where the set-up had 10, so the read below can only succeed if the held
    // property asks the host again and has not kept its old value.
    addIn.tools[0].properties = {Prop("Size", 1, I4(33))};
    HostSetToolFamilies(record_, {Family(100, {"B"}), addIn});
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(size->get_Value(0, &value), S_OK);
    EXPECT_EQ(value.lVal, 33);
    IDispatch* parent = nullptr;
    ASSERT_EQ(size->get_Parent(&parent), S_OK);
    parent->Release();
    // The property belongs to a tool of type 3, so Delete is allowed, as in the add and delete
    // test.
    EXPECT_EQ(size->Delete(), S_OK);
    size->Release();
}

// Without the host's interface (an Application hooked without the host's object) the collection has
// no count and its members are unexpected.
class PlainToolsTest : public ModuleTest {};

TEST_F(PlainToolsTest, CountWithoutTheHost) {
    IUnknown* unk = nullptr;
    // The null stands in the place of the host's object, which is what sets this test apart from
    // the others.
    ASSERT_EQ(Hook(app_, nullptr, &unk), S_OK);
    IApplication* app = AsApplication(unk);
    // The interface in app carries its own reference, released at the end, so the unknown can go
    // here.
    unk->Release();
    ASSERT_NE(app, nullptr);
    Tool* tool = nullptr;
    // Making a Tool from a pair of numbers needs no host, which is how the test gets at a
    // Properties collection here.
    ASSERT_EQ(app->_TDispatch(0, 0, &tool), S_OK);
    Properties* props = nullptr;
    ASSERT_EQ(tool->get_Properties(&props), S_OK);
    LONG count = 9;
    // The collection of properties answers S_FALSE and sets the count to 0, while the Tools
    // collection below fails with E_UNEXPECTED. The 9 put in before shows that the zero was
    // written.
    EXPECT_EQ(props->get_Count(&count), S_FALSE);
    EXPECT_EQ(count, 0);
    Property* p = nullptr;
    VARIANT index = I4(0);
    EXPECT_EQ(props->get_Item(&index, &p), E_UNEXPECTED);
    Tools* tools = nullptr;
    ASSERT_EQ(app->get_Tools(&tools), S_OK);
    EXPECT_EQ(tools->get_Count(&count), E_UNEXPECTED);
    tools->Release();
    props->Release();
    tool->Release();
    app->Release();
}

} // namespace tools_test
