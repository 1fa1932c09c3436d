// The palette's task panel: the kit's panel with its own vertical scrolling (20 pixels a line, the
// client height a page) and mouse wheel.
#pragma once

#include <taskpanel/xtp.h>

class CXTPTaskPanelEx : public CXTPTaskPanel {
public:
    // A scroll request's new position from the position p, the limit and the client height.
    static int ScrollPosition(UINT nSBCode, UINT nPos, int p, int limit, int height);

protected:
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    DECLARE_MESSAGE_MAP()
};
