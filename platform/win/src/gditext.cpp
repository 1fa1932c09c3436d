// Fonts of the font model and text: creation, measuring and drawing.
#include "gdicanvas.h"

#include "fontmodel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace gx::detail {

void InitFont(GdiFont& font, const LOGFONTA& logFont) {
    font.logFont = logFont;
    const char* name = font.logFont.lfFaceName;
    // A face name that fills the whole array has no terminating zero, hence the bounded length.
    // The font keeps only the address of the face, which must therefore outlive it.
    font.face = &FindFontFace(std::string_view(name, strnlen(name, LF_FACESIZE)));
    const FontSize size = MeasureFontSize(*font.face, font.logFont.lfHeight);
    font.em = size.em;
    font.ascent = size.ascent;
    font.cellHeight = size.cellHeight;
    // The escapement is in tenths of a degree: 900 becomes 90 degrees, or pi / 2. Whole turns are
    // removed first.
    font.angle = (font.logFont.lfEscapement % 3600) / 10.0 * (M_PI / 180);
    // A width asks for that average character width (the advance of "x"): the glyphs are drawn
    // squeezed or stretched across the baseline to it.
    const double average = font.em * font.face->advance[static_cast<unsigned char>('x')] / font.face->unitsPerEm;
    // The sign of the width is ignored and its size capped, which bounds the scale and the
    // advances derived from it.
    const LONG width = std::min<LONG>(std::labs(font.logFont.lfWidth), 16384);
    // A requested width of 12 where "x" would average 8 gives 1.5. A width of 0, or a face in
    // which "x" has no advance, keeps the natural proportions.
    font.widthScale = width > 0 && average > 0 ? double(width) / average : 1.0;
    // Advances are rounded to whole units once, here, so that measuring and drawing add up the
    // same numbers and agree on where a text ends.
    for (int c = 0; c < 256; ++c)
        font.advance[c] = static_cast<int>(
            std::lround(font.em * font.widthScale * font.face->advance[c] / font.face->unitsPerEm));
}

} // namespace gx::detail

using namespace gx::detail;

namespace {

// Glyphs farther out than this from the origin cannot reach an image: they are not drawn.
constexpr double kTextReach = 1 << 21;

// Creates each of the two option sets on first use and keeps it for the life of the process, so
// callers must not destroy the result. The static array has no guard of its own; ExtTextOutA calls
// this under the GDI mutex.
cairo_font_options_t* TextOptions(bool antialias) {
    static cairo_font_options_t* options[2] = {};
    cairo_font_options_t*& o = options[antialias ? 1 : 0];
    if (!o) {
        o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        // Hinting is off for shapes and metrics alike, so cairo does not fit glyphs to the pixel
        // grid.
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    }
    return o;
}

// Callers may pass rectangles with their sides swapped; the fill and the clip below expect left <=
// right and top <= bottom.
RECT Normalized(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

POINT Rounded(double x, double y) {
    auto clamp = [](double v) {
        // Clamped before rounding, since converting a double outside the range of LONG would not
        // give a usable value.
        return static_cast<LONG>(std::lround(std::clamp<double>(v, INT32_MIN, INT32_MAX)));
    };
    return POINT{clamp(x), clamp(y)};
}

} // namespace

HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_unique<GdiFont>();
    InitFont(*font, *lplf);
    return GdiRegister<HFONT>(std::move(font));
}

HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = BYTE(bItalic);
    lf.lfUnderline = BYTE(bUnderline);
    lf.lfStrikeOut = BYTE(bStrikeOut);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so the name stays
    // terminated even when it is cut short.
    if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return FALSE;
    if (c < 0 || (c > 0 && !lpString) || !lpsz) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const GdiFont& font = *dc->state.font;
    // Summed in 64 bits and capped on return, because a long string of wide characters can exceed
    // a 32-bit width.
    int64_t width = 0;
    for (int i = 0; i < c; ++i)
        width += font.advance[static_cast<unsigned char>(lpString[i])];
    lpsz->cx = static_cast<LONG>(std::min<int64_t>(width, INT32_MAX));
    lpsz->cy = font.cellHeight;
    return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCSTR lpString, UINT c,
                 const INT* lpDx) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return FALSE;
    if ((c > 0 && !lpString) || (options & ~UINT{ETO_OPAQUE | ETO_CLIPPED}) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Recorded before the canvas is asked for, so a metafile receives the text even when the
    // context has no pixels to draw on.
    if (dc->meta) MetaText(*dc->meta, x, y, options, lprc, lpString, c, lpDx);
    Canvas canvas;
    const CanvasState ready = BeginCanvas(*dc, canvas);
    // A context without pixels counts as success; any other state that is not ready is a failure.
    if (ready != CanvasState::Ready) return ready == CanvasState::NoPixels;
    const DcState& state = dc->state;
    const GdiFont& font = *state.font;
    // Filled before the empty-string test, so a call with no characters still paints its
    // rectangle.
    if (lprc && (options & ETO_OPAQUE)) FillPixels(canvas, Normalized(*lprc), PixelOf(state.bkColor));
    if (c == 0) return TRUE;
    const GlyphSource* glyphs = FaceGlyphs(*font.face);
    if (!glyphs) return FALSE;

    // Each character's origin on the baseline: along the escapement from (x, y), one ascent down.
    const double cosA = std::cos(font.angle), sinA = std::sin(font.angle);
    // Device y grows downwards, hence the minus. At 90 degrees the text runs along (0, -1), up the
    // screen, and the cell's down direction is (1, 0), to the right.
    const double dirX = cosA, dirY = -sinA, downX = sinA, downY = cosA;
    static std::vector<cairo_glyph_t> run; // used under the lock, kept from call to call
    run.clear();
    double along = 0;
    for (UINT i = 0; i < c; ++i) {
        const auto ch = static_cast<unsigned char>(lpString[i]);
        const double ox = x + dirX * along + downX * font.ascent, oy = y + dirY * along + downY * font.ascent;
        // Glyph index 0 is not drawn, yet the position still moves on by that character's advance,
        // so the rest of the text keeps its place.
        if (glyphs->index[ch] != 0 && std::fabs(ox) < kTextReach && std::fabs(oy) < kTextReach)
            run.push_back(cairo_glyph_t{glyphs->index[ch], ox, oy});
        // The caller's spacing replaces the font's advance for each character, so lpDx must hold c
        // values.
        along += lpDx ? lpDx[i] : font.advance[ch];
    }

    cairo_t* cr = canvas.cr;
    // The clip, font and colour set from here on are undone by the restore at the end; a new exit
    // in between would have to restore as well.
    cairo_save(cr);
    if (lprc && (options & ETO_CLIPPED)) {
        const RECT r = Normalized(*lprc);
        const RECT& k = canvas.clip;
        // Clamping both sides to the canvas clip intersects the two rectangles. With a clip of 0
        // to 100 and a rectangle from 150 to 200, both sides become 100 and the empty clip hides
        // the text.
        const double l = std::clamp<LONG>(r.left, k.left, k.right),
                     t = std::clamp<LONG>(r.top, k.top, k.bottom);
        const double rr = std::clamp<LONG>(r.right, k.left, k.right),
                     b = std::clamp<LONG>(r.bottom, k.top, k.bottom);
        cairo_new_path(cr);
        cairo_rectangle(cr, l, t, rr - l, b - t);
        cairo_clip(cr);
    }
    if (state.bkMode == OPAQUE) {
        // The cells' box, turned with the text.
        const double h = font.cellHeight;
        const POINT box[4] = {Rounded(x, y), Rounded(x + dirX * along, y + dirY * along),
                              Rounded(x + dirX * along + downX * h, y + dirY * along + downY * h),
                              Rounded(x + downX * h, y + downY * h)};
        cairo_new_path(cr);
        AddPolygonPath(canvas, box, 4);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        SetSourceColor(cr, state.bkColor);
        cairo_fill(cr);
    }
    cairo_set_font_face(cr, glyphs->face);
    cairo_matrix_t matrix;
    // Cairo's positive angles turn clockwise on a surface whose y points down, while the
    // escapement turns the other way, hence the minus. The scale is added after the rotation but
    // applies to the glyph first, so widthScale stretches along the baseline at any angle.
    cairo_matrix_init_rotate(&matrix, -font.angle);
    cairo_matrix_scale(&matrix, font.em * font.widthScale, font.em);
    cairo_set_font_matrix(cr, &matrix);
    cairo_set_font_options(cr, TextOptions(font.logFont.lfQuality != NONANTIALIASED_QUALITY));
    SetSourceColor(cr, state.textColor);
    cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
    cairo_restore(cr);
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return FALSE;
    if (!lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const GdiFont& font = *dc->state.font;
    const LOGFONTA& lf = font.logFont;
    TEXTMETRICA tm{};
    tm.tmHeight = font.cellHeight;
    // Capped at the cell height so that the descent cannot become negative. With a height of 16
    // and an ascent of 12.6 the ascent is 13 and the descent 3.
    tm.tmAscent = std::min<LONG>(static_cast<LONG>(std::lround(font.ascent)), font.cellHeight);
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(font.em)));
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = font.advance[static_cast<unsigned char>('x')];
    // Control characters below 0x20 are left out, in keeping with tmFirstChar.
    tm.tmMaxCharWidth = *std::max_element(font.advance + 0x20, font.advance + 256);
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x80;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    tm.tmPitchAndFamily = lf.lfPitchAndFamily;
    tm.tmCharSet = lf.lfCharSet;
    *lptm = tm;
    return TRUE;
}

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                    const INT* lpnTabStopPositions, int nTabOrigin) {
    TEXTMETRICA tm;
    // The GDI mutex is a plain std::mutex, and the functions called here each lock it themselves,
    // so this one must not hold it.
    if (chCount < 0 || (chCount > 0 && !lpString) || !GetTextMetricsA(hdc, &tm)) return 0;
    // A single stop is a repeating interval. With several stops the default of eight average
    // widths applies only past the last of them.
    const int every = nTabPositions == 1 && lpnTabStopPositions ? lpnTabStopPositions[0] : 8 * tm.tmAveCharWidth;
    int at = x;
    // The <= lets a trailing tab through for one more, empty round, so that the returned width
    // includes it.
    for (int from = 0; from <= chCount;) {
        int to = from;
        while (to < chCount && lpString[to] != '\t')
            ++to;
        SIZE size{0, 0};
        if (to > from) {
            if (!ExtTextOutA(hdc, at, y, 0, nullptr, lpString + from, static_cast<UINT>(to - from), nullptr)) return 0;
            GetTextExtentPoint32A(hdc, lpString + from, to - from, &size);
        }
        at += size.cx;
        if (to >= chCount) break;
        // The next stop after `at`.
        int next = -1;
        if (nTabPositions > 1 && lpnTabStopPositions)
            for (int i = 0; i < nTabPositions && next < 0; ++i)
                if (nTabOrigin + lpnTabStopPositions[i] > at) next = nTabOrigin + lpnTabStopPositions[i];
        // Goes to the next multiple strictly beyond the current position: with an interval of 64
        // from origin 0, 50 goes to 64 and 64 goes to 128. An interval that is not positive leaves
        // the position alone.
        if (next < 0) next = every > 0 ? nTabOrigin + ((at - nTabOrigin) / every + 1) * every : at;
        at = next;
        from = to + 1;
    }
    // The low word is the width and the high word the height. The width is capped so that it does
    // not wrap in 16 bits.
    return MAKELONG(std::min(at - x, 0xFFFF), tm.tmHeight);
}

