// The Application's members over the host: its own children (options, windows, key bindings), the
// caption, profile and profile file, message box and file dialogs, help, snap modes, user control and
// visibility, the defaults stacks, quitting, event connections, LISP, object creation and the process id.
#include "application.h"

#include "appoptions.h"
#include "appwindows.h"
#include "commandbars.h"
#include "drawings.h"
#include "keybindings.h"
#include "tools.h"

#include <commdlg.h>
#include <gxwin.h>

#include <cstdio>
#include <cstring>

namespace {

// Serves the Application's automation calls by passing them on to the host, either through an
// IHostApplication interface fetched for the call and released after it, or through the C
// functions that take the m_app handle. Many methods refuse a null result pointer first, then a
// null m_app as a deleted object. Child objects are made on first request, bound to the
// Application and kept in member slots, so later requests return the same object; ReleaseChildren
// unbinds before it releases, since scripts may still hold references. The profile file name and
// the two defaults stacks are state of the Application itself.
const GUID& kAppSource = CLSID_XApplication;

// The host's tool event interface, which only the host's outer object answers.
DEFINE_GUID(IID_HostToolEvents, 0x0C926530, 0x68C5, 0x11D2, 0x8D, 0x5E, 0x00, 0x00, 0x21, 0x45, 0x2D, 0xB6);

// The variable of the host application that holds the mode word when its interface cannot.
constexpr int kModeWordVariable = 20910;
// The snap bits of the mode word, and the bits a new snap mode keeps.
constexpr LONG kSnapBits = 0xFFF;
constexpr INT kKeptModeBits = 0x3F8F0000;

// OFN_EXPLORER must stay for multiple selection: with OFN_ALLOWMULTISELECT alone Windows shows the
// old-style dialog.
constexpr DWORD kOpenFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
// Saving allows a new name, so the file need not exist; the dialog asks before creating one and
// before overwriting one.
constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;

// A filter list of "description|pattern|" pairs as the dialogs take it: zero-separated, ended by a
// second zero.
std::string DialogFilter(std::string text) {
    // For example "A|*.x|" becomes A, zero, *.x, zero. The string keeps embedded zeros, so its
    // size still covers the whole list.
    for (char& c : text)
        if (c == '|') c = '\0';
    // One zero closes the last pattern when the text lacks its final bar, the other ends the list.
    text.push_back('\0');
    text.push_back('\0');
    return text;
}

// The mode word kept in the host application's variable, for when the interface cannot serve.
bool ModeWordVariable(AppStruct* app, int* word) {
    // Without an application or its variable table the result is false and *word keeps its value,
    // which is why the callers preset it.
    TableStruct* vars = app ? AppGetTableEx(app, APP_TABLE_VARIABLES) : nullptr;
    return vars && TableGetIntVar(vars, kModeWordVariable, word);
}

} // namespace

// ---- the host interface, the window map -----------------------------------------------------------------

HRESULT CApplicationObject::HostInterface(IHostApplication** out) {
    *out = nullptr;
    // The aggregated form passes the request to the host's object, its outer.
    return static_cast<IApplication*>(this)->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(out));
}

// The pointer returned carries no added reference; a window not in the map gives null.
CWindowObject* CApplicationObject::FindWindowObject(HWND window) const {
    const auto it = m_windowMap.find(window);
    return it == m_windowMap.end() ? nullptr : it->second;
}

// The map takes no reference, so the entry must be removed before the object is destroyed. A
// second object for the same window replaces the first.
void CApplicationObject::AddWindowObject(HWND window, CWindowObject* object) {
    m_windowMap[window] = object;
}

// Erasing a window that is not in the map does nothing.
void CApplicationObject::RemoveWindowObject(HWND window) {
    m_windowMap.erase(window);
}

// ---- child objects ----------------------------------------------------------------------------------------

