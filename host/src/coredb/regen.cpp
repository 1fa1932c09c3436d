// The regen-method registry (the application's regen-method table) and the per-graphic property
// values of custom graphics.
#include "graphicprops_builtin.h"
#include "outlineprops.h"
#include "records.h"
#include "regengeometry.h"
#include "regenmodules.h"
#include "undo.h"

#include <windows.h>

#include <cstring>

namespace {

// Property ids of properties added to one graphic by name lie above every schema property.
constexpr LONG kAddedPropertyBase = 0x40000000;
// A method's schema property k has the id base + k; bases are 1000 apart.
constexpr LONG kBaseStride = 1000;

// The host's built-in classes, in the order the application registers them. "Internal" is the
// host's base regen method: its graphics are the host's own simple graphics.
const char* const kBuiltinNames[] = {
    "Internal",
    "KVW25DblLine",
    "KVW25Brush",
    "KVW30CURVE",
    "KVW30POINT",
    "KVW40SPHERE",
    "KVW40CUBE",
    "KVW40SPIN",
    "KVW40EXTRUDE",
    "KVW40LOFT",
    "KVW120CONE",
    "KVW120PRISM",
    "KVW120TORUS",
    "KVW120WEDGE",
    "KVW120SIMPLEEXTRUDE",
    "KVW120SIMPLESWEEP",
    "KVW130BRANCHEDLOFT",
    "KVW120CYLINDER",
    "KVW25DimLin",
    "KVW25DimAng",
    "KVW25DimDia",
    "KVW25DimRad",
    "KVW25DimDat",
    "KVW25DimLead",
    "KVW40TEXT",
    "KVW50IntProp",
    "KVW50Polyline",
    "KV_Multiline",
    "KVW60ACISSOLID",
    "KVW60Wall",
    "KVCamera",
    "KVLight",
    "KVW70Region",
    "KVW70MESH",
    "KVW90Image",
    "KVMultiText",
    "KVDrafting",
    "KVViewLine",
    "KV2D3DBLOCK",
    "ACPROXY",
    "ADTSCHEDULE",
    "ADTDOOR",
    "ADTWINDOW",
    "KVSTAIR",
    "KVRAIL",
    "KVDimAEC",
    "KVW80PARTREE",
    "KVBLOCKMARK",
    "KVTABLE",
    "KVSYMBOL",
    "KVlandscape",
    "KVW160HELIX",
    "KVW160TWISTEDEXTRUDE",
    "Tolerance.ANSI",
};

// Builds the schema shared by the classes whose names start with "KVW25Dim". A property has no
// name of its own, so it gets one from its offset: {2, VT_R8} becomes "Dim2" of type VT_R8,
// reached by the id base + 2.
std::vector<HostPropertyDef> DimensionSchema() {
    // Offsets the dimension classes use, with the types they are read as; the rest keep the type
    // they are set with.
    struct P {
        int offset;
        VARTYPE type;
    };
    static const P kProps[] = {
        {2, VT_R8},       {4, VT_UI2},      {5, VT_UI2},      {6, VT_UI4},      {7, VT_UI4},
        {8, VT_UI4},      {10, VT_R8},      {11, VT_R8},      {13, VT_R8},      {14, VT_VARIANT},
        {15, VT_VARIANT}, {16, VT_VARIANT}, {17, VT_VARIANT}, {18, VT_VARIANT}, {20, VT_UI2},
        {21, VT_VARIANT}, {22, VT_UI2},     {23, VT_VARIANT}, {24, VT_VARIANT}, {25, VT_VARIANT},
        {26, VT_UI2},     {27, VT_UI2},     {28, VT_VARIANT}, {31, VT_R8},      {32, VT_VARIANT},
        {35, VT_R8},      {36, VT_R8},      {39, VT_VARIANT}, {43, VT_BSTR},    {46, VT_UI2},
        {47, VT_VARIANT}, {53, VT_VARIANT}, {56, VT_VARIANT}, {59, VT_VARIANT}, {60, VT_VARIANT},
    };
    std::vector<HostPropertyDef> out;
    // The gaps in the offsets (3, 9, 12 and so on) survive, because RegisterRegenClass takes a
    // positive offset as it stands instead of counting up.
    for (const P& p : kProps)
        out.push_back({"Dim" + std::to_string(p.offset), p.type, p.offset});
    return out;
}

// Each entry gives name, value type and offset, then whether the value is a block handle to be
// copied, then the numeric fallback reported while no value is set. Ids are built from the
// offsets, so changing one changes the id callers use. A class without a schema gets an empty list
// and accepts only properties added by name.
std::vector<HostPropertyDef> BuiltinSchema(std::string_view name) {
    if (name == "KVW30POINT") return {{"Style", VT_UI2, 1}, {"Size", VT_R8, 2, false, 0.25}};
    if (name == "KVW40SPHERE")
        return {
            {"Segments2", VT_UI4, 1, false, 14}, {"Segments1", VT_UI4, 2, false, 14}, {"Half", VT_UI2, 3}};
    if (name == "KVW25DblLine")
        return {{"Width", VT_R8, 1},
                {"Justification", VT_UI2, 2},
                {"StartCap", VT_UI2, 3},
                {"EndCap", VT_UI2, 4}};
    // Colours and cap values are 32-bit words: colour codes such as -3 travel as their bit pattern.
    // "Lines" takes the handle of a block of 40-byte line records, which the host keeps a copy of.
    if (name == "KV_Multiline")
        return {{"Flags", VT_UI2, 1},      {"Mode", VT_UI2, 2},        {"Scale", VT_R8, 3, false, 1.0},
                {"StartColor", VT_UI4, 4}, {"StartCap", VT_UI4, 5},    {"StartStyle", VT_UI4, 6},
                {"StartWidth", VT_R8, 7},  {"StartAngle", VT_R8, 9},   {"EndColor", VT_UI4, 10},
                {"EndCap", VT_UI4, 11},    {"EndStyle", VT_UI4, 12},   {"EndWidth", VT_R8, 13},
                {"EndAngle", VT_R8, 15},   {"JointColor", VT_UI4, 16}, {"JointStyle", VT_UI4, 17},
                {"JointWidth", VT_R8, 18}, {"LineCount", VT_UI4, 20},  {"Lines", VT_UI4, 21, true}};
    // "Degree" is listed twice on purpose: offsets 6 and 13 reach one property. With a base of
    // 4000, ids 4006 and 4013 both read and write the value kept under 4006.
    if (name == "KVW30CURVE")
        return {{"Form", VT_I2, 3},          {"Degree", VT_UI4, 6},    {"Rational", VT_UI1, 7},
                {"Periodic", VT_UI1, 8},     {"PointCount", VT_I4, 9}, {"KnotCount", VT_I4, 10},
                {"Weights", VT_VARIANT, 11}, {"Knots", VT_VARIANT, 12}, {"Degree", VT_UI4, 13}};
    if (name.starts_with("KVW25Dim")) return DimensionSchema();
    if (name == "KVW40SPIN") return {{"Angle", VT_R8, 3}, {"Solid", VT_BOOL, 5}};
    if (name == "KVW40LOFT") return {{"Solid", VT_BOOL, 3}};
    if (name == "KVLight") return hostdb::LightSchema();
    if (name == "KVCamera") return hostdb::CameraSchema();
    // A parametric part of a part script: 0 while the script may update it.
    if (name == "KVSYMBOL") return {{"ReadOnly", VT_UI4, 1}};
    if (name == kHostToleranceClass) return hostdb::ToleranceSchema();
    return {};
}

// Finds the stored value of exactly this id, so callers holding a schema id pass it through
// StoredId first. The pointer leads into a vector and dies with the next property added to or
// erased from the graphic. Null means no value is stored, not that the id is unknown.
GraphicProperty* FindProperty(GraphicStruct* g, LONG id) {
    if (!g->rare) return nullptr;
    for (GraphicProperty& p : g->rare->properties)
        if (p.id == id) return &p;
    return nullptr;
}

// Only properties added by name are compared: schema values are stored with an empty name, since
// their name lives in the class.
GraphicProperty* FindAddedByName(GraphicStruct* g, std::string_view name) {
    if (!g->rare) return nullptr;
    for (GraphicProperty& p : g->rare->properties)
        if (p.added && hostdb::EqualNoCase(p.name, name)) return &p;
    return nullptr;
}

// The schema property id of a name in the class of `regenId`, or 0.
LONG SchemaIdOf(AppStruct* app, LONG regenId, std::string_view name) {
    RegenClassRec* cls = hostdb::FindRegenClass(app, regenId);
    if (!cls) return 0;
    // Walks the ids in the same order as StoredId, so a name reached by two ids yields the very id
    // its value is stored under.
    for (auto& [id, index] : cls->propertyAt)
        if (hostdb::EqualNoCase(cls->cls.properties[index].name, name)) return id;
    return 0;
}

// The id a schema property's value is kept under: the lowest of the ids that reach it.
LONG StoredId(AppStruct* app, LONG regenId, LONG propId) {
    RegenClassRec* cls = hostdb::FindRegenClass(app, regenId);
    // An id the class does not know comes back unchanged, which lets the ids of added properties
    // pass through here untouched.
    if (!cls) return propId;
    auto it = cls->propertyAt.find(propId);
    if (it == cls->propertyAt.end()) return propId;
    for (auto& [id, index] : cls->propertyAt)
        if (index == it->second) return id;
    return propId;
}

// The VARIANT of a typed value (see RegenMethodSetProperty); false for a type it cannot carry.
bool MakeVariant(VARTYPE type, const void* value, int flag, VARIANT& v) {
    // Initialised before the first possible failure, so that the caller holds a valid VARIANT even
    // when false is returned.
    VariantInit(&v);
    if (!value) return false;
    switch (type) {
    case VT_I1:
        v.cVal = *static_cast<const CHAR*>(value);
        break;
    case VT_UI1:
        v.bVal = *static_cast<const BYTE*>(value);
        break;
    case VT_I2:
        v.iVal = *static_cast<const SHORT*>(value);
        break;
    case VT_UI2:
        v.uiVal = *static_cast<const USHORT*>(value);
        break;
    case VT_I4:
        v.lVal = *static_cast<const LONG*>(value);
        break;
    case VT_UI4:
        v.ulVal = *static_cast<const ULONG*>(value);
        break;
    case VT_INT:
        v.intVal = *static_cast<const INT*>(value);
        break;
    case VT_UINT:
        v.uintVal = *static_cast<const UINT*>(value);
        break;
    case VT_R4:
        v.fltVal = *static_cast<const FLOAT*>(value);
        break;
    case VT_R8:
        v.dblVal = *static_cast<const DOUBLE*>(value);
        break;
    case VT_BOOL:
        // The caller's boolean is a full INT, not a VARIANT_BOOL: any non-zero value is stored as
        // VARIANT_TRUE, which is -1. WriteOut turns it back into 1.
        v.boolVal = *static_cast<const INT*>(value) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_BSTR: {
        // Flag 1 means ANSI text in the system code page; with any other flag the value is read as
        // a UTF-16 string. Empty ANSI text skips the conversion, because MultiByteToWideChar
        // treats a length of 0 as an error, and still gives a valid empty BSTR.
        if (flag == 1) {
            auto* text = static_cast<const char*>(value);
            int len = static_cast<int>(std::strlen(text));
            std::u16string wide(static_cast<size_t>(len), u'\0');
            int n = len ? MultiByteToWideChar(CP_ACP, 0, text, len, wide.data(), len) : 0;
            v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(n));
        } else {
            v.bstrVal = SysAllocString(static_cast<const OLECHAR*>(value));
        }
        if (!v.bstrVal) return false;
        break;
    }
    case VT_VARIANT:
        // Returns from here because VariantCopy sets the type of v itself; falling through would
        // overwrite it with VT_VARIANT, which is no type for a value on its own.
        return SUCCEEDED(VariantCopy(&v, static_cast<const VARIANT*>(value)));
    default:
        return false;
    }
    // The type is set last, so a failure above leaves v as VT_EMPTY and never tagged as a string
    // with a null pointer.
    v.vt = type;
    return true;
}

