// KvOptionalData. Both records list the same fields in the same order, and each DWG filer call has
// one DXF group code (Int8, Int16 and Bool 70, Int32 90, Double 40, String 1, Bytes 310, Point3d 10),
// so one description of the record drives both forms through a field writer and a field reader.
#include "kvoptionaldata.h"

#include "customobjectsmodule.h"

#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

DWGOBJ_DEFINE_MEMBERS(KvOptionalData, OdDbObject, 23, 0, 0, u"KVOPTIONALDATA", KV_APP_NAME(KV_DATA_OBJECT_DESCRIPTION))

const OdInt32 KvOptionalData::lastKnownVersion = 1;

OdInt32 KvOptionalData::getVersion() {
    return lastKnownVersion;
}

namespace {

constexpr OdUInt16 kArrayField = VT_ARRAY;
// An array whose data would exceed what its record holds by more than this reads as a null array:
// what a record announces never sizes memory far beyond its bytes.
constexpr OdUInt64 kArraySlack = 64 * 1024;

// ---- the fields of a record, in either form --------------------------------------------------------

class FieldWriter {
public:
    virtual ~FieldWriter() = default;
    virtual void int8(OdInt8 v) = 0;
    virtual void int16(OdInt16 v) = 0;
    virtual void int32(OdInt32 v) = 0;
    virtual void real(double v) = 0;
    virtual void text(const OdString& v) = 0;
    virtual void bytes(const void* data, OdUInt32 size) = 0;
    virtual void boolean(bool v) = 0;
    virtual void point(const OdGePoint3d& v) = 0;
};

class DwgFieldWriter final : public FieldWriter {
public:
    explicit DwgFieldWriter(OdDbDwgFiler* f) : m_f(f) {}
    void int8(OdInt8 v) override { m_f->wrInt8(v); }
    void int16(OdInt16 v) override { m_f->wrInt16(v); }
    void int32(OdInt32 v) override { m_f->wrInt32(v); }
    void real(double v) override { m_f->wrDouble(v); }
    void text(const OdString& v) override { m_f->wrString(v); }
    void bytes(const void* data, OdUInt32 size) override { m_f->wrBytes(data, size); }
    void boolean(bool v) override { m_f->wrBool(v); }
    void point(const OdGePoint3d& v) override { m_f->wrPoint3d(v); }

private:
    OdDbDwgFiler* m_f;
};

class DxfFieldWriter final : public FieldWriter {
public:
    explicit DxfFieldWriter(OdDbDxfFiler* f) : m_f(f) {}
    void int8(OdInt8 v) override { m_f->wrInt8(70, v); }
    void int16(OdInt16 v) override { m_f->wrInt16(70, v); }
    void int32(OdInt32 v) override { m_f->wrInt32(90, v); }
    void real(double v) override { m_f->wrDouble(40, v); }
    void text(const OdString& v) override { m_f->wrString(1, v); }
    void bytes(const void* data, OdUInt32 size) override {
        m_f->wrBinaryChunk(310, static_cast<const OdUInt8*>(data), size);
    }
    void boolean(bool v) override { m_f->wrBool(70, v); }
    void point(const OdGePoint3d& v) override { m_f->wrPoint3d(10, v); }

private:
    OdDbDxfFiler* m_f;
};

// Reads fields until the first failure; after it every read answers an empty value and result()
// tells the failure.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    bool ok() const { return m_result == eOk; }
    OdResult result() const { return m_result; }
    virtual OdInt8 int8() = 0;
    virtual OdInt16 int16() = 0;
    virtual OdInt32 int32() = 0;
    virtual double real() = 0;
    virtual OdString text() = 0;
    virtual bool boolean() = 0;
    virtual OdGePoint3d point() = 0;
    // A block the record announced as `announced` bytes: the DWG form holds exactly that many (a
    // block larger than what the stream still holds fails the read before anything is sized), the
    // DXF form a 310 chunk of its own length.
    virtual void block(OdUInt32 announced, OdBinaryData& out) = 0;
    // Fails the read where a record holds what no writer wrote.
    virtual void fail() = 0;

protected:
    OdResult m_result = eOk;
};

