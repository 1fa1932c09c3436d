// The TieMethods collection over the host's table of tie-method servers, aggregated into the
// Application object, and its TieMethod entries.
#pragma once

#include "gxlinks.h"

#include <gxobject.h>
#include <gxtempl.h>

// The two classes need each other. The collection's base takes the entry class as a template
// argument, for which this declaration is enough, while the entry's base uses
// CTieMethodsObject::TableImpl and so needs the whole collection class defined before it.
class CTieMethodObject;

// The object lives only as part of an outer Application, and CTableObjectImpl reaches that owner
// through GetOwner. Reports carry the Application's class id, not this coclass's own, so scripts
// see the Application as the source.
class CTieMethodsObject
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CTieMethodsObject, &CLSID_XTieMethods>,
      public IDispatchImpl<TieMethods, &IID_TieMethods, &LIBID_GXLINKSLib, 8, 0>,
      public ISupportErrorInfoImpl<&IID_TieMethods>,
      public CTableObjectImpl<IApplication, CTieMethodsObject, CTieMethodObject, &CLSID_XApplication, 0> {
public:
    DECLARE_REGISTRY_RESOURCEID(101)
    DECLARE_GX_ONLY_AGGREGATABLE(CTieMethodsObject)

    BEGIN_COM_MAP(CTieMethodsObject)
    COM_INTERFACE_ENTRY2(IDispatch, TieMethods)
    COM_INTERFACE_ENTRY(TieMethods)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Final construction: with an IApplication outer the collection lists the servers table.
    HRESULT InitFromOwner();
    IApplication* GetOwner() override;

    GX_TABLE_COLLECTION_MEMBERS(TieMethod)
    GX_TABLE_LOOKUP_MEMBERS(TieMethod)
    STDMETHODIMP Add(BSTR FileName, VARIANT* TieMethodsAdded) override;
};

class CTieMethodObject
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<TieMethod, &IID_TieMethod, &LIBID_GXLINKSLib, 8, 0>,
      public ISupportErrorInfoImpl<&IID_TieMethod>,
      public CTableEntryObjectImpl<CTieMethodsObject::TableImpl, CTieMethodObject, &CLSID_XApplication, 0> {
public:
    // Unlike the collection's map, this one also lists IWrapperNotifySink, so a query on an entry
    // can reach its notification interface.
    BEGIN_COM_MAP(CTieMethodObject)
    COM_INTERFACE_ENTRY2(IDispatch, TieMethod)
    COM_INTERFACE_ENTRY(TieMethod)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP get_Description(BSTR* pVal) override;
    STDMETHODIMP Kinds(VARIANT* Kinds) override;
    STDMETHODIMP get_Type(ZemoExtSrvType* pVal) override;
    STDMETHODIMP Delete() override;
};
