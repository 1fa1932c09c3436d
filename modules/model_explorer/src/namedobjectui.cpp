// The palette's tree and list as the user works with them: the list filled for the tree's selection
// and kept in step with the drawing's graphic selection and the collection's notices, property edits
// bracketed with undo and notify records, thumbnails and extended property information for the list,
// double clicks, the focus, the context menu (shown at once on the tree, after the double-click time
// on the list), the timers and the tool tips.
#include "namedobjectdlg.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "nobjdwg.h"
#include "resource.h"

#include <afxdisp.h>
#include <dbnfapi.h>
#include <undoapi.h>
#include <uictrls/inistring.h>

#include <coredb.h>

#include <cstring>
#include <iterator>
#include <unordered_map>

namespace {

// This timer keeps the keyboard focus in step with the mouse. ShowMenu stops it while a menu is
// open and starts it again afterwards.
constexpr UINT_PTR kFocusTimer = 10;
constexpr UINT_PTR kContextMenuTimer = 200;
constexpr UINT kFocusTimerMs = 50;
constexpr DWORD kNameProperty = 0xFFFF;

DrawingStruct* ActiveDrawing() {
    return AppRecActiveDrawing(AppGetCurrentApp());
}

// Whether a property's value is set now (a truth value, or a non-zero number).
bool PropertyIsSet(CNamedObject* object, UINT id) {
    CObjXDBPropColl* props = object ? object->Props() : nullptr;
    const VARIANT* value = props ? props->Find(id) : nullptr;
    if (!value) return false;
    VARIANT b;
    VariantInit(&b);
    // The conversion turns any non-zero number into true, so 5 counts as set and 0 does not. A
    // value that can't be converted counts as not set. The result is a plain VT_BOOL that holds no
    // resource, so it needs no VariantClear.
    if (FAILED(VariantChangeType(&b, value, 0, VT_BOOL))) return false;
    return b.boolVal != VARIANT_FALSE;
}

} // namespace

// One record shared by all callers. OnListRClick fills and arms it; then either OnTimer shows the
// menu or OnListRDblClk runs a command instead. Whichever comes first clears the armed flag, so
// one click can't lead to both.
SPendingContextMenu& PendingContextMenu() {
    static SPendingContextMenu pending;
    return pending;
}

BOOL ObjectIsKind(CNamedObject* object, DrawingStruct* drawing, GraphicStruct* graphic) {
    if (!object || !graphic) return FALSE;
    // Each kind compares in its own way; sets stand for nothing of a drawing.
    auto* kind = dynamic_cast<CDrawingKind*>(object);
    return kind && kind->IsKind(drawing, graphic);
}

// ---- the list for the tree's selection ----------------------------------------------------------

void CNamedObjectDlg::FillListForTreeItem(HTREEITEM hItem) {
    // The list stays hidden while its rows are replaced. An item with an object lists that object,
    // an item without one lists its kind, and no item leaves the list empty.
    if (!m_pList || !m_pList->GetSafeHwnd()) return;
    CWaitCursor wait;
    ::ShowWindow(m_pList->m_hWnd, SW_HIDE);
    m_pList->ClearAll();
    m_pList->SetItemNamePID(kNameProperty);
    if (hItem && m_pTree) {
        // An item without an object carries its kind in the upper 16 bits of its data: 0x00030000
        // shifts down to kind 3. Data of 0 adds no rows.
        if (CNamedObject* object = m_pTree->GetItemNObject(hItem))
            m_pList->AddNObject(object, 1, 1);
        else if (const DWORD_PTR data = m_pTree->GetItemData(hItem))
            FillListForKind(int(data >> 16));
    }
    m_pList->SetExtendedStyle(LVS_EX_GRIDLINES);
    // The rows are new at this point, so the graphic selection has to be applied to them again.
    SyncListSelection();
    // A palette hidden for a bulk change shows its list again when the change ends.
    if (m_nUpdateDepth == 0) ::ShowWindow(m_pList->m_hWnd, SW_SHOW);
}

void CNamedObjectDlg::FillListForKind(int nKind) {
    if (!m_pList || !m_pList->GetSafeHwnd()) return;
    // The flag starts at 1 and each AddNObject result is passed to the next call. If the kind's
    // range is empty the loop does not run and the flag is still 1 afterwards, which leads to the
    // template below. EndIndex is exclusive.
    int first = 1;
    if (m_pCollection) {
        const int end = m_pCollection->EndIndex(nKind);
        for (int i = m_pCollection->StartIndex(nKind); i < end; ++i)
            first = m_pList->AddNObject(m_pCollection->GetAt(i), first, 0);
    }
    if (!first) return;
    // An empty kind still shows its columns, from its template.
    CNamedObject* model = GetNamedObjectTypeTemplate(nKind);
    if (model && model->Props()) m_pList->InitHeader(model->Props()->GetIDispatch(FALSE));
}

