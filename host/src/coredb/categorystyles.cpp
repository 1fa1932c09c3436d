// The drawing's styles by category: a view of the property trees (the style store) that groups them
// by kind, gives each a style id within its kind and an internal name, and reads, writes, copies and
// compares their named properties; the style table's notifications, the style requests, the
// drawing's state word and the category definitions of the stand-in host.
#include "records.h"
#include "mementos.h"

#include <coredb/categorystyles.h>
#include <coredb/drawingdb.h>
#include <coredb/graphicprops.h>
#include <coredb/properties.h>
#include <hostapp.h>
#include <notifymanager.h>

#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace catstyles {

// ---- categories ---------------------------------------------------------------------------------
struct CategoryRec {
    HostStyleCategoryDef def; // def.name empty: the kind
    bool defined = false;     // by HostSetStyleCategory (else made for a kind a drawing showed)
};

// In id order.
std::map<LONG, CategoryRec>& Categories() {
    // Allocated once and not freed, so the map stays usable while other statics are destroyed at
    // exit. A std::map also keeps CategoryRec pointers valid while other ids are added or erased,
    // which CategoryById and CategoryOfKind depend on.
    static auto* categories = new std::map<LONG, CategoryRec>;
    return *categories;
}

CategoryRec* CategoryById(LONG id) {
    auto it = Categories().find(id);
    return it == Categories().end() ? nullptr : &it->second;
}

// Kinds compare exactly, case included. HostSetStyleCategory and CategoryForKind keep one category
// per kind, so the first match is the match.
CategoryRec* CategoryOfKind(const std::string& kind) {
    for (auto& [id, c] : Categories())
        if (c.def.kind == kind) return &c;
    return nullptr;
}

// The category of a kind, made with the lowest free id when the host defines none.
CategoryRec* CategoryForKind(const std::string& kind) {
    if (kind.empty()) return nullptr;
    if (CategoryRec* c = CategoryOfKind(kind)) return c;
    LONG id = 1;
    // With ids 1, 2 and 4 taken, the loop stops at 3.
    while (Categories().count(id))
        ++id;
    // A category id has to fit the high word of a style key, see FindKey.
    if (id > 0xFFFF) return nullptr;
    CategoryRec& c = Categories()[id];
    c.def.kind = kind;
    c.def.id = id;
    return &c;
}

std::string NameOf(const CategoryRec& c) {
    return c.def.name.empty() ? c.def.kind : c.def.name;
}

// The regen method of a category's styles: its class's, or, for a class that is missing or marked
// dummy, a method no class has.
constexpr LONG kUnavailableMethodBase = 0x7F000000;
// Category 5 without a usable class answers 0x7F000005. Ids end at 0xFFFF, so two categories
// cannot share such a value. Zero means that no class was asked for at all.
LONG RegenMethodOf(const CategoryRec& c) {
    if (c.def.regenClass.empty() && !c.def.dummy) return 0;
    const LONG method = c.def.regenClass.empty() ? 0 : RegenMethodFromName(AppGetCurrentApp(), c.def.regenClass.c_str());
    return c.def.dummy || !method ? kUnavailableMethodBase + c.def.id : method;
}

// ---- styles -------------------------------------------------------------------------------------
std::string KindOfTree(const GraphicStruct* tree) {
    return tree ? hostdb::Rare(tree).treeKind : std::string();
}

// Null for an entry without payload as well as for a payload of another type, so callers test the
// result and skip the entry.
PropertyTreeRec* TreeRec(TableEntryRec& e) {
    return dynamic_cast<PropertyTreeRec*>(e.payload.get());
}

// The drawing's store with every tree of a kind given a style id (max + 1 within its kind, in the
// store's order) and every kind a category.
TableStruct* Store(DrawingStruct* d) {
    // Works in two passes, because the highest id of each kind must be known before a new one is
    // given out. A kind holding ids 0, 4 and 0 becomes 5, 4 and 6. Callers go through here before
    // they look up a category or style, so that ids and categories exist by then.
    TableStruct* trees = d ? DrawingGetPropertyTrees(d) : nullptr;
    if (!trees) return nullptr;
    std::map<std::string, LONG> last;
    bool missing = false;
    for (auto& [serial, e] : trees->entries) {
        PropertyTreeRec* rec = TreeRec(e);
        if (!rec) continue;
        const std::string kind = KindOfTree(rec->tree);
        // Trees without a kind belong to no category and keep style id 0.
        if (kind.empty()) continue;
        CategoryForKind(kind);
        if (!rec->styleId)
            missing = true;
        else
            last[kind] = std::max(last[kind], rec->styleId);
    }
    // Once the trees are numbered, later calls end here and change nothing.
    if (!missing) return trees;
    for (auto& [serial, e] : trees->entries) {
        PropertyTreeRec* rec = TreeRec(e);
        if (!rec || rec->styleId) continue;
        const std::string kind = KindOfTree(rec->tree);
        // A kind not yet in the map starts from 0, so its first style gets id 1.
        if (!kind.empty()) rec->styleId = ++last[kind];
    }
    return trees;
}

// A borrowed view of one style: the pointers belong to the store and the category map, and go
// stale when the entry or the category is erased.
struct StyleRef {
    TableStruct* store = nullptr;
    TableEntryRec* entry = nullptr;
    PropertyTreeRec* rec = nullptr;
    CategoryRec* category = nullptr;
    // Tests rec and not store, since FindStyle fills in store even when it finds no style.
    explicit operator bool() const { return rec != nullptr; }
};

// Style ids repeat from kind to kind, so a match needs the id and the kind together. Just the low
// words of the ids are compared, the part a key can carry.
StyleRef FindStyle(DrawingStruct* d, LONG category, LONG styleId) {
    StyleRef s;
    s.store = Store(d);
    CategoryRec* c = CategoryById(category);
    if (!s.store || !c || !styleId) return s;
    for (auto& [serial, e] : s.store->entries) {
        PropertyTreeRec* rec = TreeRec(e);
        if (rec && LOWORD(rec->styleId) == LOWORD(styleId) && KindOfTree(rec->tree) == c->def.kind) {
            s.entry = &e;
            s.rec = rec;
            s.category = c;
            return s;
        }
    }
    return s;
}