// Writes a VARIANT already of `type` into the caller's value layout; takes over a BSTR.
void WriteOut(VARIANT& v, VARTYPE type, void* out) {
    switch (type) {
    case VT_I1:
        *static_cast<CHAR*>(out) = v.cVal;
        break;
    case VT_UI1:
        *static_cast<BYTE*>(out) = v.bVal;
        break;
    case VT_I2:
        *static_cast<SHORT*>(out) = v.iVal;
        break;
    case VT_UI2:
        *static_cast<USHORT*>(out) = v.uiVal;
        break;
    case VT_I4:
        *static_cast<LONG*>(out) = v.lVal;
        break;
    case VT_UI4:
        *static_cast<ULONG*>(out) = v.ulVal;
        break;
    case VT_INT:
        *static_cast<INT*>(out) = v.intVal;
        break;
    case VT_UINT:
        *static_cast<UINT*>(out) = v.uintVal;
        break;
    case VT_R4:
        *static_cast<FLOAT*>(out) = v.fltVal;
        break;
    case VT_R8:
        *static_cast<DOUBLE*>(out) = v.dblVal;
        break;
    // Writes a whole INT, matching what MakeVariant reads, so the caller's buffer must hold four
    // bytes and not the two of a VARIANT_BOOL.
    case VT_BOOL:
        *static_cast<INT*>(out) = v.boolVal ? 1 : 0;
        break;
    // The caller receives the string itself, not a copy, and has to free it. Emptying v keeps the
    // later VariantClear from freeing it first.
    case VT_BSTR:
        *static_cast<BSTR*>(out) = v.bstrVal;
        v.vt = VT_EMPTY; // ownership passed on
        break;
    default:
        break;
    }
}

