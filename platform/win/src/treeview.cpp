// The tree view control: items in slots linked as a tree (inserting, deleting and stepping to a
// neighbour cost the same whatever the tree holds), the rows its expanded items show, selection, drop
// highlight, expanding, scrolling, hit tests, and the notifications a user's mouse and keys make.
#include "treeview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gx::win::treeview {

// Slot kRoot is a hidden item that holds the top-level items as its children. It starts live and
// expanded, so walks over parents and rows treat it like an open item, and the slot count starts
// at 1 because it already takes the first slot. HandleOf gives it a null handle.
TreeModel::TreeModel() {
    chunks.push_back(std::make_unique<Node[]>(size_t{1} << kChunkBits));
    slots = 1;
    Node& root = N(kRoot);
    root.live = true;
    root.state = TVIS_EXPANDED;
}

// Frees just what the control made for itself: its brushes and its check box images. Lists handed
// over with TVM_SETIMAGELIST stay with the caller, which is why checkImages is kept apart from
// stateImages, even when both name the same list.
TreeModel::~TreeModel() {
    for (HBRUSH b : {brushes.window, brushes.text, brushes.highlight, brushes.face, brushes.lines})
        if (b) DeleteObject(b);
    if (checkImages) ImageList_Destroy(checkImages);
}

namespace {

// ---- slots and handles --------------------------------------------------------------------------

HTREEITEM HandleOf(const TreeModel& m, uint32_t i) {
    // The handle packs the slot's generation above its index, so two items that use the same slot
    // one after the other get different handles. "No item" and the root both become a null handle,
    // which lets callers pass an answer such as a top-level item's parent straight through.
    if (i == kNil || i == kRoot) return nullptr;
    const uint32_t value = (uint32_t{m.N(i).generation} << kIndexBits) | i;
    return reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(value));
}

// The slot of a live item's handle, kNil for anything else (TVI_ROOT, a deleted item, a stranger).
uint32_t SlotOf(const TreeModel& m, HTREEITEM item) {
    const auto value = reinterpret_cast<uintptr_t>(item);
    if (value == 0 || value > 0xFFFFFFFFu) return kNil;
    const auto i = static_cast<uint32_t>(value & (kMaxSlots - 1));
    // The range check must come before the node is read: a made-up handle can name a slot beyond
    // those in use, whose chunk may not have been allocated.
    if (i == kRoot || i >= m.slots) return kNil;
    const Node& n = m.N(i);
    return n.live && n.generation == static_cast<uint8_t>(value >> kIndexBits) ? i : kNil;
}

// Hands out the slot freed last, else a fresh one, or kNil once kMaxSlots are in use. The slot is
// not marked live here; Insert does that. Growing adds a chunk and leaves the existing arrays
// where they are, so a Node reference held elsewhere stays valid.
uint32_t NewSlot(TreeModel& m) {
    if (!m.freeSlots.empty()) {
        const uint32_t i = m.freeSlots.back();
        m.freeSlots.pop_back();
        return i;
    }
    if (m.slots >= kMaxSlots) return kNil;
    if ((m.slots >> kChunkBits) >= m.chunks.size())
        m.chunks.push_back(std::make_unique<Node[]>(size_t{1} << kChunkBits));
    return m.slots++;
}

// Whether the slot still holds the item it held when its generation was taken (a handler of a
// notification may have deleted it and given its slot to a new item).
bool Same(const TreeModel& m, uint32_t i, uint8_t generation) {
    return i != kNil && m.N(i).live && m.N(i).generation == generation;
}

// Resets the node but carries its generation on, one higher (255 wraps to 0). A handle given out
// before still carries the earlier number, so SlotOf turns it down even after a new item has moved
// into the slot.
void FreeSlot(TreeModel& m, uint32_t i) {
    Node& n = m.N(i);
    const uint8_t generation = static_cast<uint8_t>(n.generation + 1);
    n = Node{};
    n.generation = generation;
    m.freeSlots.push_back(i);
}

// Puts the item behind the sibling `after`, or first when that is kNil. Only the links change: the
// caller looks after level, count and m.rows. The next link is read before the neighbours are
// touched, since the branches below overwrite the fields it comes from.
void Link(TreeModel& m, uint32_t i, uint32_t parent, uint32_t after) {
    Node& n = m.N(i);
    Node& p = m.N(parent);
    n.parent = parent;
    n.prev = after;
    n.next = after == kNil ? p.first : m.N(after).next;
    if (n.prev != kNil)
        m.N(n.prev).next = i;
    else
        p.first = i;
    if (n.next != kNil)
        m.N(n.next).prev = i;
    else
        p.last = i;
}

// Takes the item out of its parent's list, but keeps its own parent and child links. SortChildren
// relies on this when it takes the children out and links them again with their subtrees intact.
void Unlink(TreeModel& m, uint32_t i) {
    Node& n = m.N(i);
    Node& p = m.N(n.parent);
    if (n.prev != kNil)
        m.N(n.prev).next = n.next;
    else
        p.first = n.next;
    if (n.next != kNil)
        m.N(n.next).prev = n.prev;
    else
        p.last = n.prev;
    n.prev = n.next = kNil;
}

// An item does not count as its own ancestor, so callers that mean "this item or one inside it"
// test for equality as well.
bool IsAncestor(const TreeModel& m, uint32_t ancestor, uint32_t i) {
    for (uint32_t p = m.N(i).parent; p != kNil; p = m.N(p).parent)
        if (p == ancestor) return true;
    return false;
}

// The row after the item's whole subtree (its next sibling, or an ancestor's), kNil at the end.
uint32_t AfterSubtree(const TreeModel& m, uint32_t i) {
    // With A holding A1 and A2 and followed by B, the row after A2 is found by climbing to A and
    // taking its next sibling, B. Climbing stops at the root, where no row follows.
    while (i != kRoot && i != kNil) {
        if (m.N(i).next != kNil) return m.N(i).next;
        i = m.N(i).parent;
    }
    return kNil;
}

// The rows of the item and of its shown descendants: a walk that never climbs above the item.
uint32_t SubtreeRows(const TreeModel& m, uint32_t i) {
    // An open item with children c1 (open, holding d1 and d2) and c2 gives 1 + c1 + d1 + d2 + c2 =
    // 5 rows. A closed one gives 1, whatever lies beneath it.
    uint32_t rows = 1;
    if (!(m.N(i).state & TVIS_EXPANDED)) return rows;
    for (uint32_t r = m.N(i).first; r != kNil;) {
        ++rows;
        if ((m.N(r).state & TVIS_EXPANDED) && m.N(r).first != kNil) {
            r = m.N(r).first;
            continue;
        }
        // Climbs until there is a next sibling. The test for `i` keeps the walk from going on to
        // the item's own siblings, which are not part of its subtree.
        while (r != i && m.N(r).next == kNil)
            r = m.N(r).parent;
        if (r == i) break;
        r = m.N(r).next;
    }
    return rows;
}

// The rows the item's children show while it is expanded.
uint32_t ChildRows(const TreeModel& m, uint32_t i) {
    // The item's own expanded bit is not looked at, so SetExpanded can ask for this number before
    // it changes the bit, both when opening and when closing.
    uint32_t rows = 0;
    for (uint32_t c = m.N(i).first; c != kNil; c = m.N(c).next)
        rows += SubtreeRows(m, c);
    return rows;
}

// ---- notifications ------------------------------------------------------------------------------

LRESULT NotifyCode(HWND window, UINT code) {
    NMHDR header{};
    return NotifyParent(window, code, header);
}

// The item as notifications describe it: handle, state, data and text.
void Describe(TreeModel& m, uint32_t i, TVITEMA& item) {
    // Starts from a cleared record, so a kNil item is reported as all zeros. The text pointer
    // leads into the node's own string and holds only while that text is unchanged. Values left to
    // the parent are passed on as their callback markers; nothing is asked here.
    item = TVITEMA{};
    if (i == kNil) return;
    Node& n = m.N(i);
    item.mask =
        TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    item.hItem = HandleOf(m, i);
    item.state = n.state;
    item.stateMask = 0xFFFF;
    item.lParam = n.lParam;
    item.pszText = n.textCallback ? LPSTR_TEXTCALLBACKA : n.text.data();
    item.cchTextMax = static_cast<int>(n.text.size()) + 1;
    item.iImage = n.image;
    item.iSelectedImage = n.selectedImage;
    item.cChildren = n.children == kChildrenAuto ? (n.first != kNil ? 1 : 0) : n.children;
}