namespace {

// The selected graphics looked up by what the kinds compare: a layer object by its layer, a light,
// camera or named-graphic object by its graphic's id (one graphic of each key answers for all). The
// other kinds ask every graphic.
class CSelectionIndex {
public:
    // One pass over the selection builds both maps, so most rows need a lookup and not a scan. For
    // 500 layer rows and 2000 graphics that is 2000 insertions and 500 lookups where asking every
    // pair could take 1,000,000 comparisons. emplace keeps the first graphic of a key and ignores
    // later ones.
    CSelectionIndex(DrawingStruct* drawing, const CPtrArray& graphics) : m_drawing(drawing), m_graphics(graphics) {
        for (INT_PTR i = 0; i < graphics.GetSize(); ++i) {
            auto* graphic = static_cast<GraphicStruct*>(graphics[i]);
            m_byLayer.emplace(GraphicGetLayer(graphic), graphic);
            m_byId.emplace(GraphicGetID(graphic), graphic);
        }
    }
    bool Holds(CNamedObject* object) const {
        if (!object) return false;
        // The order of the casts decides which key is used. An object that fits none of the three
        // types falls through to the loop, which stops at the first graphic that matches. A row
        // without an object is never a hit.
        if (auto* layer = dynamic_cast<CNamedLayer*>(object)) return Ask(object, m_byLayer, layer->GetLayerId());
        if (auto* camera = dynamic_cast<CNamedCamera*>(object)) return Ask(object, m_byId, camera->GetGraphicId());
        if (auto* bound = dynamic_cast<CGraphicKind*>(object))
            return Ask(object, m_byId, bound->GetGraphicId());
        for (INT_PTR i = 0; i < m_graphics.GetSize(); ++i)
            if (ObjectIsKind(object, m_drawing, static_cast<GraphicStruct*>(m_graphics[i]))) return true;
        return false;
    }

private:
    template <class Key>
    bool Ask(CNamedObject* object, const std::unordered_map<Key, GraphicStruct*>& index, Key key) const {
        const auto found = index.find(key);
        // The map only finds a candidate; ObjectIsKind still makes the decision, so the result
        // follows the kind's own rule.
        return found != index.end() && ObjectIsKind(object, m_drawing, found->second);
    }

    DrawingStruct* m_drawing;
    // Held by reference: the index must not outlive the array it was built from. SyncListSelection
    // keeps both as locals, the array declared first.
    const CPtrArray& m_graphics;
    std::unordered_map<TableEntry, GraphicStruct*> m_byLayer;
    std::unordered_map<LONG, GraphicStruct*> m_byId;
};

} // namespace

// Marks the rows whose objects match the drawing's selected graphics. Returns FALSE and leaves the
// rows alone while m_bSelecting is set, without a drawing, or when no graphic is selected; an
// empty graphic selection therefore does not clear the list's.
BOOL CNamedObjectDlg::SyncListSelection() {
    if (m_bSelecting || !m_pList || !m_pList->GetSafeHwnd()) return FALSE;
    DrawingStruct* drawing = ActiveDrawing();
    if (!drawing) return FALSE;
    CPtrArray graphics;
    CollectSelectedGraphics(drawing, graphics);
    if (graphics.GetSize() == 0) return FALSE;
    const CSelectionIndex index(drawing, graphics);
    const int count = m_pList->GetItemCount();
    int focus = -1;
    for (int row = 0; row < count; ++row) {
        const bool hit = index.Holds(m_pList->GetItemNObject(row));
        // Rows without a match are cleared as well, so afterwards the list's selection is exactly
        // the set of hits and nothing is left from before.
        m_pList->SetItemState(row, hit ? LVIS_SELECTED : 0, LVIS_SELECTED);
        if (hit) focus = row;
    }
    // Each selected row takes the focus in turn: the last one keeps it; without one no row has it.
    if (focus >= 0)
        m_pList->SetItemState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
    else if (const int focused = m_pList->GetNextItem(-1, LVNI_FOCUSED); focused >= 0)
        m_pList->SetItemState(focused, 0, LVIS_FOCUSED);
    return TRUE;
}

// Brings the collection into the list's order by swapping, row by row, within each kind's range.
// Say a kind starts at 10 with A, B, C and the list shows C, A, B: row 0 swaps C with A to give C,
// B, A, row 1 swaps A with B to give C, A, B, and row 2 already fits.
void CNamedObjectDlg::SyncCollectionOrder() {
    if (!m_pList || !m_pCollection) return;
    const int count = m_pList->GetItemCount();
    for (int row = 0; row < count; ++row) {
        CNamedObject* object = m_pList->GetItemNObject(row);
        if (!object) continue;
        const int kind = object->GetKind();
        const int slot = m_pCollection->StartIndex(kind) + row;
        // A slot at or past the end belongs to another kind's range; writing there would mix the
        // kinds.
        if (slot >= m_pCollection->EndIndex(kind)) continue;
        CNamedObject* other = m_pCollection->GetAt(slot);
        if (other == object) continue;
        const int own = m_pCollection->Find(object);
        // An object that the collection doesn't hold has no slot to trade, so it is passed over.
        if (own < 0) continue;
        // Both writes belong together: after the first alone, the object would stand in two slots
        // and the other one in none.
        m_pCollection->SetAtGrow(slot, object);
        m_pCollection->SetAtGrow(own, other);
    }
}

