// The rich edit control's OLE interfaces: IRichEditOle (EM_GETOLEINTERFACE; query it for the text
// document) and IRichEditOleCallback (EM_SETOLECALLBACK), in Windows' slot order.
#pragma once

#include "oleidl.h"

#include <richedit.h>

// Declares two COM interfaces that let a rich edit control and its host share embedded OLE
// objects. Calls run both ways: the host calls IRichEditOle on the control, and the control calls
// back through the IRichEditOleCallback the host gave it. These forward declarations are enough
// because the types appear only behind pointers; code that fills or reads one needs its full
// definition first.
struct IOleClientSite;
struct IOleObject;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct tagOIFI;
struct _reobject;

DEFINE_GUID(IID_IRichEditOle, 0x00020D00, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// The 16 methods take vtable slots 3 to 18, after the three of IUnknown. Callers compiled against
// Windows' layout call by slot number, so inserting or moving a method would send them to the
// wrong function.
struct IRichEditOle : public IUnknown {
    STDMETHOD(GetClientSite)(IOleClientSite** site) PURE;
    STDMETHOD_(LONG, GetObjectCount)() PURE;
    STDMETHOD_(LONG, GetLinkCount)() PURE;
    STDMETHOD(GetObject)(LONG index, _reobject* object, DWORD flags) PURE;
    STDMETHOD(InsertObject)(_reobject* object) PURE;
    // Names are byte strings (LPCSTR) here and in SetHostNames, so wide OLE text has to be
    // converted before the call.
    STDMETHOD(ConvertObject)(LONG index, REFCLSID clsid, LPCSTR userType) PURE;
    STDMETHOD(ActivateAs)(REFCLSID clsid, REFCLSID as) PURE;
    STDMETHOD(SetHostNames)(LPCSTR app, LPCSTR object) PURE;
    STDMETHOD(SetLinkAvailable)(LONG index, BOOL available) PURE;
    STDMETHOD(SetDvaspect)(LONG index, DWORD aspect) PURE;
    STDMETHOD(HandsOffStorage)(LONG index) PURE;
    STDMETHOD(SaveCompleted)(LONG index, IStorage* storage) PURE;
    STDMETHOD(InPlaceDeactivate)() PURE;
    STDMETHOD(ContextSensitiveHelp)(BOOL enter) PURE;
    STDMETHOD(GetClipboardData)(CHARRANGE* range, DWORD reco, IDataObject** data) PURE;
    STDMETHOD(ImportDataObject)(IDataObject* data, CLIPFORMAT format, HGLOBAL picture) PURE;
};
typedef IRichEditOle* LPRICHEDITOLE;

DEFINE_GUID(IID_IRichEditOleCallback, 0x00020D03, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// Implemented by the host, which must fill all ten slots (3 to 12) even for features it declines,
// since a class that leaves one pure cannot be instantiated.
struct IRichEditOleCallback : public IUnknown {
    STDMETHOD(GetNewStorage)(IStorage** storage) PURE;
    STDMETHOD(GetInPlaceContext)(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, tagOIFI* info) PURE;
    STDMETHOD(ShowContainerUI)(BOOL show) PURE;
    STDMETHOD(QueryInsertObject)(CLSID* clsid, IStorage* storage, LONG cp) PURE;
    STDMETHOD(DeleteObject)(IOleObject* object) PURE;
    STDMETHOD(QueryAcceptData)(IDataObject* data, CLIPFORMAT* format, DWORD reco, BOOL really, HGLOBAL picture) PURE;
    STDMETHOD(ContextSensitiveHelp)(BOOL enter) PURE;
    STDMETHOD(GetClipboardData)(CHARRANGE* range, DWORD reco, IDataObject** data) PURE;
    STDMETHOD(GetDragDropEffect)(BOOL drag, DWORD keys, DWORD* effect) PURE;
    STDMETHOD(GetContextMenu)(WORD selectionType, IOleObject* object, CHARRANGE* range, HMENU* menu) PURE;
};
typedef IRichEditOleCallback* LPRICHEDITOLECALLBACK;
