// The property list as a window: thumbnail maker, change callbacks, rows and columns, sorting and
// moving rows, in-place editing, settings and objects.
#include <uictrls/nobjlist.h>

#include "propeditors.h"

#include <uictrls/inistring.h>
#include <uictrls/narray.h>

#include <gxole.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

// The owner of a property collection (its member is protected; read through a member pointer).
struct PropCollOwner : CObjXDBPropColl {
    static CNamedObject* Of(CObjXDBPropColl* props) {
        // The member is named through the derived class, which protected access requires, but the
        // pointer's type belongs to the base, so it applies to any collection without a cast.
        constexpr CNamedObject* CObjXDBPropColl::*owner = &PropCollOwner::m_pOwner;
        return props ? props->*owner : nullptr;
    }
};

// Gives null for a null dispatch and for one whose target is of another class, so callers need
// only one test.
CObjXDBPropColl* PropsOf(IDispatch* dispatch) {
    return dispatch ? dynamic_cast<CObjXDBPropColl*>(CCmdTarget::FromIDispatch(dispatch)) : nullptr;
}

// GetIDispatch(FALSE) adds no reference. The pointer is borrowed, and code that keeps it must call
// AddRef itself, as AddNObject does.
IDispatch* DispatchOf(const CNamedObject* object) {
    CObjXDBPropColl* props = object ? object->Props() : nullptr;
    return props ? props->GetIDispatch(FALSE) : nullptr;
}

// A value that cannot be converted to a truth value, such as arbitrary text, counts as false.
bool TruthOf(const VARIANT& value) {
    VARIANT b;
    VariantInit(&b);
    const bool ok = SUCCEEDED(VariantChangeType(&b, &value, 0, VT_BOOL));
    return ok && b.boolVal != VARIANT_FALSE;
}

// A truth value of the property's own type (numbers take 1 and 0).
VARIANT TruthAs(const VARIANT& model, bool truth) {
    VARIANT b;
    b.vt = VT_BOOL;
    b.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
    // Empty, text and array models get a plain VT_BOOL, as does a type the conversion below
    // refuses.
    if (model.vt == VT_BOOL || model.vt == VT_EMPTY || model.vt == VT_BSTR || (model.vt & VT_ARRAY)) return b;
    // The conversion starts from the integer 1 because VARIANT_TRUE is -1 and would reach a signed
    // number type as -1.
    VARIANT one;
    one.vt = VT_I4;
    one.lVal = truth ? 1 : 0;
    VARIANT out;
    VariantInit(&out);
    return SUCCEEDED(VariantChangeType(&out, &one, 0, model.vt)) ? out : b;
}

// Only the listed numeric types and VT_BOOL pass. Text such as "12" is refused even though it
// could be converted, and *number is left untouched on failure.
bool IsNumber(const VARIANT& value, double* number) {
    switch (value.vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_R4: case VT_R8: case VT_BOOL: {
        VARIANT d;
        VariantInit(&d);
        if (FAILED(VariantChangeType(&d, &value, 0, VT_R8))) return false;
        *number = d.dblVal;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CPropCollList, CListCtrl)

BEGIN_MESSAGE_MAP(CPropCollList, CListCtrl)
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_DESTROY, &CPropCollList::OnDestroyList)
    ON_MESSAGE(WM_PAINT, &CPropCollList::OnPaintList)
END_MESSAGE_MAP()

CPropCollList::CPropCollList() = default;

CPropCollList::~CPropCollList() = default; // after its window, so no editor is left

void CPropCollList::SetThumbnailMaker(CWnd* pWnd, DWORD dwFlags) {
    m_pThumbnailMaker = pWnd;
    m_dwThumbnailFlags = dwFlags;
}

void CPropCollList::SetBeforeFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext) {
    m_pfnBefore = pfn;
    m_pBeforeContext = pContext;
}

void CPropCollList::SetAfterFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext) {
    m_pfnAfter = pfn;
    m_pAfterContext = pContext;
}

// CommitValue passes the property id as dwValue, not the new value. Without a callback the call
// does nothing.
void CPropCollList::FireBeforeChangeValue(CNamedObject* pObject, DWORD dwValue) {
    if (m_pfnBefore) m_pfnBefore(m_pBeforeContext, pObject, dwValue);
}

