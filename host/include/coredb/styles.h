// Line-style dash patterns, brush styles with their hatch patterns and bitmaps.
#pragma once

#include "coredb.h"

#include <cstddef>

struct BrushPatternStruct;

// The data record of a brush style (TableEntryGetData of the brush-style table). The host's record
// goes on past these two fields (the hatch patterns, a Windows hatch's style): copy it with
// BrushStyleDataCopy and free a copy with BrushStyleDataDisposeEx, never field by field.
struct BrushStyleData {
    DWORD flags;  // BRUSH_FLAG_...
    void* bitmap; // a DBAPINewEx block (the style owns it), or null: a bitmap style's packed DIB, a
                  // gradient-fill style's gradient data (GradientBrushHeader)
};

// Bits of a brush style's flag word. The low two bits are the style's kind as the brush-style
// editor reads it (BRUSH_FLAG_KIND_MASK): 3 hatch patterns, 0 bitmap, 1 gradient fill ("Solid Fill"
// and every BRUSH_KIND_SOLID style), 2 a kind the editor does not edit (Windows hatches).
enum : DWORD {
    BRUSH_FLAG_SOLID = 0x1,
    BRUSH_FLAG_GRADIENT = 0x1, // the same bit: a solid style holding gradient data fills with it
    BRUSH_FLAG_NOT_EDITABLE = 0x2,
    BRUSH_FLAG_HATCH = 0x3,
    BRUSH_FLAG_KIND_MASK = 0x3,
    BRUSH_FLAG_BITMAP = 0x4,
    BRUSH_FLAG_WINHATCH = 0x8 | BRUSH_FLAG_NOT_EDITABLE, // a Windows hatch: neither drawn nor exported
                                                         // as a hatch pattern
};

// Kinds of BrushStyleNew.
enum {
    BRUSH_KIND_BITMAP = 0,
    BRUSH_KIND_SOLID = 1,    // a gradient-fill style: solid until it is given gradient data
    BRUSH_KIND_GRADIENT = 1,
    BRUSH_KIND_WINHATCH = 2, // a Windows hatch style (BrushStyleSetBitmap gives it 0-5)
    BRUSH_KIND_HATCH = 3,
    BRUSH_KIND_NONE = -1,    // fills nothing (flags 0, as "No Fill"); BrushStyleGetKind answers 0xFFFF
};

// ---- gradient data ----------------------------------------------------------------------------
// The data block of a gradient-fill style, byte for byte as the modules read it by offset and copy it
// into notifications: little-endian, floats 32-bit. The header (28 bytes) is followed by `count`
// points of 12 bytes and, with GRADIENT_FLAG_TRAILER, by a block of 128 bytes that the host keeps
// for the style (its position: gdpGetGradBrushDataStructSize(block, 1)).
enum : WORD {
    GRADIENT_FLAG_PATH_CONTOUR = 0x04, // draw the path contour
    GRADIENT_FLAG_TRAILER = 0x08,      // a 128-byte block follows the points
    GRADIENT_FLAG_PATH_SAVED = 0x10,   // the remembered state of 0x04 while no editor is open
};
enum : LONG {
    GRADIENT_TYPE_LINEAR = 0,
    GRADIENT_TYPE_RADIAL = 1, // point 0 the centre, the x of point 1 the radius
    GRADIENT_TYPE_ANGLE = 2,
    GRADIENT_TYPE_REFLECTED = 3,
    GRADIENT_TYPE_DIAMOND = 4, // point 0 the centre, point 1 the radius vector
    GRADIENT_TYPE_CUSTOM = 5,  // point 0 the centre, the others relative to it
    GRADIENT_TYPE_CUSTOM_CURVED = 6,
};
enum : LONG {
    GRADIENT_FIT_NONE = 2, // fit modes 0 and 1 fit the gradient to the figure
};
struct GradientBrushPoint {
    float x;
    float y;
    DWORD colour; // red in the low byte, blue in the third
};
struct GradientBrushHeader {
    WORD flags;       // 0: GRADIENT_FLAG_...
    WORD reserved;    // 2
    LONG fitMode;     // 4: 0, 1 or GRADIENT_FIT_NONE
    LONG type;        // 8: GRADIENT_TYPE_...
    LONG originMode;  // 12: 0 or 1
    float focusScale; // 16: 0 to 1
    float size;       // 20: the radius of a preview disc, written by the host
    SHORT count;      // 24: the number of points (signed)
    WORD reserved2;   // 26
    // GradientBrushPoint points[count] at 28
};
static_assert(sizeof(GradientBrushPoint) == 12 && sizeof(GradientBrushHeader) == 28,
              "the gradient block's layout is fixed");
