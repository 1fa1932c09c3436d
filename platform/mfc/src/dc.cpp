// Device contexts (CDC, CClientDC, CPaintDC) and the pen, brush and font wrappers.
#include <afxwin.h>

// In wnd.cpp: the temporary object of a GDI handle, made by `make` on first use.
CGdiObject* AfxTempGdiObject(HGDIOBJ hObject, CGdiObject* (*make)());

// Wraps GDI handles and device contexts in objects. A pen, brush, font or bitmap holds at most one
// handle: each create call refuses when one is held and otherwise passes the new handle through
// Hold. CDC forwards drawing to Win32 on m_hDC and deletes that context only when m_bOwned says it
// made it itself. CClientDC and CPaintDC attach a context they do not own and give it back in
// their destructors, before CDC's destructor runs. The SelectObject overloads return the previous
// object as a wrapper from FromHandle, so that it can be selected again later.
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

namespace {

template <class T>
T* TempOf(HGDIOBJ hObject) {
    // The lambda captures nothing, so it converts to the plain function pointer that
    // AfxTempGdiObject takes. The cast is right only when the handle is of T's kind, which is not
    // checked here.
    return static_cast<T*>(AfxTempGdiObject(hObject, []() -> CGdiObject* { return new T; }));
}

// Holds a newly made object unless one is held already or the making failed.
BOOL Hold(CGdiObject& object, HGDIOBJ made) {
    if (object.m_hObject || !made) {
        // The surplus handle has no owner yet, so it is deleted here instead of leaking.
        if (made) ::DeleteObject(made);
        return FALSE;
    }
    return object.Attach(made);
}

} // namespace

// ---- fonts, pens, brushes, bitmaps ------------------------------------------------------------

CFont::CFont() = default;
CFont::~CFont() = default;

CFont* CFont::FromHandle(HFONT hFont) {
    return TempOf<CFont>(hFont);
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* lpLogFont) {
    // The test of m_hObject comes first, so with a handle held no second font is created at all;
    // the other create methods do the same.
    return !m_hObject && Hold(*this, ::CreateFontIndirectA(lpLogFont));
}

CPen::CPen() = default;
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
    CreatePen(nPenStyle, nWidth, crColor);
}
CPen::~CPen() = default;

CPen* CPen::FromHandle(HPEN hPen) {
    return TempOf<CPen>(hPen);
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return !m_hObject && Hold(*this, ::CreatePen(nPenStyle, nWidth, crColor));
}

CBrush::CBrush() = default;
CBrush::CBrush(COLORREF crColor) {
    CreateSolidBrush(crColor);
}
CBrush::~CBrush() = default;

CBrush* CBrush::FromHandle(HBRUSH hBrush) {
    return TempOf<CBrush>(hBrush);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return !m_hObject && Hold(*this, ::CreateSolidBrush(crColor));
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    return !m_hObject && pBitmap && Hold(*this, ::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject)));
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) {
    return TempOf<CBitmap>(hBitmap);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return !m_hObject && pDC && Hold(*this, ::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

// ---- CDC ----------------------------------------------------------------------------------------

CDC::CDC() = default;

CDC::~CDC() {
    // Does nothing for a context that was attached, since DeleteDC tests m_bOwned.
    DeleteDC();
}

BOOL CDC::Attach(HDC hDC) {
    if (!hDC || m_hDC) return FALSE;
    m_hDC = hDC;
    // An attached context is not deleted by this object: whoever attached it must release it, as
    // CClientDC and CPaintDC do.
    m_bOwned = FALSE;
    return TRUE;
}

HDC CDC::Detach() {
    HDC hDC = m_hDC;
    m_hDC = nullptr;
    m_bOwned = FALSE;
    return hDC;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    if (m_hDC) return FALSE;
    // With a null pDC the new memory context is compatible with the screen.
    m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    m_bOwned = m_hDC != nullptr;
    return m_bOwned;
}

BOOL CDC::CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
    if (m_hDC) return FALSE;
    m_hDC = ::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData);
    m_bOwned = m_hDC != nullptr;
    return m_bOwned;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC || !m_bOwned) return FALSE;
    // Detach clears m_hDC and m_bOwned before the handle goes, so a second call finds nothing to
    // delete.
    return ::DeleteDC(Detach());
}

