// Tie methods, tie sets and ties as a script meets them, late-bound through the Application and a
// Drawing of GxAutomation, with the test tie-method server entered in the host's servers table; and
// the module's registration and aggregation-only classes.
#include "extensionserver.h"

#include "fakes.h"
#include "gxlinks.h"

#include <tieapi.h>

namespace ties_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using gx::ole::DispatchPut;
using gx::ole::DispatchResult;

// The same value as kRecordGone in tiesets.h, written out so that a change of the code scripts see
// fails here.
const HRESULT kGone = HRESULT(0x80040007);
// The bytes of CLSID_GxTestTieServer in tieserver.cpp, which is local to that module. Both must
// change together, or the host cannot make the server and tie creation fails.
const CLSID kTestServer = {0x7B1E2A10, 0x3C4D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};

// A VT_ARRAY | VT_R8 of the values.
VARIANT Doubles(std::initializer_list<double> values) {
    // The caller owns the array and frees it with VariantClear. The lower bound is 0, so the n-th
    // value is at index n - 1.
    VARIANT v;
    VariantInit(&v);
    SAFEARRAYBOUND bound{ULONG(values.size()), 0};
    v.vt = VT_ARRAY | VT_R8;
    v.parray = SafeArrayCreate(VT_R8, 1, &bound);
    LONG i = 0;
    for (double d : values) {
        // SafeArrayPutElement takes the index and the value by address and copies the value, so
        // passing the loop's own variables is fine.
        SafeArrayPutElement(v.parray, &i, &d);
        ++i;
    }
    return v;
}
std::string Description() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::string result = gx::WideToAnsi(text ? text : u"");
    SysFreeString(text);
    info->Release();
    return result;
}
std::string ExcepText(const DispatchResult& r) {
    // A call that failed without a description reads as an empty text, so comparisons with an
    // expected message fail cleanly instead of touching a null string.
    return gx::WideToAnsi(r.excep.bstrDescription ? r.excep.bstrDescription : u"");
}