// Lists the types WriteOut has a case for, plus VT_VARIANT, which VariantToTyped copies itself.
// Keep them in step: a type added only here would be reported as read while the caller's buffer
// stayed unwritten.
bool IsStorableType(VARTYPE t) {
    switch (t) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_BSTR:
    case VT_VARIANT:
        return true;
    default:
        return false;
    }
}

// Stores `v` (taken over) as the value of property id, converted to `schemaType` unless that is
// VT_EMPTY or VT_VARIANT. A block property takes a copy of the block whose handle `v` holds and keeps
// the copy's handle as its value.
bool Store(GraphicStruct* g, LONG id, std::string_view name, bool added, VARTYPE schemaType, VARIANT& v,
           bool block = false) {
    // A value of another type is converted before it is kept: the VT_I4 value 5 set on a VT_R8
    // property is stored as 5.0. The result goes to a separate VARIANT, so v can be released
    // whether or not the conversion works.
    if (schemaType != VT_EMPTY && schemaType != VT_VARIANT && v.vt != schemaType) {
        VARIANT conv;
        VariantInit(&conv);
        HRESULT hr = VariantChangeType(&conv, &v, 0, schemaType);
        VariantClear(&v);
        if (FAILED(hr)) return false;
        v = conv;
    }
    void* copy = nullptr;
    // The new block is copied before the old one is released further down, so a caller may set the
    // property to the handle it has just read from it.
    if (block) {
        VARIANT handle;
        VariantInit(&handle);
        const bool isNumber = SUCCEEDED(VariantChangeType(&handle, &v, 0, VT_I4));
        VariantClear(&v);
        copy = isNumber ? hostdb::CopyBlock(I4ToHostHandle(handle.lVal)) : nullptr;
        // A block is kept only if it also has a non-zero 32-bit handle, as the property's value
        // has no other way to refer to it.
        const INT32 copyHandle = copy ? HostHandleToI4(copy) : 0;
        if (!copyHandle) {
            DBAPIDisposeEx(copy);
            return false;
        }
        // v was cleared above and needs a type again. lVal and ulVal share the same storage, so
        // the one assignment below serves both types.
        v.vt = schemaType == VT_EMPTY || schemaType == VT_VARIANT ? VT_I4 : VT_UI4;
        v.lVal = copyHandle;
    }
    // Looked up only once every step that can fail is done, so a refused value leaves the previous
    // one in place.
    GraphicProperty* p = FindProperty(g, id);
    if (!p) {
        std::vector<GraphicProperty>& properties = hostdb::RareOf(g).properties;
        properties.push_back(GraphicProperty{id, std::string(name), added, {}, nullptr});
        p = &properties.back();
    } else {
        // Frees the old value and its block copy first; the plain assignments below would
        // otherwise lose them.
        hostdb::ClearProperty(*p);
    }
    // A bitwise hand-over: from here the property owns the string or array in v, and the caller
    // must not clear it.
    p->value = v;
    p->block = copy;
    return true;
}

