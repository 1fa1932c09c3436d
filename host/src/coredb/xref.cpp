// External-reference content: the loader ReadXRef asks to fill a reference's block, and the copy of
// one drawing's model space into a block of another, with the table entries its graphics name.
#include "records.h"

#include "coredb/blocks.h"
#include "coredb/styles.h"

#include <gxwin.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// Fills an external reference's block from a file and copies one drawing's model space into
// another. ReadXRef finds the block and the file, then hands both to the one installed loader.
// XRefCopyModelSpace can fill such a block: it copies each normal graphic and rewrites its table
// ids for the target, adding missing entries on the way. Entries are matched by name, except
// blocks, which are always added anew under a free name.
struct XRefLoader {
    XRefLoaderProc proc = nullptr;
    void* context = nullptr;
};

// One loader serves the whole process; it is created empty on first use.
XRefLoader& InstalledLoader() {
    static XRefLoader loader;
    return loader;
}

// Copies graphics of one drawing into another: every table entry a graphic names is found in the
// target by its name, or made there like the source's, once per copy.
class CrossCopy {
public:
    // Both drawings are borrowed and must outlive the copier. Use one copier for a whole run,
    // since its maps keep a shared block from being copied twice.
    CrossCopy(DrawingStruct* source, DrawingStruct* target) : source_(source), target_(target) {}

    // A fresh copy still carries the source's ids, so it is remapped before anyone links it. The
    // caller owns the result.
    GraphicStruct* Copy(const GraphicStruct* graphic) {
        GraphicStruct* copy = hostdb::CopyGraphic(graphic);
        Remap(copy);
        return copy;
    }

private:
    static const std::string* NameOf(TableStruct* table, LONG id) {
        const TableEntryRec* entry = table ? hostdb::FindEntry(table, id) : nullptr;
        return entry ? &entry->name : nullptr;
    }

    // Rewrites the graphic and, recursively, its children. Each id must pass through here exactly
    // once, because a target id looked up again would be read as a source id.
    void Remap(GraphicStruct* g) {
        if (g->layer != 0) g->layer = Layer(g->layer);
        g->penStyle = LineStyle(g->penStyle);
        g->brushStyle = BrushStyle(g->brushStyle);
        // Text styles and blocks are remapped only if the graphic refers to the source drawing's
        // own table; references to another table stay as they are.
        if (g->rare && hostdb::Resolve(g->rare->textStyles) == source_->textStyles) {
            g->rare->textStyles = hostdb::RefOf(target_->textStyles);
            g->rare->textStyleId = TextStyle(g->rare->textStyleId);
        }
        if (g->insert && hostdb::Resolve(g->insert->blocks) == source_->blocks) {
            g->insert->block = Block(g->insert->block);
            g->insert->blocks = hostdb::RefOf(target_->blocks);
        }
        for (GraphicStruct* child = g->first; child; child = child->next)
            Remap(child);
    }

    // A layer of the same name in the target is used with its own colour and visibility. A source
    // id without a record maps to 0, and that answer is remembered too.
    LONG Layer(LONG id) {
        if (auto it = layers_.find(id); it != layers_.end()) return it->second;
        LONG mapped = 0;
        const std::string* name = NameOf(source_->layers, id);
        if (const LayerRec* layer = hostdb::Payload<LayerRec>(source_->layers, id); name && layer) {
            mapped = LayerGetID(target_, name->c_str());
            if (mapped == 0)
                mapped = LayerNew(target_, name->c_str(), layer->visible, layer->frozen, layer->readOnly, layer->colour,
                                  LineStyle(layer->lineStyle), layer->order, layer->width);
        }
        return layers_[id] = mapped;
    }