static_assert(offsetof(GradientBrushHeader, fitMode) == 4 && offsetof(GradientBrushHeader, type) == 8 &&
                  offsetof(GradientBrushHeader, originMode) == 12 &&
                  offsetof(GradientBrushHeader, focusScale) == 16 && offsetof(GradientBrushHeader, size) == 20 &&
                  offsetof(GradientBrushHeader, count) == 24,
              "the gradient block's layout is fixed");
inline constexpr int kGradientBrushHeaderSize = 28;
inline constexpr int kGradientBrushPointSize = 12;
inline constexpr int kGradientBrushTrailerSize = 128;
// The points of a gradient block (they follow the header).
inline GradientBrushPoint* GradientBrushPoints(void* block) {
    return reinterpret_cast<GradientBrushPoint*>(static_cast<BYTE*>(block) + kGradientBrushHeaderSize);
}

// Answers of gdpIsGradBrushModeAvailable.
enum {
    GRADIENT_MODE_AVAILABLE = 0x1,
    GRADIENT_MODE_FIT_FIXED = 0x2,
    GRADIENT_MODE_ORIGIN_FIXED = 0x4,
};
// Host strings (DBAPILoadString) that label the fit modes 0-2 and the origin modes 0-1.
enum {
    HOST_STRING_GRADIENT_FIT_STRETCH = 29270,
    HOST_STRING_GRADIENT_FIT_PROPORTIONAL = 29271,
    HOST_STRING_GRADIENT_FIT_NONE = 29272,
    HOST_STRING_GRADIENT_ORIGIN_CENTRE = 29273,
    HOST_STRING_GRADIENT_ORIGIN_ABSOLUTE = 29274,
};

// The picture editor's controls (gdpOpenPictureEditor): the bitmap's size, the crop edges
// (inclusive, in the image's pixels) and the text that tells the image's size ("640 x 480 pixels").
enum {
    HOST_PICTURE_EDITOR_WIDTH = 1101,
    HOST_PICTURE_EDITOR_HEIGHT = 1102,
    HOST_PICTURE_EDITOR_LEFT = 1103,
    HOST_PICTURE_EDITOR_TOP = 1104,
    HOST_PICTURE_EDITOR_RIGHT = 1105,
    HOST_PICTURE_EDITOR_BOTTOM = 1106,
    HOST_PICTURE_EDITOR_IMAGE = 1107,
};

// The section of the host INI file whose keys are the default brush styles of new drawings
// (DBAPILoadString).
enum { HOST_STRING_BRUSH_DEFAULTS_SECTION = 21903 };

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
// styles BRUSH_FLAG_BITMAP, solid (gradient-fill) ones BRUSH_FLAG_SOLID, Windows hatches
// BRUSH_FLAG_WINHATCH, kind BRUSH_KIND_NONE no flags. Answers the id; 0 when the name is empty or
// already used, or the kind is unknown.
GX_API LONG BrushStyleNew(TableStruct* table, const char* name, int kind);
// Removes a style and frees its data; graphics that use it keep the id. Entries 0 ("No Fill") and 1
// ("Solid Fill") stay. Non-zero when removed.
GX_API int BrushStyleDispose(TableStruct* table, LONG id);
// The flag word of a style (0 for an unknown id).
GX_API DWORD BrushStyleGetFlags(TableStruct* table, LONG id);
// The kind a style was made with (BRUSH_KIND_..., as 16 bits: BRUSH_KIND_NONE is 0xFFFF); 0xFFFF for
// the reserved entry 0 ("No Fill") and an unknown id.
GX_API WORD BrushStyleGetKind(TableStruct* table, LONG id);
// Sets what a style fills with, by its kind: a Windows hatch style (0-5, carried in `value` as an
// integer) for BRUSH_KIND_WINHATCH; for BRUSH_KIND_BITMAP a file name in a DBAPINewEx block that the
// host takes over in every case (freed), read with CreateMemBlockFromFileBMP, or, with a width and a
// height (the image form: table, id, image path, 0, 0, width, height), the image file (bmp, gif,
// jpeg, png or tiff, told by its bytes) scaled to width x height pixels (1 to 4096) as a packed
// 24-bit DIB; its path is a text (a DBAPINewEx block holding it is taken over); a file that cannot be
// read, a corrupt, truncated, 0 x 0 or too large image (over 32768 pixels a side or 2^26 pixels)
// answers 0 and leaves the style unchanged; for a gradient-fill
// style (BRUSH_KIND_SOLID) a copy of the gradient block `value` (a DBAPINewEx block at least as
// large as its layout says; the caller keeps it), or null to drop the gradient. Style 1 ("Solid
// Fill") takes no gradient. The other values are accepted as the host takes them. Non-zero on
// success.
GX_API int BrushStyleSetBitmap(TableStruct* table, LONG id, void* value, int reserved1, int reserved2,
                               int width, int height);
