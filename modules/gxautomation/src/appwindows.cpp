// Window and Windows. Errors carry the Application's class id; an invalid handle is a bare E_FAIL.
#include "appwindows.h"

#include "application.h"

#include <cmath>

namespace {

// A reference to the Application's class id, not a copy, passed as the source to each error report
// here. The plain E_FAIL returns for a dead handle don't use it.
const GUID& kWindowSource = CLSID_XApplication;

// The bounds a position or size may take.
constexpr double kCoordinateLimit = 32767.0;

} // namespace

// ---- Window ----------------------------------------------------------------------------------------------

HRESULT CWindowObject::Bind(CApplicationObject* application, HWND window) {
    // The Application is held without a reference, so this pointer stays usable only until the
    // Application calls Unbind. With a null application the object is left out of any map, and
    // FinalRelease then has nothing to undo.
    m_application = application;
    m_window = window;
    if (m_application) m_application->AddWindowObject(window, this);
    return S_OK;
}

// Clears the pointer before the call, so the object no longer refers to the Application while its
// entry is being removed. After Unbind the pointer is already null and the map isn't touched.
void CWindowObject::FinalRelease() {
    if (CApplicationObject* application = m_application) {
        m_application = nullptr;
        application->RemoveWindowObject(m_window);
    }
}

// Asked anew in each member that needs the window, since the window can be destroyed while a
// client still holds this object.
bool CWindowObject::Valid() const {
    return m_window && IsWindow(m_window);
}

// GetActiveWindow knows just the calling thread's active window, so a window belonging to another
// thread reads as inactive. True is -1, the Automation convention.
STDMETHODIMP CWindowObject::get_Active(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *pVal = 0;
    if (!Valid()) return E_FAIL;
    *pVal = m_window == GetActiveWindow() ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CWindowObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // Tests the Application, not the handle: this member still answers after the window is
    // destroyed, but fails once Unbind has run. The reference added below belongs to the caller.
    if (!m_application) return E_FAIL;
    *pVal = static_cast<IApplication*>(m_application);
    (*pVal)->AddRef();
    return S_OK;
}

STDMETHODIMP CWindowObject::get_Caption(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!Valid()) return E_FAIL;
    // WM_GETTEXT counts the terminator in the size it is given, so at most 255 bytes of caption
    // come back and a longer one is cut. The zeroed buffer leaves an empty string if the window
    // copies nothing.
    char text[256] = {};
    SendMessageA(m_window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    *pVal = gxauto::AnsiToBstr(text, -1);
    return S_OK;
}

