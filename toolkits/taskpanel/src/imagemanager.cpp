// The image manager: a map from command id to its picture, each kept in an image list of its own.
#include "taskpanel/imagemanager.h"

#include <afxcmn.h>

CXTPImageManager::CXTPImageManager() = default;

CXTPImageManager::~CXTPImageManager() {
    RemoveAll();
}

BOOL CXTPImageManager::SetIcons(HBITMAP bitmap, const UINT* ids, int count, CSize size, COLORREF mask) {
    BITMAP bm{};
    if (!bitmap || count < 0 || (count > 0 && !ids) || size.cx <= 0 || size.cy <= 0) return FALSE;
    if (GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm) return FALSE;
    if (bm.bmWidth < static_cast<LONG>(count) * size.cx || bm.bmHeight < size.cy) return FALSE;
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, bitmap);
    BOOL done = TRUE;
    for (int i = 0; i < count && done; ++i) {
        if (ids[i] == 0) continue;
        // The piece on a bitmap of its own, into a list of its own.
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size.cx, size.cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP piece = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HIMAGELIST list = piece ? ImageList_Create(size.cx, size.cy, ILC_COLOR24 | ILC_MASK, 1, 1) : nullptr;
        if (!list) {
            if (piece) DeleteObject(piece);
            done = FALSE;
            break;
        }
        HGDIOBJ oldTo = SelectObject(to, piece);
        BitBlt(to, 0, 0, size.cx, size.cy, from, i * size.cx, 0, SRCCOPY);
        SelectObject(to, oldTo);
        const int added = mask == CLR_NONE ? ImageList_Add(list, piece, nullptr) : ImageList_AddMasked(list, piece, mask);
        DeleteObject(piece);
        if (added < 0) {
            ImageList_Destroy(list);
            done = FALSE;
            break;
        }
        Picture& picture = m_pictures[ids[i]];
        if (picture.list) ImageList_Destroy(picture.list);
        picture = Picture{size, list};
    }
    SelectObject(from, oldFrom);
    DeleteDC(from);
    DeleteDC(to);
    return done;
}

BOOL CXTPImageManager::SetIcons(UINT nIDBitmap, const UINT* ids, int count, CSize size, COLORREF mask) {
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDBitmap));
    if (!bitmap) return FALSE;
    const BOOL done = SetIcons(bitmap, ids, count, size, mask);
    DeleteObject(bitmap);
    return done;
}

BOOL CXTPImageManager::SetIcon(UINT nID, HBITMAP bitmap, COLORREF mask) {
    BITMAP bm{};
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm) return FALSE;
    return SetIcons(bitmap, &nID, 1, CSize(bm.bmWidth, bm.bmHeight), mask);
}

BOOL CXTPImageManager::HasIcon(UINT nID) const {
    return m_pictures.count(nID) != 0;
}

CSize CXTPImageManager::GetIconSize(UINT nID) const {
    const auto it = m_pictures.find(nID);
    return it == m_pictures.end() ? CSize(0, 0) : it->second.size;
}

int CXTPImageManager::GetIconCount() const {
    return static_cast<int>(m_pictures.size());
}

void CXTPImageManager::RemoveIcon(UINT nID) {
    const auto it = m_pictures.find(nID);
    if (it == m_pictures.end()) return;
    ImageList_Destroy(it->second.list);
    m_pictures.erase(it);
}

void CXTPImageManager::RemoveAll() {
    for (auto& [id, picture] : m_pictures)
        ImageList_Destroy(picture.list);
    m_pictures.clear();
}

BOOL CXTPImageManager::Draw(HDC hdc, UINT nID, POINT pt, BOOL bEnabled) const {
    const auto it = m_pictures.find(nID);
    if (it == m_pictures.end() || !hdc) return FALSE;
    HIMAGELIST list = it->second.list;
    if (bEnabled) return ImageList_Draw(list, 0, hdc, pt.x, pt.y, ILD_TRANSPARENT);
    // Disabled: half mixed into a light grey.
    return ImageList_DrawEx(list, 0, hdc, pt.x, pt.y, 0, 0, CLR_NONE, RGB(200, 200, 200),
                            ILD_TRANSPARENT | ILD_BLEND50);
}

CXTPImageManager* XTPImageManager() {
    static CXTPImageManager* shared = new CXTPImageManager;
    return shared;
}
