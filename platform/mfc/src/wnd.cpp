// Command targets, windows and their message maps, data exchange, buttons and modal dialogs over the
// headless window layer.
#include <afxwin.h>
#include <afxdisp.h>
#include <commctrl.h>

#include <unordered_map>

// Lets C++ objects stand for window handles: messages reach an object through AfxWndProc and its
// message map, and what the map doesn't handle goes on to the window's previous procedure. The
// link is a process-wide table of handles, filled by Attach and emptied by Detach; handles without
// an object of their own get temporary wrappers that live until DeleteTempMap. Windows made here
// are bound by a CBT hook, so the object sees even the first messages. A parent offers commands
// and owner drawing to the child's object before handling them itself. Dialogs add template
// loading, the modal run and data exchange, while the control classes mostly turn calls into
// messages.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

namespace {

// Window objects by handle: the permanent ones (attached) and the temporary ones of FromHandle.
struct HandleMaps {
    // Doesn't own its objects: Attach enters one and Detach takes it out, with at most one object
    // for a handle.
    std::unordered_map<HWND, CWnd*> permanent;
    // Owns its objects. A handle is never in both window maps, since FromHandle prefers the
    // permanent object and Attach deletes the temporary one.
    std::unordered_map<HWND, CWnd*> temporary;
    std::unordered_map<HGDIOBJ, CGdiObject*> gdi; // temporary GDI objects (fonts, pens, brushes ...)
    std::unordered_map<HDC, CDC*> dcs;             // temporary device context objects
    std::unordered_map<HMENU, CMenu*> menus;       // temporary menu objects
};

HandleMaps& Maps() {
    // Allocated once and never deleted, so a window object with static lifetime can still detach
    // itself while the process is shutting down.
    static HandleMaps* maps = new HandleMaps;
    return *maps;
}

// The object a window being created is bound to, by the CBT hook of a modal run.
CWnd* g_pWndInit = nullptr;
// Null while no hook is installed, which is what HookWindowCreate tests before installing one.
HHOOK g_hookInit = nullptr;

// For HCBT_CREATEWND, wParam is the handle of the window being made. Subclassing it at this point
// puts AfxWndProc in place before the window gets its creation messages.
LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_pWndInit) {
        CWnd* wnd = g_pWndInit;
        // Cleared before the subclassing so that the binding is used once. The controls a dialog
        // template makes afterwards also come through here and must not be bound to the dialog's
        // object.
        g_pWndInit = nullptr;
        wnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(g_hookInit, code, wParam, lParam);
}

// The next window made is bound to `wnd` as it is made, before its first message. One hook serves:
// a window made while another is being made or while a modal dialog runs (a control a dialog makes
// in its initialisation) finds it installed, and the first unhook removes it.
void HookWindowCreate(CWnd* wnd) {
    // Replaces any binding still pending. The caller has to pair this with UnhookWindowCreate once
    // the creation call returns.
    g_pWndInit = wnd;
    if (!g_hookInit) g_hookInit = SetWindowsHookExA(WH_CBT, CbtFilterHook, nullptr, GetCurrentThreadId());
}

// Also drops a binding that was never used, as when creation fails before the hook runs. Otherwise
// the next window made under a hook would be tied to the wrong object.
void UnhookWindowCreate() {
    if (g_hookInit) UnhookWindowsHookEx(g_hookInit);
    g_hookInit = nullptr;
    g_pWndInit = nullptr;
}

// Answers FALSE to everything but WM_INITDIALOG, leaving the rest to the dialog class's default
// handling. The dialog's own handlers have already had their turn by then, because AfxWndProc runs
// first and calls down to here.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    // The result tells the system whether to set the default focus: TRUE lets it, FALSE means
    // OnInitDialog has placed the focus itself. A window without a CDialog object gets TRUE.
    return dialog ? dialog->OnInitDialog() : TRUE;
}

