/*
 * Edits a chart's hierarchy as a tree control, with each node's entry carried as item data. Moving
 * a node means copying its subtree to the new place, which hands the entries over, and then
 * deleting the original; item handles therefore change with every move. A mouse drag runs from
 * OnBeginDrag through OnMouseMove and OnTimer to OnLButtonUp, sharing the drag item, the drag
 * image and a single timer slot that serves either scrolling or expanding. Caption edits go
 * through EditCaption and finish in OnEndLabelEdit.
 */
#include "charttree.h"

#include "chartmessages.h"
#include "wizardpages.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace hierarchy_chart {

namespace {

constexpr UINT kStringDeleteQuestion = 3, kStringWarning = 4, kStringChildCaption = 5, kStringTopCaption = 6;
constexpr UINT kDragCursorId = 133;

// How often to scroll for a distance beyond the tree's edge.
UINT ScrollElapse(LONG distance) {
    // Milliseconds between scroll steps, shorter the further out the cursor is: 15 pixels give
    // 200, 30 give 100 and 41 give 50.
    return distance > 40 ? 50 : distance > 20 ? 100 : 200;
}

} // namespace

// The drag cursor comes from the current resource module, so that module must be set before the
// control is constructed.
CMyTreeCtrl::CMyTreeCtrl() {
    m_dragCursor = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kDragCursorId));
    m_noCursor = LoadCursorA(nullptr, IDC_NO);
}

CMyTreeCtrl::~CMyTreeCtrl() = default;

// Label edits use the _EX form so that the handler's FALSE passes the notification on to the
// parent; the begin-drag notification stops here.
BEGIN_MESSAGE_MAP(CMyTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_BEGINDRAGA, &CMyTreeCtrl::OnBeginDrag)
ON_NOTIFY_REFLECT_EX(TVN_ENDLABELEDITA, &CMyTreeCtrl::OnEndLabelEdit)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

UINT CMyTreeCtrl::AddNotifyMessage() {
    static const UINT message = RegisterWindowMessageA(kTreeAddNotify);
    return message;
}

ChartEntry* CMyTreeCtrl::EntryOf(HTREEITEM item) const {
    return item ? reinterpret_cast<ChartEntry*>(GetItemData(item)) : nullptr;
}

// The item starts without an entry. The parent is told synchronously before SelectItem, so it
// knows the item by the time the selection change reaches it.
HTREEITEM CMyTreeCtrl::AddNode(HTREEITEM parent) {
    const std::string caption = WizardString(parent ? kStringChildCaption : kStringTopCaption);
    HTREEITEM item = InsertItem(caption.c_str(), 0, 0, parent ? parent : TVI_ROOT, TVI_LAST);
    if (!item) return nullptr;
    if (CWnd* page = GetParent())
        page->SendMessage(AddNotifyMessage(), reinterpret_cast<WPARAM>(item), reinterpret_cast<LPARAM>(parent));
    EnsureVisible(item);
    SelectItem(item);
    EditCaption(item);
    return item;
}

CEdit* CMyTreeCtrl::EditCaption(HTREEITEM item) {
    if (!item) return nullptr;
    SetFocus();
    m_cancelEdit = false;
    m_edit = EditLabel(item);
    // The edit control exists only once EditLabel has returned it, so the limit cannot be set
    // earlier.
    if (m_edit) m_edit->SendMessage(EM_LIMITTEXT, kCaptionLimit);
    return m_edit;
}

// Ending the edit calls OnEndLabelEdit while the flag is still set. The flag is cleared again here
// because no edit may have been open, and a leftover flag would not belong to any edit.
void CMyTreeCtrl::CancelCaptionEdit() {
    m_cancelEdit = true;
    EndEditLabelNow(TRUE);
    m_cancelEdit = false;
}

BOOL CMyTreeCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTVDISPINFOA*>(pNMHDR);
    // A kept edit stores the label, unless the page cancelled it.
    *pResult = info->item.pszText && !m_cancelEdit ? TRUE : FALSE;
    if (*pResult) SetItemText(info->item.hItem, info->item.pszText);
    m_cancelEdit = false;
    m_edit = nullptr;
    return FALSE; // the page hears it too
}

