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

    // The placement and the source graphic; the image held before is freed. With a source graphic the
    // copy renders its own image: of the source's pixel size when the source holds one, else a
    // preview. Without one it copies the source's image (an image read from a file has nothing to be
    // rendered from).
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    // An image graphic (kind 15) of the held image placed on the rectangle's corners; null when the
    // host refuses the image.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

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

    // Sets palette entry `index` to a COLORREF (stored blue, green, red, 0). FALSE, writing nothing,
    // for an index outside the palette.
    BOOL SetPaletteEntry(int index, COLORREF colour);
    // The first byte of pixel row `row` (rows are stored bottom-up); null without an image or for a
    // row outside it.
    BYTE* GetRowPointer(int row);
    // Copies a row of the image's width from `data`, whose rows are padded to multiples of
    // `alignment` bytes: as many bytes as both rows hold, the rest of the row 0. FALSE for a row
    // outside the image, no data or an alignment below 1.
    BOOL SetRow(int row, const BYTE* data, int alignment);
    // Writes `row` as red, green, blue bytes, 3 per pixel (width x 3 bytes), palette images expanded
    // through their palette. FALSE, writing nothing, for a row outside the image.
    BOOL GetRowRgb(int row, BYTE* rgb) const;
    // Renders the source graphic into a new image of about width x height pixels (each at least 1),
    // shaped like the placement rectangle (GraphicMakeDIB, one pixel more each way); the image held
    // before is freed. 1 when an image was made, 0 without a source graphic or when the host made none.
    int Render(int width, int height);
    // Renders at most 400 pixels on the longer side, shaped like the placement rectangle (an aspect
    // ratio beyond 1:400 is taken as 1:400, one below 1:400 as 1:1); 0 when the corners coincide.
    int RenderPreview();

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
