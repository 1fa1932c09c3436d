// Entities over the toolkit's schemas: the entity header and the POINT body.
#include "dwgobj/dbentity.h"
#include "dwgobj/dbblock.h"
#include "dwgobj/dbmodeler.h"

#include "entityshared.h"

#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// ---- schema data --------------------------------------------------------------------------------------

OdDbSchemaData::OdDbSchemaData(const TkSchema* schema) : m_schema(schema) {
    // m_values runs parallel to schema->fields: slot i holds the value of fields[i]. The three
    // numbers of a slot start at the field's defaults, so dxfOut can compare all three even for a
    // field that uses just the first.
    m_values.resize(static_cast<OdUInt32>(schema->fieldCount));
    for (size_t i = 0; i < schema->fieldCount; ++i) {
        const TkField& f = schema->fields[i];
        Value& v = m_values[static_cast<OdUInt32>(i)];
        for (int k = 0; k < 3; ++k) v.v[k] = f.defaults[k];
        if (f.defaultText) v.text = OdString(f.defaultText, kCodePageAnsi1252);
    }
}

// Turns a group code into a slot by pointer subtraction: a field found at fields + 3 gives 3. A
// code the schema lacks throws eInvalidInput, and so do the accessors below, which go through
// here.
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
// Integers live in the slot's first double. A double holds a 32-bit integer exactly, so setInteger
// followed by integer gives the same number back.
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


// A subclass marker of the toolkit's schemas (ASCII) as wide text.
class Marker {
public:
    explicit Marker(const char* name) {
        // Widening through unsigned char keeps bytes above 127 from turning negative. A name is
        // cut at 64 characters, and no terminator is stored because the view carries the length.
        while (name[m_length] && m_length < sizeof m_text / sizeof m_text[0]) {
            m_text[m_length] = static_cast<unsigned char>(name[m_length]);
            ++m_length;
        }
    }
    // The view points into this object, so it is good just as long as the Marker lives. In a call
    // such as atSubclassData(Marker(name)) the temporary lasts until the call has returned.
    operator std::u16string_view() const { return {m_text, m_length}; }

private:
    char16_t m_text[64];
    size_t m_length = 0;
};

} // namespace

OdDbSchemaHooks::~OdDbSchemaHooks() = default;

void OdDbSchemaHooks::dxfOutField(const TkField&, OdDbDxfFiler*) const {}

// A veto on one field. Without an override the flags and defaults that dxfOut checks decide alone.
bool OdDbSchemaHooks::dxfWritesField(const TkField&) const {
    return true;
}

// False passes the group on to the schema lookup in dxfIn. An override that returns true has
// consumed the group, and reports failure through the OdResult, which dxfIn presets to eOk.
bool OdDbSchemaHooks::dxfInGroup(const OdResBuf&, OdDbDxfFiler*, OdResult*) {
    return false;
}

const char* OdDbSchemaData::markerOf(const TkField& field) const {
    // A fixed name wins. A marker field with neither a name nor a chooser gives null, and dxfOut
    // then writes no marker for it.
    if (field.subclass) return field.subclass;
    if (!field.subclassOf) return nullptr;
    // The values as the toolkit's record, for the marker's choice.
    alignas(TkEntityBody) unsigned char image[sizeof(TkEntityBody)] = {};
    // The image is zeroed and filled without a database, so name references stay zero in it and
    // the choice has to rest on the other values. The image ends with this call, so the name
    // returned must not point into it.
    TkEntityHeader header{};
    toRecord(nullptr, image, header);
    return field.subclassOf(image);
}