class DwgFieldReader final : public FieldReader {
public:
    explicit DwgFieldReader(OdDbDwgFiler* f) : m_f(f) {}
    OdInt8 int8() override { return take(m_f->rdInt8()); }
    OdInt16 int16() override { return take(m_f->rdInt16()); }
    OdInt32 int32() override { return take(m_f->rdInt32()); }
    double real() override { return take(m_f->rdDouble()); }
    OdString text() override { return take(m_f->rdString()); }
    bool boolean() override { return take(m_f->rdBool()); }
    OdGePoint3d point() override { return take(m_f->rdPoint3d()); }
    void block(OdUInt32 announced, OdBinaryData& out) override {
        out.clear();
        if (!ok()) return;
        if (announced > m_f->bytesLeft()) return fail();
        out.resize(announced);
        m_f->rdBytes(out.asArrayPtr(), announced);
        m_result = m_f->filerStatus();
        if (!ok()) out.clear();
    }
    void fail() override { m_result = eReadError; }

private:
    template <class T>
    T take(T value) {
        if (!ok()) return T();
        m_result = m_f->filerStatus();
        return ok() ? value : T();
    }
    OdDbDwgFiler* m_f;
};

class DxfFieldReader final : public FieldReader {
public:
    explicit DxfFieldReader(OdDbDxfFiler* f) : m_f(f) {}
    OdInt8 int8() override { return next(70) ? m_item.getInt8() : 0; }
    OdInt16 int16() override { return next(70) ? m_item.getInt16() : 0; }
    OdInt32 int32() override { return next(90) ? m_item.getInt32() : 0; }
    double real() override { return next(40) ? m_item.getDouble() : 0.0; }
    OdString text() override { return next(1) ? m_item.getString() : OdString(); }
    bool boolean() override { return next(70) && m_item.getBool(); }
    OdGePoint3d point() override { return next(10) ? m_item.getPoint3d() : OdGePoint3d(); }
    void block(OdUInt32, OdBinaryData& out) override {
        out.clear();
        if (!next(310)) return;
        const OdBinaryData& chunk = m_item.getBinaryChunk();
        out.resize(chunk.size());
        if (!chunk.isEmpty()) std::memcpy(out.asArrayPtr(), chunk.asArrayPtr(), chunk.size());
    }
    void fail() override { m_result = eBadDxfSequence; }

private:
    // The next group must have the code; another code, or the end of the object, fails the read
    // with eBadDxfSequence (the group put back).
    bool next(int code) {
        if (m_result != eOk) return false;
        if (m_f->nextItem(m_item) == code) return true;
        m_f->pushBackItem();
        m_result = eBadDxfSequence;
        return false;
    }
    OdDbDxfFiler* m_f;
    OdResBuf m_item;
};

// ---- values -----------------------------------------------------------------------------------------

OdString BstrToNarrowString(BSTR text) {
    if (!text) return OdString();
    const int units = static_cast<int>(SysStringLen(text));
    if (units == 0) return OdString();
    const int size = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, text, units, narrow.data(), size, nullptr, nullptr);
    return OdString(std::string_view(narrow), kCodePageAnsi1252);
}

BSTR NarrowStringToBstr(const OdString& text) {
    const std::string narrow = text.toAnsi();
    const int size = static_cast<int>(narrow.size());
    const int units = size ? MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0) : 0;
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(std::max(units, 0)));
    if (out && units > 0) MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, out, units);
    return out;
}

// Element types whose bytes are plain data (no pointers): only these are copied from a record.
bool IsPlainElement(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL: case VT_ERROR: case VT_I8: case VT_UI8:
        return true;
    default:
        return false;
    }
}

