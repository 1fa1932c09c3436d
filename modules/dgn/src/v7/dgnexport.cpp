// The V7 writer's set-up, capabilities, design-file header, colour table, named levels, symbology
// and the cells of groups and blocks.
#include "v7/dgnexport.h"

#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffsettings.h"

#include "dgnlevels.h"

#include "coredb/blocks.h"
#include "coredb/childwalks.h"
#include "coredb/drawings.h"
#include "dbutil/hostnumeric.h"
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "geometry/holders.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/eedgraphic.h"
#include "model/fillergr.h"
#include "model/insertgr.h"
#include "model/layergr.h"
#include "parsercontext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// The dispatcher's group of an insert replaced by its block's content.
constexpr int kGroupInsertion = 13;
// The longest complex element: its length word counts at most this many words.
constexpr long kMaxWords = 0xFFFF;
// Groups nest as cells to this depth; the members of a deeper group go into the cell around it.
// Readers take 64 levels of complex elements (so does our loader), and an element of a group may add
// two levels of its own (a surface of complex shapes).
constexpr int kMaxGroupCellDepth = 60;

// The standard line types (by their current names, which follow the drawing's) and their DGN styles.
const struct {
    CLineType& (*type)();
    int style;
} kLineStyles[] = {{GetLineTypeContinuous, 0}, {GetLineTypeDot, 1},    {GetLineTypeDashed, 2},
                   {GetLineTypeBorder, 3},     {GetLineTypeDashDot, 4}, {GetLineTypeHidden, 5},
                   {GetLineTypeDivide, 6},     {GetLineTypeCenter, 7}};

// The names of the line styles a DGN import makes of the design's line codes 1-7, with those codes.
const struct {
    const char* name;
    int style;
} kLineCodeNames[] = {{"Dotted", 1}, {"MDashed", 2}, {"LDash", 3},      {"DashDot", 4},
                      {"SDash", 5},  {"DashDDot", 6}, {"LDash-SDash", 7}};

// The largest absolute coordinate of valid extents moved by `origin`, or -1 when they are not valid.
double LargestCoordinate(GraphicStruct* graphic, const CVertex& origin = CVertex()) {
    CHExtents extents = CHExtents::FromFiniteGraphic(graphic);
    const ExtentsStruct* e = extents.GetHandle();
    if (!e || ExtentsGetDirty(e) != 0) return -1;
    double m = 0;
    for (double v :
         {ExtentsGetX1(e) + origin.GetX(), ExtentsGetX2(e) + origin.GetX(), ExtentsGetY1(e) + origin.GetY(),
          ExtentsGetY2(e) + origin.GetY(), ExtentsGetZ1(e) + origin.GetZ(), ExtentsGetZ2(e) + origin.GetZ()})
        m = std::max(m, std::fabs(v));
    return m;
}

// Whether a value in units of resolution is stored as it is written: rounded to a 32-bit integer.
bool IsStorable(double units) {
    const double stored = std::nearbyint(units);
    return stored >= -2147483648.0 && stored <= 2147483647.0;
}

// Whether the extents of `graphic` moved by `origin` are coordinates of a file of `uor` units of
// resolution per master unit (z only in a 3D file); true without valid extents.
bool ExtentsFit(GraphicStruct* graphic, const CVertex& origin, double uor, int is3D) {
    CHExtents extents = CHExtents::FromFiniteGraphic(graphic);
    const ExtentsStruct* e = extents.GetHandle();
    if (!e || ExtentsGetDirty(e) != 0) return true;
    const double low[3] = {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)};
    const double high[3] = {ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)};
    const double moved[3] = {origin.GetX(), origin.GetY(), origin.GetZ()};
    for (int i = 0; i < (is3D ? 3 : 2); ++i)
        if (!IsStorable((low[i] + moved[i]) * uor) || !IsStorable((high[i] + moved[i]) * uor)) return false;
    return true;
}

// Makes `to` hold the first `count` colours of `from`.
void CopyPalette(CDrawingPalette& to, CDrawingPalette& from, int count) {
    count = std::min(std::min(count, from.GetColorCount()), to.GetCapacity());
    if (count <= 0) return;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(count);
    from.GetPaletteEntries(0, static_cast<UINT>(count), log->palPalEntry);
    if (to.GetColorCount() == 0) {
        to.CreatePalette(log);
    } else {
        to.ResizePalette(static_cast<UINT>(count));
        to.SetPaletteEntries(0, static_cast<UINT>(count), log->palPalEntry);
    }
}

// Whether a holder's data starts as an import stores a design header: "DGN_Import" and the header's
// byte count, which `length` receives (the cursor is then on the count).
bool StartsStoredHeader(CEedGraphic& eed, int& length) {
    if (!eed.NextEntry() || eed.GetGroup() != CEedGraphic::kString || eed.GetString() != "DGN_Import") return false;
    if (!eed.NextEntry() || eed.GetGroup() != CEedGraphic::kInt32) return false;
    length = eed.ReadInt32();
    return true;
}

// The first holder under `root` whose data starts as a stored design header; null when none does.
GraphicStruct* StoredHeaderHolder(GraphicStruct* root) {
    // An import keeps the header in a data holder beside the space's graphics (older drawings: among
    // them).
    constexpr DWORD kHolders = GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_DATA;
    HostPosition position = 0;
    for (GraphicStruct* child = GraphicFirst(root, &position, 0, kHolders); child;
         child = GraphicNext(root, &position, 0, kHolders)) {
        if (GraphicRecKind(child) != GRAPHIC_KIND_EED) continue;
        CEedGraphic eed(child);
        int length = 0;
        if (StartsStoredHeader(eed, length)) return child;
    }
    return nullptr;
}

// Reads the byte chunks of a stored header of `length` bytes into `block` (null: into a scratch
// buffer, only to check them), never more than it holds; false when they end short or an entry of
// another kind interrupts them. `first` receives the header's first byte.
bool ReadStoredChunks(CEedGraphic& eed, int length, BYTE* block, BYTE& first) {
    BYTE scratch[CEedGraphic::kMaxChunk];
    const int chunks = (length + CEedGraphic::kMaxChunk - 1) / CEedGraphic::kMaxChunk;
    for (int i = 0; i < chunks; ++i) {
        const int at = CEedGraphic::kMaxChunk * i;
        const int want = std::min(CEedGraphic::kMaxChunk, length - at);
        BYTE* to = block ? block + at : scratch;
        if (!eed.NextEntry() || eed.GetGroup() != CEedGraphic::kBinary || eed.ReadBinary(to, want) != want)
            return false;
        if (i == 0) first = to[0];
    }
    return true;
}

// The dimension of the whole design header stored under `root` (bit 7 of its first word: 1 for 3D),
// or -1 when none is stored.
int StoredHeaderDimension(GraphicStruct* root) {
    GraphicStruct* holder = StoredHeaderHolder(root);
    if (!holder) return -1;
    CEedGraphic eed(holder);
    int length = 0;
    BYTE first = 0;
    if (!StartsStoredHeader(eed, length) || length < 2 || !ReadStoredChunks(eed, length, nullptr, first)) return -1;
    return (first >> 7) & 1;
}

