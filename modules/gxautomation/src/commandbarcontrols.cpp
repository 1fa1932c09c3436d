// CommandBarControls and CommandBarControl over the host's command-bar tree.
#include "commandbars.h"

#include "tools.h"

namespace {

// Every Err_Report call below passes this class id as the source, so failures are attributed to
// the Application and not to the control. Simple getters go through Read, which looks at the
// host's record on each call; setters that would change an existing control end in
// ControlUnimplemented, while Add passes a new control on to the host.
const GUID& kControlSource = CLSID_XApplication;

// The caption of a new control (string 5012).
constexpr UINT kNewControlCaption = 5012;

// __LINE__ is taken here, so the unsupported members all report the same position; only the call
// that failed tells them apart.
HRESULT ControlUnimplemented() {
    return Err_Report_Unimplemented(kControlSource, __LINE__, __FILE__);
}

// Gives the result a defined value before failing, so a client that ignores the error finds null,
// zero or the given default there. A null out pointer is tolerated and still yields the
// unimplemented error.
template <class T>
HRESULT ControlUnimplemented(T* out, T value = T{}) {
    if (out) *out = value;
    return ControlUnimplemented();
}

// Answers for a missing record and also for one of an unsuitable type, as when get_Controls is
// asked of a control that is not a popup.
HRESULT ControlNoRecord() {
    return Err_Report_Unexpected(kControlSource, __LINE__, __FILE__);
}

// The bound pointer goes through LiveApplication first, so an application that is no longer the
// current one gives an error and is not called. QueryInterface adds the reference that the client
// must release.
HRESULT ControlApplicationOf(CApplicationObject* bound, IApplication** out) {
    if (!out) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *out = nullptr;
    CApplicationObject* app = gxbars::LiveApplication(bound);
    if (!app) return Err_Report_Unexpected(kControlSource, __LINE__, __FILE__);
    return static_cast<IApplication*>(app)->QueryInterface(IID_IApplication, reinterpret_cast<void**>(out));
}

// Each call makes a new BSTR that passes to the client, so no client holds a pointer into the
// host's record.
BSTR ControlText(const std::string& field) {
    return gxauto::AnsiToBstr(field.c_str(), -1);
}

} // namespace

// get_Item, Add and FindCommandBarControl call this with `create` TRUE and add a reference
// themselves before handing the result out; a new caller has to do likewise.
HRESULT CommandBarControlObjectFromHost(CommandBarRecord* record, CCommandBarControlObject** out, BOOL create,
                                        CApplicationObject* app) {
    return BarObjectOfRecord<CCommandBarControlObject, CommandBarControl>(record, out, create, app,
                                                                          IID_CommandBarControl);
}

// ---- CommandBarControl --------------------------------------------------------------------------

template <class T, class F>
HRESULT CCommandBarControlObject::Read(T* out, F read) {
    // The order matters: the pointer is checked, the result cleared, then the record checked. A
    // control without a record thus gives 0 or null along with the error, and `read` runs only
    // when there is a record to look at.
    if (!out) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *out = T{};
    if (!m_record) return ControlNoRecord();
    *out = read(*m_record);
    return S_OK;
}

// The group start is worked out from the sibling just before. For the children A, separator, B,
// the walk for B ends with `previous` on the separator and gives true; for A it never advances,
// `previous` stays null and the result is false. m_record must not be null; both callers check it
// first.
bool CCommandBarControlObject::BeginsGroup() const {
    if (!m_record->parent) return false;
    const CommandBarRecord* previous = nullptr;
    for (const CommandBarRecord* c = m_record->parent->firstChild; c && c != m_record; c = c->next)
        previous = c;
    return previous && previous->type == BAR_SEPARATOR;
}

STDMETHODIMP CCommandBarControlObject::get_Application(IApplication** pVal) {
    return ControlApplicationOf(m_app, pVal);
}

