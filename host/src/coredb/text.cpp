// Text styles, the text fields of graphics (texts and the text part of dimensions), attributes and
// the relation between a font's cap height and its full height.
#include "records.h"

#include <coredb/propertyextras.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Keeps the text part of a graphic and turns it into widths, heights, frame corners, outlines and
// a layout for drawing. Setters create that part through TextOf, while the plain field getters
// look through TextIfAny and answer a default when there is none. TextSetVWHAEx must come first
// for measuring, since it sets laidOut, without which the size, corner, outline and layout
// functions give up. Line widths come from one table in units of the line height and are
// multiplied by the text's height. FrameOf turns the justification into offsets that TextUpdate,
// TextOutLine and LayoutText share, so corners, outlines and layout agree.
TextData* TextIfAny(GraphicStruct* g) {
    return g ? g->text.get() : nullptr;
}

// The kind is tested before the payload is fetched as a TextStyleRec, so an id from another kind
// of table gives null.
TextStyleRec* StyleRec(TableStruct* table, LONG id) {
    return table && table->kind == TableKind::TextStyles ? hostdb::Payload<TextStyleRec>(table, id) : nullptr;
}

// The lines of a text: separated by "\n" or "\r\n"; an empty text is one empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The lines are views into the caller's characters and die with them. "a\r\nb\n" gives "a",
    // "b" and an empty last line, which counts towards the height; a '\r' without a '\n' after it
    // stays in its line.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        size_t end = nl;
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
}

// The font a text is measured in: its own font, else its text style's, else the default (0).
TableEntry TextFontOf(GraphicStruct* g) {
    // A font name that FontGetID doesn't find falls through to the style instead of ending the
    // search with 0.
    if (TextData* t = TextIfAny(g); t && t->hasFont)
        if (TableEntry id = FontGetID(nullptr, t->font.c_str())) return id;
    if (TextStyleStruct* style = GraphicRecTextStyle(g)) return style->font;
    return 0;
}

// Ascent, descent and cap height of a font; a zero or unknown id reads the default font.
bool FontMetrics(TableEntry font, double& ascent, double& descent, double& cap) {
    // A failed lookup of the given font goes on to the default font, so false means that even the
    // default has no metrics.
    if (font && FontGetData(nullptr, font, &ascent, &descent, &cap)) return true;
    return FontGetData(nullptr, FontGetDefaultId(), &ascent, &descent, &cap) != 0;
}

// The descent of a font as a fraction of its full height (0.2 without metrics).
double GraphicTextDescent(TableEntry font) {
    double ascent = 0.0, descent = 0.0, cap = 0.0;
    // Written as a negated comparison so that a NaN sum takes the fallback too, as does zero,
    // which would otherwise be divided by. Ascent 0.75 and descent 0.25 give 0.25.
    if (!FontMetrics(font, ascent, descent, cap) || !(ascent + descent > 0.0)) return 0.2;
    return descent / (ascent + descent);
}

// The text of a text graphic (its info string).
std::string_view InfoText(const GraphicStruct* g) {
    const GraphicRare& rare = hostdb::Rare(g);
    const char* info = rare.info;
    // The length is bounded by infoLength and also ends at the first zero byte. The view points
    // into the graphic's own string, so it mustn't be kept across a change of that string.
    return std::string_view(info ? info : "", info ? strnlen(info, static_cast<size_t>(rare.infoLength)) : 0);
}

} // namespace