template <class Object, class Itf>
HRESULT CApplicationObject::KeptChild(Itf*& slot, Itf** out, bool attached) {
    if (!out) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    // `attached` marks children that are refused once the host application is gone. Options and
    // Windows pass false and are still handed out then.
    if (attached && !m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!slot) {
        CComObject<Object>* made = nullptr;
        if (FAILED(CComObject<Object>::CreateInstance(&made)) || !made) return E_FAIL;
        // CreateInstance returns the object with a count of zero. The owner's reference comes
        // before Bind, so that a temporary AddRef and Release inside it cannot destroy the object.
        gxauto::OwnerAddRef(made);
        const HRESULT hr = made->Bind(this);
        if (FAILED(hr)) {
            gxauto::OwnerRelease(made);
            return hr;
        }
        // The slot is filled after Bind succeeds, so a failed attempt leaves it empty and the next
        // request tries again. The owner's reference now belongs to the slot.
        slot = made;
    }
    // The caller gets a reference of its own, apart from the slot's.
    slot->AddRef();
    *out = slot;
    return S_OK;
}

// For each slot here the order matters: the slot is emptied first, so a call arriving meanwhile
// does not find a child on its way out; Unbind comes before the release, because a script's
// reference can keep the child alive longer than the Application it points to.
void CApplicationObject::ReleaseChildren() {
    if (ApplicationOptions* options = m_options) {
        m_options = nullptr;
        static_cast<CAppOptionsObject*>(options)->Unbind();
        gxauto::OwnerRelease(options);
    }
    if (Windows* windows = m_windows) {
        m_windows = nullptr;
        static_cast<CWindowsObject*>(windows)->Unbind();
        gxauto::OwnerRelease(windows);
    }
    if (Drawings* drawings = m_drawings) {
        m_drawings = nullptr;
        static_cast<CDrawingsObject*>(drawings)->Unbind();
        gxauto::OwnerRelease(drawings);
    }
    if (KeyBindings* keyBindings = m_keyBindings) {
        m_keyBindings = nullptr;
        static_cast<CKeyBindingsObject*>(keyBindings)->Unbind();
        gxauto::OwnerRelease(keyBindings);
    }
    // Windows that scripts still hold forget the Application.
    for (const auto& [window, object] : m_windowMap)
        object->Unbind();
    // Cleared in one step after the loop. An Unbind that erased its own entry would invalidate the
    // iterator the loop stands on.
    m_windowMap.clear();
}

STDMETHODIMP CApplicationObject::get_Options(ApplicationOptions** pVal) {
    return KeptChild<CAppOptionsObject>(m_options, pVal, false);
}

STDMETHODIMP CApplicationObject::get_Windows(Windows** pVal) {
    return KeptChild<CWindowsObject>(m_windows, pVal, false);
}

STDMETHODIMP CApplicationObject::get_KeyBindings(KeyBindings** pVal) {
    return KeptChild<CKeyBindingsObject>(m_keyBindings, pVal, true);
}

STDMETHODIMP CApplicationObject::get_Drawings(Drawings** pVal) {
    return KeptChild<CDrawingsObject>(m_drawings, pVal, true);
}

// The host application's active drawing through its Drawing object (made when it has none).
STDMETHODIMP CApplicationObject::get_ActiveDrawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    DrawingStruct* active = AppRecActiveDrawing(m_app);
    // No active drawing is reported as an error, not as success with a null result.
    if (!active)
        return GXError(gxauto::ResourceInstance(), kAppSource, 5201, IID_IApplication, gxauto::kObjectDeleted,
                       __LINE__, __FILE__);
    CDrawingObject* drawing = nullptr;
    const HRESULT hr = DrawingObjectFromHost(active, &drawing, TRUE, this);
    if (FAILED(hr)) return hr;
    // The controlling unknown is asked, so an aggregated Drawing answers with the identity of its
    // outer object. The query also adds the caller's reference.
    return drawing->GetControllingUnknown()->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CApplicationObject::get_Tools(Tools** pVal) {
    return KeptChild<CToolsObject>(m_tools, pVal, true);
}

