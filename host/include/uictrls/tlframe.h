// The controls library's tree list: a tree whose rows have columns (CNewTreeListCtrl), the property
// list built on it (CPropList), and the child frame that holds one under a header band of its columns
// (CTLFrame); the property items the list shows (IDispatch objects read by name) and the table of
// their controls.
#pragma once

#include <uictrls/namedobject.h>

#include <afxcmn.h>
#include <afxtempl.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// ---- property items -------------------------------------------------------------------------------
// A property collection is an IDispatch with "Count" (VT_I4) and "Item"(index from 0) giving a
// property item (VT_DISPATCH). A property item answers, by name (without regard to case): "Id"
// (VT_I4), "Name" (VT_BSTR), "Type" (VT_I2, the VARTYPE its value has, optional), "ReadOnly" and
// "Hidden" (VT_BOOL, optional), "Description" (VT_BSTR, optional), "Flags" (VT_I4, optional),
// "Category" (VT_I4; -1: the owner of the items names it), "CategoryName" (VT_BSTR), "CategoryImage"
// (VT_I4, optional), "Value" (get and put, any VARIANT; optional for an item that only groups
// others). A composite item answers IPropertyComposite (the host's interface: GetContext(count,
// start, limit, reserved) and GetItem(index, item) after IDispatch's operations).
#define PROPINFO_TYPE_VALUE 0     // a value typed as text, converted to the type the value has
#define PROPINFO_TYPE_READONLY 1  // shown, never edited ("ReadOnly")
#define PROPINFO_TYPE_GROUP 2     // a row for its parts only (no "Value")
#define PROPINFO_TYPE_HIDDEN 5    // not listed ("Hidden")
#define PROPINFO_FLAG_LISTED 0x0001    // the row belongs to a list (set by the one that lists it)
#define PROPINFO_FLAG_COMPOSITE 0x0100 // the row has rows of the item's parts under it
#define PROPINFO_FLAG_OWNED 0x8000     // the controls entry was made by the list's user

struct GX_API SPropertyInfo {
    UINT nId = 0;
    int nType = PROPINFO_TYPE_VALUE;
    VARTYPE vtValue = VT_EMPTY; // what "Type" says of the value
    CString strName;
    CString strDescription;
    int nCategory = 0;
    DWORD dwFlags = 0;
    // The object whose Value the list shows and puts (a reference of the info's holder), null when
    // the item has no Value or none was asked for.
    IDispatch* pValue = nullptr;
};

struct GX_API SPropCategoryInfo {
    int nId = 0;
    CString strName;
    int nImage = 0;
};

// The number of items of a collection (0 for none or a failing one); pReserved is not used.
GX_API int CollGetCount(IDispatch* pCollection, void* pReserved);
// Item nIndex of a collection, with a reference for the caller; FALSE (and null) when there is none.
GX_API BOOL CollGetItem(IDispatch* pCollection, int nIndex, IDispatch** ppItem, void* pReserved);
// The item's description; with bValue the info's pValue gets the item (a reference for the caller,
// released by it) when the item has a Value. FALSE when the item answers no "Id" or "Name".
GX_API BOOL GetPropertyInfo(IDispatch* pItem, SPropertyInfo* pInfo, BOOL bValue);
// The item's category: "Category", "CategoryName", "CategoryImage". FALSE when it answers no
// "Category"; nReserved is not used.
GX_API BOOL GetCategoryInfo(IDispatch* pItem, SPropCategoryInfo* pInfo, int nReserved);
// A composite item's parts, through its IPropertyComposite: their count, where they start (-1: at the
// first; *pStart and *pReserved are preset by the caller and left as they are unless the item changes
// them), how many there are at most (cut to the count). FALSE (count 0) for an item without parts.
GX_API BOOL GetCompPropContext(IDispatch* pComposite, int* pCount, int* pStart, int* pLimit, int* pReserved);
// Part nIndex of a composite item, with a reference for the caller; FALSE (and null) when none.
GX_API BOOL GetCompPropItem(IDispatch* pComposite, int nIndex, IDispatch** ppItem);

