// The bytes of the host's own drawing file's "Contents" stream: a little-endian form of the host's
// own, written and read section by section. The file starts with the magic "GXDC" and a 16-bit
// version; each section is a 16-bit tag and a 32-bit length, so a reader skips sections it does not
// know, and no section may come twice; from version 2 on an empty end section closes the contents. The reader checks every count and length against the bytes
// left and builds nothing from a value it cannot check; trees are read without recursion, however
// deep, nested arrays and bodies to a fixed depth. Version 1 (before texts, inserts, images, solids,
// viewport graphics, style trees, arrays, blocks, brush and text styles, property trees, print spaces
// and the drawing's other records) still reads: its records are those of version 2 without the parts
// it did not have.
#include "records.h"

#include <coredb/drawingfile.h>
#include <coredb/properties.h>

#include <coredb/blocks.h>
#include <gxole.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <type_traits>

namespace {

constexpr BYTE kMagic[4] = {'G', 'X', 'D', 'C'};
constexpr uint16_t kVersion = 2;
constexpr uint16_t kOldestVersion = 1;

enum Section : uint16_t {
    kSettings = 1,
    kVariables = 2,
    kLayers = 3,
    kLayerSets = 4,
    kLineStyles = 5,
    kUcs = 6,
    kViews = 7,
    kTrees = 8,
    // Version 2 on.
    kBrushStyles = 9,
    kTextStyles = 10,
    kPropertyTrees = 11,
    kBlocks = 12,
    kPrintSpaces = 13,
    kMacros = 14,
    kPropertyStyles = 15,
    kDrawingRecords = 16,
    kEnd = 0xFFFF, // the last section, empty: contents cut short at a section's end are told apart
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
    void F32(float v) { Raw(v); }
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
    uint16_t version = kVersion; // of the contents read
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
    int16_t I16() { return int16_t(Raw<uint16_t>()); }
    float F32() { return Raw<float>(); }
    bool Bool() { return U8() != 0; }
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
        sub.version = version;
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
    w.I32(c.wireFramePerspective);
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
    if (r.version >= 2) c.wireFramePerspective = r.I32();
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
    w.I32(vp.cameraId);
    w.U32(vp.stateWord);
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
    if (r.version >= 2) {
        vp.cameraId = r.I32();
        vp.stateWord = r.U32();
    }
}

// ---- property values ----------------------------------------------------------------------------
// Value kinds of a stored property.
enum : BYTE { kValueNone = 0, kValueScalar = 1, kValueText = 2, kValueBlock = 3, kValueArray = 4 };

// Arrays in arrays (of VARIANTs) are held this deep, arrays of this many dimensions.
constexpr int kMaxArrayDepth = 8;
constexpr UINT kMaxArrayDimensions = 32;

// The bytes an element of an array of `vt` takes at least in the file.
size_t LeastElementBytes(VARTYPE vt) {
    if (vt == VT_BSTR) return 4;
    if (vt == VT_VARIANT) return 3;
    return gx::VariantScalarSize(vt);
}

bool WriteValue(Writer& w, const VARIANT& v, int depth, std::string& why);

// The type of an array's elements as the array itself keeps it (which may differ from the type its
// VARIANT names).
VARTYPE ElementType(SAFEARRAY* a, VARTYPE vt) {
    VARTYPE element = VT_EMPTY;
    if (SUCCEEDED(SafeArrayGetVartype(a, &element))) return element;
    if (a->fFeatures & FADF_BSTR) return VT_BSTR;
    if (a->fFeatures & FADF_VARIANT) return VT_VARIANT;
    return vt & VT_TYPEMASK;
}

// An array: its elements' type, its dimensions (lower bound and count of each, first dimension
// first), then its elements in memory order: scalars as one run of bytes, texts each as a run,
// VARIANTs each as their type and value.
bool WriteArray(Writer& w, VARTYPE vt, SAFEARRAY* a, int depth, std::string& why) {
    const VARTYPE element = a ? ElementType(a, vt) : VARTYPE(VT_EMPTY);
    const UINT dims = a ? SafeArrayGetDim(a) : 0;
    if (depth >= kMaxArrayDepth) {
        why = "cannot hold arrays nested deeper than " + std::to_string(kMaxArrayDepth);
        return false;
    }
    const size_t elementBytes = element == VT_BSTR      ? sizeof(BSTR)
                                : element == VT_VARIANT ? sizeof(VARIANT)
                                                        : gx::VariantScalarSize(element);
    if (!a || dims == 0 || dims > kMaxArrayDimensions || !LeastElementBytes(element) ||
        SafeArrayGetElemsize(a) != elementBytes) {
        char type[16];
        std::snprintf(type, sizeof type, "0x%x", unsigned(vt));
        why = std::string("cannot hold an array value of type ") + type;
        return false;
    }
    w.U16(element);
    w.U16(uint16_t(dims));
    size_t count = 1;
    for (UINT d = 1; d <= dims; ++d) {
        LONG low = 0, high = 0;
        SafeArrayGetLBound(a, d, &low);
        SafeArrayGetUBound(a, d, &high);
        const size_t n = size_t(int64_t(high) - low + 1);
        w.I32(low);
        w.U32(uint32_t(n));
        count *= n;
    }
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a, &data))) {
        why = "cannot hold an array that cannot be read";
        return false;
    }
    bool ok = true;
    if (element == VT_BSTR) {
        for (size_t i = 0; i < count; ++i) {
            const BSTR s = static_cast<BSTR*>(data)[i];
            w.Bytes(s, s ? size_t(SysStringLen(s)) * 2 : 0);
        }
    } else if (element == VT_VARIANT) {
        for (size_t i = 0; i < count && ok; ++i)
            ok = WriteValue(w, static_cast<VARIANT*>(data)[i], depth + 1, why);
    } else {
        w.Bytes(data, count * gx::VariantScalarSize(element));
    }
    SafeArrayUnaccessData(a);
    return ok;
}