OdResult OdDbSchemaData::dxfIn(OdDbDxfFiler* filer, OdArray<OdResBuf>& others, OdDbSchemaHooks* hooks) {
    OdResBuf item;
    // Marker fields are walked in schema order, and each opens a stretch of groups that runs until
    // nextInSubclass gives out. Inside a stretch fields are found by code, not by position, so
    // their groups may come in another order than the schema's.
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& marker = m_schema->fields[i];
        if (marker.type != TK_FIELD_MARKER) continue;
        if (marker.subclass) {
            if (!filer->atSubclassData(Marker(marker.subclass))) return eBadDxfSequence;
        } else if (marker.subclassOf) {
            // A marker the values choose: taken when there is one.
            if (filer->nextItem(item) != 100) {
                // The item was taken just to look at its code. Putting it back lets the next
                // marker, or whoever reads after this method, see it again.
                filer->pushBackItem();
                continue;
            }
        } else {
            continue;
        }
        while (filer->nextInSubclass(item)) {
            const int code = item.restype();
            if (code == OdResBuf::kBadValue) return eBadDxfSequence;
            OdResult taken = eOk;
            // The hook sees the group before the schema does, because a code can change its
            // meaning with its place: in a hatch, 10 is first the elevation point and later a seed
            // point.
            if (hooks && hooks->dxfInGroup(item, filer, &taken)) {
                if (taken != eOk) return taken;
                continue;
            }
            const TkField* f = TkFindField(m_schema, code);
            if (!f) {
                // A group the schema does not know is kept as it came, and dxfOut writes it back,
                // so it survives a round trip.
                others.append(item);
                continue;
            }
            Value& v = m_values[static_cast<OdUInt32>(f - m_schema->fields)];
            const OdResBuf::Kind kind = item.kind();
            // The field's type and the kind of the value must agree. A string for a number field,
            // say, ends the reading with eBadDxfSequence, and the values taken before it stay in
            // their slots.
            if (IsText(f->type) && kind == OdResBuf::kString) {
                v.text = item.getString();
            } else if (IsInteger(f->type) && (kind == OdResBuf::kInt16 || kind == OdResBuf::kInt32 || kind == OdResBuf::kBool)) {
                v.v[0] = item.getInt32();
            } else if ((f->type == TK_FIELD_DOUBLE || f->type == TK_FIELD_ANGLE) && kind == OdResBuf::kDouble) {
                // DXF gives angles in degrees and the slots hold radians, so 90 is stored as about
                // 1.5708. dxfOut hands the radians to wrAngle as they are.
                v.v[0] = f->type == TK_FIELD_ANGLE ? item.getDouble() * dwgobj::kDegree : item.getDouble();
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

void OdDbSchemaData::dxfOut(OdDbDxfFiler* filer, const OdArray<OdResBuf>& others, const OdDbSchemaHooks* hooks) const {
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& f = m_schema->fields[i];
        const Value& v = m_values[static_cast<OdUInt32>(i)];
        const bool optional = f.flags & TK_FIELD_OPTIONAL;
        const bool nonZero = f.flags & TK_FIELD_NONZERO;
        // Comparing three numbers is right for one-number fields too, since their second and third
        // keep the defaults set by the constructor.
        const bool isDefault = v.v[0] == f.defaults[0] && v.v[1] == f.defaults[1] && v.v[2] == f.defaults[2];
        const bool isZero = v.v[0] == 0 && v.v[1] == 0 && v.v[2] == 0;
        // The veto comes before the switch, so it also covers markers and buffers.
        if (hooks && !hooks->dxfWritesField(f)) continue;
        switch (f.type) {
        case TK_FIELD_MARKER:
            if (const char* name = markerOf(f)) filer->wrSubclassMarker(Marker(name));
            break;
        case TK_FIELD_BUFFER:
            if (hooks) hooks->dxfOutField(f, filer);
            break;
        case TK_FIELD_INT8:
        case TK_FIELD_INT16:
        case TK_FIELD_INT32:
        case TK_FIELD_BOOL16:
            // The two flags drop different values. With a default of 1 and a value of 0, an
            // optional field is written because 0 is not its default, while a nonzero field is
            // left out.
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
            // The extrusion is left out at its default whatever its flags say, unlike the cases
            // above.
            if (isDefault) break;
            filer->wrVector3d(f.code, OdGeVector3d(v.v[0], v.v[1], v.v[2]));
            break;
        case TK_FIELD_STRING:
        case TK_FIELD_NAMEREF:
            // Text is dropped just when the field is optional, has a default text and equals it
            // without regard to case. Other text is written even when empty.
            if (optional && f.defaultText && v.text.iCompare(OdString(f.defaultText, kCodePageAnsi1252)) == 0) break;
            filer->wrString(f.code, v.text);
            break;
        default:
            break;
        }
    }
    // The unknown groups follow the schema's fields, in the order dxfIn collected them.
    for (const OdResBuf& item : others) filer->wrResBuf(item);
}

OdResult OdDbSchemaData::dwgIn(OdDbDwgFiler* filer) {
    // Values come without codes, in schema order, so the width read for a type must match what
    // dwgOut writes for it. Change the two switches together, or later fields are read from the
    // wrong place.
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
        // A name reference travels as its name, not as a handle, so no database is needed to read
        // it.
        case TK_FIELD_NAMEREF: v.text = filer->rdString(); break;
        default: break;
        }
        // Checked after each field, so a failed stream ends the loop at once. The fields before it
        // are already overwritten by then.
        if (filer->filerStatus() != eOk) return filer->filerStatus();
    }
    return eOk;
}

