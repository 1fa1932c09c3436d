// Automation in the class library: module states, dispatch maps, interface maps with nested
// interface classes and aggregates, connection maps, and the OLE lock count.
#pragma once

#include "afxwin.h"

#include <gxdispatch.h>
#include <objbase.h>
#include <ocidl.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#ifndef CONNECT_E_NOCONNECTION
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#endif

// ---- module states ------------------------------------------------------------------------------
// What a module of the process keeps of its own: its instance, its current resource handle and its
// application object. Each thread has a current state; without one it is the process's.
struct GX_API AFX_MODULE_STATE {
    // The state of the module that contains `address`: its instance is also its resource handle.
    explicit AFX_MODULE_STATE(const void* address);
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    CWinApp* m_pCurrentWinApp = nullptr;
    class COleObjectFactory* m_pFactoryList = nullptr; // the module's class factories, newest first
    LONG m_nObjectCount = 0;                            // the module's automation objects and server locks
};

GX_API AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
// Makes a state the thread's current one (null: the process's) and answers the one before.
GX_API AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pState);
// The program's module state (the process's), whatever state is current: a library switches to it
// to act under the host application's state.
GX_API AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();

// The state of the module this is compiled into: one per shared library or program (hidden, so each
// module keeps its own).
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
    static AFX_MODULE_STATE state(reinterpret_cast<const void*>(&AfxGetStaticModuleState));
    return &state;
}

// Makes a module state current for the scope and restores the one before.
class GX_API AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState) : m_pPrev(AfxSetModuleState(pNewState)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrev); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrev;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

namespace gx::mfc {
// A library's DllMain (platform_mfc_dllmain) on load: the library's application object, if it has one,
// becomes its module state's and runs InitInstance in that state; FALSE fails the load.
GX_API BOOL AttachLibraryApp(AFX_MODULE_STATE* state, HINSTANCE instance);
// On unload: ExitInstance in the library's state; the state has no application after it.
GX_API void DetachLibraryApp(AFX_MODULE_STATE* state);
} // namespace gx::mfc

// The count of locks by automation objects, of the process and of the current module state (a server
// may unload when its module's count is 0).
GX_API void AFXAPI AfxOleLockApp();
GX_API void AFXAPI AfxOleUnlockApp();
GX_API LONG AFXAPI AfxOleLockCount();

// ---- dispatch maps ------------------------------------------------------------------------------
// Parameter lists are strings of VTS_ codes; a by-reference parameter has the bit 0x40.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08" // the member takes LPCSTR
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR8 "\x45"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUNKNOWN "\x4D"

// One member: a method, or a property with a get and a put. The thunks receive the arguments
// converted by the dispatcher's argument engine, in declaration order.
struct AFX_DISPMAP_ENTRY {
    LPCSTR lpszName;
    LONG lDispID;           // DISPID_UNKNOWN: by position in the map (from 1)
    LPCSTR lpszParams;      // VTS_ codes of a method's parameters; a put's value type for properties
    VARTYPE vtResult;       // a method's result, the property's type
    BOOL bProperty;
    HRESULT (*pfnCall)(CCmdTarget* target, VARIANT* args, VARIANT* result); // method or get; null ends
    HRESULT (*pfnPut)(CCmdTarget* target, VARIANT* args);                   // null: read-only
};

