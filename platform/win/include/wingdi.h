// The GDI subset: bitmap records and the device-independent bitmap layout, bitmaps held by handle,
// device contexts that draw into real pixels, pens, brushes and fonts. A bitmap is a real pixel
// buffer of 1, 4, 8, 16, 24 or 32 bits per pixel behind a handle of the platform's handle table; its
// rows run top to bottom, each padded to a multiple of 16 bits (the device-dependent layout that
// GetBitmapBits and SetBitmapBits exchange). A DIB section is a 24-bit bitmap whose rows run bottom to
// top, each padded to a multiple of 4 bytes, at an address the caller gets.
//
// Drawing: a memory device context draws into the 24- or 32-bit bitmap selected into it. It draws on a
// 32-bit image of its own and writes the pixels back into the bitmap's rows whenever they are handed
// out: GdiFlush, DeleteDC, selecting another bitmap, GetBitmapBits and gx::FlushBitmap; the next
// drawing reads the rows in again, so the caller may also write them directly in between. A screen or
// window device context (GetDC, BeginPaint) draws on the surface of its top-level window; the screen's
// has no pixels: drawing on it answers success and leaves nothing.
// Coordinates are pixels (MM_TEXT), y grows downwards. Lines and fills are not antialiased: a pen of
// width 0 or 1 (a cosmetic pen) sets exactly one pixel per step of a line and leaves out its last
// pixel; fills cover the pixels whose centres lie inside, so Rectangle and PatBlt leave out their
// right and bottom edges. Wider (geometric) pens are centred on the pixels of the line. Text is drawn
// with the platform's font model at its own advances, antialiased unless the font asks otherwise.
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
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// A DIB section's description (GetObjectA with room for it): the bitmap record, whose bmBits is the
// address of the rows, and the header it was made with.
typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

// ---- pens, brushes and fonts --------------------------------------------------------------------

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1       // cosmetic: 18 pixels on, 6 off
#define PS_DOT 2        // cosmetic: 3 on, 3 off
#define PS_DASHDOT 3    // cosmetic: 9 on, 6 off, 3 on, 6 off
#define PS_DASHDOTDOT 4 // cosmetic: 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
#define PS_NULL 5
#define PS_USERSTYLE 7
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brush styles and hatches (8 x 8 pixel patterns aligned on the device's origin).
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_DIBPATTERNPT 6 // a packed DIB repeated from the device's origin (CreateDIBPatternBrushPt)
#define BS_PATTERN 3      // a bitmap repeated from the device's origin (CreatePatternBrush)
#define HS_HORIZONTAL 0 // -----
#define HS_VERTICAL 1   // |||||
#define HS_FDIAGONAL 2  // \\\\\ (down from left to right)
#define HS_BDIAGONAL 3  // ///// (up from left to right)
#define HS_CROSS 4      // +++++
#define HS_DIAGCROSS 5  // xxxxx

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13

// A font's description. The font model reads the height, the escapement, the quality and the face
// name; the other fields are kept.
#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
    LONG lfHeight; // < 0: the character height (em) in pixels; > 0: the cell height; 0: a default
    LONG lfWidth;
    LONG lfEscapement; // tenths of a degree, counter-clockwise from the x axis
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3 // text is drawn without antialiasing
#define ANTIALIASED_QUALITY 4
// lfPitchAndFamily: the pitch in bits 0-1, the family in bits 4-7.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// ---- device contexts ----------------------------------------------------------------------------

// GetDeviceCaps indexes. Every device context answers the display's values: 96 pixels per inch and a
// screen of 1920 x 1080 pixels of 32 bits (gx::SetScreenSize changes its size).
#define HORZSIZE 4 // millimetres
#define VERTSIZE 6
#define HORZRES 8 // pixels
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// Map modes: only MM_TEXT (one logical unit per pixel, y downwards).
#define MM_TEXT 1

// Background modes: an OPAQUE background fills the gaps of styled cosmetic lines, the ground of
// hatches and the cells of text with the background colour.
#define TRANSPARENT 1
#define OPAQUE 2

// Polygon fill modes.
#define ALTERNATE 1
#define WINDING 2

// Raster operations.
#define SRCCOPY 0x00CC0020
#define PATCOPY 0x00F00021
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
// The other ternary operations: the high word's low byte is the truth table of pattern P, source S
// and destination D, bit (P * 4 + S * 2 + D), applied to every bit of each pixel's colour.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009

// Region answers of the clipping calls.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// ExtTextOutA options.
#define ETO_OPAQUE 0x0002  // fill the rectangle with the background colour
#define ETO_CLIPPED 0x0004 // clip the text to the rectangle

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
// with c below it 0). For a font: its LOGFONTA (answers sizeof(LOGFONTA), or 0 for a smaller c).
// 0 for a handle that is no GDI object.
GX_API int GetObjectA(HANDLE h, int c, LPVOID pv);
// OBJ_BITMAP ...; 0 for a handle that is no GDI object.
GX_API DWORD GetObjectType(HGDIOBJ h);
// Frees the object and its handle. FALSE for a handle that is no GDI object and for an object that
// is selected into a device context (also in one of its saved states). A stock object stays: TRUE.
GX_API BOOL DeleteObject(HGDIOBJ ho);
// WHITE_BRUSH, LTGRAY_BRUSH (0xC0C0C0), GRAY_BRUSH (0x808080), DKGRAY_BRUSH (0x404040), BLACK_BRUSH,
// NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT (the font model's
// default face at its default height); null for any other index.
GX_API HGDIOBJ GetStockObject(int i);

// ---- DIB sections -------------------------------------------------------------------------------

// A 24-bit bottom-up DIB section (biBitCount 24, BI_RGB, positive height; the colour usage is not
// read): its rows, zeroed, go to *ppvBits (may be null). Null, with the last error set, for another
// layout, a null header, a file-mapping section, a width or height below 1 or above 32767, or rows of
// more than 2^31 - 1 bytes.
GX_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                                DWORD offset);