// The Windows hatch style of a BRUSH_KIND_WINHATCH style, -1 when none was set or for another style.
GX_API int BrushStyleGetHatchStyle(TableStruct* table, LONG id);
// A copy of `text` in a new DBAPINewEx block (NUL-terminated): both outputs receive it (either may be
// null). Non-zero on success; 0 for null text.
GX_API int DBAPIStrDup(const char* text, int reserved, void** block, char** copy);
// Gives the style a bitmap: `block` is a DBAPINewEx block holding a packed DIB, which the style takes
// over in every case (a refused block is freed); the previous bitmap is freed. Non-zero on success.
GX_API int BrushStyleSetBitmapData(TableStruct* table, LONG id, void* block);
// The data block of a bitmap or gradient-fill style: *block (may be null) receives it, borrowed (the
// style keeps it; copy it before changing it), and the answer is its size in bytes; 0 (and null)
// when the style has none.
GX_API int BrushStyleGetBitmap(TableStruct* table, LONG id, void** block);

// ---- a style's data record -----------------------------------------------------------------------
// The record TableEntryGetData answers for a style is the table's; TableEntrySetData(table, id, data)
// gives the style another record (one of BrushStyleDataCopy, not held by another style), which the
// table then owns; the previous one is the caller's to free.
// A new deep copy of a style's data record (flags, bitmap or gradient block, patterns), or null for
// null or for something that is not such a record.
GX_API void* BrushStyleDataCopy(const void* data);
// Frees a data record (with a non-zero flag; 0 only empties it: no bitmap, no patterns) and nulls
// *data. A record a style still holds leaves the style first (the style then has none).
GX_API void BrushStyleDataDisposeEx(void** data, int flag);
// Frees the data record of a style; the style holds none until TableEntrySetData gives it one.
GX_API void BrushStyleDataDispose(TableStruct* table, LONG id);
// Non-zero when the style's data equals `data` (flags, block bytes, Windows hatch, patterns with
// every value); 0 when they differ, for an unknown style or a record that is not one.
GX_API int BrushStyleCheck(TableStruct* table, LONG id, const void* data);

// ---- default brush styles in the INI file --------------------------------------------------------
// Writes the style as the key of its name in `section` of `iniFile` (the section that new drawings
// read, HOST_STRING_BRUSH_DEFAULTS_SECTION); a key of that name is replaced. The last value is
// accepted as the host takes it. Non-zero when written; 0 for no style, a hidden name (byte 2 first),
// a bitmap block larger than 24576 bytes or a failed write.
GX_API int BrushStyleSaveToINI(TableStruct* table, const char* iniFile, const char* section, LONG id,
                               int reserved);

// ---- gradient data ---------------------------------------------------------------------------------
// The default gradient of a type (GRADIENT_TYPE_...): with a null block the size it needs, else the
// block (at least that large) is filled and the size answered. 0 for an unknown type.
GX_API int gdpInitDefaultGradientBrush(int type, void* block);
// What: 0 the size of the block by its header (header, points and, with GRADIENT_FLAG_TRAILER, the
// trailing 128 bytes), 1 the position of the trailing block (just after the points). A negative
// count counts as 0 points; a null block answers 0.
GX_API int gdpGetGradBrushDataStructSize(const void* block, int what);

