// The task panel: groups of link items laid out in the client area, painted with a theme's colours,
// scrolled by its own bar (explorer behaviour) or by the active group's scroll buttons (the others).
#include "taskpanel/taskpanel.h"

#include <algorithm>
#include <cstring>

#include "kitdraw.h"

namespace taskpanel_impl {

// Keeps groups of link items, gives captions, bodies and items rectangles in client coordinates,
// and paints and hit-tests from those rectangles. Changes go to Changed, which lays out through
// Reposition or just repaints, and does nothing while redraw is locked or no window exists.
// Reposition also settles the scroll offset and the scroll bar, so painting and mouse handling
// rely on its last run. Mouse input goes from a hit test to a message to the owner, which may
// change the groups before it returns. Groups own their items; m_pHot and m_pPressed only point at
// them and must be cleared before an item is destroyed.
constexpr int kBarWidth = 16;      // the window's vertical scroll bar (WS_VSCROLL), at the right
constexpr int kLineStep = 20;      // a line of the scroll bar and a wheel notch
constexpr int kScrollButton = 12;  // a group's scroll button
constexpr const char* kPanelClass = "XTPTaskPanel";

void Offset(RECT& r, int dy) {
    r.top += dy;
    r.bottom += dy;
}
void Fill(CDC& dc, const RECT& r, COLORREF c) {
    dc.FillSolidRect(&r, c);
}
// A small triangle pointing up or down, centred in r.
void Arrow(CDC& dc, const RECT& r, bool up, COLORREF c) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        // The rows are 1, 3, 5 and 7 pixels wide. Pointing up, the single pixel is at cy - 2 and
        // the base at cy + 1; pointing down, the same rows are filled from the bottom.
        const int y = up ? cy - 2 + i : cy + 1 - i;
        dc.FillSolidRect(cx - i, y, 2 * i + 1, 1, c);
    }
}

} // namespace taskpanel_impl

using xtp_impl::Contains;
using xtp_impl::Frame;
using xtp_impl::Height;
using xtp_impl::Width;
using taskpanel_impl::Arrow;
using taskpanel_impl::Fill;
using taskpanel_impl::kBarWidth;
using taskpanel_impl::kLineStep;
using taskpanel_impl::kScrollButton;
using taskpanel_impl::Offset;

// ---- paint manager ------------------------------------------------------------------------------
CXTPTaskPanelPaintManager::CXTPTaskPanelPaintManager() : m_colors(ThemeColors(0)) {}

// Answers a copy of the theme's colours. The rows are indexed by theme number and the columns
// follow the field order of TASKPANEL_COLORS, so a new theme or field needs its value at the
// matching place. A number out of range gets theme 0.
TASKPANEL_COLORS CXTPTaskPanelPaintManager::ThemeColors(int t) {
    // background, caption, caption text, group body, border, item text, disabled text, hot, selected,
    // glyph
    static const TASKPANEL_COLORS kThemes[TPT_COUNT] = {
        {RGB(212, 208, 200), RGB(128, 128, 128), RGB(255, 255, 255), RGB(240, 240, 240), RGB(64, 64, 64),
         RGB(0, 0, 0), RGB(150, 150, 150), RGB(255, 255, 255), RGB(200, 200, 220), RGB(255, 255, 255)},
        {RGB(196, 218, 250), RGB(89, 135, 214), RGB(255, 255, 255), RGB(221, 236, 254), RGB(59, 97, 156),
         RGB(0, 45, 150), RGB(141, 141, 141), RGB(255, 238, 194), RGB(255, 192, 111), RGB(255, 255, 255)},
        {RGB(123, 162, 231), RGB(255, 255, 255), RGB(33, 93, 198), RGB(214, 223, 247), RGB(255, 255, 255),
         RGB(33, 93, 198), RGB(150, 160, 190), RGB(198, 211, 247), RGB(170, 190, 240), RGB(33, 93, 198)},
        {RGB(255, 255, 255), RGB(212, 208, 200), RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128),
         RGB(0, 0, 128), RGB(160, 160, 160), RGB(230, 230, 230), RGB(210, 210, 210), RGB(0, 0, 0)},
        {RGB(246, 246, 246), RGB(219, 216, 209), RGB(0, 0, 0), RGB(252, 252, 249), RGB(132, 130, 132),
         RGB(0, 0, 0), RGB(167, 166, 170), RGB(182, 189, 210), RGB(212, 213, 216), RGB(0, 0, 0)},
        {RGB(239, 243, 255), RGB(198, 211, 247), RGB(33, 93, 198), RGB(255, 255, 255), RGB(148, 166, 214),
         RGB(33, 93, 198), RGB(160, 170, 200), RGB(225, 233, 255), RGB(193, 210, 238), RGB(33, 93, 198)},
        {RGB(128, 128, 128), RGB(192, 192, 192), RGB(0, 0, 0), RGB(128, 128, 128), RGB(64, 64, 64),
         RGB(255, 255, 255), RGB(200, 200, 200), RGB(160, 160, 160), RGB(96, 96, 96), RGB(0, 0, 0)},
        {RGB(245, 244, 240), RGB(225, 222, 208), RGB(0, 0, 0), RGB(245, 244, 240), RGB(173, 170, 156),
         RGB(0, 0, 0), RGB(172, 168, 153), RGB(193, 210, 238), RGB(225, 230, 232), RGB(90, 90, 90)},
        {RGB(255, 255, 255), RGB(236, 233, 216), RGB(0, 0, 0), RGB(255, 255, 255), RGB(172, 168, 153),
         RGB(0, 0, 0), RGB(172, 168, 153), RGB(49, 106, 197), RGB(220, 220, 255), RGB(0, 0, 0)},
        {RGB(250, 250, 250), RGB(192, 192, 192), RGB(0, 0, 0), RGB(250, 250, 250), RGB(128, 128, 128),
         RGB(0, 0, 0), RGB(160, 160, 160), RGB(182, 189, 210), RGB(133, 146, 181), RGB(64, 64, 64)},
        {RGB(224, 255, 224), RGB(0, 128, 64), RGB(255, 255, 255), RGB(240, 255, 240), RGB(0, 96, 48),
         RGB(0, 64, 0), RGB(128, 160, 128), RGB(200, 240, 200), RGB(160, 220, 160), RGB(255, 255, 255)},
        {RGB(227, 239, 255), RGB(158, 190, 245), RGB(0, 0, 0), RGB(227, 239, 255), RGB(101, 147, 207),
         RGB(0, 0, 0), RGB(141, 141, 141), RGB(255, 238, 194), RGB(251, 230, 148), RGB(0, 0, 0)},
        {RGB(89, 135, 214), RGB(3, 56, 148), RGB(255, 255, 255), RGB(200, 220, 250), RGB(0, 45, 150),
         RGB(0, 0, 0), RGB(120, 120, 140), RGB(255, 244, 204), RGB(255, 207, 136), RGB(255, 255, 255)},
    };
    return kThemes[t >= 0 && t < TPT_COUNT ? t : 0];
}

