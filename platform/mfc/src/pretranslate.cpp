// Pre-translation: every message the pumps take is offered to the window objects from its window up
// to its top-level window before it is dispatched. And modeless dialogs from a module's templates.
#include <afxwin.h>
#include <gxwin.h>

namespace {

// The top-level window a window lies in (itself when it is one).
HWND TopLevelOf(HWND hWnd) {
    while (hWnd && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) {
        HWND parent = ::GetParent(hWnd);
        if (!parent) break;
        hWnd = parent;
    }
    return hWnd;
}

bool PreTranslateFilter(MSG* pMsg) {
    CWnd::RelayToolTipMessage(pMsg);
    return pMsg && pMsg->hwnd && CWnd::WalkPreTranslateTree(TopLevelOf(pMsg->hwnd), pMsg);
}

// Installed when the class library is loaded: the pumps offer their messages from then on.
[[maybe_unused]] const bool g_filterInstalled = (gx::SetMessageFilter(&PreTranslateFilter), true);

} // namespace

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hWnd = pMsg ? pMsg->hwnd : nullptr; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* wnd = FromHandlePermanent(hWnd))
            if (wnd->PreTranslateMessage(pMsg)) return TRUE;
        // A window object may destroy its window: the walk ends with it.
        if (hWnd == hWndStop || !::IsWindow(hWnd) || !(::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) {
    return ::IsDialogMessageA(m_hWnd, lpMsg);
}

BOOL CWnd::PreTranslateInput(LPMSG lpMsg) {
    if (!lpMsg) return FALSE;
    const bool key = lpMsg->message >= WM_KEYFIRST && lpMsg->message <= WM_KEYLAST;
    const bool mouse = lpMsg->message >= WM_MOUSEFIRST && lpMsg->message <= WM_MOUSELAST;
    return (key || mouse) && IsDialogMessage(lpMsg);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    return m_hWnd && PreTranslateInput(pMsg);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    if (m_hWnd || !lpszTemplateName) return FALSE;
    if (!IS_INTRESOURCE(lpszTemplateName)) {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    } else {
        m_lpszTemplateName = lpszTemplateName;
    }
    HINSTANCE resources = AfxGetResourceHandle();
    HRSRC found = FindResourceA(resources, m_lpszTemplateName, RT_DIALOG);
    const auto* dialogTemplate =
        found ? static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(resources, found))) : nullptr;
    if (!dialogTemplate) return FALSE;
    return CreateIndirect(dialogTemplate, pParentWnd);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}
