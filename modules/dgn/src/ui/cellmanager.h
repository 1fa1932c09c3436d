// The cell grid: a table of cells read from a table of records, painted line by line into an
// owner-drawn list box of a dialog template, with fixed title rows and columns, row and column
// selection and one in-place editor at a time. The grid is also a field, so a dialog can treat it as
// one control.
#pragma once

#include "ui/editfrm.h"

#include <afxtempl.h>
#include <afxwin.h>

// Style bits.
enum : int {
    GRID_VERT_LINES = 1,
    GRID_HORZ_LINES = 2, // standard colours only
    GRID_OWN_COLORS = 4,
    GRID_ROW_SINGLE = 8,
    GRID_COL_SINGLE = 16,
    GRID_ROW_EXTENDED = 32,
    GRID_COL_EXTENDED = 64,
    GRID_AUTO_SELECT = 256,
};

// The grid's cursors (resources of the language module).
enum : UINT {
    IDC_GRID_ROW = 101,      // arrow pointing right: a row title
    IDC_GRID_COLUMN = 102,   // arrow pointing down: a column title
    IDC_GRID_WIDTH = 103,    // horizontal double arrow: a column border
    IDC_GRID_HEIGHT = 104,   // vertical double arrow: a row border
    IDC_GRID_EDIT = 105,     // text beam: the cell being edited
    IDC_GRID_CORNER = 106,   // arrow up and right: the top-left corner
    IDC_GRID_STANDARD = 107, // arrow up and left: elsewhere
};

class CCellManager : public CListBox, public CFrm {
    DECLARE_DYNAMIC(CCellManager)
public:
    class CRow {
    public:
        CRow(int height, int data) : m_height(height), m_data(data) {}
        virtual ~CRow();
        CRow(const CRow&) = delete;
        CRow& operator=(const CRow&) = delete;
        int m_height;
        int m_selected = 0;
        CPtrArray m_cells; // per-cell entries, owned
        int m_data;        // the index of the row's record in the data source
    };
    struct CColumn {
        int m_chars = 10;
        int m_pixels = 30;
        int m_align = 0; // 0 left, 1 right, 2 centred
        int m_selected = 0;
        int m_readOnly = 0;
        int m_field = 0; // the index of the column's value in a record
    };

    static constexpr int kMaxLineItems = 40;

    CCellManager(int editable, int rowSelection, int columnSelection, int style, int lineWidth,
                 int rowsDeletable);
    ~CCellManager() override;

    int Init(CWnd* pParent, UINT nID, CRecordDArray* pSource, int nRows, int nColumns, const int* pWidths,
             int ignored = 0);
    void SetStyle(int style);
    void SetGridFont(CFont* pFont, BOOL bRedraw);
    BOOL SetRowCount(int n);
    int SetColumnCount(int n);
    void AddRow(int data);
    void InsertRow(int index, int data);
    void DeleteRow(int index);
    void FillRows(int first, int end);
    void RemoveAllRows();
    void AddColumn(int field);
    void InsertColumn(int index);
    void DeleteColumn(int index);
    CRow* GetRow(int index, BOOL bCreate = TRUE);
    CColumn* GetColumn(int index, BOOL bCreate = TRUE);
    void SetFixedRows(int n);
    void SetFixedColumns(int n);
    void SetColumnChars(int column, int chars);
    void SetColumnPixels(int column, int pixels);
    void SetColumnReadOnly(int column, BOOL bReadOnly);
    int GetRowHeight(int row);
    void SetRowHeight(int row, int height);
    int GetVisibleRowCount();
    int GetVisibleColumnCount();
    int GetRowRect(int row, LPRECT rect);
    void HitTest(int x, int y, int& row, int& column, BOOL bSetCursor);
    void EnsureVisible(int row, int column);
    void FitWindow(BOOL bWidth, BOOL bHeight);
    void SetCurrentRow(int row, BOOL bRepaint);
    void SetCurrentColumn(int column, BOOL bRepaint);
    void SelectRow(int row, BOOL bSelect);
    void SelectColumn(int column, BOOL bSelect);
    void SelectRowRange(int from, int to, BOOL bSelect);
    void SelectColumnRange(int from, int to, BOOL bSelect);
    void SelectAllRows(BOOL bSelect) { SelectRow(-1, bSelect); }
    void SelectAllColumns(BOOL bSelect) { SelectColumn(-1, bSelect); }
    void UpdateHorzExtent();
    // Thumb positions of the list box's bars from the top row and the left column.
    void UpdateVertScroll();
    void UpdateHorzScroll();
    // The tracking line of a border being dragged; drawn twice at one place it is gone.
    void DrawTrackingLine(int x1, int y1, int x2, int y2);

