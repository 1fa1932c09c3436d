// Entities over the toolkit's schemas: the entity header and the POINT body.
#include "dwgobj/dbentity.h"

#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <cmath>

// ---- schema data --------------------------------------------------------------------------------------

OdDbSchemaData::OdDbSchemaData(const TkSchema* schema) : m_schema(schema) {
    m_values.resize(static_cast<OdUInt32>(schema->fieldCount));
    for (size_t i = 0; i < schema->fieldCount; ++i) {
        const TkField& f = schema->fields[i];
        Value& v = m_values[static_cast<OdUInt32>(i)];
        for (int k = 0; k < 3; ++k) v.v[k] = f.defaults[k];
        if (f.defaultText) v.text = OdString(f.defaultText, kCodePageAnsi1252);
    }
}

OdUInt32 OdDbSchemaData::indexOf(int code) const {
    const TkField* f = TkFindField(m_schema, code);
    if (!f) throw OdError(eInvalidInput);
    return static_cast<OdUInt32>(f - m_schema->fields);
}

double OdDbSchemaData::real(int code) const {
    return m_values[indexOf(code)].v[0];
}
void OdDbSchemaData::setReal(int code, double value) {
    m_values[indexOf(code)].v[0] = value;
}
OdGePoint3d OdDbSchemaData::point(int code) const {
    const Value& v = m_values[indexOf(code)];
    return {v.v[0], v.v[1], v.v[2]};
}
void OdDbSchemaData::setPoint(int code, const OdGePoint3d& value) {
    Value& v = m_values[indexOf(code)];
    v.v[0] = value.x;
    v.v[1] = value.y;
    v.v[2] = value.z;
}
OdInt32 OdDbSchemaData::integer(int code) const {
    return static_cast<OdInt32>(m_values[indexOf(code)].v[0]);
}
void OdDbSchemaData::setInteger(int code, OdInt32 value) {
    m_values[indexOf(code)].v[0] = value;
}
const OdString& OdDbSchemaData::text(int code) const {
    return m_values[indexOf(code)].text;
}
void OdDbSchemaData::setText(int code, const OdString& value) {
    m_values[indexOf(code)].text = value;
}

namespace {

bool IsInteger(uint8_t type) {
    return type == TK_FIELD_INT8 || type == TK_FIELD_INT16 || type == TK_FIELD_INT32 || type == TK_FIELD_BOOL16;
}

bool IsText(uint8_t type) {
    return type == TK_FIELD_STRING || type == TK_FIELD_NAMEREF;
}

bool IsPoint(uint8_t type) {
    return type == TK_FIELD_POINT3 || type == TK_FIELD_EXTRUSION;
}

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A subclass marker of the toolkit's schemas (ASCII) as wide text.
class Marker {
public:
    explicit Marker(const char* name) {
        while (name[m_length] && m_length < sizeof m_text / sizeof m_text[0]) {
            m_text[m_length] = static_cast<unsigned char>(name[m_length]);
            ++m_length;
        }
    }
    operator std::u16string_view() const { return {m_text, m_length}; }

private:
    char16_t m_text[64];
    size_t m_length = 0;
};

} // namespace

OdResult OdDbSchemaData::dxfIn(OdDbDxfFiler* filer, OdArray<OdResBuf>& others) {
    OdResBuf item;
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& marker = m_schema->fields[i];
        if (marker.type != TK_FIELD_MARKER || !marker.subclass) continue;
        if (!filer->atSubclassData(Marker(marker.subclass))) return eBadDxfSequence;
        while (filer->nextInSubclass(item)) {
            const int code = item.restype();
            if (code == OdResBuf::kBadValue) return eBadDxfSequence;
            const TkField* f = TkFindField(m_schema, code);
            if (!f) {
                others.append(item);
                continue;
            }
            Value& v = m_values[static_cast<OdUInt32>(f - m_schema->fields)];
            const OdResBuf::Kind kind = item.kind();
            if (IsText(f->type) && kind == OdResBuf::kString) {
                v.text = item.getString();
            } else if (IsInteger(f->type) && (kind == OdResBuf::kInt16 || kind == OdResBuf::kInt32 || kind == OdResBuf::kBool)) {
                v.v[0] = item.getInt32();
            } else if ((f->type == TK_FIELD_DOUBLE || f->type == TK_FIELD_ANGLE) && kind == OdResBuf::kDouble) {
                v.v[0] = f->type == TK_FIELD_ANGLE ? item.getDouble() * kDegree : item.getDouble();
            } else if (IsPoint(f->type) && kind == OdResBuf::kPoint) {
                const OdGePoint3d& p = item.getPoint3d();
                v.v[0] = p.x;
                v.v[1] = p.y;
                v.v[2] = p.z;
            } else {
                return eBadDxfSequence;
            }
        }
    }
    return eOk;
}

