// Automation of command targets: dispatch maps (ids, names, conversions, by-reference Booleans,
// exceptions), interface maps with nested classes, aggregation and the connection container.
#include <afxdisp.h>

#include <gxdispatch.h>
#include <gxole.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

DEFINE_GUID(IID_IAutoTestNested, 0x5EED0001, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81);
struct IAutoTestNested : public IUnknown {
    // Hands back the module state that is current while the method runs, which lets a test see
    // whether the call switched states.
    STDMETHOD(Owner)(AFX_MODULE_STATE** state) PURE;
};

class CAutoBase : public CCmdTarget {
public:
    // Automation must be enabled before GetIDispatch can give out an interface, so each object
    // does it on construction.
    CAutoBase() { EnableAutomation(); }
    // Keeps the text Scale last received, so a test can check the BSTR to ANSI conversion.
    std::string log;
    LONG value = 0;
    LONG GetValue() { return value; }
    void SetValue(LONG v) { value = v; }
    double Scale(short a, double b, LPCSTR text) {
        log = text;
        return a * b;
    }
    // Works on a BOOL and so yields 0 or 1, whereas automation's true is -1. The dispatcher has to
    // convert on the way in and on the way back.
    void Toggle(BOOL* flag) { *flag = !*flag; }
    // Throws a standard exception rather than a CException, to check that it too is turned into a
    // dispatch error and does not reach the caller.
    void Fail() { throw std::runtime_error("failed"); }
    BOOL IsPositive(LONG v) { return v > 0; }

    BEGIN_INTERFACE_PART(Nested, IAutoTestNested)
        STDMETHOD(Owner)(AFX_MODULE_STATE** state) override;
    END_INTERFACE_PART(Nested)

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// Entries without an explicit id are numbered by position from 1, so Value is 1 and Scale is 2.
// Reordering them changes the ids the tests expect; IsPositive keeps its fixed 77 wherever it
// stands.
BEGIN_DISPATCH_MAP(CAutoBase, CCmdTarget)
DISP_PROPERTY_EX(CAutoBase, "Value", &CAutoBase::GetValue, &CAutoBase::SetValue, VT_I4)
DISP_FUNCTION(CAutoBase, "Scale", &CAutoBase::Scale, VT_R8, VTS_I2 VTS_R8 VTS_BSTR)
DISP_FUNCTION(CAutoBase, "Toggle", &CAutoBase::Toggle, VT_EMPTY, VTS_PBOOL)
DISP_FUNCTION(CAutoBase, "Fail", &CAutoBase::Fail, VT_EMPTY, VTS_NONE)
DISP_FUNCTION_ID(CAutoBase, "IsPositive", 77, &CAutoBase::IsPositive, VT_BOOL, VTS_I4)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CAutoBase, CCmdTarget)
INTERFACE_PART(CAutoBase, IID_IAutoTestNested, Nested)
END_INTERFACE_MAP()

IMPLEMENT_NESTED_IUNKNOWN(CAutoBase, Nested)
STDMETHODIMP CAutoBase::XNested::Owner(AFX_MODULE_STATE** state) {
    // Finds the enclosing object from the nested part's address and makes that object's module
    // state current until the method returns. Without it the next line would report the caller's
    // state.
    METHOD_PROLOGUE(CAutoBase, Nested)
    *state = AfxGetModuleState();
    return S_OK;
}

// A derived map: its own entries are 1.., the base's get the level in the high word.
class CAutoDerived : public CAutoBase {
public:
    LONG Twice(LONG v) { return 2 * v; }
    DECLARE_DISPATCH_MAP()
};
// Names not found here are looked up in the base map, whose positional ids gain 0x10000 for the
// one level between: Value becomes 0x10001 and Scale 0x10002.
BEGIN_DISPATCH_MAP(CAutoDerived, CAutoBase)
DISP_FUNCTION(CAutoDerived, "Twice", &CAutoDerived::Twice, VT_I4, VTS_I4)
END_DISPATCH_MAP()

DISPID IdOf(IDispatch* d, const char16_t* name) {
    // The result of GetIDsOfNames is dropped, so a missing name is recognised by the
    // DISPID_UNKNOWN the call stores here.
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(name));
    d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    return id;
}

// Builds an integer argument; a VT_I4 owns no memory, so callers need not clear it.
VARIANT I4(LONG l) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = l;
    return v;
}

} // namespace