STDMETHODIMP CCommandBarControlObject::get_BeginGroup(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *pVal = 0;
    if (!m_record) return ControlNoRecord();
    *pVal = BeginsGroup() ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CCommandBarControlObject::put_BeginGroup(ZEMO_BOOL value) {
    if (!m_record) return ControlNoRecord();
    // Any non-zero value counts as true, so 1 and -1 mean the same.
    const bool wanted = (USHORT(value) & 0xFFFF) != 0;
    // Writing the state the control already has succeeds without touching the host. Directly after
    // a separator, -1 gives S_OK and 0 gives the unimplemented error.
    return wanted == BeginsGroup() ? S_OK : ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Builtin(ZEMO_BOOL* pVal) {
    // Automation's true is -1 (all bits set), so the host's flag is translated, not cast.
    return Read(pVal, [](const CommandBarRecord& r) { return ZEMO_BOOL(r.builtin ? -1 : 0); });
}

STDMETHODIMP CCommandBarControlObject::get_Caption(BSTR* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ControlText(r.caption); });
}

STDMETHODIMP CCommandBarControlObject::put_Caption(BSTR value) {
    // Null text is told apart as a bad pointer; other text gets the unimplemented error.
    if (!value) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_CommandBar(CommandBar** pVal) {
    return ControlUnimplemented(pVal);
}

STDMETHODIMP CCommandBarControlObject::get_Controls(CommandBarControls** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // A control that is not a popup fails just like one without a record, with *pVal already null.
    if (!m_record || m_record->type != BAR_CONTROL_POPUP) return ControlNoRecord();
    return KeptControls(pVal);
}

STDMETHODIMP CCommandBarControlObject::get_Description(BSTR* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ControlText(r.description); });
}

STDMETHODIMP CCommandBarControlObject::put_Description(BSTR) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Enabled(ZEMO_BOOL* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ZEMO_BOOL(r.enabled ? -1 : 0); });
}

STDMETHODIMP CCommandBarControlObject::put_Enabled(ZEMO_BOOL) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Height(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.height); });
}

STDMETHODIMP CCommandBarControlObject::put_Height(DOUBLE) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_ID(LONG* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return LONG(r.id); });
}

STDMETHODIMP CCommandBarControlObject::get_Index(LONG* pVal) {
    // Read would clear the result to 0, which is a valid index. Here -1 stands for failure, and it
    // is also what IndexOf gives for a record marked `skip`.
    if (!pVal) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *pVal = -1;
    if (!m_record) return ControlNoRecord();
    *pVal = gxbars::IndexOf(m_record);
    return S_OK;
}

STDMETHODIMP CCommandBarControlObject::get_Left(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.left); });
}

STDMETHODIMP CCommandBarControlObject::get_OLEMenuGroup(ZemoOleMenuGroup* pVal) {
    return ControlUnimplemented(pVal, zemoOleMenuGroupNone);
}

STDMETHODIMP CCommandBarControlObject::put_OLEMenuGroup(ZemoOleMenuGroup) {
    return ControlUnimplemented();
}

// The record has no action field of its own: the action a control runs is read from its caption, the
// text the host shows for it and passes to the command it runs.
STDMETHODIMP CCommandBarControlObject::get_OnAction(VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    // VariantInit frees nothing, as suits an out parameter whose old content is undefined. If the
    // record is missing, the client is left with an empty variant.
    VariantInit(pVal);
    if (!m_record) return ControlNoRecord();
    pVal->vt = VT_BSTR;
    pVal->bstrVal = ControlText(m_record->caption);
    // The variant is already marked as text, so a null string is replaced by an allocated empty
    // one.
    if (!pVal->bstrVal) pVal->bstrVal = SysAllocString(u"");
    return S_OK;
}

STDMETHODIMP CCommandBarControlObject::put_OnAction(VARIANT*) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Parameter(BSTR* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ControlText(r.parameter); });
}

STDMETHODIMP CCommandBarControlObject::put_Parameter(BSTR) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Parent(IDispatch** pVal) {
    return ControlUnimplemented(pVal);
}

STDMETHODIMP CCommandBarControlObject::get_Tag(BSTR* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ControlText(r.tag); });
}

STDMETHODIMP CCommandBarControlObject::put_Tag(BSTR) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Temporary(ZEMO_BOOL* pVal) {
    return ControlUnimplemented(pVal);
}

STDMETHODIMP CCommandBarControlObject::put_Temporary(ZEMO_BOOL) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_TooltipText(LONG, BSTR* pVal) {
    // The LONG argument plays no part: the record has one tooltip, given for every value.
    return Read(pVal, [](const CommandBarRecord& r) { return ControlText(r.tooltip); });
}

STDMETHODIMP CCommandBarControlObject::put_TooltipText(LONG, BSTR) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Top(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.top); });
}

