// Bitmaps held by handle: creation and the exchange of their rows.
#include "gdiobject.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace gx::detail;

namespace {

// The supported pixel size a requested bit count rounds up to, 0 when there is none.
WORD RoundBitCount(UINT bitCount) {
    if (bitCount == 0) return 0;
    for (WORD supported : {1, 4, 8, 16, 24, 32})
        if (bitCount <= supported) return supported;
    return 0;
}

// Rows larger than this are refused: sizes stay within LONG, as GetBitmapBits answers them.
constexpr uint64_t kMaxBytes = 0x7FFFFFFF;

} // namespace

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits) {
    if (nWidth < 0 || nHeight < 0 || nPlanes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WORD bitsPixel = RoundBitCount(nBitCount);
    if (bitsPixel == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (nWidth == 0 || nHeight == 0) {
        // An empty request gives the smallest bitmap; its initial bits are not read.
        nWidth = nHeight = 1;
        bitsPixel = 1;
        lpBits = nullptr;
    }
    uint64_t widthBytes = (static_cast<uint64_t>(nWidth) * bitsPixel + 15) / 16 * 2;
    uint64_t size = widthBytes * static_cast<uint64_t>(nHeight);
    if (size > kMaxBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->width = nWidth;
    bitmap->height = nHeight;
    bitmap->widthBytes = static_cast<LONG>(widthBytes);
    bitmap->bitsPixel = bitsPixel;
    bitmap->bits.reset(new (std::nothrow) BYTE[size]);
    if (!bitmap->bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpBits)
        std::memcpy(bitmap->bits.get(), lpBits, size);
    else
        std::memset(bitmap->bits.get(), 0, size);

    return GdiRegister<HBITMAP>(std::move(bitmap));
}

HBITMAP CreateBitmapIndirect(const BITMAP* pbm) {
    if (!pbm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
    std::lock_guard lock(GdiMutex());
    auto* bitmap = static_cast<GdiBitmap*>(GdiLookup(hbit, OBJ_BITMAP));
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!lpvBits) return static_cast<LONG>(bitmap->Size());
    if (cb <= 0) return 0;
    size_t count = std::min(static_cast<size_t>(cb), bitmap->Size());
    std::memcpy(lpvBits, bitmap->bits.get(), count);
    return static_cast<LONG>(count);
}

LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const VOID* pvBits) {
    std::lock_guard lock(GdiMutex());
    auto* bitmap = static_cast<GdiBitmap*>(GdiLookup(hbm, OBJ_BITMAP));
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!pvBits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = std::min(static_cast<size_t>(cb), bitmap->Size());
    std::memcpy(bitmap->bits.get(), pvBits, count);
    return static_cast<LONG>(count);
}
