// The members of IApplication (and IGlobal) that the object model does not provide, or not yet: each
// makes the common checks (or the variant its member has), clears its out parameter and reports
// Unimplemented.
#include "application.h"
#include "grfobj.h"

#include <type_traits>

namespace {

// Answers the members that have no working implementation, and passes a few on to the active
// drawing. Getters and methods with a result go through NotBuilt(out), setters and methods without
// one through NotBuilt(), and both end in Unimplemented once their checks pass. Members marked as
// having no checks go to NotProvided and never look at m_app. Selection, Undo and Redo do real
// work: OnActiveDrawing fetches the drawing, runs the call on it and gives the reference back.
const GUID& kSource = CLSID_XApplication;

} // namespace

// The pointer check comes before the detach check, so a null pointer on a detached object gives
// InvalidPointer. The out value is written only after both checks: a detached object leaves the
// caller's variable as it was.
template <class T>
HRESULT CApplicationObject::NotBuilt(T* out) {
    if (!out) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kSource, __LINE__, __FILE__);
    // The type picks the empty value at compile time: a VARIANT becomes VT_EMPTY, a BSTR or
    // interface pointer becomes null, and a DOUBLE becomes 0.0. VariantInit does not free earlier
    // contents, so the caller must pass a variant that owns nothing.
    if constexpr (std::is_same_v<T, VARIANT>)
        VariantInit(out);
    else if constexpr (std::is_pointer_v<T>)
        *out = nullptr;
    else
        *out = T{};
    return Err_Report_Unimplemented(kSource, __LINE__, __FILE__);
}

// Same checks and same result as NotBuilt(out); only the name at the call site sets methods apart
// from properties.
template <class T>
HRESULT CApplicationObject::NotBuiltMethod(T* out) {
    return NotBuilt(out);
}

// With no out pointer to test, only the detach check remains. The callers drop their argument, so
// a put changes nothing and still reports a failure.
HRESULT CApplicationObject::NotBuilt() {
    if (!m_app) return Err_Report_ObjectDeleted(kSource, __LINE__, __FILE__);
    return Err_Report_Unimplemented(kSource, __LINE__, __FILE__);
}