// ---- items --------------------------------------------------------------------------------------
CXTPTaskPanelItem::~CXTPTaskPanelItem() = default;

void CXTPTaskPanelItem::Changed(BOOL bLayout) {
    if (m_pPanel) m_pPanel->Changed(bLayout);
}

void CXTPTaskPanelItem::SetCaption(LPCSTR lpszCaption) {
    m_strCaption = lpszCaption ? lpszCaption : "";
    Changed(TRUE);
}

// Nothing is laid out or painted again: the text is read in the panel's OnNotify when the tip asks
// for it.
void CXTPTaskPanelItem::SetTooltip(LPCSTR lpszTooltip) {
    m_strTooltip = lpszTooltip ? lpszTooltip : "";
}

// A repaint is enough, because row height and text position come from the panel's icon size, not
// from the picture. The number is the id under which the image manager looks the picture up; a
// negative one draws none.
void CXTPTaskPanelItem::SetIconIndex(int nIndex) {
    m_nIconIndex = nIndex;
    Changed(FALSE);
}

void CXTPTaskPanelItem::SetEnabled(BOOL bEnabled) {
    if (m_bEnabled == (bEnabled != FALSE)) return;
    m_bEnabled = bEnabled != FALSE;
    Changed(FALSE);
}

CXTPTaskPanelGroupItem::CXTPTaskPanelGroupItem(CXTPTaskPanel* pPanel, CXTPTaskPanelGroup* pGroup)
    : CXTPTaskPanelItem(pPanel), m_pGroup(pGroup) {}

CXTPTaskPanelGroupItem::~CXTPTaskPanelGroupItem() = default;

// With single selection the other items are cleared before the early return below, so selecting an
// item that is already selected still drops the rest, for example those chosen while multiple
// selection was on.
void CXTPTaskPanelGroupItem::SetItemSelected(BOOL bSelected) {
    bSelected = bSelected != FALSE;
    if (bSelected && m_pPanel && !m_pPanel->IsMultiSelect()) m_pPanel->SelectItem(this);
    if (m_bSelected == bSelected) return;
    m_bSelected = bSelected;
    Changed(FALSE);
}

// ---- groups -------------------------------------------------------------------------------------
CXTPTaskPanelGroup::CXTPTaskPanelGroup(CXTPTaskPanel* pPanel, UINT nID) : CXTPTaskPanelItem(pPanel) {
    m_nID = nID;
}

CXTPTaskPanelGroup::~CXTPTaskPanelGroup() = default;