// Builds one drawing with two graphics, g_[0] as subject and g_[1] as subordinate, and reaches the
// tie objects through IDispatch as a script does. The raw host_ pointer and the IDs let a test
// change or inspect the host's records behind those objects and compare both sides.
class TiesTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(Call("DllRegisterServer"), S_OK);
        // As `gxhost register` does: GxLinks registers the servers' type library too.
        links_ = LoadLibraryA(GXLINKS_MODULE);
        ASSERT_NE(links_, nullptr);
        ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(links_, "DllRegisterServer")))(),
                  S_OK);
        // The server is also loaded directly, because its two controls are plain exports that COM
        // does not offer. It registers the path of this same library, so the servers the host
        // makes share the refusals and the log used here.
        server_ = LoadLibraryA(GXTIESERVER_MODULE);
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(server_, "DllRegisterServer")))(),
                  S_OK);
        refuse_ = reinterpret_cast<void (*)(LONG, LONG)>(reinterpret_cast<void*>(GetProcAddress(server_, "TieServerRefuse")));
        calls_ = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(server_, "TieServerCalls")));
        // Refusals and log are globals of the server's library and could survive from an earlier
        // test if it stayed loaded, so both are emptied before each test.
        refuse_(0, 0);
        calls_();
        ASSERT_EQ(CoCreateInstance(CLSID_XApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IApplication,
                                   reinterpret_cast<void**>(&application_)),
                  S_OK);
        // The Application starts the host application the servers table belongs to.
        method_ = HostTieMethodAdd("TestTies", 3, "Ties for the tests", kTestServer);
        // The entry must exist before any set is made: Add looks the method up by the name
        // "TestTies". The handle is kept to compare with _TableEntryID and to build a tie by hand.
        ASSERT_NE(method_, 0);
        DispatchResult drawing = DispatchCall(Get(application_, u"Drawings"), u"Add", DISPATCH_METHOD);
        ASSERT_EQ(drawing.hr, S_OK);
        drawing_ = Keep(drawing);
        // _Handle is a 32-bit number that stands for the record, not its address, so it has to go
        // through I4ToHostHandle before it can be used as a pointer.
        host_ = static_cast<DrawingStruct*>(I4ToHostHandle(DispatchGet(drawing_, u"_Handle").value.lVal));
        sets_ = Get(drawing_, u"TieSets");
        ASSERT_NE(sets_, nullptr);
        // The reference to each Graphic object goes into kept_, and g_ holds the same pointer
        // without one. The graphic is added to the model root before its object and ID are asked
        // for.
        for (IDispatch*& g : g_) {
            GraphicStruct* graphic = GraphicNewEx(host_, 0, 11);
            GraphicAdd(DrawingGetModelRoot(host_), graphic);
            IGraphic* object = nullptr;
            ASSERT_EQ(application_->_GDispatch(HostHandleToI4(graphic), nullptr, &object, nullptr), S_OK);
            kept_.push_back(object);
            g = object;
        }
        // Ties are keyed by these IDs in this order: id1_ is the subject and id2_ the subordinate
        // throughout the tests.
        id1_ = GraphicGetID(Host(g_[0]));
        id2_ = GraphicGetID(Host(g_[1]));
    }
    // Objects are released before the libraries are freed, since their code and vtables live in
    // those libraries. The null checks matter because a failed ASSERT in SetUp still leads here
    // with some members unset.
    void TearDown() override {
        for (IDispatch* kept : kept_)
            kept->Release();
        if (application_) application_->Release();
        if (server_) FreeLibrary(server_);
        if (links_) FreeLibrary(links_);
        ModuleTest::TearDown();
    }
    // Takes a reference of its own and parks it in kept_, so the returned pointer is valid until
    // TearDown and the caller must not release it. This also makes the pointer comparisons
    // meaningful: a kept object cannot be freed and its address reused by another. Anything but a
    // non-null object gives null.
    IDispatch* Keep(DispatchResult& r) {
        if (r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        r.value.pdispVal->AddRef();
        kept_.push_back(r.value.pdispVal);
        return r.value.pdispVal;
    }
    IDispatch* Get(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {}) {
        DispatchResult r = DispatchGet(object, name, args);
        // A failed get is recorded but does not stop the test; the caller sees null, which is why
        // callers assert on the result before using it.
        EXPECT_EQ(r.hr, S_OK) << gx::WideToAnsi(name);
        return Keep(r);
    }
    static GraphicStruct* Host(IDispatch* graphic) {
        return static_cast<GraphicStruct*>(I4ToHostHandle(DispatchGet(graphic, u"_Handle").value.lVal));
    }
    DispatchResult Add(const char16_t* method, IDispatch* a, IDispatch* b) {
        // In the order of TieSets.Add: method name, first and second graphic, lFlg, bWasted. The
        // VARIANTs belong to this function and are cleared after the call, whether it succeeded or
        // not.
        std::vector<VARIANT> args{ExtBstr(method), ExtObject(a), ExtObject(b), moduletest::VarI4(0), moduletest::VarI4(0)};
        DispatchResult r = DispatchCall(sets_, u"Add", DISPATCH_METHOD, args);
        for (VARIANT& v : args)
            VariantClear(&v);
        return r;
    }
    // A tie set of g1 and g2 through the test method, and its tie (the one the host made).
    IDispatch* NewSet() {
        DispatchResult r = Add(u"TestTies", g_[0], g_[1]);
        EXPECT_EQ(r.hr, S_OK) << ExcepText(r);
        return Keep(r);
    }
    LONG Long(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {}) {
        DispatchResult r = DispatchGet(object, name, args);
        EXPECT_EQ(r.hr, S_OK) << gx::WideToAnsi(name);
        // Flags is a SHORT and arrives as VT_I2, where only the low 16 bits of the union are
        // defined; reading lVal there could pick up stray upper bits.
        return r.value.vt == VT_I2 ? r.value.iVal : r.value.lVal;
    }

    HMODULE links_ = nullptr;
    HMODULE server_ = nullptr;
    void (*refuse_)(LONG, LONG) = nullptr;
    const char* (*calls_)() = nullptr;
    TableEntry method_ = 0;
    IApplication* application_ = nullptr;
    IDispatch* drawing_ = nullptr;
    IDispatch* sets_ = nullptr;
    IDispatch* g_[2] = {};
    LONG id1_ = 0, id2_ = 0;
    DrawingStruct* host_ = nullptr;
    // One entry per reference to release, so an object fetched twice stands here twice.
    std::vector<IDispatch*> kept_;
};

