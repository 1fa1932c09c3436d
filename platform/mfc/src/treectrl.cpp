// CTreeCtrl: the tree view's messages as members.
#include <afxcmn.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

// Drives a Win32 tree view through TVM_ messages, with items named by the handles the control
// gives out. The convenience forms end in a few core calls: InsertItem with a structure,
// GetNextItem for moving about, Select, GetItem and SetItem. Items live in the window, which must
// exist first. The only state kept here is a table that pairs label edit windows with CEdit
// objects.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The tree view class must be registered before a window of it can be created.
    const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    return CWnd::Create(WC_TREEVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Returns the new item's handle, or null on failure. The handle is what the other calls need to
// reach the item.
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCTA lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

// Only the fields named in nMask are used, which is why the shorter forms can pass zeros for the
// others. The text is only read, so dropping its const is harmless.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    TVINSERTSTRUCTA is{};
    is.hParent = hParent;
    is.hInsertAfter = hInsertAfter;
    is.item.mask = nMask;
    is.item.pszText = const_cast<LPSTR>(lpszItem);
    is.item.iImage = nImage;
    is.item.iSelectedImage = nSelectedImage;
    is.item.state = nState;
    is.item.stateMask = nStateMask;
    is.item.lParam = lParam;
    return InsertItem(&is);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0,
                      hParent, hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem)));
}

// Deleting TVI_ROOT removes the whole tree.
BOOL CTreeCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
}

// nCode picks the relation to follow. Null means that there is no such item, which ends a walk
// over siblings or children.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
}

// The root, first visible, selected and drop-target queries concern the whole control, so they
// pass a null item.
HTREEITEM CTreeCtrl::GetRootItem() const {
    return GetNextItem(nullptr, TVGN_ROOT);
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_CHILD);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXT);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUS);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PARENT);
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    return GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXTVISIBLE);
}

HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return GetNextItem(nullptr, TVGN_CARET);
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    return GetNextItem(nullptr, TVGN_DROPHILITE);
}

// Reads the control's child flag, which a program may set before it has inserted any children; a
// TRUE here does not promise that GetChildItem finds one. A failed query counts as no children.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    TVITEMA item{};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = hItem;
    return GetItem(&item) && item.cChildren != 0;
}

// One message serves three purposes: nCode makes the item the selection, the drop highlight or the
// top row.
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    return Select(hItem, TVGN_CARET);
}

// A null item removes the highlight.
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) {
    return Select(hItem, TVGN_DROPHILITE);
}

BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) {
    return Select(hItem, TVGN_FIRSTVISIBLE);
}

// The caller sets mask and hItem, and for text also the buffer and its length.
BOOL CTreeCtrl::GetItem(TVITEMA* pItem) const {
    return static_cast<BOOL>(SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTreeCtrl::SetItem(TVITEMA* pItem) {
    return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
}

// Adds TVIF_HANDLE so that hItem identifies the item. The setters below name just their own fields
// in nMask, and the zeros they pass for the rest change nothing.
BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
    TVITEMA item{};
    item.mask = nMask | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    // A buffer twice as long each time the text fills it.
    std::vector<char> buffer(256);
    for (;;) {
        TVITEMA item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        // Makes the buffer an empty string before each try, so it is valid text even if the
        // control writes nothing.
        buffer[0] = '\0';
        if (!GetItem(&item)) return CString();
        // Text that exactly fills the buffer may have been cut, so only a shorter one is accepted.
        // A text of 300 characters fills 256 bytes with 255 and the terminator, then fits into
        // 512. At 65536 bytes the loop stops and returns what it has, at most 65535 characters.
        if (std::strlen(buffer.data()) + 1 < buffer.size() || buffer.size() >= 65536)
            return CString(buffer.data());
        buffer.assign(buffer.size() * 2, '\0');
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem) {
    return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

// A result of 0 means either a failed query or a stored 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEMA item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), nStateMask));
}

// Only the bits in nStateMask change; a bit in the mask but not in nState is cleared.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

// On failure both outputs keep their former values.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    TVITEMA item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    if (!GetItem(&item)) return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
}

// The point is in client coordinates. The flags tell which part of the item, or which side of the
// window, was hit, and are also given when the result is null.
HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const {
    TVHITTESTINFO info{pt, 0, nullptr};
    HTREEITEM hItem = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return hItem;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    if (!lpRect) return FALSE;
    // The message expects the item handle at the start of the rectangle it will overwrite. Copying
    // bytes avoids writing through a pointer of another type. If the call returns FALSE, as it
    // does for an item that is not visible, lpRect may still hold those bytes and not a rectangle.
    std::memcpy(lpRect, &hItem, sizeof hItem);
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, bTextOnly, reinterpret_cast<LPARAM>(lpRect)));
}

