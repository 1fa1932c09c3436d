// Graphic trees in the drawing file: each record with its optional parts (matrix, arc, surface, rare
// values, text, insert, image, the body of a solid as the modeller's text, viewport), written
// pre-order and read back without recursion, no deeper than the host nests graphics. A mesh whose
// rows x columns are not its vertices, or a coordinate that is no finite number, is refused both ways.
#include "drawingfileformat.h"

#include <coredb/properties.h>

#include <cmath>

namespace drawingfile {

// ---- graphics -----------------------------------------------------------------------------------
// What a graphic's rare values hold beyond those of version 1, as written.
struct RareMore {
    BYTE transparency = 0;
    LONG styleTree = 0;   // the property-tree entry of its style tree (0: none)
    bool ownStyles = false; // its text style is one of the drawing's
    // Only meant together with ownStyles: More leaves it 0 when the text style is from a table
    // other than the drawing's.
    LONG textStyle = 0;
    std::string xrefPath;
    std::string treeKind;
    DWORD propertyFlags = 0;

    // An empty one is left out of the record altogether, bit and bytes, so a new field has to be
    // tested here too. Otherwise a graphic whose only rare value is that field would lose it on
    // writing.
    bool Empty() const {
        return !transparency && !styleTree && !ownStyles && !textStyle && xrefPath.empty() && treeKind.empty() &&
               !propertyFlags;
    }
};

namespace {

// Bits of a graphic record's optional parts.
enum : uint32_t {
    kHasMatrix = 0x1,
    kHasArc = 0x2,
    kHasSurface = 0x4,
    kHasRare = 0x8,
    // The three marks have no bytes of their own in the record; the bit itself is the value.
    kMarkDirty = 0x10,
    kMarkExtents = 0x20,
    kMarkSelected = 0x40,
    // Version 2 on.
    kHasText = 0x80,
    kHasInsert = 0x100,
    kHasImage = 0x200,
    kHasBody = 0x400,
    kHasViewport = 0x800,
    kHasRareMore = 0x1000,
};
// The seven bits from 0x1 to 0x40, which are the only ones a version 1 file may set.
constexpr uint32_t kVersion1Parts = 0x7F;
// All thirteen bits above. A new part has to widen this mask, or One in the reader refuses the
// records that carry it.
constexpr uint32_t kKnownParts = 0x1FFF;

// What is wrong with a graphic's mesh size (null: nothing): a size below zero, or a mesh whose rows x
// columns are not its vertices, which every walk of its grid relies on.
const char* MeshProblem(const GraphicStruct* g) {
    // Tested before the product, since two negative sizes would pass it: -2 x -3 is 6 and would
    // match a mesh of six vertices.
    if (g->meshRows < 0 || g->meshCols < 0) return "a mesh size below zero";
    // The product is taken in 64 bits because two valid sizes can overflow 32: 70000 x 70000 is
    // 4,900,000,000. Other kinds of graphic may carry sizes that do not match their vertices.
    if (g->kind == GRAPHIC_KIND_MESH && int64_t(g->meshRows) * g->meshCols != int64_t(g->vertices.size()))
        return "a mesh whose rows x columns are not its vertices";
    return nullptr;
}

bool FiniteMatrix(const MatrixStruct& m) {
    for (double v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

// Which of a graphic's coordinates is no finite number (null: all are): its points, matrix, arc,
// normals, placement, reference point and text size. No reader or writer of the host's files lets
// such a number through.
const char* NonFiniteValue(const GraphicStruct* g) {
    // The word returned is put into the messages of both One methods, after "a graphic whose", so
    // it has to read as a noun there.
    for (const VertexStruct& v : g->vertices)
        if (!Finite({v.x, v.y, v.z})) return "point";
    if (g->matrix && !FiniteMatrix(*g->matrix)) return "matrix";
    if (const ArcData* a = g->arc.get(); a && !Finite({a->cx, a->cy, a->cz, a->r1, a->r2, a->start, a->end, a->rotation}))
        return "arc";
    if (g->surface)
        for (const VertexStruct& n : g->surface->normals)
            if (!Finite({n.x, n.y, n.z})) return "normal";
    if (g->insert && !FiniteMatrix(g->insert->matrix)) return "placement";
    // The reference point is optional even when there are rare values; v is null when the graphic
    // has none of its own.
    if (g->rare && g->rare->ownRefPoint.v) {
        const VertexStruct& p = *g->rare->ownRefPoint.v;
        if (!Finite({p.x, p.y, p.z})) return "reference point";
    }
    if (const TextData* t = g->text.get(); t && !Finite({t->width, t->height, t->angle, t->slant}))
        return "text size";
    return nullptr;
}

} // namespace

bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Turns the property-tree table round, from a tree's root graphic to the id of its entry, since a
// graphic points to its style tree while the file holds the entry's number. Should two entries
// share a tree, emplace keeps the first one met. Without a database or a table the map is empty.
std::map<const GraphicStruct*, LONG> TreeEntries(DrawingStruct* d) {
    std::map<const GraphicStruct*, LONG> ids;
    if (d->db && d->db->propertyTrees)
        for (auto& [serial, e] : d->db->propertyTrees->entries)
            if (auto* rec = dynamic_cast<PropertyTreeRec*>(e.payload.get()); rec && rec->tree) ids.emplace(rec->tree, e.id);
    return ids;
}

// Writes the root, then walks its descendants with a stack of its own. For a root with children A
// and B, where A has a child A1, the records come out as root, A, A1, B. On false, why_ holds the
// reason and the output may already contain part of the tree.
bool GraphicWriter::Tree(const GraphicStruct* root, Children children) {
    struct Frame {
        // The next sibling to look at on this level; null when the level is done.
        const GraphicStruct* next;
    };
    root_ = root;
    children_ = children;
    if (!One(root)) return false;
    std::vector<Frame> stack{{root->first}};
    while (!stack.empty()) {
        const GraphicStruct*& at = stack.back().next;
        // Passes over the same graphics that One left out of its child count. If the two differed,
        // the reader would take later records for children of the wrong parent.
        while (at && !Written(at))
            at = at->next;
        if (!at) {
            stack.pop_back();
            continue;
        }
        const GraphicStruct* g = at;
        // Moved on before the push below: at refers into the stack's storage, and push_back may
        // move that storage. From here on only the copy g is used.
        at = at->next;
        // g lies as many levels below the root as there are frames: no deeper than a reader takes.
        if (stack.size() > size_t(HOST_MAX_NESTING)) {
            why_ = "cannot hold graphics nested deeper than " + std::to_string(HOST_MAX_NESTING) + " levels";
            return false;
        }
        if (!One(g)) return false;
        // Pushed even for a graphic without children; its null frame is popped on the next round.
        stack.push_back({g->first});
    }
    return true;
}

// The one test of what goes into the file, used by both the count in One and the walk in Tree. The
// choice of children applies only directly below the root: deeper graphics go along with their
// parent, selected or not, unless the host skips them. A mode other than All and Selected leaves
// out the root's direct children.
bool GraphicWriter::Written(const GraphicStruct* g) const {
    if (hostdb::Skipped(g)) return false;
    if (g->parent != root_ || children_ == Children::All) return true;
    return children_ == Children::Selected && g->selected;
}

// Writes one record, without its children. The order of fields and parts has to stay that of
// GraphicReader::One, as nothing but the part bits tells the reader what comes next. Mesh size and
// coordinates are checked before the first byte, while an unregistered class, a property or a body
// can still be refused with half the record written.
bool GraphicWriter::One(const GraphicStruct* g) {
    if (const char* problem = MeshProblem(g)) {
        why_ = std::string("cannot hold ") + problem;
        return false;
    }
    if (const char* value = NonFiniteValue(g)) {
        why_ = std::string("cannot hold a graphic whose ") + value + " is no finite number";
        return false;
    }
    // Counted here but written as the record's last field, so that the reader knows how many child
    // records follow directly after it.
    uint32_t children = 0;
    for (const GraphicStruct* c = g->first; c; c = c->next)
        if (Written(c)) ++children;
    uint32_t parts = 0;
    if (g->matrix) parts |= kHasMatrix;
    if (g->arc) parts |= kHasArc;
    if (g->surface) parts |= kHasSurface;
    if (g->rare) parts |= kHasRare;
    if (g->dirty) parts |= kMarkDirty;
    if (g->extentsDirty) parts |= kMarkExtents;
    if (g->selected) parts |= kMarkSelected;
    if (g->text) parts |= kHasText;
    if (g->insert) parts |= kHasInsert;
    if (g->image) parts |= kHasImage;
    if (g->body) parts |= kHasBody;
    // The viewport's data is kept among the rare values, so this bit comes only together with
    // kHasRare.
    if (g->rare && g->rare->viewportGraphic) parts |= kHasViewport;
    const RareMore more = More(g);
    if (!more.Empty()) parts |= kHasRareMore;
    w_.U8(g->kind);
    w_.U32(parts);
    w_.U32(g->flags);
    w_.U32(g->childClass);
    // An id counts only in the drawing that gave it. A graphic whose id belongs to another drawing
    // is written with 0, which the reader takes as no id.
    w_.I32(g->id && g->idDrawing == d_ ? g->id : 0);
    w_.U16(g->closed);
    w_.I32(g->meshRows);
    w_.I32(g->meshCols);
    w_.I32(g->spaceMode);
    w_.I32(g->layer);
    w_.I32(g->penColor);
    w_.I32(g->penStyle);
    w_.F64(g->penWidth);
    w_.F64(g->penScale);
    w_.I32(g->brushStyle);
    w_.I32(g->brushColor);
    w_.U16(g->brushWinding);
    // The class goes into the file by name, and the reader looks up the id that name has in its
    // own application. An empty name stands for a graphic without a class, so an id that has no
    // entry is refused and not written as an empty name.
    TableEntryRec* cls = g->regenId ? hostdb::FindEntry(d_->app->regenMethods, g->regenId) : nullptr;
    if (g->regenId && !cls) {
        why_ = "cannot hold a graphic of an unregistered class " + std::to_string(g->regenId);
        return false;
    }
    w_.Str(cls ? cls->name : std::string());
    if (g->matrix) WriteMatrix(w_, *g->matrix);
    // Vertices have to come before the surface, because the reader checks facet corners against
    // their number.
    w_.U32(uint32_t(g->vertices.size()));
    for (const VertexStruct& v : g->vertices) {
        w_.U16(v.flags);
        w_.F64(v.x);
        w_.F64(v.y);
        w_.F64(v.z);
    }
    if (const ArcData* a = g->arc.get()) {
        for (double v : {a->cx, a->cy, a->cz, a->r1, a->r2, a->start, a->end, a->rotation})
            w_.F64(v);
        w_.U8(a->closed ? 1 : 0);
    }
    if (const SurfaceData* s = g->surface.get()) Surface(*s);
    // The class's base id, or 0 without a class, is handed on to WriteProperty for each property.
    if (g->rare && !Rare(g, cls ? static_cast<RegenClassRec*>(cls->payload.get())->baseId : 0)) return false;
    if (g->text) Text(*g->text);
    if (const InsertData* ins = g->insert.get()) {
        // The table itself is not written, only whether it is the block table of this drawing; the
        // reader then ties the insert to the block table of the drawing being read.
        w_.U8(hostdb::Resolve(ins->blocks) == d_->blocks ? 1 : 0);
        w_.I32(ins->block);
        WriteMatrix(w_, ins->matrix);
    }
    if (const ImageData* im = g->image.get()) {
        w_.U8(im->app ? 1 : 0);
        w_.Bytes(im->dib.data(), im->dib.size());
    }
    if (g->body && !Body(g)) return false;
    if (parts & kHasViewport) Viewport(*g->rare->viewportGraphic);
    if (parts & kHasRareMore) {
        w_.U8(more.transparency);
        w_.I32(more.styleTree);
        w_.U8(more.ownStyles ? 1 : 0);
        w_.I32(more.textStyle);
        w_.Str(more.xrefPath);
        w_.Str(more.treeKind);
        w_.U32(more.propertyFlags);
    }
    w_.U32(children);
    return true;
}

// Gathers the later rare values in the form they have in the file. Without rare values it returns
// an empty RareMore, and One then leaves the part out.
RareMore GraphicWriter::More(const GraphicStruct* g) const {
    RareMore m;
    const GraphicRare* r = g->rare.get();
    if (!r) return m;
    m.transparency = r->brushTransparency;
    // A style tree that is not in trees_ has no entry number to write and goes out as 0, as if
    // there were none.
    if (r->styleTree)
        if (auto it = trees_.find(r->styleTree); it != trees_.end()) m.styleTree = it->second;
    m.ownStyles = hostdb::Resolve(r->textStyles) == d_->textStyles;
    m.textStyle = m.ownStyles ? r->textStyleId : 0;
    m.xrefPath = r->xrefPath;
    m.treeKind = r->treeKind;
    m.propertyFlags = r->propertyFlags;
    return m;
}

void GraphicWriter::Text(const TextData& t) {
    w_.U16(t.mode);
    w_.U16(t.style);
    w_.U16(t.format);
    w_.U8(t.hasFont ? 1 : 0);
    w_.Str(t.font);
    w_.U8(t.charSet);
    // Written as the bit pattern of a signed number, which the reader takes back with I16: -1 goes
    // out as 0xFFFF and returns as -1.
    w_.U16(uint16_t(t.fileFontNumber));
    w_.F64(t.slant);
    w_.U16(t.record.attributeFlags);
    w_.U8(t.attribute ? 1 : 0);
    w_.Str(t.tag);
    w_.Str(t.prompt);
    w_.U8(t.laidOut ? 1 : 0);
    for (double v : {t.width, t.height, t.angle})
        w_.F64(v);
    w_.U16(t.justification);
}

// A solid's body as the modeller's own text.
bool GraphicWriter::Body(const GraphicStruct* g) {
    std::string text, reason;
    // The whole text is made before a byte of it is written, so a refused body adds nothing to the
    // output. The modeller may fail without giving a reason, hence the two messages.
    if (!hostmodeler::WriteBodyText(g->body.get(), text, &reason)) {
        why_ = "cannot hold a solid whose body " + (reason.empty() ? std::string("the modeller cannot write") : "is refused: " + reason);
        return false;
    }
    // The group mark is kept beside the text, and the reader sets it again after it has made the
    // body.
    w_.U8(hostmodeler::BodyIsGroup(g->body.get()) ? 1 : 0);
    w_.Str(text);
    return true;
}

void GraphicWriter::Viewport(const ViewportGraphicData& v) {
    WriteViewport(w_, v.viewport);
    w_.I32(v.view);
    w_.I32(v.layerSet);
    w_.U32(uint32_t(v.paper.visibleLayers.size()));
    for (const std::string& name : v.paper.visibleLayers)
        w_.Str(name);
    w_.Str(v.paper.scaleText);
    w_.U8(v.paper.scaleFixed ? 1 : 0);
    w_.F32(v.paper.corner[0]);
    w_.F32(v.paper.corner[1]);
}

void GraphicWriter::Surface(const SurfaceData& s) {
    w_.U32(s.objectFlags);
    // Normals go out before the facets, so that the reader can check each facet's normal indices
    // as it meets them.
    w_.U32(uint32_t(s.normals.size()));
    for (size_t i = 0; i < s.normals.size(); ++i) {
        const VertexStruct& n = s.normals[i];
        w_.F64(n.x);
        w_.F64(n.y);
        w_.F64(n.z);
    }
    w_.U32(uint32_t(s.FacetCount()));
    for (size_t i = 0; i < s.FacetCount(); ++i) {
        const FacetStruct& f = *s.FacetAt(i);
        w_.U32(uint32_t(f.count));
        // Indices are written as they stand, with the sign that hides an edge.
        for (LONG k = 0; k < f.count; ++k)
            w_.I32(f.Indices()[k]);
        const std::vector<LONG>& normals = f.Normals();
        // Either 0 or the facet's number of corners; the reader refuses another count.
        w_.U32(uint32_t(normals.size()));
        for (LONG n : normals)
            w_.I32(n);
    }
}

bool GraphicWriter::Rare(const GraphicStruct* g, LONG baseId) {
    const GraphicRare& r = *g->rare;
    // The length takes in the closing zero byte, which the reader insists on. A null text or a
    // length of 0 becomes an empty run.
    w_.Bytes(r.info, r.info && r.infoLength > 0 ? size_t(r.infoLength) : 0);
    w_.I32(r.brushBackground);
    w_.U8(r.scaleSystem);
    w_.U8(r.hatchCross);
    w_.U16(uint16_t(r.fileColorIndex));
    w_.I32(r.widthGeometric);
    for (double v : {r.brushScale, r.brushAngle, r.brushOriginX, r.brushOriginY, r.thickness})
        w_.F64(v);
    w_.I32(r.thicknessBody);
    w_.I32(r.solid);
    w_.Str(r.hyperlink);
    w_.Str(r.material);
    w_.U8(r.ownRefPoint.v ? 1 : 0);
    if (const VertexStruct* p = r.ownRefPoint.v) {
        w_.F64(p->x);
        w_.F64(p->y);
        w_.F64(p->z);
    }
    w_.U32(uint32_t(r.properties.size()));
    // WriteProperty puts its reason into why_, so a refusal is passed on as it is.
    for (const GraphicProperty& p : r.properties)
        if (!WriteProperty(w_, p, baseId, why_)) return false;
    w_.I32(r.nextAddedProperty);
    // Extended data: group and value bytes of each entry.
    uint32_t eed = 0;
    // Counts under the same condition as the loop that writes them, so entries without data fall
    // out of both and the count stays right.
    if (r.eed)
        for (auto& [serial, e] : r.eed->entries)
            if (auto* rec = dynamic_cast<EedEntryRec*>(e.payload.get()); rec && rec->data) ++eed;
    // Kept apart from the count: a graphic with an empty table gets an empty table back, and one
    // without a table gets none.
    w_.U8(r.eed ? 1 : 0);
    w_.U32(eed);
    if (r.eed)
        for (auto& [serial, e] : r.eed->entries)
            if (auto* rec = dynamic_cast<EedEntryRec*>(e.payload.get()); rec && rec->data) {
                w_.I32(rec->data->group);
                w_.Bytes(rec->data->bytes.data(), rec->data->bytes.size());
            }
    w_.Bytes(r.data, r.data ? size_t(r.dataSize) : 0);
    return true;
}
// Reads into a root the caller already has, whose kind must be that of the record. One gives such
// a root its id itself. On failure the root stays with the caller, possibly partly filled.
bool GraphicReader::Tree(GraphicStruct* root) {
    uint32_t children = 0;
    return One(root, children) && Children(root, children);
}

// Makes the root from the record. One only leaves the id of a graphic it makes in pendingId_, so
// it is set here, once the root is attached to the drawing, and before Children, whose first
// record overwrites pendingId_. After a failure the root is destroyed and null returned.
GraphicStruct* GraphicReader::NewTree() {
    uint32_t children = 0;
    GraphicStruct* root = nullptr;
    if (!One(nullptr, children, &root)) return nullptr;
    hostdb::SetAttached(root, d_);
    if (pendingId_ && !GraphicSetID(root, pendingId_)) r_.Fail("a graphic id given twice");
    if (!r_.ok() || !Children(root, children)) {
        hostdb::DestroyGraphic(root);
        return nullptr;
    }
    return root;
}

// Each frame holds a parent and how many of its child records are still to be read. With two
// children A and B, and A1 below A, the stack goes from (root 2) to (root 1)(A 1) to (root 1)(A
// 0)(A1 0), then back to (root 1) for B.
bool GraphicReader::Children(GraphicStruct* root, uint32_t children) {
    struct Frame {
        GraphicStruct* parent;
        uint32_t left;
    };
    std::vector<Frame> stack{{root, children}};
    while (!stack.empty() && r_.ok()) {
        Frame& top = stack.back();
        if (top.left == 0) {
            stack.pop_back();
            continue;
        }
        // The graphic read next lies as many levels below the tree's root as there are frames.
        if (stack.size() > size_t(HOST_MAX_NESTING))
            return r_.Fail("graphics nested deeper than " + std::to_string(HOST_MAX_NESTING) + " levels");
        // Counted down, and the parent copied, before the push at the end of the round, which may
        // move the frames and leave top dangling.
        --top.left;
        GraphicStruct* parent = top.parent;
        GraphicStruct* g = nullptr;
        // From here on children is the new graphic's own count; the count passed in is already in
        // the first frame.
        if (!One(nullptr, children, &g)) return false;
        // Until it is linked the graphic belongs to nobody else, so it is destroyed here on
        // failure. Once linked it belongs to the tree, which is why a refused id below does not
        // destroy it.
        if (!hostdb::LinkChild(parent, nullptr, g, g->childClass, true)) {
            hostdb::DestroyGraphic(g);
            return r_.Fail("a graphic that cannot be linked");
        }
        if (pendingId_ && !hostdb::SetGraphicIdIn(g, d_, pendingId_)) return r_.Fail("a graphic id given twice");
        stack.push_back({g, children});
    }
    return r_.ok();
}

// Fills the root given, or makes a graphic and hands it out through made. Reads exactly the record
// that GraphicWriter::One writes and leaves in children the number of records that follow below
// it.
bool GraphicReader::One(GraphicStruct* root, uint32_t& children, GraphicStruct** made) {
    const int kind = r_.U8();
    const uint32_t parts = r_.U32();
    if (!r_.ok()) return false;
    // A part that is not known has a length that is not known either, so everything after it would
    // be misread. A version 1 file is held to its seven bits.
    if ((parts & ~kKnownParts) || (r_.version < 2 && (parts & ~kVersion1Parts)))
        return r_.Fail("a graphic with parts the file cannot hold");
    if (root && root->kind != kind) return r_.Fail("a root graphic of another kind");
    GraphicStruct* g = root;
    // Holds a graphic made here until the end, so that each early return destroys it. It stays
    // empty for a root given by the caller, which is never destroyed here.
    std::unique_ptr<GraphicStruct, void (*)(GraphicStruct*)> owned(nullptr, hostdb::DestroyGraphic);
    if (!g) {
        g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        owned.reset(g);
    }
    g->flags = r_.U32();
    const uint32_t childClass = r_.U32();
    // Read in both cases to keep the place in the file, but a given root keeps the class it has.
    // For the others, Children passes it on to LinkChild.
    if (!root) g->childClass = childClass;
    pendingId_ = r_.I32();
    if (pendingId_ < 0) return r_.Fail("a negative graphic id");
    g->closed = r_.U16();
    g->meshRows = r_.I32();
    g->meshCols = r_.I32();
    g->spaceMode = r_.I32();
    g->layer = r_.I32();
    // Layer 0 needs no entry. Others are looked up in the drawing, so its layers have to be there
    // before its graphics are read.
    if (r_.ok() && g->layer && !hostdb::FindEntry(d_->layers, g->layer)) return r_.Fail("a graphic on a layer that is not there");
    g->penColor = r_.I32();
    g->penStyle = r_.I32();
    g->penWidth = r_.F64();
    g->penScale = r_.F64();
    g->brushStyle = r_.I32();
    g->brushColor = r_.I32();
    g->brushWinding = r_.U16();
    const std::string cls = r_.Str();
    if (!r_.ok()) return false;
    LONG baseId = 0;
    if (!cls.empty()) {
        g->regenId = RegenMethodFromName(d_->app, cls.c_str());
        RegenClassRec* rec = g->regenId ? hostdb::FindRegenClass(d_->app, g->regenId) : nullptr;
        if (!rec) return r_.Fail("a graphic of the unknown class \"" + cls + "\"");
        baseId = rec->baseId;
    }
    g->dirty = parts & kMarkDirty;
    g->extentsDirty = parts & kMarkExtents;
    g->selected = parts & kMarkSelected;
    if (parts & kHasMatrix) {
        g->matrix = std::make_unique<MatrixStruct>();
        ReadMatrix(r_, *g->matrix);
    }
    // A vertex takes 26 bytes: 2 for the flags and 3 x 8 for the coordinates.
    const size_t vertices = r_.Count(26, "vertices");
    for (size_t i = 0; i < vertices && r_.ok(); ++i) {
        VertexStruct v;
        v.flags = r_.U16();
        v.x = r_.F64();
        v.y = r_.F64();
        v.z = r_.F64();
        g->vertices.Append(v);
    }
    if (parts & kHasArc) {
        if (!g->arc) g->arc = std::make_unique<ArcData>();
        ArcData& a = *g->arc;
        for (double* v : {&a.cx, &a.cy, &a.cz, &a.r1, &a.r2, &a.start, &a.end, &a.rotation})
            *v = r_.F64();
        a.closed = r_.U8() != 0;
    }
    if ((parts & kHasSurface) && !Surface(g)) return false;
    if ((parts & kHasRare) && !Rare(g, baseId)) return false;
    if ((parts & kHasText) && !Text(g)) return false;
    if ((parts & kHasInsert) && !Insert(g)) return false;
    if ((parts & kHasImage) && !Image(g)) return false;
    if ((parts & kHasBody) && !Body(g)) return false;
    if ((parts & kHasViewport) && !Viewport(g)) return false;
    if ((parts & kHasRareMore) && !More(g)) return false;
    // Done only after the last part, since the values tested are spread over the matrix, arc,
    // surface, insert, rare values and text.
    if (r_.ok()) {
        if (const char* problem = MeshProblem(g)) return r_.Fail(problem);
        if (const char* value = NonFiniteValue(g)) return r_.Fail(std::string("a graphic whose ") + value + " is no finite number");
    }
    children = uint32_t(r_.Count(kMinRecord, "child graphics"));
    if (!r_.ok()) return false;
    // Only for a root given by the caller. A graphic made here gets its id from NewTree or
    // Children, after it is attached or linked.
    if (root && pendingId_ && !GraphicSetID(root, pendingId_)) return r_.Fail("a graphic id given twice");
    if (made) *made = owned.release();
    return true;
}

bool GraphicReader::Surface(GraphicStruct* g) {
    SurfaceData& s = hostdb::SurfaceOf(g);
    s.objectFlags = r_.U32();
    // Three doubles of 8 bytes; unlike vertices, normals are written without flags.
    const size_t normals = r_.Count(24, "normals");
    for (size_t i = 0; i < normals && r_.ok(); ++i) {
        VertexStruct n;
        n.x = r_.F64();
        n.y = r_.F64();
        n.z = r_.F64();
        s.normals.push_back(n);
    }
    // The smallest facet takes 8 bytes, its two counts of 4 with nothing in them.
    const size_t facets = r_.Count(8, "facets");
    const int64_t vertexCount = int64_t(g->vertices.size());
    std::vector<LONG> indices;
    for (size_t i = 0; i < facets && r_.ok(); ++i) {
        const size_t count = r_.Count(4, "facet corners");
        indices.clear();
        for (size_t k = 0; k < count && r_.ok(); ++k) {
            const int32_t v = r_.I32();
            // A negative index n stands for corner -(n + 1) with its edge hidden.
            const int64_t corner = v < 0 ? -(int64_t(v) + 1) : v;
            if (corner >= vertexCount) return r_.Fail("a facet corner past the vertices");
            // The index is kept with its sign, as the hidden edge would be lost with the plain
            // corner number.
            indices.push_back(v);
        }
        const size_t facetNormals = r_.Count(4, "facet normals");
        if (!r_.ok()) return false;
        if (facetNormals && facetNormals != count) return r_.Fail("a facet whose normals do not match its corners");
        FacetStruct* f = s.NewFacet();
        f->linked = 1;
        f->count = LONG(count);
        // Up to four corners fit into the facet itself. A longer list goes into more as a whole,
        // not just from the fifth corner on.
        if (count <= 4) {
            std::copy(indices.begin(), indices.end(), f->inlineIndices);
        } else {
            f->extra = std::make_unique<FacetExtra>();
            f->extra->more = indices;
        }
        if (facetNormals) {
            // A facet of more than four corners already has its extra part; a new one would drop
            // those corners.
            if (!f->extra) f->extra = std::make_unique<FacetExtra>();
            for (size_t k = 0; k < facetNormals && r_.ok(); ++k) {
                const int32_t n = r_.I32();
                if (n < 0 || size_t(n) >= s.normals.size()) return r_.Fail("a facet normal past the normals");
                f->extra->normals.push_back(n);
            }
        }
    }
    return r_.ok();
}

bool GraphicReader::Rare(GraphicStruct* g, LONG baseId) {
    GraphicRare& r = hostdb::RareOf(g);
    // Used in turn for the length of the info text, of each extended data entry and of the data
    // block.
    size_t n = 0;
    const BYTE* info = r_.Run(n);
    if (!r_.ok()) return false;
    if (n) {
        // Refused without its closing zero, since the text would otherwise run on past its block.
        // The length must also fit the signed 32-bit number it is kept in.
        if (info[n - 1] != 0 || n > size_t(INT32_MAX)) return r_.Fail("an info text without its end");
        auto* block = static_cast<char*>(DBAPINewEx(n));
        if (!block) return r_.Fail("out of memory");
        std::memcpy(block, info, n);
        GraphicRecSetInfo(g, block, LONG(n));
    }
    r.brushBackground = r_.I32();
    r.scaleSystem = r_.U8();
    r.hatchCross = r_.U8();
    r.fileColorIndex = int16_t(r_.U16());
    r.widthGeometric = r_.I32();
    for (double* v : {&r.brushScale, &r.brushAngle, &r.brushOriginX, &r.brushOriginY, &r.thickness})
        *v = r_.F64();
    r.thicknessBody = r_.I32();
    r.solid = r_.I32();
    r.hyperlink = r_.Str();
    r.material = r_.Str();
    if (r_.U8()) {
        VertexStruct p;
        p.x = r_.F64();
        p.y = r_.F64();
        p.z = r_.F64();
        // Set only when all three coordinates were read, so a file that breaks off leaves no
        // made-up point.
        if (r_.ok()) GraphicSetReferencePoint(g, &p);
    }
    const size_t properties = r_.Count(12, "properties");
    r.properties.reserve(properties);
    for (size_t i = 0; i < properties && r_.ok(); ++i) {
        // The property is put into the list first and then read in place.
        r.properties.emplace_back();
        if (!ReadProperty(r_, r.properties.back(), baseId)) return false;
    }
    r.nextAddedProperty = r_.I32();
    const bool hasEed = r_.U8() != 0;
    const size_t eed = r_.Count(8, "extended data");
    if (!r_.ok()) return false;
    // Made even when no entries follow, which brings back an empty table.
    if (hasEed && !r.eed) r.eed = hostdb::NewTable(TableKind::Eed, nullptr, nullptr);
    if (eed && !hasEed) return r_.Fail("extended data without its table");
    for (size_t i = 0; i < eed && r_.ok(); ++i) {
        const int group = r_.I32();
        const BYTE* bytes = r_.Run(n);
        // An entry holds at most 65535 bytes.
        if (!r_.ok() || n > 0xFFFF) return r_.Fail("extended data of a bad size");
        void* rec = EEDFromPtr(group, bytes, int(n));
        // A record the table does not take is still ours and is disposed of here.
        if (!rec || !EEDNew(r.eed, group, rec)) {
            EEDDispose(&rec);
            return r_.Fail("extended data of group " + std::to_string(group) + " that is not well formed");
        }
    }
    const BYTE* data = r_.Run(n);
    if (!r_.ok()) return false;
    // An empty run leaves the graphic without a new data block; otherwise the bytes are copied
    // into a block of their own.
    if (n) {
        if (n > size_t(INT32_MAX)) return r_.Fail("a data block too large");
        r.data = DBAPINewEx(n);
        if (!r.data) return r_.Fail("out of memory");
        std::memcpy(r.data, data, n);
        r.dataSize = LONG(n);
    }
    return r_.ok();
}

bool GraphicReader::Text(GraphicStruct* g) {
    TextData& t = hostdb::TextOf(g);
    t.mode = r_.U16();
    t.style = r_.U16();
    t.format = r_.U16();
    t.hasFont = r_.Bool();
    t.font = r_.Str();
    t.charSet = r_.U8();
    t.fileFontNumber = r_.I16();
    t.slant = r_.F64();
    t.record.attributeFlags = r_.U16();
    t.attribute = r_.Bool();
    t.tag = r_.Str();
    t.prompt = r_.Str();
    t.laidOut = r_.Bool();
    for (double* v : {&t.width, &t.height, &t.angle})
        *v = r_.F64();
    t.justification = r_.U16();
    return r_.ok();
}

// An insert of one of the drawing's blocks (or of none it has), by the block's id.
bool GraphicReader::Insert(GraphicStruct* g) {
    // Built aside and given to the graphic only when read in full, so a failed read leaves its
    // insert as it was.
    auto data = std::make_unique<InsertData>();
    // Without the mark the insert refers to no block table, though its block id is still read.
    if (r_.Bool()) data->blocks = hostdb::RefOf(d_->blocks);
    data->block = r_.I32();
    ReadMatrix(r_, data->matrix);
    if (!r_.ok()) return false;
    g->insert = std::move(data);
    return true;
}

bool GraphicReader::Image(GraphicStruct* g) {
    const bool app = r_.Bool();
    size_t n = 0;
    const BYTE* dib = r_.Run(n);
    if (!r_.ok()) return false;
    // The size worked out from the picture must be exactly the length of the run, so a picture cut
    // short or followed by extra bytes is refused. An empty run is let through and gives an image
    // without a picture.
    if (n && hostdb::PackedDibSize(dib, n) != n) return r_.Fail("an image that is no picture");
    if (!g->image) g->image = std::make_unique<ImageData>();
    // The file holds only whether there was an application; the pointer is that of the drawing
    // being read.
    g->image->app = app ? d_->app : nullptr;
    g->image->dib.assign(dib, dib + n);
    return true;
}

bool GraphicReader::Body(GraphicStruct* g) {
    const bool group = r_.Bool();
    size_t n = 0;
    const BYTE* text = r_.Run(n);
    if (!r_.ok()) return false;
    std::string why;
    ModelerBody* body =
        hostmodeler::ReadBodyText(std::string_view(reinterpret_cast<const char*>(text), n), &why);
    if (!body) return r_.Fail("a solid whose body cannot be read: " + why);
    hostmodeler::SetBodyGroup(body, group);
    g->body.reset(body);
    return true;
}

bool GraphicReader::Viewport(GraphicStruct* g) {
    std::unique_ptr<ViewportGraphicData>& data = hostdb::RareOf(g).viewportGraphic;
    // A viewport the graphic already has is filled again and not replaced, which is why its layer
    // names are cleared below.
    if (!data) {
        data = std::make_unique<ViewportGraphicData>();
        data->viewport.owned = true;
    }
    ReadViewport(r_, data->viewport);
    data->view = r_.I32();
    data->layerSet = r_.I32();
    const size_t layers = r_.Count(4, "visible layers");
    data->paper.visibleLayers.clear();
    for (size_t i = 0; i < layers && r_.ok(); ++i)
        data->paper.visibleLayers.push_back(r_.Str());
    data->paper.scaleText = r_.Str();
    data->paper.scaleFixed = r_.Bool();
    data->paper.corner[0] = r_.F32();
    data->paper.corner[1] = r_.F32();
    return r_.ok();
}

bool GraphicReader::More(GraphicStruct* g) {
    GraphicRare& r = hostdb::RareOf(g);
    r.brushTransparency = r_.U8();
    const LONG tree = r_.I32();
    const bool ownStyles = r_.Bool();
    r.textStyleId = r_.I32();
    r.xrefPath = r_.Str();
    r.treeKind = r_.Str();
    r.propertyFlags = r_.U32();
    if (!r_.ok()) return false;
    // Percent, so 0 to 100 are taken and 101 is refused, though the byte could hold up to 255.
    if (r.brushTransparency > 100) return r_.Fail("a transparency above 100 percent");
    // A style outside the drawing's table gets an empty reference, to match the id of 0 the writer
    // puts out for it.
    r.textStyles = ownStyles ? hostdb::RefOf(d_->textStyles) : hostdb::TableRef();
    // The file gives only the entry's number, so the graphic is noted together with it in refs_;
    // styleTree itself is not set here.
    if (tree) refs_.styleTrees.emplace_back(g, tree);
    return true;
}

} // namespace drawingfile