// The group owns the new item; the pointer answered stays good until the item or its group is
// removed. Items are held by pointer, so growth of the list does not move them.
CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::AddLinkItem(UINT nID, int nImage) {
    m_items.emplace_back(new CXTPTaskPanelGroupItem(m_pPanel, this));
    CXTPTaskPanelGroupItem* item = m_items.back().get();
    item->m_nID = nID;
    item->m_nIconIndex = nImage;
    Changed(TRUE);
    return item;
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::GetAt(int nIndex) const {
    return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

// Answers the first match in list order, so of two items with the same id the later one is not
// found here.
CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::FindItem(UINT nID) const {
    for (const auto& item : m_items)
        if (item->GetID() == nID) return item.get();
    return nullptr;
}

void CXTPTaskPanelGroup::RemoveItem(int nIndex) {
    CXTPTaskPanelGroupItem* item = GetAt(nIndex);
    if (!item) return;
    // The panel may hold this item as hot or pressed; it must let go before the erase destroys the
    // item.
    if (m_pPanel) m_pPanel->Forget(item);
    m_items.erase(m_items.begin() + nIndex);
    // Keeps the first shown item within the list: with 5 items and offset 4, removing one leaves 4
    // items and offset 3. An empty list gets offset 0.
    m_nOffset = std::min(m_nOffset, std::max(GetItemCount() - 1, 0));
    Changed(TRUE);
}

void CXTPTaskPanelGroup::RemoveAllItems() {
    if (m_pPanel)
        for (const auto& item : m_items)
            m_pPanel->Forget(item.get());
    m_items.clear();
    m_nOffset = 0;
    Changed(TRUE);
}

// Leaves the other groups as they are; closing them, where only one may be open, is done in
// ToggleGroup.
void CXTPTaskPanelGroup::SetExpanded(BOOL bExpanded) {
    bExpanded = bExpanded != FALSE;
    if (m_bExpanded == bExpanded) return;
    m_bExpanded = bExpanded;
    Changed(TRUE);
}

// Up depends on the offset alone, but down uses m_bMoreBelow, which LayoutGroupItems sets. The
// answer for down is therefore as fresh as the last layout.
BOOL CXTPTaskPanelGroup::IsScrollButtonEnabled(BOOL bScrollUp) const {
    if (!m_pPanel || m_pPanel->GetBehaviour() == TPB_EXPLORER || !m_bExpanded) return FALSE;
    return bScrollUp ? m_nOffset > 0 : m_bMoreBelow;
}

// The offset counts items, not pixels or rows, and is the index of the first item shown. It stops
// at the last item: with 5 items, offset 3 and a delta of 4 give 4, not 7.
void CXTPTaskPanelGroup::Scroll(int nDelta) {
    const int last = std::max(GetItemCount() - 1, 0);
    const int offset = std::clamp(m_nOffset + nDelta, 0, last);
    if (offset == m_nOffset) return;
    m_nOffset = offset;
    Changed(TRUE);
}

// ---- tool tips ----------------------------------------------------------------------------------
CXTPToolTipContext::~CXTPToolTipContext() = default;

// The tip is made late, on a mouse move, because it needs the panel's window. Once it exists,
// further calls return at once.
void CXTPToolTipContext::Ensure() {
    if (m_pTip || !m_bShow || !m_pPanel->GetSafeHwnd()) return;
    m_pTip = xtp_impl::MakeTip(m_pPanel);
}

void CXTPToolTipContext::RelayEvent(MSG* pMsg) {
    if (m_pTip && m_pTip->GetSafeHwnd() && pMsg) m_pTip->RelayEvent(pMsg);
}

// ---- the panel ----------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CXTPTaskPanel, CWnd)

BEGIN_MESSAGE_MAP(CXTPTaskPanel, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_RBUTTONUP, &CXTPTaskPanel::OnRButtonUp)
ON_WM_MOUSEMOVE()
ON_WM_SETFOCUS()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CXTPTaskPanel::CXTPTaskPanel() {
    m_paint.m_colors = CXTPTaskPanelPaintManager::ThemeColors(m_nTheme);
}

CXTPTaskPanel::~CXTPTaskPanel() {
    // The tip goes while the panel's window still exists. The window is then destroyed here and
    // not in the base destructor, so that its last messages and PostNcDestroy still reach this
    // class.
    m_tips.m_pTip.reset();
    if (m_hWnd) DestroyWindow();
}

BOOL CXTPTaskPanel::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    xtp_impl::RegisterKitClass(taskpanel_impl::kPanelClass);
    // The scroll bar style is taken out of the caller's styles because the panel switches it
    // itself, and Reposition reads it as a sign that a bar now takes room from the client area.
    if (!CWnd::Create(taskpanel_impl::kPanelClass, "", (dwStyle | WS_CHILD) & ~static_cast<DWORD>(WS_VSCROLL), rect, pParentWnd,
                      nID))
        return FALSE;
    // Groups may have been added before the window existed, when Changed did nothing; this gives
    // them their first layout.
    Reposition();
    return TRUE;
}

// The groups and items outlive the window; only the mouse state tied to it is dropped.
void CXTPTaskPanel::PostNcDestroy() {
    m_pHot = m_pPressed = nullptr;
}

// Has to be called for an item before it is destroyed, since OnNotify, OnMouseMove and OnLButtonUp
// use these two pointers later.
void CXTPTaskPanel::Forget(const CXTPTaskPanelGroupItem* pItem) {
    if (m_pHot == pItem) m_pHot = nullptr;
    if (m_pPressed == pItem) m_pPressed = nullptr;
}

CXTPTaskPanelGroup* CXTPTaskPanel::AddGroup(UINT nID, int nImage) {
    m_groups.emplace_back(new CXTPTaskPanelGroup(this, nID));
    m_groups.back()->m_nIconIndex = nImage;
    Changed(TRUE);
    return m_groups.back().get();
}

CXTPTaskPanelGroup* CXTPTaskPanel::GetAt(int nIndex) const {
    return nIndex >= 0 && nIndex < GetGroupCount() ? m_groups[static_cast<size_t>(nIndex)].get() : nullptr;
}

CXTPTaskPanelGroup* CXTPTaskPanel::FindGroup(UINT nID) const {
    for (const auto& group : m_groups)
        if (group->GetID() == nID) return group.get();
    return nullptr;
}

void CXTPTaskPanel::RemoveGroup(int nIndex) {
    CXTPTaskPanelGroup* group = GetAt(nIndex);
    if (!group) return;
    for (int i = 0; i < group->GetItemCount(); ++i)
        Forget(group->GetAt(i));
    m_groups.erase(m_groups.begin() + nIndex);
    // Tells ToggleGroup, which may be waiting for the owner's answer further up the stack, that
    // its group pointer may no longer be good.
    ++m_nRemovals;
    Changed(TRUE);
}

void CXTPTaskPanel::RemoveAllGroups() {
    m_pHot = m_pPressed = nullptr;
    m_groups.clear();
    ++m_nRemovals;
    Changed(TRUE);
}

// The first open group in order. Several can be open, as in the explorer behaviour; in the other
// behaviours this one alone gets a body.
CXTPTaskPanelGroup* CXTPTaskPanel::GetActiveGroup() const {
    for (const auto& group : m_groups)
        if (group->IsExpanded()) return group.get();
    return nullptr;
}

// The panel keeps the pointer without owning it, so the manager must live as long as the panel
// uses it. Null goes back to the shared manager.
void CXTPTaskPanel::SetImageManager(CXTPImageManager* pImageManager) {
    m_pImageManager = pImageManager;
    Changed(FALSE);
}

CXTPImageManager* CXTPTaskPanel::GetImageManager() const {
    return m_pImageManager ? m_pImageManager : XTPImageManager();
}

void CXTPTaskPanel::SetIconSize(CSize size) {
    m_szIcon = size;
    Changed(TRUE);
}

void CXTPTaskPanel::SetItemLayout(int nLayout) {
    m_nLayout = nLayout;
    Changed(TRUE);
}

// Offsets mean different things in the behaviours, items within a group or pixels of the whole
// panel, so both kinds start again at zero. Which groups are open does not change.
void CXTPTaskPanel::SetBehaviour(int nBehaviour) {
    m_nBehaviour = nBehaviour;
    for (auto& group : m_groups)
        group->m_nOffset = 0;
    m_nScrollOffset = 0;
    Changed(TRUE);
}

void CXTPTaskPanel::SetMargins(int nLeft, int nTop, int nRight, int nBottom, int nMiddle) {
    m_rcMargins = RECT{nLeft, nTop, nRight, nBottom};
    m_nMiddle = nMiddle;
    Changed(TRUE);
}

void CXTPTaskPanel::SetHotTrackStyle(int nStyle) {
    m_nHotTrack = nStyle;
    Changed(FALSE);
}

// A number out of range leaves the current theme in place, unlike ThemeColors, which falls back to
// theme 0.
void CXTPTaskPanel::SetTheme(int nTheme) {
    if (nTheme < 0 || nTheme >= TPT_COUNT) return;
    m_nTheme = nTheme;
    m_paint.m_colors = CXTPTaskPanelPaintManager::ThemeColors(nTheme);
    Changed(TRUE);
}

// The lock is a flag, not a count: one unlock ends it however often it was set. Changes made
// meanwhile were dropped by Changed, so unlocking lays everything out once.
void CXTPTaskPanel::SetLockRedraw(BOOL bLock) {
    if (m_bLockRedraw == (bLock != FALSE)) return;
    m_bLockRedraw = bLock != FALSE;
    if (!m_bLockRedraw) Reposition();
}

// Without a window there is nothing to measure or paint; Create does the layout later. Reposition
// invalidates as well, so one of the two branches is enough.
void CXTPTaskPanel::Changed(BOOL bLayout) {
    if (m_bLockRedraw || !m_hWnd) return;
    if (bLayout)
        Reposition();
    else
        Invalidate(FALSE);
}

int CXTPTaskPanel::BarWidth() const {
    return m_bScrollBar ? kBarWidth : 0;
}

// Places the group's items from its first shown item into the body (its top and width); in the
// other behaviours the body's height limits the rows. Answers the height the body takes.
int CXTPTaskPanel::LayoutGroupItems(CXTPTaskPanelGroup& group, const RECT& body) {
    const RECT& inner = m_paint.m_rcGroupInnerMargins;
    const RECT& outer = m_paint.m_rcItemOuterMargins;
    const bool imagesOnly = m_nLayout == TPL_IMAGES;
    const int areaLeft = body.left + inner.left;
    const int areaWidth = std::max(Width(body) - inner.left - inner.right, 1);
    const int rowHeight = std::max<int>(m_szIcon.cy, 16) + 4 + outer.top + outer.bottom;
    // A cell with text takes the whole width, giving one item per row. For pictures alone, a 32
    // pixel icon with outer margins of 2 gives a cell of 32 + 4 + 2 + 2 = 40, and an area of 170
    // holds 4 per row.
    const int cellWidth = imagesOnly ? m_szIcon.cx + 4 + outer.left + outer.right : areaWidth;
    const int perRow = std::max(areaWidth / std::max(cellWidth, 1), 1);
    group.m_nItemsInRow = perRow;
    // Rows have gaps between them but none after the last, so one gap is added to the room before
    // dividing. With rows of 24, gaps of 4 and 108 pixels of room, (108 + 4) / 28 gives 4 rows,
    // which take 4 * 24 + 3 * 4 = 108. At least one row is laid out, however small the body is.
    const bool limited = m_nBehaviour != TPB_EXPLORER;
    const int roomRows =
        limited ? std::max((Height(body) - inner.top - inner.bottom + m_nMiddle) / (rowHeight + m_nMiddle), 1) : 0;
    const int first = limited ? group.m_nOffset : 0;
    int rows = 0;
    group.m_bMoreBelow = FALSE;
    for (int i = 0; i < group.GetItemCount(); ++i) {
        CXTPTaskPanelGroupItem* item = group.GetAt(i);
        // An empty rectangle means that the item is not shown: hit tests miss it and DrawGroup
        // skips it. Items before the first shown one, or below the last row with room, keep it.
        item->m_rc = RECT{0, 0, 0, 0};
        if (i < first) continue;
        const int row = (i - first) / perRow, col = (i - first) % perRow;
        // The loop goes on after the body is full, so that the remaining items also lose the
        // rectangles of an earlier layout.
        if (limited && row >= roomRows) {
            group.m_bMoreBelow = TRUE;
            continue;
        }
        rows = std::max(rows, row + 1);
        const int x = areaLeft + col * cellWidth, y = body.top + inner.top + row * (rowHeight + m_nMiddle);
        item->m_rc = RECT{x, y, x + cellWidth, y + rowHeight};
    }
    group.m_nVisibleRows = limited ? roomRows : rows;
    const int itemsHeight = rows > 0 ? rows * rowHeight + (rows - 1) * m_nMiddle : 0;
    return inner.top + itemsHeight + inner.bottom;
}

// Computes the rectangles of all groups and items, then sets the scroll bar and, unless
// bRecalcOnly is set, asks for a repaint. It must run after a change of size, content or scroll
// offset, because the rectangles already contain the scrolling.
void CXTPTaskPanel::Reposition(BOOL bRecalcOnly) {
    if (!m_hWnd || m_bLockRedraw) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int captionHeight = m_paint.m_nCaptionHeight;
    if (m_nBehaviour == TPB_EXPLORER) {
        // Laid out without the bar first; again with it when the groups do not fit. The bar, while
        // shown, has taken its room out of the client area.
        const int width = Width(client) + ((GetStyle() & WS_VSCROLL) ? kBarWidth : 0);
        // In a window 200 wide with a right margin of 5, the groups end at 195 in the first pass
        // and at 179 in the second. Narrower groups may hold fewer pictures per row and grow
        // taller, so the second pass computes everything anew.
        for (int pass = 0; pass < 2; ++pass) {
            m_bScrollBar = pass == 1;
            const int right = width - BarWidth() - m_rcMargins.right;
            int y = m_rcMargins.top;
            for (size_t g = 0; g < m_groups.size(); ++g) {
                CXTPTaskPanelGroup& group = *m_groups[g];
                if (g > 0) y += m_nMiddle;
                group.m_rcCaption = RECT{m_rcMargins.left, y, right, y + captionHeight};
                y += captionHeight;
                group.m_rc = group.m_rcCaption;
                group.m_rcBody = RECT{0, 0, 0, 0};
                if (group.IsExpanded()) {
                    const int top = y;
                    // The body goes in with no height, as its height is the result here: without a
                    // row limit, LayoutGroupItems uses only its top and its width.
                    y += LayoutGroupItems(group, RECT{m_rcMargins.left, y, right, y});
                    group.m_rcBody = RECT{m_rcMargins.left, top, right, y};
                } else {
                    for (int i = 0; i < group.GetItemCount(); ++i)
                        group.GetAt(i)->m_rc = RECT{0, 0, 0, 0};
                }
                group.m_rc.bottom = y;
            }
            m_nTotalHeight = y + m_rcMargins.bottom;
            if (m_nTotalHeight <= Height(client)) break;
        }
        // The total height may have shrunk, for example when a group was closed. With a total of
        // 500, a client height of 200 and an offset of 350, the offset becomes 300. This must come
        // before the rectangles are moved by it.
        m_nScrollOffset = std::clamp(m_nScrollOffset, 0, GetScrollLimit());
        for (auto& group : m_groups) {
            Offset(group->m_rcCaption, -m_nScrollOffset);
            Offset(group->m_rc, -m_nScrollOffset);
            if (Height(group->m_rcBody) > 0) Offset(group->m_rcBody, -m_nScrollOffset);
            for (int i = 0; i < group->GetItemCount(); ++i) {
                RECT& r = group->GetAt(i)->m_rc;
                if (Height(r) > 0) Offset(r, -m_nScrollOffset);
            }
        }
    } else {
        // Captions stacked; the active group's items fill the room left, below its caption (toolbox)
        // or below all captions (list).
        m_bScrollBar = FALSE;
        m_nScrollOffset = 0;
        CXTPTaskPanelGroup* active = GetActiveGroup();
        const int count = GetGroupCount();
        const int right = Width(client) - m_rcMargins.right;
        const int captions = count * captionHeight + std::max(count - 1, 0) * m_nMiddle;
        // With three captions of 20, gaps of 2, margins of 5 and a client height of 300, the
        // captions take 64 and the room is 300 - 10 - 64 - 2 = 224. If the second group is open in
        // the toolbox, its body runs from 49 to 273 and the third caption from 275 to 295. The
        // last gap subtracted is the one between a caption and the body.
        const int room = std::max(Height(client) - m_rcMargins.top - m_rcMargins.bottom - captions - m_nMiddle, 0);
        int y = m_rcMargins.top;
        RECT body{};
        for (int g = 0; g < count; ++g) {
            CXTPTaskPanelGroup& group = *m_groups[static_cast<size_t>(g)];
            if (g > 0) y += m_nMiddle;
            group.m_rcCaption = RECT{m_rcMargins.left, y, right, y + captionHeight};
            // Here m_rc covers the caption alone, since in the list behaviour the body may lie far
            // below it. HitTestItem therefore tests the body separately.
            group.m_rc = group.m_rcCaption;
            group.m_rcBody = RECT{0, 0, 0, 0};
            y += captionHeight;
            for (int i = 0; i < group.GetItemCount(); ++i)
                group.GetAt(i)->m_rc = RECT{0, 0, 0, 0};
            const bool bodyHere = &group == active && (m_nBehaviour == TPB_TOOLBOX || g == count - 1);
            // The toolbox opens the body right under the active caption, which pushes the later
            // captions down. The list puts it after the last caption, whichever group is active.
            // With no open group there is no body.
            if (bodyHere || (m_nBehaviour == TPB_LIST && active && g == count - 1)) {
                body = RECT{m_rcMargins.left, y + m_nMiddle, right, y + m_nMiddle + room};
                y += m_nMiddle + room;
            }
        }
        // Done after the loop, which empties the rectangles of the items in every group, the
        // active one included.
        if (active) {
            active->m_rcBody = body;
            LayoutGroupItems(*active, body);
        }
        m_nTotalHeight = y + m_rcMargins.bottom;
    }
    UpdateScrollBar();
    if (!bRecalcOnly) Invalidate(FALSE);
}

// The largest offset in pixels, which puts the end of the content at the bottom of the client
// area. It is 0 when everything fits and outside the explorer behaviour.
int CXTPTaskPanel::GetScrollLimit() const {
    if (!m_hWnd || m_nBehaviour != TPB_EXPLORER) return 0;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    return std::max(m_nTotalHeight - Height(client), 0);
}

void CXTPTaskPanel::UpdateScrollBar() {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (m_bScrollBar) {
        // The range includes its end, and the bar stops one page short of it. For a total of 500
        // and a client height of 200, the range 0 to 499 with page 200 ends at position 300, the
        // same as GetScrollLimit. Without a bar, range, page and position are all set to zero.
        si.nMax = std::max(m_nTotalHeight - 1, 0);
        si.nPage = static_cast<UINT>(Height(client));
        si.nPos = m_nScrollOffset;
    }
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, FALSE);
    if (m_bScrollBar)
        ModifyStyle(0, WS_VSCROLL);
    else
        ModifyStyle(WS_VSCROLL, 0);
}