// A value's kind and bytes (its type is written before it).
bool WriteValueBody(Writer& w, const VARIANT& v, int depth, std::string& why) {
    const VARTYPE vt = v.vt;
    if (vt == VT_EMPTY || vt == VT_NULL) {
        w.U8(kValueNone);
        return true;
    }
    if (vt == VT_BSTR) {
        w.U8(kValueText);
        const UINT units = v.bstrVal ? SysStringLen(v.bstrVal) : 0;
        w.Bytes(v.bstrVal, size_t(units) * 2);
        return true;
    }
    if (const size_t n = gx::VariantScalarSize(vt)) {
        w.U8(kValueScalar);
        w.Bytes(&v.bVal, n);
        return true;
    }
    if ((vt & VT_ARRAY) && !(vt & VT_BYREF)) {
        w.U8(kValueArray);
        return WriteArray(w, vt, v.parray, depth, why);
    }
    char type[16];
    std::snprintf(type, sizeof type, "0x%x", unsigned(vt));
    why = std::string("cannot hold a property value of type ") + type;
    return false;
}

bool WriteValue(Writer& w, const VARIANT& v, int depth, std::string& why) {
    w.U16(v.vt);
    return WriteValueBody(w, v, depth, why);
}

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
    return WriteValueBody(w, p.value, 0, why);
}

bool ReadValueBody(Reader& r, VARTYPE vt, BYTE kind, VARIANT& v, int depth);

