#include "model/bitmapgr.h"

#include "filtererror.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CBitmap3D, CRect3D)

namespace {

// Palette entries of a DIB with `bits` bits per pixel and `used` colours in its header.
int PaletteEntries(int bits, DWORD used) {
    if (bits > 15) return 0;
    return used != 0 ? static_cast<int>(used) : 1 << bits;
}

// Bytes of a row of `bits` bits padded to a multiple of `alignment` bytes.
int64_t AlignedRowBytes(int64_t bits, int alignment) {
    const int64_t unit = 8 * static_cast<int64_t>(alignment);
    return (bits + unit - 1) / unit * unit / 8;
}

} // namespace

CBitmap3D::CBitmap3D() = default;

CBitmap3D::CBitmap3D(const CVertex& corner1, const CVertex& corner2, GraphicStruct* source)
    : m_source(source) {
    SetCorner1(corner1);
    SetCorner2(corner2);
}

CBitmap3D::~CBitmap3D() {
    FreeDib();
}

void CBitmap3D::FreeDib() {
    if (!m_dib) return;
    GlobalUnlock(m_dib);
    GlobalFree(m_dib);
    m_dib = nullptr;
    m_info = nullptr;
}

void CBitmap3D::AllocDib(SIZE_T size) {
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!dib) throw new CExceptionKvw(FILTER_ERR_MEMORY);
    void* bytes = GlobalLock(dib);
    if (!bytes) {
        GlobalFree(dib);
        throw new CExceptionKvw(FILTER_ERR_MEMORY);
    }
    std::memset(bytes, 0, size);
    m_dib = dib;
    m_info = static_cast<BITMAPINFOHEADER*>(bytes);
}

void CBitmap3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CBitmap3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    SetCorner1(other->GetCorner1());
    SetCorner2(other->GetCorner2());
    m_source = other->m_source;
    // Each object owns its image: the copy gets its own memory with the source's bytes. Copying the
    // pixels stands in for rendering the source graphic again until rendering exists.
    FreeDib();
    if (other->m_dib) {
        const SIZE_T size = GlobalSize(other->m_dib);
        AllocDib(size);
        std::memcpy(m_info, other->m_info, size);
    }
}

CCommonGr* CBitmap3D::CreateDefault() const {
    return new CBitmap3D();
}

BYTE CBitmap3D::GetKind() const {
    return GRAPHIC_KIND_IMAGE;
}

int CBitmap3D::GetPixelWidth() const {
    return m_info ? m_info->biWidth : 0;
}

int CBitmap3D::GetPixelHeight() const {
    return m_info ? m_info->biHeight : 0;
}

int CBitmap3D::GetBitCount() const {
    return m_info ? m_info->biBitCount : 0;
}

int CBitmap3D::GetPaletteSize() const {
    return m_info ? PaletteEntries(m_info->biBitCount, m_info->biClrUsed) : 0;
}

void CBitmap3D::CreateDib(int width, int height, int bitsPerPixel) {
    FreeDib();
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32) return;
    const int entries = PaletteEntries(bitsPerPixel, 0);
    const int64_t row = AlignedRowBytes(static_cast<int64_t>(width) * bitsPerPixel, 4);
    const int64_t size = height * row + entries * 4 + static_cast<int64_t>(sizeof(BITMAPINFOHEADER));
    if (row > 0x7FFFFFFF / height) throw new CExceptionKvw(FILTER_ERR_MEMORY);
    AllocDib(static_cast<SIZE_T>(size));
    m_info->biSize = sizeof(BITMAPINFOHEADER);
    m_info->biWidth = width;
    m_info->biHeight = height;
    m_info->biPlanes = 1;
    m_info->biBitCount = static_cast<WORD>(bitsPerPixel);
    m_info->biCompression = BI_RGB;
    m_info->biClrUsed = static_cast<DWORD>(entries);
    m_info->biClrImportant = static_cast<DWORD>(entries);
}