// The descriptions of the built-in classes that have one (the others leave it empty).
std::string BuiltinDescription(std::string_view name) {
    static const struct {
        const char* name;
        const char* description;
    } kDescriptions[] = {
        {"KVW25DblLine", "Double line"}, {"KVW30CURVE", "Curve"},      {"KVW30POINT", "Point"},
        {"KVW40SPHERE", "Sphere"},       {"KVW40CUBE", "Cube"},        {"KVW40TEXT", "Text"},
        {"KV_Multiline", "Multiline"},   {"KVW60Wall", "Wall"},        {"KVCamera", "Camera"},
        {"KVLight", "Light"},            {"KVW70Region", "Region"},    {"KVW90Image", "Image"},
        {kHostToleranceClass, "Geometric tolerance"},
        {"KVW25DimLin", "Linear dimension"}, {"KVW25DimAng", "Angular dimension"},
        {"KVW25DimDia", "Diameter dimension"}, {"KVW25DimRad", "Radius dimension"},
        {"KVW25DimDat", "Ordinate dimension"}, {"KVW25DimLead", "Leader"},
        {"KVW60ACISSOLID", "Body"},
    };
    // The names are compared with exact case, unlike property names. A class that is not listed
    // gets an empty description.
    for (const auto& d : kDescriptions)
        if (name == d.name) return d.description;
    return {};
}

} // namespace

namespace hostdb {

// Gives other parts of the host the conversion that the property setters use. On success the
// caller owns v and has to clear it.
bool TypedToVariant(VARTYPE type, const void* value, int flag, VARIANT& v) {
    return MakeVariant(type, value, flag, v);
}

bool VariantToTyped(const VARIANT& value, VARTYPE type, void* out) {
    if (!out || !IsStorableType(type)) return false;
    // VariantCopy clears its destination first, so a caller asking for VT_VARIANT must pass an
    // initialised VARIANT, not raw memory.
    if (type == VT_VARIANT) return SUCCEEDED(VariantCopy(static_cast<VARIANT*>(out), &value));
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, &value, 0, type))) return false;
    WriteOut(v, type, out);
    // After a BSTR has been handed out v is VT_EMPTY, so this releases only what the caller did
    // not receive.
    VariantClear(&v);
    return true;
}