TEST_F(TiesTest, TieMethodsListTheServersTable) {
    IDispatch* methods = Get(application_, u"TieMethods");
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(Get(application_, u"TieMethods"), methods); // one per owner
    // Exactly the one entry that SetUp made; a further method in the servers table would break
    // this count and the index 0 below.
    EXPECT_EQ(Long(methods, u"Count"), 1);
    IDispatch* method = Get(methods, u"Item", {moduletest::VarI4(0)});
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(Text(DispatchGet(method, u"Name").value.bstrVal), "TestTies");
    EXPECT_EQ(Long(method, u"Type"), 3);
    EXPECT_EQ(Text(DispatchGet(method, u"Description").value.bstrVal), "Ties for the tests");
    EXPECT_EQ(Long(method, u"_TableEntryID"), method_);
    // Not offered: Add, Kinds, Delete.
    VARIANT file = ExtBstr(u"ties.dll");
    DispatchResult add = DispatchCall(methods, u"Add", DISPATCH_METHOD, {file});
    VariantClear(&file);
    // These members exist in the interface but answer E_NOTIMPL, and the script must also get a
    // readable text with the code.
    EXPECT_EQ(ScriptCode(add), E_NOTIMPL);
    EXPECT_EQ(ExcepText(add), "Method not implemented.");
    EXPECT_EQ(ScriptCode(DispatchCall(method, u"Kinds", DISPATCH_METHOD, {moduletest::VarI4(0)})), E_NOTIMPL);
    EXPECT_EQ(ScriptCode(DispatchCall(method, u"Delete", DISPATCH_METHOD)), E_NOTIMPL);
}

TEST_F(TiesTest, AddAsksTheServerAndARefusalLeavesNoNewSet) {
    // An unknown method and a refused pair: no set left behind.
    refuse_(id1_, id2_);
    // Both failures must look alike to a script, although the first is found without the server
    // and the second is the server's answer.
    for (const char16_t* method : {u"NoSuchMethod", u"TestTies"}) {
        DispatchResult r = Add(method, g_[0], g_[1]);
        EXPECT_EQ(ScriptCode(r), kGone);
        EXPECT_EQ(ExcepText(r), "TieMethod cannot add such tie.");
        EXPECT_EQ(Long(sets_, u"Count"), 0);
    }
    // One line for two attempts: the unknown method did not reach the server, the refused pair was
    // asked once, and no DeleteTie followed, as there was no tie to take back.
    EXPECT_EQ(std::string(calls_()), "AddTie " + std::to_string(id1_) + " " + std::to_string(id2_) + "\n");
    refuse_(0, 0);
    IDispatch* set = NewSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Long(sets_, u"Count"), 1);
    // A new set is not empty: Add makes its first tie at the same time. The later tests count on
    // this tie at index 0, so ties they add start at index 1.
    EXPECT_EQ(Long(set, u"Count"), 1);
    // A refusal on a pair that has a set leaves it and its ties; the graphics are marked.
    refuse_(id1_, id2_);
    // The pair now has a set, so cleaning up after the refusal must not remove it: both counts
    // stay at 1.
    EXPECT_EQ(ScriptCode(Add(u"TestTies", g_[0], g_[1])), kGone);
    EXPECT_EQ(Long(sets_, u"Count"), 1);
    EXPECT_EQ(Long(set, u"Count"), 1);
    EXPECT_NE(GraphicRecFlags(Host(g_[0])) & GRAPHIC_FLAG_TIED, 0u);
    EXPECT_NE(GraphicRecFlags(Host(g_[1])) & GRAPHIC_FLAG_TIED, 0u);
    // One object per record, on every road.
    EXPECT_EQ(Get(sets_, u"Item", {moduletest::VarI4(0)}), set);
    // TieSet takes plain IDs as well as Graphic objects. Pointer equality is the point here: an
    // equal but separate object would mean that a record has two views.
    EXPECT_EQ(Get(sets_, u"TieSet", {moduletest::VarI4(id1_), moduletest::VarI4(id2_)}), set);
    VARIANT subject = ExtObject(g_[0]), subordinate = ExtObject(g_[1]);
    EXPECT_EQ(Get(sets_, u"TieSet", {subject, subordinate}), set); // the Graphic objects name their IDs
    VariantClear(&subject);
    VariantClear(&subordinate);
    EXPECT_EQ(Get(drawing_, u"TieSets"), sets_);
}