// The owner-draw messages a list or combo box gets back from its parent, handed to its own virtuals.
template <class Control>
bool ReflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
    // True means the message is used up and the parent's map won't see it, even where the
    // control's virtual does nothing. The caller may pass a null pResult.
    switch (message) {
    case WM_DRAWITEM:
        control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult) *pResult = TRUE;
        return true;
    case WM_MEASUREITEM:
        control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        if (pResult) *pResult = TRUE;
        return true;
    case WM_COMPAREITEM: {
        // The sign carries the order: negative puts the first item before the second, zero ranks
        // them equal, positive puts it after.
        const int order = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        if (pResult) *pResult = order;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// ---- CCmdTarget ---------------------------------------------------------------------------------


const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root of the map chain. The entry with a null thunk ends the scan in FindEntry, and the
    // null base function ends the walk from map to map.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

// Walks from the object's own map towards the root and returns the first match, so a derived
// class's entry hides a base class's entry for the same message.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnThunk; ++e) {
            // Three kinds of match follow. A reflected command needs the same notification code,
            // whatever the id. A plain WM_COMMAND needs the code and an id within the inclusive
            // range: an entry for 100 to 110 takes 105 and 110 but not 111. For other messages the
            // number alone decides.
            if (e->nMessage != message) continue;
            if (message == WM_COMMAND + WM_REFLECT_BASE && e->nCode != code) continue;
            if (message != WM_COMMAND || (e->nCode == code && e->nID <= id && id <= e->nLastID)) return e;
        }
    return nullptr;
}

// FALSE means that no entry took the command, so a caller can offer it elsewhere. For an ordinary
// command TRUE says only that a handler ran; its value goes to pResult when that isn't null.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, LRESULT* pResult) {
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!e) return FALSE;
    // An update handler gets the element being updated; ContinueRouting makes it count as not handled.
    if (static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI) {
        CCmdUI* ui = CCmdUI::Current();
        // An update handler can't run without an element to update, so the request counts as not
        // handled.
        if (!ui) return FALSE;
        // Reset before each handler, so that a request to continue left by an earlier one can't be
        // taken for this one's answer.
        ui->m_bContinueRouting = FALSE;
        e->pfnThunk(this, nID, reinterpret_cast<LPARAM>(ui));
        return !ui->m_bContinueRouting;
    }
    const LRESULT result = e->pfnThunk(this, nID, 0);
    if (pResult) *pResult = result;
    return TRUE;
}

// ---- CWnd ---------------------------------------------------------------------------------------

CWnd::CWnd() = default;

// A saved previous procedure means the window was subclassed and has to get it back; otherwise
// only the table entry goes. Temporary wrappers arrive here with their handle already cleared and
// skip both.
CWnd::~CWnd() {
    if (m_hWnd) {
        // A window outliving its object keeps its own procedure again.
        if (m_pfnSuper) UnsubclassWindow();
        else Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto it = Maps().permanent.find(hWnd);
    return it == Maps().permanent.end() ? nullptr : it->second;
}

// The result may be a temporary wrapper, which is good only until the next DeleteTempMap. Keep the
// handle rather than the pointer when it is needed for longer.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hWnd)) return wnd;
    // Indexing adds a null slot for a new handle, and the reference lets the new wrapper be stored
    // without a second lookup. Later calls return the same wrapper.
    CWnd*& temp = Maps().temporary[hWnd];
    if (!temp) {
        temp = new CWnd;
        temp->m_hWnd = hWnd;
    }
    return temp;
}

// Invalidates every pointer to a temporary window, GDI object, device context or menu handed out
// so far. CDialog::DoModal ends with this call, so such pointers must not be held across a modal
// dialog.
void CWnd::DeleteTempMap() {
    for (auto& [hWnd, wnd] : Maps().temporary) {
        // The wrapper only borrowed its handle. Clearing it first leaves the destructor no window
        // to detach; the loops below do the same for their kinds.
        wnd->m_hWnd = nullptr;
        delete wnd;
    }
    Maps().temporary.clear();
    for (auto& [hObject, object] : Maps().gdi) {
        object->m_hObject = nullptr;
        delete object;
    }
    Maps().gdi.clear();
    for (auto& [hDC, dc] : Maps().dcs) {
        dc->m_hDC = nullptr;
        delete dc;
    }
    Maps().dcs.clear();
    for (auto& [hMenu, menu] : Maps().menus) {
        menu->m_hMenu = nullptr;
        delete menu;
    }
    Maps().menus.clear();
}

