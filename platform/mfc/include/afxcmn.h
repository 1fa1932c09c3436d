// The common controls of the class library: image lists and the tree control, then (appended by
// their own sources) the list, toolbar and tooltip controls.
#pragma once

#include "afxwin.h"

#include <commctrl.h>

// ---- image lists --------------------------------------------------------------------------------
// Holds at most one image list by handle: the destructor destroys the list it still holds, Detach
// gives it up without destroying it. FromHandle answers the object that holds the list, else an
// object of its own for the handle (kept while the list lives, never destroying it); null for a
// handle that is no image list.
class GX_API CImageList : public CObject {
    DECLARE_DYNAMIC(CImageList)
public:
    CImageList();
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    static CImageList* FromHandle(HIMAGELIST hImageList);

    // A new empty list (ImageList_Create); FALSE when it could not be made or a list is held.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // The bitmap resource nBitmapID (of AfxGetResourceHandle()) cut into images cx wide, crMask the
    // transparent colour (CLR_NONE: none).
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    // FALSE for a null or dead handle, or while a list is held.
    BOOL Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();
    BOOL DeleteImageList();

    int GetImageCount() const;
    // The index of the first image added, -1 on failure.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    int Add(CBitmap* pbmImage, COLORREF crMask);
    BOOL Remove(int nImage);
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL SetOverlayImage(int nImage, int nOverlay);

    // Dragging one of the list's images (ImageList_BeginDrag and the calls after it).
    BOOL BeginDrag(int nImage, CPoint ptHotSpot);
    BOOL SetDragCursorImage(int nDrag, CPoint ptHotSpot);
    static void EndDrag();
    static BOOL DragEnter(CWnd* pWndLock, CPoint point);
    static BOOL DragLeave(CWnd* pWndLock);
    static BOOL DragMove(CPoint pt);
    static BOOL DragShowNolock(BOOL bShow);
};

// ---- the tree control ---------------------------------------------------------------------------
// A tree view (WC_TREEVIEWA) bound to the object: made with Create, or a dialog's control taken with
// SubclassDlgItem / SubclassWindow. The calls send the tree view's messages.
class GX_API CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl();
    ~CTreeCtrl() override;

    // Registers the tree view class (InitCommonControlsEx) and makes a child tree view.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    HTREEITEM InsertItem(LPTVINSERTSTRUCTA lpInsertStruct);
    HTREEITEM InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                         UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
    HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();

    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetDropHilightItem() const;
    BOOL ItemHasChildren(HTREEITEM hItem) const;

    BOOL Select(HTREEITEM hItem, UINT nCode);
    BOOL SelectItem(HTREEITEM hItem);
    BOOL SelectDropTarget(HTREEITEM hItem);
    BOOL SelectSetFirstVisible(HTREEITEM hItem);

    BOOL GetItem(TVITEMA* pItem) const;
    BOOL SetItem(TVITEMA* pItem);
    BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                 UINT nStateMask, LPARAM lParam);
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);

    BOOL Expand(HTREEITEM hItem, UINT nCode);
    HTREEITEM HitTest(POINT pt, UINT* pFlags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
    // The list that was set before, as a temporary object (null when none).
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    BOOL EnsureVisible(HTREEITEM hItem);
    UINT GetCount() const;
    UINT GetVisibleCount() const;
    UINT GetIndent() const;
    void SetIndent(UINT nIndent);
    int GetItemHeight() const;
    // The check box of a tree with TVS_CHECKBOXES: state image 2 is checked, 1 unchecked.
    BOOL GetCheck(HTREEITEM hItem) const;
    BOOL SetCheck(HTREEITEM hItem, BOOL fCheck = TRUE);

    BOOL SortChildren(HTREEITEM hItem);
    BOOL SortChildrenCB(LPTVSORTCB pSort);
    // The label's edit in place (a temporary object; null when refused), and its end.
    CEdit* EditLabel(HTREEITEM hItem);
    CEdit* GetEditControl() const;
    BOOL EndEditLabelNow(BOOL fCancelWithoutSave);
    // A new list holding the item's image and label, which the caller deletes; null on failure.
    CImageList* CreateDragImage(HTREEITEM hItem);
};