void CPropCollList::FireAfterChangeValue(CNamedObject* pObject, DWORD dwValue) {
    if (m_pfnAfter) m_pfnAfter(m_pAfterContext, pObject, dwValue);
}

// Ends the edit in progress and, if bSave is set and the editor yields a value, commits it to the
// objects chosen when the edit began. Returns FALSE when nothing was being edited.
BOOL CPropCollList::DeleteItemControl(BOOL bSave) {
    if (!m_bEditing) return FALSE;
    // The flag is cleared and the edit state moved into locals before anything else happens, so a
    // nested call made while the editor closes or a callback runs finds no edit and returns at
    // once.
    m_bEditing = FALSE;
    std::unique_ptr<CPropEditor> editor = std::move(m_pEditor);
    const std::vector<CNamedObject*> targets = std::move(m_editTargets);
    m_editTargets.clear();
    // The property id must be read before the edit column is reset to -1 on the next line, since
    // GetColumnPID gives 0 for that.
    const UINT id = GetColumnPID(m_nEditColumn);
    m_nEditRow = m_nEditColumn = -1;
    VARIANT value;
    VariantInit(&value);
    if (bSave && editor && editor->GetValue(&value)) {
        editor.reset(); // the editor's windows go before the rows are shown again
        CommitValue(targets, id, value);
    }
    VariantClear(&value);
    return TRUE;
}

CWnd* CPropCollList::GetEditorWindow(int nPart) const {
    return m_pEditor ? m_pEditor->GetWindow(nPart) : nullptr;
}

// Each row's item data holds a counted reference to its object's property collection. This gives
// all of them back but leaves the rows in place, so GetItemNObject then returns null for them. An
// open edit is dropped without saving.
void CPropCollList::DisconnectAll() {
    DeleteItemControl(FALSE);
    if (!m_hWnd) return;
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row)
        if (auto* dispatch = reinterpret_cast<IDispatch*>(GetItemData(row))) {
            // The row data is zeroed before the release, so that code run by the release cannot
            // reach the collection through this row.
            SetItemData(row, 0);
            dispatch->Release();
        }
}

// Returns the list to its state before InitHeader. The references must be released before
// DeleteAllItems, because the row data is the only place they are kept. The member state is reset
// even when there is no window.
void CPropCollList::ClearAll() {
    DisconnectAll();
    m_columns.clear();
    m_nSortColumn = -1;
    m_nCurrentRow = m_nPendingEditRow = m_nPendingEditColumn = -1;
    if (m_hWnd) KillTimer(kClickEditTimer);
    if (!m_hWnd) return;
    DeleteAllItems();
    // The remaining columns shift down after each deletion, so column 0 is removed until the call
    // fails.
    while (DeleteColumn(0)) {
    }
}

// ---- rows and columns ----------------------------------------------------------------------------

BOOL CPropCollList::InitHeader(IDispatch* pProps) {
    CObjXDBPropColl* props = PropsOf(pProps);
    if (!props || !m_hWnd) return FALSE;
    // Rebuilding the header also removes all rows and releases their references, so objects have
    // to be added again afterwards.
    ClearAll();
    std::vector<UINT> ids;
    // The name property, when the collection has it, becomes the first column. The others follow
    // in collection order.
    if (props->Find(m_nNamePID)) ids.push_back(m_nNamePID);
    for (int i = 0; i < props->GetCount(); ++i)
        if (props->GetAt(i).nId != m_nNamePID) ids.push_back(props->GetAt(i).nId);
    for (UINT id : ids) {
        const SPropInfo* info = g_pPropertiesInfoStuff ? g_pPropertiesInfoStuff->Find(id) : nullptr;
        if (!info) continue;
        const CString& title = info->strShortName.IsEmpty() ? info->strName : info->strShortName;
        const SControlSetting* setting = m_settings.Find(title);
        // Settings are looked up by column title, not by id. Bit 1 of the flags keeps the column
        // out of the list.
        if (setting && (setting->dwFlags & 1)) continue;
        // A stored positive width wins. Otherwise the name column gets 120 and the others 70.
        const int width = setting && setting->cx > 0 ? setting->cx : (id == m_nNamePID ? 120 : 70);
        // The index comes from m_columns and not from the loop, so skipped properties leave no gap
        // and m_columns[i] always describes list column i. If the insertion fails, the next
        // property takes the same index.
        const int column = static_cast<int>(m_columns.size());
        if (InsertColumn(column, title, LVCFMT_LEFT, width) < 0) continue;
        m_columns.push_back(SColumn{id, info->nEditKind});
    }
    return TRUE;
}

