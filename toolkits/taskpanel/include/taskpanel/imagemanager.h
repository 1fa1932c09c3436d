// The kit's image manager: small pictures found by command identifier. A toolbar may keep a manager
// of its own; everything else draws from the shared one (XTPImageManager()), which the host fills
// with the pictures of its commands.
#pragma once

#include <afxwin.h>
#include <commctrl.h>

#include <map>
#include <vector>

class GX_API CXTPImageManager {
public:
    CXTPImageManager();
    ~CXTPImageManager();
    CXTPImageManager(const CXTPImageManager&) = delete;
    CXTPImageManager& operator=(const CXTPImageManager&) = delete;

    // The pieces of a bitmap, each `size` wide and high from the left, become the pictures of ids[i]
    // (an id of 0 skips its piece); pixels of colour `mask` are transparent (CLR_NONE: none). A
    // picture that an id had is replaced. FALSE when the bitmap is missing or narrower than count
    // pieces.
    BOOL SetIcons(HBITMAP bitmap, const UINT* ids, int count, CSize size, COLORREF mask = RGB(192, 192, 192));
    // The same from a BITMAP resource of AfxGetResourceHandle().
    BOOL SetIcons(UINT nIDBitmap, const UINT* ids, int count, CSize size, COLORREF mask = RGB(192, 192, 192));
    // One picture: the whole bitmap.
    BOOL SetIcon(UINT nID, HBITMAP bitmap, COLORREF mask = RGB(192, 192, 192));

    BOOL HasIcon(UINT nID) const;
    // The size of an id's picture, (0, 0) without one.
    CSize GetIconSize(UINT nID) const;
    int GetIconCount() const;
    void RemoveIcon(UINT nID);
    void RemoveAll();

    // Draws an id's picture with its top-left corner at pt; a disabled picture is drawn as a grey
    // shape. FALSE when the id has no picture.
    BOOL Draw(HDC hdc, UINT nID, POINT pt, BOOL bEnabled = TRUE) const;

private:
    struct Store {
        CSize size;
        HIMAGELIST list = nullptr;
    };
    struct Place {
        int store = -1;
        int index = -1;
    };
    int StoreOf(CSize size);
    std::vector<Store> m_stores;     // one image list per picture size
    std::map<UINT, Place> m_places;  // command id -> its picture
};

// The shared image manager, made on first use and kept for the life of the process.
GX_API CXTPImageManager* XTPImageManager();
