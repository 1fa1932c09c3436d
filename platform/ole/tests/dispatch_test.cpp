// The dispatcher over the generated test library: which function a call reaches, with which arguments,
// what it answers and what it writes back; calls by name; objects read through their value member.
#include "gxtestlib_recorder.h"

#include "gxdispatch.h"
#include "gxerrortext.h"
#include "gxole.h"
#include "gxtypelib.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace dispatch_test {

using gx::ole::DispatchResult;

// Builds a value that owns nothing, so it can be copied between vectors and dropped without being
// cleared.
VARIANT I4(LONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
VARIANT R8(double v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_R8;
    r.dblVal = v;
    return r;
}
// Arguments are borrowed by the dispatcher: their texts are freed when the test ends.
std::vector<BSTR>& OwnedTexts() {
    // One list shared by the whole program. TearDown frees the strings and empties the list, so no
    // test sees another's strings.
    static std::vector<BSTR> texts;
    return texts;
}
// The list owns the string, not the returned VARIANT. Calling VariantClear on the result would
// free the text a second time at the end of the test.
VARIANT Str(const char16_t* s) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    r.bstrVal = SysAllocString(s);
    OwnedTexts().push_back(r.bstrVal);
    return r;
}
// The automation convention for an omitted positional argument: type VT_ERROR with this code.
VARIANT Missing() {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_ERROR;
    r.scode = DISP_E_PARAMNOTFOUND;
    return r;
}
// Takes no reference, and p may be null; the caller keeps the object alive for the call.
VARIANT Unk(IUnknown* p) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_UNKNOWN;
    r.punkVal = p;
    return r;
}

// Turns a value into short text so that expectations can be written as plain strings. Empty,
// missing and object values are handled before the general conversion, which would fail on them or
// make them look like ordinary text.
std::string Text(const VARIANT& v) {
    if (v.vt == VT_EMPTY) return "empty";
    if (v.vt == VT_ERROR) return "missing";
    if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) return v.punkVal ? "object" : "null";
    if (v.vt == (VT_ARRAY | VT_VARIANT)) {
        // With these start values the loop runs zero times if the bounds cannot be read, and the
        // result is "[]", the same as for an array without elements.
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(v.parray, 1, &lo);
        SafeArrayGetUBound(v.parray, 1, &hi);
        std::string s = "[";
        for (LONG i = lo; i <= hi; ++i) {
            VARIANT e;
            VariantInit(&e);
            // The element is a copy that this function owns, so it is cleared in each round.
            SafeArrayGetElement(v.parray, &i, &e);
            s += (i > lo ? "," : "") + Text(e);
            VariantClear(&e);
        }
        return s + "]";
    }
    VARIANT t;
    VariantInit(&t);
    // VARIANT_NOVALUEPROP keeps the helper from calling into an object. Otherwise, merely printing
    // a value could add a recorded call.
    if (FAILED(VariantChangeType(&t, &v, VARIANT_NOVALUEPROP, VT_BSTR))) return "?";
    std::string s = gx::BstrToAnsi(t.bstrVal);
    VariantClear(&t);
    return s;
}

// Separates the texts with commas; an empty list gives an empty string, which is why a call
// without arguments reads "8:".
std::string Joined(const std::vector<VARIANT>& args) {
    std::string s;
    for (size_t i = 0; i < args.size(); ++i)
        s += (i ? "," : "") + Text(args[i]);
    return s;
}

// Binary mode keeps the bytes unchanged on platforms that translate line ends. The check is an
// EXPECT because the ASSERT macros return without a value and cannot be used here. The caller
// releases the library.
ITypeLib* LoadTestLib() {
    std::ifstream in(GXTESTLIB_FILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ITypeLib* lib = nullptr;
    EXPECT_EQ(gx::ole::LoadTypeLibFromBlob(bytes.str(), &lib), S_OK);
    return lib;
}

ITypeInfo* InfoOf(ITypeLib* lib, REFIID iid) {
    ITypeInfo* info = nullptr;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(iid, &info), S_OK);
    return info;
}