// Either item may be kNil, which leaves its half of the record empty: an expansion fills only
// itemNew, a deletion only itemOld. The parent's answer is returned, and the callers decide
// whether a non-zero one is a refusal.
LRESULT NotifyTree(HWND window, TreeModel& m, UINT code, UINT action, uint32_t oldItem, uint32_t newItem,
                   POINT drag = POINT{0, 0}) {
    NMTREEVIEWA nm{};
    nm.action = action;
    Describe(m, oldItem, nm.itemOld);
    Describe(m, newItem, nm.itemNew);
    nm.ptDrag = drag;
    return NotifyParent(window, code, nm.hdr);
}

// Asks the parent for what an item leaves to it (TVN_GETDISPINFO): the text into `buffer`, the
// images, or cChildren.
void AskParent(HWND window, TreeModel& m, uint32_t i, UINT mask, TVITEMA& item, char* buffer, int size) {
    NMTVDISPINFOA info{};
    Node& n = m.N(i);
    info.item.mask = mask;
    info.item.hItem = HandleOf(m, i);
    info.item.state = n.state;
    info.item.lParam = n.lParam;
    info.item.pszText = buffer;
    info.item.cchTextMax = size;
    // An empty string to begin with, so that a parent which writes nothing leaves no stray bytes
    // to be read as text.
    if (buffer && size > 0) buffer[0] = '\0';
    // The handler may delete this item and insert another into the same slot. The generation taken
    // now lets Same notice that before the answer is stored in the node.
    const uint8_t generation = n.generation;
    NotifyParent(window, TVN_GETDISPINFOA, info.hdr);
    // The answer is passed back whether or not it is kept. Its text pointer may still be `buffer`
    // or may lead to a string of the parent's own, so callers have to read item.pszText and not
    // assume the buffer was filled.
    item = info.item;
    // TVIF_DI_SETITEM: the control keeps what the parent answered and asks no more.
    if (!(info.item.mask & TVIF_DI_SETITEM) || !Same(m, i, generation)) return;
    Node& kept = m.N(i);
    // A field is kept only if it is still a callback: a handler that set a real value during the
    // notification keeps that value.
    if ((mask & TVIF_TEXT) && kept.textCallback && info.item.pszText) {
        kept.textCallback = false;
        kept.text.assign(info.item.pszText);
    }
    if ((mask & TVIF_IMAGE) && kept.image == I_IMAGECALLBACK) kept.image = info.item.iImage;
    if ((mask & TVIF_SELECTEDIMAGE) && kept.selectedImage == I_IMAGECALLBACK)
        kept.selectedImage = info.item.iSelectedImage;
    if ((mask & TVIF_CHILDREN) && kept.children == I_CHILDRENCALLBACK) kept.children = info.item.cChildren;
}

// ---- selection, expansion and scrolling ---------------------------------------------------------

// While WM_SETREDRAW holds the painting off, the scroll bar waits for it to come on again.
void Changed(HWND window, TreeModel& m) {
    Window* w = Find(window);
    if (w) Invalidate(*w, nullptr, true);
    if (!w || !w->redrawOff) Sync(window, m);
}

// The scroll position after rows were added or removed: the first row stays first; anything else
// is counted again when next needed.
void RowsMoved(TreeModel& m) {
    // When the view stands at the very start, an item inserted before the first one has to come
    // into view, so the top moves to the new first row. Further down the same item stays on top;
    // only its number is in doubt, and Sync counts it afresh.
    if (m.topKnown && m.topIndex == 0)
        m.top = FirstRow(m);
    else
        m.topKnown = false;
}

// Declared ahead because the two depend on each other: SetExpanded moves the caret out of a
// collapsing item, and SelectCaret expands ancestors through EnsureVisible.
bool SelectCaret(HWND window, TreeModel& m, uint32_t item, UINT action);

// Expands or collapses an item. A user's change and the first programmatic expansion notify the
// parent (TVN_ITEMEXPANDING may refuse); later programmatic ones do not. Only an item with children
// expands, unless its state is set as such (TVM_SETITEM), which marks it for children to come.
// `shown` tells whether the item is a row when the caller knows (-1: find out).
bool SetExpanded(HWND window, TreeModel& m, uint32_t i, bool expand, bool notify, bool needChildren = true,
                 int shownHint = -1) {
    Node& n = m.N(i);
    const bool expanded = (n.state & TVIS_EXPANDED) != 0;
    // A false answer means nothing changed: the item has no children, or the parent refused. An
    // item already in the wanted state answers true without a notification.
    if (expand && needChildren && !HasChildren(window, m, i)) return false;
    if (expand == expanded) return true;
    const UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    const uint8_t generation = n.generation;
    if (notify && NotifyTree(window, m, TVN_ITEMEXPANDINGA, action, kNil, i) != 0) return false;
    // The handler of TVN_ITEMEXPANDING may have deleted the item, and its slot may hold another
    // one by now.
    if (!Same(m, i, generation)) return false;
    const bool shown = shownHint >= 0 ? shownHint != 0 : Shown(m, i);
    if (shown) {
        // Counted after the notification, since the parent may add the children just then. Insert
        // adds no rows under a closed parent, so children added at that moment are counted once,
        // here. Collapsing an item with three children, one of them open with two of its own,
        // takes away 5 rows.
        const uint32_t moved = ChildRows(m, i);
        m.rows = expand ? m.rows + moved : m.rows - moved;
    }
    if (expand) {
        m.N(i).state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        // Descendants keep their own expanded bits, so opening the item again brings back the same
        // rows.
        m.N(i).state &= ~static_cast<UINT>(TVIS_EXPANDED);
        // The top row is about to disappear into the collapsed item, so the item itself takes its
        // place; its number is counted anew by Sync.
        if (m.top != kNil && IsAncestor(m, i, m.top)) {
            m.top = i;
            m.topKnown = false;
        }
    }
    if (shown) RowsMoved(m);
    // The caret must not stay on a row that is no longer shown. This comes after the bit is
    // cleared, so showing the new caret opens only the item's ancestors and not the item again.
    if (!expand && m.caret != kNil && IsAncestor(m, i, m.caret)) SelectCaret(window, m, i, TVC_UNKNOWN);
    if (notify) NotifyTree(window, m, TVN_ITEMEXPANDEDA, action, kNil, i);
    Changed(window, m);
    return true;
}

// Expands every collapsed ancestor of the item, from the top down: the topmost is a row, and each
// next one becomes a row once the one above it expanded.
void ExpandAncestors(HWND window, TreeModel& m, uint32_t i) {
    // Gathered from the item upwards and then worked through backwards. With A and B closed on the
    // path A, B, item, the list is B, A, and A opens first.
    std::vector<uint32_t> collapsed;
    for (uint32_t p = m.N(i).parent; p != kRoot && p != kNil; p = m.N(p).parent)
        if (!(m.N(p).state & TVIS_EXPANDED)) collapsed.push_back(p);
    // The topmost closed ancestor has only open ones above it, so it is a row. The flag goes to
    // SetExpanded as its hint, which saves a climb to the root each time. Once one expansion fails
    // the flag turns false, and m.rows is then left alone for the ones below.
    bool shown = true;
    for (auto it = collapsed.rbegin(); it != collapsed.rend() && m.N(*it).live; ++it)
        shown =
            SetExpanded(window, m, *it, true, !(m.N(*it).state & TVIS_EXPANDEDONCE), true, shown ? 1 : -1) &&
            (m.N(*it).state & TVIS_EXPANDED) && shown;
}

// The row number of a shown item: looked for in view first, else counted from the first row.
uint32_t RowNumber(HWND window, TreeModel& m, uint32_t i) {
    // Sync comes first so that m.top and m.topIndex are valid for the search in view. An item
    // hidden under a collapsed one is not met by either walk, and the result is then the number of
    // rows in the tree.
    Sync(window, m);
    const int page = PageRows(window, m);
    uint32_t r = m.top;
    for (int k = 0; r != kNil && k <= page; ++k, r = NextRow(m, r))
        if (r == i) return m.topIndex + static_cast<uint32_t>(k);
    uint32_t number = 0;
    for (r = FirstRow(m); r != kNil && r != i; r = NextRow(m, r))
        ++number;
    return number;
}

