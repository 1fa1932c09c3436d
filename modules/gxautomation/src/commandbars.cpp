// The CommandBars collection and CommandBar over the host's command-bar tree, and the tree operations
// that the controls share.
#include "commandbars.h"

#include "tools.h"

#include <gxole.h>
#include <gxwin.h>

#include <cwctype>

namespace {

// Every Err_Report call below names this class id as the source, so errors from bars are
// attributed to the Application. Searches by position, caption or criteria all work directly on
// the host's linked records, and a wrapper is asked for only once a record has been found.
const GUID& kBarSource = CLSID_XApplication;

HRESULT BarUnimplemented() {
    return Err_Report_Unimplemented(kBarSource, __LINE__, __FILE__);
}

// Sets the result before failing, so the client sees null, zero or the named default and no stale
// value.
template <class T>
HRESULT BarUnimplemented(T* out, T value = T{}) {
    if (out) *out = value;
    return BarUnimplemented();
}

// An optional text argument in ANSI; empty for a missing, non-text or empty one.
std::string OptionalText(VARIANT* v) {
    // The BSTR from VarGetBSTR is owned here and freed after conversion. ANSI is needed because
    // the records keep their texts that way and Matches compares them as they are.
    BSTR text = nullptr;
    if (!VarGetBSTR(v, &text)) return {};
    std::string ansi = gx::BstrToAnsi(text);
    SysFreeString(text);
    return ansi;
}

// The fallback applies only when the argument cannot be read as a Boolean; an explicit false is
// kept even where the fallback is true.
bool OptionalBool(VARIANT* v, bool fallback) {
    int value = 0;
    return VarGetBoolean(v, &value) ? value != 0 : fallback;
}

// The record after `r` in depth-first order (children first); null past the last sibling of `stop`'s
// children.
CommandBarRecord* NextInWalk(CommandBarRecord* r, const CommandBarRecord* stop) {
    if (r->firstChild) return r->firstChild;
    // Climbs until a record has a next sibling. With A holding A1 and A2, and B after A, the order
    // is A, A1, A2, B: from A2 the loop goes up to A and returns B. Reaching `stop` ends the walk
    // before it leaves that level.
    for (; r && r != stop; r = r->parent)
        if (r->next) return r->next;
    return nullptr;
}

// Wide texts equal but for case.
bool SameNoCase(std::u16string_view a, std::u16string_view b) {
    // Characters are compared one for one, so texts of different length can be ruled out at once.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
    return true;
}

bool Matches(const CommandBarRecord& r, const gxbars::Criteria& c) {
    // Visibility and type are conditions that must hold: with `visible` set, hidden records are
    // passed over, and type 0 accepts every type.
    if (!(r.visible || !c.visible)) return false;
    if (c.type != 0 && c.type != r.type) return false;
    auto same = [](const std::string& want, const std::string& have) { return !want.empty() && !have.empty() && want == have; };
    // One of these is enough: a record with the wanted tag matches even if its id differs. An id
    // of 0 or an empty text counts as not given, so two empty tags do not match. Case matters
    // here, unlike in the caption lookup of ChildOfIndex.
    return (c.id != 0 && c.id == ULONG(r.id)) || same(c.commandName, r.commandName) || same(c.caption, r.caption) ||
           same(c.tag, r.tag);
}

} // namespace

// ---- the tree operations ------------------------------------------------------------------------

CApplicationObject* gxbars::LiveApplication(CApplicationObject* app) {
    // Only addresses are compared, so `app` is not dereferenced and may be a pointer whose object
    // has gone. Callers get null unless it is the application now in the slot.
    return app && app == gxauto::ApplicationSlot() ? app : nullptr;
}

LONG gxbars::ChildCount(const CommandBarRecord* record) {
    // Records marked `skip` are left out here as in NthChild and IndexOf, so valid positions run
    // from 0 to the count less one. A null record has no children.
    LONG n = 0;
    for (const CommandBarRecord* c = record ? record->firstChild : nullptr; c; c = c->next)
        if (!c->skip) ++n;
    return n;
}