// The controls table of a property list: one entry per listed property, in the order added. Entries
// stay where they are until RemoveAll, so a row may keep an entry's address as its item data.
struct GX_API SControlInfo {
    UINT nId = 0;
    int nType = 0;
    CString strName;
    CString strDescription;
    int nCategory = 0;
    DWORD dwFlags = 0;
    HWND hWnd = nullptr; // the entry's own editor window, none for the list's
    int nState = 0;
};

class GX_API CControlsInfo {
public:
    // Answers the entry's index.
    int Add(UINT nId, int nType, LPCSTR lpszName, LPCSTR lpszDescription, int nCategory, DWORD dwFlags, HWND hWnd,
            int nState);
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    // Null for an index out of range.
    SControlInfo* GetAt(int nIndex) const;
    // The first entry of the property id, null when none.
    SControlInfo* Find(UINT nId) const;
    // Whether the address is one of the table's entries.
    BOOL Holds(const SControlInfo* pEntry) const { return m_addresses.count(pEntry) != 0; }
    void RemoveAll() {
        m_entries.clear();
        m_addresses.clear();
    }

private:
    std::vector<std::unique_ptr<SControlInfo>> m_entries;
    std::unordered_set<const SControlInfo*> m_addresses;
};

// The changes waiting in delayed mode: property id to a heap VARIANT (the map's user owns both).
typedef CMap<DWORD, DWORD, VARIANT*, VARIANT*> CPropChangeMap;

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
    // The column at a client x (columns laid from x 0), -1 past the last.
    int ColumnAt(int x) const;
    // A row's cell of a column in client coordinates (the row's height, the column's span); FALSE when
    // the row is not shown or there is no such column.
    BOOL GetCellRect(HTREEITEM hItem, int nCol, RECT* pRect) const;

    // The texts of the columns after the first (the first is the row's label).
    using CTreeCtrl::GetItemText;
    using CTreeCtrl::SetItemText;
    BOOL SetItemText(HTREEITEM hItem, int nCol, LPCSTR lpszText);
    CString GetItemText(HTREEITEM hItem, int nCol) const;
    // Shows the label in bold (TVIS_BOLD) and, with bAllColumns, the other columns' texts too.
    BOOL SetItemBold(HTREEITEM hItem, BOOL bBold, BOOL bAllColumns);
    // Whether a column's text of the row shows bold.
    BOOL IsItemBold(HTREEITEM hItem, int nCol) const;
    // Bold for one column's text of the row (column 0: the label).
    BOOL SetCellBold(HTREEITEM hItem, int nCol, BOOL bBold);
    // The state image index (TVIS_STATEIMAGEMASK >> 12).
    int GetItemStateImage(HTREEITEM hItem) const;
    // Deleting rows forgets their column texts.
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    // Every row in display order (children after their parent), expanded or not.
    std::vector<HTREEITEM> GetAllItems() const;