// Type field 0x2000, element type, bounds size, the bounds as the array holds them, element size,
// and the data (element size x the product of the counts) when that is not 0. An array whose data
// cannot be reached is written as one without dimensions (bounds size 0, element size 0), which
// reads back as the same null array.
void WriteArray(FieldWriter& w, const VARIANT& v) {
    w.int16(static_cast<OdInt16>(v.vt & ~VT_ARRAY));
    SAFEARRAY* array = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
    void* data = nullptr;
    if (!array || FAILED(SafeArrayAccessData(array, &data))) {
        w.int16(0);
        w.bytes(nullptr, 0);
        w.int16(0);
        return;
    }
    const OdUInt32 boundsSize = 8u * array->cDims;
    w.int16(static_cast<OdInt16>(boundsSize));
    w.bytes(array->rgsabound, boundsSize);
    w.int16(static_cast<OdInt16>(array->cbElements));
    OdUInt64 count = 1;
    for (USHORT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
    const OdUInt64 size = count * array->cbElements;
    if (size != 0) w.bytes(data, static_cast<OdUInt32>(size));
    SafeArrayUnaccessData(array);
}

void WriteValue(FieldWriter& w, const VARIANT& v) {
    if (v.vt & VT_ARRAY) {
        w.int16(static_cast<OdInt16>(kArrayField));
        WriteArray(w, v);
        return;
    }
    w.int16(static_cast<OdInt16>(v.vt));
    switch (v.vt) {
    case VT_I1:
    case VT_UI1: w.int8(static_cast<OdInt8>(v.bVal)); break;
    case VT_I2:
    case VT_UI2: w.int16(v.iVal); break;
    case VT_I4:
    case VT_UI4: w.int32(v.lVal); break;
    case VT_R4: w.real(v.fltVal); break;
    case VT_R8: w.real(v.dblVal); break;
    case VT_CY: w.bytes(&v.cyVal, 8); break;
    case VT_BSTR: w.text(BstrToNarrowString(v.bstrVal)); break;
    case VT_BOOL: w.boolean(v.boolVal != 0); break;
    default: break;  // the type field alone
    }
}

// At most `size` bytes of the block into `out`; what the block lacks stays as it was.
void CopyBlock(const OdBinaryData& block, void* out, size_t size) {
    if (size && !block.isEmpty()) std::memcpy(out, block.asArrayPtr(), std::min<size_t>(size, block.size()));
}

// An array value: a null array unless its bounds make an array of the element type whose size the
// data block justifies; the block then fills it (plain element types only), a short block leaving
// the rest zero and a long one read up to the array's size.
void ReadArray(FieldReader& r, VARIANT& v) {
    const auto elementType = static_cast<VARTYPE>(static_cast<OdUInt16>(r.int16()) & ~VT_ARRAY);
    v.vt = static_cast<VARTYPE>(VT_ARRAY | elementType);
    v.parray = nullptr;
    const auto boundsSize = static_cast<OdUInt16>(r.int16());
    OdBinaryData bounds;
    r.block(boundsSize, bounds);
    const auto recordedElementSize = static_cast<OdUInt16>(r.int16());
    if (!r.ok()) return;
    // Whole dimensions of the bounds (a bounds size that is no multiple of 8 drops its rest).
    const OdUInt32 dims = std::min<OdUInt32>(boundsSize, bounds.size()) / 8;
    OdUInt64 count = dims ? 1 : 0;
    OdArray<SAFEARRAYBOUND> order;
    order.resize(dims);
    for (OdUInt32 d = 0; d < dims; ++d) {
        SAFEARRAYBOUND raw;
        std::memcpy(&raw, bounds.asArrayPtr() + 8 * d, 8);
        order[dims - 1 - d] = raw;  // the array keeps them last dimension first
        count *= raw.cElements;
        if (count > 0xFFFFFFFFu) return r.fail();  // no writer wrote such an array
    }
    const OdUInt64 announced = count * recordedElementSize;
    if (announced > 0xFFFFFFFFu) return r.fail();
    OdBinaryData data;
    if (announced) r.block(static_cast<OdUInt32>(announced), data);
    if (!r.ok() || dims == 0) return;
    // The array's size by its element type must be justified by the data the record holds.
    const OdUInt64 limit = OdUInt64(data.size()) + kArraySlack;
    if (count > limit) return;
    SAFEARRAY* array = SafeArrayCreate(elementType, dims, order.asArrayPtr());
    if (!array) return;
    const OdUInt64 arrayBytes = OdUInt64(array->cbElements) * count;
    void* target = nullptr;
    if (arrayBytes > limit || FAILED(SafeArrayAccessData(array, &target))) {
        SafeArrayDestroy(array);
        return;
    }
    if (IsPlainElement(elementType)) CopyBlock(data, target, arrayBytes);
    SafeArrayUnaccessData(array);
    v.parray = array;
}

// A value after its type field. A type without an encoding reads as an empty value of its type.
void ReadValue(FieldReader& r, OdUInt16 typeField, VARIANT& v) {
    std::memset(&v, 0, sizeof v);
    if (typeField & VT_ARRAY) {
        ReadArray(r, v);
        return;
    }
    v.vt = static_cast<VARTYPE>(typeField);
    switch (typeField) {
    case VT_I1:
    case VT_UI1: v.bVal = static_cast<BYTE>(r.int8()); break;
    case VT_I2:
    case VT_UI2: v.iVal = r.int16(); break;
    case VT_I4:
    case VT_UI4: v.lVal = r.int32(); break;
    case VT_R4: v.fltVal = static_cast<float>(r.real()); break;
    case VT_R8: v.dblVal = r.real(); break;
    case VT_CY: {
        OdBinaryData raw;
        r.block(8, raw);
        CopyBlock(raw, &v.cyVal, 8);
        break;
    }
    case VT_BSTR: {
        const OdString text = r.text();
        v.bstrVal = r.ok() ? NarrowStringToBstr(text) : nullptr;
        break;
    }
    case VT_BOOL: v.boolVal = r.boolean() ? 1 : 0; break;
    default: break;
    }
}

} // namespace

