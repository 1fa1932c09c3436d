// The kit's task panel: a window of collapsible groups, each holding link items with a picture (from
// an image manager, by the item's image index), a caption and a tool tip. The panel lays its groups
// out one below the other (explorer behaviour) with a vertical scroll bar when they do not fit, or,
// in the other behaviours, shows only the active group's items in the room left below the captions,
// with scroll buttons when they do not fit. Clicks and expanding are reported to the owner window
// with WM_TASKPANEL_NOTIFY. Painting goes through GDI with the colours of one of thirteen themes.
#pragma once

#include "imagemanager.h"

#include <afxcmn.h>

#include <memory>
#include <vector>

class CXTPTaskPanel;
class CXTPTaskPanelGroup;

// ---- notifications to the owner ----------------------------------------------------------------
// Sent to the panel's owner (CWnd::GetOwner): wParam the code, lParam as below. The answer is 0,
// except that a nonzero answer to TPN_GROUPEXPANDING keeps the group as it is.
#define WM_TASKPANEL_NOTIFY (0x8000 + 0x1F40) // in the range of a program's own messages
// A left click on an enabled item (button down and up on the same item): lParam the item.
#define TPN_ITEMCLICK 1
// A right click on an item (the right button going up over it): lParam the item.
#define TPN_ITEMRCLICK 2
// A group is about to open or close through the user: lParam a TASKPANEL_EXPANDING.
#define TPN_GROUPEXPANDING 3

class CXTPTaskPanelGroupItem;
struct TASKPANEL_EXPANDING {
    CXTPTaskPanelGroup* pGroup;
    BOOL bExpanding; // the new state: TRUE opens the group
};

// ---- settings -----------------------------------------------------------------------------------
// Item layouts.
#define TPL_DEFAULT 0        // one item a row: picture and caption
#define TPL_IMAGES 1         // pictures only, as many in a row as fit
#define TPL_IMAGESWITHTEXT 2 // one item a row: picture and caption
// Behaviours.
#define TPB_EXPLORER 0 // every group below the other, the panel scrolls
#define TPB_LIST 1     // the active group's items below the captions, scrolled with buttons
#define TPB_TOOLBOX 2  // as TPB_LIST, the active group's caption followed by its items
// Hot-track styles: what shows the item under the mouse.
#define TPH_NONE 0
#define TPH_TEXT 1  // its caption underlined
#define TPH_IMAGE 2 // a frame round its picture
#define TPH_ITEM 3  // the whole item highlighted
// Themes 0 to TPT_COUNT - 1, each with colours of its own.
#define TPT_COUNT 13

// The colours of a theme.
struct TASKPANEL_COLORS {
    COLORREF background;  // the panel
    COLORREF captionBack; // a group's caption bar
    COLORREF captionText;
    COLORREF groupBack;   // an open group's body
    COLORREF border;      // round a group
    COLORREF itemText;
    COLORREF disabledText;
    COLORREF hotBack;     // the hot item (TPH_ITEM, TPH_IMAGE)
    COLORREF selectedBack;
    COLORREF glyph;       // the expand sign in a caption
};

// What the panel's drawing uses beside the theme's colours: the margins (left, top, right, bottom)
// inside an open group round its items, round each item, and inside a caption round its text.
class GX_API CXTPTaskPanelPaintManager {
public:
    CXTPTaskPanelPaintManager();
    RECT m_rcGroupInnerMargins{8, 6, 8, 6};
    RECT m_rcItemOuterMargins{1, 1, 1, 1};
    RECT m_rcCaptionMargins{6, 0, 6, 0};
    int m_nCaptionHeight = 22;
    TASKPANEL_COLORS m_colors{};
    // The colours of theme t (0 to TPT_COUNT - 1; others as theme 0).
    static TASKPANEL_COLORS ThemeColors(int t);
};

// ---- items --------------------------------------------------------------------------------------
// What groups and items share.
class GX_API CXTPTaskPanelItem {
public:
    virtual ~CXTPTaskPanelItem();
    CXTPTaskPanelItem(const CXTPTaskPanelItem&) = delete;
    CXTPTaskPanelItem& operator=(const CXTPTaskPanelItem&) = delete;

