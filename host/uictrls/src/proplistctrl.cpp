// The property list on the tree list: rows of property items, their values, the changes waiting in
// delayed mode shown bold, settings kept across a refill, and editing a value in place.
#include "uictrls/tlframe.h"

#include <gxdispatch.h>
#include <gxole.h>
#include <gxwin.h>

#include <oleauto.h>

#include <algorithm>
#include <cstdio>

// Shows property items as tree rows with their values in column 1 and lets one value at a time be
// edited in place. A row's item data points to an entry of m_controls, whose id leads to the
// value. EditValue opens a box over the cell; EndEdit closes it and, when saving, converts the
// text, passes it to OnSetPropValue and refreshes the row. m_pEdit, m_hEditRow and m_bEnding hold
// the editing state shared with the box. Around a refill, SaveControlsSettings must run before the
// rows go and RestoreControlsSettings after the new ones exist.
IMPLEMENT_DYNAMIC(CPropList, CNewTreeListCtrl)

// The edit box over a value cell: Enter puts the text, Escape and losing the focus leave the value.
class CPropValueEdit : public CEdit {
public:
    explicit CPropValueEdit(CPropList* pList) : m_pList(pList) {}

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
            // EndEdit destroys the window, and with it this object through PostNcDestroy, so the
            // handler must return without touching a member.
            m_pList->EndEdit(nChar == VK_RETURN);
            return;
        }
        DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
    }
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (nChar == '\r' || nChar == 27) return; // Enter and Escape were handled as keys
        DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
    }
    afx_msg void OnKillFocus(CWnd* pNewWnd) {
        // Default handling comes first because EndEdit may delete this object; nothing may use it
        // afterwards.
        DefWindowProc(WM_KILLFOCUS, reinterpret_cast<WPARAM>(pNewWnd ? pNewWnd->m_hWnd : nullptr), 0);
        // EndEdit's own DestroyWindow takes the focus away and leads back here. Both tests keep
        // that from ending the edit a second time.
        if (m_pList->m_pEdit == this && !m_pList->m_bEnding) m_pList->EndEdit(FALSE);
    }
    // Asks a dialog to pass every key to the box; otherwise Enter and Escape could be taken for
    // its default and cancel buttons.
    afx_msg UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
    // The object frees itself with its window, so it must be created with new and not deleted once
    // the window exists.
    void PostNcDestroy() override { delete this; }

    CPropList* m_pList;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPropValueEdit, CEdit)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CPropList, CNewTreeListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropList::CPropList() = default;

CPropList::~CPropList() {
    // Gives back the references AddCompProp took for items still held when the list goes.
    for (IDispatch* item : m_compProps)
        item->Release();
    m_compProps.clear();
}

void CPropList::DelayUpdate(BOOL bDelay, CPropChangeMap* pChangeMap) {
    m_bDelayUpdate = bDelay ? TRUE : FALSE;
    // Only the pointer is kept, so the map must live for as long as the list uses it. Passing null
    // takes all bold marks away.
    m_pChangeMap = pChangeMap;
    MarkChanges();
}

void CPropList::MarkChanges() {
    if (!m_hWnd) return;
    for (HTREEITEM row : GetAllItems()) {
        const SControlInfo* info = GetRowInfo(row);
        if (!info) continue;
        VARIANT* waiting = nullptr;
        // Only the presence of the id in the map counts, not the waiting value. The cell is set
        // either way, so a mark also disappears once its change has left the map.
        SetCellBold(row, 1, m_pChangeMap && m_pChangeMap->Lookup(info->nId, waiting));
    }
}

void CPropList::InitHeader() {
    RECT client{};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    const int width = std::max<int>(client.right - client.left, 0);
    // The second column takes the odd pixel: a width of 301 is split into 150 and 151.
    const int first = width / 2, second = width - first;
    // Columns are added only while missing, so later calls just set the widths again. Starting
    // from none, both lines apply one after the other.
    if (GetColumnCount() == 0) InsertColumn(0, "Property", first);
    if (GetColumnCount() == 1) InsertColumn(1, "Value", second);
    SetColumnWidth(0, first);
    SetColumnWidth(1, second);
}

