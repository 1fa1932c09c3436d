// TieMethods and TieMethod: the host's tie-method servers, read only; reports name the Application's
// class.
#include "tiemethods.h"

#include <tieapi.h>

// The query goes to the outer object this one is aggregated into. With an outer that has no
// IApplication, m_table is not set here and the result is still S_OK; GetOwner then answers null
// for a null table.
HRESULT CTieMethodsObject::InitFromOwner() {
    IApplication* owner = nullptr;
    if (SUCCEEDED(QueryInterface(IID_IApplication, reinterpret_cast<void**>(&owner))) && owner) {
        // The pointer only served to test the outer, so its reference is dropped at once.
        owner->Release();
        m_table = TieGetServersTable();
    }
    return S_OK;
}

// A non-null result carries the reference that QueryInterface added, and the caller must release
// it.
IApplication* CTieMethodsObject::GetOwner() {
    if (!m_table) return nullptr;
    IApplication* owner = nullptr;
    QueryInterface(IID_IApplication, reinterpret_cast<void**>(&owner));
    return owner;
}

STDMETHODIMP CTieMethodsObject::Add(BSTR, VARIANT*) {
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, "TieMethods");
}

STDMETHODIMP CTieMethodObject::get_Description(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, "TieMethod");
    *pVal = gxauto::AnsiToBstr(TieMethodGetDescription(AppGetCurrentApp(), m_id), -1);
    return S_OK;
}

STDMETHODIMP CTieMethodObject::Kinds(VARIANT* kinds) {
    if (!kinds) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, "TieMethod");
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, "TieMethod");
}

STDMETHODIMP CTieMethodObject::get_Type(ZemoExtSrvType* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, "TieMethod");
    *pVal = ZemoExtSrvType(TieMethodGetType(AppGetCurrentApp(), m_id));
    return S_OK;
}

STDMETHODIMP CTieMethodObject::Delete() {
    // An entry without its collection is reported as deleted before the general refusal, so the
    // caller can tell the two cases apart.
    if (!m_pCollection) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, "TieMethod");
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, "TieMethod");
}
