// Picture objects: a bitmap or metafile handle behind IDispatch, with the properties Handle, Type,
// Width and Height (HIMETRIC: hundredths of a millimetre).
#pragma once

#include "oaidl.h"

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

// A new picture object answering IUnknown and IDispatch (asked for riid) over the description's handle.
// A bitmap's size is its pixels at 96 per inch in HIMETRIC; a metafile's the extent given. With fOwn
// the picture frees the handle (DeleteObject, DeleteMetaFile) on its last release. E_INVALIDARG for a
// null description or one of another type, E_POINTER for a null out, E_NOINTERFACE (nothing made, the
// handle left to the caller) for another interface.
GX_API HRESULT OleCreatePictureIndirect(LPPICTDESC lpPictDesc, REFIID riid, BOOL fOwn, LPVOID* lplpvObj);
