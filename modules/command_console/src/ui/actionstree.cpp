// The recent-actions tree: adding actions as items (commands at the top level, what happened inside
// them below), the cap on the items, rebuilding from the engine's list, the colours by kind, running
// an item's text on a double click and replaying a range dragged over.
#include "actionstree.h"

#include "kvlapi_app.h"
#include "recent.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT_PTR kExpandTimer = 100; // toggles the item that the mouse rests on while dragging
constexpr UINT kExpandDelay = 500;
constexpr UINT_PTR kScrollTimer = 200; // scrolls while the drag nears or leaves the top or bottom
constexpr UINT kScrollDelay = 150;
constexpr int kRestDistance = 5;  // how far the mouse may move and still rest
constexpr int kScrollMargin = 7;  // within this of an edge the tree scrolls
constexpr int kFastDistance = 30; // farther than this outside it scrolls a third line

// The action at a list position; false when the position reads nothing.
bool ReadAction(POSITION position, int* kind, int* id, CString* text, POSITION* older = nullptr) {
    if (!position) return false;
    // Reads from the list of all actions through a copy, so the caller's position does not move;
    // `older` receives the next older entry.
    POSITION at = position;
    if (!recentNext(&at, kind, id, text, 1)) return false;
    if (older) *older = at;
    return true;
}

} // namespace

IMPLEMENT_DYNAMIC(CActionsTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CActionsTree, CTreeCtrl)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CActionsTree::OnDblClk)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CActionsTree::OnCustomDraw)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CActionsTree::CActionsTree() = default;
CActionsTree::~CActionsTree() = default;

// Puts the item last under the current command, or at the top level while there is none. The list
// position kept as item data lets colouring and running go back to the recorded action.
HTREEITEM CActionsTree::AddChild(POSITION position, const char* text) {
    HTREEITEM parent = m_hCurrentCommandItem ? m_hCurrentCommandItem : TVI_ROOT;
    HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_PARAM, text, 0, 0, 0, 0, reinterpret_cast<LPARAM>(position),
                                parent, TVI_LAST);
    if (!item) return nullptr;
    if (m_hCurrentCommandItem) Expand(m_hCurrentCommandItem, TVE_EXPAND);
    EnsureVisible(item);
    return item;
}

