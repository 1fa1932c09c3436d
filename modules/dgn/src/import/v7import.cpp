// The importer's own V7 reader: loading, the element dispatch, the design-file header record, views
// and named levels, symbology, layers, fills and patterns, the linear converters and the resolution
// of association records. CImport::Run runs it; DGNREAD never does.
#include "import/dgnimport.h"
#include "import/dgnimportsettings.h"

#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffsettings.h"
#include "v7/isfftables.h"

#include "dbutil/hostnumeric.h"
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "filterentry.h"
#include "model/arcgr.h"
#include "model/curvegr.h"
#include "model/eedgraphic.h"
#include "model/layergr.h"
#include "model/polylinegr.h"
#include "model/viewgr.h"

#include <coredb.h>
#include <coredb/layouts.h>
#include <coredb/views.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// Host buffers of names.
constexpr int kNameBuffer = 256;
// Bit 7 of a view's flag word: the view is on.
constexpr unsigned kViewOn = 0x80;
// Bit 5 of a pattern linkage's flag byte: the pattern is not imported; bits 2 and 3: it has a
// second direction.
constexpr unsigned kPatternSkipped = 0x20;
constexpr unsigned kPatternSecond = 0x0C;

// Whether the level's bit is set in a view's level mask (level 0 reads bit 0).
bool IsLevelOn(const CIsffViewInfo& view, int level) {
    // Level 20 becomes bit 19, which is bit 3 of the second mask word.
    const int bit = level > 0 ? level - 1 : 0;
    // The mask is four 16-bit words. The modulo keeps the word index within them, so level 65
    // wraps round to the bit of level 1.
    return (view.m_levels[(bit / 16) % 4] >> (bit % 16)) & 1;
}

CHMatrix RotationOf(const double m[9]) {
    CIsffRotation rotation;
    std::copy(m, m + 9, rotation.m);
    return rotation.ToMatrix();
}

// The level-name pattern, string 5 ("Level %d"), loaded once.
const CString& LevelNamePattern() {
    // The lambda runs at the first call and its result is kept for the process. The fallback keeps
    // the pattern usable for Format when the string resource is missing.
    static const CString pattern = [] {
        CString text = LoadFilterString(5);
        return text.IsEmpty() ? CString("Level %d") : text;
    }();
    return pattern;
}

const CDgnLineWidths& LineWidths() {
    return GetDgnImportSettings().lineWidths;
}

} // namespace

// Hands out a reference to one process-wide value, so a caller can write it as well as read it. It
// is 1.0 until somebody does.
double& DgnLastUorPerMaster() {
    static double value = 1.0;
    return value;
}

// ---- loading ------------------------------------------------------------------------------------

void CDgnImport::ReadFromMemory(const void* data, size_t size) {
    // Just the pointer and the size are kept here, so the caller's buffer must stay valid at least
    // until Open passes it to the stream. A null pointer leaves Open reading from the path.
    m_memory = data;
    m_memorySize = size;
}

