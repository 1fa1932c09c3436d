// The records that several parts of the drawing file share (matrices, cameras, viewports) and the
// values of graphics' properties: scalars, texts, host blocks and arrays (of VARIANTs too, nested to a
// fixed depth), each written with its kind and read back only as far as its bytes allow.
#include "drawingfileformat.h"

#include <gxole.h>

#include <cstdio>

namespace drawingfile {

// ---- shared records -----------------------------------------------------------------------------
void WriteMatrix(Writer& w, const MatrixStruct& m) {
    // No count goes before the numbers, so the array's length is itself part of the format:
    // changing it would shift everything stored after a matrix.
    for (double v : m.m)
        w.F64(v);
}
void ReadMatrix(Reader& r, MatrixStruct& m) {
    for (double& v : m.m)
        v = r.F64();
}
// One byte tells whether a matrix follows, so an absent matrix costs a single byte and comes back
// as null.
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

// The fields carry no tags. Their order and widths here are the format, and ReadCamera has to take
// them in exactly the same order.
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
    // Records before version 2 end at the render modes. Reading on would eat bytes of the next
    // record, so the field keeps whatever value the caller's struct had.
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
    // The same presence byte as an optional matrix has, written by hand because the camera has its
    // own writer.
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
    // A version 1 record stops after multiView, eight bytes earlier than the one WriteViewport
    // makes. For it both fields keep the values vp came with.
    if (r.version >= 2) {
        vp.cameraId = r.I32();
        vp.stateWord = r.U32();
    }
}

// ---- property values ----------------------------------------------------------------------------
namespace {

// Value kinds of a stored property.
enum : BYTE { kValueNone = 0, kValueScalar = 1, kValueText = 2, kValueBlock = 3, kValueArray = 4 };

// Arrays in arrays (of VARIANTs) are held this deep, arrays of this many dimensions.
constexpr int kMaxArrayDepth = 8;
// Also the size of the bounds table ReadArray keeps on its stack, so a dimension count must be
// checked against it before the table is filled.
constexpr UINT kMaxArrayDimensions = 32;

// The bytes an element of an array of `vt` takes at least in the file.
size_t LeastElementBytes(VARTYPE vt) {
    if (vt == VT_BSTR) return 4;
    // Two bytes of type and one of kind: an empty VARIANT has nothing after them.
    if (vt == VT_VARIANT) return 3;
    // Zero stands for a type the file does not hold; WriteArray, ReadArray and ReadValueBody
    // refuse on it, and ReadArray does so before dividing by it.
    return gx::VariantScalarSize(vt);
}

// Declared ahead because WriteArray and WriteValue call each other for arrays of VARIANTs.
bool WriteValue(Writer& w, const VARIANT& v, int depth, std::string& why);

// The type of an array's elements as the array itself keeps it (which may differ from the type its
// VARIANT names).
VARTYPE ElementType(SAFEARRAY* a, VARTYPE vt) {
    VARTYPE element = VT_EMPTY;
    if (SUCCEEDED(SafeArrayGetVartype(a, &element))) return element;
    if (a->fFeatures & FADF_BSTR) return VT_BSTR;
    if (a->fFeatures & FADF_VARIANT) return VT_VARIANT;
    // Last resort when the array names no type: the VARIANT's type without its flags, so VT_ARRAY
    // | VT_R8 (0x2005) gives VT_R8 (5).
    return vt & VT_TYPEMASK;
}

// An array: its elements' type, its dimensions (lower bound and count of each, first dimension
// first), then its elements in memory order: scalars as one run of bytes, texts each as a run,
// VARIANTs each as their type and value.
bool WriteArray(Writer& w, VARTYPE vt, SAFEARRAY* a, int depth, std::string& why) {
    // A null array gets no type and no dimensions, which the check below turns into a refusal.
    const VARTYPE element = a ? ElementType(a, vt) : VARTYPE(VT_EMPTY);
    const UINT dims = a ? SafeArrayGetDim(a) : 0;
    // The property's own array has depth 0 and each array inside a VARIANT element one more, so
    // depths 0 to 7 pass and the ninth level is refused. ReadArray applies the same limit.
    if (depth >= kMaxArrayDepth) {
        why = "cannot hold arrays nested deeper than " + std::to_string(kMaxArrayDepth);
        return false;
    }
    // The element's size in memory, not in the file. It must equal the array's own element size,
    // since the loops below step through the data by these C++ types.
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
        // Worked out in 64 bits, as the difference of two LONGs can overflow 32. Bounds 1 to 3
        // give 3; an empty dimension, 0 to -1, gives 0 and makes the whole count 0.
        const size_t n = size_t(int64_t(high) - low + 1);
        w.I32(low);
        w.U32(uint32_t(n));
        count *= n;
    }
    void* data = nullptr;
    // From here the array is locked, so failures below end their loop and fall through to the
    // unlock instead of returning.
    if (FAILED(SafeArrayAccessData(a, &data))) {
        why = "cannot hold an array that cannot be read";
        return false;
    }
    bool ok = true;
    if (element == VT_BSTR) {
        for (size_t i = 0; i < count; ++i) {
            // A null BSTR is written as an empty run and therefore comes back as an empty text.
            // The length is the BSTR's own, so embedded zero characters survive.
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
    // On a refusal the bytes already written, at least the type before this call, stay in w; `why`
    // then holds the reason.
    const VARTYPE vt = v.vt;
    // Both share one kind; the type written before it tells them apart on reading.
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
        // The scalar members of a VARIANT's union start at the same address, so bVal's address
        // serves for each of them.
        w.Bytes(&v.bVal, n);
        return true;
    }
    // With VT_BYREF the union holds a pointer to the array pointer, not the array, so such a value
    // falls through to the refusal.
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

} // namespace

bool WriteProperty(Writer& w, const GraphicProperty& p, LONG baseId, std::string& why) {
    w.U8(p.added ? 1 : 0);
    // A class property's id is stored relative to baseId, so the base may differ when the file is
    // read: id 1005 with base 1000 is stored as 5 and becomes 2005 with base 2000. Added
    // properties keep their id as it is.
    w.I32(p.added ? p.id : p.id - baseId);
    w.Str(p.name);
    w.U16(p.value.vt);
    // The block's contents are stored in place of the value, whose handle would mean nothing to a
    // later process; ReadProperty makes a new one.
    if (p.block) {
        w.U8(kValueBlock);
        w.Bytes(p.block, DBAPIGetSize(p.block));
        return true;
    }
    return WriteValueBody(w, p.value, 0, why);
}

namespace {

bool ReadValueBody(Reader& r, VARTYPE vt, BYTE kind, VARIANT& v, int depth);

// An array written by WriteArray into a new SAFEARRAY (null: bad input).
SAFEARRAY* ReadArray(Reader& r, VARTYPE vt, int depth) {
    const VARTYPE element = r.U16();
    const size_t least = LeastElementBytes(element);
    const UINT dims = r.U16();
    if (!r.ok()) return nullptr;
    // Flags other than VT_ARRAY, such as VT_BYREF, are refused: the VARIANT will own the array
    // directly.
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
        // Checking after each dimension keeps the running product small before the next
        // multiplication. With 40 bytes left, texts of at least 4 bytes allow 10 elements, so 3 by
        // 4 is refused at the second dimension.
        count *= bounds[d].cElements;
        // Each element takes bytes of the file: no more of them than the bytes left can hold.
        if (r.ok() && count > r.left() / least) {
            r.Fail("an array larger than the bytes left");
            return nullptr;
        }
    }
    if (!r.ok()) return nullptr;
    // The last index must fit a LONG: a lower bound of 2147483647 allows one element, not two.
    for (UINT d = 0; d < dims; ++d)
        if (int64_t(bounds[d].lLbound) + bounds[d].cElements - 1 > INT32_MAX) {
            r.Fail("an array whose indices run past their range");
            return nullptr;
        }
    // The new array's elements start zeroed, so destroying it half filled frees just the texts and
    // VARIANTs already stored.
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
            // Allocated without a source and filled by memcpy, since the run's bytes need not be
            // aligned for 16-bit characters.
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
            // A bad element marks the reader as failed, which ends this loop and makes the outer
            // array be destroyed as well.
            if (r.ok()) ReadValueBody(r, type, kind, static_cast<VARIANT*>(data)[i], depth + 1);
        }
    } else {
        size_t bytes = 0;
        const BYTE* b = r.Run(bytes);
        if (r.ok() && bytes != n * gx::VariantScalarSize(element)) r.Fail("an array of the wrong size");
        if (r.ok() && bytes) std::memcpy(data, b, bytes);
    }
    // Must come before the destroy below, because a locked SAFEARRAY refuses to be destroyed.
    SafeArrayUnaccessData(a);
    if (!r.ok()) {
        SafeArrayDestroy(a);
        return nullptr;
    }
    return a;
}