// An index outside the columns, including the -1 used for no column, gives id 0.
UINT CPropCollList::GetColumnPID(int nColumn) const {
    return nColumn >= 0 && nColumn < GetColumnCount() ? m_columns[static_cast<size_t>(nColumn)].nId : 0;
}

// The edit kind decides the text first. Kinds without a case of their own fall through to the
// tests on the variant type, and a value matching none of these shows as empty text.
CString CPropCollList::FormatValue(int nEditKind, const VARIANT& value) {
    char text[128] = "";
    double number = 0;
    switch (nEditKind) {
    case NOBJ_EDIT_SWITCH:
    case NOBJ_EDIT_CHECK:
    case NOBJ_EDIT_ACTION:
        return TruthOf(value) ? "Yes" : "No";
    case NOBJ_EDIT_COLOR:
        if (!IsNumber(value, &number)) return "";
        {
            // Red is the low byte of a COLORREF, so the value 255 shows as "255,0,0" and 65280 as
            // "0,255,0".
            const auto color = static_cast<COLORREF>(static_cast<LONG>(number));
            std::snprintf(text, sizeof text, "%u,%u,%u", unsigned(GetRValue(color)), unsigned(GetGValue(color)),
                          unsigned(GetBValue(color)));
        }
        return text;
    case NOBJ_EDIT_CHOICE: {
        if (value.vt != (VT_ARRAY | VT_BSTR)) return "";
        CString name, state;
        // With no row selected the index is -1, NArrayGetElement fails and the cell stays empty.
        // Otherwise the name of the selected row is shown, not its "1".
        return NArrayGetElement(value.parray, NRadioArrayGetSelection(value.parray), &name, &state) ? name : CString();
    }
    default:
        break;
    }
    if (value.vt == VT_BSTR) return CString(gx::BstrToAnsi(value.bstrVal).c_str());
    // A named-value array (a view's coordinates, extents): its values.
    if (value.vt == (VT_ARRAY | VT_BSTR) && NArrayGetCount(value.parray) >= 0) {
        // Only the values are joined: rows X=10 and Y=20 show as "10, 20".
        std::string joined;
        for (int i = 0; i < NArrayGetCount(value.parray); ++i) {
            CString part;
            NArrayGetElement(value.parray, i, nullptr, &part);
            if (i) joined += ", ";
            joined += static_cast<LPCSTR>(part);
        }
        return CString(joined.c_str());
    }
    if (value.vt == (VT_ARRAY | VT_BSTR) && value.parray && SafeArrayGetDim(value.parray) == 1) {
        // A one-dimensional array has no name column, so its elements are joined directly. The
        // starting bounds 0 and -1 make the loop run zero times if the real bounds cannot be read.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(value.parray, 1, &lower);
        SafeArrayGetUBound(value.parray, 1, &upper);
        std::string joined;
        for (LONG i = lower; i <= upper; ++i) {
            BSTR part = nullptr;
            if (FAILED(SafeArrayGetElement(value.parray, &i, &part))) break;
            if (i > lower) joined += ", ";
            joined += gx::BstrToAnsi(part);
            SysFreeString(part);
        }
        return CString(joined.c_str());
    }
    if (IsNumber(value, &number)) {
        // %g keeps six significant digits, so 1234567 shows as 1.23457e+06. This affects the shown
        // text only, as sorting and editing read the stored value.
        std::snprintf(text, sizeof text, "%g", number);
        return text;
    }
    return "";
}