// Puts the row `index` at the top, stepping from the current top row.
void ScrollTo(HWND window, TreeModel& m, int64_t index) {
    // Works in 64 bits so that callers can pass positions such as top - 1 or top - page without
    // wrapping below zero. The index is then held to the range that keeps the last page full: with
    // 100 rows and a page of 10, a request for 95 goes to 90.
    Sync(window, m);
    if (m.top == kNil) return;
    const int page = PageRows(window, m);
    const int64_t last = std::max<int64_t>(0, int64_t{m.rows} - std::max(page, 1));
    index = std::clamp<int64_t>(index, 0, last);
    if (index == m.topIndex) return;
    // Stepping changes m.top and m.topIndex together, so the number stays right without a count
    // from the first row. The cost grows with the distance scrolled, not with the size of the
    // tree.
    while (m.topIndex < index) {
        const uint32_t next = NextRow(m, m.top);
        if (next == kNil) break;
        m.top = next;
        ++m.topIndex;
    }
    while (m.topIndex > index) {
        const uint32_t previous = PreviousRow(m, m.top);
        if (previous == kNil) break;
        m.top = previous;
        --m.topIndex;
    }
    Changed(window, m);
}

// Expands the item's ancestors and scrolls it into view, as the last whole row when it lies below.
void EnsureVisible(HWND window, TreeModel& m, uint32_t i) {
    // With row 20 on top and a page of 10, rows 20 to 29 are in view. Row 35 lies below, so the
    // tree scrolls to 35 - 10 + 1 = 26 and the row becomes the last whole one. Row 12 would become
    // the top row, and row 25 would move nothing.
    ExpandAncestors(window, m, i);
    const int64_t row = RowNumber(window, m, i);
    const int page = std::max(PageRows(window, m), 1);
    if (row < m.topIndex)
        ScrollTo(window, m, row);
    else if (row >= int64_t{m.topIndex} + page)
        ScrollTo(window, m, row - page + 1);
}

// Moves the caret (TVN_SELCHANGING may refuse): the item shows, scrolled into view.
bool SelectCaret(HWND window, TreeModel& m, uint32_t item, UINT action) {
    // Choosing the present caret again succeeds without notifying or scrolling. kNil is a valid
    // choice and leaves the tree with no caret.
    if (item == m.caret) return true;
    const uint32_t old = m.caret;
    const uint8_t generation = item != kNil ? m.N(item).generation : 0;
    if (NotifyTree(window, m, TVN_SELCHANGINGA, action, old, item) != 0) return false;
    // The handler that was asked may have deleted the item it was asked about; the caret then
    // stays as it is.
    if (item != kNil && !Same(m, item, generation)) return false;
    // The old caret is checked as well, because the same handler could have deleted it. The check
    // is repeated before TVN_SELCHANGED, since opening ancestors in between can run further
    // handlers.
    if (old != kNil && m.N(old).live) m.N(old).state &= ~static_cast<UINT>(TVIS_SELECTED);
    m.caret = item;
    if (item != kNil) {
        m.N(item).state |= TVIS_SELECTED;
        EnsureVisible(window, m, item);
    }
    Changed(window, m);
    NotifyTree(window, m, TVN_SELCHANGEDA, action, old != kNil && m.N(old).live ? old : kNil, item);
    return true;
}

// Keeps m.drop and the TVIS_DROPHILITED bit in step, with one highlighted item at most. kNil takes
// the highlight away.
void SetDrop(HWND window, TreeModel& m, uint32_t item) {
    if (item == m.drop) return;
    if (m.drop != kNil) m.N(m.drop).state &= ~static_cast<UINT>(TVIS_DROPHILITED);
    m.drop = item;
    if (item != kNil) m.N(item).state |= TVIS_DROPHILITED;
    Changed(window, m);
}

// ---- inserting and deleting ---------------------------------------------------------------------

void ApplyFields(TreeModel& m, uint32_t i, const TVITEMA& item, bool inserting) {
    // Copies only the fields named in the mask. State is applied here just for a new item, whose
    // row is not counted yet; for an existing one SetItem must go through SetExpanded, or m.rows
    // would no longer match the rows shown. Callback and null texts are stored as an empty string.
    Node& n = m.N(i);
    if (item.mask & TVIF_TEXT) {
        n.textCallback = item.pszText == LPSTR_TEXTCALLBACKA;
        if (n.textCallback || !item.pszText)
            n.text.clear();
        else
            n.text.assign(item.pszText);
    }
    if (item.mask & TVIF_IMAGE) n.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE) n.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM) n.lParam = item.lParam;
    if (item.mask & TVIF_CHILDREN) n.children = item.cChildren;
    if ((item.mask & TVIF_STATE) && inserting) {
        // The caret and the drop highlight are the control's to set.
        const UINT mask = item.stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_DROPHILITED);
        n.state = (n.state & ~mask) | (item.state & mask);
    }
}