// Turns one action into at most one item. A tool command becomes the current top-level item and
// later actions go below it. Kind 3 is only remembered, as the name for a following kind 5.
// Actions must arrive oldest first, since each one depends on those before it.
void CActionsTree::AddAction(POSITION position, int kind, int toolId, const char* text) {
    if (!text) text = "";
    switch (kind) {
    case 1: {
        const HTREEITEM previous = m_hCurrentCommandItem;
        // Trimming may delete the previous command's item; its handle must then not reach the
        // collapse below.
        bool previousGone = false;
        if (recentIsToolCommand(kind, toolId, text)) {
            if (m_bShowCommands) {
                // The cap is checked only here, before a shown command is added, so the tree can
                // exceed it in between. With a cap of 100 and 100 items nothing goes; the new
                // command makes 101, and the next shown command trims.
                if (static_cast<int>(GetCount()) > m_nMaxItems) {
                    // The oldest commands go with everything below them; the last one always stays.
                    const BOOL visible = ::IsWindowVisible(m_hWnd);
                    // Hiding the tree avoids a repaint for each deletion. It is shown again only
                    // if it was visible before.
                    if (visible) ::ShowWindow(m_hWnd, SW_HIDE);
                    while (static_cast<int>(GetCount()) > m_nMaxItems) {
                        const HTREEITEM first = GetRootItem();
                        if (!first || !GetNextSiblingItem(first)) break;
                        if (first == previous) previousGone = true;
                        if (first == m_hCurrentCommandItem) m_hCurrentCommandItem = nullptr;
                        // Handles into the removed part must not outlive it. Testing one parent
                        // level is enough because items are added only at the top level or
                        // directly below a command.
                        for (HTREEITEM* held : {&m_hAnchorItem, &m_hRangeStart, &m_hRangeEnd})
                            if (*held && (*held == first || GetParentItem(*held) == first)) *held = nullptr;
                        DeleteItem(first);
                    }
                    if (visible) {
                        ::ShowWindow(m_hWnd, SW_SHOW);
                        Invalidate();
                        UpdateWindow();
                    }
                }
                const HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_PARAM, text, 0, 0, 0, 0,
                                                  reinterpret_cast<LPARAM>(position), TVI_ROOT, TVI_LAST);
                if (item) {
                    // Changed only after a successful insert; otherwise following actions keep
                    // going below the earlier command.
                    m_hCurrentCommandItem = item;
                    EnsureVisible(item);
                }
            }
        } else if (m_bShowOptions) {
            AddChild(position, text);
        }
        // The previous command closes only when a new one has taken its place. A keyword leaves
        // the current command as it is, so nothing collapses.
        if (previous && !previousGone && previous != m_hCurrentCommandItem) Expand(previous, TVE_COLLAPSE);
        m_strLastText.Empty();
        break;
    }
    case 2:
        if (m_bShowOptions) AddChild(position, text);
        m_strLastText.Empty();
        break;
    case 3:
        m_strLastText = text;
        break;
    case 5:
        if (m_bShowOptions) {
            // The name "Radius" followed by the value "5" shows as one item, "Radius:5".
            if (!m_strLastText.IsEmpty()) m_strLastText = m_strLastText + ":" + text;
            AddChild(position, m_strLastText);
        }
        m_strLastText.Empty();
        break;
    case 7:
    case 8:
        // Leaves before the remembered name is cleared, so a kind 5 action coming after it can
        // still use the name.
        if (kind == 8 && toolId == 0) break;
        if (m_bShowPoints) {
            CString shown = appNormalizeInput(text, TRUE);
            // When normalising leaves nothing, the recorded text is shown so that the item has a
            // label.
            if (shown.IsEmpty()) shown = text;
            AddChild(position, shown);
        }
        m_strLastText.Empty();
        break;
    default:
        break;
    }
}

