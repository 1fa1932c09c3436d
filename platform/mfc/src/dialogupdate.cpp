// CWnd::UpdateDialogControls: a window's child controls enabled, checked and named through the update
// handlers of their ids, as a bar's buttons are.
#include <afxwin.h>

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!m_hWnd) return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CCmdUI state;
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(child));
        state.m_pOther = CWnd::FromHandle(child);
        // This window's own handler comes first; what it takes, the target does not see.
        if (pTarget != this && state.DoUpdate(this, FALSE)) continue;
        // Only a button that acts through its commands goes grey for want of a handler: one that
        // changes its own state (automatic check box, three-state box or radio button), a group box
        // and any other control keep theirs.
        BOOL disable = bDisableIfNoHndler;
        if (disable) {
            const bool button = (::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
            const LONG type = ::GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
            disable = button && type != BS_AUTOCHECKBOX && type != BS_AUTO3STATE && type != BS_AUTORADIOBUTTON &&
                      type != BS_GROUPBOX;
        }
        state.DoUpdate(pTarget, disable);
    }
}