// Needs a live window that has no permanent object yet, and an object that has no window yet. If
// any of this fails, the tables and the object stay as they were.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew) || !IsWindow(hWndNew)) return FALSE;
    // A temporary object of the same window gives way to the permanent one.
    auto temp = Maps().temporary.find(hWndNew);
    if (temp != Maps().temporary.end()) {
        temp->second->m_hWnd = nullptr;
        delete temp->second;
        Maps().temporary.erase(temp);
    }
    Maps().permanent[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

// Breaks only the link between object and handle. The window goes on living, and its procedure
// isn't changed; UnsubclassWindow is the call that puts the procedure back.
HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd) Maps().permanent.erase(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // The object is entered in the table before the procedure is swapped, because AfxWndProc finds
    // it there from the first message on.
    if (!Attach(hWnd)) return FALSE;
    // Asked before the procedure changes: what the control sends itself there reaches its own procedure.
    WNDPROC* super = GetSuperWndProcAddr();
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If the window already ran AfxWndProc, saving that as the previous procedure would make
    // DefWindowProc call back into AfxWndProc without end.
    if (old != &AfxWndProc && super) *super = old;
    return TRUE;
}

// The slot where SubclassWindow stores the previous procedure and where DefWindowProc looks it up.
// Both also cope with a null address.
WNDPROC* CWnd::GetSuperWndProcAddr() {
    return &m_pfnSuper;
}

// Makes a child window whatever the style passed in, since WS_CHILD is added here. The last
// parameter is ignored.
BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

// Subclassing happens inside the CreateWindowExA call, through the hook, so handlers for WM_CREATE
// already run on this object. An object that still has a window is refused.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    if (m_hWnd) return FALSE;
    HookWindowCreate(this);
    // The rectangle gives corners while the call wants a size: left 10, top 20, right 110, bottom
    // 50 makes a window 100 wide and 30 high. For a child window the menu argument carries the
    // control id.
    HWND made = CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top,
                                pParentWnd ? pParentWnd->m_hWnd : nullptr,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), nullptr, lpParam);
    UnhookWindowCreate();
    if (!made) {
        // Creation can fail after the hook has bound the object. If the link is still there, it is
        // undone so that the object can be used for another attempt.
        if (m_hWnd) UnsubclassWindow();
        return FALSE;
    }
    // A window that was made but not bound to this object counts as failure, as when Attach
    // refused it.
    return m_hWnd == made;
}

// Binds this object to a control that already exists in the parent. A null parent or an id without
// a control gives FALSE.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