TEST_F(TiesTest, LookupsAndFlags) {
    IDispatch* set = NewSet();
    ASSERT_NE(set, nullptr);
    struct Lookup {
        const char* what;
        DispatchResult r;
        HRESULT code;
    };
    // Subject and subordinate swapped. A set is directed, so id2_ to id1_ must not find the set
    // made for id1_ to id2_.
    VARIANT a = moduletest::VarI4(id2_), b = moduletest::VarI4(id1_);
    // The calls all run while the table is being filled, before the first check, and none of them
    // changes the set. Note the contrast: Item(-1) succeeds on the collection but is a bad index
    // on a single set, and an index equal to the count, 1 in both cases, is out of range.
    Lookup lookups[] = {
        {"reversed pair", DispatchGet(sets_, u"TieSet", {a, b}), DISP_E_BADINDEX},
        {"Item(-1)", DispatchGet(sets_, u"Item", {moduletest::VarI4(-1)}), S_OK},
        {"Item(Count)", DispatchGet(sets_, u"Item", {moduletest::VarI4(1)}), DISP_E_BADINDEX},
        {"TieSet.Item(-1)", DispatchGet(set, u"Item", {moduletest::VarI4(-1)}), DISP_E_BADINDEX},
        {"TieSet.Item(Count)", DispatchGet(set, u"Item", {moduletest::VarI4(1)}), DISP_E_BADINDEX},
        {"_NewEnum", DispatchGet(sets_, u"_NewEnum"), E_NOTIMPL},
    };
    for (Lookup& l : lookups)
        EXPECT_EQ(ScriptCode(l.r), l.code) << l.what;
    // Entry 1 is Item(-1), which must answer the one set there is. Moving rows of the table means
    // changing this index.
    EXPECT_EQ(lookups[1].r.value.pdispVal, set);

    // Flag answers 1, not -1, and only when every bit of the mask is set.
    struct FlagCase {
        SHORT flags;
        LONG mask;
        LONG answer;
    };
    // With flags 4 and mask 14, 4 & 14 is 4, which is not the whole mask, so the answer is 0;
    // flags 14 with the same mask give 14 and so 1. Flags 0 with mask 2 give 0.
    for (const FlagCase& c : {FlagCase{4, 4, 1}, FlagCase{4, 14, 0}, FlagCase{14, 14, 1}, FlagCase{0, 2, 0}}) {
        VARIANT v;
        v.vt = VT_I2;
        v.iVal = c.flags;
        ASSERT_EQ(DispatchPut(set, u"Flags", v).hr, S_OK);
        EXPECT_EQ(Long(set, u"Flag", {moduletest::VarI4(c.mask)}), c.answer) << c.flags << " " << c.mask;
    }
    VARIANT all;
    all.vt = VT_I2;
    all.iVal = 14;
    ASSERT_EQ(DispatchPut(set, u"Flags", all).hr, S_OK);
    VARIANT off = moduletest::VarI4(0);
    // The mask is the property's index and 0 the value put. Only the bits of the mask may change:
    // 14 without 4 leaves 10.
    EXPECT_EQ(DispatchPut(set, u"Flag", off, {moduletest::VarI4(4)}).hr, S_OK);
    EXPECT_EQ(Long(set, u"Flags"), 10);
    // Subject and subordinate are the Graphic objects.
    EXPECT_EQ(Get(set, u"Subject"), g_[0]);
    EXPECT_EQ(Get(set, u"Subordinate"), g_[1]);
}

