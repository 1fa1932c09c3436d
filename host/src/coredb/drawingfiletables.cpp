// The entries of the drawing's tables that hold more than plain values (host blocks, brush and text
// styles, property trees) and the drawing's records beside its tables: settings, variables, print
// spaces, page setup, the active view and default values, and the references across sections that
// are settled once all are read.
#include "drawingfileformat.h"

#include <coredb/blocks.h>

#include <set>

namespace drawingfile {

// The entries of tables whose entries hold host blocks (macro paths, the active style of each kind):
// whether there is a block, then its bytes.
bool WriteBlockEntry(Writer& w, TableEntryRec& e, std::string& why) {
    void* block = e.payload ? e.payload->Data() : nullptr;
    if (block && !hostdb::IsHostBlock(block)) {
        why = "cannot hold the entry \"" + e.name + "\", whose data is no block of the host";
        return false;
    }
    w.U8(block ? 1 : 0);
    if (block) w.Bytes(block, DBAPIGetSize(block));
    return true;
}

std::unique_ptr<EntryPayload> ReadBlockEntry(Reader& r) {
    auto rec = std::make_unique<BlockEntryRec>();
    if (!r.Bool()) return rec;
    size_t n = 0;
    const BYTE* b = r.Run(n);
    if (!r.ok()) return nullptr;
    rec->block = DBAPINewEx(n);
    if (!rec->block) {
        r.Fail("out of memory");
        return nullptr;
    }
    if (n) std::memcpy(rec->block, b, n);
    return rec;
}

void WriteSettings(Writer& w, DrawingStruct* d) {
    const size_t at = w.Begin(kSettings);
    w.U32(d->background);
    w.I32(d->spaceMode);
    w.I32(d->paperWidth);
    w.I32(d->paperHeight);
    for (double v : d->paperMargins)
        w.F64(v);
    w.U32(d->displayFlags);
    WriteOptionalMatrix(w, d->workPlane.get());
    w.I32(d->nextGraphicId);
    w.End(at);
}

bool ReadSettings(Reader& r, DrawingStruct* d) {
    d->background = r.U32();
    d->spaceMode = r.I32();
    d->paperWidth = r.I32();
    d->paperHeight = r.I32();
    for (double& v : d->paperMargins)
        v = r.F64();
    d->displayFlags = r.U32();
    d->workPlane = ReadOptionalMatrix(r);
    const int32_t next = r.I32();
    if (next > d->nextGraphicId) d->nextGraphicId = next;
    return r.ok();
}

void WriteVariables(Writer& w, DrawingStruct* d) {
    const size_t at = w.Begin(kVariables);
    w.U32(uint32_t(d->variables->variables.size()));
    for (auto& [id, v] : d->variables->variables) {
        w.I32(id);
        w.U8(BYTE(v.type));
        switch (v.type) {
        case Variable::Type::Int:
            w.I32(v.i);
            break;
        case Variable::Type::Numeric:
            w.F64(v.d);
            break;
        case Variable::Type::String:
            w.Str(v.s);
            break;
        case Variable::Type::Vertex:
            for (double x : v.v)
                w.F64(x);
            break;
        }
    }
    w.End(at);
}

bool ReadVariables(Reader& r, DrawingStruct* d) {
    const size_t count = r.Count(9, "variables");
    for (size_t i = 0; i < count && r.ok(); ++i) {
        const int32_t id = r.I32();
        const BYTE type = r.U8();
        Variable v;
        switch (type) {
        case BYTE(Variable::Type::Int):
            v.type = Variable::Type::Int;
            v.i = r.I32();
            break;
        case BYTE(Variable::Type::Numeric):
            v.type = Variable::Type::Numeric;
            v.d = r.F64();
            break;
        case BYTE(Variable::Type::String):
            v.type = Variable::Type::String;
            v.s = r.Str();
            break;
        case BYTE(Variable::Type::Vertex):
            v.type = Variable::Type::Vertex;
            for (double& x : v.v)
                x = r.F64();
            break;
        default:
            return r.Fail("a variable of an unknown type");
        }
        if (r.ok()) d->variables->variables[id] = std::move(v);
    }
    return r.ok();
}

// ---- styles -------------------------------------------------------------------------------------
bool WriteBrushStyle(Writer& w, TableEntryRec& e, std::string& why) {
    auto* b = dynamic_cast<BrushStyleRec*>(e.payload.get());
    if (!b) {
        why = "cannot hold the brush style \"" + e.name + "\", which holds no style";
        return false;
    }
    w.U16(b->kind);
    w.U8(b->data ? 1 : 0);
    if (!b->data) return true;
    const BrushStyleBlock& data = *b->data;
    w.U32(data.flags);
    w.I32(data.hatchStyle);
    if (data.bitmap && !hostdb::IsHostBlock(data.bitmap)) {
        why = "cannot hold the brush style \"" + e.name + "\", whose picture is no block of the host";
        return false;
    }
    w.U8(data.bitmap ? 1 : 0);
    if (data.bitmap) w.Bytes(data.bitmap, DBAPIGetSize(data.bitmap));
    w.U32(uint32_t(data.patterns.size()));
    for (const auto& p : data.patterns) {
        for (double v : {p->angle, p->originX, p->originY, p->shift, p->spacing})
            w.F64(v);
        w.U32(uint32_t(p->dashes.size()));
        for (double v : p->dashes)
            w.F64(v);
    }
    return true;
}

std::unique_ptr<EntryPayload> ReadBrushStyle(Reader& r) {
    auto b = std::make_unique<BrushStyleRec>();
    b->kind = r.U16();
    if (!r.Bool()) {
        hostdb::FreeBrushData(b->data);
        return r.ok() ? std::move(b) : nullptr;
    }
    BrushStyleBlock& data = *b->data;
    data.flags = r.U32();
    data.hatchStyle = r.I32();
    if (r.Bool()) {
        size_t n = 0;
        const BYTE* bytes = r.Run(n);
        if (!r.ok()) return nullptr;
        data.bitmap = DBAPINewEx(n);
        if (!data.bitmap) {
            r.Fail("out of memory");
            return nullptr;
        }
        if (n) std::memcpy(data.bitmap, bytes, n);
    }
    const size_t patterns = r.Count(44, "brush patterns");
    for (size_t i = 0; i < patterns && r.ok(); ++i) {
        auto p = std::make_unique<BrushPatternStruct>();
        for (double* v : {&p->angle, &p->originX, &p->originY, &p->shift, &p->spacing})
            *v = r.F64();
        const size_t dashes = r.Count(8, "pattern dashes");
        for (size_t k = 0; k < dashes && r.ok(); ++k)
            p->dashes.push_back(r.F64());
        data.patterns.push_back(std::move(p));
    }
    return r.ok() ? std::move(b) : nullptr;
}

// A text style's font goes by its name (the application's font table numbers its fonts as it fills).
void WriteTextStyle(Writer& w, TableEntryRec& e, DrawingStruct* d) {
    const TextStyleStruct& style = static_cast<TextStyleRec*>(e.payload.get())->style;
    w.I32(style.id);
    const TableEntryRec* font = style.font ? hostdb::FindEntry(d->app->fonts, style.font) : nullptr;
    w.Str(font ? font->name : std::string());
}

std::unique_ptr<EntryPayload> ReadTextStyle(Reader& r, DrawingStruct* d) {
    auto rec = std::make_unique<TextStyleRec>();
    rec->style.id = r.I32();
    const std::string font = r.Str();
    if (!r.ok()) return nullptr;
    rec->style.font = font.empty() ? 0 : FontGetID(d->app->fonts, font.c_str());
    return rec;
}

// ---- the drawing's other records ----------------------------------------------------------------
// The trees, page setup, active view and default values the drawing keeps beside its tables.
bool WriteDrawingRecords(Writer& w, DrawingStruct* d, GraphicWriter& graphics) {
    const size_t at = w.Begin(kDrawingRecords);
    const DrawingDbData* db = d->db.get();
    w.U32(db ? uint32_t(db->blueprintStyles.size()) : 0);
    if (db)
        for (const std::string& name : db->blueprintStyles)
            w.Str(name);
    w.U8(db && db->floatingModelSpace ? 1 : 0);
    w.I32(db ? db->floatingViewportId : 0);
    LONG current = 0;
    if (db && db->currentTree) {
        const std::map<const GraphicStruct*, LONG> trees = TreeEntries(d);
        if (auto it = trees.find(db->currentTree); it != trees.end()) current = it->second;
    }
    w.I32(current);
    w.U8(d->pageSetupRecorded ? 1 : 0);
    if (d->pageSetupRecorded) {
        const PageSetupStruct& p = d->pageSetup;
        for (int v : {p.landscape, p.paperWidth, p.paperHeight, p.columns, p.rows, p.unused1})
            w.I32(v);
        for (double v : {p.sheetWidth, p.sheetHeight, p.unused2[0], p.unused2[1], p.unused2[2], p.unused2[3], p.scale,
                         p.unitFactor})
            w.F64(v);
    }
    // The active view: what HostDrawingSetActiveViewport keeps of the viewport it is given.
    const ViewportStruct* view = d->activeViewport.get();
    w.U8(view ? 1 : 0);
    if (view) {
        w.I32(view->spaceMode);
        const ExtentsStruct& e = view->extents;
        for (double v : {e.x1, e.y1, e.z1, e.x2, e.y2, e.z2})
            w.F64(v);
        w.I32(e.dirty);
        WriteOptionalMatrix(w, view->matrix.get());
        w.U8(view->camera ? 1 : 0);
        if (view->camera) WriteCamera(w, *view->camera);
    }
    w.U8(d->defaultsGraphic ? 1 : 0);
    if (d->defaultsGraphic && !graphics.Tree(d->defaultsGraphic)) return false;
    w.End(at);
    return true;
}

bool ReadDrawingRecords(Reader& r, DrawingStruct* d, GraphicReader& graphics, CrossReferences& refs) {
    const size_t styles = r.Count(4, "blueprint styles");
    std::vector<std::string> names;
    for (size_t i = 0; i < styles && r.ok(); ++i)
        names.push_back(r.Str());
    const bool floating = r.Bool();
    const LONG floatingViewport = r.I32();
    refs.currentTree = r.I32();
    if (!r.ok()) return false;
    if (!names.empty() || floating || floatingViewport) {
        if (!d->db) d->db = std::make_unique<DrawingDbData>();
        d->db->blueprintStyles = std::move(names);
        d->db->floatingModelSpace = floating;
        d->db->floatingViewportId = floatingViewport;
    }
    d->pageSetupRecorded = r.Bool();
    if (d->pageSetupRecorded) {
        PageSetupStruct& p = d->pageSetup;
        for (int* v : {&p.landscape, &p.paperWidth, &p.paperHeight, &p.columns, &p.rows, &p.unused1})
            *v = r.I32();
        for (double* v : {&p.sheetWidth, &p.sheetHeight, &p.unused2[0], &p.unused2[1], &p.unused2[2], &p.unused2[3],
                          &p.scale, &p.unitFactor})
            *v = r.F64();
    }
    if (r.Bool()) {
        ViewportStruct view;
        view.spaceMode = r.I32();
        ExtentsStruct& e = view.extents;
        for (double* v : {&e.x1, &e.y1, &e.z1, &e.x2, &e.y2, &e.z2})
            *v = r.F64();
        e.dirty = r.I32();
        view.matrix = ReadOptionalMatrix(r);
        if (r.Bool()) {
            view.camera = std::make_unique<CameraStruct>();
            ReadCamera(r, *view.camera);
        }
        if (!r.ok()) return false;
        HostDrawingSetActiveViewport(d, &view);
    }
    if (r.Bool()) {
        GraphicStruct* defaults = graphics.NewTree();
        if (!defaults) return false;
        defaults->owned = true;
        hostdb::DestroyGraphic(d->defaultsGraphic);
        d->defaultsGraphic = defaults;
    }
    return r.ok();
}

// ---- property trees and print spaces ------------------------------------------------------------
bool WritePropertyTree(Writer& w, TableEntryRec& e, DrawingStruct* d, GraphicWriter& graphics) {
    const auto* rec = dynamic_cast<PropertyTreeRec*>(e.payload.get());
    if (!rec) return true;
    w.U8(rec->owned ? 1 : 0);
    w.I32(rec->styleId);
    w.Str(rec->internalName);
    w.U8(rec->tree ? 1 : 0);
    if (!rec->tree) return true;
    w.U8(rec->tree->drawing == d ? 1 : 0);
    return graphics.Tree(rec->tree);
}

// Drops the drawing's property trees and its default trees, which are among them.
void DropPropertyTrees(DrawingStruct* d, TableStruct* trees) {
    if (d->db) d->db->currentTree = nullptr;
    for (auto& [name, tree] : d->defaultTrees) {
        for (auto& [serial, e] : trees->entries)
            if (e.payload && e.payload->Data() == tree) {
                hostdb::RemoveEntry(trees, e.id);
                break;
            }
        hostdb::DestroyGraphic(tree);
    }
    d->defaultTrees.clear();
}

std::unique_ptr<EntryPayload> ReadPropertyTree(Reader& r, DrawingStruct* d, GraphicReader& graphics,
                                               const std::string& name) {
    auto rec = std::make_unique<PropertyTreeRec>();
    rec->owned = r.Bool();
    rec->styleId = r.I32();
    rec->internalName = r.Str();
    const bool hasTree = r.Bool();
    if (!r.ok()) return nullptr;
    if (!hasTree) return rec->owned ? std::move(rec) : nullptr; // a default tree has its tree
    const bool attached = r.Bool();
    GraphicStruct* tree = r.ok() ? graphics.NewTree() : nullptr;
    if (!tree) return nullptr;
    tree->owned = true;
    rec->tree = tree;
    if (!rec->owned) { // one of the drawing's default trees, which keeps it
        if (!d->defaultTrees.emplace(name, tree).second) {
            hostdb::DestroyGraphic(tree);
            r.Fail("a default tree given twice");
            return nullptr;
        }
    } else if (!attached) {
        hostdb::SetAttached(tree, nullptr);
    }
    return rec;
}

void WritePrintSpaces(Writer& w, DrawingStruct* d, GraphicWriter& graphics, bool& ok) {
    const size_t at = w.Begin(kPrintSpaces);
    w.I32(d->activePaperSpace);
    w.U32(uint32_t(d->printSpaces.size()));
    for (const PrintSpaceRec& space : d->printSpaces) {
        w.I32(space.id);
        w.Str(space.name);
        w.I32(space.order);
        w.U32(space.background);
        const bool tree = space.id != 1 && space.root;
        w.U8(tree ? 1 : 0);
        if (tree && !graphics.Tree(space.root)) {
            ok = false;
            return;
        }
    }
    w.End(at);
}

bool ReadPrintSpaces(Reader& r, DrawingStruct* d, GraphicReader& graphics) {
    const LONG active = r.I32();
    const size_t count = r.Count(17, "print spaces");
    if (!r.ok()) return false;
    for (PrintSpaceRec& space : d->printSpaces)
        if (space.id != 1) hostdb::DestroyGraphic(space.root);
    std::erase_if(d->printSpaces, [](const PrintSpaceRec& space) { return space.id != 1; });
    std::set<LONG> ids;
    for (size_t i = 0; i < count && r.ok(); ++i) {
        PrintSpaceRec space;
        space.id = r.I32();
        space.name = r.Str();
        space.order = r.I32();
        space.background = r.U32();
        const bool tree = r.Bool();
        if (!r.ok()) return false;
        if (space.id < 1 || !ids.insert(space.id).second || tree != (space.id != 1))
            return r.Fail("a print space given twice or without its tree");
        if (space.id == 1) {
            PrintSpaceRec& paper = d->printSpaces.front();
            paper.name = std::move(space.name);
            paper.order = space.order;
            paper.background = space.background;
            continue;
        }
        space.root = graphics.NewTree();
        if (!space.root) return false;
        space.root->owned = true;
        d->printSpaces.push_back(std::move(space));
    }
    if (!ids.count(1)) return r.Fail("no paper space among the print spaces");
    if (!ids.count(active)) return r.Fail("an active print space that is not there");
    d->activePaperSpace = active;
    return r.ok();
}

// Settles what the sections refer to across sections.
bool SettleCrossReferences(DrawingStruct* d, const CrossReferences& refs, std::string& why) {
    TableStruct* trees = d->db ? d->db->propertyTrees : nullptr;
    auto tree = [&](LONG id) -> GraphicStruct* {
        PropertyTreeRec* rec = trees ? hostdb::Payload<PropertyTreeRec>(trees, id) : nullptr;
        return rec ? rec->tree : nullptr;
    };
    for (const auto& [g, id] : refs.styleTrees) {
        GraphicStruct* t = tree(id);
        if (!t) {
            why = "a graphic whose style tree is not there";
            return false;
        }
        hostdb::RareOf(g).styleTree = t;
    }
    if (refs.currentTree) {
        GraphicStruct* t = tree(refs.currentTree);
        if (!t) {
            why = "a current property tree that is not there";
            return false;
        }
        d->db->currentTree = t;
    }
    return true;
}

} // namespace drawingfile