// The procedure has to be restored before Detach, which forgets the handle. The saved procedure is
// cleared as well, so a second call has nothing to restore.
HWND CWnd::UnsubclassWindow() {
    if (m_hWnd && m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// An owner set by SetOwner wins; without one the parent serves. Either may come back as a
// temporary wrapper.
CWnd* CWnd::GetOwner() const {
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
    // Keeps the handle, not the object, so GetOwner looks up whichever object stands for that
    // window at the time of the call.
    m_hWndOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr;
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

void CWnd::GetWindowText(CString& rString) const {
    // The length excludes the terminating null, so the read below passes one more: a text of 5
    // characters needs a count of 6.
    const int length = GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(length), length + 1);
    rString.ReleaseBuffer(length);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    const DWORD style = GetStyle();
    // Bits are removed first and added second, so a bit named in both ends up set. Style 5 with 1
    // removed and 2 added becomes 6. FALSE means only that nothing had to change.
    const DWORD changed = (style & ~dwRemove) | dwAdd;
    if (changed == style) return FALSE;
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    return TRUE;
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

// Returns the window that had the capture before, or null if there was none. SetFocus follows the
// same pattern for the focus.
CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}

// Climbs from the given window through its parents, so grandchildren count too, but a window is
// not its own child. The climb stops at the first window without WS_CHILD, because GetParent may
// return an owner from there on.
BOOL CWnd::IsChild(const CWnd* pWnd) const {
    if (!pWnd) return FALSE;
    for (HWND w = pWnd->m_hWnd; w && (::GetWindowLongA(w, GWL_STYLE) & WS_CHILD); w = ::GetParent(w))
        if (::GetParent(w) == m_hWnd) return TRUE;
    return FALSE;
}

int CWnd::GetScrollPos(int nBar) const {
    return ::GetScrollPos(m_hWnd, nBar);
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
    ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect) {
    ::ValidateRect(m_hWnd, lpRect);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

// Pair this with ReleaseDC. The wrapper is temporary, so it must not be kept beyond DeleteTempMap.
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}

// Gives back the device context but leaves its wrapper in the temporary map, where a later GetDC
// that yields the same handle finds it again.
int CWnd::ReleaseDC(CDC* pDC) {
    return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

// A null font asks the control to go back to the system font.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? static_cast<HFONT>(*pFont) : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

// The object is detached while this call runs, when AfxWndProc sees WM_NCDESTROY. PostNcDestroy
// follows there, and an override may delete the object, so a caller must allow for that.
BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// TRUE moves data from the controls to the members, FALSE the other way. An exchange routine stops
// the pass by throwing a CException pointer, which becomes FALSE here; members exchanged before
// that keep their new values.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// A derived class overrides this with its exchange calls, such as DDX_Control. It runs for both
// directions.
void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::PostNcDestroy() {}

// The procedure of every subclassed window. It finds the object by handle, and a window whose
// object has been detached falls back to the system's default handling.
LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = FromHandlePermanent(hWnd);
    if (!wnd) return DefWindowProcA(hWnd, message, wParam, lParam);
    // A window's messages run in the module state it was made in, so a library's windows find their
    // own resources and application object whoever pumps the queue.
    AFX_MAINTAIN_STATE2 state(wnd->m_pModuleState ? wnd->m_pModuleState : AfxGetModuleState());
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        // A handler's failure is reported and the message fails; the window goes on.
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
        // For WM_CREATE, -1 makes the system abandon the window, so a failed creation handler
        // doesn't leave a half-made one. Other messages answer 0.
        result = message == WM_CREATE ? -1 : 0;
        // The handler may have destroyed the window or its object before it threw, so the pointer
        // is looked up again rather than reused.
        wnd = FromHandlePermanent(hWnd);
        if (!wnd) return result;
    }
    // This is the last message a window gets. The lookup compares pointers without touching the
    // object, which a handler may have deleted or detached in the meantime.
    if (message == WM_NCDESTROY && FromHandlePermanent(hWnd) == wnd) {
        // The window is going away, so there is no procedure to put back. Clearing the slot lets
        // the object be attached to another window later.
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        // Must stay the last use of the object, since an override may delete it.
        wnd->PostNcDestroy();
    }
    return result;
}

// The message map comes first; only what it leaves unhandled goes to the previous procedure.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Notifications and commands have their own routes. Owner drawing and control colours are offered
// to the child, and whatever is left is looked up in the map. FALSE sends the message on to
// DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY) return OnNotify(wParam, lParam, pResult);
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 1;
        return TRUE;
    }
    // Owner drawing and colours of a child control go to the control's own object first.
    HWND child = nullptr;
    // Drawing and comparing name the control by its window handle, but a measure request carries
    // only the control id, so the window is looked up by that. Colour messages have the handle in
    // lParam.
    if (message == WM_DRAWITEM && lParam)
        child = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
    else if (message == WM_COMPAREITEM && lParam)
        child = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem;
    else if (message == WM_MEASUREITEM && lParam)
        child = ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID));
    else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        child = reinterpret_cast<HWND>(lParam);
    // Leaving out the window itself keeps a message from being handed round in a circle. Only
    // permanent objects are asked, as a temporary wrapper has no handlers of its own.
    if (child && child != m_hWnd)
        if (CWnd* control = FromHandlePermanent(child))
            if (control->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
    const AFX_MSGMAP_ENTRY* e =
        FindEntry(message, message == WM_COMMAND + WM_REFLECT_BASE ? HIWORD(wParam) : 0, 0);
    if (!e) return FALSE;
    *pResult = e->pfnThunk(this, wParam, lParam);
    // A reflected handler of the _EX kind that answers FALSE lets the parent handle it as well.
    if (message == WM_COMMAND + WM_REFLECT_BASE && e->nID == 1 && *pResult == 0) return FALSE;
    return TRUE;
}