STDMETHODIMP CApplicationObject::get_ActivePrinter(BSTR* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_ActivePrinter(BSTR) {
    return NotBuilt();
}

// The COM map answers IID_Window through this getter, so asking the Application for that interface
// fails as well. The same holds for AddIns, ScaleSystems and Tables.
STDMETHODIMP CApplicationObject::get_ActiveWindow(Window** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::get_AddIns(AddIns** pVal) {
    return NotBuilt(pVal);
}

// The COM map also uses this getter, for IID_ApplicationCallbacks.
STDMETHODIMP CApplicationObject::get_Callbacks(ApplicationCallbacks** pVal) {
    return gxauto::NotProvided(kSource, pVal); // no checks
}

STDMETHODIMP CApplicationObject::put_Caption(BSTR) {
    return NotBuilt();
}

// Here T is ZEMO_BOOL, so the caller gets its zero value along with the failure code. A client
// that ignores the code reads zero, whatever the window really shows.
STDMETHODIMP CApplicationObject::get_DisplayBlocksWindow(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayBlocksWindow(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplayEditBar(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayEditBar(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplayFullScreen(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayFullScreen(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplayInfoWindow(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayInfoWindow(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplayRulers(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayRulers(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplayScrollBars(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayScrollBars(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplayStatusBar(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayStatusBar(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplayStatusDialog(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplayStatusDialog(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_DisplaySymbolWindow(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_DisplaySymbolWindow(ZEMO_BOOL) {
    return NotBuilt();
}

// For the DOUBLE members the cleared value is 0.0, which is no measurement; only the failure code
// tells the two apart.
STDMETHODIMP CApplicationObject::get_Height(DOUBLE* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_Height(DOUBLE) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_Interactive(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_Interactive(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_Left(DOUBLE* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_Left(DOUBLE) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_LibraryPath(BSTR* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_LibraryPath(BSTR) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_OperatingSystem(BSTR* pVal) {
    return gxauto::NotProvided(kSource, pVal); // no checks
}

STDMETHODIMP CApplicationObject::get_OrganizationName(BSTR* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::get_ScaleSystems(ScaleSystems** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::get_ScreenUpdating(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_ScreenUpdating(ZEMO_BOOL) {
    return NotBuilt();
}

// pVal goes to the drawing unchecked and, when there is no active drawing, is left untouched. The
// COM map uses this getter for IID_Selection too.
STDMETHODIMP CApplicationObject::get_Selection(Selection** pVal) {
    return OnActiveDrawing([&](IDrawing* drawing) { return drawing->get_Selection(pVal); });
}

STDMETHODIMP CApplicationObject::get_ShowToolTips(ZEMO_BOOL* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_ShowToolTips(ZEMO_BOOL) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::put_StatusBar(BSTR) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::put_StatusDialogText(BSTR) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_Tables(Tables** pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::get_TemplatesPath(BSTR* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_TemplatesPath(BSTR) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_Top(DOUBLE* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_Top(DOUBLE) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_UsableHeight(DOUBLE* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::get_UsableWidth(DOUBLE* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::get_UserName(BSTR* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_UserName(BSTR) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::get_Width(DOUBLE* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_Width(DOUBLE) {
    return NotBuilt();
}

// T{} gives the enumeration's zero value, whether or not that names a window state.
STDMETHODIMP CApplicationObject::get_WindowState(ZemoWindowState* pVal) {
    return NotBuilt(pVal);
}

STDMETHODIMP CApplicationObject::put_WindowState(ZemoWindowState) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::BuildKeyCode(SAFEARRAY*, LONG* pVal) {
    return gxauto::NotProvided(kSource, pVal); // no checks
}

STDMETHODIMP CApplicationObject::CheckSpelling(SAFEARRAY*, ZEMO_BOOL* pVal) {
    return NotBuiltMethod(pVal);
}

// T is VARIANT here, so this result takes the VariantInit branch of NotBuilt.
STDMETHODIMP CApplicationObject::InputBox(SAFEARRAY*, VARIANT* pVal) {
    return NotBuiltMethod(pVal);
}

STDMETHODIMP CApplicationObject::KeyString(SAFEARRAY*, BSTR* pVal) {
    return gxauto::NotProvided(kSource, pVal); // no checks
}

// The active drawing's answer (the failure of ActiveDrawing as it comes).
template <class Call>
HRESULT CApplicationObject::OnActiveDrawing(Call call) {
    IDrawing* drawing = nullptr;
    // A failure returns before the drawing is used, so the callback can count on a successful
    // get_ActiveDrawing.
    const HRESULT hr = get_ActiveDrawing(&drawing);
    if (FAILED(hr)) return hr;
    // The result is held so that the reference from get_ActiveDrawing is given back whether the
    // call succeeds or fails.
    const HRESULT result = call(drawing);
    drawing->Release();
    return result;
}

// Times and pVal pass through unchanged; how they are checked and what a missing count means is up
// to the drawing. Undo works the same way.
STDMETHODIMP CApplicationObject::Redo(VARIANT* Times, ZEMO_BOOL* pVal) {
    return OnActiveDrawing([&](IDrawing* drawing) { return drawing->Redo(Times, pVal); });
}

STDMETHODIMP CApplicationObject::Repeat(SAFEARRAY*) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::RunMacro(SAFEARRAY*, VARIANT* pVal) {
    // No detach check.
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    // Written out instead of calling NotBuilt, whose detach check would make a detached
    // Application answer ObjectDeleted rather than Unimplemented.
    VariantInit(pVal);
    return Err_Report_Unimplemented(kSource, __LINE__, __FILE__);
}

STDMETHODIMP CApplicationObject::SaveWorkspace(SAFEARRAY*) {
    return NotBuilt();
}

STDMETHODIMP CApplicationObject::Undo(VARIANT* Times, ZEMO_BOOL* pVal) {
    return OnActiveDrawing([&](IDrawing* drawing) { return drawing->Undo(Times, pVal); });
}

// Turns a host graphic handle, passed as a LONG, into its Graphic object and, on request, the
// Graphics collection too. ppGraphic is required and ppGraphics may be null. m_app is not tested
// here.
STDMETHODIMP CApplicationObject::_GDispatch(LONG hGraphic, IUnknown* pIUnkOuter, IGraphic** ppGraphic,
                                            Graphics** ppGraphics) {
    if (!ppGraphic) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *ppGraphic = nullptr;
    // Cleared before any step that can fail, so an early failure leaves both results null.
    if (ppGraphics) *ppGraphics = nullptr;
    auto* graphic = static_cast<GraphicStruct*>(I4ToHostHandle(hGraphic));
    CGraphicObject* object = nullptr;
    // This Application and the caller's outer unknown go along for the object to be made with.
    HRESULT hr = GraphicObjectFromHost(graphic, &object, TRUE, this, pIUnkOuter);
    if (FAILED(hr)) return hr;
    hr = object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(ppGraphic));
    // Without ppGraphics the IGraphic alone is the full answer.
    if (FAILED(hr) || !ppGraphics) return hr;
    hr = (*ppGraphic)->get_Graphics(ppGraphics);
    // The caller gets both or a failure: the IGraphic reference already taken is released and the
    // pointer cleared, so a client that sees the error has no graphic to release.
    if (FAILED(hr)) {
        (*ppGraphic)->Release();
        *ppGraphic = nullptr;
    }
    return hr;
}