uint32_t Insert(HWND window, TreeModel& m, const TVINSERTSTRUCTA& is) {
    // A null parent or TVI_ROOT means a top-level item, while a handle that no longer names an
    // item makes the insertion fail. Both forms of the root have to be caught first, because
    // SlotOf answers kNil for them too.
    const uint32_t parent = is.hParent == nullptr || is.hParent == TVI_ROOT ? kRoot : SlotOf(m, is.hParent);
    if (parent == kNil) return kNil;
    const uint32_t i = NewSlot(m);
    if (i == kNil) return kNil;
    Node& n = m.N(i);
    n.live = true;
    n.level = parent == kRoot ? 0 : m.N(parent).level + 1;
    // Filled in before the place among the siblings is chosen, since TVI_SORT compares the new
    // item's text.
    ApplyFields(m, i, is.item, true);
    // With check boxes an item starts unchecked unless the insertion gives its state image.
    const Window* w = Find(window);
    if (w && (w->style & TVS_CHECKBOXES) &&
        !((is.item.mask & TVIF_STATE) && (is.item.stateMask & TVIS_STATEIMAGEMASK)))
        n.state = (n.state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(1);
    // The default is the end of the list. It also serves when hInsertAfter names no live item or
    // one under another parent.
    uint32_t after = m.N(parent).last;
    if (is.hInsertAfter == TVI_FIRST) {
        after = kNil;
    } else if (is.hInsertAfter == TVI_SORT) {
        // Before the first child whose text sorts after the new one.
        after = m.N(parent).last;
        // With children "a" and "c", a new "b" stops at "c" and goes behind its previous sibling,
        // "a". Equal texts do not stop the search, so the new item follows them. The comparison
        // ignores case and uses the stored text, which is empty for a callback item.
        for (uint32_t c = m.N(parent).first; c != kNil; c = m.N(c).next)
            if (lstrcmpiA(m.N(i).text.c_str(), m.N(c).text.c_str()) < 0) {
                after = m.N(c).prev;
                break;
            }
    } else if (is.hInsertAfter != TVI_LAST) {
        const uint32_t sibling = SlotOf(m, is.hInsertAfter);
        if (sibling != kNil && m.N(sibling).parent == parent) after = sibling;
    }
    Link(m, i, parent, after);
    ++m.count;
    // Under a closed or hidden parent the item is no row yet; SetExpanded counts it when the
    // parent opens. Adding it here as well would count it twice.
    if (parent == kRoot || (Expanded(m, parent) && Shown(m, parent))) {
        m.rows += SubtreeRows(m, i);
        RowsMoved(m);
    }
    // An item inserted open counts as having been expanded once, so TVM_EXPAND does not notify the
    // parent about it later.
    if (m.N(i).state & TVIS_EXPANDED) m.N(i).state |= TVIS_EXPANDEDONCE;
    Changed(window, m);
    return i;
}

// Deletes the item and its descendants, each told to the parent (TVN_DELETEITEM) before it goes,
// the deepest first. A caret inside moves to a neighbour first unless `all` empties the tree.
void Delete(HWND window, TreeModel& m, uint32_t x, bool all) {
    // Ending the edit and moving the caret both call the parent, which may delete this very item.
    // The generation is compared after each of them before the item is touched again.
    const uint8_t generation = m.N(x).generation;
    if (m.editItem != kNil && (m.editItem == x || IsAncestor(m, x, m.editItem))) {
        EndLabelEdit(window, m, true);
        if (!Same(m, x, generation)) return;
    }
    if (!all && m.caret != kNil && (m.caret == x || IsAncestor(m, x, m.caret))) {
        // The caret goes to the next sibling, else the previous one, else the parent. Only when a
        // lone top-level item is deleted is there nowhere to go, and the caret becomes kNil.
        uint32_t next = m.N(x).next != kNil ? m.N(x).next : m.N(x).prev;
        if (next == kNil && m.N(x).parent != kRoot) next = m.N(x).parent;
        SelectCaret(window, m, next, TVC_UNKNOWN);
        if (!Same(m, x, generation)) return; // the parent deleted it meanwhile
        // The parent may have refused the move or put the caret back inside. It cannot stay on an
        // item that is about to go, so it is dropped without asking.
        if (m.caret != kNil && (m.caret == x || IsAncestor(m, x, m.caret))) {
            m.N(m.caret).state &= ~static_cast<UINT>(TVIS_SELECTED);
            m.caret = kNil;
        }
    }
    // Done while the subtree is still linked, because Shown and SubtreeRows read the links that
    // the loop below takes apart.
    if (Shown(m, x)) {
        m.rows -= SubtreeRows(m, x);
        if (m.top != kNil && (m.top == x || IsAncestor(m, x, m.top))) {
            // The row after the subtree moves up into the top place; when the subtree ends the
            // tree, the row before it does. The number survives only if it was 0, as the following
            // row then becomes the first one.
            const uint32_t after = AfterSubtree(m, x);
            m.top = after != kNil ? after : PreviousRow(m, x);
            m.topKnown = m.topKnown && m.topIndex == 0;
            if (m.topKnown && m.top == kNil) m.topIndex = 0;
        } else {
            RowsMoved(m);
        }
    }
    // These members hold bare slot numbers without a generation. Left standing, they would come to
    // mean whatever item is put into the slot next.
    if (m.drop != kNil && (m.drop == x || IsAncestor(m, x, m.drop))) m.drop = kNil;
    for (uint32_t* kept : {&m.rightDrop, &m.dropBeforeRight})
        if (*kept != kNil && (*kept == x || IsAncestor(m, x, *kept))) *kept = kNil;
    if (m.pressItem != kNil && (m.pressItem == x || IsAncestor(m, x, m.pressItem))) m.pressItem = kNil;
    // The handlers of TVN_DELETEITEM may look at the items but start no deletion of their own.
    ++m.deleting;
    // Goes down the first children to a leaf, deletes it and goes on from its parent, without
    // recursion, so a deep tree takes no extra stack. For x holding a (with a1) and b, the order
    // is a1, a, b, x.
    uint32_t current = x;
    for (;;) {
        while (m.N(current).first != kNil)
            current = m.N(current).first;
        // Both values are read ahead, since FreeSlot resets the node. The notification comes
        // before the unlinking, so the handler still finds the item in its place with its text and
        // data.
        const uint32_t parent = m.N(current).parent;
        const bool last = current == x;
        NotifyTree(window, m, TVN_DELETEITEMA, 0, current, kNil);
        if (m.caret == current) m.caret = kNil;
        Unlink(m, current);
        FreeSlot(m, current);
        --m.count;
        if (last) break;
        current = parent;
    }
    --m.deleting;
    // Handlers run during the loop and can have made an item of the subtree the top row again, so
    // the top is checked once more after the last item is gone.
    if (m.top == kNil || !m.N(m.top).live) {
        m.top = FirstRow(m);
        m.topIndex = 0;
        m.topKnown = true;
    }
    Changed(window, m);
}

void DeleteAll(HWND window, TreeModel& m) {
    // Takes the top-level items from the front with `all` set, so the caret is not handed from one
    // item to the next and no selection messages are sent. Each item is still reported with
    // TVN_DELETEITEM.
    while (m.N(kRoot).first != kNil)
        Delete(window, m, m.N(kRoot).first, true);
    m.caret = m.drop = m.top = m.rightDrop = m.dropBeforeRight = kNil;
    m.topIndex = 0;
    m.topKnown = true;
    m.rows = 0;
    Changed(window, m);
}

// Puts the parent's children in the order `before` gives them, equal ones keeping theirs.
template <typename Before>
void SortChildren(HWND window, TreeModel& m, uint32_t parent, Before before) {
    std::vector<uint32_t> order;
    for (uint32_t c = m.N(parent).first; c != kNil; c = m.N(c).next)
        order.push_back(c);
    std::stable_sort(order.begin(), order.end(), before);
    // All the children are taken out before the first goes back, so appending behind the present
    // last child builds the list in the sorted order. Levels, subtrees and the number of rows stay
    // the same; only the top row's number can change.
    for (uint32_t c : order)
        Unlink(m, c);
    for (uint32_t c : order)
        Link(m, c, parent, m.N(parent).last);
    if (parent == kRoot || Shown(m, parent)) RowsMoved(m);
    Changed(window, m);
}

// ---- item fields --------------------------------------------------------------------------------

BOOL GetItem(HWND window, TreeModel& m, TVITEMA& item) {
    const uint32_t i = SlotOf(m, item.hItem);
    if (i == kNil) return FALSE;
    Node& n = m.N(i);
    if (item.mask & TVIF_TEXT) {
        if (item.pszText && item.cchTextMax > 0) ItemText(window, m, i, item.pszText, item.cchTextMax);
    }
    if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        // Copies are taken before the parent is asked, because with TVIF_DI_SETITEM the answer is
        // written into the node. The copies still tell which of the two images was left to the
        // parent, and one request covers both.
        int image = n.image, selected = n.selectedImage;
        if (image == I_IMAGECALLBACK || selected == I_IMAGECALLBACK) {
            TVITEMA asked{};
            AskParent(window, m, i, TVIF_IMAGE | TVIF_SELECTEDIMAGE, asked, nullptr, 0);
            if (image == I_IMAGECALLBACK) image = asked.iImage;
            if (selected == I_IMAGECALLBACK) selected = asked.iSelectedImage;
        }
        if (item.mask & TVIF_IMAGE) item.iImage = image;
        if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = selected;
    }
    if (item.mask & TVIF_PARAM) item.lParam = n.lParam;
    if (item.mask & TVIF_STATE) item.state = n.state & item.stateMask;
    if (item.mask & TVIF_CHILDREN)
        item.cChildren = n.children == kChildrenAuto ? (n.first != kNil ? 1 : 0) : n.children;
    return TRUE;
}

BOOL SetItem(HWND window, TreeModel& m, const TVITEMA& item) {
    const uint32_t i = SlotOf(m, item.hItem);
    if (i == kNil) return FALSE;
    ApplyFields(m, i, item, false);
    if (item.mask & TVIF_STATE) {
        // The bits as given; an expansion change shows or hides the children's rows.
        Node& n = m.N(i);
        // The expanded bit is held back and given to SetExpanded, which adds or removes the
        // children's rows in m.rows. That call sends no notification and does not require the item
        // to have children.
        const UINT mask = item.stateMask & ~static_cast<UINT>(TVIS_EXPANDED);
        n.state = (n.state & ~mask) | (item.state & mask);
        if (item.stateMask & TVIS_EXPANDED)
            SetExpanded(window, m, i, (item.state & TVIS_EXPANDED) != 0, false, false);
    }
    Changed(window, m);
    return TRUE;
}

// ---- geometry and hit tests ---------------------------------------------------------------------

// The row in view at the given row number from the top one, kNil past the last.
uint32_t RowInView(const TreeModel& m, int k) {
    uint32_t r = m.top;
    for (; r != kNil && k > 0; --k)
        r = NextRow(m, r);
    return r;
}

// A device context to measure texts in the control's font; DeleteDC after use.
HDC MeasureDc(HWND window) {
    HDC dc = CreateCompatibleDC(nullptr);
    Window* w = Find(window);
    if (dc && w && w->font) SelectObject(dc, w->font);
    return dc;
}