    UINT GetID() const { return m_nID; }
    void SetID(UINT nID) { m_nID = nID; }
    const CString& GetCaption() const { return m_strCaption; }
    void SetCaption(LPCSTR lpszCaption);
    const CString& GetTooltip() const { return m_strTooltip; }
    void SetTooltip(LPCSTR lpszTooltip);
    // The picture: the image manager's picture of this number (-1: none).
    int GetIconIndex() const { return m_nIconIndex; }
    void SetIconIndex(int nIndex);
    BOOL GetEnabled() const { return m_bEnabled; }
    void SetEnabled(BOOL bEnabled);
    BOOL IsAllowDrag() const { return m_bAllowDrag; }
    void AllowDrag(BOOL bAllow) { m_bAllowDrag = bAllow; }
    BOOL IsAllowDrop() const { return m_bAllowDrop; }
    void AllowDrop(BOOL bAllow) { m_bAllowDrop = bAllow; }
    CXTPTaskPanel* GetTaskPanel() const { return m_pPanel; }
    // Where the panel's last layout put it, in client coordinates (empty while hidden).
    RECT GetRect() const { return m_rc; }

protected:
    explicit CXTPTaskPanelItem(CXTPTaskPanel* pPanel) : m_pPanel(pPanel) {}
    void Changed(BOOL bLayout); // the panel lays out again (bLayout) or repaints

    CXTPTaskPanel* m_pPanel;
    UINT m_nID = 0;
    CString m_strCaption;
    CString m_strTooltip;
    int m_nIconIndex = -1;
    BOOL m_bEnabled = TRUE;
    BOOL m_bAllowDrag = TRUE;
    BOOL m_bAllowDrop = TRUE;
    RECT m_rc{};
    friend class CXTPTaskPanel;
};

// A link item of a group.
class GX_API CXTPTaskPanelGroupItem : public CXTPTaskPanelItem {
public:
    ~CXTPTaskPanelGroupItem() override;
    BOOL IsItemSelected() const { return m_bSelected; }
    void SetItemSelected(BOOL bSelected);
    CXTPTaskPanelGroup* GetItemGroup() const { return m_pGroup; }

private:
    CXTPTaskPanelGroupItem(CXTPTaskPanel* pPanel, CXTPTaskPanelGroup* pGroup);
    CXTPTaskPanelGroup* m_pGroup;
    BOOL m_bSelected = FALSE;
    friend class CXTPTaskPanelGroup;
    friend class CXTPTaskPanel;
};

// A group: a caption bar and, while open, its items.
class GX_API CXTPTaskPanelGroup : public CXTPTaskPanelItem {
public:
    ~CXTPTaskPanelGroup() override;

    // A new link item at the end with the id and picture number; the group owns it.
    CXTPTaskPanelGroupItem* AddLinkItem(UINT nID, int nImage = -1);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CXTPTaskPanelGroupItem* GetAt(int nIndex) const;
    // The first item of the id, else null.
    CXTPTaskPanelGroupItem* FindItem(UINT nID) const;
    void RemoveItem(int nIndex);
    void RemoveAllItems();

    // Opens or closes the group (no notification: that is for the user's clicks).
    void SetExpanded(BOOL bExpanded);
    BOOL IsExpanded() const { return m_bExpanded; }
    // The caption bar, in client coordinates.
    RECT GetCaptionRect() const { return m_rcCaption; }
    // Where the open group's items lie (empty while closed, or, in the other behaviours, while not
    // active), in client coordinates.
    RECT GetBodyRect() const { return m_rcBody; }

    // Scrolling in the behaviours other than explorer: how many items the layout puts in a row, the
    // first item shown, whether a scroll button may move (bScrollUp: towards the first item), and a
    // move of the first item shown by nDelta items (kept within the items).
    int GetItemsInRow() const { return m_nItemsInRow; }
    int GetOffsetItem() const { return m_nOffset; }
    BOOL IsScrollButtonEnabled(BOOL bScrollUp) const;
    void Scroll(int nDelta);

private:
    CXTPTaskPanelGroup(CXTPTaskPanel* pPanel, UINT nID);
    std::vector<std::unique_ptr<CXTPTaskPanelGroupItem>> m_items;
    BOOL m_bExpanded = FALSE;
    RECT m_rcCaption{};
    RECT m_rcBody{};
    int m_nItemsInRow = 1;
    int m_nOffset = 0;       // the first item shown (TPB_LIST, TPB_TOOLBOX)
    int m_nVisibleRows = 0;  // rows the body has room for
    BOOL m_bMoreBelow = FALSE;
    friend class CXTPTaskPanel;
};