CPen* CDC::SelectObject(CPen* pPen) {
    // Win32 returns the pen that was selected until now; a caller keeps it and selects it back
    // before its own pen is destroyed.
    return pPen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pPen->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    return pBrush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush->m_hObject))) : nullptr;
}

CFont* CDC::SelectObject(CFont* pFont) {
    return pFont ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont->m_hObject))) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return pBitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)))
                   : nullptr;
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    HGDIOBJ stock = ::GetStockObject(nIndex);
    HGDIOBJ previous = stock ? ::SelectObject(m_hDC, stock) : nullptr;
    // The previous object is wrapped by its real kind. When nothing was selected the handle is
    // null, its type is 0 and the result is nullptr.
    switch (::GetObjectType(previous)) {
    case OBJ_PEN:
        return CPen::FromHandle(static_cast<HPEN>(previous));
    case OBJ_BRUSH:
        return CBrush::FromHandle(static_cast<HBRUSH>(previous));
    case OBJ_FONT:
        return CFont::FromHandle(static_cast<HFONT>(previous));
    default:
        return nullptr;
    }
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    return ::SetTextColor(m_hDC, crColor);
}
COLORREF CDC::SetBkColor(COLORREF crColor) {
    return ::SetBkColor(m_hDC, crColor);
}
int CDC::SetBkMode(int nBkMode) {
    return ::SetBkMode(m_hDC, nBkMode);
}
int CDC::SetROP2(int nDrawMode) {
    return ::SetROP2(m_hDC, nDrawMode);
}
COLORREF CDC::GetNearestColor(COLORREF crColor) const {
    return ::GetNearestColor(m_hDC, crColor);
}
int CDC::GetDeviceCaps(int nIndex) const {
    return ::GetDeviceCaps(m_hDC, nIndex);
}
int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}
BOOL CDC::RestoreDC(int nSavedDC) {
    return ::RestoreDC(m_hDC, nSavedDC);
}
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}
int CDC::IntersectClipRect(LPCRECT lpRect) {
    // ERROR is what the Win32 call itself returns on failure, so callers have one value to test.
    return lpRect ? ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom) : ERROR;
}

CPoint CDC::MoveTo(int x, int y) {
    // Stays at 0, 0 when MoveToEx fails, so the result is defined.
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous.x, previous.y);
}
BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) {
    return ::Polyline(m_hDC, lpPoints, nCount);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    return ::Rectangle(m_hDC, x1, y1, x2, y2);
}
BOOL CDC::Rectangle(LPCRECT lpRect) {
    return lpRect && ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    if (pBrush) ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(pBrush->m_hObject));
}
// Text output with ETO_OPAQUE and no characters paints the rectangle in the background colour, so
// no brush is needed. The background colour of the context is clr afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    if (!lpRect) return;
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    // The size becomes edges: x 10 with cx 5 gives left 10 and right 15, and the right and bottom
    // edges are not painted.
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, clr);
}
void CDC::InvertRect(LPCRECT lpRect) {
    ::InvertRect(m_hDC, lpRect);
}
void CDC::DrawFocusRect(LPCRECT lpRect) {
    ::DrawFocusRect(m_hDC, lpRect);
}
BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
    return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    // A null pSrcDC suits the raster operations that read no source.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}
BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) {
    // A negative count draws nothing; cast to UINT as it is, it would become a huge length.
    return ::ExtTextOutA(m_hDC, x, y, 0, nullptr, lpszString, static_cast<UINT>(nCount < 0 ? 0 : nCount), nullptr);
}
BOOL CDC::TextOut(int x, int y, const CString& str) {
    return TextOut(x, y, str, str.GetLength());
}
int CDC::DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, str, str.GetLength(), lpRect, nFormat);
}
CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return CSize(size.cx, size.cy);
}
CSize CDC::GetTextExtent(const CString& str) const {
    return GetTextExtent(str, str.GetLength());
}
BOOL CDC::GetTextMetrics(LPTEXTMETRICA lpMetrics) const {
    return ::GetTextMetricsA(m_hDC, lpMetrics);
}

// ---- CClientDC and CPaintDC -------------------------------------------------------------------

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr) {
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    // ReleaseDC needs the window that GetDC was called with, hence the kept m_hWnd. Detach leaves
    // m_hDC null for CDC's destructor.
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr) {
    // BeginPaint fills m_ps, which EndPaint needs again, so the object must live for the whole
    // painting.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    if (m_hDC) {
        ::EndPaint(m_hWnd, &m_ps);
        Detach();
    }
}