// ---- pens and brushes ---------------------------------------------------------------------------

// PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT or PS_NULL. A width of 0 or 1 gives a cosmetic
// pen; a wider one is geometric, solid, with round ends and joins (the dash styles draw solid then).
// Null for another style or a negative width.
GX_API HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
// A cosmetic pen (PS_COSMETIC: width 1, a solid brush) or a geometric one (PS_GEOMETRIC: any width,
// a solid brush, an end cap and a join). Dash styles of a geometric pen scale with its width (a dash 3
// widths long, gaps and dots of one width); PS_USERSTYLE takes dwStyleCount (1 to 16) lengths, on and
// off in turn, in pixels for a cosmetic pen and in logical units for a geometric one.
GX_API HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                         const DWORD* pstyle);
GX_API HBRUSH CreateSolidBrush(COLORREF color);
// HS_HORIZONTAL ... HS_DIAGCROSS; null for another hatch.
GX_API HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
// A brush that repeats a packed DIB (the information header, its colour table and the pixel rows;
// 1, 4, 8, 24 or 32 bits, BI_RGB, DIB_RGB_COLORS) from the device's origin. Null for another DIB.
GX_API HBRUSH CreateDIBPatternBrushPt(const VOID* lpPackedDIB, UINT iUsage);
// A brush of a bitmap's pixels repeated from the device's origin (BS_PATTERN). A monochrome bitmap's
// 0 bits take the text colour and its 1 bits the background colour of the context the brush fills on;
// a 24- or 32-bit one keeps its colours. The bitmap is copied (up to 4096 x 4096) and may be deleted.
GX_API HBRUSH CreatePatternBrush(HBITMAP hbm);

// ---- fonts --------------------------------------------------------------------------------------

// A font of the platform's deterministic font model: per-face advance tables at 96 pixels per inch (a
// default face for a name it does not know), each face's glyphs from its own font file at the model's
// advances. The model's faces: "Sans" (the default) and the dialog face "MS Sans Serif", a narrower
// sans at its own advances, with a 13-pixel cell at 8 points (lfHeight -11; ascent 11, descent 2), no
// external leading. A name the model does not know ("MS Shell Dlg" ...) takes the default face.
GX_API HFONT CreateFontIndirectA(const LOGFONTA* lplf);
// The same font from its fields one by one (the face name cut to LF_FACESIZE - 1 characters).
GX_API HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);

// The metrics of the font selected into a device context (the system font unless one is selected), in
// pixels: tmHeight the cell, tmAscent the rounded ascent, tmDescent the rest, tmInternalLeading the
// cell less the em, no external leading, tmAveCharWidth the advance of "x", tmMaxCharWidth the widest
// advance, tmWeight the font's (400 for 0), characters 0x20 to 0xFF with the default 0x80 and the break
// 0x20.
typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA;
GX_API BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);