// Follows a tie's data array in and out through AddTie and Data, then checks that a raw address is
// turned away on both ways in.
TEST_F(TiesTest, TieDataArraysAndRefusedAddresses) {
    IDispatch* set = NewSet();
    ASSERT_NE(set, nullptr);
    VARIANT method = ExtBstr(u"TestTies");
    VARIANT priority;
    priority.vt = VT_R8;
    priority.dblVal = 2.5;
    VARIANT data = Doubles({1.0, 2.0, 3.0});
    DispatchResult added = DispatchCall(set, u"AddTie", DISPATCH_METHOD, {method, priority, data});
    ASSERT_EQ(added.hr, S_OK) << ExcepText(added);
    IDispatch* tie = Keep(added);
    // The tie made with the set is at index 0 and this one at index 1, the index used below to
    // reach its host record.
    EXPECT_EQ(Long(set, u"Count"), 2);
    EXPECT_EQ(Text(DispatchGet(tie, u"Name").value.bstrVal), "TestTies");
    EXPECT_EQ(DispatchGet(tie, u"Priority").value.dblVal, 2.5);
    // Data get is a copy.
    DispatchResult got = DispatchGet(tie, u"Data");
    ASSERT_EQ(got.value.vt, VT_ARRAY | VT_R8);
    // The caller frees the array it gets, so handing out the tie's own one would leave the tie
    // with a dangling pointer.
    EXPECT_NE(got.value.parray, TieDataGetArray(TieInfoGetTie(TieGetInfoStruct(host_, id1_, id2_), 1)));
    double second = 0;
    // The array starts at 0, so index 1 is the second of the three values, 2.0.
    LONG index = 1;
    SafeArrayGetElement(got.value.parray, &index, &second);
    EXPECT_EQ(second, 2.0);

    // A bare VT_BYREF is any address a script likes: refused by AddTie and by Data put.
    int local = 0;
    VARIANT raw;
    raw.vt = VT_BYREF;
    // The address is a valid one on purpose: the refusal has to come from the type of the VARIANT,
    // not from a failed read.
    raw.byref = &local;
    EXPECT_EQ(ScriptCode(DispatchCall(set, u"AddTie", DISPATCH_METHOD, {method, priority, raw})), E_INVALIDARG);
    EXPECT_EQ(ScriptCode(DispatchPut(tie, u"Data", raw)), E_INVALIDARG);
    // Still 2: the refused AddTie must not leave a tie without data behind.
    EXPECT_EQ(Long(set, u"Count"), 2);
    VariantClear(&method);
    VariantClear(&data);
}