// A value of type vt and kind `kind` into v (empty before; left empty when the bytes are bad).
bool ReadValueBody(Reader& r, VARTYPE vt, BYTE kind, VARIANT& v, int depth) {
    // Initialised without clearing, so v must not own anything on entry.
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
        // Set last, so that a failure above leaves v empty and clearing it touches no pointer.
        v.vt = VT_BSTR;
        return true;
    }
    case kValueScalar: {
        const BYTE* b = r.Run(n);
        // The test for n == 0 matters: a type that is no scalar has size 0 and would otherwise
        // match an empty run.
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
        // Ownership of the array passes to v here.
        v.parray = a;
        v.vt = vt;
        return true;
    }
    default:
        return r.Fail("a property value of an unknown kind");
    }
}

} // namespace

bool ReadProperty(Reader& r, GraphicProperty& p, LONG baseId) {
    p.added = r.U8() != 0;
    const int32_t id = r.I32();
    p.name = r.Str();
    const VARTYPE vt = r.U16();
    const BYTE kind = r.U8();
    // Done before the first return, so the caller can clear the value even when reading fails.
    VariantInit(&p.value);
    if (!r.ok()) return false;
    // Summed in 64 bits: with base 2147483600 the stored id 47 is the last that fits.
    if (!p.added && (id < 0 || int64_t(id) + baseId > INT32_MAX)) return r.Fail("a class property id out of range");
    p.id = p.added ? id : baseId + id;
    // Blocks are handled here alone; inside an array their kind ends in ReadValueBody's refusal of
    // unknown kinds.
    if (kind != kValueBlock) return ReadValueBody(r, vt, kind, p.value, 0);
    size_t n = 0;
    const BYTE* b = r.Run(n);
    // The value will carry the block's handle as a 32-bit number, so its type must be a four-byte
    // scalar.
    if (!r.ok() || gx::VariantScalarSize(vt) != 4) return r.Fail("a property block of a type it cannot be");
    p.block = DBAPINewEx(n);
    if (!p.block) return r.Fail("out of memory");
    if (n) std::memcpy(p.block, b, n);
    p.value.vt = vt;
    p.value.lVal = HostHandleToI4(p.block);
    return true;
}

} // namespace drawingfile
