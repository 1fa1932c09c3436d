// Map entries over ranges of ids, the update handlers of commands (CCmdUI) and the routing of
// WM_NOTIFY through the maps, with its reflection to the control's own object.
#include <afxwin.h>
#include <commctrl.h>

namespace {

// The element whose update is being routed (DoUpdate nests when a handler updates another one).
CCmdUI* g_pCurrentCmdUI = nullptr;

} // namespace

// ---- entries of several ids ---------------------------------------------------------------------

BOOL CCmdTarget::DispatchEntries(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam) {
    // The class's own map is searched before those of its bases, and each list ends at the first
    // entry without a pfnThunk. The range is inclusive: an entry for 100 to 105 takes id 105 but
    // not 106.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnThunk; ++e) {
            if (e->nMessage != message || e->nCode != code || id < e->nID || id > e->nLastID) continue;
            // A handler that returns FALSE does not end the search, so a later entry or a base
            // class map can still take the message.
            if (e->pfnThunk(this, wParam, lParam)) return TRUE;
        }
    return FALSE;
}

// ---- CCmdUI -------------------------------------------------------------------------------------

CCmdUI* CCmdUI::Current() {
    return g_pCurrentCmdUI;
}

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu) {
        // With m_pSubMenu set the item is left as it is, yet the change still counts as made
        // below.
        if (!m_pSubMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther) {
        m_pOther->EnableWindow(bOn);
    }
    // DoUpdate reads this flag: once a handler has called Enable, even with FALSE, the automatic
    // enabling is skipped.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pOther && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON))
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR lpszText) {
    if (m_pOther) m_pOther->SetWindowText(lpszText);
}

void CCmdUI::ContinueRouting() {
    m_bContinueRouting = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!pTarget || m_nID == 0 || LOWORD(m_nID) == 0xF000) return TRUE;
    m_bEnableChanged = FALSE;
    // The outer element is put back on both ways out, by return and by exception, so Current() is
    // right again after a nested update.
    CCmdUI* outer = g_pCurrentCmdUI;
    g_pCurrentCmdUI = this;
    BOOL handled = FALSE;
    try {
        handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), nullptr);
    } catch (...) {
        g_pCurrentCmdUI = outer;
        throw;
    }
    g_pCurrentCmdUI = outer;
    // No handler decided the state, so the element is enabled exactly when FindEntry finds a
    // command entry for the id on pTarget.
    if (bDisableIfNoHndler && !m_bEnableChanged)
        Enable(pTarget->FindEntry(WM_COMMAND, CN_COMMAND, m_nID) != nullptr);
    return handled;
}

// ---- WM_NOTIFY ----------------------------------------------------------------------------------

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    const HWND from = header->hwndFrom;
    // The control's own object gets the first chance; its TRUE keeps the parent's map from seeing
    // the notification.
    if (from && from != m_hWnd)
        if (CWnd* control = FromHandlePermanent(from))
            if (control->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
    // The id of the control itself: a window that is no child (a tool tip) has 0.
    const UINT id = from ? static_cast<UINT>(::GetDlgCtrlID(from)) : static_cast<UINT>(header->idFrom);
    // An entry gets a single LPARAM, so the result pointer and the header travel together in this
    // local, which is valid only during the dispatch.
    AFX_NOTIFY notify{pResult, header};
    return DispatchEntries(WM_NOTIFY, header->code, id, id, reinterpret_cast<LPARAM>(&notify));
}

BOOL CWnd::ReflectNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    const UINT id = static_cast<UINT>(header->idFrom);
    AFX_NOTIFY notify{pResult, header};
    // The offset WM_REFLECT_BASE keeps reflected entries apart from the WM_NOTIFY entries for
    // child windows in the same map.
    return DispatchEntries(WM_NOTIFY + WM_REFLECT_BASE, header->code, id, id, reinterpret_cast<LPARAM>(&notify));
}

// ---- window placement ---------------------------------------------------------------------------

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
