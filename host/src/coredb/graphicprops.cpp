// Properties of graphics by ID: the built-in ones over the graphic record, those of the regen
// method's schema and those added by name; attribute tags; the geometry calls that measure or place
// one graphic; coredb's library loader.
#include "graphicprops_builtin.h"
#include "outlineprops.h"
#include "picking_walk.h"
#include "records.h"
#include "regenmodules.h"

#include <coredb/propertyextras.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace graphicprops {

// Reads, writes, names and lists a graphic's properties by numeric ID, and measures the distance
// from a point to a graphic. A request goes to the built-in table first and, when the ID is not
// there, on to the extra, outline and regen method handlers; a module's own callbacks for names
// and types come before the standard answers. PropertyIds sets the one order that counting,
// mapping and enumerating share. The distance code works on arcs by sampling and narrowing, on
// other graphics segment by segment. Property dialog requests are only counted, in one record
// shared under a lock.
struct BuiltinProperty {
    LONG id;
    const char* name;
    VARTYPE type;
};

// Builtin finds ID n at index n - 1, so the rows must stand in ID order from 1 without gaps, as
// many as HOST_PROPERTY_BUILTIN_COUNT. The order is also the one in which PropertyIds lists them.
const BuiltinProperty kBuiltinProperties[] = {
    {HOST_PROPERTY_PEN_COLOR, "PenColor", VT_I4},     {HOST_PROPERTY_PEN_STYLE, "PenStyle", VT_I4},
    {HOST_PROPERTY_PEN_WIDTH, "PenWidth", VT_R8},     {HOST_PROPERTY_PEN_SCALE, "PenScale", VT_R8},
    {HOST_PROPERTY_LAYER, "Layer", VT_BSTR},            {HOST_PROPERTY_BRUSH_STYLE, "BrushStyle", VT_I4},
    {HOST_PROPERTY_BRUSH_COLOR, "BrushColor", VT_I4},
};

// GraphicSetProperty without its log.
int SetProperty(GraphicStruct* g, LONG id, VARTYPE type, const void* value, int reserved);

const BuiltinProperty* Builtin(LONG id) {
    return id >= 1 && id <= HOST_PROPERTY_BUILTIN_COUNT ? &kBuiltinProperties[id - 1] : nullptr;
}

// The layer's name (a BSTR in the system code page; empty for a graphic outside every drawing).
VARIANT LayerNameValue(GraphicStruct* g) {
    char name[260] = "";
    LayerGetName(GraphicGetDrawing(g), GraphicGetLayer(g), name, sizeof name);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The length -1 makes n count the closing zero, so a one-letter name gives n = 2 and a BSTR of
    // length 1. SysAllocStringLen reserves room for a terminator of its own, which is where the
    // second conversion puts its zero.
    const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    v.bstrVal = SysAllocStringLen(nullptr, UINT(n > 1 ? n - 1 : 0));
    if (v.bstrVal && n > 1) MultiByteToWideChar(CP_ACP, 0, name, -1, v.bstrVal, n);
    return v;
}

// The layer a value names: a number is the layer id, a text the layer's name; one the graphic's
// drawing has (any number for a graphic outside every drawing).
bool LayerOfValue(GraphicStruct* g, const VARIANT* value, TableEntry* layer) {
    VARIANT v;
    VariantInit(&v);
    // The type decides the meaning: the text "3" is looked up as a layer name, the number 3 is
    // taken as an id. Masking VT_BYREF treats a reference to a string like the string itself, and
    // VariantChangeType follows the reference.
    if ((value->vt & ~VT_BYREF) == VT_BSTR) {
        if (FAILED(VariantChangeType(&v, value, 0, VT_BSTR))) return false;
        const int n = WideCharToMultiByte(CP_ACP, 0, v.bstrVal, int(SysStringLen(v.bstrVal)), nullptr, 0, nullptr, nullptr);
        std::string name(size_t(n > 0 ? n : 0), '\0');
        if (n > 0) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, int(SysStringLen(v.bstrVal)), name.data(), n, nullptr, nullptr);
        VariantClear(&v);
        *layer = LayerGetID(GraphicGetDrawing(g), name.c_str());
        return *layer != 0;
    }
    if (FAILED(VariantChangeType(&v, value, 0, VT_I4))) return false;
    *layer = static_cast<TableEntry>(v.lVal);
    DrawingStruct* drawing = GraphicGetDrawing(g);
    return !drawing || hostdb::FindEntry(LayerGetHandle(drawing), static_cast<LONG>(*layer)) != nullptr;
}