// An array written by WriteArray into a new SAFEARRAY (null: bad input).
SAFEARRAY* ReadArray(Reader& r, VARTYPE vt, int depth) {
    const VARTYPE element = r.U16();
    const size_t least = LeastElementBytes(element);
    const UINT dims = r.U16();
    if (!r.ok()) return nullptr;
    if (depth >= kMaxArrayDepth || (vt & ~(VT_ARRAY | VT_TYPEMASK)) || !least || dims == 0 ||
        dims > kMaxArrayDimensions) {
        r.Fail("an array value the file cannot hold");
        return nullptr;
    }
    SAFEARRAYBOUND bounds[kMaxArrayDimensions];
    uint64_t count = 1;
    for (UINT d = 0; d < dims; ++d) {
        bounds[d].lLbound = r.I32();
        bounds[d].cElements = r.U32();
        count *= bounds[d].cElements;
        // Each element takes bytes of the file: no more of them than the bytes left can hold.
        if (r.ok() && count > r.left() / least) {
            r.Fail("an array larger than the bytes left");
            return nullptr;
        }
    }
    if (!r.ok()) return nullptr;
    for (UINT d = 0; d < dims; ++d)
        if (int64_t(bounds[d].lLbound) + bounds[d].cElements - 1 > INT32_MAX) {
            r.Fail("an array whose indices run past their range");
            return nullptr;
        }
    SAFEARRAY* a = SafeArrayCreate(element, dims, bounds);
    void* data = nullptr;
    if (!a || FAILED(SafeArrayAccessData(a, &data))) {
        SafeArrayDestroy(a);
        r.Fail("out of memory");
        return nullptr;
    }
    const size_t n = size_t(count);
    if (element == VT_BSTR) {
        for (size_t i = 0; i < n && r.ok(); ++i) {
            size_t bytes = 0;
            const BYTE* b = r.Run(bytes);
            if (!r.ok() || bytes % 2) {
                r.Fail("an array text that is no text");
                break;
            }
            BSTR s = SysAllocStringLen(nullptr, UINT(bytes / 2));
            if (!s) {
                r.Fail("out of memory");
                break;
            }
            if (bytes) std::memcpy(s, b, bytes);
            static_cast<BSTR*>(data)[i] = s;
        }
    } else if (element == VT_VARIANT) {
        for (size_t i = 0; i < n && r.ok(); ++i) {
            const VARTYPE type = r.U16();
            const BYTE kind = r.U8();
            if (r.ok()) ReadValueBody(r, type, kind, static_cast<VARIANT*>(data)[i], depth + 1);
        }
    } else {
        size_t bytes = 0;
        const BYTE* b = r.Run(bytes);
        if (r.ok() && bytes != n * gx::VariantScalarSize(element)) r.Fail("an array of the wrong size");
        if (r.ok() && bytes) std::memcpy(data, b, bytes);
    }
    SafeArrayUnaccessData(a);
    if (!r.ok()) {
        SafeArrayDestroy(a);
        return nullptr;
    }
    return a;
}

// A value of type vt and kind `kind` into v (empty before; left empty when the bytes are bad).
bool ReadValueBody(Reader& r, VARTYPE vt, BYTE kind, VARIANT& v, int depth) {
    VariantInit(&v);
    size_t n = 0;
    switch (kind) {
    case kValueNone:
        if (vt != VT_EMPTY && vt != VT_NULL) return r.Fail("a property value without its bytes");
        v.vt = vt;
        return true;
    case kValueText: {
        const BYTE* b = r.Run(n);
        if (!r.ok() || vt != VT_BSTR || n % 2) return r.Fail("a property text that is no text");
        v.bstrVal = SysAllocStringLen(nullptr, UINT(n / 2));
        if (!v.bstrVal) return r.Fail("out of memory");
        if (n) std::memcpy(v.bstrVal, b, n);
        v.vt = VT_BSTR;
        return true;
    }
    case kValueScalar: {
        const BYTE* b = r.Run(n);
        if (!r.ok() || n == 0 || gx::VariantScalarSize(vt) != n) return r.Fail("a property value of a type it cannot be");
        std::memcpy(&v.bVal, b, n);
        v.vt = vt;
        return true;
    }
    case kValueArray: {
        // The VARIANT's own type names an element type the file holds, so that clearing it frees the array.
        if (r.version < 2 || !(vt & VT_ARRAY) || !LeastElementBytes(vt & VT_TYPEMASK))
            return r.Fail("a property array of a type it cannot be");
        SAFEARRAY* a = ReadArray(r, vt, depth);
        if (!a) return false;
        v.parray = a;
        v.vt = vt;
        return true;
    }
    default:
        return r.Fail("a property value of an unknown kind");
    }
}

