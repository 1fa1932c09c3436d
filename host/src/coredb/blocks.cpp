// Blocks: named block roots owned by the drawing's blocks table. A block made or disposed of while
// the drawing's edits are recorded is one change of the open action: undo and redo take the entry
// (its root and graphics with it) out of the table and put it back under its ID.
#include "mementos.h"

// The record owns its root graphic, so removing the record for good destroys the graphic tree with
// it. This is why BlocksAddBlock accepts only a graphic that nothing else holds.
BlockRec::~BlockRec() {
    hostdb::DestroyGraphic(root);
}

namespace {

bool IsBlocksTable(TableStruct* table) {
    return table && table->kind == TableKind::Blocks;
}

// Called after AddEntry, because the change is recorded under the ID that call hands out.
void RecordBlockEntry(TableStruct* table, TableEntry id) {
    hostdb::RecordEntryAdded(table, id);
}

} // namespace

extern "C" {

TableEntry BlocksAddBlock(TableStruct* table, const char* name, GraphicStruct* graphic) {
    // A root may have only one owner: a graphic that sits under a parent, or is already marked
    // owned, is refused. A null graphic is accepted and gives a block without a root.
    bool ok = IsBlocksTable(table) && name && (!graphic || (!graphic->parent && !graphic->owned));
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto rec = std::make_unique<BlockRec>();
    if (graphic) {
        hostdb::SetAttached(graphic, table->drawing);
        graphic->owned = true;
        rec->root = graphic;
    }
    const TableEntry id = hostdb::AddEntry(table, name, std::move(rec)).id;
    RecordBlockEntry(table, id);
    return id;
}

// Returns 0 for a wrong table, a null name and a name not found alike.
TableEntry BlocksFindBlock(TableStruct* table, const char* name) {
    if (!IsBlocksTable(table) || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(table, name);
    return e ? e->id : 0;
}

GraphicStruct* BlockGetGraphic(TableStruct* table, TableEntry block) {
    // The property trees hold their trees as blocks hold their roots.
    if (table && table->kind == TableKind::PropertyTrees) {
        PropertyTreeRec* tree = hostdb::Payload<PropertyTreeRec>(table, block);
        return tree ? tree->tree : nullptr;
    }
    if (!IsBlocksTable(table)) return nullptr;
    BlockRec* b = hostdb::Payload<BlockRec>(table, block);
    return b ? b->root : nullptr;
}

// Inserts refer to a block by table reference and ID, not by pointer, so they need no change here;
// InsertGetBlockGraphic looks the block up again on each call.
void BlockDispose(TableStruct* table, TableEntry block) {
    bool ok = IsBlocksTable(table) && hostdb::FindEntry(table, block);
    // Recorded, the entry goes aside with the memento's swap; else it is disposed of.
    if (ok) ok = hostdb::RemoveEntryRecorded(table, block);
    hostdb::SetResult(ok);
}

} // extern "C"

// ---- base points, inserts, external references --------------------------------------------------
namespace {

InsertData* InsertOf(GraphicStruct* g) {
    return g ? g->insert.get() : nullptr;
}

// The block record whose root is `root`, or null.
BlockRec* BlockOfRoot(TableStruct* table, const GraphicStruct* root) {
    if (!IsBlocksTable(table) || !root) return nullptr;
    // Walks the entries one by one, since a root graphic carries no link used here to lead back to
    // its record.
    for (auto& [serial, e] : table->entries)
        if (auto* b = dynamic_cast<BlockRec*>(e.payload.get()); b && b->root == root) return b;
    return nullptr;
}

} // namespace

extern "C" {

// A null base puts the base point back at the origin. Matrices already handed out by
// InsertGetMatrix keep the old point, as it is worked into them when they are made.
int BlockSetBasePoint(TableStruct* table, TableEntry block, const VertexStruct* base) {
    BlockRec* b = IsBlocksTable(table) ? hostdb::Payload<BlockRec>(table, block) : nullptr;
    hostdb::SetResult(b != nullptr);
    if (!b) return 0;
    b->base[0] = base ? base->x : 0.0;
    b->base[1] = base ? base->y : 0.0;
    b->base[2] = base ? base->z : 0.0;
    return 1;
}

int BlockGetBasePoint(TableStruct* table, TableEntry block, VertexStruct* base) {
    BlockRec* b = IsBlocksTable(table) ? hostdb::Payload<BlockRec>(table, block) : nullptr;
    if (!b || !base) return 0;
    base->x = b->base[0];
    base->y = b->base[1];
    base->z = b->base[2];
    return 1;
}

int InsertSetData(GraphicStruct* insert, TableStruct* blocks, TableEntry block, const MatrixStruct* matrix) {
    // The block must exist when the insert is bound to it. It may go later, which is why the
    // getters below check again.
    bool ok = insert && insert->kind == GRAPHIC_KIND_INSERT && IsBlocksTable(blocks) &&
              hostdb::Payload<BlockRec>(blocks, block);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto data = std::make_unique<InsertData>();
    data->blocks = hostdb::RefOf(blocks);
    data->block = block;
    if (matrix) data->matrix = *matrix;
    // Replaces earlier data as a whole, so without a matrix the insert falls back to InsertData's
    // initial matrix, not to the one it had before.
    insert->insert = std::move(data);
    return 1;
}

TableEntry InsertGetBlockID(GraphicStruct* insert) {
    InsertData* data = InsertOf(insert);
    return data ? data->block : 0;
}

GraphicStruct* InsertGetBlockGraphic(GraphicStruct* insert) {
    InsertData* data = InsertOf(insert);
    return data ? BlockGetGraphic(hostdb::Resolve(data->blocks), data->block) : nullptr;
}

// Returns a new matrix that the caller must release, as AttributeInsert_w does with MatrixDispose.
// Null means that the graphic has no insert data or that its block can't be found any more.
MatrixStruct* InsertGetMatrix(GraphicStruct* insert, GraphicStruct* block) {
    InsertData* data = InsertOf(insert);
    TableStruct* table = data ? hostdb::Resolve(data->blocks) : nullptr;
    BlockRec* own = table ? hostdb::Payload<BlockRec>(table, data->block) : nullptr;
    if (!own) return nullptr;
    // A caller may name the root of another block in the same table to have that block's base
    // point used. A graphic that is no block's root falls back to the insert's own block.
    BlockRec* b = block && block != own->root ? BlockOfRoot(table, block) : nullptr;
    if (!b) b = own;
    // The translation stands in the last row, so the shift comes first in the product. With base
    // point (10, 5, 0) and an insert matrix that only moves by (100, 0, 0), the result moves by
    // (90, -5, 0), and the base point lands on (100, 0, 0).
    double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -b->base[0], -b->base[1], -b->base[2], 1};
    auto* m = new MatrixStruct;
    hostgeom::Multiply4(shift, data->matrix.m, m->m);
    return m;
}

int CreateXRef(GraphicStruct** graphic, DrawingStruct* drawing, const char* fileName, const char* blockName) {
    // Cleared before the checks, so that the caller's pointer is null after a failure.
    if (graphic) *graphic = nullptr;
    bool ok = graphic && drawing && fileName && *fileName && blockName && *blockName;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    GraphicStruct* root = GraphicNewEx(drawing, -1, GRAPHIC_KIND_BLOCK);
    hostdb::RareOf(root).xrefPath = fileName;
    // GraphicBlockGetXRefPath tests this flag before it asks for the path, so flag and path must
    // be set together.
    root->flags |= GRAPHIC_FLAG_XREF;
    *graphic = root;
    return 1;
}

int XRefGetFileName(GraphicStruct* block, char* buf, int size) {
    if (!block || hostdb::Rare(block).xrefPath.empty()) {
        hostdb::CopyText("", buf, size);
        return -1;
    }
    const std::string& path = hostdb::Rare(block).xrefPath;
    hostdb::CopyText(path, buf, size);
    // The length of the stored path, whatever the size of the caller's buffer; -1 above means that
    // there is no path.
    return static_cast<int>(path.size());
}

GraphicStruct* AttributeInsert_w(GraphicStruct* insert, GraphicStruct* definition, int) {
    // Made before the definition is checked, so both the failure path and the normal path have to
    // dispose of it.
    MatrixStruct* placement = insert && InsertOf(insert) ? InsertGetMatrix(insert) : nullptr;
    const bool ok = placement && GraphicTextIsAttribute(definition);
    hostdb::SetResult(ok);
    if (!ok) {
        MatrixDispose(&placement);
        return nullptr;
    }
    GraphicStruct* attribute = hostdb::CopyGraphic(definition);
    TextData& text = hostdb::TextOf(attribute);
    // The copy becomes an attribute with a value of its own: it loses the definition bit and the
    // prompt, while its other attribute flags stay.
    text.record.attributeFlags = static_cast<WORD>(text.record.attributeFlags & ~TEXT_ATTRIBUTE_DEFINITION);
    text.prompt.clear();
    // The definition lies in the block's coordinates; the placement takes the copy to where the
    // insert shows the block.
    if (!MatrixIsIdentity(placement)) hostdb::TransformGraphic(attribute, placement);
    MatrixDispose(&placement);
    hostdb::LinkChild(insert, nullptr, attribute, GRAPHIC_CHILD_NORMAL, true);
    return attribute;
}

GraphicStruct* GraphicCopyToPaper(GraphicStruct* source, const MatrixStruct* matrix, int) {
    GraphicStruct* copy = GraphicCopyEx(source, matrix, nullptr, 13);
    if (copy) copy->spaceMode = 0;
    return copy;
}

} // extern "C"

namespace hostdb {

// Answers false without touching block or inner when the insert has no data, its block is gone or
// the block has no root.
bool InsertContents(const GraphicStruct* insert, const MatrixStruct& frame, const GraphicStruct*& block,
                    MatrixStruct& inner) {
    const InsertData* data = insert ? insert->insert.get() : nullptr;
    TableStruct* table = data ? Resolve(data->blocks) : nullptr;
    const BlockRec* b = IsBlocksTable(table) ? Payload<BlockRec>(table, data->block) : nullptr;
    if (!b || !b->root) return false;
    // As InsertGetMatrix: the block's base point to the origin, then the insert's matrix.
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -b->base[0], -b->base[1], -b->base[2], 1};
    MatrixStruct place;
    hostgeom::Multiply4(shift, data->matrix.m, place.m);
    // The frame is applied last: a point goes from the block through the insert into whatever
    // space the frame leads to. Passing inner as the next frame therefore chains nested inserts.
    hostgeom::Multiply4(place.m, frame.m, inner.m);
    block = b->root;
    return true;
}

} // namespace hostdb
