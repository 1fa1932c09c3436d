// The ATL subset, part two: object roots, CComObject and its relatives, creators and the class
// factory, COM maps, IDispatchImpl over the type information, error-info support and connection points.
#pragma once

#include "atlbase.h"
#include "gxdispatch.h"

#include <algorithm>
#include <map>
#include <new>

// ---- COM maps -------------------------------------------------------------------------------------
// Each entry computes its interface pointer from the object with a static cast (a small function per
// entry), never from an offset taken from a fake pointer.
typedef HRESULT(_ATL_MAPFUNC)(void* pThis, REFIID riid, LPVOID* ppv, DWORD_PTR dw);

// One row of a COM map. A row made by the macros here fills either cast or func, and
// InternalQueryInterface tries cast first. A row with both piid and func null ends the table, so a
// function row may leave piid null and still be reached.
struct _ATL_INTMAP_ENTRY {
    const IID* piid;
    void* (*cast)(void* pThis); // simple entries
    _ATL_MAPFUNC* func;         // function, aggregate and auto-aggregate entries
    DWORD_PTR dw;
};

// Opens three members and the static table that END_COM_MAP closes, so only entry macros may stand
// between the two. _ComMapClass gives the captureless lambdas of the entries the type to cast the
// void* back to; it must be the class that holds the map, because `this` is passed as exactly that
// type. _GetRawUnknown calls cast of row 0, so the first row has to be a simple interface entry
// and not a function or aggregate one.
#define BEGIN_COM_MAP(x)                                                                                     \
public:                                                                                                      \
    typedef x _ComMapClass;                                                                                  \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppv) {                                                \
        return CComObjectRootBase::InternalQueryInterface(this, _GetEntries(), iid, ppv);                    \
    }                                                                                                        \
    IUnknown* _GetRawUnknown() {                                                                             \
        return static_cast<IUnknown*>(_GetEntries()[0].cast(this));                                          \
    }                                                                                                        \
    static const _ATL_INTMAP_ENTRY* _GetEntries() {                                                          \
        static const _ATL_INTMAP_ENTRY _entries[] = {
// The two casts go from void* to the map's class and then to the interface base, which lets the
// compiler adjust the address under multiple inheritance. The result is later read back from void*
// as an IUnknown*, so x must have IUnknown at its own start, as a singly derived COM interface
// does.
#define COM_INTERFACE_ENTRY_IID(iid, x)                                                                      \
    {&iid, [](void* p) -> void* { return static_cast<x*>(static_cast<_ComMapClass*>(p)); }, nullptr, 0},
// Pastes IID_ before the interface name, so x has to be a plain, unqualified name with a matching
// IID_ constant in scope.
#define COM_INTERFACE_ENTRY(x) COM_INTERFACE_ENTRY_IID(IID_##x, x)
// For an interface that the class inherits along more than one path, where a direct cast would be
// ambiguous. x2 names the base to go through: with two dual interfaces,
// COM_INTERFACE_ENTRY2(IDispatch, IFirst) answers the IDispatch part of IFirst.
#define COM_INTERFACE_ENTRY2(x, x2)                                                                          \
    {&IID_##x,                                                                                               \
     [](void* p) -> void* { return static_cast<x*>(static_cast<x2*>(static_cast<_ComMapClass*>(p))); },      \
     nullptr, 0},
// Leaves cast null, so the lookup calls func with the object, the requested IID and dw. On success
// func itself must store the pointer and count the reference; the lookup adds none for it.
#define COM_INTERFACE_ENTRY_FUNC(iid, dw, func) {&iid, nullptr, func, dw},
// An inner object's IUnknown kept in the member `punk`.
#define COM_INTERFACE_ENTRY_AGGREGATE(iid, punk)                                                             \
    {&iid, nullptr,                                                                                          \
     [](void* p, REFIID riid, LPVOID* ppv, DWORD_PTR) -> HRESULT {                                           \
         IUnknown* inner = static_cast<_ComMapClass*>(p)->punk;                                              \
         return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;                                    \
     },                                                                                                      \
     0},
// The inner object is made on first use, under the object's lock, and kept in `punk`.
#define COM_INTERFACE_ENTRY_AUTOAGGREGATE(iid, punk, clsid)                                                  \
    {&iid, nullptr,                                                                                          \
     [](void* p, REFIID riid, LPVOID* ppv, DWORD_PTR) -> HRESULT {                                           \
         auto* self = static_cast<_ComMapClass*>(p);                                                         \
         if (!self->punk) {                                                                                  \
             self->Lock();                                                                                   \
             if (!self->punk)                                                                                \
                 CoCreateInstance(clsid, self->GetControllingUnknown(), CLSCTX_INPROC_SERVER, IID_IUnknown,  \
                                  reinterpret_cast<void**>(&self->punk));                                    \
             self->Unlock();                                                                                 \
         }                                                                                                   \
         return self->punk ? self->punk->QueryInterface(riid, ppv) : E_NOINTERFACE;                          \
     },                                                                                                      \
     0},
// Writes the null row that stops the lookup, then declares the three IUnknown methods pure again.
// This gives a class with several interface bases one unambiguous AddRef, Release and
// QueryInterface to call, and keeps it abstract: it can be created only inside a wrapper such as
// CComObject or CComContainedObject that supplies them.
#define END_COM_MAP()                                                                                        \
    { nullptr, nullptr, nullptr, 0 }                                                                         \
    }                                                                                                        \
    ;                                                                                                        \
    return _entries;                                                                                         \
    }                                                                                                        \
    ULONG STDMETHODCALLTYPE AddRef() override = 0;                                                           \
    ULONG STDMETHODCALLTYPE Release() override = 0;                                                          \
    STDMETHOD(QueryInterface)(REFIID, void**) override = 0;