protected:
    struct Column {
        std::string caption;
        int width = 0;
    };
    std::vector<Column> m_columns;
    struct Cells {
        std::vector<std::string> texts; // columns 1..
        std::vector<bool> bold;         // columns 1..
    };
    std::unordered_map<HTREEITEM, Cells> m_cells;
    void ColumnsChanged();
    void ForgetCells(HTREEITEM hItem);
    // The other columns' texts over the tree's own painting.
    void PaintColumns(HDC hDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CPropValueEdit;

// The property list: a row per property item (its name, its value in column 1), the items reached
// through the list's property client (the list is a CPropClient) and its controls table.
class GX_API CPropList : public CNewTreeListCtrl, public CPropClient {
    DECLARE_DYNAMIC(CPropList)
public:
    CPropList();
    ~CPropList() override;

    // Whether changes of the listed values wait until they are applied, and the map of the changes
    // already waiting (its user's; null for none): the values of the properties the map holds show
    // in bold, now and as rows are registered.
    void DelayUpdate(BOOL bDelay, CPropChangeMap* pChangeMap);
    BOOL IsDelayUpdate() const { return m_bDelayUpdate; }
    CPropChangeMap* GetChangeMap() const { return m_pChangeMap; }
    // The two columns, "Property" and "Value", each half the list's width (the first gets the smaller
    // half); columns already there keep their captions and get the widths again.
    void InitHeader();

    // Remembers which rows are expanded, the selected row and the first row shown, by the path of
    // row labels; RestoreControlsSettings gives them to the rows of the same paths (after a refill).
    void SaveControlsSettings();
    void RestoreControlsSettings();
    // Ends editing; deletes the rows, lets go of every item (connections, mapped items, composites)
    // and empties the controls table.
    void ClearAll();
    // Keeps a composite item (a reference) while it is listed.
    void AddCompProp(IDispatch* pItem);
    int GetCompPropCount() const { return static_cast<int>(m_compProps.size()); }
    // The per-property registration: the row whose item data is the controls entry of the item's
    // property id shows the item's value in column 1 (bold when the change map holds the id). FALSE
    // when the item has no id or no row holds its entry.
    virtual BOOL RegisterProperty(IDispatch* pItem);
    // The row of a property id, null when none.
    HTREEITEM FindPropertyRow(UINT nId) const;
    // The controls entry a row holds as item data (null: none).
    SControlInfo* GetRowInfo(HTREEITEM hItem) const;
    CControlsInfo& GetControlsInfo() { return m_controls; }
    // Re-reads a property's value into its row.
    BOOL UpdatePropertyRow(UINT nId);
    // The text a value shows as ("" for empty; numbers as "%g"; booleans "Yes"/"No").
    static CString FormatValue(const VARIANT& value);

    // ---- editing a value ----
    // Opens an edit box over the row's value cell holding its text: Enter puts what was typed as the
    // item's Value (converted to the type the value has; text that does not convert writes nothing),
    // Escape or losing the focus leaves the value. FALSE for a row without an editable property.
    BOOL EditValue(HTREEITEM hItem);
    // Ends editing, putting the text when bSave; FALSE when nothing was open or nothing was put.
    BOOL EndEdit(BOOL bSave);
    BOOL IsEditing() const;
    HTREEITEM GetEditRow() const { return m_hEditRow; }
    CWnd* GetEditWindow() const;
    static constexpr UINT kEditId = 0x7001;

    // ---- CPropClient ----
    void DeleteThis() override {}
    void FireChangeValue(UINT nId) override;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    void MarkChanges();
    struct Saved {
        std::vector<std::string> expanded;
        std::string selected, firstShown;
        bool valid = false;
    };
    std::string PathOf(HTREEITEM hItem) const;
    HTREEITEM FindPath(const std::string& path) const;

    BOOL m_bDelayUpdate = FALSE;
    CPropChangeMap* m_pChangeMap = nullptr;
    CControlsInfo m_controls;
    std::vector<IDispatch*> m_compProps;
    Saved m_saved;
    CPropValueEdit* m_pEdit = nullptr; // deletes itself with its window
    HTREEITEM m_hEditRow = nullptr;
    BOOL m_bEnding = FALSE;
    friend class CPropValueEdit;
    DECLARE_MESSAGE_MAP()
};

namespace gx {
// What a user does to change a property in the list: clicks the row's value cell, types the text
// into the edit box that opens and presses Enter (real input, pumped). FALSE when no edit box opened.
GX_API BOOL PropListTypeValue(CPropList& list, HTREEITEM hItem, LPCSTR lpszText);
} // namespace gx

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
    // the frame has no window or the list cannot be made; TRUE again once made. When the frame is
    // resized the list follows, and the columns keep their shares of its width. The header band shows
    // the captions in the list's font.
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
    // The list's width when the columns last filled it: a resize scales the columns to the new width.
    int m_listWidth = 0;

    DECLARE_MESSAGE_MAP()
};
