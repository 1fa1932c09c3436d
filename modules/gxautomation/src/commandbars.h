// The CommandBars collection, CommandBar, CommandBarControls and CommandBarControl over the host's
// command-bar tree. Each bar or control object is registered in its record's wrapper field, so every
// lookup of one record gives one object; the host tells it (SetObject(null)) when the record goes.
#pragma once

#include "application.h"
#include "gxtempl.h"

class CCommandBarControlsObject;

// A wrapper of one record: SetObject moves the record's wrapper field to this object.
template <class Derived, class Primary>
class CBarRecordSink : public IWrapperNotifySink {
public:
    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override {
        if (m_record && m_record->wrapper == this) m_record->wrapper = nullptr;
        m_record = static_cast<CommandBarRecord*>(record);
        if (m_record) m_record->wrapper = this;
        return S_OK;
    }
    STDMETHODIMP GetUnknown(IUnknown** unknown) override {
        if (!unknown) return E_POINTER;
        *unknown = static_cast<Primary*>(static_cast<Derived*>(this));
        return S_OK;
    }

protected:
    CommandBarRecord* m_record = nullptr;
};

// A bar or control object: its record, its Application (not counted) and its Controls collection
// (made on first request and kept without a count: the collection counts its owner, so that a script
// holding only the collection keeps the bar it lists, and clears the slot when it goes).
template <class Derived, class Primary>
class CBarOwner : public CBarRecordSink<Derived, Primary> {
public:
    ~CBarOwner();
    // The given Application, else the process's (made when there is none; DbapiFail without one),
    // then the record.
    HRESULT Bind(CommandBarRecord* record, CApplicationObject* app);

protected:
    // The kept Controls, made and bound to this object on the first request (E_FAIL without memory).
    HRESULT KeptControls(CommandBarControls** out);

    CApplicationObject* m_app = nullptr;
    CommandBarControls* m_controls = nullptr;
};

class CCommandBarsObject : public CGXRoot,
                           public IDispatchImpl<CommandBars, &IID_CommandBars, &LIBID_ZEMOGX, 4, 0>,
                           public ISupportErrorInfoImpl<&IID_CommandBars>,
                           public CBarRecordSink<CCommandBarsObject, CommandBars> {
public:
    BEGIN_COM_MAP(CCommandBarsObject)
    COM_INTERFACE_ENTRY2(IDispatch, CommandBars)
    COM_INTERFACE_ENTRY(CommandBars)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    ~CCommandBarsObject();
    // The given Application, else the process's (made when there is none): its root record.
    HRESULT Bind(CApplicationObject* app);

    STDMETHODIMP get_ActiveMenuBar(CommandBar** pVal) override;
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, CommandBar** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(BSTR Name, VARIANT* Position, VARIANT* MenuBar, VARIANT* Temporary, CommandBar** pVal) override;
    STDMETHODIMP AddTabbedBar(CommandBar* Bar, VARIANT* Position) override;
    STDMETHODIMP FindControl(ZemoControlType Type, VARIANT* ID, VARIANT* Tag, VARIANT* Visible,
                             CommandBarControl** pVal) override;
    STDMETHODIMP FindControlId(ZemoControlType Type, VARIANT* CommandName, VARIANT* Caption, VARIANT* Tag,
                               VARIANT* Visible, LONG* pVal) override;
    STDMETHODIMP Open(BSTR Filename, VARIANT* Sections) override;
    STDMETHODIMP Save(BSTR Filename, VARIANT* Sections) override;

private:
    HRESULT File(BSTR name, VARIANT* sections, bool save);

    CApplicationObject* m_app = nullptr; // not counted: the Application owns the collection
};

