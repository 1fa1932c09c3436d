// Bitmaps held by handle: creation, DIB sections and the exchange of their rows.
#include "gdiobject.h"
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace gx::detail;

namespace {

// The supported pixel size a requested bit count rounds up to, 0 when there is none.
WORD RoundBitCount(UINT bitCount) {
    // Zero has to be refused here, or the loop would round it up to 1. A count of 5 gives 8, and
    // 33 passes every entry and gives 0.
    if (bitCount == 0) return 0;
    for (WORD supported : {1, 4, 8, 16, 24, 32})
        if (bitCount <= supported) return supported;
    return 0;
}

// Rows larger than this are refused: sizes stay within LONG, as GetBitmapBits answers them.
constexpr uint64_t kMaxBytes = 0x7FFFFFFF;

} // namespace

namespace gx::detail {

// Drops the old block first, so a failed call leaves no earlier pixels behind. Blocks of
// kLargePictureBytes or more are mapped, smaller ones come zeroed from calloc; a request for 0
// bytes still takes one, so null always means failure.
bool PixelBuffer::Allocate(size_t bytes) {
    reset();
    if (bytes >= kLargePictureBytes) {
        m_data = static_cast<BYTE*>(MapPicture(bytes, &m_mapped));
        return m_data != nullptr;
    }
    m_data = static_cast<BYTE*>(std::calloc(bytes ? bytes : 1, 1));
    return m_data != nullptr;
}

void PixelBuffer::reset() {
    // A nonzero m_mapped marks a mapped block and is its length; the wrong release call for the
    // block would corrupt memory.
    if (m_mapped != 0)
        UnmapPicture(m_data, m_mapped);
    else
        std::free(m_data);
    // Clearing both fields makes a second reset harmless, since free accepts null.
    m_data = nullptr;
    m_mapped = 0;
}

} // namespace gx::detail

// Makes a device-dependent bitmap with rows from top to bottom, where stride and widthBytes are
// the same. When lpBits is given it must hold widthBytes * nHeight bytes in that layout; without
// it the pixels keep what Allocate provides.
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
    // Rows are padded to whole 16-bit words: 17 pixels at 1 bit take 4 bytes, 3 pixels at 24 bits
    // take 10. The 64-bit arithmetic cannot wrap here or in the product below, even with both
    // sides at their int limit.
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
    bitmap->stride = bitmap->widthBytes;
    bitmap->bitsPixel = bitsPixel;
    if (!bitmap->bits.Allocate(size)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpBits) std::memcpy(bitmap->bits.get(), lpBits, size);

    // The handle table takes over the bitmap.
    return GdiRegister<HBITMAP>(std::move(bitmap));
}

HBITMAP CreateBitmapIndirect(const BITMAP* pbm) {
    if (!pbm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

namespace {

// Copies between the device-dependent layout (rows top to bottom, widthBytes each) and a DIB
// section's rows, the first `count` bytes of that layout.
void CopyDdbLayout(GdiBitmap& bitmap, BYTE* out, const BYTE* in, size_t count) {
    // Exactly one of out and in is set and gives the direction. The count must not exceed
    // widthBytes * height, or the row index runs past the first row in memory. For a 3 x 2
    // section, widthBytes is 10 and stride 12: a count of 15 takes 10 bytes at offset 12, the top
    // row, then 5 at offset 0.
    const size_t rowBytes = static_cast<size_t>(bitmap.widthBytes);
    for (size_t row = 0, done = 0; done < count; ++row) {
        const size_t n = std::min(rowBytes, count - done);
        BYTE* dibRow = bitmap.bits.get() + (static_cast<size_t>(bitmap.height) - 1 - row) * bitmap.stride;
        if (out)
            std::memcpy(out + done, dibRow, n);
        else
            std::memcpy(dibRow, in + done, n);
        done += n;
    }
}

} // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                         DWORD offset) {
    // Cleared before any check, so every failure leaves the caller a null pointer.
    if (ppvBits) *ppvBits = nullptr;
    if (gx::GdiFailsNow("CreateDIBSection")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!pbmi || hSection) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    constexpr LONG kMaxSide = 32767; // the largest image the drawing surface takes
    // Accepted are uncompressed 24-bit images stored bottom up; a negative height, which means top
    // down, is refused.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 24 ||
        h.biCompression != BI_RGB || h.biWidth < 1 || h.biHeight < 1 || h.biWidth > kMaxSide ||
        h.biHeight > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // DIB rows are padded to 4 bytes, unlike the 2 of widthBytes: 3 pixels take 9 bytes, so 12
    // here and 10 there.
    const uint64_t stride = (static_cast<uint64_t>(h.biWidth) * 3 + 3) & ~uint64_t{3};
    const uint64_t size = stride * static_cast<uint64_t>(h.biHeight);
    // Still needed with both sides limited: 32767 x 32767 has a stride of 98304 and comes to
    // 3221127168 bytes.
    if (size > kMaxBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->width = h.biWidth;
    bitmap->height = h.biHeight;
    bitmap->widthBytes = static_cast<LONG>((static_cast<uint64_t>(h.biWidth) * 24 + 15) / 16 * 2);
    bitmap->stride = static_cast<LONG>(stride);
    bitmap->bitsPixel = 24;
    bitmap->dib = true;
    bitmap->header = h;
    // The caller's header may be a longer, later kind, but only the basic part is copied, so its
    // size is set to match.
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biSizeImage = static_cast<DWORD>(size);
    bitmap->header.biClrUsed = bitmap->header.biClrImportant = 0;
    if (!bitmap->bits.Allocate(size)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Taken before the move, which leaves bitmap empty; the pixel block itself stays where it is.
    void* bits = bitmap->bits.get();
    HBITMAP handle = GdiRegister<HBITMAP>(std::move(bitmap));
    // The pointer is handed out only with a valid handle. The bitmap owns the memory, so the
    // pointer is good only as long as the bitmap lives.
    if (handle && ppvBits) *ppvBits = bits;
    return handle;
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
    std::lock_guard lock(GdiMutex());
    auto* bitmap = static_cast<GdiBitmap*>(GdiLookup(hbit, OBJ_BITMAP));
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the size needed, whatever cb says.
    if (!lpvBits) return static_cast<LONG>(bitmap->Size());
    // Checked before the cast below, which would turn a negative count into a huge one.
    if (cb <= 0) return 0;
    // Drawing may so far exist only in the cairo image; this writes it to the rows and keeps the
    // image for later use.
    FlushBitmapImage(*bitmap, false);
    size_t count = std::min(static_cast<size_t>(cb), bitmap->Size());
    // Callers see the same top-down, 2-byte-padded layout for both kinds, so a section's rows are
    // reordered on the way.
    if (bitmap->dib)
        CopyDdbLayout(*bitmap, static_cast<BYTE*>(lpvBits), nullptr, count);
    else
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
    // Pixels drawn so far reach the rows first; the image reads them in again before the next drawing.
    FlushBitmapImage(*bitmap, false);
    // Extra input is ignored; a shorter one changes only the leading bytes, and the rest keep the
    // pixels just flushed.
    size_t count = std::min(static_cast<size_t>(cb), bitmap->Size());
    if (bitmap->dib)
        CopyDdbLayout(*bitmap, nullptr, static_cast<const BYTE*>(pvBits), count);
    else
        std::memcpy(bitmap->bits.get(), pvBits, count);
    return static_cast<LONG>(count);
}