void CNamedObjectDlg::RefreshFromSelection() {
    SyncListSelection();
}

void CNamedObjectDlg::RefillList() {
    if (m_pTree && m_pTree->GetSafeHwnd()) FillListForTreeItem(m_pTree->GetSelectedItem());
}

void CNamedObjectDlg::OnTreeSelChanged(NMHDR*, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    // While m_bUpdating is set, selection changes neither refill the list nor replace the
    // remembered item.
    if (m_bUpdating || !m_pTree) return;
    HTREEITEM item = m_pTree->GetSelectedItem();
    m_pTree->SelectDropTarget(item);
    FillListForTreeItem(item);
    // Without a selected item the last remembered text and data stay as they are.
    if (item) {
        m_strTreeActiveItemName = m_pTree->GetItemText(item);
        m_strTreeActiveItemID = DWORD(m_pTree->GetItemData(item));
    }
}

void CNamedObjectDlg::OnListColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    if (!m_pList || !pNMHDR) return;
    m_pList->SortItem(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    // Sorting rearranges only the rows; this carries the new order over to the collection.
    SyncCollectionOrder();
}

// ---- the collection's notices -------------------------------------------------------------------

BOOL CNamedObjectDlg::IsViewChangingProperty(CNamedObject* pObject, UINT* pnProperty) {
    if (!pObject) return FALSE;
    const UINT id = pObject->GetLastPropId();
    bool changes = false;
    switch (pObject->GetKind()) {
    case NOBJ_KIND_WORKPLANE:
        changes = id == NOBJ_PROP_VIEW_BY_WORKPLANE;
        break;
    case NOBJ_KIND_VIEW:
    case NOBJ_KIND_CAMERA:
        changes = id == NOBJ_PROP_ACTIVE;
        break;
    case NOBJ_KIND_GRAPHIC:
        changes = id == NOBJ_PROP_ZOOMTO || id == NOBJ_PROP_VIEW_BY_WORKPLANE;
        break;
    case NOBJ_KIND_CATEGORY:
        changes = id == NOBJ_PROP_ZOOMTO;
        break;
    default:
        break;
    }
    if (!changes || !PropertyIsSet(pObject, id)) return FALSE;
    if (pnProperty) *pnProperty = id;
    return TRUE;
}

BOOL CNamedObjectDlg::IsWorkPlaneChangingProperty(CNamedObject* pObject, UINT* pnProperty) {
    if (!pObject || pObject->GetKind() != NOBJ_KIND_GRAPHIC) return FALSE;
    const UINT id = pObject->GetLastPropId();
    if (id != NOBJ_PROP_GET_WORKPLANE || !PropertyIsSet(pObject, id)) return FALSE;
    if (pnProperty) *pnProperty = id;
    return TRUE;
}

// wParam is the object and lParam the notice's flags. The value branch returns before the list
// branch, so a notice carrying both flags is treated as a change of value only.
LRESULT CNamedObjectDlg::OnNamedObjectNotify(WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<CNamedObject*>(wParam);
    const DWORD flags = DWORD(lParam);
    if (!object || !m_pTree || !m_pTree->GetSafeHwnd()) return 0;
    HTREEITEM selected = m_pTree->GetSelectedItem();
    const bool sameKind = selected && m_pTree->GetItemKind(selected) == object->GetKind();
    if (flags & NOBJ_NOTIFY_VALUE) {
        // The object's row shows what it holds now (an active flag the drawing's current layer set,
        // values read back from the host).
        if (m_pList && m_pList->GetSafeHwnd())
            if (const int row = m_pList->FindListItem(object); row >= 0) m_pList->UpdateRow(row);
        // Cleared before the new change is examined, so a value notice that moves neither view nor
        // work plane also removes what was pending.
        ClearPendingChanges();
        UINT property = 0;
        if (IsViewChangingProperty(object, &property))
            SetPendingViewChange(object, property);
        else if (IsWorkPlaneChangingProperty(object, &property))
            SetPendingWorkPlaneChange(object, property);
        // The flags are compared as a whole, not bit by bit: one further bit and the notice no
        // longer counts as a layer's activation. Selection is then synchronised because the rows
        // matching the graphics may have changed.
        const bool layerActivated = flags == 9 && object->GetKind() == NOBJ_KIND_LAYER;
        const bool categoryChanged = flags != 9 && object->GetKind() == NOBJ_KIND_CATEGORY && sameKind;
        if (layerActivated || categoryChanged) SyncListSelection();
        return 0;
    }
    // Only a notice about the selected item's kind concerns the rows on show. An added object is
    // appended, with the first argument 1 if the list was empty; other list notices refill the
    // list.
    if ((flags & NOBJ_NOTIFY_LIST) && sameKind && m_pList) {
        if (flags & NOBJ_NOTIFY_ADDED)
            m_pList->AddNObject(object, m_pList->GetItemCount() == 0 ? 1 : 0,
                                m_pTree->GetItemNObject(selected) ? 1 : 0);
        else
            FillListForTreeItem(selected);
    }
    return 0;
}