class CCommandBarObject : public CGXRoot,
                          public IDispatchImpl<CommandBar, &IID_CommandBar, &LIBID_ZEMOGX, 4, 0>,
                          public ISupportErrorInfoImpl<&IID_CommandBar>,
                          public CBarOwner<CCommandBarObject, CommandBar> {
public:
    BEGIN_COM_MAP(CCommandBarObject)
    COM_INTERFACE_ENTRY2(IDispatch, CommandBar)
    COM_INTERFACE_ENTRY(CommandBar)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()


    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Builtin(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Controls(CommandBarControls** pVal) override;
    STDMETHODIMP get_Enabled(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Enabled(ZEMO_BOOL value) override;
    STDMETHODIMP get_Height(DOUBLE* pVal) override;
    STDMETHODIMP put_Height(DOUBLE value) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_Left(DOUBLE* pVal) override;
    STDMETHODIMP put_Left(DOUBLE value) override;
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP put_Name(BSTR value) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Position(ZemoBarPosition* pVal) override;
    STDMETHODIMP put_Position(ZemoBarPosition value) override;
    STDMETHODIMP get_Protection(ZemoBarProtection* pVal) override;
    STDMETHODIMP put_Protection(ZemoBarProtection value) override;
    STDMETHODIMP get_RowIndex(LONG* pVal) override;
    STDMETHODIMP put_RowIndex(LONG value) override;
    STDMETHODIMP get_TabIndex(LONG* pVal) override;
    STDMETHODIMP put_TabIndex(LONG value) override;
    STDMETHODIMP get_Tabs(CommandBars** pVal) override;
    STDMETHODIMP get_Temporary(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Temporary(ZEMO_BOOL value) override;
    STDMETHODIMP get_Top(DOUBLE* pVal) override;
    STDMETHODIMP put_Top(DOUBLE value) override;
    STDMETHODIMP get_Type(ZemoBarType* pVal) override;
    STDMETHODIMP get_Visible(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Visible(ZEMO_BOOL value) override;
    STDMETHODIMP get_Width(DOUBLE* pVal) override;
    STDMETHODIMP put_Width(DOUBLE value) override;
    STDMETHODIMP get__Info(LONG* pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP FindControl(ZemoControlType Type, VARIANT* ID, VARIANT* Tag, VARIANT* Visible, VARIANT* Recursive,
                             CommandBarControl** pVal) override;
    STDMETHODIMP Reset() override;

private:
    // A getter of the record: InvalidPointer for a null out, E_FAIL without a record.
    template <class T, class F>
    HRESULT Read(T* out, F read);
};

class CCommandBarControlObject : public CGXRoot,
                                 public IDispatchImpl<CommandBarControl, &IID_CommandBarControl, &LIBID_ZEMOGX, 4, 0>,
                                 public ISupportErrorInfoImpl<&IID_CommandBarControl>,
                                 public CBarOwner<CCommandBarControlObject, CommandBarControl> {
public:
    BEGIN_COM_MAP(CCommandBarControlObject)
    COM_INTERFACE_ENTRY2(IDispatch, CommandBarControl)
    COM_INTERFACE_ENTRY(CommandBarControl)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()


    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_BeginGroup(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_BeginGroup(ZEMO_BOOL value) override;
    STDMETHODIMP get_Builtin(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Caption(BSTR* pVal) override;
    STDMETHODIMP put_Caption(BSTR value) override;
    STDMETHODIMP get_CommandBar(CommandBar** pVal) override;
    STDMETHODIMP get_Controls(CommandBarControls** pVal) override;
    STDMETHODIMP get_Description(BSTR* pVal) override;
    STDMETHODIMP put_Description(BSTR value) override;
    STDMETHODIMP get_Enabled(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Enabled(ZEMO_BOOL value) override;
    STDMETHODIMP get_Height(DOUBLE* pVal) override;
    STDMETHODIMP put_Height(DOUBLE value) override;
    STDMETHODIMP get_ID(LONG* pVal) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_Left(DOUBLE* pVal) override;
    STDMETHODIMP get_OLEMenuGroup(ZemoOleMenuGroup* pVal) override;
    STDMETHODIMP put_OLEMenuGroup(ZemoOleMenuGroup value) override;
    STDMETHODIMP get_OnAction(VARIANT* pVal) override;
    STDMETHODIMP put_OnAction(VARIANT* value) override;
    STDMETHODIMP get_Parameter(BSTR* pVal) override;
    STDMETHODIMP put_Parameter(BSTR value) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Tag(BSTR* pVal) override;
    STDMETHODIMP put_Tag(BSTR value) override;
    STDMETHODIMP get_Temporary(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Temporary(ZEMO_BOOL value) override;
    STDMETHODIMP get_TooltipText(LONG lcid, BSTR* pVal) override;
    STDMETHODIMP put_TooltipText(LONG lcid, BSTR value) override;
    STDMETHODIMP get_Top(DOUBLE* pVal) override;
    STDMETHODIMP get_Type(ZemoControlType* pVal) override;
    STDMETHODIMP get_Visible(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Visible(ZEMO_BOOL value) override;
    STDMETHODIMP get_Width(DOUBLE* pVal) override;
    STDMETHODIMP put_Width(DOUBLE value) override;
    STDMETHODIMP get__Info(LONG* pVal) override;
    STDMETHODIMP Copy(CommandBar* Bar, VARIANT* Before, CommandBarControl** pVal) override;
    STDMETHODIMP Delete(VARIANT* Temporary) override;
    STDMETHODIMP Execute() override;
    STDMETHODIMP Move(CommandBar* Bar, VARIANT* Before, CommandBarControl** pVal) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP SetFocus() override;

private:
    // A getter of the record: InvalidPointer for a null out, Unexpected without a record.
    template <class T, class F>
    HRESULT Read(T* out, F read);
    // The record's BeginGroup state: its previous sibling is a separator.
    bool BeginsGroup() const;
};

class CCommandBarControlsObject : public CGXRoot,
                                  public IDispatchImpl<CommandBarControls, &IID_CommandBarControls, &LIBID_ZEMOGX, 4, 0>,
                                  public ISupportErrorInfoImpl<&IID_CommandBarControls>,
                                  public IWrapperNotifySink {
public:
    BEGIN_COM_MAP(CCommandBarControlsObject)
    COM_INTERFACE_ENTRY2(IDispatch, CommandBarControls)
    COM_INTERFACE_ENTRY(CommandBarControls)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    END_COM_MAP()

    ~CCommandBarControlsObject();
    // The owner (a CommandBar or CommandBarControl object, counted), the owner's slot that keeps this
    // collection (cleared when the collection goes) and the Application.
    HRESULT Bind(IUnknown* parent, CommandBarControls** slot, CApplicationObject* app);
    // The owner's record, through its _Info; null without one.
    CommandBarRecord* GetControlList();

    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void*) override { return S_OK; }
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, CommandBarControl** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(ZemoControlType Type, VARIANT* ID, VARIANT* Parameter, VARIANT* Before, VARIANT* Temporary,
                     CommandBarControl** pVal) override;

private:
    IUnknown* m_parent = nullptr;          // counted
    CommandBarControls** m_slot = nullptr; // the owner's slot naming this collection
    CApplicationObject* m_app = nullptr;
};

namespace gxbars {
// The Application an object was bound to while it is still the process's; null once it is gone.
CApplicationObject* LiveApplication(CApplicationObject* app);
// The children of a record that its siblings count (skip flag 0), and the n-th of them (from 0; null
// out of range).
LONG ChildCount(const CommandBarRecord* record);
CommandBarRecord* NthChild(const CommandBarRecord* record, LONG n);
// The position among the counted children of the parent: -1 for a skipped record, 0 without parent.
LONG IndexOf(const CommandBarRecord* record);
// The child an Item index names among a record's children (a position among the counted ones, or a
// caption in any case); its failure reported with the Application's class.
HRESULT ChildOfIndex(const CommandBarRecord* parent, VARIANT* index, CommandBarRecord** out);
// A control search: type (0: any), id (0: not used), texts (empty: not used), visible.
struct Criteria {
    LONG type = 0;
    ULONG id = 0;
    std::string commandName, caption, tag;
    bool visible = true;
};
} // namespace gxbars

HRESULT CommandBarObjectFromHost(CommandBarRecord* record, CCommandBarObject** out, BOOL create,
                                 CApplicationObject* app);
HRESULT CommandBarControlObjectFromHost(CommandBarRecord* record, CCommandBarControlObject** out, BOOL create,
                                        CApplicationObject* app);
// Depth first from `first` and its siblings (children before the next sibling): the first control
// matching, with a reference; E_FAIL when none does.
HRESULT FindCommandBarControl(CommandBarRecord* first, const gxbars::Criteria& criteria, CommandBarControl** out,
                              CApplicationObject* app);

// ---- the owners ---------------------------------------------------------------------------------

template <class Derived, class Primary>
CBarOwner<Derived, Primary>::~CBarOwner() {
    // A kept collection counts its owner, so none is left here.
    this->SetObject(nullptr);
}

template <class Derived, class Primary>
HRESULT CBarOwner<Derived, Primary>::Bind(CommandBarRecord* record, CApplicationObject* app) {
    if (!app) app = GetApplicationObject(TRUE);
    if (!app) return Err_Report_DbapiFail(CLSID_XApplication, __LINE__, __FILE__);
    m_app = app;
    return this->SetObject(record);
}

template <class Derived, class Primary>
HRESULT CBarOwner<Derived, Primary>::KeptControls(CommandBarControls** out) {
    if (m_controls) {
        m_controls->AddRef();
        *out = m_controls;
        return S_OK;
    }
    CComObject<CCommandBarControlsObject>* made = nullptr;
    if (FAILED(gxauto::NewObject(&made))) return gxauto::Bare(E_FAIL);
    made->AddRef();
    const HRESULT hr = made->Bind(static_cast<Primary*>(static_cast<Derived*>(this)), &m_controls, m_app);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    m_controls = made;
    *out = made; // the caller's reference
    return S_OK;
}

// The object of a record: the one its wrapper field holds when it is of this kind (Unexpected when a
// search made the other kind of it), else, with `create`, a new one bound to the record (Unexpected
// without `create` or memory). Answered without a reference.
template <class Object, class Itf>
HRESULT BarObjectOfRecord(CommandBarRecord* record, Object** out, BOOL create, CApplicationObject* app, REFIID iid) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *out = nullptr;
    if (record->wrapper) {
        IUnknown* unk = nullptr;
        Itf* itf = nullptr;
        if (FAILED(record->wrapper->GetUnknown(&unk)) || !unk ||
            FAILED(unk->QueryInterface(iid, reinterpret_cast<void**>(&itf))))
            return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
        itf->Release();
        *out = static_cast<Object*>(itf);
        return S_OK;
    }
    CComObject<Object>* made = nullptr;
    if (!create || FAILED(gxauto::NewObject(&made))) return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    const HRESULT hr = made->Bind(record, app);
    if (FAILED(hr)) {
        delete made;
        return hr;
    }
    *out = made;
    return S_OK;
}
