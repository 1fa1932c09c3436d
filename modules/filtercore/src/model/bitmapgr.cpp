#include "model/bitmapgr.h"

#include "filtererror.h"
#include "creation.h"
#include "dbutil/hostnumeric.h"

#include <algorithm>
#include <cmath>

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

// The longer side of a preview, and the most elongated shape it takes.
constexpr double kPreviewSide = 400.0;
constexpr double kPreviewMinRatio = 0.0025;

// The value under a colour mask, scaled to 0..255.
BYTE MaskedChannel(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    return static_cast<BYTE>(((value & mask) >> shift) * 255 / (mask >> shift));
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
    FreeDib();
    if (m_source) {
        if (other->m_dib)
            Render(other->GetPixelWidth(), other->GetPixelHeight());
        else
            RenderPreview();
    } else if (other->m_dib) {
        // Nothing to render from: each object owns its image, so the copy gets the source's bytes.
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

// ---- pixels ---------------------------------------------------------------------------------------

BOOL CBitmap3D::SetPaletteEntry(int index, COLORREF colour) {
    if (!m_info || index < 0 || index >= GetPaletteSize()) return FALSE;
    BYTE* entry = reinterpret_cast<BYTE*>(m_info) + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(index) * 4;
    entry[0] = static_cast<BYTE>((colour >> 16) & 0xFF);
    entry[1] = static_cast<BYTE>((colour >> 8) & 0xFF);
    entry[2] = static_cast<BYTE>(colour & 0xFF);
    entry[3] = 0;
    return TRUE;
}

BYTE* CBitmap3D::GetRowPointer(int row) {
    if (!m_info || row < 0 || row >= GetPixelHeight()) return nullptr;
    const int64_t stride = AlignedRowBytes(static_cast<int64_t>(GetPixelWidth()) * GetBitCount(), 4);
    return reinterpret_cast<BYTE*>(m_info) + sizeof(BITMAPINFOHEADER) +
           static_cast<size_t>(GetPaletteSize()) * 4 + static_cast<size_t>(row) * static_cast<size_t>(stride);
}

BOOL CBitmap3D::SetRow(int row, const BYTE* data, int alignment) {
    BYTE* target = GetRowPointer(row);
    if (!target || !data || alignment < 1) return FALSE;
    const int64_t bits = static_cast<int64_t>(GetPixelWidth()) * GetBitCount();
    const auto stride = static_cast<size_t>(AlignedRowBytes(bits, 4));
    // A source padded more widely than the image holds more bytes than the row: copy what fits.
    const size_t copied = std::min(stride, static_cast<size_t>(AlignedRowBytes(bits, alignment)));
    std::memcpy(target, data, copied);
    std::memset(target + copied, 0, stride - copied);
    return TRUE;
}

BOOL CBitmap3D::GetRowRgb(int row, BYTE* rgb) const {
    const BYTE* source = const_cast<CBitmap3D*>(this)->GetRowPointer(row);
    if (!source || !rgb) return FALSE;
    const int width = GetPixelWidth();
    const int bits = GetBitCount();
    const BYTE* palette = reinterpret_cast<const BYTE*>(m_info) + sizeof(BITMAPINFOHEADER);
    const int colours = GetPaletteSize();
    for (int x = 0; x < width; ++x) {
        BYTE* out = rgb + static_cast<size_t>(x) * 3;
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const size_t bit = static_cast<size_t>(x) * bits;
            const int index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            // An index past the palette (a short palette of a file) reads as black.
            const BYTE* entry = index < colours ? palette + index * 4 : nullptr;
            out[0] = entry ? entry[2] : 0;
            out[1] = entry ? entry[1] : 0;
            out[2] = entry ? entry[0] : 0;
            break;
        }
        case 16: {
            const uint32_t v = source[x * 2] | source[x * 2 + 1] << 8;
            out[0] = MaskedChannel(v, 0x7C00);
            out[1] = MaskedChannel(v, 0x03E0);
            out[2] = MaskedChannel(v, 0x001F);
            break;
        }
        case 24:
        case 32: {
            const BYTE* p = source + static_cast<size_t>(x) * (bits / 8);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            break;
        }
        default:
            out[0] = out[1] = out[2] = 0;
            break;
        }
    }
    return TRUE;
}

// ---- rendering ------------------------------------------------------------------------------------

int CBitmap3D::Render(int width, int height) {
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    if (!m_source) return 0;
    FreeDib();
    const CVertex& a = GetCorner1();
    const CVertex& b = GetCorner2();
    if (!a.IsSamePoint(b)) {
        double ratio = std::fabs((b.GetX() - a.GetX()) / (b.GetY() - a.GetY()));
        if (IsNearZero(ratio)) ratio = 1.0;
        if (ratio < 1.0)
            width = static_cast<int>(ratio * height);
        else
            height = static_cast<int>(width / ratio);
    }
    HGLOBAL dib = nullptr;
    const SIZE size{width + 1, height + 1};
    GraphicMakeDIB(m_source, GraphicGetDrawing(m_source), size, 1, 0, &dib, 0);
    if (!dib) return 0;
    void* bytes = GlobalLock(dib);
    if (!bytes) {
        GlobalFree(dib);
        return 0;
    }
    m_dib = dib;
    m_info = static_cast<BITMAPINFOHEADER*>(bytes);
    return 1;
}

int CBitmap3D::RenderPreview() {
    const CVertex& a = GetCorner1();
    const CVertex& b = GetCorner2();
    if (a.IsSamePoint(b)) return 0;
    double ratio = std::fabs((b.GetX() - a.GetX()) / (b.GetY() - a.GetY()));
    if (ratio < kPreviewMinRatio) ratio = 1.0;
    if (ratio > kPreviewSide) ratio = kPreviewSide;
    if (ratio < 1.0) return Render(static_cast<int>(ratio * kPreviewSide), static_cast<int>(kPreviewSide));
    return Render(static_cast<int>(kPreviewSide), static_cast<int>(kPreviewSide / ratio));
}

// ---- host graphic creation ------------------------------------------------------------------------

GraphicStruct* CBitmap3D::CreateGraphic(AppStruct*, GraphicStruct* parent, DrawingStruct*) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    GraphicAdd(parent, graphic);
    OleGraphicSetCallback(graphic, GraphicGetApp(parent));
    const CVertex& a = GetCorner1();
    const CVertex& b = GetCorner2();
    if (!OleGraphicSetBitmap(graphic, m_dib, a.GetX(), a.GetY(), b.GetX(), b.GetY())) {
        GraphicDispose(&graphic);
        return nullptr;
    }
    return creategr::Added(graphic);
}
