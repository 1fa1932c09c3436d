// Text styles, text graphics (kind 6) and attributes, and the font height relation.
#pragma once

#include "coredb.h"

struct TextStyleStruct;

// The text record of a text graphic: its first word is the attribute flag word.
struct TextRecordStruct {
    WORD attributeFlags; // TEXT_ATTRIBUTE_...; 0 for plain text
};

// Bits of the attribute flag word.
enum : WORD {
    TEXT_ATTRIBUTE_HIDDEN = 0x1,      // not shown: left out when an insert is exploded
    TEXT_ATTRIBUTE_DEFINITION = 0x80, // an attribute definition (with a prompt)
};

// The table of text styles (DrawingGetTableEx) and the style every new drawing has.
enum { DRAWING_TABLE_TEXTSTYLES = 8 };
#define HOST_TEXTSTYLE_STANDARD 65537 // family 1 (high word), style 1: "Standard", the default text font

// Text modes.
enum : WORD {
    TEXT_MODE_FIXED_WIDTH = 1, // width factor forced to 1
    TEXT_MODE_DEFAULT = 2,
    TEXT_MODE_FLEXIBLE = 3,
};

// Justification bits of the text engine: one horizontal and one vertical bit. Without a vertical
// bit (or with TEXT_JUST_BASELINE) the insertion point lies on the baseline of the last line; without
// a horizontal bit the text starts at it.
enum : WORD {
    TEXT_JUST_LEFT = 0x1,
    TEXT_JUST_CENTRE = 0x2,
    TEXT_JUST_RIGHT = 0x4,
    TEXT_JUST_TOP = 0x100,
    TEXT_JUST_MIDDLE = 0x200,
    TEXT_JUST_BOTTOM = 0x800, // the bottom of the frame (below the descent of the last line)
    TEXT_JUST_BASELINE = 0x1000,
};

