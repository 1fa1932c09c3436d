// The Properties collections of the Application and of a Drawing, and their Property objects: the
// host's header variables by their public names.
#include "properties.h"

HRESULT CreateAppPropertiesObject(IApplication*, Properties** out) {
    return CreateTableCollection<CAppPropertiesObject>(
        CLSID_XApplication, AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES), out);
}

HRESULT CreateDwgPropertiesObject(DrawingStruct* drawing, Properties** out) {
    return CreateTableCollection<CDwgPropertiesObject>(CLSID_XDrawing, DrawingRecPropertyTable(drawing), out);
}

template <class IOwner, const CLSID* pclsid, ZemoDomain domain>
STDMETHODIMP CPropertyObjectT<IOwner, pclsid, domain>::get_Type(SHORT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
    *pVal = 0;
    if (!Table()) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
    const HRESULT hr = ImplTableEntryGetType(Table(), UINT(m_id), *pVal);
    return FAILED(hr) ? gxauto::Bare(hr) : hr;
}

// Application values are handed out as the host keeps them; a drawing's are coerced to the types
// scripting clients hold.
template <class IOwner, const CLSID* pclsid, ZemoDomain domain>
STDMETHODIMP CPropertyObjectT<IOwner, pclsid, domain>::get_Value(LONG, VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
    VariantInit(pVal);
    if (!Table()) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
    CComVariant value;
    HRESULT hr = ImplTableEntryGetValue(Table(), UINT(m_id), value);
    if (SUCCEEDED(hr)) hr = GetValueConvert(pVal, &value, domain == zemoDomainDrawing ? TRUE : FALSE);
    return FAILED(hr) ? gxauto::Bare(hr) : hr;
}

// An application value is converted to the property's own type first, so that a value that does not
// convert leaves the host's alone; a drawing value goes to the host as it came.
template <class IOwner, const CLSID* pclsid, ZemoDomain domain>
STDMETHODIMP CPropertyObjectT<IOwner, pclsid, domain>::put_Value(LONG, VARIANT* value) {
    if (!value) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
    if (!Table()) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
    HRESULT hr;
    if constexpr (domain == zemoDomainDrawing) {
        // A drawing's value is one undo step of the drawing.
        const gxauto::DrawingEdit edit(gxauto::TableDrawing(Table()));
        hr = ImplTableEntryPutValue(Table(), UINT(m_id), *value);
    } else {
        SHORT type = 0;
        if (FAILED(hr = get_Type(&type))) return hr;
        CComVariant converted;
        if (FAILED(hr = PutValueConvert(&converted, value, VARTYPE(type)))) return gxauto::Bare(hr);
        hr = ImplTableEntryPutValue(Table(), UINT(m_id), converted);
    }
    return FAILED(hr) ? gxauto::Bare(hr) : hr;
}

template class CPropertyObjectT<IApplication, &CLSID_XApplication, zemoDomainApp>;
template class CPropertyObjectT<IDrawing, &CLSID_XDrawing, zemoDomainDrawing>;
