// The read side: fields of records by group code, and the DWG colour palette.
#include "schema.h"
#include "state.h"

#include <cstring>

namespace {

// Copies one field out of a record, with the schema entry giving its offset and type. The base
// must be the start of the structure that the entry describes, since nothing here can check it.
// Values are copied with memcpy, so the byte pointer needs no particular alignment.
int ReadField(const TkField& f, const void* base, int code, TkValue* value) {
    const auto* at = static_cast<const uint8_t*>(base) + f.offset;
    *value = TkValue{};
    // The value has just been reset, so members this type doesn't use keep their defaults. A call
    // that fails in the default case below has also overwritten the caller's earlier value.
    value->type = f.type;
    switch (f.type) {
    case TK_FIELD_INT8: {
        // Reading through a signed 8-bit local keeps the sign when widening: a stored 0xFF comes
        // out as -1, not 255.
        int8_t v;
        std::memcpy(&v, at, sizeof v);
        value->integer = v;
        return 1;
    }
    case TK_FIELD_INT16:
    // Flags share the 16-bit path and are not reduced to 0 or 1; value->type tells them apart from
    // plain integers.
    case TK_FIELD_BOOL16: {
        int16_t v;
        std::memcpy(&v, at, sizeof v);
        value->integer = v;
        return 1;
    }
    case TK_FIELD_INT32: std::memcpy(&value->integer, at, sizeof value->integer); return 1;
    case TK_FIELD_DOUBLE:
    case TK_FIELD_ANGLE: std::memcpy(&value->real, at, sizeof value->real); return 1;
    case TK_FIELD_POINT2:
    case TK_FIELD_POINT3:
    case TK_FIELD_EXTRUSION: {
        // Coordinates of a point have codes 10 apart. For a field with code 10, a request for 20
        // gives (20 - 10) / 10 = 1, so the second double is read, 8 bytes on; 30 gives the third.
        int component = (code - f.code) / 10;
        std::memcpy(&value->real, at + component * sizeof(double), sizeof value->real);
        return 1;
    }
    // The text is not copied: the pointer leads into the record itself and is good only while that
    // record lives and stays unchanged.
    case TK_FIELD_STRING: value->text = reinterpret_cast<const char*>(at); return 1;
    case TK_FIELD_HANDLE:
    case TK_FIELD_NAMEREF: std::memcpy(&value->handle, at, sizeof value->handle); return 1;
    default: return dwgdb::Fail(TK_ERR_BAD_ARGUMENT);
    }
}

} // namespace

// Looks a code up in three steps: the handle, then the fields shared by all entities, then those
// of the entity's kind. A code found earlier hides the same code in a later step. Returns 1 when
// the field was read.
int TkEntityField(const TkEntityHeader* header, const TkEntityBody* body, int code, TkValue* value) {
    if (!header || !value) return dwgdb::Fail(TK_ERR_BAD_ARGUMENT);
    // The handle is answered straight from the header, without a schema lookup, so it works for
    // every kind.
    if (code == 5) {
        *value = TkValue{};
        value->type = TK_FIELD_HANDLE;
        value->handle = header->handle;
        return 1;
    }
    // Header fields need no body, so callers may pass a null body for them.
    if (const TkField* f = TkFindField(TkEntityHeaderSchema(), code)) return ReadField(*f, header, code, value);
    const TkSchema* schema = TkEntitySchema(header->kind);
    const TkField* f = TkFindField(schema, code);
    if (!f) return dwgdb::Fail(TK_ERR_BAD_ARGUMENT);
    // The extrusion is listed in the kind's schema but stored in the header, so its offset counts
    // from there. This test must stay ahead of the body check, or a null body would make it fail.
    if (f->type == TK_FIELD_EXTRUSION) return ReadField(*f, header, code, value);
    if (!body) return dwgdb::Fail(TK_ERR_BAD_ARGUMENT);
    return ReadField(*f, body, code, value);
}