STDMETHODIMP CApplicationObject::get_CommandBars(CommandBars** pVal) {
    return KeptChild<CCommandBarsObject>(m_commandBars, pVal, true);
}

// ---- caption, profile file, process -------------------------------------------------------------------------

STDMETHODIMP CApplicationObject::get_Caption(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    HWND window = AppGetWindow(AppGetCurrentApp());
    if (!IsWindow(window)) return Err_Report_Unimplemented(kAppSource, __LINE__, __FILE__);
    // The length excludes the terminator while GetWindowTextA counts it in the buffer size: a
    // title of 5 characters needs 6 bytes and gives n = 5.
    std::string title(size_t(GetWindowTextLengthA(window)) + 1, '\0');
    const int n = GetWindowTextA(window, title.data(), int(title.size()));
    *pVal = gxauto::AnsiToBstr(title.c_str(), n);
    return S_OK;
}

// The LONG argument is ignored. An Application with no profile name set reports Unexpected instead
// of an empty string.
STDMETHODIMP CApplicationObject::get_ProfileName(LONG, BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (m_profile.empty()) return Err_Report_Unexpected(kAppSource, __LINE__, __FILE__);
    *pVal = gxauto::AnsiToBstr(m_profile.c_str(), -1);
    return S_OK;
}

STDMETHODIMP CApplicationObject::put_ProfileName(LONG, BSTR value) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    if (!value) return E_INVALIDARG;
    // The name is just stored; no file is opened or checked here. The four profile functions below
    // pass it on with each call.
    m_profile = gxauto::AnsiText(value).str();
    return S_OK;
}

// The id is that of the process this code runs in; m_app decides whether the call is still
// allowed.
STDMETHODIMP CApplicationObject::GetProcessId(LONG* pVal) {
    if (!pVal) return E_INVALIDARG;
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = LONG(GetCurrentProcessId());
    return S_OK;
}

// ---- profile functions ------------------------------------------------------------------------------------

STDMETHODIMP CApplicationObject::GetProfileString(BSTR bstrSection, BSTR bstrName, BSTR bstrDefVal, BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // The size passed on is 511, so the last of the 512 zeroed bytes stays zero and the text is
    // terminated even if the whole size is filled.
    char buffer[512] = {};
    // The temporary AnsiText objects live until the end of this statement, so their pointers hold
    // for the length of the call.
    dbGetPrivateProfileString(gxauto::AnsiText(bstrSection).c_str(), gxauto::AnsiText(bstrName).c_str(),
                              gxauto::AnsiText(bstrDefVal).c_str(), buffer, sizeof buffer - 1, m_profile.c_str());
    *pVal = gxauto::AnsiToBstr(buffer, -1);
    return S_OK;
}

STDMETHODIMP CApplicationObject::PutProfileString(BSTR bstrSection, BSTR bstrName, BSTR value) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    // Whatever the host answers.
    dbWritePrivateProfileString(gxauto::AnsiText(bstrSection).c_str(), gxauto::AnsiText(bstrName).c_str(),
                                gxauto::AnsiText(value).c_str(), m_profile.c_str());
    return S_OK;
}

STDMETHODIMP CApplicationObject::GetProfileInt(BSTR bstrSection, BSTR bstrName, INT nDefVal, INT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = 0;
    *pVal = INT(dbGetPrivateProfileInt(gxauto::AnsiText(bstrSection).c_str(), gxauto::AnsiText(bstrName).c_str(),
                                       nDefVal, m_profile.c_str()));
    return S_OK;
}

STDMETHODIMP CApplicationObject::PutProfileInt(BSTR bstrSection, BSTR bstrName, INT value) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    // Room enough for any INT: the longest, -2147483648, takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // The number is stored as decimal text, the form that GetProfileInt reads back.
    dbWritePrivateProfileString(gxauto::AnsiText(bstrSection).c_str(), gxauto::AnsiText(bstrName).c_str(), text,
                                m_profile.c_str());
    return S_OK;
}

