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

// Notifications the grid sends its parent (WM_COMMAND: the grid's id and the code, the grid's window).
enum : int {
    GRIDN_MOVING = 4,             // a move of the current cell starts
    GRIDN_ROW_SELECTED = 100,     // a row was selected
    GRIDN_COLUMN_SELECTED = 101,  // a column was selected
    GRIDN_ROWS_DELETED = 102,     // Delete deleted rows
    GRIDN_ROW_INSERTED = 103,     // Insert inserted a row
    GRIDN_ROW_DESELECTED = 104,   // a row was deselected
    GRIDN_COLUMN_DESELECTED = 105, // a column was deselected
    GRIDN_CELL_CHANGED = 106,     // the current cell changes
    GRIDN_EDITOR_OPENED = 107,    // an editor was opened on the current cell
    GRIDN_EDITOR_PLACED = 108,    // the active editor was placed over its cell
    GRIDN_EDITOR_HIDDEN = 109,    // the active editor committed and was hidden
};

// Messages the grid answers besides the standard ones.
enum : UINT {
    WM_GRID_BEGINEDIT = WM_USER + 114, // 1138: open the editor on the current cell
};

// The commands of the grid's popup menu, and the find dialogs' captions; each is the string of its id.
enum : UINT {
    IDS_GRID_DELETE_ROWS = 30017,
    IDS_GRID_INSERT_ROW = 30018,
    IDS_GRID_FIND_COLUMN = 30019,
    IDS_GRID_HIDE_COLUMNS = 30020,
    IDS_GRID_FIND_ROW = 30021,
    IDS_GRID_RESTORE_COLUMNS = 30022,
    IDS_GRID_SELECT_COLUMNS = 30023,
    IDS_GRID_SELECT_ROWS = 30024,
    IDS_GRID_DESELECT_COLUMNS = 30025,
    IDS_GRID_DESELECT_ROWS = 30026,
    IDS_GRID_FIND_ROW_CAPTION = 30027,
    IDS_GRID_FIND_COLUMN_CAPTION = 30028,
};

// What a window answers to the registered message "GETPOPUPMENU" (lParam points to it): its own popup
// menu, which stays the answering window's, and the caption to show it under. The asking window owns
// the record.
struct PopupMenuReply {
    HMENU menu = nullptr;
    CString caption;
};

// A popup menu of a window (the owner): built item by item without repeating a command, showing
// the owner's parent's menu as a submenu, and shown at a point for the owner.
class CPopupMenu : public CMenu {
public:
    explicit CPopupMenu(CWnd* pOwner) : m_pOwner(pOwner) {}
    ~CPopupMenu() override;

    // Takes out the submenus it shows (they belong to other windows), then destroys the menu.
    BOOL Clear();
    // Appends the item when its id is 0 (a separator) or no item of the menu or its submenus has it.
    BOOL AppendUnique(UINT nFlags, UINT_PTR nID, LPCSTR lpszText);
    // The menu (of `menu` and its submenus, depth first) that holds an item with the command id.
    static CMenu* FindMenuItem(CMenu* menu, UINT nID);
    // Asks the owner's parent for its menu ("GETPOPUPMENU") and appends it, titled, after two
    // separators when it has items.
    void MergeParentMenu();
    // Shows the menu at a screen point for the owner (right-button tracking).
    BOOL TrackAt(int x, int y);

    CWnd* m_pOwner;
};

