// The OLE exceptions: a status code, and an automation member's failure for EXCEPINFO.
#include <afxdisp.h>

#include <gxole.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {
// Copies as much as fits and always ends the text: with nMaxError 5, "Hello!" becomes "Hell". An
// empty or null text still writes the terminator but returns FALSE, as does a missing buffer.
BOOL CopyOleMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError) {
    if (!lpszError || nMaxError == 0) return FALSE;
    size_t n = text ? std::strlen(text) : 0;
    if (n > nMaxError - 1) n = nMaxError - 1;
    if (n) std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return n > 0;
}
} // namespace

IMPLEMENT_DYNAMIC(COleException, CException)

COleException::COleException(SCODE sc) : m_sc(sc) {}
COleException::~COleException() = default;

BOOL COleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    char text[48];
    // E_FAIL, for example, reads "OLE error 0x80004005.", well within the 48 characters.
    std::snprintf(text, sizeof text, "OLE error 0x%08X.", static_cast<unsigned>(m_sc));
    return CopyOleMessage(text, lpszError, nMaxError);
}
BOOL COleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    // The cast selects the const overload; without it this method would call itself without end.
    return static_cast<const COleException*>(this)->GetErrorMessage(lpszError, nMaxError, pnHelpContext);
}

// Maps an exception to the status code that a COM caller gets. It only reads the exception, so the
// catcher still has to delete it.
SCODE COleException::Process(const CException* pAnyException) {
    if (!pAnyException) return E_UNEXPECTED;
    if (auto* e = dynamic_cast<const COleException*>(pAnyException)) return e->m_sc;
    if (auto* e = dynamic_cast<const COleDispatchException*>(pAnyException))
        return FAILED(e->m_scError) ? e->m_scError : DISP_E_EXCEPTION;
    if (dynamic_cast<const CMemoryException*>(pAnyException)) return E_OUTOFMEMORY;
    if (dynamic_cast<const CInvalidArgException*>(pAnyException)) return E_INVALIDARG;
    return E_UNEXPECTED;
}

// Throws a pointer, which the catcher must release with Delete. The nothrow form lets a failed
// allocation surface as the library's memory exception and not as std::bad_alloc.
void AFXAPI AfxThrowOleException(SCODE sc) {
    auto* e = new (std::nothrow) COleException(sc);
    if (!e) AfxThrowMemoryException();
    throw e;
}

IMPLEMENT_DYNAMIC(COleDispatchException, CException)

COleDispatchException::COleDispatchException(LPCSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_dwHelpContext(nHelpID), m_strDescription(lpszDescription ? lpszDescription : "") {}
COleDispatchException::~COleDispatchException() = default;

BOOL COleDispatchException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = m_dwHelpContext;
    return CopyOleMessage(m_strDescription, lpszError, nMaxError);
}
BOOL COleDispatchException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    return static_cast<const COleDispatchException*>(this)->GetErrorMessage(lpszError, nMaxError, pnHelpContext);
}

// Overwrites the whole structure without freeing strings already in it, so pass one that owns
// none. The strings set here belong to the receiver, who frees them with SysFreeString; empty ones
// stay null.
void COleDispatchException::FillExcepInfo(EXCEPINFO* pInfo) const {
    if (!pInfo) return;
    *pInfo = EXCEPINFO{};
    pInfo->wCode = m_wCode;
    // EXCEPINFO wants either wCode or scode, not both: wCode 1001 gives scode S_OK, while wCode 0
    // gives m_scError if that is a failure, else E_FAIL.
    pInfo->scode = m_wCode ? S_OK : (FAILED(m_scError) ? m_scError : E_FAIL);
    pInfo->dwHelpContext = m_dwHelpContext;
    if (!m_strDescription.IsEmpty()) pInfo->bstrDescription = gx::BstrFromAnsi(static_cast<LPCSTR>(m_strDescription));
    if (!m_strSource.IsEmpty()) pInfo->bstrSource = gx::BstrFromAnsi(static_cast<LPCSTR>(m_strSource));
    if (!m_strHelpFile.IsEmpty()) pInfo->bstrHelpFile = gx::BstrFromAnsi(static_cast<LPCSTR>(m_strHelpFile));
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID) {
    auto* e = new (std::nothrow) COleDispatchException(lpszDescription, nHelpID, wCode);
    if (!e) AfxThrowMemoryException();
    throw e;
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, UINT nDescriptionID, UINT nHelpID) {
    CString text;
    text.LoadString(nDescriptionID);
    // A help ID of -1 means the string's own ID serves as help context: description 200 with -1
    // gives 200.
    AfxThrowOleDispatchException(wCode, text, nHelpID == UINT(-1) ? nDescriptionID : nHelpID);
}