// A point outside the client area gives only direction flags, two of them at a corner, and no
// item. Inside, the row is found by stepping from the top row: with rows 16 high, y = 35 is row 2
// from the top. A row cut off at the bottom edge counts too.
HTREEITEM HitTest(HWND window, TreeModel& m, TVHITTESTINFO& info) {
    Sync(window, m);
    RECT client{};
    GetClientRect(window, &client);
    const POINT pt = info.pt;
    info.flags = 0;
    info.hItem = nullptr;
    if (pt.x < 0) info.flags |= TVHT_TOLEFT;
    if (pt.x >= client.right) info.flags |= TVHT_TORIGHT;
    if (pt.y < 0) info.flags |= TVHT_ABOVE;
    if (pt.y >= client.bottom) info.flags |= TVHT_BELOW;
    if (info.flags) return nullptr;
    const uint32_t i = RowInView(m, pt.y / RowHeight(window, m));
    if (i == kNil) {
        info.flags = TVHT_NOWHERE;
        return nullptr;
    }
    Window* w = Find(window);
    HDC dc = MeasureDc(window);
    const RowLayout row = LayoutRow(window, *w, m, i, dc);
    DeleteDC(dc);
    const int column = ColumnOf(*w, m, i);
    if (pt.x < row.content) {
        // The button lies in the last indent step before the content. With an indent of 19 and
        // column 2, the content starts at 38, x from 19 to 37 is the button and anything left of
        // it is plain indent. In column 0 there is no room for one.
        const bool onButton = (w->style & TVS_HASBUTTONS) && column >= 1 && pt.x >= (column - 1) * m.indent &&
                              HasChildren(window, m, i);
        info.flags = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if (pt.x < row.stateRight) {
        info.flags = TVHT_ONITEMSTATEICON;
    } else if (pt.x < row.imageRight) {
        info.flags = TVHT_ONITEMICON;
    } else if (pt.x < row.labelRight) {
        info.flags = TVHT_ONITEMLABEL;
    } else {
        info.flags = TVHT_ONITEMRIGHT;
    }
    info.hItem = HandleOf(m, i);
    return info.hItem;
}

BOOL ItemRect(HWND window, TreeModel& m, uint32_t i, bool textOnly, RECT& rect) {
    // An item under a collapsed ancestor has no rectangle. One that is merely scrolled out of view
    // has: its row number relative to the top is negative, or past the page.
    if (!Shown(m, i)) return FALSE;
    const int64_t row = int64_t{RowNumber(window, m, i)} - m.topIndex;
    const int height = RowHeight(window, m);
    RECT client{};
    GetClientRect(window, &client);
    // Held to half the 32-bit range so that adding the height cannot overflow for rows far away.
    // With row 12, top row 10 and a height of 16, the rectangle runs from 32 to 48.
    const auto top = static_cast<LONG>(std::clamp<int64_t>(row * height, INT32_MIN / 2, INT32_MAX / 2));
    rect = RECT{0, top, client.right, top + height};
    if (textOnly) {
        Window* w = Find(window);
        HDC dc = MeasureDc(window);
        const RowLayout layout = LayoutRow(window, *w, m, i, dc);
        DeleteDC(dc);
        rect.left = layout.labelLeft;
        rect.right = layout.labelRight;
    }
    return TRUE;
}

// ---- the user -----------------------------------------------------------------------------------

// After a right click: the drop target it showed gives way to the one before, unless the parent set
// the highlight meanwhile (to that item or another).
void EndRightDrop(HWND window, TreeModel& m) {
    // The remembered target is cleared first, so a second call does nothing. A highlight set
    // through TVM_SELECTITEM is left alone even if it is the same item, which is what
    // dropSetByCaller records.
    const uint32_t shown = m.rightDrop;
    m.rightDrop = kNil;
    if (shown == kNil || m.drop != shown || m.dropSetByCaller) return;
    const uint32_t before = m.dropBeforeRight;
    SetDrop(window, m, before);
}

void ToggleByUser(HWND window, TreeModel& m, uint32_t i) {
    SetExpanded(window, m, i, !(m.N(i).state & TVIS_EXPANDED), true);
}

// A click on the state image of a tree with check boxes: the item shows the next state image, after
// the last one the first that is no blank (with the check boxes: unchecked and checked in turn).
void ToggleStateImage(HWND window, TreeModel& m, uint32_t i) {
    const int images = m.stateImages ? ImageList_GetImageCount(m.stateImages) : 0;
    // Image 0 is the blank, so at least two are needed for something to switch to; this also keeps
    // the divisor below from being zero.
    if (images < 2) return;
    Node& n = m.N(i);
    // With three images the index goes 1 % 2 + 1 = 2, then 2 % 2 + 1 = 1, and an item showing the
    // blank goes to 1. The index lives in the four state bits from bit 12 up.
    const UINT index = ((n.state & TVIS_STATEIMAGEMASK) >> 12) % static_cast<UINT>(images - 1) + 1;
    n.state = (n.state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(index & 0xF);
    Changed(window, m);
}

void KeyDown(HWND window, TreeModel& m, WPARAM key) {
    NMTVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    NotifyParent(window, TVN_KEYDOWN, nm.hdr);
    // Read after TVN_KEYDOWN, because its handler may move the caret or delete the item. Without a
    // caret the keys that move by rows begin at the first row.
    const uint32_t caret = m.caret;
    uint32_t target = kNil;
    const int page = std::max(PageRows(window, m), 1);
    switch (key) {
    case VK_UP:
        target = caret == kNil ? FirstRow(m) : PreviousRow(m, caret);
        break;
    case VK_DOWN:
        target = caret == kNil ? FirstRow(m) : NextRow(m, caret);
        break;
    case VK_HOME:
        target = FirstRow(m);
        break;
    case VK_END:
        for (uint32_t r = caret == kNil ? FirstRow(m) : caret; r != kNil; r = NextRow(m, r))
            target = r;
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        target = caret == kNil ? FirstRow(m) : caret;
        // A page less one row: with 10 rows to the page, Page Down takes the caret from the top
        // row to the last whole one in view. It stops at either end of the tree.
        for (int k = 0; k < page - 1 && target != kNil; ++k) {
            const uint32_t step = key == VK_NEXT ? NextRow(m, target) : PreviousRow(m, target);
            if (step == kNil) break;
            target = step;
        }
        break;
    }
    case VK_LEFT:
        if (caret == kNil) break;
        // An open item closes first; a closed or childless one sends the caret to its parent. The
        // right arrow mirrors this: it opens the item, and the next press goes to the first child.
        if ((m.N(caret).state & TVIS_EXPANDED) && HasChildren(window, m, caret))
            SetExpanded(window, m, caret, false, true);
        else if (m.N(caret).parent != kRoot)
            target = m.N(caret).parent;
        break;
    case VK_RIGHT:
        if (caret == kNil || !HasChildren(window, m, caret)) break;
        if (!(m.N(caret).state & TVIS_EXPANDED))
            SetExpanded(window, m, caret, true, true);
        else
            target = m.N(caret).first;
        break;
    default:
        break;
    }
    // The target is kNil when there was nowhere to go, for instance above the first row, and the
    // caret then stays.
    if (target != kNil && target != caret) SelectCaret(window, m, target, TVC_BYKEYBOARD);
}

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    TreeModel& m = ModelOf<TreeModel>(*w);
    switch (message) {
    case TVM_INSERTITEMA: {
        const auto* is = reinterpret_cast<const TVINSERTSTRUCTA*>(lParam);
        // Refused while a deletion or a callback sort is running, since new links would upset the
        // walk in progress. The caller gets a null handle, as it does for a failed insertion.
        return is && !m.deleting ? reinterpret_cast<LRESULT>(HandleOf(m, Insert(window, m, *is))) : 0;
    }
    case TVM_DELETEITEM: {
        const auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (m.deleting) return FALSE;
        if (item == nullptr || item == TVI_ROOT) {
            DeleteAll(window, m);
            return TRUE;
        }
        const uint32_t i = SlotOf(m, item);
        if (i == kNil) return FALSE;
        Delete(window, m, i, false);
        return TRUE;
    }
    case TVM_EXPAND: {
        const uint32_t i = SlotOf(m, reinterpret_cast<HTREEITEM>(lParam));
        if (i == kNil) return FALSE;
        const UINT code = static_cast<UINT>(wParam) & 0x3;
        const bool expanded = (m.N(i).state & TVIS_EXPANDED) != 0;
        const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !expanded);
        if (code == 0) return FALSE;
        // Only an item that has not been expanded before notifies. The bit is set by SetExpanded
        // or by an insertion in the open state.
        const bool notify = !(m.N(i).state & TVIS_EXPANDEDONCE);
        if (!expand && (wParam & TVE_COLLAPSERESET)) {
            if (m.deleting) return FALSE;
            SetExpanded(window, m, i, false, notify);
            // With the children gone, TVIS_EXPANDEDONCE is cleared as well, so the next expansion
            // notifies the parent again and gives it the chance to supply them anew.
            while (m.N(i).first != kNil)
                Delete(window, m, m.N(i).first, false);
            m.N(i).state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
            Changed(window, m);
            return TRUE;
        }
        return SetExpanded(window, m, i, expand, notify) ? TRUE : FALSE;
    }
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return FALSE;
        HTREEITEM item = nullptr;
        // The caller puts the item's handle into the first bytes of the rectangle that receives
        // the answer. It is copied out before ItemRect overwrites it.
        std::memcpy(&item, rect, sizeof item);
        const uint32_t i = SlotOf(m, item);
        return i != kNil && ItemRect(window, m, i, wParam != 0, *rect);
    }
    case TVM_GETCOUNT:
        return m.count;
    case TVM_GETINDENT:
        return m.indent;
    case TVM_SETINDENT:
        m.indent = std::clamp(static_cast<int>(wParam), 0, 1000);
        Changed(window, m);
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE    ? m.stateImages
                                         : wParam == TVSIL_NORMAL ? m.normal
                                                                  : nullptr);
    case TVM_SETIMAGELIST: {
        if (wParam != TVSIL_NORMAL && wParam != TVSIL_STATE) return 0;
        HIMAGELIST& slot = wParam == TVSIL_STATE ? m.stateImages : m.normal;
        HIMAGELIST previous = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(window, m);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TVM_GETNEXTITEM: {
        const auto from = reinterpret_cast<HTREEITEM>(lParam);
        uint32_t i = SlotOf(m, from);
        uint32_t answer = kNil;
        switch (wParam & 0xFF) {
        case TVGN_ROOT:
            answer = m.N(kRoot).first;
            break;
        case TVGN_CARET:
            answer = m.caret;
            break;
        case TVGN_DROPHILITE:
            answer = m.drop;
            break;
        case TVGN_FIRSTVISIBLE:
            Sync(window, m);
            answer = m.top;
            break;
        case TVGN_LASTVISIBLE:
            // Walks on to the last row of the tree, which may lie far below the window: "visible"
            // here means not hidden by a collapsed ancestor.
            for (uint32_t r = m.top == kNil ? FirstRow(m) : m.top; r != kNil; r = NextRow(m, r))
                answer = r;
            break;
        case TVGN_CHILD:
            if (from == nullptr || from == TVI_ROOT) i = kRoot;
            if (i != kNil) answer = m.N(i).first;
            break;
        case TVGN_NEXT:
            if (i != kNil) answer = m.N(i).next;
            break;
        case TVGN_PREVIOUS:
            if (i != kNil) answer = m.N(i).prev;
            break;
        case TVGN_PARENT:
            if (i != kNil && m.N(i).parent != kRoot) answer = m.N(i).parent;
            break;
        case TVGN_NEXTVISIBLE:
            if (i != kNil && Shown(m, i)) answer = NextRow(m, i);
            break;
        case TVGN_PREVIOUSVISIBLE:
            if (i != kNil && Shown(m, i)) answer = PreviousRow(m, i);
            break;
        default:
            break;
        }
        return reinterpret_cast<LRESULT>(HandleOf(m, answer));
    }
    case TVM_SELECTITEM: {
        const auto item = reinterpret_cast<HTREEITEM>(lParam);
        const uint32_t i = SlotOf(m, item);
        // A null item is allowed and clears the caret or the drop highlight. A handle that is not
        // null but names no live item is an error and changes nothing.
        if (item != nullptr && i == kNil) return FALSE;
        switch (wParam & 0xFF) {
        case TVGN_CARET:
            return SelectCaret(window, m, i, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
            SetDrop(window, m, i);
            // Set even when the highlight was already on this item, so that EndRightDrop leaves
            // the caller's choice in place after a right click.
            m.dropSetByCaller = true;
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (i == kNil) return FALSE;
            ExpandAncestors(window, m, i);
            ScrollTo(window, m, RowNumber(window, m, i));
            return TRUE;
        default:
            return FALSE;
        }
    }
    case TVM_GETITEMA: {
        auto* item = reinterpret_cast<TVITEMA*>(lParam);
        return item ? GetItem(window, m, *item) : FALSE;
    }
    case TVM_SETITEMA: {
        const auto* item = reinterpret_cast<const TVITEMA*>(lParam);
        return item ? SetItem(window, m, *item) : FALSE;
    }
    case TVM_GETITEMSTATE: {
        const uint32_t i = SlotOf(m, reinterpret_cast<HTREEITEM>(wParam));
        return i == kNil ? 0 : static_cast<LRESULT>(m.N(i).state & static_cast<UINT>(lParam));
    }
    case TVM_GETVISIBLECOUNT:
        return PageRows(window, m);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        return info ? reinterpret_cast<LRESULT>(HitTest(window, m, *info)) : 0;
    }
    case TVM_ENSUREVISIBLE: {
        const uint32_t i = SlotOf(m, reinterpret_cast<HTREEITEM>(lParam));
        if (i == kNil) return FALSE;
        EnsureVisible(window, m, i);
        return TRUE;
    }
    case TVM_SORTCHILDREN: {
        const auto item = reinterpret_cast<HTREEITEM>(lParam);
        const uint32_t parent = item == nullptr || item == TVI_ROOT ? kRoot : SlotOf(m, item);
        if (parent == kNil) return FALSE;
        SortChildren(window, m, parent, [&](uint32_t a, uint32_t b) {
            return lstrcmpiA(m.N(a).text.c_str(), m.N(b).text.c_str()) < 0;
        });
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort || !sort->lpfnCompare) return FALSE;
        const uint32_t parent =
            sort->hParent == nullptr || sort->hParent == TVI_ROOT ? kRoot : SlotOf(m, sort->hParent);
        if (parent == kNil) return FALSE;
        // The callback may neither delete nor insert items meanwhile.
        ++m.deleting;
        SortChildren(window, m, parent, [&](uint32_t a, uint32_t b) {
            // The callback sees the items' lParam values and not their handles; a negative result
            // puts the first one ahead.
            return sort->lpfnCompare(m.N(a).lParam, m.N(b).lParam, sort->lParam) < 0;
        });
        --m.deleting;
        return TRUE;
    }
    case TVM_GETITEMHEIGHT:
        return RowHeight(window, m);
    case TVM_SETITEMHEIGHT: {
        const int previous = RowHeight(window, m);
        const int height = static_cast<int>(static_cast<SHORT>(LOWORD(wParam)));
        // Zero or less brings back the automatic height worked out in RowHeight. Odd heights go
        // down by one unless the style allows them, so 17 becomes 16, while 1 stays 1 and does not
        // turn into the automatic 0.
        m.itemHeight = height <= 0 ? 0 : std::min(height, 1000);
        if (m.itemHeight > 1 && (m.itemHeight & 1) && !(w->style & TVS_NONEVENHEIGHT)) --m.itemHeight;
        Changed(window, m);
        return previous;
    }
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m.edit);
    case TVM_EDITLABELA: {
        const uint32_t i = SlotOf(m, reinterpret_cast<HTREEITEM>(lParam));
        return i == kNil || m.deleting ? 0 : reinterpret_cast<LRESULT>(BeginLabelEdit(window, m, i));
    }
    case TVM_ENDEDITLABELNOW:
        return EndLabelEdit(window, m, wParam != 0) ? TRUE : FALSE;
    case TVM_CREATEDRAGIMAGE: {
        const uint32_t i = SlotOf(m, reinterpret_cast<HTREEITEM>(lParam));
        return i == kNil ? 0 : reinterpret_cast<LRESULT>(CreateDragImage(window, m, i));
    }
    case WM_TIMER:
        if (wParam != kEditTimer) return DefWindowProcA(window, message, wParam, lParam);
        // The timer would repeat, so it is stopped at its first tick. Editing starts only if the
        // control still has the focus and a caret, as both can change during the wait.
        KillTimer(window, kEditTimer);
        if (m.caret != kNil && GetFocus() == window) BeginLabelEdit(window, m, m.caret);
        return 0;
    case WM_CREATE:
        if ((w->style & TVS_CHECKBOXES) && !m.checkImages) {
            m.checkImages = MakeCheckImages();
            if (!m.stateImages) m.stateImages = m.checkImages;
        }
        Sync(window, m);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        Changed(window, m);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETFONT: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        // Forgets the measured text height, so RowHeight measures again with the window's font
        // when Changed next needs the page size.
        m.textHeight = 0;
        Changed(window, m);
        return result;
    }
    case WM_ERASEBKGND: {
        // The window colour; a subclass may paint over it before the rows are painted.
        if (!wParam) return 0;
        RECT client{};
        GetClientRect(window, &client);
        FillSolid(reinterpret_cast<HDC>(wParam), client, GetSysColor(COLOR_WINDOW));
        return 1;
    }
    case WM_SETREDRAW: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        if (wParam) Changed(window, m);
        return result;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(window, &ps)) {
            PaintTree(window, m, dc, ps.rcPaint, ps.fErase != FALSE);
            EndPaint(window, &ps);
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        if (wParam) {
            RECT client{};
            GetClientRect(window, &client);
            PaintTree(window, m, reinterpret_cast<HDC>(wParam), client);
        }
        return 0;
    case WM_VSCROLL: {
        // An open label edit is ended, not cancelled, before the rows move away from under it.
        EndLabelEdit(window, m, false);
        const int page = std::max(PageRows(window, m), 1);
        Sync(window, m);
        const int64_t top = m.topIndex;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollTo(window, m, top - 1);
            break;
        case SB_LINEDOWN:
            ScrollTo(window, m, top + 1);
            break;
        case SB_PAGEUP:
            ScrollTo(window, m, top - page);
            break;
        case SB_PAGEDOWN:
            ScrollTo(window, m, top + page);
            break;
        case SB_TOP:
            ScrollTo(window, m, 0);
            break;
        case SB_BOTTOM:
            // One past the last row number is fine here: ScrollTo holds it to the last full page.
            ScrollTo(window, m, m.rows);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The tracking position holds all 32 bits; the message only 16.
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(window, SB_VERT, &si);
            ScrollTo(window, m, si.nTrackPos);
            break;
        }
        default:
            break;
        }
        return 0;
    }
    case WM_SETFOCUS:
        Changed(window, m);
        NotifyCode(window, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Changed(window, m);
        NotifyCode(window, NM_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        KeyDown(window, m, wParam);
        return 0;
    case WM_LBUTTONDOWN: {
        KillTimer(window, kEditTimer);
        // Noted before the focus is taken, since a click that only brings the focus to the control
        // must not start a label edit.
        const bool hadFocus = GetFocus() == window;
        if (!hadFocus) SetFocus(window);
        TVHITTESTINFO info{};
        info.pt = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const uint32_t i = SlotOf(m, HitTest(window, m, info));
        if (info.flags & TVHT_ONITEMBUTTON) {
            ToggleByUser(window, m, i);
            return 0;
        }
        // A check box toggles as it is pressed; its click is told on the release but selects nothing.
        const bool onBox = (info.flags & TVHT_ONITEMSTATEICON) && (w->style & TVS_CHECKBOXES);
        if (onBox) ToggleStateImage(window, m, i);
        const bool onItem =
            !onBox && ((info.flags & TVHT_ONITEM) || ((w->style & TVS_FULLROWSELECT) &&
                                                       (info.flags & (TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))));
        // Nothing is selected yet: the release does that, and a move far enough turns the press
        // into a drag. The mouse is captured so that the release arrives even outside the window.
        m.pressing = true;
        m.pressItem = onItem ? i : kNil;
        m.pressPoint = info.pt;
        m.pressOnCaretLabel = hadFocus && i != kNil && i == m.caret && (info.flags & TVHT_ONITEMLABEL) &&
                              (w->style & TVS_EDITLABELS);
        SetCapture(window);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!m.pressing || m.pressItem == kNil || !(wParam & MK_LBUTTON)) return 0;
        const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (std::abs(pt.x - m.pressPoint.x) < kDragDistance &&
            std::abs(pt.y - m.pressPoint.y) < kDragDistance)
            return 0;
        const uint32_t item = m.pressItem;
        // Cleared before the capture goes, so the button release that follows a drag is no longer
        // taken for a click. The drag is reported with the point of the press, where the item was,
        // not the present one.
        m.pressing = false;
        if (GetCapture() == window) ReleaseCapture();
        if (!(w->style & TVS_DISABLEDRAGDROP))
            NotifyTree(window, m, TVN_BEGINDRAGA, 0, kNil, item, m.pressPoint);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!m.pressing) return 0;
        m.pressing = false;
        const uint32_t item = m.pressItem;
        if (GetCapture() == window) ReleaseCapture();
        // The click is told before the selection moves; a non-zero answer keeps the selection.
        if (NotifyCode(window, NM_CLICK) == 0 && item != kNil && m.N(item).live)
            SelectCaret(window, m, item, TVC_BYMOUSE);
        // The edit waits for the double-click time, so that the second press of a double click can
        // still stop the timer and open the item instead.
        if (m.pressOnCaretLabel && item != kNil && item == m.caret) SetTimer(window, kEditTimer, GetDoubleClickTime(), nullptr);
        m.pressOnCaretLabel = false;
        return 0;
    }
    case WM_CAPTURECHANGED:
        m.pressing = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        KillTimer(window, kEditTimer);
        TVHITTESTINFO info{};
        info.pt = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const uint32_t i = SlotOf(m, HitTest(window, m, info));
        if (NotifyCode(window, NM_DBLCLK) == 0 && i != kNil && m.N(i).live && (info.flags & TVHT_ONITEM))
            ToggleByUser(window, m, i);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        KillTimer(window, kEditTimer);
        if (GetFocus() != window) SetFocus(window);
        m.rightPressing = true;
        // The item under the press shows as the drop target until the click has been told.
        TVHITTESTINFO info{};
        info.pt = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const uint32_t i = SlotOf(m, HitTest(window, m, info));
        // Only a press on the item proper marks it, not one on the indent or to the right of the
        // label. The previous highlight is saved before SetDrop replaces it.
        m.rightDrop = (info.flags & TVHT_ONITEM) ? i : kNil;
        m.dropBeforeRight = m.drop;
        m.dropSetByCaller = false;
        if (m.rightDrop != kNil) SetDrop(window, m, m.rightDrop);
        return 0;
    }
    case WM_RBUTTONUP: {
        if (!m.rightPressing) return 0;
        m.rightPressing = false;
        // A zero answer lets the click go on as WM_CONTEXTMENU to the parent, with the point
        // turned into screen coordinates.
        if (NotifyCode(window, NM_RCLICK) == 0) {
            POINT screen{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            ClientToScreen(window, &screen);
            if (HWND parent = GetParent(window))
                SendMessageA(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                             MAKELPARAM(screen.x, screen.y));
        }
        // Either handler may have destroyed the window, and the model with it, so the window is
        // checked before `m` is used again.
        if (IsWindow(window)) EndRightDrop(window, m);
        return 0;
    }
    case WM_DESTROY:
        KillTimer(window, kEditTimer);
        EndLabelEdit(window, m, true);
        // Emptying the tree here still sends TVN_DELETEITEM for the items, so the parent can
        // release what it keeps in their lParam.
        DeleteAll(window, m);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Proc(window, message, wParam, lParam);
}