// A control's own object gets the first chance at its notification, then this window's map. For a
// control, wParam holds the id in the low word and the code in the high one: 0x03000065 is code
// 0x300 from control 101.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (control && control != m_hWnd) {
        if (CWnd* child = FromHandlePermanent(control)) {
            LRESULT result = 0;
            if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &result)) return TRUE;
        }
    }
    // A menu item or an accelerator (no control; an accelerator's code is 1) gives a plain command.
    return OnCmdMsg(LOWORD(wParam), control ? HIWORD(wParam) : CN_COMMAND, nullptr);
}

// Called on the child with a message its parent received. Adding WM_REFLECT_BASE keeps the
// control's handlers for its own notifications apart from those for commands sent to it by its
// children. Kinds not taken here stay with the parent unless an override accepts them.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY) return ReflectNotify(wParam, lParam, pResult);
    if (message != WM_COMMAND) return FALSE;
    return OnWndMsg(message + WM_REFLECT_BASE, wParam, lParam, pResult);
}

// Passes the message to the procedure the window had before subclassing, which is what makes a
// button or an edit box still behave as one. For a dialog that procedure in turn calls AfxDlgProc.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC* super = GetSuperWndProcAddr();
    const WNDPROC proc = super && *super ? *super : nullptr;
    return proc ? CallWindowProcA(proc, m_hWnd, message, wParam, lParam) : DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// ---- data exchange ------------------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    // Throwing ends the whole exchange, and UpdateData turns it into FALSE. Callers therefore
    // never get a null handle.
    if (!control) AfxThrowInvalidArgException();
    return control;
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // Exchange runs many times but binding is needed once, so a control that already has its
    // window is left alone in either direction.
    if (rControl.m_hWnd) return;
    if (!rControl.SubclassWindow(pDX->PrepareCtrl(nIDC))) AfxThrowInvalidArgException();
}

// ---- CButton ------------------------------------------------------------------------------------

CButton::CButton() = default;
CButton::~CButton() = default;

// The check state lives in the control and isn't cached here, so the object needs a window for
// this to mean anything.
int CButton::GetCheck() const {
    return static_cast<int>(SendMessage(BM_GETCHECK));
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

void CButton::SetCheck(int nCheck) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

// ---- CDialog ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(ID_HELP, &CDialog::OnHelp)
END_MESSAGE_MAP()

void CDialog::OnHelp() {
    // The dialog's help id is offset by HID_BASE_RESOURCE to form the context number. Without an
    // application nothing happens; a library's application passes the request on to the program's.
    if (CWinApp* app = AfxGetApp()) app->WinHelp(HID_BASE_RESOURCE + m_nIDHelp, HELP_CONTEXT);
}

CDialog::CDialog() = default;

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
    if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
        // The name is copied and the pointer aimed at the copy, since the caller's string may be
        // gone by the time DoModal looks for the template.
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    } else {
        // A resource number travels as a small pointer value and must not be read as text, so it
        // is kept as it is. Null comes this way too and leaves the dialog without a named
        // template.
        m_lpszTemplateName = lpszTemplateName;
    }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

// Only remembers the template for DoModal and shows nothing. The pointer is kept without a copy,
// so the memory must stay valid until the dialog has run.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd, void*) {
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

// The handle is kept and locked only when DoModal runs, so it too must outlive the call.
BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
    m_hDialogTemplate = hDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