struct AFX_DISPMAP {
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

namespace afx_disp {

// Storage a thunk keeps while the member runs: texts converted for LPCSTR parameters and BOOL
// temporaries of by-reference Booleans.
struct Holder {
    std::string text;
    BOOL flag = FALSE;
    VARIANT_BOOL* boolRef = nullptr;
};

// Each C++ parameter type is read from the converted argument.
template <class T>
struct Arg;
template <>
struct Arg<short> {
    static short Get(VARIANT& v, Holder&) { return v.iVal; }
};
template <>
struct Arg<LONG> { // also BOOL
    static LONG Get(VARIANT& v, Holder&) {
        switch (v.vt) {
        case VT_BOOL: return v.boolVal ? TRUE : FALSE;
        case VT_I2: return v.iVal;
        case VT_UI1: return v.bVal;
        default: return v.lVal;
        }
    }
};
template <>
struct Arg<float> {
    static float Get(VARIANT& v, Holder&) { return v.fltVal; }
};
template <>
struct Arg<double> {
    static double Get(VARIANT& v, Holder&) { return v.dblVal; }
};
template <>
struct Arg<LPCSTR> {
    GX_API static LPCSTR Get(VARIANT& v, Holder& h);
};
template <>
struct Arg<BSTR> {
    static BSTR Get(VARIANT& v, Holder&) { return v.bstrVal; }
};
template <>
struct Arg<IDispatch*> {
    static IDispatch* Get(VARIANT& v, Holder&) { return v.pdispVal; }
};
template <>
struct Arg<IUnknown*> {
    static IUnknown* Get(VARIANT& v, Holder&) { return v.punkVal; }
};
template <>
struct Arg<VARIANT*> {
    static VARIANT* Get(VARIANT& v, Holder&) { return v.vt == (VT_BYREF | VT_VARIANT) ? v.pvarVal : &v; }
};
template <>
struct Arg<const VARIANT&> {
    static const VARIANT& Get(VARIANT& v, Holder& h) { return *Arg<VARIANT*>::Get(v, h); }
};
template <>
struct Arg<LONG*> { // also BOOL*: a by-reference Boolean goes through a BOOL written back after the call
    static LONG* Get(VARIANT& v, Holder& h) {
        if (v.vt == (VT_BYREF | VT_BOOL)) {
            h.boolRef = v.pboolVal;
            h.flag = *v.pboolVal ? TRUE : FALSE;
            return &h.flag;
        }
        return v.plVal;
    }
};
template <>
struct Arg<VARIANT_BOOL*> {
    static VARIANT_BOOL* Get(VARIANT& v, Holder&) { return v.pboolVal; }
};
template <>
struct Arg<BSTR*> {
    static BSTR* Get(VARIANT& v, Holder&) { return v.pbstrVal; }
};
template <>
struct Arg<IDispatch**> {
    static IDispatch** Get(VARIANT& v, Holder&) { return v.ppdispVal; }
};

// A member's result into the VARIANT of the map's type (an interface or BSTR result is handed over).
GX_API HRESULT SetResult(VARIANT* result, VARTYPE vt, LONG value);
GX_API HRESULT SetResult(VARIANT* result, VARTYPE vt, double value);
GX_API HRESULT SetResult(VARIANT* result, VARTYPE vt, IDispatch* value);
GX_API HRESULT SetResult(VARIANT* result, VARTYPE vt, IUnknown* value);
GX_API HRESULT SetResult(VARIANT* result, VARTYPE vt, BSTR value);
GX_API HRESULT SetResult(VARIANT* result, VARTYPE vt, const CString& value);
GX_API HRESULT SetResult(VARIANT* result, VARTYPE vt, VARIANT value);
inline HRESULT SetResult(VARIANT* result, VARTYPE vt, short value) { return SetResult(result, vt, LONG(value)); }
inline HRESULT SetResult(VARIANT* result, VARTYPE vt, float value) { return SetResult(result, vt, double(value)); }

inline void WriteBack(Holder* holders, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (holders[i].boolRef) *holders[i].boolRef = holders[i].flag ? VARIANT_TRUE : VARIANT_FALSE;
}

template <auto Member, VARTYPE vtResult>
struct Thunk;
template <class C, class R, class... A, R (C::*Member)(A...), VARTYPE vtResult>
struct Thunk<Member, vtResult> {
    static HRESULT Call(CCmdTarget* target, VARIANT* args, VARIANT* result) {
        return [&]<size_t... I>(std::index_sequence<I...>) -> HRESULT {
            Holder holders[sizeof...(A) + 1];
            C* self = static_cast<C*>(target);
            if constexpr (std::is_void_v<R>) {
                (self->*Member)(Arg<A>::Get(args[I], holders[I])...);
                WriteBack(holders, sizeof...(A));
                return S_OK;
            } else {
                R value = (self->*Member)(Arg<A>::Get(args[I], holders[I])...);
                WriteBack(holders, sizeof...(A));
                return result ? SetResult(result, vtResult, value) : S_OK;
            }
        }(std::index_sequence_for<A...>{});
    }
    static HRESULT Put(CCmdTarget* target, VARIANT* args) { return Call(target, args, nullptr); }
};

} // namespace afx_disp

#define DECLARE_DISPATCH_MAP()                                                                               \
public:                                                                                                      \
    static const AFX_DISPMAP* GetThisDispatchMap();                                                          \
    const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                                              \
    const AFX_DISPMAP* theClass::GetDispatchMap() const {                                                    \
        return GetThisDispatchMap();                                                                         \
    }                                                                                                        \
    const AFX_DISPMAP* theClass::GetThisDispatchMap() {                                                      \
        [[maybe_unused]] typedef theClass ThisClass;                                                         \
        typedef baseClass TheBaseClass;                                                                      \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

#define END_DISPATCH_MAP()                                                                                   \
    {nullptr, 0, nullptr, VT_EMPTY, FALSE, nullptr, nullptr}                                                 \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]};        \
    return &dispatchMap;                                                                                     \
    }

