// The palette's toolbar: a toolbar bar whose buttons the host's control registry paints, so that they
// look like the host's own, with a tip control of its own covering the whole bar.
#pragma once

#include <afxext.h>

// The host's main window, which the module that takes the toolbar provides: the bar paints nothing
// without it.
HWND GetHostMainWindow();

class CToolBarEx2 : public CToolBar {
public:
    CToolBarEx2();
    ~CToolBarEx2() override;

    // Makes the tip control (the bar its parent), activates it and adds the bar window as its one tool
    // with the text on demand: the bar's parent answers the text requests. Called once the buttons
    // are loaded.
    BOOL CreateToolTips();
    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

    int m_bCustomDraw = 1;     // buttons painted through the registry
    int m_bDrawSeparators = 1; // kept; separators are painted the same either way
    int m_nHotButton = -1;     // the button whose tip shows, -1 for none
    CToolTipCtrl m_wndToolTip;

protected:
    // After the default handling: a move onto another button (index above 0) re-arms the tip, so that
    // it asks for that button's text; the move is relayed to the tip.
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    // Each shown button through the registry (separators painted here); a refusal, or custom drawing
    // off, leaves the whole bar to the default painting into the same device context. Without the
    // host's main window nothing is painted.
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