namespace hostdb {

namespace {

// The advance of each Windows-1252 byte in line heights: what the display's default face (the one every
// text is drawn in) advances it by in a cell one line height tall, measured once through GDI at an em
// of 2048 pixels, so the widths are the face's own.
struct CharAdvances {
    double value[256] = {};
    CharAdvances() {
        HDC dc = CreateCompatibleDC(nullptr);
        LOGFONTA lf{};
        // A negative height asks GDI for the em size rather than the cell height. The widths are
        // therefore divided by the measured tmHeight, not by 2048: an extent of 1024 in a cell of
        // 2560 gives 0.4.
        lf.lfHeight = -2048;
        lf.lfWeight = FW_NORMAL;
        HFONT font = dc ? CreateFontIndirectA(&lf) : nullptr;
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA tm{};
        if (old && GetTextMetricsA(dc, &tm) && tm.tmHeight > 0)
            for (int c = 0; c < 256; ++c) {
                const char ch = static_cast<char>(c);
                SIZE size{};
                // A byte whose measurement fails keeps the advance 0 from the initializer.
                if (GetTextExtentPoint32A(dc, &ch, 1, &size)) value[c] = double(size.cx) / double(tm.tmHeight);
            }
        else // no display: the widths of a typical sans face
            for (double& v : value)
                v = 0.55;
        // The old font goes back into the context first, because GDI doesn't delete a font
        // properly while it is selected.
        if (old) SelectObject(dc, old);
        if (font) DeleteObject(font);
        if (dc) DeleteDC(dc);
    }
};

} // namespace

double TextCharAdvance(unsigned char c) {
    // A local static, so GDI is asked once, on the first call, and the table then serves all later
    // calls.
    static const CharAdvances advances;
    return advances.value[c];
}

// Adds up the advances of single bytes, without kerning, in units of the line height; callers
// multiply by the height. The font argument is ignored because the table describes just one face,
// and an empty line gives 0.
double TextLineAdvance(TableEntry, std::string_view line) {
    double sum = 0.0;
    for (const char ch : line)
        sum += TextCharAdvance(static_cast<unsigned char>(ch));
    return sum;
}

// Creates the text part on first use, so g must not be null. Calling it just to read would leave a
// text part behind on a graphic that had none.
TextData& TextOf(GraphicStruct* g) {
    if (!g->text) g->text = std::make_unique<TextData>();
    return *g->text;
}

void FillDefaultTextStyles(DrawingStruct* d) {
    char name[256] = "";
    // The font's name is read from the drawing's variables, so they must be filled before this
    // runs. The text style table must exist too, or HostTextStyleNew refuses the entry.
    TableGetStringVar(d->variables, DRAWING_VAR_TEXT_FONT, name, sizeof name);
    TableEntry font = *name ? FontGetID(d->app->fonts, name) : 0;
    HostTextStyleNew(d, HOST_TEXTSTYLE_STANDARD, "Standard", font ? font : d->app->defaultFont);
}

} // namespace hostdb

namespace {

// The natural width of a text: that of its widest line at the text's line height.
double NaturalWidth(GraphicStruct* g, const TextData& t) {
    // With line advances of 1.5 and 2.0 and a height of 3, the result is 2.0 * 3 = 6. A text
    // without characters gives 0.
    const TableEntry font = TextFontOf(g);
    double widest = 0.0;
    for (std::string_view line : SplitLines(InfoText(g)))
        widest = std::max(widest, hostdb::TextLineAdvance(font, line));
    return widest * t.height;
}

} // namespace

namespace {

// The frame of a text's lines: its height and where its bottom-left corner lies from the insertion
// point, along and across the baseline, by the justification.
struct Frame {
    double height = 0.0;
    double along = 0.0;
    double up = 0.0;
};
// The caller passes the width, which may be a set one rather than the natural one. Centre wins
// over right, and top over middle over bottom, if several bits are set. Two lines of height 2
// justified to the top give a height of 4 and up = -4, so the frame hangs below the insertion
// point; on the baseline with a descent of 0.2, up is -0.4.
Frame FrameOf(GraphicStruct* g, const TextData& t, double width) {
    Frame f;
    f.height = static_cast<double>(SplitLines(InfoText(g)).size()) * t.height;
    const WORD j = t.justification;
    f.along = (j & TEXT_JUST_CENTRE) ? -width / 2 : (j & TEXT_JUST_RIGHT) ? -width : 0.0;
    if (j & TEXT_JUST_TOP)
        f.up = -f.height;
    else if (j & TEXT_JUST_MIDDLE)
        f.up = -f.height / 2;
    else if (j & TEXT_JUST_BOTTOM)
        f.up = 0.0;
    else // on the baseline of the last line: the frame reaches the descent below it
        f.up = -GraphicTextDescent(TextFontOf(g)) * t.height;
    return f;
}

} // namespace