// ---- message box, file dialogs, help ------------------------------------------------------------------------

STDMETHODIMP CApplicationObject::MessageBox(BSTR Message, VARIANT* Flags, LONG* pVal) {
    // No checks: the box needs neither the host nor a result pointer.
    DWORD flags = 0;
    // Missing or unusable flags become 0, which is a plain box with an OK button.
    if (!VarGetDword(Flags, &flags)) flags = 0;
    const int button = MessageBoxA(nullptr, gxauto::AnsiText(Message).c_str(), "Korvan SDK", UINT(flags));
    // The result is the id of the button pressed; a caller may pass null when it does not need it.
    if (pVal) *pVal = button;
    return S_OK;
}

// The dialog shared by GetOpenFilename and GetSaveAsFilename: `filter` in the host's form, the title
// (when a BSTR), the initial name; the chosen name up to its first zero, S_FALSE when cancelled.
static HRESULT RunFileDialog(bool save, HWND owner, const std::string& filter, VARIANT* title, VARIANT* initial,
                             DWORD flags, BSTR* out) {
    BSTR text = nullptr;
    const bool hasTitle = VarGetBSTR(title, &text);
    // The title is converted before its BSTR is freed on the next line. This copy must outlive the
    // dialog, since ofn.lpstrTitle points into it.
    const gxauto::AnsiText titleText(hasTitle ? text : nullptr);
    SysFreeString(text);
    char file[MAX_PATH] = {};
    text = nullptr;
    if (initial && VarGetBSTR(initial, &text)) {
        const gxauto::AnsiText name(text);
        // At most 259 bytes are copied into the zeroed buffer of 260, so a longer name is cut and
        // still terminated.
        std::strncpy(file, name.str().c_str(), sizeof file - 1);
        SysFreeString(text);
    }
    // Kept in a local for the same reason as the title: ofn holds a bare pointer to it while the
    // dialog runs.
    const std::string list = DialogFilter(filter);
    OPENFILENAMEA ofn{};
    // The size of the older form of the structure, without the members added at its end in Windows
    // 2000.
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = list.c_str();
    // The buffer works both ways: it offers the initial name and receives the chosen one.
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = titleText.c_str();
    ofn.Flags = flags;
    if (save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn)) {
        *out = gxauto::AnsiToBstr(file, -1);
        return S_OK;
    }
    // Zero means that the user cancelled or closed the dialog. S_FALSE counts as success under
    // SUCCEEDED, so a caller has to look at the string, which both callers preset to null.
    if (CommDlgExtendedError() == 0) return S_FALSE;
    return Err_Report_OutOfMemory(kAppSource, __LINE__, __FILE__);
}

STDMETHODIMP CApplicationObject::GetOpenFilename(VARIANT* Filter, VARIANT* Title, VARIANT*, VARIANT* MultiSelect,
                                                 BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    const std::string allFiles = gxauto::LoadText(5003).substr(0, 255);
    if (allFiles.empty()) return Err_Report_Unexpected(kAppSource, __LINE__, __FILE__);
    std::string filter;
    BSTR given = nullptr;
    // A filter given by the caller replaces the host's list entirely; both use the
    // "description|pattern|" form that RunFileDialog converts.
    if (VarGetBSTR(Filter, &given)) {
        if (!given) return Err_Report_OutOfMemory(kAppSource, __LINE__, __FILE__);
        filter = gxauto::AnsiText(given).str();
        SysFreeString(given);
    } else {
        char* hostList = AppGetFileFilter(m_app, 1, allFiles.c_str());
        if (!hostList) return Err_Report_OutOfMemory(kAppSource, __LINE__, __FILE__);
        // Copied first, because the list belongs to the host and goes back through the host's own
        // DBAPIDisposeEx, not through delete or free.
        filter = hostList;
        DBAPIDisposeEx(hostList);
    }
    int multiple = 0;
    if (!VarGetBoolean(MultiSelect, &multiple)) multiple = 0;
    // m_window as owner makes the dialog modal to it. No initial name is offered for opening.
    return RunFileDialog(false, m_window, filter, Title, nullptr, kOpenFlags | (multiple ? OFN_ALLOWMULTISELECT : 0),
                         pVal);
}