// ---- rows and items -------------------------------------------------------------------------------

SControlInfo* CPropList::GetRowInfo(HTREEITEM hItem) const {
    if (!hItem || !m_hWnd) return nullptr;
    auto* info = reinterpret_cast<SControlInfo*>(GetItemData(hItem));
    if (!info) return nullptr;
    // Only an entry of this list's table counts (a row's data may be anything of its user's).
    return m_controls.Holds(info) ? info : nullptr;
}

HTREEITEM CPropList::FindPropertyRow(UINT nId) const {
    // Walks all rows and returns the first with this id; rows without an entry in the table are
    // passed over.
    for (HTREEITEM row : GetAllItems())
        if (const SControlInfo* info = GetRowInfo(row); info && info->nId == nId) return row;
    return nullptr;
}

CString CPropList::FormatValue(const VARIANT& value) {
    const VARIANT* v = &value;
    // Looks through one level of reference, so a variant that points to another is shown as the
    // value it points to.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL:
        return CString();
    case VT_BOOL:
        return CString(v->boolVal ? "Yes" : "No");
    case VT_R4:
    case VT_R8: {
        char text[64];
        // %g shows six significant digits without trailing zeros: 2.50 appears as 2.5 and 1234567
        // as 1.23457e+06.
        std::snprintf(text, sizeof text, "%g", v->vt == VT_R4 ? double(v->fltVal) : v->dblVal);
        return CString(text);
    }
    default:
        break;
    }
    VARIANT text;
    VariantInit(&text);
    // Other types use the system's text conversion, so a VT_I4 of 42 gives "42". Values with no
    // text form, such as arrays, show as an empty cell.
    if (FAILED(VariantChangeType(&text, v, 0, VT_BSTR))) return CString();
    CString result(gx::BstrToAnsi(text.bstrVal).c_str());
    VariantClear(&text);
    return result;
}

BOOL CPropList::UpdatePropertyRow(UINT nId) {
    const HTREEITEM row = FindPropertyRow(nId);
    if (!row) return FALSE;
    VARIANT value;
    VariantInit(&value);
    const BOOL got = GetPropValue(nId, &value);
    // A value that cannot be read empties the cell, so no outdated text stays on show.
    SetItemText(row, 1, got ? static_cast<LPCSTR>(FormatValue(value)) : "");
    VariantClear(&value);
    VARIANT* waiting = nullptr;
    SetCellBold(row, 1, m_pChangeMap && m_pChangeMap->Lookup(nId, waiting));
    return TRUE;
}

BOOL CPropList::RegisterProperty(IDispatch* pItem) {
    SPropertyInfo info;
    // The item is read without its value, so no reference is added that would have to be released
    // here.
    if (!GetPropertyInfo(pItem, &info, FALSE)) return FALSE;
    // The row must be inserted before its property is registered; without one nothing is mapped.
    if (!FindPropertyRow(info.nId)) return FALSE;
    // A value the list reads for a row it shows, even when its user mapped nothing for the id.
    if (!GetPropDisp(info.nId)) MapPropDisp(info.nId, pItem, TRUE);
    return UpdatePropertyRow(info.nId);
}

void CPropList::FireChangeValue(UINT nId) {
    UpdatePropertyRow(nId);
}

void CPropList::AddCompProp(IDispatch* pItem) {
    if (!pItem) return;
    // The list holds its own reference until ClearAll or the destructor releases it.
    pItem->AddRef();
    m_compProps.push_back(pItem);
}

