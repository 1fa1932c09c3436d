// The part-script palette's toolbar.
#include "toolbarex.h"

#include "toolcmduiex.h"

// Gives a toolbar that lives in a dialog its own command updates, hover tips and separator
// painting. Updates run button by button, the bar's own handlers before those of the target
// window. Mouse moves reach the toolbar control first and are then relayed to the tooltip control,
// which exists once CreateToolTips has succeeded. Painting shares one device context: separators
// are filled first, then the toolbar control draws over them.
BEGIN_MESSAGE_MAP(CToolBarEx, CToolBar)
ON_WM_MOUSEMOVE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CToolBarEx::CToolBarEx() = default;
CToolBarEx::~CToolBarEx() = default;

BOOL CToolBarEx::CreateToolTips() {
    if (m_wndToolTip.m_hWnd) return TRUE;
    if (!m_wndToolTip.Create(this, TTS_ALWAYSTIP)) return FALSE;
    m_wndToolTip.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_wndToolTip.Activate(TRUE);
    return m_wndToolTip.AddTool(this, LPSTR_TEXTCALLBACK);
}

void CToolBarEx::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!m_hWndTarget) {
        CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
        return;
    }
    CWnd* target = CWnd::FromHandle(m_hWndTarget);
    if (!target) return;
    CToolCmdUIEx state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(SendMessage(TB_BUTTONCOUNT, 0, 0));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        UINT nID = 0, nStyle = 0;
        int iImage = 0;
        GetButtonInfo(static_cast<int>(state.m_nIndex), nID, nStyle, iImage);
        if (LOWORD(nStyle) & TBSTYLE_SEP) continue;
        // FALSE keeps a button without a handler here from being disabled before the target has
        // had its turn.
        state.m_nID = nID;
        // An update handler of the bar's own takes the button.
        if (state.DoUpdate(this, FALSE)) continue;
        state.DoUpdate(target, bDisableIfNoHndler);
    }
    target->UpdateDialogControls(target, bDisableIfNoHndler);
}

void CToolBarEx::OnMouseMove(UINT nFlags, CPoint point) {
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
    if (!m_wndToolTip.m_hWnd) return;
    POINT at = point;
    const int index = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
    // TB_HITTEST answers a negative index off the buttons and on separators, so leaving a button
    // counts as a change too.
    if (index != m_nHotButton) {
        // Off and on again: the tip is asked anew for the button now under the cursor.
        m_wndToolTip.Activate(FALSE);
        m_wndToolTip.Activate(TRUE);
        m_nHotButton = index;
    }
    MSG msg{m_hWnd, WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y), 0, point};
    m_wndToolTip.RelayEvent(&msg);
}

BOOL CToolBarEx::OnEraseBkgnd(CDC* pDC) {
    RECT clip{0, 0, 0, 0};
    if (pDC && ::GetClipBox(pDC->m_hDC, &clip) != ERROR) pDC->FillSolidRect(&clip, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CToolBarEx::OnPaint() {
    // BeginPaint runs here, so the control must be handed this context below; its own BeginPaint
    // would find nothing left to draw.
    CPaintDC dc(this);
    const int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT, 0, 0));
    bool anyShown = false;
    for (int i = 0; i < count; ++i) {
        UINT nID = 0, nStyle = 0;
        int iImage = 0;
        GetButtonInfo(i, nID, nStyle, iImage);
        RECT r{0, 0, 0, 0};
        if ((nStyle & TBBS_HIDDEN) || !SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
            continue;
        anyShown = true;
        if (!(LOWORD(nStyle) & TBSTYLE_SEP) || (nStyle & TBBS_WRAPPED) || !m_bCustomSeparators || !AfxGetMainWnd())
            continue;
        dc.FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
        if (!m_bEtchedSeparators) continue;
        // A 2-pixel etched line across the middle, upright when the separator is taller than wide.
        const int cx = r.right - r.left, cy = r.bottom - r.top;
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        if (cx < cy && cy > 3) {
            // The dark line goes left of the middle, the light one beside it: a separator 8 wide
            // at left 100 gives x = 103 and 104.
            const int x = r.left + cx / 2 - 1;
            dc.FillSolidRect(x, r.top, 1, cy, shadow);
            dc.FillSolidRect(x + 1, r.top, 1, cy, light);
        } else if (cx >= cy && cx > 3) {
            const int y = r.top + cy / 2 - 1;
            dc.FillSolidRect(r.left, y, cx, 1, shadow);
            dc.FillSolidRect(r.left, y + 1, cx, 1, light);
        }
    }
    if (anyShown) DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
}