CommandBarRecord* gxbars::NthChild(const CommandBarRecord* record, LONG n) {
    if (!record || n < 0) return nullptr;
    // `n` goes down only on records that are not skipped, because && stops before n-- for the
    // others. For A, a skipped record, B and n = 1, A lowers n to 0, the skipped one leaves it,
    // and B is returned.
    for (CommandBarRecord* c = record->firstChild; c; c = c->next)
        if (!c->skip && n-- == 0) return c;
    return nullptr;
}

// The inverse of NthChild: the position is the number of unskipped siblings in front. A skipped
// record has none and gives -1, and a record without a parent gives 0. The record must not be
// null.
LONG gxbars::IndexOf(const CommandBarRecord* record) {
    if (record->skip) return -1;
    if (!record->parent) return 0;
    LONG n = 0;
    for (const CommandBarRecord* c = record->parent->firstChild; c && c != record; c = c->next)
        if (!c->skip) ++n;
    return n;
}

// Accepts a zero-based position or a caption. The parent must not be null, and *out stays null on
// every failure.
HRESULT gxbars::ChildOfIndex(const CommandBarRecord* parent, VARIANT* index, CommandBarRecord** out) {
    *out = nullptr;
    CComVariant value;
    if (index) {
        // Scripts often pass a variable by reference; VariantCopyInd follows that reference, so
        // the tests below see the plain type. The copy is freed by CComVariant on each return.
        const HRESULT hr = VariantCopyInd(&value, index);
        if (FAILED(hr)) return hr;
    }
    // A null index leaves the variant empty and ends here. Types inside the range that are neither
    // handled integers nor text, such as VT_R8, reach the same error at the end.
    if (value.vt < VT_I2 || value.vt > VT_UI4) return Err_Report_WrongVariantType(kBarSource, __LINE__, __FILE__);
    // The other integer types are brought to VT_I4 so that one lookup serves them. A VT_UI4 of
    // 3000000000 does not fit, and the conversion's own error is returned.
    if (value.vt == VT_I2 || value.vt == VT_UI2 || value.vt == VT_UI4) {
        CComVariant position;
        const HRESULT hr = VariantChangeType(&position, &value, 0, VT_I4);
        if (FAILED(hr)) return hr;
        value = position;
    }
    // NthChild gives null for a negative position as well as for one past the end, so both become
    // the out-of-bounds error.
    if (value.vt == VT_I4) {
        *out = NthChild(parent, value.lVal);
        return *out ? S_OK : Err_Report_ArrayOutOfBounds(kBarSource, __LINE__, __FILE__);
    }
    if (value.vt == VT_BSTR) {
        const std::u16string want = value.bstrVal ? value.bstrVal : u"";
        // The first caption that matches wins, so of two children with the same caption the later
        // one can be reached only by position.
        for (CommandBarRecord* c = parent->firstChild; c; c = c->next) {
            BSTR name = gxauto::AnsiToBstr(c->caption.c_str(), -1);
            const bool same = SameNoCase(name ? name : u"", want);
            // Freed before the result is tested, so both the return and the next round leave
            // nothing allocated.
            SysFreeString(name);
            if (same) {
                *out = c;
                return S_OK;
            }
        }
        return Err_Report_NotInCollection(kBarSource, __LINE__, __FILE__);
    }
    return Err_Report_WrongVariantType(kBarSource, __LINE__, __FILE__);
}

// Returns the first match in depth-first order, with a reference for the caller. `first` itself is
// tested too, and a null `first` simply finds nothing.
HRESULT FindCommandBarControl(CommandBarRecord* first, const gxbars::Criteria& criteria, CommandBarControl** out,
                              CApplicationObject* app) {
    *out = nullptr;
    // Stopping at the parent means that the later siblings of `first`, with all below them, are
    // searched as well.
    const CommandBarRecord* stop = first ? first->parent : nullptr;
    for (CommandBarRecord* r = first; r; r = NextInWalk(r, stop)) {
        // A record that fails the test is still descended into, so a visible control below a
        // hidden one can be found.
        if (!Matches(*r, criteria)) continue;
        CCommandBarControlObject* control = nullptr;
        const HRESULT hr = CommandBarControlObjectFromHost(r, &control, TRUE, app);
        if (FAILED(hr)) return hr;
        *out = control;
        control->AddRef();
        return S_OK;
    }
    return gxauto::Bare(E_FAIL);
}