TEST(Automation, DispatchMapIdsNamesAndConversions) {
    auto* object = new CAutoDerived;
    // FALSE asks for no added reference, so d is not released and is valid only while the object
    // lives.
    IDispatch* d = object->GetIDispatch(FALSE);
    // The map spells it "Twice"; this and the next lookups show that case is ignored.
    EXPECT_EQ(IdOf(d, u"twice"), 1);
    EXPECT_EQ(IdOf(d, u"VALUE"), 0x10001);
    EXPECT_EQ(IdOf(d, u"Scale"), 0x10002);
    EXPECT_EQ(IdOf(d, u"ispositive"), 77);
    EXPECT_EQ(IdOf(d, u"Missing"), DISPID_UNKNOWN);

    EXPECT_EQ(gx::ole::DispatchCall(d, u"Twice", DISPATCH_METHOD, {I4(21)}).value.lVal, 42);
    // Strings convert to the declared types as the type-library dispatcher converts them.
    VARIANT text;
    text.vt = VT_BSTR;
    // The test owns this string and passes it to two calls, so it is cleared only after the
    // second.
    text.bstrVal = gx::BstrFromAnsi("12");
    EXPECT_EQ(gx::ole::DispatchPut(d, u"Value", text).hr, S_OK);
    EXPECT_EQ(object->value, 12);
    gx::ole::DispatchResult got = gx::ole::DispatchGet(d, u"value");
    EXPECT_EQ(got.value.vt, VT_I4);
    EXPECT_EQ(got.value.lVal, 12);
    VARIANT half;
    half.vt = VT_R8;
    half.dblVal = 0.5;
    VARIANT word;
    word.vt = VT_BSTR;
    word.bstrVal = gx::BstrFromAnsi("caf\xE9");
    // The string "12" becomes the short 12, and 12 * 0.5 gives 6.0. The last argument goes from
    // BSTR to ANSI, and its non-ASCII character must survive the trip into log.
    gx::ole::DispatchResult scaled = gx::ole::DispatchCall(d, u"Scale", DISPATCH_METHOD, {text, half, word});
    EXPECT_EQ(scaled.value.vt, VT_R8);
    EXPECT_EQ(scaled.value.dblVal, 6.0);
    EXPECT_EQ(object->log, "caf\xE9");
    gx::ole::DispatchResult positive = gx::ole::DispatchCall(d, u"IsPositive", DISPATCH_METHOD, {I4(-3)});
    EXPECT_EQ(positive.value.vt, VT_BOOL);
    EXPECT_EQ(positive.value.boolVal, VARIANT_FALSE);
    VariantClear(&text);
    VariantClear(&word);

    // Errors: a value that does not convert, too many arguments, a put on a method, a throw.
    VARIANT bad;
    bad.vt = VT_BSTR;
    bad.bstrVal = gx::BstrFromAnsi("x");
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Twice", DISPATCH_METHOD, {bad}).hr, DISP_E_TYPEMISMATCH);
    VariantClear(&bad);
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Twice", DISPATCH_METHOD, {I4(1), I4(2)}).hr, DISP_E_BADPARAMCOUNT);
    // Twice is in the map as a method only, so a property put finds no member to set.
    EXPECT_EQ(gx::ole::DispatchPut(d, u"Twice", I4(1)).hr, DISP_E_MEMBERNOTFOUND);
    gx::ole::DispatchResult failed = gx::ole::DispatchCall(d, u"Fail", DISPATCH_METHOD);
    EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
    // An exception that carries no status code of its own is reported as E_FAIL.
    EXPECT_EQ(failed.excep.scode, E_FAIL);
    // Zero shows that the calls left no reference behind. The object deletes itself here and must
    // not be used afterwards.
    EXPECT_EQ(object->InternalRelease(), 0u);
}

