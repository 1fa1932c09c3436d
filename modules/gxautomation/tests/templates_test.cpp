// The aggregation templates with small classes: a parent that keeps an aggregated child, and a child
// made as an object of its own for an owner.
#include "gxobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace templates_test {

DEFINE_GUID(IID_ITestParent, 0x6F1D3300, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(IID_ITestChild, 0x6F1D3301, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(IID_INeither, 0x6F1D3302, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);

struct ITestParent : IUnknown {
    STDMETHOD(GetChild)(REFIID iid, void** out) PURE;
};
struct ITestChild : IUnknown {
    STDMETHOD_(int, Finals)() PURE;
};

// A dispatch interface that answers one name, "Who", with the class's own word: which object a
// late-bound call reached.
template <class T>
class WhoDispatch : public IDispatch {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
        ids[0] = 1;
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(T::kWho);
        return S_OK;
    }
};

int g_childFinals = 0;
int g_childDestroyed = 0;

class CTestChild : public CComObjectRootEx<CComMultiThreadModel>, public ITestChild, public WhoDispatch<CTestChild> {
public:
    static constexpr const OLECHAR* kWho = u"child";
    BEGIN_COM_MAP(CTestChild)
    COM_INTERFACE_ENTRY(ITestChild)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    ~CTestChild() { ++g_childDestroyed; }
    // Harmless a second time: it counts, and would detach from a host record it no longer has.
    void FinalRelease() {
        ++g_childFinals;
        m_finals++;
    }
    STDMETHODIMP_(int) Finals() override { return m_finals; }
    int m_finals = 0;
};

class CTestParent : public CComObjectRootEx<CComMultiThreadModel>, public ITestParent, public WhoDispatch<CTestParent> {
public:
    static constexpr const OLECHAR* kWho = u"parent";
    BEGIN_COM_MAP(CTestParent)
    COM_INTERFACE_ENTRY(ITestParent)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    void FinalRelease() {
        if (IUnknown* c = m_child) {
            m_child = nullptr;
            c->Release();
        }
    }
    // The child is made on the first request and kept as its inner unknown.
    STDMETHODIMP GetChild(REFIID iid, void** out) override {
        if (!m_child) {
            HRESULT hr;
            auto* agg = CGXAggObject<CTestChild>::Create(_GetRawUnknown(), &hr);
            if (!agg) return hr;
            agg->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_child));
        }
        return m_child->QueryInterface(iid, out);
    }
    IUnknown* m_child = nullptr;
};

std::u16string Who(IDispatch* d) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"Who");
    d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none{};
    d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
    std::u16string out = v.bstrVal;
    VariantClear(&v);
    return out;
}

class Templates : public ::testing::Test {
protected:
    void SetUp() override {
        g_childFinals = g_childDestroyed = 0;
        locks_ = _pAtlModule->GetLockCount();
        ASSERT_EQ(CComObject<CTestParent>::CreateInstance(&parent_), S_OK);
        parent_->AddRef();
    }
    void TearDown() override {
        if (parent_) parent_->Release();
        EXPECT_EQ(_pAtlModule->GetLockCount(), locks_); // every object gave its module lock back
    }
    CComObject<CTestParent>* parent_ = nullptr;
    LONG locks_ = 0;
};