void OdDbSchemaData::dxfOut(OdDbDxfFiler* filer, const OdArray<OdResBuf>& others) const {
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& f = m_schema->fields[i];
        const Value& v = m_values[static_cast<OdUInt32>(i)];
        const bool optional = f.flags & TK_FIELD_OPTIONAL;
        const bool nonZero = f.flags & TK_FIELD_NONZERO;
        const bool isDefault = v.v[0] == f.defaults[0] && v.v[1] == f.defaults[1] && v.v[2] == f.defaults[2];
        const bool isZero = v.v[0] == 0 && v.v[1] == 0 && v.v[2] == 0;
        switch (f.type) {
        case TK_FIELD_MARKER:
            if (f.subclass) filer->wrSubclassMarker(Marker(f.subclass));
            break;
        case TK_FIELD_INT8:
        case TK_FIELD_INT16:
        case TK_FIELD_INT32:
        case TK_FIELD_BOOL16:
            if ((optional && isDefault) || (nonZero && isZero)) break;
            filer->wrInt32(f.code, f.type == TK_FIELD_BOOL16 ? (v.v[0] != 0) : static_cast<OdInt32>(v.v[0]));
            break;
        case TK_FIELD_DOUBLE:
            if ((optional && isDefault) || (nonZero && isZero)) break;
            filer->wrDouble(f.code, v.v[0]);
            break;
        case TK_FIELD_ANGLE:
            if ((optional && isDefault) || (nonZero && isZero)) break;
            filer->wrAngle(f.code, v.v[0]);
            break;
        case TK_FIELD_POINT3:
            if ((optional && isDefault) || (nonZero && isZero)) break;
            filer->wrPoint3d(f.code, OdGePoint3d(v.v[0], v.v[1], v.v[2]));
            break;
        case TK_FIELD_EXTRUSION:
            if (isDefault) break;
            filer->wrVector3d(f.code, OdGeVector3d(v.v[0], v.v[1], v.v[2]));
            break;
        case TK_FIELD_STRING:
        case TK_FIELD_NAMEREF:
            if (optional && f.defaultText && v.text.iCompare(OdString(f.defaultText, kCodePageAnsi1252)) == 0) break;
            filer->wrString(f.code, v.text);
            break;
        default:
            break;
        }
    }
    for (const OdResBuf& item : others) filer->wrResBuf(item);
}

OdResult OdDbSchemaData::dwgIn(OdDbDwgFiler* filer) {
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& f = m_schema->fields[i];
        Value& v = m_values[static_cast<OdUInt32>(i)];
        switch (f.type) {
        case TK_FIELD_INT8: v.v[0] = filer->rdInt8(); break;
        case TK_FIELD_INT16:
        case TK_FIELD_BOOL16: v.v[0] = filer->rdInt16(); break;
        case TK_FIELD_INT32: v.v[0] = filer->rdInt32(); break;
        case TK_FIELD_DOUBLE:
        case TK_FIELD_ANGLE: v.v[0] = filer->rdDouble(); break;
        case TK_FIELD_POINT3: {
            const OdGePoint3d p = filer->rdPoint3d();
            v.v[0] = p.x, v.v[1] = p.y, v.v[2] = p.z;
            break;
        }
        case TK_FIELD_EXTRUSION: {
            const OdGeVector3d d = filer->rdVector3d();
            v.v[0] = d.x, v.v[1] = d.y, v.v[2] = d.z;
            break;
        }
        case TK_FIELD_STRING:
        case TK_FIELD_NAMEREF: v.text = filer->rdString(); break;
        default: break;
        }
        if (filer->filerStatus() != eOk) return filer->filerStatus();
    }
    return eOk;
}