// A non-zero nFirst rebuilds the header from this object, which empties the list first. Success
// returns 0 and failure returns nFirst unchanged, so the result can be passed on with the next
// object: the header is built once, by the first object that works.
int CPropCollList::AddNObject(CNamedObject* pObject, int nFirst, int nFlag) {
    IDispatch* dispatch = DispatchOf(pObject);
    if (!dispatch || !m_hWnd) return nFirst;
    if (nFirst && !InitHeader(dispatch)) return nFirst;
    const int row = InsertItem(LVIF_TEXT | LVIF_PARAM, GetItemCount(), "", 0, 0, 0, reinterpret_cast<LPARAM>(dispatch));
    if (row < 0) return nFirst;
    // This is the row's own reference, released by DisconnectAll. It is taken only after the row
    // exists, so a failed insertion leaves no count behind.
    dispatch->AddRef();
    UpdateRow(row);
    // The new row is selected and focused, but rows selected earlier stay selected.
    if (nFlag == 1) {
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_nCurrentRow = row;
    }
    return 0;
}

// Gives null for a row out of range and for a row whose data DisconnectAll has cleared.
CNamedObject* CPropCollList::GetItemNObject(int nRow) const {
    if (!m_hWnd || nRow < 0 || nRow >= GetItemCount()) return nullptr;
    return PropCollOwner::Of(PropsOf(reinterpret_cast<IDispatch*>(GetItemData(nRow))));
}

// Rows are matched by dispatch pointer, which works because a collection hands out the same
// pointer each time. The first match wins, and -1 means not found.
int CPropCollList::FindListItem(const CNamedObject* pObject) const {
    const IDispatch* dispatch = DispatchOf(pObject);
    if (!dispatch || !m_hWnd) return -1;
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row)
        if (reinterpret_cast<const IDispatch*>(GetItemData(row)) == dispatch) return row;
    return -1;
}

// Rewrites every cell of the row from the stored properties. A property this object lacks gives an
// empty cell, as the columns were built from one object and others may differ. The caller must
// pass an existing row.
void CPropCollList::UpdateRow(int nRow) {
    CObjXDBPropColl* props = PropsOf(reinterpret_cast<IDispatch*>(GetItemData(nRow)));
    if (!props) return;
    for (int column = 0; column < GetColumnCount(); ++column) {
        const SColumn& c = m_columns[static_cast<size_t>(column)];
        const VARIANT* value = props->Find(c.nId);
        SetItemText(nRow, column, value ? FormatValue(c.nEditKind, *value) : CString());
    }
}

// The rows in the order of a rank per row data, equal ranks keeping their order (LVM_SORTITEMS: the
// rows keep their states, texts and the selection mark); the current row follows the focus.
void CPropCollList::SortRows(const std::unordered_map<LPARAM, double>& rank) {
    struct Context {
        const std::unordered_map<LPARAM, double>* rank;
    } context{&rank};
    auto compare = [](LPARAM a, LPARAM b, LPARAM param) -> int {
        const auto& ranks = *reinterpret_cast<const Context*>(param)->rank;
        // at() throws for row data without a rank, so callers must supply an entry for every row
        // in the list.
        const double ra = ranks.at(a), rb = ranks.at(b);
        return ra < rb ? -1 : (rb < ra ? 1 : 0);
    };
    SortItems(compare, reinterpret_cast<DWORD_PTR>(&context));
    m_nCurrentRow = GetNextItem(-1, LVNI_FOCUSED);
}

