// The image manager: one image list per picture size, and a map from command id to its picture.
#include "taskpanel/imagemanager.h"

#include <afxcmn.h>

// Keeps pictures for command ids in Windows image lists, one list for each picture size. SetIcons
// cuts a bitmap strip into pictures and records for each nonzero id a list number and a picture
// index; Draw and GetIconSize look both up again. Those numbers stay valid because lists and
// pictures are only appended, until RemoveAll drops the map and the lists together.
CXTPImageManager::CXTPImageManager() = default;

CXTPImageManager::~CXTPImageManager() {
    RemoveAll();
}

// Finds the list for this size or creates it, and answers its index in m_stores, or -1 when the
// list cannot be created.
int CXTPImageManager::StoreOf(CSize size) {
    for (size_t i = 0; i < m_stores.size(); ++i)
        if (m_stores[i].size.cx == size.cx && m_stores[i].size.cy == size.cy) return static_cast<int>(i);
    HIMAGELIST list = ImageList_Create(size.cx, size.cy, ILC_COLOR24 | ILC_MASK, 8, 8);
    if (!list) return -1;
    m_stores.push_back(Store{size, list});
    return static_cast<int>(m_stores.size()) - 1;
}

BOOL CXTPImageManager::SetIcons(HBITMAP bitmap, const UINT* ids, int count, CSize size, COLORREF mask) {
    BITMAP bm{};
    if (!bitmap || count < 0 || (count > 0 && !ids) || size.cx <= 0 || size.cy <= 0) return FALSE;
    if (GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm) return FALSE;
    if (bm.bmWidth < static_cast<LONG>(count) * size.cx || bm.bmHeight < size.cy) return FALSE;
    const int store = StoreOf(size);
    if (store < 0) return FALSE;
    const int first = mask == CLR_NONE ? ImageList_Add(m_stores[store].list, bitmap, nullptr)
                                       : ImageList_AddMasked(m_stores[store].list, bitmap, mask);
    if (first < 0) return FALSE;
    // The strip was added as consecutive pictures, so with first = 5 the third id gets picture 7.
    // An id already in the map now points to its new picture; id 0 skips its cell.
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0) m_places[ids[i]] = Place{store, first + i};
    return TRUE;
}

BOOL CXTPImageManager::SetIcons(UINT nIDBitmap, const UINT* ids, int count, CSize size, COLORREF mask) {
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDBitmap));
    if (!bitmap) return FALSE;
    const BOOL done = SetIcons(bitmap, ids, count, size, mask);
    // The image list holds its own copy of the pixels, so the loaded bitmap can go whether or not
    // the call succeeded.
    DeleteObject(bitmap);
    return done;
}

BOOL CXTPImageManager::SetIcon(UINT nID, HBITMAP bitmap, COLORREF mask) {
    BITMAP bm{};
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm) return FALSE;
    return SetIcons(bitmap, &nID, 1, CSize(bm.bmWidth, bm.bmHeight), mask);
}

BOOL CXTPImageManager::HasIcon(UINT nID) const {
    return m_places.count(nID) != 0;
}

CSize CXTPImageManager::GetIconSize(UINT nID) const {
    const auto it = m_places.find(nID);
    return it == m_places.end() ? CSize(0, 0) : m_stores[it->second.store].size;
}

int CXTPImageManager::GetIconCount() const {
    return static_cast<int>(m_places.size());
}

// Only the map entry goes. The picture stays in its list, since taking it out would shift the
// indices of the later ones.
void CXTPImageManager::RemoveIcon(UINT nID) {
    m_places.erase(nID);
}

void CXTPImageManager::RemoveAll() {
    m_places.clear();
    for (Store& s : m_stores)
        ImageList_Destroy(s.list);
    m_stores.clear();
}

BOOL CXTPImageManager::Draw(HDC hdc, UINT nID, POINT pt, BOOL bEnabled) const {
    const auto it = m_places.find(nID);
    if (it == m_places.end() || !hdc) return FALSE;
    HIMAGELIST list = m_stores[it->second.store].list;
    if (bEnabled) return ImageList_Draw(list, it->second.index, hdc, pt.x, pt.y, ILD_TRANSPARENT);
    // Disabled: half mixed into a light grey.
    return ImageList_DrawEx(list, it->second.index, hdc, pt.x, pt.y, 0, 0, CLR_NONE, RGB(200, 200, 200),
                            ILD_TRANSPARENT | ILD_BLEND50);
}

CXTPImageManager* XTPImageManager() {
    static CXTPImageManager* shared = new CXTPImageManager;
    return shared;
}