// The mirror of dwgIn: no field is left out for being at its default, since the reader has no
// codes by which to notice a gap.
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

namespace {

template <class T>
T Read(const void* base, size_t offset) {
    // Copying bytes keeps the access free of alignment and aliasing trouble, because base plus
    // offset is just an address to the compiler.
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof v);
    return v;
}

template <class T>
void Write(void* base, size_t offset, T v) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &v, sizeof v);
}

// The name of the record a name reference holds (empty when there is none).
std::string NameOf(TkDatabase* db, int table, const TkHandle& handle) {
    if (!db || TkIsNullHandle(handle)) return {};
    // TK_TABLE_COUNT as the table number means block records, which have a lookup of their own.
    // Numbers below it are symbol tables.
    if (table == TK_TABLE_COUNT) {
        TkBlockRecord block;
        return TkGetBlockRecord(db, handle, &block) ? block.name : "";
    }
    if (table < TK_TABLE_COUNT) {
        TkTableRecord record;
        // A handle that leads to a record of another table counts as no reference, and the name
        // comes back empty.
        return TkGetTableRecord(db, handle, &record) && record.table == table ? record.name : "";
    }
    return {};
}

// The record of a name: a layer the drawing lacks is made; another missing name gives the record of
// the field's default, else none.
TkHandle RecordOf(TkDatabase* db, const TkField& f, const std::string& name) {
    TkHandle h{};
    if (!db) return h;
    if (f.aux == TK_TABLE_COUNT) {
        TkFindBlockRecord(db, name.c_str(), &h);
        return h;
    }
    // A number above TK_TABLE_COUNT belongs to no table and must not reach the cast to TkTable
    // below.
    if (f.aux >= TK_TABLE_COUNT) return h;
    const auto table = static_cast<TkTable>(f.aux);
    if (TkFindTableRecord(db, table, name.c_str(), &h)) return h;
    // Layers alone are made on demand, and just for a name the toolkit accepts. A linetype the
    // drawing lacks falls through to the default below.
    if (table == TK_TABLE_LAYER && TkIsValidName(name.c_str())) {
        TkTableRecord layer;
        if (TkLayerDefaults(db, &layer)) {
            std::snprintf(layer.name, sizeof layer.name, "%s", name.c_str());
            if (TkAddLayer(db, &layer)) return layer.handle;
        }
    }
    // Cleared again, so that nothing a failed lookup may have left in h is taken for a record.
    // Without a default text the null handle is the answer.
    h = TkHandle{};
    if (f.defaultText) TkFindTableRecord(db, table, f.defaultText, &h);
    return h;
}

} // namespace

void OdDbSchemaData::fromRecord(TkDatabase* db, const void* base, const TkEntityHeader& header) {
    // Loads the slots from a record laid out as the schema's offsets say. For the entity header
    // base and header are the same object; for a body they differ, because the extrusion sits in
    // the header.
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& f = m_schema->fields[i];
        Value& v = m_values[static_cast<OdUInt32>(i)];
        switch (f.type) {
        case TK_FIELD_INT8: v.v[0] = Read<int8_t>(base, f.offset); break;
        case TK_FIELD_INT16:
        case TK_FIELD_BOOL16: v.v[0] = Read<int16_t>(base, f.offset); break;
        case TK_FIELD_INT32: v.v[0] = Read<int32_t>(base, f.offset); break;
        case TK_FIELD_DOUBLE:
        case TK_FIELD_ANGLE: v.v[0] = Read<double>(base, f.offset); break;
        case TK_FIELD_POINT2:
        case TK_FIELD_POINT3:
            for (int k = 0; k < (f.type == TK_FIELD_POINT2 ? 2 : 3); ++k)
                v.v[k] = Read<double>(base, f.offset + sizeof(double) * static_cast<size_t>(k));
            break;
        case TK_FIELD_EXTRUSION:
            for (int k = 0; k < 3; ++k) v.v[k] = header.extrusion[k];
            // Without the flag the header's three numbers mean nothing, so the normal is the z
            // axis (0, 0, 1).
            if (!(header.extrusionFlag & TK_EXTRUSION_SET)) v.v[0] = 0, v.v[1] = 0, v.v[2] = 1;
            break;
        case TK_FIELD_STRING: {
            const auto* text = static_cast<const char*>(base) + f.offset;
            // f.aux is the size of the character field. strnlen stops there, so text that fills
            // the field without a terminator is still read within bounds.
            v.text = OdString(std::string_view(text, strnlen(text, f.aux)), kCodePageAnsi1252);
            break;
        }
        case TK_FIELD_NAMEREF:
            // Without a database a handle cannot be turned into a name, and the slot keeps the
            // text it had.
            if (db) v.text = OdString(NameOf(db, f.aux, Read<TkHandle>(base, f.offset)), kCodePageAnsi1252);
            break;
        default: break;
        }
    }
}