// A method `R pfnMember(params...)` (given as &Class::Member).
#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams)                             \
    {szExternalName, DISPID_UNKNOWN, vtsParams, vtRetVal, FALSE,                                             \
     &afx_disp::Thunk<pfnMember, vtRetVal>::Call, nullptr},
#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams)                  \
    {szExternalName, dispid, vtsParams, vtRetVal, FALSE, &afx_disp::Thunk<pfnMember, vtRetVal>::Call, nullptr},
// A property through `T pfnGet()` and `void pfnSet(T)`.
#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType)                              \
    {szExternalName, DISPID_UNKNOWN, AfxVtsOf(vtPropType), vtPropType, TRUE,                                 \
     &afx_disp::Thunk<pfnGet, vtPropType>::Call, &afx_disp::Thunk<pfnSet, vtPropType>::Put},
#define DISP_PROPERTY_EX_ID(theClass, szExternalName, dispid, pfnGet, pfnSet, vtPropType)                   \
    {szExternalName, dispid, AfxVtsOf(vtPropType), vtPropType, TRUE,                                         \
     &afx_disp::Thunk<pfnGet, vtPropType>::Call, &afx_disp::Thunk<pfnSet, vtPropType>::Put},

// The one-character VTS_ string of a property type.
GX_API LPCSTR AFXAPI AfxVtsOf(VARTYPE vt);

// ---- interface maps -----------------------------------------------------------------------------
// An entry answers an interface id with a nested interface object of the class, or (piid null) asks
// an aggregated object's unknown.
struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;
    void* (*pfnGet)(CCmdTarget* target); // the interface, or the aggregate's IUnknown*; null ends the map
};
struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

#define DECLARE_INTERFACE_MAP()                                                                              \
public:                                                                                                      \
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();                                                    \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, theBase)                                                               \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const {                                              \
        return GetThisInterfaceMap();                                                                        \
    }                                                                                                        \
    const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() {                                                \
        typedef theBase TheBaseClass;                                                                        \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {

#define INTERFACE_PART(theClass, iid, localClass)                                                            \
    {&iid, [](CCmdTarget* t) -> void* { return &static_cast<theClass*>(t)->m_x##localClass; }},
// The class's connection-point container (EnableConnections).
#define INTERFACE_PART_CONNECTIONS(theClass)                                                                 \
    {&IID_IConnectionPointContainer, [](CCmdTarget* t) -> void* { return t->GetConnectionPointContainer(); }},
// An aggregated object: the IUnknown* member theAggr is asked for any interface not found before.
#define INTERFACE_AGGREGATE(theClass, theAggr)                                                               \
    {nullptr, [](CCmdTarget* t) -> void* { return static_cast<IUnknown*>(static_cast<theClass*>(t)->theAggr); }},

#define END_INTERFACE_MAP()                                                                                  \
    {nullptr, nullptr}                                                                                       \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0]}; \
    return &interfaceMap;                                                                                    \
    }

// A nested interface class X<localClass> and its member m_x<localClass>, which knows its owner.
#define BEGIN_INTERFACE_PART(localClass, baseClass)                                                          \
    class X##localClass : public baseClass {                                                                 \
    public:                                                                                                  \
        explicit X##localClass(CCmdTarget* owner) : m_pOwner(owner) {}                                       \
        CCmdTarget* m_pOwner;                                                                                \
        STDMETHOD_(ULONG, AddRef)() override;                                                                \
        STDMETHOD_(ULONG, Release)() override;                                                               \
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;

#define END_INTERFACE_PART(localClass)                                                                       \
    }                                                                                                        \
    m_x##localClass{this};                                                                                   \
    friend class X##localClass;

