// The font model's faces and metrics, and the glyphs of its faces through FreeType and cairo.
#include "fontmodel.h"

#include "internal.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gx::detail {

namespace {

// The dialog face: the advances of the font file its glyphs come from (a 1000-unit em), byte by byte of
// Windows-1252 (bytes without a character, and control characters, take the missing-glyph advance).
// Its glyphs, drawn at their own size and set at their own advances, keep to their cells.
// clang-format off
constexpr uint16_t kDialogAdvances[256] = {
        // 16 bytes a row, from 0x00
         278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,
         278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,  278,
         278,  278,  355,  556,  556,  889,  667,  191,  333,  333,  389,  584,  278,  333,  278,  278,
         556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  278,  278,  584,  584,  584,  556,
        1015,  667,  667,  722,  722,  667,  611,  778,  722,  278,  500,  667,  556,  833,  722,  778,
         667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  278,  278,  278,  469,  556,
         333,  556,  556,  500,  556,  556,  278,  556,  556,  222,  222,  500,  222,  833,  556,  556,
         556,  556,  333,  500,  278,  556,  500,  722,  500,  500,  500,  334,  260,  334,  584,  278,
         556,  278,  222,  556,  333, 1000,  556,  556,  333, 1000,  667,  333, 1000,  278,  611,  278,
         278,  222,  222,  333,  333,  350,  556, 1000,  333, 1000,  500,  333,  944,  278,  500,  667,
         278,  333,  556,  556,  556,  556,  260,  556,  333,  737,  370,  556,  584,  333,  737,  333,
         400,  584,  333,  333,  333,  556,  537,  278,  333,  333,  365,  556,  834,  834,  834,  611,
         667,  667,  667,  667,  667,  667, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,
         722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,
         556,  556,  556,  556,  556,  556,  889,  500,  556,  556,  556,  556,  278,  278,  278,  278,
         556,  556,  556,  556,  556,  556,  556,  584,  611,  556,  556,  556,  556,  500,  556,  500,
};
// clang-format on

// The default face: the metrics and advances of the font file its glyphs come from, byte by byte of
// Windows-1252 (bytes without a character, and control characters, take the missing-glyph advance).
// clang-format off
constexpr uint16_t kSansAdvances[256] = {
        // 16 bytes a row, from 0x00
        1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,
        1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,
         651,  821,  942, 1716, 1303, 1946, 1597,  563,  799,  799, 1024, 1716,  651,  739,  651,  690,
        1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303,  690,  690, 1716, 1716, 1716, 1087,
        2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540,  604,  604, 1343, 1141, 1767, 1532, 1612,
        1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403,  799,  690,  799, 1716, 1024,
        1024, 1255, 1300, 1126, 1300, 1260,  721, 1300, 1298,  569,  569, 1186,  569, 1995, 1298, 1253,
        1300, 1300,  842, 1067,  803, 1298, 1212, 1675, 1212, 1212, 1075, 1303,  690, 1303, 1716, 1229,
        1303, 1229,  651,  721, 1061, 2048, 1024, 1024, 1024, 2748, 1300,  819, 2191, 1229, 1403, 1229,
        1229,  651,  651, 1061, 1061, 1208, 1024, 2048, 1024, 2048, 1067,  819, 2095, 1229, 1075, 1251,
         651,  821, 1303, 1303, 1303, 1303,  690, 1024, 1024, 2048,  965, 1253, 1716,  739, 2048, 1024,
        1024, 1716,  821,  821, 1024, 1303, 1303,  651, 1024,  821,  965, 1253, 1985, 1985, 1985, 1087,
        1401, 1401, 1401, 1401, 1401, 1401, 1995, 1430, 1294, 1294, 1294, 1294,  604,  604,  604,  604,
        1587, 1532, 1612, 1612, 1612, 1612, 1612, 1716, 1612, 1499, 1499, 1499, 1499, 1251, 1239, 1290,
        1255, 1255, 1255, 1255, 1255, 1255, 2011, 1126, 1260, 1260, 1260, 1260,  569,  569,  569,  569,
        1253, 1298, 1253, 1253, 1253, 1253, 1253, 1716, 1253, 1298, 1298, 1298, 1298, 1212, 1300, 1212,
};
constexpr FontFace kFontFaces[] = {
    {"Sans", 2048, 1901, 483, kSansAdvances, GlyphFile::Sans},
    // The dialog face: at 8 points (an 11-pixel em) a 13-pixel cell, 11 pixels of it above the baseline.
    {"MS Sans Serif", 1000, 1000, 181, kDialogAdvances, GlyphFile::Dialog},
    // The face documents name most (a chart's boxes by default): it lays out as the default face.
    {"Arial", 2048, 1901, 483, kSansAdvances, GlyphFile::Sans},
};
// clang-format on

constexpr double kDefaultEm = 16;
constexpr LONG kMaxFontHeight = 16384;

} // namespace

std::span<const FontFace> FontFaces() {
    return kFontFaces;
}

const FontFace& FindFontFace(std::string_view name) {
    for (const FontFace& face : kFontFaces)
        if (EqualNoCase(name, face.name)) return face;
    return kFontFaces[0];
}

FontSize MeasureFontSize(const FontFace& face, LONG lfHeight) {
    const int64_t magnitude = std::min<int64_t>(std::llabs(static_cast<int64_t>(lfHeight)), kMaxFontHeight);
    const double cellUnits = face.ascent + face.descent;
    FontSize size{};
    if (lfHeight > 0) {
        size.em = static_cast<double>(magnitude) * face.unitsPerEm / cellUnits;
        size.cellHeight = static_cast<LONG>(magnitude);
    } else {
        size.em = lfHeight < 0 ? static_cast<double>(magnitude) : kDefaultEm;
        // The cell holds every glyph of the face: its height is rounded up.
        size.cellHeight = static_cast<LONG>(std::ceil(size.em * cellUnits / face.unitsPerEm - 1e-9));
    }
    size.ascent = size.em * face.ascent / face.unitsPerEm;
    return size;
}

const GlyphSource* FaceGlyphs(const FontFace& face) {
    constexpr const char* kFiles[] = {GX_DEFAULT_FONT_FILE, GX_DIALOG_FONT_FILE};
    static GlyphSource* sources[std::size(kFiles)] = {};
    static bool tried[std::size(kFiles)] = {};
    static FT_Library library = nullptr;
    const auto file = static_cast<size_t>(face.glyphs);
    if (tried[file]) {
        if (!sources[file]) SetLastError(ERROR_FILE_NOT_FOUND);
        return sources[file];
    }
    tried[file] = true;
    // The library, the faces and the cairo faces live as long as the process: cairo keeps the faces.
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    FT_Face ftFace = nullptr;
    if (FT_New_Face(library, kFiles[file], 0, &ftFace) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto* glyphs = new GlyphSource;
    glyphs->face = cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(glyphs->face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(glyphs->face);
        delete glyphs;
        FT_Done_Face(ftFace);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    for (int c = 0x20; c < 256; ++c) {
        const char16_t u = gx::Cp1252ToWide(static_cast<unsigned char>(c));
        if (u >= 0x80 && u < 0xA0) continue; // a byte the page leaves undefined
        glyphs->index[c] = FT_Get_Char_Index(ftFace, u);
    }
    glyphs->index[0x7F] = 0;
    sources[file] = glyphs;
    return glyphs;
}

} // namespace gx::detail
