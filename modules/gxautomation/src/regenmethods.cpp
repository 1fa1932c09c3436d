// The RegenMethods collection and RegenMethod: what the host tells of a registered regeneration method.
#include "regenmethods.h"

namespace {

// A method not offered: its out value cleared when one is given, then Unimplemented.
template <class T>
HRESULT MethodNotOffered(T* out) {
    // The out value is optional: with null the clearing is skipped and the result is still
    // Unimplemented. T{} gives null for an interface pointer or BSTR and zero for a number, so a
    // caller who ignores the result reads a defined value.
    if (out) *out = T{};
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}
// A getter not offered: a null out is an invalid pointer.
template <class T>
HRESULT GetterNotOffered(T* out) {
    // Null is turned away first, so what follows has something to clear.
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    return MethodNotOffered(out);
}

} // namespace

HRESULT CreateRegenMethodsObject(IApplication*, RegenMethods** out) {
    // The application object passed in is not used: the table is that of the host application
    // current at the time of the call.
    return CreateTableCollection<CRegenMethodsObject>(CLSID_XApplication, AppGetTableEx(AppGetCurrentApp(), APP_TABLE_REGENMETHODS),
                                                      out);
}

STDMETHODIMP CRegenMethodsObject::Add(BSTR, VARIANT* RegensAdded) {
    if (!RegensAdded) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    VariantClear(RegensAdded); // empty, and nothing the caller passed in is leaked
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

STDMETHODIMP CRegenMethodObject::get_Description(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    // Zeroed beforehand, so a lookup that writes nothing leaves an empty string, which the test
    // below can tell from a description.
    char text[256] = {};
    RegenMethodDescription(AppGetCurrentApp(), m_id, text, sizeof text);
    // An empty description counts as a failure, with the out value already null.
    if (!text[0]) return gxauto::Bare(E_FAIL);
    *pVal = gxauto::AnsiToBstr(text, -1);
    return S_OK;
}

STDMETHODIMP CRegenMethodObject::get_Type(ZemoRegenMethodType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = zemoVTbl;
    // The out value was set to zemoVTbl before this question to the host, so it holds a defined
    // type even when the call fails.
    const WORD type = RegenMethodGetType(AppGetCurrentApp(), m_id);
    // Tested before the cast, so this failure value does not reach the caller as a type.
    if (type == 0xFFFF) return gxauto::Bare(E_FAIL);
    *pVal = ZemoRegenMethodType(type);
    return S_OK;
}

STDMETHODIMP CRegenMethodObject::get_BasedOn(RegenMethod** pVal) {
    return GetterNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::get_Detail(SHORT* pVal) {
    return GetterNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::put_Detail(SHORT) {
    // There is no out value to clear. The template argument is spelled out because a bare nullptr
    // gives the compiler nothing to deduce T from.
    return MethodNotOffered<SHORT>(nullptr);
}
STDMETHODIMP CRegenMethodObject::get_Properties(Properties** pVal) {
    return GetterNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::get_PropertyPage(LONG, BSTR* pVal) {
    return GetterNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::get_PropertyPageCount(LONG* pVal) {
    return GetterNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::get_Wizard(LONG, BSTR* pVal) {
    return GetterNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::get_WizardCount(LONG* pVal) {
    return GetterNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::Delete() {
    return MethodNotOffered<SHORT>(nullptr);
}
STDMETHODIMP CRegenMethodObject::RunPropertyPage(Graphics*, VARIANT*, ZEMO_BOOL* pVal) {
    // Unlike in the getters, a null pVal is no error of its own here.
    return MethodNotOffered(pVal);
}
STDMETHODIMP CRegenMethodObject::RunWizard(Graphics*, VARIANT*, ZEMO_BOOL* pVal) {
    return MethodNotOffered(pVal);
}
