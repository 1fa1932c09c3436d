// Connection points: how an object hands out the outgoing interfaces that sinks connect to.
#pragma once

#include "oaidl.h"

// Lets a client connect a sink to an object's outgoing interface and disconnect it later. The
// client queries the object for IConnectionPointContainer and gets a point by IID or by
// enumeration. Advise on that point yields the cookie that Unadvise takes to end the connection.
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
// Interface-specific codes can share values: this one equals SELFREG_E_CLASS in objbase.h, so read
// it by the call that returned it.
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)

DEFINE_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34,
            0x1D, 0x07);
DEFINE_GUID(IID_IEnumConnectionPoints, 0xB196B285, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D,
            0x07);
DEFINE_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IEnumConnections, 0xB196B287, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

// Declared ahead because the point and its container name each other in their methods.
struct IConnectionPoint;
struct IConnectionPointContainer;

typedef struct tagCONNECTDATA {
    // Next hands this out with a reference that the caller must release.
    IUnknown* pUnk;
    DWORD dwCookie;
} CONNECTDATA, *LPCONNECTDATA;

struct IEnumConnections : public IUnknown {
    STDMETHOD(Next)(ULONG count, CONNECTDATA* connections, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumConnections** copy) PURE;
};

struct IConnectionPoint : public IUnknown {
    STDMETHOD(GetConnectionInterface)(IID* iid) PURE;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) PURE;
    // The point keeps a reference to the sink until Unadvise, so a sink that owns the source forms
    // a cycle until disconnected.
    STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) PURE;
    STDMETHOD(Unadvise)(DWORD cookie) PURE;
    STDMETHOD(EnumConnections)(IEnumConnections** connections) PURE;
};

struct IEnumConnectionPoints : public IUnknown {
    STDMETHOD(Next)(ULONG count, IConnectionPoint** points, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumConnectionPoints** copy) PURE;
};

struct IConnectionPointContainer : public IUnknown {
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) PURE;
    STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) PURE;
};
