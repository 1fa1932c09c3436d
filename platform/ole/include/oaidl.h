// IDispatch and the types of late-bound calls: DISPID, DISPPARAMS, EXCEPINFO.
#pragma once

#include "unknwn.h"
#include "oleauto.h"

typedef LONG DISPID;
typedef DISPID MEMBERID;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)

// wFlags of IDispatch::Invoke
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

// Arguments of IDispatch::Invoke, in reverse order (rgvarg[0] is the last argument).
typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
    SCODE scode;
} EXCEPINFO, *LPEXCEPINFO;

struct ITypeInfo;

DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IDispatch : public IUnknown {
    STDMETHOD(GetTypeInfoCount)(UINT* count) PURE;
    STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** typeInfo) PURE;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispIds) PURE;
    STDMETHOD(Invoke)
    (DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
     EXCEPINFO* excepInfo, UINT* argErr) PURE;
};
typedef IDispatch* LPDISPATCH;

// ---- error information --------------------------------------------------------------------------
DEFINE_GUID(IID_IErrorInfo, 0x1CF2B120, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
DEFINE_GUID(IID_ICreateErrorInfo, 0x22F03340, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
DEFINE_GUID(IID_ISupportErrorInfo, 0xDF0B3D60, 0x548F, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);

// What went wrong in the last call of this thread: the texts are new BSTRs the caller frees.
struct IErrorInfo : public IUnknown {
    STDMETHOD(GetGUID)(GUID* guid) PURE;
    STDMETHOD(GetSource)(BSTR* source) PURE;
    STDMETHOD(GetDescription)(BSTR* description) PURE;
    STDMETHOD(GetHelpFile)(BSTR* helpFile) PURE;
    STDMETHOD(GetHelpContext)(DWORD* helpContext) PURE;
};

struct ICreateErrorInfo : public IUnknown {
    STDMETHOD(SetGUID)(REFGUID guid) PURE;
    STDMETHOD(SetSource)(LPOLESTR source) PURE;
    STDMETHOD(SetDescription)(LPOLESTR description) PURE;
    STDMETHOD(SetHelpFile)(LPOLESTR helpFile) PURE;
    STDMETHOD(SetHelpContext)(DWORD helpContext) PURE;
};

// Whether an object sets error information for the calls of an interface (S_OK) or not (S_FALSE).
struct ISupportErrorInfo : public IUnknown {
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) PURE;
};

extern "C" {
// A new error object (kept by the platform library, so it outlives any module that filled it).
GX_API HRESULT CreateErrorInfo(ICreateErrorInfo** result);
// Replaces the calling thread's error object (null clears it); `reserved` must be 0.
GX_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands over the calling thread's error object and clears the slot: S_FALSE and null when there is
// none.
GX_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
} // extern "C"
