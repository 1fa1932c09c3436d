// Brush styles. Entry 0 ("No Fill") is the reserved no-fill style; entry 1 ("Solid Fill") fills
// with the brush colour. Hatch styles hold line families (patterns); bitmap styles a packed DIB.
#include "records.h"

#include <cstring>

BrushStyleRec::~BrushStyleRec() {
    DBAPIDisposeEx(data.bitmap);
}

namespace {

bool IsBrushTable(TableStruct* table) {
    return table && table->kind == TableKind::BrushStyles;
}

BrushStyleRec* Style(TableStruct* table, LONG id) {
    return IsBrushTable(table) ? hostdb::Payload<BrushStyleRec>(table, id) : nullptr;
}

// Pattern cursors hold index + 1; 0 is "before the first".
BrushPatternStruct* PatternAt(BrushStyleRec* s, HostPosition* cursor, HostPosition index) {
    if (index < 0 || static_cast<size_t>(index) >= s->patterns.size()) {
        *cursor = 0;
        return nullptr;
    }
    *cursor = index + 1;
    return s->patterns[static_cast<size_t>(index)].get();
}

} // namespace

namespace hostdb {

void FillDefaultBrushStyles(TableStruct* table) {
    AddEntry(table, "No Fill", std::make_unique<BrushStyleRec>(), 0);
    auto solid = std::make_unique<BrushStyleRec>();
    solid->data.flags = BRUSH_FLAG_SOLID;
    solid->kind = BRUSH_KIND_SOLID;
    AddEntry(table, "Solid Fill", std::move(solid), 1);
}

} // namespace hostdb