// The value of a built-in property of the record.
VARIANT BuiltinValue(GraphicStruct* g, LONG id) {
    VARIANT v;
    VariantInit(&v);
    // Preset for the integer cases. The width and scale cases change the type to VT_R8, the layer
    // case replaces the whole VARIANT, and an unknown ID ends as VT_EMPTY.
    v.vt = VT_I4;
    switch (id) {
    case HOST_PROPERTY_PEN_COLOR: v.lVal = GraphicGetPenColor(g); break;
    case HOST_PROPERTY_PEN_STYLE: v.lVal = GraphicGetPenStyle(g); break;
    case HOST_PROPERTY_LAYER: v = LayerNameValue(g); break;
    case HOST_PROPERTY_BRUSH_STYLE: v.lVal = GraphicGetBrushStyle(g); break;
    case HOST_PROPERTY_BRUSH_COLOR: v.lVal = GraphicGetBrushColor(g); break;
    case HOST_PROPERTY_PEN_WIDTH:
        v.vt = VT_R8;
        v.dblVal = GraphicGetPenWidth(g);
        break;
    case HOST_PROPERTY_PEN_SCALE:
        v.vt = VT_R8;
        v.dblVal = GraphicGetPenScale(g);
        break;
    default: v.vt = VT_EMPTY; break;
    }
    return v;
}

// Whether a built-in property takes a value; `layer` or `converted` receive what it is taken as.
bool BuiltinTakes(GraphicStruct* g, const BuiltinProperty& p, const VARIANT* value, TableEntry* layer,
                  VARIANT* converted) {
    // A layer fills only `layer` and leaves `converted` as it was; the other properties fill only
    // `converted`, so a text "3" is accepted for a pen color.
    if (p.id == HOST_PROPERTY_LAYER) return LayerOfValue(g, value, layer);
    return SUCCEEDED(VariantChangeType(converted, value, 0, p.type));
}

bool SetBuiltinValue(GraphicStruct* g, LONG id, const VARIANT* value) {
    const BuiltinProperty* p = Builtin(id);
    if (!p || !value) return false;
    TableEntry layer = 0;
    VARIANT v;
    VariantInit(&v);
    // Tested before any setter runs, so a refused value leaves the graphic unchanged. After this
    // `v` holds at most a VT_I4 or VT_R8, which own no memory, hence no VariantClear.
    if (!BuiltinTakes(g, *p, value, &layer, &v)) return false;
    switch (id) {
    case HOST_PROPERTY_LAYER:
        GraphicSetLayer(g, layer);
        break;
    case HOST_PROPERTY_PEN_COLOR: GraphicSetPenColor(g, v.lVal); break;
    case HOST_PROPERTY_PEN_STYLE: GraphicSetPenStyle(g, v.lVal); break;
    case HOST_PROPERTY_BRUSH_STYLE: GraphicSetBrushStyle(g, v.lVal); break;
    case HOST_PROPERTY_BRUSH_COLOR: GraphicSetBrushColor(g, v.lVal); break;
    case HOST_PROPERTY_PEN_WIDTH: GraphicSetPenWidth(g, v.dblVal); break;
    case HOST_PROPERTY_PEN_SCALE: GraphicSetPenScale(g, v.dblVal); break;
    default: return false;
    }
    return true;
}

// The ids of a regen module's own properties of the graphic: the base id + each index the module maps.
std::vector<LONG> ModuleProperties(GraphicStruct* g, const HostRegenModuleOps& ops) {
    std::vector<LONG> ids;
    if (!ops.propertyCount || !ops.propertyMap) return ids;
    const int count = ops.propertyCount(g);
    // The count comes from the module and sizes the buffer, so it is bounded first. propertyMap is
    // given no capacity and must write no more entries than propertyCount announced.
    if (count <= 0 || count > 4096) return ids;
    std::vector<LONG> indices(static_cast<size_t>(count), 0);
    // Limits the module's answer to the buffer: with a count of 3, an answer of 5 reads three
    // indices and -1 reads none. With base 1000, the indices 0 and 2 become the IDs 1000 and 1002.
    const int n = std::clamp(ops.propertyMap(g, indices.data()), 0, count);
    const LONG base = RegenMethodGetBaseID(GraphicGetApp(g), g->regenId, 0);
    for (int i = 0; i < n; ++i)
        ids.push_back(base + indices[static_cast<size_t>(i)]);
    return ids;
}

