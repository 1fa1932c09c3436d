// Scrolling of the palette's task panel: the new position is worked out here and told to the panel
// before the default handling runs; the wheel scrolls the panel, or the active group of the
// behaviours that show one, and always counts as handled.
#include "taskpanelex.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CXTPTaskPanelEx, CXTPTaskPanel)
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace taskdeck {
constexpr int kScrollLine = 20;
}

int CXTPTaskPanelEx::ScrollPosition(UINT nSBCode, UINT nPos, int p, int limit, int height) {
    switch (nSBCode) {
    case SB_LINEUP: return std::max(p - taskdeck::kScrollLine, 0);
    case SB_LINEDOWN: return std::min(p + taskdeck::kScrollLine, limit);
    case SB_PAGEUP: return std::max(p - height, 0);
    case SB_PAGEDOWN: return std::min(p + height, limit);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return int(nPos);
    case SB_TOP: return 0;
    case SB_BOTTOM: return limit;
    default: return p; // SB_ENDSCROLL
    }
}

void CXTPTaskPanelEx::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    RECT client{};
    GetClientRect(&client);
    SetScrollOffset(ScrollPosition(nSBCode, nPos, GetScrollOffset(), GetScrollLimit(), int(client.bottom - client.top)));
    CWnd::DefWindowProc(WM_VSCROLL, MAKEWPARAM(nSBCode, nPos), 0);
}

BOOL CXTPTaskPanelEx::OnMouseWheel(UINT, short zDelta, CPoint) {
    const bool down = zDelta <= 0; // towards the user, or no turn
    if (IsScrollBarVisible()) {
        const int p = GetScrollOffset();
        SetScrollOffset(down ? std::min(p + taskdeck::kScrollLine, GetScrollLimit()) : std::max(p - taskdeck::kScrollLine, 0));
    } else if (GetBehaviour() != TPB_EXPLORER) {
        if (CXTPTaskPanelGroup* group = GetActiveGroup()) {
            const int row = group->GetItemsInRow();
            for (int i = 0; i < 3 && group->IsScrollButtonEnabled(down ? FALSE : TRUE); ++i)
                group->Scroll(down ? row : -row);
        }
    }
    Invalidate(FALSE);
    return TRUE;
}