// Sets a value without asking a module. The class comes from the id argument, not from the
// graphic. A schema property is tried first, then one added by name; any other id is refused, so
// this cannot create a new added property.
bool StandardSetProperty(AppStruct* app, LONG id, GraphicStruct* g, LONG propId, VARTYPE type, const void* value,
                         int flag) {
    if (!g) return false;
    propId = StoredId(app, id, propId);
    RegenClassRec* cls = FindRegenClass(app, id);
    const HostPropertyDef* def = nullptr;
    if (cls)
        if (auto it = cls->propertyAt.find(propId); it != cls->propertyAt.end()) def = &cls->cls.properties[it->second];
    GraphicProperty* added = FindProperty(g, propId);
    VARIANT v;
    // Store takes over v on success and on failure alike, so nothing is cleared here. The empty
    // name marks a schema value, whose name is found through the class.
    if (def) return MakeVariant(type, value, flag, v) && Store(g, propId, {}, false, def->type, v, def->block);
    // VT_EMPTY switches the conversion off: an added property has no declared type and takes on
    // the type of each new value.
    if (added && added->added) return MakeVariant(type, value, flag, v) && Store(g, propId, added->name, true, VT_EMPTY, v);
    return false;
}

bool StandardGetProperty(AppStruct* app, GraphicStruct* g, LONG propId, VARTYPE type, void* out) {
    // Going through StoredId makes every id of a property read the same value, for instance either
    // "Degree" id of KVW30CURVE.
    GraphicProperty* p = g ? FindProperty(g, StoredId(app, g->regenId, propId)) : nullptr;
    if (p && p->value.vt != VT_EMPTY) return out && VariantToTyped(p->value, type, out);
    // A feature control frame's property it has no value of reads as the frame is drawn.
    RegenClassRec* cls = g && out ? FindRegenClass(app, g->regenId) : nullptr;
    // Only the tolerance class answers for a property without a value. For other classes false
    // tells the caller that nothing is set, and the schema's fallback has to be asked for through
    // SchemaDefault or SchemaFallback.
    if (!cls || cls->cls.name != kHostToleranceClass) return false;
    const auto at = cls->propertyAt.find(propId);
    if (at == cls->propertyAt.end()) return false;
    VARIANT value;
    if (!ToleranceDefault(cls->cls.properties[at->second].name, &value)) return false;
    const bool ok = VariantToTyped(value, type, out);
    VariantClear(&value);
    return ok;
}

// The pointer leads into the class record, so it must not be kept beyond the time the class stays
// registered.
const HostPropertyDef* SchemaProperty(AppStruct* app, LONG regenId, LONG propId) {
    RegenClassRec* cls = regenId ? FindRegenClass(app, regenId) : nullptr;
    if (!cls) return nullptr;
    const auto at = cls->propertyAt.find(propId);
    return at == cls->propertyAt.end() ? nullptr : &cls->cls.properties[at->second];
}

// Offset 2 of KVW30POINT gives 0.25. An unknown class or property gives 0.0, which cannot be told
// from a fallback that is really zero.
double SchemaFallback(AppStruct* app, LONG regenId, LONG propId) {
    const HostPropertyDef* def = SchemaProperty(app, regenId, propId);
    return def ? def->fallback : 0.0;
}

// Builds the value a property has before it is set, in the type its schema declares. Stored values
// are not looked at, so a caller tries StandardGetProperty first if it wants the current one.
bool SchemaDefault(AppStruct* app, GraphicStruct* g, LONG propId, VARIANT* out) {
    const HostPropertyDef* def = g && out ? SchemaProperty(app, g->regenId, propId) : nullptr;
    if (!def) return false;
    VARIANT value;
    VariantInit(&value);
    const VARTYPE element = VARTYPE(def->type & VT_TYPEMASK);
    // The class needs no null check: SchemaProperty has just found the property through the same
    // class id.
    if (FindRegenClass(app, g->regenId)->cls.name == kHostToleranceClass) {
        ToleranceDefault(def->name, &value);
    } else if (def->type & VT_ARRAY) {
        // An array property starts as a one-dimensional array with no elements, so a caller can
        // ask for its bounds instead of meeting VT_EMPTY.
        value.parray = SafeArrayCreateVector(element, 0, 0);
        if (!value.parray) return false;
        value.vt = VARTYPE(VT_ARRAY | element);
    } else if (def->type == VT_BSTR) {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(u"");
    } else if (def->type == VT_BOOL) {
        value.vt = VT_BOOL;
        value.boolVal = def->fallback != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        // The fallback is kept as a double and converted to the declared type: 14 for "Segments1"
        // becomes a VT_UI4 of 14. A property without a fixed type gets the double itself.
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_R8;
        number.dblVal = def->fallback;
        const VARTYPE type = def->type == VT_EMPTY || def->type == VT_VARIANT ? VARTYPE(VT_R8) : def->type;
        if (FAILED(VariantChangeType(&value, &number, 0, type))) return false;
    }
    // The caller's value is dropped only now, when nothing can fail any more, so false leaves it
    // as it was. It must be an initialised VARIANT.
    VariantClear(out);
    *out = value;
    return true;
}