// ---- object roots -----------------------------------------------------------------------------------

class CComObjectRootBase {
public:
    // These hooks are not virtual. The creators call them through the complete type, so a class
    // replaces one by declaring a member of the same name, and a call through a CComObjectRootBase
    // pointer would miss the replacement. FinalConstruct is the place for set-up that can fail,
    // since a constructor has no result to return.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    // Does nothing by default, so the count is still 0 while FinalConstruct runs. A class whose
    // FinalConstruct hands out its own pointer must replace this pair to hold a temporary
    // reference, and its release half must lower the count without deleting; otherwise an AddRef
    // and Release would go 0, 1, 0 and destroy the object half built.
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructRelease() {}
    void SetVoid(void*) {}
    HRESULT _AtlInitialConstruct() { return S_OK; }

    // The first entry answers IUnknown; then the entries in order.
    static HRESULT InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* entries, REFIID iid,
                                          void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // COM identity requires the same IUnknown pointer for every such query on an object, so
        // this case bypasses the table order and uses row 0, the pointer _GetRawUnknown gives too.
        if (IsEqualIID(iid, IID_IUnknown)) {
            auto* unk = static_cast<IUnknown*>(entries[0].cast(pThis));
            unk->AddRef();
            *ppv = unk;
            return S_OK;
        }
        for (const _ATL_INTMAP_ENTRY* e = entries; e->piid || e->func; ++e) {
            // A row without an IID is not skipped: its function is offered each interface that no
            // earlier row answered. Such a row therefore hides nothing above it but may take
            // requests meant for rows below it.
            if (e->piid && !IsEqualIID(*e->piid, iid)) continue;
            if (e->cast) {
                auto* unk = static_cast<IUnknown*>(e->cast(pThis));
                // The call goes through the virtual AddRef of the returned interface, so in a
                // contained object the reference lands on the outer object and not on m_dwRef
                // here.
                unk->AddRef();
                *ppv = unk;
                return S_OK;
            }
            const HRESULT hr = e->func(pThis, iid, ppv, e->dw);
            // Only S_OK ends the search with success. E_NOINTERFACE, or a success code such as
            // S_FALSE, means "not mine" and the next row is tried; any other failure is final and
            // goes to the caller unchanged.
            if (hr == S_OK) return S_OK;
            if (FAILED(hr) && hr != E_NOINTERFACE) return hr;
        }
        return E_NOINTERFACE;
    }

    // Starts at 0, not 1: the first QueryInterface or AddRef after creation takes the first
    // reference. Until then a failed creation is undone with delete and not with Release.
    LONG m_dwRef = 0;
    // Set by CComContainedObject alone and never counted. The outer object owns the inner one, so
    // a counted reference back would form a cycle that keeps both alive.
    IUnknown* m_pOuterUnknown = nullptr;
};

// Adds counting and locking by thread model: CComMultiThreadModel brings atomic counting and a
// recursive mutex, CComSingleThreadModel plain arithmetic and a lock that does nothing. Because
// the real lock is recursive, a method holding Lock may call another that locks again on the same
// thread.
template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    typedef ThreadModel _ThreadModel;
    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }
    HRESULT _AtlInitialConstruct() { return m_critsec.Init(); }
    // The Outer methods forward without a null test, so they may be used only where
    // m_pOuterUnknown has been set, as in CComContainedObject.
    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppv) { return m_pOuterUnknown->QueryInterface(iid, ppv); }

private:
    typename ThreadModel::AutoCriticalSection m_critsec;
};

typedef CComObjectRootEx<CComObjectThreadModel> CComObjectRoot;