// Runs during static initialisation and files the registering function under ICC_TREEVIEW_CLASSES.
// The comma expression merely gives the constant a value.
[[maybe_unused]] const bool registered =
    (AddCommonControlClass(ICC_TREEVIEW_CLASSES, &RegisterTreeViewClass), true);

} // namespace

// ---- shared with the painting -------------------------------------------------------------------

HTREEITEM ItemHandle(const TreeModel& m, uint32_t i) {
    return HandleOf(m, i);
}

uint32_t ItemSlot(const TreeModel& m, HTREEITEM item) {
    return SlotOf(m, item);
}

bool SelectItem(HWND window, TreeModel& m, uint32_t i) {
    return SelectCaret(window, m, i, TVC_UNKNOWN);
}

void EnsureItemVisible(HWND window, TreeModel& m, uint32_t i) {
    EnsureVisible(window, m, i);
}

bool LabelRect(HWND window, TreeModel& m, uint32_t i, RECT& rect) {
    return ItemRect(window, m, i, true, rect) != FALSE;
}

void DescribeItem(TreeModel& m, uint32_t i, TVITEMA& item) {
    Describe(m, i, item);
}

void ItemChanged(HWND window, TreeModel& m) {
    Changed(window, m);
}

HDC MeasureContext(HWND window) {
    return MeasureDc(window);
}