LONG HostTextStyleNew(DrawingStruct* d, LONG id, const std::string& name, TableEntry font) {
    // Id 0 is refused because a graphic's textStyleId of 0 means that it has no style. A taken id
    // or name is refused too, so an existing style is never replaced; 0 reports the refusal.
    if (!d || !d->textStyles || id == 0 || name.empty() || hostdb::FindEntry(d->textStyles, id) ||
        hostdb::FindEntryByName(d->textStyles, name))
        return 0;
    auto rec = std::make_unique<TextStyleRec>();
    rec->style.id = id;
    rec->style.font = font;
    return hostdb::AddEntry(d->textStyles, name, std::move(rec), id).id;
}

extern "C" {

// ---- text styles --------------------------------------------------------------------------------
int GraphicSetStyle(GraphicStruct* g, DrawingStruct* d, LONG styleId, int, int) {
    // Without a drawing, the graphic's own one supplies the style table.
    if (g && !d) d = hostdb::DrawingOfGraphic(g);
    bool ok = g && d && StyleRec(d->textStyles, styleId);
    // The outcome is recorded and logged before the early return, so refused calls appear as well.
    // A refusal leaves the graphic's earlier style as it was.
    hostdb::SetResult(ok);
    hostdb::LogSetProperty(g, HOST_PROPERTY_STYLE, std::to_string(styleId), ok ? 1 : 0);
    if (!ok) return 0;
    GraphicRare& rare = hostdb::RareOf(g);
    // The graphic keeps a reference to the table beside the id, and GraphicRecTextStyle resolves
    // both on each lookup rather than holding a pointer to the style.
    rare.textStyles = hostdb::RefOf(d->textStyles);
    rare.textStyleId = styleId;
    return 1;
}

// Only the font is reported; the other output arguments are ignored and stay as the caller left
// them.
int TextStyleGetAttributes(TextStyleStruct* style, int, LONG* fontId, void*, void*) {
    if (!style) return 0;
    if (fontId) *fontId = style->font;
    return 1;
}

// Exactly one of the two flags must be set, otherwise the factor is 1.0. With ascent 0.75, descent
// 0.25 and cap height 0.5, the full height is 1.0, so capToFull gives 2.0 and fullToCap gives 0.5.
double GraphicTextHeightRelation(TableEntry fontId, int capToFull, int fullToCap) {
    const bool toFull = capToFull && !fullToCap;
    const bool toCap = fullToCap && !capToFull;
    if (!toFull && !toCap) return 1.0;
    double ascent = 0.0, descent = 0.0, cap = 0.0;
    // A placeholder font is treated like a missing one and measured by the default font.
    if (!fontId || FontIsDummy(fontId) || !FontGetData(nullptr, fontId, &ascent, &descent, &cap))
        if (!FontGetData(nullptr, FontGetDefaultId(), &ascent, &descent, &cap)) return 1.0;
    const double full = ascent + descent;
    // Either value may become the divisor, so both must be positive; the negated form catches NaN
    // as well.
    if (!(full > 0.0) || !(cap > 0.0)) return 1.0;
    return toFull ? full / cap : cap / full;
}

// ---- text fields --------------------------------------------------------------------------------
WORD GraphicGetTextMode(GraphicStruct* g, int) {
    TextData* t = TextIfAny(g);
    return t ? t->mode : WORD{TEXT_MODE_DEFAULT};
}
void GraphicSetTextMode(GraphicStruct* g, int mode) {
    if (g) hostdb::TextOf(g).mode = static_cast<WORD>(mode);
}
WORD GraphicGetTextStyle(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    return t ? t->style : 0;
}
void GraphicSetTextStyle(GraphicStruct* g, int style) {
    if (g) hostdb::TextOf(g).style = static_cast<WORD>(style);
}
WORD GraphicGetTextFormat(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    return t ? t->format : 0;
}
void GraphicSetTextFormat(GraphicStruct* g, int format) {
    if (g) hostdb::TextOf(g).format = static_cast<WORD>(format);
}

// Returns -1 when the text has no font of its own, which differs from 0 for a font set to an empty
// name. Otherwise the result is the length of the whole name, whatever the buffer's size.
int GraphicGetTextFont(GraphicStruct* g, char* buf, int size, int) {
    TextData* t = TextIfAny(g);
    if (!t || !t->hasFont) {
        hostdb::CopyText("", buf, size);
        return -1;
    }
    hostdb::CopyText(t->font, buf, size);
    return static_cast<int>(t->font.size());
}

void GraphicSetTextFont(GraphicStruct* g, const char* name, int) {
    if (!g) return;
    TextData& t = hostdb::TextOf(g);
    // Must run before the new name is stored, as it compares against the old one. Setting the same
    // name again keeps the font number; a real change makes it -1.
    if (t.hasFont != (name != nullptr) || t.font != (name ? name : "")) t.fileFontNumber = -1;
    // A null name removes the text's own font, and TextFontOf then goes on to the text style.
    t.hasFont = name != nullptr;
    t.font = name ? name : "";
    AppStruct* app = GraphicGetApp(g);
    auto* font = name ? static_cast<FontRec*>(FontGetHandle(app, name)) : nullptr;
    // A face the application lacks enters its font table as a placeholder measured as the default
    // face, so that the text's font keeps its name wherever it is looked up.
    double ascent = 0, descent = 0, cap = 0;
    // An empty name gets no placeholder, and neither does any name when the default font has no
    // metrics to lend.
    if (!font && name && *name && FontGetData(nullptr, FontGetDefaultId(), &ascent, &descent, &cap)) {
        HostRegisterFont(app, name, HostFontMetrics{ascent, descent, cap, 0, 1});
        font = static_cast<FontRec*>(FontGetHandle(app, name));
    }
    // Taken from the font record after the placeholder step, so it must be renewed with each
    // change of font; 0 when there is no record.
    t.charSet = font ? font->metrics.charSet : 0;
}

int GraphicGetTextFontNumber(GraphicStruct* g) {
    const TextData* t = TextIfAny(g);
    return t ? t->fileFontNumber : -1;
}

void GraphicSetTextFontNumber(GraphicStruct* g, int number) {
    // The range is checked before narrowing to 16 bits, where a larger number would turn into
    // another one: 40000 is stored as -1.
    if (g) hostdb::TextOf(g).fileFontNumber = static_cast<int16_t>(number >= 0 && number <= 0x7FFF ? number : -1);
}

int GraphicGetTextFileSigns(GraphicStruct* g) {
    const TextData* t = TextIfAny(g);
    return t ? t->fileSigns : 0;
}

void GraphicSetTextFileSigns(GraphicStruct* g, int signs) {
    // Keeps the two lowest bits, so 6 is stored as 2. TextSetVWHAEx clears them, so a caller that
    // wants both must set the signs after it.
    if (g && g->kind == GRAPHIC_KIND_TEXT) hostdb::TextOf(g).fileSigns = static_cast<BYTE>(signs & 3);
}

BYTE GraphicGetFontCharSet(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    return t ? t->charSet : 0;
}

void GraphicSetTextGlyphSlant(GraphicStruct* g, double slant) {
    if (g) hostdb::TextOf(g).slant = slant;
}
double GraphicGetTextGlyphSlant(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    return t ? t->slant : 0.0;
}

// ---- text engine --------------------------------------------------------------------------------
int TextSetVWHAEx(GraphicStruct* g, const VertexStruct* insertion, double width, double height, double angle,
                  const char* text, int justification) {
    const bool ok = g && g->kind == GRAPHIC_KIND_TEXT && std::isfinite(height) && height > 0.0 &&
                    std::isfinite(width) && std::isfinite(angle);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    TextData& t = hostdb::TextOf(g);
    t.laidOut = true;
    t.fileSigns = 0; // sizes of the host's own from now on
    t.width = width;
    t.height = height;
    t.angle = angle;
    t.justification = static_cast<WORD>(justification);
    GraphicSetInfoString(g, text, 0);
    // Vertex 0 is the insertion point. It is reused when present, so laying a text out again moves
    // it instead of adding another.
    if (g->vertices.empty()) g->vertices.emplace_back();
    VertexStruct& first = g->vertices.front();
    first.x = insertion ? insertion->x : 0.0;
    first.y = insertion ? insertion->y : 0.0;
    first.z = insertion ? insertion->z : 0.0;
    return 1;
}

// Changes only the stored justification. The corners keep their old places until TextUpdate runs,
// and a text not yet laid out stays so.
void TextExternalJustify(GraphicStruct* g, int justification) {
    if (g && g->kind == GRAPHIC_KIND_TEXT) hostdb::TextOf(g).justification = static_cast<WORD>(justification);
}

double TextGetW(GraphicStruct* g, const MatrixStruct* matrix) {
    TextData* t = TextIfAny(g);
    if (!t || !t->laidOut) return 0.0;
    double width = t->width;
    if (width == 0.0) width = NaturalWidth(g, *t);
    if (!matrix) return width;
    const double* m = hostgeom::MatrixElements(matrix);
    const double ux = std::cos(t->angle) * width, uy = std::sin(t->angle) * width;
    // The baseline vector goes through the matrix as a row vector without the translation, which
    // doesn't affect a length. At angle 0 with width 3, m[0] = 2 and the other elements 0, the
    // result is 6.
    return std::hypot(ux * m[0] + uy * m[4], ux * m[1] + uy * m[5], ux * m[2] + uy * m[6]);
}

int TextUpdate(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    if (!t || !t->laidOut || g->kind != GRAPHIC_KIND_TEXT) return 0;
    // Vertices 1 to 4 hold the frame corners, so a fresh text grows from one vertex to five. The
    // insertion point is copied after this loop, since growing may move the vertices.
    while (g->vertices.size() < 5)
        g->vertices.emplace_back();
    const VertexStruct origin = g->vertices.front();
    const double width = TextGetW(g, nullptr);
    const Frame f = FrameOf(g, *t, width);
    const double frame = f.height, along = f.along, up = f.up;
    const double c = std::cos(t->angle), s = std::sin(t->angle);
    // Turns an offset along and across the baseline by the text's angle and adds the insertion
    // point.
    auto place = [&](VertexStruct& v, double a, double b) {
        v.x = origin.x + a * c - b * s;
        v.y = origin.y + a * s + b * c;
        v.z = origin.z;
    };
    // The corners run top left, bottom left, bottom right, top right as seen along the baseline.
    // Insertion (10, 5), angle 0, width 4 and one line of height 2, centred and in the middle,
    // give (8, 6), (8, 4), (12, 4) and (12, 6). Vertex 0 isn't touched, so repeated calls give the
    // same corners.
    place(g->vertices[1], along, up + frame);
    place(g->vertices[2], along, up);
    place(g->vertices[3], along + width, up);
    place(g->vertices[4], along + width, up + frame);
    return 1;
}

double TextGetH(GraphicStruct* g, const MatrixStruct* matrix) {
    TextData* t = TextIfAny(g);
    if (!t || !t->laidOut) return 0.0;
    const double height = static_cast<double>(SplitLines(InfoText(g)).size()) * t->height;
    if (!matrix) return height;
    const double* m = hostgeom::MatrixElements(matrix);
    // The height runs at a right angle to the baseline, so under a matrix it may scale differently
    // from the width.
    const double ux = -std::sin(t->angle) * height, uy = std::cos(t->angle) * height;
    return std::hypot(ux * m[0] + uy * m[4], ux * m[1] + uy * m[5], ux * m[2] + uy * m[6]);
}

double TextGetA(GraphicStruct* g, const MatrixStruct* matrix) {
    TextData* t = TextIfAny(g);
    if (!t || !t->laidOut) return 0.0;
    if (!matrix) return t->angle;
    const double* m = hostgeom::MatrixElements(matrix);
    const double ux = std::cos(t->angle), uy = std::sin(t->angle);
    const double x = ux * m[0] + uy * m[4], y = ux * m[1] + uy * m[5];
    // A matrix that collapses the baseline to a point in the plane leaves no direction to measure,
    // so the text's own angle is returned.
    return x == 0.0 && y == 0.0 ? t->angle : std::atan2(y, x);
}

// The factor between the set width and the natural one: a set width of 6 over a natural 4 gives
// 1.5. Natural width, or a text without any advance, gives 1.0.
double TextGetXScale(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    if (!t || !t->laidOut || t->width == 0.0) return 1.0;
    const double natural = NaturalWidth(g, *t);
    return natural > 0.0 ? t->width / natural : 1.0;
}

WORD GraphicTextGetRefPointJustEx(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    return t && t->laidOut ? t->justification : WORD{0};
}

// Measures a single line at the given height without needing a laid out graphic, so no stretching
// to a set width is included. A null line has width 0.
double TextEngineWidthOf(void*, double height, double, double, double, double, double, const char* face, WORD,
                         const char* line, WORD, GraphicStruct* g, int, BYTE) {
    TableEntry font = face && *face ? FontGetID(nullptr, face) : 0;
    if (!font && g) font = TextFontOf(g);
    return hostdb::TextLineAdvance(font, line ? std::string_view(line) : std::string_view()) * height;
}

// Builds a new group with one closed box for each visible character and returns it without
// attaching it to g. The boxes stand in for glyphs, with the character's advance and the font's
// cap height as their size.
GraphicStruct* TextOutLine(GraphicStruct* g, int) {
    TextData* t = TextIfAny(g);
    if (!t || !t->laidOut || g->kind != GRAPHIC_KIND_TEXT) return nullptr;
    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicSetPen(group, g);
    group->layer = g->layer;
    if (g->rare) hostdb::RareOf(group).thickness = g->rare->thickness;

    const TableEntry font = TextFontOf(g);
    double ascent = 0.0, descent = 0.0, cap = 0.0;
    double descentRatio = 0.2, capRatio = 2.0 / 3.0;
    if (FontMetrics(font, ascent, descent, cap) && ascent + descent > 0.0) {
        descentRatio = descent / (ascent + descent);
        if (cap > 0.0) capRatio = cap / (ascent + descent);
    }
    const std::vector<std::string_view> lines = SplitLines(InfoText(g));
    const double lh = t->height, width = TextGetW(g, nullptr), xScale = TextGetXScale(g);
    const Frame f = FrameOf(g, *t, width);
    const double frame = f.height, along = f.along, up = f.up;
    const VertexStruct origin = g->vertices.empty() ? VertexStruct{} : g->vertices.front();
    const double c = std::cos(t->angle), s = std::sin(t->angle);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are counted from the top. For the last one the sum is up + descentRatio * lh,
        // which is 0 with baseline justification, so it sits on the insertion point. Two lines of
        // height 2 with a descent of 0.25 then have baselines at 2 and 0.
        const double baseline = up + frame - static_cast<double>(i + 1) * lh + descentRatio * lh;
        // Each line starts at the frame's left edge, so the justification moves the block as a
        // whole and not its shorter lines.
        double x = along;
        for (const char ch : lines[i]) {
            const double advance = hostdb::TextLineAdvance(font, std::string_view(&ch, 1)) * lh * xScale;
            // Blanks and control characters get no box but still move x on. The cast keeps bytes
            // from 0x80 up from comparing as negative where char is signed.
            if (static_cast<unsigned char>(ch) > ' ') {
                GraphicStruct* box = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
                GraphicSetPen(box, g);
                box->layer = g->layer;
                box->closed = GRAPHIC_CLOSED;
                // A box covers 0.9 of the advance, which leaves a gap before the next one; the
                // fifth point repeats the first.
                const double xs[] = {x, x + advance * 0.9, x + advance * 0.9, x, x};
                const double ys[] = {baseline, baseline, baseline + capRatio * lh, baseline + capRatio * lh,
                                     baseline};
                for (int k = 0; k < 5; ++k) {
                    VertexStruct v{};
                    v.x = origin.x + xs[k] * c - ys[k] * s;
                    v.y = origin.y + xs[k] * s + ys[k] * c;
                    v.z = origin.z;
                    v.flags = VERTEX_FLAG_DRAWN;
                    GraphicVertexAdd(box, &v);
                }
                GraphicAdd(group, box);
            }
            x += advance;
        }
    }
    return group;
}