// ---- font enumeration ---------------------------------------------------------------------------
// The faces of the font model, each with its character set (ANSI_CHARSET; a test may add faces of
// other sets, gx::AddFontFace). EnumFontFamiliesExA calls the procedure once per face whose set is
// lfCharSet (DEFAULT_CHARSET: every set) and whose name is lfFaceName (any, when empty; compared
// case-insensitively), with an ENUMLOGFONTEXA (the model's faces have the pitch and family
// VARIABLE_PITCH | FF_SWISS) and a NEWTEXTMETRICEXA of the face, until the
// procedure answers 0. Answers the procedure's last answer (1 when it was never called), 0 for a null
// device context or description.
#define ANSI_CHARSET 0
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define LF_FULLFACESIZE 64
typedef struct tagENUMLOGFONTEXA {
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
    BYTE elfScript[LF_FACESIZE];
} ENUMLOGFONTEXA, *LPENUMLOGFONTEXA;
typedef struct tagNEWTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICA, *LPNEWTEXTMETRICA;
typedef struct tagFONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
} FONTSIGNATURE;
typedef struct tagNEWTEXTMETRICEXA {
    NEWTEXTMETRICA ntmTm;
    FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXA;
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                                     LPARAM data);
GX_API int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM data, DWORD flags);

// ---- device contexts ----------------------------------------------------------------------------

// A device context of the screen (null) or of a headless window; null for a handle that is no window.
// The screen's has no pixels; a window's draws on its top-level window's surface at its client origin,
// clipped to its client area within its parents' (see the painting notes of winuser.h). Released
// with ReleaseDC (1; 0 for another kind of context).
GX_API HDC GetDC(HWND hWnd);
GX_API int ReleaseDC(HWND hWnd, HDC hDC);
// A device context of the display for the driver "DISPLAY" (any case; the other arguments are not
// read), as GetDC(null) gives, freed with DeleteDC; null for another driver.
GX_API HDC CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm);
// A memory device context (of the screen for null): the stock 1 x 1 bitmap is selected into it, the
// black pen, the white brush and the system font. Freed with DeleteDC, which gives back what is
// selected (the bitmap's rows receive its pixels).
GX_API HDC CreateCompatibleDC(HDC hdc);
// A device-dependent bitmap (zeroed) for the context: 32 bits per pixel for the screen's and windows'
// contexts, the bit count of the bitmap a memory context holds (1 for a new one).
GX_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
GX_API BOOL DeleteDC(HDC hdc);
GX_API int GetDeviceCaps(HDC hdc, int index);
// MM_TEXT only: the previous mode, 0 for another mode.
GX_API int SetMapMode(HDC hdc, int iMode);
GX_API int GetMapMode(HDC hdc);
// Selects a pen, brush, font or bitmap and answers the one it replaces; null on failure. A bitmap goes
// only into a memory context, must have 24 or 32 bits per pixel, and lives in one context at a time.
GX_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Colours answer the previous one (CLR_INVALID on failure), modes the previous mode (0 on failure).
GX_API COLORREF SetTextColor(HDC hdc, COLORREF color);
GX_API COLORREF SetBkColor(HDC hdc, COLORREF color);
// The display is true colour: the colour itself (CLR_INVALID for a handle that is no device context).
GX_API COLORREF GetNearestColor(HDC hdc, COLORREF color);
GX_API int SetBkMode(HDC hdc, int mode);
GX_API int SetPolyFillMode(HDC hdc, int mode);
// The mix of cosmetic (width 0 or 1) lines and of solid brushes' fills: R2_COPYPEN; R2_XORPEN, which
// gives each pixel its value xor the pen's (brush's) colour; or R2_NOTXORPEN, the inverse of that. A
// shape drawn twice in either exclusive-or mode leaves the pixels as they were. Other modes, geometric
// pens and other brushes draw as R2_COPYPEN. Answers the previous mode, 0 on failure.
#define R2_XORPEN 7
#define R2_NOTXORPEN 10
#define R2_COPYPEN 13
GX_API int SetROP2(HDC hdc, int rop2);
GX_API int GetROP2(HDC hdc);
// Intersects the clip rectangle with the given one: SIMPLEREGION, NULLREGION when nothing is left,
// ERROR for a handle that is no device context.
GX_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// Saves the objects, colours, modes, position and clip rectangle: the new level (1, 2 ...), 0 on
// failure. RestoreDC restores level n (n > 0) or the n-th latest (n < 0) and drops the later ones.
GX_API int SaveDC(HDC hdc);
GX_API BOOL RestoreDC(HDC hdc, int nSavedDC);
// Writes the pixels of every device context back into its bitmap's rows.
GX_API BOOL GdiFlush();