int CDgnImport::GetUorPerMaster() const {
    const CIsffSettings* settings = GetSettings();
    if (!settings) return 0;
    // The product of two 32-bit unit counts: beyond an int it is held at the nearest int.
    const double uor = settings->GetUorPerMaster();
    // The clamp works on the double, before the cast, because converting a double outside the
    // range of int is undefined behaviour.
    return static_cast<int>(std::clamp(uor, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Gives null without settings or for a number outside 0 to 7, so the view number from the import
// settings can be passed in unchecked. Callers have to decide what a missing view means to them.
const CIsffViewInfo* CDgnImport::GetViewInfo(int n) const {
    const CIsffSettings* settings = GetSettings();
    return settings && n >= 0 && n < 8 ? &settings->GetViewInfo(n) : nullptr;
}

const char* CDgnImport::GetSourceUnits() {
    const CIsffSettings* settings = GetSettings();
    return settings ? static_cast<const char*>(settings->GetMasterUnitName()) : nullptr;
}

// A 2D file loaded for itself goes to paper space; a 3D file or a referenced one goes to the
// model. The layout name, the extents and the views all branch on this answer, so it must not
// change during an import.
int CDgnImport::ImportToPaperSpace() {
    // The flag as it was when this importer was made: an attachment it makes sets the process-wide
    // flag while the referenced file is read, which must not move this file's own graphics.
    return !m_stream.Is3D() && !IsReferenceLoad() ? 1 : 0;
}

// Gives an empty name for paper space, otherwise the host's name for its extents view. MakeViews
// looks up the drawing's existing view by that name.
void CDgnImport::GetLayoutName(CString& name) {
    name.Empty();
    if (ImportToPaperSpace()) return;
    char text[kNameBuffer] = "";
    DBAPILoadString(HOST_STRING_EXTENTS_VIEW, text, kNameBuffer);
    name = text;
}

// Returns 0 and leaves the extents untouched unless the file goes to paper space and the chosen
// view exists. An origin of (10, 20) with a delta of (100, 50) gives the corners (10, 20) and
// (110, 70).
int CDgnImport::GetExtents(CRect3D& extents) {
    if (!ImportToPaperSpace()) return 0;
    const CIsffViewInfo* view = GetViewInfo(GetDgnImportSettings().viewNumber);
    if (!view) return 0;
    const CVertex origin = view->m_origin.ToVertex();
    extents.SetCorner1(origin);
    extents.SetCorner2(origin + view->m_delta.ToVertex());
    return 1;
}

// Order matters here: the settings, the element list and the 2D/3D state that the later steps ask
// for come from the loaded stream. A failed open throws a pointer, so a handler has to catch it as
// one.
void CDgnImport::Open() {
    if (m_memory)
        m_stream.OpenBuffer(m_memory, m_memorySize);
    else if (!m_stream.Open(m_path))
        throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    Load(m_stream);
    m_loaded = true;
    // Reading starts with a single cursor on the top-level list. Clearing first drops cursors left
    // over from an earlier pass.
    m_cursors.clear();
    m_cursors.emplace_back(GetElements());
    m_targets = std::make_unique<CAssocTargets>(GetElements(), m_stream.Is3D());

    // A referenced or merged file must not bring its own origin shift, views or named levels into
    // a drawing that already has them.
    if (!IsReferenceLoad() && !IsMergeImport()) {
        // The global origin goes to the drawing's origin. The move comes after the scaling into
        // the drawing's unit, so the origin is taken in that unit.
        const CVertex origin = GlobalOrigin();
        // Starts from the identity and moves by the negated origin: a global origin of (100, 50,
        // 0) lands on (0, 0, 0).
        CHMatrix shift(1);
        shift.Translate(CHVertex(-origin.GetX(), -origin.GetY(), -origin.GetZ()));
        ConcatTransform(shift);
        MakeViews();
        // Has to run before the first element is converted, because it fills the level-to-name map
        // that LayerOfLevel and the header record read.
        MakeNamedLevels();
    }
    // The meter's total is the element count; ReadElement advances it by one for each element it
    // dispatches.
    CImport::GetMeter()->Start(static_cast<UINT>(GetElementCount()), nullptr);
}

// The factor that takes lengths in the file's master unit to the drawing's unit. A missing unit
// name or variable table gives 1.0, which leaves the coordinates as they are. With a factor of
// 1000, an origin at x = 2 becomes 2000.
double CDgnImport::SourceScale() {
    const char* source = GetSourceUnits();
    TableStruct* vars = DrawingRecVarTable(GetDrawing());
    if (!source || !*source || !vars) return 1.0;
    char unit[kNameBuffer] = "";
    TableGetStringVar(vars, DRAWING_VAR_UNIT_NAME, unit, kNameBuffer);
    const double factor = GetMetrics().ConversionFactor(source, unit);
    // A factor near zero would collapse all geometry into a point, so it is replaced by 1.0. One
    // that differs from 1 by mere rounding also becomes exactly 1.0.
    return std::fabs(factor) > kNearZero && DoublesDiffer(factor, 1.0) ? factor : 1.0;
}

// The result is already in the drawing's unit: callers must not scale it again.
CVertex CDgnImport::GlobalOrigin() {
    const CIsffSettings* settings = GetSettings();
    if (!settings) return CVertex();
    CVertex origin = settings->m_globalOrigin.ToVertex();
    // A 2D file has no z.
    if (!m_stream.Is3D()) origin.SetZ(0.0);
    return origin * SourceScale();
}

void CDgnImport::MakeViews() {
    const CIsffSettings* settings = GetSettings();
    if (!settings) return;
    const int paper = ImportToPaperSpace();
    const double scale = SourceScale();
    const CVertex origin = GlobalOrigin();
    // Starts false for paper space, so there no imported view takes over the host's extents view.
    bool first = !paper;
    for (int i = 0; i < 8; ++i) {
        const CIsffViewInfo& view = settings->GetViewInfo(i);
        if (!(view.m_flags & kViewOn)) continue;
        const CHMatrix m = RotationOf(view.m_rotation);
        // Paper space has no room for a turned view, so just the views without rotation are kept.
        if (paper && !m.IsIdentity()) continue;
        // The origin is a point of the world, the delta the view's size along its own axes.
        CVertex a = view.m_origin.ToVertex() * m;
        CVertex b = a + view.m_delta.ToVertex();
        // Scaling comes first because the origin is already scaled. For an unrotated view at (10,
        // 20) with delta (100, 50), scale 10 and origin (30, 0), a becomes (70, 200) and b becomes
        // (1070, 700).
        a = a * scale - origin;
        b = b * scale - origin;
        if (first) {
            // Cleared before the lookup, so only the first view that is on can replace the
            // drawing's model view, whether or not that view is found.
            first = false;
            CString name;
            GetLayoutName(name);
            TableStruct* views = DrawingGetTableEx(GetDrawing(), DRAWING_TABLE_VIEWS);
            if (TableEntry entry = TableEntryGetIDFirst(views, nullptr, name)) {
                auto* viewport = static_cast<ViewportStruct*>(TableEntryGetData(views, entry));
                CHMatrix copy(m);
                ViewportSetMatrix(viewport, copy.GetHandle());
                copy.Clear();
                ViewportSetCamera(viewport, CameraFromMatrix(m.GetHandle()));
                const CHExtents extents(a, b);
                ExtentsCopyFrom(ViewportGetExtents(viewport), extents.GetHandle());
                continue;
            }
            // A drawing without its model view: this view is made a named view like the others.
        }
        // The corners go in as left-top and right-bottom: a = (70, 200) and b = (1070, 700) give
        // (70, 700) and (1070, 200). A paper view passes an empty matrix, as its rotation is known
        // to be the identity.
        const CHViewport viewport(paper ? CHMatrix() : m, a.GetX(), b.GetY(), 0.0, b.GetX(), a.GetY(), 0.0, !paper);
        CView3D named(viewport.GetHandle(), "");
        named.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
    }
}

void CDgnImport::MakeNamedLevels() {
    const CIsffViewInfo* view = GetViewInfo(GetDgnImportSettings().viewNumber);
    const CIsffLevelSymbology* symbology = GetLevelSymbology();
    // The named-level elements of the top-level list (components are not searched), in one pass.
    for (const CIsffNode& node : GetElements()) {
        const CRecHeader& element = *node.GetElement();
        // Type 66 is shared by several kinds of element; level 6 picks out the ones that carry
        // named levels.
        if (element.GetType() != 66 || element.GetLevel() != 6) continue;
        // The cast also checks the object itself, so an element with the right numbers that was
        // not read as a named-level element is passed over.
        const auto* named = dynamic_cast<const CIsffNamedLevel*>(&element);
        if (!named || (named->m_flags & 1)) continue;
        for (INT_PTR i = 0; i < named->m_levels.GetSize(); ++i) {
            const CIsffNamedLevel::LevelDefinition& entry = named->m_levels[i];
            // Entries with a non-zero level word make no layer and enter no name in the map.
            if (entry.m_levelWord != 0) continue;
            const int level = entry.m_levelNumber;
            CPropertyGr pen(0, "CONTINUOUS", 0.0, "0", 2, 1, 0, 0, 0);
            pen.SetLayerName(entry.m_name.Get());
            // Without a chosen view the named layers are made hidden, unlike the layers
            // LayerOfLevel makes on demand.
            pen.SetVisible(view && IsLevelOn(*view, level) ? 1 : 0);
            // Levels without a level symbology take colour index 0, style 0 and weight 0.
            const unsigned short word = symbology && level >= 1 && level <= 64
                                            ? symbology->m_symbologies[level - 1].m_word
                                            : static_cast<unsigned short>(0);
            // The high byte is the colour, bits 0 to 2 the style and bits 3 to 7 the weight. A
            // word of 0x051A gives colour 5, style 2 and weight 3.
            SetPen(pen, (word >> 8) & 0xFF, word & 7, (word >> 3) & 0x1F);
            CLayer3D layer(pen);
            layer.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
            // When two entries carry the same level number, the later name replaces the earlier
            // one in the map, and elements on that level go to the later layer.
            m_levelNames.SetAt(level, entry.m_name.Get());
        }
    }
}

// ---- dispatch -----------------------------------------------------------------------------------

int CDgnImport::ReadElement(CCommonGr*& object) {
    // Cleared first, so an element that makes nothing leaves a null object. A result of 1 with a
    // null object marks the end of a list; 0 means that this element produced no graphic and
    // reading can go on.
    object = nullptr;
    if (m_cursors.empty()) return 1;
    if (Cursor().AtEnd()) {
        // Dropping the finished cursor lets the next call resume the list below it. Once the stack
        // is empty, further calls keep returning 1 with no object.
        m_cursors.pop_back();
        return 1;
    }
    // The cursor moves on before the conversion, so a converter finds its own node as the cursor's
    // current one. ConvertComplexChain relies on this to reach its components.
    CRecHeader& element = *Cursor().Next()->GetElement();
    // Elements of class 5 make nothing, whatever their type. An element without a display header
    // has no class to test and goes on to the switch.
    if (const CDispHeader* display = element.GetDispHeader(); display && display->GetClass() == 5) return 0;
    int result = 0;
    switch (element.GetType()) {
    case 1: result = ConvertCellHeader(element, object); break;
    case 2: result = ConvertCell(element, object); break;
    case 3: result = ConvertLine(element, object); break;
    case 4:
    case 6: result = ConvertLineString(element, object); break;
    case 5: result = ConvertReference(element, object); break;
    case 9: result = ConvertHeaderRecord(element, object); break;
    case 11: result = ConvertCurve(element, object); break;
    case 12:
    case 14: result = ConvertComplexChain(element, object); break;
    case 15:
    case 16: result = ConvertArc(element, object); break;
    case 17: result = ConvertText(element, object); break;
    case 18:
    case 19: result = ConvertSurface(element, object); break;
    case 23: result = ConvertCone(element, object); break;
    case 27: result = ConvertBSplineCurve(element, object); break;
    case 33: result = ConvertDimension(element, object); break;
    case 34: result = ConvertSharedCellDef(element, object); break;
    case 35: result = ConvertSharedCellInst(element, object); break;
    case 36: result = ConvertMultiLine(element, object); break;
    case 37: result = ConvertTag(element, object); break;
    case 87: result = ConvertRaster(element, object); break;
    default: break;
    }
    CImport::GetMeter()->Advance(1);
    return result;
}

// Makes no graphic. It gathers the palette and the named levels and stores them with the settings
// in a data holder on the target root.
int CDgnImport::ConvertHeaderRecord(CRecHeader&, CCommonGr*&) {
    CIsffSettings* settings = GetSettings();
    if (!settings) return 0;
    // Stays empty when the file has no colour table, and StoreDesignHeader then leaves the colour
    // map out.
    std::vector<COLORREF> colours;
    if (HasColorTable())
        for (int i = 0; i < DGN_PALETTE_SIZE; ++i)
            colours.push_back(GetPalette().GetColor(i));
    // The layers the named levels became, with the levels' numbers.
    std::vector<std::pair<CString, int>> levels;
    POSITION at = m_levelNames.GetStartPosition();
    while (at) {
        int number = 0;
        CString name;
        m_levelNames.GetNextAssoc(at, number, name);
        levels.emplace_back(name, number);
    }
    // The map gives its entries in no useful order; sorting by level number makes the stored
    // records the same for the same input.
    std::sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    StoreDesignHeader(GetTargetRoot(), *settings, m_stream.Is3D(), m_stream.GetUorFactor(), colours,
                      GetBackgroundColor(), {}, levels);
    return 0;
}

// Writes a small design file into memory, made of settings, an optional colour map, named levels
// and a termination, and keeps its bytes in a data holder. The dimension and unit factor are set
// on the stream before the first record is written.
void StoreDesignHeader(GraphicStruct* root, CIsffSettings& settings, int is3D, double uorFactor,
                       const std::vector<COLORREF>& colours, COLORREF background,
                       const std::vector<std::pair<CString, int>>& fonts,
                       const std::vector<std::pair<CString, int>>& levels) {
    CIsffOutStream out;
    out.OpenMemory();
    out.Set3D(is3D);
    out.SetUorFactor(uorFactor);
    out.WriteSettings(settings);
    // The colour map is written for a complete palette or not at all, since its record has a fixed
    // number of entries.
    if (colours.size() == DGN_PALETTE_SIZE) {
        CIsffColorMap map(background);
        out.WriteColorMap(map);
        // The three bytes of each colour go out as red, green, blue, directly after the map's
        // header; the screen flag and the 64-byte comment close the record. This order is the
        // record's layout and must be kept.
        for (const COLORREF colour : colours) {
            out.WriteByte(GetRValue(colour));
            out.WriteByte(GetGValue(colour));
            out.WriteByte(GetBValue(colour));
        }
        out.WriteWord(map.GetScreenFlag());
        out.WriteFixedString(map.GetComment(), 64);
    }
    // The named levels, eight to an element as the writer puts them.
    for (size_t first = 0; first < levels.size(); first += 8) {
        CIsffNamedLevel named;
        // The last element takes what is left: 19 levels become elements of 8, 8 and 3.
        const int count = static_cast<int>(std::min<size_t>(8, levels.size() - first));
        named.SetLevelCount(count);
        for (int i = 0; i < count; ++i) {
            const auto& [name, number] = levels[first + static_cast<size_t>(i)];
            named.SetLevelNumber(i, number);
            named.SetLevelName(i, name);
            named.SetLevelComment(i, name);
        }
        named.Write(out);
    }
    out.WriteTermination();
    // Size and address are taken after the termination is written, so they cover the whole file.
    // The address points into the stream's own memory, which must outlive its use below.
    const int size = static_cast<int>(out.GetMemorySize());
    const auto* bytes = reinterpret_cast<const BYTE*>(out.GetMemoryData());

    CEedGraphic holder;
    holder.CreateHolder();
    // The holder's values are positional: the marker, the byte count, the bytes, then a name and a
    // number for each font. Changing the order breaks whatever reads them back.
    holder.AddString("DGN_Import");
    holder.AddInt32(size);
    holder.AddBinary(bytes, size);
    for (const auto& [name, number] : fonts) {
        holder.AddString(name);
        holder.AddInt32(number);
    }
    GraphicSetUnlimited(holder.GetGraphic(), 1);
    // Beside the drawing's graphics, not among them: no walk of the graphics meets it.
    GraphicAddDataHolder(root, holder.GetGraphic());
}

// ---- symbology ----------------------------------------------------------------------------------

int CDgnImport::GetRgbColor(int index) const {
    // The palette accessor is not const, while the pen helpers that need a colour are; the cast
    // bridges the two.
    auto& loader = const_cast<CDgnImport&>(*this);
    const COLORREF colour = loader.GetPalette().GetColor(index);
    // Without a colour table of the file's own, a colour equal to the background is replaced by 0,
    // which is black as a COLORREF. With a table the file's colours are kept as they are.
    if (!HasColorTable() && colour == GetBackgroundColor()) return 0;
    return static_cast<int>(colour);
}

// The width for the weight comes from the import settings' table and is multiplied by their scale:
// a table width of 0.35 with a scale of 2 gives 0.7.
double CDgnImport::PenWidth(int weight) const {
    return LineWidths().GetWidth(weight) * GetDgnImportSettings().widthScale;
}

// Shared by elements, named levels and complex chains. The layer is left alone, so callers can
// change the pen without moving a graphic to another layer. A style code outside 0 to 7 is drawn
// with the line type of code 0.
void CDgnImport::SetPen(CPropertyGr& properties, int color, int style, int weight) const {
    properties.SetColor(GetRgbColor(color));
    properties.SetLineStyleName(GetDgnLineStyleName(style));
    properties.SetPenWidth(PenWidth(weight));
}

const CString& CDgnImport::LayerOfLevel(int level) {
    CString name;
    m_levelNames.Lookup(level, name);
    DrawingStruct* drawing = GetDrawing();
    // Tests the drawing and not just the map, so a level whose mapped layer does not exist in the
    // drawing gets a new one.
    if (LayerGetID(drawing, name) == 0) {
        // Level 1 goes to the drawing's standard layer "0"; level 7, for example, becomes "Level
        // 7" with the default pattern.
        if (level == 1)
            name = "0";
        else
            name.Format(LevelNamePattern(), level);
        CPropertyGr pen(0, "CONTINUOUS", 0.0, "0", 2, 1, 0, 0, 0);
        pen.SetLayerName(name);
        const CIsffViewInfo* view = GetViewInfo(GetDgnImportSettings().viewNumber);
        // Without a chosen view the layer is visible, so its elements do not vanish.
        pen.SetVisible(!view || IsLevelOn(*view, level) ? 1 : 0);
        CLayer3D layer(pen);
        layer.CreateGraphic(GetApp(), nullptr, drawing);
        // Checks in the drawing that the layer really exists: a graphic naming a missing layer
        // must not be produced, so the import stops here instead.
        if (LayerGetID(drawing, name) == 0) throw new CExceptionKvw(FILTER_ERR_API);
        // Remembered for the next element on this level, which then finds the layer at the first
        // lookup.
        m_levelNames.SetAt(level, name);
    }
    return m_levelNames[level];
}

// Setting the layer can create it in the drawing and can throw, so this does more than fill in the
// properties.
void CDgnImport::ApplySymbology(const CDispHeader& element, CPropertyGr& properties) {
    SetPen(properties, element.GetColor(), element.GetLineStyle(), element.GetWeight());
    properties.SetPenScale(0.15);
    properties.SetLayerName(LayerOfLevel(element.GetLevel()));
}

CBrushedPropertyGr CDgnImport::Properties(const CDispHeader& element) {
    CBrushedPropertyGr properties = V7DefaultProperties();
    ApplySymbology(element, properties);
    return properties;
}

// Handles the closed types 6, 14 and 15. With a fill alone the graphic gets a solid brush, with a
// pattern alone a hatch, and with both the solid one is put into the drawing at once and the
// graphic goes on with the hatch. The caller must therefore have set the outline, its closing and
// its matrix first, and must pass the graphic's own properties.
void CDgnImport::ApplyFill(const CDispHeader& element, CCommonGr& graphic, CBrushedPropertyGr& properties) {
    const int type = element.GetType();
    if (type != 6 && type != 14 && type != 15) return;
    const auto* fill = dynamic_cast<const CFillAttrib*>(FindAttribLinkage(element.GetLinkages(), FILL_LINKAGE_ID));
    const auto* pattern =
        dynamic_cast<const CPatternAttrib*>(FindAttribLinkage(element.GetLinkages(), PATTERN_LINKAGE_ID));
    const bool hatched = pattern && !(pattern->m_modifiers & kPatternSkipped);
    CFillerGr& brush = properties.GetBrush();
    if (fill) {
        brush.SetName(GetSolidBrushName());
        brush.SetColor(GetRgbColor(fill->GetFillColor()));
        brush.SetWinding(0);
        // The filled outline is a graphic of its own when a hatch is drawn over it; a pattern that
        // adds no hatch would only repeat it.
        if (hatched) graphic.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
    }
    if (!hatched) return;
    const DPoint3& origin = pattern->m_origin;
    // Both hatch directions pass through the same origin and differ in angle and spacing.
    brush.AddHatchLine(pattern->m_angle1, pattern->m_spacing1, origin.x, origin.y);
    if (pattern->m_modifiers & kPatternSecond) brush.AddHatchLine(pattern->m_angle2, pattern->m_spacing2, origin.x, origin.y);
    // Each hatch is a brush style of its own, so it needs a name that the drawing's brush table
    // does not hold yet.
    brush.SetName(CDgnPatternNames::Get().Next(DrawingGetTableEx(GetDrawing(), DRAWING_TABLE_BRUSHSTYLES)));
    // The pattern's colour is the high byte of its symbology: 0x0305 gives colour 3.
    brush.SetColor(GetRgbColor((pattern->m_symbology >> 8) & 0xFF));
}

// ---- lines, shapes, arcs and curves -------------------------------------------------------------

int CDgnImport::ConvertLine(CRecHeader& element, CCommonGr*& object) {
    const auto& line = static_cast<const CIsffLine&>(element);
    if (line.GetVertexCount() < 2) return 0;
    // Held by a unique_ptr until it is complete, so an exception on the way frees it; release then
    // hands ownership to the caller through object. The other converters follow the same scheme.
    auto polyline = std::make_unique<CPolyLine3D>(Properties(line), 0);
    polyline->AddVertex(CVertex3D(line.GetStartPoint()));
    polyline->AddVertex(CVertex3D(line.GetEndPoint()));
    object = polyline.release();
    return 1;
}

int CDgnImport::ConvertLineString(CRecHeader& element, CCommonGr*& object) {
    auto& shape = static_cast<CIsffShape&>(element);
    auto polyline = std::make_unique<CPolyLine3D>(Properties(shape), 0);
    for (int i = 0; i < shape.GetVertexCount(); ++i)
        polyline->AddVertex(CVertex3D(shape.GetVertex(i)));
    // Type 4 shares this converter and stays open; type 6 is closed before the fill is applied.
    if (shape.GetType() == 6) {
        polyline->SetClosed(1, 0);
        ApplyFill(shape, *polyline, polyline->GetBrushedProperties());
    }
    object = polyline.release();
    return 1;
}

int CDgnImport::ConvertArc(CRecHeader& element, CCommonGr*& object) {
    auto& source = static_cast<CIsffArc&>(element);
    // An ellipse with an axis of practically zero length has no usable shape and makes nothing.
    if (std::fabs(source.GetPrimaryAxis()) <= kV7Tiny || std::fabs(source.GetSecondaryAxis()) <= kV7Tiny) return 0;
    auto arc = std::make_unique<CArc3D>(Properties(source));
    CArc3D::ArcDescription description;
    description.primaryRadius = source.GetPrimaryAxis();
    description.secondaryRadius = source.GetSecondaryAxis();
    description.startAngle = source.GetLowAngle();
    description.endAngle = source.GetHighAngle();
    arc->SetFromDescription(description);
    // The description above is in the arc's own plane, centred on zero. This matrix turns it and
    // then moves it to its place in the world, so points taken from the arc still need it applied.
    CHMatrix placement = source.GetRotationMatrix();
    placement.Translate(CHVertex(source.GetOrigin()));
    arc->GetBrushedProperties().SetMatrix(placement);
    if (source.GetType() == 15) {
        arc->SetClosed(1);
        ApplyFill(source, *arc, arc->GetBrushedProperties());
    }
    arc->SetFlags(source.GetSweepAngle() < 0 ? 1 : 0);
    object = arc.release();
    return 1;
}

int CDgnImport::ConvertCurve(CRecHeader& element, CCommonGr*& object) {
    const auto& shape = static_cast<const CIsffShape&>(element);
    const int count = shape.GetVertexCount();
    // The first two and the last two vertices only steer the curve's ends.
    if (count < 5) return 0;
    auto curve = std::make_unique<CCurve3D>(0, Properties(shape), 0);
    // Eight vertices leave those with indexes 2 to 5, four in all.
    for (int i = 2; i < count - 2; ++i)
        curve->AddVertex(CVertex3D(shape.GetVertex(i)));
    object = curve.release();
    return 1;
}

// Type 12 without fill or pattern is broken up into its components. Otherwise the components are
// joined into one closed polyline that can carry the brush.
int CDgnImport::ConvertComplexChain(CRecHeader& element, CCommonGr*& object) {
    const auto& complex = static_cast<const CDispHeader&>(element);
    CIsffNode* node = Cursor().GetCurrent();
    CIsffNodeList* components = node ? node->GetChildren() : nullptr;
    // A header whose components are missing (cut short) makes nothing.
    if (!components || components->empty()) return 0;
    const bool filled = FindAttribLinkage(complex.GetLinkages(), FILL_LINKAGE_ID) != nullptr ||
                        FindAttribLinkage(complex.GetLinkages(), PATTERN_LINKAGE_ID) != nullptr;
    if (!filled && complex.GetType() == 12) {
        // Moves the components into the cursor's list right behind the header, so the next calls
        // of ReadElement convert them one by one with their own symbology.
        Cursor().ExpandCurrent();
        return 0;
    }
    auto polyline = std::make_unique<CPolyLine3D>(Properties(complex), 0);
    // The layer still comes from the header, but colour, style and weight are taken from the first
    // component.
    if (const CDispHeader* first = components->front().GetElement()->GetDispHeader())
        SetPen(polyline->GetBrushedProperties(), first->GetColor(), first->GetLineStyle(), first->GetWeight());

    for (CIsffNode& component : *components) {
        CRecHeader& part = *component.GetElement();
        CCommonGr* made = nullptr;
        switch (part.GetType()) {
        case 3:
        case 4: {
            const auto& shape = static_cast<const CIsffShape&>(part);
            for (int i = 0; i < shape.GetVertexCount(); ++i)
                polyline->AddVertex(CVertex3D(shape.GetVertex(i)));
            break;
        }
        case 11:
            if (ConvertCurve(part, made)) {
                std::unique_ptr<CCommonGr> curve(made);
                // The braces are needed: with parentheses this line would declare a function.
                CPolyLine3D points{CBrushedPropertyGr()};
                curve->AppendToPolyline(points, 1);
                polyline->MoveVerticesFrom(points, 0);
            }
            break;
        case 16:
            if (ConvertArc(part, made)) {
                std::unique_ptr<CArc3D> arc(static_cast<CArc3D*>(made));
                CPolyLine3D points{CBrushedPropertyGr()};
                arc->AppendToPolyline(points, 1);
                const CHMatrix& placement = arc->GetBrushedProperties().GetMatrix();
                const int n = points.GetVertexCount();
                for (int i = 0; i < n; ++i) {
                    // A clockwise arc is read backwards, so four points are taken as 3, 2, 1, 0.
                    // They are in the arc's own plane, so the placement is applied before they
                    // join the chain.
                    CVertex v = static_cast<const CPolyLine3D&>(points).GetVertex(arc->IsClockwise() ? n - 1 - i : i);
                    v.TransformBy(placement);
                    polyline->AddVertex(CVertex3D(v));
                }
            }
            break;
        default:
            break;
        }
    }
    polyline->SetClosed(1, 0);
    ApplyFill(complex, *polyline, polyline->GetBrushedProperties());
    // Must come after the loop, because it takes the components away from the header. They then
    // follow in the list and are converted as elements of their own too.
    Cursor().ExpandCurrent();
    object = polyline.release();
    return 1;
}

int CDgnImport::ConvertBSplineCurve(CRecHeader& element, CCommonGr*& object) {
    const auto& curve = static_cast<const CIsffBSplineCurve&>(element);
    const int poles = curve.GetPoleCount(), order = curve.GetOrder(), knots = curve.GetKnotCount();
    const BOOL closed = curve.IsClosed();
    // A curve needs at least as many poles as its order, one weight per pole if rational, and
    // either no knots or the exact number. Seven poles of order 4 need 3 knots when open and 6
    // when closed.
    if (poles < order || (curve.IsRational() && curve.GetWeightCount() != poles) ||
        (knots != 0 && knots != (closed ? poles - 1 : poles - order)) || !curve.IsCurveDisplayed())
        return 0;
    // A working copy, because the plane search rewrites the points in the plane's coordinates.
    m_points.assign(curve.GetPoles().GetData(), curve.GetPoles().GetData() + poles);
    const CHMatrix plane = PlaneMatrixOfPoints(m_points.data(), m_points.data() + m_points.size());
    if (plane.IsEmpty()) {
        // Poles that lie in no common plane cannot make a planar spline, so the curve is
        // approximated by a polyline in space, taken from the source element.
        auto polyline = std::make_unique<CPolyLine3D>(Properties(curve), 0);
        curve.AppendPolyline(*polyline);
        polyline->SetClosed(closed ? 1 : 0, 0);
        object = polyline.release();
        return 1;
    }
    auto spline = std::make_unique<CCurve3D>(0, Properties(curve), closed ? 1 : 0);
    for (const CVertex& pole : m_points)
        spline->AddVertex(CVertex3D(pole));
    // The poles were moved into the plane, so the spline needs this matrix to return to its place
    // in the world.
    spline->GetBrushedProperties().SetMatrix(plane);
    spline->SetOrder(order);
    spline->SetRational(curve.IsRational() ? 1 : 0);
    for (int i = 0; i < knots; ++i)
        spline->AddKnot(curve.GetUniformKnot(i));
    for (int i = 0; i < curve.GetWeightCount(); ++i)
        spline->AddWeight(curve.GetWeight(i));
    object = spline.release();
    return 1;
}

// ---- association points -------------------------------------------------------------------------

CVertex CDgnImport::ResolveAssocPoint(const CAssocPoint& record) {
    // Before Open has built the target table there is nothing to resolve against, and a default
    // vertex is returned.
    return m_targets ? m_targets->Resolve(record) : CVertex();
}

// ---- entry --------------------------------------------------------------------------------------

int RunV7Reader(const char* path, DrawingStruct* drawing, AppStruct* app, MatrixStruct* transform, int merge,
                const void* data, size_t size) {
    // The importer lives inside the guarded call, so exceptions from loading or converting are
    // raised within the guard and the importer is destroyed before it returns.
    return FilterRunGuarded([&] {
        CDgnImport importer(app, 0, drawing, path, transform);
        importer.LoadSettings();
        // The merge flag and the memory buffer must be set before Run, because opening the file
        // already depends on both.
        if (merge) importer.SetMergeImport(1);
        if (data) importer.ReadFromMemory(data, size);
        return importer.Run();
    });
}
