// The ATL subset, part one: thread models, smart pointers and strings, conversions, and the module
// with its object map and registration. platform/atl is a static library compiled into each module,
// so every module has its own module object, lock count and object map.
#pragma once

#include "gxole.h"
#include "gxwin.h"
#include "objbase.h"
#include "ocidl.h"

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// ---- thread models --------------------------------------------------------------------------------

// A recursive mutex, as a critical section is.
class CComAutoCriticalSection {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    HRESULT Init() { return S_OK; }

private:
    std::recursive_mutex m_mutex;
};

class CComFakeCriticalSection {
public:
    void Lock() {}
    void Unlock() {}
    HRESULT Init() { return S_OK; }
};

struct CComMultiThreadModel {
    static ULONG Increment(LONG* p) { return ULONG(__atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST)); }
    static ULONG Decrement(LONG* p) { return ULONG(__atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST)); }
    typedef CComAutoCriticalSection AutoCriticalSection;
};

struct CComSingleThreadModel {
    static ULONG Increment(LONG* p) { return ULONG(++*p); }
    static ULONG Decrement(LONG* p) { return ULONG(--*p); }
    typedef CComFakeCriticalSection AutoCriticalSection;
};

typedef CComMultiThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;

// ---- smart types ----------------------------------------------------------------------------------

template <class T>
class CComPtr {
public:
    CComPtr() = default;
    CComPtr(T* p) : p(p) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }
    CComPtr& operator=(T* q) {
        if (q) q->AddRef();
        Release();
        p = q;
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != std::addressof(other)) { // operator& answers the T** of the pointer
            Release();
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    T** operator&() { return &p; }
    bool operator!() const { return p == nullptr; }
    void Release() {
        if (T* q = p) {
            p = nullptr;
            q->Release();
        }
    }
    void Attach(T* q) {
        Release();
        p = q;
    }
    T* Detach() {
        T* q = p;
        p = nullptr;
        return q;
    }
    HRESULT CopyTo(T** out) const {
        if (!out) return E_POINTER;
        *out = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** out, REFIID iid) const {
        return p ? p->QueryInterface(iid, reinterpret_cast<void**>(out)) : E_POINTER;
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL,
                             REFIID iid = IID_IUnknown) {
        Release();
        return ::CoCreateInstance(clsid, outer, context, iid, reinterpret_cast<void**>(&p));
    }

    T* p = nullptr;
};

// A pointer obtained by QueryInterface for `piid` from whatever it is given.
template <class T, const IID* piid>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() = default;
    CComQIPtr(IUnknown* unk) { *this = unk; }
    CComQIPtr& operator=(IUnknown* unk) {
        T* q = nullptr;
        if (unk) unk->QueryInterface(*piid, reinterpret_cast<void**>(&q));
        this->Attach(q);
        return *this;
    }
};

class CComBSTR {
public:
    CComBSTR() = default;
    CComBSTR(const OLECHAR* text) : m_str(text ? SysAllocString(text) : nullptr) {}
    CComBSTR(const char* text) : m_str(text ? gx::BstrFromAnsi(text) : nullptr) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    ~CComBSTR() { SysFreeString(m_str); }
    CComBSTR& operator=(const CComBSTR& other) {
        if (this != &other) {
            SysFreeString(m_str);
            m_str = other.Copy();
        }
        return *this;
    }
    CComBSTR& operator=(const OLECHAR* text) {
        SysFreeString(m_str);
        m_str = text ? SysAllocString(text) : nullptr;
        return *this;
    }
    operator BSTR() const { return m_str; }
    BSTR* operator&() { return &m_str; }
    UINT Length() const { return SysStringLen(m_str); }
    BSTR Copy() const {
        return m_str ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), SysStringByteLen(m_str))
                     : nullptr;
    }
    HRESULT CopyTo(BSTR* out) const {
        if (!out) return E_POINTER;
        *out = Copy();
        return S_OK;
    }
    BSTR Detach() {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Attach(BSTR s) {
        SysFreeString(m_str);
        m_str = s;
    }
    void Empty() { Attach(nullptr); }

    BSTR m_str = nullptr;
};

class CComVariant : public tagVARIANT {
public:
    CComVariant() { VariantInit(this); }
    CComVariant(const VARIANT& v) {
        VariantInit(this);
        VariantCopy(this, &v);
    }
    CComVariant(const CComVariant& v) : CComVariant(static_cast<const VARIANT&>(v)) {}
    CComVariant(LONG v) {
        VariantInit(this);
        vt = VT_I4;
        lVal = v;
    }
    CComVariant(double v) {
        VariantInit(this);
        vt = VT_R8;
        dblVal = v;
    }
    CComVariant(bool v) {
        VariantInit(this);
        vt = VT_BOOL;
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    }
    CComVariant(const OLECHAR* text) {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(text);
    }
    CComVariant(IDispatch* d) {
        VariantInit(this);
        vt = VT_DISPATCH;
        pdispVal = d;
        if (d) d->AddRef();
    }
    ~CComVariant() { VariantClear(this); }
    CComVariant& operator=(const CComVariant& v) {
        if (this != &v) VariantCopy(this, &v);
        return *this;
    }
    HRESULT Clear() { return VariantClear(this); }
    HRESULT Copy(const VARIANT* src) { return VariantCopy(this, src); }
    HRESULT ChangeType(VARTYPE type, const VARIANT* src = nullptr) {
        return VariantChangeType(this, src ? src : this, 0, type);
    }
    HRESULT Detach(VARIANT* dst) {
        if (!dst) return E_POINTER;
        VariantClear(dst);
        *dst = *this;
        VariantInit(this);
        return S_OK;
    }
};