// Whether the graphics under `root` lie in the plane z = 0 (an empty space does).
bool IsPlanar(GraphicStruct* root) {
    CHExtents extents = CHExtents::FromFiniteGraphic(root);
    const ExtentsStruct* e = extents.GetHandle();
    return !e || ExtentsGetDirty(e) != 0 || (IsNearZero(ExtentsGetZ1(e)) && IsNearZero(ExtentsGetZ2(e)));
}

// Level `level` (1-64) in a mask of four 16-bit words.
void SetMaskBit(TArray<unsigned short>& mask, int level, bool on) {
    const int bit = level - 1;
    unsigned short& word = mask[bit / 16];
    const unsigned short value = static_cast<unsigned short>(1u << (bit % 16));
    word = static_cast<unsigned short>(on ? (word | value) : (word & ~value));
}

double Distance(const CVertex& a, const CVertex& b) {
    return (a - b).Length();
}

// Where a line, line string, curve or arc element starts and ends (as its readers draw it); false for
// other elements.
bool ComponentEnds(const CDispHeader& element, int is3D, CVertex& start, CVertex& end) {
    const int type = element.GetType();
    if (const auto* shape = dynamic_cast<const CIsffShape*>(&element); shape && type != 16) {
        // A curve runs from its third point to its third last; the points beyond steer its ends.
        const int n = shape->GetVertexCount(), skip = type == 11 ? 2 : 0;
        if (type != 3 && type != 4 && type != 6 && type != 11) return false;
        if (n < 1 + 2 * skip) return false;
        start = shape->GetVertex(skip);
        end = shape->GetVertex(n - 1 - skip);
        return true;
    }
    const auto* arc = dynamic_cast<const CIsffArc*>(&element);
    if (!arc || element.GetType() != 16) return false;
    // The element's angles are ellipse parameters; the point at parameter t lies in the direction
    // atan2(b sin t, a cos t) from the primary axis.
    const double a = arc->GetPrimaryAxis(), b = arc->GetSecondaryAxis();
    auto at = [&](double t) { return arc->GetPointAtAngle(std::atan2(b * std::sin(t), a * std::cos(t)), is3D); };
    const double t = arc->GetStartAngle();
    start = at(t);
    end = at(t + arc->GetSweepAngle());
    return true;
}

// The arc run the other way: it starts where it ended and sweeps back.
void ReverseArc(CIsffArc& arc) {
    constexpr int32_t kTurn = 360 * 360000;
    const uint32_t sweep = static_cast<uint32_t>(arc.m_sweepAngle.Get());
    const int32_t magnitude = static_cast<int32_t>(sweep & 0x7FFFFFFFu);
    const int64_t end = static_cast<int64_t>(arc.m_startAngle.Get()) + ((sweep & 0x80000000u) ? -magnitude : magnitude);
    arc.m_startAngle.Set(static_cast<int32_t>(((end % kTurn) + kTurn) % kTurn));
    if (magnitude != 0) arc.m_sweepAngle.Set(static_cast<int32_t>(sweep ^ 0x80000000u));
}

} // namespace