// Works like TkEntityField, but a table record is one structure, so all offsets count from its
// start.
int TkTableField(const TkTableRecord* record, int code, TkValue* value) {
    if (!record || !value) return dwgdb::Fail(TK_ERR_BAD_ARGUMENT);
    if (code == 5) {
        *value = TkValue{};
        value->type = TK_FIELD_HANDLE;
        value->handle = record->handle;
        return 1;
    }
    // The record's own table number picks the schema, so it must be set correctly before fields
    // are read.
    const TkField* f = TkFindField(TkTableSchema(static_cast<TkTable>(record->table)), code);
    if (!f) {
        // Tables without a schema of their own still answer their name and flags.
        if (code == 2 || code == 70) {
            *value = TkValue{};
            // Code 2 gives the name with integer 0, and code 70 gives the flags with a null text.
            // The name is a pointer taken from the record, not a copy.
            value->type = code == 2 ? TK_FIELD_STRING : TK_FIELD_INT16;
            value->text = code == 2 ? record->name : nullptr;
            value->integer = code == 70 ? record->flags : 0;
            return 1;
        }
        return dwgdb::Fail(TK_ERR_BAD_ARGUMENT);
    }
    return ReadField(*f, record, code, value);
}

namespace {

// RRGGBB of DWG colour indices 0..255.
const uint32_t kPalette[256] = {
    0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF, 0x7F7F7F, 0xC4C4C4, 0xFF0000,
    0xFF7D7B, 0xCE0000, 0xCE6563, 0x9C0000, 0x9C4D4A, 0x7B0000, 0x7B3C39, 0x4A0000, 0x4A2421, 0xFF3C00, 0xFF9E7B,
    0xCE3000, 0xCE7D63, 0x9C2400, 0x9C5D4A, 0x7B1C00, 0x7B4D39, 0x4A1000, 0x4A2C21, 0xFF7D00, 0xFFBE7B, 0xCE6500,
    0xCE9A63, 0x9C4D00, 0x9C714A, 0x7B3C00, 0x7B5D39, 0x4A2400, 0x4A3821, 0xFFBE00, 0xFFDF7B, 0xCE9A00, 0xCEB263,
    0x9C7100, 0x9C864A, 0x7B5D00, 0x7B6D39, 0x4A3800, 0x4A4121, 0xFFFF00, 0xFFFF7B, 0xCECF00, 0xCECF63, 0x9C9A00,
    0x9C9A4A, 0x7B7D00, 0x7B7D39, 0x4A4D00, 0x4A4D21, 0xBDFF00, 0xDEFF7B, 0x9CCF00, 0xB5CF63, 0x739A00, 0x849A4A,
    0x5A7D00, 0x6B7D39, 0x394D00, 0x424D21, 0x7BFF00, 0xBDFF7B, 0x63CF00, 0x9CCF63, 0x4A9A00, 0x739A4A, 0x397D00,
    0x5A7D39, 0x214D00, 0x394D21, 0x39FF00, 0x9CFF7B, 0x31CF00, 0x7BCF63, 0x219A00, 0x5A9A4A, 0x187D00, 0x4A7D39,
    0x104D00, 0x294D21, 0x00FF00, 0x7BFF7B, 0x00CF00, 0x63CF63, 0x009A00, 0x4A9A4A, 0x007D00, 0x397D39, 0x004D00,
    0x214D21, 0x00FF39, 0x7BFF9C, 0x00CF31, 0x63CF7B, 0x009A21, 0x4A9A5A, 0x007D18, 0x397D4A, 0x004D10, 0x214D29,
    0x00FF7B, 0x7BFFBD, 0x00CF63, 0x63CF9C, 0x009A4A, 0x4A9A73, 0x007D39, 0x397D5A, 0x004D21, 0x214D39, 0x00FFBD,
    0x7BFFDE, 0x00CF9C, 0x63CFB5, 0x009A73, 0x4A9A84, 0x007D5A, 0x397D6B, 0x004D39, 0x214D42, 0x00FFFF, 0x7BFFFF,
    0x00CFCE, 0x63CFCE, 0x009A9C, 0x4A9A9C, 0x007D7B, 0x397D7B, 0x004D4A, 0x214D4A, 0x00BEFF, 0x7BDFFF, 0x009ACE,
    0x63B2CE, 0x00719C, 0x4A869C, 0x005D7B, 0x396D7B, 0x00384A, 0x21414A, 0x007DFF, 0x7BBEFF, 0x0065CE, 0x639ACE,
    0x004D9C, 0x4A719C, 0x003C7B, 0x395D7B, 0x00244A, 0x21384A, 0x003CFF, 0x7B9EFF, 0x0030CE, 0x637DCE, 0x00249C,
    0x4A5D9C, 0x001C7B, 0x394D7B, 0x00104A, 0x212C4A, 0x0000FF, 0x7B7DFF, 0x0000CE, 0x6365CE, 0x00009C, 0x4A4D9C,
    0x00007B, 0x393C7B, 0x00004A, 0x21244A, 0x3900FF, 0x9C7DFF, 0x3100CE, 0x7B65CE, 0x21009C, 0x5A4D9C, 0x18007B,
    0x4A3C7B, 0x10004A, 0x29244A, 0x7B00FF, 0xBD7DFF, 0x6300CE, 0x9C65CE, 0x4A009C, 0x734D9C, 0x39007B, 0x5A3C7B,
    0x21004A, 0x39244A, 0xBD00FF, 0xDE7DFF, 0x9C00CE, 0xB565CE, 0x73009C, 0x844D9C, 0x5A007B, 0x6B3C7B, 0x39004A,
    0x42244A, 0xFF00FF, 0xFF7DFF, 0xCE00CE, 0xCE65CE, 0x9C009C, 0x9C4D9C, 0x7B007B, 0x7B3C7B, 0x4A004A, 0x4A244A,
    0xFF00BD, 0xFF7DDE, 0xCE009C, 0xCE65B5, 0x9C0073, 0x9C4D84, 0x7B005A, 0x7B3C6B, 0x4A0039, 0x4A2442, 0xFF007B,
    0xFF7DBD, 0xCE0063, 0xCE659C, 0x9C004A, 0x9C4D73, 0x7B0039, 0x7B3C5A, 0x4A0021, 0x4A2439, 0xFF0039, 0xFF7D9C,
    0xCE0031, 0xCE657B, 0x9C0021, 0x9C4D5A, 0x7B0018, 0x7B3C4A, 0x4A0010, 0x4A2429, 0x303030, 0x5A5A5A, 0x868686,
    0xAEAEAE, 0xD7D7D7, 0xFFFFFF,
};

// Palette in the form callers receive, unpacked from kPalette once by the constructor; entry i
// belongs to colour index i.
struct Palette {
    TkPaletteEntry entries[256];
    Palette() {
        for (int i = 0; i < 256; ++i) {
            uint32_t c = kPalette[i];
            // The casts keep the low 8 bits after each shift: index 11, 0xFF7D7B, splits into
            // 0xFF, 0x7D and 0x7B. The last member is 1 for index 0 only, which tells it from
            // index 7, where the colour is also 0xFFFFFF.
            entries[i] = TkPaletteEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                        static_cast<uint8_t>(c), static_cast<uint8_t>(i == 0 ? 1 : 0)};
        }
    }
};

} // namespace

// Returns 256 entries indexed by colour number; the caller must not free them.
const TkPaletteEntry* TkColorPalette() {
    // Built on the first call and shared by later ones, so the same pointer comes back each time.
    // C++ runs this initialization once even if several threads arrive together.
    static const Palette palette;
    return palette.entries;
}
