// Operations over host handles that the drawing database library lacks but the translators share:
// line styles by dash pattern, brush bitmaps as device-independent bitmaps, by-layer and by-block
// colours and widths, font ratios, the default text font, named graphic properties, exploding an
// insert and layer visibility in a viewport.
//
// None of them raises: a failure gives null, 0 or the documented default.
#pragma once

#include "dbutil/hostnumeric.h"

#include <afx.h>
#include <coredb.h>
#include <windows.h>

// ---- line styles --------------------------------------------------------------------------------
// The most line-style items FindLineStyleByPattern compares.
inline constexpr int kMaxLineStyleItems = 32;

// The first style of the table whose pattern equals the `count` values exactly (scale 1); failing
// that, the first style whose pattern is the same up to one positive factor, zeros (|v| <= 1e-7) in
// the same places, with *scale := requested / style. 0 when none matches (or count exceeds
// kMaxLineStyleItems); *scale is written only when a style is found. An empty pattern matches the
// first style without items.
LONG FindLineStyleByPattern(TableStruct* lineStyles, int count, const double* dashes, double* scale);
// A new line style under `name`, or under a generated name "KVAD_LTYPE_<n>" when the name is null,
// empty or taken; n comes from one counter per process that grows with every name generated.
// Answers the new id (0 when the host refuses).
LONG CreateLineStyle(TableStruct* lineStyles, WORD kind, int second, int count, const double* dashes,
                     const char* name);

// ---- bitmaps ------------------------------------------------------------------------------------
// A packed device-independent bitmap of a GDI bitmap in a new host memory block (DBAPINewEx; the
// caller frees it with DBAPIDisposeEx): a 40-byte header, for 1-bit bitmaps the palette (colour B,
// then colour A), then the rows bottom-up, each padded with zeros to a multiple of 4 bytes. Null when
// the handle is no bitmap or the block cannot be allocated.
void* BitmapToDib(HBITMAP bitmap, COLORREF colorA, COLORREF colorB);

// ---- colours and widths as drawn ----------------------------------------------------------------
// A by-block value is taken from the parent while the parent link may be followed (flag 0x100
// clear), a by-layer value from the graphic's layer.
LONG ResolvePenColor(GraphicStruct* graphic);
LONG ResolveBrushColor(GraphicStruct* graphic);
LONG ResolveBrushBackgroundColor(GraphicStruct* graphic);
double ResolvePenWidth(GraphicStruct* graphic);
// True when the top ancestor of the graphic is not of kind 1 (not under a drawing space).
int TopAncestorIsNotKind1(GraphicStruct* graphic);
// The attribute value of the text style the graphic holds; 0 without one.
int GetGraphicTextStyleValue(GraphicStruct* graphic);

// ---- fonts and text -----------------------------------------------------------------------------
// descent / (ascent + descent) of the font (0.2 when unknown); a zero or placeholder font id reads
// the host's default font.
double GetFontDescentRatio(TableEntry fontId);
// capHeight / (ascent + descent) of the font (2/3 when unknown).
double GetFontCapHeightRatio(TableEntry fontId);
// The drawing's default text font (variable 20668), else [Drawing_Defaults] "$TEXTFONT" of the host
// INI, else "Times New Roman".
void GetDefaultTextFont(CString& font, DrawingStruct* drawing);

// ---- named graphic properties -------------------------------------------------------------------
// Sets a text property (null or "" deletes it); a name the graphic does not know is added.
void SetGraphicTextProperty(GraphicStruct* graphic, const char* name, const char* text);
// Sets a number property; a name the graphic does not know is added unless the value is HUGE_VAL.
void SetGraphicNumberProperty(GraphicStruct* graphic, const char* name, double value);

// ---- inserts and layers -------------------------------------------------------------------------
// Copies the contents of an insert (its block's graphics, its own attribute texts) into `parent`,
// transformed, right after the insert and selected. Each graphic copied in model space is first
// offered to its regen method as kRegenRequestCopy; when the method answers -1 the host's
// GraphicCopyEx copies it. Answers 1.
int ExplodeInsert(GraphicStruct* parent, GraphicStruct* insert);
// Whether the named layer shows in a paper-space viewport graphic.
int IsLayerVisibleInViewport(DrawingStruct* drawing, GraphicStruct* viewport, const char* layerName);