bool CMyTreeCtrl::ConfirmAndDelete(HTREEITEM item) {
    if (!item) return false;
    // The label takes the place of the string's "%s" (the string is no format of its own).
    std::string text = WizardString(kStringDeleteQuestion);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, static_cast<const char*>(GetItemText(item)));
    const std::string caption = WizardString(kStringWarning);
    if (MessageBox(text.c_str(), caption.c_str(), MB_ICONWARNING | MB_YESNO) != IDYES) return false;
    return DeleteItem(item) != FALSE;
}

// Walks the subtree with an explicit stack, so depth cannot exhaust the call stack. The originals
// stay in the tree with their item data zeroed, and the caller deletes them. The new parent must
// not lie inside the source's subtree, or the walk would keep meeting its own copies and never
// end.
HTREEITEM CMyTreeCtrl::CopySubtree(HTREEITEM source, HTREEITEM parent, HTREEITEM insertAfter) {
    // (source item, its copy) pairs whose children are still to be copied, in the order met.
    struct Pending {
        HTREEITEM from;
        HTREEITEM to;
    };
    auto copyOne = [this](HTREEITEM from, HTREEITEM under, HTREEITEM after) -> HTREEITEM {
        int image = 0, selected = 0;
        GetItemImage(from, image, selected);
        HTREEITEM to = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                                  GetItemText(from), image, selected, GetItemState(from, TVIS_EXPANDED),
                                  TVIS_EXPANDED, static_cast<LPARAM>(GetItemData(from)), under ? under : TVI_ROOT,
                                  after);
        if (to) SetItemData(from, 0); // the entry passes to the copy
        return to;
    };
    HTREEITEM top = copyOne(source, parent, insertAfter);
    if (!top) return nullptr;
    std::vector<Pending> pending{{source, top}};
    while (!pending.empty()) {
        // Taken by value, because the push_back below may move the vector's storage.
        const Pending p = pending.back();
        pending.pop_back();
        for (HTREEITEM child = GetChildItem(p.from); child; child = GetNextSiblingItem(child))
            if (HTREEITEM copy = copyOne(child, p.to, TVI_LAST)) pending.push_back({child, copy});
    }
    return top;
}

// If the copy fails, the original stays where it is. `other` must not lie below `moved`.
HTREEITEM CMyTreeCtrl::MoveAfter(HTREEITEM moved, HTREEITEM other) {
    // A copy after `other` (the children keep their order under it), then the original goes.
    HTREEITEM item = CopySubtree(moved, GetParentItem(other), other);
    if (item) DeleteItem(moved);
    return item;
}

// Without a child, climbs until an ancestor has a next sibling. For A with children B and D, and C
// under B, the step from C finds nothing beside C, then D beside B, so levels is 1. At the end
// levels counts all the levels climbed, 1 for a top-level item.
HTREEITEM CMyTreeCtrl::NextInPreorder(HTREEITEM item, int* levels) const {
    if (HTREEITEM child = GetChildItem(item)) {
        if (levels) *levels = -1;
        return child;
    }
    int up = 0;
    for (HTREEITEM i = item; i; i = GetParentItem(i), ++up)
        if (HTREEITEM next = GetNextSiblingItem(i)) {
            if (levels) *levels = up;
            return next;
        }
    if (levels) *levels = up;
    return nullptr;
}

bool CMyTreeCtrl::InSubtree(HTREEITEM item, HTREEITEM ancestor) const {
    for (HTREEITEM i = item; i; i = GetParentItem(i))
        if (i == ancestor) return true;
    return false;
}

// ---- dragging ---------------------------------------------------------------------------------------

CPoint CMyTreeCtrl::DragPoint(CPoint client) const {
    // Mouse points count from the client area, but image-list dragging counts from the window's
    // corner, borders included.
    CPoint screen = client;
    ClientToScreen(&screen);
    RECT window{};
    GetWindowRect(&window);
    return CPoint(screen.x - window.left, screen.y - window.top);
}

void CMyTreeCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    *pResult = 0;
    HTREEITEM item = info->itemNew.hItem;
    if (!item) return;
    m_dragImage.reset(CreateDragImage(item));
    if (!m_dragImage) return;
    m_dragging = true;
    m_dragItem = item;
    ::SetCursor(m_dragCursor);
    CImageList::DragShowNolock(TRUE);
    m_dragImage->SetDragCursorImage(0, CPoint(0, 0));
    m_dragImage->BeginDrag(0, CPoint(0, 0));
    const CPoint at(info->ptDrag.x, info->ptDrag.y);
    CImageList::DragMove(DragPoint(at));
    CImageList::DragEnter(this, DragPoint(at));
    // With the capture, moves outside the window still arrive, which edge scrolling and the final
    // button release depend on.
    SetCapture();
}

