// The list of properties of named objects as a window (a list view): its options, its thumbnail maker,
// the callbacks around a value change, its column settings, its rows (one object each, one column per
// property) and the in-place editors of its cells.
#pragma once

#include <uictrls/namedobject.h>

#include <afxcmn.h>

#include <memory>
#include <unordered_map>
#include <vector>

class CPropEditor;

// WM_DRAWTHUMBNAIL (inistring.h), sent by the list to its thumbnail maker: wParam the list's item
// record (an LVITEMA whose lParam is the IDispatch of the object's property collection), lParam this
// record; the answer is non-zero when the maker drew the thumbnail.
struct SNObjThumbnail {
    HDC hDC;   // the context to draw into
    RECT rect; // the cell
};

// Called before and after the list changes a property value of an object: the caller's context, the
// object (null: the object of the list's kind template) and a value the list passes through.
typedef void (*PFN_NOBJ_CHANGE_VALUE)(void* pContext, CNamedObject* pObject, DWORD dwValue);

// A list view of property collections. Made with new, it deletes itself after its window is gone
// (PostNcDestroy), so a window that subclasses one leaves the object to the list.
class GX_API CPropCollList : public CListCtrl {
    DECLARE_DYNAMIC(CPropCollList)
public:
    CPropCollList();
    ~CPropCollList() override;

    // The window asked for thumbnails with WM_DRAWTHUMBNAIL (null: none) and the caller's flags.
    void SetThumbnailMaker(CWnd* pWnd, DWORD dwFlags);
    CWnd* GetThumbnailMaker() const { return m_pThumbnailMaker; }
    DWORD GetThumbnailFlags() const { return m_dwThumbnailFlags; }

    void SetBeforeFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext);
    void SetAfterFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext);
    // Calls the before (after) callback, when one is set, with its context.
    void FireBeforeChangeValue(CNamedObject* pObject, DWORD dwValue);
    void FireAfterChangeValue(CNamedObject* pObject, DWORD dwValue);

    // ---- rows and columns ----
    // The property shown first, in column 0 (the name property by default).
    void SetItemNamePID(UINT nId) { m_nNamePID = nId; }
    UINT GetItemNamePID() const { return m_nNamePID; }
    // Columns from a property collection (the IDispatch of an object's CObjXDBPropColl): the name
    // property first, then every other registered property in the collection's order, titled with its
    // short name (else its name); a column whose setting (by title) has bit 0 is left out, a setting's
    // width is taken. Existing rows and columns go first. FALSE without a collection.
    BOOL InitHeader(IDispatch* pProps);
    // The property shown in a column (0 for no such column).
    UINT GetColumnPID(int nColumn) const;
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    // Appends a row for the object. With nFirst non-zero the columns are made from the object first
    // (InitHeader). nFlag 1 selects and focuses the row and makes it the current row. Answers the next
    // call's nFirst: 0 once a row was added, else nFirst.
    int AddNObject(CNamedObject* pObject, int nFirst, int nFlag);
    // The row of the object, -1 when it has none.
    int FindListItem(const CNamedObject* pObject) const;
    CNamedObject* GetItemNObject(int nRow) const;
    // The text a cell shows for a value of an editor kind.
    static CString FormatValue(int nEditKind, const VARIANT& value);
    // Rewrites the cells of a row from its object's values.
    void UpdateRow(int nRow);
    // Sorts the rows by a column: number values by value, others by their text; a second sort by the
    // same column reverses the order. Rows keep their states. FALSE for no such column.
    BOOL SortItem(int nColumn);
    // Moves the selected rows, in their order, in front of row nRow (-1: after the last row). They stay
    // selected. FALSE when no row is selected or nRow is out of range.
    BOOL MoveSelectedItems(int nRow);

    // Asks the thumbnail maker to draw a row's thumbnail into the rectangle (WM_DRAWTHUMBNAIL with the
    // row's item record and an SNObjThumbnail); the maker's answer. In the icon view every painting
    // asks for the rows whose icon shows.
    BOOL DrawThumbnail(int nRow, HDC hDC, const RECT& rect);

    // ---- editing ----
    // Opens the editor of a cell (the point is where it was clicked, (-1, -1) for none): an edit box
    // for numbers and texts, a colour choice, three coordinate boxes, a drop list of a choice; switches
    // and checks flip at once, actions perform. Before a change the owner is asked with
    // WM_GET_EXT_PROPINFO(property, 1) when several rows are selected (bit 1: the value goes to every
    // selected row of the row's kind) and (property, 2) for an action (bit 2: it is set and reset).
    // FALSE when the cell has no editable property.
    BOOL EditSubItem(int nRow, int nColumn, POINT point);
    // Ends the in-place editing of a cell, writing the editor's value when bSave (a value the editor
    // does not hold is not written): FALSE when no editor was open (nothing happens then).
    BOOL DeleteItemControl(BOOL bSave = TRUE);
    // The open editor's windows (null: none or no such part); edit boxes 0..2, the drop list 0.
    CWnd* GetEditorWindow(int nPart = 0) const;
    // The row and column being edited (-1: none).
    int GetEditRow() const { return m_nEditRow; }
    int GetEditColumn() const { return m_nEditColumn; }
    // Click-to-edit: a click on a cell of the current row arms timer kClickEditTimer with the pending
    // row; when it fires that cell is edited. -1: none pending.
    static constexpr UINT_PTR kClickEditTimer = 100;
    int m_nPendingEditRow = -1;
    int m_nPendingEditColumn = -1;
    int m_nCurrentRow = -1;
    BOOL IsEditing() const { return m_bEditing; }
    // Lets go of every object's property collection the list shows (in-place editing ended first).
    void DisconnectAll();
    // Empties the list: editing ended, objects let go, rows and columns deleted.
    void ClearAll();

    // The column settings: name, position (-1: none), width, height, flags (bit 0: hidden), data.
    CControlsSettings& GetControlsSettings() { return m_settings; }
    const CControlsSettings& GetControlsSettings() const { return m_settings; }

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnDestroyList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPaintList(WPARAM wParam, LPARAM lParam);