    // Ids that name no entry of the source's table (by layer, by block, none) are kept.
    LONG LineStyle(LONG id) {
        const LineStyleRec* style = hostdb::Payload<LineStyleRec>(source_->lineStyles, id);
        if (!style) return id;
        if (auto it = lineStyles_.find(id); it != lineStyles_.end()) return it->second;
        // The record was found above, so the entry and its name exist and the pointer can be
        // followed.
        const std::string& name = *NameOf(source_->lineStyles, id);
        LONG mapped = LineStyleGetID(target_->lineStyles, name.c_str());
        if (mapped == 0)
            mapped = LineStyleNew(target_->lineStyles, name.c_str(), style->kind, style->second,
                                  static_cast<int>(style->dashes.size()), style->dashes.data());
        return lineStyles_[id] = mapped;
    }

    // Works as LineStyle does, keeping ids without a record, but a new style also needs its data
    // replaced.
    LONG BrushStyle(LONG id) {
        const BrushStyleRec* style = hostdb::Payload<BrushStyleRec>(source_->brushStyles, id);
        if (!style) return id;
        if (auto it = brushStyles_.find(id); it != brushStyles_.end()) return it->second;
        const std::string& name = *NameOf(source_->brushStyles, id);
        LONG mapped = BrushStyleGetID(target_->brushStyles, name.c_str());
        if (mapped == 0) {
            mapped = BrushStyleNew(target_->brushStyles, name.c_str(), style->kind);
            // The new style takes a copy of the whole record: patterns, bitmap or gradient.
            if (mapped && style->data) {
                // The data made with the new style is disposed of before the copy takes its place,
                // or it would leak. Copying keeps the two drawings from sharing one record.
                void* old = TableEntryGetData(target_->brushStyles, mapped);
                BrushStyleDataDisposeEx(&old, 1);
                TableEntrySetData(target_->brushStyles, mapped, BrushStyleDataCopy(style->data));
            }
        }
        return brushStyles_[id] = mapped;
    }

    // Unlike the line and brush styles, an id without a record becomes 0 here. A new entry takes
    // over just the font.
    LONG TextStyle(LONG id) {
        const TextStyleRec* style = hostdb::Payload<TextStyleRec>(source_->textStyles, id);
        if (!style) return 0;
        if (auto it = textStyles_.find(id); it != textStyles_.end()) return it->second;
        const std::string& name = *NameOf(source_->textStyles, id);
        LONG mapped = 0;
        if (const TableEntryRec* same = hostdb::FindEntryByName(target_->textStyles, name)) {
            mapped = same->id;
        } else {
            // The source's id when the target has it free.
            auto rec = std::make_unique<TextStyleRec>();
            rec->style.font = style->style.font;
            // The record moves into the table, but the object stays where it is, so this reference
            // still reaches it once the id is known.
            TextStyleRec& kept = *rec;
            // Source id 7 stays 7 if the target has no entry 7; otherwise the table chooses the
            // id.
            const LONG wanted = hostdb::FindEntry(target_->textStyles, id) ? hostdb::kAutoId : id;
            mapped = hostdb::AddEntry(target_->textStyles, name, std::move(rec), wanted).id;
            kept.style.id = mapped;
        }
        return textStyles_[id] = mapped;
    }

    // Copies a block definition together with the blocks it inserts, through Remap. A missing or
    // empty block maps to 0.
    LONG Block(LONG id) {
        if (auto it = blocks_.find(id); it != blocks_.end()) return it->second;
        const std::string* name = NameOf(source_->blocks, id);
        const BlockRec* block = hostdb::Payload<BlockRec>(source_->blocks, id);
        if (!name || !block || !block->root) return blocks_[id] = 0;
        // A block of the name in the target is another drawing's: the copy takes a free name.
        std::string free = *name;
        // If "Door" is taken, "Door|1" is tried, then "Door|2", until a name is free.
        for (int n = 1; BlocksFindBlock(target_->blocks, free.c_str()) != 0; ++n)
            free = *name + "|" + std::to_string(n);
        GraphicStruct* root = hostdb::CopyGraphic(block->root);
        LONG mapped = BlocksAddBlock(target_->blocks, free.c_str(), root);
        // A block that was not added still belongs to this function, so its graphics are destroyed
        // here.
        if (mapped == 0) {
            hostdb::DestroyGraphic(root);
            return blocks_[id] = 0;
        }
        VertexStruct base;
        base.x = block->base[0];
        base.y = block->base[1];
        base.z = block->base[2];
        BlockSetBasePoint(target_->blocks, mapped, &base);
        // Known before its contents are remapped: a block that inserts itself ends there.
        blocks_[id] = mapped;
        Remap(root);
        return mapped;
    }