// A new offset needs a whole layout and not just a repaint, because the stored rectangles include
// the scrolling. An offset that does not change after clamping costs nothing.
void CXTPTaskPanel::SetScrollOffset(int nOffset) {
    nOffset = std::clamp(nOffset, 0, GetScrollLimit());
    if (nOffset == m_nScrollOffset) return;
    m_nScrollOffset = nOffset;
    Reposition();
}

CXTPTaskPanelGroup* CXTPTaskPanel::HitTestCaption(CPoint point) const {
    for (const auto& group : m_groups)
        if (Contains(group->m_rcCaption, point)) return group.get();
    return nullptr;
}

// Answers the item under the point, or null. pGroup, if given, receives the group hit even when no
// item is there, so a caller can tell the empty part of a body from the panel's background.
CXTPTaskPanelGroupItem* CXTPTaskPanel::HitTestItem(CPoint point, CXTPTaskPanelGroup** pGroup) const {
    if (pGroup) *pGroup = nullptr;
    for (const auto& group : m_groups) {
        if (!Contains(group->m_rc, point) && !Contains(group->m_rcBody, point)) continue;
        if (pGroup) *pGroup = group.get();
        for (int i = 0; i < group->GetItemCount(); ++i) {
            CXTPTaskPanelGroupItem* item = group->GetAt(i);
            if (Contains(item->m_rc, point)) return item;
        }
    }
    return nullptr;
}

