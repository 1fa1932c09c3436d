// Data objects and drop targets: FORMATETC, STGMEDIUM, IEnumFORMATETC, IDataObject and IDropTarget,
// with the drop effects. Data comes as global memory (TYMED_HGLOBAL).
#pragma once

#include "objidl.h"
#include "unknwn.h"

#include <windows.h>
#include <winuser.h>

typedef WORD CLIPFORMAT;
typedef CLIPFORMAT* LPCLIPFORMAT;

#ifndef POINTL_DEFINED
#define POINTL_DEFINED
typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL;
#endif

#define DVASPECT_CONTENT 1
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1

struct DVTARGETDEVICE;
struct IAdviseSink;
struct IEnumSTATDATA;

typedef struct tagFORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
    DWORD tymed;
    union {
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

// Frees what a medium holds: its release object's reference, else its global block.
inline void GxReleaseMedium(STGMEDIUM* medium) {
    if (!medium) return;
    if (medium->pUnkForRelease) medium->pUnkForRelease->Release();
    else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) GlobalFree(medium->hGlobal);
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

DEFINE_GUID(IID_IEnumFORMATETC, 0x00000103, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IEnumFORMATETC : public IUnknown {
    STDMETHOD(Next)(ULONG count, FORMATETC* formats, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumFORMATETC** copy) PURE;
};

#define DATADIR_GET 1
DEFINE_GUID(IID_IDataObject, 0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IDataObject : public IUnknown {
    STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) PURE;
    STDMETHOD(GetDataHere)(FORMATETC* format, STGMEDIUM* medium) PURE;
    STDMETHOD(QueryGetData)(FORMATETC* format) PURE;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* in, FORMATETC* out) PURE;
    STDMETHOD(SetData)(FORMATETC* format, STGMEDIUM* medium, BOOL release) PURE;
    STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** formats) PURE;
    STDMETHOD(DAdvise)(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) PURE;
    STDMETHOD(DUnadvise)(DWORD connection) PURE;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** advises) PURE;
};
typedef IDataObject* LPDATAOBJECT;

typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

DEFINE_GUID(IID_IDropTarget, 0x00000122, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IDropTarget : public IUnknown {
    STDMETHOD(DragEnter)(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) PURE;
    STDMETHOD(DragOver)(DWORD keys, POINTL point, DWORD* effect) PURE;
    STDMETHOD(DragLeave)() PURE;
    STDMETHOD(Drop)(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) PURE;
};
typedef IDropTarget* LPDROPTARGET;

#ifndef DRAGDROP_E_NOTREGISTERED
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#endif

extern "C" {
// The drop target of a window (one at a time; the registration holds a reference).
GX_API HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
GX_API HRESULT RevokeDragDrop(HWND window);
// A data object over what the clipboard holds now (each format as a copied global block).
GX_API HRESULT OleGetClipboard(IDataObject** data);
GX_API void ReleaseStgMedium(STGMEDIUM* medium);
} // extern "C"

namespace gx {
// A data object holding one format's bytes as a global block (reference count 1).
GX_API IDataObject* MakeDataObject(CLIPFORMAT format, const void* bytes, size_t size);
// A user's drag of `data` into `window` at a screen point with `keys` (MK_CONTROL, MK_SHIFT ...)
// held, and the drop there: the drop target of the window or of its nearest ancestor that has one
// is told DragEnter, DragOver and Drop (DragLeave when it refuses at DragOver). Answers the effect the
// target reported for the drop, DROPEFFECT_NONE when it refused or no window there takes drops.
GX_API DWORD DropData(HWND window, IDataObject* data, POINT screen, DWORD keys);
} // namespace gx