// Gives each test the loaded library and two recorders, one for IGxMore and one for IGxItem. Tests
// call through the dispatcher and then read from calls_ what arrived at the member.
class Dispatch : public ::testing::Test {
protected:
    // The order is fixed by dependency: the type descriptions come from the library, and the
    // recorders are built on the descriptions.
    void SetUp() override {
        lib_ = LoadTestLib();
        info_ = InfoOf(lib_, IID_IGxMore);
        itemInfo_ = InfoOf(lib_, IID_IGxItem);
        calls_ = new IGxMoreRecorder(info_);
        item_ = new IGxItemRecorder(itemInfo_);
    }
    // The result is cleared first, as it may hold a reference to an object that must still exist.
    // The recorders are deleted directly, whatever their counts, and before the descriptions they
    // were built on are released.
    void TearDown() override {
        VariantClear(&result_);
        for (BSTR t : OwnedTexts())
            SysFreeString(t);
        OwnedTexts().clear();
        delete calls_;
        delete item_;
        itemInfo_->Release();
        info_->Release();
        lib_->Release();
    }

    // Invokes by id with arguments in source order and named arguments (name ids given).
    HRESULT Invoke(DISPID id, WORD flags, std::vector<VARIANT> args,
                   std::vector<std::pair<DISPID, VARIANT>> named = {}, VARIANT* result = nullptr,
                   EXCEPINFO* excep = nullptr) {
        // Arranged as DISPPARAMS demands: named values first, then the positional ones in reverse.
        // Arguments {a, b} with one named n become {n, b, a}. Error indices and written_ count in
        // this order, not in source order.
        std::vector<VARIANT> rg;
        std::vector<DISPID> ids;
        for (auto& [nid, value] : named) {
            rg.push_back(value);
            ids.push_back(nid);
        }
        // Tests before it decrements, so the unsigned index visits 0 and stops without wrapping
        // around.
        for (size_t j = args.size(); j-- > 0;)
            rg.push_back(args[j]);
        DISPPARAMS params{rg.data(), ids.data(), UINT(rg.size()), UINT(ids.size())};
        // A value no argument index here can reach; finding it afterwards means the dispatcher did
        // not report a position.
        argErr_ = 99;
        const HRESULT hr =
            Disp()->Invoke(id, IID_NULL, 0, flags, &params, result ? result : &result_, excep, &argErr_);
        // By-reference write-backs land in rg: hand them to the caller's view.
        written_ = rg;
        // A shallow copy: strings and objects in it stay owned by whoever owned them before.
        return hr;
    }
    // Goes through IGxMore so that calls use the IDispatch belonging to that interface.
    IDispatch* Disp() { return static_cast<IGxMore*>(calls_); }
    // The preset covers a failed lookup, whose result code is not examined. The const_cast is
    // there because GetIDsOfNames takes non-const names, which it reads as input.
    DISPID Id(const char16_t* name) {
        LPOLESTR n = const_cast<LPOLESTR>(name);
        DISPID id = DISPID_UNKNOWN;
        Disp()->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
        return id;
    }
    // Formats the latest recorded call as "slot:arguments", or "none" if no member was reached,
    // which is how the tables tell a refused call from a failed one.
    std::string LastCall() {
        if (calls_->calls.empty()) return "none";
        const gx::ole::RecordedCall& c = calls_->calls.back();
        return std::to_string(c.slot) + ":" + Joined(c.args);
    }

    ITypeLib* lib_ = nullptr;
    ITypeInfo* info_ = nullptr;
    ITypeInfo* itemInfo_ = nullptr;
    IGxMoreRecorder* calls_ = nullptr;
    IGxItemRecorder* item_ = nullptr;
    // Zero-initialised, which is VT_EMPTY, so clearing it is valid even in a test that makes no
    // call.
    VARIANT result_{};
    UINT argErr_ = 0;
    std::vector<VARIANT> written_;
};

// Both bits together, as script callers send them when the syntax does not tell a property read
// from a method call.
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

