// Picture objects: a bitmap or metafile handle behind IDispatch, with the properties Handle, Type,
// Width and Height (HIMETRIC: hundredths of a millimetre), and behind IPicture.
#pragma once

#include "oaidl.h"
#include "objidl.h"

#include <wingdi.h>

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2

// The dispatch ids of a picture's properties.
#define DISPID_PICT_HANDLE 0
#define DISPID_PICT_HPAL 2
#define DISPID_PICT_TYPE 3
#define DISPID_PICT_WIDTH 4
#define DISPID_PICT_HEIGHT 5

// What a picture is made of: a bitmap (with a palette, not read) or a metafile with its extent.
typedef struct tagPICTDESC {
    UINT cbSizeofstruct; // 20 in the 32-bit layout; any size of this record is accepted
    UINT picType;        // PICTYPE_BITMAP or PICTYPE_METAFILE
    union {
        struct {
            HBITMAP hbitmap;
            HPALETTE hpal;
        } bmp;
        struct {
            HMETAFILE hmeta;
            int xExt; // HIMETRIC
            int yExt;
        } wmf;
    };
} PICTDESC, *LPPICTDESC;

typedef UINT OLE_HANDLE;
typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;

#define PICTURE_SCALABLE 0x1

DEFINE_GUID(IID_IPicture, 0x7BF80980, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
DEFINE_GUID(IID_IPictureDisp, 0x7BF80981, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);

// A picture's own interface. Sizes and source positions are HIMETRIC, whose y axis points up: the
// source rectangle (0, height, width, -height) (or from height - 1) renders the picture upright, a
// positive source height upside down. Render of a bitmap stretches its pixels into the destination
// rectangle of the context (nearest pixel); of a metafile it answers E_NOTIMPL.
struct IPicture : public IUnknown {
    STDMETHOD(get_Handle)(OLE_HANDLE* pHandle) PURE;
    STDMETHOD(get_hPal)(OLE_HANDLE* phPal) PURE;
    STDMETHOD(get_Type)(SHORT* pType) PURE;
    STDMETHOD(get_Width)(OLE_XSIZE_HIMETRIC* pWidth) PURE;
    STDMETHOD(get_Height)(OLE_YSIZE_HIMETRIC* pHeight) PURE;
    STDMETHOD(Render)(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                      OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT pRcWBounds) PURE;
    STDMETHOD(set_hPal)(OLE_HANDLE hPal) PURE;
    STDMETHOD(get_CurDC)(HDC* phDC) PURE;                                          // null: never selected
    STDMETHOD(SelectPicture)(HDC hDCIn, HDC* phDCOut, OLE_HANDLE* phBmpOut) PURE; // E_NOTIMPL
    STDMETHOD(get_KeepOriginalFormat)(BOOL* pKeep) PURE;
    STDMETHOD(put_KeepOriginalFormat)(BOOL keep) PURE;
    STDMETHOD(PictureChanged)() PURE;
    STDMETHOD(SaveAsFile)(LPSTREAM pStream, BOOL fSaveMemCopy, LONG* pCbSize) PURE; // E_NOTIMPL
    STDMETHOD(get_Attributes)(DWORD* pDwAttr) PURE; // PICTURE_SCALABLE for a metafile
};
typedef IPicture* LPPICTURE;

// A new picture object answering IUnknown, IDispatch (also as IPictureDisp) and IPicture (asked for riid) over the description's handle.
// A bitmap's size is its pixels at 96 per inch in HIMETRIC; a metafile's the extent given. With fOwn
// the picture frees the handle (DeleteObject, DeleteMetaFile) on its last release. E_INVALIDARG for a
// null description or one of another type, E_POINTER for a null out, E_NOINTERFACE (nothing made, the
// handle left to the caller) for another interface.
GX_API HRESULT OleCreatePictureIndirect(LPPICTDESC lpPictDesc, REFIID riid, BOOL fOwn, LPVOID* lplpvObj);
