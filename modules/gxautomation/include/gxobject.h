// The aggregation templates of the object model. CGXObject<T> is an object of its own that keeps a
// reference to its owner and passes the requests its map cannot answer to it. CGXAggObject<T> is an
// aggregate living inside an outer object; its contained part, CGXContainedObject<T>, answers IUnknown,
// IDispatch and ISupportErrorInfo from T's own map first and every other interface from the outer first. Both bend the
// COM identity rule on purpose: a child answers IDispatch as itself, so late-bound calls reach the
// child's members, and the owner's interfaces are reachable from the child.
#pragma once

#include "atlcom.h"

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
        made->AddRef();
        slot = made;
    }
    slot->AddRef();
    *out = slot;
    return S_OK;
}