// A plain object: its own count; the destructor marks the count, runs FinalRelease and unlocks the
// module.
template <class Base>
class CComObject : public Base {
public:
    // The module lock is taken even before FinalConstruct runs. The destructor gives it back, also
    // when a failed creation deletes the object, so the lock count stays balanced on either path.
    explicit CComObject(void* = nullptr) { _pAtlModule->Lock(); }
    virtual ~CComObject() {
        // The count is 0 when the last Release deletes the object. Moving it to -1073741823 lets
        // FinalRelease pass out this pointer: an AddRef and Release then go to -1073741822 and
        // back, never reaching 0, so no second delete starts.
        this->m_dwRef = -(LONG(0x7FFFFFFF) / 2); // -(LONG_MAX/2) of a 32-bit LONG
        this->FinalRelease();
        _pAtlModule->Unlock();
    }
    STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because the object, with its m_dwRef, may be gone after
        // delete.
        const ULONG left = this->InternalRelease();
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        return this->_InternalQueryInterface(iid, ppv);
    }
    IUnknown* GetControllingUnknown() { return this->_GetRawUnknown(); }

    // Answers an object with a count of 0, so that the caller can still initialise it through the
    // concrete type. The caller then takes the first reference by AddRef or QueryInterface, or
    // deletes the object if a later step fails, as MakeSnapshotEnum does.
    static HRESULT CreateInstance(CComObject<Base>** pp) {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        auto* p = new (std::nothrow) CComObject<Base>();
        if (!p) return E_OUTOFMEMORY;
        p->SetVoid(nullptr);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = p->FinalConstruct();
        p->InternalFinalConstructRelease();
        if (FAILED(hr)) {
            // Nothing holds a reference yet, so delete is the way out. The destructor still calls
            // FinalRelease, which must therefore cope with a FinalConstruct that stopped halfway.
            delete p;
            return hr;
        }
        *pp = p;
        return hr;
    }
};

// A cached object (the class factory an object map keeps): the cache's own reference does not keep
// the module loaded, every other one does.
template <class Base>
class CComObjectCached : public Base {
public:
    // Takes no module lock, unlike CComObject: if the cached factory held one, the lock count
    // could not reach 0 while the object map kept the factory.
    explicit CComObjectCached(void* = nullptr) {}
    virtual ~CComObjectCached() {
        this->m_dwRef = -(LONG(0x7FFFFFFF) / 2); // -(LONG_MAX/2) of a 32-bit LONG
        this->FinalRelease();
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        const ULONG n = this->InternalAddRef();
        // Taking the lock only on the step from 1 to 2 and dropping it only on the step from 2 to
        // 1 makes all outside references share a single module lock. With the cache holding 1,
        // three clients raise the count to 4 but the module is locked once, and it is unlocked
        // when the third client lets go.
        if (n == 2) _pAtlModule->Lock();
        return n;
    }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = this->InternalRelease();
        if (n == 0)
            delete this;
        else if (n == 1)
            _pAtlModule->Unlock();
        return n;
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        return this->_InternalQueryInterface(iid, ppv);
    }
};

// The object inside an aggregate: counting and QueryInterface go to the outer object.
template <class Base>
class CComContainedObject : public Base {
public:
    // pv is the controlling IUnknown that CComAggObject received from its creator. It has to be
    // non-null, since each IUnknown call on this object is forwarded to it.
    explicit CComContainedObject(void* pv) { this->m_pOuterUnknown = static_cast<IUnknown*>(pv); }
    STDMETHODIMP_(ULONG) AddRef() override { return this->OuterAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return this->OuterRelease(); }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        return this->OuterQueryInterface(iid, ppv);
    }
    IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// An aggregated object: the inner IUnknown (its own count) and the contained object.
template <class Contained>
class CComAggObject : public IUnknown, public CComObjectRootEx<typename Contained::_ThreadModel> {
public:
    // Two identities meet here: this object is the private IUnknown the outer object keeps, while
    // m_contained carries the interfaces clients see. The count in this object decides the
    // lifetime of both.
    explicit CComAggObject(void* pv) : m_contained(pv) { _pAtlModule->Lock(); }
    virtual ~CComAggObject() {
        this->m_dwRef = -(LONG(0x7FFFFFFF) / 2); // -(LONG_MAX/2) of a 32-bit LONG
        // FinalRelease is called on the contained object because the user's class lives there.
        // References that object takes on itself go to the outer object, so the marked count above
        // guards only the inner IUnknown.
        m_contained.FinalRelease();
        _pAtlModule->Unlock();
    }
    STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = this->InternalRelease();
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // The inner IUnknown must be answered here and not by the contained object's map, whose
        // IUnknown forwards to the outer object. With that one the outer object could neither own
        // the inner one nor ask it for interfaces without being asked back.
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // Calls the map lookup directly instead of QueryInterface, which would forward to the
        // outer object and could recurse without end. The pointer found counts on the outer
        // object, so a client holding it keeps the whole aggregate alive.
        return m_contained._InternalQueryInterface(iid, ppv);
    }
    void SetVoid(void*) {}
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructRelease() {}
    // There are two locks to prepare, the contained object's and this object's own; a failure of
    // the first is returned before the second is touched.
    HRESULT _AtlInitialConstruct() {
        const HRESULT hr = m_contained._AtlInitialConstruct();
        return SUCCEEDED(hr) ? CComObjectRootEx<typename Contained::_ThreadModel>::_AtlInitialConstruct()
                             : hr;
    }
    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }

    CComContainedObject<Contained> m_contained;
};

// ---- creators and the class factory ------------------------------------------------------------------