bool ReadKeptChunks(GraphicStruct* graphic, const char* name, std::vector<BYTE>& bytes, CString* trailer) {
    bytes.clear();
    HostPosition position = 0;
    for (GraphicStruct* child = GraphicFirst(graphic, &position, 0, GRAPHIC_CHILD_DATA); child;
         child = GraphicNext(graphic, &position, 0, GRAPHIC_CHILD_DATA)) {
        CEedGraphic eed(child);
        if (!eed.NextEntry() || eed.GetGroup() != CEedGraphic::kString || eed.GetString() != name) continue;
        BYTE chunk[CEedGraphic::kMaxChunk];
        bool more = false;
        while ((more = eed.NextEntry()) && eed.GetGroup() == CEedGraphic::kBinary) {
            const int n = eed.ReadBinary(chunk, sizeof chunk);
            if (n < 0) return false;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        if (!trailer) return !more;
        if (!more || eed.GetGroup() != CEedGraphic::kString) return false;
        *trailer = eed.GetString();
        return true;
    }
    return false;
}

double RoundResolution(double x) {
    if (x > 1000) return x - std::fmod(x, 1000);
    if (x > 100) return x - std::fmod(x, 100);
    if (x > 10) return x - std::fmod(x, 10);
    if (x > 1) return x - std::fmod(x, 1);
    if (x > 0.1) return std::ceil(10 * x) / 10;
    if (x > 0.01) return std::ceil(100 * x) / 100;
    if (x > 0.001) return std::ceil(1000 * x) / 1000;
    return x;
}

Resolution ChooseResolution(double largest) {
    constexpr double kLimit = 2147483647.0;
    constexpr double kCoarsest = 10000;
    // A small drawing as finely as keeps 16 times its largest coordinate within 32 bits (room for
    // the ranges and placements that reach past its extents); a large one as finely as fits, at most
    // kCoarsest units.
    double units = RoundResolution(kLimit / (16 * largest));
    if (units < kCoarsest) units = std::min(kCoarsest, RoundResolution(kLimit / largest));
    // Readers take the units of resolution per master unit (sub units per master times units of
    // resolution per sub unit) as a 32-bit count too: a tiny drawing gets as many as it holds.
    units = std::min(units, RoundResolution(kLimit));
    if (!(units >= 1)) return {};
    Resolution r;
    r.subunitsPerMaster = 1;
    r.uorPerSubunit = static_cast<int32_t>(std::floor(units));
    return r;
}

// ---- level index ----------------------------------------------------------------------------------

int CDgnExport::CLevel2Index::GetLevel(const char* name) {
    int level = 0;
    if (Lookup(name, level)) return level;
    if (const int kept = UnnamedLevelNumber(name); kept >= 0) {
        Reserve(name);
        return kept;
    }
    while (m_nextLevel < 64 && m_taken[static_cast<size_t>(m_nextLevel)])
        ++m_nextLevel;
    if (m_nextLevel >= 64) return 0;
    SetAt(name, m_nextLevel);
    m_taken.set(static_cast<size_t>(m_nextLevel));
    return m_nextLevel++;
}

void CDgnExport::CLevel2Index::Reserve(const char* name) {
    const int level = UnnamedLevelNumber(name);
    if (level < 0) return;
    SetAt(name, level);
    m_taken.set(static_cast<size_t>(level));
}

void CDgnExport::CLevel2Index::Reserve(const char* name, int level) {
    int entered = 0;
    if (level < 0 || level > 63 || Lookup(name, entered)) return;
    SetAt(name, level);
    m_taken.set(static_cast<size_t>(level));
}

int LongestComplexPolyline(int is3D) {
    // The words its length counts: the element count and 4 reserved words, the header's linkages (a
    // pattern linkage with every field the writer sets takes 32), and for each line string its header
    // (18 words), its vertex count and its vertices; each line string after the first repeats the
    // vertex the one before it ends with. Room is left for the cell the walk puts the pieces of a
    // longer polyline in, so that each piece fits in a cell of its own.
    constexpr long kHeaderWords = 5 + 32 + 128, kPieceWords = 19;
    const long perVertex = is3D ? 6 : 4;
    auto words = [&](long vertices) {
        const long pieces = (vertices - 1 + kMaxElementVertices - 2) / (kMaxElementVertices - 1);
        return kHeaderWords + pieces * kPieceWords + perVertex * (vertices + pieces - 1);
    };
    long n = kMaxWords / perVertex;
    // A closed polyline takes its first vertex again.
    while (n > kMaxElementVertices && words(n + 1) > kMaxWords)
        --n;
    return static_cast<int>(n);
}

// ---- construction ---------------------------------------------------------------------------------

CDgnExport::CDgnExport(AppStruct* app, GraphicStruct* spaceRoot, DrawingStruct* drawing, CHMatrix transform,
                       DWORD selectionMask, const char* fileName)
    : CGenerator(app, spaceRoot, drawing, std::move(transform), selectionMask, fileName),
      CIsffOutStream(fileName), m_exportPalette(DGN_PALETTE_SIZE), m_backgroundColor(GetModelBackground()) {
    m_lineStyles.InitHashTable(10);
    m_modelSpace = GraphicGetSpaceMode(spaceRoot) == 1 ? 1 : 0;
    // A drawing read from a design file is written in the design's dimension: a 2D design stays 2D
    // in the model space its import filled while the space lies in the plane z = 0; content off it
    // (added since) makes the file 3D, where a 2D file would flatten it.
    GraphicStruct* root = m_modelSpace ? GetModelRoot() : GetPaperRoot();
    const int stored = StoredHeaderDimension(root);
    m_is3D = stored == 0 && m_modelSpace && !IsPlanar(root) ? 1 : stored >= 0 ? stored : m_modelSpace;
    // Polylines reach ExportPolyline whole up to what one complex chain or shape holds.
    SetMaxPolylineVertices(LongestComplexPolyline(m_is3D) + 1);
    SetSplinesSupported(1);
    for (const auto& style : kLineStyles)
        m_lineStyles.SetAt(style.type().GetName(), style.style);
    // The names a DGN import gives the design's line codes keep their codes (unless a standard line
    // type goes by that name in this drawing).
    for (const auto& code : kLineCodeNames) {
        int taken = 0;
        if (!m_lineStyles.Lookup(code.name, taken)) m_lineStyles.SetAt(code.name, code.style);
    }
    LoadExportFontIndices(m_fonts);
    m_defaultFont = static_cast<int>(dbGetPrivateProfileInt("DGN_Export", "DefaultFontIndex", -1, GetIniFileName()));
    if (m_defaultFont < 0 || m_defaultFont > 255) m_defaultFont = 0;
    Set3D(m_is3D);
}

CDgnExport::~CDgnExport() = default;

// ---- capabilities ---------------------------------------------------------------------------------

int CDgnExport::SupportsBlocks() {
    return 1;
}
int CDgnExport::ExportModelSpace() {
    return m_modelSpace;
}
int CDgnExport::ExportActiveSpace() {
    return !m_modelSpace;
}
int CDgnExport::SupportsFill() {
    return 1;
}
int CDgnExport::KeepsArcTransform() {
    return m_is3D;
}
int CDgnExport::SupportsTransformedText() {
    return 1;
}
int CDgnExport::SupportsRotatedArcs() {
    return 1;
}
int CDgnExport::SupportsMultiLines() {
    return 1;
}

CDrawingPalette* CDgnExport::GetPalette() {
    return &m_exportPalette;
}

// ---- symbology ------------------------------------------------------------------------------------

int CDgnExport::GetColorIndex(COLORREF colour) {
    if (colour == m_backgroundColor) colour = 0xFFFFFF;
    const int index = m_exportPalette.FindColor(colour & 0xFFFFFF, TRUE);
    return index < 0 ? 0 : index;
}

int CDgnExport::GetColorIndex(COLORREF colour, GraphicStruct* source) {
    const int kept = source ? GraphicGetColorIndex(source) : -1;
    if (kept >= 0 && kept < m_exportPalette.GetColorCount() && m_exportPalette.GetColor(kept) == (colour & 0xFFFFFF))
        return kept;
    return GetColorIndex(colour);
}

int CDgnExport::GetLineStyleNumber(const char* name) {
    int style = 0;
    return m_lineStyles.Lookup(name ? name : "", style) ? style : 0;
}

int CDgnExport::GetLineWeight(double penWidth) {
    return m_lineWidths.GetWeight(penWidth * GetFitScale());
}

int CDgnExport::GetFontNumber(const char* fontName, GraphicStruct* source) {
    const int kept = source ? GraphicGetTextFontNumber(source) : -1;
    return kept >= 0 && kept <= 255 ? kept : GetFontNumber(fontName);
}

int CDgnExport::GetFontNumber(const char* fontName) {
    // A font that a DGN import made of one of the design's font numbers takes that number back. Font
    // names are the host's, which match in any case: the design's are kept in lower case.
    CString designName(fontName ? fontName : "");
    int number = m_designFonts.Find(designName.MakeLower());
    if (number < 0) number = m_fonts.Find(fontName ? fontName : "");
    return number < 0 || number > 255 ? m_defaultFont : number;
}

// ---- the file -------------------------------------------------------------------------------------

void CDgnExport::BeginExport() {
    if (!IsOpen()) throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    WriteDesignHeader(m_is3D);
    if (m_writesColorTable) WriteColorTable();
    WriteNamedLevels();
}

void CDgnExport::EndExport() {
    if (m_textTooLarge) throw new CExceptionKvw(kErrorResolutionRedo);
    WriteTermination();
    Flush();
    if (m_attributeTexts > 0) {
        const CString& file = GetMeter()->GetTitle();
        HostNotice((file.IsEmpty() ? std::string() : std::string(file.GetString()) + ": ") +
                   std::to_string(m_attributeTexts) + (m_attributeTexts == 1 ? " attribute" : " attributes") +
                   " written as texts (the writer makes no tags)");
    }
}

BYTE* CDgnExport::ReadStoredHeader(GraphicStruct* root, int is3D, int& length, bool& sameDimension) {
    length = 0;
    sameDimension = false;
    GraphicStruct* holder = StoredHeaderHolder(root);
    if (!holder) return nullptr;
    CEedGraphic eed(holder);
    int n = 0;
    if (!StartsStoredHeader(eed, n) || n <= 0) return nullptr;
    auto* block = static_cast<BYTE*>(DBAPINewEx(static_cast<size_t>(n)));
    if (!block) AfxThrowMemoryException();
    BYTE first = 0;
    if (!ReadStoredChunks(eed, n, block, first)) {
        // A chunk that ends short, or an entry of another kind among them, drops the header.
        DBAPIDisposeEx(block);
        return nullptr;
    }
    length = n;
    // A header of the other dimension is no header of this file (bit 7 of the first word); its
    // colour table still is the design's.
    sameDimension = n < 2 || ((first >> 7) & 1) == (is3D ? 1 : 0);
    // The fonts the design's font numbers became follow the header: name, number.
    while (eed.NextEntry() && eed.GetGroup() == CEedGraphic::kString) {
        CString name = eed.GetString();
        name.MakeLower();
        if (!eed.NextEntry() || eed.GetGroup() != CEedGraphic::kInt32) break;
        m_designFonts.Insert(name, eed.ReadInt32());
    }
    return block;
}

void CDgnExport::WriteDesignHeader(int is3D) {
    CProgressMeter* meter = GetMeter();
    const UINT range = meter->GetRange();
    GraphicStruct* root = m_modelSpace ? GetModelRoot() : GetPaperRoot();

    CIsffStream seedIn(meter);
    CDgnLoader seed(meter);
    seedIn.OpenSeed(is3D ? 0 : 1);
    seed.Load(seedIn);

    CIsffStream storedIn(meter);
    CDgnLoader stored(meter), none(meter);
    int length = 0;
    bool sameDimension = false;
    if (BYTE* block = ReadStoredHeader(root, is3D, length, sameDimension)) {
        try {
            storedIn.OpenBuffer(block, static_cast<size_t>(length));
            stored.Load(storedIn);
        } catch (...) {
            DBAPIDisposeEx(block);
            throw;
        }
        DBAPIDisposeEx(block);
        m_backgroundColor = 0;
        CopyPalette(m_exportPalette, m_defaultPalette, m_defaultPalette.GetColorCount());
    }
    // A stored header of the other dimension gives the file its colours, not its elements.
    CDgnLoader& header = sameDimension ? stored : none;
    // The design's named levels number the drawing's layers of their names.
    ReserveDesignLevels(stored.GetElements());

    // The stored header's elements, then the seed's of a type and level it lacks.
    CIsffNodeList& merged = header.GetElements();
    CIsffNodeList& seedList = seed.GetElements();
    for (auto it = seedList.begin(); it != seedList.end();) {
        CRecHeader* e = it->GetElement();
        auto next = std::next(it);
        if (header.FindElement(e->GetType(), e->GetLevel(), FALSE, merged.begin()) == merged.end())
            merged.splice(merged.end(), seedList, it);
        it = next;
    }

    if (stored.HasColorTable()) {
        m_backgroundColor = stored.GetBackgroundColor();
        CopyPalette(m_defaultPalette, stored.GetPalette(), stored.GetPalette().GetColorCount());
        CopyPalette(m_exportPalette, stored.GetPalette(), stored.GetPalette().GetColorCount());
    } else if (stored.GetSettings()) {
        // A design without a colour table goes out without one: its elements' colours number the
        // default table, on the background readers take for such a design.
        m_writesColorTable = false;
        m_backgroundColor = CDgnLoader::kAssumedBackground;
    }

    auto* settings = merged.empty() ? nullptr : dynamic_cast<CIsffSettings*>(merged.front().GetElement());
    if (!settings) throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    // Layers named after unnamed levels keep their numbers; the others take the free ones.
    CLayer3D layer(CPropertyGr(0, "CONTINUOUS", 0.0, "0"));
    for (bool more = FirstLayer(layer); more; more = NextLayer(layer))
        m_levels.Reserve(layer.GetProperties()->GetLayerName());
    // The design's header, also one of the other dimension (whose elements stay out), gives the file
    // its units, their names and its global origin while the drawing's unit is still the design's
    // master unit (the unit its import gave the drawing, in which the graphics were made).
    const CIsffSettings* design = stored.GetSettings();
    CString unit = GetUnitName(), master = design ? design->GetMasterUnitName() : CString();
    unit.Trim();
    master.Trim();
    const bool designUnits = design && !unit.IsEmpty() && master.CompareNoCase(unit) == 0;
    if (designUnits && design != settings) {
        settings->SetSubunitsPerMaster(design->GetSubunitsPerMaster());
        settings->SetUorPerSubunit(design->GetUorPerSubunit());
        settings->SetMasterUnitName(design->GetMasterUnitName());
        settings->m_storedMasterUnitName = design->m_storedMasterUnitName;
        settings->SetSubUnitName(design->GetSubUnitName());
        // The depth of a 2D design's origin is no coordinate of a 3D file, nor of a 2D one.
        settings->m_globalOrigin = DPoint3(design->m_globalOrigin.x, design->m_globalOrigin.y, 0);
    }
    SetUnits(*settings, root, designUnits);
    if (!m_origin.IsSamePoint(CVertex())) {
        CHMatrix placed = GetTransform();
        placed.Translate(CHVertex(m_origin));
        SetTransform(placed);
    }
    SetViews(*settings, header, seed.GetSettings(), root, is3D);
    // A stored header measured in other units may hold values beyond this file's coordinates.
    FitSettingsPoint(settings->m_auxView.m_origin, is3D);
    FitSettingsPoint(settings->m_auxView.m_delta, is3D);
    FitSettingsPoint(settings->m_point1216, is3D);
    FitSettingsPoint(settings->m_point1228, is3D);
    for (CIsffNode& node : merged)
        if (auto* element = dynamic_cast<CElHeader*>(node.GetElement())) {
            DPoint3 low(element->GetRangeLow()), high(element->GetRangeHigh());
            if (!Fits(low, is3D) || !Fits(high, is3D)) element->SetRange(CVertex(), CVertex());
        }

    header.WriteAll(*this);
    meter->Kill();
    meter->Start(range);
}

void CDgnExport::ReserveDesignLevels(CIsffNodeList& stored) {
    for (auto it = stored.begin(); it != stored.end();) {
        const auto* named = dynamic_cast<const CIsffNamedLevel*>(it->GetElement());
        if (!named || named->GetLevel() != 6) {
            ++it;
            continue;
        }
        if ((named->m_flags & 1) == 0)
            for (INT_PTR i = 0; i < named->m_levels.GetSize(); ++i) {
                const CString& name = named->m_levels[i].m_name.Get();
                if (LayerGetID(GetDrawing(), name) != 0) m_levels.Reserve(name, named->m_levels[i].m_levelNumber);
            }
        it = stored.erase(it);
    }
}

void CDgnExport::SetUnits(CIsffSettings& settings, GraphicStruct* root, bool designUnits) {
    // Readers subtract the global origin from every coordinate: the graphics go out moved by the
    // origin the file keeps. The design's is measured in its master unit, which the drawing's unit
    // still is with `designUnits`; any other header's goes.
    const DPoint3 stored = settings.m_globalOrigin;
    const CVertex design = designUnits ? CVertex(stored.x, stored.y, m_is3D ? stored.z : 0) : CVertex();
    auto keep = [&](const CVertex& origin) {
        m_origin = origin;
        if (origin.IsSamePoint(CVertex())) settings.m_globalOrigin = DPoint3();
    };
    constexpr double kLimit = 2147483647.0;
    const double designUor = settings.GetUorPerMaster();
    // The design keeps its units and their names while they hold the space (every insert goes out
    // spelled out where it stands, within the space's extents: a block's own coordinates never reach
    // the file) and its largest text: with its global origin, else without it.
    if (designUnits && designUor > 0 && m_largestText / kTextMultiplierScale * designUor <= kLimit)
        for (const CVertex& origin : {design, CVertex()})
            if (ExtentsFit(root, origin, designUor, m_is3D)) {
                keep(origin);
                SetUorFactor(designUor);
                return;
            }
    // Other units, for the space's coordinates from the design's global origin or from none,
    // whichever lie nearer, and the blocks' own.
    const double fromDesign = LargestCoordinate(root, design), fromNone = LargestCoordinate(root);
    keep(fromDesign <= fromNone ? design : CVertex());
    double largest = std::min(fromDesign, fromNone);
    if (largest >= 0) {
        TableStruct* blocks = GetBlocks();
        HostPosition position = 0;
        for (TableEntry b = TableEntryFirst(blocks, &position); b; b = TableEntryNext(blocks, &position))
            if (GraphicStruct* g = BlockGetGraphic(blocks, b)) largest = std::max(largest, LargestCoordinate(g));
    }
    // Units named after the drawing's unit. The file names a unit in two characters: a unit whose name
    // is longer (which would be cut to another's, "mil" to "mi") goes out as the nearest unit of its
    // system whose name fits, `convert` of it to one of the drawing's.
    double convert = 1.0;
    const CString unit =
        GetMetrics().UnitFileNames(GetUnitName(), [](const char* name) { return std::strlen(name) <= 2; }, convert);
    settings.SetMasterUnitName(unit);
    settings.SetSubUnitName(unit);
    if (largest > 0) {
        Resolution resolution = ChooseResolution(largest * convert);
        // A resolution that holds the coordinates and also the largest text.
        if (m_largestText > 0) {
            const Resolution texts = ChooseResolution(m_largestText * convert / kTextMultiplierScale);
            if (static_cast<double>(texts.subunitsPerMaster) * texts.uorPerSubunit <
                static_cast<double>(resolution.subunitsPerMaster) * resolution.uorPerSubunit)
                resolution = texts;
        }
        // Coordinates beyond 2^31 - 1 design units would all become 0.
        if (resolution.subunitsPerMaster == 0) throw new CExceptionKvw(kErrorTooLarge);
        settings.SetSubunitsPerMaster(resolution.subunitsPerMaster);
        settings.SetUorPerSubunit(resolution.uorPerSubunit);
        SetUorFactor(static_cast<double>(resolution.subunitsPerMaster) * resolution.uorPerSubunit * convert);
    } else {
        // No extents to measure: the header's own units, which the coordinates must then use too.
        SetUorFactor((settings.GetUorPerMaster() > 0 ? settings.GetUorPerMaster() : 1.0) * convert);
    }
}

bool CDgnExport::Fits(const DPoint3& p, int is3D) const {
    for (double c : {p.x, p.y, is3D ? p.z : 0.0})
        if (!IsStorable(c * GetUorFactor())) return false;
    return true;
}

// The settings block keeps a z for each of its points in 2D files too: there a z beyond this file's
// coordinates becomes 0; a point whose x or y is beyond them becomes the origin.
void CDgnExport::FitSettingsPoint(DPoint3& p, int is3D) const {
    if (!Fits(p, is3D))
        p = DPoint3();
    else if (!Fits(p, 1))
        p.z = 0;
}

void CDgnExport::SetViews(CIsffSettings& settings, CDgnLoader& header, const CIsffSettings* seed,
                          GraphicStruct* root, int is3D) {
    TableStruct* views = GetViewTable();
    HostPosition cursor = 0;
    TableEntry entry = TableEntryFirst(views, &cursor);
    CIsffLevelSymbology* symbology = header.GetLevelSymbology();
    CHExtents rootExtents = CHExtents::FromFiniteGraphic(root);
    const ExtentsStruct* re = rootExtents.GetHandle();
    for (int v = 0; v < 8; ++v) {
        CIsffViewInfo& view = settings.GetViewInfo(v);
        view.m_flags &= static_cast<unsigned short>(~0x80u);
        view.m_activeZ = 0;
        while (entry) {
            auto* viewport = static_cast<ViewportStruct*>(TableEntryGetData(views, entry));
            if (viewport && (m_modelSpace ? !ViewportIsPaperSpace(viewport) : !ViewportIsModelSpace(viewport))) break;
            entry = TableEntryNext(views, &cursor);
        }
        // Corners that are no coordinates of this file (extents not valid, or beyond its range) leave
        // the view where the seed has it.
        auto place = [&](const ExtentsStruct* e, const CHMatrix& matrix) {
            if (seed && &seed->GetViewInfo(v) != &view) {
                // Not where a stored header has it: that view of the design would come back as one
                // the drawing does not have.
                view.m_origin = seed->GetViewInfo(v).m_origin;
                view.m_delta = seed->GetViewInfo(v).m_delta;
            }
            if (!e || ExtentsGetDirty(e) != 0) return;
            // The corners as the file places them (from its global origin).
            CVertex low = CVertex(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)) + m_origin;
            CVertex high = CVertex(ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)) + m_origin;
            // The origin is the lower corner in the world; the delta is the view's size along its own
            // axes, as a design's readers take it (for a turned view the world's step between the
            // corners is not its width and height).
            const DPoint3 delta(high - low);
            if (!matrix.IsEmpty()) {
                CHMatrix inverse(matrix);
                inverse.Invert();
                low.TransformBy(inverse);
                high.TransformBy(inverse);
            }
            const DPoint3 origin(low);
            if (!Fits(origin, is3D) || !Fits(DPoint3(high), is3D) || !Fits(delta, is3D)) return;
            view.m_origin = origin;
            view.m_delta = delta;
        };
        if (entry) {
            auto* viewport = static_cast<ViewportStruct*>(TableEntryGetData(views, entry));
            CHMatrix matrix;
            matrix.AssignCopy(ViewportGetMatrix(viewport));
            place(ViewportGetExtents(viewport), matrix);
            view.m_flags |= 0x80;
            CIsffRotation rotation;
            rotation.FromMatrix(matrix);
            std::copy(rotation.m, rotation.m + 9, view.m_rotation);
            entry = TableEntryNext(views, &cursor);
        } else if (v == 0) {
            place(re, CHMatrix());
            view.m_flags |= 0x80;
        }
        // A view the header brought in other units may lie beyond this file's coordinates: it then
        // starts at the origin.
        if (!Fits(view.m_origin, is3D) || !Fits(view.m_delta, is3D)) {
            view.m_origin = DPoint3();
            if (!Fits(view.m_delta, is3D)) view.m_delta = DPoint3();
        }
        FitSettingsPoint(view.m_origin, is3D);
        FitSettingsPoint(view.m_delta, is3D);
        view.m_levels.SetAll(0);
        CLayer3D layer(CPropertyGr(0, "CONTINUOUS", 0.0, "0"));
        int count = 0;
        for (bool more = FirstLayer(layer); more && count < 64; more = NextLayer(layer), ++count) {
            CPropertyGr& pen = *layer.GetProperties();
            const int level = GetLevelNumber(pen.GetLayerName());
            if (level <= 0) continue; // beyond 63 levels: no bit, no symbology
            SetMaskBit(view.m_levels, level, pen.IsVisible() != 0);
            if (symbology) {
                symbology->SetEnabled(1);
                Symbology& s = symbology->m_symbologies[level - 1];
                s.m_word = static_cast<unsigned short>((GetLineStyleNumber(pen.GetLineStyleName()) & 7) |
                                                       ((GetLineWeight(pen.GetPenWidth()) & 0x1F) << 3) |
                                                       ((GetColorIndex(static_cast<COLORREF>(pen.GetColor())) & 0xFF) << 8));
            }
        }
    }
}

