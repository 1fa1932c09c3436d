// The RegenMethods collection (the host's registered regeneration methods) and its RegenMethod
// entries: description and type; the rest of their interfaces is not offered.
#pragma once

#include "gxtempl.h"

// Declared ahead because the collection below names its entry class as a template argument, while
// the entry class in turn needs the finished collection.
class CRegenMethodObject;

// Counting, walking and looking up come from CTableObjectImpl and the two member macros; Add is
// the one interface method declared by hand.
class CRegenMethodsObject
    : public CGXRoot,
      public IDispatchImpl<RegenMethods, &IID_RegenMethods, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_RegenMethods>,
      public CTableObjectImpl<IApplication, CRegenMethodsObject, CRegenMethodObject, &CLSID_XApplication, 0> {
public:
    // ATL takes the object's identity from the first entry of the map, so the order matters. The
    // two-argument entry says through which base IDispatch is reached.
    BEGIN_COM_MAP(CRegenMethodsObject)
    COM_INTERFACE_ENTRY2(IDispatch, RegenMethods)
    COM_INTERFACE_ENTRY(RegenMethods)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(RegenMethod)
    GX_TABLE_LOOKUP_MEMBERS(RegenMethod)
    STDMETHODIMP Add(BSTR Filename, VARIANT* RegensAdded) override;
};

// An entry reads the host through its m_id at each call and stores neither description nor type,
// so its answers follow the host's table. Its base uses the collection's TableImpl, so this class
// must stay below the collection.
class CRegenMethodObject
    : public CGXRoot,
      public IDispatchImpl<RegenMethod, &IID_RegenMethod, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_RegenMethod>,
      public CTableEntryObjectImpl<CRegenMethodsObject::TableImpl, CRegenMethodObject, &CLSID_XApplication, 0> {
public:
    BEGIN_COM_MAP(CRegenMethodObject)
    COM_INTERFACE_ENTRY2(IDispatch, RegenMethod)
    COM_INTERFACE_ENTRY(RegenMethod)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID

    STDMETHODIMP get_BasedOn(RegenMethod** pVal) override;
    // Fails with E_FAIL when the host gives no text.
    STDMETHODIMP get_Description(BSTR* pVal) override;
    STDMETHODIMP get_Detail(SHORT* pVal) override;
    STDMETHODIMP put_Detail(SHORT value) override;
    STDMETHODIMP get_Properties(Properties** pVal) override;
    STDMETHODIMP get_PropertyPage(LONG Index, BSTR* pVal) override;
    STDMETHODIMP get_PropertyPageCount(LONG* pVal) override;
    // Fails with E_FAIL when the host answers 0xFFFF.
    STDMETHODIMP get_Type(ZemoRegenMethodType* pVal) override;
    STDMETHODIMP get_Wizard(LONG Index, BSTR* pVal) override;
    STDMETHODIMP get_WizardCount(LONG* pVal) override;
    STDMETHODIMP Delete() override;
    // Accepts a null pVal, as RunWizard does.
    STDMETHODIMP RunPropertyPage(Graphics* Objects, VARIANT* Index, ZEMO_BOOL* pVal) override;
    STDMETHODIMP RunWizard(Graphics* Objects, VARIANT* Name, ZEMO_BOOL* pVal) override;
};

// The Application's RegenMethods: over the current host application's regen-method table.
HRESULT CreateRegenMethodsObject(IApplication* owner, RegenMethods** out);