// ---- the property-change bracket ----------------------------------------------------------------

namespace {

// What a kind's property change opens: its undo text and where its notify records go.
struct BracketPlan {
    UINT textId = 0;
    TableStruct* table = nullptr; // the main record's table (null: on the drawing)
    bool layerRecords = false;    // the layer-set table's and the drawing's records too
};

// Returns false for kinds without a plan, sets among them, and leaves the plan untouched. A null
// table makes BeginPropertyChange attach the undo and main notify records to the drawing itself.
bool PlanBracket(int kind, DrawingStruct* drawing, BracketPlan& plan) {
    switch (kind) {
    case NOBJ_KIND_LAYER:
        plan = {IDS_MODIFY_LAYERS, LayerGetHandle(drawing), true};
        return true;
    case NOBJ_KIND_WORKPLANE:
        plan = {IDS_MODIFY, UcsGetHandle(drawing), false};
        return true;
    case NOBJ_KIND_VIEW:
        plan = {IDS_MODIFY, DrawingGetTableEx(drawing, 6), false};
        return true;
    case NOBJ_KIND_CAMERA:
        plan = {IDS_UNDO_MODIFY_CAMERAS, nullptr, false};
        return true;
    case NOBJ_KIND_LIGHT:
        plan = {IDS_MODIFY_LIGHTS, nullptr, false};
        return true;
    case NOBJ_KIND_GRAPHIC:
        plan = {IDS_MODIFY, nullptr, false};
        return true;
    case NOBJ_KIND_CATEGORY:
        plan = {IDS_MODIFY_CATEGORY, nullptr, false};
        return true;
    default:
        return false;
    }
}

// The members are plain void pointers, so T must be the type the object was created with, or the
// wrong destructor would run. Deleting null does nothing, which covers records that this bracket
// never opened; setting null afterwards prevents a second delete.
template <class T>
void Free(void*& pointer) {
    delete static_cast<T*>(pointer);
    pointer = nullptr;
}

} // namespace

int CNamedObjectDlg::BracketKind(CNamedObject** ppTemplate) const {
    *ppTemplate = nullptr;
    if (!m_pTree || !m_pTree->GetSafeHwnd()) return 0;
    // The saved tree item comes first, and the selected one is used if none is saved or it can't
    // be found. Without an item the kind is 0 and the template stays null.
    HTREEITEM item = m_dwSavedTreeItemID ? m_pTree->FindTreeItem(m_dwSavedTreeItemID) : nullptr;
    if (!item) item = m_pTree->GetSelectedItem();
    const int kind = item ? m_pTree->GetItemKind(item) : 0;
    if (kind) *ppTemplate = GetNamedObjectTypeTemplate(kind);
    return kind;
}

void CNamedObjectDlg::BeginPropertyChange(CNamedObject* pObject) {
    // Without an object, BracketKind supplies the kind and puts its template in pObject, so a
    // change made for a whole kind passes the same test as one for a single object.
    int kind = pObject ? pObject->GetKind() : BracketKind(&pObject);
    if (!pObject || !kind) return;
    DrawingStruct* drawing = ActiveDrawing();
    // With a drawing, the depth goes up even if the bracket is nested or the kind has no plan, so
    // that the matching EndPropertyChange has something to count down. Only the outermost call
    // goes on to create records.
    BracketPlan plan;
    // One bracket at a time: a nested change belongs to the open one.
    if (!drawing || m_nBracketDepth++ > 0 || !PlanBracket(kind, drawing, plan)) return;
    HINSTANCE resources = AfxGetResourceHandle();
    // The undo record is created before all the others and EndPropertyChange deletes it after
    // them, so it spans the whole change.
    m_pUndoRecord = plan.table ? new CUndoRecord(resources, plan.table, plan.textId, 0)
                               : new CUndoRecord(resources, drawing, plan.textId, 0);
    m_pRenderSceneUpdate = new CRenderSceneUpdate;
    // The record is handed a pointer to this argument. Both are kept in members so that the end of
    // the bracket can delete the record before the argument it was given.
    auto* argument = new CDbnfGraphicVariant(static_cast<ULONG>(plan.textId));
    m_pNotifyArgument = argument;
    m_pNotifyRecord = plan.table ? new CDbnfDrawingNotifyRecord(plan.table, argument)
                                 : new CDbnfDrawingNotifyRecord(drawing, argument);
    if (!plan.layerRecords) return;
    // Each of the three records has an argument of its own, built from the same text id, so that
    // each pair can be deleted independently.
    auto* setArgument = new CDbnfGraphicVariant(static_cast<ULONG>(plan.textId));
    m_pLayerSetNotifyArgument = setArgument;
    m_pLayerSetNotifyRecord = new CDbnfDrawingNotifyRecord(LSTableGetHandle(drawing), setArgument);
    auto* drawingArgument = new CDbnfGraphicVariant(static_cast<ULONG>(plan.textId));
    m_pDrawingNotifyArgument = drawingArgument;
    m_pDrawingNotifyRecord = new CDbnfDrawingNotifyRecord(drawing, drawingArgument);
}

