// CBitmap3D: a raster image (kind 15) placed on a rectangle, held as a packed device-independent
// bitmap in Windows global memory (40-byte information header, palette, rows padded to 4 bytes).
#pragma once

#include "model/rect3d.h"

#include <windows.h>

class CBitmap3D : public CRect3D {
    DECLARE_DYNAMIC(CBitmap3D)

public:
    // Placement (0, 0, 0)-(0, 0, 0), no image, no source graphic.
    CBitmap3D();
    // Placement between the two corners, rendered from `source` (not owned) when one is given.
    CBitmap3D(const CVertex& corner1, const CVertex& corner2, GraphicStruct* source);
    // Unlocks and frees the image.
    ~CBitmap3D() override;

    // The placement, the source graphic and a copy of the source's image (none when it has none); the
    // image held before is freed.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;

    // The image's global memory handle (null when none).
    HGLOBAL GetDib() const { return m_dib; }
    // The locked image: its information header, followed by palette and rows; null when none.
    const BITMAPINFOHEADER* GetBitmapInfo() const { return m_info; }
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    int GetBitCount() const;
    // Palette entries: 0 above 15 bits per pixel, else the header's used-colour count or, when that is
    // 0, 2 to the power of the bit count.
    int GetPaletteSize() const;

    GraphicStruct* GetSourceGraphic() const { return m_source; }
    void SetSourceGraphic(GraphicStruct* source) { m_source = source; }

    // Frees the held image, then holds a new zero-filled image of width x height pixels (both above 0)
    // with `bitsPerPixel` bits each and the palette that bit count has; nothing more for a size that is
    // not positive or a bit count outside 1 .. 32. Throws CExceptionKvw(FILTER_ERR_MEMORY) when the memory
    // cannot be allocated or locked.
    void CreateDib(int width, int height, int bitsPerPixel);

private:
    CBitmap3D(const CBitmap3D&) = delete;
    CBitmap3D& operator=(const CBitmap3D&) = delete;

    // Unlocks and frees the held image.
    void FreeDib();
    // Holds a new block of `size` zero bytes, locked.
    void AllocDib(SIZE_T size);

    HGLOBAL m_dib = nullptr;
    BITMAPINFOHEADER* m_info = nullptr;
    GraphicStruct* m_source = nullptr;
};
