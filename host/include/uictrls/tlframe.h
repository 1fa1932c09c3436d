// The controls library's tree list: a tree whose rows have columns (CNewTreeListCtrl), the property
// list built on it (CPropList), and the child frame that holds one under a header band of its columns
// (CTLFrame). Here the list is made and sized; its rows are its users'.
#pragma once

#include <afxcmn.h>

#include <string>
#include <vector>

class GX_API CNewTreeListCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CNewTreeListCtrl)
public:
    CNewTreeListCtrl();
    ~CNewTreeListCtrl() override;

    // Appends a column (or puts one at nCol), with its caption and width (negative counts as 0);
    // answers its index, -1 for an index beyond the end.
    int InsertColumn(int nCol, LPCSTR lpszCaption, int nWidth);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    // A column's width in pixels; 0 for no such column.
    int GetColumnWidth(int nCol) const;
    // FALSE for no such column; a negative width counts as 0. The frame's header shows the change.
    BOOL SetColumnWidth(int nCol, int cx);
    CString GetColumnCaption(int nCol) const;

protected:
    struct Column {
        std::string caption;
        int width = 0;
    };
    std::vector<Column> m_columns;
    void ColumnsChanged();
};

class GX_API CPropList : public CNewTreeListCtrl {
    DECLARE_DYNAMIC(CPropList)
public:
    CPropList();
    ~CPropList() override;

    // Whether changes of the listed values wait until they are applied, and the map of the changes
    // already waiting (its user's; null for none).
    void DelayUpdate(BOOL bDelay, void* pChangeMap);
    BOOL IsDelayUpdate() const { return m_bDelayUpdate; }
    void* GetChangeMap() const { return m_pChangeMap; }
    // The two columns, "Property" and "Value", each half the list's width (the first gets the smaller
    // half); columns already there keep their captions and get the widths again.
    void InitHeader();

protected:
    BOOL m_bDelayUpdate = FALSE;
    void* m_pChangeMap = nullptr;
};

class GX_API CTLFrame : public CWnd {
    DECLARE_DYNAMIC(CTLFrame)
public:
    // The margins of the list inside the frame (left, top, right, bottom, below the header band) and
    // whether the frame shows the header band.
    CTLFrame(int nLeft = 0, int nTop = 0, int nRight = 0, int nBottom = 0, BOOL bHeader = TRUE);
    ~CTLFrame() override;

    // The frame as a child window of pParentWnd (its own window class).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    // Makes the list in the frame (a tree with lines and buttons, always showing its selection,
    // control id 1), over the frame's client area less the margins and the header band. FALSE when
    // the frame has no window or the list cannot be made; TRUE again once made.
    BOOL Initialize();

    CPropList m_tree;
    // The header band's height in pixels (0 without the band).
    int GetHeaderHeight() const;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    void PlaceList();

    RECT m_margins;
    BOOL m_bHeader;

    DECLARE_MESSAGE_MAP()
};