void OdDbSchemaData::toRecord(TkDatabase* db, void* base, TkEntityHeader& header) const {
    // The reverse of fromRecord. Bytes of the record that no field covers are left alone, so the
    // caller fills in the defaults first.
    for (size_t i = 0; i < m_schema->fieldCount; ++i) {
        const TkField& f = m_schema->fields[i];
        const Value& v = m_values[static_cast<OdUInt32>(i)];
        switch (f.type) {
        case TK_FIELD_INT8: Write(base, f.offset, static_cast<int8_t>(v.v[0])); break;
        case TK_FIELD_INT16:
        case TK_FIELD_BOOL16: Write(base, f.offset, static_cast<int16_t>(v.v[0])); break;
        case TK_FIELD_INT32: Write(base, f.offset, static_cast<int32_t>(v.v[0])); break;
        case TK_FIELD_DOUBLE:
        case TK_FIELD_ANGLE: Write(base, f.offset, v.v[0]); break;
        case TK_FIELD_POINT2:
        case TK_FIELD_POINT3:
            for (int k = 0; k < (f.type == TK_FIELD_POINT2 ? 2 : 3); ++k)
                Write(base, f.offset + sizeof(double) * static_cast<size_t>(k), v.v[k]);
            break;
        case TK_FIELD_EXTRUSION:
            for (int k = 0; k < 3; ++k) header.extrusion[k] = v.v[k];
            // The flag is set just when the normal differs from (0, 0, 1), which matches how
            // fromRecord reads a header without it.
            header.extrusionFlag = v.v[0] == 0 && v.v[1] == 0 && v.v[2] == 1 ? 0 : TK_EXTRUSION_SET;
            break;
        case TK_FIELD_STRING: {
            const std::string text = v.text.toAnsi();
            auto* out = static_cast<char*>(base) + f.offset;
            // One byte is kept for the terminator: a field of 32 bytes takes at most 31 characters
            // and longer text is cut. A size of zero writes nothing.
            const size_t n = std::min(text.size(), static_cast<size_t>(f.aux ? f.aux - 1 : 0));
            std::memcpy(out, text.data(), n);
            if (f.aux) out[n] = 0;
            break;
        }
        case TK_FIELD_NAMEREF:
            // Storing a name can change the drawing, since RecordOf adds a layer that is missing.
            // With a null db, as in markerOf, the handle in the record stays untouched.
            if (db) Write(base, f.offset, RecordOf(db, f, v.text.toAnsi()));
            break;
        default: break;
        }
    }
}

// ---- OdDbToolkitPlace --------------------------------------------------------------------------------

bool OdDbToolkitPlace::put(TkEntityHeader& header, const TkEntityBody* body) {
    // Replacing works on the record that header.handle names, so the place's list and position
    // play no part in it.
    if (replace) return TkReplaceEntity(db, &header, body) != 0;
    const int done = TkIsNullHandle(after) ? TkAddEntity(db, list, &header, body)
                                           : TkInsertEntityAfter(db, after, &header, body);
    // The position moves on to the record just put, so several records put through one place
    // follow each other in order. After a failure it stays where it was.
    if (done) after = header.handle;
    return done != 0;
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

namespace {

constexpr int kTrueColorCode = 420;
// A bit above the 24 bits of colour. It tells black, stored as 0x1000000, from 0, which means that
// the entity has no colour of its own.
constexpr OdUInt32 kTrueColorSet = 0x1000000;

} // namespace

OdResult OdDbEntity::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbObject::dwgInFields(filer); r != eOk) return r;
    if (OdResult r = m_header.dwgIn(filer); r != eOk) return r;
    // The colour of its own follows the header fields with its marker bit included. dwgOutFields
    // writes it at the same place.
    m_trueColor = static_cast<OdUInt32>(filer->rdInt32());
    return filer->filerStatus();
}

