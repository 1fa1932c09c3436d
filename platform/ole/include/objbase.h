// COM basics: the task allocator and GUIDs as text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}").
#pragma once

#include "oaidl.h"

#define NOERROR S_OK
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define REGDB_E_READREGDB ((HRESULT)0x80040150L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8L)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9L)
#define CO_E_OBJNOTREG ((HRESULT)0x800401FBL)
#define SELFREG_E_TYPELIB ((HRESULT)0x80040200L)
#define SELFREG_E_CLASS ((HRESULT)0x80040201L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)

// Class contexts: every server here is in-process.
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

// The process's table of interface references by cookie (CoCreateInstance of
// CLSID_StdGlobalInterfaceTable gives the one table of the process). Nothing crosses an apartment
// here, so a reference is handed back as it was registered, queried for the IID asked.
DEFINE_GUID(CLSID_StdGlobalInterfaceTable, 0x00000323, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(IID_IGlobalInterfaceTable, 0x00000146, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IGlobalInterfaceTable : public IUnknown {
    // Holds a reference to the object's `iid` interface under a new cookie (from 1).
    STDMETHOD(RegisterInterfaceInGlobal)(IUnknown* object, REFIID iid, DWORD* cookie) PURE;
    // Releases the held reference; E_INVALIDARG for a cookie the table does not hold.
    STDMETHOD(RevokeInterfaceFromGlobal)(DWORD cookie) PURE;
    // The held object queried for `iid`; E_INVALIDARG for an unknown cookie.
    STDMETHOD(GetInterfaceFromGlobal)(DWORD cookie, REFIID iid, void** object) PURE;
};

extern "C" {

// The task allocator: memory that crosses an interface boundary and that the receiver frees.
GX_API LPVOID CoTaskMemAlloc(SIZE_T bytes);
GX_API LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
GX_API void CoTaskMemFree(LPVOID block);

// Writes the GUID's text form, upper-case hex in braces, and answers the characters written
// including the NUL (39), or 0 when the buffer holds fewer than 39 characters.
GX_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferChars);
// Parse the braced text form (hex digits of either case). A null text gives GUID_NULL.
// A malformed text gives CO_E_CLASSSTRING (CLSIDFromString) or E_INVALIDARG (IIDFromString) and
// leaves the output unchanged.
GX_API HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
GX_API HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

// ---- activation -----------------------------------------------------------------------------------
// Counted per thread; no call needs them. The thread's last CoUninitialize sweeps unused servers.
GX_API HRESULT CoInitialize(LPVOID reserved);
GX_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
GX_API void CoUninitialize();
// The process's class table, consulted before the registry.
GX_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                                     LPDWORD cookie);
GX_API HRESULT CoRevokeClassObject(DWORD cookie);
// The class table, then HKCR\CLSID\{clsid}\InprocServer32 (REGDB_E_CLASSNOTREG when missing): the
// module is loaded through the module table (CO_E_DLLNOTFOUND) and asked through its
// DllGetClassObject (CO_E_ERRORINDLL when it has none). A loaded server stays loaded until a sweep
// finds its DllCanUnloadNow answering S_OK.
GX_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid, LPVOID* object);
GX_API HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object);
// Loads a module through the module table; with autoFree it joins the sweep of unused servers.
GX_API HINSTANCE CoLoadLibrary(LPOLESTR path, BOOL autoFree);
GX_API void CoFreeLibrary(HINSTANCE module);
GX_API void CoFreeUnusedLibraries();
GX_API void CoFreeUnusedLibrariesEx(DWORD delay, DWORD reserved);
// HKCR\<ProgID>\CLSID (CO_E_CLASSSTRING when missing) and HKCR\CLSID\{clsid}\ProgID
// (REGDB_E_CLASSNOTREG); the text comes from the task allocator.
GX_API HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
GX_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
GX_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
GX_API HRESULT StringFromIID(REFIID iid, LPOLESTR* text);

} // extern "C"

namespace gx {
// Makes CoTaskMemAlloc fail as it does when memory runs out: the call after the next `skip` calls
// answers null, once. A negative skip clears the request.
GX_API void FailCoTaskMemAlloc(int skip = 0);
} // namespace gx