bool ReadProperty(Reader& r, GraphicProperty& p, LONG baseId) {
    p.added = r.U8() != 0;
    const int32_t id = r.I32();
    p.name = r.Str();
    const VARTYPE vt = r.U16();
    const BYTE kind = r.U8();
    VariantInit(&p.value);
    if (!r.ok()) return false;
    if (!p.added && (id < 0 || int64_t(id) + baseId > INT32_MAX)) return r.Fail("a class property id out of range");
    p.id = p.added ? id : baseId + id;
    if (kind != kValueBlock) return ReadValueBody(r, vt, kind, p.value, 0);
    size_t n = 0;
    const BYTE* b = r.Run(n);
    if (!r.ok() || gx::VariantScalarSize(vt) != 4) return r.Fail("a property block of a type it cannot be");
    p.block = DBAPINewEx(n);
    if (!p.block) return r.Fail("out of memory");
    if (n) std::memcpy(p.block, b, n);
    p.value.vt = vt;
    p.value.lVal = HostHandleToI4(p.block);
    return true;
}

// ---- graphics -----------------------------------------------------------------------------------
// Bits of a graphic record's optional parts.
enum : uint32_t {
    kHasMatrix = 0x1,
    kHasArc = 0x2,
    kHasSurface = 0x4,
    kHasRare = 0x8,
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
constexpr uint32_t kVersion1Parts = 0x7F;
constexpr uint32_t kKnownParts = 0x1FFF;

// What a graphic's rare values hold beyond those of version 1, as written.
struct RareMore {
    BYTE transparency = 0;
    LONG styleTree = 0;   // the property-tree entry of its style tree (0: none)
    bool ownStyles = false; // its text style is one of the drawing's
    LONG textStyle = 0;
    std::string xrefPath;
    std::string treeKind;
    DWORD propertyFlags = 0;

    bool Empty() const {
        return !transparency && !styleTree && !ownStyles && !textStyle && xrefPath.empty() && treeKind.empty() &&
               !propertyFlags;
    }
};

// What is wrong with a graphic's mesh size (null: nothing): a size below zero, or a mesh whose rows x
// columns are not its vertices, which every walk of its grid relies on.
const char* MeshProblem(const GraphicStruct* g) {
    if (g->meshRows < 0 || g->meshCols < 0) return "a mesh size below zero";
    if (g->kind == GRAPHIC_KIND_MESH && int64_t(g->meshRows) * g->meshCols != int64_t(g->vertices.size()))
        return "a mesh whose rows x columns are not its vertices";
    return nullptr;
}

bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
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
    for (const VertexStruct& v : g->vertices)
        if (!Finite({v.x, v.y, v.z})) return "point";
    if (g->matrix && !FiniteMatrix(*g->matrix)) return "matrix";
    if (const ArcData* a = g->arc.get(); a && !Finite({a->cx, a->cy, a->cz, a->r1, a->r2, a->start, a->end, a->rotation}))
        return "arc";
    if (g->surface)
        for (const VertexStruct& n : g->surface->normals)
            if (!Finite({n.x, n.y, n.z})) return "normal";
    if (g->insert && !FiniteMatrix(g->insert->matrix)) return "placement";
    if (g->rare && g->rare->ownRefPoint.v) {
        const VertexStruct& p = *g->rare->ownRefPoint.v;
        if (!Finite({p.x, p.y, p.z})) return "reference point";
    }
    if (const TextData* t = g->text.get(); t && !Finite({t->width, t->height, t->angle, t->slant}))
        return "text size";
    return nullptr;
}