STDMETHODIMP CApplicationObject::GetSaveAsFilename(VARIANT* InitialFilename, VARIANT*, VARIANT* Title, VARIANT*,
                                                   BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    const std::string allFiles = gxauto::LoadText(5003).substr(0, 255);
    if (allFiles.empty()) return Err_Report_Unexpected(kAppSource, __LINE__, __FILE__);
    char* hostList = AppGetFileFilter(m_app, 4, allFiles.c_str());
    if (!hostList) return Err_Report_OutOfMemory(kAppSource, __LINE__, __FILE__);
    const std::string filter = hostList;
    DBAPIDisposeEx(hostList);
    // Unlike the open dialog this one has no owner window, so it disables none while it is shown.
    return RunFileDialog(true, nullptr, filter, Title, InitialFilename, kSaveFlags, pVal);
}

STDMETHODIMP CApplicationObject::Help(VARIANT* HelpFile, VARIANT* HelpContextID) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    // Only help by context id is provided.
    LONG context = 0;
    // A help file given, a context id left out and one that does not convert to a LONG all get the
    // same answer.
    if (!IsMissing(HelpFile) || IsMissing(HelpContextID) || !VarGetLong(HelpContextID, &context, FALSE))
        return Err_Report_Unimplemented(kAppSource, __LINE__, __FILE__);
    IHostApplication* host = nullptr;
    if (FAILED(HostInterface(&host))) return Err_Report_Unimplemented(kAppSource, __LINE__, __FILE__);
    const HRESULT hr = host->ShowHelp(context);
    host->Release();
    return hr;
}

// ---- the mode word: snap modes; user control and visibility --------------------------------------------------

STDMETHODIMP CApplicationObject::get_SnapModes(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    *pVal = 1;
    IHostApplication* host = nullptr;
    INT word = 0;
    // The interface is tried before m_app is tested, so an Application without m_app can still
    // answer when the host's object does.
    if (SUCCEEDED(HostInterface(&host))) {
        const HRESULT hr = host->GetModeWord(&word);
        host->Release();
        if (SUCCEEDED(hr)) {
            *pVal = word & kSnapBits;
            return S_OK;
        }
    }
    // Without the interface the host application's variable serves; a detached Application has none.
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    // Preset to 1, so that a missing variable table reads as snap mode 0x1.
    word = 1;
    ModeWordVariable(m_app, &word);
    *pVal = word & kSnapBits;
    return S_OK;
}

// For example 0x7 contains 0x1 and is stored as 0x1, while 0x1006 loses the bit above the snap
// range and is stored as 0x6.
STDMETHODIMP CApplicationObject::put_SnapModes(LONG value) {
    // The bit 0x1 excludes every other snap mode.
    const INT snaps = (value & 0x1) ? 0x1 : INT(value & (kSnapBits & ~0x1));
    IHostApplication* host = nullptr;
    if (SUCCEEDED(HostInterface(&host))) {
        INT word = 0;
        HRESULT hr = host->GetModeWord(&word);
        // The mask holds none of the low twelve bits, so the old snaps go before the new ones are
        // added: word 0x10023 with snaps 0x6 gives 0x10000, then 0x10006.
        if (SUCCEEDED(hr)) hr = host->SetModeWord((word & kKeptModeBits) | snaps);
        host->Release();
        // A failure to read or to write the word falls through to the variable.
        if (SUCCEEDED(hr)) return S_OK;
    }
    AppStruct* current = AppGetCurrentApp();
    INT word = 0;
    ModeWordVariable(current, &word);
    if (TableStruct* vars = current ? AppGetTableEx(current, APP_TABLE_VARIABLES) : nullptr)
        TableSetIntVar(vars, kModeWordVariable, (word & kKeptModeBits) | snaps);
    return S_OK;
}