// In a nested interface's method: pThis is the owner, whose module state is current for the scope.
#define METHOD_PROLOGUE(theClass, localClass)                                                                \
    theClass* pThis = static_cast<theClass*>(m_pOwner);                                                      \
    AFX_MANAGE_STATE(pThis->m_pModuleState);

// The IUnknown methods of a nested interface: the owner's external counting and QueryInterface.
#define IMPLEMENT_NESTED_IUNKNOWN(theClass, localClass)                                                      \
    STDMETHODIMP_(ULONG) theClass::X##localClass::AddRef() {                                                 \
        METHOD_PROLOGUE(theClass, localClass)                                                                \
        return pThis->ExternalAddRef();                                                                      \
    }                                                                                                        \
    STDMETHODIMP_(ULONG) theClass::X##localClass::Release() {                                                \
        METHOD_PROLOGUE(theClass, localClass)                                                                \
        return pThis->ExternalRelease();                                                                     \
    }                                                                                                        \
    STDMETHODIMP theClass::X##localClass::QueryInterface(REFIID iid, LPVOID* ppvObj) {                       \
        METHOD_PROLOGUE(theClass, localClass)                                                                \
        return pThis->ExternalQueryInterface(iid, ppvObj);                                                   \
    }

// ---- connection maps ----------------------------------------------------------------------------
struct AFX_CONNECTIONMAP_ENTRY {
    const IID* piid; // null ends the map
};
struct AFX_CONNECTIONMAP {
    const AFX_CONNECTIONMAP* (*pfnGetBaseMap)();
    const AFX_CONNECTIONMAP_ENTRY* pEntry;
};

#define DECLARE_CONNECTION_MAP()                                                                             \
public:                                                                                                      \
    static const AFX_CONNECTIONMAP* GetThisConnectionMap();                                                  \
    const AFX_CONNECTIONMAP* GetConnectionMap() const override;