void CNamedObjectDlg::EndPropertyChange(CNamedObject*) {
    // An end without an open bracket is ignored. With a depth of 2 the inner end only counts down
    // to 1; the outer one reaches 0 and closes the records.
    if (m_nBracketDepth == 0 || --m_nBracketDepth > 0) return;
    // Newest first.
    Free<CDbnfDrawingNotifyRecord>(m_pDrawingNotifyRecord);
    Free<CDbnfGraphicVariant>(m_pDrawingNotifyArgument);
    Free<CDbnfDrawingNotifyRecord>(m_pLayerSetNotifyRecord);
    Free<CDbnfGraphicVariant>(m_pLayerSetNotifyArgument);
    Free<CDbnfDrawingNotifyRecord>(m_pNotifyRecord);
    Free<CDbnfGraphicVariant>(m_pNotifyArgument);
    Free<CRenderSceneUpdate>(m_pRenderSceneUpdate);
    Free<CUndoRecord>(m_pUndoRecord);
    // Every palette in the table drops its pending view change, not just the one whose bracket
    // closes.
    CPaletteTable& palettes = GetPaletteTable();
    for (int i = 0; i < palettes.GetCount(); ++i)
        palettes.GetAt(i)->ClearPendingViewChange();
}

// ---- thumbnails and extended property information -----------------------------------------------

