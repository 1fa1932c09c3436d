// The aggregation templates of the object model. CGXObject<T> is an object of its own that keeps a
// reference to its owner and passes the requests its map cannot answer to it. CGXAggObject<T> is an
// aggregate living inside an outer object; its contained part, CGXContainedObject<T>, answers IUnknown,
// IDispatch and ISupportErrorInfo from T's own map first and every other interface from the outer first. Both bend the
// COM identity rule on purpose: a child answers IDispatch as itself, so late-bound calls reach the
// child's members, and the owner's interfaces are reachable from the child.
#pragma once

#include "atlcom.h"

#include <mutex>
#include <type_traits>
#include <utility>

namespace gxauto {
// Where a module's objects take one reference on the controlling unknown of the process's Application
// while a client holds them (null: nothing to hold, no Application or it is ending). The automation
// module sets it; the extension modules that build on these templates hold nothing of their own.
inline IUnknown* (*&ApplicationHolder())() {
    static IUnknown* (*holder)() = nullptr;
    return holder;
}
inline IUnknown* HoldApplication() {
    IUnknown* (*holder)() = ApplicationHolder();
    return holder ? holder() : nullptr;
}
} // namespace gxauto

// The root of the object model's objects. A client's reference keeps what the object needs: while a
// client holds the object, it holds the Application, which keeps the host application and its open
// drawings. The references the object model keeps itself (an owner's slot, the root graphic's hold of
// its Drawing, the host's object a Drawing or View is hooked into) are owned ones: they are taken with
// gxauto::OwnerAddRef and given back with gxauto::OwnerRelease, and do not hold the Application, so
// that the Application can end, and close its drawings, once no client holds anything of it.
class CGXRoot : public CComObjectRootEx<CComMultiThreadModel> {
    using Base = CComObjectRootEx<CComMultiThreadModel>;

public:
    CGXRoot() = default;
    CGXRoot(const CGXRoot&) = delete;
    CGXRoot& operator=(const CGXRoot&) = delete;
    ~CGXRoot() {
        if (IUnknown* application = std::exchange(m_applicationHold, nullptr)) application->Release();
    }

    // The counts the COM object templates change (a destroyed object's count is negative). Clients of
    // several threads may take and give back references at once: the count and the hold change together
    // under the hold's lock, and the Application is let go outside it (its end may give back owned
    // references of this object).
    ULONG InternalAddRef() {
        const std::lock_guard<std::mutex> lock(m_holdLock);
        const LONG n = LONG(Base::InternalAddRef());
        if (n > m_owned && !m_applicationHold) m_applicationHold = gxauto::HoldApplication();
        return ULONG(n);
    }
    ULONG InternalRelease() {
        IUnknown* held = nullptr;
        LONG n = 0;
        {
            const std::lock_guard<std::mutex> lock(m_holdLock);
            n = LONG(Base::InternalRelease());
            if (n < 0 || n > m_owned || !m_applicationHold) return ULONG(n);
            // The last client's reference goes. The Application may end with its hold and close the
            // drawing this object belongs to, letting the owned references go: the object stays until
            // that is over, and the count answered is the one left then.
            Base::InternalAddRef();
            held = std::exchange(m_applicationHold, nullptr);
        }
        held->Release();
        // A client of another thread may have come and gone meanwhile: the last step decides again.
        return InternalRelease();
    }
    // An owner takes (+1) or gives back (-1) a reference: before its AddRef, before its Release.
    void OwnedReferences(LONG change) {
        const std::lock_guard<std::mutex> lock(m_holdLock);
        m_owned += change;
    }
    // The host's object a wrapper is hooked into keeps the reference the hook gave until the wrapper's
    // record goes, and lets it go after telling the wrapper (SetObject(null)): an owned reference.
    void HookedByHost(bool hooked) {
        const std::lock_guard<std::mutex> lock(m_holdLock);
        if (hooked != m_hooked) m_owned += hooked ? 1 : -1;
        m_hooked = hooked;
    }

private:
    std::mutex m_holdLock;
    IUnknown* m_applicationHold = nullptr;
    LONG m_owned = 0;
    bool m_hooked = false;
};

namespace gxauto {

// The root that counts the references of an object of the model: its own, or for an object aggregated
// into another object of the model, the outer one's. Null for another object.
template <class Itf>
CGXRoot* RootOf(Itf* object) {
    CGXRoot* root = nullptr;
    if constexpr (std::is_base_of_v<CGXRoot, Itf>)
        root = object;
    else
        root = dynamic_cast<CGXRoot*>(object);
    if (root && root->m_pOuterUnknown) return dynamic_cast<CGXRoot*>(root->m_pOuterUnknown);
    return root;
}

// An owner of the object model takes its reference on an object (not a client's: it holds nothing of
// the Application), or gives it back.
template <class Itf>
void OwnerAddRef(Itf* object) {
    if (CGXRoot* root = RootOf(object)) root->OwnedReferences(1);
    object->AddRef();
}
template <class Itf>
ULONG OwnerRelease(Itf* object) {
    if (CGXRoot* root = RootOf(object)) root->OwnedReferences(-1);
    return object->Release();
}

} // namespace gxauto

