// The exception family and the module state (resource handle).
#include <afxdisp.h>
#include <afx.h>

#include <atomic>
#include <cstring>
#include <new>

// ---- CException ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CException, CObject)

CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CException::~CException() = default;

void CException::Delete() {
    // The object may be gone after this call, so nothing of it may be used afterwards. An
    // exception that was not made with new must be built with FALSE.
    if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    // The buffer holds a valid empty string even though the result is FALSE.
    if (lpszError && nMaxError > 0) lpszError[0] = '\0';
    return FALSE;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    // The cast selects the const overload; without it the call would pick this one again and never
    // end.
    return static_cast<const CException*>(this)->GetErrorMessage(lpszError, nMaxError, pnHelpContext);
}

int CException::ReportError(UINT nType, UINT nMessageID) {
    char text[512];
    // The exception's own text is preferred; the text of nMessageID and then a fixed one serve
    // only when it has none.
    if (GetErrorMessage(text, sizeof text, nullptr)) return MessageBoxA(nullptr, text, nullptr, nType);
    CString message;
    if (nMessageID == 0 || !message.LoadString(nMessageID)) message = "No error message is available.";
    return MessageBoxA(nullptr, message, nullptr, nType);
}

// ---- CSimpleException and its family ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSimpleException, CException)

CSimpleException::CSimpleException() = default;
CSimpleException::CSimpleException(BOOL bAutoDelete) : CException(bAutoDelete) {}
CSimpleException::~CSimpleException() = default;

LPCSTR CSimpleException::GetMessageText() const {
    // Without a text GetErrorMessage returns FALSE and an empty string; the memory and argument
    // exceptions below supply theirs.
    return nullptr;
}

BOOL CSimpleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0) return FALSE;
    LPCSTR text = GetMessageText();
    if (!text) {
        lpszError[0] = '\0';
        return FALSE;
    }
    size_t n = std::strlen(text);
    // One character is kept for the null: with nMaxError 5, "Out of memory." is cut to "Out ".
    if (n > nMaxError - 1) n = nMaxError - 1;
    std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}

BOOL CSimpleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    return static_cast<const CSimpleException*>(this)->GetErrorMessage(lpszError, nMaxError, pnHelpContext);
}

IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)

CMemoryException::CMemoryException() = default;
CMemoryException::CMemoryException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
CMemoryException::~CMemoryException() = default;
LPCSTR CMemoryException::GetMessageText() const {
    return "Out of memory.";
}

IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)

CInvalidArgException::CInvalidArgException() = default;
CInvalidArgException::CInvalidArgException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
CInvalidArgException::~CInvalidArgException() = default;
LPCSTR CInvalidArgException::GetMessageText() const {
    return "An invalid argument was encountered.";
}

void AFXAPI AfxThrowMemoryException() {
    // A plain new would throw std::bad_alloc on failure and never reach the reserve below.
    if (auto* e = new (std::nothrow) CMemoryException) throw e;
    // No memory even for the exception: throw a static one that Delete() leaves alone.
    static CMemoryException reserve(FALSE);
    // Thrown by pointer like the allocated one, so the same catch clause takes both.
    throw &reserve;
}

void AFXAPI AfxThrowInvalidArgException() {
    auto* e = new (std::nothrow) CInvalidArgException;
    // Does not return: the throw inside it leaves this function, so e is not null below.
    if (!e) AfxThrowMemoryException();
    throw e;
}

// ---- module state -------------------------------------------------------------------------------

// The resource handle of the thread's current module state (the process's by default).
HINSTANCE AFXAPI AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
    // Changes only the current module state; a module with a state of its own keeps its resource
    // handle.
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}
// The instance of the current module state's module: a library's inside its state, else the
// executable, which Win32 names with the null instance.
HINSTANCE AFXAPI AfxGetInstanceHandle() {
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}