// The schema properties of the graphic's regen method: per property its lowest ID, in ID order.
std::vector<std::pair<LONG, const HostPropertyDef*>> SchemaProperties(GraphicStruct* g) {
    std::vector<std::pair<LONG, const HostPropertyDef*>> out;
    // A graphic of no class has none, and is spared the climb to its drawing that finds the classes.
    RegenClassRec* cls = g->regenId ? hostdb::FindRegenClass(GraphicGetApp(g), g->regenId) : nullptr;
    if (!cls) return out;
    std::set<size_t> seen;
    // Several IDs may lead to one property. With 10 and 12 mapped to index 0 and 11 to index 1,
    // the result is 10 and 11. The pointers lead into the class record and are not copies.
    for (const auto& [id, index] : cls->propertyAt) // ascending IDs: the first met is the lowest
        if (seen.insert(index).second) out.emplace_back(id, &cls->cls.properties[index]);
    return out;
}

const HostPropertyDef* SchemaDef(GraphicStruct* g, LONG id) {
    RegenClassRec* cls = g->regenId ? hostdb::FindRegenClass(GraphicGetApp(g), g->regenId) : nullptr;
    if (!cls) return nullptr;
    // Searches all mapped IDs, so a second ID of a property, which SchemaProperties leaves out,
    // still finds its definition here.
    const auto it = cls->propertyAt.find(id);
    return it == cls->propertyAt.end() ? nullptr : &cls->cls.properties[it->second];
}

const GraphicProperty* AddedProperty(GraphicStruct* g, LONG id) {
    // A graphic without the `rare` part has no added properties. Where it exists, an entry counts
    // only with its `added` mark set, the same test PropertyIds makes.
    if (!g->rare) return nullptr;
    for (const GraphicProperty& p : g->rare->properties)
        if (p.added && p.id == id) return &p;
    return nullptr;
}

// Every property ID of a graphic in enumeration order.
std::vector<LONG> PropertyIds(GraphicStruct* g) {
    // Built-in IDs come first, then the module's, the schema's and the added ones. Nothing removes
    // duplicates, so an ID given by two sources appears twice.
    std::vector<LONG> ids;
    for (const BuiltinProperty& p : kBuiltinProperties)
        ids.push_back(p.id);
    if (const HostRegenModuleOps* ops = hostdb::ModuleOpsOf(g))
        for (LONG id : ModuleProperties(g, *ops))
            ids.push_back(id);
    for (const auto& [id, def] : SchemaProperties(g))
        ids.push_back(id);
    if (g->rare)
        for (const GraphicProperty& p : g->rare->properties)
            if (p.added) ids.push_back(p.id);
    return ids;
}

// The host type of a value held by a free-typed property.
WORD ValueType(const VARIANT& v) {
    // An array keeps its element type beside the host's array mark: an array of VT_R8 gives
    // HOST_PROPERTY_ARRAY_VALUE | VT_R8. This is a different mark from HOST_PROPERTY_ARRAY, which
    // StandardPropertyType uses for arrays declared in the schema.
    if (v.vt & VT_ARRAY) return WORD(HOST_PROPERTY_ARRAY_VALUE | (v.vt & VT_TYPEMASK));
    return v.vt;
}

std::string PropertyName(GraphicStruct* g, LONG id) {
    // A module with a propertyName callback answers for every ID, built-in ones included, and an
    // empty answer does not fall back to the standard name.
    if (const HostRegenModuleOps* ops = hostdb::ModuleOpsOf(g); ops && ops->propertyName) {
        char name[256] = "";
        const int n = ops->propertyName(g, id, name, sizeof name, 0);
        // Keeps a reported length inside the buffer: 300 is cut to 255 and -1 gives an empty name.
        return std::string(name, static_cast<size_t>(std::clamp(n, 0, int(sizeof name) - 1)));
    }
    return hostdb::StandardPropertyName(g, id);
}

} // namespace graphicprops