template <class T>
class CGXObject : public CComObject<T> {
public:
    // The owner (may be null) is held until the object goes.
    explicit CGXObject(IUnknown* owner) : m_pOwner(owner) {
        if (owner) owner->AddRef();
    }
    // T's FinalRelease runs here and again in CComObject's destructor: T's must be harmless twice.
    ~CGXObject() override {
        this->FinalRelease();
        if (IUnknown* owner = m_pOwner) {
            m_pOwner = nullptr;
            owner->Release();
        }
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        const HRESULT hr = this->_InternalQueryInterface(iid, ppv);
        if (FAILED(hr) && m_pOwner) return m_pOwner->QueryInterface(iid, ppv);
        return hr;
    }

    IUnknown* m_pOwner;
};

template <class T>
class CGXContainedObject : public CComContainedObject<T> {
public:
    explicit CGXContainedObject(void* outer) : CComContainedObject<T>(outer) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        // The object's identity is its own first interface; an outer that is the object itself is asked
        // once, as the object's own map.
        IUnknown* outer = this->m_pOuterUnknown;
        const bool own = outer == this->_GetRawUnknown();
        // Whether an interface gives error information only the object of that interface can tell.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_ISupportErrorInfo)) {
            const HRESULT hr = this->_InternalQueryInterface(iid, ppv);
            if (FAILED(hr) && !own) return outer->QueryInterface(iid, ppv);
            return hr;
        }
        if (!own) {
            const HRESULT hr = outer->QueryInterface(iid, ppv);
            if (SUCCEEDED(hr)) return hr;
        }
        return this->_InternalQueryInterface(iid, ppv);
    }
};

template <class T>
class CGXAggObject : public IUnknown {
public:
    explicit CGXAggObject(void* outer) : m_contained(outer) { _pAtlModule->Lock(); }
    virtual ~CGXAggObject() {
        m_dwRef = 1;
        m_contained.FinalRelease();
        _pAtlModule->Unlock();
    }
    // The contained object's critical section.
    HRESULT InitialConstruct() { return m_contained._AtlInitialConstruct(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        if (IsEqualIID(iid, IID_IUnknown)) {
            if (!ppv) return E_POINTER;
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(__atomic_add_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = __atomic_sub_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST);
        if (left == 0) delete this;
        return ULONG(left);
    }

    // Makes an aggregate for `outer` and runs InitialConstruct; null on failure.
    static CGXAggObject* Create(IUnknown* outer, HRESULT* hr) {
        auto* p = new (std::nothrow) CGXAggObject(outer);
        *hr = p ? p->InitialConstruct() : E_OUTOFMEMORY;
        if (FAILED(*hr)) {
            delete p;
            return nullptr;
        }
        return p;
    }

    LONG m_dwRef = 0;
    CGXContainedObject<T> m_contained;
};

// The aggregated form that a class object makes for a client's outer (which must ask for IUnknown):
// a CGXAggObject<T> whose contained object `init` initialises; the inner unknown is the answer, with
// one reference. A failure destroys the aggregate and is returned.
template <class T, class Init>
HRESULT GxCreateAggregate(IUnknown* outer, REFIID iid, void** out, Init init) {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    HRESULT hr = S_OK;
    CGXAggObject<T>* p = CGXAggObject<T>::Create(outer, &hr);
    if (!p) return hr;
    p->AddRef();
    hr = init(p->m_contained);
    if (FAILED(hr)) {
        p->Release();
        return hr;
    }
    *out = static_cast<IUnknown*>(p);
    return S_OK;
}

// A map entry whose interface is a child object: the getter `get` of the class gives it (with its
// reference), and its failure fails the request.
template <class Class, class Itf, HRESULT (Class::*get)(Itf**)>
HRESULT GxChildEntry(void* p, REFIID, LPVOID* ppv, DWORD_PTR) {
    Itf* child = nullptr;
    const HRESULT hr = (static_cast<Class*>(p)->*get)(&child);
    if (FAILED(hr)) return hr;
    if (!child) return E_NOINTERFACE;
    *ppv = child;
    return S_OK;
}
#define GX_CHILD_ENTRY(iid, itf, getter) \
    COM_INTERFACE_ENTRY_FUNC(iid, 0, (&GxChildEntry<_ComMapClass, itf, &_ComMapClass::getter>))

// The creator of a class made only as an aggregate (CGXAggObject<T>): without an outer E_FAIL and a
// null out pointer; with one the aggregate is built, T::InitFromOwner runs as its final construction,
// and a failure there destroys it and is returned.
template <class T>
class CGXAggOnlyCreator {
public:
    static HRESULT CreateInstance(void* outer, REFIID riid, LPVOID* ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!outer) return E_FAIL;
        HRESULT hr = S_OK;
        CGXAggObject<T>* p = CGXAggObject<T>::Create(static_cast<IUnknown*>(outer), &hr);
        if (!p) return hr;
        p->AddRef();
        hr = p->m_contained.InitFromOwner();
        if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
        p->Release(); // the caller's reference remains, or the aggregate goes
        return hr;
    }
};
#define DECLARE_GX_ONLY_AGGREGATABLE(x)                                                                      \
public:                                                                                                      \
    typedef CGXAggOnlyCreator<x> _CreatorClass;

// A child object an owner keeps in `slot` with one reference: made by `create(Itf**)` on the first
// request (a failure keeps nothing, so the next request tries again) and handed out with a further
// reference.
template <class Itf, class Create>
HRESULT KeptChildObject(Itf*& slot, Create create, Itf** out) {
    if (!slot) {
        Itf* made = nullptr;
        const HRESULT hr = create(&made);
        if (FAILED(hr)) return hr;
        gxauto::OwnerAddRef(made);
        slot = made;
    }
    slot->AddRef();
    *out = slot;
    return S_OK;
}
