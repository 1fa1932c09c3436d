// The publish dialog's list of spaces (CWorkSpaces) with its in-place drop-down (CLayoutCombo): a
// click on a row's format or layout cell opens a drop-down list over the cell, and the entry chosen
// becomes the cell's text.
#pragma once

#include <afxcmn.h>
#include <afxcoll.h>
#include <afxwin.h>

class CWorkSpaces : public CListCtrl {
public:
    CWorkSpaces() = default;

    // The open in-place drop-down, none while no cell is edited.
    CWnd* m_pEdit = nullptr;
    // The extensions of the enabled formats, in the order of the settings.
    CStringArray m_aFormats;

    // The row and column under a client point; FALSE when no row is there.
    BOOL CellFromPoint(POINT point, int& row, int& column) const;
    // Opens the drop-down over a cell with the texts offered and the entry selected; null when the
    // cell cannot be shown.
    CWnd* ShowInPlaceList(int row, int column, const CStringArray& texts, int selected);

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CLayoutCombo : public CComboBox {
public:
    CLayoutCombo(int item, int subItem, const CStringArray& texts, int selected);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    int m_nItem;
    int m_nSubItem;
    CStringArray m_list;
    int m_nSel;
    BOOL m_bEscape = FALSE;
    // The list that remembers the drop-down, told when it goes.
    CWorkSpaces* m_pOwnerList = nullptr;

protected:
    void PostNcDestroy() override;
    afx_msg LRESULT OnCreateWindow(WPARAM wParam, LPARAM lParam);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus();
    afx_msg void OnCloseUp();
    afx_msg void OnSelEndOk();
    afx_msg void OnSelChange();
    // Tells the dialog the cell's new text (none after Escape) and closes the drop-down.
    void EndEdit();
    DECLARE_MESSAGE_MAP()
};