BOOL CPropCollList::SortItem(int nColumn) {
    if (!m_hWnd || nColumn < 0 || nColumn >= GetColumnCount()) return FALSE;
    // Row numbers change in the sort, so an open edit is dropped without saving before its stored
    // row goes stale.
    DeleteItemControl(FALSE);
    // Sorting the same column again flips the direction, and another column starts ascending.
    m_bSortDescending = nColumn == m_nSortColumn ? !m_bSortDescending : FALSE;
    m_nSortColumn = nColumn;
    const SColumn& c = m_columns[static_cast<size_t>(nColumn)];
    struct Key {
        LPARAM data;
        bool isNumber;
        double number;
        CString text;
    };
    const int count = GetItemCount();
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        Key key{static_cast<LPARAM>(GetItemData(row)), false, 0.0, CString()};
        CObjXDBPropColl* props = PropsOf(reinterpret_cast<IDispatch*>(key.data));
        const VARIANT* value = props ? props->Find(c.nId) : nullptr;
        if (value) {
            // Text columns compare as text even when they hold numbers, so 10 comes before 9
            // there. In other columns numeric values compare by size.
            key.isNumber = c.nEditKind != NOBJ_EDIT_TEXT && IsNumber(*value, &key.number);
            // A row without the property keeps an empty text key, which places it after the
            // numbers and ahead of other texts in ascending order.
            if (!key.isNumber) key.text = FormatValue(c.nEditKind, *value);
        }
        keys.push_back(std::move(key));
    }
    // Numbers come before texts; equal keys keep their order.
    auto less = [](const Key& a, const Key& b) {
        if (a.isNumber != b.isNumber) return a.isNumber;
        if (a.isNumber) return a.number < b.number;
        return a.text.CompareNoCase(b.text) < 0;
    };
    const bool descending = m_bSortDescending;
    // Descending order swaps the arguments instead of reversing the result, so equal keys still
    // keep their order. It also puts texts before numbers.
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const Key& a, const Key& b) { return descending ? less(b, a) : less(a, b); });
    // The sorted position becomes each row's rank; the list view puts the rows in that order.
    std::unordered_map<LPARAM, double> rank;
    // emplace keeps the first entry for a key, so two rows showing the same object share the lower
    // rank and end up next to each other.
    rank.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        rank.emplace(keys[i].data, double(i));
    SortRows(rank);
    return TRUE;
}

// Moves the selected rows as a block in front of nRow, where -1 and the row count both mean the
// end. Out-of-range places and an empty selection return FALSE with nothing changed.
BOOL CPropCollList::MoveSelectedItems(int nRow) {
    if (!m_hWnd) return FALSE;
    const int count = GetItemCount();
    if (nRow < -1 || nRow > count) return FALSE;
    if (nRow == -1) nRow = count;
    if (GetSelectedCount() == 0) return FALSE;
    DeleteItemControl(FALSE);
    // Rows before the place first, then the selected rows, then the rest.
    std::unordered_map<LPARAM, double> rank;
    rank.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        // With rows 0 to 4, rows 1 and 3 selected and nRow 3, the groups are 0, 1, 0, 1, 2 and the
        // new order is 0, 2, 1, 3, 4. Order within a group is kept.
        const double group = GetItemState(row, LVIS_SELECTED) ? 1 : (row < nRow ? 0 : 2);
        rank.emplace(static_cast<LPARAM>(GetItemData(row)), group);
    }
    SortRows(rank);
    return TRUE;
}

// ---- editing ----------------------------------------------------------------------------------------

RECT CPropCollList::CellRect(int nRow, int nColumn) const {
    RECT rect{0, 0, 0, 0};
    // The bounds cover the whole row, so the cell is found by adding column widths in index order.
    // A row scrolled to left -20 with widths 120 and 70 puts column 1 at 100 to 170.
    GetItemRect(nRow, &rect, LVIR_BOUNDS);
    int left = rect.left;
    for (int column = 0; column < nColumn; ++column)
        left += GetColumnWidth(column);
    return RECT{left, rect.top, left + GetColumnWidth(nColumn), rect.bottom};
}

// Chooses the objects an edit applies to. Normally this is the row's own object. It becomes all
// selected objects of the same kind when the row is part of a multiple selection and the parent
// window agrees by setting bit 1 in its answer for this property.
std::vector<CNamedObject*> CPropCollList::EditTargets(int nRow, UINT nId) {
    CNamedObject* object = GetItemNObject(nRow);
    std::vector<CNamedObject*> targets;
    if (!object) return targets;
    CWnd* owner = GetParent();
    const bool rowSelected = GetItemState(nRow, LVIS_SELECTED) != 0;
    if (owner && rowSelected && GetSelectedCount() > 1 &&
        (owner->SendMessage(WM_GET_EXT_PROPINFO, nId, 1) & 1)) {
        for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
            if (CNamedObject* other = GetItemNObject(row); other && other->GetKind() == object->GetKind())
                targets.push_back(other);
        return targets;
    }
    targets.push_back(object);
    return targets;
}