TEST(Automation, ByReferenceBooleansComeBackAsVariantBooleans) {
    auto* object = new CAutoBase;
    IDispatch* d = object->GetIDispatch(FALSE);
    VARIANT_BOOL flag = VARIANT_FALSE;
    VARIANT ref;
    ref.vt = VT_BYREF | VT_BOOL;
    // Points at the local flag, so the toggled value is written straight into it.
    ref.pboolVal = &flag;
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Toggle", DISPATCH_METHOD, {ref}).hr, S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE); // -1, not the member's 1
    // Starts from -1, which the member must see as true in order to give back 0.
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Toggle", DISPATCH_METHOD, {ref}).hr, S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // A by-reference VARIANT takes the Boolean.
    VARIANT inner;
    // Starts as an integer so that the change of type to VT_BOOL can be seen as well as the new
    // value.
    inner.vt = VT_I4;
    inner.lVal = 0;
    VARIANT byVariant;
    byVariant.vt = VT_BYREF | VT_VARIANT;
    byVariant.pvarVal = &inner;
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Toggle", DISPATCH_METHOD, {byVariant}).hr, S_OK);
    EXPECT_EQ(inner.vt, VT_BOOL);
    EXPECT_EQ(inner.boolVal, VARIANT_TRUE);
    object->InternalRelease();
}

TEST(Automation, InterfaceMapsCountingAndAggregation) {
    // Declared before the object and so outlives it, as the object refers to this state until its
    // final release.
    AFX_MODULE_STATE own(nullptr);
    CAutoBase* object = nullptr;
    {
        // The object remembers the module state current at its construction. The block ends the
        // switch, so the calls below start from the test's own state.
        AFX_MANAGE_STATE(&own);
        object = new CAutoBase;
    }
    IAutoTestNested* nested = nullptr;
    ASSERT_EQ(object->ExternalQueryInterface(IID_IAutoTestNested, reinterpret_cast<void**>(&nested)), S_OK);
    // One reference from construction and one from the query.
    EXPECT_EQ(object->m_dwRef, 2);
    AFX_MODULE_STATE* seen = nullptr;
    nested->Owner(&seen);
    EXPECT_EQ(seen, &own); // METHOD_PROLOGUE runs in the owner's module state
    // The switch made for the call has been undone on return.
    EXPECT_NE(AfxGetModuleState(), &own);
    // One identity: IUnknown from any interface is the same pointer.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    nested->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    object->GetIDispatch(FALSE)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    nested->Release();
    // No connection container unless enabled; then it has no connection points.
    void* p = nullptr;
    EXPECT_EQ(object->ExternalQueryInterface(IID_IConnectionPointContainer, &p), E_NOINTERFACE);
    object->EnableConnections();
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(object->ExternalQueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    // A non-null start value shows that the failing lookup really clears the pointer.
    IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(1);
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point, nullptr);
    container->Release();
    // Every queried interface has been released, leaving the reference from construction.
    EXPECT_EQ(object->m_dwRef, 1);
    // A class that did not enable aggregation refuses an outer unknown.
    EXPECT_FALSE(AfxCompleteCreation(new CAutoBase, object->GetControllingUnknown()));
    // The way back from a dispatch pointer to the command target that implements it.
    EXPECT_EQ(CCmdTarget::FromIDispatch(object->GetIDispatch(FALSE)), object);
    EXPECT_EQ(object->InternalRelease(), 0u);
}

// A member whose map result is VT_ERROR answers its SCODE as a VT_ERROR value.
namespace automation_scode_test {
class CScodeTarget : public CCmdTarget {
public:
    CScodeTarget() { EnableAutomation(); }
    // SCODE is a LONG, so the argument comes back unchanged; only the VT_ERROR in the map sets the
    // result apart from an ordinary integer.
    SCODE Code(LONG value) { return value; }
    DECLARE_DISPATCH_MAP()
};
BEGIN_DISPATCH_MAP(CScodeTarget, CCmdTarget)
DISP_FUNCTION_ID(CScodeTarget, "Code", 1, &CScodeTarget::Code, VT_ERROR, VTS_I4)
END_DISPATCH_MAP()
} // namespace automation_scode_test

TEST(Automation, ScodeResultsAreErrorValues) {
    auto* object = new automation_scode_test::CScodeTarget;
    IDispatch* d = object->GetIDispatch(FALSE);
    // Covers zero, a positive number and a failure code, which is negative as a LONG.
    for (const LONG code : {LONG(0), LONG(82), LONG(E_FAIL)}) {
        VARIANT arg;
        arg.vt = VT_I4;
        arg.lVal = code;
        gx::ole::DispatchResult r = gx::ole::DispatchCall(d, u"Code", DISPATCH_METHOD, {arg});
        // Even E_FAIL is the member's answer and not a failed call, so it must appear in the value
        // and leave hr alone.
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.value.vt, VT_ERROR);
        EXPECT_EQ(r.value.scode, code);
    }
    EXPECT_EQ(object->InternalRelease(), 0u);
}
