// "Chart Wizard - Editing": the chart as a tree of captions with buttons and a right-click menu to
// add, delete, move and drag nodes, the title and the second and third text lines, a tab of style
// sub-pages for the chosen node and a live preview of its box. The nodes live in the tree while the
// page is open; Next rebuilds the chart from the tree in pre-order, the nodes keeping their numbers.
#pragma once

#include "charttree.h"
#include "chartnode.h"
#include "nodebutton.h"
#include "preview.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <memory>

namespace hierarchy_chart {

class CSubPage;

enum : UINT {
    IDD_EDITING_PAGE = 102,
    IDC_EDIT_TREE = 1000,
    IDC_EDIT_NODE_UP = 1001,
    IDC_EDIT_NODE_DOWN = 1002,
    IDC_EDIT_NODE_OUT = 1003,
    IDC_EDIT_NODE_IN = 1004,
    IDC_EDIT_ADD_CHILD = 1007,
    IDC_EDIT_ADD_SIBLING = 1008,
    IDC_EDIT_DELETE = 1009,
    IDC_EDIT_TAB = 1025,
    IDC_EDIT_TITLE = 1026,
    IDC_EDIT_PREVIEW = 1027,
    IDC_EDIT_TEXT2 = 1028,
    IDC_EDIT_TEXT3 = 1029,
    IDC_EDIT_BACK = 7677, // "< Back": ends the page with this number
    IDR_EDIT_TREE_MENU = 132,
    IDB_EDIT_TREE_NODE = 136,
};

inline constexpr DWORD kEditingPageHelpId = 4102;

// The page's tab control: the sub-page shown over it is a sibling, painted again after the tab paints
// so that the tab's face never covers it.
class CPageTabCtrl : public CTabCtrl {
public:
    CWnd* m_overlay = nullptr;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CHierarchyChartDlg : public CDialog {
public:
    // Edits `chart` (its root); without one the page makes a chart of its own titled with string 7.
    explicit CHierarchyChartDlg(ChartNode* chart, CWnd* pParent = nullptr);
    ~CHierarchyChartDlg() override;

    // The chart edited: the one given, or the page's own.
    ChartNode* Chart() const { return m_chart; }
    // The entry the style pages, the text boxes and the preview work on: the root's in title mode,
    // else the selected item's, else the root's.
    ChartEntry* CurrentEntry();
    bool TitleMode() const { return m_titleMode; }
    bool LabelEditing() const { return m_labelEditing; }
    HTREEITEM RightClickTarget() const { return m_rightClickTarget; }
    CMyTreeCtrl& Tree() { return m_tree; }
    CMyPreview& Preview() { return m_preview; }
    CPageTabCtrl& Tab() { return m_tab; }
    CSubPage* SubPage() const { return m_subPage.get(); }
    CMyODButton& Button(UINT id);

    // The commands of the buttons and the tree's menu, on the right-click target or the selection.
    void OnNodeUp();
    void OnNodeDown();
    void OnNodeOut();
    void OnNodeIn();
    void OnAddChild();
    void OnAddSibling();
    void OnDeleteNode();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnBack();
    afx_msg void OnHelpButton();
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnTitleFocus();
    afx_msg void OnTitleChange();
    afx_msg void OnTitleKillFocus();
    afx_msg void OnTextLinesChange();
    afx_msg void OnTreeFocus(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnTreeAdd(WPARAM wParam, LPARAM lParam);

    // The tree from the chart, the nodes in child order (without recursion).
    void FillTree();
    // The chart rebuilt from the tree in pre-order (without recursion), each node keeping its number
    // where it can (NumberChartNodes); the items' entries are freed.
    void RebuildChart();
    // Frees every item's entry.
    void FreeEntries();
    // The command's item: the right-click target, else the selection; the target is cleared.
    HTREEITEM TakeTarget();
    // Up, Down, Out and In enabled by the selection's neighbours.
    void EnableMoves();
    // The second and third text lines of the entry into their boxes.
    void ShowTextLines(const ChartEntry& entry);
    // The sub-page shows the current tab's style of the current entry; the preview repaints.
    void ShowStyle();
    void RefreshPreview();
    // A new node selected after a move: the selection step runs.
    void SelectMoved(HTREEITEM item);

    ChartNode* m_chart = nullptr;
    std::unique_ptr<ChartNode> m_ownChart;
    ChartEntry m_rootBefore; // the root as it was before the page opened ("< Back" restores it)
    CEdit m_title;
    CPageTabCtrl m_tab;
    CMyTreeCtrl m_tree;
    CMyPreview m_preview;
    CImageList m_treeImages;
    CMyODButton m_buttons[7];
    std::unique_ptr<CSubPage> m_subPage;
    HTREEITEM m_rightClickTarget = nullptr;
    bool m_titleMode = false;
    bool m_labelEditing = false;
    bool m_filling = false; // the page itself fills the text boxes: their changes are not edits
    DECLARE_MESSAGE_MAP()
};

} // namespace hierarchy_chart