void OdDbEntity::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbObject::dwgOutFields(filer);
    m_header.dwgOut(filer);
    filer->wrInt32(static_cast<OdInt32>(m_trueColor));
}

OdResult OdDbEntity::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbObject::dxfInFields(filer); r != eOk) return r;
    // Cleared before reading, because dxfIn appends to the list and an entity may be read into
    // more than once.
    m_headerOthers.clear();
    m_trueColor = 0;
    if (OdResult r = m_header.dxfIn(filer, m_headerOthers); r != eOk) return r;
    // A colour of its own: 420, red, green and blue.
    for (OdUInt32 i = 0; i < m_headerOthers.size(); ++i)
        if (m_headerOthers[i].restype() == kTrueColorCode) {
            // The schema lookup left 420 among the unknown groups. It moves to m_trueColor and
            // leaves the list, or dxfOutFields would write it twice. The file value 0xFF8000
            // becomes 0x1FF8000.
            m_trueColor = (static_cast<OdUInt32>(m_headerOthers[i].getInt32()) & 0xFFFFFF) | kTrueColorSet;
            m_headerOthers.removeAt(i);
            break;
        }
    return eOk;
}

void OdDbEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbObject::dxfOutFields(filer);
    m_header.dxfOut(filer, m_headerOthers);
    if (m_trueColor) filer->wrInt32(kTrueColorCode, static_cast<OdInt32>(m_trueColor & 0xFFFFFF));
}

OdCmColor OdDbEntity::color() const {
    assertReadEnabled();
    OdCmColor c;
    // The casts to eight bits drop the marker bit: 0x1FF8000 shifted by 16 is 0x1FF, which gives
    // red 255. Green is then 128 and blue 0.
    if (m_trueColor)
        c.setRGB(static_cast<OdUInt8>(m_trueColor >> 16), static_cast<OdUInt8>(m_trueColor >> 8),
                 static_cast<OdUInt8>(m_trueColor));
    else
        c.setColorIndex(static_cast<OdUInt16>(m_header.integer(62)));
    return c;
}

void OdDbEntity::setColor(const OdCmColor& color, bool) {
    assertWriteEnabled();
    // The header keeps the nearest index beside a colour of its own, for readers without 420.
    m_header.setInteger(62, color.colorIndex());
    m_trueColor = color.isByColor()
                      ? kTrueColorSet | OdUInt32{color.red()} << 16 | OdUInt32{color.green()} << 8 | color.blue()
                      : 0;
}

OdUInt16 OdDbEntity::colorIndex() const {
    return color().colorIndex();
}

// Goes through setColor, so that the index and m_trueColor change together and an earlier colour
// of its own does not outlive the new index.
void OdDbEntity::setColorIndex(OdUInt16 index, bool doSubents) {
    OdCmColor c;
    c.setColorIndex(index);
    setColor(c, doSubents);
}

OdString OdDbEntity::layer() const {
    assertReadEnabled();
    return m_header.text(8);
}

void OdDbEntity::setLayer(const OdString& layerName, bool) {
    assertWriteEnabled();
    // Just the name is stored. The layer's record is looked up, or made, when headerToToolkit
    // fills a record.
    m_header.setText(8, layerName);
}

OdString OdDbEntity::linetype() const {
    assertReadEnabled();
    return m_header.text(6);
}

void OdDbEntity::setLinetype(const OdString& linetypeName, bool) {
    assertWriteEnabled();
    m_header.setText(6, linetypeName);
}

double OdDbEntity::linetypeScale() const {
    assertReadEnabled();
    return m_header.real(48);
}

void OdDbEntity::setLinetypeScale(double scale, bool) {
    assertWriteEnabled();
    m_header.setReal(48, scale);
}

OdDb::LineWeight OdDbEntity::lineWeight() const {
    assertReadEnabled();
    return static_cast<OdDb::LineWeight>(m_header.integer(370));
}

void OdDbEntity::setLineWeight(OdDb::LineWeight weight, bool) {
    assertWriteEnabled();
    m_header.setInteger(370, weight);
}

OdDb::Visibility OdDbEntity::visibility() const {
    assertReadEnabled();
    return m_header.integer(60) ? OdDb::kInvisible : OdDb::kVisible;
}