// ---- CommandBars --------------------------------------------------------------------------------

CCommandBarsObject::~CCommandBarsObject() {
    // Lets go of the root record that Bind attached, before the object itself is gone.
    SetObject(nullptr);
}

HRESULT CCommandBarsObject::Bind(CApplicationObject* app) {
    // Without an application given, the module's own is used.
    if (!app) app = GetApplicationObject(TRUE);
    if (!app) return Err_Report_DbapiFail(kBarSource, __LINE__, __FILE__);
    m_app = app;
    IHostApplication* host = nullptr;
    if (FAILED(gxauto::HostOf(app, &host))) return gxauto::Bare(E_FAIL);
    void* root = nullptr;
    INT flag = 1;
    const HRESULT hr = host->GetCommandBarRoot(&root, &flag);
    host->Release();
    // The root is attached only on success; otherwise the host's error is returned and the members
    // that need a record answer E_FAIL.
    if (SUCCEEDED(hr)) SetObject(root);
    return hr;
}

STDMETHODIMP CCommandBarsObject::get_ActiveMenuBar(CommandBar** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *pVal = nullptr;
    CApplicationObject* app = gxbars::LiveApplication(m_app);
    if (!app) return gxauto::Bare(E_FAIL);
    IHostApplication* host = nullptr;
    const HRESULT hr = gxauto::HostOf(app, &host);
    if (FAILED(hr)) return hr;
    // The host was fetched only to see that it can be reached, so a lost application gives its own
    // error ahead of the unimplemented one.
    host->Release();
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarsObject::get_Application(IApplication** pVal) {
    return gxauto::BoundApplication(gxbars::LiveApplication(m_app), pVal);
}

STDMETHODIMP CCommandBarsObject::get_Parent(IDispatch** pVal) {
    // The cast relies on IApplication deriving from IDispatch, so the pointer stored can be used
    // as either.
    return get_Application(reinterpret_cast<IApplication**>(pVal));
}

STDMETHODIMP CCommandBarsObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *pVal = 0;
    // Unlike the controls' count, a missing record is an error here and not an empty collection.
    if (!m_record) return gxauto::Bare(E_FAIL);
    *pVal = gxbars::ChildCount(m_record);
    return S_OK;
}

STDMETHODIMP CCommandBarsObject::get_Item(VARIANT* Index, CommandBar** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_record) return gxauto::Bare(E_FAIL);
    CommandBarRecord* record = nullptr;
    HRESULT hr = gxbars::ChildOfIndex(m_record, Index, &record);
    if (FAILED(hr)) return hr;
    CCommandBarObject* bar = nullptr;
    hr = CommandBarObjectFromHost(record, &bar, TRUE, gxbars::LiveApplication(m_app));
    // A success without an object is treated as a failure too, since the next line uses the
    // pointer.
    if (FAILED(hr) || !bar) return gxauto::Bare(E_FAIL);
    bar->AddRef();
    *pVal = bar;
    return S_OK;
}

STDMETHODIMP CCommandBarsObject::get__NewEnum(IUnknown** pVal) {
    return BarUnimplemented(pVal);
}

