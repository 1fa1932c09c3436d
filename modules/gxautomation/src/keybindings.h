// KeyBindings, the Application's accelerator key bindings, and KeyBinding: every member of both
// reports Unimplemented after writing its out value.
#pragma once

#include "gxmodule.h"

// Declares two COM objects, one for the collection and one for a single binding, both open to
// early-bound and late-bound callers. The collection also keeps a plain pointer to its
// Application, set by Bind and cleared by Unbind. IDispatchImpl resolves late-bound names through
// the type library LIBID_ZEMOGX at version 4.0, so the members here have to agree with the
// interfaces described there.
class CApplicationObject;

class CKeyBindingsObject : public CGXRoot,
                           public IDispatchImpl<KeyBindings, &IID_KeyBindings, &LIBID_ZEMOGX, 4, 0>,
                           public ISupportErrorInfoImpl<&IID_KeyBindings> {
public:
    // ATL answers a request for IUnknown with the first entry of the map, so that entry has to
    // remain a plain interface of this class.
    BEGIN_COM_MAP(CKeyBindingsObject)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(KeyBindings)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The given Application, else the process's (made when there is none); DbapiFail without one.
    HRESULT Bind(CApplicationObject* application);
    // No Release is due, because Bind takes no reference. It has to be called before the
    // Application goes away, or m_application would dangle.
    void Unbind() { m_application = nullptr; }

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, KeyBinding** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(ZemoKeyCategory KeyCategory, BSTR Command, LONG KeyCode, VARIANT* KeyCode2,
                     VARIANT* CommandParameter, KeyBinding** pVal) override;
    STDMETHODIMP ClearAll() override;
    STDMETHODIMP Open(BSTR Filename) override;
    STDMETHODIMP Key(LONG KeyCode, VARIANT* KeyCode2, KeyBinding** pVal) override;
    STDMETHODIMP Save(BSTR Filename) override;

private:
    CApplicationObject* m_application = nullptr; // not counted
};

// It declares no Application pointer and no Bind, so unlike the collection it needs no binding
// step after it is made.
class CKeyBindingObject : public CGXRoot,
                          public IDispatchImpl<KeyBinding, &IID_KeyBinding, &LIBID_ZEMOGX, 4, 0>,
                          public ISupportErrorInfoImpl<&IID_KeyBinding> {
public:
    BEGIN_COM_MAP(CKeyBindingObject)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(KeyBinding)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Command(BSTR* pVal) override;
    STDMETHODIMP get_CommandParameter(BSTR* pVal) override;
    STDMETHODIMP get_Enabled(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Enabled(ZEMO_BOOL value) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_KeyCategory(ZemoKeyCategory* pVal) override;
    STDMETHODIMP get_KeyCode(LONG* pVal) override;
    STDMETHODIMP get_KeyCode2(LONG* pVal) override;
    STDMETHODIMP get_KeyString(BSTR* pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Execute() override;
    STDMETHODIMP Rebind(ZemoKeyCategory KeyCategory, BSTR Command, VARIANT* CommandParameter) override;
};
