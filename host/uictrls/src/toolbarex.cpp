// The controls library's toolbar.
#include "uictrls/toolbarex.h"

#include <algorithm>

// Gives a toolbar one or two rows of buttons and a tooltip control whose tools are keyed by
// command id. CommandButtons yields the index and id pairs that both CreateToolTipCtrl and
// PlaceTools walk. SetRows rewrites the wrap flags and then has PlaceTools move the tool
// rectangles, and a mouse move does the same before the default handling runs.
IMPLEMENT_DYNAMIC(CToolBarEx, CToolBar)

BEGIN_MESSAGE_MAP(CToolBarEx, CToolBar)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CToolBarEx::CToolBarEx() = default;
CToolBarEx::~CToolBarEx() = default;

std::vector<std::pair<int, UINT>> CToolBarEx::CommandButtons() const {
    std::vector<std::pair<int, UINT>> buttons;
    // Without a window the count is 0 and the result is empty.
    const int count = m_hWnd ? static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        UINT nID = 0, nStyle = 0;
        int iImage = 0;
        GetButtonInfo(i, nID, nStyle, iImage);
        // GetButtonInfo packs the style into the low word and the state into the high word, so a
        // hidden button still counts as a command here.
        if (!(LOWORD(nStyle) & TBSTYLE_SEP) && nID != 0) buttons.emplace_back(i, nID);
    }
    return buttons;
}

BOOL CToolBarEx::CreateToolTipCtrl() {
    if (m_wndToolTip.m_hWnd) return TRUE;
    if (!m_hWnd || !m_wndToolTip.Create(this, TTS_ALWAYSTIP)) return FALSE;
    const HINSTANCE strings = AfxGetResourceHandle();
    for (const auto& [i, nID] : CommandButtons()) {
        char probe[2];
        // Two bytes are enough to learn whether the id has a string at all; a button without one
        // gets no tool.
        if (LoadStringA(strings, nID, probe, sizeof probe) <= 0) continue;
        RECT r{};
        GetItemRect(i, &r);
        m_wndToolTip.AddTool(this, nID, &r, nID);
    }
    m_wndToolTip.Activate(TRUE);
    // The bar relays its mouse to this control (the toolbar control's own relaying).
    GetToolBarCtrl().SetToolTips(m_wndToolTip.m_hWnd);
    return TRUE;
}

void CToolBarEx::SetRows(int nRows) {
    m_nRows = nRows == 2 ? 2 : 1;
    if (!m_hWnd) return;
    const int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT, 0, 0));
    int shown = 0;
    for (int i = 0; i < count; ++i)
        if (!(GetButtonStyle(i) & TBBS_HIDDEN)) ++shown;
    // The first row ends after the larger half of the shown buttons.
    const int firstRow = m_nRows == 2 && shown > 1 ? (shown + 1) / 2 : shown;
    int seen = 0;
    for (int i = 0; i < count; ++i) {
        UINT style = GetButtonStyle(i) & ~static_cast<UINT>(TBBS_WRAPPED);
        // With five shown buttons firstRow is 3, so the third one carries the wrap. In one row
        // firstRow equals shown, and the last test then leaves every button unwrapped.
        if (!(style & TBBS_HIDDEN) && ++seen == firstRow && seen < shown) style |= TBBS_WRAPPED;
        SetButtonStyle(i, style);
    }
    PlaceTools();
    Invalidate();
}

CSize CToolBarEx::GetBarSize() {
    return CalcFixedLayout(FALSE, TRUE);
}

void CToolBarEx::OnUpdateCmdUI(CCmdTarget*, BOOL) {}

void CToolBarEx::PlaceTools() {
    if (!m_wndToolTip.m_hWnd) return;
    for (const auto& [i, nID] : CommandButtons()) {
        RECT r{};
        // A hidden button's tool gets an empty rectangle, so the mouse cannot hit it.
        if (!(GetButtonStyle(i) & TBBS_HIDDEN)) GetItemRect(i, &r);
        m_wndToolTip.SetToolRect(this, nID, &r);
    }
}

void CToolBarEx::OnMouseMove(UINT nFlags, CPoint point) {
    PlaceTools();
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}
