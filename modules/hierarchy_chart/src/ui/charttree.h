// The editing page's tree of captions: every item owns a copy of its node's entry (as item data).
// The tree makes new nodes (telling its parent with the registered "TREEADDNOTIFY"), copies and moves
// subtrees without recursion, asks before deleting, and drags nodes onto other nodes with the mouse,
// scrolling and expanding on timers while the cursor waits at an edge or over a button.
#pragma once

#include "chartnode.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <memory>

namespace hierarchy_chart {

// The drag timers: scroll up, scroll down, expand the item under the cursor.
enum : UINT_PTR { kTimerScrollUp = 17491, kTimerScrollDown = 17492, kTimerExpand = 17493 };
// Captions edited in place hold at most this many characters.
inline constexpr int kCaptionLimit = 63;

class CMyTreeCtrl : public CTreeCtrl {
public:
    CMyTreeCtrl();
    ~CMyTreeCtrl() override;

    // The number of the registered "TREEADDNOTIFY" message.
    static UINT AddNotifyMessage();

    // The entry an item owns (null for none).
    ChartEntry* EntryOf(HTREEITEM item) const;
    // A new item labelled with string 5 (under a parent) or 6 (top level) appended under `parent`
    // (null: the top level); the parent hears "TREEADDNOTIFY", then the item is shown, selected and
    // opened for editing its caption. Answers the item.
    HTREEITEM AddNode(HTREEITEM parent);
    // Opens the item's caption for editing in place, limited to kCaptionLimit characters.
    CEdit* EditCaption(HTREEITEM item);
    // Ends an edit in place without keeping it.
    void CancelCaptionEdit();
    // Deletes the item and its subtree after the user said Yes; true when deleted.
    bool ConfirmAndDelete(HTREEITEM item);
    // A copy of the source's subtree under `parent` (null: top level): the source at `insertAfter`
    // (TVI_SORT: by label among its new siblings), every descendant in its order, last under its
    // new parent. The entries pass to the copies. Answers the copy of the source.
    HTREEITEM CopySubtree(HTREEITEM source, HTREEITEM parent, HTREEITEM insertAfter);
    // Moves `moved` to just after `other` (under other's parent); answers the new item.
    HTREEITEM MoveAfter(HTREEITEM moved, HTREEITEM other);
    // The item after `item` in pre-order (null at the end). `levels` receives -1 when the next item is
    // the first child, else how many levels up from `item` its next sibling lies.
    HTREEITEM NextInPreorder(HTREEITEM item, int* levels = nullptr) const;
    // Whether `item` is `ancestor` or lies in its subtree.
    bool InSubtree(HTREEITEM item, HTREEITEM ancestor) const;

    bool Dragging() const { return m_dragging; }
    HTREEITEM DraggedItem() const { return m_dragItem; }
    UINT_PTR RunningTimer() const { return m_timer; }
    HCURSOR DragCursor() const { return m_dragCursor; }
    HCURSOR NoCursor() const { return m_noCursor; }

protected:
    afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();

    // Starts the timer (stopping another one that runs); 0 stops whichever runs.
    void RunTimer(UINT_PTR id, UINT elapse);
    // The drag image's point for a client point (relative to the window's top-left corner).
    CPoint DragPoint(CPoint client) const;
    void EndDragging();

    bool m_dragging = false;
    bool m_cancelEdit = false;
    HCURSOR m_dragCursor = nullptr;
    HCURSOR m_noCursor = nullptr;
    UINT_PTR m_timer = 0;
    UINT m_timerElapse = 0;
    HTREEITEM m_expandItem = nullptr;
    HTREEITEM m_dragItem = nullptr;
    CEdit* m_edit = nullptr;
    std::unique_ptr<CImageList> m_dragImage;
    DECLARE_MESSAGE_MAP()
};

} // namespace hierarchy_chart