protected:
    void PostNcDestroy() override;
    // Writes a value to the objects, each between the before and after callbacks; rows shown again.
    void CommitValue(const std::vector<CNamedObject*>& targets, UINT nId, const VARIANT& value);
    // The objects an edit of a row writes to (every selected row of its kind when the owner allows it).
    std::vector<CNamedObject*> EditTargets(int nRow, UINT nId);
    // Orders the rows by a rank per row data (equal ranks keep their order).
    void SortRows(const std::unordered_map<LPARAM, double>& rank);
    // The cell's rectangle in client coordinates.
    RECT CellRect(int nRow, int nColumn) const;

    struct SColumn {
        UINT nId;
        int nEditKind;
    };
    std::vector<SColumn> m_columns;
    UINT m_nNamePID = 0xFFFF;
    int m_nSortColumn = -1;
    BOOL m_bSortDescending = FALSE;
    std::unique_ptr<CPropEditor> m_pEditor;
    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    std::vector<CNamedObject*> m_editTargets;
    DECLARE_MESSAGE_MAP()

    CWnd* m_pThumbnailMaker = nullptr;
    DWORD m_dwThumbnailFlags = 0;
    PFN_NOBJ_CHANGE_VALUE m_pfnBefore = nullptr;
    void* m_pBeforeContext = nullptr;
    PFN_NOBJ_CHANGE_VALUE m_pfnAfter = nullptr;
    void* m_pAfterContext = nullptr;
    BOOL m_bEditing = FALSE;
    CControlsSettings m_settings;
};

// The list of a palette: the objects of the kinds its mask shows, from its local collection.
class GX_API CNObjListCtrl : public CPropCollList {
    DECLARE_DYNAMIC(CNObjListCtrl)
public:
    CNObjListCtrl();
    ~CNObjListCtrl() override;

    // The kinds the list shows (bit kind - 1).
    void SetNObjTypeMask(DWORD dwMask) { m_dwNObjTypeMask = dwMask; }
    DWORD GetNObjTypeMask() const { return m_dwNObjTypeMask; }
    // The collection the list's objects come from (null: none); the list is emptied when it changes.
    void SetLocalNObjects(CNamedObjectsArray* pCollection);
    CNamedObjectsArray* GetLocalNObjects() const { return m_pLocalNObjects; }

protected:
    DWORD m_dwNObjTypeMask = 0xFFFFFFFF;
    CNamedObjectsArray* m_pLocalNObjects = nullptr;
};
