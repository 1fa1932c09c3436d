// CControlBar: the bars that the idle point of the message queue updates through their owners.
#include "afxext.h"

#include <gxwin.h>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

namespace {

// Every control bar object alive, in the order they were made.
std::vector<CControlBar*>& Bars() {
    static auto* bars = new std::vector<CControlBar*>;
    return *bars;
}

// The queue is empty: each bar with a visible window updates its elements (the bar itself decides
// from its visibility and owner). A bar that goes while others update is skipped.
void UpdateBarsWhenIdle() {
    const std::vector<CControlBar*> bars = Bars();
    for (CControlBar* bar : bars) {
        const auto& live = Bars();
        if (std::find(live.begin(), live.end(), bar) == live.end()) continue;
        if (bar->m_hWnd && ::IsWindowVisible(bar->m_hWnd)) bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() {
    Bars().push_back(this);
    gx::AddIdleHandler(&UpdateBarsWhenIdle);
}

CControlBar::~CControlBar() {
    auto& bars = Bars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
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