template <class T1>
class CComCreator {
public:
    // The order matters: SetVoid passes the creation argument before FinalConstruct can need it,
    // and the lock is initialised before user code runs. QueryInterface comes last and takes the
    // first reference, so a creation that succeeds leaves the count at 1.
    static HRESULT CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        auto* p = new (std::nothrow) T1(pv);
        if (!p) return E_OUTOFMEMORY;
        p->SetVoid(pv);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = p->FinalConstruct();
        p->InternalFinalConstructRelease();
        if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
        // Covers a failed FinalConstruct and an unsupported riid alike. In both cases no reference
        // has been given out, so the object is deleted directly.
        if (FAILED(hr)) delete p;
        return hr;
    }
};

// Stands in for a creator in CComCreator2 where one way of creation is refused; the template
// argument is the error the client receives.
template <HRESULT hr>
class CComFailCreator {
public:
    static HRESULT CreateInstance(void*, REFIID, LPVOID* ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return hr;
    }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
class CComCreator2 {
public:
    // pv is the outer IUnknown and its presence alone picks the branch, so T1 always sees null and
    // T2 never does.
    static HRESULT CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
        return pv ? T2::CreateInstance(pv, riid, ppv) : T1::CreateInstance(pv, riid, ppv);
    }
};

// CComCoClass uses this as the default. A class that writes one of the other two macros in its own
// body hides the inherited _CreatorClass, and OBJECT_ENTRY then picks up the nearer one.
#define DECLARE_AGGREGATABLE(x)                                                                              \
public:                                                                                                      \
    typedef CComCreator2<CComCreator<CComObject<x>>, CComCreator<CComAggObject<x>>> _CreatorClass;
#define DECLARE_NOT_AGGREGATABLE(x)                                                                          \
public:                                                                                                      \
    typedef CComCreator2<CComCreator<CComObject<x>>, CComFailCreator<CLASS_E_NOAGGREGATION>> _CreatorClass;
#define DECLARE_ONLY_AGGREGATABLE(x)                                                                         \
public:                                                                                                      \
    typedef CComCreator2<CComFailCreator<E_FAIL>, CComCreator<CComAggObject<x>>> _CreatorClass;

// One factory class serves all classes of the module; what it makes depends only on the creator
// function stored in it. It is meant to be wrapped in CComObjectCached, as DECLARE_CLASSFACTORY
// does.
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    // With an outer object only IUnknown may be asked for.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // At creation the outer object needs the inner object's private IUnknown, the one pointer
        // whose count is not forwarded. Any other interface would count on the outer object and
        // leave it without a hold on the inner one.
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return m_pfnCreateInstance ? m_pfnCreateInstance(outer, riid, ppv) : E_FAIL;
    }
    // Changes the same lock count as living objects do, so each call with TRUE needs one with
    // FALSE to let the module become idle again.
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            _pAtlModule->Lock();
        else
            _pAtlModule->Unlock();
        return S_OK;
    }
    // The object map hands the class's creator over as pv.
    void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

    // Filled through SetVoid during creation, because the constructor of CComObjectCached drops
    // its argument. While it is null, CreateInstance answers E_FAIL.
    _ATL_CREATORFUNC* m_pfnCreateInstance = nullptr;
};

#define DECLARE_CLASSFACTORY()                                                                               \
public:                                                                                                      \
    typedef CComCreator<CComObjectCached<CComClassFactory>> _ClassFactoryCreatorClass;

// Provides the static UpdateRegistry that OBJECT_ENTRY stores; the same resource script serves
// registration and removal, told apart by bRegister. A class without a script uses
// DECLARE_NO_REGISTRY so that the table entry still has a function.
#define DECLARE_REGISTRY_RESOURCEID(id)                                                                      \
    static HRESULT UpdateRegistry(BOOL bRegister) {                                                          \
        return _pAtlModule->UpdateRegistryFromResource(id, bRegister);                                       \
    }
#define DECLARE_NO_REGISTRY()                                                                                \
    static HRESULT UpdateRegistry(BOOL) {                                                                    \
        return S_OK;                                                                                         \
    }

// Supplies the factory and creator typedefs that OBJECT_ENTRY looks up by name. UpdateRegistry is
// not among them, so a class in an object map has to declare one of the registry macros itself.
template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_AGGREGATABLE(T)
    static const CLSID& GetObjectCLSID() { return *pclsid; }
};

// ---- IDispatch over the type information ----------------------------------------------------------------

// The type information of one interface: the registered library, else the module's own TYPELIB 1,
// so objects answer by name before any registration. Released when the module terminates.
class CComTypeInfoHolder {
public:
    // Being constexpr, it lets the static holder in IDispatchImpl be initialised at compile time,
    // so the holder is ready even for code that runs during the start-up of other globals. It
    // keeps the GUID pointers, not copies, so they must point at static data.
    constexpr CComTypeInfoHolder(const GUID* piid, const GUID* plibid, WORD major, WORD minor)
        : m_piid(piid), m_plibid(plibid), m_major(major), m_minor(minor) {}

