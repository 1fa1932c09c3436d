// Records behind the handles of coredb.h and what the areas of the drawing database share.
#pragma once

#include "coredb.h"
#include "hostapp.h"
#include "coredb/geometry_records.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// ---- tables -------------------------------------------------------------------------------------
enum class TableKind {
    LinearUnits,
    Fonts,
    RegenMethods,
    Layers,
    LayerSets,
    LineStyles,
    BrushStyles,
    Blocks,
    Views,
    Variables,
    Eed,
};

// What an entry carries beside its id and name. Data() is what TableEntryGetData answers.
struct EntryPayload {
    virtual ~EntryPayload() = default;
    virtual void* Data() { return nullptr; }
};

struct TableEntryRec {
    LONG id = 0;
    std::string name;
    std::unique_ptr<EntryPayload> payload;
};

// A typed drawing variable.
struct Variable {
    enum class Type { Int, Numeric, String, Vertex } type = Type::Int;
    int i = 0;
    double d = 0.0;
    std::string s;
    double v[3] = {0.0, 0.0, 0.0};
};

struct TableStruct {
    TableKind kind;
    AppStruct* app = nullptr;
    DrawingStruct* drawing = nullptr;
    // Entries in walk order, keyed by a serial that only grows: a cursor holds the serial of the
    // entry it stands on, so removing entries never invalidates a cursor.
    std::map<uint64_t, TableEntryRec> entries;
    std::map<LONG, uint64_t> serialOf; // id -> serial
    // The serials of the entries of each name; the first entry of a name is its lowest serial.
    std::map<std::string, std::set<uint64_t>, std::less<>> byName;
    uint64_t nextSerial = 1;
    LONG nextId = 1;
    HostPosition cursor = 0;
    std::map<int, Variable> variables; // the variable table

    explicit TableStruct(TableKind k) : kind(k) {}
    ~TableStruct();
    TableStruct(const TableStruct&) = delete;
    TableStruct& operator=(const TableStruct&) = delete;
};

namespace hostdb {

TableStruct* NewTable(TableKind kind, AppStruct* app, DrawingStruct* drawing);
void DisposeTable(TableStruct*& table);
// Adds an entry (kAutoId: the table's next id) and answers it; the table owns the payload.
constexpr LONG kAutoId = INT32_MIN;
TableEntryRec& AddEntry(TableStruct* table, std::string name, std::unique_ptr<EntryPayload> payload,
                        LONG id = kAutoId);
TableEntryRec* FindEntry(TableStruct* table, LONG id);
TableEntryRec* FindEntryByName(TableStruct* table, std::string_view name);
bool RemoveEntry(TableStruct* table, LONG id);
// Typed payload of an entry, or null.
template <class T>
T* Payload(TableStruct* table, LONG id) {
    TableEntryRec* e = FindEntry(table, id);
    return e ? dynamic_cast<T*>(e->payload.get()) : nullptr;
}
// Entries that walks visit (the brush-style table's reserved entry 0 is skipped).
inline bool Walkable(const TableEntryRec& e) {
    return e.id != 0;
}

} // namespace hostdb

// ---- payloads of the standard tables ------------------------------------------------------------
struct LinearUnitRec : EntryPayload {
    double millimetres = 0.0;
    WORD flags = 0;
};

struct LayerRec : EntryPayload {
    LONG colour = 0;
    LONG lineStyle = HOST_LINESTYLE_SOLID;
    int visible = 1;
    WORD order = 0;
    double width = 0.0;
    int user1 = 0;
    int user2 = 0;
};

struct LayerSetRec : EntryPayload {
    std::vector<LONG> layers; // zero-terminated
    void* Data() override { return layers.data(); }
};

struct LineStyleRec : EntryPayload {
    WORD kind = 0;
    int second = 1;
    std::vector<double> dashes; // dash items (empty: solid)
};

struct BrushStyleRec : EntryPayload {
    BrushStyleData data{0, nullptr};
    WORD kind = 0;
    ~BrushStyleRec() override;
    void* Data() override { return &data; }
};

struct BlockRec : EntryPayload {
    GraphicStruct* root = nullptr; // owned
    double base[3] = {0.0, 0.0, 0.0};
    ~BlockRec() override;
};

struct ViewportStruct {
    ExtentsStruct extents;
    int spaceMode = 1; // 1: model space
    ~ViewportStruct();
};

struct ViewRec : EntryPayload {
    std::unique_ptr<ViewportStruct> viewport;
    void* Data() override { return viewport.get(); }
};

struct FontRec : EntryPayload {
    LONG id = 0;
    HostFontMetrics metrics{};
    void* Data() override { return &metrics; }
};

struct RegenClassRec : EntryPayload {
    HostRegenClass cls;
    LONG baseId = 0;
    std::map<LONG, size_t> propertyAt; // property id -> index into cls.properties
    void* Data() override { return this; }
};