// Replays the recorded actions through AddAction, so the same show options and the same cap apply
// as when they first arrived.
void CActionsTree::Rebuild() {
    const BOOL visible = ::IsWindowVisible(m_hWnd);
    if (visible) ::ShowWindow(m_hWnd, SW_HIDE);
    DeleteAllItems();
    // Deleting the items made these handles invalid, and AddAction would otherwise insert below a
    // command that no longer exists.
    m_hCurrentCommandItem = nullptr;
    m_hAnchorItem = m_hRangeStart = m_hRangeEnd = nullptr;
    m_strLastText.Empty();
    // The list's tail is its oldest action; stepping back goes to newer ones.
    for (POSITION position = recentLast(1); position;) {
        // recentPrev moves the position on, while the item must store the entry that was just
        // read.
        const POSITION at = position;
        int kind = 0, id = 0;
        CString text;
        if (!recentPrev(&position, &kind, &id, &text, 1)) break;
        AddAction(at, kind, id, text);
    }
    if (visible) {
        ::ShowWindow(m_hWnd, SW_SHOW);
        Invalidate();
        UpdateWindow();
        // Moves and resizes nothing; the frame flag makes Windows work out the non-client area
        // again after the items changed.
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

// The colour comes from the recorded action, not from the label: tool commands are red, other kind
// 1 entries green, points and values blue, options dark green. An item whose action cannot be read
// gets the menu text colour.
COLORREF CActionsTree::GetItemColor(HTREEITEM item) const {
    int kind = 0, id = 0;
    CString text;
    if (!item || !ReadAction(reinterpret_cast<POSITION>(GetItemData(item)), &kind, &id, &text))
        return ::GetSysColor(COLOR_MENUTEXT);
    if (kind == 1) return recentIsToolCommand(kind, id, text) ? RGB(200, 0, 0) : RGB(0, 140, 0);
    if (kind == 7 || (kind == 8 && id != 0)) return RGB(0, 0, 200);
    if (kind == 8 || kind == 2 || kind == 3 || kind == 5) return RGB(0, 90, 0);
    return ::GetSysColor(COLOR_MENUTEXT);
}

// Returns the recorded text, which can differ from the normalised label. An empty result means
// there is nothing to run, and the callers skip it.
CString CActionsTree::GetTextToRun(HTREEITEM item) const {
    int kind = 0, id = 0;
    CString text;
    POSITION older = nullptr;
    if (!item || !ReadAction(reinterpret_cast<POSITION>(GetItemData(item)), &kind, &id, &text, &older))
        return CString();
    if (kind != 5) return text;
    // A field value runs with its field name, the action recorded just before it.
    CString name;
    // For a recorded "Radius" followed by "5" the result is "Radius:5". Without a name the value
    // alone is not run.
    if (!ReadAction(older, nullptr, nullptr, &name) || name.IsEmpty()) return CString();
    return name + ":" + text;
}

// The double click passes FALSE, while the replay of a range passes TRUE to its own calls of
// m_runText. Nothing happens until a run function has been set.
void CActionsTree::RunItem(HTREEITEM item, BOOL synchronous) {
    const CString text = GetTextToRun(item);
    if (!text.IsEmpty() && m_runText) m_runText(text, synchronous);
}

// Walks the items in display order from start to end, both included. Items inside a collapsed
// command are not part of the walk, so they are neither highlighted nor replayed.
std::vector<HTREEITEM> CActionsTree::RangeItems() const {
    std::vector<HTREEITEM> items;
    if (!m_hRangeStart || !m_hRangeEnd) return items;
    for (HTREEITEM item = m_hRangeStart; item; item = GetNextVisibleItem(item)) {
        items.push_back(item);
        if (item == m_hRangeEnd) return items;
    }
    return {}; // the end lies not after the start
}

bool CActionsTree::InRange(HTREEITEM item) const {
    // Looks in the range stored at the start of the paint, so the tree is not walked again for
    // each drawn item.
    return std::find(m_paintRange.begin(), m_paintRange.end(), item) != m_paintRange.end();
}

void CActionsTree::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    // The first stage must ask for item notifications, or the item stage below would not be
    // reached.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        m_paintRange = RangeItems();
        *pResult = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
        // The dragged range is painted like a selection, though the control itself knows only one
        // selected item.
        const bool selected = item == GetSelectedItem() || InRange(item);
        draw->clrText = selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : GetItemColor(item);
        draw->clrTextBk = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    }
}

void CActionsTree::OnDblClk(NMHDR*, LRESULT* pResult) {
    RunItem(GetSelectedItem(), FALSE);
    *pResult = 1;
}

BOOL CActionsTree::OnEraseBkgnd(CDC* pDC) {
    // The control erases first, so the band drawn below stays on top of its background.
    const BOOL erased = static_cast<BOOL>(DefWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pDC->m_hDC), 0));
    RECT top{}, bottom{};
    if (m_hRangeStart && m_hRangeEnd && GetItemRect(m_hRangeStart, &top, FALSE) &&
        GetItemRect(m_hRangeEnd, &bottom, FALSE)) {
        RECT client{};
        GetClientRect(&client);
        // Fills the full width behind the range. GetItemRect fails for an item that is not shown,
        // and then no band is drawn; the test below skips a range whose end lies above its start.
        const RECT band{client.left, top.top, client.right, bottom.bottom};
        if (band.top < band.bottom) {
            HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
            ::FillRect(pDC->m_hDC, &band, brush);
            ::DeleteObject(brush);
        }
    }
    return erased;
}

void CActionsTree::OnLButtonDown(UINT nFlags, CPoint point) {
    // The control handles the press first, including its selection. The capture and the range are
    // set afterwards, on top of its result.
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
    const HTREEITEM item = HitTest(point);
    // A press on empty space gives a null item, and OnMouseMove then starts no range.
    m_hAnchorItem = m_hRangeStart = m_hRangeEnd = item;
    Invalidate();
    SetCapture();
    SetTimer(kScrollTimer, kScrollDelay);
}