    HRESULT GetTI(ITypeInfo** info) {
        if (!info) return E_POINTER;
        // Held through the load, so threads arriving together wait for one load and then share
        // m_info. A failed load stores nothing and the next call tries again.
        std::lock_guard lock(m_mutex);
        if (!m_info) {
            ITypeLib* lib = nullptr;
            HRESULT hr = LoadRegTypeLib(*m_plibid, m_major, m_minor, 0, &lib);
            if (FAILED(hr)) {
                // The path comes from the module at call time, so _pAtlModule must be set by then.
                // REGKIND_NONE loads the library without writing to the registry.
                const std::u16string path = gx::AnsiToWide(_pAtlModule->ModulePath());
                hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
            }
            if (FAILED(hr)) return hr;
            hr = lib->GetTypeInfoOfGuid(*m_piid, &m_info);
            lib->Release();
            if (FAILED(hr)) return hr;
            // Registered only after a successful load, so once per load and not once per call.
            // After Cleanup m_info is null again, and a later GetTI would load and register anew.
            _pAtlModule->AddTermFunc(&CComTypeInfoHolder::Cleanup, this);
        }
        // The holder keeps its own reference and the caller gets another, which the caller must
        // release, as GetIDsOfNames and Invoke do below.
        m_info->AddRef();
        *info = m_info;
        return S_OK;
    }

private:
    static void Cleanup(void* self) {
        auto* h = static_cast<CComTypeInfoHolder*>(self);
        std::lock_guard lock(h->m_mutex);
        if (h->m_info) h->m_info->Release();
        h->m_info = nullptr;
    }

    const GUID* m_piid;
    const GUID* m_plibid;
    WORD m_major, m_minor;
    std::mutex m_mutex;
    ITypeInfo* m_info = nullptr;
};

// T is the dual interface itself, so its vtable is the one the type information describes. major
// and minor must match the library version, since the registered library is looked up by them.
template <class T, const IID* piid, const GUID* plibid, WORD major = 1, WORD minor = 0>
class IDispatchImpl : public T {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        // Matches GetTypeInfoCount: one type information exists, so 0 is the only valid index.
        if (index != 0) return DISP_E_BADINDEX;
        return _tih.GetTI(info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ITypeInfo* info = nullptr;
        HRESULT hr = _tih.GetTI(&info);
        if (FAILED(hr)) return hr;
        hr = DispGetIDsOfNames(info, names, count, ids);
        info->Release();
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excep, UINT* argErr) override {
        ITypeInfo* info = nullptr;
        HRESULT hr = _tih.GetTI(&info);
        if (FAILED(hr)) return hr;
        // The cast to T* matters: DispInvoke calls through the vtable laid out in the type
        // information, and another base of the object would have a different one. The arguments
        // are converted and the interface method is called directly, so a class writes no dispatch
        // code of its own.
        hr = DispInvoke(static_cast<T*>(this), info, id, flags, params, result, excep, argErr);
        info->Release();
        return hr;
    }

    // One holder exists per combination of template arguments, shared by all objects of classes
    // that use it, so the type information is loaded once and not per object.
    static inline CComTypeInfoHolder _tih{piid, plibid, major, minor};
};

template <const IID* piid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
        return IsEqualIID(riid, *piid) ? S_OK : S_FALSE;
    }
};

// ---- enumerators ------------------------------------------------------------------------------------

// How an element is made, copied and let go of.
template <class T>
class _Copy {
public:
    // The general case is for plain values: assignment copies them and destroy has nothing to
    // free. An element type that owns memory or a reference needs a policy of its own, as the ones
    // below show.
    static HRESULT copy(T* to, const T* from) {
        *to = *from;
        return S_OK;
    }
    static void init(T*) {}
    static void destroy(T*) {}
};

template <>
class _Copy<VARIANT> {
public:
    static HRESULT copy(VARIANT* to, const VARIANT* from) {
        // The target is raw memory from new[] or from the caller. VariantCopy first clears its
        // target, so without this line it might free whatever the stray bits seem to own.
        VariantInit(to);
        return VariantCopy(to, from);
    }
    static void init(VARIANT* p) { VariantInit(p); }
    static void destroy(VARIANT* p) { VariantClear(p); }
};

template <>
class _Copy<CONNECTDATA> {
public:
    static HRESULT copy(CONNECTDATA* to, const CONNECTDATA* from) {
        *to = *from;
        // The plain assignment copies only the pointer; this gives the copy its own reference,
        // which destroy or the client that received it from Next releases.
        if (to->pUnk) to->pUnk->AddRef();
        return S_OK;
    }
    static void init(CONNECTDATA*) {}
    static void destroy(CONNECTDATA* p) {
        if (p->pUnk) p->pUnk->Release();
    }
};

template <class T>
class _CopyInterface {
public:
    static HRESULT copy(T** to, T* const* from) {
        *to = *from;
        if (*to) (*to)->AddRef();
        return S_OK;
    }
    static void init(T** p) { *p = nullptr; }
    static void destroy(T** p) {
        if (*p) (*p)->Release();
    }
};