#define BEGIN_CONNECTION_MAP(theClass, theBase)                                                              \
    const AFX_CONNECTIONMAP* theClass::GetConnectionMap() const {                                            \
        return GetThisConnectionMap();                                                                       \
    }                                                                                                        \
    const AFX_CONNECTIONMAP* theClass::GetThisConnectionMap() {                                              \
        typedef theBase TheBaseClass;                                                                        \
        static const AFX_CONNECTIONMAP_ENTRY _connectionEntries[] = {
#define END_CONNECTION_MAP()                                                                                 \
    {nullptr}                                                                                                \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_CONNECTIONMAP connectionMap = {&TheBaseClass::GetThisConnectionMap, &_connectionEntries[0]}; \
    return &connectionMap;                                                                                   \
    }

// ---- class factories ----------------------------------------------------------------------------
// A class factory of a module: creates objects of a dynamically creatable command-target class. The
// factories of a module form its state's list; RegisterAll puts them into the process's class table,
// UpdateRegistryAll writes (or removes) their registry entries, AfxDllGetClassObject answers them.
class GX_API COleObjectFactory : public CCmdTarget {
    DECLARE_DYNAMIC(COleObjectFactory)
public:
    // Joins the list of the current module state.
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCSTR lpszProgID);
    // Joins the list of a given module state (IMPLEMENT_OLECREATE passes the module's own).
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCSTR lpszProgID,
                      AFX_MODULE_STATE* pModuleState);
    ~COleObjectFactory() override; // revokes and leaves the list

    BOOL IsRegistered() const { return m_bRegistered; }
    REFCLSID GetClassID() const { return m_clsid; }
    LPCSTR GetProgID() const { return m_lpszProgID; }

    // Puts the factory into the process's class table; FALSE when that fails.
    virtual BOOL Register();
    void Revoke();
    // Writes HKCR\CLSID\{clsid} (the program id, InprocServer32 = the module's path, ProgID) and
    // HKCR\<ProgID>\CLSID; removes both trees when bRegister is FALSE. A factory without a program id
    // has nothing to write. FALSE when the registry refuses.
    virtual BOOL UpdateRegistry(BOOL bRegister = TRUE);
    // The factories of the current module state; FALSE when one of them failed (the others still run).
    static BOOL RegisterAll();
    static void RevokeAll();
    static BOOL UpdateRegistryAll(BOOL bRegister = TRUE);

    // A new object of the class (one reference), or null; runs in the factory's module state.
    virtual CCmdTarget* OnCreateObject();

    BEGIN_INTERFACE_PART(ClassFactory, IClassFactory)
        STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppvObject) override;
        STDMETHOD(LockServer)(BOOL fLock) override;
    END_INTERFACE_PART(ClassFactory)
    DECLARE_INTERFACE_MAP()

    COleObjectFactory* m_pNextFactory = nullptr;

protected:
    void OnFinalRelease() override {} // a factory lives as long as its module

    CLSID m_clsid;
    CRuntimeClass* m_pRuntimeClass;
    BOOL m_bMultiInstance;
    LPCSTR m_lpszProgID;
    BOOL m_bRegistered = FALSE;
    DWORD m_dwRegister = 0;
};

#define DECLARE_OLECREATE(class_name)                                                                        \
public:                                                                                                      \
    static COleObjectFactory factory;                                                                        \
    static const GUID guid;

#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)            \
    const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                             \
    COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE, external_name,  \
                                          AfxGetStaticModuleState());

// A library's DllGetClassObject and DllCanUnloadNow, run in the library's state (AFX_MANAGE_STATE):
// the factory of the class from the state's list (CLASS_E_CLASSNOTAVAILABLE when none); S_OK when the
// state counts no object and no lock, else S_FALSE.
GX_API HRESULT AFXAPI AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
GX_API HRESULT AFXAPI AfxDllCanUnloadNow();

// ---- OLE exceptions -----------------------------------------------------------------------------
// A failure with a status code.
class GX_API COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(SCODE sc = E_UNEXPECTED);
    ~COleException() override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

    // The status code of any exception: an OLE exception's own, E_OUTOFMEMORY, E_INVALIDARG for those
    // classes, else E_UNEXPECTED.
    static SCODE Process(const CException* pAnyException);

    SCODE m_sc;
};
[[noreturn]] GX_API void AFXAPI AfxThrowOleException(SCODE sc);

// A failure of an automation member, reported to the caller through EXCEPINFO (DISP_E_EXCEPTION).
class GX_API COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCSTR lpszDescription, UINT nHelpID, WORD wCode);
    ~COleDispatchException() override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
    // Fills an EXCEPINFO from the exception (texts as new BSTRs); scode only without a code.
    void FillExcepInfo(EXCEPINFO* pInfo) const;

    WORD m_wCode;
    SCODE m_scError = S_OK;
    DWORD m_dwHelpContext;
    CString m_strHelpFile;
    CString m_strDescription;
    CString m_strSource;
};
[[noreturn]] GX_API void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID = 0);
// The description from the string table of the current resource module.
[[noreturn]] GX_API void AFXAPI AfxThrowOleDispatchException(WORD wCode, UINT nDescriptionID, UINT nHelpID = UINT(-1));