// Each object gets its before callback, the new value and its after callback before the next
// object's turn. The list of targets must outlive the callbacks, so callers pass a local one and
// not m_editTargets.
void CPropCollList::CommitValue(const std::vector<CNamedObject*>& targets, UINT nId, const VARIANT& value) {
    for (CNamedObject* object : targets) {
        FireBeforeChangeValue(object, nId);
        object->SetPropValue(nId, value);
        FireAfterChangeValue(object, nId);
    }
    // A change may change other rows (one active object of a kind): every row is shown again.
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row)
        UpdateRow(row);
}

// Switch, check and action cells change at once without an editor. Other kinds open an in-place
// editor, whose value is committed later by DeleteItemControl. Returns FALSE if the cell has no
// property or no editor could be made.
BOOL CPropCollList::EditSubItem(int nRow, int nColumn, POINT /*point*/) {
    // An earlier edit is ended before the property is looked up, because committing it can change
    // the value this call is about to read.
    DeleteItemControl();
    CNamedObject* object = GetItemNObject(nRow);
    const UINT id = GetColumnPID(nColumn);
    CObjXDBPropColl* props = object ? object->Props() : nullptr;
    const VARIANT* current = props ? props->Find(id) : nullptr;
    if (!current) return FALSE;
    const int kind = m_columns[static_cast<size_t>(nColumn)].nEditKind;
    m_nCurrentRow = nRow;
    if (kind == NOBJ_EDIT_SWITCH || kind == NOBJ_EDIT_CHECK || kind == NOBJ_EDIT_ACTION) {
        CWnd* owner = GetParent();
        // An action cell runs as an action only if the parent sets bit 2 in its answer. Otherwise
        // it toggles like a switch.
        const bool action = kind == NOBJ_EDIT_ACTION && owner && (owner->SendMessage(WM_GET_EXT_PROPINFO, id, 2) & 2);
        const VARIANT model = *current;
        const std::vector<CNamedObject*> targets = EditTargets(nRow, id);
        if (action) {
            // An action performs when set and is reset afterwards.
            const VARIANT on = TruthAs(model, true), off = TruthAs(model, false);
            CommitValue(targets, id, on);
            CommitValue(targets, id, off);
        } else {
            // The new state is the opposite of the clicked cell's, and all targets receive it.
            // Mixed rows therefore end up equal instead of each being flipped.
            CommitValue(targets, id, TruthAs(model, !TruthOf(model)));
        }
        return TRUE;
    }
    // The targets are fixed when the editor opens, so a later change of selection does not alter
    // which objects receive the value.
    std::vector<CNamedObject*> targets = EditTargets(nRow, id);
    m_pEditor = CPropEditor::Create(kind, this, CellRect(nRow, nColumn), *current);
    if (!m_pEditor) return FALSE;
    // The edit state is recorded only once the editor exists. After a failed creation m_bEditing
    // stays FALSE and DeleteItemControl has nothing to end.
    m_editTargets = std::move(targets);
    m_nEditRow = nRow;
    m_nEditColumn = nColumn;
    m_bEditing = TRUE;
    return TRUE;
}

// Asks the maker window to draw one row and returns whether it reported success. The maker
// receives the row's index, state and item data, plus the device context and rectangle to draw in.
BOOL CPropCollList::DrawThumbnail(int nRow, HDC hDC, const RECT& rect) {
    if (!m_pThumbnailMaker || !m_pThumbnailMaker->m_hWnd || !m_hWnd || nRow < 0 || nRow >= GetItemCount())
        return FALSE;
    LVITEMA item{};
    item.mask = LVIF_PARAM | LVIF_STATE;
    item.iItem = nRow;
    item.stateMask = static_cast<UINT>(-1);
    if (!GetItem(&item)) return FALSE;
    SNObjThumbnail thumbnail{hDC, rect};
    // SendMessage returns only after the maker has handled the message, so passing the addresses
    // of these local structures is sound.
    return m_pThumbnailMaker->SendMessage(WM_DRAWTHUMBNAIL, reinterpret_cast<WPARAM>(&item),
                                          reinterpret_cast<LPARAM>(&thumbnail)) != 0;
}