void CPropList::ClearAll() {
    // Closes an open box without saving while its row and entry still exist.
    EndEdit(FALSE);
    // Rows go before the table is emptied at the end, because their item data point to its
    // entries.
    if (m_hWnd) DeleteAllItems();
    DisconnectAll();
    std::vector<IDispatch*> composites;
    // The list is emptied before anything is released: Release can run foreign code, and a call
    // back into this object must not find items that are already going.
    composites.swap(m_compProps);
    for (IDispatch* item : composites)
        item->Release();
    m_controls.RemoveAll();
}

void CPropList::OnDestroy() {
    // Ends the edit while the list window still exists, so the box closes in the usual way and the
    // text is dropped.
    EndEdit(FALSE);
    DefWindowProc(WM_DESTROY, 0, 0);
}

// ---- settings across a refill ---------------------------------------------------------------------

std::string CPropList::PathOf(HTREEITEM hItem) const {
    std::string path;
    // Climbs to the root and puts each parent's text in front, joined by line breaks. A row Size
    // under Font gives Font, a line break, then Size.
    for (HTREEITEM at = hItem; at; at = GetParentItem(at))
        path = std::string(static_cast<LPCSTR>(CTreeCtrl::GetItemText(at))) + (path.empty() ? "" : "\n") + path;
    return path;
}

HTREEITEM CPropList::FindPath(const std::string& path) const {
    if (path.empty()) return nullptr;
    // Rows with the same text under the same parent share a path, and the first of them is taken.
    // An empty path stands for nothing saved.
    for (HTREEITEM row : GetAllItems())
        if (PathOf(row) == path) return row;
    return nullptr;
}

void CPropList::SaveControlsSettings() {
    // Drops earlier settings first, so a call without a window leaves nothing valid to restore.
    m_saved = Saved{};
    if (!m_hWnd) return;
    // Rows are remembered by path because their handles do not survive the refill.
    for (HTREEITEM row : GetAllItems())
        if (ItemHasChildren(row) && (GetItemState(row, TVIS_EXPANDED) & TVIS_EXPANDED))
            m_saved.expanded.push_back(PathOf(row));
    if (HTREEITEM selected = GetSelectedItem()) m_saved.selected = PathOf(selected);
    if (HTREEITEM first = GetFirstVisibleItem()) m_saved.firstShown = PathOf(first);
    m_saved.valid = true;
}

void CPropList::RestoreControlsSettings() {
    if (!m_saved.valid || !m_hWnd) return;
    // Rows are expanded first and the scroll position is set last, since expanding and selecting
    // can both scroll the list. Paths that no longer exist are skipped.
    for (const std::string& path : m_saved.expanded)
        if (HTREEITEM row = FindPath(path)) Expand(row, TVE_EXPAND);
    if (HTREEITEM row = FindPath(m_saved.selected)) SelectItem(row);
    if (HTREEITEM row = FindPath(m_saved.firstShown)) SelectSetFirstVisible(row);
}

// ---- editing --------------------------------------------------------------------------------------

BOOL CPropList::IsEditing() const {
    return m_pEdit != nullptr;
}

CWnd* CPropList::GetEditWindow() const {
    return m_pEdit;
}

BOOL CPropList::EditValue(HTREEITEM hItem) {
    // Only one box may be open, so an earlier edit is dropped, not saved, even when the new row
    // turns out not to be editable.
    EndEdit(FALSE);
    const SControlInfo* info = GetRowInfo(hItem);
    if (!info || info->nType == PROPINFO_TYPE_READONLY || info->nType == PROPINFO_TYPE_GROUP ||
        !GetPropDisp(info->nId))
        return FALSE;
    RECT cell{};
    if (!GetCellRect(hItem, 1, &cell)) return FALSE;
    auto* edit = new CPropValueEdit(this);
    if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell, this, kEditId)) {
        delete edit;
        return FALSE;
    }
    // Recorded before the box takes the focus, because its handlers compare themselves with
    // m_pEdit.
    m_pEdit = edit;
    m_hEditRow = hItem;
    edit->SetFont(GetFont());
    edit->SetWindowText(GetItemText(hItem, 1));
    // With everything selected, the first character typed replaces the old text.
    edit->SetSel(0, -1);
    edit->SetFocus();
    return TRUE;
}