STDMETHODIMP CWindowObject::put_Caption(BSTR value) {
    if (!Valid()) return E_FAIL;
    // The converted text is a local that must live until SendMessageA returns. That call is
    // synchronous, so the window has handled the message before the buffer goes; a posted message
    // would not give that guarantee.
    const gxauto::AnsiText text(value);
    SendMessageA(m_window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return S_OK;
}

// Serves the eight size and position getters. The output is zeroed before the handle is checked,
// so a failed call leaves 0. For a client rectangle Windows reports left and top as 0, which is
// why the callers ask it for width and height alone.
HRESULT CWindowObject::ReadRect(DOUBLE* out, Edge edge, bool client) {
    if (!out) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *out = 0;
    if (!Valid()) return E_FAIL;
    RECT r{};
    if (!(client ? GetClientRect(m_window, &r) : GetWindowRect(m_window, &r))) return E_FAIL;
    switch (edge) {
    case Edge::Left: *out = r.left; break;
    case Edge::Top: *out = r.top; break;
    // Width and height are differences of the edges: a window from 100 to 900 across has Left 100
    // and Width 800.
    case Edge::Width: *out = r.right - r.left; break;
    case Edge::Height: *out = r.bottom - r.top; break;
    }
    return S_OK;
}

// Reads the current rectangle, replaces one of its four quantities and passes all four back. Left
// and Top therefore move the window without resizing it: with 100 to 900 across, setting Left to
// 50 gives 50 to 850, while setting Width to 500 gives 100 to 600.
HRESULT CWindowObject::MoveEdge(DOUBLE value, Edge edge) {
    if (!Valid()) return E_FAIL;
    // A NaN fails the comparisons as well.
    if (!(value >= -kCoordinateLimit && value <= kCoordinateLimit)) return E_FAIL;
    RECT r{};
    if (!GetWindowRect(m_window, &r)) return E_FAIL;
    int left = r.left, top = r.top, width = r.right - r.left, height = r.bottom - r.top;
    // Fractions are dropped towards zero: 10.9 becomes 10 and -10.9 becomes -10. The range check
    // has to come first, because converting a NaN or a value beyond int's range is undefined.
    const int v = int(std::trunc(value));
    switch (edge) {
    case Edge::Left: left = v; break;
    case Edge::Top: top = v; break;
    case Edge::Width: width = v; break;
    case Edge::Height: height = v; break;
    }
    MoveWindow(m_window, left, top, width, height, TRUE);
    return S_OK;
}

STDMETHODIMP CWindowObject::get_Height(DOUBLE* pVal) {
    return ReadRect(pVal, Edge::Height, false);
}

STDMETHODIMP CWindowObject::put_Height(DOUBLE value) {
    return MoveEdge(value, Edge::Height);
}

STDMETHODIMP CWindowObject::get_Left(DOUBLE* pVal) {
    return ReadRect(pVal, Edge::Left, false);
}

STDMETHODIMP CWindowObject::put_Left(DOUBLE value) {
    return MoveEdge(value, Edge::Left);
}

STDMETHODIMP CWindowObject::get_Top(DOUBLE* pVal) {
    return ReadRect(pVal, Edge::Top, false);
}

STDMETHODIMP CWindowObject::put_Top(DOUBLE value) {
    return MoveEdge(value, Edge::Top);
}

STDMETHODIMP CWindowObject::get_Width(DOUBLE* pVal) {
    return ReadRect(pVal, Edge::Width, false);
}

STDMETHODIMP CWindowObject::put_Width(DOUBLE value) {
    return MoveEdge(value, Edge::Width);
}

STDMETHODIMP CWindowObject::get_UsableHeight(DOUBLE* pVal) {
    return ReadRect(pVal, Edge::Height, true);
}

STDMETHODIMP CWindowObject::get_UsableWidth(DOUBLE* pVal) {
    return ReadRect(pVal, Edge::Width, true);
}

// Reports the fixed value -1 without looking at the handle, so it succeeds for a destroyed window
// too.
STDMETHODIMP CWindowObject::get_Type(ZemoWindowType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *pVal = ZemoWindowType(-1);
    return S_OK;
}

STDMETHODIMP CWindowObject::get_Visible(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *pVal = 0;
    if (!Valid()) return E_FAIL;
    *pVal = IsWindowVisible(m_window) ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CWindowObject::put_Visible(ZEMO_BOOL value) {
    if (!Valid()) return E_FAIL;
    // Any non-zero low word shows the window, so 1 works as well as -1. ShowWindow returns the
    // previous visibility rather than success, so its result says nothing about failure.
    ShowWindow(m_window, (WORD(value) != 0) ? SW_SHOW : SW_HIDE);
    return S_OK;
}

STDMETHODIMP CWindowObject::get_WindowState(ZemoWindowState* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *pVal = zemoWSNormal;
    return Err_Report_Unimplemented(kWindowSource, __LINE__, __FILE__);
}

// From here to SmallScroll the members check neither the handle nor the Application and ignore
// their input arguments; the answer comes from NotProvided alone.
STDMETHODIMP CWindowObject::put_WindowState(ZemoWindowState) {
    return gxauto::NotProvided(kWindowSource);
}

STDMETHODIMP CWindowObject::get_DisplayRulers(ZEMO_BOOL* pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowObject::put_DisplayRulers(ZEMO_BOOL) {
    return gxauto::NotProvided(kWindowSource);
}

STDMETHODIMP CWindowObject::get_DisplayScrollBars(ZEMO_BOOL* pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowObject::put_DisplayScrollBars(ZEMO_BOOL) {
    return gxauto::NotProvided(kWindowSource);
}

STDMETHODIMP CWindowObject::get_Index(LONG* pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowObject::get_Parent(IDispatch** pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowObject::get_WindowNumber(LONG* pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowObject::get_Zoom(DOUBLE* pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowObject::put_Zoom(DOUBLE) {
    return gxauto::NotProvided(kWindowSource);
}

STDMETHODIMP CWindowObject::Activate() {
    return gxauto::NotProvided(kWindowSource);
}

STDMETHODIMP CWindowObject::Close(VARIANT*, VARIANT*, VARIANT*) {
    return gxauto::NotProvided(kWindowSource);
}

STDMETHODIMP CWindowObject::LargeScroll(VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    return gxauto::NotProvided(kWindowSource);
}

STDMETHODIMP CWindowObject::NewWindow(Window** pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowObject::SmallScroll(VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    return gxauto::NotProvided(kWindowSource);
}

HRESULT WindowObjectFromHost(HWND window, CWindowObject** out, BOOL create, CApplicationObject* application) {
    if (!out) return Err_Report_InvalidPointer(kWindowSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!application) application = GetApplicationObject(FALSE);
    if (!application) return E_FAIL;
    // Looking in the map first keeps one object per handle for an Application. The pointer goes
    // out without an added reference, so a caller that keeps it must call AddRef.
    if (CWindowObject* found = application->FindWindowObject(window)) {
        *out = found;
        return S_OK;
    }
    if (!create) return S_OK;
    // CreateInstance leaves the reference count at zero, and nothing here raises it. The first
    // AddRef is therefore the caller's, and a failed Bind ends in delete rather than Release.
    CComObject<CWindowObject>* made = nullptr;
    if (FAILED(CComObject<CWindowObject>::CreateInstance(&made)) || !made)
        return Err_Report_OutOfMemory(kWindowSource, __LINE__, __FILE__);
    const HRESULT hr = made->Bind(application, window);
    if (FAILED(hr)) {
        delete made;
        return hr;
    }
    *out = made;
    return S_OK;
}

// ---- Windows ---------------------------------------------------------------------------------------------

HRESULT CWindowsObject::Bind(CApplicationObject* application) {
    // TRUE lets the Application be created when none exists, where WindowObjectFromHost passes
    // FALSE and fails instead. The pointer is not counted, so Unbind has to clear it before the
    // Application goes.
    m_application = application ? application : GetApplicationObject(TRUE);
    return m_application ? S_OK : E_FAIL;
}

STDMETHODIMP CWindowsObject::get_Application(IApplication** pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowsObject::get_Count(LONG* pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowsObject::get_Item(VARIANT*, Window** pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowsObject::get_Parent(IDispatch** pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowsObject::get__NewEnum(IUnknown** pVal) {
    return gxauto::NotProvided(kWindowSource, pVal);
}

STDMETHODIMP CWindowsObject::Arrange(ZemoArrangeStyle) {
    return gxauto::NotProvided(kWindowSource);
}