// A record is kept as a one-element array of its type, copied through its description; the tie's copy
// and the copy Data get hands out are records of their own.
TEST_F(TiesTest, TieDataRecordsAreKeptAsOneElementArrays) {
    IDispatch* set = NewSet();
    ASSERT_NE(set, nullptr);
    // Declared outside the block because its reference count is read after the tie is gone. It
    // lives on the stack, so every array that refers to it has to be freed before the test ends.
    oletest::TestRecordInfo info;
    {
        oletest::TestRecord record{42, SysAllocString(u"part")};
        VARIANT data;
        data.vt = VT_RECORD | VT_BYREF; // a script's record, by reference: not the tie's
        data.brecVal.pvRecord = &record;
        data.brecVal.pRecInfo = &info;
        VARIANT method = ExtBstr(u"TestTies");
        VARIANT priority = moduletest::VarI4(1);
        DispatchResult added = DispatchCall(set, u"AddTie", DISPATCH_METHOD, {method, priority, data});
        VariantClear(&method);
        // The script's record is cleared before anything is checked. The text "part" read back
        // later therefore proves that the tie copied the string itself and not just the pointer to
        // it.
        info.RecordClear(&record);
        ASSERT_EQ(added.hr, S_OK) << ExcepText(added);
        IDispatch* tie = Keep(added);
        DispatchResult got = DispatchGet(tie, u"Data");
        ASSERT_EQ(got.value.vt, VT_ARRAY | VT_RECORD);
        LONG upper = -1;
        SafeArrayGetUBound(got.value.parray, 1, &upper);
        // An upper bound of 0 with the element read at index 0 means an array of one element.
        EXPECT_EQ(upper, 0);
        oletest::TestRecord out{};
        LONG first = 0;
        ASSERT_EQ(SafeArrayGetElement(got.value.parray, &first, &out), S_OK);
        EXPECT_EQ(out.number, 42);
        EXPECT_EQ(Text(out.text), "part");
        // SafeArrayGetElement copies the record, so out has a string of its own to free, apart
        // from the one in got.
        info.RecordClear(&out);
        // Cleared before the count is taken, because the copy from Data holds a reference to the
        // description as well.
        VariantClear(&got.value);
        // One reference is the count the description starts with, the other is held by the tie's
        // array.
        EXPECT_EQ(info.refs(), 2u); // the tie's array keeps its description
    }
    ASSERT_EQ(DispatchCall(set, u"Delete", DISPATCH_METHOD).hr, S_OK);
    // Back to the starting count: deleting the set freed the tie's array even though the test
    // still keeps the set and tie objects alive.
    EXPECT_EQ(info.refs(), 1u); // the set's ties went with it
}

// The first put on a tie that has no array yet takes a path of its own, which involves the server;
// the value must still be there afterwards.
TEST_F(TiesTest, DataPutOnATieWithoutDataKeepsTheValue) {
    IDispatch* set = NewSet();
    ASSERT_NE(set, nullptr);
    IDispatch* tie = Get(set, u"Item", {moduletest::VarI4(0)}); // the host's tie: no array yet
    ASSERT_NE(tie, nullptr);
    // Drops the AddTie line that NewSet caused, so the log below shows the put alone.
    calls_();
    VARIANT data = Doubles({7.0});
    EXPECT_EQ(DispatchPut(tie, u"Data", data).hr, S_OK);
    VariantClear(&data);
    // The put has the server delete the tie of this pair and asks for no AddTie afterwards.
    EXPECT_EQ(std::string(calls_()), "DeleteTie " + std::to_string(id1_) + " " + std::to_string(id2_) + "\n");
    DispatchResult got = DispatchGet(tie, u"Data");
    ASSERT_EQ(got.value.vt, VT_ARRAY | VT_R8);
    double value = 0;
    LONG index = 0;
    SafeArrayGetElement(got.value.parray, &index, &value);
    EXPECT_EQ(value, 7.0);
}