std::string hostdb::StandardPropertyName(GraphicStruct* g, LONG id) {
    using namespace graphicprops;
    // The first source that knows the ID wins, so a built-in ID hides a schema or added property
    // with the same number. An unknown ID gives an empty name.
    if (const BuiltinProperty* p = Builtin(id)) return p->name;
    if (const HostPropertyDef* def = SchemaDef(g, id)) return def->name;
    if (const GraphicProperty* p = AddedProperty(g, id)) return p->name;
    return {};
}

namespace graphicprops {

// The requests of the property dialog.
struct EditRecord {
    // Guards `calls` and `last` together, so that a reader gets a count and the graphic that
    // belongs to it.
    std::mutex lock;
    int calls = 0;
    // A plain pointer that owns nothing and stays set until the next GraphicEditProperties call.
    GraphicStruct* last = nullptr;
};
EditRecord& Edits() {
    // Built on first use; the language makes this initialization safe when several threads arrive
    // at once.
    static EditRecord record;
    return record;
}

// ---- distance -----------------------------------------------------------------------------------

struct Point3 {
    double x, y, z;
};

double Distance(const Point3& a, const Point3& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The closest point of segment a-b to p.
Point3 ClosestOnSegment(const Point3& a, const Point3& b, const Point3& p) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    // A segment of no length takes t = 0 and so answers its point a, without dividing by zero.
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2 : 0.0;
    // Holds the answer between the ends: for a segment from (0,0,0) to (10,0,0) and p = (14,3,0),
    // t is 1.4, is cut to 1 and gives (10,0,0).
    t = std::clamp(t, 0.0, 1.0);
    return {a.x + t * dx, a.y + t * dy, a.z + t * dz};
}

Point3 ArcPoint(const ArcRecord& r, double t) {
    // t is the parameter of the ellipse before its rotation, not the direction seen from the
    // centre. With r1 = 2, r2 = 1 and a rotation of a quarter turn, t = 0 lies 2 above the centre
    // in y. The height stays at cz throughout.
    const double c = std::cos(t), s = std::sin(t), cr = std::cos(r.rotation), sr = std::sin(r.rotation);
    return {r.cx + r.r1 * c * cr - r.r2 * s * sr, r.cy + r.r1 * c * sr + r.r2 * s * cr, r.cz};
}

// The parameter of the arc's point closest to p: a sampling of the sweep, then a narrowing around
// the best sample.
double ClosestArcParameter(const ArcRecord& r, const Point3& p) {
    constexpr double kTwoPi = 6.283185307179586;
    // A closed arc ignores its stored angles and is searched over a full turn. For an open one the
    // narrowing below relies on start being no greater than end.
    const double start = r.closed ? 0.0 : r.start;
    const double end = r.closed ? kTwoPi : r.end;
    constexpr int kSamples = 256;
    // For a full turn a step is about 0.0245 radians. The sampling picks the right neighbourhood,
    // since the distance to an ellipse can have more than one low point and narrowing alone could
    // settle in the wrong one.
    const double step = (end - start) / kSamples;
    double best = start;
    double bestDistance = Distance(ArcPoint(r, start), p);
    for (int i = 1; i <= kSamples; ++i) {
        const double t = start + step * i;
        const double d = Distance(ArcPoint(r, t), p);
        if (d < bestDistance) {
            bestDistance = d;
            best = t;
        }
    }
    // The window reaches one step to each side of the best sample but is cut at the ends of the
    // sweep, so the answer cannot leave the arc.
    double lo = std::max(start, best - step), hi = std::min(end, best + step);
    // Each round drops a third of the window. From two steps of a full turn it takes about 67
    // rounds to get below 1e-13; the limit of 100 bounds the work where that width cannot be
    // reached.
    for (int i = 0; i < 100 && hi - lo > 1e-13; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (Distance(ArcPoint(r, a), p) < Distance(ArcPoint(r, b), p))
            hi = b;
        else
            lo = a;
    }
    const double t = (lo + hi) / 2;
    // The narrowed value must beat the best sample. When the nearest point is the start of the
    // arc, the sample taken exactly there is kept, not a midpoint just beside it.
    return Distance(ArcPoint(r, t), p) < bestDistance ? t : best;
}

} // namespace graphicprops