// A host flag read through its slot after the common checks: True when non-zero.
static HRESULT ReadHostFlag(CApplicationObject* app, HRESULT (IHostApplication::*read)(INT*), ZEMO_BOOL* out) {
    if (!out) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!app->HostApplication()) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *out = 0;
    IHostApplication* host = nullptr;
    HRESULT hr = app->HostInterface(&host);
    if (FAILED(hr)) return hr;
    INT value = 0;
    // The member pointer selects the getter, so the checks and the release are written once for
    // both flags.
    hr = (host->*read)(&value);
    host->Release();
    // Automation's True is -1, so a host value of 1 is turned into -1. On a failure the result
    // stays False.
    if (SUCCEEDED(hr)) *out = value ? -1 : 0;
    return hr;
}

// A host flag written through its slot with the 16-bit value; a detached Application has no host.
static HRESULT WriteHostFlag(CApplicationObject* app, HRESULT (IHostApplication::*write)(SHORT), ZEMO_BOOL value) {
    if (!app->HostApplication()) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    IHostApplication* host = nullptr;
    HRESULT hr = app->HostInterface(&host);
    if (FAILED(hr)) return hr;
    // The value goes on as given, without being reduced to True or False; -1 stays -1 in 16 bits.
    hr = (host->*write)(SHORT(value));
    host->Release();
    return hr;
}

STDMETHODIMP CApplicationObject::get_UserControl(ZEMO_BOOL* pVal) {
    return ReadHostFlag(this, &IHostApplication::GetUserControl, pVal);
}

STDMETHODIMP CApplicationObject::put_UserControl(ZEMO_BOOL value) {
    return WriteHostFlag(this, &IHostApplication::SetUserControl, value);
}

STDMETHODIMP CApplicationObject::get_Visible(ZEMO_BOOL* pVal) {
    return ReadHostFlag(this, &IHostApplication::GetVisible, pVal);
}

STDMETHODIMP CApplicationObject::put_Visible(ZEMO_BOOL value) {
    return WriteHostFlag(this, &IHostApplication::SetVisible, value);
}

// ---- defaults stacks ----------------------------------------------------------------------------------------

HRESULT CApplicationObject::PushDefaults(std::vector<DWORD>& stack, DWORD empty, std::initializer_list<VARIANT*> args,
                                         const DWORD* bits, DWORD inverted, LONG* level) {
    // A new level starts as a copy of the top one, or as `empty` on an empty stack, so an argument
    // left out inherits its current setting.
    DWORD word = stack.empty() ? empty : stack.back();
    for (VARIANT* arg : args) {
        // The bit table runs parallel to the arguments. It must advance before the skip below, or
        // a missing argument would shift the bits of those after it.
        const DWORD bit = *bits++;
        if (IsMissing(arg)) continue;
        VARIANT value;
        VariantInit(&value);
        // VariantCopyInd follows by-reference variants, the form in which scripts often pass
        // variables. A value that is not a Boolean leaves its bit unchanged and raises no error.
        if (SUCCEEDED(VariantCopyInd(&value, arg)) && value.vt == VT_BOOL) {
            // For a bit in `inverted` the sense flips: True clears it and False sets it.
            const bool on = (value.boolVal != 0) != ((inverted & bit) != 0);
            word = on ? (word | bit) : (word & ~bit);
        }
        VariantClear(&value);
    }
    // A level is pushed even when no argument was given, so each push can be matched by one pop.
    stack.push_back(word);
    // The level is the stack's size after the push, so the first push returns 1.
    if (level) *level = LONG(stack.size());
    return S_OK;
}

