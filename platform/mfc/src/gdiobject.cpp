// The GDI object wrappers: CGdiObject, CPalette and CBitmap.
#include <afxwin.h>

#include <limits>

// ---- CGdiObject ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

CGdiObject::CGdiObject() : m_hObject(nullptr) {}

// The object owns its handle; call Detach first to keep the GDI object alive.
CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    // A second handle is refused because taking it would lose the first one undeleted.
    if (!hObject || m_hObject || ::GetObjectType(hObject) == 0) return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ hObject = m_hObject;
    m_hObject = nullptr;
    return hObject;
}

BOOL CGdiObject::DeleteObject() {
    // Detaching first leaves the wrapper empty even if the deletion fails, so a second call or the
    // destructor finds nothing to delete.
    HGDIOBJ hObject = Detach();
    return hObject ? ::DeleteObject(hObject) : FALSE;
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return m_hObject ? ::GetObjectA(m_hObject, nCount, lpObject) : 0;
}

UINT CGdiObject::GetObjectType() const {
    return m_hObject ? ::GetObjectType(m_hObject) : 0;
}

// ---- CBitmap ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

CBitmap::CBitmap() = default;
// The base destructor deletes the bitmap.
CBitmap::~CBitmap() = default;

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    // Checked before creating, since Attach would refuse the new bitmap and nobody would delete
    // it.
    if (m_hObject) return FALSE;
    HBITMAP hBitmap = ::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits);
    return hBitmap ? Attach(hBitmap) : FALSE;
}

BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) {
    if (m_hObject) return FALSE;
    HBITMAP hBitmap = ::CreateBitmapIndirect(lpBitmap);
    return hBitmap ? Attach(hBitmap) : FALSE;
}

int CBitmap::GetBitmap(BITMAP* pBitMap) {
    return GetObject(sizeof(BITMAP), pBitMap);
}

DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
    return m_hObject ? static_cast<DWORD>(::SetBitmapBits(*this, dwCount, lpBits)) : 0;
}

DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
    if (!m_hObject) return 0;
    constexpr LONG kMax = std::numeric_limits<LONG>::max(); // LONG is 32 bits, unlike long
    // A count above 2147483647 would turn negative as a LONG, so 3000000000 is lowered to that
    // limit.
    LONG count = dwCount > static_cast<DWORD>(kMax) ? kMax : static_cast<LONG>(dwCount);
    return static_cast<DWORD>(::GetBitmapBits(*this, count, lpBits));
}

// ---- CPalette -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

CPalette::CPalette() = default;
CPalette::~CPalette() = default;

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) {
    // As with bitmaps, an object in use is refused before a palette is made that Attach would turn
    // away.
    if (m_hObject) return FALSE;
    HPALETTE hPalette = ::CreatePalette(lpLogPalette);
    return hPalette ? Attach(hPalette) : FALSE;
}

int CPalette::GetEntryCount() {
    WORD count = 0;
    // For a palette GetObject writes the number of entries as a WORD and returns the bytes
    // written, so its zero means failure, not an empty palette.
    return GetObject(sizeof count, &count) ? count : 0;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const {
    return m_hObject ? ::GetPaletteEntries(*this, nStartIndex, nNumEntries, lpPaletteColors) : 0;
}

UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
    return m_hObject ? ::SetPaletteEntries(*this, nStartIndex, nNumEntries, lpPaletteColors) : 0;
}

BOOL CPalette::ResizePalette(UINT nNumEntries) {
    return m_hObject ? ::ResizePalette(*this, nNumEntries) : FALSE;
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
    // Zero is a valid index, so the lack of a palette is told by CLR_INVALID.
    return m_hObject ? ::GetNearestPaletteIndex(*this, crColor) : CLR_INVALID;
}