void CDgnExport::WriteColorTable() {
    // The background is the drawing's (or the stored design's) as it is, also when a colour of the
    // table equals it: a reader shows elements of the background's own colour in the contrasting
    // one, where a background moved a step off would hide them.
    CIsffColorMap map(m_backgroundColor & 0xFFFFFF);
    WriteColorMap(map);
    const int count = m_exportPalette.GetColorCount();
    for (int i = 0; i < DGN_PALETTE_SIZE; ++i) {
        COLORREF colour;
        if (i < count) {
            colour = m_exportPalette.GetColor(i);
        } else {
            colour = m_defaultPalette.GetColor(i);
            m_exportPalette.AddColor(colour);
        }
        WriteByte(GetRValue(colour));
        WriteByte(GetGValue(colour));
        WriteByte(GetBValue(colour));
    }
    WriteWord(map.m_secondWord);
    WriteFixedString(map.GetComment(), 64);
}

void CDgnExport::WriteNamedLevels() {
    CIsffNamedLevel element;
    element.SetGroupMode(0);
    CLayer3D layer(CPropertyGr(0, "CONTINUOUS", 0.0, "0"));
    bool more = FirstLayer(layer);
    while (more) {
        element.SetLevelCount(8);
        int n = 0;
        for (; more && n < 8; ++n, more = NextLayer(layer)) {
            const CString name = layer.GetProperties()->GetLayerName();
            element.SetLevelNumber(n, GetLevelNumber(name));
            element.SetLevelFlags(n, 0);
            element.SetLevelName(n, name);
            element.SetLevelComment(n, name);
        }
        element.SetLevelCount(n);
        element.Write(*this);
    }
}