// ---- conversions ------------------------------------------------------------------------------------
// The converted text lives to the end of the full expression (a temporary), as ATL's stack buffers do
// for the statement.
#define USES_CONVERSION ((void)0)
#define A2W(text) (gx::AnsiToWide((text) ? (text) : "").c_str())
#define A2OLE(text) A2W(text)
#define W2A(text) (gx::WideToAnsi((text) ? std::u16string_view(text) : std::u16string_view()).c_str())
#define OLE2A(text) W2A(text)
#define A2BSTR(text) (gx::BstrFromAnsi((text) ? (text) : ""))

// ---- the module -------------------------------------------------------------------------------------

typedef HRESULT(_ATL_CREATORFUNC)(void* pv, REFIID riid, LPVOID* ppv);
typedef HRESULT(_ATL_UPDATEREGISTRY)(BOOL bRegister);

struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    _ATL_UPDATEREGISTRY* pfnUpdateRegistry;
    _ATL_CREATORFUNC* pfnGetClassObject;
    _ATL_CREATORFUNC* pfnCreateInstance;
    IUnknown* pCF; // the cached class factory
    DWORD dwRegister;
};

// Replacements of a registrar script: %szKey% becomes szData.
struct _ATL_REGMAP_ENTRY {
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

#define BEGIN_OBJECT_MAP(x) static _ATL_OBJMAP_ENTRY x[] = {
#define OBJECT_ENTRY(clsid, class)                                                                           \
    {&clsid,                                                                                                 \
     class ::UpdateRegistry,                                                                                 \
     class ::_ClassFactoryCreatorClass::CreateInstance,                                                      \
     class ::_CreatorClass::CreateInstance,                                                                  \
     nullptr,                                                                                                \
     0},
#define END_OBJECT_MAP()                                                                                     \
    { nullptr, nullptr, nullptr, nullptr, nullptr, 0 }                                                       \
    }                                                                                                        \
    ;

class CComModule {
public:
    CComModule();
    ~CComModule();
    HRESULT Init(_ATL_OBJMAP_ENTRY* map, HINSTANCE instance, const GUID* libid = nullptr);
    // Releases the cached class factories and type information.
    void Term();

    LONG Lock() { return ++m_locks; }
    LONG Unlock() { return --m_locks; }
    LONG GetLockCount() const { return m_locks; }
    HINSTANCE GetModuleInstance() const { return m_hInst; }
    // The module's file, '/' separators.
    std::string ModulePath() const;

    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv);
    // Each class's registry script, then (bRegTypeLib) the module's TYPELIB 1.
    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* clsid = nullptr);
    // Each class's script in reverse, then (bUnRegTypeLib) the type library.
    HRESULT UnregisterServer(BOOL bUnRegTypeLib, const CLSID* clsid = nullptr);
    // Runs REGISTRY resource `id` of the module with %MODULE% and the given replacements.
    HRESULT UpdateRegistryFromResource(UINT id, BOOL bRegister, _ATL_REGMAP_ENTRY* extra = nullptr);

    // Objects of the module release cached state here when the module terminates.
    void AddTermFunc(void (*func)(void*), void* data);
    // The process's global interface table, obtained on first use and released by Term.
    HRESULT GetGITPtr(IGlobalInterfaceTable** git);

    _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
    HINSTANCE m_hInst = nullptr;
    const GUID* m_plibid = nullptr;
    CComAutoCriticalSection m_csObjMap;
    IGlobalInterfaceTable* m_pGIT = nullptr;

private:
    std::atomic<LONG> m_locks{0};
    std::vector<std::pair<void (*)(void*), void*>> m_termFuncs;
};

// The module object of the binary this library is compiled into.
extern CComModule* _pAtlModule;

namespace gx::atl {
// Runs a registrar script (already free of replacements): register or unregister its keys.
// Answers S_OK, or DISP_E_EXCEPTION for a script that does not parse (nothing is written then), or the
// registry's failure.
HRESULT RunRegistrarScript(std::string_view script, bool bRegister);
// Replaces %NAME% from the map (%% is a '%'); false for a name the map lacks.
bool ExpandRegistrarScript(std::string_view script,
                           const std::vector<std::pair<std::string, std::string>>& map, std::string& out);
} // namespace gx::atl