// Init tests for AtlFlagCopy to decide on copying and for anything but AtlFlagNoCopy to decide on
// ownership, so a copied array and one taken over are freed in the same way.
enum CComEnumFlags {
    AtlFlagNoCopy = 0,        // the elements belong to the caller and outlive the enumerator
    AtlFlagTakeOwnership = 2, // the enumerator frees the array (made with new[])
    AtlFlagCopy = 3           // the enumerator makes and owns copies
};

// The enumerator over an array of elements. The array is a snapshot: clones share it through a
// reference to the enumerator that owns it (or to the object the caller named), each with its own
// position. Next hands out copies the caller releases.
template <class Base, const IID* piid, class T, class Copy>
class CComEnumImpl : public Base {
public:
    CComEnumImpl() = default;
    // A memberwise copy would share m_begin and m_spUnk without counting them, and two destructors
    // would free them. Clone is the way to a second enumerator.
    CComEnumImpl(const CComEnumImpl&) = delete;
    CComEnumImpl& operator=(const CComEnumImpl&) = delete;
    virtual ~CComEnumImpl() {
        // Elements are let go of before the array and the keeper reference last, because elements
        // that are not owned may live inside the object behind m_spUnk.
        if (m_owns && m_begin) {
            for (T* p = m_begin; p != m_end; ++p)
                Copy::destroy(p);
            delete[] m_begin;
        }
        if (m_spUnk) m_spUnk->Release();
    }

    // `unk` keeps the elements alive when they are not copied (it is held). With AtlFlagCopy a copy
    // that fails releases what was made and answers its failure; the enumerator is then empty.
    HRESULT Init(T* begin, T* end, IUnknown* unk, CComEnumFlags flags = AtlFlagNoCopy) {
        if (end < begin) return E_INVALIDARG;
        if (flags == AtlFlagCopy) {
            const size_t n = size_t(end - begin);
            // An empty range still gets an array of one element, which is never set or visited:
            // end equals copies, so both the enumeration and the destroying loop stop at once.
            T* copies = new (std::nothrow) T[n ? n : 1];
            if (!copies) return E_OUTOFMEMORY;
            for (size_t i = 0; i < n; ++i) {
                const HRESULT hr = Copy::copy(&copies[i], &begin[i]);
                if (FAILED(hr)) {
                    // Only the elements before i were completed. If the copy at index 2 fails, 0
                    // and 1 are destroyed and the array is freed, with the members of the
                    // enumerator not yet touched.
                    for (size_t j = 0; j < i; ++j)
                        Copy::destroy(&copies[j]);
                    delete[] copies;
                    return hr;
                }
            }
            begin = copies;
            end = copies + n;
        }
        m_begin = m_iter = begin;
        m_end = end;
        m_owns = flags != AtlFlagNoCopy;
        // The new keeper is counted before the old one is released, so passing the same object
        // again cannot drop it to 0 in between.
        if (unk) unk->AddRef();
        if (m_spUnk) m_spUnk->Release();
        m_spUnk = unk;
        return S_OK;
    }

    STDMETHODIMP Next(ULONG count, T* out, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        // fetched may be null only when at most one element is asked for, because then S_OK or
        // S_FALSE already tells the caller how many arrived.
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        for (; n < count && m_iter != m_end; ++n, ++m_iter) {
            const HRESULT hr = Copy::copy(&out[n], m_iter);
            if (FAILED(hr)) {
                for (ULONG j = 0; j < n; ++j)
                    Copy::destroy(&out[j]);
                // The call gives all or nothing on failure: copies already made are destroyed and
                // the position returns to where it was, so the caller may try again and must
                // release nothing.
                m_iter -= n;
                return hr;
            }
        }
        if (fetched) *fetched = n;
        // With five elements and the position at 3, Next(4) delivers two, sets *fetched to 2 and
        // answers S_FALSE. A count of 0 answers S_OK, even at the end.
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        const size_t left = size_t(m_end - m_iter);
        // Clamped so that m_iter cannot pass m_end: with two elements left, Skip(4) moves by two
        // and answers S_FALSE.
        m_iter += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_iter = m_begin;
        return S_OK;
    }
    // Defined after CComEnum, because the clone is a complete COM object of that type and this
    // base is only part of one.
    STDMETHODIMP Clone(Base** copy) override;

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_iter = nullptr;
    bool m_owns = false;
    IUnknown* m_spUnk = nullptr; // what keeps the elements alive
};

// The COM object of an enumerator: made as CComObject<CComEnum<...>>, so it keeps its module locked
// while it lives.
template <class Base, const IID* piid, class T, class Copy, class ThreadModel = CComObjectThreadModel>
class CComEnum : public CComEnumImpl<Base, piid, T, Copy>, public CComObjectRootEx<ThreadModel> {
public:
    typedef CComEnum<Base, piid, T, Copy, ThreadModel> _CComEnum;
    BEGIN_COM_MAP(_CComEnum)
    COM_INTERFACE_ENTRY_IID(*piid, Base)
    END_COM_MAP()
};

