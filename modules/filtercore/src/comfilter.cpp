/*
 * Gathers at construction what a filter asks of the host again and again: the root graphics, the
 * table handles, the INI path, the regen methods and the names of the linear units. The accessors
 * below then answer from these stored handles or ask the host afresh. Views are walked and named
 * through the handle stored at construction, while the background, layer names and unit name go
 * through GetDrawing() at each call. A derived filter that supplies another drawing therefore
 * changes the second group but not the first. Names come back through zeroed local buffers and are
 * copied into a CString.
 */
#include "comfilter.h"

namespace {

// The host's registered graphic classes, in the order of the regen-method table.
const char* const kRegenMethodNames[CComFilter::kRegenMethodCount] = {
    "Internal",             // 0
    "KVW25DblLine",         // 1
    "KVW25Brush",           // 2
    "KVW30CURVE",           // 3
    "KVW30POINT",           // 4
    "KVW40SPHERE",          // 5
    "KVW40CUBE",            // 6
    "KVW40SPIN",            // 7
    "KVW40EXTRUDE",         // 8
    "KVW40LOFT",            // 9
    "KVW120CONE",           // 10
    "KVW120PRISM",          // 11
    "KVW120TORUS",          // 12
    "KVW120WEDGE",          // 13
    "KVW120SIMPLEEXTRUDE",  // 14
    "KVW120SIMPLESWEEP",    // 15
    "KVW130BRANCHEDLOFT",   // 16
    "KVW120CYLINDER",       // 17
    "KVW25DimLin",          // 18
    "KVW25DimAng",          // 19
    "KVW25DimDia",          // 20
    "KVW25DimRad",          // 21
    "KVW25DimDat",          // 22
    "KVW25DimLead",         // 23
    "KVW30CURVE",           // 24
    "KVW30CURVE",           // 25
    "KVW40TEXT",            // 26
    "KVW50IntProp",         // 27
    "KVW50Polyline",        // 28
    "KV_Multiline",         // 29
    "KVW60ACISSOLID",       // 30
    "KVW60Wall",            // 31
    "KVCamera",             // 32
    "KVLight",              // 33
    "KVW70Region",          // 34
    "KVW70MESH",            // 35
    "KVW90Image",           // 36
    "KVMultiText",          // 37
    "KVDrafting",           // 38
    "KVViewLine",           // 39
    "KV2D3DBLOCK",          // 40
    "ACPROXY",              // 41
    "ADTSCHEDULE",          // 42
    "ADTDOOR",              // 43
    "ADTWINDOW",            // 44
    "KVSTAIR",              // 45
    "KVRAIL",               // 46
    "KVDimAEC",             // 47
    "KVW80PARTREE",         // 48
    "KVBLOCKMARK",          // 49
    "KVTABLE",              // 50
    "KVSYMBOL",             // 51
    "KVlandscape",          // 52
    "KVW160HELIX",          // 53
    "KVW160TWISTEDEXTRUDE", // 54
};

// Host buffers: the INI path, a layer or view name, the drawing's unit name, a linear-unit name.
constexpr int kIniNameBuffer = 256;
constexpr int kEntryNameBuffer = 260;
constexpr int kUnitNameBuffer = 32;
constexpr int kLinearUnitBuffer = 16;

// Drawing variable holding the drawing's unit name.
constexpr int kVarUnitName = DRAWING_VAR_UNIT_NAME;
// DrawingGetTableEx id of the brush-style table.
constexpr int kBrushStyleTableId = DRAWING_TABLE_BRUSHSTYLES;

} // namespace

