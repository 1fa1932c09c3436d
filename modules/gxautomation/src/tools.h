// The Tools collection, the Tool object and the tools' enumerator. A tool is only its (family, tool)
// pair: every answer comes from the host through IHostApplication. Tool objects are made and cached by
// the Application's tool map, one object per pair.
#pragma once

#include "application.h"
#include "gxtempl.h"

class CToolObject : public CGXRoot,
                    public IDispatchImpl<Tool, &IID_Tool, &LIBID_ZEMOGX, 4, 0>,
                    public ISupportErrorInfoImpl<&IID_Tool> {
public:
    BEGIN_COM_MAP(CToolObject)
    COM_INTERFACE_ENTRY2(IDispatch, Tool)
    COM_INTERFACE_ENTRY(Tool)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CToolObject();

    // Stores the pair and enters the Application's tool map (which takes one reference); E_FAIL for a
    // negative family or no Application.
    HRESULT Bind(CApplicationObject* app, LONG family, LONG tool);
    // The Application lets go of the tool (it detaches): host-bound members give E_FAIL from now on.
    void Detach() { m_app = nullptr; }
    LONG Family() const { return m_family; }
    LONG ToolIndex() const { return m_tool; }

    STDMETHODIMP get_Active(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Builtin(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Category(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP put_Category(LONG lcid, BSTR value) override;
    STDMETHODIMP get_CommandName(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP put_CommandName(LONG lcid, BSTR value) override;
    STDMETHODIMP get_Enabled(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Enabled(ZEMO_BOOL value) override;
    STDMETHODIMP get_ID(LONG* pVal) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_MenuText(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP put_MenuText(LONG lcid, BSTR value) override;
    STDMETHODIMP get_Parent(IApplication** pVal) override;
    STDMETHODIMP get_Prompt(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP put_Prompt(LONG lcid, BSTR value) override;
    STDMETHODIMP get_TooltipText(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP put_TooltipText(LONG lcid, BSTR value) override;
    STDMETHODIMP Activate() override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP get_Properties(Properties** pVal) override;
    STDMETHODIMP get_Status(LONG* pVal) override;
    STDMETHODIMP put_Status(LONG value) override;
    STDMETHODIMP get_Type(ZemoExtSrvType* pVal) override;

private:
    // The one host call of a member, with the Application's IHostApplication.
    template <class F>
    HRESULT WithHost(F call);
    HRESULT GetInt(LONG item, LONG* out);
    HRESULT GetText(LONG item, LONG lcid, BSTR* out);
    HRESULT PutText(LONG item, LONG lcid, BSTR value);

    CApplicationObject* m_app = nullptr; // not counted; cleared when the Application detaches
    LONG m_family = -1;
    LONG m_tool = 0;
    IUnknown* m_properties = nullptr; // the aggregated Properties, made on first request
};

class CToolsObject : public CGXRoot,
                     public IDispatchImpl<Tools, &IID_Tools, &LIBID_ZEMOGX, 4, 0>,
                     public ISupportErrorInfoImpl<&IID_Tools> {
public:
    BEGIN_COM_MAP(CToolsObject)
    COM_INTERFACE_ENTRY2(IDispatch, Tools)
    COM_INTERFACE_ENTRY(Tools)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The given Application, else the process's (made when there is none); E_FAIL without one.
    HRESULT Bind(CApplicationObject* app);

    STDMETHODIMP get_ActiveTool(Tool** pVal) override;
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, Tool** pVal) override;
    STDMETHODIMP get_Parent(IApplication** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;

private:
    // The (family, tool) an Item index names; false when it names none.
    bool Resolve(IHostApplication* host, const VARIANT& index, LONG& family, LONG& tool);

    CApplicationObject* m_app = nullptr; // not counted: the Application owns the collection
};

class CEnumTools : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CEnumTools)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CEnumTools();
    void Bind(IHostApplication* host);

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** out) override;

private:
    // Positions at the first tool of family `f` or of a later one with tools; a failing count makes
    // the enumerator exhausted and is returned.
    HRESULT Position(LONG f);

    IHostApplication* m_host = nullptr;
    LONG m_family = -1;
    LONG m_index = -1;
    LONG m_count = -1;
};

namespace gxauto {
// The Application an object is bound to, with a reference: InvalidPointer for a null out, a bare
// E_FAIL without one.
HRESULT BoundApplication(CApplicationObject* app, IApplication** out);
// The Application's IHostApplication (its outer answers it); E_FAIL without an Application. The
// caller releases it.
HRESULT HostOf(CApplicationObject* app, IHostApplication** out);
} // namespace gxauto

// The Tool object of a pair: found in the Application's tool map, or (with `create`) made and entered
// there. Answered without a reference.
HRESULT ToolObjectFromHost(LONG family, LONG tool, CToolObject** out, BOOL create, CApplicationObject* app);
// The Application detaches: every Tool of the map forgets it and the map's references go.
void ReleaseToolMap(std::map<ULONG, CToolObject*>& map);
