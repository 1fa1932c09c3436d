// The automation base: creation and aggregation, the parent's references, the aggregated objects,
// the dispatch map by name and the object interface.
#include <xcmdtarget.h>

#include <gxdispatch.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

DEFINE_GUID(IID_XTestThing, 0x1234ABCD, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80);

// A counted object that answers IUnknown, IDispatch and, when asked to, IID_XTestThing; it records the
// module state current when it is counted up.
class Fake final : public IDispatch {
public:
    explicit Fake(bool thing = false, HRESULT refusal = E_NOINTERFACE) : thing_(thing), refusal_(refusal) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || (thing_ && IsEqualIID(iid, IID_XTestThing))) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return refusal_;
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        seenState = AfxGetModuleState();
        return ++refs;
    }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    ULONG refs = 1;
    AFX_MODULE_STATE* seenState = nullptr;

private:
    bool thing_;
    HRESULT refusal_;
};

class CTarget : public CXCmdTarget {
public:
    BOOL initResult = TRUE;
    bool throwOnSetParent = false;
    int inits = 0;
    static int destroyed;
    BOOL Init() override {
        ++inits;
        return initResult;
    }
    void SetParent(IDispatch* pParent) override {
        if (throwOnSetParent) throw std::runtime_error("refused");
        CXCmdTarget::SetParent(pParent);
    }
    ~CTarget() override { ++destroyed; }
};
int CTarget::destroyed = 0;

CTarget* MakeTarget(IUnknown* outer = nullptr, BOOL init = TRUE) {
    auto* t = new CTarget;
    t->initResult = init;
    return AfxCompleteCreation(t, outer) ? t : nullptr;
}

IXDBObject* ObjectInterface(CCmdTarget* t) {
    IXDBObject* x = nullptr;
    t->ExternalQueryInterface(IID_XDBOBJECT, reinterpret_cast<void**>(&x));
    return x;
}

} // namespace

TEST(XCmdTarget, CreationRunsInitAndLocksTheApplication) {
    const LONG locks = AfxOleLockCount();
    CTarget::destroyed = 0;
    CTarget* t = MakeTarget();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->inits, 1);
    EXPECT_EQ(AfxOleLockCount(), locks + 1);
    EXPECT_STREQ(t->GetRuntimeClass()->m_lpszClassName, "CXCmdTarget");
    EXPECT_EQ(t->InternalRelease(), 0u);
    EXPECT_EQ(CTarget::destroyed, 1);
    EXPECT_EQ(AfxOleLockCount(), locks);
    // A failing Init fails the creation and frees the object.
    EXPECT_EQ(MakeTarget(nullptr, FALSE), nullptr);
    EXPECT_EQ(CTarget::destroyed, 2);
}

TEST(XCmdTarget, ParentHoldsOneReferenceReleasedOnce) {
    Fake first, second;
    CTarget* t = MakeTarget();
    t->SetParent(&first);
    EXPECT_EQ(first.refs, 2u);
    t->SetParent(&second); // the old parent's reference is dropped
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    IDispatch* parent = t->GetParent();
    EXPECT_EQ(parent, &second);
    EXPECT_EQ(second.refs, 3u);
    parent->Release();
    t->InternalRelease();
    EXPECT_EQ(second.refs, 1u); // released once, not twice
    EXPECT_EQ(first.refs, 1u);
}

TEST(XCmdTarget, AggregatesAnswerInOrderAndNullEntriesAreSkipped) {
    CTarget* t = MakeTarget();
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(t->QueryAggregates(IID_XTestThing, &p), E_FAIL);
    EXPECT_EQ(p, nullptr);
    // A null object is appended without a reference and answers TRUE; queries pass over it.
    EXPECT_TRUE(t->Aggregate(nullptr));
    EXPECT_EQ(t->GetAggregateCount(), 1u);
    EXPECT_EQ(t->QueryAggregates(IID_XTestThing, &p), E_FAIL);
    Fake refusing(false, E_NOTIMPL), answering(true);
    EXPECT_TRUE(t->Aggregate(&refusing));
    EXPECT_EQ(t->QueryAggregates(IID_XTestThing, &p), E_NOTIMPL); // the last failure
    EXPECT_TRUE(t->Aggregate(&answering));
    EXPECT_EQ(refusing.refs, 2u);
    // Through the object's own QueryInterface: the aggregate entry of the interface map.
    IUnknown* found = nullptr;
    EXPECT_EQ(t->ExternalQueryInterface(IID_XTestThing, reinterpret_cast<void**>(&found)), S_OK);
    EXPECT_EQ(found, &answering);
    found->Release();
    // The final release releases every object once and passes the null entry.
    t->InternalRelease();
    EXPECT_EQ(refusing.refs, 1u);
    EXPECT_EQ(answering.refs, 1u);
}