int TextIsGreek(GraphicStruct*, int, ViewportStruct*) {
    return 0;
}

// ---- attributes ---------------------------------------------------------------------------------
int GraphicTextIsAttribute(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    return g && g->kind == GRAPHIC_KIND_TEXT && t && t->attribute;
}

// The tag is required, while null flags count as 0 and a null prompt as empty. A refused call
// leaves an earlier attribute in place.
int GraphicTextSetAttribute(GraphicStruct* g, const WORD* flags, const char* tag, const char* prompt) {
    bool ok = g && g->kind == GRAPHIC_KIND_TEXT && tag && *tag;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    TextData& t = hostdb::TextOf(g);
    t.attribute = true;
    t.record.attributeFlags = flags ? *flags : 0;
    t.tag = tag;
    t.prompt = prompt ? prompt : "";
    return 1;
}

int GraphicTextGetAttributeTag(GraphicStruct* g, char* buf, int size) {
    TextData* t = GraphicTextIsAttribute(g) ? g->text.get() : nullptr;
    return hostdb::CopyText(t ? t->tag : std::string(), buf, size);
}

int GraphicTextGetAttributePrompt(GraphicStruct* g, char* buf, int size) {
    TextData* t = GraphicTextIsAttribute(g) ? g->text.get() : nullptr;
    return hostdb::CopyText(t ? t->prompt : std::string(), buf, size);
}