// ---- tool tips ----------------------------------------------------------------------------------
// The panel's tool tips: a tooltip control made the first time the mouse moves over the panel, to
// which the panel relays its mouse messages; its text is the tool tip of the item under the mouse.
class GX_API CXTPToolTipContext {
public:
    explicit CXTPToolTipContext(CXTPTaskPanel* pPanel) : m_pPanel(pPanel) {}
    ~CXTPToolTipContext();
    CXTPToolTipContext(const CXTPToolTipContext&) = delete;
    CXTPToolTipContext& operator=(const CXTPToolTipContext&) = delete;

    // The tooltip control, null until it was made.
    CToolTipCtrl* GetToolTip() const { return m_pTip.get(); }
    // Relays a mouse message to the control (nothing without one).
    void RelayEvent(MSG* pMsg);
    void SetShowToolTips(BOOL bShow) { m_bShow = bShow; }
    BOOL IsShowToolTips() const { return m_bShow; }

private:
    friend class CXTPTaskPanel;
    void Ensure();
    CXTPTaskPanel* m_pPanel;
    std::unique_ptr<CToolTipCtrl> m_pTip;
    BOOL m_bShow = TRUE;
};

// ---- the panel ----------------------------------------------------------------------------------
class GX_API CXTPTaskPanel : public CWnd {
    DECLARE_DYNAMIC(CXTPTaskPanel)
public:
    CXTPTaskPanel();
    ~CXTPTaskPanel() override;

    // A child window of the panel's own class ("XTPTaskPanel"); WS_VSCROLL is managed by the panel.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // ---- groups ----
    // A new group at the end (closed) with the id and picture number; the panel owns it.
    CXTPTaskPanelGroup* AddGroup(UINT nID, int nImage = -1);
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    CXTPTaskPanelGroup* GetAt(int nIndex) const;
    CXTPTaskPanelGroup* FindGroup(UINT nID) const;
    void RemoveGroup(int nIndex);
    void RemoveAllGroups();
    // The active group of the other behaviours: the first open group (null when none is open).
    CXTPTaskPanelGroup* GetActiveGroup() const;

    // ---- look ----
    // The pictures' source (not owned); null: the shared image manager.
    void SetImageManager(CXTPImageManager* pImageManager);
    CXTPImageManager* GetImageManager() const;
    void SetIconSize(CSize size);
    CSize GetIconSize() const { return m_szIcon; }
    void SetItemLayout(int nLayout);
    int GetItemLayout() const { return m_nLayout; }
    void SetBehaviour(int nBehaviour);
    int GetBehaviour() const { return m_nBehaviour; }
    // The margins round all groups (left, top, right, bottom) and the room between two groups
    // (nMiddle: also between the rows of items).
    void SetMargins(int nLeft, int nTop, int nRight, int nBottom, int nMiddle);
    RECT GetMargins() const { return m_rcMargins; }
    int GetMiddleMargin() const { return m_nMiddle; }
    CXTPTaskPanelPaintManager* GetPaintManager() { return &m_paint; }
    void SetHotTrackStyle(int nStyle);
    int GetHotTrackStyle() const { return m_nHotTrack; }
    // Theme 0 to TPT_COUNT - 1: the paint manager takes its colours (margins stay); others are ignored.
    void SetTheme(int nTheme);
    int GetCurrentTheme() const { return m_nTheme; }
    void SetSelectItemOnFocus(BOOL bSelect) { m_bSelectOnFocus = bSelect; }
    BOOL IsSelectItemOnFocus() const { return m_bSelectOnFocus; }
    // Several items may be selected at once; without it selecting an item clears the others.
    void AllowMultiSelect(BOOL bAllow) { m_bMultiSelect = bAllow; }
    BOOL IsMultiSelect() const { return m_bMultiSelect; }
    void EnableAnimation(BOOL bEnable) { m_bAnimation = bEnable; }
    BOOL IsAnimationEnabled() const { return m_bAnimation; }

