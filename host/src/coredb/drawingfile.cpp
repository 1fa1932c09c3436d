// The bytes of the host's own drawing file's "Contents" stream: a little-endian form of the host's
// own, written and read section by section. The file starts with the magic "GXDC" and a 16-bit
// version; each section is a 16-bit tag and a 32-bit length, so a reader skips sections it does not
// know. The reader checks every count and length against the bytes left and builds nothing from a
// value it cannot check; trees are read without recursion, however deep.
#include "records.h"

#include <coredb/drawingfile.h>

#include <cstring>

namespace {

constexpr BYTE kMagic[4] = {'G', 'X', 'D', 'C'};
constexpr uint16_t kVersion = 1;

enum Section : uint16_t {
    kSettings = 1,
    kVariables = 2,
    kLayers = 3,
    kLayerSets = 4,
    kLineStyles = 5,
    kUcs = 6,
    kViews = 7,
    kTrees = 8,
};

// ---- writing ------------------------------------------------------------------------------------
class Writer {
public:
    std::vector<BYTE> bytes;

    void U8(BYTE v) { bytes.push_back(v); }
    void U16(uint16_t v) { Raw(v); }
    void U32(uint32_t v) { Raw(v); }
    void I32(int32_t v) { Raw(v); }
    void F64(double v) { Raw(v); }
    void Str(std::string_view s) {
        U32(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Bytes(const void* p, size_t n) {
        U32(uint32_t(n));
        const auto* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Opens a section: its length is filled in by End.
    size_t Begin(uint16_t tag) {
        U16(tag);
        U32(0);
        return bytes.size();
    }
    void End(size_t start) {
        const uint32_t n = uint32_t(bytes.size() - start);
        for (int i = 0; i < 4; ++i)
            bytes[start - 4 + size_t(i)] = BYTE(n >> (8 * i));
    }

private:
    // Little-endian whatever the machine's order.
    template <class T>
    void Raw(T v) {
        uint64_t u = 0;
        std::memcpy(&u, &v, sizeof v);
        for (size_t i = 0; i < sizeof v; ++i)
            bytes.push_back(BYTE(u >> (8 * i)));
    }
};

// ---- reading ------------------------------------------------------------------------------------
class Reader {
public:
    Reader(const BYTE* p, size_t n) : p_(p), left_(n) {}

    bool ok() const { return ok_; }
    size_t left() const { return left_; }
    // Marks the input bad with the first reason given.
    bool Fail(std::string why) {
        if (ok_) why_ = std::move(why);
        ok_ = false;
        left_ = 0;
        return false;
    }
    const std::string& why() const { return why_; }

    BYTE U8() { return Raw<BYTE>(); }
    uint16_t U16() { return Raw<uint16_t>(); }
    uint32_t U32() { return Raw<uint32_t>(); }
    int32_t I32() { return Raw<int32_t>(); }
    double F64() { return Raw<double>(); }
    // A count of items of at least `each` bytes: more than the bytes left can hold is bad input.
    size_t Count(size_t each, const char* what) {
        const uint32_t n = U32();
        if (!ok_) return 0;
        if (each && n > left_ / each) {
            Fail(std::string("a count of ") + what + " larger than the bytes left");
            return 0;
        }
        return n;
    }
    std::string Str() {
        const size_t n = Count(1, "text bytes");
        std::string s(reinterpret_cast<const char*>(p_), n);
        Skip(n);
        return s;
    }
    // A byte run of Str's form, as a view into the input.
    const BYTE* Run(size_t& n) {
        n = Count(1, "data bytes");
        const BYTE* at = p_;
        Skip(n);
        return ok_ ? at : nullptr;
    }
    void Skip(size_t n) {
        if (n > left_) {
            Fail("the contents end early");
            return;
        }
        p_ += n;
        left_ -= n;
    }
    // A reader of the next n bytes; this one moves past them.
    Reader Sub(size_t n) {
        if (n > left_) {
            Fail("a section runs past the end");
            return Reader(nullptr, 0);
        }
        Reader sub(p_, n);
        Skip(n);
        return sub;
    }

private:
    template <class T>
    T Raw() {
        T v{};
        if (!ok_ || left_ < sizeof v) {
            Fail("the contents end early");
            return v;
        }
        uint64_t u = 0;
        for (size_t i = 0; i < sizeof v; ++i)
            u |= uint64_t(p_[i]) << (8 * i);
        std::memcpy(&v, &u, sizeof v);
        p_ += sizeof v;
        left_ -= sizeof v;
        return v;
    }

    const BYTE* p_;
    size_t left_;
    bool ok_ = true;
    std::string why_;
};

// ---- shared records -----------------------------------------------------------------------------
void WriteMatrix(Writer& w, const MatrixStruct& m) {
    for (double v : m.m)
        w.F64(v);
}
void ReadMatrix(Reader& r, MatrixStruct& m) {
    for (double& v : m.m)
        v = r.F64();
}
void WriteOptionalMatrix(Writer& w, const MatrixStruct* m) {
    w.U8(m ? 1 : 0);
    if (m) WriteMatrix(w, *m);
}
std::unique_ptr<MatrixStruct> ReadOptionalMatrix(Reader& r) {
    if (!r.U8()) return nullptr;
    auto m = std::make_unique<MatrixStruct>();
    ReadMatrix(r, *m);
    return m;
}

void WriteCamera(Writer& w, const CameraStruct& c) {
    for (const double* v : {c.position, c.target, c.up})
        for (int i = 0; i < 3; ++i)
            w.F64(v[i]);
    w.U32(c.modes[0]);
    w.U32(c.modes[1]);
    w.F64(c.angle);
    w.I32(c.render.kind);
    w.I32(c.render.mode);
    w.I32(c.render.quality);
    w.F64(c.parallelAngle);
    w.I32(c.centered);
    w.I32(c.renderModes.wireframeEngine);
    w.I32(c.renderModes.wireframeMode);
    w.I32(c.renderModes.hiddenLineEngine);
    w.I32(c.renderModes.hiddenLineMode);
    w.U16(c.renderModes.engines);
    w.U16(c.renderModes.modes);
}
void ReadCamera(Reader& r, CameraStruct& c) {
    for (double* v : {c.position, c.target, c.up})
        for (int i = 0; i < 3; ++i)
            v[i] = r.F64();
    c.modes[0] = r.U32();
    c.modes[1] = r.U32();
    c.angle = r.F64();
    c.render.kind = r.I32();
    c.render.mode = r.I32();
    c.render.quality = r.I32();
    c.parallelAngle = r.F64();
    c.centered = r.I32();
    c.renderModes.wireframeEngine = r.I32();
    c.renderModes.wireframeMode = r.I32();
    c.renderModes.hiddenLineEngine = r.I32();
    c.renderModes.hiddenLineMode = r.I32();
    c.renderModes.engines = r.U16();
    c.renderModes.modes = r.U16();
}

void WriteViewport(Writer& w, const ViewportStruct& vp) {
    const ExtentsStruct& e = vp.extents;
    for (double v : {e.x1, e.y1, e.z1, e.x2, e.y2, e.z2})
        w.F64(v);
    w.I32(e.dirty);
    w.I32(vp.spaceMode);
    w.U32(vp.flags);
    WriteOptionalMatrix(w, vp.matrix.get());
    w.U8(vp.camera ? 1 : 0);
    if (vp.camera) WriteCamera(w, *vp.camera);
    for (LONG v : {vp.rect.left, vp.rect.top, vp.rect.right, vp.rect.bottom})
        w.I32(v);
    w.I32(vp.logPixelsX);
    w.I32(vp.extentsMode);
    w.U32(vp.displayFlags);
    w.I32(vp.paperSpaceId);
    w.I32(vp.layerSetId);
    w.U8(vp.multiView ? 1 : 0);
}
void ReadViewport(Reader& r, ViewportStruct& vp) {
    ExtentsStruct& e = vp.extents;
    for (double* v : {&e.x1, &e.y1, &e.z1, &e.x2, &e.y2, &e.z2})
        *v = r.F64();
    e.dirty = r.I32();
    vp.spaceMode = r.I32();
    vp.flags = r.U32();
    vp.matrix = ReadOptionalMatrix(r);
    if (r.U8()) {
        vp.camera = std::make_unique<CameraStruct>();
        ReadCamera(r, *vp.camera);
    }
    for (LONG* v : {&vp.rect.left, &vp.rect.top, &vp.rect.right, &vp.rect.bottom})
        *v = r.I32();
    vp.logPixelsX = r.I32();
    vp.extentsMode = r.I32();
    vp.displayFlags = r.U32();
    vp.paperSpaceId = r.I32();
    vp.layerSetId = r.I32();
    vp.multiView = r.U8() != 0;
}

// ---- property values ----------------------------------------------------------------------------
// The bytes a scalar VARIANT type keeps in the value union (0: not a scalar the form holds).
size_t ScalarSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

// Value kinds of a stored property.
enum : BYTE { kValueNone = 0, kValueScalar = 1, kValueText = 2, kValueBlock = 3 };

bool WriteProperty(Writer& w, const GraphicProperty& p, LONG baseId, std::string& why) {
    w.U8(p.added ? 1 : 0);
    w.I32(p.added ? p.id : p.id - baseId);
    w.Str(p.name);
    w.U16(p.value.vt);
    if (p.block) {
        w.U8(kValueBlock);
        w.Bytes(p.block, DBAPIGetSize(p.block));
        return true;
    }
    const VARTYPE vt = p.value.vt;
    if (vt == VT_EMPTY || vt == VT_NULL) {
        w.U8(kValueNone);
        return true;
    }
    if (vt == VT_BSTR) {
        w.U8(kValueText);
        const UINT units = p.value.bstrVal ? SysStringLen(p.value.bstrVal) : 0;
        w.Bytes(p.value.bstrVal, size_t(units) * 2);
        return true;
    }
    if (const size_t n = ScalarSize(vt)) {
        w.U8(kValueScalar);
        w.Bytes(&p.value.bVal, n);
        return true;
    }
    char type[16];
    std::snprintf(type, sizeof type, "0x%x", unsigned(vt));
    why = std::string("cannot hold a property value of type ") + type;
    return false;
}

bool ReadProperty(Reader& r, GraphicProperty& p, LONG baseId) {
    p.added = r.U8() != 0;
    const int32_t id = r.I32();
    p.name = r.Str();
    const VARTYPE vt = r.U16();
    const BYTE kind = r.U8();
    if (!r.ok()) return false;
    if (!p.added && (id < 0 || int64_t(id) + baseId > INT32_MAX)) return r.Fail("a class property id out of range");
    p.id = p.added ? id : baseId + id;
    VariantInit(&p.value);
    size_t n = 0;
    switch (kind) {
    case kValueNone:
        if (vt != VT_EMPTY && vt != VT_NULL) return r.Fail("a property value without its bytes");
        p.value.vt = vt;
        return true;
    case kValueText: {
        const BYTE* b = r.Run(n);
        if (!r.ok() || vt != VT_BSTR || n % 2) return r.Fail("a property text that is no text");
        p.value.bstrVal = SysAllocStringLen(nullptr, UINT(n / 2));
        if (!p.value.bstrVal) return r.Fail("out of memory");
        if (n) std::memcpy(p.value.bstrVal, b, n);
        p.value.vt = VT_BSTR;
        return true;
    }
    case kValueScalar: {
        const BYTE* b = r.Run(n);
        if (!r.ok() || n == 0 || ScalarSize(vt) != n) return r.Fail("a property value of a type it cannot be");
        std::memcpy(&p.value.bVal, b, n);
        p.value.vt = vt;
        return true;
    }
    case kValueBlock: {
        const BYTE* b = r.Run(n);
        if (!r.ok() || ScalarSize(vt) != 4) return r.Fail("a property block of a type it cannot be");
        p.block = DBAPINewEx(n);
        if (!p.block) return r.Fail("out of memory");
        if (n) std::memcpy(p.block, b, n);
        p.value.vt = vt;
        p.value.lVal = HostHandleToI4(p.block);
        return true;
    }
    default:
        return r.Fail("a property value of an unknown kind");
    }
}

// ---- graphics -----------------------------------------------------------------------------------
// Why a graphic cannot be held yet (null: it can).
const char* Refused(const GraphicStruct* g) {
    const GraphicRare& r = hostdb::Rare(g);
    if (g->kind == GRAPHIC_KIND_TEXT || g->text) return "a text graphic";
    if (g->kind == GRAPHIC_KIND_INSERT || g->insert) return "an insert graphic";
    if (g->kind == GRAPHIC_KIND_IMAGE || g->image) return "an image graphic";
    if (g->body) return "a solid graphic";
    if (g->kind == GRAPHIC_KIND_VIEWPORT || r.viewportGraphic) return "a viewport graphic";
    if (r.styleTree) return "a graphic with a property style tree";
    if (!r.xrefPath.empty() || !r.treeKind.empty()) return "a block or property tree root";
    return nullptr;
}

// The kinds a stored graphic may be.
bool HeldKind(int kind) {
    switch (kind) {
    case GRAPHIC_KIND_PLAIN:
    case GRAPHIC_KIND_ARC:
    case GRAPHIC_KIND_MESH:
    case GRAPHIC_KIND_GROUP:
    case GRAPHIC_KIND_CUSTOM:
    case GRAPHIC_KIND_HIDDEN:
    case GRAPHIC_KIND_EED:
    case GRAPHIC_KIND_SURFACE:
    case GRAPHIC_KIND_INTERNAL:
        return true;
    default:
        return false;
    }
}

// Bits of a graphic record's optional parts.
enum : uint32_t {
    kHasMatrix = 0x1,
    kHasArc = 0x2,
    kHasSurface = 0x4,
    kHasRare = 0x8,
    kMarkDirty = 0x10,
    kMarkExtents = 0x20,
    kMarkSelected = 0x40,
};

class GraphicWriter {
public:
    GraphicWriter(Writer& w, DrawingStruct* d, std::string& why) : w_(w), d_(d), why_(why) {}

    // Which of a root's children a tree holds.
    enum class Children { All, Selected, None };

    // The tree below and with root, pre-order: each record, then its count of children, then them.
    bool Tree(const GraphicStruct* root, Children children = Children::All) {
        struct Frame {
            const GraphicStruct* next;
        };
        root_ = root;
        children_ = children;
        if (!One(root)) return false;
        std::vector<Frame> stack{{root->first}};
        while (!stack.empty()) {
            const GraphicStruct*& at = stack.back().next;
            while (at && !Written(at))
                at = at->next;
            if (!at) {
                stack.pop_back();
                continue;
            }
            const GraphicStruct* g = at;
            at = at->next;
            if (!One(g)) return false;
            stack.push_back({g->first});
        }
        return true;
    }

private:
    bool Written(const GraphicStruct* g) const {
        if (hostdb::Skipped(g)) return false;
        if (g->parent != root_ || children_ == Children::All) return true;
        return children_ == Children::Selected && g->selected;
    }

    bool One(const GraphicStruct* g) {
        if (const char* why = Refused(g)) {
            why_ = std::string("cannot hold ") + why + " (kind " + std::to_string(g->kind) + ")";
            return false;
        }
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
        w_.U8(g->kind);
        w_.U32(parts);
        w_.U32(g->flags);
        w_.U32(g->childClass);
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
        TableEntryRec* cls = g->regenId ? hostdb::FindEntry(d_->app->regenMethods, g->regenId) : nullptr;
        if (g->regenId && !cls) {
            why_ = "cannot hold a graphic of an unregistered class " + std::to_string(g->regenId);
            return false;
        }
        w_.Str(cls ? cls->name : std::string());
        if (g->matrix) WriteMatrix(w_, *g->matrix);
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
        if (g->rare && !Rare(g, cls ? static_cast<RegenClassRec*>(cls->payload.get())->baseId : 0)) return false;
        w_.U32(children);
        return true;
    }

    void Surface(const SurfaceData& s) {
        w_.U32(s.objectFlags);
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
            for (LONG k = 0; k < f.count; ++k)
                w_.I32(f.Indices()[k]);
            const std::vector<LONG>& normals = f.Normals();
            w_.U32(uint32_t(normals.size()));
            for (LONG n : normals)
                w_.I32(n);
        }
    }

    bool Rare(const GraphicStruct* g, LONG baseId) {
        const GraphicRare& r = *g->rare;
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
        for (const GraphicProperty& p : r.properties)
            if (!WriteProperty(w_, p, baseId, why_)) return false;
        w_.I32(r.nextAddedProperty);
        // Extended data: group and value bytes of each entry.
        uint32_t eed = 0;
        if (r.eed)
            for (auto& [serial, e] : r.eed->entries)
                if (auto* rec = dynamic_cast<EedEntryRec*>(e.payload.get()); rec && rec->data) ++eed;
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

    Writer& w_;
    DrawingStruct* d_;
    std::string& why_;
    const GraphicStruct* root_ = nullptr;
    Children children_ = Children::All;
};

class GraphicReader {
public:
    GraphicReader(Reader& r, DrawingStruct* d) : r_(r), d_(d) {}

    // A tree written by GraphicWriter::Tree: the first record applies to `root`, the rest become its
    // descendants.
    bool Tree(GraphicStruct* root) {
        uint32_t children = 0;
        if (!One(root, children)) return false;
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
            --top.left;
            GraphicStruct* parent = top.parent;
            GraphicStruct* g = nullptr;
            if (!One(nullptr, children, &g)) return false;
            if (!hostdb::LinkChild(parent, nullptr, g, g->childClass, true)) {
                hostdb::DestroyGraphic(g);
                return r_.Fail("a graphic that cannot be linked");
            }
            if (pendingId_ && !GraphicSetID(g, pendingId_)) return r_.Fail("a graphic id given twice");
            stack.push_back({g, children});
        }
        return r_.ok();
    }

private:
    // Reads one record into `root` (the tree's root, kept) or into a new graphic (*made).
    bool One(GraphicStruct* root, uint32_t& children, GraphicStruct** made = nullptr) {
        const int kind = r_.U8();
        const uint32_t parts = r_.U32();
        if (!r_.ok()) return false;
        if (!HeldKind(kind)) return r_.Fail("a graphic of kind " + std::to_string(kind) + " the file cannot hold");
        GraphicStruct* g = root;
        std::unique_ptr<GraphicStruct, void (*)(GraphicStruct*)> owned(nullptr, hostdb::DestroyGraphic);
        if (!g) {
            g = GraphicNewEx(nullptr, -1, kind, 0, 1);
            owned.reset(g);
        }
        g->flags = r_.U32();
        const uint32_t childClass = r_.U32();
        if (!root) g->childClass = childClass;
        pendingId_ = r_.I32();
        if (pendingId_ < 0) return r_.Fail("a negative graphic id");
        g->closed = r_.U16();
        g->meshRows = r_.I32();
        g->meshCols = r_.I32();
        g->spaceMode = r_.I32();
        g->layer = r_.I32();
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
        children = uint32_t(r_.Count(kMinRecord, "child graphics"));
        if (!r_.ok()) return false;
        if (root && pendingId_ && !GraphicSetID(root, pendingId_)) return r_.Fail("a graphic id given twice");
        if (made) *made = owned.release();
        return true;
    }

    bool Surface(GraphicStruct* g) {
        SurfaceData& s = hostdb::SurfaceOf(g);
        s.objectFlags = r_.U32();
        const size_t normals = r_.Count(24, "normals");
        for (size_t i = 0; i < normals && r_.ok(); ++i) {
            VertexStruct n;
            n.x = r_.F64();
            n.y = r_.F64();
            n.z = r_.F64();
            s.normals.push_back(n);
        }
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
                indices.push_back(v);
            }
            const size_t facetNormals = r_.Count(4, "facet normals");
            if (!r_.ok()) return false;
            if (facetNormals && facetNormals != count) return r_.Fail("a facet whose normals do not match its corners");
            FacetStruct* f = s.NewFacet();
            f->linked = 1;
            f->count = LONG(count);
            if (count <= 4) {
                std::copy(indices.begin(), indices.end(), f->inlineIndices);
            } else {
                f->extra = std::make_unique<FacetExtra>();
                f->extra->more = indices;
            }
            if (facetNormals) {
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

    bool Rare(GraphicStruct* g, LONG baseId) {
        GraphicRare& r = hostdb::RareOf(g);
        size_t n = 0;
        const BYTE* info = r_.Run(n);
        if (!r_.ok()) return false;
        if (n) {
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
            if (r_.ok()) GraphicSetReferencePoint(g, &p);
        }
        const size_t properties = r_.Count(12, "properties");
        r.properties.reserve(properties);
        for (size_t i = 0; i < properties && r_.ok(); ++i) {
            r.properties.emplace_back();
            if (!ReadProperty(r_, r.properties.back(), baseId)) return false;
        }
        r.nextAddedProperty = r_.I32();
        const bool hasEed = r_.U8() != 0;
        const size_t eed = r_.Count(8, "extended data");
        if (!r_.ok()) return false;
        if (hasEed && !r.eed) r.eed = hostdb::NewTable(TableKind::Eed, nullptr, nullptr);
        if (eed && !hasEed) return r_.Fail("extended data without its table");
        for (size_t i = 0; i < eed && r_.ok(); ++i) {
            const int group = r_.I32();
            const BYTE* bytes = r_.Run(n);
            if (!r_.ok() || n > 0xFFFF) return r_.Fail("extended data of a bad size");
            void* rec = EEDFromPtr(group, bytes, int(n));
            if (!rec || !EEDNew(r.eed, group, rec)) {
                EEDDispose(&rec);
                return r_.Fail("extended data of group " + std::to_string(group) + " that is not well formed");
            }
        }
        const BYTE* data = r_.Run(n);
        if (!r_.ok()) return false;
        if (n) {
            if (n > size_t(INT32_MAX)) return r_.Fail("a data block too large");
            r.data = DBAPINewEx(n);
            if (!r.data) return r_.Fail("out of memory");
            std::memcpy(r.data, data, n);
            r.dataSize = LONG(n);
        }
        return r_.ok();
    }

    // The fewest bytes a graphic record takes: a child count cannot promise more records than that.
    static constexpr size_t kMinRecord = 80;

    Reader& r_;
    DrawingStruct* d_;
    int32_t pendingId_ = 0;
};

// ---- tables -------------------------------------------------------------------------------------
template <class Payload>
void WriteTable(Writer& w, uint16_t tag, TableStruct* t, Payload&& payload) {
    const size_t at = w.Begin(tag);
    w.I32(t->nextId);
    w.U32(uint32_t(t->entries.size()));
    for (auto& [serial, e] : t->entries) {
        w.I32(e.id);
        w.Str(e.name);
        payload(e);
    }
    w.End(at);
}

// Replaces a table's entries by those read; `payload` makes each entry's payload (null: bad input).
template <class Payload>
bool ReadTable(Reader& r, TableStruct* t, Payload&& payload) {
    const int32_t nextId = r.I32();
    const size_t count = r.Count(8, "table entries");
    if (!r.ok()) return false;
    std::vector<LONG> ids;
    for (auto& [serial, e] : t->entries)
        ids.push_back(e.id);
    for (LONG id : ids)
        hostdb::RemoveEntry(t, id);
    for (size_t i = 0; i < count && r.ok(); ++i) {
        const int32_t id = r.I32();
        std::string name = r.Str();
        std::unique_ptr<EntryPayload> p = payload();
        if (!r.ok() || !p) return r.Fail("a table entry that is not well formed");
        if (id == hostdb::kAutoId || hostdb::FindEntry(t, id)) return r.Fail("a table entry id given twice");
        hostdb::AddEntry(t, std::move(name), std::move(p), id);
    }
    if (nextId > t->nextId) t->nextId = nextId;
    return r.ok();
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

} // namespace

bool HostWriteDrawingContents(DrawingStruct* d, std::vector<BYTE>& out, std::string& why, GraphicStruct* selectionOf) {
    out.clear();
    why.clear();
    if (!d) {
        why = "no drawing";
        return false;
    }
    Writer w;
    w.bytes.insert(w.bytes.end(), std::begin(kMagic), std::end(kMagic));
    w.U16(kVersion);
    WriteSettings(w, d);
    WriteVariables(w, d);
    WriteTable(w, kLayers, d->layers, [&](TableEntryRec& e) {
        const auto& l = *static_cast<LayerRec*>(e.payload.get());
        w.I32(l.colour);
        w.I32(l.lineStyle);
        w.I32(l.visible);
        w.U16(l.order);
        w.F64(l.width);
        w.I32(l.frozen);
        w.I32(l.readOnly);
        w.I32(l.blueprintStyle);
    });
    WriteTable(w, kLayerSets, d->layerSets, [&](TableEntryRec& e) {
        const auto& s = *static_cast<LayerSetRec*>(e.payload.get());
        std::vector<LONG> layers;
        for (LONG id : s.layers)
            if (id) layers.push_back(id);
        w.U32(uint32_t(layers.size()));
        for (LONG id : layers)
            w.I32(id);
    });
    WriteTable(w, kLineStyles, d->lineStyles, [&](TableEntryRec& e) {
        const auto& s = *static_cast<LineStyleRec*>(e.payload.get());
        w.U16(s.kind);
        w.I32(s.second);
        w.U32(uint32_t(s.dashes.size()));
        for (double v : s.dashes)
            w.F64(v);
    });
    WriteTable(w, kUcs, d->ucs, [&](TableEntryRec& e) {
        WriteOptionalMatrix(w, static_cast<UcsRec*>(e.payload.get())->matrix.get());
    });
    WriteTable(w, kViews, d->views, [&](TableEntryRec& e) {
        WriteViewport(w, *static_cast<ViewRec*>(e.payload.get())->viewport);
    });
    const size_t trees = w.Begin(kTrees);
    GraphicWriter graphics(w, d, why);
    using Children = GraphicWriter::Children;
    for (const GraphicStruct* root : {d->modelRoot, d->paperRoot, d->graphicList}) {
        const Children children = !selectionOf ? Children::All : root == selectionOf ? Children::Selected : Children::None;
        if (!graphics.Tree(root, children)) return false;
    }
    w.End(trees);
    out = std::move(w.bytes);
    return true;
}

bool HostReadDrawingContents(DrawingStruct* d, const BYTE* data, size_t size, std::string& why) {
    why.clear();
    if (!d || (!data && size)) {
        why = "no drawing";
        return false;
    }
    Reader r(data, size);
    BYTE magic[4];
    for (BYTE& b : magic)
        b = r.U8();
    const uint16_t version = r.U16();
    if (!r.ok() || std::memcmp(magic, kMagic, 4) != 0) {
        why = "not the contents of a drawing";
        return false;
    }
    if (version != kVersion) {
        why = "contents of version " + std::to_string(version) + ", which this host cannot read";
        return false;
    }
    bool trees = false;
    while (r.ok() && r.left() > 0) {
        const uint16_t tag = r.U16();
        const uint32_t length = r.U32();
        Reader s = r.Sub(length);
        if (!r.ok()) break;
        bool ok = true;
        switch (tag) {
        case kSettings:
            ok = ReadSettings(s, d);
            break;
        case kVariables:
            ok = ReadVariables(s, d);
            break;
        case kLayers:
            ok = ReadTable(s, d->layers, [&]() -> std::unique_ptr<EntryPayload> {
                auto l = std::make_unique<LayerRec>();
                l->colour = s.I32();
                l->lineStyle = s.I32();
                l->visible = s.I32();
                l->order = s.U16();
                l->width = s.F64();
                l->frozen = s.I32();
                l->readOnly = s.I32();
                l->blueprintStyle = s.I32();
                return l;
            });
            break;
        case kLayerSets:
            ok = ReadTable(s, d->layerSets, [&]() -> std::unique_ptr<EntryPayload> {
                auto set = std::make_unique<LayerSetRec>();
                const size_t n = s.Count(4, "layers of a set");
                for (size_t i = 0; i < n && s.ok(); ++i) {
                    const int32_t id = s.I32();
                    if (id == 0) return nullptr;
                    set->layers.push_back(id);
                }
                set->layers.push_back(0);
                return set;
            });
            break;
        case kLineStyles:
            ok = ReadTable(s, d->lineStyles, [&]() -> std::unique_ptr<EntryPayload> {
                auto style = std::make_unique<LineStyleRec>();
                style->kind = s.U16();
                style->second = s.I32();
                const size_t n = s.Count(8, "dash items");
                for (size_t i = 0; i < n && s.ok(); ++i)
                    style->dashes.push_back(s.F64());
                return style;
            });
            break;
        case kUcs:
            ok = ReadTable(s, d->ucs, [&]() -> std::unique_ptr<EntryPayload> {
                auto ucs = std::make_unique<UcsRec>();
                ucs->matrix = ReadOptionalMatrix(s);
                return ucs;
            });
            break;
        case kViews:
            ok = ReadTable(s, d->views, [&]() -> std::unique_ptr<EntryPayload> {
                auto view = std::make_unique<ViewRec>();
                view->viewport = std::make_unique<ViewportStruct>();
                view->viewport->owned = true;
                ReadViewport(s, *view->viewport);
                return view;
            });
            break;
        case kTrees: {
            GraphicReader graphics(s, d);
            for (GraphicStruct* root : {d->modelRoot, d->paperRoot, d->graphicList})
                if (!graphics.Tree(root)) break;
            ok = s.ok();
            trees = ok;
            break;
        }
        default: // a section of a later version: skipped
            break;
        }
        if (!ok || !s.ok()) {
            why = s.why().empty() ? "the contents are damaged" : s.why();
            return false;
        }
    }
    if (!r.ok()) {
        why = r.why();
        return false;
    }
    if (!trees) {
        why = "the contents hold no graphics";
        return false;
    }
    return true;
}

bool HostIsOwnDrawingFile(const char* path) {
    if (!path) return false;
    const std::string_view p(path);
    const size_t n = std::strlen(kDrawingFileExtension);
    return p.size() > n && hostdb::EqualNoCase(p.substr(p.size() - n), kDrawingFileExtension);
}