namespace hostdb {

LONG BuiltinPropertyId(std::string_view name) {
    for (const graphicprops::BuiltinProperty& p : graphicprops::kBuiltinProperties)
        if (EqualNoCase(p.name, name)) return p.id;
    // Built-in IDs begin at 1, which leaves 0 free to mean that no name matched.
    return 0;
}

} // namespace hostdb

int HostEditPropertiesCalls(GraphicStruct** last) {
    graphicprops::EditRecord& r = graphicprops::Edits();
    std::lock_guard<std::mutex> guard(r.lock);
    if (last) *last = r.last;
    return r.calls;
}

extern "C" {

int IsGraphicBuiltInProperty(LONG id) {
    return graphicprops::Builtin(id) ? 1 : 0;
}

int GraphicPropertyCount(GraphicStruct* g) {
    return g ? static_cast<int>(graphicprops::PropertyIds(g).size()) : 0;
}

int GraphicPropertyMap(GraphicStruct* g, LONG* ids, int capacity) {
    if (!g || !ids || capacity <= 0) return 0;
    const std::vector<LONG> all = graphicprops::PropertyIds(g);
    // A short buffer receives the first IDs in enumeration order. The return value is the number
    // written, so the full number has to come from GraphicPropertyCount.
    const int n = std::min(capacity, static_cast<int>(all.size()));
    std::copy_n(all.begin(), n, ids);
    return n;
}

int GraphicPropertyName(GraphicStruct* g, LONG id, char* buf, int size, int) {
    if (!g) {
        hostdb::CopyText("", buf, size);
        return 0;
    }
    const std::string name = graphicprops::PropertyName(g, id);
    hostdb::CopyText(name, buf, size);
    // The length of the whole name, whatever `size` is, so a caller can tell that its buffer was
    // too small.
    return static_cast<int>(name.size());
}

WORD GraphicPropertyType(GraphicStruct* g, LONG id, int reserved) {
    if (!g) return VT_EMPTY;
    // The module's callback decides even for built-in IDs. Only the low 16 bits of its answer are
    // kept, because the type is a WORD.
    if (const HostRegenModuleOps* ops = hostdb::ModuleOpsOf(g); ops && ops->propertyType)
        return WORD(ops->propertyType(g, id, reserved) & 0xFFFF);
    return hostdb::StandardPropertyType(g, id);
}

} // extern "C"

WORD hostdb::StandardPropertyType(GraphicStruct* g, LONG id) {
    if (!g) return VT_EMPTY;
    if (const graphicprops::BuiltinProperty* p = graphicprops::Builtin(id)) return p->type;
    if (const HostPropertyDef* def = graphicprops::SchemaDef(g, id)) {
        if (def->type & VT_ARRAY) return WORD(HOST_PROPERTY_ARRAY | (def->type & VT_TYPEMASK));
        // A property declared VT_EMPTY or VT_VARIANT has no fixed type. It goes on, as an added
        // property does, to be judged by the value it holds.
        if (def->type != VT_EMPTY && def->type != VT_VARIANT) return def->type;
    } else if (!graphicprops::AddedProperty(g, id)) {
        return VT_EMPTY;
    }
    VARIANT v;
    VariantInit(&v);
    // The type is read off the current value, so it can change when the property is set. A value
    // that cannot be read counts as VT_EMPTY, and one that was read is cleared after its type is
    // taken.
    if (!hostdb::StandardGetProperty(GraphicGetApp(g), g, id, VT_VARIANT, &v)) return VT_EMPTY;
    const WORD type = graphicprops::ValueType(v);
    VariantClear(&v);
    return type;
}