// Treats the text as one line: it is measured and drawn in a single piece, with no wrapping. The
// result is the line's height, or 0 on failure.
int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    if (!lprc || (!lpchText && cchText != 0)) return 0;
    const int length = cchText < 0 ? (lpchText ? static_cast<int>(std::strlen(lpchText)) : 0) : cchText;
    SIZE extent{};
    if (!GetTextExtentPoint32A(hdc, lpchText ? lpchText : "", length, &extent)) return 0;
    RECT& box = *lprc;
    // Measuring only moves the right and bottom sides of the rectangle and draws nothing.
    if (format & DT_CALCRECT) {
        box.right = box.left + extent.cx;
        box.bottom = box.top + extent.cy;
        return extent.cy;
    }
    int x = box.left, y = box.top;
    // Centring wins if both flags are given. A text 40 wide in a box from 0 to 100 starts at 30;
    // one wider than the box starts left of it.
    if (format & DT_CENTER)
        x = box.left + (box.right - box.left - extent.cx) / 2;
    else if (format & DT_RIGHT)
        x = box.right - extent.cx;
    // The vertical flags count only together with DT_SINGLELINE; otherwise the text stays at the
    // top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = box.top + (box.bottom - box.top - extent.cy) / 2;
        else if (format & DT_BOTTOM)
            y = box.bottom - extent.cy;
    }
    const UINT options = (format & DT_NOCLIP) ? 0u : static_cast<UINT>(ETO_CLIPPED);
    if (length > 0 && !ExtTextOutA(hdc, x, y, options, &box, lpchText, static_cast<UINT>(length), nullptr)) return 0;
    return extent.cy;
}

int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    if (!lprc) return 0;
    // PATCOPY paints with the context's selected brush, so hbr is selected for the one call and
    // the previous brush put back whether or not the painting succeeded.
    HGDIOBJ previous = SelectObject(hdc, hbr);
    if (!previous) return 0;
    const BOOL done = PatBlt(hdc, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, PATCOPY);
    SelectObject(hdc, previous);
    return done;
}