void OdDbEntity::setVisibility(OdDb::Visibility visibility, bool) {
    assertWriteEnabled();
    m_header.setInteger(60, visibility == OdDb::kInvisible ? 1 : 0);
}

void OdDbEntity::setPropertiesFrom(const OdDbEntity* source, bool doSubents) {
    if (!source) throw OdError(eInvalidInput);
    source->assertReadEnabled();
    // Returning before the write check lets an entity open just for reading be given itself as the
    // source.
    if (source == this) return;
    assertWriteEnabled();
    setColor(source->color(), doSubents);
    setLayer(source->layer(), doSubents);
    setLinetype(source->linetype(), doSubents);
    setLinetypeScale(source->linetypeScale(), doSubents);
    setLineWeight(source->lineWeight(), doSubents);
    setVisibility(source->visibility(), doSubents);
}

bool OdDbEntity::worldDraw(OdGiWorldDraw*) const {
    assertReadEnabled();
    return true;
}

void OdDbEntity::viewportDraw(OdGiViewportDraw*) const {
    assertReadEnabled();
}

OdResult OdDbEntity::transformBy(const OdGeMatrix3d&) {
    return eNotApplicable;
}

OdResult OdDbEntity::explode(OdRxObjectPtrArray&) const {
    return eNotApplicable;
}

OdResult OdDbEntity::getGeomExtents(OdGeExtents3d& extents) const {
    assertReadEnabled();
    // The extents come from drawing into an object that collects them, so they cover what the
    // entity draws. The viewport pass runs just when worldDraw returns false.
    OdGiExtentsDraw draw;
    if (!worldDraw(&draw)) viewportDraw(&draw);
    // When the drawing gave no valid extents the caller's value is left as it was.
    if (!draw.extents().isValidExtents()) return eInvalidExtents;
    extents = draw.extents();
    return eOk;
}

bool OdDbEntity::isPlanar() const {
    return false;
}

void OdDbEntity::applyTraits(OdGiCommonDraw* draw) const {
    OdGiSubEntityTraits& traits = draw->subEntityTraits();
    traits.setTrueColor(color());
    traits.setLayer(layer());
}

int OdDbEntity::toolkitKind() const {
    // TK_OTHER marks an entity without a toolkit body. OdDbToolkitEntity returns it as well for
    // classes it cannot store in its own kind of record.
    return TK_OTHER;
}

OdResult OdDbEntity::readToolkitRecord(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody&) {
    headerFromToolkit(db, header);
    return eOk;
}

OdResult OdDbEntity::writeToolkitRecord(OdDbToolkitPlace&, TkEntityHeader&) const {
    return eNotApplicable;
}

bool OdDbEntity::removeToolkitRecords(TkDatabase* db, const TkHandle& handle) const {
    return TkDeleteEntity(db, nullptr, handle) != 0;
}

void OdDbEntity::headerFromToolkit(TkDatabase* db, const TkEntityHeader& header) {
    // The header is passed twice: as the record the offsets refer to, and as the holder of the
    // extrusion.
    m_header.fromRecord(db, &header, header);
    // The toolkit's record supplies neither the unknown groups nor the 420 colour here, so
    // leftovers of an earlier reading have to go.
    m_headerOthers.clear();
    m_trueColor = 0;
}

void OdDbEntity::headerToToolkit(TkDatabase* db, TkEntityHeader& header) const {
    m_header.toRecord(db, &header, header);
}

OdRxObjectPtr OdDbEntity::copyOfThis() const {
    // The class is asked at run time, so a copy made through a base pointer has the full derived
    // type.
    OdRxObjectPtr copy = isA()->create();
    copy->copyFrom(this);
    return copy;
}

// ---- entities of the toolkit's bodies ---------------------------------------------------------------------

OdDbToolkitEntity::OdDbToolkitEntity(int kind) : m_kind(kind), m_body(TkEntitySchema(kind)) {}

OdDbToolkitEntity::~OdDbToolkitEntity() = default;

OdDbSchemaData& OdDbToolkitEntity::bodyForWrite() {
    assertWriteEnabled();
    return m_body;
}

OdGeVector3d OdDbToolkitEntity::bodyNormal() const {
    return m_body.point(210).asVector();
}

OdResult OdDbToolkitEntity::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbEntity::dwgInFields(filer); r != eOk) return r;
    if (OdResult r = m_body.dwgIn(filer); r != eOk) return r;
    // dwgInExtra of a derived class may append to its lists, as the hatch does, so they are
    // emptied first. The order of header, body and extra must stay that of dwgOutFields.
    clearExtra();
    return dwgInExtra(filer);
}