// A key holds the category in its high word and the style id in its low word: 0x00030002 is style
// 2 of category 3. The DWORD cast keeps the split unsigned for categories from 0x8000 up, whose
// keys are negative as LONG.
StyleRef FindKey(DrawingStruct* d, LONG key) {
    return FindStyle(d, LONG(HIWORD(DWORD(key))), LONG(LOWORD(DWORD(key))));
}

// The graphic that carries a style's named properties: the first listed child of its tree.
GraphicStruct* PropertiesOf(const StyleRef& s) {
    // A cursor of zero starts the listing, so the first call gives the first child; a tree without
    // listed children gives null.
    HostPosition cursor = 0;
    return s.rec && s.rec->tree ? GraphicFirst(s.rec->tree, &cursor, 0, GRAPHIC_CHILD_LISTED) : nullptr;
}

// Whether a category is shown for the drawing: defined by the host, or the kind of one of its trees.
bool Listed(TableStruct* store, const CategoryRec& c) {
    if (c.defined) return true;
    for (auto& [serial, e] : store->entries)
        if (PropertyTreeRec* rec = TreeRec(e); rec && KindOfTree(rec->tree) == c.def.kind) return true;
    return false;
}

// ---- property values ------------------------------------------------------------------------------
struct Value {
    LONG id = 0;
    std::string name;
    bool added = false;   // added by name (not built-in nor of the regen method's schema)
    bool present = false; // has a value
    VARIANT value;
    // The variant must be initialised before anything else touches it, as the destructor's
    // VariantClear reads its type.
    Value() { VariantInit(&value); }
    Value(const Value& other) : id(other.id), name(other.name), added(other.added), present(other.present) {
        // VariantCopy clears its target first, so the target has to be a valid variant already.
        // The copy owns its own string or array, and both objects can be destroyed independently.
        VariantInit(&value);
        VariantCopy(&value, &other.value);
    }
    // The declared copy constructor also rules out an implicit move, so a growing vector of these
    // copies its variants; Read reserves room up front for that reason.
    Value& operator=(const Value&) = delete;
    ~Value() { VariantClear(&value); }
};
using Values = std::vector<Value>;

// Folds A to Z alone and independently of the locale; other bytes pass through unchanged. Property
// names are matched in this form when values are written or compared.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The order of tests matters: a built-in id is settled first, a graphic without regen method has
// no schema to ask, and what the schema does not know by name counts as added.
bool IsAdded(GraphicStruct* g, LONG id, const std::string& name) {
    if (IsGraphicBuiltInProperty(id)) return false;
    const LONG regen = GraphicRecRegenID(g);
    LONG schema = -1;
    return !(regen && RegenMethodGetIDsOfNames(GraphicGetApp(g), regen, g, name.c_str(), 1, 0, &schema));
}

// Takes a snapshot that no longer depends on the graphic: ids, names and copied values. Write and
// SameValues work on such snapshots, so a graphic can be changed while its earlier state is kept.
Values Read(GraphicStruct* g) {
    Values values;
    if (!g) return values;
    const int count = GraphicPropertyCount(g);
    // A negative count is taken as none, which also keeps the cast to size_t from producing a huge
    // size.
    std::vector<LONG> ids(size_t(std::max(count, 0)));
    const int n = ids.empty() ? 0 : GraphicPropertyMap(g, ids.data(), int(ids.size()));
    values.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Value& v = values.emplace_back();
        v.id = ids[size_t(i)];
        char name[256] = "";
        GraphicPropertyName(g, v.id, name, sizeof name);
        v.name = name;
        v.added = IsAdded(g, v.id, v.name);
        // A property without a value is still listed, with present false, so that Write can clear
        // it in the target and SameValues can tell it from a set one.
        v.present = GraphicGetPropertyEx(g, v.id, 1, VT_VARIANT, &v.value) != 0;
    }
    return values;
}

// Gives a graphic exactly the values read from another (or from itself earlier): added properties it
// has beyond them go, the others take their values.
void Write(GraphicStruct* g, const Values& values) {
    if (!g) return;
    // Names of the added properties that stay, folded to lower case, so a difference in case alone
    // does not delete a property.
    std::set<std::string> keep;
    for (const Value& v : values)
        if (v.added) keep.insert(Lower(v.name));
    // The loop runs over a snapshot, so deleting from the graphic does not disturb it.
    for (const Value& v : Read(g))
        if (v.added && !keep.count(Lower(v.name))) GraphicDeleteProperty(g, v.name.c_str());
    for (const Value& v : values) {
        if (v.added) {
            // Added properties go by name, since the id read from the source graphic need not be
            // the one the target uses.
            GraphicAddProperty(g, v.name.c_str(), &v.value);
        } else if (v.present) {
            LONG id = v.id;
            // Built-in ids are the same everywhere, but a schema property is looked up again by
            // name in the target. The source's id is the starting value of the lookup.
            if (!IsGraphicBuiltInProperty(id)) GraphicGetIDsOfNames(g, v.name.c_str(), 1, 0, &id);
            if (id > 0) GraphicSetProperty(g, id, VT_VARIANT, &v.value);
        } else if (!IsGraphicBuiltInProperty(v.id)) {
            // The source has no value of its own here, so the target's is removed. Built-in
            // properties without a value are left as they are.
            GraphicDeleteProperty(g, v.name.c_str());
        }
    }
}