STDMETHODIMP CCommandBarsObject::Add(BSTR, VARIANT*, VARIANT* MenuBar, VARIANT*, CommandBar** pVal) {
    if (pVal) *pVal = nullptr;
    // Asking for a menu bar is refused as a bad argument; a missing or false MenuBar goes on to
    // the unimplemented error.
    if (OptionalBool(MenuBar, false)) return gxauto::Bare(E_INVALIDARG);
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarsObject::AddTabbedBar(CommandBar*, VARIANT*) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarsObject::FindControl(ZemoControlType Type, VARIANT* ID, VARIANT* Tag, VARIANT* Visible,
                                             CommandBarControl** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *pVal = nullptr;
    gxbars::Criteria c;
    c.type = Type;
    c.tag = OptionalText(Tag);
    DWORD id = 0;
    if (VarGetDword(ID, &id)) c.id = id;
    // A type alone is not enough: Matches needs an id or a text to agree, so such a search would
    // walk the whole tree and find nothing.
    if (c.id == 0 && c.tag.empty()) return gxauto::Bare(E_FAIL);
    // Hidden controls are found only when the client passes Visible as false.
    c.visible = OptionalBool(Visible, true);
    return FindCommandBarControl(m_record, c, pVal, gxbars::LiveApplication(m_app));
}

STDMETHODIMP CCommandBarsObject::FindControlId(ZemoControlType Type, VARIANT* CommandName, VARIANT* Caption,
                                               VARIANT* Tag, VARIANT* Visible, LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *pVal = 0;
    gxbars::Criteria c;
    c.type = Type;
    c.commandName = OptionalText(CommandName);
    c.caption = OptionalText(Caption);
    c.tag = OptionalText(Tag);
    // At least one text must be given, for the same reason as in FindControl; here no id can be
    // searched for, as the id is the answer.
    if (c.commandName.empty() && c.caption.empty() && c.tag.empty()) return gxauto::Bare(E_FAIL);
    c.visible = OptionalBool(Visible, true);
    CommandBarControl* control = nullptr;
    const HRESULT hr = FindCommandBarControl(m_record, c, &control, gxbars::LiveApplication(m_app));
    if (FAILED(hr)) return hr;
    control->get_ID(pVal);
    // The control served only to read its id, so the reference from the search is given back.
    control->Release();
    return S_OK;
}

HRESULT CCommandBarsObject::File(BSTR name, VARIANT* sections, bool save) {
    IHostApplication* host = nullptr;
    HRESULT hr = gxauto::HostOf(gxbars::LiveApplication(m_app), &host);
    if (FAILED(hr)) return hr;
    LONG parts = 0;
    // Missing sections are passed to the host as 0 and do not stop the call.
    if (!VarGetLong(sections, &parts, TRUE)) parts = 0;
    std::string file = gx::BstrToAnsi(name);
    // A null name reaches the host as a null path, while an empty one arrives as a pointer to
    // empty text. The path points into `file`, which therefore has to live until the host call
    // returns.
    char* path = name ? file.data() : nullptr;
    hr = save ? host->SaveCommandBars(path, parts) : host->OpenCommandBars(path, parts);
    host->Release();
    return hr;
}

STDMETHODIMP CCommandBarsObject::Open(BSTR Filename, VARIANT* Sections) {
    return File(Filename, Sections, false);
}

STDMETHODIMP CCommandBarsObject::Save(BSTR Filename, VARIANT* Sections) {
    return File(Filename, Sections, true);
}

// ---- CommandBar ---------------------------------------------------------------------------------

HRESULT CommandBarObjectFromHost(CommandBarRecord* record, CCommandBarObject** out, BOOL create,
                                 CApplicationObject* app) {
    return BarObjectOfRecord<CCommandBarObject, CommandBar>(record, out, create, app, IID_CommandBar);
}

template <class T, class F>
HRESULT CCommandBarObject::Read(T* out, F read) {
    // Works as the control's Read does, but a missing record gives a bare E_FAIL here.
    if (!out) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *out = T{};
    if (!m_record) return gxauto::Bare(E_FAIL);
    *out = read(*m_record);
    return S_OK;
}

STDMETHODIMP CCommandBarObject::get_Application(IApplication** pVal) {
    return gxauto::BoundApplication(gxbars::LiveApplication(m_app), pVal);
}

STDMETHODIMP CCommandBarObject::get_Parent(IDispatch** pVal) {
    return get_Application(reinterpret_cast<IApplication**>(pVal));
}

STDMETHODIMP CCommandBarObject::get_Builtin(ZEMO_BOOL* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ZEMO_BOOL(r.builtin ? -1 : 0); });
}

STDMETHODIMP CCommandBarObject::get_Controls(CommandBarControls** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // Needs no type test, unlike a control's get_Controls, where only a popup is let through.
    return KeptControls(pVal);
}

STDMETHODIMP CCommandBarObject::get_Enabled(ZEMO_BOOL* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ZEMO_BOOL(r.enabled ? -1 : 0); });
}