// ---- drawing ------------------------------------------------------------------------------------

GX_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// From the current position to (x, y), leaving out the last pixel; (x, y) becomes the position.
GX_API BOOL LineTo(HDC hdc, int x, int y);
// Lines through cpt (at least 2) points; the current position is neither used nor moved.
GX_API BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
// A closed polygon (at least 2 points) filled with the brush by the fill mode and outlined with the pen.
GX_API BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
// csz polygons (each of at least 2 points) filled together by the fill mode, each outlined.
GX_API BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
// The outline on the pixels of [left, right) x [top, bottom), the inside filled with the brush.
GX_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// The ellipse inscribed in [left, right) x [top, bottom): its outline with the pen, the inside filled
// with the brush.
GX_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// PATCOPY (the brush), WHITENESS, BLACKNESS, or any ternary operation without the source (PATINVERT,
// DSTINVERT ...) over [x, x + w) x [y, y + h) (negative sizes count back).
GX_API BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// SRCCOPY of the source context's pixels, or any ternary operation of the brush, the source and the
// destination pixel by pixel (operations without the source go to PatBlt). FALSE when the source has
// no pixels.
GX_API BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// SRCCOPY of the source context's pixels in [xSrc, xSrc + wSrc) x [ySrc, ySrc + hSrc) scaled to the
// destination rectangle, nearest pixel; a negative width or height on one side only mirrors (source
// pixels outside the source image are left undrawn). PATCOPY, WHITENESS and BLACKNESS fill as PatBlt.
// FALSE when the source has no pixels.
GX_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop);
// SRCCOPY of a DIB (1, 4, 8 bits with a colour table, or 24 or 32 bits; bottom-up or top-down) scaled
// to the destination, nearest pixel; negative widths or heights mirror. ySrc counts from the DIB's
// first row in memory (the bottom row of a bottom-up DIB). The number of source rows, 0 on failure.
GX_API int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                         UINT iUsage, DWORD rop);

// Writes cLines rows of a DIB (as StretchDIBits reads them; DIB_RGB_COLORS) into the bitmap, starting
// at the DIB's scan line `start` (counted from the DIB's first row in memory). The bitmap may not be
// selected into a device context. The number of rows written, 0 on failure.
GX_API int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse);

// ---- gradient fills -----------------------------------------------------------------------------
// A vertex of a gradient fill: a device position and its colour, 16 bits a channel (the high byte
// counts; alpha is not used).
typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX, *LPTRIVERTEX;
typedef struct _GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;
typedef struct _GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;
#define GRADIENT_FILL_RECT_H 0x00000000 // the colour runs from the left edge to the right one
#define GRADIENT_FILL_RECT_V 0x00000001 // from the top edge to the bottom one
#define GRADIENT_FILL_TRIANGLE 0x00000002 // the three vertices' colours mixed over the triangle
// Fills nMesh rectangles (GRADIENT_RECT, two vertex indices each) or triangles (GRADIENT_TRIANGLE)
// whose corners are the vertices given; the colours are interpolated linearly in each, within the
// context's clip, drawn as copies (the mix mode is not used). FALSE for a handle that is no device
// context, a mode not listed, a null array with a count, or an index beyond nVertex; a context
// without pixels succeeds without drawing.
GX_API BOOL GradientFill(HDC hdc, const TRIVERTEX* pVertex, ULONG nVertex, const VOID* pMesh, ULONG nMesh,
                         ULONG ulMode);

// ---- mapping and clipping queries ---------------------------------------------------------------
// MM_TEXT maps one to one: the viewport's origin is (0, 0) and its extent (1, 1).
GX_API BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
GX_API BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize);
// The box drawing may land in: the clip rectangle within the context's area (a memory context's
// bitmap, a window's client area, the screen). SIMPLEREGION, NULLREGION when empty, ERROR for a handle
// that is no device context and for a metafile context (which has no area).
GX_API int GetClipBox(HDC hdc, LPRECT lprect);