// Clears the others only; pItem itself is marked by SetItemSelected after this returns. The flags
// are written directly, since going through SetItemSelected would add nothing but further calls.
void CXTPTaskPanel::SelectItem(CXTPTaskPanelGroupItem* pItem) {
    // Without multiple selection, the other items are no longer selected.
    for (auto& group : m_groups)
        for (int i = 0; i < group->GetItemCount(); ++i) {
            CXTPTaskPanelGroupItem* item = group->GetAt(i);
            if (item != pItem && item->m_bSelected) {
                item->m_bSelected = FALSE;
                Changed(FALSE);
            }
        }
}

// The message is sent, not posted, so the owner's handler has finished when this returns and may
// have removed items or groups. Without an owner window the answer is 0, which ToggleGroup takes
// as consent.
LRESULT CXTPTaskPanel::Notify(UINT nCode, LPARAM lParam) {
    CWnd* owner = GetOwner();
    return owner && owner->GetSafeHwnd() ? owner->SendMessage(WM_TASKPANEL_NOTIFY, nCode, lParam) : 0;
}

// Asks the owner first: a nonzero answer stops the change. The direction is read back from info
// afterwards, so the owner's handler can also alter it there.
void CXTPTaskPanel::ToggleGroup(CXTPTaskPanelGroup* pGroup) {
    if (!pGroup) return;
    TASKPANEL_EXPANDING info{pGroup, !pGroup->IsExpanded()};
    // The count is compared after the call because pGroup itself cannot be examined once it may be
    // destroyed. The removal of any group ends the toggle, even if pGroup is still there.
    const unsigned removals = m_nRemovals;
    if (Notify(TPN_GROUPEXPANDING, reinterpret_cast<LPARAM>(&info)) != 0) return;
    // The owner removed groups meanwhile: pGroup may be gone.
    if (removals != m_nRemovals) return;
    const BOOL open = info.bExpanding;
    // Outside the explorer behaviour one group is open at a time. The others are closed by writing
    // the flag directly, so that the single layout comes from SetExpanded below and not once per
    // group.
    if (open && m_nBehaviour != TPB_EXPLORER)
        for (auto& group : m_groups)
            if (group.get() != pGroup) group->m_bExpanded = FALSE;
    pGroup->m_nOffset = 0;
    pGroup->SetExpanded(open);
}