STDMETHODIMP CCommandBarObject::put_Enabled(ZEMO_BOOL) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Height(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.height); });
}

STDMETHODIMP CCommandBarObject::put_Height(DOUBLE) {
    // Answers E_FAIL, whereas put_Width gives the unimplemented error.
    return gxauto::Bare(E_FAIL);
}

STDMETHODIMP CCommandBarObject::get_Index(LONG* pVal) {
    // As with a control, the result starts at -1 because 0 is the index of the first bar.
    if (!pVal) return Err_Report_InvalidPointer(kBarSource, __LINE__, __FILE__);
    *pVal = -1;
    if (!m_record) return gxauto::Bare(E_FAIL);
    *pVal = gxbars::IndexOf(m_record);
    return S_OK;
}

STDMETHODIMP CCommandBarObject::get_Left(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.left); });
}

STDMETHODIMP CCommandBarObject::put_Left(DOUBLE) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Name(BSTR* pVal) {
    // The name is the record's caption, the same text that ChildOfIndex compares, so a name read
    // here can be given to the collection's Item in any case.
    return Read(pVal, [](const CommandBarRecord& r) { return gxauto::AnsiToBstr(r.caption.c_str(), -1); });
}

STDMETHODIMP CCommandBarObject::put_Name(BSTR) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Position(ZemoBarPosition* pVal) {
    // The named default is stored although the call fails, so *pVal must not be taken for the
    // bar's position; get_Type does the same.
    return BarUnimplemented(pVal, zemoBarMenuBar);
}

STDMETHODIMP CCommandBarObject::put_Position(ZemoBarPosition) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Protection(ZemoBarProtection* pVal) {
    return BarUnimplemented(pVal);
}

STDMETHODIMP CCommandBarObject::put_Protection(ZemoBarProtection) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_RowIndex(LONG* pVal) {
    return BarUnimplemented(pVal);
}

STDMETHODIMP CCommandBarObject::put_RowIndex(LONG) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_TabIndex(LONG* pVal) {
    return BarUnimplemented(pVal);
}

STDMETHODIMP CCommandBarObject::put_TabIndex(LONG) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Tabs(CommandBars** pVal) {
    return BarUnimplemented(pVal);
}

STDMETHODIMP CCommandBarObject::get_Temporary(ZEMO_BOOL* pVal) {
    return BarUnimplemented(pVal);
}

STDMETHODIMP CCommandBarObject::put_Temporary(ZEMO_BOOL) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Top(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.top); });
}

STDMETHODIMP CCommandBarObject::put_Top(DOUBLE) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Type(ZemoBarType* pVal) {
    return BarUnimplemented(pVal, zemoBarTypeMenuBar);
}

STDMETHODIMP CCommandBarObject::get_Visible(ZEMO_BOOL* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return ZEMO_BOOL(r.visible ? -1 : 0); });
}

STDMETHODIMP CCommandBarObject::put_Visible(ZEMO_BOOL) {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::get_Width(DOUBLE* pVal) {
    return Read(pVal, [](const CommandBarRecord& r) { return DOUBLE(r.width); });
}

STDMETHODIMP CCommandBarObject::put_Width(DOUBLE) {
    return BarUnimplemented();
}

// The record crosses as its 32-bit handle.
STDMETHODIMP CCommandBarObject::get__Info(LONG* pVal) {
    // As for a control, &r is the host's own record. The bar's Controls collection gets its record
    // from this handle, so a failure here leaves that collection without items.
    return Read(pVal, [](const CommandBarRecord& r) { return LONG(HostHandleToI4(&r)); });
}

STDMETHODIMP CCommandBarObject::Delete() {
    return BarUnimplemented();
}

STDMETHODIMP CCommandBarObject::FindControl(ZemoControlType, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                            CommandBarControl** pVal) {
    // Searching is offered by the CommandBars collection, whose FindControl walks from the root;
    // here *pVal is only set to null.
    return BarUnimplemented(pVal);
}

STDMETHODIMP CCommandBarObject::Reset() {
    return BarUnimplemented();
}