// Looks for the template in order: one in memory, one in a global handle, then a resource found by
// name or number. The call returns only when the dialog has ended, with the value given to
// EndDialog.
INT_PTR CDialog::DoModal() {
    LPCDLGTEMPLATEA dialogTemplate = m_lpDialogTemplate;
    if (!dialogTemplate && m_hDialogTemplate)
        dialogTemplate = static_cast<LPCDLGTEMPLATEA>(LockResource(m_hDialogTemplate));
    if (!dialogTemplate && m_lpszTemplateName) {
        HINSTANCE resources = AfxGetResourceHandle();
        if (HRSRC found = FindResourceA(resources, m_lpszTemplateName, RT_DIALOG))
            dialogTemplate = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(resources, found)));
    }
    // No template from any source: -1 is returned before a hook is set or a window made.
    if (!dialogTemplate) return -1;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : GetActiveWindow();

    // The first window made from here is the dialog itself, so the hook binds it to this object.
    // The hook stays installed during the modal run unless a nested creation removes it.
    HookWindowCreate(this);
    const INT_PTR result = DialogBoxIndirectParamA(AfxGetResourceHandle(), dialogTemplate, owner, AfxDlgProc,
                                                   reinterpret_cast<LPARAM>(this));
    UnhookWindowCreate();
    // Normally WM_NCDESTROY has already detached the object. This covers a link that is still
    // there, so that the object can run again.
    if (m_hWnd) Detach();
    DeleteTempMap();
    return result;
}

// Makes a modeless dialog and returns at once, so the object has to live as long as the window. An
// object that already has a window is refused, and temporary wrappers are not cleared here.
BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd) {
    if (!lpDialogTemplate || m_hWnd) return FALSE;
    m_pParentWnd = pParentWnd;
    HookWindowCreate(this);
    HWND dialog = CreateDialogIndirectParamA(AfxGetResourceHandle(), lpDialogTemplate,
                                             pParentWnd ? pParentWnd->m_hWnd : nullptr, AfxDlgProc,
                                             reinterpret_cast<LPARAM>(this));
    UnhookWindowCreate();
    return dialog != nullptr;
}

// The value becomes the result of DoModal. The system ends the dialog only after the current
// handler returns, so code after this call still runs.
void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

// The first exchange: it binds controls named by DDX_Control and fills the others from the
// members. An override that wants its controls bound must call this before using them.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange leaves the dialog open, so the user can correct the input.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

// Closes without reading the controls, so the members keep the values they had.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::HandleInitDialog(WPARAM wParam, LPARAM lParam) {
    // The dialog procedure (through the dialog class's default) calls OnInitDialog.
    return DefWindowProc(WM_INITDIALOG, wParam, lParam);
}

// ---- temporary GDI objects ----------------------------------------------------------------------

CGdiObject* AfxTempGdiObject(HGDIOBJ hObject, CGdiObject* (*make)()) {
    if (!hObject) return nullptr;
    // The make function runs only for a handle not yet in the map; later requests get the object
    // made first. It belongs to the map and goes with DeleteTempMap.
    CGdiObject*& object = Maps().gdi[hObject];
    if (!object) {
        object = make();
        object->m_hObject = hObject;
    }
    return object;
}

// ---- CListBox -----------------------------------------------------------------------------------

CListBox::CListBox() = default;
CListBox::~CListBox() = default;

// Like the calls below, this only sends a message and returns the control's answer, where a
// negative value reports an error.
int CListBox::GetCount() const {
    return static_cast<int>(SendMessage(LB_GETCOUNT));
}
int CListBox::GetCurSel() const {
    return static_cast<int>(SendMessage(LB_GETCURSEL));
}
int CListBox::SetCurSel(int nSelect) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}
int CListBox::GetSel(int nIndex) const {
    return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(nIndex)));
}
// The message takes its arguments the other way round: the state goes in wParam and the index in
// lParam. Index -1 applies the state to every item.
int CListBox::SetSel(int nIndex, BOOL bSelect) {
    return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex));
}
int CListBox::GetSelCount() const {
    return static_cast<int>(SendMessage(LB_GETSELCOUNT));
}
// Both ends share one 32-bit value, first in the low word and last in the high one: items 2 to 5
// become 0x00050002. Indexes above 65535 don't fit.
int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    return static_cast<int>(
        SendMessage(LB_SELITEMRANGE, static_cast<WPARAM>(bSelect), MAKELPARAM(nFirstItem, nLastItem)));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}