bool SameArray(SAFEARRAY* a, SAFEARRAY* b) {
    // Two null arrays are equal; a null and a real one are not.
    if (!a || !b) return a == b;
    const UINT dims = SafeArrayGetDim(a);
    if (dims != SafeArrayGetDim(b) || SafeArrayGetElemsize(a) != SafeArrayGetElemsize(b)) return false;
    // Becomes the product of the dimension lengths: a 2 by 3 array gives 6 elements.
    size_t count = 1;
    for (UINT i = 1; i <= dims; ++i) {
        // The defaults describe an empty dimension, length 0, should a bound not be readable.
        // SafeArray dimensions count from 1.
        LONG la = 0, ua = -1, lb = 0, ub = -1;
        SafeArrayGetLBound(a, i, &la);
        SafeArrayGetUBound(a, i, &ua);
        SafeArrayGetLBound(b, i, &lb);
        SafeArrayGetUBound(b, i, &ub);
        // Bounds must agree and not just lengths: 0..2 and 1..3 both hold three elements but
        // differ.
        if (la != lb || ua != ub) return false;
        count *= size_t(std::max<LONG>(ua - la + 1, 0));
    }
    void* pa = nullptr;
    void* pb = nullptr;
    // Access locks the array, so each successful call needs its SafeArrayUnaccessData on every way
    // out, including the failure of the second one below.
    if (FAILED(SafeArrayAccessData(a, &pa))) return false;
    if (FAILED(SafeArrayAccessData(b, &pb))) {
        SafeArrayUnaccessData(a);
        return false;
    }
    bool same = true;
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(a, &vt);
    // String arrays hold pointers, so comparing their raw memory would compare addresses; the
    // texts are compared one by one.
    if (vt == VT_BSTR) {
        for (size_t i = 0; same && i < count; ++i) {
            BSTR x = static_cast<BSTR*>(pa)[i], y = static_cast<BSTR*>(pb)[i];
            // Lengths are in bytes, so embedded null characters take part in the comparison. A
            // null BSTR has length 0 and equals an empty one.
            same = SysStringByteLen(x) == SysStringByteLen(y) &&
                   (!SysStringByteLen(x) || std::memcmp(x, y, SysStringByteLen(x)) == 0);
        }
    } else {
        same = std::memcmp(pa, pb, count * SafeArrayGetElemsize(a)) == 0;
    }
    SafeArrayUnaccessData(b);
    SafeArrayUnaccessData(a);
    return same;
}

// Equal values: the same text, the same number (of whatever numeric type), the same array.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    // Arrays are not converted: the types must be identical, which also makes reading parray valid
    // on both sides.
    if ((a.vt & VT_ARRAY) || (b.vt & VT_ARRAY)) return a.vt == b.vt && SameArray(a.parray, b.parray);
    // An empty variant would convert to 0 or to an empty text and then equal a real value, so it
    // is settled before the conversion.
    if (a.vt == VT_EMPTY || b.vt == VT_EMPTY) return a.vt == b.vt;
    // One text makes it a comparison of texts, so the integer 5 equals "5". Otherwise both become
    // doubles, and the integer 5 equals 5.0.
    const VARTYPE common = a.vt == VT_BSTR || b.vt == VT_BSTR ? VT_BSTR : VT_R8;
    VARIANT x, y;
    VariantInit(&x);
    VariantInit(&y);
    bool same = false;
    // A value that does not convert makes the two unequal.
    if (SUCCEEDED(VariantChangeType(&x, &a, 0, common)) && SUCCEEDED(VariantChangeType(&y, &b, 0, common))) {
        if (common == VT_R8)
            same = x.dblVal == y.dblVal;
        else
            same = SysStringByteLen(x.bstrVal) == SysStringByteLen(y.bstrVal) &&
                   (!SysStringByteLen(x.bstrVal) ||
                    std::memcmp(x.bstrVal, y.bstrVal, SysStringByteLen(x.bstrVal)) == 0);
    }
    // Both are cleared whatever happened above, as one conversion may have made a string before
    // the other failed.
    VariantClear(&x);
    VariantClear(&y);
    return same;
}

// Matches properties by folded name and leaves ids out, because two graphics may number the same
// property differently. The map points into b, which has to outlive it.
bool SameValues(const Values& a, const Values& b) {
    if (a.size() != b.size()) return false;
    std::unordered_map<std::string, const Value*> byName;
    for (const Value& v : b)
        byName[Lower(v.name)] = &v;
    for (const Value& v : a) {
        auto it = byName.find(Lower(v.name));
        if (it == byName.end() || it->second->present != v.present) return false;
        // Two properties that both lack a value are equal without looking at the variants.
        if (v.present && !SameValue(v.value, it->second->value)) return false;
    }
    return true;
}

// The whole set of a style's properties, swapped by undo and redo.
class PropertiesSwap final : public hostdb::CountedMemento {
public:
    // The values are read on construction, so the object must be made before the change it is
    // meant to undo.
    explicit PropertiesSwap(GraphicStruct* g) : m_graphic(g), m_values(Read(g)) {}
    // The current values are read before the kept ones are written, then take their place. One
    // object therefore serves undo and redo in turn: each call exchanges the two states.
    void Swap() override {
        Values current = Read(m_graphic);
        Write(m_graphic, m_values);
        m_values = std::move(current);
    }

private:
    // Not owned; the graphic has to live as long as a swap can still be called.
    GraphicStruct* m_graphic;
    Values m_values;
};

// Announces a style's properties before they change, so that undo puts them back.
void RecordForUndo(DrawingStruct* d, GraphicStruct* props) {
    // Nothing is recorded outside an undo record. Callers that want one open an UndoStep first.
    if (hostdb::UndoRecordingEdits(d)) hostdb::UndoAnnounceMemento(d, new PropertiesSwap(props), props);
}

// A change made as one undo step of its own unless an undo record is open.
struct UndoStep {
    DrawingStruct* d;
    bool own;
    // Whether the record is ours is settled before it is opened and then remembered: asking again
    // in the destructor would find a record open and could not tell whose it is.
    UndoStep(DrawingStruct* drawing, const char* title) : d(drawing), own(!hostdb::UndoRecordingEdits(drawing)) {
        if (own) UndoEngineStartRecord(d, title);
    }
    ~UndoStep() {
        if (own) UndoEngineEndRecord(d, 0);
    }
    // A copy would end the same record twice.
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;
};

