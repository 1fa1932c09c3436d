// The Properties collections of the Application and of a Drawing: the host's header variables as
// Property objects, under the public names of the alias table (RCDATA 5101) where they have one. Values
// are read and written through GxSupport's table-entry value functions. The two kinds differ in their
// owner, their error source and domain, and in how values cross: the Application's are handed out as the
// host keeps them and converted to the property's own type when put; a Drawing's are coerced to
// scripting types when read and handed to the host unchanged when put.
#pragma once

#include "gxtempl.h"

// The alias table of the property names: pairs of public name and host name.
constexpr UINT kPropertyAliases = 5101;

template <class IOwner, const CLSID* pclsid, ZemoDomain domain>
class CPropertyObjectT;

template <class IOwner, const CLSID* pclsid, ZemoDomain domain>
class CPropertiesObjectT
    : public CGXRoot,
      public IDispatchImpl<Properties, &IID_Properties, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_Properties>,
      public CTableObjectImpl<IOwner, CPropertiesObjectT<IOwner, pclsid, domain>,
                              CPropertyObjectT<IOwner, pclsid, domain>, pclsid, kPropertyAliases> {
public:
    typedef CTableObjectImpl<IOwner, CPropertiesObjectT, CPropertyObjectT<IOwner, pclsid, domain>, pclsid,
                             kPropertyAliases>
        TableImpl;

    BEGIN_COM_MAP(CPropertiesObjectT)
    COM_INTERFACE_ENTRY2(IDispatch, Properties)
    COM_INTERFACE_ENTRY(Properties)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(Property)
    STDMETHODIMP Add(BSTR, VARIANT*, VARIANT*, VARIANT*, Property** pVal) override {
        if (!pVal) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *pVal = nullptr;
        return Err_Report_Unimplemented(*pclsid, __LINE__, __FILE__);
    }
    STDMETHODIMP Edit() override { return Err_Report_Unimplemented(*pclsid, __LINE__, __FILE__); }
    STDMETHODIMP Enumerate(VARIANT* IDs, VARIANT* Names, VARIANT* Types) override {
        if (!IDs || !Names || !Types) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        return Err_Report_Unimplemented(*pclsid, __LINE__, __FILE__);
    }
};

template <class IOwner, const CLSID* pclsid, ZemoDomain domain>
class CPropertyObjectT
    : public CGXRoot,
      public IDispatchImpl<Property, &IID_Property, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_Property>,
      public CTableEntryObjectImpl<typename CPropertiesObjectT<IOwner, pclsid, domain>::TableImpl,
                                   CPropertyObjectT<IOwner, pclsid, domain>, pclsid, kPropertyAliases> {
public:
    typedef CTableEntryObjectImpl<typename CPropertiesObjectT<IOwner, pclsid, domain>::TableImpl,
                                  CPropertyObjectT, pclsid, kPropertyAliases>
        EntryImpl;
    using EntryImpl::m_id;
    using EntryImpl::Table;

    BEGIN_COM_MAP(CPropertyObjectT)
    COM_INTERFACE_ENTRY2(IDispatch, Property)
    COM_INTERFACE_ENTRY(Property)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    STDMETHODIMP get_ID(LONG* pVal) override { return EntryImpl::get__TableEntryID(pVal); }
    STDMETHODIMP get_Builtin(ZEMO_BOOL* pVal) override { return Fixed<ZEMO_BOOL>(pVal, VARIANT_TRUE); }
    STDMETHODIMP get_Domain(ZemoDomain* pVal) override { return Fixed(pVal, domain); }
    STDMETHODIMP get_ReadOnly(ZEMO_BOOL* pVal) override { return Fixed<ZEMO_BOOL>(pVal, VARIANT_FALSE); }
    STDMETHODIMP put_ReadOnly(ZEMO_BOOL) override {
        return Err_Report_Unsupported(*pclsid, __LINE__, __FILE__);
    }
    STDMETHODIMP get_IsAttribute(ZEMO_BOOL* pVal) override { return Fixed<ZEMO_BOOL>(pVal, VARIANT_FALSE); }
    STDMETHODIMP get_Type(SHORT* pVal) override;
    STDMETHODIMP get_Value(LONG lcid, VARIANT* pVal) override;
    STDMETHODIMP put_Value(LONG lcid, VARIANT* value) override;
    STDMETHODIMP Delete() override { return Err_Report_Unimplemented(*pclsid, __LINE__, __FILE__); }
    STDMETHODIMP Duplicate(BSTR, Property** pVal) override {
        if (!pVal) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *pVal = nullptr;
        return Err_Report_Unimplemented(*pclsid, __LINE__, __FILE__);
    }

private:
    template <class T>
    static HRESULT Fixed(T* out, T value) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = value;
        return S_OK;
    }
};

using CAppPropertiesObject = CPropertiesObjectT<IApplication, &CLSID_XApplication, zemoDomainApp>;
using CAppPropertyObject = CPropertyObjectT<IApplication, &CLSID_XApplication, zemoDomainApp>;
using CDwgPropertiesObject = CPropertiesObjectT<IDrawing, &CLSID_XDrawing, zemoDomainDrawing>;
using CDwgPropertyObject = CPropertyObjectT<IDrawing, &CLSID_XDrawing, zemoDomainDrawing>;

// The Application's Properties: over the current host application's variable table.
HRESULT CreateAppPropertiesObject(IApplication* owner, Properties** out);
// A Drawing's Properties: over the property table of its host drawing.
HRESULT CreateDwgPropertiesObject(DrawingStruct* drawing, Properties** out);