// The order of the searches decides which property wins a shared name: the class schema, then the
// built-in properties, then those added to the graphic, then the outline properties. The result is
// 0 if none of them knows the name.
LONG StandardIdOfName(GraphicStruct* g, const char* name) {
    LONG found = 0;
    if (g && name) {
        // A graphic of no class has no schema: it is spared the climb to its drawing that finds them.
        if (g->regenId) found = SchemaIdOf(GraphicGetApp(g), g->regenId, name);
        if (!found) found = BuiltinPropertyId(name);
        if (!found)
            if (GraphicProperty* p = FindAddedByName(g, name)) found = p->id;
        if (!found) found = OutlinePropertyId(name);
    }
    return found;
}

// Without an app the current one is used, and null is returned if there is none. Id 0 stands for
// no class.
RegenClassRec* FindRegenClass(AppStruct* app, LONG id) {
    if (!app) app = CurrentAppOrNull();
    return app && id ? Payload<RegenClassRec>(app->regenMethods, id) : nullptr;
}

// The entry itself stays in the list with the type VT_EMPTY, which reads as not set; the caller
// either refills it, as Store does, or erases it.
void ClearProperty(GraphicProperty& p) {
    VariantClear(&p.value);
    DBAPIDisposeEx(p.block);
    p.block = nullptr;
}

// The values are released one by one before the list is emptied, because emptying it alone is not
// relied on to free their strings, arrays and blocks.
void ClearProperties(GraphicStruct* g) {
    if (!g->rare) return;
    for (GraphicProperty& p : g->rare->properties)
        ClearProperty(p);
    g->rare->properties.clear();
}

LONG RegisterRegenClass(AppStruct* app, const HostRegenClass& cls) {
    // Registering a known name changes nothing: the existing id is returned and the new schema and
    // callbacks are ignored. HostSetRegenCallbacks is the way to replace the callbacks.
    if (TableEntryRec* e = FindEntryByName(app->regenMethods, cls.name)) return e->id;
    auto rec = std::make_unique<RegenClassRec>();
    // Kept because rec is moved into the table, while the base id can be worked out only once the
    // table has assigned the entry's id.
    RegenClassRec* raw = rec.get();
    rec->cls = cls;
    TableEntryRec& e = AddEntry(app->regenMethods, cls.name, std::move(rec));
    // Entry 3 gets the base 3000, so an offset has to stay below 1000 or its id would fall into
    // the range of entry 4.
    raw->baseId = e.id * kBaseStride;
    int offset = 0;
    for (size_t i = 0; i < cls.properties.size(); ++i) {
        // A property without an offset follows the one before it: offsets 1, 0, 9, 0 become 1, 2,
        // 9, 10.
        offset = cls.properties[i].offset > 0 ? cls.properties[i].offset : offset + 1;
        // A name given again is the same property reached by a second id.
        size_t index = i;
        // Stops at the first earlier property of the same name, ignoring case. The second "Degree"
        // of KVW30CURVE, at index 8, is thus mapped to index 1 and takes that entry's type and
        // fallback.
        for (size_t k = 0; k < i && index == i; ++k)
            if (EqualNoCase(cls.properties[k].name, cls.properties[i].name)) index = k;
        raw->propertyAt.emplace(raw->baseId + offset, index); // a repeated offset keeps the first
    }
    return e.id;
}

// Lights, cameras and dimensions have request callbacks of their own; every other name is passed
// to the modeler's lookup.
void RegisterBuiltinRegenClasses(AppStruct* app) {
    for (const char* name : kBuiltinNames)
        RegisterRegenClass(app, HostRegenClass{name, BuiltinSchema(name), BuiltinRegen(name),
                                                std::string_view(name) == "KVLight"    ? LightRequest
                                                : std::string_view(name) == "KVCamera" ? CameraRequest
                                                : DimensionRequestOf(name)             ? DimensionRequestOf(name)
                                                                                       : hostmodeler::BuiltinRequest(name),
                                                BuiltinDescription(name)});
    // Has to follow the loop, since the name can be resolved only once "Internal" is in the table.
    app->baseRegenId = RegenMethodFromName(app, "Internal");
}