template <class Base, const IID* piid, class T, class Copy>
STDMETHODIMP CComEnumImpl<Base, piid, T, Copy>::Clone(Base** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    typedef CComObject<CComEnum<Base, piid, T, Copy>> Enum;
    Enum* e = nullptr;
    HRESULT hr = Enum::CreateInstance(&e);
    if (FAILED(hr)) return hr;
    // The clone reads the same elements: it holds whatever keeps them alive, this enumerator when
    // it owns them.
    IUnknown* keeper = m_spUnk;
    // An enumerator that owns its array names itself as the keeper, so the array outlives it for
    // as long as a clone exists. One that does not own it passes its own keeper on; a clone of a
    // clone therefore holds the original owner directly and no chain builds up.
    if (m_owns) this->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&keeper));
    hr = e->Init(m_begin, m_end, keeper, AtlFlagNoCopy);
    // Balances the reference QueryInterface took; Init has already counted its own. When the
    // keeper came from m_spUnk nothing was added, so nothing is released.
    if (m_owns && keeper) keeper->Release();
    if (SUCCEEDED(hr)) {
        // Init sets the clone to the start, so the position is carried over as an offset: a source
        // standing at element 3 gives a clone that delivers element 3 next.
        e->m_iter = e->m_begin + (m_iter - m_begin);
        hr = e->QueryInterface(*piid, reinterpret_cast<void**>(copy));
    }
    // On failure the clone's count is still 0. Its destructor releases the keeper but leaves the
    // shared elements alone, since the clone does not own them.
    if (FAILED(hr)) delete e;
    return hr;
}

typedef CComEnum<IEnumVARIANT, &IID_IEnumVARIANT, VARIANT, _Copy<VARIANT>> CComEnumVariant;

namespace gx::atl {

// A snapshot enumerator Enum (a CComEnum) over copies of [begin, end), as interface `iid` in *out.
template <class Enum, class Itf, class T>
HRESULT MakeSnapshotEnum(const T* begin, const T* end, const IID& iid, Itf** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CComObject<Enum>* e = nullptr;
    HRESULT hr = CComObject<Enum>::CreateInstance(&e);
    if (FAILED(hr)) return hr;
    // The const_cast only fits the parameter type of Init: with AtlFlagCopy the source is read and
    // not kept, so it may be a local array that ends with the caller. No keeper is needed for the
    // same reason.
    hr = e->Init(const_cast<T*>(begin), const_cast<T*>(end), nullptr, AtlFlagCopy);
    if (SUCCEEDED(hr)) hr = e->QueryInterface(iid, reinterpret_cast<void**>(out));
    if (FAILED(hr)) delete e;
    return hr;
}

// An IEnumVARIANT over deep copies of [begin, end): later changes of the source are not seen.
inline HRESULT VariantSnapshot(const VARIANT* begin, const VARIANT* end, IEnumVARIANT** out) {
    return MakeSnapshotEnum<CComEnumVariant>(begin, end, IID_IEnumVARIANT, out);
}

} // namespace gx::atl

// ---- connection points -------------------------------------------------------------------------------

typedef CComEnum<IEnumConnections, &IID_IEnumConnections, CONNECTDATA, _Copy<CONNECTDATA>>
    CComEnumConnections;
// The elements are interface pointers, so _CopyInterface is needed to count each one; the general
// _Copy would copy bare pointers.
typedef CComEnum<IEnumConnectionPoints, &IID_IEnumConnectionPoints, IConnectionPoint*,
                 _CopyInterface<IConnectionPoint>>
    CComEnumConnectionPoints;