// The control doesn't know the buffer's size, so the caller must provide room for the text and its
// null, using GetTextLen.
int CListBox::GetText(int nIndex, LPSTR lpszBuffer) const {
    return static_cast<int>(
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}
void CListBox::GetText(int nIndex, CString& rString) const {
    const int length = GetTextLen(nIndex);
    // A bad index gives a negative length, and the string comes back empty instead of keeping its
    // old text.
    if (length < 0) {
        rString.Empty();
        return;
    }
    // Room for an owner-drawn list's item value as well as for a text.
    const int room =
        length < static_cast<int>(sizeof(LONG_PTR)) ? static_cast<int>(sizeof(LONG_PTR)) : length;
    const int got = GetText(nIndex, rString.GetBufferSetLength(room));
    // An error gives an empty string, and a count above the reported length is cut to it. With
    // length 3 and 8-byte values the buffer has room for 8, yet no more than 3 characters are
    // kept.
    rString.ReleaseBuffer(got < 0 ? 0 : (got > length ? length : got));
}
int CListBox::GetTextLen(int nIndex) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
}
int CListBox::AddString(LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
}
// Puts the item exactly at the index, even in a sorted list, where AddString would find the place
// by order. Index -1 appends.
int CListBox::InsertString(int nIndex, LPCSTR lpszItem) {
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
}
int CListBox::DeleteString(UINT nIndex) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex));
}
void CListBox::ResetContent() {
    SendMessage(LB_RESETCONTENT);
}
int CListBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                                        reinterpret_cast<LPARAM>(lpszFind)));
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<int>(
        SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
int CListBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
}
// The height goes in the low word, so only 16 bits of it arrive.
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(
        SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0)));
}
int CListBox::GetTopIndex() const {
    return static_cast<int>(SendMessage(LB_GETTOPINDEX));
}
int CListBox::SetTopIndex(int nIndex) {
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)));
}
int CListBox::GetHorizontalExtent() const {
    return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT));
}
void CListBox::SetHorizontalExtent(int cxExtent) {
    SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent));
}
// Does nothing by default; an owner-drawn list has to override it to show its items.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero ranks all items equal, so a sorted owner-drawn list needs an override to get a real order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}
// The three owner-draw messages end here; the rest take the base class's way of reflecting
// commands and notifications.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (ReflectOwnerDraw(*this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CEdit --------------------------------------------------------------------------------------

CEdit::CEdit() = default;
CEdit::~CEdit() = default;

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("Edit", nullptr, dwStyle, rect, pParentWnd, nID);
}
// From 0 to -1 selects the whole text. The caret is scrolled into view by a separate message
// unless the caller declines it.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD from = 0, to = 0;
    // The positions are fetched through pointers because the message's return value has only 16
    // bits for each, which would cut positions above 65535.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    nStartChar = static_cast<int>(from);
    nEndChar = static_cast<int>(to);
}
void CEdit::LimitText(int nChars) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
}
void CEdit::ReplaceSel(LPCSTR lpszNewText) {
    // The zero in wParam makes the replacement one that the user can't undo.
    SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(lpszNewText));
}

// ---- CComboBox ----------------------------------------------------------------------------------