// Works on the `drawing` argument and not on GetDrawing(), because an override in a derived class
// is not yet in effect while this base is being constructed.
CComFilter::CComFilter(AppStruct* app, DrawingStruct* drawing, const char* title)
    : m_app(app), m_drawing(drawing), m_meter(app, title) {
    m_modelRoot = DrawingGetModelRoot(drawing);
    m_paperRoot = DrawingGetPaperRoot(drawing);
    InitRegenMethods(app);

    char buffer[kIniNameBuffer] = {};
    AppGetINIFileName(app, buffer, kIniNameBuffer);
    m_iniFileName = buffer;

    // The table handles are fetched only for a real drawing; without one this block leaves those
    // members untouched.
    if (drawing) {
        m_views = ViewGetHandle(drawing);
        m_blocks = BlocksFromDrawing(drawing);
        m_layers = LayerGetHandle(drawing);
        m_lineStyles = LineStyleGetHandle(drawing);
        m_brushStyles = DrawingGetTableEx(drawing, kBrushStyleTableId);
    }

    TableStruct* units = app ? AppGetLUnits(app) : nullptr;
    int count = units ? TableCount(units) : 0;
    // The array is sized first so that each SetAt below falls on an existing element; a null app
    // or an empty table skips the fill.
    if (count > 0) {
        m_linearUnitNames.SetSize(count);
        for (int i = 0; i < count; ++i) {
            // The table is walked in its own order, so index i is the unit's position: with 3
            // units, pass 0 takes the first entry and passes 1 and 2 the next ones.
            TableEntry entry = i == 0 ? TableEntryFirst(units, nullptr) : TableEntryNext(units, nullptr);
            // Zeroed anew on each pass, so a missing entry stores an empty name at its index
            // instead of the previous unit's name, and later names keep their positions.
            char name[kLinearUnitBuffer] = {};
            if (entry) TableEntryGetName(units, entry, name, kLinearUnitBuffer);
            m_linearUnitNames.SetAt(i, name);
        }
    }
}

CComFilter::~CComFilter() {
    m_linearUnitNames.RemoveAll();
    m_meter.Kill();
}

// Slot i of m_regenMethods belongs to name i of the table, so the two must keep the same order.
// "KVW30CURVE" stands at 3, 24 and 25, so these three slots are looked up by the same name.
void CComFilter::InitRegenMethods(AppStruct* app) {
    for (int i = 0; i < kRegenMethodCount; ++i)
        m_regenMethods[i] = RegenMethodFromName(app, kRegenMethodNames[i]);
}

// The drawing is always asked through the virtual accessor, so a derived filter can supply another.
COLORREF CComFilter::GetModelBackground() {
    return DrawingGetModelBackground(GetDrawing());
}

void CComFilter::GetLayerName(TableEntry layerId, CString& name) {
    char buffer[kEntryNameBuffer] = {};
    LayerGetName(GetDrawing(), layerId, buffer, kEntryNameBuffer);
    name = buffer;
}

// `entry` must come from the table behind m_views, as the entries given by FirstView and NextView
// do.
void CComFilter::GetViewName(TableEntry entry, CString& name) const {
    char buffer[kEntryNameBuffer] = {};
    TableEntryGetName(m_views, entry, buffer, kEntryNameBuffer);
    name = buffer;
}

// True means there is no entry, not success: a loop over the views runs while this and NextView
// return false. `entry` is overwritten in either case.
bool CComFilter::FirstView(TableEntry& entry) {
    entry = TableEntryFirst(m_views, nullptr);
    return !entry;
}

// The incoming value of `entry` is not used to find the next one, so call FirstView first.
bool CComFilter::NextView(TableEntry& entry) {
    entry = TableEntryNext(m_views, nullptr);
    return !entry;
}

// Gives an empty string when there is no drawing or it has no variable table.
CString CComFilter::GetUnitName() {
    CString name;
    DrawingStruct* drawing = GetDrawing();
    TableStruct* vars = drawing ? DrawingRecVarTable(drawing) : nullptr;
    if (vars) {
        char buffer[kUnitNameBuffer] = {};
        TableGetStringVar(vars, kVarUnitName, buffer, kUnitNameBuffer);
        name = buffer;
    }
    return name;
}