struct KvOptionalData::Reader {
    FieldReader& reader;
};

// ---- the object ------------------------------------------------------------------------------------

KvOptionalData::KvOptionalData() = default;

KvOptionalData::~KvOptionalData() = default;

KvOptionalData::Parts::~Parts() {
    for (VARIANT& v : values) VariantClear(&v);
}

void KvOptionalData::Parts::swap(Parts& other) noexcept {
    std::swap(flags, other.flags);
    std::swap(infoString, other.infoString);
    std::swap(referencePoint, other.referencePoint);
    valueNames.swap(other.valueNames);
    values.swap(other.values);
    groups.swap(other.groups);
    std::swap(textFontName, other.textFontName);
    std::swap(textStyle, other.textStyle);
    std::swap(deviceWidth, other.deviceWidth);
    std::swap(layerOrder, other.layerOrder);
    std::swap(acisBody, other.acisBody);
    std::swap(splineType, other.splineType);
    std::swap(roofSize, other.roofSize);
    roof.swap(other.roof);
}

void KvOptionalData::setFlag(OdUInt16 bit, bool on) {
    m_parts.flags = on ? static_cast<OdUInt16>(m_parts.flags | bit) : static_cast<OdUInt16>(m_parts.flags & ~bit);
}

void KvOptionalData::setModified(bool modified) {
    m_modified = modified;
}

bool KvOptionalData::isModified() const {
    return m_modified;
}

void KvOptionalData::setInfoString(const OdString& text) {
    assertWriteEnabled();
    m_modified = text != m_parts.infoString;
    m_parts.infoString = text;
    setFlag(kInfoString, !text.isEmpty());
}

void KvOptionalData::setReferencePoint(const OdGePoint3d& point) {
    assertWriteEnabled();
    m_modified = !point.isEqualTo(m_parts.referencePoint);
    m_parts.referencePoint = point;
    setFlag(kReferencePoint, !point.isEqualTo(OdGePoint3d()));
}

bool KvOptionalData::appendValue(const OdString& name, const VARIANT& value) {
    assertWriteEnabled();
    if ((value.vt & 0x1F) == 0) return false;
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantCopy(&copy, &value))) return false;
    try {
        m_parts.valueNames.reserve(m_parts.valueNames.size() + 1);
        m_parts.values.reserve(m_parts.values.size() + 1);
    } catch (...) {
        VariantClear(&copy);
        throw;
    }
    m_parts.valueNames.append(name);
    m_parts.values.append(copy);
    setFlag(kValues, true);
    m_modified = true;
    return true;
}

void KvOptionalData::setGroup(bool group) {
    assertWriteEnabled();
    m_modified = group != ((m_parts.flags & kGroup) != 0);
    setFlag(kGroup, group);
}