    DrawingStruct* source_;
    DrawingStruct* target_;
    // Source id to target id, one map per table; a stored 0 means the entry could not be carried
    // over.
    std::map<LONG, LONG> layers_, lineStyles_, brushStyles_, textStyles_, blocks_;
};

} // namespace

extern "C" {

// Hands back the previous loader and context before replacing them, so a caller can put them back
// later. A null loader removes the installed one and its context.
void XRefSetLoader(XRefLoaderProc loader, void* context, XRefLoaderProc* previous, void** previousContext) {
    XRefLoader& installed = InstalledLoader();
    if (previous) *previous = installed.proc;
    if (previousContext) *previousContext = installed.context;
    installed.proc = loader;
    installed.context = loader ? context : nullptr;
}

// Returns how many graphics were linked under root. Zero may mean a refused call or an empty model
// space; the result flag tells them apart.
LONG XRefCopyModelSpace(DrawingStruct* source, GraphicStruct* root, DrawingStruct* target) {
    // Copying a drawing into itself is refused; besides, the walk could then meet the graphics it
    // adds.
    const bool ok = source && root && target && source != target && source->modelRoot;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    CrossCopy copier(source, target);
    LONG copied = 0;
    for (const GraphicStruct* g = source->modelRoot->first; g; g = g->next) {
        if (g->childClass != GRAPHIC_CHILD_NORMAL) continue;
        if (hostdb::LinkChild(root, nullptr, copier.Copy(g), GRAPHIC_CHILD_NORMAL, true)) ++copied;
    }
    return copied;
}

// Returns 1 when the reference was found and loaded, otherwise 0 with a message. With no loader
// installed, finding the file is enough and the block is left as it is.
int ReadXRef(const char* blockName, DrawingStruct* drawing, AppStruct*, char* path, int, int, char* message,
             int messageSize, int, int, int) {
    TableStruct* table = BlocksFromDrawing(drawing);
    GraphicStruct* root = blockName ? BlockGetGraphic(table, BlocksFindBlock(table, blockName)) : nullptr;
    if (!root || hostdb::Rare(root).xrefPath.empty()) {
        hostdb::CopyText("not an external reference", message, messageSize);
        return 0;
    }
    // A path from the caller takes precedence over the one stored with the block, which is not
    // changed.
    std::string file = path && *path ? std::string(path) : hostdb::Rare(root).xrefPath;
    std::error_code ec;
    // Passing an error code makes an unreadable path count as not found instead of throwing.
    if (!std::filesystem::is_regular_file(gx::ToNativePath(file), ec)) {
        hostdb::CopyText("cannot find " + file, message, messageSize);
        return 0;
    }
    // Taken by value, so a loader that installs another one does not alter the call in progress.
    const XRefLoader loader = InstalledLoader();
    if (loader.proc) {
        // Emptied first, so that after a failure an empty message shows that the loader gave no
        // reason and the general one is needed.
        hostdb::CopyText("", message, messageSize);
        if (!loader.proc(loader.context, drawing, gx::ToNativePath(file).c_str(), root, message, messageSize)) {
            if (message && messageSize > 0 && !*message) hostdb::CopyText("cannot load " + file, message, messageSize);
            return 0;
        }
    }
    // On success the caller's buffer is rewritten in place with forward slashes: refs\plan becomes
    // refs/plan. The length stays the same, so the buffer needs no extra room.
    if (path)
        for (char* p = path; *p; ++p)
            if (*p == '\\') *p = '/';
    hostdb::CopyText("", message, messageSize);
    return 1;
}

} // extern "C"