// ---- the list control ---------------------------------------------------------------------------
// A list view (WC_LISTVIEWA) bound to the object: made with Create, or a dialog's control taken with
// SubclassDlgItem / SubclassWindow. Its view is the window style's LVS_TYPEMASK part (ModifyStyle or
// SetView switch it). The calls send the list view's messages.
class GX_API CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl();
    ~CListCtrl() override;

    // Registers the list view class (InitCommonControlsEx) and makes a child list view.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    COLORREF GetBkColor() const;
    BOOL SetBkColor(COLORREF cr);
    COLORREF GetTextColor() const;
    BOOL SetTextColor(COLORREF cr);
    COLORREF GetTextBkColor() const;
    BOOL SetTextBkColor(COLORREF cr);
    // The list that was set before, as a temporary object (null when none). LVSIL_NORMAL, LVSIL_SMALL
    // or LVSIL_STATE. Unless the style has LVS_SHAREIMAGELISTS the control destroys its lists with
    // its window.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    // All extended styles at once; answers the previous ones.
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    // LV_VIEW_ICON, LV_VIEW_DETAILS, LV_VIEW_SMALLICON, LV_VIEW_LIST; SetView answers 1, -1 for another.
    DWORD GetView() const;
    int SetView(int iView);

    int GetItemCount() const;
    int InsertItem(const LVITEMA* pItem);
    int InsertItem(int nItem, LPCSTR lpszItem);
    int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
    int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
    BOOL SetItem(const LVITEMA* pItem);
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                 LPARAM lParam);
    BOOL GetItem(LVITEMA* pItem) const;
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    UINT GetItemState(int nItem, UINT nMask) const;
    // nItem -1: every item.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    // The next item after nItem (-1: from the first) with the LVNI_ states of nFlags.
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int iIndex);
    // The selected items in order: a position (null when none), then each item with the next one.
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    // nCode LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL.
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    int HitTest(LVHITTESTINFO* pHitTestInfo) const;
    int HitTest(POINT pt, UINT* pFlags = nullptr) const;
    int GetStringWidth(LPCSTR lpsz) const;

    int InsertColumn(int nCol, const LVCOLUMNA* pColumn);
    // A column with its heading and format; nWidth and nSubItem when not -1.
    int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    BOOL GetColumn(int nCol, LVCOLUMNA* pColumn) const;
    BOOL SetColumn(int nCol, const LVCOLUMNA* pColumn);
    int GetColumnWidth(int nCol) const;
    // A width, or LVSCW_AUTOSIZE / LVSCW_AUTOSIZE_USEHEADER.
    BOOL SetColumnWidth(int nCol, int cx);

    // Orders the items by the callback on their data (dwData its third argument); ties keep their order.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    // The rectangle of a sub-item (a column; 0: the item) of the report view; nArea LVIR_BOUNDS,
    // LVIR_ICON or LVIR_LABEL.
    BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const;
    int SubItemHitTest(LPLVHITTESTINFO pInfo);
    // The first item after nStart (-1: from the first) with the data or text pFindInfo names.
    int FindItem(LVFINDINFOA* pFindInfo, int nStart = -1) const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    // Scrolls by size.cy pixels, in whole rows, and (report view) by size.cx pixels to the side.
    BOOL Scroll(CSize size);
    // The check box of an item (LVS_EX_CHECKBOXES): checked is state image 2. SetCheck answers
    // whether the item exists.
    BOOL GetCheck(int nItem) const;
    BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
};