// ---- cells ----------------------------------------------------------------------------------------

long CDgnExport::PopCellPosition() {
    const INT_PTR n = m_cellPositions.GetSize();
    if (n == 0) return 0;
    const long position = m_cellPositions[n - 1];
    m_cellPositions.RemoveAt(n - 1);
    return position;
}

void CDgnExport::OpenCell(long start, long lengthPosition, bool definition) {
    OpenComplex open;
    open.start = start;
    open.lengthOffset = lengthPosition - start;
    open.definition = definition;
    CopyBytes(start, GetPosition(), open.header);
    Pin(start);
    m_open.push_back(std::move(open));
    PushCellPosition(lengthPosition);
    ++m_cellDepth;
}

void CDgnExport::CloseCell() {
    WriteWaitingArc();
    FinishElement();
    // A complex chain or shape counts its components in the word after its length.
    if (!m_open.empty() && m_open.back().counted) {
        const OpenComplex& open = m_open.back();
        PatchWord(open.start + open.lengthOffset + 2, static_cast<unsigned short>(open.components));
    }
    const long p = PopCellPosition();
    const long words = (GetPosition() - p) / 2;
    if (words > kMaxWords) throw new CExceptionKvw(FILTER_ERR_VALUE);
    CIsffCellEnd end;
    end.SetLength(static_cast<unsigned short>(words), p);
    end.Write(*this);
    --m_cellDepth;
    if (!m_open.empty()) {
        Unpin(m_open.back().start);
        m_open.pop_back();
    }
}