void KvOptionalData::appendGroupData(const unsigned char* bytes, int size) {
    assertWriteEnabled();
    if (!bytes || size <= 0) return;
    OdBinaryData block;
    block.resize(static_cast<OdUInt32>(size));
    std::memcpy(block.asArrayPtr(), bytes, static_cast<size_t>(size));
    m_parts.groups.append(std::move(block));
    setFlag(kGroup, true);
    m_modified = true;
}

void KvOptionalData::setArcLength(bool arcLength) {
    assertWriteEnabled();
    m_modified = arcLength != ((m_parts.flags & kArcLength) != 0);
    setFlag(kArcLength, arcLength);
}

void KvOptionalData::setTextFontName(const OdString& name) {
    assertWriteEnabled();
    m_modified = name != m_parts.textFontName;
    m_parts.textFontName = name;
    setFlag(kText, !m_parts.textFontName.isEmpty() || m_parts.textStyle != 0);
}

void KvOptionalData::setTextStyle(OdUInt16 style) {
    assertWriteEnabled();
    m_modified = style != m_parts.textStyle;
    m_parts.textStyle = style;
    setFlag(kText, !m_parts.textFontName.isEmpty() || m_parts.textStyle != 0);
}

void KvOptionalData::setDeviceWidth(double width) {
    assertWriteEnabled();
    m_modified = width != m_parts.deviceWidth;
    m_parts.deviceWidth = width;
    setFlag(kDeviceWidth, width != 0);
}

void KvOptionalData::setLayerOrder(int order) {
    assertWriteEnabled();
    m_modified = order != m_parts.layerOrder;
    m_parts.layerOrder = order;
    setFlag(kLayerOrder, order != 0);
}

void KvOptionalData::setAcisBody(const OdString& body) {
    assertWriteEnabled();
    m_parts.acisBody = body;
    setFlag(kAcisBody, !body.isEmpty());
}

void KvOptionalData::setWall2D(bool wall2D) {
    assertWriteEnabled();
    m_modified = wall2D != ((m_parts.flags & kWall2D) != 0);
    setFlag(kWall2D, wall2D);
}

void KvOptionalData::setSplineType(OdUInt16 type) {
    assertWriteEnabled();
    m_modified = type != m_parts.splineType;
    m_parts.splineType = type;
    setFlag(kSplineType, true);
}

void KvOptionalData::setRoofData(const unsigned char* bytes, int size) {
    assertWriteEnabled();
    if (!bytes || size <= 0) {
        setFlag(kRoofData, false);
        m_parts.roofSize = size;
        m_parts.roof.clear();
        m_modified = true;
        return;
    }
    if (size == m_parts.roofSize && m_parts.roof.size() == static_cast<OdUInt32>(size) &&
        std::memcmp(m_parts.roof.asArrayPtr(), bytes, static_cast<size_t>(size)) == 0) {
        m_parts.roofSize = size;
        return;
    }
    OdBinaryData roof;
    roof.resize(static_cast<OdUInt32>(size));
    std::memcpy(roof.asArrayPtr(), bytes, static_cast<size_t>(size));
    m_parts.roof = std::move(roof);
    setFlag(kRoofData, true);
    m_modified = true;
    m_parts.roofSize = size;
}

bool KvOptionalData::isGroup() const {
    assertReadEnabled();
    return (m_parts.flags & kGroup) != 0;
}

bool KvOptionalData::isArcLength() const {
    assertReadEnabled();
    return (m_parts.flags & kArcLength) != 0;
}

bool KvOptionalData::isText() const {
    assertReadEnabled();
    return (m_parts.flags & kText) != 0;
}

bool KvOptionalData::isWall2D() const {
    assertReadEnabled();
    return (m_parts.flags & kWall2D) != 0;
}

OdString KvOptionalData::infoString() const {
    assertReadEnabled();
    return m_parts.infoString;
}

OdGePoint3d KvOptionalData::referencePoint() const {
    assertReadEnabled();
    return m_parts.referencePoint;
}

int KvOptionalData::valueNumber() const {
    assertReadEnabled();
    return static_cast<int>(m_parts.values.size());
}

