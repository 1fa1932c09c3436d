// CImageList: an image list held by handle, with the objects FromHandle answers for lists that no
// object holds.
#include <afxcmn.h>

#include <iterator>
#include <map>
#include <memory>

// Ties each image list handle to at most one owning object through two process-wide maps. Create
// and Attach enter an object in holders, and Detach and DeleteImageList take it out; only an
// object found there destroys its list. FromHandle answers the holder, or else a borrowing object
// kept in others. The image and drawing calls pass the handle on, while EndDrag, DragEnter,
// DragLeave, DragMove and DragShowNolock act on the drag in progress and use no handle.
IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace afx_imagelist {

// The objects that hold a list, and the ones made for FromHandle of lists nobody holds.
struct ImageListMaps {
    // Plain pointers: this map does not own the objects, which leave it through Detach.
    std::map<HIMAGELIST, CImageList*> holders;
    std::map<HIMAGELIST, std::unique_ptr<CImageList>> others;
};

ImageListMaps& Lists() {
    // Never freed, so image lists destroyed at program exit can still reach the maps.
    static auto* maps = new ImageListMaps;
    return *maps;
}

bool IsImageList(HIMAGELIST himl) {
    // The size is thrown away; only success matters, as the call fails for a handle that is no
    // image list.
    int cx = 0, cy = 0;
    return himl && ImageList_GetIconSize(himl, &cx, &cy);
}

} // namespace afx_imagelist

using afx_imagelist::ImageListMaps;
using afx_imagelist::IsImageList;

CImageList::CImageList() = default;

CImageList::~CImageList() {
    DeleteImageList();
}

// Callers must not delete the result. One from others dies once its list is gone and FromHandle
// runs again, or when Attach gives the list a holder.
CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
    ImageListMaps& maps = afx_imagelist::Lists();
    // Objects made for lists that are gone are dropped first.
    for (auto it = maps.others.begin(); it != maps.others.end();)
        it = IsImageList(it->first) ? std::next(it) : maps.others.erase(it);
    if (!IsImageList(hImageList)) return nullptr;
    if (auto held = maps.holders.find(hImageList); held != maps.holders.end()) return held->second;
    auto& other = maps.others[hImageList];
    if (!other) {
        other = std::make_unique<CImageList>();
        other->m_hImageList = hImageList; // not attached: it never destroys the list
    }
    return other.get();
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
    // A list with a holder is refused, or two objects would both destroy it.
    if (m_hImageList || !IsImageList(hImageList) || afx_imagelist::Lists().holders.count(hImageList))
        return FALSE;
    m_hImageList = hImageList;
    afx_imagelist::Lists().holders[hImageList] = this;
    // The borrowing object's destructor runs here; it finds another object as holder and leaves
    // the list alone.
    afx_imagelist::Lists().others.erase(hImageList);
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST hImageList = m_hImageList;
    if (hImageList) {
        auto it = afx_imagelist::Lists().holders.find(hImageList);
        // A borrowing object has the same handle, and must not remove the real holder's entry.
        if (it != afx_imagelist::Lists().holders.end() && it->second == this)
            afx_imagelist::Lists().holders.erase(it);
    }
    m_hImageList = nullptr;
    return hImageList;
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    // An object made for FromHandle holds nothing: it lets go without destroying the list.
    const bool holder = afx_imagelist::Lists().holders.count(m_hImageList) &&
                        afx_imagelist::Lists().holders[m_hImageList] == this;
    // Ownership is read before this call because Detach removes the entry that proves it.
    HIMAGELIST hImageList = Detach();
    return holder ? ImageList_Destroy(hImageList) : FALSE;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    if (m_hImageList) return FALSE;
    HIMAGELIST himl = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    if (himl && Attach(himl)) return TRUE;
    // A list that Attach refused has no owner, so it is destroyed here.
    if (himl) ImageList_Destroy(himl);
    return FALSE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    // Packs the number into a string pointer, which selects the LPCSTR overload.
    return Create(MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    if (m_hImageList) return FALSE;
    HIMAGELIST himl = ImageList_LoadImageA(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask,
                                           IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (himl && Attach(himl)) return TRUE;
    if (himl) ImageList_Destroy(himl);
    return FALSE;
}

int CImageList::GetImageCount() const {
    return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    // -1 marks failure, as 0 is the first image's index.
    if (!m_hImageList || !pbmImage) return -1;
    return ImageList_Add(m_hImageList, *pbmImage, pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    if (!m_hImageList || !pbmImage) return -1;
    return ImageList_AddMasked(m_hImageList, *pbmImage, crMask);
}

BOOL CImageList::Remove(int nImage) {
    // Later images move down: after removing 1 of 0, 1 and 2, the old 2 is 1.
    return m_hImageList ? ImageList_Remove(m_hImageList, nImage) : FALSE;
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    if (!m_hImageList || !pbmImage) return FALSE;
    return ImageList_Replace(m_hImageList, nImage, *pbmImage,
                             pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    if (!m_hImageList || !pDC) return FALSE;
    return ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
}

COLORREF CImageList::SetBkColor(COLORREF cr) {
    // CLR_NONE is also the answer for a list without a background colour.
    return m_hImageList ? ImageList_SetBkColor(m_hImageList, cr) : CLR_NONE;
}

COLORREF CImageList::GetBkColor() const {
    return m_hImageList ? ImageList_GetBkColor(m_hImageList) : CLR_NONE;
}

BOOL CImageList::SetOverlayImage(int nImage, int nOverlay) {
    return m_hImageList ? ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay) : FALSE;
}

BOOL CImageList::BeginDrag(int nImage, CPoint ptHotSpot) {
    return m_hImageList ? ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y) : FALSE;
}

BOOL CImageList::SetDragCursorImage(int nDrag, CPoint ptHotSpot) {
    return m_hImageList ? ImageList_SetDragCursorImage(m_hImageList, nDrag, ptHotSpot.x, ptHotSpot.y) : FALSE;
}

void CImageList::EndDrag() {
    ImageList_EndDrag();
}

BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint point) {
    // Coordinates count from the window's corner, border and title bar included, or from the
    // screen's corner without a window.
    return ImageList_DragEnter(pWndLock ? pWndLock->m_hWnd : nullptr, point.x, point.y);
}

BOOL CImageList::DragLeave(CWnd* pWndLock) {
    return ImageList_DragLeave(pWndLock ? pWndLock->m_hWnd : nullptr);
}

BOOL CImageList::DragMove(CPoint pt) {
    return ImageList_DragMove(pt.x, pt.y);
}

BOOL CImageList::DragShowNolock(BOOL bShow) {
    // Hides or shows the drag image without ending the drag, so the window beneath can be redrawn.
    return ImageList_DragShowNolock(bShow);
}
