// The Application's Properties and Property: the host's application variables by their public names,
// their values handed out as the host keeps them and converted to the property's own type when put.
#include "properties.h"

namespace {

// A getter's fixed answer.
template <class T>
HRESULT FixedAnswer(T* out, T value) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *out = value;
    return S_OK;
}

} // namespace

HRESULT CreateAppPropertiesObject(IApplication*, Properties** out) {
    return CreateTableCollection<CAppPropertiesObject>(CLSID_XApplication, AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES),
                                                       out);
}

// ---- Properties --------------------------------------------------------------------------------------------

STDMETHODIMP CAppPropertiesObject::Add(BSTR, VARIANT*, VARIANT*, VARIANT*, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

STDMETHODIMP CAppPropertiesObject::Edit() {
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

STDMETHODIMP CAppPropertiesObject::Enumerate(VARIANT* IDs, VARIANT* Names, VARIANT* Types) {
    if (!IDs || !Names || !Types) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

// ---- Property ----------------------------------------------------------------------------------------------

STDMETHODIMP CAppPropertyObject::get_Builtin(ZEMO_BOOL* pVal) {
    return FixedAnswer<ZEMO_BOOL>(pVal, VARIANT_TRUE);
}

STDMETHODIMP CAppPropertyObject::get_Domain(ZemoDomain* pVal) {
    return FixedAnswer(pVal, zemoDomainApp);
}

STDMETHODIMP CAppPropertyObject::get_ReadOnly(ZEMO_BOOL* pVal) {
    return FixedAnswer<ZEMO_BOOL>(pVal, VARIANT_FALSE);
}

STDMETHODIMP CAppPropertyObject::put_ReadOnly(ZEMO_BOOL) {
    return Err_Report_Unsupported(CLSID_XApplication, __LINE__, __FILE__);
}

STDMETHODIMP CAppPropertyObject::get_IsAttribute(ZEMO_BOOL* pVal) {
    return FixedAnswer<ZEMO_BOOL>(pVal, VARIANT_FALSE);
}

STDMETHODIMP CAppPropertyObject::get_Type(SHORT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = 0;
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    const HRESULT hr = ImplTableEntryGetType(Table(), UINT(m_id), *pVal);
    return FAILED(hr) ? gxauto::Bare(hr) : hr;
}

// The host value as the host keeps it (no coercion for application properties).
STDMETHODIMP CAppPropertyObject::get_Value(LONG, VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    VariantInit(pVal);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    CComVariant value;
    HRESULT hr = ImplTableEntryGetValue(Table(), UINT(m_id), value);
    if (SUCCEEDED(hr)) hr = GetValueConvert(pVal, &value, FALSE);
    return FAILED(hr) ? gxauto::Bare(hr) : hr;
}

// Converted to the property's own type first: a value that does not convert leaves the host's alone.
STDMETHODIMP CAppPropertyObject::put_Value(LONG, VARIANT* value) {
    if (!value) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    SHORT type = 0;
    HRESULT hr = get_Type(&type);
    if (FAILED(hr)) return hr;
    CComVariant converted;
    if (FAILED(hr = PutValueConvert(&converted, value, VARTYPE(type)))) return gxauto::Bare(hr);
    hr = ImplTableEntryPutValue(Table(), UINT(m_id), converted);
    return FAILED(hr) ? gxauto::Bare(hr) : hr;
}

STDMETHODIMP CAppPropertyObject::Delete() {
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

STDMETHODIMP CAppPropertyObject::Duplicate(BSTR, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}