long CDgnExport::WriteComplexHeader(CDispHeader& header) {
    FinishElement();
    if (!m_open.empty()) ++m_open.back().components;
    const long start = GetPosition();
    CountSurfaceComponent();
    header.Write(*this);
    FinishElement();
    return start;
}

CDgnExport::OpenWhole CDgnExport::BeginWhole(CDispHeader& header) {
    const OpenWhole open{WriteComplexHeader(header), m_surface, m_surfaceDepth, m_surfaceComponents};
    Pin(open.start);
    m_surface = 1;
    m_surfaceDepth = m_cellDepth;
    m_surfaceComponents = 0;
    return open;
}

bool CDgnExport::EndWhole(const OpenWhole& open, long lengthPosition) {
    const int components = m_surfaceComponents;
    m_surface = open.outerSurface;
    m_surfaceDepth = open.outerDepth;
    m_surfaceComponents = open.outerCount;

    FinishElement();
    const long words = (GetPosition() - lengthPosition) / 2;
    if (words > kMaxWords) {
        Truncate(open.start);
        Unpin(open.start);
        if (m_surface && m_cellDepth == m_surfaceDepth) --m_surfaceComponents;
        return false;
    }
    CIsffCellEnd end;
    end.SetLength(static_cast<unsigned short>(words), lengthPosition);
    end.Write(*this);
    // Readers gather as many elements as the header counts: the components written.
    PatchWord(lengthPosition + 2, static_cast<unsigned short>(components));
    Unpin(open.start);
    if (!m_surface) SplitCells(open.start);
    return true;
}

void CDgnExport::WriteElement(CDispHeader& element) {
    if (!m_open.empty() && m_open.back().counted) {
        WriteChainComponent(element);
        return;
    }
    WriteElementWords(element);
}

void CDgnExport::WriteChainComponent(CDispHeader& element) {
    OpenComplex& chain = m_open.back();
    CVertex start, end;
    const bool ends = ComponentEnds(element, Is3D(), start, end);
    auto* arc = element.GetType() == 16 ? static_cast<CIsffArc*>(&element) : nullptr;
    if (chain.waitingArc) {
        // The first arc ends where this component starts (either end of an arc, which turns too).
        auto& first = static_cast<CIsffArc&>(*chain.waitingArc);
        CVertex from, to;
        if (ends && ComponentEnds(first, Is3D(), from, to)) {
            double kept = Distance(to, start), turned = Distance(from, start);
            if (arc) {
                kept = std::min(kept, Distance(to, end));
                turned = std::min(turned, Distance(from, end));
            }
            if (turned < kept) {
                ReverseArc(first);
                std::swap(from, to);
            }
            chain.end = to;
        }
        const std::unique_ptr<CDispHeader> waiting = std::move(chain.waitingArc);
        const bool ownRange = std::exchange(m_ownRange, false);
        WriteElementWords(*waiting);
        m_ownRange = ownRange;
        chain.hasEnd = ends;
    }
    if (arc && ends) {
        if (!chain.hasEnd) {
            // Its range is taken now, while the writer's state is its own.
            if (m_ownRange) SetOwnRange(*arc);
            m_ownRange = false;
            chain.waitingArc.reset(arc->Clone());
            return;
        }
        if (Distance(end, chain.end) < Distance(start, chain.end)) {
            ReverseArc(*arc);
            std::swap(start, end);
        }
    }
    WriteElementWords(element);
    chain.hasEnd = ends;
    chain.end = end;
}