void CMyTreeCtrl::RunTimer(UINT_PTR id, UINT elapse) {
    // An identical request leaves the timer running; restarting it on every mouse move would keep
    // pushing the next tick back.
    if (id == m_timer && elapse == m_timerElapse) return;
    if (m_timer) KillTimer(m_timer);
    m_timer = id;
    m_timerElapse = elapse;
    if (id) SetTimer(id, elapse);
}

void CMyTreeCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_dragging) {
        DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
        return;
    }
    CImageList::DragMove(DragPoint(point));
    RECT client{};
    GetClientRect(&client);
    if (point.y < client.top) {
        RunTimer(kTimerScrollUp, ScrollElapse(client.top - point.y));
        return;
    }
    if (point.y >= client.bottom) {
        // The bottom edge is exclusive, so y equal to it already counts as a distance of 1.
        RunTimer(kTimerScrollDown, ScrollElapse(point.y - client.bottom + 1));
        return;
    }
    if (point.x < client.left || point.x >= client.right) {
        RunTimer(0, 0);
        ::SetCursor(m_noCursor);
        return;
    }
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    if (item && (flags & TVHT_ONITEMBUTTON) && !(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
        // Staying on the same button keeps the 500 ms wait going; another item starts a fresh one.
        if (m_timer != kTimerExpand || m_expandItem != item) {
            RunTimer(0, 0); // the wait starts again for this item
            m_expandItem = item;
            RunTimer(kTimerExpand, 500);
        }
        return;
    }
    RunTimer(0, 0);
    m_expandItem = nullptr;
    if (item != GetDropHilightItem()) {
        // The drag image is hidden while the highlight is redrawn, otherwise it would leave traces
        // on the tree.
        CImageList::DragShowNolock(FALSE);
        SelectDropTarget(item);
        CImageList::DragShowNolock(TRUE);
    }
    ::SetCursor(item && !InSubtree(item, m_dragItem) ? m_dragCursor : m_noCursor);
}

void CMyTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case kTimerScrollUp:
    case kTimerScrollDown:
        CImageList::DragShowNolock(FALSE);
        // This timer is not stopped here, so scrolling repeats until a mouse move changes it or
        // the drag ends.
        SendMessage(WM_VSCROLL, nIDEvent == kTimerScrollUp ? SB_LINEUP : SB_LINEDOWN, 0);
        CImageList::DragShowNolock(TRUE);
        return;
    case kTimerExpand: {
        // Expanding happens once per wait, and only if the cursor is still on that item's button.
        RunTimer(0, 0);
        HTREEITEM item = m_expandItem;
        m_expandItem = nullptr;
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        UINT flags = 0;
        if (item && HitTest(cursor, &flags) == item && (flags & TVHT_ONITEMBUTTON)) {
            CImageList::DragShowNolock(FALSE);
            Expand(item, TVE_EXPAND);
            CImageList::DragShowNolock(TRUE);
        }
        return;
    }
    default:
        DefWindowProc(WM_TIMER, nIDEvent, 0);
    }
}

// Leaves m_dragItem alone; OnLButtonUp takes it before calling this.
void CMyTreeCtrl::EndDragging() {
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    if (GetCapture() == this) ReleaseCapture();
    RunTimer(0, 0);
    m_expandItem = nullptr;
    SelectDropTarget(nullptr);
    m_dragging = false;
    m_dragImage.reset();
}

void CMyTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_dragging) {
        DefWindowProc(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
        return;
    }
    HTREEITEM dragged = m_dragItem;
    m_dragItem = nullptr;
    EndDragging();
    UINT flags = 0;
    HTREEITEM target = HitTest(point, &flags);
    // A drop on empty space, on the dragged item itself or on one of its descendants changes
    // nothing, which also keeps CopySubtree's rule about the new parent.
    if (!target || InSubtree(target, dragged)) return;
    CopySubtree(dragged, target, TVI_SORT);
    DeleteItem(dragged);
    Expand(target, TVE_EXPAND);
}

void CMyTreeCtrl::OnDestroy() {
    // Ends an unfinished drag while the window still exists, so the capture and the timer can be
    // released.
    if (m_dragging) EndDragging();
    DefWindowProc(WM_DESTROY, 0, 0);
}

} // namespace hierarchy_chart
