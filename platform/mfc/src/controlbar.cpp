// CControlBar: the bars that the idle point of the message queue updates through their owners, and
// that idle point's message to the windows.
#include "afxext.h"

#include <gxwin.h>

#include <vector>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

namespace {

// The window and every window inside it, parents before their children, each in the order made.
void CollectTree(HWND window, std::vector<HWND>& out) {
    out.push_back(window);
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        CollectTree(child, out);
}

// The queue is empty: every visible top-level window and every window inside it hears
// WM_IDLEUPDATECMDUI (wParam TRUE: disable what has no handler); a control bar updates its elements
// through its owner there. A window that goes while others update is skipped.
void SendIdleUpdates() {
    std::vector<HWND> windows;
    for (HWND top : gx::TopLevelWindows())
        if (::IsWindowVisible(top)) CollectTree(top, windows);
    for (HWND window : windows)
        if (::IsWindow(window)) ::SendMessageA(window, WM_IDLEUPDATECMDUI, TRUE, 0);
}

[[maybe_unused]] const bool idleUpdatesAdded = (gx::AddIdleHandler(&SendIdleUpdates), true);

} // namespace

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar() {
    m_bAutoDelete = FALSE; // the object is going already
    if (m_hWnd) DestroyWindow();
}

void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
    m_cxLeftBorder = cxLeft;
    m_cyTopBorder = cyTop;
    m_cxRightBorder = cxRight;
    m_cyBottomBorder = cyBottom;
}

void CControlBar::SetBorders(LPCRECT lpRect) {
    if (lpRect) SetBorders(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    return CSize(bStretch && bHorz ? 32767 : 0, bStretch && !bHorz ? 32767 : 0);
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    if (!m_hWnd || !::IsWindowVisible(m_hWnd)) return 0;
    if (CWnd* owner = GetOwner()) OnUpdateCmdUI(owner, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::PostNcDestroy() {
    if (m_bAutoDelete) delete this;
}