LRESULT CPropCollList::OnPaintList(WPARAM wParam, LPARAM lParam) {
    // The list view must paint first, or its own icons would cover the thumbnails.
    const LRESULT painted = DefWindowProc(WM_PAINT, wParam, lParam);
    // In the icon view the maker draws each visible row's thumbnail over its icon.
    if (!m_pThumbnailMaker || GetView() != LV_VIEW_ICON) return painted;
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    // The default handler has already finished its paint cycle, so the drawing needs a fresh
    // client-area context, released after the loop.
    HDC dc = ::GetDC(m_hWnd);
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row) {
        RECT icon{0, 0, 0, 0};
        if (!GetItemRect(row, &icon, LVIR_ICON)) continue;
        // Icons wholly outside the client area are skipped. With a client left of 0, an icon from
        // -48 to 0 is not drawn, while one from -47 to 1 is.
        const bool shown = icon.left < client.right && icon.right > client.left && icon.top < client.bottom &&
                           icon.bottom > client.top;
        if (shown) DrawThumbnail(row, dc, icon);
    }
    ::ReleaseDC(m_hWnd, dc);
    return painted;
}

LRESULT CPropCollList::OnDestroyList(WPARAM wParam, LPARAM lParam) {
    // The rows' property collections are let go while the rows are still there.
    DisconnectAll();
    KillTimer(kClickEditTimer);
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

void CPropCollList::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kClickEditTimer) {
        // Timers with other ids may belong to the list view itself, so they are passed on.
        DefWindowProc(WM_TIMER, nIDEvent, 0);
        return;
    }
    // Windows timers repeat, so this one is stopped at its first tick to open the editor only
    // once.
    KillTimer(kClickEditTimer);
    const int row = m_nPendingEditRow, column = m_nPendingEditColumn;
    m_nPendingEditRow = m_nPendingEditColumn = -1;
    // Rows may have been removed since the click, so the stored row is checked again. The pending
    // cell is cleared beforehand, so that an edit starting here leaves no old request.
    if (row >= 0 && row < GetItemCount()) EditSubItem(row, column, POINT{-1, -1});
}

void CPropCollList::OnLButtonDown(UINT nFlags, CPoint point) {
    // A click elsewhere in the list ends the open edit before the new cell is worked out.
    DeleteItemControl();
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int row = SubItemHitTest(&hit);
    int column = row >= 0 && hit.iSubItem < GetColumnCount() ? hit.iSubItem : -1;
    // Right of the last column the list view names column 0: no cell there.
    if (column == 0 && point.x >= CellRect(row, 0).right) column = -1;
    // This must be read before the default handler runs, since that handler selects the clicked
    // row and would make a first click look like a second one.
    const bool wasCurrent = row >= 0 && row == m_nCurrentRow && GetItemState(row, LVIS_SELECTED);
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
    if (row < 0) return;
    // Shift and Ctrl clicks change the selection, so they do not start an edit.
    if (wasCurrent && column >= 0 && !(nFlags & (MK_SHIFT | MK_CONTROL))) {
        // A click on the current row edits its cell once the double-click time has passed.
        m_nPendingEditRow = row;
        m_nPendingEditColumn = column;
        // Setting a timer with the same id again restarts the wait, so only the latest click
        // counts.
        SetTimer(kClickEditTimer, GetDoubleClickTime(), nullptr);
    } else {
        m_nPendingEditRow = m_nPendingEditColumn = -1;
        KillTimer(kClickEditTimer);
    }
    m_nCurrentRow = row;
}

// The object deletes itself once its window is gone. It must therefore be created with new, and
// nobody may use or delete it after the window is destroyed.
void CPropCollList::PostNcDestroy() {
    CListCtrl::PostNcDestroy();
    delete this;
}

IMPLEMENT_DYNAMIC(CNObjListCtrl, CPropCollList)

CNObjListCtrl::CNObjListCtrl() = default;

CNObjListCtrl::~CNObjListCtrl() = default;

// Setting the same collection again keeps the rows. Any other pointer, null included, empties the
// list and its columns, and the new objects are not added here.
void CNObjListCtrl::SetLocalNObjects(CNamedObjectsArray* pCollection) {
    if (pCollection == m_pLocalNObjects) return;
    m_pLocalNObjects = pCollection;
    ClearAll();
}