// ---- input --------------------------------------------------------------------------------------
void CXTPTaskPanel::OnLButtonDown(UINT nFlags, CPoint point) {
    if (::GetFocus() != m_hWnd) SetFocus();
    // Captions are tested first and act on the press itself. They take no capture and leave
    // m_pPressed alone, so the release that follows does nothing more.
    if (CXTPTaskPanelGroup* group = HitTestCaption(point)) {
        ToggleGroup(group);
        return;
    }
    CXTPTaskPanelGroup* group = nullptr;
    CXTPTaskPanelGroupItem* item = HitTestItem(point, &group);
    if (!item && group && group == GetActiveGroup() && m_nBehaviour != TPB_EXPLORER) {
        // The scroll buttons at the body's right edge.
        const RECT body = group->m_rcBody;
        if (Contains(body, point) && point.x >= body.right - kScrollButton) {
            const bool up = point.y < (body.top + body.bottom) / 2;
            if (group->IsScrollButtonEnabled(up)) group->Scroll(up ? -group->GetItemsInRow() : group->GetItemsInRow());
        }
        return;
    }
    if (!item || !item->GetEnabled()) return;
    m_pPressed = item;
    // With the capture, the release arrives even when the mouse has left the panel by then, and
    // the pressed state is cleared.
    SetCapture();
    Invalidate(FALSE);
}

// A click counts when the release falls on the same enabled item as the press; moving off before
// letting go cancels it. m_pPressed is null here if the item was removed in between. The
// notification comes last, because the owner may destroy the item while handling it.
void CXTPTaskPanel::OnLButtonUp(UINT nFlags, CPoint point) {
    CXTPTaskPanelGroupItem* pressed = m_pPressed;
    m_pPressed = nullptr;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (!pressed) return;
    Invalidate(FALSE);
    if (HitTestItem(point) == pressed && pressed->GetEnabled())
        Notify(TPN_ITEMCLICK, reinterpret_cast<LPARAM>(pressed));
}

