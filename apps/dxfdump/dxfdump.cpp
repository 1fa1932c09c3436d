// dxfdump: prints a DXF file's tables, blocks and entities with their fields, as the DWG toolkit
// stand-in loads them (a developer's tool).
//   dxfdump FILE.dxf
#include "dwgdb/dwgdb.h"

#include "filtererror.h"
#include "import/toolkitio.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// What a load failure means, in words.
const char* ErrorText(int error) {
    switch (error) {
    case TK_ERR_READ:
        return "the file could not be read";
    case TK_ERR_NO_MEMORY:
        return "out of memory";
    case TK_ERR_FILE_NOT_FOUND:
        return "no such file";
    case TK_ERR_NOT_A_DRAWING:
        return "not a drawing file";
    case TK_ERR_BINARY_INPUT:
        return "a binary DWG or DXF file, which is not read";
    case TK_ERR_DXF_SYNTAX:
        return "DXF syntax error";
    default:
        return "the file could not be loaded";
    }
}

// A 64-bit value takes at most 16 hex digits, so 24 characters leave room for the terminator.
// Leading zeros are dropped: 0x1F prints as 1F and 0 as 0. Callers hand the temporary's c_str() to
// printf, which holds because the string lives until the end of that statement.
std::string Hex(const TkHandle& h) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIX64, TkHandleValue(h));
    return text;
}

// The fields of a schema with the value each code reads back as.
template <class Read>
void PrintFields(const TkSchema* schema, Read&& read, bool table = false) {
    // A kind or table without a schema simply gets no fields on its line.
    if (!schema) return;
    for (size_t i = 0; i < schema->fieldCount; ++i) {
        const TkField& f = schema->fields[i];
        if (f.type == TK_FIELD_MARKER || f.type == TK_FIELD_BUFFER) continue;
        if (table && (f.code == 2 || f.code == 70)) continue; // printed before the fields
        // A point is spread over group codes 10 apart: one with code 10 is read as 10, 20 and 30
        // for x, y and z, a 2-D one as 10 and 20. Other types have a single component.
        const int components = f.type == TK_FIELD_POINT2 ? 2 : f.type == TK_FIELD_POINT3 || f.type == TK_FIELD_EXTRUSION ? 3 : 1;
        std::printf(" %s=", f.name);
        for (int c = 0; c < components; ++c) {
            TkValue v{};
            // The name is already printed when a read fails, so an absent value shows as "name="
            // with nothing after it, and a point lacking its third component ends after two.
            if (!read(f.code + 10 * c, &v)) break;
            if (c) std::printf(",");
            switch (f.type) {
            case TK_FIELD_STRING: std::printf("\"%s\"", v.text ? v.text : ""); break;
            case TK_FIELD_HANDLE:
            case TK_FIELD_NAMEREF: std::printf("%s", Hex(v.handle).c_str()); break;
            case TK_FIELD_INT8:
            case TK_FIELD_INT16:
            case TK_FIELD_INT32:
            case TK_FIELD_BOOL16: std::printf("%d", v.integer); break;
            // Reals, points and extrusions come here. 17 significant digits bring a double back
            // unchanged when the text is read again, at the price of 0.1 showing as
            // 0.10000000000000001.
            default: std::printf("%.17g", v.real); break;
            }
        }
    }
}

const char* KindName(const TkEntityHeader& h, const TkEntityBody& b) {
    // An entity of this kind carries its type name in its own body; for the others the name comes
    // from the kind's schema, with "?" when there is none.
    if (h.kind == TK_OTHER) return b.other.dxfName;
    const TkSchema* s = TkEntitySchema(h.kind);
    return s && s->dxfName ? s->dxfName : "?";
}

void PrintEntities(TkDatabase* db, TkEntityList* list, const char* indent) {
    TkEntityHeader h{};
    auto body = std::make_unique<TkEntityBody>();
    // TkNextEntity is given no cursor, only the list, so the walk has to be put back to the start
    // first. The same header and body are filled again for each entity.
    TkRewindEntities(db, list);
    while (TkNextEntity(db, list, &h, body.get())) {
        std::printf("%s%s handle=%s", indent, KindName(h, *body), Hex(h.handle).c_str());
        if (h.kind != TK_OTHER) {
            // The header schema and then the kind's own schema are read through the same function,
            // since TkEntityField takes both parts.
            PrintFields(TkEntityHeaderSchema(), [&](int code, TkValue* v) { return TkEntityField(&h, body.get(), code, v); });
            PrintFields(TkEntitySchema(h.kind), [&](int code, TkValue* v) { return TkEntityField(&h, body.get(), code, v); });
        }
        // Bulk data is told by its size alone; a null buffer counts as 0.
        switch (h.kind) {
        case TK_LWPOLYLINE: std::printf(" vertices=%d", body->lwpolyline.count); break;
        case TK_SPLINE:
            std::printf(" knots=%d controls=%d fits=%d", body->spline.knotCount, body->spline.controlCount, body->spline.fitCount);
            break;
        case TK_OLE2FRAME: std::printf(" bytes=%d", body->ole2frame.length); break;
        case TK_3DSOLID: std::printf(" sat=%zu", body->solid3d.data ? TkDataBufferSize(body->solid3d.data) : 0); break;
        case TK_OTHER: std::printf(" tags=%zu", body->other.tags ? TkDataBufferSize(body->other.tags) : 0); break;
        default: break;
        }
        if (h.xdata) std::printf(" xdata=%zu", TkDataBufferSize(h.xdata));
        std::printf("\n");
    }
}

} // namespace