void OdDbSchemaData::dwgOut(OdDbDwgFiler* filer) const {
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& f = m_schema->fields[i];
        const Value& v = m_values[static_cast<OdUInt32>(i)];
        switch (f.type) {
        case TK_FIELD_INT8: filer->wrInt8(static_cast<OdInt8>(v.v[0])); break;
        case TK_FIELD_INT16:
        case TK_FIELD_BOOL16: filer->wrInt16(static_cast<OdInt16>(v.v[0])); break;
        case TK_FIELD_INT32: filer->wrInt32(static_cast<OdInt32>(v.v[0])); break;
        case TK_FIELD_DOUBLE:
        case TK_FIELD_ANGLE: filer->wrDouble(v.v[0]); break;
        case TK_FIELD_POINT3: filer->wrPoint3d(OdGePoint3d(v.v[0], v.v[1], v.v[2])); break;
        case TK_FIELD_EXTRUSION: filer->wrVector3d(OdGeVector3d(v.v[0], v.v[1], v.v[2])); break;
        case TK_FIELD_STRING:
        case TK_FIELD_NAMEREF: filer->wrString(v.text); break;
        default: break;
        }
    }
}

// ---- OdDbEntity -----------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbEntity, OdDbObject, 0, 0, 0, u"", u"")

OdDbEntity::OdDbEntity() : m_header(TkEntityHeaderSchema()) {}

OdDbEntity::~OdDbEntity() = default;

const OdDbSchemaData& OdDbEntity::header() const {
    assertReadEnabled();
    return m_header;
}

OdDbSchemaData& OdDbEntity::headerForWrite() {
    assertWriteEnabled();
    return m_header;
}

OdResult OdDbEntity::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbObject::dwgInFields(filer); r != eOk) return r;
    return m_header.dwgIn(filer);
}

void OdDbEntity::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbObject::dwgOutFields(filer);
    m_header.dwgOut(filer);
}

OdResult OdDbEntity::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbObject::dxfInFields(filer); r != eOk) return r;
    m_headerOthers.clear();
    return m_header.dxfIn(filer, m_headerOthers);
}

void OdDbEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbObject::dxfOutFields(filer);
    m_header.dxfOut(filer, m_headerOthers);
}

// ---- OdDbPoint -------------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbPoint, OdDbEntity, 0, 0, 0, u"POINT", u"")

OdDbPoint::OdDbPoint() : m_body(TkEntitySchema(TK_POINT)) {}

OdDbPoint::~OdDbPoint() = default;

OdResult OdDbPoint::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbEntity::dwgInFields(filer); r != eOk) return r;
    return m_body.dwgIn(filer);
}

void OdDbPoint::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbEntity::dwgOutFields(filer);
    m_body.dwgOut(filer);
}

OdResult OdDbPoint::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbEntity::dxfInFields(filer); r != eOk) return r;
    m_bodyOthers.clear();
    return m_body.dxfIn(filer, m_bodyOthers);
}

void OdDbPoint::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbEntity::dxfOutFields(filer);
    m_body.dxfOut(filer, m_bodyOthers);
}

OdGePoint3d OdDbPoint::position() const {
    assertReadEnabled();
    return m_body.point(10);
}
void OdDbPoint::setPosition(const OdGePoint3d& position) {
    assertWriteEnabled();
    m_body.setPoint(10, position);
}
double OdDbPoint::thickness() const {
    assertReadEnabled();
    return m_body.real(39);
}
void OdDbPoint::setThickness(double thickness) {
    assertWriteEnabled();
    m_body.setReal(39, thickness);
}
OdGeVector3d OdDbPoint::normal() const {
    assertReadEnabled();
    return m_body.point(210).asVector();
}
void OdDbPoint::setNormal(const OdGeVector3d& normal) {
    assertWriteEnabled();
    m_body.setPoint(210, OdGePoint3d(normal.x, normal.y, normal.z));
}
double OdDbPoint::ecsRotation() const {
    assertReadEnabled();
    return m_body.real(50);
}
void OdDbPoint::setEcsRotation(double radians) {
    assertWriteEnabled();
    m_body.setReal(50, radians);
}
