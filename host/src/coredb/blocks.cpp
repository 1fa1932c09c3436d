// Blocks: named block roots owned by the drawing's blocks table.
#include "records.h"

BlockRec::~BlockRec() {
    hostdb::DestroyGraphic(root);
}

namespace {

bool IsBlocksTable(TableStruct* table) {
    return table && table->kind == TableKind::Blocks;
}

} // namespace

extern "C" {

TableEntry BlocksAddBlock(TableStruct* table, const char* name, GraphicStruct* graphic) {
    bool ok = IsBlocksTable(table) && name && (!graphic || (!graphic->parent && !graphic->owned));
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto rec = std::make_unique<BlockRec>();
    if (graphic) {
        hostdb::SetAttached(graphic, table->drawing);
        graphic->owned = true;
        rec->root = graphic;
    }
    return hostdb::AddEntry(table, name, std::move(rec)).id;
}

TableEntry BlocksFindBlock(TableStruct* table, const char* name) {
    if (!IsBlocksTable(table) || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(table, name);
    return e ? e->id : 0;
}

GraphicStruct* BlockGetGraphic(TableStruct* table, TableEntry block) {
    if (!IsBlocksTable(table)) return nullptr;
    BlockRec* b = hostdb::Payload<BlockRec>(table, block);
    return b ? b->root : nullptr;
}

void BlockDispose(TableStruct* table, TableEntry block) {
    bool ok = IsBlocksTable(table) && hostdb::RemoveEntry(table, block);
    hostdb::SetResult(ok);
}

} // extern "C"
