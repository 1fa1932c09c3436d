// The list control: a list view window bound to its object, each call one of the view's messages.
#include <afxcmn.h>

// Drives a list view window by messages and keeps no copy of its contents. The overloads that take
// separate values fill an LVITEMA or LVCOLUMNA and pass it to the overload that sends it. The mask
// in such a record tells the view which fields count. Items, subitems and columns are numbered
// from 0, and inserts and searches answer -1 for none.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

// Going through an integer drops const, so one helper serves records the view reads and records it
// fills.
LPARAM Param(const void* p) {
    return reinterpret_cast<LPARAM>(p);
}

} // namespace

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Registers the list view class; without it creating the window can fail for an unknown class
    // name.
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    return CWnd::Create(WC_LISTVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
}

COLORREF CListCtrl::GetBkColor() const {
    return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR));
}
BOOL CListCtrl::SetBkColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)));
}
COLORREF CListCtrl::GetTextColor() const {
    return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR));
}
BOOL CListCtrl::SetTextColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)));
}
COLORREF CListCtrl::GetTextBkColor() const {
    return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR));
}
BOOL CListCtrl::SetTextBkColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)));
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    const LRESULT previous = SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                                         Param(pImageList ? pImageList->m_hImageList : nullptr));
    // Wraps the list used before, null if there was none. The result may be a borrowing object of
    // FromHandle, so callers must not delete it.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(previous));
}
CImageList* CListCtrl::GetImageList(int nImageListType) const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageListType))));
}

DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    // The zero mask replaces the whole style, so to add one bit pass it together with
    // GetExtendedStyle's bits.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
}
DWORD CListCtrl::GetView() const {
    return static_cast<DWORD>(SendMessage(LVM_GETVIEW));
}
int CListCtrl::SetView(int iView) {
    return static_cast<int>(SendMessage(LVM_SETVIEW, static_cast<WPARAM>(iView)));
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
}
int CListCtrl::InsertItem(const LVITEMA* pItem) {
    // The index returned may differ from the one asked for, as in a view that sorts its items.
    return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, Param(pItem)));
}
int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}
int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
    LVITEMA item{};
    // Fields outside the mask are ignored, so the shorter overloads can pass zeros for them.
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}
BOOL CListCtrl::SetItem(const LVITEMA* pItem) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, Param(pItem)));
}
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
    LVITEMA item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return SetItem(&item);
}
BOOL CListCtrl::GetItem(LVITEMA* pItem) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEMA, 0, Param(pItem)));
}
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const {
    LVITEMA item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    // This message takes the item from wParam and needs no mask; the count returned leaves out the
    // final zero, which cchTextMax includes.
    return static_cast<int>(SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), Param(&item)));
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // Grows the buffer until the text fits with room to spare.
    CString text;
    for (int room = 256;; room *= 2) {
        const int got = GetItemText(nItem, nSubItem, text.GetBufferSetLength(room), room);
        text.ReleaseBuffer(got);
        // A count of room - 1 may mean a cut text, so it is read again at double size: 254
        // characters return at once, 255 take a second round with 512.
        if (got < room - 1) return text;
    }
}
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
    LVITEMA item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(nItem), Param(&item)));
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // A stored 0 and a failed read look the same to the caller.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    // LVIF_PARAM alone leaves text, image and state untouched; the value belongs to the whole
    // item, hence subitem 0.
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
}
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEMA item{};
    item.state = nState;
    // Only bits in the mask change: state 0 with mask LVIS_SELECTED deselects and leaves the focus
    // alone. Item -1 means all items.
    item.stateMask = nMask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), Param(&item)));
}
BOOL CListCtrl::DeleteItem(int nItem) {
    // Later items move down one index, so a loop that deletes several should run from the last
    // item.
    return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
}
BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    // The search leaves out nItem itself; -1 starts it at the first item.
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
}
UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT));
}
int CListCtrl::GetSelectionMark() const {
    return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK));
}
int CListCtrl::SetSelectionMark(int iIndex) {
    return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(iIndex)));
}
// A position is the item's index + 1, so the first item is no null position.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    // No selection gives -1 + 1, the null position that ends a caller's loop.
    return reinterpret_cast<POSITION>(static_cast<intptr_t>(GetNextItem(-1, LVNI_SELECTED) + 1));
}
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    // A null position would become -1 and restart the search, so it must not be passed in.
    const int item = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    // The next item is looked up before this one is returned. With 2 and 5 selected, position 3
    // returns 2 and becomes 6, then returns 5 and becomes null. Deleting the returned item shifts
    // the later ones, so the position is then one too high.
    pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(GetNextItem(item, LVNI_SELECTED) + 1));
    return item;
}
BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    if (!lpRect) return FALSE;
    // The field left carries in which part of the item is wanted; the view then overwrites the
    // rectangle.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), Param(lpRect)));
}
int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, Param(pHitTestInfo)));
}
int CListCtrl::HitTest(POINT pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    const int item = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return item;
}
int CListCtrl::GetStringWidth(LPCSTR lpsz) const {
    return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHA, 0, Param(lpsz)));
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMNA* pColumn) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol), Param(pColumn)));
}
int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    // -1 means not given: the bit stays out of the mask and the view uses its default.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}
BOOL CListCtrl::DeleteColumn(int nCol) {
    return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)));
}
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMNA* pColumn) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(nCol), Param(pColumn)));
}
BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMNA* pColumn) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNA, static_cast<WPARAM>(nCol), Param(pColumn)));
}
int CListCtrl::GetColumnWidth(int nCol) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    // Only the low 16 bits of cx travel, so LVSCW_AUTOSIZE, which is -1, goes as 0xFFFF.
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    // The callback gets the lParam values of two items, not their indexes, and dwData as its third
    // argument, so items need their data set first.
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(dwData), reinterpret_cast<LPARAM>(pfnCompare)));
}
BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const {
    // The rectangle carries the request in, area in left and subitem in top, before the view fills
    // it.
    ref.left = nArea;
    ref.top = iSubItem;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), Param(&ref)));
}
int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, Param(pInfo)));
}
int CListCtrl::FindItem(LVFINDINFOA* pFindInfo, int nStart) const {
    return static_cast<int>(SendMessage(LVM_FINDITEMA, static_cast<WPARAM>(nStart), Param(pFindInfo)));
}
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), MAKELPARAM(bPartialOK, 0)));
}
int CListCtrl::GetTopIndex() const {
    return static_cast<int>(SendMessage(LVM_GETTOPINDEX));
}
int CListCtrl::GetCountPerPage() const {
    return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
}
BOOL CListCtrl::Scroll(CSize size) {
    return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), static_cast<LPARAM>(size.cy)));
}

// The image number sits in bits 12 to 15: 0x2000 gives 2, and less 1 that is 1, ticked. With no
// state image, 0 - 1 wraps to a large UINT, which is not 1, so the answer is FALSE.
BOOL CListCtrl::GetCheck(int nItem) const {
    // State image 2 is the ticked box.
    return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1 ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    // Image 1 is the empty box; the mask keeps selection and focus as they are.
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}