void CDgnExport::WriteWaitingArc() {
    if (m_open.empty() || !m_open.back().waitingArc) return;
    const std::unique_ptr<CDispHeader> waiting = std::move(m_open.back().waitingArc);
    m_ownRange = false;
    WriteElementWords(*waiting);
}

void CDgnExport::WriteElementWords(CDispHeader& element) {
    if (m_ownRange) SetOwnRange(element);
    m_ownRange = false;
    if (!m_open.empty()) ++m_open.back().components;
    const long start = GetPosition();
    element.Write(*this);
    FinishElement();
    CountSurfaceComponent();
    if (!m_surface) SplitCells(start);
}

void CDgnExport::SplitCells(long start) {
    const int open = static_cast<int>(m_open.size());
    if (open == 0) return;
    const long end = GetPosition();
    auto overflows = [&](int level, long extra) {
        return (end + extra - m_cellPositions[level]) / 2 > kMaxWords;
    };
    int outer = -1;
    for (int i = 0; i < open; ++i)
        if (overflows(i, 0)) {
            outer = i;
            break;
        }
    if (outer < 0) return;

    auto headerBytes = [&](int from) {
        long bytes = 0;
        for (int i = from; i < open; ++i)
            bytes += static_cast<long>(m_open[i].header.size());
        return bytes;
    };
    // Splitting the levels from `outer` in lengthens the levels outside it by their new headers.
    for (bool again = true; again && outer > 0;) {
        again = false;
        for (int i = 0; i < outer; ++i)
            if (overflows(i, headerBytes(outer))) {
                outer = i;
                again = true;
                break;
            }
    }
    // A component that fits in no part goes between two parts, at top level.
    const bool alone = (end - start + headerBytes(outer)) / 2 > kMaxWords;
    if (alone) outer = 0;
    for (int i = outer; i < open; ++i)
        if (m_open[i].definition) throw new CExceptionKvw(FILTER_ERR_VALUE);

    // Close the levels before the component.
    for (int i = open - 1; i >= outer; --i) {
        const long p = m_cellPositions[i];
        PatchWord(p, static_cast<unsigned short>((start - p) / 2));
        Unpin(m_open[i].start);
    }
    long at = start;
    if (alone) {
        SetComplexBit(start, 0);
        at = GetPosition();
    }
    // Open their next parts: the same header bytes, from outside in.
    for (int i = outer; i < open; ++i) {
        OpenComplex& level = m_open[i];
        InsertBytes(at, level.header.data(), level.header.size());
        level.start = at;
        m_cellPositions[i] = at + level.lengthOffset;
        Pin(at);
        at += static_cast<long>(level.header.size());
    }
}

void CDgnExport::BeginBlock(CBlock3D& block) {
    GraphicStruct* source = block.GetBlockProperties()->GetSourceGraphic();
    CHExtents extents = CHExtents::FromFiniteGraphic(source);
    const ExtentsStruct* e = extents.GetHandle();
    CVertex r;
    if (source)
        if (VertexStruct* reference = GraphicGetReferencePoint(source)) r = CVertex(reference);
    CBrushedPropertyGr* properties = block.GetBlockProperties();
    CHMatrix matrix = properties->GetMatrix();
    matrix.Translate(CHVertex(-r));
    properties->SetMatrix(matrix);

    CIsffSharedCellDef definition;
    CVertex low, high;
    if (e && ExtentsGetDirty(e) == 0) {
        low = CVertex(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)) - r;
        high = CVertex(ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)) - r;
    }
    definition.SetRange(low, high);
    definition.SetRangeLow(low);
    definition.SetRangeHigh(high);
    definition.SetOrigin(CVertex());
    definition.SetName(GetBlockCellName(block.GetName()));
    definition.SetUorFactor(GetUorFactor());
    const long start = WriteComplexHeader(definition);
    OpenCell(start, definition.GetLengthPosition(), true);
}

void CDgnExport::EndBlock(CBlock3D&) {
    CloseComplexComponent();
}

void CDgnExport::CloseGroup() {
    if (!m_groupFacets.empty()) m_groupFacets.pop_back();
    if (m_uncelledGroups > 0) {
        --m_uncelledGroups;
        return;
    }
    CloseComplexComponent();
}

void CDgnExport::CloseComplexComponent() {
    const long start = m_open.empty() ? GetPosition() : m_open.back().start;
    CloseCell();
    if (!m_surface) SplitCells(start);
}

void CDgnExport::ExportInsert(CInsert3D& insert) {
    CIsffSharedCellInst element;
    CHMatrix m = insert.GetProperties()->GetMatrix();
    element.SetComplex(m_cellDepth != 0);
    SetElementProperties(*insert.GetProperties(), element);
    GraphicStruct* block = InsertGetBlockGraphic(insert.GetProperties()->GetSourceGraphic());
    CHExtents extents = CHExtents::FromFiniteGraphic(block);
    const ExtentsStruct* e = extents.GetHandle();
    CVertex r;
    if (block)
        if (VertexStruct* reference = GraphicGetReferencePoint(block)) r = CVertex(reference);
    CHMatrix t;
    t.TranslateByVertex(CHVertex(r).GetHandle());
    m = m * t;
    element.SetTransform(m);
    if (e && ExtentsGetDirty(e) == 0) {
        element.SetRangeHigh(CVertex(ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)) - r);
        element.SetRangeLow(CVertex(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)) - r);
    }
    element.SetHasOriginPoint(0);
    element.SetOrigin(m.Get30(), m.Get31(), m.Get32());
    element.SetName(GetBlockCellName(insert.GetBlockName()));
    WriteElement(element);
}

bool CDgnExport::DesignElementOfInsert(CGroup3D& group, CString& name, int& complexType, GraphicStruct*& fill) {
    complexType = 0;
    fill = nullptr;
    GraphicStruct* insert = group.GetSourceGraphic();
    if (group.GetGroupKind() != kGroupInsertion || !insert || GraphicRecKind(insert) != GRAPHIC_KIND_INSERT ||
        GraphicGetInfoString(insert, nullptr, 0, 0) >= 1)
        return false;
    TableStruct* blocks = GetBlocks();
    const TableEntry id = InsertGetBlockID(insert);
    GraphicStruct* block = BlockGetGraphic(blocks, id);
    char text[512] = "";
    if (!block || TableEntryGetName(blocks, id, text, sizeof text) <= 0) return false;
    name = DesignNameOfBlock(text);
    const bool shape = name == "ComplexShape";
    if ((shape || name == "ComplexString") && IsChainOfCurves(block)) {
        complexType = shape ? 14 : 12;
        if (shape) fill = FillAfter(insert);
        return true;
    }
    // The DGN import names a cell of no name so.
    if (name == "UnnamedCell") name.Empty();
    fill = FillAfter(insert);
    return true;
}