// ---- the toolbar and tooltip controls -----------------------------------------------------------
// A toolbar control (TOOLBARCLASSNAME) bound to the object; the calls send the toolbar's messages.
class GX_API CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    CToolBarCtrl();
    ~CToolBarCtrl() override;

    // Registers the bar classes (InitCommonControlsEx) and makes a child toolbar.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    void SetButtonStructSize(int nSize);
    BOOL SetBitmapSize(SIZE size);
    BOOL SetButtonSize(SIZE size);
    CSize GetButtonSize() const;
    // The images of the bitmap resource nBitmapID of AfxGetResourceHandle(), or of a bitmap, appended
    // to the bar's image list: the index of the first, -1 on failure.
    int AddBitmap(int nNumButtons, UINT nBitmapID);
    int AddBitmap(int nNumButtons, CBitmap* pBitmap);
    BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons);
    BOOL InsertButton(int nIndex, LPTBBUTTON lpButton);
    BOOL DeleteButton(int nIndex);
    int GetButtonCount() const;
    BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
    int CommandToIndex(UINT nID) const;
    int GetState(int nID) const;
    BOOL SetState(int nID, UINT nState);
    BOOL EnableButton(int nID, BOOL bEnable = TRUE);
    BOOL CheckButton(int nID, BOOL bCheck = TRUE);
    BOOL PressButton(int nID, BOOL bPress = TRUE);
    BOOL HideButton(int nID, BOOL bHide = TRUE);
    BOOL Indeterminate(int nID, BOOL bIndeterminate = TRUE);
    BOOL IsButtonEnabled(int nID) const;
    BOOL IsButtonChecked(int nID) const;
    BOOL IsButtonPressed(int nID) const;
    BOOL IsButtonHidden(int nID) const;
    BOOL IsButtonIndeterminate(int nID) const;
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    BOOL GetRect(int nID, LPRECT lpRect) const;
    int GetHotItem() const;
    int SetHotItem(int nHot);
    int HitTest(LPPOINT ppt) const;
    int GetButtonInfo(int nID, TBBUTTONINFOA* ptbbi) const;
    BOOL SetButtonInfo(int nID, TBBUTTONINFOA* ptbbi);
    // The list as CImageList::FromHandle gives it (null when none); SetImageList answers the previous.
    CImageList* GetImageList() const;
    CImageList* SetImageList(CImageList* pImageList);
    void AutoSize();
    // The window that gets the control's commands and notifications.
    void SetOwner(CWnd* pWnd);
    HWND GetToolTips() const;
    void SetToolTips(HWND hTip);
};

// A tooltip control (TOOLTIPS_CLASS) bound to the object.
class GX_API CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // Registers the bar classes and makes the popup tip window of pParentWnd.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    using CWnd::Create;
    void Activate(BOOL bActivate);
    // A tool for pWnd: with nIDTool 0 the window itself is the tool (TTF_IDISHWND) and its parent gets
    // the text requests; else the rectangle of pWnd with that id, pWnd getting them. The text by
    // default comes on demand (LPSTR_TEXTCALLBACK).
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    int GetToolCount() const;
    void RelayEvent(LPMSG lpMsg);
    void Pop();
    void SetDelayTime(UINT nDelay);
    void SetDelayTime(DWORD dwDuration, int iTime);
    // The rectangle of the tool nIDTool of pWnd (TTM_NEWTOOLRECT).
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);

protected:
    void FillInToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

// The rich edit control.
#include "afxrichctrl.h"

// The up-down control (UPDOWN_CLASS): its range, position and buddy.
class GX_API CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl();
    ~CSpinButtonCtrl() override;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    void SetRange32(int nLower, int nUpper);
    void GetRange32(int& lower, int& upper) const;
    int SetPos32(int nPos);
    int GetPos32(BOOL* lpbError = nullptr) const;
};

// ---- the tab control ----------------------------------------------------------------------------
// A tab control (WC_TABCONTROLA) bound to the object: made with Create, or a dialog's control taken
// with SubclassDlgItem / DDX_Control. The calls send the tab control's messages.
class GX_API CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl();
    ~CTabCtrl() override;

    // Registers the tab control class (InitCommonControlsEx) and makes a child tab control.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // The index of the new tab, -1 on failure.
    LONG InsertItem(int nItem, TCITEMA* pTabCtrlItem);
    LONG InsertItem(int nItem, LPCSTR lpszItem);
    LONG InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    BOOL GetItem(int nItem, TCITEMA* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEMA* pTabCtrlItem);
    int GetItemCount() const;
    int GetCurSel() const;
    // Selects without notifying the parent; answers the previous tab, -1 on failure.
    int SetCurSel(int nItem);
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    void AdjustRect(BOOL bLarger, LPRECT lpRect);
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;
};