extern "C" {

int GraphicGetPropertyEx(GraphicStruct* g, LONG id, int, VARTYPE type, VARIANT* out, int, int) {
    if (!g || !out || type != VT_VARIANT) return 0;
    if (graphicprops::Builtin(id)) {
        // Frees what `out` held before it is overwritten, so the caller must pass an initialized
        // VARIANT.
        VariantClear(out);
        *out = graphicprops::BuiltinValue(g, id);
        return 1;
    }
    // The return value tells whether the handler claims the ID, `answer` how the request went. A
    // claimed ID ends the search even when `answer` is 0; the outline handler below works the same
    // way.
    if (int answer = 0; hostdb::ExtraPropertyGet(g, id, out, &answer)) return answer;
    if (int answer = 0; hostdb::OutlinePropertyGet(g, id, out, &answer)) return answer;
    return RegenMethodGetPropertyEx(GraphicGetApp(g), g->regenId, g, id, 0, VT_VARIANT, out);
}

int GraphicPropertyTakes(GraphicStruct* g, LONG id, const VARIANT* value) {
    if (!g || !value) return 0;
    const graphicprops::BuiltinProperty* p = graphicprops::Builtin(id);
    // Only built-in properties are tested here. For any other ID the 1 means that no objection was
    // raised, not that setting the value will succeed.
    if (!p) return 1;
    TableEntry layer = 0;
    VARIANT converted;
    VariantInit(&converted);
    // Uses the same test as SetBuiltinValue, so both accept the same values, but the converted
    // result is thrown away and the graphic is not touched.
    const bool takes = graphicprops::BuiltinTakes(g, *p, value, &layer, &converted);
    VariantClear(&converted);
    return takes ? 1 : 0;
}

int GraphicPropertyDefault(GraphicStruct* g, LONG id, VARIANT* out) {
    if (!g || !out || graphicprops::Builtin(id)) return 0;
    return hostdb::SchemaDefault(GraphicGetApp(g), g, id, out) ? 1 : 0;
}

int GraphicSetProperty(GraphicStruct* g, LONG id, VARTYPE type, const void* value, int reserved) {
    const int answer = graphicprops::SetProperty(g, id, type, value, reserved);
    VARIANT shown;
    VariantInit(&shown);
    // The log shows the value as the caller passed it, not as it was stored, and is written for
    // refused calls too. `shown` is filled only for a typed value; one that cannot be turned into
    // a VARIANT is logged as "?".
    const bool typed = g && value && (type == VT_VARIANT || hostdb::TypedToVariant(type, value, 0, shown));
    hostdb::LogSetProperty(g, id, !typed ? std::string("?") : hostdb::VariantText(type == VT_VARIANT ? *static_cast<const VARIANT*>(value) : shown), answer);
    VariantClear(&shown);
    return answer;
}

} // extern "C"

int graphicprops::SetProperty(GraphicStruct* g, LONG id, VARTYPE type, const void* value, int) {
    if (!g || !value) return 0;
    if (graphicprops::Builtin(id)) {
        if (type == VT_VARIANT) return graphicprops::SetBuiltinValue(g, id, static_cast<const VARIANT*>(value)) ? 1 : 0;
        VARIANT v;
        // A typed value is wrapped in a VARIANT first, so that it passes the same conversion and
        // layer lookup as one that arrives as a VARIANT.
        if (!hostdb::TypedToVariant(type, value, 0, v)) return 0;
        const bool ok = graphicprops::SetBuiltinValue(g, id, &v);
        VariantClear(&v);
        return ok ? 1 : 0;
    }
    // The extra and outline handlers take VARIANTs only. A value of another type skips both and
    // reaches the regen method with its type unchanged.
    if (type == VT_VARIANT)
        if (int answer = 0; hostdb::ExtraPropertySet(g, id, static_cast<const VARIANT*>(value), &answer)) return answer;
    if (type == VT_VARIANT)
        if (int answer = 0; hostdb::OutlinePropertySet(g, id, static_cast<const VARIANT*>(value), &answer)) return answer;
    return RegenMethodSetProperty(GraphicGetApp(g), g->regenId, g, id, type, value, 0);
}