// What OnCellChanging gets: the current cell and the requested one. The handler may refuse the move,
// redirect it (change `to`) and ask for the old row's line to be repainted (from.repaint).
struct CCellChange {
    struct From {
        int row = -1, column = -1, repaint = 0;
    } from;
    struct To {
        int row = -1, column = -1, spare = 0;
    } to;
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
    // Makes (row, column) the current cell and opens its editor; an old top row or left column of -1
    // means the current one.
    virtual void GotoCell(int row, int column, int oldTopRow, int oldLeftColumn);
    // Closes the active editor after storing its value; false when the editor refuses its text.
    virtual BOOL CommitEdit();
    virtual BOOL BuildPopupMenu(UINT nFlags, int x, int y, CPopupMenu* pMenu);
    virtual void PlaceEditor(int x, int y, int width, int height, BOOL bRepaint);
    virtual BOOL HideEditor();
    virtual void OnKeyUp(UINT, UINT, UINT) {}
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Key navigation; answers whether the key was used.
    virtual BOOL ProcessKey(UINT nKey, UINT ignored = 0);
    virtual BOOL OnDeleteRows() { return FALSE; }
    virtual BOOL OnInsertRow() { return FALSE; }
    virtual BOOL OnCellChanging(CCellChange&) { return TRUE; }
    virtual BOOL OnRowSelecting(int) { return TRUE; }
    virtual BOOL OnColumnSelecting(int) { return TRUE; }
    // Relays an editor's report that it was modified (1125) with the grid's id.
    virtual void OnFieldNotify(WPARAM wParam, LPARAM lParam);
    // The popup menu's commands (lParam 0); others go to the parent. Answers whether it handled one.
    virtual BOOL OnGridCommand(WPARAM wParam, LPARAM lParam);

    // CommitEdit, then GotoCell; answers the commit's result.
    BOOL BeginEditAt(int row, int column, int oldTopRow, int oldLeftColumn);
    // Whether the current cell may move: no focused field of the dialog holds an uncommitted change.
    BOOL CanLeaveField();
    void HideColumns();
    void RestoreColumns();
    void OpenFindRowDialog();
    void OpenFindColumnDialog();
    // The first scrolling row (column) after `start` whose display text is `text` (the whole of it,
    // ignoring case unless bMatchCase), searching towards the end given, then from the other side of
    // the start the other way; -1 when none.
    int FindRow(int column, const CString& text, int start, BOOL bDown, BOOL bMatchCase);
    int FindColumn(int row, const CString& text, int start, BOOL bDown, BOOL bMatchCase);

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
    CBrush m_listBrush; // solid light grey, made on first use
    int m_moving = 0;
    CPopupMenu m_popupMenu{this};
    CFindReplaceDialog* m_pFindRow = nullptr;
    CFindReplaceDialog* m_pFindColumn = nullptr;
    UINT m_cursorZone = 0; // the cursor the last hit test set

    // The cursor of an id (101 .. 107), null when not loaded.
    HCURSOR CursorOf(UINT id) const;
    // The cursor id that HitTest sets for a point whose row and column it found.
    UINT HitZone(int x, int y, int row, int column);

protected:
    // The left edge of a shown column in line coordinates; -1 for a column that is not shown.
    int ColumnLeft(int column);
    // Invalidates the line item that shows a row.
    void RepaintRow(int row);
    void RepaintAll();
    BOOL HasEditorActive() const { return m_pActiveEditor != nullptr; }

    // WM_COMMAND to the parent with the grid's id and a code.
    void Notify(int code);
    // The sum of the heights of the title rows, of the widths of the title columns.
    int FixedRowsHeight();
    int FixedColumnsWidth();
    // Repaints the lines of the scrolling rows.
    void RepaintScrollingRows();
    // The editable cell nearest to the current one in a direction; false when none is left.
    bool FindEditableCell(bool backwards, int& row, int& column);
    // A toggle of the current row (column) by the keyboard, with its notification.
    void ToggleRow(int row);
    void ToggleColumn(int column);
    // A click on a row (column) title; true when it ends the click (a Shift range).
    bool ClickRowTitle(int row, UINT nFlags);
    bool ClickColumnTitle(int column, UINT nFlags);
    // Where a scroll request of one bar leads: the new first scrolling row (column).
    int ScrollTarget(int bar, UINT nSBCode, int nPos);
    void OpenFindDialog(bool rows);
    // Whether the cell's display text is `text` (the whole of it; ignoring case unless bMatchCase).
    bool CellShows(int row, int column, const CString& text, BOOL bMatchCase);

    afx_msg void OnChar(UINT, UINT, UINT) {}
    afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return TRUE; }
    afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg LRESULT OnGridKey(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBeginEditMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFieldModified(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFindReplace(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetPopupMenu(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void DestroyCursors();
    int m_skipping = 0; // a move to the editable cell found past an uneditable one is running
};

// The registered messages of the grid.
extern const UINT WM_GRID_FINDREPLACE; // "commdlg_FindReplace"
extern const UINT WM_GETPOPUPMENU;     // "GETPOPUPMENU"