// Ties made by the host can carry a plain memory block instead of an array. Such a tie cannot come
// from a script, so it is built here with the host's own functions.
TEST_F(TiesTest, HostBlockTiesAnswerTheirBlockAndRefuseArrays) {
    IDispatch* set = NewSet();
    ASSERT_NE(set, nullptr);
    TieDataStruct* raw = TieDataNew(TIE_DATA_BLOCK, method_, 1.0);
    void* block = DBAPINewEx(24);
    TieDataSetBlock(raw, block);
    // Joins the tie to the set that NewSet made for the same two IDs, where it takes index 1. raw
    // stays usable afterwards and is read again below.
    ASSERT_EQ(dbTieNewEx(host_, id1_, id2_, 0, raw), 1);
    // The size is not passed with the block; it has to equal the 24 bytes asked of DBAPINewEx.
    EXPECT_EQ(TieDataGetSize(raw), 24);
    IDispatch* tie = Get(set, u"Item", {moduletest::VarI4(1)});
    DispatchResult got = DispatchGet(tie, u"Data");
    EXPECT_EQ(got.value.vt, VT_BYREF);
    EXPECT_EQ(got.value.byref, block);
    got.value.vt = VT_EMPTY; // the host's block, not ours
    VARIANT data = Doubles({1.0});
    EXPECT_EQ(ScriptCode(DispatchPut(tie, u"Data", data)), E_INVALIDARG);
    VariantClear(&data);
    // The refused put must leave the block attached, not freed or replaced.
    EXPECT_EQ(TieDataGetBlock(raw), block);
}

// Removes the host's records behind the script's back. The COM objects live on through kept_, so
// each call must notice that its record is gone and report it instead of reading freed memory.
TEST_F(TiesTest, ObjectsOfRemovedRecordsReportThem) {
    IDispatch* set = NewSet();
    ASSERT_NE(set, nullptr);
    IDispatch* tie = Get(set, u"Item", {moduletest::VarI4(0)});
    ASSERT_EQ(TieDelete(host_, id1_, id2_, 0), 1);
    for (IDispatch* object : {set, tie}) {
        DispatchResult r = DispatchGet(object, u"Drawing");
        EXPECT_EQ(ScriptCode(r), kGone);
        const std::string text = ExcepText(r);
        // Which text comes depends on the check that fails first, so this loop accepts the three;
        // the line after it pins the text for Count on the set.
        EXPECT_TRUE(text == "No Tie Set" || text == "No Tie" || text == "No Drawing") << text;
    }
    EXPECT_EQ(ExcepText(DispatchGet(set, u"Count")), "No Drawing");
    // With its only tie the set itself is gone from the drawing, while the collection object keeps
    // working.
    EXPECT_EQ(Long(sets_, u"Count"), 0);
}

// The module alone: its registration, and its classes made only as aggregates.
class LinksModule : public ModuleTest {
protected:
    std::string Path() const override { return GXLINKS_MODULE; }
};

// Registers and unregisters the library by itself, without the Application, and looks at the
// registry between the steps.
TEST_F(LinksModule, RegistersItsKeyAndBothLibrariesAndMakesOnlyAggregates) {
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    EXPECT_EQ(ExtensionKey("GxLinks"),
              std::make_pair(std::string("{6A481404-E531-11CF-A115-00A024158DAF}"), std::string("gxlinks14.dll")));
    const GUID tieServerLib = {0x6A481401, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};
    // Each library is looked up with its own major version, 8 for GxLinks and 7 for the tie
    // servers, since a wrong major version would not be found.
    for (auto [libid, major] : {std::pair{&LIBID_GXLINKSLib, WORD(8)}, std::pair{&tieServerLib, WORD(7)}}) {
        ITypeLib* lib = nullptr;
        EXPECT_EQ(LoadRegTypeLib(*libid, major, 0, 0, &lib), S_OK);
        if (lib) lib->Release();
    }
    for (const CLSID* clsid : {&CLSID_XTieMethods, &CLSID_XTieSets})
        ExpectOnlyAggregates(module_, *clsid);
    ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
    EXPECT_EQ(ExtensionKey("GxLinks").first, "");
    // Unregistering removes the GxLinks entry but must leave the parent key, which other
    // extensions share.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kExtensionsKey));
    ITypeLib* lib = nullptr;
    // The tie servers' library was registered by this module, so its registration has to go with
    // it.
    EXPECT_NE(LoadRegTypeLib(tieServerLib, 7, 0, 0, &lib), S_OK);
    if (lib) lib->Release();
}

} // namespace ties_test