void CActionsTree::OnMouseMove(UINT nFlags, CPoint point) {
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
    // Every move restarts the wait, so an item is toggled only after the mouse has rested on it.
    KillTimer(kExpandTimer);
    m_ptLastMouse = point;
    if (!m_hRangeStart || !(nFlags & MK_LBUTTON)) return;
    // The control lets its press capture go once the mouse moves away; the drag keeps it.
    if (::GetCapture() != m_hWnd) SetCapture();
    const HTREEITEM item = HitTest(point);
    if (!item) return;
    if (ItemHasChildren(item)) SetTimer(kExpandTimer, kExpandDelay);
    RECT anchor{};
    // The middle of the pressed item decides which end follows the mouse. With that item from 40
    // to 56 the middle is 48: at y = 60 the range end moves, at y = 20 the range start does.
    const bool below = m_hAnchorItem && GetItemRect(m_hAnchorItem, &anchor, FALSE) &&
                       point.y > (anchor.top + anchor.bottom) / 2;
    HTREEITEM& end = below ? m_hRangeEnd : m_hRangeStart;
    if (end != item) {
        end = item;
        Invalidate();
    }
}

void CActionsTree::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kExpandTimer) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        if (std::abs(cursor.x - m_ptLastMouse.x) < kRestDistance &&
            std::abs(cursor.y - m_ptLastMouse.y) < kRestDistance) {
            const HTREEITEM item = HitTest(cursor);
            // The parent of the pressed item is left alone, since collapsing it would hide the
            // item the drag began on.
            if (item && (!m_hAnchorItem || item != GetParentItem(m_hAnchorItem))) Expand(item, TVE_TOGGLE);
        }
        // A timer repeats until it is killed, so without this the item would open and close for as
        // long as the mouse rests.
        KillTimer(kExpandTimer);
        return;
    }
    if (nIDEvent == kScrollTimer) {
        // The timer runs from press to release, so a tick without the button held does nothing.
        if (!(::GetKeyState(VK_LBUTTON) & 0x8000)) return;
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        RECT client{};
        GetClientRect(&client);
        // In a client area 200 high, y = 3 scrolls one line up. At y = -10 the cursor is 10
        // outside and it scrolls two; at y = -40 it scrolls three. Between the two margins nothing
        // scrolls.
        const int fromTop = cursor.y - client.top, fromBottom = client.bottom - cursor.y;
        if (fromTop > kScrollMargin && fromBottom > kScrollMargin) return;
        const bool up = fromTop <= fromBottom;
        const int outside = up ? -fromTop : -fromBottom; // how far beyond that edge
        int lines = 1;
        if (outside > 0) ++lines;
        if (outside > kFastDistance) ++lines;
        for (int k = 0; k < lines; ++k)
            SendMessage(WM_VSCROLL, up ? SB_LINEUP : SB_LINEDOWN, 0);
        return;
    }
    // Other timers are the control's own and must reach it.
    DefWindowProc(WM_TIMER, nIDEvent, 0);
}

void CActionsTree::OnLButtonUp(UINT nFlags, CPoint point) {
    DefWindowProc(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
    KillTimer(kExpandTimer);
    KillTimer(kScrollTimer);
    RECT client{};
    GetClientRect(&client);
    // A plain click has the same start and end and replays nothing. Releasing outside the client
    // area drops the range without running it.
    if (::PtInRect(&client, point) && m_hRangeStart && m_hRangeEnd && m_hRangeStart != m_hRangeEnd) {
        // The texts are gathered before the first one runs, so the replay does not depend on item
        // handles if running a line changes the tree.
        std::vector<CString> texts;
        for (HTREEITEM item : RangeItems())
            texts.push_back(GetTextToRun(item));
        SelectItem(m_hRangeEnd);
        // Each line runs completely before the next.
        for (const CString& text : texts)
            if (!text.IsEmpty() && m_runText) m_runText(text, TRUE);
    }
    m_ptLastMouse = CPoint(-1, -1);
    // Cleared only after the range was read, and before the repaint, which then draws no band.
    m_hAnchorItem = m_hRangeStart = m_hRangeEnd = nullptr;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    Invalidate();
}