void KvOptionalData::value(int index, OdString& name, VARIANT& value) const {
    assertReadEnabled();
    name.empty();
    VariantInit(&value);
    if (index < 0 || static_cast<OdUInt32>(index) >= m_parts.values.size()) return;
    name = m_parts.valueNames[static_cast<OdUInt32>(index)];
    VariantCopy(&value, &m_parts.values[static_cast<OdUInt32>(index)]);
}

int KvOptionalData::groupDataNumber() const {
    assertReadEnabled();
    return static_cast<int>(m_parts.groups.size());
}

void KvOptionalData::groupData(int index, const unsigned char*& bytes, int& size) const {
    assertReadEnabled();
    bytes = nullptr;
    size = 0;
    if (index < 0 || static_cast<OdUInt32>(index) >= m_parts.groups.size()) return;
    const OdBinaryData& block = m_parts.groups[static_cast<OdUInt32>(index)];
    bytes = block.asArrayPtr();
    size = static_cast<int>(block.size());
}

OdString KvOptionalData::textFontName() const {
    assertReadEnabled();
    return m_parts.textFontName;
}

OdUInt16 KvOptionalData::textStyle() const {
    assertReadEnabled();
    return m_parts.textStyle;
}

double KvOptionalData::deviceWidth() const {
    assertReadEnabled();
    return m_parts.deviceWidth;
}

int KvOptionalData::layerOrder() const {
    assertReadEnabled();
    return m_parts.layerOrder;
}

OdString KvOptionalData::acisBody() const {
    return m_parts.acisBody;
}

OdUInt16 KvOptionalData::splineType() const {
    return m_parts.splineType;
}

int KvOptionalData::roofData(const unsigned char*& bytes) const {
    assertReadEnabled();
    bytes = nullptr;
    if (m_parts.roofSize > 0 && !m_parts.roof.isEmpty()) bytes = m_parts.roof.asArrayPtr();
    return m_parts.roofSize;
}

// ---- the records -----------------------------------------------------------------------------------

namespace {

void WriteFields(FieldWriter& w, const KvOptionalData::Parts& f) {
    w.int16(static_cast<OdInt16>(KvOptionalData::lastKnownVersion));
    w.int16(static_cast<OdInt16>(f.flags));
    if (f.flags & KvOptionalData::kInfoString) w.text(f.infoString);
    if (f.flags & KvOptionalData::kReferencePoint) w.point(f.referencePoint);
    if (f.flags & KvOptionalData::kValues) {
        w.int32(static_cast<OdInt32>(f.values.size()));
        for (OdUInt32 i = 0; i < f.values.size(); ++i) {
            w.text(f.valueNames[i]);
            WriteValue(w, f.values[i]);
        }
    }
    if (f.flags & KvOptionalData::kGroup) {
        w.int32(static_cast<OdInt32>(f.groups.size()));
        for (const OdBinaryData& block : f.groups) {
            w.int32(static_cast<OdInt32>(block.size()));
            w.bytes(block.asArrayPtr(), block.size());
        }
    }
    if (f.flags & KvOptionalData::kText) {
        w.text(f.textFontName);
        w.int16(static_cast<OdInt16>(f.textStyle));
    }
    if (f.flags & KvOptionalData::kDeviceWidth) w.real(f.deviceWidth);
    if (f.flags & KvOptionalData::kLayerOrder) w.int32(f.layerOrder);
    if (f.flags & KvOptionalData::kAcisBody) w.text(f.acisBody);
    if (f.flags & KvOptionalData::kSplineType) w.int16(static_cast<OdInt16>(f.splineType));
    if (f.flags & KvOptionalData::kRoofData) {
        w.int32(f.roofSize);
        w.bytes(f.roof.asArrayPtr(), f.roof.size());
    }
}

// A block of `announced` bytes into a buffer of its own: a negative size is no block; a DXF chunk
// longer than announced is cut to it, a shorter one kept as it is.
OdBinaryData ReadBlock(FieldReader& r, OdInt32 announced) {
    OdBinaryData block;
    if (announced < 0) {
        r.fail();
        return block;
    }
    r.block(static_cast<OdUInt32>(announced), block);
    if (block.size() > static_cast<OdUInt32>(announced)) block.resize(static_cast<OdUInt32>(announced));
    return block;
}

} // namespace