CComboBox::CComboBox() = default;
CComboBox::~CComboBox() = default;

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("ComboBox", nullptr, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::GetCount() const {
    return static_cast<int>(SendMessage(CB_GETCOUNT));
}
int CComboBox::GetCurSel() const {
    return static_cast<int>(SendMessage(CB_GETCURSEL));
}
int CComboBox::SetCurSel(int nSelect) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}
int CComboBox::GetLBText(int nIndex, LPSTR lpszText) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)));
}
// Works like the list box's GetText: an error gives an empty string, and the buffer holds at least
// a pointer-sized value, because an owner-drawn box without strings returns item data instead of
// text.
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    const int length = GetLBTextLen(nIndex);
    if (length < 0) {
        rString.Empty();
        return;
    }
    const int room = length < static_cast<int>(sizeof(LONG_PTR)) ? static_cast<int>(sizeof(LONG_PTR)) : length;
    const int got = GetLBText(nIndex, rString.GetBufferSetLength(room));
    rString.ReleaseBuffer(got < 0 ? 0 : (got > length ? length : got));
}
int CComboBox::GetLBTextLen(int nIndex) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
}
int CComboBox::AddString(LPCSTR lpszString) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
}
int CComboBox::InsertString(int nIndex, LPCSTR lpszString) {
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString)));
}
int CComboBox::DeleteString(UINT nIndex) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex));
}
void CComboBox::ResetContent() {
    SendMessage(CB_RESETCONTENT);
}
// Matches the beginning of an item, starting after the given index and wrapping round; -1 searches
// from the top. FindStringExact needs the whole text to match.
int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const {
    return static_cast<int>(
        SendMessage(CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
}
int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(
        SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
}
// Searches as FindString does and also selects the item found. Without a match the selection stays
// as it is.
int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString) {
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
}
BOOL CComboBox::LimitText(int nMaxChars) {
    return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)));
}
DWORD CComboBox::GetEditSel() const {
    return static_cast<DWORD>(SendMessage(CB_GETEDITSEL));
}
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
    // Start goes in the low word and end in the high one, 16 bits each. An end of -1 becomes
    // 0xFFFF, which the control reads as the end of the text.
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)));
}
// Index -1 asks for the height of the selection field instead of a list item; SetItemHeight takes
// it in the same sense.
int CComboBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
}
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(cyItemHeight)));
}
void CComboBox::ShowDropDown(BOOL bShowIt) {
    SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt));
}
BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE));
}
void CComboBox::GetDroppedControlRect(LPRECT lprect) const {
    SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect));
}
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}

// Gives a combo box the same handling as a list box: owner drawing goes to its virtuals, other
// messages to the base class.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (ReflectOwnerDraw(*this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- temporary menus ----------------------------------------------------------------------------

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu) return nullptr;
    // Same scheme as CWnd::FromHandle: one wrapper for a handle, made on first use and deleted by
    // DeleteTempMap.
    CMenu*& menu = Maps().menus[hMenu];
    if (!menu) {
        menu = new CMenu;
        menu->m_hMenu = hMenu;
    }
    return menu;
}

// ---- temporary device contexts ------------------------------------------------------------------

CDC* CDC::FromHandle(HDC hDC) {
    if (!hDC) return nullptr;
    // The wrapper doesn't own the device context; whoever obtained the handle still has to release
    // it.
    CDC*& dc = Maps().dcs[hDC];
    if (!dc) {
        dc = new CDC;
        dc->m_hDC = hDC;
    }
    return dc;
}

// ---- frames, the application and the wait cursor -----------------------------------------------

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;
CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;
CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

CWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    BOOL maximized = FALSE;
    // Without a client window there is nobody to ask, so the answer is no active child.
    HWND active = m_hWndMDIClient
                      ? reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                              reinterpret_cast<LPARAM>(&maximized)))
                      : nullptr;
    // The caller's flag is written in every case, and is FALSE when there is no active child.
    if (pbMaximized) *pbMaximized = active ? maximized : FALSE;
    return FromHandle(active);
}

// SetCursor returns the cursor it replaces, which is kept so that it can be put back.
CWaitCursor::CWaitCursor() : m_previous(::SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() {
    Restore();
}

// Puts back the cursor from before construction. The destructor calls this as well, so an early
// call is simply repeated at the end of the scope.
void CWaitCursor::Restore() {
    ::SetCursor(m_previous);
}