void OdDbToolkitEntity::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbEntity::dwgOutFields(filer);
    m_body.dwgOut(filer);
    dwgOutExtra(filer);
}

OdResult OdDbToolkitEntity::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbEntity::dxfInFields(filer); r != eOk) return r;
    m_bodyOthers.clear();
    // Has to come before dxfIn, whose hook calls fill the extra data group by group. Clearing
    // afterwards would lose what was just read.
    clearExtra();
    return m_body.dxfIn(filer, m_bodyOthers, this);
}

void OdDbToolkitEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbEntity::dxfOutFields(filer);
    m_body.dxfOut(filer, m_bodyOthers, this);
}

int OdDbToolkitEntity::toolkitKind() const {
    // A class of a module derived from a toolkit entity keeps its records as tag lists of its own.
    const OdRxClass* c = isA();
    const TkSchema* schema = TkEntitySchema(m_kind);
    if (!c || !schema || !schema->dxfName) return TK_OTHER;
    const std::string name = c->dxfName().toAnsi();
    // The names are compared, not the C++ types, so a derived class that writes the same DXF name
    // still uses the toolkit's kind, while one with a name of its own gives TK_OTHER.
    return name == schema->dxfName ? m_kind : TK_OTHER;
}

OdResult OdDbToolkitEntity::readToolkitRecord(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) {
    headerFromToolkit(db, header);
    m_body.fromRecord(db, &body, header);
    m_bodyOthers.clear();
    // Emptied after the schema fields are loaded and before bodyFromToolkit, which adds what lies
    // in the record's buffers.
    clearExtra();
    return bodyFromToolkit(db, header, body);
}

OdResult OdDbToolkitEntity::writeToolkitRecord(OdDbToolkitPlace& place, TkEntityHeader& header) const {
    if (toolkitKind() == TK_OTHER) return eNotApplicable;
    auto body = std::make_unique<TkEntityBody>();
    // The handle is set aside while TkEntityDefaults fills the header, then put back, so that
    // replacing finds the same record. The entity's own values go in after the defaults and
    // overwrite them.
    const TkHandle handle = header.handle;
    header.kind = static_cast<int16_t>(m_kind);
    TkEntityDefaults(place.db, &header, body.get());
    header.handle = handle;
    headerToToolkit(place.db, header);
    m_body.toRecord(place.db, body.get(), header);
    // A failure here can come after some buffers were made, so dropBuffers gets the half-filled
    // body. Once put succeeds the buffers are the drawing's and must not be freed here.
    if (!bodyToToolkit(place.db, *body)) {
        dropBuffers(*body);
        return eOutOfMemory;
    }
    if (!place.put(header, body.get())) {
        // The toolkit did not take the buffers made for it.
        dropBuffers(*body);
        return eFileError;
    }
    return putFollowing(place, header) ? eOk : eFileError;
}

OdResult OdDbToolkitEntity::dwgInExtra(OdDbDwgFiler* filer) {
    return filer->filerStatus();
}

void OdDbToolkitEntity::dwgOutExtra(OdDbDwgFiler*) const {}

// A class that keeps data beyond the schema overrides this. It is called before each kind of
// reading, so it must cope with an entity that is still empty.
void OdDbToolkitEntity::clearExtra() {}

OdResult OdDbToolkitEntity::bodyFromToolkit(TkDatabase*, const TkEntityHeader&, const TkEntityBody&) {
    return eOk;
}

bool OdDbToolkitEntity::bodyToToolkit(TkDatabase*, TkEntityBody&) const {
    return true;
}

void OdDbToolkitEntity::dropBuffers(TkEntityBody&) const {}

bool OdDbToolkitEntity::putFollowing(OdDbToolkitPlace&, const TkEntityHeader&) const {
    return true;
}

// ---- OdDbPoint -------------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbPoint, OdDbEntity, 0, 0, 0, u"POINT", u"")

OdDbPoint::OdDbPoint() : OdDbToolkitEntity(TK_POINT) {}

OdDbPoint::~OdDbPoint() = default;

bool OdDbPoint::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    const OdGePoint3d p = body().point(10);
    // A polyline needs two points, so the dot is a segment of no length with the point at both
    // ends.
    const OdGePoint3d dot[2] = {p, p};
    draw->geometry().polyline(2, dot);
    return true;
}

