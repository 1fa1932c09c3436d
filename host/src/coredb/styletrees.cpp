// Styles and macros of a drawing: the kind of each property tree, the current default tree, the
// active style of each kind (the property-style table), and the macro table (table 16).
#include "records.h"

#include "coredb/properties.h"

#include <cstring>

namespace {

// Gives null when DrawingGetPropertyTrees does, so callers here test the result before using the
// record.
DrawingDbData* DbOf(DrawingStruct* d) {
    return DrawingGetPropertyTrees(d) ? d->db.get() : nullptr; // makes the record when missing
}

// Compares payload addresses one entry at a time; a null tree belongs to no drawing.
bool IsTreeOf(DrawingStruct* d, GraphicStruct* tree) {
    TableStruct* trees = DrawingGetPropertyTrees(d);
    if (!trees || !tree) return false;
    for (auto& [serial, entry] : trees->entries)
        if (entry.payload->Data() == tree) return true;
    return false;
}

} // namespace

namespace hostdb {

// Made on the first request; later calls give the same table.
TableStruct* DrawingMacroTable(DrawingStruct* d) {
    DrawingDbData* db = DbOf(d);
    if (!db) return nullptr;
    if (!db->macros) db->macros = NewTable(TableKind::Macros, d->app, d);
    return db->macros;
}

} // namespace hostdb

extern "C" {

// The result is the full length of the kind, whatever size the buffer has. A null tree or one
// without a kind gives -1 and an empty string, so 0 is not an answer here.
int PropertyTreeGetKind(GraphicStruct* tree, char* buf, int size) {
    if (!tree || hostdb::Rare(tree).treeKind.empty()) {
        hostdb::CopyText("", buf, size);
        return -1;
    }
    hostdb::CopyText(hostdb::Rare(tree).treeKind, buf, size);
    return static_cast<int>(hostdb::Rare(tree).treeKind.size());
}

TableStruct* DrawingGetPropertyStyles(DrawingStruct* d) {
    DrawingDbData* db = DbOf(d);
    if (!db) return nullptr;
    if (!db->propertyStyles) db->propertyStyles = hostdb::NewTable(TableKind::PropertyStyles, d->app, d);
    return db->propertyStyles;
}

// Finds the entry named after the kind or makes it, so asking twice for one kind gives the same
// id; 0 means failure.
TableEntry PropertyStyleGetID(DrawingStruct* d, const char* kind) {
    TableStruct* styles = DrawingGetPropertyStyles(d);
    if (!styles || !kind || !*kind) return 0;
    if (TableEntryRec* e = hostdb::FindEntryByName(styles, kind)) return e->id;
    void* empty = DBAPINewEx(1);
    if (!empty) return 0;
    const TableEntry id = TableEntryNew(styles, kind, empty, 0);
    // A new entry takes the block over and BlockEntryRec frees it. Without an entry it is still
    // ours to free.
    if (!id) DBAPIDisposeEx(empty);
    return id;
}

// A tree that is not in this drawing's table is refused and the current tree stays as it was.
int DrawingInsertDefaultTree(DrawingStruct* d, GraphicStruct* tree, int) {
    const bool ok = IsTreeOf(d, tree);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    d->db->currentTree = tree;
    return 1;
}

// Just counts the calls; HostDrawingDefaultTreeUpdates reads the count back.
void DrawingUpdateDefaultTree(DrawingStruct* d) {
    if (DrawingDbData* db = DbOf(d)) ++db->defaultTreeUpdates;
}

void* DBAPIRenewEx(void* block, size_t size) {
    void* renewed = DBAPINewEx(size);
    // The old block is still intact and still the caller's here.
    if (!renewed) return nullptr;
    if (block) {
        // Growing from 8 to 16 bytes copies 8, shrinking from 16 to 8 also copies 8.
        std::memcpy(renewed, block, std::min(size, DBAPIGetSize(block)));
        DBAPIDisposeEx(block);
    }
    return renewed;
}

} // extern "C"

// Gives back the child added to the new tree, not the tree itself. A name already in the table
// yields null and changes nothing.
GraphicStruct* HostDrawingAddStyle(DrawingStruct* d, const char* name, const char* kind) {
    TableStruct* trees = DrawingGetPropertyTrees(d);
    if (!trees || !name || !*name || !kind || !*kind || hostdb::FindEntryByName(trees, name)) return nullptr;
    GraphicStruct* tree = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicStruct* first = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicAdd(tree, first);
    tree->owned = true;
    hostdb::SetAttached(tree, d);
    // PropertyTreeGetKind reads this.
    hostdb::RareOf(tree).treeKind = kind;
    auto rec = std::make_unique<PropertyTreeRec>();
    rec->tree = tree;
    hostdb::AddEntry(trees, name, std::move(rec));
    return first;
}

int HostDrawingDefaultTreeUpdates(DrawingStruct* d) {
    DrawingDbData* db = DbOf(d);
    return db ? db->defaultTreeUpdates : 0;
}