// One outgoing interface of T: sinks by cookie (from 1), each held as the IID it was asked for. The
// connection point is an object inside T that shares T's count.
template <class T, const IID* piid>
class IConnectionPointImpl {
public:
    // Has no count of its own. AddRef and Release go to the IUnknown of the owner, so a client
    // holding just the connection point keeps the whole object alive, and in an aggregate the
    // outer object.
    class Point final : public IConnectionPoint {
    public:
        explicit Point(IConnectionPointImpl* owner) : m_owner(owner) {}
        // Runs as a member of T is destroyed, after the last reference to T has gone, and drops
        // the sinks that were never unadvised.
        ~Point() {
            for (auto& [cookie, sink] : m_sinks)
                sink->Release();
        }
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv) return E_POINTER;
            // Answers only its own two interfaces and does not pass on to T: a connection point is
            // a separate COM identity although it shares the count. GetConnectionPointContainer is
            // the way back to T.
            if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IConnectionPoint)) {
                *ppv = nullptr;
                return E_NOINTERFACE;
            }
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner->OwnerUnknown()->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner->OwnerUnknown()->Release(); }
        STDMETHODIMP GetConnectionInterface(IID* iid) override {
            if (!iid) return E_POINTER;
            *iid = *piid;
            return S_OK;
        }
        STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override {
            if (!out) return E_POINTER;
            return m_owner->OwnerUnknown()->QueryInterface(IID_IConnectionPointContainer,
                                                           reinterpret_cast<void**>(out));
        }
        STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
            if (!sink || !cookie) return E_POINTER;
            *cookie = 0;
            IUnknown* held = nullptr;
            // The sink is asked for the outgoing interface itself, and that pointer is what gets
            // stored. Code that fires events may therefore cast a stored IUnknown* to that
            // interface without another query.
            if (FAILED(sink->QueryInterface(*piid, reinterpret_cast<void**>(&held))) || !held)
                return CONNECT_E_CANNOTCONNECT;
            *cookie = m_next++;
            // The map takes over the reference from QueryInterface, so there is no further AddRef;
            // Unadvise or the destructor releases it.
            m_sinks[*cookie] = held;
            return S_OK;
        }
        STDMETHODIMP Unadvise(DWORD cookie) override {
            auto it = m_sinks.find(cookie);
            if (it == m_sinks.end()) return CONNECT_E_NOCONNECTION;
            IUnknown* sink = it->second;
            // The entry leaves the map before the sink is released, because Release may run the
            // sink's destructor, and that may call back into this connection point. It then finds
            // the map already without the entry.
            m_sinks.erase(it);
            sink->Release();
            return S_OK;
        }
        STDMETHODIMP EnumConnections(IEnumConnections** out) override {
            std::vector<CONNECTDATA> items;
            // The items borrow the sink pointers. _Copy<CONNECTDATA> adds the references when the
            // snapshot is made, so later Advise and Unadvise calls do not change what an
            // enumerator shows.
            for (auto& [cookie, sink] : m_sinks)
                items.push_back({sink, cookie});
            return gx::atl::MakeSnapshotEnum<CComEnumConnections>(items.data(), items.data() + items.size(),
                                                                  IID_IEnumConnections, out);
        }

        IConnectionPointImpl* m_owner;
        std::map<DWORD, IUnknown*> m_sinks;
        // Only ever grows, so a cookie given back is not handed to the next sink: after cookies 1
        // and 2, Unadvise(1) and a new Advise give 3. Starting at 1 leaves 0 to mean no
        // connection.
        DWORD m_next = 1;
    };

    IConnectionPointImpl() : m_point(this) {}
    IConnectionPoint* GetConnectionPoint() { return &m_point; }
    // The sinks, in cookie order, for firing.
    std::vector<IUnknown*> Sinks() const {
        std::vector<IUnknown*> out;
        for (auto& [cookie, sink] : m_point.m_sinks)
            out.push_back(sink);
        return out;
    }
    // Casts down to T, so T must derive from this class and have a COM map. Calling _GetRawUnknown
    // each time avoids keeping a pointer to an object still under construction when m_point is
    // made.
    IUnknown* OwnerUnknown() { return static_cast<T*>(this)->_GetRawUnknown(); }

private:
    Point m_point;
};

struct _ATL_CONNMAP_ENTRY {
    IConnectionPoint* (*point)(void* pThis);
};

// T needs this map for IConnectionPointContainerImpl, which calls T::GetConnMap. It adds no access
// specifier, so it has to stand in a part of the class that the template can reach.
#define BEGIN_CONNECTION_POINT_MAP(x)                                                                        \
    typedef x _CpMapClass;                                                                                   \
    static const _ATL_CONNMAP_ENTRY* GetConnMap() {                                                          \
        static const _ATL_CONNMAP_ENTRY _entries[] = {
// Names the exact IConnectionPointImpl base by its IID. A class with several outgoing interfaces
// has several such bases, each with a GetConnectionPoint, and the cast picks the right one.
#define CONNECTION_POINT_ENTRY(iid)                                                                          \
    {[](void* p) -> IConnectionPoint* {                                                                      \
        return static_cast<IConnectionPointImpl<_CpMapClass, &iid>*>(static_cast<_CpMapClass*>(p))           \
            ->GetConnectionPoint();                                                                          \
    }},
#define END_CONNECTION_POINT_MAP()                                                                           \
    { nullptr }                                                                                              \
    }                                                                                                        \
    ;                                                                                                        \
    return _entries;                                                                                         \
    }

template <class T>
class IConnectionPointContainerImpl : public IConnectionPointContainer {
public:
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override {
        std::vector<IConnectionPoint*> points;
        // Walks to the null row of END_CONNECTION_POINT_MAP. The vector holds uncounted pointers;
        // the snapshot counts each one, and as those references fall on the owner, a living
        // enumerator keeps the object alive.
        for (const _ATL_CONNMAP_ENTRY* e = T::GetConnMap(); e->point; ++e)
            points.push_back(e->point(static_cast<T*>(this)));
        return gx::atl::MakeSnapshotEnum<CComEnumConnectionPoints>(
            points.data(), points.data() + points.size(), IID_IEnumConnectionPoints, out);
    }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        for (const _ATL_CONNMAP_ENTRY* e = T::GetConnMap(); e->point; ++e) {
            IConnectionPoint* p = e->point(static_cast<T*>(this));
            IID each;
            p->GetConnectionInterface(&each);
            // Compares the IID each point reports for its outgoing interface, so iid is the event
            // interface and not IID_IConnectionPoint. The first match is counted for the caller,
            // and an IID without a point answers CONNECT_E_NOCONNECTION.
            if (IsEqualIID(each, iid)) {
                p->AddRef();
                *out = p;
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
};