// Without a usable level one entry is removed. With one, entries go until the stack has that size:
// a stack of 3 with level 1 loses two, and level 0 empties it. To undo a push that returned 3,
// pass 2 or nothing.
void CApplicationObject::PopDefaults(std::vector<DWORD>& stack, VARIANT* level) {
    LONG size = -1;
    if (IsMissing(level) || !VarGetLong(level, &size, FALSE)) size = -1;
    while (!stack.empty() && LONG(stack.size()) != size) {
        stack.pop_back();
        // -1 stands for "no level given" and ends the loop after a single entry.
        if (size == -1) break;
    }
}

STDMETHODIMP CApplicationObject::PushGraphicDefaults(VARIANT* Editable, VARIANT* Visible, VARIANT* Cosmetic,
                                                     VARIANT* Unbounded, LONG* pVal) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    // The order must match the argument list in the call below.
    static const DWORD kBits[] = {0x400, 0x2, 0x80, 0x200};
    // The start word 0x13 has Visible (0x2) set and the inverted bit 0x400 clear, so graphics
    // begin editable and visible, neither cosmetic nor unbounded. Pushing Editable and Visible as
    // False gives 0x11, then 0x411.
    return PushDefaults(m_graphicDefaults, 0x13, {Editable, Visible, Cosmetic, Unbounded}, kBits, 0x400, pVal);
}

STDMETHODIMP CApplicationObject::PushVertexDefaults(VARIANT* PenDown, VARIANT* Selectable, VARIANT* Snappable,
                                                    VARIANT* Editable, VARIANT* Linkable, VARIANT* Calculated,
                                                    LONG* pVal) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    static const DWORD kBits[] = {0x1, 0x10, 0x20, 0x80, 0x40, 0x1000};
    // The start word 0xF3 has the bits of the first five arguments set and that of Calculated
    // (0x1000) clear; pushing Calculated as True gives 0x10F3. No bit is inverted here.
    return PushDefaults(m_vertexDefaults, 0xF3, {PenDown, Selectable, Snappable, Editable, Linkable, Calculated}, kBits,
                        0, pVal);
}

// Popping an empty stack changes nothing and still succeeds.
STDMETHODIMP CApplicationObject::PopGraphicDefaults(VARIANT* PrevDefaults) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    PopDefaults(m_graphicDefaults, PrevDefaults);
    return S_OK;
}

STDMETHODIMP CApplicationObject::PopVertexDefaults(VARIANT* PrevDefaults) {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    PopDefaults(m_vertexDefaults, PrevDefaults);
    return S_OK;
}

// ---- quitting, events ---------------------------------------------------------------------------------------

STDMETHODIMP CApplicationObject::Quit() {
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    IHostApplication* host = nullptr;
    HRESULT hr = HostInterface(&host);
    if (FAILED(hr)) return hr;
    hr = host->Quit();
    // After the host's Quit just this local pointer is used, no member of the Application.
    host->Release();
    return hr;
}

STDMETHODIMP CApplicationObject::ConnectEvents(IDispatch* EventSink, VARIANT* EventMask, LONG* pVal) {
    // No checks: the host keeps the connection.
    LONG local = 0;
    // A caller may leave out the result, but then it does not learn the id that DisconnectEvents
    // takes.
    LONG* connection = pVal ? pVal : &local;
    *connection = 0;
    DWORD mask = 0;
    // A missing or unusable mask sets every bit.
    if (!VarGetDword(EventMask, &mask)) mask = 0xFFFFFFFFu;
    IHostApplication* host = nullptr;
    HRESULT hr = HostInterface(&host);
    if (FAILED(hr)) return hr;
    hr = host->ConnectEvents(EventSink, mask, connection);
    host->Release();
    return hr;
}