    // ---- layout ----
    // While locked, changes neither lay out nor repaint; unlocking repositions.
    void SetLockRedraw(BOOL bLock);
    BOOL IsLockRedraw() const { return m_bLockRedraw; }
    // Lays the groups and items out for the client size and sets the scroll bar; repaints unless
    // bRecalcOnly.
    void Reposition(BOOL bRecalcOnly = FALSE);
    // The height all groups take (explorer behaviour), margins included.
    int GetTotalHeight() const { return m_nTotalHeight; }

    // ---- vertical scrolling (explorer behaviour) ----
    // The first pixel row shown; SetScrollOffset takes a new one (kept within 0 and the limit),
    // moves the scroll bar's position and repaints.
    int GetScrollOffset() const { return m_nScrollOffset; }
    void SetScrollOffset(int nOffset);
    // The largest offset: the total height less the client height, 0 when all fits.
    int GetScrollLimit() const;
    BOOL IsScrollBarVisible() const { return m_bScrollBar; }

    // ---- input ----
    // The item at a client point (null when none); pGroup gets the group whose caption or body is
    // there.
    CXTPTaskPanelGroupItem* HitTestItem(CPoint point, CXTPTaskPanelGroup** pGroup = nullptr) const;
    CXTPTaskPanelGroup* HitTestCaption(CPoint point) const;
    CXTPTaskPanelGroupItem* GetHotItem() const { return m_pHot; }
    CXTPToolTipContext* GetToolTipContext() { return &m_tips; }

    // What the user's click on a caption does: the owner is asked (TPN_GROUPEXPANDING), then the
    // group opens or closes; in the other behaviours an opened group closes the rest.
    void ToggleGroup(CXTPTaskPanelGroup* pGroup);

protected:
    // Scroll-bar requests: line 20 pixels, page the client height, thumb to nPos, top, bottom. A
    // class that works out its own position tells it with SetScrollOffset and leaves the request to
    // CWnd::DefWindowProc instead.
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    // The wheel: with the scroll bar 20 pixels a notch (towards the user: down); else the active
    // group of the other behaviours moves by a row a notch. Always handled (TRUE).
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnRButtonUp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    // The tooltip control's text request (TTN_NEEDTEXTA): the hot item's tool tip.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PostNcDestroy() override;
    LRESULT Notify(UINT nCode, LPARAM lParam);
    // A hot or pressed item that goes.
    void Forget(const CXTPTaskPanelGroupItem* pItem);
    void DrawGroup(CDC& dc, CXTPTaskPanelGroup& group);
    void DrawItem(CDC& dc, CXTPTaskPanelGroupItem& item);
    int LayoutGroupItems(CXTPTaskPanelGroup& group, const RECT& body);
    int BarWidth() const;
    void UpdateScrollBar();
    void SelectItem(CXTPTaskPanelGroupItem* pItem);
    void Changed(BOOL bLayout);
    friend class CXTPTaskPanelItem;
    friend class CXTPTaskPanelGroupItem;
    friend class CXTPTaskPanelGroup;
    friend class CXTPToolTipContext;

    std::vector<std::unique_ptr<CXTPTaskPanelGroup>> m_groups;
    CXTPImageManager* m_pImageManager = nullptr;
    CSize m_szIcon{16, 16};
    int m_nLayout = TPL_DEFAULT;
    int m_nBehaviour = TPB_EXPLORER;
    RECT m_rcMargins{8, 8, 8, 8};
    int m_nMiddle = 8;
    CXTPTaskPanelPaintManager m_paint;
    int m_nHotTrack = TPH_TEXT;
    int m_nTheme = 0;
    BOOL m_bSelectOnFocus = TRUE;
    BOOL m_bMultiSelect = FALSE;
    BOOL m_bAnimation = FALSE;
    BOOL m_bLockRedraw = FALSE;
    int m_nTotalHeight = 0;
    int m_nScrollOffset = 0;
    BOOL m_bScrollBar = FALSE;
    CXTPTaskPanelGroupItem* m_pHot = nullptr;
    CXTPTaskPanelGroupItem* m_pPressed = nullptr;
    CXTPToolTipContext m_tips{this};
    unsigned m_nRemovals = 0; // groups removed so far: a notification's handler may remove them

    DECLARE_MESSAGE_MAP()
};