    int GetRowCount() const { return static_cast<int>(m_rows.GetSize()); }
    int GetColumnCount() const { return static_cast<int>(m_columns.GetSize()); }
    // The largest top row (left column) that still fills the window.
    int GetMaxTopRow();
    int GetMaxLeftColumn();
    // The row a line item shows.
    int LineRow(int line) const { return line < m_fixedRows ? line : m_topRow + line - m_fixedRows; }
    // The line item that shows a row, or -1.
    int RowLine(int row) const;

    // Virtual operations of the grid.
    virtual CCommonD* GetCell(int row, int column);
    virtual BOOL IsCellEditable(int row, int column);
    virtual CCommonD* GetDisplayValue(int row, int column);
    virtual void RecalcMetrics();
    virtual BOOL Reset(BOOL bForce);
    virtual void DrawRowBackground(CDC* pDC, const RECT& rect, int row, BOOL bSelected);
    virtual void DrawRow(CDC* pDC, const RECT& rect, int row);
    virtual void DrawColumnLines(CDC* pDC, const RECT& rect);
    virtual void DrawRowLine(CDC* pDC, const RECT& rect);
    virtual CFrm* CreateEditor(int row, int column);
    virtual CFrm* GetCurrentEditor();
    virtual CFrm* GetEditor(int row, int column);
    virtual void OnBeginEdit() {}
    virtual void DestroyEditors();
    virtual void OnDrawRow(int) {}
    virtual void LoadEditor();
    virtual void StoreEditor();
    virtual void FormatCell(CCommonD* value, int row, int column, CString& text, LPCSTR flag);
    virtual void GotoCell(int row, int column, int oldTopRow, int oldLeftColumn);
    virtual BOOL CommitEdit();
    virtual void PlaceEditor(int x, int y, int width, int height, BOOL bRepaint);
    virtual BOOL HideEditor();
    virtual void OnKeyUp(UINT, UINT, UINT) {}
    virtual BOOL OnDeleteRows() { return FALSE; }
    virtual BOOL OnInsertRow() { return FALSE; }
    virtual BOOL OnCellChanging(int) { return TRUE; }
    virtual BOOL OnRowSelecting(int) { return TRUE; }
    virtual BOOL OnColumnSelecting(int) { return TRUE; }

    // Overrides of the list box.
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    int CompareItem(LPCOMPAREITEMSTRUCT) override { return -1; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    WNDPROC* GetSuperWndProcAddr() override;

    // The field part.
    BOOL Commit() override;
    void Invalidate(BOOL) override {}
    CWnd* GetWindow() override { return this; }
    void GetCaption(CString& out) override;

    // State.
    int m_initialised = 0;
    CRecordDArray* m_pSource = nullptr;
    TEXTMETRICA m_metrics{};
    int m_rowHeight = -1;
    int m_textMargin = 0;
    int m_maxCharWidth = 0;
    CArray<CColumn*, CColumn*> m_columns;
    CArray<CRow*, CRow*> m_rows;
    CArray<CFrm*, CFrm*> m_editors;
    int m_style;
    int m_leftColumn = 0;
    int m_topRow = 0;
    int m_currentRow = -1;
    int m_currentColumn = -1;
    int m_resizedColumn = -1;
    int m_resizedRow = -1;
    POINT m_trackPoint{0, 0};
    int m_menuRow = -1;
    int m_menuColumn = -1;
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
    int m_lineWidth;
    int m_allSelected = 0;
    int m_selectedRows = 0;
    int m_selectedColumns = 0;
    int m_rowAnchor = -1;
    int m_columnAnchor = -1;
    int m_editable;
    int m_rowsDeletable;
    int m_rowSelection;
    int m_columnSelection;
    int m_suspended = 1;
    CFrm* m_pActiveEditor = nullptr;
    // Cursors 106, 107, 101, 103, 104, 102, 105, in the order they are loaded.
    HCURSOR m_cursors[7] = {};
    COLORREF m_lightGrey = 0xC0C0C0;
    COLORREF m_textColor = 0;
    COLORREF m_highlightTextColor = 0xFFFFFF;
    COLORREF m_lightEdgeColor = 0xFFFFFF;
    COLORREF m_darkEdgeColor = 0x808080;
    COLORREF m_titleBackground = 0x808080;
    HBRUSH m_listBrush = nullptr; // solid light grey, made on first use
    int m_moving = 0;

    // The cursor of an id (101 .. 107), null when not loaded.
    HCURSOR CursorOf(UINT id) const;

protected:
    // The left edge of a shown column in line coordinates; -1 for a column that is not shown.
    int ColumnLeft(int column);
    // Invalidates the line item that shows a row.
    void RepaintRow(int row);
    void RepaintAll();
    BOOL HasEditorActive() const { return m_pActiveEditor != nullptr; }

    afx_msg void OnChar(UINT, UINT, UINT) {}
    afx_msg LRESULT OnSetCursorMessage(WPARAM, LPARAM) { return TRUE; }
    afx_msg LRESULT OnNcMouseMoveMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void DestroyCursors();
};
