// The GDI object wrappers: CGdiObject and CBitmap.
#include <afxwin.h>

#include <limits>

// ---- CGdiObject ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

CGdiObject::CGdiObject() : m_hObject(nullptr) {}

CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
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
CBitmap::~CBitmap() = default;

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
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
    LONG count = dwCount > static_cast<DWORD>(kMax) ? kMax : static_cast<LONG>(dwCount);
    return static_cast<DWORD>(::GetBitmapBits(*this, count, lpBits));
}