// The kinds of gradient (GRADIENT_TYPE_...) the host fills: types[t] non-zero for each type t it
// offers (7 entries). Answers how many are offered; 0 for a null array.
GX_API int gdpGetAvailGradientBrushTypes(int* types);
// Whether a fit mode (0-2, or -1 for none) and an origin mode (0-1, or -1) suit a gradient block of
// that type: bit 0 the mode is offered (GRADIENT_MODE_AVAILABLE), bit 1 the fit mode cannot be chosen
// for the block (GRADIENT_MODE_FIT_FIXED), bit 2 nor can the origin mode (GRADIENT_MODE_ORIGIN_FIXED).
// The origin mode is fixed unless the block's fit mode is GRADIENT_FIT_NONE. 0 for a null block, a
// host block shorter than the header, a type outside 0-6 or a mode out of range.
GX_API int gdpIsGradBrushModeAvailable(const void* block, int fitMode, int originMode);
// Brings a gradient-fill style's block up to date after a change of its points: the size field (the
// radius of the gradient's reach before the type's scaling: 1 for the linear and reflected types,
// the radius for the radial type, the length of the radius vector for the diamond type, the distance
// of point 1 from point 0 for the angle type, the largest distance of a contour point from the
// centre for the custom types; 1 where that is not a positive finite number). Non-zero when the
// style holds a gradient block that gdpIsGradientBrushDataValid accepts.
GX_API int BrushStyleGradientBrushDataUpdate(TableStruct* table, LONG id);
// Non-zero when `size` bytes hold a whole gradient block: the header, a type from 0 to 6, a point
// count from 0 that the bytes hold, with GRADIENT_FLAG_TRAILER the 128 trailing bytes too. The
// floats are not looked at (the fill leaves out what is not finite).
GX_API int gdpIsGradientBrushDataValid(const void* block, int size);
// Fills polygons given in device pixels (`ringCount` rings of `rings[i]` points each, one after the
// other in `points`; rings of fewer than three points are left out; alternate fill) with a gradient
// block of `size` bytes, from the centre colour to the contour's colours, and draws its contour when
// GRADIENT_FLAG_PATH_CONTOUR is set. Fit modes 0 and 1 lay the square (-1, -1)-(1, 1) of the
// gradient's co-ordinates over the polygons' box (stretched, or as a square of the box's larger
// side); fit mode 2 maps the gradient's co-ordinates through `frame` (px = f[0] x + f[1] y + f[2],
// py = f[3] x + f[4] y + f[5]; null: pixels), origin mode 0 putting the gradient's origin at the box's
// centre, origin mode 1 where the frame puts it. Answers 1 when drawn, 0 (nothing drawn) for a block
// gdpIsGradientBrushDataValid refuses, too few finite points for its type, a frame that is not
// finite or a context that cannot be drawn on.
GX_API int gdpFillGradientBrush(HDC dc, const void* block, int size, const POINT* points, const INT* rings,
                                int ringCount, const double* frame);

// ---- the picture editor ----------------------------------------------------------------------------
// The host's picture editor: a modal dialog of its own (run through the dialog responder) over an
// image file, with the bitmap's width and height and the crop edges in the image's pixels. `limits`
// holds the least width and height, then the largest (null: 1 to 4096). The crop given (null, all 0,
// or left = right and top = bottom for none: the whole image) is clamped to the image, and the
// width and height start as its size within the limits. OK answers a new block (free it with the
// form below) holding the crop scaled to width x height as a packed 24-bit DIB, its byte size in
// *size and the crop used in *crop; Cancel answers null with *size unchanged; an image file that
// cannot be read (missing, corrupt, truncated, 0 x 0, too large) answers null with *size 0 and opens
// no dialog. gdpOpenPictureEditor(0, 0, block, null, null, null) frees a block it answered.
GX_API void* gdpOpenPictureEditor(HWND window, const char* caption, const void* path, int* size, RECT* crop,
                                  const int* limits);

// ---- table state ---------------------------------------------------------------------------------
// Marks a table changed (non-zero) or not; the brush-style pickers read it when they refresh.
GX_API void TableSetChanged(TableStruct* table, int changed);
// The mark, and the number of TableSetChanged calls with a non-zero value.
GX_API int TableGetChanged(TableStruct* table);
GX_API int TableGetChangedCalls(TableStruct* table);

// ---- hatch patterns -----------------------------------------------------------------------------
// A new hatch line family: the angle of its lines (radians), the origin of one line, the shift along
// the line between successive lines, the spacing between lines and the dash lengths (count 0: solid
// lines). Null for a negative count or a missing dash array.
GX_API BrushPatternStruct* BrushPatternNew(double angle, double originX, double originY, double shift,
                                           double spacing, int dashCount, const double* dashes);
// Frees a pattern that was never added to a style.
GX_API void BrushPatternDispose(BrushPatternStruct** pattern);
// Replaces every value of a pattern (as BrushPatternNew takes them). 0, with the pattern unchanged,
// for a null pattern, a negative count or a missing dash array.
GX_API int BrushPatternSetData(BrushPatternStruct* pattern, double angle, double originX, double originY,
                               double shift, double spacing, int dashCount, const double* dashes);
// Removes one of the style's patterns (a handle its walk answered) and frees it. Non-zero when it was
// the style's. The style's own walk cursor (a null cursor) stays on the pattern after it.
GX_API int BrushStyleDeletePattern(TableStruct* table, LONG id, BrushPatternStruct* pattern);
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

// ---- the stand-in host's own controls -------------------------------------------------------------
#include <string>
// Reads the text of the default brush styles' section ("key=value" entries separated by NUL or line
// ends, as GetPrivateProfileSectionA answers it) into a brush-style table, as a new drawing does;
// entries it cannot read are left out with a trace line each.
GX_API void HostReadBrushDefaults(TableStruct* table, const char* text, size_t size);
// The "key=value" entry BrushStyleSaveToINI writes for a style; empty when it writes none.
GX_API std::string HostBrushStyleIniEntry(TableStruct* table, LONG id);