CString DesignNameOfBlock(const char* blockName) {
    // The DGN import names the block of a cell, complex chain or shape by the element's name (or its
    // kind's) followed by its id in parentheses.
    CString name(blockName);
    const int open = name.ReverseFind('(');
    if (open <= 0 || name.GetLength() < open + 3 || name[name.GetLength() - 1] != ')') return name;
    for (int i = open + 1; i < name.GetLength() - 1; ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    return name.Left(open);
}

bool CDgnExport::IsChainOfCurves(GraphicStruct* block) {
    // Lines, line strings, arcs and curves, none closed, filled or made of graphics of its own: what
    // the components of a complex chain or shape become.
    const LONG base = AppRecBaseRegenID(GetApp());
    TableStruct* brushes = DrawingGetTableEx(GetDrawing(), DRAWING_TABLE_BRUSHSTYLES);
    const LONG noBrush = brushes ? BrushStyleGetID(brushes, GetNoBrushName()) : 0;
    int count = 0;
    HostPosition position = 0;
    for (GraphicStruct* g = GraphicFirst(block, &position, 0, 1); g; g = GraphicNext(block, &position, 0, 1)) {
        const BYTE kind = GraphicRecKind(g);
        const LONG regen = GraphicRecRegenID(g);
        HostPosition inner = 0;
        const bool curve = kind == GRAPHIC_KIND_ARC || (kind == GRAPHIC_KIND_CUSTOM && (regen == 0 || regen == base));
        if (!curve || (GraphicRecClosed(g) & GRAPHIC_CLOSED) || GraphicGetBrushStyle(g) != noBrush ||
            GraphicGetIsGroup(g) || (regen == 0 && GraphicFirst(g, &inner, 0, 1)))
            return false;
        ++count;
    }
    return count > 0;
}

GraphicStruct* CDgnExport::FillAfter(GraphicStruct* insert) {
    // The DGN import writes a complex shape's fill right after the insert of its block: a closed
    // polygon without a pen, in the insert's layer, filled solid, over the shape's extents.
    GraphicStruct* parent = GraphicRecParent(insert);
    if (!parent) return nullptr;
    HostPosition position = GraphicCursorOn(insert);
    GraphicStruct* next = GraphicNext(parent, &position, 0, 1);
    TableStruct* brushes = DrawingGetTableEx(GetDrawing(), DRAWING_TABLE_BRUSHSTYLES);
    const LONG solid = brushes ? BrushStyleGetID(brushes, GetSolidBrushName()) : 0;
    if (!next || GraphicRecKind(next) != GRAPHIC_KIND_CUSTOM || GraphicRecRegenID(next) != 0 ||
        !(GraphicRecClosed(next) & GRAPHIC_CLOSED) || GraphicGetPenColor(next) != HOST_COLOR_NONE || !solid ||
        GraphicGetBrushStyle(next) != solid || GraphicGetLayer(next) != GraphicGetLayer(insert) ||
        GraphicGetMatrix(next))
        return nullptr;
    CHExtents a = CHExtents::FromFiniteGraphic(insert), b = CHExtents::FromFiniteGraphic(next);
    const ExtentsStruct* e = a.GetHandle();
    const ExtentsStruct* f = b.GetHandle();
    if (!e || !f || ExtentsGetDirty(e) != 0 || ExtentsGetDirty(f) != 0) return nullptr;
    const double ea[6] = {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e), ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)};
    const double fa[6] = {ExtentsGetX1(f), ExtentsGetY1(f), ExtentsGetZ1(f), ExtentsGetX2(f), ExtentsGetY2(f), ExtentsGetZ2(f)};
    const double size = std::max({ea[3] - ea[0], ea[4] - ea[1], ea[5] - ea[2]});
    for (int i = 0; i < 6; ++i)
        if (!(std::fabs(ea[i] - fa[i]) <= 1e-6 * size)) return nullptr;
    return next;
}

void CDgnExport::BeginGroup(CGroup3D& group) {
    // The groups of an exploded surface (18) or mesh (19) hold its facets, which are written where
    // the surface is, not in a cell of their own: the import makes them one surface again in its
    // place (a cell would come back as a block around it, one more on every copy).
    const bool facets = group.GetGroupKind() == 18 || group.GetGroupKind() == 19;
    m_groupFacets.push_back(facets);
    // No group below this one is a cell either, and what else opens a cell inside closes it again:
    // the groups that close next are these.
    if (facets || m_cellDepth >= kMaxGroupCellDepth) {
        ++m_uncelledGroups;
        return;
    }
    // The insert of a block a DGN import made of a cell, complex chain or complex shape goes out as
    // that element again.
    CString name = group.GetInfoString();
    int complexType = 0;
    GraphicStruct* fill = nullptr;
    const bool designName = DesignElementOfInsert(group, name, complexType, fill);
    if (complexType) {
        BeginComplexChain(group, complexType, fill);
        return;
    }
    CIsffCellInst cell;
    CHExtents extents = CHExtents::FromFiniteGraphic(group.GetSourceGraphic());
    const ExtentsStruct* e = extents.GetHandle();
    const bool valid = e && ExtentsGetDirty(e) == 0;
    if (valid)
        if (CParserContext* context = CParserContext::GetCurrent())
            if (!context->GetMatrix().IsIdentity()) ExtentsTransform(extents.GetHandle(), context->GetMatrix().GetHandle());
    cell.SetComplex(m_cellDepth != 0);
    if (fill) {
        // The fill of the cell's shapes is the cell's: the polygons are not written again.
        CFillerGr brush(GetSolidBrushName(), static_cast<int>(GraphicGetBrushColor(fill)));
        SetElementProperties(group, cell, &brush);
        m_takenFill = fill;
    } else {
        SetElementProperties(group, cell);
    }
    m_ownRange = false;
    if (valid) {
        const CVertex low(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e));
        const CVertex high(ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e));
        const CVertex half = (high - low) * 0.5;
        cell.SetRangeHigh(half);
        cell.SetRangeLow(-half);
        cell.SetOrigin((low + high) * 0.5);
    } else {
        // An empty group: zero range and origin.
        cell.SetRange(CVertex(), CVertex());
    }
    cell.SetTransform(group.GetMatrix());
    // A cell's own name stays when the file holds it (a cell of no name keeps none), else it is given
    // a generated one; a group's info string names its cell.
    if (designName)
        cell.SetName(name.IsEmpty() ? name : GetGroupCellName(name, FitsRad50(name)));
    else
        cell.SetName(name.IsEmpty() ? CString("$DUMMY") : GetGroupCellName(name));
    const long start = WriteComplexHeader(cell);
    OpenCell(start, cell.GetLengthPosition(), false);
}

void CDgnExport::BeginComplexChain(CGroup3D& group, int type, GraphicStruct* fill) {
    CIsffComplexShape header{CRecHeader()};
    header.SetType(type);
    header.SetComplex(m_cellDepth != 0);
    if (fill) {
        CFillerGr brush(GetSolidBrushName(), static_cast<int>(GraphicGetBrushColor(fill)));
        SetElementProperties(group, header, &brush);
        // The fill is the shape's: the polygon is not written again.
        m_takenFill = fill;
    } else {
        SetElementProperties(group, header);
    }
    const long start = WriteComplexHeader(header);
    OpenCell(start, header.GetLengthPosition(), false);
    m_open.back().counted = true;
}
