// Dragging objects out of the palette's tree and list: what lies under the mouse, what a drop there
// would do (copy the object into a set, or move the list's rows), the cursor that shows it, the drop
// itself, and the splitter between tree and list.
#include "namedobjectdlg.h"

#include "resource.h"

#include <utility>

namespace {

// GetClientRect puts the origin at 0,0, and PtInRect leaves out the right and bottom edges: in a
// client area 200 wide, x 199 is inside and x 200 is not. If the rectangle can't be read it stays
// empty and holds no point.
bool InClient(HWND window, POINT client) {
    RECT r{0, 0, 0, 0};
    ::GetClientRect(window, &r);
    return ::PtInRect(&r, client) != FALSE;
}

// The list's row under a client point; a point on row 0 above its top is no row.
int ListRowAt(CNObjListCtrl* list, POINT client) {
    LVHITTESTINFO hit{};
    hit.pt = client;
    const int row = list->SubItemHitTest(&hit);
    // With row 0's top at y 20, a point at y 5 gives -1 and one at y 20 gives 0.
    if (row == 0) {
        RECT first{0, 0, 0, 0};
        list->GetItemRect(0, &first, LVIR_BOUNDS);
        if (client.y < first.top) return -1;
    }
    return row;
}

// Whether a client point lies below the list's last row by less than one row height.
bool JustBelowLastRow(CNObjListCtrl* list, POINT client) {
    const int count = list->GetItemCount();
    if (count == 0) return false;
    RECT last{0, 0, 0, 0};
    if (!list->GetItemRect(count - 1, &last, LVIR_BOUNDS)) return false;
    // With a last row from y 100 to 116, the strip runs from 116 up to and including 131; a point
    // at 132 is already too far down.
    return client.y >= last.bottom && client.y < last.bottom + (last.bottom - last.top);
}

} // namespace

// Takes the result of GetDropEffect: 1 for a copy into a set, 2 for moving rows. Any other value
// gets the system's "no" cursor, which is not kept in the cache.
HCURSOR PaletteDragCursor(int effect) {
    if (effect != 1 && effect != 2) return ::LoadCursorA(nullptr, IDC_NO);
    // Loaded once for the module's resources: a drag asks at every move of the mouse.
    static HINSTANCE loadedFrom = nullptr;
    static HCURSOR cursors[2] = {nullptr, nullptr};
    HINSTANCE resources = AfxGetResourceHandle();
    if (resources != loadedFrom) {
        for (HCURSOR& cursor : cursors)
            if (cursor) ::DestroyCursor(std::exchange(cursor, nullptr));
        loadedFrom = resources;
    }
    // Effect 1 uses slot 0 and effect 2 uses slot 1; the test at the top keeps the index in range.
    // A load that fails leaves the slot null, so the next call tries again.
    HCURSOR& cursor = cursors[effect - 1];
    if (!cursor)
        cursor = ::LoadCursorA(resources, MAKEINTRESOURCEA(effect == 1 ? IDR_NOBJ_CURSOR_INTO_SET : IDR_NOBJ_CURSOR_MOVE_ROWS));
    return cursor;
}

// Asks the tree first and the list only if the point is not in a shown tree. pnWhere gets 1 for
// the tree, 2 for the list and 0 for neither, and either out pointer may be null. The kind of a
// tree item is reported even when the item has no object.
CNamedObject* CNamedObjectDlg::HitTestObject(POINT ptScreen, int* pnKind, int* pnWhere) {
    int kind = 0, where = 0;
    CNamedObject* object = nullptr;
    POINT inTree = ptScreen, inList = ptScreen;
    const bool treeShown = m_pTree && IsTreeVisible() && ::IsWindowVisible(m_pTree->m_hWnd);
    if (treeShown) ::ScreenToClient(m_pTree->m_hWnd, &inTree);
    if (m_pList) ::ScreenToClient(m_pList->m_hWnd, &inList);
    if (treeShown && InClient(m_pTree->m_hWnd, inTree)) {
        where = 1;
        if (HTREEITEM item = m_pTree->HitTest(inTree)) {
            object = m_pTree->GetItemNObject(item);
            kind = m_pTree->GetItemKind(item);
        }
    } else if (m_pList && InClient(m_pList->m_hWnd, inList)) {
        where = 2;
        const int row = ListRowAt(m_pList, inList);
        if (row >= 0) {
            object = m_pList->GetItemNObject(row);
            kind = object ? object->GetKind() : 0;
            // The hit test also moves the list's selection mark, so every move of a drag across
            // the rows changes it. OnListRClick reads that mark when a click hits no row.
            m_pList->SetSelectionMark(row);
        }
    }
    if (pnKind) *pnKind = kind;
    if (pnWhere) *pnWhere = where;
    return object;
}