// ---- graphics -----------------------------------------------------------------------------------
struct GraphicProperty {
    LONG id = 0;
    std::string name; // empty for schema properties (their names live in the class)
    bool added = false;
    VARIANT value;
};

struct GraphicStruct {
    DWORD flags = GRAPHIC_FLAG_VISIBLE;
    BYTE kind = GRAPHIC_KIND_PLAIN;
    LONG regenId = 0;
    // Tree links. childClass is the class bit this graphic carries among its parent's children.
    GraphicStruct* parent = nullptr;
    GraphicStruct* prev = nullptr;
    GraphicStruct* next = nullptr;
    GraphicStruct* first = nullptr;
    GraphicStruct* last = nullptr;
    DWORD childClass = GRAPHIC_CHILD_NORMAL;
    DrawingStruct* drawing = nullptr; // the drawing a parentless graphic is attached to
    bool owned = false;               // a drawing root or block root: not disposable by callers
    WORD closed = 0;
    LONG meshRows = 0;
    LONG meshCols = 0;
    char* info = nullptr; // DBAPINewEx block
    LONG infoLength = 0;  // including the NUL; 0 without info
    TableStruct* eed = nullptr;
    // Pen and brush.
    TableEntry layer = 0;
    LONG penColor = HOST_COLOR_BYLAYER;
    LONG penStyle = HOST_LINESTYLE_BYLAYER;
    double penWidth = 0.0;
    LONG brushStyle = 0;
    LONG brushColor = HOST_COLOR_PEN;
    LONG brushBackground = HOST_COLOR_NO_BACKGROUND;
    std::unique_ptr<MatrixStruct> matrix;
    std::deque<VertexStruct> vertices; // stable addresses on append
    std::vector<GraphicProperty> properties;
    LONG nextAddedProperty = 0;
};

namespace hostdb {

// Disposes of a graphic and its subtree (unlinking it from its parent first), owned or not.
void DestroyGraphic(GraphicStruct* g);
// Appends child to parent with a child class; false when either is null or child has a parent.
bool LinkChild(GraphicStruct* parent, GraphicStruct* after, GraphicStruct* child, DWORD childClass,
               bool atEnd);
void UnlinkChild(GraphicStruct* child);
// Attaching to a drawing: the drawing keeps a list so that closing it detaches what is left.
void SetAttached(GraphicStruct* g, DrawingStruct* d);
// Clears every property value of a graphic.
void ClearProperties(GraphicStruct* g);
// The regen class of an id, or null.
RegenClassRec* FindRegenClass(AppStruct* app, LONG id);
// Registers a class (an existing name answers its id); built-in classes at application start.
LONG RegisterRegenClass(AppStruct* app, const HostRegenClass& cls);
void RegisterBuiltinRegenClasses(AppStruct* app);
// The VARIANT value of a property to text (for the dump).
std::string VariantText(const VARIANT& v);

} // namespace hostdb

// ---- drawings and the application ---------------------------------------------------------------
struct DrawingStruct {
    AppStruct* app = nullptr;
    GraphicStruct* modelRoot = nullptr;
    GraphicStruct* paperRoot = nullptr;
    GraphicStruct* graphicList = nullptr;
    TableStruct* layers = nullptr;
    TableStruct* layerSets = nullptr;
    TableStruct* lineStyles = nullptr;
    TableStruct* brushStyles = nullptr;
    TableStruct* blocks = nullptr;
    TableStruct* views = nullptr;
    TableStruct* variables = nullptr;
    COLORREF background = 0xFFFFFF;
    int spaceMode = 1;
    LONG paperWidth = 2159;
    LONG paperHeight = 2794;
    std::unordered_set<GraphicStruct*> attached; // parentless graphics attached to the drawing
};

struct AppStruct {
    TableStruct* linearUnits = nullptr; // null: the host has no linear units
    TableStruct* fonts = nullptr;
    TableStruct* regenMethods = nullptr;
    LONG baseRegenId = 0;
    TableEntry defaultFont = 0;
    std::vector<DrawingStruct*> drawings;
};

namespace hostdb {

// The current application without making one (null when none was made yet).
AppStruct* CurrentAppOrNull();
// Closes a drawing and everything it owns.
void DestroyDrawing(DrawingStruct* d);
// Fills the default linear units / fonts of a new application.
void FillDefaultLinearUnits(AppStruct* app);
void FillDefaultFonts(AppStruct* app);
void FillDefaultLineStyles(TableStruct* table);
void FillDefaultBrushStyles(TableStruct* table);

// The result flag of DBAPIResult.
void SetResult(bool ok);
// Copies text into a caller's buffer of `size` bytes (truncating, NUL-terminated when size > 0);
// answers the number of characters written.
int CopyText(std::string_view text, char* buf, int size);
// ASCII case-insensitive equality.
bool EqualNoCase(std::string_view a, std::string_view b);
// A double in %.6g style, C locale.
std::string FormatNumber(double v);

} // namespace hostdb