BOOL CPropList::EndEdit(BOOL bSave) {
    // Nothing is done when no box is open or when closing it has led back here.
    if (!m_pEdit || m_bEnding) return FALSE;
    m_bEnding = TRUE;
    CString typed;
    // The text must be read before the window is destroyed below.
    m_pEdit->GetWindowText(typed);
    const HTREEITEM row = m_hEditRow;
    CPropValueEdit* edit = m_pEdit;
    // Cleared before DestroyWindow, so the focus message sent on the way finds no edit to end and
    // nobody can reach the deleted box.
    m_pEdit = nullptr;
    m_hEditRow = nullptr;
    edit->DestroyWindow(); // deletes it
    m_bEnding = FALSE;
    // The list takes the focus only if no window has it. If the user has moved to another window,
    // the focus stays there.
    if (m_hWnd && ::GetFocus() == nullptr) SetFocus();
    const SControlInfo* info = bSave ? GetRowInfo(row) : nullptr;
    // A cancelled edit also ends here, so FALSE means that no value was put, not that the box is
    // still open.
    if (!info) return FALSE;
    // Copied now because setting the value may cause the table to be refilled, after which info
    // could point to a deleted entry.
    const UINT id = info->nId;
    // The text takes the type the value has now (text for an empty or text value).
    VARIANT current, text, typedValue;
    VariantInit(&current);
    VariantInit(&typedValue);
    text.vt = VT_BSTR;
    text.bstrVal = gx::BstrFromAnsi(static_cast<LPCSTR>(typed));
    GetPropValue(id, &current);
    const VARTYPE vt = current.vt == VT_EMPTY || current.vt == VT_NULL ? VARTYPE(VT_BSTR) : current.vt;
    VariantClear(&current);
    // For a current VT_I4, "42" becomes the number 42, while "abc" does not convert and
    // OnSetPropValue is not called.
    HRESULT hr = VariantChangeType(&typedValue, &text, 0, vt);
    VariantClear(&text);
    BOOL put = FALSE;
    if (SUCCEEDED(hr)) put = OnSetPropValue(id, typedValue);
    VariantClear(&typedValue);
    // Runs after failures too, so the cell shows the value the property really has instead of the
    // rejected text.
    UpdatePropertyRow(id);
    return put;
}

void CPropList::OnLButtonDown(UINT nFlags, CPoint point) {
    UINT where = 0;
    const HTREEITEM row = HitTest(point, &where);
    if (row && ColumnAt(point.x) == 1 && GetRowInfo(row)) {
        // Selected by hand because the default handling, which would do it, is skipped once the
        // box opens.
        SelectItem(row);
        // The message stops here on success: default handling could take the focus back to the
        // list and so close the new box. If the row cannot be edited, the click is handled as
        // usual.
        if (EditValue(row)) return;
    }
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

namespace gx {

BOOL PropListTypeValue(CPropList& list, HTREEITEM hItem, LPCSTR lpszText) {
    RECT cell{};
    if (!list.m_hWnd || !list.GetCellRect(hItem, 1, &cell)) return FALSE;
    // The middle of the value cell, turned into screen coordinates for the simulated mouse.
    POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    ::ClientToScreen(list.m_hWnd, &at);
    gx::MouseDown(gx::MouseButton::Left, at);
    gx::MouseUp(gx::MouseButton::Left, at);
    // The click has to be processed before the test below can see whether it opened the box on the
    // right row.
    gx::PumpMessages();
    if (!list.IsEditing() || list.GetEditRow() != hItem) return FALSE;
    // The box opens with the old text selected: what is typed replaces it.
    gx::TypeText(lpszText ? lpszText : "");
    gx::PressKey(VK_RETURN);
    gx::PumpMessages();
    // TRUE means that Enter closed the box. It does not tell whether the property accepted the
    // text.
    return !list.IsEditing();
}

} // namespace gx