bool Expanded(const TreeModel& m, uint32_t i) {
    return i == kRoot || (m.N(i).state & TVIS_EXPANDED);
}

// Looks at the ancestors alone: the item's own expanded bit does not matter, and a shown item may
// still be scrolled out of view. The cost is one step for each level.
bool Shown(const TreeModel& m, uint32_t i) {
    for (uint32_t p = m.N(i).parent; p != kRoot && p != kNil; p = m.N(p).parent)
        if (!(m.N(p).state & TVIS_EXPANDED)) return false;
    return true;
}

uint32_t FirstRow(const TreeModel& m) {
    return m.N(kRoot).first;
}

uint32_t NextRow(const TreeModel& m, uint32_t i) {
    // Rows run parent first, then children: an open item is followed by its first child, any other
    // by whatever comes after its subtree.
    if ((m.N(i).state & TVIS_EXPANDED) && m.N(i).first != kNil) return m.N(i).first;
    return AfterSubtree(m, i);
}

uint32_t PreviousRow(const TreeModel& m, uint32_t i) {
    uint32_t j = m.N(i).prev;
    // With A open and holding A1 and A2, followed by B, the row before A1 is A, and the row before
    // B is A2, found by going down the last children of A as long as they are open.
    if (j == kNil) return m.N(i).parent == kRoot ? kNil : m.N(i).parent;
    while ((m.N(j).state & TVIS_EXPANDED) && m.N(j).last != kNil)
        j = m.N(j).last;
    return j;
}