extern "C" {

int GraphicEnumerateProperties(GraphicStruct* g, SAFEARRAY** ids, SAFEARRAY** names, SAFEARRAY** types, int) {
    // All three outputs are required. They are set to null next and filled only after every
    // element is stored, so a caller that gets 0 has no array to destroy.
    if (!ids || !names || !types) return 0;
    *ids = *names = *types = nullptr;
    if (!g) return 0;
    const std::vector<LONG> all = graphicprops::PropertyIds(g);
    if (all.empty()) return 0;
    const ULONG n = static_cast<ULONG>(all.size());
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, n);
    SAFEARRAY* b = SafeArrayCreateVector(VT_BSTR, 0, n);
    SAFEARRAY* c = SafeArrayCreateVector(VT_VARIANT, 0, n);
    bool ok = a && b && c;
    for (LONG i = 0; ok && i < static_cast<LONG>(n); ++i) {
        LONG id = all[static_cast<size_t>(i)];
        const std::string name = graphicprops::PropertyName(g, id);
        // One unit for each byte is enough, as a name in the system code page never becomes more
        // UTF-16 units than it has bytes. `len` is the number really used.
        std::u16string wide(name.size(), u'\0');
        const int len = name.empty() ? 0
                                     : MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                                                           wide.data(), static_cast<int>(wide.size()));
        BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(std::max(len, 0)));
        VARIANT t;
        VariantInit(&t);
        t.vt = VT_I2;
        // The type word travels as a signed VT_I2, so one above 0x7FFF appears negative: 0x8003
        // reads as -32765 until it is cast back to a WORD.
        t.iVal = static_cast<SHORT>(GraphicPropertyType(g, id, 1));
        ok = text && SUCCEEDED(SafeArrayPutElement(a, &i, &id)) && SUCCEEDED(SafeArrayPutElement(b, &i, text)) &&
             SUCCEEDED(SafeArrayPutElement(c, &i, &t));
        // SafeArrayPutElement stores its own copy of the string, so this one is freed in each
        // round, whether or not the round succeeded.
        SysFreeString(text);
    }
    if (!ok) {
        // Any failure discards all three arrays, since callers match ids, names and types by
        // position. Destroying an array also frees the strings already stored in it.
        for (SAFEARRAY* s : {a, b, c})
            if (s) SafeArrayDestroy(s);
        return 0;
    }
    *ids = a;
    *names = b;
    *types = c;
    return static_cast<int>(n);
}

int RegenMethodGetIDsOfNames(AppStruct* app, LONG regenId, GraphicStruct*, const char* name, int, int, LONG* id) {
    LONG found = 0;
    if (name)
        if (RegenClassRec* cls = hostdb::FindRegenClass(app, regenId))
            for (const auto& [pid, index] : cls->propertyAt)
                if (hostdb::EqualNoCase(cls->cls.properties[index].name, name)) {
                    found = pid;
                    break;
                }
    // A failed search writes -1 to `id` while the function returns 0, so the two results must not
    // be confused.
    if (id) *id = found ? found : -1;
    return found ? 1 : 0;
}

void GraphicEditProperties(GraphicStruct* g) {
    graphicprops::EditRecord& r = graphicprops::Edits();
    std::lock_guard<std::mutex> guard(r.lock);
    ++r.calls;
    r.last = g;
}

int GraphicTextGetAttribute(GraphicStruct* text, int, char* buf, int size, int, int) {
    if (!GraphicTextIsAttribute(text)) {
        hostdb::CopyText("", buf, size);
        return 0;
    }
    const std::string& tag = text->text->tag;
    // Without a buffer the call is a length query. The length leaves out the closing zero, so the
    // caller needs one byte more.
    if (!buf) return static_cast<int>(tag.size());
    return hostdb::CopyText(tag, buf, size);
}

double GraphicGetTextHeight(GraphicStruct* g, int) {
    return TextGetH(g, nullptr);
}

int MeshGetDimensions(GraphicStruct* g, LONG* m, LONG* n) {
    if (!g || g->kind != GRAPHIC_KIND_MESH) return 0;
    if (m) *m = g->meshRows;
    if (n) *n = g->meshCols;
    return 1;
}

int GraphicPlaceToWorkPlane(GraphicStruct* g, const MatrixStruct* plane, int, MatrixStruct** applied) {
    if (applied) *applied = nullptr;
    if (!g || !plane) return 0;
    GraphicSetMatrix(g, plane);
    // The new matrix moves the graphic, so its extents are marked as out of date.
    GraphicSetExtentsDirty(g, 1);
    if (applied) *applied = MatrixCopyEx(plane);
    return 1;
}

