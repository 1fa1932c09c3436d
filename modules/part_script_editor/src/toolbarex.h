// CToolBarEx: the part-script palette's toolbar, a CToolBar living in a dialog. It routes its buttons'
// command updates to a target window (the palette), keeps a tooltip control of its own whose text its
// owner gives, paints its background in the button-face colour and has no borders.
#pragma once

#include <afxcmn.h>
#include <afxext.h>

class CToolBarEx : public CToolBar {
public:
    CToolBarEx();
    ~CToolBarEx() override;

    int m_nHotButton = -1;            // the button under the cursor (TB_HITTEST)
    CToolTipCtrl m_wndToolTip;        // made by CreateToolTips
    HWND m_hWndTarget = nullptr;      // when set, the buttons' command updates go to it
    BOOL m_bCustomSeparators = TRUE;  // separators filled with the face colour when painting
    BOOL m_bEtchedSeparators = FALSE; // and an etched line across them

    // Makes the bar's own tooltip control once: always-tip, topmost, active, with the bar itself as its
    // one tool whose text the bar's owner gives (TTN_NEEDTEXT). TRUE when the control exists.
    BOOL CreateToolTips();

    // Without a target window the base's update; with one, every button that is no separator and has no
    // update handler of the bar's own is updated against the target (CToolCmdUIEx), then the target's
    // dialog controls.
    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// The palette's set-up of one bar: a flat, wrapable child of the palette with fixed size, tooltips and
// fly-by, window id nID, the buttons and images of toolbar resource nIDResource, no borders, owned by the
// palette with its tooltip control, at (x, y) in its largest size (TB_GETMAXSIZE), reporting to the
// palette. FALSE when the bar cannot be made or loaded.
BOOL CreatePaletteBar(CToolBarEx& bar, CWnd* palette, UINT nID, UINT nIDResource, int x, int y);