// One style of the store: whether it exists, its name, id, internal name and properties, swapped by
// undo and redo of adding and deleting it. The kept trees are free graphics; a tree the store gets
// back is attached to the drawing.
class StyleEntrySwap final : public hostdb::EntryMemento {
public:
    // `added`: the style was just made (undo removes it), else its state now.
    StyleEntrySwap(DrawingStruct* d, TableStruct* store, TableEntry id, bool added)
        : EntryMemento(store, id), m_drawing(d) {
        // Init runs from this body because virtual calls reach the overrides of this class by now;
        // during the base constructor they would not. An added style needs no kept state yet,
        // since undoing it just removes the entry.
        if (!added) Init();
    }

private:
    static GraphicStruct* Props(GraphicStruct* tree) {
        HostPosition cursor = 0;
        return tree ? GraphicFirst(tree, &cursor, 0, GRAPHIC_CHILD_LISTED) : nullptr;
    }
    // The regen method is set before the values, because Write looks up schema properties by name
    // in the target and IsAdded asks the target's method. The layer is carried over separately.
    static void CopyProperties(GraphicStruct* from, GraphicStruct* to) {
        if (!from || !to) return;
        GraphicSetRegenMethod(to, GraphicRecRegenID(from));
        catstyles::Write(to, catstyles::Read(from));
        GraphicSetLayer(to, GraphicGetLayer(from));
    }
    std::unique_ptr<EntryPayload> Snapshot(const EntryPayload& live) override {
        auto copy = std::make_unique<PropertyTreeRec>();
        const auto* from = dynamic_cast<const PropertyTreeRec*>(&live);
        // Made without a drawing, so the kept copy stays apart from the drawing while the style is
        // deleted.
        copy->tree = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        if (!copy->tree) return copy;
        GraphicStruct* props = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        // Props finds the properties as the first listed child, so the copy needs the same shape
        // as a live tree: a tree with one child.
        if (props) GraphicAdd(copy->tree, props);
        copy->tree->owned = true;
        if (from) {
            hostdb::RareOf(copy->tree).treeKind = KindOfTree(from->tree);
            copy->styleId = from->styleId;
            copy->internalName = from->internalName;
            CopyProperties(Props(from->tree), props);
        }
        return copy;
    }
    void Restore(const EntryPayload& kept, EntryPayload& live) override {
        const auto* from = dynamic_cast<const PropertyTreeRec*>(&kept);
        auto* to = dynamic_cast<PropertyTreeRec*>(&live);
        if (!from || !to || !to->tree) return;
        // A tree that came from a kept copy has no drawing yet; one that is already attached is
        // left alone.
        if (!GraphicGetDrawing(to->tree)) hostdb::SetAttached(to->tree, m_drawing);
        hostdb::RareOf(to->tree).treeKind = KindOfTree(from->tree);
        // The same style id comes back, so keys taken before the deletion find the style again.
        to->styleId = from->styleId;
        to->internalName = from->internalName;
        CopyProperties(Props(from->tree), Props(to->tree));
    }

    DrawingStruct* m_drawing;
};

// The drawing takes the change of its default tree into account.
void RefreshDefaultTree(DrawingStruct* d, const StyleRef& s) {
    // The default tree is compared by pointer, so changes to other styles cost no update.
    if (s.rec && s.rec->tree == DrawingGetDefaultTree(d)) DrawingUpdateDefaultTree(d);
}

// ---- the style table's listener --------------------------------------------------------------------
std::unordered_map<const TableStruct*, uint64_t>& Listened() {
    // Maps a style table to the liveSerial it had when the listener was attached. StyleTable
    // compares the two, so a different table at a reused address is not mistaken for one already
    // listened to.
    static auto* tables = new std::unordered_map<const TableStruct*, uint64_t>;
    return *tables;
}

// The second argument of the notification, if there is one, is the style key. It may arrive as any
// type that converts to a long; when it is missing or does not convert, key stays 0 and the table
// is just marked as changed.
int OnStyleTableNotify(int code, void*, int argc, DbNotifyRecord* record, int) {
    auto* table = record ? static_cast<TableStruct*>(record->object) : nullptr;
    if (!table || !table->drawing) return 0;
    LONG key = 0;
    if (argc > 1 && record->args[1]) {
        VARIANT k;
        VariantInit(&k);
        if (SUCCEEDED(VariantChangeType(&k, record->args[1], 0, VT_I4))) key = k.lVal;
    }
    // The deletion goes through DrawingDeleteCategoryStyle, which refuses styles in use and
    // records undo. A key whose style is already gone finds nothing and is passed over.
    if (code == STYLE_NOTIFY_DELETED && key) {
        const StyleRef s = FindKey(table->drawing, key);
        if (s) DrawingDeleteCategoryStyle(table->drawing, LONG(HIWORD(DWORD(key))), s.rec->styleId, 1);
    }
    TableSetChanged(table, 1);
    return 0;
}

// ---- requests, the main window's answer and the edit content --------------------------------------------
std::vector<HostStyleRequest>& Requests() {
    static auto* requests = new std::vector<HostStyleRequest>;
    return *requests;
}
// Keeps the record of requests bounded: past the capacity the older half goes.
void Record(HostStyleRequest request) {
    // Dropping half at once spares shifting the vector on each call. With a capacity of 10, the
    // eleventh request removes five and leaves six.
    std::vector<HostStyleRequest>& requests = Requests();
    if (requests.size() >= HostStyleRequestCapacity)
        requests.erase(requests.begin(), requests.begin() + std::ptrdiff_t(requests.size() / 2));
    requests.push_back(std::move(request));
}
// How many more palette questions are answered with "keep waiting"; AnswerPaletteWait counts it
// down to 0.
int g_keepWaiting = 0;
bool g_canFinish = true;

} // namespace catstyles