TEST(XCmdTarget, AnAggregatedObjectHandsItsInnerUnknownToTheOuter) {
    CTarget* outer = MakeTarget();
    CTarget* inner = MakeTarget(outer->GetControllingUnknown());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(outer->GetAggregateCount(), 1u);
    EXPECT_EQ(inner->m_dwRef, 2); // the creator's reference and the outer's
    inner->InternalRelease();     // the creator hands its reference over
    // The outer's QueryInterface reaches the inner object's interfaces through its container.
    IXDBObject* x = nullptr;
    ASSERT_EQ(outer->QueryAggregates(IID_XDBOBJECT, reinterpret_cast<void**>(&x)), S_OK);
    EXPECT_EQ(x, &inner->m_xXDBOBJECT);
    x->Release(); // counted on the outer
    // The inner object's nested interfaces count on the outer object.
    const LONG before = outer->m_dwRef;
    inner->m_xXDBOBJECT.AddRef();
    EXPECT_EQ(outer->m_dwRef, before + 1);
    inner->m_xXDBOBJECT.Release();
    // The container counts on its owner and releases through InternalRelease.
    outer->m_pDynAggContainer->AddRef();
    EXPECT_EQ(outer->m_dwRef, before + 1);
    outer->m_pDynAggContainer->Release();
    // Without an outer that has the object interface, creation fails.
    Fake plain;
    EXPECT_EQ(MakeTarget(&plain), nullptr);
    CTarget::destroyed = 0;
    outer->InternalRelease(); // releases the inner object it holds
    EXPECT_EQ(CTarget::destroyed, 2);
}

TEST(XCmdTarget, DispatchMapByNameWithByReferenceBooleans) {
    CTarget* t = MakeTarget();
    IDispatch* d = t->GetIDispatch(FALSE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(d), t);
    // Ids by position from 1; names without case.
    const struct {
        const char16_t* name;
        DISPID id;
    } names[] = {{u"Parent", 1}, {u"PARENT", 1}, {u"aggregate", 2}};
    for (const auto& n : names) {
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(n.name));
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, n.id);
    }
    UINT count = 7;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(gx::ole::DispatchGet(d, u"Nothing").hr, DISP_E_UNKNOWNNAME);

    Fake parent;
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = &parent;
    EXPECT_EQ(gx::ole::DispatchPut(d, u"parent", v).hr, S_OK);
    EXPECT_EQ(parent.refs, 2u);
    {
        gx::ole::DispatchResult r = gx::ole::DispatchGet(d, u"Parent");
        ASSERT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.value.vt, VT_DISPATCH);
        EXPECT_EQ(r.value.pdispVal, &parent);
    }
    EXPECT_EQ(parent.refs, 2u);

    // Aggregate(object, out Boolean): the Boolean comes back through the caller's reference.
    Fake member(true);
    VARIANT_BOOL ok = VARIANT_FALSE;
    VARIANT object, flag;
    object.vt = VT_UNKNOWN;
    object.punkVal = &member;
    flag.vt = VT_BYREF | VT_BOOL;
    flag.pboolVal = &ok;
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Aggregate", DISPATCH_METHOD, {object, flag}).hr, S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(t->GetAggregateCount(), 1u);
    // Too few arguments, and a put on a method.
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Aggregate", DISPATCH_METHOD, {object}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(gx::ole::DispatchPut(d, u"Aggregate", object).hr, DISP_E_MEMBERNOTFOUND);
    // A value that is no object.
    VARIANT text;
    text.vt = VT_I4;
    text.lVal = 3;
    EXPECT_EQ(gx::ole::DispatchPut(d, u"Parent", text).hr, DISP_E_TYPEMISMATCH);
    t->InternalRelease();
    EXPECT_EQ(parent.refs, 1u);
    EXPECT_EQ(member.refs, 1u);
}

TEST(XCmdTarget, ObjectInterfaceRunsInTheOwnersModuleStateAndReportsThrows) {
    AFX_MODULE_STATE own(nullptr), other(nullptr);
    CTarget* t = nullptr;
    {
        AFX_MANAGE_STATE(&own);
        t = MakeTarget();
    }
    EXPECT_EQ(t->m_pModuleState, &own);
    IXDBObject* x = ObjectInterface(t);
    ASSERT_NE(x, nullptr);
    Fake parent;
    {
        AFX_MANAGE_STATE(&other);
        EXPECT_EQ(x->SetParent(&parent), S_OK);
        EXPECT_EQ(parent.seenState, &own);
        EXPECT_EQ(AfxGetModuleState(), &other);
    }
    IDispatch* got = nullptr;
    EXPECT_EQ(x->GetParent(&got), S_OK);
    EXPECT_EQ(got, &parent);
    got->Release();
    BOOL result = FALSE;
    EXPECT_EQ(x->Aggregate(nullptr, &result), S_OK);
    EXPECT_TRUE(result);
    t->throwOnSetParent = true;
    EXPECT_EQ(x->SetParent(nullptr), E_FAIL);
    x->Release();
    t->InternalRelease();
    EXPECT_EQ(parent.refs, 1u);
}

TEST(ModuleState, StaticStateKeepsItsOwnResourceHandle) {
    AFX_MODULE_STATE* process = AfxGetModuleState();
    const HINSTANCE before = AfxGetResourceHandle();
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
        EXPECT_EQ(AfxGetResourceHandle(), AfxGetStaticModuleState()->m_hCurrentInstanceHandle);
        AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x40000));
    }
    EXPECT_EQ(AfxGetModuleState(), process);
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_EQ(AfxGetStaticModuleState()->m_hCurrentResourceHandle, reinterpret_cast<HINSTANCE>(0x40000));
    AfxGetStaticModuleState()->m_hCurrentResourceHandle = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
}
