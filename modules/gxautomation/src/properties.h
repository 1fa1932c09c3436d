// The Application's Properties collection: the host's application variables (its header variables) as
// Property objects, under the public names of the alias table (RCDATA 5101) where they have one. Values
// are read and written through GxSupport's table-entry value functions.
#pragma once

#include "gxtempl.h"

class CAppPropertyObject;

// The alias table of the property names: pairs of public name and host name.
constexpr UINT kPropertyAliases = 5101;

class CAppPropertiesObject
    : public CComObjectRootEx<CComMultiThreadModel>,
      public IDispatchImpl<Properties, &IID_Properties, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_Properties>,
      public CTableObjectImpl<IApplication, CAppPropertiesObject, CAppPropertyObject, &CLSID_XApplication,
                              kPropertyAliases> {
public:
    BEGIN_COM_MAP(CAppPropertiesObject)
    COM_INTERFACE_ENTRY2(IDispatch, Properties)
    COM_INTERFACE_ENTRY(Properties)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(Property)
    STDMETHODIMP Add(BSTR Name, VARIANT* Value, VARIANT* ReadOnly, VARIANT* ID, Property** pVal) override;
    STDMETHODIMP Edit() override;
    STDMETHODIMP Enumerate(VARIANT* IDs, VARIANT* Names, VARIANT* Types) override;
};

class CAppPropertyObject
    : public CComObjectRootEx<CComMultiThreadModel>,
      public IDispatchImpl<Property, &IID_Property, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_Property>,
      public CTableEntryObjectImpl<CAppPropertiesObject::TableImpl, CAppPropertyObject, &CLSID_XApplication,
                                   kPropertyAliases> {
public:
    BEGIN_COM_MAP(CAppPropertyObject)
    COM_INTERFACE_ENTRY2(IDispatch, Property)
    COM_INTERFACE_ENTRY(Property)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    STDMETHODIMP get_ID(LONG* pVal) override { return EntryImpl::get__TableEntryID(pVal); }
    STDMETHODIMP get_Builtin(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Domain(ZemoDomain* pVal) override;
    STDMETHODIMP get_ReadOnly(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_ReadOnly(ZEMO_BOOL value) override;
    STDMETHODIMP get_Type(SHORT* pVal) override;
    STDMETHODIMP get_Value(LONG lcid, VARIANT* pVal) override;
    STDMETHODIMP put_Value(LONG lcid, VARIANT* value) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(BSTR Name, Property** pVal) override;
    STDMETHODIMP get_IsAttribute(ZEMO_BOOL* pVal) override;
};

// The Application's Properties: over the current host application's variable table.
HRESULT CreateAppPropertiesObject(IApplication* owner, Properties** out);
