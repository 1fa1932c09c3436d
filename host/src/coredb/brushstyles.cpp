// Brush styles. Entry 0 ("No Fill") is the reserved no-fill style; entry 1 ("Solid Fill") fills
// with the brush colour.
#include "records.h"

BrushStyleRec::~BrushStyleRec() {
    DBAPIDisposeEx(data.bitmap);
}

namespace {

constexpr DWORD kBrushSolid = 0x1;

bool IsBrushTable(TableStruct* table) {
    return table && table->kind == TableKind::BrushStyles;
}

} // namespace

namespace hostdb {

void FillDefaultBrushStyles(TableStruct* table) {
    AddEntry(table, "No Fill", std::make_unique<BrushStyleRec>(), 0);
    auto solid = std::make_unique<BrushStyleRec>();
    solid->data.flags = kBrushSolid;
    AddEntry(table, "Solid Fill", std::move(solid), 1);
}

} // namespace hostdb

extern "C" {

LONG BrushStyleGetID(TableStruct* table, const char* name) {
    if (!IsBrushTable(table) || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(table, name);
    return e ? e->id : 0;
}

int BrushStyleGetName(TableStruct* table, LONG id, char* buf, int size) {
    return TableEntryGetName(IsBrushTable(table) ? table : nullptr, id, buf, size);
}

} // extern "C"