LRESULT CNamedObjectDlg::OnDrawThumbnail(WPARAM wParam, LPARAM lParam) {
    auto* item = reinterpret_cast<LVITEMA*>(wParam);
    auto* thumbnail = reinterpret_cast<SNObjThumbnail*>(lParam);
    if (!item || !thumbnail) return 0;
    // The cell is painted with the window colour before the object is looked up, so a row without
    // an object still gets a clean background.
    HBRUSH window = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    ::FillRect(thumbnail->hDC, &thumbnail->rect, window);
    ::DeleteObject(window);
    // The row's lParam holds the properties' dispatch pointer, not the object. The object is found
    // by comparing that pointer with each one in the collection, up to the first match; a null
    // pointer skips the search.
    auto* props = reinterpret_cast<IDispatch*>(item->lParam);
    CNamedObject* object = nullptr;
    for (int i = 0; props && m_pCollection && !object && i < m_pCollection->GetSize(); ++i) {
        CNamedObject* candidate = m_pCollection->GetAt(i);
        if (candidate && candidate->Props() && candidate->Props()->GetIDispatch(FALSE) == props) object = candidate;
    }
    if (!object) return 0;
    // A reference, so the caller's rectangle shrinks too. A cell from 0 to 100 becomes 2 to 98,
    // which leaves a margin of two pixels on each side.
    RECT& cell = thumbnail->rect;
    cell = RECT{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    // The path is only handed on: the kinds draw into the context and write nothing.
    return object->DrawThumbnail(CDC::FromHandle(thumbnail->hDC), thumbnail->rect, "E:\\SAVE\\");
}

LRESULT CNamedObjectDlg::OnGetExtPropInfo(WPARAM wParam, LPARAM lParam) {
    if (!m_pList || !m_pList->GetSafeHwnd()) return 0;
    if (lParam == 1 && m_pList->GetSelectedCount() > 1) {
        // A value for every selected row needs an object in each, all of one kind.
        int kind = -1;
        for (int row = m_pList->GetNextItem(-1, LVNI_SELECTED); row >= 0;
             row = m_pList->GetNextItem(row, LVNI_SELECTED)) {
            CNamedObject* object = m_pList->GetItemNObject(row);
            // One selected row without an object, or of another kind than the rows before it,
            // refuses the request for the whole selection. The kind starts at -1, so the first row
            // has nothing to match.
            if (!object || (kind >= 0 && object->GetKind() != kind)) return 0;
            kind = object->GetKind();
        }
    }
    CNamedObject* object = GetCurrentObject(nullptr, nullptr);
    // If there is no current object, the list's current row stands in for it; a negative row means
    // there is none.
    if (!object && m_pList->m_nCurrentRow >= 0) object = m_pList->GetItemNObject(m_pList->m_nCurrentRow);
    return object ? LRESULT(object->GetExtPropInfo(UINT(wParam), DWORD(lParam))) : 0;
}

// ---- commands' states and the context menu ------------------------------------------------------

void CNamedObjectDlg::ShowContextMenu(POINT ptScreen, CNamedObject* pObject, BOOL bKindNode) {
    // Here the focus is read as the menu opens. OnListRClick can't use this way, since it moves
    // the focus to the tree first and shows its menu later, so it stores the focus and OnTimer
    // calls ShowMenu directly.
    const BOOL listFocused = m_pList && ::GetFocus() == m_pList->m_hWnd;
    ShowMenu(ptScreen, pObject, bKindNode, listFocused);
}

void CNamedObjectDlg::ShowMenu(POINT ptScreen, CNamedObject* pObject, BOOL, BOOL bListFocused) {
    HMENU menu = ::CreatePopupMenu();
    // Every item asks GetCommandState for its state; the two flags can only add to the answer,
    // never take away. Refresh is thus never greyed, and the toolbar item is ticked whenever
    // m_bShowToolbar is set.
    auto add = [&](UINT id, LPCSTR text, bool alwaysEnabled = false, bool alwaysChecked = false) {
        int checked = 0, enabled = 0;
        GetCommandState(id, &checked, &enabled);
        enabled = enabled || alwaysEnabled;
        checked = checked || alwaysChecked;
        ::AppendMenuA(menu, MF_STRING | (enabled ? 0 : MF_GRAYED) | (checked ? MF_CHECKED : 0), id, text);
    };
    auto separator = [&] { ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); };
    // The two groups are independent: a focused list without an object gets only the view items.
    // With neither, the menu is empty and is not shown.
    if (pObject) {
        add(ID_NOBJ_ACTIVATE, "&Activate\tCtrl+A");
        add(ID_NOBJ_SELECT_BY, "&Select By\tCtrl+S");
        separator();
        add(ID_NOBJ_REFRESH, "&Refresh", true);
        add(ID_NOBJ_CREATE_NEW, "Create &New\tCtrl+N");
        add(ID_NOBJ_CREATE_TEMPLATE, "Create T&emplate");
        add(ID_NOBJ_DELETE, "&Delete\tCtrl+D");
        separator();
        add(ID_NOBJ_LOAD_FROM_FILE, "L&oad From File\tCtrl+Shift+O");
        add(ID_NOBJ_SAVE_TO_FILE, "Save To &File\tCtrl+Shift+S");
        separator();
        add(ID_NOBJ_SHOW_TOOLBAR, "Show &ToolBar", false, m_bShowToolbar != 0);
        CString options;
        options.LoadString(ID_NOBJ_OPTIONS);
        add(ID_NOBJ_OPTIONS, options);
        if (!m_bSeparate) add(ID_NOBJ_OPEN_SEPARATE, "Open As Separate Pa&lette");
        separator();
        add(ID_NOBJ_PROPERTIES, "Edit &Properties...\tCtrl+P");
    }
    if (bListFocused) {
        separator();
        add(ID_NOBJ_VIEW_THUMBNAILS, "View Thumbnails");
        add(ID_NOBJ_VIEW_ICONS, "View Icons");
        add(ID_NOBJ_VIEW_LIST, "View List");
        add(ID_NOBJ_VIEW_DETAILS, "View Details");
    }
    // TrackPopupMenu runs its own message loop, which would go on delivering timer ticks, and
    // OnTimer could then hand the focus to the drawing while the menu is open.
    KillTimer(kFocusTimer);
    if (pObject || bListFocused) {
        const UINT command = UINT(::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, ptScreen.x, ptScreen.y, 0,
                                                   m_hWnd, nullptr));
        // With TPM_RETURNCMD the chosen id comes back as the result, and 0 means nothing was
        // chosen. The command is posted, not sent, so it runs after the menu is destroyed and the
        // timer is set again.
        if (command) PostMessage(WM_COMMAND, command, 0);
    }
    ::DestroyMenu(menu);
    SetTimer(kFocusTimer, kFocusTimerMs, nullptr);
}

// ---- the right button ---------------------------------------------------------------------------

// The kind's template for a tree item without an object (null: none).
static CNamedObject* KindTemplateOf(CNObjTreeCtrl* tree, HTREEITEM item) {
    const int kind = item ? tree->GetItemKind(item) : 0;
    return kind ? GetNamedObjectTypeTemplate(kind) : nullptr;
}

