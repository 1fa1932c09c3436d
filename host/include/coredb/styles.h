// Line-style dash patterns, brush styles with their hatch patterns and bitmaps.
#pragma once

#include "coredb.h"

struct BrushPatternStruct;

// The data record of a brush style (TableEntryGetData of the brush-style table).
struct BrushStyleData {
    DWORD flags;  // BRUSH_FLAG_...
    void* bitmap; // a DBAPINewEx block holding a packed DIB (the style owns it), or null
};

// Bits of a brush style's flag word; (flags & 3) == 3 is a hatch pattern.
enum : DWORD {
    BRUSH_FLAG_SOLID = 0x1,
    BRUSH_FLAG_HATCH = 0x3,
    BRUSH_FLAG_BITMAP = 0x4,
    BRUSH_FLAG_WINHATCH = 0x8, // a Windows hatch: neither drawn nor exported as a hatch pattern
};

// Kinds of BrushStyleNew.
enum {
    BRUSH_KIND_BITMAP = 0,
    BRUSH_KIND_SOLID = 1,
    BRUSH_KIND_WINHATCH = 2, // a Windows hatch style (BrushStyleSetBitmap gives it 0-5)
    BRUSH_KIND_HATCH = 3,
    BRUSH_KIND_NONE = -1,    // fills nothing (flags 0, as "No Fill"); BrushStyleGetKind answers 0xFFFF
};

extern "C" {

// ---- line-style patterns -------------------------------------------------------------------------
// The number of dash items of a style (0 for a solid style or an unknown id).
GX_API LONG LineStyleGetDLItems(TableStruct* table, LONG id);
// Copies the style's dash items into buf (at most `capacity` of them) and answers the number copied.
GX_API int LineStyleGetPattern(TableStruct* table, LONG id, double* buf, int capacity = 32);

// The brush-style table of a drawing (the table BrushStyleGetID looks names up in), or null.
GX_API TableStruct* BrushStyleGetHandle(DrawingStruct* drawing);
// ---- brush styles -------------------------------------------------------------------------------
// A new brush style of a kind (BRUSH_KIND_...): hatch styles get the flags BRUSH_FLAG_HATCH, bitmap
// styles BRUSH_FLAG_BITMAP, solid ones BRUSH_FLAG_SOLID, Windows hatches BRUSH_FLAG_WINHATCH, kind
// BRUSH_KIND_NONE no flags. Answers the id; 0 when the name is empty or already used, or the kind is
// unknown.
GX_API LONG BrushStyleNew(TableStruct* table, const char* name, int kind);
// The flag word of a style (0 for an unknown id).
GX_API DWORD BrushStyleGetFlags(TableStruct* table, LONG id);
// The kind a style was made with (BRUSH_KIND_..., as 16 bits: BRUSH_KIND_NONE is 0xFFFF); 0xFFFF for
// the reserved entry 0 ("No Fill") and an unknown id.
GX_API WORD BrushStyleGetKind(TableStruct* table, LONG id);
// Sets what a style fills with, by its kind: a Windows hatch style (0-5, carried in `value` as an
// integer) for BRUSH_KIND_WINHATCH; for BRUSH_KIND_BITMAP a file name in a DBAPINewEx block that the
// host takes over in every case (freed), read with CreateMemBlockFromFileBMP. The other values are
// accepted as the host takes them. Non-zero on success.
GX_API int BrushStyleSetBitmap(TableStruct* table, LONG id, void* value, int reserved1, int reserved2,
                               int reserved3, int reserved4);
// The Windows hatch style of a BRUSH_KIND_WINHATCH style, -1 when none was set or for another style.
GX_API int BrushStyleGetHatchStyle(TableStruct* table, LONG id);
// A copy of `text` in a new DBAPINewEx block (NUL-terminated): both outputs receive it (either may be
// null). Non-zero on success; 0 for null text.
GX_API int DBAPIStrDup(const char* text, int reserved, void** block, char** copy);
// Gives the style a bitmap: `block` is a DBAPINewEx block holding a packed DIB, which the style takes
// over in every case (a refused block is freed); the previous bitmap is freed. Non-zero on success.
GX_API int BrushStyleSetBitmapData(TableStruct* table, LONG id, void* block);

// ---- hatch patterns -----------------------------------------------------------------------------
// A new hatch line family: the angle of its lines (radians), the origin of one line, the shift along
// the line between successive lines, the spacing between lines and the dash lengths (count 0: solid
// lines). Null for a negative count or a missing dash array.
GX_API BrushPatternStruct* BrushPatternNew(double angle, double originX, double originY, double shift,
                                           double spacing, int dashCount, const double* dashes);
// Frees a pattern that was never added to a style.
GX_API void BrushPatternDispose(BrushPatternStruct** pattern);
// Puts the pattern IN FRONT of the style's patterns (adding a hatch's lines from the last to the
// first leaves them in order). The style takes the pattern over in every case (a refused one is
// freed). Non-zero on success.
GX_API int BrushStyleAddPattern(TableStruct* table, LONG id, BrushPatternStruct* pattern);
// Walk over a style's patterns (borrowed); null at the end. A null cursor uses the style's own.
GX_API BrushPatternStruct* BrushStyleGetFirstPattern(TableStruct* table, LONG id,
                                                     HostPosition* pos = nullptr);
GX_API BrushPatternStruct* BrushStyleGetNextPattern(TableStruct* table, LONG id, HostPosition* pos = nullptr);
// The values of a pattern (each output may be null); *dashes points into the pattern. Non-zero for a
// pattern.
GX_API int BrushPatternGetData(const BrushPatternStruct* pattern, double* angle, double* originX,
                               double* originY, double* shift, double* spacing, int* dashCount = nullptr,
                               const double** dashes = nullptr);

// ---- bitmaps ------------------------------------------------------------------------------------
// Reads a .bmp file (either path separator) into a new DBAPINewEx block holding the packed DIB: the
// information header, the colour table and the pixel rows, without the file header. Null when the
// file is missing or is not a well-formed bitmap file.
GX_API void* CreateMemBlockFromFileBMP(const char* path);

} // extern "C"
