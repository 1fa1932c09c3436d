// The window-level part of the class library: the core (afx.h) and the GDI object wrappers. Windows,
// dialogs and controls are added here as the modules need them.
#pragma once

#include "afx.h"

// ---- GDI objects --------------------------------------------------------------------------------

// Owns at most one GDI object by its handle: the destructor deletes the object it still holds, Detach
// gives it up without deleting it. Not copyable: a copy is made by reading the object and creating a
// new one.
class GX_API CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject();
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject; // null when nothing is held

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // Takes ownership of a live GDI object. FALSE (and nothing changes) for a null or dead handle, or
    // while another object is held.
    BOOL Attach(HGDIOBJ hObject);
    // Gives up the held object without deleting it and answers its handle (null when none).
    HGDIOBJ Detach();
    // Deletes the held object; FALSE when nothing is held or the deletion fails (the handle is
    // dropped either way).
    BOOL DeleteObject();

    // The object's description (GetObjectA); 0 when nothing is held.
    int GetObject(int nCount, LPVOID lpObject) const;
    // OBJ_BITMAP ...; 0 when nothing is held.
    UINT GetObjectType() const;

    BOOL operator==(const CGdiObject& other) const { return m_hObject == other.m_hObject; }
    BOOL operator!=(const CGdiObject& other) const { return m_hObject != other.m_hObject; }
};

// A logical palette held by handle (see wingdi.h for the GDI calls it wraps).
class GX_API CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    CPalette();
    ~CPalette() override;

    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }

    // Creates and holds a new palette (::CreatePalette). FALSE when creation fails or another object
    // is held (which stays held).
    BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
    // The number of entries; 0 without a palette.
    int GetEntryCount();
    // The GDI calls on the held palette; 0 (FALSE, CLR_INVALID) without one.
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
    UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
    BOOL ResizePalette(UINT nNumEntries);
    UINT GetNearestPaletteIndex(COLORREF crColor) const;
};

// A bitmap held by handle: rows top to bottom, each padded to 16 bits (see wingdi.h).
class GX_API CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    CBitmap();
    ~CBitmap() override;

    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    // Create and hold a new bitmap (::CreateBitmap, ::CreateBitmapIndirect). FALSE when creation
    // fails or another object is held (which stays held).
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);

    // Fills *pBitMap; answers GetObject's count (sizeof(BITMAP), or 0 without a bitmap).
    int GetBitmap(BITMAP* pBitMap);
    // ::SetBitmapBits / ::GetBitmapBits on the held bitmap: the count of bytes copied, 0 without one.
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
};
