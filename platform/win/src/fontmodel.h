// The platform's deterministic font model (not exported): faces with advance tables, and the metrics
// of a font description in pixels at 96 pixels per inch. Layout comes from the tables alone, so text
// measures the same on every machine; the glyphs drawn come from the font file each face names.
#pragma once

#include "gxwin.h"

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace gx::detail {

// The font files whose glyphs the faces draw: the default face's, and the dialog face's (a narrower
// sans whose own advances are the dialog face's).
enum class GlyphFile { Sans, Dialog };

// A face: its vertical metrics and the advance of each Windows-1252 byte, in font units, and the file
// its glyphs come from.
struct FontFace {
    const char* name;
    int unitsPerEm;
    int ascent;  // above the baseline
    int descent; // below the baseline, positive
    const uint16_t* advance; // 256 entries
    GlyphFile glyphs;
};

// The face of a name (compared case-insensitively); the default face for a name the model does not
// know.
const FontFace& FindFontFace(std::string_view name);
// Every face of the model, the default face first.
std::span<const FontFace> FontFaces();

// The metrics of a font description.
struct FontSize {
    double em;       // pixels per em
    double ascent;   // pixels from the top of the cell to the baseline
    LONG cellHeight; // pixels from the top of the cell to the bottom
};
// lfHeight < 0: the em is -lfHeight pixels and the cell its ascent and descent rounded up; > 0: the cell
// is lfHeight pixels; 0: a 16-pixel em. Heights beyond 16384 pixels count as 16384.
FontSize MeasureFontSize(const FontFace& face, LONG lfHeight);

// The glyphs drawn for a face's characters: a cairo face of its font file and the glyph index of each
// Windows-1252 byte (0 for a byte without a glyph). Null when the font file cannot be read (the last
// error is set). Made on first use, one per font file; GdiMutex() held.
struct GlyphSource {
    cairo_font_face_t* face = nullptr;
    uint32_t index[256] = {};
};
const GlyphSource* FaceGlyphs(const FontFace& face);

} // namespace gx::detail
