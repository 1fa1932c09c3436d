// Text styles, the text fields of graphics (texts and the text part of dimensions), attributes and
// the relation between a font's cap height and its full height.
#include "records.h"

namespace {

TextData* TextIfAny(GraphicStruct* g) {
    return g ? g->text.get() : nullptr;
}

TextStyleRec* StyleRec(TableStruct* table, LONG id) {
    return table && table->kind == TableKind::TextStyles ? hostdb::Payload<TextStyleRec>(table, id) : nullptr;
}

} // namespace

namespace hostdb {

TextData& TextOf(GraphicStruct* g) {
    if (!g->text) g->text = std::make_unique<TextData>();
    return *g->text;
}

void FillDefaultTextStyles(DrawingStruct* d) {
    char name[256] = "";
    TableGetStringVar(d->variables, DRAWING_VAR_TEXT_FONT, name, sizeof name);
    TableEntry font = *name ? FontGetID(d->app->fonts, name) : 0;
    HostTextStyleNew(d, HOST_TEXTSTYLE_STANDARD, "Standard", font ? font : d->app->defaultFont);
}

} // namespace hostdb

LONG HostTextStyleNew(DrawingStruct* d, LONG id, const std::string& name, TableEntry font) {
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
    if (g && !d) d = hostdb::DrawingOfGraphic(g);
    bool ok = g && d && StyleRec(d->textStyles, styleId);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    g->textStyles = hostdb::RefOf(d->textStyles);
    g->textStyleId = styleId;
    return 1;
}

int TextStyleGetAttributes(TextStyleStruct* style, int, LONG* fontId, void*, void*) {
    if (!style) return 0;
    if (fontId) *fontId = style->font;
    return 1;
}

double GraphicTextHeightRelation(TableEntry fontId, int capToFull, int fullToCap) {
    const bool toFull = capToFull && !fullToCap;
    const bool toCap = fullToCap && !capToFull;
    if (!toFull && !toCap) return 1.0;
    double ascent = 0.0, descent = 0.0, cap = 0.0;
    if (!fontId || FontIsDummy(fontId) || !FontGetData(nullptr, fontId, &ascent, &descent, &cap))
        if (!FontGetData(nullptr, FontGetDefaultId(), &ascent, &descent, &cap)) return 1.0;
    const double full = ascent + descent;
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
    t.hasFont = name != nullptr;
    t.font = name ? name : "";
    AppStruct* app = GraphicGetApp(g);
    auto* font = name ? static_cast<FontRec*>(FontGetHandle(app, name)) : nullptr;
    t.charSet = font ? font->metrics.charSet : 0;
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

// ---- attributes ---------------------------------------------------------------------------------
int GraphicTextIsAttribute(GraphicStruct* g) {
    TextData* t = TextIfAny(g);
    return g && g->kind == GRAPHIC_KIND_TEXT && t && t->attribute;
}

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
    return &hostdb::TextOf(const_cast<GraphicStruct*>(g)).record;
}

TextStyleStruct* GraphicRecTextStyle(const GraphicStruct* g) {
    if (!g || !g->textStyleId) return nullptr;
    TextStyleRec* rec = StyleRec(hostdb::Resolve(g->textStyles), g->textStyleId);
    return rec ? &rec->style : nullptr;
}

LONG GraphicRecTextStyleID(const GraphicStruct* g) {
    return g ? g->textStyleId : 0;
}

} // extern "C"