// ---- metafiles ----------------------------------------------------------------------------------
// A memory metafile (file name null; a file name is refused): a device context that records the calls
// made on it as standard metafile records and draws nothing: selections of pens, brushes and fonts,
// text and background colours and modes, SetROP2, SetPolyFillMode, IntersectClipRect, SaveDC,
// RestoreDC, MoveToEx, LineTo, Polyline, Polygon, PolyPolygon, Rectangle, PatBlt and ExtTextOutA.
GX_API HDC CreateMetaFileA(LPCSTR pszFile);
// Ends the recording (the context is freed) and answers the metafile: an 18-byte header (type 1,
// header size 9 words, version 0x300, size in words, the number of objects, the largest record in
// words), the records and the end record. Null for a context that is no metafile's.
GX_API HMETAFILE CloseMetaFile(HDC hdc);
// Copies the metafile's bytes (at most nSize) into lpData and answers the number copied; with a null
// lpData answers the metafile's size. 0 for a handle that is no metafile.
GX_API UINT GetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, LPVOID lpData);
GX_API BOOL DeleteMetaFile(HMETAFILE hmf);

// ---- text ---------------------------------------------------------------------------------------

// Draws c characters with the font's top left at (x, y) (turned by the escapement about that point), in
// the text colour; an OPAQUE background first fills the text's cell box. lpDx, when given, holds the
// distance from each character's origin to the next one's, in place of the model's advances. ETO_OPAQUE
// fills lprc with the background colour first, ETO_CLIPPED clips the text to lprc.
GX_API BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCSTR lpString, UINT c,
                        const INT* lpDx);
// The width (the sum of the model's advances) and the cell height of c characters in the DC's font.
GX_API BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
// Draws c characters as ExtTextOutA does, a tab moving on to the next of the nTabPositions stops
// (pixels from nTabOrigin; without stops every 8 average character widths). Answers MAKELONG(width,
// cell height), 0 on failure.
GX_API LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                           const INT* lpnTabStopPositions, int nTabOrigin);
// Fills [left, right) x [top, bottom) with the brush.
GX_API int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
// Inverts the colour of every pixel of [left, right) x [top, bottom) (within the clip).
GX_API BOOL InvertRect(HDC hdc, const RECT* lprc);
// The dotted focus frame: every other pixel of the rectangle's edges inverted, so a second call removes it.
GX_API BOOL DrawFocusRect(HDC hdc, const RECT* lprc);
// A 1-pixel frame along the rectangle's inside edges in the brush.
GX_API int FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
// A 3D edge along the chosen sides (BF_ flags) of the rectangle, in the system colours: the outer ring
// of BDR_RAISEDOUTER highlight top-left and dark shadow bottom-right, BDR_SUNKENOUTER shadow and
// highlight; the inner ring of BDR_RAISEDINNER face and shadow, BDR_SUNKENINNER dark shadow and face.
// BF_MIDDLE fills the inside with the face; BF_ADJUST gives back the rectangle inside the edge.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_ADJUST 0x2000
GX_API BOOL DrawEdge(HDC hdc, RECT* qrc, UINT edge, UINT grfFlags);
// Text in a box: DT_SINGLELINE draws one line (DT_VCENTER centres it vertically, DT_BOTTOM puts it at
// the bottom); DT_LEFT, DT_CENTER and DT_RIGHT place it across; the text is clipped to the box unless
// DT_NOCLIP. "&" is drawn as written (mnemonics are not underlined). DT_CALCRECT only measures: the box's
// right and bottom become the text's. Answers the text's height, 0 on failure.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
GX_API int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);

} // extern "C"

// ---- printers -----------------------------------------------------------------------------------
// The device mode of a printer: the device name and the paper fields the platform's one printer
// answers (see commdlg.h's PrintDlgA and gx::SetDefaultPrinter in gxwin.h). dmFields says which of
// the fields hold a value.
#define CCHDEVICENAME 32
typedef struct _devicemodeA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;        // sizeof(DEVMODEA)
    WORD dmDriverExtra; // 0: no driver bytes follow
    DWORD dmFields;     // DM_...
    short dmOrientation; // DMORIENT_...
    short dmPaperSize;   // DMPAPER_... code
    short dmPaperLength; // tenths of a millimetre
    short dmPaperWidth;  // tenths of a millimetre
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
} DEVMODEA, *LPDEVMODEA;

#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_USER 256

// What DeviceCapabilitiesA answers.
#define DC_PAPERS 2     // the paper codes, a WORD each
#define DC_PAPERSIZE 3  // the paper sizes, a POINT each (width, length) in tenths of a millimetre
#define DC_PAPERNAMES 16 // the paper names, 64 characters each (zero-padded)

// A capability of the printer named `device` (the port is not read, nor is the device mode): with a
// null output the number of entries, else the entries written and their number; -1 for another
// device, a null device or a capability not listed above.
extern "C" GX_API int DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR output,
                                         const DEVMODEA* devMode);