double GraphicGetDistanceEx(GraphicStruct* g, HostPosition* walk, const VertexStruct* point,
                            const MatrixStruct* viewMatrix, VertexStruct* closestPoint, GraphicStruct* closestPart,
                            LONG* index, double limit, int flags, int, int, ViewportStruct* viewport) {
    // A walk, a view matrix or a viewport hands the whole request to PickDistance. The code below
    // measures `g` alone, under its own matrix and without its children, and returns `limit` only
    // when there is nothing to measure.
    if (walk || viewMatrix || viewport)
        return hostdb::PickDistance(g, walk, point, viewMatrix, closestPoint, closestPart, index, limit, flags);
    if (!g || !point) return limit;
    const graphicprops::Point3 p{point->x, point->y, point->z};
    const MatrixStruct* matrix = GraphicGetMatrix(g);
    graphicprops::Point3 best{};
    // Distances are never negative, so -1 marks that nothing has been measured and lets the first
    // segment in whatever its distance.
    double bestDistance = -1.0;
    if (g->kind == GRAPHIC_KIND_ARC) {
        ArcRecord r{};
        if (!ArcGetCRRSERotF(g, matrix, &r)) return limit;
        best = graphicprops::ArcPoint(r, graphicprops::ClosestArcParameter(r, p));
        bestDistance = graphicprops::Distance(best, p);
        // `closestPart` is emptied before it is filled, which would destroy the source if both
        // were the same graphic. The branch for points below has the same guard.
        if (closestPart && closestPart != g) {
            GraphicVertexClear(closestPart);
            closestPart->kind = GRAPHIC_KIND_ARC;
            // The arc is copied as stored and given the same matrix, whereas the branch for points
            // writes vertices that are already transformed.
            closestPart->arc = std::make_unique<ArcData>(*g->arc);
            GraphicSetMatrix(closestPart, matrix);
        }
        if (index) *index = 0;
    } else {
        std::vector<graphicprops::Point3> points;
        HostPosition cursor = 0;
        for (VertexStruct* v = GraphicVertexFirst(g, &cursor); v; v = GraphicVertexNext(g, &cursor)) {
            // A copy is transformed, because `v` is the graphic's own vertex and measuring must
            // not move it.
            VertexStruct seen = *v;
            if (matrix) VertexTransform(&seen, matrix);
            points.push_back({seen.x, seen.y, seen.z});
        }
        if (points.empty()) return limit;
        // Repeats the first point to form the closing edge: a closed triangle has four points here
        // and its closing edge is segment 2. With two points that edge would only retrace the
        // first.
        if (points.size() > 2 && (g->closed & GRAPHIC_CLOSED)) points.push_back(points.front());
        size_t segment = 0;
        // A lone point forms no segment, so the loop below does not run and the distance has to be
        // set here.
        if (points.size() == 1) {
            best = points.front();
            bestDistance = graphicprops::Distance(best, p);
        }
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const graphicprops::Point3 q = graphicprops::ClosestOnSegment(points[i], points[i + 1], p);
            const double d = graphicprops::Distance(q, p);
            // Only a smaller distance replaces the best one, so when the nearest point is a corner
            // shared by segments 0 and 1, `index` reports 0.
            if (bestDistance < 0.0 || d < bestDistance) {
                bestDistance = d;
                best = q;
                segment = i;
            }
        }
        if (closestPart && closestPart != g) {
            GraphicVertexClear(closestPart);
            const graphicprops::Point3& a = points[segment];
            // A graphic of one point uses it for both ends, so `closestPart` receives two equal
            // vertices.
            const graphicprops::Point3& b = points.size() > 1 ? points[segment + 1] : a;
            for (const graphicprops::Point3& q : {a, b}) {
                VertexStruct* v = VertexNewEx(q.x, q.y, q.z);
                GraphicVertexAdd(closestPart, v);
                VertexDispose(&v);
            }
        }
        if (index) *index = static_cast<LONG>(segment);
    }
    if (closestPoint) VertexSet(closestPoint, best.x, best.y, best.z);
    return bestDistance;
}

HMODULE LoadLibraryCWD(const char* name) {
    // A null or empty name gives null without a call to the system; any other name is passed on
    // unchanged, read in the system code page.
    return name && *name ? LoadLibraryA(name) : nullptr;
}

} // extern "C"