// Returns 1 to copy into the target, 2 to move the list's rows and 0 for no drop. The copy is
// tested first, so a set in the list that can hold the dragged kind takes the object instead of
// having the rows moved. A member kind of 0 means that the type takes no members.
int CNamedObjectDlg::GetDropEffect(POINT ptScreen, CNamedObject* pTarget, int nTargetKind, int nDraggedKind,
                                   int nWhere) {
    if (pTarget) {
        const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(nTargetKind);
        if (info && info->nMemberKind != 0 && info->nMemberKind == nDraggedKind) return 1;
        return nWhere == 2 ? 2 : 0;
    }
    if (nWhere != 2 || !m_pList) return 0;
    POINT at = ptScreen;
    m_pList->ScreenToClient(&at);
    // Without a target, only the strip just under the last row accepts a move; it lets rows be
    // dropped at the end. Other empty parts of the list, and tree items without an object, give 0.
    return ListRowAt(m_pList, at) < 0 && JustBelowLastRow(m_pList, at) ? 2 : 0;
}

void CNamedObjectDlg::OnTreeBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    if (!m_pTree || !pNMHDR) return;
    m_pDragObject = m_pTree->GetItemNObject(reinterpret_cast<NMTREEVIEWA*>(pNMHDR)->itemNew.hItem);
    // The palette follows the drag, as it does from the list: the button's release ends it here.
    if (m_pDragObject) SetCapture();
}

void CNamedObjectDlg::OnListBeginDrag(NMHDR*, LRESULT* pResult) {
    if (pResult) *pResult = 0;
    if (!m_pList) return;
    // A press that turns into a drag must not open a row's editor later, so the pending row is
    // dropped before the check that an edit is already running.
    m_pList->m_nPendingEditRow = -1;
    if (m_pList->IsEditing()) return;
    m_pDragObject = GetCurrentObject(nullptr, nullptr);
    SetCapture();
}

void CNamedObjectDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    const float split = m_pTree && m_pList && IsTreeVisible()
                            ? SplitConnectedWindows(this, m_pTree, m_pList, IDC_NOBJ_SPLITTER, point, IsSideBySide(0, 0))
                            : 0.0f;
    // A split of 0 means no new position: m_fSplit keeps its value and the press goes on to the
    // base class.
    if (split != 0.0f)
        m_fSplit = split;
    else
        CResizingDialog::OnLButtonDown(nFlags, point);
}

void CNamedObjectDlg::OnMouseMove(UINT nFlags, CPoint point) {
    if ((nFlags & MK_LBUTTON) && m_pDragObject) {
        POINT screen = point;
        ClientToScreen(&screen);
        int kind = 0, where = 0;
        CNamedObject* target = HitTestObject(screen, &kind, &where);
        ::SetCursor(PaletteDragCursor(GetDropEffect(screen, target, kind, m_pDragObject->GetKind(), where)));
    } else if (CWnd* splitter = GetDlgItem(IDC_NOBJ_SPLITTER); splitter && ::IsWindowVisible(splitter->m_hWnd)) {
        RECT r{0, 0, 0, 0};
        // GetWindowRect answers in screen coordinates, so the mouse point has to be converted
        // before the two are compared.
        splitter->GetWindowRect(&r);
        POINT screen = point;
        ClientToScreen(&screen);
        if (::PtInRect(&r, screen))
            ::SetCursor(::LoadCursorA(nullptr, GetOrientation() == 0 ? IDC_SIZENS : IDC_SIZEWE));
    }
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}

void CNamedObjectDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_pDragObject) {
        POINT screen = point;
        ClientToScreen(&screen);
        int kind = 0, where = 0;
        CNamedObject* target = HitTestObject(screen, &kind, &where);
        // The drop is worked out again from the point of release, by the same two calls that
        // OnMouseMove uses, so what happens agrees with the cursor shown there.
        const int effect = GetDropEffect(screen, target, kind, m_pDragObject->GetKind(), where);
        bool added = false;
        if (effect == 1 && target && target->GetMembers()) {
            // The set receives a new object; the dragged one stays where it is. If no copy comes
            // back, nothing is added and the tree is not touched below.
            if (CNamedObject* copy = m_pDragObject->CreateCopy(NOBJ_COPY_VALUES | NOBJ_COPY_MEMBERS | NOBJ_COPY_NOATTACH)) {
                target->GetMembers()->Add(copy);
                added = true;
            }
        } else if (effect == 2 && where == 2 && m_pList) {
            POINT at = screen;
            m_pList->ScreenToClient(&at);
            // A drop just below the last row passes -1 here, any other the row under the mouse.
            // The rows move first, because SyncCollectionOrder reads the new order from the list.
            m_pList->MoveSelectedItems(ListRowAt(m_pList, at));
            SyncCollectionOrder();
        }
        ::ReleaseCapture();
        if (added && m_pTree) {
            HTREEITEM selected = m_pTree->GetSelectedItem();
            m_pTree->SelectItem(selected);
            m_pTree->SelectDropTarget(selected);
        }
        // Clearing the object ends the drag: from here on OnMouseMove goes back to looking after
        // the splitter's cursor.
        m_pDragObject = nullptr;
    }
    DefWindowProc(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
}