STDMETHODIMP CCommandBarControlObject::get_Type(ZemoControlType* pVal) {
    // The host's number is cast without a table, so its type codes have to agree with
    // ZemoControlType. Add relies on the same match when it compares Type with the BAR_CONTROL_
    // codes.
    return Read(pVal, [](const CommandBarRecord& r) { return ZemoControlType(r.type); });
}

STDMETHODIMP CCommandBarControlObject::get_Visible(ZEMO_BOOL* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ZEMO_BOOL(r.visible ? -1 : 0); });
}

STDMETHODIMP CCommandBarControlObject::put_Visible(ZEMO_BOOL) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::get_Width(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.width); });
}

STDMETHODIMP CCommandBarControlObject::put_Width(DOUBLE) {
    return ControlUnimplemented();
}

// The record crosses as its 32-bit handle.
STDMETHODIMP CCommandBarControlObject::get__Info(LONG* pVal) {
    // The lambda takes the record by reference, so &r is the address of the host's record and not
    // of a copy. GetControlList turns the number back into that pointer.
    return Read(pVal, [](const CommandBarRecord& r) { return LONG(HostHandleToI4(&r)); });
}

STDMETHODIMP CCommandBarControlObject::Copy(CommandBar*, VARIANT*, CommandBarControl** pVal) {
    // *pVal becomes null with the error, so a client has nothing to release after a failed Copy;
    // Move does the same.
    return ControlUnimplemented(pVal);
}

STDMETHODIMP CCommandBarControlObject::Delete(VARIANT*) {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::Execute() {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::Move(CommandBar*, VARIANT*, CommandBarControl** pVal) {
    return ControlUnimplemented(pVal);
}

STDMETHODIMP CCommandBarControlObject::Reset() {
    return ControlUnimplemented();
}

STDMETHODIMP CCommandBarControlObject::SetFocus() {
    return ControlUnimplemented();
}

// ---- CommandBarControls -------------------------------------------------------------------------

CCommandBarControlsObject::~CCommandBarControlsObject() {
    // Clears the remembered pointer to this collection, so it does not outlive the object; a slot
    // that already holds another collection is left alone. This comes before the parent's release,
    // which may be the last one and end the parent.
    if (m_slot && *m_slot == this) *m_slot = nullptr;
    if (IUnknown* parent = m_parent) {
        // Nulled before the release, so any code that the release runs no longer finds the parent
        // here.
        m_parent = nullptr;
        parent->Release();
    }
}

HRESULT CCommandBarControlsObject::Bind(IUnknown* parent, CommandBarControls** slot, CApplicationObject* app) {
    // The application is settled before the parent's AddRef, so a failed Bind leaves no reference
    // to undo.
    if (!app) app = GetApplicationObject(TRUE);
    if (!app) return Err_Report_DbapiFail(kControlSource, __LINE__, __FILE__);
    if (parent) parent->AddRef();
    m_parent = parent;
    m_slot = slot;
    m_app = app;
    return S_OK;
}

// Finds the record whose children are the collection's items. The parent may be a popup control or
// a bar, so both interfaces are tried in turn, and its _Info handle is converted back to the
// pointer. The record is asked for anew on each call; null means the parent is gone or has no
// record.
CommandBarRecord* CCommandBarControlsObject::GetControlList() {
    if (!m_parent) return nullptr;
    LONG info = 0;
    HRESULT hr = E_FAIL;
    CommandBarControl* control = nullptr;
    CommandBar* bar = nullptr;
    if (SUCCEEDED(m_parent->QueryInterface(IID_CommandBarControl, reinterpret_cast<void**>(&control)))) {
        hr = control->get__Info(&info);
        control->Release();
    } else if (SUCCEEDED(m_parent->QueryInterface(IID_CommandBar, reinterpret_cast<void**>(&bar)))) {
        hr = bar->get__Info(&info);
        bar->Release();
    }
    // A failed get__Info may have left an error object on the thread. It is dropped here, because
    // callers report their own error or, like get_Count, none.
    SetErrorInfo(0, nullptr);
    return SUCCEEDED(hr) ? static_cast<CommandBarRecord*>(I4ToHostHandle(info)) : nullptr;
}

// No reference is added, so the pointer is only borrowed by the caller.
STDMETHODIMP CCommandBarControlsObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<CommandBarControls*>(this);
    return S_OK;
}

STDMETHODIMP CCommandBarControlsObject::get_Application(IApplication** pVal) {
    return ControlApplicationOf(m_app, pVal);
}

STDMETHODIMP CCommandBarControlsObject::get_Count(LONG* pVal) {
    // ChildCount takes null, so a parent without a record gives a count of 0 and S_OK, whereas
    // get_Item fails in that case.
    if (!pVal) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *pVal = gxbars::ChildCount(GetControlList());
    return S_OK;
}

STDMETHODIMP CCommandBarControlsObject::get_Item(VARIANT* Index, CommandBarControl** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *pVal = nullptr;
    CommandBarRecord* list = GetControlList();
    // ChildOfIndex reads the parent's children without a null check, so the list has to be checked
    // first.
    if (!list) return ControlNoRecord();
    CommandBarRecord* record = nullptr;
    HRESULT hr = gxbars::ChildOfIndex(list, Index, &record);
    if (FAILED(hr)) return hr;
    CCommandBarControlObject* control = nullptr;
    hr = CommandBarControlObjectFromHost(record, &control, TRUE, gxbars::LiveApplication(m_app));
    if (FAILED(hr) || !control) return ControlNoRecord();
    // This is the client's reference, taken only once nothing more can fail.
    control->AddRef();
    *pVal = control;
    return S_OK;
}

STDMETHODIMP CCommandBarControlsObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kControlSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_parent) return ControlNoRecord();
    // QueryInterface adds a reference for the client, separate from the one this collection holds
    // on its parent.
    return m_parent->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CCommandBarControlsObject::get__NewEnum(IUnknown** pVal) {
    return ControlUnimplemented(pVal);
}