void CNamedObjectDlg::OnTreeRClick(NMHDR*, LRESULT* pResult) {
    if (pResult) *pResult = 1;
    if (!m_pTree) return;
    // This notice brings only an NMHDR without a position, so the point is taken from the cursor.
    POINT screen{0, 0};
    ::GetCursorPos(&screen);
    POINT at = screen;
    m_pTree->ScreenToClient(&at);
    HTREEITEM item = m_pTree->HitTest(at);
    // The item under the mouse is selected before the menu opens, so the commands apply to what
    // was clicked. A click on empty space gives the tree the focus and uses the item already
    // selected.
    if (item) {
        m_pTree->SelectItem(item);
        m_pTree->SelectDropTarget(item);
    } else {
        m_pTree->SetFocus();
        item = m_pTree->GetSelectedItem();
    }
    CNamedObject* object = item ? m_pTree->GetItemNObject(item) : nullptr;
    // Worked out before the template replaces a missing object; afterwards a kind's node could not
    // be told from a real object.
    const BOOL kindNode = object ? FALSE : TRUE;
    if (!object) object = KindTemplateOf(m_pTree, item);
    ShowContextMenu(screen, object, object ? kindNode : FALSE);
}

void CNamedObjectDlg::OnListRClick(NMHDR* pNMHDR, LRESULT* pResult) {
    if (pResult) *pResult = 1; // the menu comes from here, not from WM_CONTEXTMENU
    if (!m_pList || !m_pTree || !pNMHDR) return;
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    // The view items depend on the list's focus as the click found it, before the tree takes it.
    const BOOL listFocused = ::GetFocus() == m_pList->m_hWnd;
    m_pTree->SetFocus();
    int row = click->iItem;
    // A click outside the rows falls back on the selection mark; a click on a row moves the mark
    // there.
    if (row < 0)
        row = m_pList->GetSelectionMark();
    else
        m_pList->SetSelectionMark(row);
    CNamedObject* object = m_pList->GetItemNObject(row);
    BOOL kindNode = FALSE;
    if (!object) {
        object = KindTemplateOf(m_pTree, m_pTree->GetSelectedItem());
        kindNode = TRUE;
    }
    SPendingContextMenu& pending = PendingContextMenu();
    pending.point = click->ptAction;
    m_pList->ClientToScreen(&pending.point);
    pending.object = object;
    pending.kindNode = kindNode;
    pending.listFocused = listFocused;
    // The menu is not shown yet: the click is stored and waits, so that a second click can still
    // turn it into a double click.
    pending.armed = TRUE;
    // Half the double-click time: with a setting of 500 ms the menu appears after 250 ms.
    SetTimer(kContextMenuTimer, ::GetDoubleClickTime() / 2, nullptr);
}

void CNamedObjectDlg::OnListRDblClk(NMHDR*, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    KillTimer(kContextMenuTimer);
    SPendingContextMenu& pending = PendingContextMenu();
    // If the menu has already been shown there is nothing left to replace, and the double click
    // does nothing.
    if (!pending.armed) return;
    pending.armed = FALSE;
    // The module's right action chooses the command: 0 activates, 1 selects by the object, and any
    // other value opens the properties.
    UINT command = ID_NOBJ_PROPERTIES;
    switch (GetNObjModuleOptions().rightAction) {
    case 0:
        command = ID_NOBJ_ACTIVATE;
        break;
    case 1:
        command = ID_NOBJ_SELECT_BY;
        break;
    default:
        break;
    }
    int enabled = 0;
    GetCommandState(command, nullptr, &enabled);
    // Sent only if the command is enabled now, and carried out before this handler returns.
    if (enabled) SendMessage(WM_COMMAND, command, 0);
}

// ---- double clicks and the tree's focus ---------------------------------------------------------

void CNamedObjectDlg::OnTreeDblClk(NMHDR*, LRESULT* pResult) {
    if (pResult) *pResult = 1;
    if (!m_pTree) return;
    POINT at{0, 0};
    ::GetCursorPos(&at);
    m_pTree->ScreenToClient(&at);
    HTREEITEM item = m_pTree->HitTest(at);
    if (!item) item = m_pTree->GetSelectedItem();
    if (!item) return;
    // Non-zero data marks a kind's node, where a double click creates a new object. An item with
    // data 0 has its object activated.
    if (m_pTree->GetItemData(item)) {
        SendMessage(WM_COMMAND, ID_NOBJ_CREATE_NEW, 0);
    } else if (CNamedObject* object = m_pTree->GetItemNObject(item)) {
        object->OnActivate();
    }
}