TEST_F(Templates, AggregatedChildAnswersDispatchAsItselfAndOtherInterfacesThroughItsParent) {
    IDispatch* childDispatch = nullptr;
    ASSERT_EQ(parent_->GetChild(IID_IDispatch, reinterpret_cast<void**>(&childDispatch)), S_OK);
    EXPECT_EQ(Who(childDispatch), u"child");
    ITestParent* viaChild = nullptr;
    ASSERT_EQ(childDispatch->QueryInterface(IID_ITestParent, reinterpret_cast<void**>(&viaChild)), S_OK);
    EXPECT_EQ(viaChild, static_cast<ITestParent*>(parent_));
    IDispatch* parentDispatch = nullptr;
    viaChild->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&parentDispatch));
    EXPECT_EQ(Who(parentDispatch), u"parent");
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(childDispatch->QueryInterface(IID_INeither, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    parentDispatch->Release();
    viaChild->Release();

    // IUnknown: the contained object answers its own first interface, the inner unknown itself.
    IUnknown* contained = nullptr;
    ASSERT_EQ(childDispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&contained)), S_OK);
    ITestChild* child = nullptr;
    childDispatch->QueryInterface(IID_ITestChild, reinterpret_cast<void**>(&child));
    EXPECT_EQ(contained, static_cast<IUnknown*>(child));
    EXPECT_NE(contained, parent_->_GetRawUnknown());
    IUnknown* inner = nullptr;
    ASSERT_EQ(parent_->m_child->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    EXPECT_EQ(inner, parent_->m_child);
    EXPECT_EQ(parent_->m_child->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    inner->Release();
    contained->Release();
    child->Release();

    // The child's interfaces count on the parent: the parent's last client reference is not the last.
    const ULONG before = parent_->AddRef() - 1;
    parent_->Release();
    childDispatch->AddRef();
    EXPECT_EQ(parent_->AddRef() - 1, before + 1);
    parent_->Release();
    childDispatch->Release();
    childDispatch->Release();
}

TEST_F(Templates, ChildLivesWithItsParent) {
    ITestChild* child = nullptr;
    ASSERT_EQ(parent_->GetChild(IID_ITestChild, reinterpret_cast<void**>(&child)), S_OK);
    child->Release();
    EXPECT_EQ(g_childDestroyed, 0); // every client reference gone, the parent keeps it
    ITestChild* again = nullptr;
    ASSERT_EQ(parent_->GetChild(IID_ITestChild, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, child);
    again->Release();
    parent_->Release();
    parent_ = nullptr;
    EXPECT_EQ(g_childDestroyed, 1);
    EXPECT_EQ(g_childFinals, 1);
}

TEST_F(Templates, ObjectForAnOwnerPassesRequestsOnAndRunsFinalReleaseTwice) {
    auto* object = new CGXObject<CTestChild>(static_cast<ITestParent*>(parent_));
    ASSERT_EQ(object->_AtlInitialConstruct(), S_OK);
    ITestChild* child = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_ITestChild, reinterpret_cast<void**>(&child)), S_OK);
    // What the child lacks, its owner answers.
    ITestParent* owner = nullptr;
    ASSERT_EQ(child->QueryInterface(IID_ITestParent, reinterpret_cast<void**>(&owner)), S_OK);
    EXPECT_EQ(owner, static_cast<ITestParent*>(parent_));
    owner->Release();
    IDispatch* dispatch = nullptr;
    child->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    EXPECT_EQ(Who(dispatch), u"child");
    dispatch->Release();
    void* none = nullptr;
    EXPECT_EQ(child->QueryInterface(IID_INeither, &none), E_NOINTERFACE);

    // The owner is held until the object goes, then let go.
    parent_->AddRef();
    const ULONG held = parent_->Release();
    EXPECT_EQ(child->Release(), 0u);
    EXPECT_EQ(g_childFinals, 2);
    EXPECT_EQ(g_childDestroyed, 1);
    parent_->AddRef();
    EXPECT_EQ(parent_->Release(), held - 1);
}

// The Application a held object takes a reference on: it counts, and remembers whether its count ever
// went below none.
struct CountedApplication : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++count); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG n = --count;
        if (n < 0) underflow = true;
        return ULONG(n);
    }
    std::atomic<LONG> count{0};
    std::atomic<bool> underflow{false};
};
CountedApplication g_application;
IUnknown* HoldCountedApplication() {
    g_application.AddRef();
    return &g_application;
}

class CHeldObject : public CGXRoot, public ITestChild {
public:
    BEGIN_COM_MAP(CHeldObject)
    COM_INTERFACE_ENTRY(ITestChild)
    END_COM_MAP()
    STDMETHODIMP_(int) Finals() override { return 0; }
};

// Clients of several threads take and give back references of one object at once, around an owner's
// reference: the object holds the Application exactly while a client holds it, once.
TEST(ApplicationHold, ClientsOfManyThreadsHoldItOnce) {
    auto& holder = gxauto::ApplicationHolder();
    const auto kept = holder;
    holder = &HoldCountedApplication;
    CComObject<CHeldObject>* object = nullptr;
    ASSERT_EQ(CComObject<CHeldObject>::CreateInstance(&object), S_OK);
    gxauto::OwnerAddRef(object);
    EXPECT_EQ(g_application.count, 0); // an owner's reference holds nothing
    const auto race = [object] {
        std::vector<std::thread> clients;
        for (int t = 0; t < 4; ++t)
            clients.emplace_back([object] {
                for (int i = 0; i < 20000; ++i) {
                    object->AddRef();
                    object->Release();
                }
            });
        for (std::thread& client : clients)
            client.join();
    };
    race();
    EXPECT_EQ(g_application.count, 0);
    object->AddRef(); // a client that stays through the race
    EXPECT_EQ(g_application.count, 1);
    race();
    EXPECT_EQ(g_application.count, 1);
    object->Release();
    EXPECT_EQ(g_application.count, 0);
    EXPECT_FALSE(g_application.underflow);
    EXPECT_EQ(gxauto::OwnerRelease(object), 0u);
    holder = kept;
}

} // namespace templates_test