// Renders a value as readable text. Strings are put in quotes, so the text "5" can be told from
// the number 5, and a type without a case of its own shows its number, such as vt9 for
// VT_DISPATCH.
std::string VariantText(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return "empty";
    case VT_I1:
        return std::to_string(v.cVal);
    case VT_UI1:
        return std::to_string(v.bVal);
    case VT_I2:
        return std::to_string(v.iVal);
    case VT_UI2:
        return std::to_string(v.uiVal);
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_UI4:
        return std::to_string(v.ulVal);
    case VT_INT:
        return std::to_string(v.intVal);
    case VT_UINT:
        return std::to_string(v.uintVal);
    case VT_R4:
        return FormatNumber(v.fltVal);
    case VT_R8:
        return FormatNumber(v.dblVal);
    case VT_BOOL:
        return v.boolVal ? "true" : "false";
    case VT_BSTR: {
        UINT len = SysStringLen(v.bstrVal);
        std::string text(len, '\0');
        int n = len ? WideCharToMultiByte(CP_ACP, 0, v.bstrVal, static_cast<int>(len), text.data(),
                                          static_cast<int>(len), nullptr, nullptr)
                    : 0;
        text.resize(static_cast<size_t>(n > 0 ? n : 0));
        return "\"" + text + "\"";
    }
    default:
        if ((v.vt & VT_ARRAY) && v.parray) {
            // These starting bounds give a count of 0 if the real ones cannot be read. Only the
            // first dimension is counted.
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(v.parray, 1, &lo);
            SafeArrayGetUBound(v.parray, 1, &hi);
            return "array[" + std::to_string(hi - lo + 1) + "]";
        }
        return "vt" + std::to_string(v.vt);
    }
}

} // namespace hostdb

// Returns the id of the class, which is the existing one if the name is already registered, or 0
// for an empty name.
int HostRegisterRegenClass(const HostRegenClass& cls) {
    if (cls.name.empty()) return 0;
    return hostdb::RegisterRegenClass(AppGetCurrentApp(), cls);
}

int HostRemoveRegenClass(const std::string& name) {
    AppStruct* app = AppGetCurrentApp();
    return hostdb::RemoveEntry(app->regenMethods, RegenMethodFromName(app, name.c_str())) ? 1 : 0;
}

// Replaces both callbacks of a registered class, built-in ones included. Passing an empty function
// switches that side off: RegenMethodRegen then returns 0 and RegenMethodRequest -1.
int HostSetRegenCallbacks(const std::string& name, std::function<void(GraphicStruct*)> regen,
                          std::function<int(GraphicStruct*, int, void*)> request) {
    AppStruct* app = AppGetCurrentApp();
    const LONG id = RegenMethodFromName(app, name.c_str());
    RegenClassRec* cls = hostdb::FindRegenClass(app, id);
    if (!cls) return 0;
    cls->cls.regen = std::move(regen);
    cls->cls.request = std::move(request);
    return id;
}