extern "C" {

// ---- text styles --------------------------------------------------------------------------------
// Gives a graphic the text style `styleId` of the drawing's text-style table (null drawing: the
// graphic's own): the record fields GraphicRecTextStyle / GraphicRecTextStyleID. The trailing values
// are accepted as the host takes them. Non-zero when the style exists; otherwise nothing changes.
GX_API int GraphicSetStyle(GraphicStruct* graphic, DrawingStruct* drawing, LONG styleId, int reserved1 = 1,
                           int reserved2 = 0);
// Writes the font id of the style through fontId (may be null); non-zero for a style. The other
// arguments are accepted and not used.
GX_API int TextStyleGetAttributes(TextStyleStruct* style, int reserved1, LONG* fontId,
                                  void* reserved2 = nullptr, void* reserved3 = nullptr);
// The relation between a font's cap height and its full height (ascent + descent):
// (font, 1, 0) answers full / cap, the factor that turns a cap height into a full text height;
// (font, 0, 1) answers cap / full, its inverse. Any other pair answers 1. A font without metrics (or
// id 0, or a placeholder face) uses the default font; metrics with a zero height answer 1.
GX_API double GraphicTextHeightRelation(TableEntry fontId, int capToFull, int fullToCap);

// ---- text fields of a graphic (texts and the text part of dimensions) ---------------------------
// A graphic without text fields answers the defaults: mode TEXT_MODE_DEFAULT, style and format 0,
// no font ("" and -1), character set 0, slant 0.
GX_API WORD GraphicGetTextMode(GraphicStruct* graphic, int reserved = 0);
GX_API void GraphicSetTextMode(GraphicStruct* graphic, int mode);
// Style bits: 0x4 underline, 0x40 upper case, 0x80 lower case, 0x100 overline, 0x1000 frame.
GX_API WORD GraphicGetTextStyle(GraphicStruct* graphic);
GX_API void GraphicSetTextStyle(GraphicStruct* graphic, int style);
// Format bits: 0x2 centred, 0x4 right.
GX_API WORD GraphicGetTextFormat(GraphicStruct* graphic);
GX_API void GraphicSetTextFormat(GraphicStruct* graphic, int format);
// The face name of the text's font; answers its length, -1 when the graphic has no font.
GX_API int GraphicGetTextFont(GraphicStruct* graphic, char* buf, int size, int reserved = 0);
// Sets the face name; the character set follows the font table's entry of that name (0 when unknown).
// Another name than the text's forgets the font's number in the file read.
GX_API void GraphicSetTextFont(GraphicStruct* graphic, const char* name, int reserved = 0);
// The number the text's font had in the file the text was read from (0-32767), -1 when unknown: a
// writer of that format gives it back where several numbers of the file share one face.
GX_API int GraphicGetTextFontNumber(GraphicStruct* graphic);
GX_API void GraphicSetTextFontNumber(GraphicStruct* graphic, int number);
// Which of the text's sizes the file it was read from held below zero (1 the height, 2 the character
// width; 0 for none): the host draws the sizes themselves, and a writer of that format gives the signs
// back. Laying the text out again (TextSetVWHAEx) forgets them.
GX_API int GraphicGetTextFileSigns(GraphicStruct* graphic);
GX_API void GraphicSetTextFileSigns(GraphicStruct* graphic, int signs);
GX_API BYTE GraphicGetFontCharSet(GraphicStruct* graphic);
// Glyph slant in radians.
GX_API void GraphicSetTextGlyphSlant(GraphicStruct* graphic, double slant);
GX_API double GraphicGetTextGlyphSlant(GraphicStruct* graphic);

// ---- text engine --------------------------------------------------------------------------------
// A text graphic's text is its info string; its lines end at "\n" or "\r\n". The engine keeps the
// insertion point (vertex 0), the whole width (0: the natural width of the text), the line height,
// the baseline angle (radians) and the justification (TEXT_JUST_...), and from them lays out the
// five text points: 0 the insertion point, then the frame's corners 1 top-left, 2 bottom-left (where
// the last line starts), 3 bottom-right and 4 top-right.
//
// The natural width of a line is the sum of its characters' advances, each a fixed fraction of the
// font's cap height over its full height (ascent + descent), times the line height: 0.5 for a space,
// 0.4 for the narrow characters i, j, l, I, J, 1 and . , : ; ! | ' `, 1.4 for M, W, m, w and @, 1.0
// for the other capitals and digits and 0.85 for everything else. The font is the graphic's text font,
// else its text style's, else the default font.

// Stores the text values and the text, and sets vertex 0 to the insertion point (null: the origin).
// Non-zero for a text graphic with a positive finite height and finite width and angle; otherwise
// nothing changes.
GX_API int TextSetVWHAEx(GraphicStruct* graphic, const VertexStruct* insertion, double width, double height,
                         double angle, const char* text, int justification);
// Sets the justification the layout uses (the same value TextSetVWHAEx stores).
GX_API void TextExternalJustify(GraphicStruct* graphic, int justification);
// Lays out the five text points from vertex 0 (made when the graphic has fewer); non-zero for a text
// graphic whose values were set.
GX_API int TextUpdate(GraphicStruct* graphic);
// The whole width: the width given, else the natural width of the longest line (the one of the most
// characters, the first on a tie); with a matrix, the
// length of the baseline vector of that width as the matrix turns it. 0 for a graphic without text
// values.
GX_API double TextGetW(GraphicStruct* graphic, const MatrixStruct* matrix = nullptr);

// The whole height of a text: its line count times its line height; with a matrix, the length of
// that height across the baseline as the matrix turns it. 0 for a graphic without text values.
GX_API double TextGetH(GraphicStruct* graphic, const MatrixStruct* matrix = nullptr);
// The baseline angle (radians); with a matrix, the angle of the baseline as the matrix turns it.
GX_API double TextGetA(GraphicStruct* graphic, const MatrixStruct* matrix = nullptr);
// The given width over the natural width of the longest line: how much wider than natural the text
// is set. 1 when the text has no given width (0) or no natural width.
GX_API double TextGetXScale(GraphicStruct* graphic);
// The justification the layout uses (TEXT_JUST_...), 0 for a graphic without text values.
GX_API WORD GraphicTextGetRefPointJustEx(GraphicStruct* graphic);
// The natural width of one line of text at `height`, with the advances of TextGetW. The font is the
// face `face` when the font table knows it, else that of `graphic` (its font, its text style's),
// else the default font. The other values are accepted as the host takes them.
GX_API double TextEngineWidthOf(void* reserved1, double height, double reserved2, double angle, double reserved3,
                                double reserved4, double reserved5, const char* face, WORD style,
                                const char* line, WORD justification, GraphicStruct* graphic, int reserved6,
                                BYTE charSet);
// The outline of a text as geometry: a new free group (kind 7) holding one closed polyline (a plain
// graphic) per visible character, a box from the baseline to the cap height of the character's
// advance, in the text's own coordinates, with the text's pen, layer and thickness. Null for a
// graphic without text values. The caller disposes it.
GX_API GraphicStruct* TextOutLine(GraphicStruct* graphic, int reserved = 0);
// Whether the text is too small to be drawn as characters in the viewport; the stand-in draws
// every text (0).
GX_API int TextIsGreek(GraphicStruct* graphic, int reserved, ViewportStruct* viewport);

// ---- attributes ---------------------------------------------------------------------------------
// Non-zero for a text graphic that carries an attribute (GraphicTextSetAttribute).
GX_API int GraphicTextIsAttribute(GraphicStruct* graphic);
// Makes a text graphic an attribute: the flag word (null reads 0), the tag and the prompt (null: none).
// Non-zero on success; fails for other kinds and for a null or empty tag.
GX_API int GraphicTextSetAttribute(GraphicStruct* graphic, const WORD* flags, const char* tag,
                                   const char* prompt = nullptr);
// Tag and prompt of an attribute; answer the number of characters written ("" and 0 for plain text).
GX_API int GraphicTextGetAttributeTag(GraphicStruct* graphic, char* buf, int size);
GX_API int GraphicTextGetAttributePrompt(GraphicStruct* graphic, char* buf, int size);
// Turns an attribute back into plain text (flag word 0, no tag, no prompt).
GX_API void GraphicTextAttributeDispose(GraphicStruct* graphic);

// ---- record fields ------------------------------------------------------------------------------
// The text record of a text graphic (kind 6), null for other kinds.
GX_API TextRecordStruct* GraphicRecTextRecord(const GraphicStruct* graphic);
// The graphic's text style (null when none) and its id (0 when none).
GX_API TextStyleStruct* GraphicRecTextStyle(const GraphicStruct* graphic);
GX_API LONG GraphicRecTextStyleID(const GraphicStruct* graphic);

} // extern "C"
