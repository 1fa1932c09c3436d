// The font model's faces and metrics, and the glyphs of its default face through FreeType and cairo.
#include "fontmodel.h"

#include "internal.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace gx::detail {

namespace {

// Advances of the dialog face in pixels at its 8-point size: printable ASCII from a table, the
// accented capitals and small letters of the upper half as wide as typical letters, the rest as the
// missing-glyph box.
struct AdvanceTable {
    uint16_t value[256];
};
constexpr AdvanceTable DialogAdvanceTable() {
    // 0x20 to 0x7E.
    constexpr uint8_t kAscii[95] = {
        3, 3, 4, 6, 6, 9, 7, 2, 3, 3, 4, 6, 3, 3, 3, 3,  // blank to /
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 6, 6,  // 0 to ?
        11, 7, 7, 8, 8, 7, 6, 8, 8, 2, 5, 7, 6, 9, 8, 8, // @ to O
        7, 8, 8, 7, 6, 8, 7, 11, 7, 7, 6, 3, 3, 3, 4, 6, // P to _
        3, 6, 6, 5, 6, 6, 3, 6, 6, 2, 2, 5, 2, 8, 6, 6,  // ` to o
        6, 6, 3, 5, 3, 6, 5, 9, 5, 5, 5, 3, 2, 3, 6,     // p to ~
    };
    AdvanceTable t{};
    for (int c = 0; c < 256; ++c)
        t.value[c] = 5;
    for (int c = 0x20; c < 0x7F; ++c)
        t.value[c] = kAscii[c - 0x20];
    for (int c = 0xC0; c < 0xE0; ++c)
        t.value[c] = 7;
    for (int c = 0xE0; c < 0x100; ++c)
        t.value[c] = 6;
    t.value[0xA0] = 3;
    return t;
}
constexpr AdvanceTable kDialogAdvances = DialogAdvanceTable();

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
    {"Sans", 2048, 1901, 483, kSansAdvances},
    // The dialog face: whole pixels at 8 points (an 11-pixel em), so its units are those pixels.
    {"MS Sans Serif", 11, 11, 2, kDialogAdvances.value},
    // The face documents name most (a chart's boxes by default): it lays out as the default face.
    {"Arial", 2048, 1901, 483, kSansAdvances},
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

const GlyphSource* DefaultGlyphs() {
    static GlyphSource* source = nullptr;
    static bool tried = false;
    if (tried) {
        if (!source) SetLastError(ERROR_FILE_NOT_FOUND);
        return source;
    }
    tried = true;
    // The library, the face and the cairo face live as long as the process: cairo keeps the face.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (FT_New_Face(library, GX_DEFAULT_FONT_FILE, 0, &face) != 0) {
        FT_Done_FreeType(library);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto* glyphs = new GlyphSource;
    glyphs->face = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(glyphs->face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(glyphs->face);
        delete glyphs;
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    for (int c = 0x20; c < 256; ++c) {
        const char16_t u = gx::Cp1252ToWide(static_cast<unsigned char>(c));
        if (u >= 0x80 && u < 0xA0) continue; // a byte the page leaves undefined
        glyphs->index[c] = FT_Get_Char_Index(face, u);
    }
    glyphs->index[0x7F] = 0;
    source = glyphs;
    return source;
}

} // namespace gx::detail
