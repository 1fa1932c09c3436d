// The GDI subset: bitmap records and the device-independent bitmap layout, and bitmaps held by
// handle. A bitmap is a real pixel buffer of 1, 4, 8, 16, 24 or 32 bits per pixel behind a handle of
// the platform's handle table; its rows run top to bottom, each padded to a multiple of 16 bits
// (the device-dependent layout that GetBitmapBits and SetBitmapBits exchange).
#pragma once

#include "wintypes.h"

// ---- records ------------------------------------------------------------------------------------

// A bitmap's description as GetObjectA reports it. The fields keep their 32-bit widths and order;
// bmBits is a pointer, so the record is 32 bytes in this 64-bit build (24 in a 32-bit one): callers
// check GetObjectA's answer against sizeof(BITMAP), never against a literal size.
typedef struct tagBITMAP {
    LONG bmType;       // always 0
    LONG bmWidth;      // pixels
    LONG bmHeight;     // pixels
    LONG bmWidthBytes; // bytes per row, a multiple of 2
    WORD bmPlanes;     // always 1
    WORD bmBitsPixel;  // 1, 4, 8, 16, 24 or 32
    LPVOID bmBits;     // null for a bitmap held by handle
} BITMAP, *PBITMAP, *LPBITMAP;

// The header of a device-independent bitmap (40 bytes, the same in files and in memory). A packed
// DIB is this header, then biClrUsed (or, when 0 and the bit count is at most 8, 2^bit count)
// RGBQUAD entries, then the rows bottom-up, each padded to a multiple of 4 bytes.
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize; // 40
    LONG biWidth;
    LONG biHeight; // positive: bottom-up rows; negative: top-down
    WORD biPlanes; // 1
    WORD biBitCount;
    DWORD biCompression; // BI_RGB ...
    DWORD biSizeImage;   // bytes of the rows; may be 0 for BI_RGB
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

// A palette entry of a DIB: blue, green, red, then 0 (the reverse of a COLORREF's byte order).
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1]; // as many as the header says
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// The 14-byte head of a .bmp file ("BM", file size, two reserved words, offset of the rows),
// followed by the BITMAPINFOHEADER. Packed: bfSize sits at offset 2.
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
    WORD bfType; // 0x4D42, "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

// A logical palette's entry (red, green, blue, flags) and the palette record (version 0x300).
typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1]; // as many as palNumEntries
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(RGBQUAD) == 4 && sizeof(BITMAPFILEHEADER) == 14 &&
              sizeof(PALETTEENTRY) == 4);

// Compression of a DIB.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
// How a DIB's colour table is read.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// The nearest-colour answer for a handle that is no palette.
#define CLR_INVALID 0xFFFFFFFF

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

extern "C" {

// ---- bitmaps ------------------------------------------------------------------------------------

// A new bitmap of the given size. The bit count is rounded up to the next of 1, 4, 8, 16, 24, 32
// (0 or above 32 fails); planes must be 1. A zero width or height gives a 1 x 1 bitmap of 1 bit per pixel.
// lpBits, when given, holds the initial rows in the layout of GetBitmapBits (height x widthBytes
// bytes); otherwise the pixels are 0. Null, with the last error set, on a negative size, a bad bit
// count or plane count, or a buffer that would not fit in memory.
GX_API HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits);
// CreateBitmap(bmWidth, bmHeight, bmPlanes, bmBitsPixel, bmBits): bmType and bmWidthBytes are not
// read, the rows of bmBits are taken as padded to 16 bits.
GX_API HBITMAP CreateBitmapIndirect(const BITMAP* pbm);
// Copies the first min(cb, height x widthBytes) bytes of the rows into lpvBits and answers their
// count; with a null lpvBits, answers the size of the rows. 0 for a handle that is no bitmap.
GX_API LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
// Replaces the first min(cb, height x widthBytes) bytes of the rows with pvBits and answers their
// count. 0 for a handle that is no bitmap or a null buffer.
GX_API LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const VOID* pvBits);

// ---- palettes -----------------------------------------------------------------------------------

// A logical palette of palNumEntries entries (1 to 65535) copied from the record; null, with the last
// error set, for a null record, a version other than 0x300 or no entries.
GX_API HPALETTE CreatePalette(const LOGPALETTE* plpal);
// Copies up to nEntries entries from iStartIndex on into lppe and answers the count copied (0 when
// iStartIndex is not below the palette's size). With a null lppe: the palette's number of entries.
// 0 for a handle that is no palette.
GX_API UINT GetPaletteEntries(HPALETTE hpal, UINT iStartIndex, UINT nEntries, LPPALETTEENTRY lppe);
// Stores up to nEntries entries from iStartIndex on and answers the count stored (0 when iStartIndex
// is not below the size or lppe is null). 0 for a handle that is no palette.
GX_API UINT SetPaletteEntries(HPALETTE hpal, UINT iStartIndex, UINT nEntries, const PALETTEENTRY* lppe);
// Gives the palette n entries (1 to 65535): the old ones up to n are kept, new ones are all zero.
// FALSE for a handle that is no palette or a size outside that range.
GX_API BOOL ResizePalette(HPALETTE hpal, UINT n);
// The index of the entry nearest to the colour: the least sum of squared differences of red, green
// and blue; the lowest index among equals. CLR_INVALID for a handle that is no palette.
GX_API UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color);

// ---- objects ------------------------------------------------------------------------------------

// The description of a GDI object. For a bitmap: with a null pv, sizeof(BITMAP); with c at least
// sizeof(BITMAP), fills a BITMAP and answers sizeof(BITMAP); a smaller c answers 0 and writes nothing.
// For a palette: its number of entries as a WORD (answers sizeof(WORD); with a null pv the same,
// with c below it 0).
// 0 for a handle that is no GDI object.
GX_API int GetObjectA(HANDLE h, int c, LPVOID pv);
// OBJ_BITMAP ...; 0 for a handle that is no GDI object.
GX_API DWORD GetObjectType(HGDIOBJ h);
// Frees the object and its handle. FALSE for a handle that is no GDI object.
GX_API BOOL DeleteObject(HGDIOBJ ho);

} // extern "C"