// The entry of the drawing's property trees that holds each tree.
std::map<const GraphicStruct*, LONG> TreeEntries(DrawingStruct* d) {
    std::map<const GraphicStruct*, LONG> ids;
    if (d->db && d->db->propertyTrees)
        for (auto& [serial, e] : d->db->propertyTrees->entries)
            if (auto* rec = dynamic_cast<PropertyTreeRec*>(e.payload.get()); rec && rec->tree) ids.emplace(rec->tree, e.id);
    return ids;
}

class GraphicWriter {
public:
    GraphicWriter(Writer& w, DrawingStruct* d, std::string& why)
        : w_(w), d_(d), why_(why), trees_(TreeEntries(d)) {}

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
            // g lies as many levels below the root as there are frames: no deeper than a reader takes.
            if (stack.size() > size_t(HOST_MAX_NESTING)) {
                why_ = "cannot hold graphics nested deeper than " + std::to_string(HOST_MAX_NESTING) + " levels";
                return false;
            }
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
        if (const char* problem = MeshProblem(g)) {
            why_ = std::string("cannot hold ") + problem;
            return false;
        }
        if (const char* value = NonFiniteValue(g)) {
            why_ = std::string("cannot hold a graphic whose ") + value + " is no finite number";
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
        if (g->text) parts |= kHasText;
        if (g->insert) parts |= kHasInsert;
        if (g->image) parts |= kHasImage;
        if (g->body) parts |= kHasBody;
        if (g->rare && g->rare->viewportGraphic) parts |= kHasViewport;
        const RareMore more = More(g);
        if (!more.Empty()) parts |= kHasRareMore;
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
        if (g->text) Text(*g->text);
        if (const InsertData* ins = g->insert.get()) {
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

    RareMore More(const GraphicStruct* g) const {
        RareMore m;
        const GraphicRare* r = g->rare.get();
        if (!r) return m;
        m.transparency = r->brushTransparency;
        if (r->styleTree)
            if (auto it = trees_.find(r->styleTree); it != trees_.end()) m.styleTree = it->second;
        m.ownStyles = hostdb::Resolve(r->textStyles) == d_->textStyles;
        m.textStyle = m.ownStyles ? r->textStyleId : 0;
        m.xrefPath = r->xrefPath;
        m.treeKind = r->treeKind;
        m.propertyFlags = r->propertyFlags;
        return m;
    }

    void Text(const TextData& t) {
        w_.U16(t.mode);
        w_.U16(t.style);
        w_.U16(t.format);
        w_.U8(t.hasFont ? 1 : 0);
        w_.Str(t.font);
        w_.U8(t.charSet);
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
    bool Body(const GraphicStruct* g) {
        std::string text, reason;
        if (!hostmodeler::WriteBodyText(g->body.get(), text, &reason)) {
            why_ = "cannot hold a solid whose body " + (reason.empty() ? std::string("the modeller cannot write") : "is refused: " + reason);
            return false;
        }
        w_.U8(hostmodeler::BodyIsGroup(g->body.get()) ? 1 : 0);
        w_.Str(text);
        return true;
    }

    void Viewport(const ViewportGraphicData& v) {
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
    std::map<const GraphicStruct*, LONG> trees_;
};

// What the sections read refer to across sections, settled once all are read: the graphics with a
// style tree (by its property-tree entry) and the current tree's entry.
struct CrossReferences {
    std::vector<std::pair<GraphicStruct*, LONG>> styleTrees;
    LONG currentTree = 0;
};

class GraphicReader {
public:
    GraphicReader(Reader& r, DrawingStruct* d, CrossReferences& refs) : r_(r), d_(d), refs_(refs) {}

    // A tree written by GraphicWriter::Tree: the first record applies to `root` (of the same kind), the
    // rest become its descendants.
    bool Tree(GraphicStruct* root) {
        uint32_t children = 0;
        return One(root, children) && Children(root, children);
    }

    // Such a tree whose root is a new graphic, attached to the drawing (the caller's to own); null for
    // bad input.
    GraphicStruct* NewTree() {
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

private:
    bool Children(GraphicStruct* root, uint32_t children) {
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
            --top.left;
            GraphicStruct* parent = top.parent;
            GraphicStruct* g = nullptr;
            if (!One(nullptr, children, &g)) return false;
            if (!hostdb::LinkChild(parent, nullptr, g, g->childClass, true)) {
                hostdb::DestroyGraphic(g);
                return r_.Fail("a graphic that cannot be linked");
            }
            if (pendingId_ && !hostdb::SetGraphicIdIn(g, d_, pendingId_)) return r_.Fail("a graphic id given twice");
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
        if ((parts & ~kKnownParts) || (r_.version < 2 && (parts & ~kVersion1Parts)))
            return r_.Fail("a graphic with parts the file cannot hold");
        if (root && root->kind != kind) return r_.Fail("a root graphic of another kind");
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
        if ((parts & kHasText) && !Text(g)) return false;
        if ((parts & kHasInsert) && !Insert(g)) return false;
        if ((parts & kHasImage) && !Image(g)) return false;
        if ((parts & kHasBody) && !Body(g)) return false;
        if ((parts & kHasViewport) && !Viewport(g)) return false;
        if ((parts & kHasRareMore) && !More(g)) return false;
        if (r_.ok()) {
            if (const char* problem = MeshProblem(g)) return r_.Fail(problem);
            if (const char* value = NonFiniteValue(g)) return r_.Fail(std::string("a graphic whose ") + value + " is no finite number");
        }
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

    bool Text(GraphicStruct* g) {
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
    bool Insert(GraphicStruct* g) {
        auto data = std::make_unique<InsertData>();
        if (r_.Bool()) data->blocks = hostdb::RefOf(d_->blocks);
        data->block = r_.I32();
        ReadMatrix(r_, data->matrix);
        if (!r_.ok()) return false;
        g->insert = std::move(data);
        return true;
    }

    bool Image(GraphicStruct* g) {
        const bool app = r_.Bool();
        size_t n = 0;
        const BYTE* dib = r_.Run(n);
        if (!r_.ok()) return false;
        if (n && hostdb::PackedDibSize(dib, n) != n) return r_.Fail("an image that is no picture");
        if (!g->image) g->image = std::make_unique<ImageData>();
        g->image->app = app ? d_->app : nullptr;
        g->image->dib.assign(dib, dib + n);
        return true;
    }

    bool Body(GraphicStruct* g) {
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

    bool Viewport(GraphicStruct* g) {
        std::unique_ptr<ViewportGraphicData>& data = hostdb::RareOf(g).viewportGraphic;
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

    bool More(GraphicStruct* g) {
        GraphicRare& r = hostdb::RareOf(g);
        r.brushTransparency = r_.U8();
        const LONG tree = r_.I32();
        const bool ownStyles = r_.Bool();
        r.textStyleId = r_.I32();
        r.xrefPath = r_.Str();
        r.treeKind = r_.Str();
        r.propertyFlags = r_.U32();
        if (!r_.ok()) return false;
        if (r.brushTransparency > 100) return r_.Fail("a transparency above 100 percent");
        r.textStyles = ownStyles ? hostdb::RefOf(d_->textStyles) : hostdb::TableRef();
        if (tree) refs_.styleTrees.emplace_back(g, tree);
        return true;
    }

    // The fewest bytes a graphic record takes: a child count cannot promise more records than that.
    static constexpr size_t kMinRecord = 80;

    Reader& r_;
    DrawingStruct* d_;
    CrossReferences& refs_;
    int32_t pendingId_ = 0;
};

// ---- tables -------------------------------------------------------------------------------------
// A table: its next id and its entries (id, name, payload). `payload` writes an entry's payload and
// answers false (the reason given) when it cannot.
template <class Payload>
bool WriteTable(Writer& w, uint16_t tag, TableStruct* t, Payload&& payload) {
    const size_t at = w.Begin(tag);
    w.I32(t->nextId);
    w.U32(uint32_t(t->entries.size()));
    for (auto& [serial, e] : t->entries) {
        w.I32(e.id);
        w.Str(e.name);
        if constexpr (std::is_same_v<decltype(payload(e)), bool>) {
            if (!payload(e)) return false;
        } else {
            payload(e);
        }
    }
    w.End(at);
    return true;
}

// Replaces a table's entries by those read; `payload` makes each entry's payload from the entry's id
// and name (null: bad input).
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
        if (!r.ok()) return false;
        if (id == hostdb::kAutoId || hostdb::FindEntry(t, id)) return r.Fail("a table entry id given twice");
        std::unique_ptr<EntryPayload> p = payload(LONG(id), name);
        if (!r.ok() || !p) return r.Fail("a table entry that is not well formed");
        hostdb::AddEntry(t, std::move(name), std::move(p), id);
    }
    if (nextId > t->nextId) t->nextId = nextId;
    return r.ok();
}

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
    if (!WriteTable(w, kBrushStyles, d->brushStyles, [&](TableEntryRec& e) { return WriteBrushStyle(w, e, why); }))
        return false;
    WriteTable(w, kTextStyles, d->textStyles, [&](TableEntryRec& e) { WriteTextStyle(w, e, d); });
    WriteTable(w, kUcs, d->ucs, [&](TableEntryRec& e) {
        WriteOptionalMatrix(w, static_cast<UcsRec*>(e.payload.get())->matrix.get());
    });
    WriteTable(w, kViews, d->views, [&](TableEntryRec& e) {
        WriteViewport(w, *static_cast<ViewRec*>(e.payload.get())->viewport);
    });
    GraphicWriter graphics(w, d, why);
    if (d->db && d->db->propertyTrees &&
        !WriteTable(w, kPropertyTrees, d->db->propertyTrees,
                    [&](TableEntryRec& e) { return WritePropertyTree(w, e, d, graphics); }))
        return false;
    if (!WriteTable(w, kBlocks, d->blocks, [&](TableEntryRec& e) {
            const auto* b = static_cast<BlockRec*>(e.payload.get());
            for (double v : b->base)
                w.F64(v);
            w.U8(b->root ? 1 : 0);
            return !b->root || graphics.Tree(b->root);
        }))
        return false;
    const size_t trees = w.Begin(kTrees);
    using Children = GraphicWriter::Children;
    for (const GraphicStruct* root : {d->modelRoot, d->paperRoot, d->graphicList}) {
        const Children children = !selectionOf ? Children::All : root == selectionOf ? Children::Selected : Children::None;
        if (!graphics.Tree(root, children)) return false;
    }
    w.End(trees);
    bool ok = true;
    WritePrintSpaces(w, d, graphics, ok);
    if (!ok) return false;
    for (auto [tag, table] : {std::pair{kMacros, d->db ? d->db->macros : nullptr},
                              std::pair{kPropertyStyles, d->db ? d->db->propertyStyles : nullptr}})
        if (table && !WriteTable(w, tag, table, [&](TableEntryRec& e) { return WriteBlockEntry(w, e, why); }))
            return false;
    if (!WriteDrawingRecords(w, d, graphics)) return false;
    w.End(w.Begin(kEnd));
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
    if (version < kOldestVersion || version > kVersion) {
        why = "contents of version " + std::to_string(version) + ", which this host cannot read";
        return false;
    }
    r.version = version;
    CrossReferences refs;
    std::set<uint16_t> seen;
    bool trees = false, ended = false;
    while (r.ok() && r.left() > 0 && !ended) {
        const uint16_t tag = r.U16();
        const uint32_t length = r.U32();
        Reader s = r.Sub(length);
        if (!r.ok()) break;
        if (!seen.insert(tag).second) {
            why = "a section given twice";
            return false;
        }
        GraphicReader graphics(s, d, refs);
        bool ok = true;
        switch (tag) {
        case kSettings:
            ok = ReadSettings(s, d);
            break;
        case kVariables:
            ok = ReadVariables(s, d);
            break;
        case kLayers:
            ok = ReadTable(s, d->layers, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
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
            ok = ReadTable(s, d->layerSets, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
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
            ok = ReadTable(s, d->lineStyles, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto style = std::make_unique<LineStyleRec>();
                style->kind = s.U16();
                style->second = s.I32();
                const size_t n = s.Count(8, "dash items");
                for (size_t i = 0; i < n && s.ok(); ++i)
                    style->dashes.push_back(s.F64());
                return style;
            });
            break;
        case kBrushStyles:
            ok = ReadTable(s, d->brushStyles, [&](LONG, const std::string&) { return ReadBrushStyle(s); });
            break;
        case kTextStyles:
            ok = ReadTable(s, d->textStyles, [&](LONG, const std::string&) { return ReadTextStyle(s, d); });
            break;
        case kUcs:
            ok = ReadTable(s, d->ucs, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto ucs = std::make_unique<UcsRec>();
                ucs->matrix = ReadOptionalMatrix(s);
                return ucs;
            });
            break;
        case kViews:
            ok = ReadTable(s, d->views, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto view = std::make_unique<ViewRec>();
                view->viewport = std::make_unique<ViewportStruct>();
                view->viewport->owned = true;
                ReadViewport(s, *view->viewport);
                return view;
            });
            break;
        case kPropertyTrees: {
            TableStruct* table = DrawingGetPropertyTrees(d);
            DropPropertyTrees(d, table);
            ok = ReadTable(s, table, [&](LONG, const std::string& name) {
                return ReadPropertyTree(s, d, graphics, name);
            });
            break;
        }
        case kBlocks:
            ok = ReadTable(s, d->blocks, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto b = std::make_unique<BlockRec>();
                for (double& v : b->base)
                    v = s.F64();
                if (s.ok() && !Finite({b->base[0], b->base[1], b->base[2]})) {
                    s.Fail("a block whose base point is no finite number");
                    return nullptr;
                }
                if (s.Bool()) {
                    b->root = s.ok() ? graphics.NewTree() : nullptr;
                    if (!b->root) return nullptr;
                    b->root->owned = true;
                }
                return s.ok() ? std::move(b) : nullptr;
            });
            break;
        case kTrees:
            for (GraphicStruct* root : {d->modelRoot, d->paperRoot, d->graphicList})
                if (!graphics.Tree(root)) break;
            ok = s.ok();
            trees = ok;
            break;
        case kPrintSpaces:
            ok = ReadPrintSpaces(s, d, graphics);
            break;
        case kMacros:
        case kPropertyStyles:
            ok = ReadTable(s, tag == kMacros ? hostdb::DrawingMacroTable(d) : DrawingGetPropertyStyles(d),
                           [&](LONG, const std::string&) { return ReadBlockEntry(s); });
            break;
        case kDrawingRecords:
            ok = ReadDrawingRecords(s, d, graphics, refs);
            break;
        case kEnd:
            ended = true;
            break;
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
    if (version >= 2 && (!ended || r.left() > 0)) {
        why = ended ? "more follows the end of the contents" : "the contents end early";
        return false;
    }
    if (!trees) {
        why = "the contents hold no graphics";
        return false;
    }
    return SettleCrossReferences(d, refs, why);
}

bool HostIsOwnDrawingFile(const char* path) {
    if (!path) return false;
    const std::string_view p(path);
    const size_t n = std::strlen(kDrawingFileExtension);
    return p.size() > n && hostdb::EqualNoCase(p.substr(p.size() - n), kDrawingFileExtension);
}