void KvOptionalData::dwgOutFields(OdDbDwgFiler* filer) const {
    assertReadEnabled();
    OdDbObject::dwgOutFields(filer);
    DwgFieldWriter w(filer);
    WriteFields(w, m_parts);
}

void KvOptionalData::dxfOutFields(OdDbDxfFiler* filer) const {
    assertReadEnabled();
    OdDbObject::dxfOutFields(filer);
    filer->wrSubclassMarker(u"KvOptionalData");
    DxfFieldWriter w(filer);
    WriteFields(w, m_parts);
}

namespace {

// After the version: the flags and the parts they name. Counts are unsigned and never reserve: each
// entry is read until the record fails.
void ReadRecord(FieldReader& r, KvOptionalData::Parts& f) {
    f.flags = static_cast<OdUInt16>(r.int16());
    if (f.flags & KvOptionalData::kInfoString) f.infoString = r.text();
    if (f.flags & KvOptionalData::kReferencePoint) f.referencePoint = r.point();
    if (f.flags & KvOptionalData::kValues) {
        const auto n = static_cast<OdUInt32>(r.int32());
        for (OdUInt32 i = 0; i < n && r.ok(); ++i) {
            OdString name = r.text();
            const auto typeField = static_cast<OdUInt16>(r.int16());
            if (!r.ok()) break;
            VARIANT v;
            ReadValue(r, typeField, v);
            f.values.append(v);  // owned from here (a throw of the append leaves v to the reader)
            f.valueNames.append(std::move(name));
        }
    }
    if (f.flags & KvOptionalData::kGroup) {
        const auto n = static_cast<OdUInt32>(r.int32());
        for (OdUInt32 i = 0; i < n && r.ok(); ++i) {
            const OdInt32 size = r.int32();
            OdBinaryData block = ReadBlock(r, size);
            if (r.ok()) f.groups.append(std::move(block));
        }
    }
    if (f.flags & KvOptionalData::kText) {
        f.textFontName = r.text();
        f.textStyle = static_cast<OdUInt16>(r.int16());
    }
    if (f.flags & KvOptionalData::kDeviceWidth) f.deviceWidth = r.real();
    if (f.flags & KvOptionalData::kLayerOrder) f.layerOrder = r.int32();
    if (f.flags & KvOptionalData::kAcisBody) f.acisBody = r.text();
    if (f.flags & KvOptionalData::kSplineType) f.splineType = static_cast<OdUInt16>(r.int16());
    if (f.flags & KvOptionalData::kRoofData) {
        f.roofSize = r.int32();
        f.roof = ReadBlock(r, std::max(f.roofSize, 0));
        // The size never promises more bytes than the roof holds.
        if (f.roofSize > 0) f.roofSize = static_cast<OdInt32>(f.roof.size());
    }
}

} // namespace

// Replaces every field of the record by what the reader gives, or nothing on failure.
OdResult KvOptionalData::readFields(KvOptionalData::Reader& in) {
    FieldReader& reader = in.reader;
    const OdInt16 version = reader.int16();
    if (!reader.ok()) return reader.result();
    if (version > lastKnownVersion) return eReadError;
    Parts f;
    ReadRecord(reader, f);
    if (!reader.ok()) return reader.result();
    m_parts.swap(f);
    return eOk;
}

OdResult KvOptionalData::dwgInFields(OdDbDwgFiler* filer) {
    assertWriteEnabled();
    if (OdResult r = OdDbObject::dwgInFields(filer); r != eOk) return r;
    DwgFieldReader reader(filer);
    Reader in{reader};
    return readFields(in);
}

OdResult KvOptionalData::dxfInFields(OdDbDxfFiler* filer) {
    assertWriteEnabled();
    if (OdResult r = OdDbObject::dxfInFields(filer); r != eOk) return r;
    if (!filer->atSubclassData(u"KvOptionalData")) return eBadDxfSequence;
    DxfFieldReader reader(filer);
    Reader in{reader};
    return readFields(in);
}