namespace hostdb {

// The style store as DrawingGetTableEx(35) answers it, with the host listening to its notifications.
TableStruct* StyleTable(DrawingStruct* d) {
    TableStruct* store = d ? DrawingGetPropertyTrees(d) : nullptr;
    if (!store) return nullptr;
    auto& listened = catstyles::Listened();
    auto it = listened.find(store);
    // The listener is attached once per table, however often the table is asked for; a second
    // attachment would run OnStyleTableNotify twice for one event.
    if (it == listened.end() || it->second != store->liveSerial) {
        // The 3 is the number of notification codes that follow and must change along with the
        // list.
        NotifyEngineAdviseDbNotify(store, catstyles::OnStyleTableNotify, nullptr, 3, STYLE_NOTIFY_ADDED,
                                   STYLE_NOTIFY_DELETED, STYLE_NOTIFY_RENAMED);
        listened[store] = store->liveSerial;
    }
    return store;
}

// WM_COMMAND 50000 with the palette codes: the fourth field answers whether to keep waiting.
void AnswerPaletteWait(INT32* fields) {
    // Other requests leave the block untouched. The block must hold at least four fields.
    if (fields[2] != HOST_REQUEST_PALETTE_WAIT) return;
    // Answers before it counts down: set to 2, it gives 1, 1 and then 0.
    fields[3] = catstyles::g_keepWaiting > 0 ? 1 : 0;
    if (catstyles::g_keepWaiting > 0) --catstyles::g_keepWaiting;
}

// The graphic stays the property of the style's tree; null when the key names no style or the tree
// has no listed child.
GraphicStruct* StylePropertiesGraphic(DrawingStruct* d, LONG key) {
    return catstyles::PropertiesOf(catstyles::FindKey(d, key));
}

bool EditContentCanFinish() {
    return catstyles::g_canFinish;
}

} // namespace hostdb

using catstyles::CategoryRec;
using catstyles::StyleRef;