extern "C" {

TableStruct* BrushStyleGetHandle(DrawingStruct* drawing) {
    return DrawingGetTableEx(drawing, DRAWING_TABLE_BRUSHSTYLES);
}

LONG BrushStyleGetID(TableStruct* table, const char* name) {
    if (!IsBrushTable(table) || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(table, name);
    return e ? e->id : 0;
}

int BrushStyleGetName(TableStruct* table, LONG id, char* buf, int size) {
    return TableEntryGetName(IsBrushTable(table) ? table : nullptr, id, buf, size);
}

} // extern "C"

extern "C" {

LONG BrushStyleNew(TableStruct* table, const char* name, int kind) {
    DWORD flags = 0;
    switch (kind) {
    case BRUSH_KIND_BITMAP:
        flags = BRUSH_FLAG_BITMAP;
        break;
    case BRUSH_KIND_SOLID:
        flags = BRUSH_FLAG_SOLID;
        break;
    case BRUSH_KIND_HATCH:
        flags = BRUSH_FLAG_HATCH;
        break;
    case BRUSH_KIND_WINHATCH:
        flags = BRUSH_FLAG_WINHATCH;
        break;
    default:
        break;
    }
    const bool known = flags || kind == BRUSH_KIND_NONE;
    bool ok = IsBrushTable(table) && name && *name && known && !hostdb::FindEntryByName(table, name);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto rec = std::make_unique<BrushStyleRec>();
    rec->data.flags = flags;
    rec->kind = static_cast<WORD>(kind);
    return hostdb::AddEntry(table, name, std::move(rec)).id;
}

DWORD BrushStyleGetFlags(TableStruct* table, LONG id) {
    BrushStyleRec* s = Style(table, id);
    return s ? s->data.flags : 0;
}

WORD BrushStyleGetKind(TableStruct* table, LONG id) {
    BrushStyleRec* s = id ? Style(table, id) : nullptr;
    return s ? s->kind : WORD{0xFFFF};
}

int BrushStyleSetBitmap(TableStruct* table, LONG id, void* value, int, int, int, int) {
    BrushStyleRec* s = Style(table, id);
    const int kind = s ? static_cast<int16_t>(s->kind) : BRUSH_KIND_NONE;
    if (kind == BRUSH_KIND_BITMAP) {
        // The file name's block is the host's from here on.
        auto* name = static_cast<char*>(value);
        void* bitmap = name && DBAPIGetSize(name) && std::memchr(name, 0, DBAPIGetSize(name))
                           ? CreateMemBlockFromFileBMP(name)
                           : nullptr;
        DBAPIDisposeEx(name);
        const bool ok = bitmap && BrushStyleSetBitmapData(table, id, bitmap);
        hostdb::SetResult(ok);
        return ok ? 1 : 0;
    }
    const auto hatch = reinterpret_cast<intptr_t>(value);
    const bool ok = kind == BRUSH_KIND_WINHATCH && hatch >= 0 && hatch <= 5;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    s->hatchStyle = static_cast<int>(hatch);
    return 1;
}

int BrushStyleGetHatchStyle(TableStruct* table, LONG id) {
    BrushStyleRec* s = Style(table, id);
    return s && s->kind == BRUSH_KIND_WINHATCH ? s->hatchStyle : -1;
}

int DBAPIStrDup(const char* text, int, void** block, char** copy) {
    if (block) *block = nullptr;
    if (copy) *copy = nullptr;
    if (!text) return 0;
    const size_t length = std::strlen(text);
    auto* made = static_cast<char*>(DBAPINewEx(length + 1));
    if (!made) return 0;
    std::memcpy(made, text, length + 1);
    if (block) *block = made;
    if (copy) *copy = made;
    return 1;
}

int BrushStyleSetBitmapData(TableStruct* table, LONG id, void* block) {
    BrushStyleRec* s = Style(table, id);
    hostdb::SetResult(s != nullptr);
    if (!s) {
        DBAPIDisposeEx(block);
        return 0;
    }
    if (s->data.bitmap != block) DBAPIDisposeEx(s->data.bitmap);
    s->data.bitmap = block;
    return 1;
}

BrushPatternStruct* BrushPatternNew(double angle, double originX, double originY, double shift,
                                    double spacing, int dashCount, const double* dashes) {
    bool ok = dashCount >= 0 && (dashCount == 0 || dashes);
    hostdb::SetResult(ok);
    if (!ok) return nullptr;
    auto* p = new BrushPatternStruct;
    p->angle = angle;
    p->originX = originX;
    p->originY = originY;
    p->shift = shift;
    p->spacing = spacing;
    if (dashCount) p->dashes.assign(dashes, dashes + dashCount);
    return p;
}

void BrushPatternDispose(BrushPatternStruct** pattern) {
    if (!pattern) return;
    delete *pattern;
    *pattern = nullptr;
}

int BrushStyleAddPattern(TableStruct* table, LONG id, BrushPatternStruct* pattern) {
    std::unique_ptr<BrushPatternStruct> owned(pattern);
    BrushStyleRec* s = Style(table, id);
    bool ok = s && owned;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    s->patterns.push_front(std::move(owned));
    return 1;
}

BrushPatternStruct* BrushStyleGetFirstPattern(TableStruct* table, LONG id, HostPosition* pos) {
    BrushStyleRec* s = Style(table, id);
    return s ? PatternAt(s, pos ? pos : &s->cursor, 0) : nullptr;
}

BrushPatternStruct* BrushStyleGetNextPattern(TableStruct* table, LONG id, HostPosition* pos) {
    BrushStyleRec* s = Style(table, id);
    if (!s) return nullptr;
    HostPosition* cursor = pos ? pos : &s->cursor;
    if (*cursor <= 0) return nullptr;
    return PatternAt(s, cursor, *cursor);
}

int BrushPatternGetData(const BrushPatternStruct* p, double* angle, double* originX, double* originY,
                        double* shift, double* spacing, int* dashCount, const double** dashes) {
    if (!p) return 0;
    if (angle) *angle = p->angle;
    if (originX) *originX = p->originX;
    if (originY) *originY = p->originY;
    if (shift) *shift = p->shift;
    if (spacing) *spacing = p->spacing;
    if (dashCount) *dashCount = static_cast<int>(p->dashes.size());
    if (dashes) *dashes = p->dashes.empty() ? nullptr : p->dashes.data();
    return 1;
}

} // extern "C"