extern "C" {

// Returns 0 for a null or unknown name; no class has that id, so the result can be passed on to
// the other functions without a check.
LONG RegenMethodFromName(AppStruct* app, const char* name) {
    if (!name) return 0;
    if (!app) app = AppGetCurrentApp();
    if (!app) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(app->regenMethods, name);
    return e ? e->id : 0;
}

// A caller adds a property's offset to this base to get its id. An unknown class gives 0.
LONG RegenMethodGetBaseID(AppStruct* app, LONG id, int) {
    RegenClassRec* cls = hostdb::FindRegenClass(app, id);
    return cls ? cls->baseId : 0;
}

int RegenMethodDescription(AppStruct* app, LONG id, char* buf, int size) {
    RegenClassRec* cls = hostdb::FindRegenClass(app, id);
    return hostdb::CopyText(cls ? cls->cls.description : std::string(), buf, size);
}

WORD RegenMethodGetType(AppStruct* app, LONG id) {
    RegenClassRec* cls = hostdb::FindRegenClass(app, id);
    // 0xFFFF marks an id without a class.
    return cls ? cls->cls.type : WORD(0xFFFF);
}

void GraphicSetRegenMethod(GraphicStruct* g, LONG id) {
    // Only the id changes. Generated children stay until the next RegenMethodRegen, and stored
    // values keep ids built on the old class's base, so the new class does not find them as its
    // own.
    if (g) g->regenId = id;
}

int RegenMethodSetProperty(AppStruct* app, LONG id, GraphicStruct* g, LONG propId, VARTYPE type,
                           const void* value, int flag) {
    // A module's type answers through its export (which passes foreign ids back to the host).
    if (const HostRegenModuleOps* ops = g ? hostdb::ModuleOpsOf(app, id) : nullptr; ops && ops->setProperty && flag != 1) {
        // Set before the call, so that a result recorded while the export runs is not overwritten
        // afterwards.
        hostdb::SetResult(true);
        return ops->setProperty(g, propId, type, value, 0);
    }
    const bool ok = hostdb::StandardSetProperty(app, id, g, propId, type, value, flag);
    hostdb::SetResult(ok);
    return ok ? 1 : 0;
}

int RegenMethodGetPropertyEx(AppStruct* app, LONG, GraphicStruct* g, LONG propId, int reserved1, VARTYPE type,
                             void* out, int reserved2, int reserved3) {
    if (const HostRegenModuleOps* ops = hostdb::ModuleOpsOf(g); ops && ops->getProperty && out) {
        // The export answers nothing: a VARIANT asked for tells by its type whether a value came.
        if (type == VT_VARIANT) VariantClear(static_cast<VARIANT*>(out));
        ops->getProperty(g, propId, reserved1, type, out, reserved2, reserved3);
        const bool ok = type != VT_VARIANT || static_cast<VARIANT*>(out)->vt != VT_EMPTY;
        hostdb::SetResult(ok);
        return ok ? 1 : 0;
    }
    const bool ok = hostdb::StandardGetProperty(app, g, propId, type, out);
    hostdb::SetResult(ok);
    return ok ? 1 : 0;
}

// Rebuilds what a graphic generates. The earlier generated children are removed first, or each run
// would add another set; children without the flag are kept. The removal happens even if the class
// has no regen callback and 0 is returned.
int RegenMethodRegen(AppStruct* app, LONG id, GraphicStruct* g) {
    if (!g) return 0;
    for (GraphicStruct* c = g->first; c;) {
        // Read before the child may be destroyed, as its link cannot be used afterwards.
        GraphicStruct* next = c->next;
        if (c->childClass & GRAPHIC_CHILD_GENERATED) hostdb::DestroyGraphic(c);
        c = next;
    }
    RegenClassRec* cls = hostdb::FindRegenClass(app, id);
    if (!cls || !cls->cls.regen) return 0;
    cls->cls.regen(g);
    return 1;
}

int RegenMethodRequest(AppStruct* app, GraphicStruct* g, int code, void* data) {
    RegenClassRec* cls = g ? hostdb::FindRegenClass(app, g->regenId) : nullptr;
    // -1 reports that nobody handles requests for this graphic; any other meaning of the result is
    // up to the callback.
    if (!cls || !cls->cls.request) return -1;
    return cls->cls.request(g, code, data);
}

// Looks up a single name. Failure is reported as an id of -1 here, while the lookups inside the
// host use 0.
int GraphicGetIDsOfNames(GraphicStruct* g, const char* name, int, int reserved, LONG* id) {
    if (const HostRegenModuleOps* ops = hostdb::ModuleOpsOf(g); ops && ops->getIDsOfNames && name) {
        LONG own = -1;
        const int found = ops->getIDsOfNames(g, &name, 1, reserved, &own);
        if (id) *id = found ? own : -1;
        return found ? 1 : 0;
    }
    const LONG found = hostdb::StandardIdOfName(g, name);
    if (id) *id = found ? found : -1;
    return found ? 1 : 0;
}

int GraphicAddProperty(GraphicStruct* g, const char* name, const VARIANT* value) {
    bool ok = false;
    if (g && name && *name && value) {
        VARIANT v;
        if (MakeVariant(VT_VARIANT, value, 0, v)) {
            // A name from the class schema sets that property, converted to its type, and does not
            // add a second one beside it.
            LONG schemaId = SchemaIdOf(GraphicGetApp(g), g->regenId, name);
            if (schemaId) {
                RegenClassRec* cls = hostdb::FindRegenClass(GraphicGetApp(g), g->regenId);
                // The lookup cannot miss, since the id has just come out of the same map.
                const HostPropertyDef& def = cls->cls.properties[cls->propertyAt.at(schemaId)];
                ok = Store(g, schemaId, {}, false, def.type, v, def.block);
            } else {
                GraphicProperty* p = FindAddedByName(g, name);
                // A name already added keeps its id. A new one takes the next count: from a
                // counter of 0 the first id is 0x40000001. Deleting does not lower the counter, so
                // an old id is not given to another property.
                LONG pid = p ? p->id : kAddedPropertyBase + ++hostdb::RareOf(g).nextAddedProperty;
                ok = Store(g, pid, name, true, VT_EMPTY, v);
            }
        }
    }
    hostdb::SetResult(ok);
    return ok ? 1 : 0;
}

int GraphicDeleteProperty(GraphicStruct* g, const char* name) {
    if (!g || !name) return 0;
    // Recorded before anything is removed, while the value can still be read from the graphic.
    hostdb::UndoRecordPropertyDelete(g, name);
    // For a schema property only the stored value goes; the class still knows the name, and it can
    // be set again. A name found nowhere leaves pid at 0, which matches no stored property.
    LONG pid = SchemaIdOf(GraphicGetApp(g), g->regenId, name);
    if (!pid)
        if (GraphicProperty* p = FindAddedByName(g, name)) pid = p->id;
    if (!g->rare) return 0;
    std::vector<GraphicProperty>& properties = g->rare->properties;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (it->id != pid) continue;
        // Releases the string, array or block before the entry goes. The loop ends right after the
        // erase, which invalidates the iterator.
        hostdb::ClearProperty(*it);
        properties.erase(it);
        return 1;
    }
    return 0;
}

} // extern "C"
