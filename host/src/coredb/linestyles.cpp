// Line styles: named dash patterns. A new drawing has a solid style (id 1), the host's invisible
// and construction styles, a dashed and a dotted style.
#include "mementos.h"

#include <algorithm>

namespace {

constexpr const char* kInvisible = "$INVISIBLE";
constexpr const char* kConstruction = "$CONSTRUCTION";

LONG AddStyle(TableStruct* table, const char* name, WORD kind, int second, int count, const double* dashes) {
    auto rec = std::make_unique<LineStyleRec>();
    rec->kind = kind;
    rec->second = second;
    if (count > 0) rec->dashes.assign(dashes, dashes + count);
    return hostdb::AddEntry(table, name, std::move(rec)).id;
}

bool IsLineStyleTable(TableStruct* table) {
    return table && table->kind == TableKind::LineStyles;
}

} // namespace

namespace hostdb {

void FillDefaultLineStyles(TableStruct* table) {
    static const double kDashed[] = {0.5, -0.25};
    static const double kDotted[] = {0.05, -0.15};
    AddStyle(table, "Solid", 0, 1, 0, nullptr); // HOST_LINESTYLE_SOLID
    AddStyle(table, kInvisible, 0, 1, 0, nullptr);
    AddStyle(table, kConstruction, 0, 1, 0, nullptr);
    AddStyle(table, "Dashed", 0, 1, 2, kDashed);
    AddStyle(table, "Dotted", 0, 1, 2, kDotted);
}

} // namespace hostdb

extern "C" {

LONG LineStyleInvisible(TableStruct* table, int) {
    return LineStyleGetID(table, kInvisible);
}

LONG LineStyleGetID(TableStruct* table, const char* name) {
    if (!IsLineStyleTable(table) || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(table, name);
    return e ? e->id : 0;
}

int LineStyleGetName(TableStruct* table, LONG id, char* buf, int size) {
    return TableEntryGetName(IsLineStyleTable(table) ? table : nullptr, id, buf, size);
}

LONG LineStyleNew(TableStruct* table, const char* name, WORD kind, int second, int count,
                  const double* dashes) {
    bool ok = IsLineStyleTable(table) && name && *name && count >= 0 && (count == 0 || dashes) &&
              !hostdb::FindEntryByName(table, name);
    hostdb::SetResult(ok);
    const LONG id = ok ? AddStyle(table, name, kind, second, count, dashes) : 0;
    hostdb::RecordEntryAdded(table, id);
    return id;
}

} // extern "C"

extern "C" {

LONG LineStyleGetDLItems(TableStruct* table, LONG id) {
    LineStyleRec* s = IsLineStyleTable(table) ? hostdb::Payload<LineStyleRec>(table, id) : nullptr;
    return s ? static_cast<LONG>(s->dashes.size()) : 0;
}

int LineStyleGetPattern(TableStruct* table, LONG id, double* buf, int capacity) {
    LineStyleRec* s = IsLineStyleTable(table) ? hostdb::Payload<LineStyleRec>(table, id) : nullptr;
    if (!s || !buf || capacity <= 0) return 0;
    const size_t n = std::min(s->dashes.size(), static_cast<size_t>(capacity));
    std::copy_n(s->dashes.begin(), n, buf);
    return static_cast<int>(n);
}

} // extern "C"