OdResult OdDbPoint::transformBy(const OdGeMatrix3d& xform) {
    assertWriteEnabled();
    OdDbSchemaData& b = bodyForWrite();
    b.setPoint(10, xform.transform(b.point(10)));
    // A scaling changes the length of the moved vector, so it is normalised: scaling by 2 turns
    // (0, 0, 1) into (0, 0, 2), and (0, 0, 1) is stored.
    const OdGeVector3d n = xform.transform(b.point(210).asVector()).normal();
    b.setPoint(210, OdGePoint3d(n.x, n.y, n.z));
    return eOk;
}

OdGePoint3d OdDbPoint::position() const {
    assertReadEnabled();
    return body().point(10);
}
void OdDbPoint::setPosition(const OdGePoint3d& position) {
    // bodyForWrite makes the write check, so this setter and those below need none of their own.
    bodyForWrite().setPoint(10, position);
}
double OdDbPoint::thickness() const {
    assertReadEnabled();
    return body().real(39);
}
void OdDbPoint::setThickness(double thickness) {
    bodyForWrite().setReal(39, thickness);
}
OdGeVector3d OdDbPoint::normal() const {
    assertReadEnabled();
    return body().point(210).asVector();
}
void OdDbPoint::setNormal(const OdGeVector3d& normal) {
    bodyForWrite().setPoint(210, OdGePoint3d(normal.x, normal.y, normal.z));
}
double OdDbPoint::ecsRotation() const {
    assertReadEnabled();
    return body().real(50);
}
void OdDbPoint::setEcsRotation(double radians) {
    bodyForWrite().setReal(50, radians);
}

// ---- drawing an entity simply --------------------------------------------------------------------

namespace {

// How deep the simple drawing recurses: a block that holds an insert of itself explodes without
// end, so past this depth an entity draws itself.
thread_local int g_simpleDepth = 0;
// The outermost entity runs at depth 1. Depths 1 to 63 may explode, and at 64 the entity draws
// itself.
constexpr int kMaxSimpleDepth = 64;

// Counts by scope, so the depth also drops when an exception leaves the drawing. Copying is
// barred, because a copy would lower the count without having raised it.
struct SimpleDepth {
    SimpleDepth() { ++g_simpleDepth; }
    ~SimpleDepth() { --g_simpleDepth; }
    SimpleDepth(const SimpleDepth&) = delete;
    SimpleDepth& operator=(const SimpleDepth&) = delete;
};

} // namespace

void odDrawEntitySimply(OdGiWorldDraw* draw, const OdDbEntityPtr& entity) {
    const SimpleDepth depth;
    auto drawItself = [&] {
        OdGiSubEntityTraits& traits = draw->subEntityTraits();
        traits.setTrueColor(entity->color());
        traits.setLayer(entity->layer());
        entity->worldDraw(draw);
    };
    // These three classes are drawn as they are and not exploded first.
    if (entity->isKindOf(OdDbBody::desc()) || entity->isKindOf(OdDb3dSolid::desc()) ||
        entity->isKindOf(OdDbRegion::desc())) {
        drawItself();
        return;
    }
    OdRxObjectPtrArray parts;
    OdResult exploded = eNotApplicable;
    try {
        if (g_simpleDepth < kMaxSimpleDepth) exploded = entity->explode(parts);
    } catch (const OdError& e) {
        exploded = e.code();
    }
    // An entity that cannot be exploded, or gives fewer than two parts, draws itself. An OdError
    // thrown by explode counts as a refusal, while other exceptions pass on to the caller.
    if (exploded != eOk || parts.size() < 2) {
        drawItself();
        return;
    }
    for (const OdRxObjectPtr& part : parts) {
        // A part that is no entity throws OdError_NotThatKindOfClass.
        const OdDbEntityPtr piece = part.get();
        // The parts go through the same steps, so nested entities are taken apart until they no
        // longer split. The array keeps the parts alive while they are drawn.
        odDrawEntitySimply(draw, piece);
    }
}

void odDrawBlockSimply(OdGiWorldDraw* draw, const OdDbBlockTableRecord& block) {
    for (OdDbObjectIteratorPtr it = block.newIterator(true, true); !it->done(); it->step(true, true)) {
        OdDbEntityPtr entity = it->entity(OdDb::kForRead);
        // An entity that could not be opened is passed over and the walk goes on with the next
        // one.
        if (!entity.isNull()) odDrawEntitySimply(draw, entity);
    }
}
