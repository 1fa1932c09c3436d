// The Vertices collection of a Graphic: an aggregate of the Graphic whose members are not provided
// yet (each answers Unimplemented).
#pragma once

#include "module.h"

class CVerticesObject : public CComObjectRootEx<CComMultiThreadModel>,
                        public IDispatchImpl<Vertices, &IID_Vertices, &LIBID_ZEMOGX, 4, 0>,
                        public ISupportErrorInfoImpl<&IID_Vertices> {
public:
    BEGIN_COM_MAP(CVerticesObject)
    COM_INTERFACE_ENTRY2(IDispatch, Vertices)
    COM_INTERFACE_ENTRY(Vertices)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The owner is the Graphic the collection lives in (its outer object).
    HRESULT Init(IGraphic* owner) {
        m_owner = owner;
        return S_OK;
    }

    STDMETHODIMP get_Application(IApplication** pVal) override { return Unimplemented(pVal); }
    STDMETHODIMP get_Count(LONG* pVal) override { return Unimplemented(pVal); }
    STDMETHODIMP get_Item(VARIANT*, IVertex** pVal) override { return Unimplemented(pVal); }
    STDMETHODIMP get_Parent(IDispatch** pVal) override { return Unimplemented(pVal); }
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override { return Unimplemented(pVal); }
    STDMETHODIMP Add(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                     VARIANT*, VARIANT*, IVertex** pVal) override {
        return Unimplemented(pVal);
    }
    STDMETHODIMP AddClose(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, IVertex** pVal) override {
        return Unimplemented(pVal);
    }
    STDMETHODIMP AddVertex(IVertex*, VARIANT*, VARIANT*) override { return gxauto::NotProvided(CLSID_XVertex); }
    STDMETHODIMP Clear(VARIANT*) override { return gxauto::NotProvided(CLSID_XVertex); }
    STDMETHODIMP Remove(VARIANT*, IVertex** pVal) override { return Unimplemented(pVal); }
    STDMETHODIMP _FindIndex(LONG, LONG* pVal) override { return Unimplemented(pVal); }
    STDMETHODIMP put_UseWorldCS(ZEMO_BOOL) override { return gxauto::NotProvided(CLSID_XVertex); }
    STDMETHODIMP get_UseWorldCS(ZEMO_BOOL* pVal) override { return Unimplemented(pVal); }

private:
    template <class T>
    static HRESULT Unimplemented(T* out) {
        return gxauto::NotProvided(CLSID_XVertex, out);
    }

    IGraphic* m_owner = nullptr; // the outer object, no reference
};