void CXTPTaskPanel::OnRButtonDown(UINT nFlags, CPoint point) {
    if (::GetFocus() != m_hWnd) SetFocus();
}

// Reports the item under the mouse even when it is disabled, unlike the left button. The answer 0
// without the default handling keeps Windows from sending a context menu message of its own.
LRESULT CXTPTaskPanel::OnRButtonUp(WPARAM wParam, LPARAM lParam) {
    if (CXTPTaskPanelGroupItem* item = HitTestItem(CPoint(lParam)))
        Notify(TPN_ITEMRCLICK, reinterpret_cast<LPARAM>(item));
    return 0;
}

void CXTPTaskPanel::OnMouseMove(UINT nFlags, CPoint point) {
    m_tips.Ensure();
    CXTPTaskPanelGroupItem* hot = HitTestItem(point);
    // Work is done only when the item under the mouse changes, so moves within one item do not
    // repaint the panel. The tip gets the new item's rectangle before the move is relayed to it
    // below.
    if (hot != m_pHot) {
        m_pHot = hot;
        if (CToolTipCtrl* tip = m_tips.GetToolTip()) xtp_impl::MoveTip(*tip, this, hot ? &hot->m_rc : nullptr);
        if (m_nHotTrack != TPH_NONE) Invalidate(FALSE);
    }
    MSG msg = xtp_impl::MoveMessage(m_hWnd, nFlags, point);
    m_tips.RelayEvent(&msg);
}

// The tip asks for its text when it is about to show; it gets that of the item last found under
// the mouse, or an empty string when there is none.
BOOL CXTPTaskPanel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (xtp_impl::AnswerTipText(lParam, m_pHot ? m_pHot->GetTooltip() : CString(), pResult)) return TRUE;
    return CWnd::OnNotify(wParam, lParam, pResult);
}

void CXTPTaskPanel::OnSetFocus(CWnd* pOldWnd) {
    // The search for an existing selection includes closed groups, so an item selected out of
    // sight also keeps the focus from selecting another. The item to select is then looked for in
    // open groups only.
    if (!m_bSelectOnFocus) return;
    // The first enabled item of an open group becomes selected when none is.
    for (auto& group : m_groups)
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (group->GetAt(i)->IsItemSelected()) return;
    for (auto& group : m_groups) {
        if (!group->IsExpanded()) continue;
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (group->GetAt(i)->GetEnabled()) {
                group->GetAt(i)->SetItemSelected(TRUE);
                return;
            }
    }
}

// Turns the bar's command into an absolute offset. At offset 50 with a client height of 200, a
// page down asks for 250, which is then held to the limit. Other codes, such as the end of
// scrolling, change nothing.
void CXTPTaskPanel::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int p = m_nScrollOffset, limit = GetScrollLimit();
    int to = p;
    switch (nSBCode) {
    case SB_LINEUP: to = p - kLineStep; break;
    case SB_LINEDOWN: to = p + kLineStep; break;
    case SB_PAGEUP: to = p - Height(client); break;
    case SB_PAGEDOWN: to = p + Height(client); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: to = static_cast<int>(nPos); break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = limit; break;
    default: return;
    }
    SetScrollOffset(std::clamp(to, 0, limit));
}

BOOL CXTPTaskPanel::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    const bool down = zDelta <= 0; // towards the user, or no turn
    if (m_bScrollBar) {
        SetScrollOffset(m_nScrollOffset + (down ? kLineStep : -kLineStep));
    } else if (CXTPTaskPanelGroup* active = GetActiveGroup(); active && m_nBehaviour != TPB_EXPLORER) {
        // Moves up to three rows per message and stops at either end: with 4 items per row and
        // offset 8, turning up gives 4, then 0, and the third step is not taken. Each Scroll lays
        // out again, unless redraw is locked, which renews m_bMoreBelow for the next test.
        for (int i = 0; i < 3 && active->IsScrollButtonEnabled(!down); ++i)
            active->Scroll(down ? active->GetItemsInRow() : -active->GetItemsInRow());
    }
    Invalidate(FALSE);
    return TRUE;
}

void CXTPTaskPanel::OnSize(UINT nType, int cx, int cy) {
    Reposition();
}

BOOL CXTPTaskPanel::OnEraseBkgnd(CDC* pDC) {
    return TRUE; // painting covers the whole client area
}

// ---- painting -----------------------------------------------------------------------------------
namespace {

// Pixels between a group's title and its expand sign.
constexpr int kCaptionSignGap = 4;

// The caption as it fits `width` pixels in the DC's font: whole, else its longest beginning that fits
// with "..." after it (the dots alone when nothing more fits).
CString FittedCaption(CDC& dc, const CString& caption, int width) {
    if (dc.GetTextExtent(caption).cx <= width) return caption;
    // The widths of beginnings grow with their length: the longest that fits is searched by halves.
    int fits = 0, over = caption.GetLength();
    // Throughout, `over` is a length that does not fit with the dots, and `fits` one that does or
    // 0. For 8 characters of which 5 fit, the tries are 4, 6 and 5, and the loop ends with fits =
    // 5 and over = 6.
    while (over - fits > 1) {
        const int keep = (fits + over) / 2;
        (dc.GetTextExtent(caption.Left(keep) + "...").cx <= width ? fits : over) = keep;
    }
    return caption.Left(fits) + "...";
}

} // namespace

void CXTPTaskPanel::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const TASKPANEL_COLORS& c = m_paint.m_colors;
    Fill(dc, client, c.background);
    dc.SetBkMode(TRANSPARENT);
    for (auto& group : m_groups)
        DrawGroup(dc, *group);
}