bool HasChildren(HWND window, TreeModel& m, uint32_t i) {
    const Node& n = m.N(i);
    // Three cases: the links decide, the parent is asked, or a stored number is taken as it is. In
    // the last two an item can claim children that are not in the tree yet, which is how a parent
    // fills branches on demand.
    if (n.children == kChildrenAuto) return n.first != kNil;
    if (n.children != I_CHILDRENCALLBACK) return n.children != 0;
    TVITEMA asked{};
    AskParent(window, m, i, TVIF_CHILDREN, asked, nullptr, 0);
    return asked.cChildren != 0;
}

int ItemText(HWND window, TreeModel& m, uint32_t i, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const Node& n = m.N(i);
    const char* text = n.text.c_str();
    if (n.textCallback) {
        TVITEMA asked{};
        AskParent(window, m, i, TVIF_TEXT, asked, buffer, size);
        text = asked.pszText ? asked.pszText : "";
    }
    // The parent wrote into the buffer and may have filled it to the end, so the last byte is
    // forced to be the terminator before the length is taken.
    if (text == buffer) {
        buffer[size - 1] = '\0';
        return static_cast<int>(std::strlen(buffer));
    }
    // Cuts the text to fit and returns its length without the terminator: "folder" with a size of
    // 5 gives "fold" and 4. The move copes with overlap, since the parent's pointer may lead into
    // the same buffer.
    const int length = static_cast<int>(std::min<size_t>(std::strlen(text), static_cast<size_t>(size - 1)));
    std::memmove(buffer, text, static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

int ItemImage(HWND window, TreeModel& m, uint32_t i) {
    const Node& n = m.N(i);
    // The selected image goes by m.caret, not by the TVIS_SELECTED bit. Just the one image that is
    // needed is asked of the parent.
    const bool selected = i == m.caret;
    const int image = selected ? n.selectedImage : n.image;
    if (image != I_IMAGECALLBACK) return image;
    TVITEMA asked{};
    AskParent(window, m, i, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, asked, nullptr, 0);
    return selected ? asked.iSelectedImage : asked.iImage;
}

int RowHeight(HWND window, TreeModel& m) {
    if (m.itemHeight > 0) return m.itemHeight;
    // The text height is measured once and kept until the font changes; 13 stands in when
    // measuring fails. A text 13 high gives rows of 16, and an image 20 high raises them to 20.
    // The result is at least 1, because callers divide by it.
    if (m.textHeight == 0) {
        HDC dc = MeasureDc(window);
        TEXTMETRICA tm{};
        if (dc && GetTextMetricsA(dc, &tm)) m.textHeight = static_cast<int>(tm.tmHeight);
        if (dc) DeleteDC(dc);
        if (m.textHeight <= 0) m.textHeight = 13;
    }
    int height = m.textHeight + 3;
    int cx = 0, cy = 0;
    if (m.normal && ImageList_GetIconSize(m.normal, &cx, &cy)) height = std::max(height, cy);
    if (m.stateImages && ImageList_GetIconSize(m.stateImages, &cx, &cy)) height = std::max(height, cy);
    return std::max(height, 1);
}

int PageRows(HWND window, TreeModel& m) {
    RECT client{};
    GetClientRect(window, &client);
    // Counts whole rows: a client height of 100 with rows of 16 gives 6. It can be 0 in a very low
    // window, so callers that scroll by it use at least 1.
    return std::max(0, static_cast<int>(client.bottom) / RowHeight(window, m));
}

int ColumnOf(const Window& w, const TreeModel& m, uint32_t i) {
    // Lines or buttons at the root take one more column, which makes room for the buttons of the
    // top-level items.
    const bool atRoot = (w.style & TVS_LINESATROOT) && (w.style & (TVS_HASLINES | TVS_HASBUTTONS));
    return static_cast<int>(m.N(i).level) + (atRoot ? 1 : 0);
}

RowLayout LayoutRow(HWND window, const Window& w, TreeModel& m, uint32_t i, HDC measure) {
    RowLayout row;
    // Places the parts from left to right. With an indent of 19, column 1, two 16-wide images and
    // a text 40 wide, the content starts at 19, the images end at 35 and 51, and the label runs
    // from 51 to 95. Without a device context the text counts as 0 wide.
    row.content = ColumnOf(w, m, i) * m.indent;
    int x = row.content;
    int cx = 0, cy = 0;
    row.stateLeft = x;
    if (m.stateImages && ImageList_GetIconSize(m.stateImages, &cx, &cy)) {
        x += cx;
        row.stateHeight = cy;
    }
    row.stateRight = x;
    row.imageLeft = x;
    if (m.normal && ImageList_GetIconSize(m.normal, &cx, &cy)) {
        x += cx;
        row.imageHeight = cy;
    }
    row.imageRight = x;
    row.length = ItemText(window, m, i, row.text, sizeof row.text);
    SIZE size{0, 0};
    if (measure && row.length > 0) GetTextExtentPoint32A(measure, row.text, row.length, &size);
    row.labelLeft = x;
    row.labelRight = x + static_cast<int>(size.cx) + 4;
    return row;
}

void Sync(HWND window, TreeModel& m) {
    Window* w = Find(window);
    if (!w) return;
    // Puts the top row right before anything relies on it: one that was deleted or has disappeared
    // under a collapsed item gives way to the first row.
    if (m.top == kNil || !m.N(m.top).live || !Shown(m, m.top)) {
        m.top = FirstRow(m);
        m.topKnown = false;
    }
    if (!m.topKnown) {
        uint32_t index = 0;
        for (uint32_t r = FirstRow(m); r != kNil && r != m.top; r = NextRow(m, r))
            ++index;
        m.topIndex = m.top == kNil ? 0 : index;
        m.topKnown = true;
    }
    const int page = PageRows(window, m);
    // The highest top row that still fills the page. With 12 rows and a page of 10 it is 2, so a
    // top row numbered 5 steps back three rows, and no empty space is left below the last one.
    const uint32_t last = m.rows > static_cast<uint32_t>(std::max(page, 1))
                              ? m.rows - static_cast<uint32_t>(std::max(page, 1))
                              : 0;
    while (m.topIndex > last && m.top != kNil) {
        const uint32_t previous = PreviousRow(m, m.top);
        if (previous == kNil) break;
        m.top = previous;
        --m.topIndex;
    }
    // The border and the vertical bar, shown while the rows do not fit.
    const int border = (w->style & WS_BORDER) ? 1 : 0;
    // The scroll bar's range is 0 to rows - 1 with the page given alongside, so the furthest thumb
    // position is rows - page, the same limit as `last` above.
    const bool bar = !(w->style & TVS_NOSCROLL) && m.rows > static_cast<uint32_t>(std::max(page, 0));
    SetControlFrame(*w, border, bar, false);
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  m.rows > 0 ? static_cast<int>(std::min<uint32_t>(m.rows - 1, INT32_MAX)) : 0,
                  static_cast<UINT>(std::max(page, 0)),
                  static_cast<int>(std::min<uint32_t>(m.topIndex, INT32_MAX)),
                  0};
    SetScrollInfo(window, SB_VERT, &si, FALSE);
}

} // namespace gx::win::treeview

namespace gx {

void RegisterTreeViewClass() {
    WNDCLASSA wc{};
    // A class of this name that is already there is kept, which makes repeated calls harmless.
    if (GetClassInfoA(nullptr, WC_TREEVIEWA, &wc)) return;
    wc.lpfnWndProc = &win::treeview::TreeViewProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = WC_TREEVIEWA;
    RegisterClassA(&wc);
}

} // namespace gx
