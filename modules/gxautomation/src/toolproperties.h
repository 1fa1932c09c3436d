// A tool's named properties: the Properties collection aggregated into its Tool, its Property objects
// (cached by exact name while the collection lives) and their enumerator. Every value lives in the
// host and is reached through IHostApplication.
#pragma once

#include "gxmodule.h"
#include "propertymembers.h"
#include "gxobject.h"

#include <gxsupport.h>

#include <utility>
#include <vector>

class CToolPropertyObject;

class CToolPropertiesObject : public CGXRoot,
                              public IDispatchImpl<Properties, &IID_Properties, &LIBID_ZEMOGX, 4, 0>,
                              public ISupportErrorInfoImpl<&IID_Properties> {
public:
    BEGIN_COM_MAP(CToolPropertiesObject)
    COM_INTERFACE_ENTRY2(IDispatch, Properties)
    COM_INTERFACE_ENTRY(Properties)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    HRESULT Bind(LONG family, LONG tool);
    // The cache goes; its properties forget the collection. Harmless a second time.
    void FinalRelease();
    // Drops the cache entry of a property (its Delete).
    void Forget(CToolPropertyObject* property);

    GX_PROPERTIES_MEMBERS

private:
    // Makes a property of `name`, enters it in the cache and hands out its Property interface.
    HRESULT Make(BSTR name, LONG id, Property** out);

    LONG m_family = -1;
    LONG m_tool = -1;
    std::vector<std::pair<BSTR, CToolPropertyObject*>> m_cache; // one reference each
};

class CToolPropertyObject : public CGXRoot,
                            public IDispatchImpl<Property, &IID_Property, &LIBID_ZEMOGX, 4, 0>,
                            public ISupportErrorInfoImpl<&IID_Property> {
public:
    BEGIN_COM_MAP(CToolPropertyObject)
    COM_INTERFACE_ENTRY2(IDispatch, Property)
    COM_INTERFACE_ENTRY(Property)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CToolPropertyObject();
    HRESULT Bind(CToolPropertiesObject* collection, LONG family, LONG tool, BSTR name, LONG id);
    // The collection is gone.
    void ForgetCollection() { m_collection = nullptr; }

    GX_PROPERTY_MEMBERS

private:
    // One host call with the property's name as a VT_BSTR VARIANT: Unexpected when the host is
    // unreachable, OutOfMemory when the name cannot be copied.
    template <class F>
    HRESULT WithName(F call);

    CToolPropertiesObject* m_collection = nullptr; // not counted; cleared when it goes
    LONG m_family = -1;
    LONG m_tool = -1;
    BSTR m_name = nullptr;
    LONG m_id = 0;
};

class CToolEnumProperties : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CToolEnumProperties)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CToolEnumProperties();
    void Bind(CToolPropertiesObject* collection, ULONG position);

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** out) override;

private:
    CToolPropertiesObject* m_collection = nullptr; // counted
    ULONG m_position = 0;
};