STDMETHODIMP CApplicationObject::DisconnectEvents(LONG ConnectionID) {
    IHostApplication* host = nullptr;
    HRESULT hr = HostInterface(&host);
    if (FAILED(hr)) return hr;
    hr = host->DisconnectEvents(ConnectionID);
    host->Release();
    return hr;
}

// ---- LISP, objects ------------------------------------------------------------------------------------------

STDMETHODIMP CApplicationObject::RunVexLISP(BSTR* Expression, BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    if (!m_app) return Err_Report_ObjectDeleted(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    IHostApplication* host = nullptr;
    // A failure here does not stop the call at once: the code is kept in `prepared` and becomes
    // the result after a successful evaluation.
    const HRESULT prepared = HostInterface(&host);
    if (host) {
        const HRESULT hr = host->PrepareLisp(1);
        host->Release();
        if (FAILED(hr)) return hr;
    }
    // The host's LISP module, loaded by the host already.
    HMODULE lisp = GetModuleHandleA("kvadsapi.dll");
    if (!lisp) return Err_Report_Unexpected(kAppSource, __LINE__, __FILE__);
    using Interpret = int (*)(const char*, char**);
    using Free = void (*)(void*);
    auto interpret = reinterpret_cast<Interpret>(reinterpret_cast<void*>(GetProcAddress(lisp, "kvwads_interpret")));
    auto release = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(lisp, "_acad_free")));
    // The interpreter function is required, while the one that frees results may be absent.
    if (!interpret) return Err_Report_Unexpected(kAppSource, __LINE__, __FILE__);
    const gxauto::AnsiText expression(Expression ? *Expression : nullptr);
    char* result = nullptr;
    const int code = interpret(expression.c_str(), &result);
    *pVal = gxauto::AnsiToBstr(result, -1);
    // The text was allocated by the LISP module, so it goes back through that module's function,
    // and not before the line above has copied it.
    if (result && release) release(result);
    // 5100 is the one code taken as success; any other is reported as Unexpected.
    const HRESULT hr = code == 5100 ? prepared : Err_Report_Unexpected(kAppSource, __LINE__, __FILE__);
    // A failure hands out no result.
    if (FAILED(hr)) {
        SysFreeString(*pVal);
        *pVal = nullptr;
    }
    return hr;
}

STDMETHODIMP CApplicationObject::get_ToolEvents(IDispatch** pVal) {
    return Extension(IID_HostToolEvents, pVal);
}

STDMETHODIMP CApplicationObject::CreateObject(BSTR bstrProgID, IDispatch** pVal) {
    // No checks but the one the result needs.
    if (!pVal) return Err_Report_InvalidPointer(kAppSource, __LINE__, __FILE__);
    *pVal = nullptr;
    HRESULT hr = gxauto::CreateExtensionByName(bstrProgID ? bstrProgID : u"", IID_IDispatch,
                                               reinterpret_cast<void**>(pVal));
    // S_FALSE means that the name was not served as an extension, and the search goes on by
    // ProgID. Any other result, success or failure, is final.
    if (hr != S_FALSE) return hr;
    CLSID clsid;
    hr = CLSIDFromProgID(bstrProgID ? bstrProgID : u"", &clsid);
    if (FAILED(hr)) return hr;
    // New drawings come from the Drawings collection, made first when there is none yet.
    if (IsEqualCLSID(clsid, CLSID_XDrawing)) {
        Drawings* drawings = nullptr;
        // Goes through the property, so an Application without m_app fails here with the
        // deleted-object error.
        hr = get_Drawings(&drawings);
        if (FAILED(hr)) return hr;
        CDrawingObject* drawing = nullptr;
        hr = static_cast<CDrawingsObject*>(drawings)->AddDrawing(nullptr, 1, &drawing);
        // Gives back the reference from get_Drawings; the collection lives on through its slot.
        drawings->Release();
        if (FAILED(hr)) return hr;
        return drawing->GetControllingUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
    }
    // Other classes are created through COM without an outer object, from an in-process or a local
    // server.
    return dbCoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(pVal));
}