// Exits with 2 for wrong usage, 1 when the toolkit or the drawing fails to load, and 0 once the
// dump is printed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dxfdump FILE.dxf\n");
        return 2;
    }
    // The toolkit works through DgnTranslator's own hooks: its buffered read stream loads the file.
    TkHooks hooks{};
    // The hooks go in before TkInitialize so that the toolkit has them from its first file access.
    // They stay in scope until main returns, past TkShutdown.
    FillToolkitHooks(hooks);
    TkSetHooks(&hooks);
    // The toolkit needs an adinit file that exists; the drawing itself serves.
    int16_t error = 0;
    if (!TkInitialize(argv[1], &error)) {
        std::fprintf(stderr, "dxfdump: %s: %s\n", argv[1], ErrorText(error));
        return 1;
    }
    TkAcceptAllVersions(1);
    TkInstallStandardLoadCallbacks();
    TkDatabase* db = nullptr;
    try {
        db = TkLoadFile(argv[1], 1, 0);
    } catch (CExceptionKvw* e) {
        // The exception arrives as a pointer and is released through Delete. It brings no toolkit
        // code along, so the failure is reported as a read error.
        e->Delete();
        TkShutdown();
        std::fprintf(stderr, "dxfdump: %s: %s\n", argv[1], ErrorText(TK_ERR_READ));
        return 1;
    }
    if (!db) {
        // The error code and line are asked for before TkShutdown, while the toolkit is still up.
        std::fprintf(stderr, "dxfdump: %s: %s", argv[1], ErrorText(TkLastError()));
        if (TkLastError() == TK_ERR_DXF_SYNTAX) std::fprintf(stderr, " at line %ld", TkErrorLine());
        std::fprintf(stderr, " (toolkit error %d)\n", TkLastError());
        TkShutdown();
        return 1;
    }
    std::printf("seed=%s codepage=%s\n", Hex(TkHandleSeed(db)).c_str(), TkCodePageName(TkGetCodePage(db)));
    for (int t = 0; t < TK_TABLE_COUNT; ++t) {
        const TkTable table = static_cast<TkTable>(t);
        std::printf("TABLE %s handle=%s count=%ld\n", TkTableName(table), Hex(TkTableHandle(db, table)).c_str(),
                    TkTableCount(db, table));
        TkTableRecord r{};
        TkRewindTable(db, table);
        while (TkNextTableRecord(db, table, &r)) {
            std::printf("  %s handle=%s name=\"%s\" flags=%d", TkTableName(table), Hex(r.handle).c_str(), r.name, r.flags);
            const TkSchema* schema = TkTableSchema(table);
            // Passing true leaves out codes 2 and 70, the name and flags already on the line.
            if (schema && schema->fieldCount)
                PrintFields(schema, [&](int code, TkValue* v) { return TkTableField(&r, code, v); }, true);
            std::printf("\n");
        }
    }
    TkBlockRecord b{};
    TkRewindBlockRecords(db);
    while (TkNextBlockRecord(db, &b)) {
        std::printf("BLOCK_RECORD handle=%s name=\"%s\" flags=%d layout=%s entities=%ld\n", Hex(b.handle).c_str(), b.name,
                    b.flags, Hex(b.layout).c_str(), TkListEntityCount(db, b.entities));
        PrintEntities(db, b.entities, "  ");
    }
    TkObject o{};
    TkRewindObjects(db);
    while (TkNextObject(db, &o))
        std::printf("OBJECT %s handle=%s owner=%s tags=%zu\n", o.dxfName, Hex(o.handle).c_str(), Hex(o.owner).c_str(),
                    o.tags ? TkDataBufferSize(o.tags) : 0);
    // The database is closed while the toolkit that made it is still running.
    TkCloseDatabase(db);
    TkShutdown();
    return 0;
}