STDMETHODIMP CCommandBarControlsObject::Add(ZemoControlType Type, VARIANT* ID, VARIANT* Parameter, VARIANT* Before,
                                            VARIANT* Temporary, CommandBarControl** pVal) {
    if (pVal) *pVal = nullptr;
    CommandBarRecord* parent = GetControlList();
    if (!parent) return ControlNoRecord();
    LONG id = 0, before = -1;
    // A missing or unusable ID counts as 0, and a missing Before as -1, so neither makes the call
    // fail.
    if (!VarGetLong(ID, &id, FALSE)) id = 0;
    if (!VarGetLong(Before, &before, FALSE)) before = -1;
    // The description the host copies; it goes with this call on every path.
    CommandBarRecord description;
    description.builtin = 0;
    description.enabled = 1;
    description.visible = 1;
    description.id = id;
    description.type = Type;
    // The caption is cut to at most 259 characters.
    description.caption = gxauto::LoadText(kNewControlCaption).substr(0, 259);
    description.insertPosition = before;
    // The parent's type decides what may be added. Under a toolbar a button is a valid request
    // that is not supported, and other types are invalid arguments; menu bars and popups take
    // buttons and popups.
    if (parent->type == BAR_TYPE_TOOLBAR)
        return LONG(Type) == BAR_CONTROL_BUTTON ? ControlUnimplemented() : Err_Report_InvalidArg(kControlSource, __LINE__, __FILE__);
    if (parent->type != BAR_TYPE_MENU_BAR && parent->type != BAR_CONTROL_POPUP) return ControlNoRecord();
    if (LONG(Type) != BAR_CONTROL_BUTTON && LONG(Type) != BAR_CONTROL_POPUP) return Err_Report_InvalidArg(kControlSource, __LINE__, __FILE__);
    IHostApplication* host = nullptr;
    HRESULT hr = gxauto::HostOf(gxbars::LiveApplication(m_app), &host);
    if (FAILED(hr)) return hr;
    // One variable serves both ways: it goes in as the parent and is read back as the new
    // control's record.
    void* record = parent;
    hr = host->AddCommandBarControl(0, &record, &description);
    host->Release();
    if (FAILED(hr)) return hr;
    // A client may decline the result; the control has been added by then, and no wrapper is
    // looked up or made for it.
    if (!pVal) return S_OK;
    CCommandBarControlObject* control = nullptr;
    hr = CommandBarControlObjectFromHost(static_cast<CommandBarRecord*>(record), &control, TRUE,
                                         gxbars::LiveApplication(m_app));
    if (FAILED(hr)) return hr;
    control->AddRef();
    *pVal = control;
    return S_OK;
}