// Takes away the attribute role and its data; the text, its layout and its font stay.
void GraphicTextAttributeDispose(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    if (!t) return;
    t->attribute = false;
    t->record.attributeFlags = 0;
    t->tag.clear();
    t->prompt.clear();
}

// ---- record fields ------------------------------------------------------------------------------
TextRecordStruct* GraphicRecTextRecord(const GraphicStruct* g) {
    if (!g || g->kind != GRAPHIC_KIND_TEXT) return nullptr;
    // Creates the text part if the graphic has none, despite the const argument, so that the
    // caller gets a record it can write to. The pointer leads into that part and lives no longer
    // than it.
    return &hostdb::TextOf(const_cast<GraphicStruct*>(g)).record;
}

TextStyleStruct* GraphicRecTextStyle(const GraphicStruct* g) {
    // The id is tested first because a graphic may have no rare part, which the next line reads
    // through.
    if (!g || !hostdb::Rare(g).textStyleId) return nullptr;
    TextStyleRec* rec = StyleRec(hostdb::Resolve(g->rare->textStyles), g->rare->textStyleId);
    return rec ? &rec->style : nullptr;
}

LONG GraphicRecTextStyleID(const GraphicStruct* g) {
    return g ? hostdb::Rare(g).textStyleId : 0;
}

} // extern "C"

namespace hostdb {

// Gathers what drawing needs in one structure and leaves out untouched when it returns false. The
// lines are views into the graphic's info string, so the layout must be used before that string
// changes.
bool LayoutText(GraphicStruct* g, TextLayout& out) {
    TextData* t = TextIfAny(g);
    if (!t || !t->laidOut || g->kind != GRAPHIC_KIND_TEXT) return false;
    out.lines = SplitLines(InfoText(g));
    const double width = TextGetW(g, nullptr);
    const Frame f = FrameOf(g, *t, width);
    out.origin = g->vertices.empty() ? VertexStruct{} : g->vertices.front();
    out.c = std::cos(t->angle);
    out.s = std::sin(t->angle);
    out.along = f.along;
    // The top edge rather than the bottom one, measured from the insertion point across the
    // baseline.
    out.top = f.up + f.height;
    out.lineHeight = t->height;
    out.xScale = TextGetXScale(g);
    out.font = TextFontOf(g);
    return true;
}

} // namespace hostdb