TEST_F(Dispatch, CallsReachTheirSlotWithConvertedArguments) {
    // Pays for the reference that dispItem holds and that VariantClear gives back at the end of
    // the test.
    item_->AddRef();
    VARIANT dispItem;
    VariantInit(&dispItem);
    dispItem.vt = VT_DISPATCH;
    dispItem.pdispVal = static_cast<IGxItem*>(item_);
    IUnknown* plainUnknown = static_cast<ISupportErrorInfo*>(item_); // answers IUnknown, not IGxItem? it does
    (void)plainUnknown;
    SAFEARRAY* arr = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    VARIANT emptyArray;
    VariantInit(&emptyArray);
    emptyArray.vt = VT_ARRAY | VT_VARIANT;
    emptyArray.parray = arr;

    // One row per rule. Arguments are in source order and named ones carry their id; the expected
    // call and result are compared as text.
    struct Case {
        const char* what;
        const char16_t* member;
        WORD flags;
        std::vector<VARIANT> args;
        std::vector<std::pair<DISPID, VARIANT>> named;
        HRESULT hr;
        UINT argErr;      // 99: untouched
        std::string call; // "slot:args" or "none"
        std::string result;
    };
    // argErr counts in the reversed array. For {"x", 1} the bad first argument sits at index 1;
    // for {1, 1e20} the bad second one is at 0; named values come first, so the unknown id is at 0
    // as well. The recorder answers with its slot number, so Add gives 7, Name "slot8" and Cell
    // 15.5. Arguments beyond the fixed ones of Many arrive as one array, which is empty when there
    // are none.
    const Case cases[] = {
        {"method", u"Add", DISPATCH_METHOD, {I4(2), I4(3)}, {}, S_OK, 99, "7:2,3,0", "7"},
        {"texts convert", u"add", DISPATCH_METHOD, {Str(u"2"), R8(3.0)}, {}, S_OK, 99, "7:2,3,0", "7"},
        {"named parameter", u"Add", DISPATCH_METHOD, {I4(4)}, {{1, I4(5)}}, S_OK, 99, "7:4,5,0", "7"},
        {"too few", u"Add", DISPATCH_METHOD, {I4(1)}, {}, DISP_E_PARAMNOTOPTIONAL, 99, "none", "empty"},
        {"too many",
         u"Add",
         DISPATCH_METHOD,
         {I4(1), I4(2), I4(3)},
         {},
         DISP_E_BADPARAMCOUNT,
         99,
         "none",
         "empty"},
        {"mismatch",
         u"Add",
         DISPATCH_METHOD,
         {Str(u"x"), I4(1)},
         {},
         DISP_E_TYPEMISMATCH,
         1,
         "none",
         "empty"},
        {"overflow", u"Add", DISPATCH_METHOD, {I4(1), R8(1e20)}, {}, DISP_E_OVERFLOW, 0, "none", "empty"},
        {"unknown named id",
         u"Add",
         DISPATCH_METHOD,
         {I4(1), I4(2)},
         {{7, I4(1)}},
         DISP_E_PARAMNOTFOUND,
         0,
         "none",
         "empty"},
        {"get with both bits", u"Name", kGet, {}, {}, S_OK, 99, "8:", "slot8"},
        {"get is no method", u"Name", DISPATCH_METHOD, {}, {}, DISP_E_MEMBERNOTFOUND, 99, "none", "empty"},
        {"put",
         u"Name",
         DISPATCH_PROPERTYPUT,
         {},
         {{DISPID_PROPERTYPUT, Str(u"abc")}},
         S_OK,
         99,
         "9:abc",
         "empty"},
        {"putref reaches a put",
         u"Name",
         DISPATCH_PROPERTYPUTREF,
         {},
         {{DISPID_PROPERTYPUT, Str(u"d")}},
         S_OK,
         99,
         "9:d",
         "empty"},
        {"put reaches a putref",
         u"Item",
         DISPATCH_PROPERTYPUT,
         {},
         {{DISPID_PROPERTYPUT, dispItem}},
         S_OK,
         99,
         "10:object",
         "empty"},
        {"enum",
         u"Shade",
         DISPATCH_PROPERTYPUT,
         {},
         {{DISPID_PROPERTYPUT, Str(u"2")}},
         S_OK,
         99,
         "11:2",
         "empty"},
        {"optional and defaults",
         u"Options",
         DISPATCH_METHOD,
         {I4(1)},
         {},
         S_OK,
         99,
         "12:1,missing,7,dflt",
         "empty"},
        {"passed as missing",
         u"Options",
         DISPATCH_METHOD,
         {I4(1), Missing(), I4(9)},
         {},
         S_OK,
         99,
         "12:1,missing,9,dflt",
         "empty"},
        {"required passed as missing",
         u"Options",
         DISPATCH_METHOD,
         {Missing()},
         {},
         DISP_E_PARAMNOTOPTIONAL,
         0,
         "none",
         "empty"},
        {"required absent", u"Options", DISPATCH_METHOD, {}, {}, DISP_E_PARAMNOTOPTIONAL, 99, "none", "empty"},
        // A VARIANT parameter that is not optional cannot be left out either.
        {"required VARIANT absent", u"Plain", DISPATCH_METHOD, {}, {}, DISP_E_PARAMNOTOPTIONAL, 99, "none", "empty"},
        // ... while the omitted argument passed for it is a value it takes.
        {"required VARIANT passed as missing", u"Plain", DISPATCH_METHOD, {Missing(), I4(1)}, {}, S_OK, 99, "22:missing,1",
         "empty"},
        {"vararg",
         u"Many",
         DISPATCH_METHOD,
         {I4(1), Str(u"a"), R8(2.5)},
         {},
         S_OK,
         99,
         "13:1,[a,2.5],0",
         "13"},
        {"vararg empty", u"Many", DISPATCH_METHOD, {I4(1)}, {}, S_OK, 99, "13:1,[],0", "13"},
        {"lcid", u"Build", kGet, {}, {}, S_OK, 99, "14:0,", "slot14"},
        {"indexed get", u"Cell", kGet, {I4(1), I4(2)}, {}, S_OK, 99, "15:1,2,0", "15.5"},
        {"indexed put, value positional",
         u"Cell",
         DISPATCH_PROPERTYPUT,
         {I4(1), I4(2), R8(4.5)},
         {},
         S_OK,
         99,
         "16:1,2,4.5",
         "empty"},
        {"interface by QueryInterface",
         u"Take",
         DISPATCH_METHOD,
         {dispItem, Unk(nullptr)},
         {},
         S_OK,
         99,
         "18:object,null,0",
         "18"},
        {"no such interface",
         u"Take",
         DISPATCH_METHOD,
         {Str(u"x"), Unk(nullptr)},
         {},
         DISP_E_TYPEMISMATCH,
         1,
         "none",
         "empty"},
        {"restricted _NewEnum", u"_NewEnum", kGet, {}, {}, S_OK, 99, "21:null", "null"},
        {"VARIANT by value, short overflow",
         u"Plain",
         DISPATCH_METHOD,
         {Str(u"v"), I4(70000)},
         {},
         DISP_E_OVERFLOW,
         0,
         "none",
         "empty"},
        {"derived dual", u"Extra", DISPATCH_METHOD, {}, {}, S_OK, 99, "23:0", "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset, a refused call would show the call and the result of the row before,
        // and "none" and "empty" would prove nothing.
        calls_->Clear();
        VariantClear(&result_);
        const DISPID id = Id(c.member);
        // Ends the test at once: with an unknown id, the comparisons below would be about the
        // lookup and not about the call.
        ASSERT_NE(id, DISPID_UNKNOWN);
        EXPECT_EQ(Invoke(id, c.flags, c.args, c.named), c.hr);
        EXPECT_EQ(argErr_, c.argErr);
        EXPECT_EQ(LastCall(), c.call);
        EXPECT_EQ(Text(result_), c.result);
    }
    VariantClear(&result_);
    calls_->Clear();
    // Names are matched without regard to case, and the enumerator has its reserved id.
    EXPECT_EQ(Id(u"_newenum"), DISPID_NEWENUM);
    EXPECT_EQ(Id(u"EXTRA"), 0x60030000);
    // An id that belongs to no member is refused at the lookup, whatever the arguments.
    EXPECT_EQ(Invoke(0x6002FFFF, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    // A null result: the retval is released, not handed over.
    std::vector<VARIANT> none;
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    // The result, exception and argument-error pointers may all be null at once.
    EXPECT_EQ(Disp()->Invoke(Id(u"Name"), IID_NULL, 0, kGet, &params, nullptr, nullptr, nullptr), S_OK);
    // Has to happen before TearDown, which deletes the item this reference points to.
    VariantClear(&dispItem);
    VariantClear(&emptyArray);
}

// Covers three ways a by-reference argument can travel: storage of the declared type is used as it
// is, other types are converted in and back out, and a failed call leaves the caller's values
// alone.
TEST_F(Dispatch, ByReferenceArgumentsAreWrittenBackAfterSuccessOnly) {
    // These locals are the storage the by-reference values point to, so they have to outlive the
    // calls.
    LONG a = 5;
    VARIANT_BOOL flag = VARIANT_FALSE;
    VARIANT any = I4(1);
    VARIANT byA, byFlag, byAny;
    VariantInit(&byA);
    byA.vt = VT_BYREF | VT_I4;
    byA.plVal = &a;
    VariantInit(&byFlag);
    byFlag.vt = VT_BYREF | VT_BOOL;
    byFlag.pboolVal = &flag;
    VariantInit(&byAny);
    byAny.vt = VT_BYREF | VT_VARIANT;
    byAny.pvarVal = &any;
    const DISPID swap = Id(u"Swap");
    ASSERT_EQ(Invoke(swap, DISPATCH_METHOD, {byA, byFlag, byAny}), S_OK);
    // The record shows the values as they were on entry, before the member wrote its slot number
    // 17 into each.
    EXPECT_EQ(LastCall(), "17:5,0,1");
    EXPECT_EQ(a, 17);
    // The types match exactly, so the raw 17 arrives; a conversion would have turned it into -1,
    // as happens with the short below.
    EXPECT_EQ(flag, 17);
    EXPECT_EQ(any.vt, VT_I4); // the member wrote the caller's own VARIANT
    EXPECT_EQ(any.lVal, 17);

    // Converted: a by-reference VARIANT takes the declared type; a short by reference passed for the
    // Boolean gets the Boolean converted back (true is -1); a value passed by value stays.
    VARIANT inner;
    // Holds text where the member takes a long. "3" is converted for the call, and afterwards the
    // caller's VARIANT has the type VT_I4 instead of its string.
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    inner.bstrVal = SysAllocString(u"3"); // replaced by the member's value
    VARIANT byInner;
    VariantInit(&byInner);
    byInner.vt = VT_BYREF | VT_VARIANT;
    byInner.pvarVal = &inner;
    // Inward, 2 becomes the Boolean -1, which the record shows; outward, the member's nonzero 17
    // becomes -1 in the short.
    SHORT small = 2;
    VARIANT bySmall;
    VariantInit(&bySmall);
    bySmall.vt = VT_BYREF | VT_I2;
    bySmall.piVal = &small;
    VARIANT plainAny = I4(4);
    ASSERT_EQ(Invoke(swap, DISPATCH_METHOD, {byInner, bySmall, plainAny}), S_OK);
    EXPECT_EQ(LastCall(), "17:3,-1,4");
    EXPECT_EQ(inner.vt, VT_I4);
    EXPECT_EQ(inner.lVal, 17);
    EXPECT_EQ(small, -1);
    // Index 0 is the last argument in source order, because the array is reversed. The write lands
    // in the helper's copy, so the local plainAny keeps its 4.
    EXPECT_EQ(written_[0].vt, VT_I4); // the plain VARIANT argument itself reached the member
    EXPECT_EQ(written_[0].lVal, 17);

    // A failing member writes nothing back and hands out no result.
    calls_->hr = E_FAIL;
    // The first call left 17 here; with a fresh 5, an unwanted write would show.
    a = 5;
    // A preset type lets the check after the failing call see whether the caller's result was
    // replaced.
    VARIANT result = I4(-1);
    EXPECT_EQ(Invoke(swap, DISPATCH_METHOD, {byA, byFlag, byAny}, {}, &result), E_FAIL);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(result.vt, VT_I4);
    calls_->hr = S_FALSE;
    // S_FALSE is a success code: it is returned unchanged and the result is still delivered.
    EXPECT_EQ(Invoke(Id(u"Flag"), DISPATCH_METHOD, {}, {}, &result), S_FALSE); // success codes pass
    EXPECT_EQ(result.vt, VT_BOOL);
    VariantClear(&result);
    VariantClear(&any);
}

TEST_F(Dispatch, FailuresTellTheirOwnErrorAndSuccessLeavesNone) {
    // Leaves an error object on the calling thread, as a failing member would. SetErrorInfo keeps
    // its own reference, so both local ones are released.
    auto setError = [](const char16_t* text) {
        ICreateErrorInfo* create = nullptr;
        CreateErrorInfo(&create);
        create->SetDescription(const_cast<LPOLESTR>(text));
        create->SetSource(const_cast<LPOLESTR>(u"GxTest"));
        IErrorInfo* info = nullptr;
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        SetErrorInfo(0, info);
        info->Release();
        create->Release();
    };
    // GetErrorInfo hands the object over and clears the thread's slot, so each check also starts
    // the next row with nothing left.
    auto leftText = [] {
        IErrorInfo* left = nullptr;
        if (GetErrorInfo(0, &left) != S_OK || !left) return std::string("none");
        BSTR text = nullptr;
        left->GetDescription(&text);
        std::string description = gx::BstrToAnsi(text);
        SysFreeString(text);
        left->Release();
        return description;
    };
    const DISPID fail = Id(u"Fail");
    struct Case {
        const char* what;
        HRESULT hr;         // what the member answers
        bool reports;       // the member sets error information as it fails
        bool claims;        // it answers ISupportErrorInfo for the interface
        bool excep;         // the caller asks for the exception
        HRESULT expected;
        const char* description; // the exception's, or the error information left for the caller
        const char* source;
    };
    // A member's text is passed on when it both reported and claims support for the interface.
    // With an exception structure, the answer is DISP_E_EXCEPTION, the member's code moves to
    // scode and the text into the structure. Without one, the member's own code is returned and
    // the error information stays on the thread.
    const Case cases[] = {
        {"claimed report", E_FAIL, true, true, true, DISP_E_EXCEPTION, "it failed", "GxTest"},
        {"report not claimed", E_FAIL, true, false, true, DISP_E_EXCEPTION, "", ""},
        {"no report", E_NOTIMPL, false, true, true, DISP_E_EXCEPTION, "", ""},
        {"report without exception", E_FAIL, true, true, false, E_FAIL, "it failed", nullptr},
        {"no report, no exception", E_INVALIDARG, false, true, false, E_INVALIDARG, "none", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls_->hr = c.hr;
        calls_->supportsErrorInfo = c.claims;
        // Runs inside the member, after the stale error below has been set, so the dispatcher has
        // to tell the two apart by when they were set.
        calls_->onCall = c.reports ? std::function<void()>([&] { setError(u"it failed"); }) : nullptr;
        setError(u"left from an earlier call"); // never told with this failure
        EXCEPINFO excep;
        // Filled with a nonzero pattern so that a field the dispatcher does not set is noticed.
        // All three strings are freed below, so each must come back null or allocated.
        std::memset(&excep, 0xCD, sizeof excep);
        EXPECT_EQ(Invoke(fail, DISPATCH_METHOD, {I4(1)}, {}, nullptr, c.excep ? &excep : nullptr), c.expected);
        if (c.excep) {
            EXPECT_EQ(excep.scode, c.hr);
            // A null string converts to empty text, so rows expecting "" accept null as well.
            EXPECT_EQ(gx::BstrToAnsi(excep.bstrDescription), c.description);
            EXPECT_EQ(gx::BstrToAnsi(excep.bstrSource), c.source);
            // The strings in the structure belong to the caller once the call returns.
            SysFreeString(excep.bstrDescription);
            SysFreeString(excep.bstrSource);
            SysFreeString(excep.bstrHelpFile);
            // The text has moved into the structure and must not also be found on the thread.
            EXPECT_EQ(leftText(), "none");
        } else {
            EXPECT_EQ(leftText(), c.description);
        }
    }
    // A member that succeeds leaves nothing behind, whatever it met on its way or was there before.
    calls_->hr = S_OK;
    // Models a member that runs into an error internally, handles it and then succeeds.
    calls_->onCall = [&] { setError(u"met on the way"); };
    setError(u"left from an earlier call");
    EXPECT_EQ(Invoke(fail, DISPATCH_METHOD, {I4(1)}), S_OK);
    EXPECT_EQ(leftText(), "none");
    calls_->onCall = nullptr;
    // The dispatcher's own refusal is its code alone.
    for (const std::vector<VARIANT>& args : {std::vector<VARIANT>{Str(u"x")}, std::vector<VARIANT>{}}) {
        setError(u"left from an earlier call");
        // The text "x" does not convert to the parameter's type, and the empty list lacks a
        // required argument; in both cases the old error information has to be gone too.
        EXPECT_EQ(Invoke(fail, DISPATCH_METHOD, args), args.empty() ? DISP_E_PARAMNOTOPTIONAL : DISP_E_TYPEMISMATCH);
        EXPECT_EQ(leftText(), "none");
    }
}

TEST(SystemErrorText, WordsTheCodesAsTheSystemDoes) {
    // The last code has no system text, which exercises the fallback that prints the number
    // itself.
    const std::pair<HRESULT, const char*> rows[] = {
        {E_FAIL, "Unspecified error"},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_NOTIMPL, "Not implemented"},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
        {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
        {HRESULT(0x80041234), "Error 0x80041234."},
    };
    for (const auto& [hr, text] : rows)
        EXPECT_EQ(gx::WideToAnsi(gx::ole::SystemErrorText(hr)), text) << std::hex << hr;
}

// Uses the helpers that take member names, then shows how conversion reads an object through its
// value member.
TEST_F(Dispatch, CallsByNameAndValueMembers) {
    // Balances the reference that obj holds and that the final VariantClear releases.
    item_->AddRef();
    // The name matches without case, and the named argument b fills the second parameter, so the
    // member receives 1 and 6.
    DispatchResult r = gx::ole::DispatchCall(Disp(), u"ADD", DISPATCH_METHOD, {I4(1)}, {{u"b", I4(6)}});
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(LastCall(), "7:1,6,0");
    // The helper takes the new value apart from the indices, yet it reaches the member last: 3, 4,
    // then 2.
    EXPECT_EQ(gx::ole::DispatchPut(Disp(), u"Cell", R8(2.0), {I4(3), I4(4)}).hr, S_OK);
    EXPECT_EQ(LastCall(), "16:3,4,2");
    // An unknown name is reported by the lookup, before there is a call to make.
    EXPECT_EQ(gx::ole::DispatchGet(Disp(), u"Nothing").hr, DISP_E_UNKNOWNNAME);
    VARIANT obj;
    VariantInit(&obj);
    obj.vt = VT_DISPATCH;
    obj.pdispVal = static_cast<IGxItem*>(item_);
    EXPECT_EQ(gx::ole::DispatchPutRef(Disp(), u"Item", obj).hr, S_OK);
    EXPECT_EQ(LastCall(), "10:object");

    // An object converts to a scalar through its value member, unless told not to.
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &obj, 0, VT_BSTR), S_OK);
    EXPECT_EQ(gx::BstrToAnsi(out.bstrVal), "7"); // Value's get is slot 7
    VariantClear(&out);
    // With the value member ruled out, an object has no scalar form, so the conversion fails
    // without asking it.
    EXPECT_EQ(VariantChangeType(&out, &obj, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    // Now the value member itself fails. The caller sees a type mismatch and not the member's
    // E_FAIL.
    item_->hr = E_FAIL;
    EXPECT_EQ(VariantChangeType(&out, &obj, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&obj);
}

// The generated invokers belong to one exact library. Here the library is read, changed in its
// minor version alone, and written back, so ids and slots still match but the fingerprint does
// not.
TEST_F(Dispatch, InvokersOfAnotherLibraryAreRefused) {
    std::ifstream in(GXTESTLIB_FILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    gx::ole::tlb::Library model;
    ASSERT_TRUE(gx::ole::tlb::Read(bytes.str(), model));
    model.minor = 9; // another library: another fingerprint
    ITypeLib* other = nullptr;
    ASSERT_EQ(gx::ole::LoadTypeLibFromBlob(gx::ole::tlb::Write(model), &other), S_OK);
    ITypeInfo* info = InfoOf(other, IID_IGxMore);
    IGxMoreRecorder rec(info);
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // The id is that of Extra, which takes no arguments, so neither the member nor its parameters
    // can be the reason for the refusal.
    EXPECT_EQ(static_cast<IGxMore*>(&rec)->Invoke(0x60030000, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                                  nullptr, nullptr),
              E_UNEXPECTED);
    // The refusal comes before the member is reached; a call through a mismatched description must
    // not touch the object.
    EXPECT_TRUE(rec.calls.empty());
    info->Release();
    other->Release();
}

} // namespace dispatch_test