void CNamedObjectDlg::OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    if (!m_pList || !pNMHDR) return;
    LVHITTESTINFO hit{};
    hit.pt = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->ptAction;
    const int row = m_pList->SubItemHitTest(&hit);
    if (row < 0) return;
    // LVIS_SELECTED is not in the mask, so the loop removes focus, cut and drop marks from all
    // rows but leaves the selection for the action that follows.
    const UINT cleared = LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED;
    const int count = m_pList->GetItemCount();
    for (int r = 0; r < count; ++r)
        m_pList->SetItemState(r, 0, cleared);
    CNamedObject* object = m_pList->GetItemNObject(row);
    switch (GetNObjModuleOptions().leftAction) {
    case 1:
        SelectGraphicsByObjects(1, 1);
        break;
    case 2:
        EditProperties(object, FALSE);
        break;
    default:
        if (object) object->OnActivate();
        break;
    }
    // The count is read again because the action may have shortened the list; a row that no longer
    // exists is not marked.
    if (row < m_pList->GetItemCount())
        m_pList->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CNamedObjectDlg::OnTreeKillFocus(NMHDR*, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    if (!m_pTree) return;
    m_pTree->SelectItem(m_pTree->GetSelectedItem());
    // Without the focus the tree shows no drop highlight; OnTreeSetFocus puts it back on the
    // selected item.
    m_pTree->SelectDropTarget(nullptr);
}

void CNamedObjectDlg::OnTreeSetFocus(NMHDR*, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    if (!m_pTree) return;
    HTREEITEM item = m_pTree->GetSelectedItem();
    m_pTree->SelectItem(item);
    m_pTree->SelectDropTarget(item);
}

// ---- timers and tool tips -----------------------------------------------------------------------

void CNamedObjectDlg::OnTimer(UINT_PTR nIDEvent) {
    // This part runs at a tick of either timer, since the id is not looked at until further down.
    // It does nothing while the focus is outside the list, the tree and the palette.
    const HWND focus = ::GetFocus();
    const HWND list = m_pList ? m_pList->m_hWnd : nullptr;
    const HWND tree = m_pTree ? m_pTree->m_hWnd : nullptr;
    if (focus && (focus == list || focus == tree || focus == m_hWnd)) {
        // The results for the three windows are combined, so the low bit survives if any one of
        // them reports it: 0, 1 and 0 give 1 and the palette keeps the keyboard.
        m_dwHover = DWORD(TrackCursorInWindow(int(m_dwHover), list, nullptr) |
                          TrackCursorInWindow(int(m_dwHover), tree, nullptr) |
                          TrackCursorInWindow(int(m_dwHover), m_hWnd, nullptr));
        SetTimer(kFocusTimer, kFocusTimerMs, nullptr);
        // The cursor left the palette: the drawing gets the keyboard back.
        if (!(m_dwHover & 1)) RestoreDrawingFocus(FALSE);
    }
    SPendingContextMenu& pending = PendingContextMenu();
    if (nIDEvent == kContextMenuTimer && pending.armed) {
        // A Windows timer repeats until it is killed, and ShowMenu blocks in the menu's message
        // loop. Stopping the timer and disarming the record first keeps a second tick from opening
        // the menu again.
        KillTimer(kContextMenuTimer);
        pending.armed = FALSE;
        ShowMenu(pending.point, pending.object, pending.kindNode, pending.listFocused);
    }
}

BOOL CNamedObjectDlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    if (!pNMHDR) return FALSE;
    const bool wide = pNMHDR->code == TTN_NEEDTEXTW;
    const UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW*>(pNMHDR)->uFlags
                            : reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->uFlags;
    UINT id = UINT(pNMHDR->idFrom);
    // The tool tip may name its control by window handle instead of by id; the handle is turned
    // into the control's id so that one comparison serves both.
    if (flags & TTF_IDISHWND) id = UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom)));
    if (id == 0) return FALSE;
    // Stays empty for controls other than the toolbar and when no button is hit; the tip then
    // receives an empty text.
    char text[256] = "";
    if (id == IDC_NOBJ_TOOLBAR && m_wndToolBar.GetSafeHwnd()) {
        POINT at{0, 0};
        ::GetCursorPos(&at);
        ::ScreenToClient(m_wndToolBar.m_hWnd, &at);
        // TB_HITTEST gives a negative number when the point is not on a button. Otherwise the
        // button's command id doubles as the id of its string.
        const int index = int(m_wndToolBar.SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
        TBBUTTON button{};
        if (index >= 0 && m_wndToolBar.SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button)))
            ::LoadStringA(AfxGetResourceHandle(), UINT(button.idCommand), text, 255);
    }
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        size_t n = 0;
        // Going through unsigned char keeps the sign from spreading: the byte 0xE9 becomes 0x00E9,
        // not 0xFFE9. The bound leaves room for the final zero, so an 80-character buffer takes 79
        // characters.
        for (; text[n] && n + 1 < std::size(info->szText); ++n)
            info->szText[n] = WCHAR(static_cast<unsigned char>(text[n]));
        info->szText[n] = 0;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        std::strncpy(info->szText, text, std::size(info->szText) - 1);
        // strncpy writes no terminator when the text fills the space it was given, so the last
        // character is set to zero here.
        info->szText[std::size(info->szText) - 1] = 0;
    }
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
    if (pResult) *pResult = 0;
    return TRUE;
}