// Returns the list used before for this type, normal or state. The tree destroys neither list, so
// their owners must.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    HIMAGELIST himl = pImageList ? pImageList->GetSafeHandle() : nullptr;
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType), reinterpret_cast<LPARAM>(himl))));
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(nImageListType), 0)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)));
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(SendMessage(TVM_GETCOUNT));
}

// The number of rows that fit fully in the window, not the number of items shown.
UINT CTreeCtrl::GetVisibleCount() const {
    return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT));
}

UINT CTreeCtrl::GetIndent() const {
    return static_cast<UINT>(SendMessage(TVM_GETINDENT));
}

void CTreeCtrl::SetIndent(UINT nIndent) {
    SendMessage(TVM_SETINDENT, nIndent);
}

int CTreeCtrl::GetItemHeight() const {
    return static_cast<int>(SendMessage(TVM_GETITEMHEIGHT));
}

// The state image index sits in bits 12 to 15: 0x2000 gives 2 - 1 = 1, checked, and 0x1000 gives
// 0, unchecked. An item without a state image gives -1, so compare with 1 and do not just test for
// nonzero.
BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const {
    return static_cast<BOOL>(GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) - 1;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
    // The counterpart of GetCheck: image 2 (0x2000) is checked, image 1 (0x1000) unchecked. The
    // mask keeps other state bits, such as selection, unchanged.
    return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2u : 1u), TVIS_STATEIMAGEMASK);
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(hItem)));
}

// The callback receives the lParam values of two items, not their handles, so the items need
// lParams it can compare.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) {
    return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
}

namespace afx_treectrl {

// The label edits as CEdit objects: the edit's own when one is attached, else one kept here per
// edit window (those of edits that are gone are dropped as new ones come).
CEdit* EditObject(HWND edit) {
    // One table for all tree controls in the process. It is never deleted, so no CEdit in it is
    // destroyed during static teardown at exit.
    static auto* edits = new std::unordered_map<HWND, std::unique_ptr<CEdit>>;
    if (!edit) return nullptr;
    // An object the program has attached wins, so that callers reach their own CEdit subclass. An
    // attached object of another class is passed over.
    if (auto* attached = dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(edit))) return attached;
    auto found = edits->find(edit);
    if (found == edits->end()) {
        // The sweep runs only when an unknown edit window turns up, which keeps the table from
        // growing with each label edit.
        for (auto it = edits->begin(); it != edits->end();) {
            if (IsWindow(it->first)) {
                ++it;
                continue;
            }
            // Clears the handle before the CEdit is destroyed, so that its destructor does not act
            // on a window that is gone.
            it->second->m_hWnd = nullptr;
            it = edits->erase(it);
        }
        found = edits->emplace(edit, std::make_unique<CEdit>()).first;
    }
    found->second->m_hWnd = edit;
    // The table keeps ownership: callers must not delete the object, nor hold the pointer once the
    // edit window is gone, as a later sweep may free it.
    return found->second.get();
}

} // namespace afx_treectrl

// Starts editing the label in place; the tree should have the focus first. If the control refuses,
// it gives no edit window and the result is null.
CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
    return afx_treectrl::EditObject(
        reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(hItem))));
}

// Null when no label is being edited.
CEdit* CTreeCtrl::GetEditControl() const {
    return afx_treectrl::EditObject(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0)));
}

// TRUE drops the text typed so far, FALSE keeps it.
BOOL CTreeCtrl::EndEditLabelNow(BOOL fCancelWithoutSave) {
    return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, static_cast<WPARAM>(fCancelWithoutSave), 0));
}

// The control creates a new image list for the item, and the caller becomes the owner of it and of
// the returned object. The tree must have an image list of its own for this to work.
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem) {
    auto himl = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(hItem)));
    if (!himl) return nullptr;
    auto* list = new CImageList;
    if (!list->Attach(himl)) {
        // After a failed Attach the new object does not hold the image list, so deleting the
        // object alone would leak it.
        ImageList_Destroy(himl);
        delete list;
        return nullptr;
    }
    return list;
}
