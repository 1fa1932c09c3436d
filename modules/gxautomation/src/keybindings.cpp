// KeyBindings and KeyBinding: every member writes its out value (when one is given) and reports
// Unimplemented with the Application's class id.
#include "keybindings.h"

#include "application.h"

namespace {

// Answers the calls on the key bindings collection and on a single binding through
// gxauto::NotProvided, so no binding is looked up, changed, read from a file or saved here.
// Members with a result hand their out pointer to the helper; members without one use the form
// that takes only the source. Bind alone does work of its own: it settles which Application the
// collection points to. The reference kKeySource is the error source for these reports and for
// Bind's failure, so changing it changes them together.
const GUID& kKeySource = CLSID_XApplication;

} // namespace

// The pointer is stored before it is tested, so after a failure m_application is null and not a
// leftover from an earlier Bind. No reference is taken, and a second Bind simply overwrites the
// first.
HRESULT CKeyBindingsObject::Bind(CApplicationObject* application) {
    m_application = application ? application : GetApplicationObject(TRUE);
    if (!m_application) return Err_Report_DbapiFail(kKeySource, __LINE__, __FILE__);
    return S_OK;
}

STDMETHODIMP CKeyBindingsObject::get_Application(IApplication** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingsObject::get_Count(LONG* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingsObject::get_Item(VARIANT*, KeyBinding** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingsObject::get_Parent(IDispatch** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingsObject::get__NewEnum(IUnknown** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

// The unnamed arguments are not looked at: a null command gets the same answer as a usable one.
STDMETHODIMP CKeyBindingsObject::Add(ZemoKeyCategory, BSTR, LONG, VARIANT*, VARIANT*, KeyBinding** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingsObject::ClearAll() {
    return gxauto::NotProvided(kKeySource);
}

STDMETHODIMP CKeyBindingsObject::Open(BSTR) {
    return gxauto::NotProvided(kKeySource);
}

STDMETHODIMP CKeyBindingsObject::Key(LONG, VARIANT*, KeyBinding** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingsObject::Save(BSTR) {
    return gxauto::NotProvided(kKeySource);
}

STDMETHODIMP CKeyBindingObject::get_Application(IApplication** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingObject::get_Command(BSTR* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingObject::get_CommandParameter(BSTR* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingObject::get_Enabled(ZEMO_BOOL* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

// The value is dropped, so it has no effect on what get_Enabled writes later.
STDMETHODIMP CKeyBindingObject::put_Enabled(ZEMO_BOOL) {
    return gxauto::NotProvided(kKeySource);
}

STDMETHODIMP CKeyBindingObject::get_Index(LONG* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

// The enumeration names its own out value, zemoKeyCategoryNil, where the other getters leave the
// choice to the helper.
STDMETHODIMP CKeyBindingObject::get_KeyCategory(ZemoKeyCategory* pVal) {
    return gxauto::NotProvided(kKeySource, pVal, zemoKeyCategoryNil);
}

STDMETHODIMP CKeyBindingObject::get_KeyCode(LONG* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingObject::get_KeyCode2(LONG* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingObject::get_KeyString(BSTR* pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingObject::get_Parent(IDispatch** pVal) {
    return gxauto::NotProvided(kKeySource, pVal);
}

STDMETHODIMP CKeyBindingObject::Delete() {
    return gxauto::NotProvided(kKeySource);
}

STDMETHODIMP CKeyBindingObject::Execute() {
    return gxauto::NotProvided(kKeySource);
}

STDMETHODIMP CKeyBindingObject::Rebind(ZemoKeyCategory, BSTR, VARIANT*) {
    return gxauto::NotProvided(kKeySource);
}
