// The controls library's toolbar: a control bar over the toolbar control whose buttons' states belong
// to its user (no idle update changes them), with tooltips from the string table and one or two rows.
#pragma once

#include <afxcmn.h>
#include <afxext.h>

#include <utility>
#include <vector>

class GX_API CToolBarEx : public CToolBar {
    DECLARE_DYNAMIC(CToolBarEx)
public:
    CToolBarEx();
    ~CToolBarEx() override;

    // The tooltip control of the bar, made once: a tool per button that is no separator, the string
    // of the button's command id in the resource module current at this call as its text (a button
    // without such a string shows none). The bar relays its mouse to it and keeps the tools on the
    // buttons' places. TRUE when the control exists.
    BOOL CreateToolTipCtrl();
    CToolTipCtrl* GetToolTipCtrl() { return m_wndToolTip.m_hWnd ? &m_wndToolTip : nullptr; }

    // Lays the shown buttons out in one row, or in two (the first row holds the larger half). Other
    // counts are taken as 1.
    void SetRows(int nRows);
    int GetRows() const { return m_nRows; }
    // The bar's own size in its rows: the buttons' extent with the borders.
    CSize GetBarSize();

    // The buttons keep the states their user sets: the idle update leaves them alone.
    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    // The tools follow the buttons (hidden ones get an empty rectangle), then the control's handling.
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    void PlaceTools();
    // The buttons that carry a command (no separators): index and command id.
    std::vector<std::pair<int, UINT>> CommandButtons() const;

    CToolTipCtrl m_wndToolTip;
    int m_nRows = 1;

    DECLARE_MESSAGE_MAP()
};