extern "C" {

// ---- categories ---------------------------------------------------------------------------------
int DrawingEnumCategoryInfo(DrawingStruct* d, LONG* cookie, LONG* category, char* name, int size, int) {
    // Store comes first, as it makes the categories of kinds the host has not defined. The cookie
    // is the id last answered: 0 starts, since ids begin at 1, and after 3 the next higher listed
    // id follows. Categories may come or go between calls without upsetting the walk.
    TableStruct* store = catstyles::Store(d);
    if (store && cookie)
        for (auto it = catstyles::Categories().upper_bound(*cookie); it != catstyles::Categories().end(); ++it) {
            if (!catstyles::Listed(store, it->second)) continue;
            *cookie = it->first;
            if (category) *category = it->first;
            hostdb::CopyText(catstyles::NameOf(it->second), name, size);
            return 1;
        }
    // At the end the outputs are emptied, while the cookie keeps its last value.
    if (category) *category = 0;
    hostdb::CopyText("", name, size);
    return 0;
}

int DrawingGetCategoryInfo(DrawingStruct* d, LONG category, LONG* styleCount, void*, LONG* regenMethod, void*, void*,
                           void*, void*, void*, void*, void*, void*, int) {
    // The outputs are zeroed before any test, so a failed call does not leave old numbers behind.
    if (styleCount) *styleCount = 0;
    if (regenMethod) *regenMethod = 0;
    TableStruct* store = catstyles::Store(d);
    CategoryRec* c = catstyles::CategoryById(category);
    if (!store || !c || !catstyles::Listed(store, *c)) return 0;
    LONG count = 0;
    for (auto& [serial, e] : store->entries)
        if (PropertyTreeRec* rec = catstyles::TreeRec(e); rec && catstyles::KindOfTree(rec->tree) == c->def.kind) ++count;
    if (styleCount) *styleCount = count;
    if (regenMethod) *regenMethod = catstyles::RegenMethodOf(*c);
    return 1;
}

// Zero means no method and is not a dummy, so it is settled without asking for its type.
int IsRegenMethodDummy(int, LONG regenMethod, int) {
    return regenMethod && RegenMethodGetType(AppGetCurrentApp(), regenMethod) == 0xFFFF ? 1 : 0;
}

// ---- styles of a category -------------------------------------------------------------------------
int DrawingEnumStyleInfo(DrawingStruct* d, LONG category, LONG* cookie, int, LONG* styleId, char* name, int size) {
    TableStruct* store = catstyles::Store(d);
    CategoryRec* c = catstyles::CategoryById(category);
    // The DWORD cast above the map lookup keeps a cookie past 0x7FFFFFFF from being sign-extended
    // into a serial beyond all entries.
    if (store && c && cookie) {
        // The cookie is the serial of the entry last answered (entries keep their serials).
        for (auto it = store->entries.upper_bound(uint64_t(DWORD(*cookie))); it != store->entries.end(); ++it) {
            PropertyTreeRec* rec = catstyles::TreeRec(it->second);
            if (!rec || catstyles::KindOfTree(rec->tree) != c->def.kind) continue;
            // Names that begin with \x02 are kept out of the listing; DrawingSetStyleName refuses
            // to give a style such a name.
            if (!it->second.name.empty() && it->second.name[0] == '\x02') continue;
            *cookie = LONG(DWORD(it->first));
            if (styleId) *styleId = rec->styleId;
            hostdb::CopyText(it->second.name, name, size);
            return 1;
        }
    }
    if (styleId) *styleId = 0;
    hostdb::CopyText("", name, size);
    return 0;
}

int DrawingGetStyleName(DrawingStruct* d, LONG key, char* buf, int size) {
    const StyleRef s = catstyles::FindKey(d, key);
    // The -1 tells a missing style from one whose name is empty.
    if (!s) {
        hostdb::CopyText("", buf, size);
        return -1;
    }
    return hostdb::CopyText(s.entry->name, buf, size);
}

int DrawingGetStyleInternalName(DrawingStruct* d, LONG key, char* buf, int size) {
    const StyleRef s = catstyles::FindKey(d, key);
    if (!s) {
        hostdb::CopyText("", buf, size);
        return -1;
    }
    // A style made without an internal name answers its visible name instead, and so follows later
    // renames.
    return hostdb::CopyText(s.rec->internalName.empty() ? s.entry->name : s.rec->internalName, buf, size);
}

int DrawingSetStyleName(DrawingStruct* d, LONG key, const char* name) {
    const StyleRef s = catstyles::FindKey(d, key);
    if (!s || !name || !*name || name[0] == '\x02') return 0;
    // An unchanged name is a success that does not touch the table.
    if (s.entry->name == name) return 1;
    return TableEntrySetName(s.store, s.entry->id, name) ? 1 : 0;
}

int DrawingGetUniqueStyleName(DrawingStruct* d, LONG category, char* internalName, int internalSize, char* name,
                              int nameSize) {
    TableStruct* store = catstyles::Store(d);
    CategoryRec* c = catstyles::CategoryById(category);
    if (!store || !c) {
        hostdb::CopyText("", internalName, internalSize);
        hostdb::CopyText("", name, nameSize);
        return 0;
    }
    std::string proposed;
    // The name must be free in the whole store, not just in the category, since the entries of all
    // kinds share one table. With Style1 and Style2 taken the answer is Style3. Nothing is
    // reserved: until a style is added, a second call gives the same name.
    for (int n = 1;; ++n) {
        proposed = "Style" + std::to_string(n);
        if (!hostdb::FindEntryByName(store, proposed)) break;
    }
    hostdb::CopyText(proposed, internalName, internalSize);
    hostdb::CopyText(proposed, name, nameSize);
    return 1;
}

// The category is not used, because names are unique across the store.
int IsDrawingStyleNameExist(DrawingStruct* d, LONG, const char* name) {
    TableStruct* store = catstyles::Store(d);
    return store && name && *name && hostdb::FindEntryByName(store, name) ? 1 : 0;
}

// Returns the new style id within the category, not a key, or 0 when nothing was added. All
// refusals come before the store is touched.
LONG DrawingAddCategoryStyle(DrawingStruct* d, LONG category, const char* internalName, const char* name, int, int,
                             int, LONG source, int, int, int, int) {
    TableStruct* store = catstyles::Store(d);
    CategoryRec* c = catstyles::CategoryById(category);
    if (!store || !c || !name || !*name || hostdb::FindEntryByName(store, name)) return 0;
    // The source is looked up in the same category. A source that was asked for but not found
    // fails the call, and 0 asks for a style without copied properties.
    const StyleRef from = source ? catstyles::FindStyle(d, category, source) : StyleRef{};
    if (source && !from) return 0;
    // The new id is one above the highest in use, so gaps are not filled: 1 and 3 lead to 4.
    LONG id = 0;
    for (auto& [serial, e] : store->entries)
        if (PropertyTreeRec* rec = catstyles::TreeRec(e); rec && catstyles::KindOfTree(rec->tree) == c->def.kind)
            id = std::max(id, rec->styleId);
    // Style ids have to fit the low word of a key.
    if (id >= 0xFFFF) return 0;
    GraphicStruct* tree = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicStruct* props = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    if (!tree || !props) {
        // One of the two may have been made before the other failed, so each is disposed of
        // separately.
        if (tree) GraphicDispose(&tree);
        if (props) GraphicDispose(&props);
        return 0;
    }
    // The child makes this tree readable by PropertiesOf, which takes the first listed child.
    GraphicAdd(tree, props);
    tree->owned = true;
    hostdb::SetAttached(tree, d);
    hostdb::RareOf(tree).treeKind = c->def.kind;
    if (GraphicStruct* sourceProps = catstyles::PropertiesOf(from)) {
        // Set ahead of Write, which looks up schema properties through the target's method.
        GraphicSetRegenMethod(props, GraphicRecRegenID(sourceProps));
        catstyles::Write(props, catstyles::Read(sourceProps));
    }
    auto rec = std::make_unique<PropertyTreeRec>();
    rec->tree = tree;
    rec->styleId = id + 1;
    rec->internalName = internalName && *internalName ? internalName : "";
    const TableEntry entry = hostdb::AddEntry(store, name, std::move(rec)).id;
    // Announced after the entry exists, since the memento needs its id; undo then removes the
    // entry.
    if (hostdb::UndoRecordingEdits(d))
        hostdb::UndoAnnounceMemento(d, new catstyles::StyleEntrySwap(d, store, entry, true));
    return id + 1;
}

int DrawingCategoryStyleIsUsed(DrawingStruct* d, LONG category, LONG styleId) {
    const StyleRef s = catstyles::FindStyle(d, category, styleId);
    if (!s) return 0;
    // Trees the record does not own and the drawing's default tree count as used, whatever refers
    // to them.
    if (!s.rec->owned || s.rec->tree == DrawingGetDefaultTree(d)) return 1;
    // The table of property styles holds the active style of a kind in an entry named after that
    // kind; its data is read as the name of the style.
    if (TableStruct* active = DrawingGetPropertyStyles(d))
        if (TableEntryRec* e = hostdb::FindEntryByName(active, s.category->def.kind))
            if (const auto* text = static_cast<const char*>(e->payload ? e->payload->Data() : nullptr);
                text && s.entry->name == text)
                return 1;
    // The walk takes a plain function pointer, so the lambda cannot capture and gets its state
    // through the data pointer. It stops at the first graphic with this style tree.
    struct Search {
        GraphicStruct* tree;
        bool found = false;
    } search{s.rec->tree};
    DrawingGraphicWalk(
        d,
        [](GraphicStruct* g, void* data) {
            auto* search = static_cast<Search*>(data);
            if (GraphicGetStyleTree(g) != search->tree) return int(GRAPHIC_WALK_CONTINUE);
            search->found = true;
            return int(GRAPHIC_WALK_STOP);
        },
        1, 0, 102, &search);
    return search.found ? 1 : 0;
}

int DrawingDeleteCategoryStyle(DrawingStruct* d, LONG category, LONG styleId, int) {
    const StyleRef s = catstyles::FindStyle(d, category, styleId);
    if (!s || DrawingCategoryStyleIsUsed(d, category, styleId)) return 0;
    // The memento copies the live entry, so it has to be made before the entry is removed.
    if (hostdb::UndoRecordingEdits(d))
        hostdb::UndoAnnounceMemento(d, new catstyles::StyleEntrySwap(d, s.store, s.entry->id, false));
    // After this call the pointers in s refer to a removed entry and must not be used.
    return hostdb::RemoveEntry(s.store, s.entry->id) ? 1 : 0;
}

void DrawingNotifyStyleTableChanging(DrawingStruct* d, int, int) {
    if (TableStruct* store = catstyles::Store(d)) TableSetChanged(store, 1);
}

// ---- properties of a style --------------------------------------------------------------------------
int DrawingSetStyleProperty(DrawingStruct* d, LONG key, LONG id, const VARIANT* value, int, int immediate, int,
                            int) {
    // With immediate set, the change is undoable and the default tree follows it. The order is
    // fixed: checks, undo step, snapshot of the old values, change, refresh.
    const StyleRef s = catstyles::FindKey(d, key);
    GraphicStruct* props = catstyles::PropertiesOf(s);
    if (!props || !value || id <= 0) return 0;
    char name[256] = "";
    // Doubles as the test that the property exists on this style.
    if (!GraphicPropertyName(props, id, name, sizeof name)) return 0;
    // The value must convert to the property's type before anything is recorded.
    const WORD type = GraphicPropertyType(props, id, 1);
    // Arrays, variants and properties without a type are not tried out here; GraphicSetProperty
    // decides on them.
    if (type != VT_EMPTY && !(type & (HOST_PROPERTY_ARRAY | HOST_PROPERTY_ARRAY_VALUE)) && type != VT_VARIANT) {
        VARIANT probe;
        VariantInit(&probe);
        // The text "abc" for a numeric property fails here, so no empty undo step is left behind.
        const HRESULT hr = VariantChangeType(&probe, value, 0, VARTYPE(type));
        VariantClear(&probe);
        if (FAILED(hr)) return 0;
    }
    // The plain path sets the value without an undo record and without updating the default tree.
    if (!immediate) return GraphicSetProperty(props, id, VT_VARIANT, value) ? 1 : 0;
    catstyles::UndoStep step(d, "Style Property");
    // Follows the opening of the step, since it records just while a record is open, and comes
    // before the change, since the swap reads the old values when it is made.
    catstyles::RecordForUndo(d, props);
    const int ok = GraphicSetProperty(props, id, VT_VARIANT, value) ? 1 : 0;
    if (ok) catstyles::RefreshDefaultTree(d, s);
    return ok;
}

int DrawingGetStyleProperty(DrawingStruct* d, LONG key, LONG id, VARIANT* out, int, int, int) {
    if (!out) return 0;
    // The caller must pass an initialised variant, as its old content is released here, even when
    // the lookup then fails.
    VariantClear(out);
    GraphicStruct* props = catstyles::PropertiesOf(catstyles::FindKey(d, key));
    return props && GraphicGetPropertyEx(props, id, 1, VT_VARIANT, out) ? 1 : 0;
}

int DrawingCompareStyles(DrawingStruct* d, LONG key, int, LONG otherKey) {
    GraphicStruct* a = catstyles::PropertiesOf(catstyles::FindKey(d, key));
    GraphicStruct* b = catstyles::PropertiesOf(catstyles::FindKey(d, otherKey));
    // A missing style gives 0, the same answer as two styles that differ.
    if (!a || !b) return 0;
    return catstyles::SameValues(catstyles::Read(a), catstyles::Read(b)) ? 1 : 0;
}

int DrawingResetStyleFrom(DrawingStruct* d, LONG category, LONG target, LONG source, int, int) {
    const StyleRef to = catstyles::FindStyle(d, category, target);
    GraphicStruct* toProps = catstyles::PropertiesOf(to);
    GraphicStruct* fromProps = catstyles::PropertiesOf(catstyles::FindStyle(d, category, source));
    if (!toProps || !fromProps) return 0;
    // Resetting a style from itself succeeds without an undo step.
    if (toProps == fromProps) return 1;
    catstyles::UndoStep step(d, "Style Reset");
    catstyles::RecordForUndo(d, toProps);
    // Only values are taken over; the target keeps its own regen method, and Write finds the
    // schema properties by name.
    catstyles::Write(toProps, catstyles::Read(fromProps));
    catstyles::RefreshDefaultTree(d, to);
    return 1;
}

// The sample is a new graphic that belongs to no style: a closed 100 by 100 square that takes pen,
// brush and layer from the style's properties. It is returned without being kept here.
GraphicStruct* DrawingGetStylePreview(DrawingStruct* d, LONG category, LONG styleId, LONG, LONG, LONG* viewKind) {
    GraphicStruct* props = catstyles::PropertiesOf(catstyles::FindStyle(d, category, styleId));
    if (!props) return nullptr;
    GraphicStruct* sample = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    if (!sample) return nullptr;
    static constexpr double kCorners[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (const auto& corner : kCorners) {
        VertexStruct* v = VertexNewEx(corner[0], corner[1], 0);
        GraphicVertexAdd(sample, v);
        VertexDispose(&v);
    }
    GraphicRecSetClosed(sample, GRAPHIC_CLOSED);
    GraphicSetPen(sample, props);
    GraphicSetBrush(sample, props);
    GraphicSetLayer(sample, GraphicGetLayer(props));
    hostdb::SetAttached(sample, d);
    if (viewKind) *viewKind = 1;
    return sample;
}

int DrawingGetStylePropertyCategoryName(DrawingStruct*, LONG, LONG id, char* buf, int size) {
    // The pen test is an inclusive range, so the pen property ids must stay contiguous between
    // colour and scale.
    const char* group = id >= HOST_PROPERTY_PEN_COLOR && id <= HOST_PROPERTY_PEN_SCALE ? "Pen"
                        : id == HOST_PROPERTY_LAYER                                    ? "Layer"
                        : id == HOST_PROPERTY_BRUSH_STYLE || id == HOST_PROPERTY_BRUSH_COLOR ? "Brush"
                                                                                            : nullptr;
    hostdb::CopyText(group ? group : "", buf, size);
    return group ? 1 : 0;
}

// ---- requests --------------------------------------------------------------------------------------
void* DrawingRecStyleOwner(DrawingStruct* d) {
    // The result is borrowed from the drawing and must not be freed.
    if (!d) return nullptr;
    DrawingGetPropertyTrees(d); // makes the record
    return d->db.get();
}

int DrawingStyleRequest(void*, DrawingStruct* d, LONG regenMethod, int, int code, void* block) {
    if (!d || !block) return -1;
    // The fields of a block are read just for the three codes whose layout is known; other
    // requests are recorded without fields and answered with -1.
    if (code != STYLE_REQUEST_SPACE_KIND && code != STYLE_REQUEST_PROFILE && code != STYLE_REQUEST_NEW_STYLE) {
        catstyles::Record({code, regenMethod, {}, -1});
        return -1;
    }
    auto* fields = static_cast<INT32*>(block);
    int result = -1;
    // CategoryById below does not visit the store itself, so kinds without a definition need their
    // category made first.
    catstyles::Store(d);
    switch (code) {
    case STYLE_REQUEST_SPACE_KIND: {
        auto* request = static_cast<StyleSpaceKindRequest*>(block);
        CategoryRec* c = catstyles::CategoryById(request->category);
        // From here on 0 means that the request is known but has no answer, in contrast to the -1
        // of unknown codes.
        result = 0;
        // A space kind of -1 in the definition stands for no answer; the block is then left
        // unchanged.
        if (c && c->def.spaceKind != -1) {
            request->answer = c->def.spaceKind;
            result = 1;
        }
        break;
    }
    case STYLE_REQUEST_PROFILE: {
        auto* request = static_cast<StyleProfileRequest*>(block);
        const StyleRef s = catstyles::FindKey(d, request->key);
        result = 0;
        // The block is answered just when the drawing still has it, so a definition may name a
        // block that some drawings lack.
        if (s && s.category->def.profileBlock &&
            BlockGetGraphic(DrawingGetTableEx(d, DRAWING_TABLE_BLOCKS), s.category->def.profileBlock)) {
            request->answerKind = kStyleProfileAnswerBlock;
            request->block = INT32(s.category->def.profileBlock);
            result = 1;
        }
        break;
    }
    case STYLE_REQUEST_NEW_STYLE: {
        auto* request = static_cast<StyleNewStyleRequest*>(block);
        const StyleRef s = catstyles::FindKey(d, request->key);
        result = s ? s.category->def.newStyleAnswer : 0;
        break;
    }
    default: break;
    }
    // A new-style block is read as three fields and the other two as four; reading further would
    // go past the smaller block. The copy is made after the switch, so the record shows the
    // answers written into the block.
    const size_t count = code == STYLE_REQUEST_NEW_STYLE ? 3 : 4;
    catstyles::Record({code, regenMethod, std::vector<INT32>(fields, fields + count), result});
    return result;
}

DWORD DrawingRecStateWord(const DrawingStruct* d) {
    if (!d) return 0;
    DWORD word = 0;
    if (!d->editContent.empty()) word |= DRAWING_STATE_EDIT_CONTENT;
    if (d->reloaded) word |= DRAWING_STATE_RELOADED;
    return word;
}

} // extern "C"

// ---- host controls ------------------------------------------------------------------------------
int HostSetStyleCategory(const HostStyleCategoryDef& def) {
    // The upper limit comes from the key, which has 16 bits for the category.
    if (def.kind.empty() || def.id < 1 || def.id > 0xFFFF) return 0;
    auto& categories = catstyles::Categories();
    if (CategoryRec* other = catstyles::CategoryById(def.id); other && other->def.kind != def.kind) {
        if (other->defined) return 0;
        // A kind that only took the id when a drawing showed it moves to another one.
        const std::string kind = other->def.kind;
        // The erase destroys the record other points to, which is why its kind was copied first.
        categories.erase(def.id);
        LONG id = 1;
        // The wanted id was just freed but is meant for the new definition, so the search passes
        // over it: with 1 wanted and 2 taken, the kind moves to 3.
        while (id == def.id || categories.count(id))
            ++id;
        // The category id is part of a style key, so keys taken earlier for the moved kind no
        // longer find its styles.
        CategoryRec& moved = categories[id];
        moved.def.kind = kind;
        moved.def.id = id;
    }
    // Redefining a kind under another id removes its old record, which keeps one category per
    // kind.
    if (CategoryRec* old = catstyles::CategoryOfKind(def.kind); old && old->def.id != def.id)
        categories.erase(old->def.id);
    CategoryRec& c = categories[def.id];
    c.def = def;
    c.defined = true;
    return 1;
}

// Listened is left alone, because the listeners stay attached to their tables. Categories of
// undefined kinds come back with the next call to Store.
void HostClearStyleCategories() {
    catstyles::Categories().clear();
    catstyles::Requests().clear();
    catstyles::g_keepWaiting = 0;
    catstyles::g_canFinish = true;
}

std::vector<HostStyleRequest> HostTakeStyleRequests() {
    std::vector<HostStyleRequest> taken;
    // Swapping hands over the requests and leaves the record empty in one step, so no request is
    // taken twice.
    taken.swap(catstyles::Requests());
    return taken;
}

void HostDrawingSetReloaded(DrawingStruct* d, bool on) {
    if (d) d->reloaded = on;
}

int HostSendNotify(CNotifyManager* manager, DWORD code, const void* object, const std::vector<VARIANT>& params) {
    if (!manager) return 0;
    // The first slot is reserved for the object and the parameters follow it: two parameters make
    // three arguments.
    std::vector<VARIANT> args(params.size() + 1);
    // VariantCopy below clears its target first, so the slots must be valid variants by then.
    for (VARIANT& v : args)
        VariantInit(&v);
    // Without an object the first slot stays empty but is still passed, so the positions of the
    // parameters do not shift.
    if (object) {
        args[0].vt = VT_UI4;
        args[0].ulVal = ULONG(HostHandleToI4(object));
    }
    for (size_t i = 0; i < params.size(); ++i)
        VariantCopy(&args[i + 1], &params[i]);
    const int called = manager->Notify(code, WORD(args.size()), args.data());
    // Releases the copies made here; the caller keeps its own params.
    for (VARIANT& v : args)
        VariantClear(&v);
    return called;
}

void HostSetEditContentCanFinish(bool can) {
    catstyles::g_canFinish = can;
}

// A negative count is taken as 0, so the next palette question is answered with no further
// waiting.
void HostSetPaletteKeepWaiting(int times) {
    catstyles::g_keepWaiting = times > 0 ? times : 0;
}