// Paints from the rectangles of the last layout and computes no positions of items itself. The
// body comes first, then its items, then the scroll buttons so that they lie on top, and the
// caption at the end.
void CXTPTaskPanel::DrawGroup(CDC& dc, CXTPTaskPanelGroup& group) {
    const TASKPANEL_COLORS& c = m_paint.m_colors;
    const RECT cap = group.m_rcCaption;
    // Being open is not enough: outside the explorer behaviour an open group that is not the
    // active one has an empty body.
    if (group.IsExpanded() && Height(group.m_rcBody) > 0) {
        const RECT body = group.m_rcBody;
        Fill(dc, body, c.groupBack);
        Frame(dc, body, c.border);
        for (int i = 0; i < group.GetItemCount(); ++i)
            if (Height(group.GetAt(i)->m_rc) > 0) DrawItem(dc, *group.GetAt(i));
        if (m_nBehaviour != TPB_EXPLORER && &group == GetActiveGroup()) {
            // The scroll buttons, drawn while they may move.
            const RECT up{body.right - kScrollButton - 1, body.top + 1, body.right - 1, body.top + 1 + kScrollButton};
            const RECT dn{body.right - kScrollButton - 1, body.bottom - 1 - kScrollButton, body.right - 1, body.bottom - 1};
            if (group.IsScrollButtonEnabled(TRUE)) {
                Fill(dc, up, c.captionBack);
                Arrow(dc, up, true, c.captionText);
            }
            if (group.IsScrollButtonEnabled(FALSE)) {
                Fill(dc, dn, c.captionBack);
                Arrow(dc, dn, false, c.captionText);
            }
        }
    }
    Fill(dc, cap, c.captionBack);
    Frame(dc, cap, c.border);
    // The expand sign: a box with a minus when open, a plus when closed. The title ends a gap before
    // it, shortened to what fits with "..." after it.
    const int gx = cap.right - 16, gy = (cap.top + cap.bottom) / 2 - 5;
    // The right end is the nearer of the caption margin and the sign, less the gap. For a caption
    // ending at 195 with a right margin of 5, the sign starts at 179 and the title ends at 179 - 4
    // = 175.
    RECT text{cap.left + m_paint.m_rcCaptionMargins.left, cap.top + m_paint.m_rcCaptionMargins.top,
              std::min<int>(cap.right - m_paint.m_rcCaptionMargins.right, gx) - kCaptionSignGap,
              cap.bottom - m_paint.m_rcCaptionMargins.bottom};
    dc.SetTextColor(c.captionText);
    dc.DrawText(FittedCaption(dc, group.GetCaption(), text.right - text.left), &text,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    const RECT box{gx, gy, gx + 11, gy + 11};
    Frame(dc, box, c.glyph);
    // The strokes are 7 long in a box of 11, leaving one free pixel between stroke and frame at
    // both ends. Both cross at offset 5, the middle pixel; the upright one turns the minus into a
    // plus.
    dc.FillSolidRect(gx + 2, gy + 5, 7, 1, c.glyph);
    if (!group.IsExpanded()) dc.FillSolidRect(gx + 5, gy + 2, 1, 7, c.glyph);
}

void CXTPTaskPanel::DrawItem(CDC& dc, CXTPTaskPanelGroupItem& item) {
    const TASKPANEL_COLORS& c = m_paint.m_colors;
    const RECT& outer = m_paint.m_rcItemOuterMargins;
    const RECT r{item.m_rc.left + outer.left, item.m_rc.top + outer.top, item.m_rc.right - outer.right,
                 item.m_rc.bottom - outer.bottom};
    // A disabled item never looks hot, though m_pHot may point to it so that its tip can still
    // show.
    const bool hot = &item == m_pHot && item.GetEnabled();
    // Selection wins over the hot colour, so a selected item does not change its background under
    // the mouse.
    if (item.IsItemSelected()) {
        Fill(dc, r, c.selectedBack);
        Frame(dc, r, c.border);
    } else if (hot && m_nHotTrack == TPH_ITEM) {
        Fill(dc, r, c.hotBack);
        Frame(dc, r, c.border);
    }
    const int iy = (r.top + r.bottom - m_szIcon.cy) / 2;
    const POINT at{r.left + 2, iy};
    // The frame lies one pixel outside the picture; the 2 pixels left free before the picture make
    // room for it at the left.
    if (hot && m_nHotTrack == TPH_IMAGE)
        Frame(dc, RECT{at.x - 1, at.y - 1, at.x + m_szIcon.cx + 1, at.y + m_szIcon.cy + 1}, c.border);
    if (item.GetIconIndex() >= 0)
        GetImageManager()->Draw(dc.GetSafeHdc(), static_cast<UINT>(item.GetIconIndex()), at, item.GetEnabled());
    if (m_nLayout == TPL_IMAGES) return;
    // The text starts after the room for a picture even when the item has none, so the captions of
    // all items line up.
    RECT text{at.x + m_szIcon.cx + 4, r.top, r.right - 2, r.bottom};
    dc.SetTextColor(item.GetEnabled() ? c.itemText : c.disabledText);
    dc.DrawText(item.GetCaption(), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (hot && m_nHotTrack == TPH_TEXT) {
        const CSize extent = dc.GetTextExtent(item.GetCaption());
        // The line is no longer than the visible text. Its height follows from the centred text:
        // in a rectangle from 10 to 34 with text 14 high, (10 + 34 + 14) / 2 = 29, just under the
        // text that fills 15 to 29.
        const int width = std::min<int>(extent.cx, Width(text));
        dc.FillSolidRect(text.left, (text.top + text.bottom + extent.cy) / 2, width, 1, c.itemText);
    }
}

