// ODREAD: host graphics from a toolkit database. Tables first (line types, layers, text styles),
// then every block record's entities: the blocks before the spaces, so that inserts find them.
// Entities go through one dispatch by kind (kEntityReaders); what it has no reader for, and what a
// reader refuses, goes to the report of skipped kinds. Nothing of the database is trusted: counts
// are checked against the buffers that hold the values, numbers that are not finite are refused,
// and a handle that names nothing falls back to the default it stands for.
#include "dwgtranslator.h"

#include "odcommon.h"
#include "odmtext.h"
#include "odsolid.h"

#include "coredb.h"
#include "coredb/blocks.h"
#include "coredb/eed.h"
#include "coredb/images.h"
#include "coredb/styles.h"
#include "coredb/redraw.h"
#include "coredb/vertices.h"
#include "coredb/views.h"
#include "dwgdb/dwgdb.h"
#include "hostapp.h"
#include "modeler3d.h"
#include "tracelib.h"

#include <oleauto.h>
#include <windows.h>

#include <gxwin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace odread {

using namespace odtrans;

constexpr double kTwoPi = 6.283185307179586;
// The copies of array inserts a drawing may have made (each a graphic that stays): this many per
// entity it holds, and at least.
constexpr int64_t kCopiesPerEntity = 64;
constexpr int64_t kLeastCopies = int64_t(1) << 16;
// The application of the extended data that carries the element a 3DSOLID was made of.
constexpr char kSolidApplication[] = "GX_DGNSOLID";
// The application of the extended data that carries the user linkages of the design-file element an
// entity was made of.
constexpr char kLinkageApplication[] = "GX_DGNLINKAGE";

// What reading a list carries from one entity to the next (a POLYLINE being collected, the graphic the
// entity before made, the surface facets join): a list read between two of another's entities (a
// block a list made as it is read brought) starts afresh and leaves the other's as it was.
struct Carried {
    // The POLYLINE whose VERTEXes are being collected (kind 0: none), whether it carries the facet
    // mark, and its vertices.
    bool inPolyline = false;
    TkEntityHeader polyHeader{};
    TkPolylineBody poly{};
    bool polyFacetMark = false;
    std::vector<TkVertexBody> vertices;
    bool inInsertAttributes = false;
    GraphicStruct* lastInsert = nullptr; // the INSERT graphic its ATTRIBs join (borrowed)
    // The polyline the last entity made (with its parent and its points, closed), and the one the
    // entity before the current one made: a solid HATCH of exactly its outline fills it.
    GraphicStruct* lastPolyline = nullptr;
    GraphicStruct* lastPolylineParent = nullptr;
    std::vector<Vec3> lastPolylinePoints;
    GraphicStruct* precedingPolyline = nullptr;
    // Whether that polyline is a closed 3D POLYLINE with the facet mark, which a solid HATCH of its
    // own colour makes a facet; the surface the facets read last went into (more facets of its kind,
    // one right after the other under the same parent, join it), with the POLYLINE that gave its
    // properties.
    bool lastPolylineFacet = false;
    bool precedingPolylineFacet = false;
    GraphicStruct* facetSurface = nullptr;
    GraphicStruct* facetParent = nullptr;
    TkEntityHeader facetHeader{};
    // The INSERT the last entity made, and the one the entity before the current one made: a solid
    // HATCH of its block's outline (a complex shape's) fills that outline.
    GraphicStruct* lastPlacedInsert = nullptr;
    GraphicStruct* precedingInsert = nullptr;
    // Entities read whose graphics are made, to delete from the database (see ReleaseTaken).
    std::vector<TkHandle> taken;
};

struct Reader : Carried {
    TkDatabase* db;
    DrawingStruct* drawing;
    AppStruct* app;
    TableStruct* blocks;
    TableStruct* lineStyles;
    TableEntry layerZero;
    double unitInMm; // the drawing's unit, which pen widths are in
    SkipReport skipped{"ODREAD"};
    std::unordered_map<uint64_t, TableEntry> layers;
    std::unordered_map<uint64_t, LONG> lineTypes; // host line-style id or code
    std::unordered_map<uint64_t, std::string> fonts;
    std::unordered_map<uint64_t, TableEntry> blockIds;
    LONG pointMethod = 0;
    LONG pointBase = 0;
    LONG curveMethod = 0;
    std::vector<double> splineValues; // a SPLINE's buffer and weights, reused from one to the next
    std::vector<double> splineWeights;
    std::vector<Vec3> points; // a polyline's points, reused from one entity to the next
    std::vector<Vec3> corners; // a polyline's corners (object coordinates) and bulges, reused
    std::vector<double> bulges;
    VertexStruct* scratch = nullptr;
    std::unordered_map<std::string, LONG> methods; // regen methods by name, looked up once
    std::vector<uint64_t> ordinaryLineTypes;       // LTYPE handles an MLINESTYLE's indexes name
    std::vector<double> mlineData;                 // an MLINE's vertex buffer, reused
    std::vector<std::vector<Vec3>> hatchPaths;     // a HATCH's paths as points, reused
    size_t hatchPathCount = 0;
    bool hatchBroken = false;
    // The application whose extended data marks a POLYLINE as a facet (how a surface's facets are
    // written, as filled shapes), and whether the POLYLINE being read carries it.
    TkHandle facetApp{};
    bool hasFacetApp = false;
    // The application whose extended data on a 3DSOLID holds the element of another format the body
    // was made of, which the solid's graphic keeps.
    TkHandle solidApp{};
    bool hasSolidApp = false;
    // The application whose extended data holds the user linkages of an entity's design-file
    // element, which its graphic keeps.
    TkHandle linkageApp{};
    bool hasLinkageApp = false;
    std::vector<Vec3> outline; // that block's outline, reused
    std::vector<double> edgeValues;                // a spline edge's knots and control points, reused
    std::unordered_map<uint64_t, TkMlineStyle> mlineStyles; // read once each
    // 3DSOLIDs: the solid class, and the reader of their SAT text (made at the first one).
    LONG solidMethod = 0;
    std::unique_ptr<odsolid::SolidReader> solids;
    // The drawing's file (references are found from its folder), the external-reference blocks to
    // read once every block is made, the entities that gave a graphic, and those refused with a
    // reason, by kind and reason.
    std::string path;
    // How far the tables and the block records are read: a list made as it is read brings more of
    // them (see ReadMore).
    size_t lineTypesAt = 0, layersAt = 0, stylesAt = 0, blocksAt = 0;
    std::vector<std::pair<std::string, std::string>> references; // block name, file as stored
    long made = 0;
    std::map<std::pair<std::string, std::string>, long> refused;
    // Kinds without a reader, by name, with their counts (the skipped kinds others are of).
    std::map<std::string, long> unread;
    // An MTEXT's value, its plain text and its wrapped lines, and a word being measured, reused.
    std::string mtextValue, mtextPlain, mtextLines, word;
    std::vector<int> facetIndices; // a facet's corner indices, reused
    // The array insert whose copies are made once its attributes have joined its first copy (see
    // FinishArray), and the copies the drawing may still have made of arrays (a share of the entities
    // the database holds). Copies past them are left out.
    struct Array {
        GraphicStruct* first = nullptr; // borrowed
        GraphicStruct* parent = nullptr;
        Vec3 column, row;               // the offsets between columns and between rows (world)
        long columns = 0, rows = 0;
    } array;
    int64_t copiesLeft = 0;
    int64_t copiesLeftOut = 0;
    // The host's meter, moved on from where the caller left it to the end of its range as the
    // entities are read (when one runs).
    struct Meter {
        bool running = false;
        unsigned from = 0, range = 0, shown = 0;
        size_t total = 0, done = 0;
    } meter;
};

// One more entity read: the meter moves when the value it shows changes. A cancel stops the meter,
// not the read, which the caller's import is about to finish.
void Advance(Reader& r) {
    Reader::Meter& m = r.meter;
    if (!m.running) return;
    // A list made as it is read brings entities the total did not count: the meter stays at its end.
    m.done = std::min(m.done + 1, m.total);
    const auto value = m.from + static_cast<unsigned>(static_cast<double>(m.range - m.from) *
                                                      static_cast<double>(m.done) / static_cast<double>(m.total));
    if (value == m.shown) return;
    m.shown = value;
    if (!AppIncMeter(r.app, value)) m.running = false;
}

// An entity's reader: creates its graphic under `parent`; false when it cannot show the entity.
using EntityReader = bool (*)(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent);

// ---- properties --------------------------------------------------------------------------------

void ApplyProperties(Reader& r, const TkEntityHeader& header, GraphicStruct* g) {
    const auto layer = r.layers.find(TkHandleValue(header.layer));
    GraphicSetLayer(g, layer != r.layers.end() ? layer->second : r.layerZero);
    GraphicSetPenColor(g, HostColor(header));
    if (header.fileColor & TK_FILE_NUMBER) GraphicSetColorIndex(g, header.fileColor & ~TK_FILE_NUMBER);
    const auto style = r.lineTypes.find(TkHandleValue(header.lineType));
    GraphicSetPenStyle(g, style != r.lineTypes.end() ? style->second : HOST_LINESTYLE_BYLAYER);
    GraphicSetPenWidth(g, HostWidth(header.lineWeight, r.unitInMm));
    if (header.invisible) GraphicRecSetFlags(g, GraphicRecFlags(g) & ~static_cast<DWORD>(GRAPHIC_FLAG_VISIBLE));
}

// A data holder headed `name` with the byte chunks of the application's extended data (null when
// it has none, or when a chunk cannot be kept).
GraphicStruct* ChunkHolder(const TkDataBuffer* xdata, const TkHandle& application, const char* name) {
    TkDataReader* in = xdata ? TkOpenDataBufferForReading(xdata) : nullptr;
    if (!in) return nullptr;
    GraphicStruct* holder = nullptr;
    TableStruct* table = nullptr;
    bool inApplication = false, whole = true;
    TkDataItem item{};
    while (whole && TkReadDataItem(in, &item)) {
        if (item.code == 1001) {
            inApplication = TkHandleValue(item.handle) == TkHandleValue(application);
            continue;
        }
        if (!inApplication || item.code != 1004 || item.length > EED_CHUNK_MAX) continue;
        if (!holder) {
            holder = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_EED, 0, 1);
            table = holder ? GraphicRecEEDTable(holder) : nullptr;
            if (!table || !EEDNew(table, EED_STRING, EEDFromPtr(EED_STRING, name))) whole = false;
            if (!whole) break;
        }
        unsigned char chunk[EED_CHUNK_MAX + 1];
        chunk[0] = static_cast<unsigned char>(item.length);
        if (item.length) std::memcpy(chunk + 1, item.text, item.length);
        whole = EEDNew(table, EED_CHUNK, EEDFromPtr(EED_CHUNK, chunk, static_cast<int>(item.length) + 1)) != 0;
    }
    TkCloseDataBuffer(in);
    TkClearError();
    // A holder short of a chunk keeps nothing.
    if (holder && !whole) GraphicDispose(&holder);
    return holder;
}

GraphicStruct* NewGraphic(Reader& r, int kind, const TkEntityHeader& header) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
    if (!g) return g;
    ApplyProperties(r, header, g);
    // The user linkages of the design-file element go with the graphic, for the design's writer.
    if (r.hasLinkageApp && header.xdata)
        if (GraphicStruct* holder = ChunkHolder(header.xdata, r.linkageApp, kLinkageApplication);
            holder && !GraphicAddDataHolder(g, holder))
            GraphicDispose(&holder);
    return g;
}

bool Place(GraphicStruct* g, GraphicStruct* parent) {
    if (!g) return false;
    if (!GraphicAdd(parent, g)) {
        GraphicDispose(&g);
        return false;
    }
    return true;
}

void AddVertex(Reader& r, GraphicStruct* g, const Vec3& p) {
    VertexSet(r.scratch, p.x, p.y, p.z);
    GraphicVertexAdd(g, r.scratch);
}

// A polyline of the points (world), closed with a repeated first point when asked: a graphic of the
// kind the host's own polylines are.
bool MakePolyline(Reader& r, const TkEntityHeader& header, std::span<const Vec3> points, bool closed,
                  GraphicStruct* parent) {
    if (points.empty()) return false;
    for (const Vec3& p : points)
        if (!Finite(p)) return false;
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_CUSTOM, header);
    if (!g) return false;
    const Vec3& a = points.front();
    const Vec3& b = points.back();
    const bool closing = closed && points.size() > 1 && (a.x != b.x || a.y != b.y || a.z != b.z);
    GraphicVertexReserve(g, static_cast<LONG>(points.size() + (closing ? 1 : 0)));
    for (const Vec3& p : points)
        AddVertex(r, g, p);
    if (closed && points.size() > 1) {
        if (closing) AddVertex(r, g, a);
        GraphicRecSetClosed(g, static_cast<WORD>(GraphicRecClosed(g) | GRAPHIC_CLOSED));
    }
    if (!Place(g, parent)) return false;
    r.lastPolyline = g;
    r.lastPolylineParent = parent;
    r.lastPolylinePoints.assign(points.begin(), points.end());
    r.lastPolylineFacet = false;
    return true;
}

// Chords to a full turn of a bulged segment: no chord strays from its arc by more than
// 1 - cos(180 / kBulgeChords degrees) of the radius (0.1% at 72).
constexpr int kBulgeChords = 72;

// Appends the points that follow `from` up to `to` (object coordinates, at from's z): `to` alone
// for a straight segment, else the inner points of the arc of that bulge (the tangent of a quarter
// of its sweep, positive counter-clockwise) as chords, then `to`.
void AppendBulged(std::vector<Vec3>& points, const Vec3& from, const Vec3& to, double bulge) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double chord = std::hypot(dx, dy);
    if (bulge != 0 && std::isfinite(bulge) && chord > 0) {
        const double sweep = 4 * std::atan(bulge);
        // From the chord's midpoint to the centre along its left normal (negative: to the right).
        const double offset = chord * (1 - bulge * bulge) / (4 * bulge);
        const double cx = (from.x + to.x) / 2 - dy / chord * offset;
        const double cy = (from.y + to.y) / 2 + dx / chord * offset;
        const double radius = std::hypot(from.x - cx, from.y - cy);
        const double start = std::atan2(from.y - cy, from.x - cx);
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kTwoPi * kBulgeChords - 1e-9)));
        for (int i = 1; i < n; ++i) {
            const double a = start + sweep * i / n;
            points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a), from.z});
        }
    }
    points.push_back(to);
}

// A 2D outline in object coordinates (the bulge of each point is that of the segment it starts) to
// world points, its bulged segments as chords; the closing segment too when closed.
void BulgedOutline(std::vector<Vec3>& points, const Ocs& ocs, std::span<const Vec3> corners,
                   std::span<const double> bulges, bool closed) {
    points.clear();
    if (corners.empty()) return;
    points.push_back(corners[0]);
    const size_t n = corners.size();
    for (size_t i = 0; i + 1 < n; ++i)
        AppendBulged(points, corners[i], corners[i + 1], bulges[i]);
    if (closed && n > 1 && bulges[n - 1] != 0) AppendBulged(points, corners[n - 1], corners[0], bulges[n - 1]);
    for (Vec3& p : points)
        p = ocs.ToWorld(p);
}

// ---- entities ----------------------------------------------------------------------------------

bool ReadLine(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkLineBody& l = body.line;
    const Vec3 points[2] = {{l.start[0], l.start[1], l.start[2]}, {l.end[0], l.end[1], l.end[2]}};
    return MakePolyline(r, header, points, false, parent);
}

bool ReadLwPolyline(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkLwPolylineBody& p = body.lwpolyline;
    if (p.count <= 0 || !p.vertices) return false;
    const size_t stride = 2 + ((p.layout & TK_LWPOLY_WIDTHS) ? 2 : 0) + ((p.layout & TK_LWPOLY_BULGES) ? 1 : 0);
    // The count is believed only as far as the buffer holds values for it.
    const size_t available = TkDataBufferSize(p.vertices) / (stride * sizeof(double));
    const size_t count = std::min(static_cast<size_t>(p.count), available);
    if (count == 0) return false;
    const bool closed = (p.flags & 1) != 0;
    std::vector<Vec3>& corners = r.corners;
    std::vector<double>& bulges = r.bulges;
    corners.clear();
    bulges.clear();
    TkDataReader* in = TkOpenDataBufferForReading(p.vertices);
    if (!in) return false;
    double values[5];
    for (size_t i = 0; i < count; ++i) {
        if (TkReadData(in, values, stride * sizeof(double)) != stride * sizeof(double)) break;
        corners.push_back({values[0], values[1], p.elevation});
        bulges.push_back((p.layout & TK_LWPOLY_BULGES) ? values[stride - 1] : 0.0);
    }
    TkCloseDataBuffer(in);
    BulgedOutline(r.points, OcsOf(header), corners, bulges, closed);
    return MakePolyline(r, header, r.points, closed, parent);
}

bool ReadCircle(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent);
bool ReadArc(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent);

// An arc graphic set in object coordinates and placed by the OCS matrix when the extrusion is not +Z.
bool FinishArc(Reader& r, GraphicStruct* g, const Ocs& ocs, bool set, GraphicStruct* parent) {
    (void)r;
    if (!set) {
        GraphicDispose(&g);
        return false;
    }
    if (!ocs.IsWorld()) {
        MatrixStruct* m = NewHostMatrix(FromOcs(ocs));
        GraphicSetMatrix(g, m);
        MatrixDispose(&m);
    }
    return Place(g, parent);
}

bool ReadCircle(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkCircleBody& c = body.circle;
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_ARC, header);
    if (!g) return false;
    return FinishArc(r, g, OcsOf(header), ArcSetXYR(g, c.center[0], c.center[1], c.center[2], c.radius) != 0, parent);
}

bool ReadArc(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkArcBody& a = body.arc;
    if (!std::isfinite(a.startAngle) || !std::isfinite(a.endAngle)) return false;
    double start = std::fmod(a.startAngle, kTwoPi), end = std::fmod(a.endAngle, kTwoPi);
    if (end <= start) end += kTwoPi;
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_ARC, header);
    if (!g) return false;
    const bool set = ArcSetXYRSE(g, a.center[0], a.center[1], a.center[2], a.radius, start, end) != 0;
    return FinishArc(r, g, OcsOf(header), set, parent);
}

bool ReadEllipse(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkEllipseBody& e = body.ellipse;
    // Centre and major axis are world coordinates; the extrusion is the ellipse's normal.
    const Ocs ocs = OcsOf(header);
    const Vec3 centre = ocs.ToOcs({e.center[0], e.center[1], e.center[2]});
    const Vec3 major = ocs.ToOcs({e.majorAxis[0], e.majorAxis[1], e.majorAxis[2]});
    const double r1 = std::hypot(major.x, major.y);
    const double r2 = r1 * e.ratio;
    if (!std::isfinite(e.startParam) || !std::isfinite(e.endParam) || !Finite(centre)) return false;
    double start = e.startParam, end = e.endParam;
    if (end - start < kTwoPi - 1e-12) {
        start = std::fmod(start, kTwoPi);
        end = std::fmod(end, kTwoPi);
        if (end <= start) end += kTwoPi;
    } else {
        start = 0;
        end = kTwoPi;
    }
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_ARC, header);
    if (!g) return false;
    const double rotation = std::atan2(major.y, major.x);
    const bool set = ArcSetXYRRSERot(g, centre.x, centre.y, centre.z, r1, r2, start, end, rotation) != 0;
    return FinishArc(r, g, ocs, set, parent);
}

bool ReadPoint(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkPointBody& p = body.point;
    const Vec3 at{p.position[0], p.position[1], p.position[2]};
    if (!r.pointMethod || !Finite(at)) return false;
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_CUSTOM, header);
    if (!g) return false;
    GraphicSetRegenMethod(g, r.pointMethod);
    AddVertex(r, g, at);
    return Place(g, parent);
}

WORD Justification(int horizontal, int vertical) {
    WORD just = 0;
    switch (horizontal) {
    case 1:
    case 3:
    case 4:
    case 5: just |= TEXT_JUST_CENTRE; break;
    case 2: just |= TEXT_JUST_RIGHT; break;
    default: break;
    }
    switch (vertical) {
    case 1: just |= TEXT_JUST_BOTTOM; break;
    case 2: just |= TEXT_JUST_MIDDLE; break;
    case 3: just |= TEXT_JUST_TOP; break;
    default: break;
    }
    return just;
}

// A text laid out in the plane z = at.z about its insertion point `at` turned into the plane of the
// coordinate system: the insertion point stays where it is, the plane turns about it.
void TurnIntoPlane(GraphicStruct* g, const Ocs& ocs, const Vec3& at) {
    if (ocs.IsWorld()) return;
    Mat4 toOrigin, back;
    toOrigin.m[12] = -at.x, toOrigin.m[13] = -at.y, toOrigin.m[14] = -at.z;
    back.m[12] = at.x, back.m[13] = at.y, back.m[14] = at.z;
    MatrixStruct* m = NewHostMatrix(Multiply(Multiply(toOrigin, FromOcs(ocs)), back));
    GraphicSetMatrix(g, m);
    MatrixDispose(&m);
}

// A new text graphic of the entity in the font of the text style (its face into `face`, null for the
// host's default font).
GraphicStruct* NewTextGraphic(Reader& r, const TkEntityHeader& header, const TkHandle& style, const char*& face) {
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_TEXT, header);
    if (!g) return nullptr;
    GraphicSetStyle(g, r.drawing, HOST_TEXTSTYLE_STANDARD, 1, 0);
    const auto font = r.fonts.find(TkHandleValue(style));
    face = font != r.fonts.end() && !font->second.empty() ? font->second.c_str() : nullptr;
    if (face) GraphicSetTextFont(g, face);
    return g;
}

// A text graphic of a TEXT's, ATTRIB's or TOLERANCE's fields (world coordinates), not yet placed;
// null when its point, height or angle is no finite number.
template <class Fields>
GraphicStruct* NewText(Reader& r, const TkEntityHeader& header, const Fields& t, const char* value, int vertical) {
    const bool aligned = t.horizontal != 0 || vertical != 0;
    const Ocs ocs = OcsOf(header);
    const double* point = aligned ? t.alignment : t.insertion;
    char text[TK_MAX_TEXT + 1];
    std::memcpy(text, value, TK_MAX_TEXT);
    text[TK_MAX_TEXT] = '\0';
    // A height below zero (as a DGN text may store it) is drawn as its size; the text keeps the signs
    // of its height and width for a writer of that format.
    const double size = std::fabs(t.height);
    double factor = std::fabs(t.widthFactor);
    if (!std::isfinite(factor) || !(factor > 0)) factor = 1.0;
    // A text of a design (its font numbered as the design numbers it) is laid out as the host lays out
    // the texts it reads from designs: each character advances by the text's character width (its
    // width factor times its height), and the first starts a five-hundredth of that after the host's
    // insertion point, which therefore lies that much before the design's origin.
    const bool design = (header.fileFont & TK_FILE_NUMBER) != 0 && !aligned;
    const size_t characters = std::strlen(text);
    const double advance = factor * size;
    Vec3 local{point[0], point[1], point[2]};
    if (design && characters > 0) {
        local.x -= 0.002 * advance * std::cos(t.rotation);
        local.y -= 0.002 * advance * std::sin(t.rotation);
    }
    const Vec3 at = ocs.ToWorld(local);
    if (!Finite(at) || !(size > 0) || !std::isfinite(size) || !std::isfinite(t.rotation)) return nullptr;
    const char* face = nullptr;
    GraphicStruct* g = NewTextGraphic(r, header, t.style, face);
    if (!g) return nullptr;
    if (header.fileFont & TK_FILE_NUMBER) GraphicSetTextFontNumber(g, header.fileFont & ~TK_FILE_NUMBER);
    // The record's height is that of the capitals; the host's is the font's full height.
    const double height = size / CapHeightRatio(face);
    const WORD just = Justification(t.horizontal, vertical);
    VertexSet(r.scratch, at.x, at.y, at.z);
    const double width = design ? static_cast<double>(characters) * advance : 0.0;
    if (!TextSetVWHAEx(g, r.scratch, std::isfinite(width) ? width : 0.0, height, t.rotation, text, just)) {
        GraphicDispose(&g);
        return nullptr;
    }
    if (!design && factor != 1.0) {
        const double natural = TextGetW(g, nullptr);
        if (natural > 0) TextSetVWHAEx(g, r.scratch, factor * natural, height, t.rotation, text, just);
    }
    const bool widthBelowZero = (t.height < 0) != (t.widthFactor < 0);
    GraphicSetTextFileSigns(g, (t.height < 0 ? 1 : 0) | (widthBelowZero ? 2 : 0));
    TextUpdate(g);
    TurnIntoPlane(g, ocs, at);
    return g;
}

bool ReadText(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    return Place(NewText(r, header, body.text, body.text.value, body.text.vertical), parent);
}

// The lines of `plain` (separated by "\n") wrapped at `width` (0: not wrapped) into r.mtextLines:
// words (separated by spaces) go on a line while its natural width at `height` stays within the width;
// a word wider than that stands on a line of its own; spaces before a line's first word stay on it.
void WrapLines(Reader& r, const std::string& plain, double width, double height, const char* face, GraphicStruct* g) {
    std::string& out = r.mtextLines;
    out.clear();
    if (!(width > 0) || !std::isfinite(width)) {
        out = plain;
        return;
    }
    auto widthOf = [&](std::string_view text) {
        r.word.assign(text);
        return TextEngineWidthOf(nullptr, height, 0, 0, 0, 0, 0, face, 0, r.word.c_str(), 0, g, 0, 0);
    };
    const double space = widthOf(" ");
    size_t lineStart = 0;
    while (lineStart <= plain.size()) {
        size_t lineEnd = plain.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = plain.size();
        if (lineStart > 0) out.push_back('\n');
        const std::string_view line(plain.data() + lineStart, lineEnd - lineStart);
        double used = 0;
        bool first = true, filled = false; // filled: a word is on the line (leading spaces break nothing)
        for (size_t at = 0; at <= line.size();) {
            size_t end = line.find(' ', at);
            if (end == std::string_view::npos) end = line.size();
            const std::string_view w = line.substr(at, end - at);
            const double wide = w.empty() ? 0.0 : widthOf(w);
            if (first) {
                used = wide;
                first = false;
            } else if (used + space + wide > width && !w.empty() && filled) {
                out.push_back('\n');
                used = wide;
            } else {
                out.push_back(' ');
                used += space + wide;
            }
            out.append(w);
            filled = filled || !w.empty();
            at = end + 1;
        }
        lineStart = lineEnd + 1;
    }
}

// An MTEXT: a text of its paragraphs as lines (its format codes applied or stripped, MtextPlain), each
// wrapped at the width of its reference rectangle, placed by its attachment point along its
// direction (else its rotation) in its plane, in its style's font, its height that of the capitals.
bool ReadMtext(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkMtextBody& m = body.mtext;
    r.mtextValue.resize(m.text ? TkDataBufferSize(m.text) : 0);
    if (TkDataReader* in = m.text ? TkOpenDataBufferForReading(m.text) : nullptr) {
        r.mtextValue.resize(TkReadData(in, r.mtextValue.data(), r.mtextValue.size()));
        TkCloseDataBuffer(in);
    }
    MtextPlain(r.mtextValue, r.mtextPlain);
    if (r.mtextPlain.find_first_not_of(" \n") == std::string::npos) {
        ++r.refused[{"MTEXT", "no text"}];
        return false;
    }
    const Ocs ocs = OcsOf(header);
    const Vec3 at{m.insertion[0], m.insertion[1], m.insertion[2]};
    const Vec3 direction = ocs.ToOcs({m.direction[0], m.direction[1], m.direction[2]});
    const double angle = direction.x != 0 || direction.y != 0 ? std::atan2(direction.y, direction.x) : m.rotation;
    if (!Finite(at) || !(m.height > 0) || !std::isfinite(m.height) || !std::isfinite(angle)) return false;
    const char* face = nullptr;
    GraphicStruct* g = NewTextGraphic(r, header, m.style, face);
    if (!g) return false;
    const double height = m.height / CapHeightRatio(face);
    WrapLines(r, r.mtextPlain, m.width, height, face, g);
    // Attachment 1-9: top, middle, bottom rows of left, centre, right.
    const int attachment = m.attachment >= 1 && m.attachment <= 9 ? m.attachment - 1 : 0;
    static const WORD kRows[] = {TEXT_JUST_TOP, TEXT_JUST_MIDDLE, TEXT_JUST_BOTTOM};
    static const WORD kColumns[] = {TEXT_JUST_LEFT, TEXT_JUST_CENTRE, TEXT_JUST_RIGHT};
    const WORD just = static_cast<WORD>(kRows[attachment / 3] | kColumns[attachment % 3]);
    VertexSet(r.scratch, at.x, at.y, at.z);
    if (!TextSetVWHAEx(g, r.scratch, 0.0, height, angle, r.mtextLines.c_str(), just)) {
        GraphicDispose(&g);
        return false;
    }
    TextUpdate(g);
    TurnIntoPlane(g, ocs, at);
    return Place(g, parent);
}

// An ATTRIB after its INSERT: an attribute of the insert's graphic. The ATTRIB lies where the INSERT
// lies (not in the block), so its text is taken back through the insert's placement first, which
// AttributeInsert_w applies again.
bool ReadAttribute(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct*) {
    const TkAttributeBody& a = body.attribute;
    if (!r.inInsertAttributes || !r.lastInsert) return false;
    char tag[TK_MAX_TAG + 1];
    std::memcpy(tag, a.tag, TK_MAX_TAG);
    tag[TK_MAX_TAG] = '\0';
    if (!tag[0]) return false;
    MatrixStruct* placement = InsertGetMatrix(r.lastInsert);
    MatrixStruct* back = placement ? MatrixInvert(placement) : nullptr;
    MatrixDispose(&placement);
    GraphicStruct* g = back ? NewText(r, header, a, a.value, a.vertical) : nullptr;
    const WORD flags = static_cast<WORD>(TEXT_ATTRIBUTE_DEFINITION | ((a.flags & 1) ? TEXT_ATTRIBUTE_HIDDEN : 0));
    GraphicStruct* attribute = nullptr;
    if (g && GraphicTextSetAttribute(g, &flags, tag)) {
        GraphicTransform(g, back);
        attribute = AttributeInsert_w(r.lastInsert, g);
    }
    GraphicDispose(&g);
    MatrixDispose(&back);
    return attribute != nullptr;
}

// A TOLERANCE: a text of its frame text at its insertion point, along its direction, at the frame's
// height.
bool ReadTolerance(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkToleranceBody& f = body.tolerance;
    const Ocs ocs = OcsOf(header);
    const Vec3 direction = ocs.ToOcs({f.direction[0], f.direction[1], f.direction[2]});
    const Vec3 at = ocs.ToOcs({f.insertion[0], f.insertion[1], f.insertion[2]});
    TkTextBody t{};
    std::memcpy(t.insertion, &at, sizeof t.insertion);
    t.height = f.height;
    t.widthFactor = 1;
    t.rotation = direction.x == 0 && direction.y == 0 ? 0.0 : std::atan2(direction.y, direction.x);
    return Place(NewText(r, header, t, f.text, 0), parent);
}

bool ReadInsert(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkInsertBody& in = body.insert;
    r.inInsertAttributes = in.attributesFollow != 0;
    r.lastInsert = nullptr;
    const auto block = r.blockIds.find(TkHandleValue(in.block));
    if (block == r.blockIds.end()) return false;
    const Vec3 at{in.insertion[0], in.insertion[1], in.insertion[2]};
    const Vec3 scale{in.scale[0], in.scale[1], in.scale[2]};
    if (!Finite(at) || !Finite(scale) || !std::isfinite(in.rotation)) return false;
    Mat4 s, rot, t;
    s.m[0] = scale.x, s.m[5] = scale.y, s.m[10] = scale.z;
    const double c = std::cos(in.rotation), n = std::sin(in.rotation);
    rot.m[0] = c, rot.m[1] = n, rot.m[4] = -n, rot.m[5] = c;
    t.m[12] = at.x, t.m[13] = at.y, t.m[14] = at.z;
    const Mat4 placement = Multiply(Multiply(Multiply(s, rot), t), FromOcs(OcsOf(header)));
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_INSERT, header);
    if (!g) return false;
    MatrixStruct* m = NewHostMatrix(placement);
    const int set = InsertSetData(g, r.blocks, block->second, m);
    MatrixDispose(&m);
    if (!set) {
        GraphicDispose(&g);
        return false;
    }
    if (!Place(g, parent)) return false;
    r.lastInsert = g;
    r.lastPlacedInsert = g;
    // An array (MINSERT): its columns and rows at their spacing along the insert's rotation (not its
    // scale), in its plane; a spacing of 0 puts a whole row or column on one place, made once.
    const long columns = in.columnSpacing != 0 && std::isfinite(in.columnSpacing) ? std::max<int16_t>(in.columns, 1) : 1;
    const long rows = in.rowSpacing != 0 && std::isfinite(in.rowSpacing) ? std::max<int16_t>(in.rows, 1) : 1;
    if (columns > 1 || rows > 1) {
        const Ocs ocs = OcsOf(header);
        r.array = {g, parent, ocs.ToWorld({in.columnSpacing * c, in.columnSpacing * n, 0}),
                   ocs.ToWorld({-in.rowSpacing * n, in.rowSpacing * c, 0}), columns, rows};
    }
    return true;
}

// The copies of the array insert read last beside its first, once its attributes have joined it: each
// a copy of the first, attributes and all, moved by its column and row offsets. Copies past those the
// drawing may have are left out and counted.
void FinishArray(Reader& r) {
    const Reader::Array a = std::exchange(r.array, {});
    if (!a.first) return;
    const int64_t wanted = static_cast<int64_t>(a.columns) * a.rows - 1;
    const int64_t allowed = std::min(wanted, r.copiesLeft);
    r.copiesLeft -= allowed;
    r.copiesLeftOut += wanted - allowed;
    MatrixStruct* move = MatrixNewEx();
    if (!move) return;
    int64_t made = 0;
    for (long row = 0; row < a.rows && made < allowed; ++row)
        for (long column = row == 0 ? 1 : 0; column < a.columns && made < allowed; ++column, ++made) {
            const Vec3 offset = Add(Scale(a.column, static_cast<double>(column)), Scale(a.row, static_cast<double>(row)));
            MatrixSetElement(move, 3, 0, offset.x);
            MatrixSetElement(move, 3, 1, offset.y);
            MatrixSetElement(move, 3, 2, offset.z);
            Place(GraphicCopyEx(a.first, move), a.parent);
        }
    MatrixDispose(&move);
}

// POLYLINE ... VERTEX ... SEQEND: the POLYLINE opens the collection, its SEQEND makes the graphic.
// Whether extended data holds items of the application.
bool HasApplication(const TkDataBuffer* xdata, const TkHandle& application) {
    TkDataReader* in = xdata ? TkOpenDataBufferForReading(xdata) : nullptr;
    if (!in) return false;
    bool found = false;
    TkDataItem item{};
    while (!found && TkReadDataItem(in, &item))
        found = item.code == 1001 && TkHandleValue(item.handle) == TkHandleValue(application);
    TkCloseDataBuffer(in);
    TkClearError();
    return found;
}

bool ReadPolylineStart(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct*) {
    r.inPolyline = true;
    r.polyHeader = header;
    r.poly = body.polyline;
    r.polyFacetMark = r.hasFacetApp && HasApplication(header.xdata, r.facetApp);
    r.vertices.clear();
    return true;
}

bool ReadVertex(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct*) {
    (void)header;
    if (!r.inPolyline) return false;
    r.vertices.push_back(body.vertex);
    return true;
}

bool MakeSurface(Reader& r, GraphicStruct* parent) {
    // Vertices (flag 64 with 128) before face records (128 alone); face indices count from 1.
    std::vector<Vec3> points;
    for (const TkVertexBody& v : r.vertices)
        if ((v.flags & 128) && (v.flags & 64)) points.push_back({v.position[0], v.position[1], v.position[2]});
    if (points.empty()) return false;
    for (const Vec3& p : points)
        if (!Finite(p)) return false;
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_SURFACE, r.polyHeader);
    if (!g) return false;
    for (const Vec3& p : points)
        AddVertex(r, g, p);
    const long n = static_cast<long>(points.size());
    long faces = 0;
    for (const TkVertexBody& v : r.vertices) {
        if (!(v.flags & 128) || (v.flags & 64)) continue;
        int indices[4];
        int hidden[4];
        int count = 0;
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            const int index = v.index[k];
            if (index == 0) break;
            const long magnitude = index < 0 ? -static_cast<long>(index) : index;
            if (magnitude > n) {
                valid = false;
                break;
            }
            indices[count] = static_cast<int>(magnitude - 1);
            hidden[count] = index < 0;
            ++count;
        }
        if (!valid || count < 3) continue;
        FacetStruct* facet = SurfaceFacetAdd(g, nullptr);
        if (!facet) continue;
        FacetSet(facet, indices, count);
        for (int k = 0; k < count; ++k)
            if (hidden[k]) FacetEdgeSetIsVisible(facet, k, 0);
        ++faces;
    }
    if (faces == 0) {
        GraphicDispose(&g);
        return false;
    }
    return Place(g, parent);
}

bool MakeMesh(Reader& r, GraphicStruct* parent) {
    const long rows = r.poly.meshM, cols = r.poly.meshN;
    if (rows < 2 || cols < 2 || static_cast<size_t>(rows * cols) > r.vertices.size()) return false;
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_MESH, r.polyHeader);
    if (!g) return false;
    for (long i = 0; i < rows * cols; ++i) {
        const TkVertexBody& v = r.vertices[static_cast<size_t>(i)];
        const Vec3 p{v.position[0], v.position[1], v.position[2]};
        if (!Finite(p)) {
            GraphicDispose(&g);
            return false;
        }
        AddVertex(r, g, p);
    }
    GraphicRecSetMeshSize(g, rows, cols);
    WORD closed = 0;
    if (r.poly.flags & 1) closed |= GRAPHIC_CLOSED;
    if (r.poly.flags & 32) closed |= GRAPHIC_CLOSED_COLS;
    GraphicRecSetClosed(g, closed);
    return Place(g, parent);
}

bool FinishPolyline(Reader& r, GraphicStruct* parent) {
    r.inPolyline = false;
    if (r.poly.flags & 64) return MakeSurface(r, parent);
    if (r.poly.flags & 16) return MakeMesh(r, parent);
    const bool is3D = (r.poly.flags & 8) != 0;
    const bool closed = (r.poly.flags & 1) != 0;
    std::vector<Vec3>& corners = r.corners;
    std::vector<double>& bulges = r.bulges;
    corners.clear();
    bulges.clear();
    for (const TkVertexBody& v : r.vertices) {
        if (v.flags & 128) continue;
        corners.push_back({v.position[0], v.position[1], is3D ? v.position[2] : r.poly.elevation[2]});
        // Only a 2D polyline's segments bulge.
        bulges.push_back(is3D ? 0.0 : v.bulge);
    }
    BulgedOutline(r.points, is3D ? Ocs{} : OcsOf(r.polyHeader), corners, bulges, closed);
    if (!MakePolyline(r, r.polyHeader, r.points, closed, parent)) return false;
    r.lastPolylineFacet = is3D && closed && r.polyFacetMark;
    return true;
}

// The POLYLINE being collected ends: made, or skipped.
void EndPolyline(Reader& r, GraphicStruct* parent) {
    if (!FinishPolyline(r, parent)) r.skipped.Add("POLYLINE");
}

// A property of a curve graphic: values as a VT_ARRAY | VT_R8 VARIANT of VT_R8 VARIANTs, the form the
// host's curve class reads its weights and knots in.
bool SetValuesProperty(AppStruct* app, LONG id, GraphicStruct* g, LONG property, const double* values, size_t count) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
    if (!array) return false;
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        VARIANT element;
        VariantInit(&element);
        element.vt = VT_R8;
        element.dblVal = values[i];
        SafeArrayPutElement(array, &i, &element);
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_R8;
    value.parray = array;
    const int set = RegenMethodSetProperty(app, id, g, property, VT_VARIANT, &value, 0);
    SafeArrayDestroy(array);
    return set != 0;
}

// A SPLINE becomes a host curve ("KVW30CURVE", form 0): its control points as vertices with its degree,
// knots and weights (when rational), or, without control points, its fit points, which the curve class
// is asked to fit (request 130). The closed flag is the graphic's; the control points of a closed
// SPLINE already close the curve, so none is repeated. End tangents have no place in the host curve.
// A SPLINE whose buffer is shorter than its counts, whose knots do not match its control points and
// degree, or that holds a value that is not finite, is not read.
bool ReadSpline(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkSplineBody& s = body.spline;
    if (!r.curveMethod || s.degree < 1 || s.knotCount < 0 || s.controlCount < 0 || s.fitCount < 0) return false;
    const bool rational = (s.flags & 4) != 0;
    const size_t knots = static_cast<size_t>(s.knotCount), controls = static_cast<size_t>(s.controlCount),
                 fits = static_cast<size_t>(s.fitCount);
    const size_t perControl = rational ? 4 : 3;
    const size_t doubles = knots + controls * perControl + fits * 3;
    if (controls == 0 && fits == 0) return false;
    if (controls > 0 && knots != 0 && knots != controls + static_cast<size_t>(s.degree) + 1) return false;
    if (TkDataBufferSize(s.data) / sizeof(double) < doubles) return false;
    r.splineValues.resize(doubles);
    TkDataReader* in = TkOpenDataBufferForReading(s.data);
    if (!in) return false;
    const size_t read = TkReadData(in, r.splineValues.data(), doubles * sizeof(double));
    TkCloseDataBuffer(in);
    if (read != doubles * sizeof(double)) return false;
    // Only the values the curve takes: knots and control points, or the fit points alone.
    const size_t used = controls > 0 ? knots + controls * perControl : doubles;
    const size_t from = controls > 0 ? 0 : knots + controls * perControl;
    for (size_t i = from; i < used; ++i)
        if (!std::isfinite(r.splineValues[i])) return false;

    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_CUSTOM, header);
    if (!g) return false;
    GraphicSetRegenMethod(g, r.curveMethod);
    AppStruct* app = r.app;
    const LONG id = r.curveMethod;
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    const SHORT form = 0;
    const ULONG degree = static_cast<ULONG>(s.degree);
    const LONG points = static_cast<LONG>(controls > 0 ? controls : fits);
    const LONG knotCount = controls > 0 ? static_cast<LONG>(knots) : 0;
    RegenMethodSetProperty(app, id, g, base + 3, VT_I2, &form, 0);
    RegenMethodSetProperty(app, id, g, base + 6, VT_UI4, &degree, 0);
    RegenMethodSetProperty(app, id, g, base + 9, VT_I4, &points, 0);
    RegenMethodSetProperty(app, id, g, base + 10, VT_I4, &knotCount, 0);
    const bool closed = (s.flags & 1) != 0;
    GraphicRecSetClosed(g, static_cast<WORD>(closed ? GraphicRecClosed(g) | GRAPHIC_CLOSED
                                                    : GraphicRecClosed(g) & ~GRAPHIC_CLOSED));
    const double* values = r.splineValues.data();
    bool set = true;
    if (controls > 0) {
        const double* at = values + knots;
        for (size_t i = 0; i < controls; ++i, at += perControl)
            AddVertex(r, g, {at[0], at[1], at[2]});
        if (rational) {
            if (closed) {
                const BYTE periodic = 2;
                RegenMethodSetProperty(app, id, g, base + 8, VT_UI1, &periodic, 0);
            }
            const BYTE flag = 1;
            RegenMethodSetProperty(app, id, g, base + 7, VT_UI1, &flag, 0);
            r.splineWeights.resize(controls);
            for (size_t i = 0; i < controls; ++i)
                r.splineWeights[i] = values[knots + i * perControl + 3];
            set = SetValuesProperty(app, id, g, base + 11, r.splineWeights.data(), controls);
        }
        if (set && knots > 0) set = SetValuesProperty(app, id, g, base + 12, values, knots);
    } else {
        const double* at = values + knots;
        for (size_t i = 0; i < fits; ++i, at += 3)
            AddVertex(r, g, {at[0], at[1], at[2]});
    }
    if (!set) {
        GraphicDispose(&g);
        return false;
    }
    if (controls == 0 || knots == 0) {
        // The class computes the curve from its points; the copy is the class's to read.
        GraphicStruct* copy = GraphicCopyEx(g, nullptr, nullptr, 5);
        if (copy) {
            RegenMethodRequest(AppGetCurrentApp(), g, kRegenRequestControlPointCount, copy);
            GraphicDispose(&copy);
        }
    }
    return Place(g, parent);
}

// The byte chunks of the solid application's extended data, kept in a data holder of the solid's
// graphic under the application's name: the element of another format the body was made of, which
// that format's writer may give back while the body stays as it was made. The body's digest follows
// the chunks (64 hexadecimal digits), so that the writer can tell a body changed in any way, also
// within its extents.
void KeepSolidElement(const TkDataBuffer* xdata, const TkHandle& application, GraphicStruct* g,
                      const ModelerBody* body) {
    char digest[65];
    if (!ModelerBodyDigest(body, digest)) return;
    GraphicStruct* holder = ChunkHolder(xdata, application, kSolidApplication);
    TableStruct* table = holder ? GraphicRecEEDTable(holder) : nullptr;
    if (table && !EEDNew(table, EED_STRING, EEDFromPtr(EED_STRING, digest))) table = nullptr;
    if (holder && (!table || !GraphicAddDataHolder(g, holder))) GraphicDispose(&holder);
}

// A 3DSOLID: its bodies restored into the host's 3D modeller as a solid graphic ("KVW60ACISSOLID"). A
// body the SAT kit or the modeller refuses gives a trace line with the entity's handle and the reason.
bool ReadSolid(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    IHost3DModeler* modeler = AppGet3DModeler(r.app);
    if (!r.solids) r.solids = std::make_unique<odsolid::SolidReader>(modeler);
    std::string reason;
    ModelerBody* made = r.solidMethod ? r.solids->Read(body.solid3d, reason) : nullptr;
    if (!r.solidMethod) reason = "the host has no solid class";
    GraphicStruct* g = made ? NewGraphic(r, GRAPHIC_KIND_CUSTOM, header) : nullptr;
    if (!g) {
        if (made) modeler->Release(made);
        if (made) reason = "no graphic";
        char line[400];
        std::snprintf(line, sizeof line, "ODREAD: 3DSOLID %llX refused: %s",
                      static_cast<unsigned long long>(TkHandleValue(header.handle)), reason.c_str());
        KVDebugLine("ODREAD", 0, line);
        ++r.refused[{"3DSOLID", reason}];
        return false;
    }
    GraphicSetRegenMethod(g, r.solidMethod);
    GraphicSetAcisProperty(g, made);
    GraphicSetSolid(g, 1);
    if (r.hasSolidApp) KeepSolidElement(header.xdata, r.solidApp, g, made);
    return Place(g, parent);
}

// ---- dimensions, leaders and multilines ----------------------------------------------------------

Vec3 PointOf(const double (&p)[3]) {
    return {p[0], p[1], p[2]};
}
Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

LONG Method(Reader& r, const char* name) {
    const auto found = r.methods.find(name);
    if (found != r.methods.end()) return found->second;
    const LONG id = RegenMethodFromName(r.app, name);
    r.methods.emplace(name, id);
    return id;
}

// The drawing's solid brush ("Solid Fill"), 0 when it has none.
LONG SolidBrush(Reader& r) {
    TableStruct* brushes = DrawingGetTableEx(r.drawing, DRAWING_TABLE_BRUSHSTYLES);
    return brushes ? BrushStyleGetID(brushes, "Solid Fill") : 0;
}

// The host's terminator code of a dimension end drawn with the arrowhead block (null: the closed
// filled arrow): "_NONE" none (0), "_OPEN30" an open arrow (2), "_ORIGIN" the origin mark (11),
// "_DOT" the dot (12). The closed filled arrow stands for a design's stroke (10) when `stroke` (the
// style draws ticks, or names the other end's block, as a DGN dimension's style does), else it and
// any other block are a filled arrow (4).
USHORT TerminatorCode(Reader& r, const TkHandle& block, bool stroke) {
    if (TkIsNullHandle(block)) return stroke ? 10 : 4;
    TkBlockRecord record{};
    if (!TkGetBlockRecord(r.db, block, &record)) {
        TkClearError();
        return 4;
    }
    static const struct {
        const char* name;
        USHORT code;
    } kArrowheads[] = {{"_NONE", 0}, {"_OPEN30", 2}, {"_ORIGIN", 11}, {"_DOT", 12}};
    for (const auto& a : kArrowheads)
        if (strcasecmp(record.name, a.name) == 0) return a.code;
    return 4;
}

// A host dimension of the regen method through the points (world), with the text height, arrowheads,
// arrow size and extension distances of its dimension style, its text override, and its generated
// graphics.
bool MakeDimension(Reader& r, const TkEntityHeader& header, const char* method, std::span<const Vec3> points,
                   const TkHandle& style, const char* text, GraphicStruct* parent) {
    for (const Vec3& p : points)
        if (!Finite(p)) return false;
    const LONG id = Method(r, method);
    if (!id) return false;
    TkDimStyleVars vars{};
    if (!TkGetDimStyle(r.db, style, &vars)) TkDimStyleDefaults(r.db, &vars);
    TkClearError();
    const double scale = std::isfinite(vars.scale) && vars.scale > 0 ? vars.scale : 1.0;
    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_CUSTOM, header);
    if (!g) return false;
    GraphicSetRegenMethod(g, id);
    for (const Vec3& p : points)
        AddVertex(r, g, p);
    const LONG base = RegenMethodGetBaseID(r.app, id, 0);
    auto real = [&](int offset, double value) {
        if (std::isfinite(value)) RegenMethodSetProperty(r.app, id, g, base + offset, VT_R8, &value, 0);
    };
    // The style's text height is that of the capitals; the host's is the full height of the font its
    // dimensions are drawn in.
    real(31, vars.textHeight * scale / CapHeightRatio(nullptr));
    real(2, vars.arrowSize * scale);
    // A leader's arrowhead is at its first end only.
    const bool leader = std::strcmp(method, "KVW25DimLead") == 0;
    const TkHandle first = leader ? vars.leaderBlock : vars.separateArrows ? vars.block1 : vars.block;
    const TkHandle second = leader ? TkHandle{} : vars.separateArrows ? vars.block2 : vars.block;
    const bool ticks = std::isfinite(vars.tickSize) && vars.tickSize > 0;
    const USHORT ends[2] = {TerminatorCode(r, first, ticks || !TkIsNullHandle(second)),
                            leader ? USHORT{0} : TerminatorCode(r, second, ticks || !TkIsNullHandle(first))};
    for (int end = 0; end < 2; ++end)
        RegenMethodSetProperty(r.app, id, g, base + 4 + end, VT_UI2, &ends[end], 0);
    real(10, vars.extensionOffset * scale);
    real(11, vars.extensionExtend * scale);
    real(35, vars.linearFactor);
    // The dimension's accuracy: the style's rounding of distances, else a unit of the last decimal
    // (DIMDEC, or DIMADEC for angles unless that is -1; 0 to 8 decimals).
    const bool angular = std::strcmp(method, "KVW25DimAng") == 0;
    const int decimals = std::clamp<int>(angular && vars.angularDecimals >= 0 ? vars.angularDecimals : vars.decimals, 0, 8);
    real(36, !angular && vars.rounding > 0 ? vars.rounding : std::pow(10.0, -decimals));
    const ULONG colour = static_cast<ULONG>(GraphicGetPenColor(g));
    for (int offset : {6, 7, 8})
        RegenMethodSetProperty(r.app, id, g, base + offset, VT_UI4, &colour, 0);
    if (text && *text) {
        // The text may hold the format codes of an MTEXT.
        MtextPlain(std::string_view(text, strnlen(text, TK_MAX_TEXT)), r.mtextPlain);
        RegenMethodSetProperty(r.app, id, g, base + 43, VT_BSTR, r.mtextPlain.c_str(), 1);
    }
    if (!Place(g, parent)) return false;
    RegenMethodRegen(r.app, id, g);
    return true;
}

// Where two lines in the plane (through a along d, through b along e) meet; false for parallel ones.
bool Meet(const Vec3& a, const Vec3& d, const Vec3& b, const Vec3& e, Vec3& at) {
    const double det = d.x * e.y - d.y * e.x;
    if (std::fabs(det) < 1e-12) return false;
    const double t = ((b.x - a.x) * e.y - (b.y - a.y) * e.x) / det;
    at = Add(a, Scale(d, t));
    return true;
}

// A DIMENSION by its type, with its points laid out as the host's dimension of that kind keeps them:
// linear (rotated and aligned) [first point less the measured direction, first extension point,
// second extension point, a point of the dimension line, text, text again]; angular [vertex, a point
// of each leg, the arc, text, text again]; radius and diameter [centre, the point on the curve,
// text]; ordinate [origin, feature, leader end]. Linear and angular dimensions of six vertices are
// drawn by their lines and text (fewer would be drawn as lines through their points).
bool ReadDimension(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkDimensionBody& d = body.dimension;
    const Ocs ocs = OcsOf(header);
    const Vec3 p10 = PointOf(d.definition), p13 = PointOf(d.point13), p14 = PointOf(d.point14);
    const Vec3 p15 = PointOf(d.point15), p16 = PointOf(d.point16);
    const Vec3 text = ocs.ToWorld(PointOf(d.textMidpoint));
    switch (d.flags & 15) {
    case 0:
    case 1: {
        Vec3 x = (d.flags & 15) == 0 ? ocs.ToWorld({std::cos(d.rotation), std::sin(d.rotation), 0})
                                     : Sub(p14, p13);
        x = Normalize(x);
        const Vec3 points[6] = {Sub(p13, x), p13, p14, p10, text, text};
        return MakeDimension(r, header, "KVW25DimLin", points, d.style, d.text, parent);
    }
    case 2: {
        Vec3 vertex;
        const Vec3 first = Sub(p14, p13), second = Sub(p10, p15);
        if (!Meet(ocs.ToOcs(p13), ocs.ToOcs(first), ocs.ToOcs(p15), ocs.ToOcs(second), vertex)) return false;
        vertex = ocs.ToWorld(vertex);
        const Vec3 points[6] = {vertex, p14, p10, p16, text, text};
        return MakeDimension(r, header, "KVW25DimAng", points, d.style, d.text, parent);
    }
    case 5: {
        const Vec3 points[6] = {p15, p13, p14, p10, text, text};
        return MakeDimension(r, header, "KVW25DimAng", points, d.style, d.text, parent);
    }
    case 3: {
        const Vec3 points[3] = {Scale(Add(p10, p15), 0.5), p15, text};
        return MakeDimension(r, header, "KVW25DimDia", points, d.style, d.text, parent);
    }
    case 4: {
        const Vec3 points[3] = {p10, p15, text};
        return MakeDimension(r, header, "KVW25DimRad", points, d.style, d.text, parent);
    }
    case 6: {
        const Vec3 points[3] = {p10, p13, p14};
        return MakeDimension(r, header, "KVW25DimDat", points, d.style, d.text, parent);
    }
    default:
        return false;
    }
}

// A LEADER as the host's leader dimension: [text point twice, then its vertices], the text point its
// last vertex. Only the vertices its buffer holds are read.
bool ReadLeader(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkLeaderBody& l = body.leader;
    if (l.count < 1 || !l.vertices) return false;
    const size_t count =
        std::min(static_cast<size_t>(l.count), TkDataBufferSize(l.vertices) / (3 * sizeof(double)));
    if (count < 1) return false;
    std::vector<Vec3>& points = r.points;
    points.assign(2, Vec3{});
    TkDataReader* in = TkOpenDataBufferForReading(l.vertices);
    if (!in) return false;
    double v[3];
    for (size_t i = 0; i < count && TkReadData(in, v, sizeof v) == sizeof v; ++i)
        points.push_back({v[0], v[1], v[2]});
    TkCloseDataBuffer(in);
    if (points.size() < 3) return false;
    points[0] = points[1] = points.back();
    return MakeDimension(r, header, "KVW25DimLead", points, l.style, nullptr, parent);
}

// The host line style of an MLINESTYLE element's line type index.
LONG MlineLineStyle(Reader& r, int index) {
    if (index == TK_MLINE_BYLAYER) return HOST_LINESTYLE_BYLAYER;
    if (index == TK_MLINE_BYBLOCK) return HOST_LINESTYLE_BYBLOCK;
    if (index < 0 || static_cast<size_t>(index) >= r.ordinaryLineTypes.size()) return HOST_LINESTYLE_BYLAYER;
    const auto found = r.lineTypes.find(r.ordinaryLineTypes[static_cast<size_t>(index)]);
    return found != r.lineTypes.end() ? found->second : HOST_LINESTYLE_SOLID;
}

// An MLINE as the host's multiline: its vertices, closed flag, scale and justification, and from its
// MLINESTYLE the lines (offset, colour, line style), caps, their angles and the fill. A buffer that
// disagrees with the counts, or a value that is not finite, leaves the MLINE unread.
bool ReadMline(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkMlineBody& m = body.mline;
    if (m.vertexCount < 1 || m.lineCount < 0 || !m.data || !std::isfinite(m.scale)) return false;
    const LONG id = Method(r, "KV_Multiline");
    if (!id) return false;
    auto cached = r.mlineStyles.find(TkHandleValue(m.style));
    if (cached == r.mlineStyles.end()) {
        TkMlineStyle read{};
        if (!TkGetMlineStyle(r.db, m.style, &read)) {
            TkClearError();
            TkMlineStyleDefaults(r.db, &read);
        }
        cached = r.mlineStyles.emplace(TkHandleValue(m.style), read).first;
    }
    const TkMlineStyle& style = cached->second;
    // The vertices, each followed by its lines' parameter counts and values.
    std::vector<Vec3>& points = r.points;
    points.clear();
    TkDataReader* in = TkOpenDataBufferForReading(m.data);
    if (!in) return false;
    bool whole = true;
    for (int v = 0; whole && v < m.vertexCount; ++v) {
        double frame[9];
        whole = TkReadData(in, frame, sizeof frame) == sizeof frame;
        if (whole) points.push_back({frame[0], frame[1], frame[2]});
        for (int line = 0; whole && line < 2 * m.lineCount; ++line) {
            int16_t count = 0;
            whole = TkReadData(in, &count, sizeof count) == sizeof count && count >= 0;
            r.mlineData.resize(static_cast<size_t>(std::max<int16_t>(count, 0)));
            const size_t bytes = r.mlineData.size() * sizeof(double);
            whole = whole && TkReadData(in, r.mlineData.data(), bytes) == bytes;
        }
    }
    TkCloseDataBuffer(in);
    if (!whole) return false;
    for (const Vec3& p : points)
        if (!Finite(p)) return false;

    GraphicStruct* g = NewGraphic(r, GRAPHIC_KIND_CUSTOM, header);
    if (!g) return false;
    for (const Vec3& p : points)
        AddVertex(r, g, p);
    if (m.flags & 2) GraphicRecSetClosed(g, static_cast<WORD>(GraphicRecClosed(g) | GRAPHIC_CLOSED));
    GraphicSetRegenMethod(g, id);
    const int lines = std::min<int>(style.elementCount, TK_MAX_MLINE_ELEMENTS);
    constexpr size_t kRecord = 40; // offset, colour, line style, width, 0.15, 8 bytes of 0
    auto* records = static_cast<BYTE*>(DBAPINewEx(std::max<size_t>(1, static_cast<size_t>(lines) * kRecord)));
    if (!records) {
        GraphicDispose(&g);
        return false;
    }
    std::memset(records, 0, static_cast<size_t>(lines) * kRecord);
    for (int i = 0; i < lines; ++i) {
        const TkMlineStyleElement& e = style.elements[i];
        BYTE* at = records + static_cast<size_t>(i) * kRecord;
        const double offset = std::isfinite(e.offset) ? e.offset : 0.0, fixed = 0.15;
        const INT32 colour = HostColor(e.color), lineStyle = MlineLineStyle(r, e.lineType);
        std::memcpy(at, &offset, 8);
        std::memcpy(at + 8, &colour, 4);
        std::memcpy(at + 12, &lineStyle, 4);
        std::memcpy(at + 24, &fixed, 8);
    }
    // Style flags (cap lines 16/256, inner arcs 32/512, outer arcs 64/1024, miters 2) as the host's.
    USHORT flags = 0;
    const struct {
        int16_t style;
        USHORT host;
    } kFlags[] = {{2, 0x01}, {16, 0x02}, {64, 0x04}, {32, 0x08}, {256, 0x10}, {1024, 0x20}, {512, 0x40}};
    for (const auto& f : kFlags)
        if (style.flags & f.style) flags |= f.host;
    const USHORT mode = m.justification == 0 ? 1 : m.justification == 2 ? 3 : 0;
    const LONG base = RegenMethodGetBaseID(r.app, id, 0);
    auto set = [&](int offset, VARTYPE type, const void* value) {
        RegenMethodSetProperty(r.app, id, g, base + offset, type, value, 0);
    };
    const ULONG pen = static_cast<ULONG>(HOST_COLOR_PEN),
                byLayer = static_cast<ULONG>(HOST_LINESTYLE_BYLAYER);
    const ULONG count = static_cast<ULONG>(lines);
    const ULONG handle = static_cast<ULONG>(HostHandleToI4(records));
    const double startAngle = std::isfinite(style.startAngle) ? style.startAngle : 1.5707963267948966;
    const double endAngle = std::isfinite(style.endAngle) ? style.endAngle : 1.5707963267948966;
    set(1, VT_UI2, &flags);
    set(2, VT_UI2, &mode);
    set(3, VT_R8, &m.scale);
    for (int offset : {4, 10, 16})
        set(offset, VT_UI4, &pen);
    for (int offset : {6, 12, 17})
        set(offset, VT_UI4, &byLayer);
    set(9, VT_R8, &startAngle);
    set(15, VT_R8, &endAngle);
    set(20, VT_UI4, &count);
    set(21, VT_UI4, &handle); // the host keeps a copy of the records
    DBAPIDisposeEx(records);
    if (style.flags & 1) {
        // A filled style: the solid brush in the fill colour.
        if (const LONG solid = SolidBrush(r)) {
            GraphicSetBrushStyle(g, solid);
            GraphicSetBrushColor(g, HostColor(style.fillColor));
        }
    }
    if (!Place(g, parent)) return false;
    RegenMethodRegen(r.app, id, g);
    return true;
}

// ---- hatches and images ------------------------------------------------------------------------

constexpr int kArcSegments = 32;       // points of a full elliptic edge
constexpr int kSplineSamples = 8;      // points per knot span of a spline edge

// The points of a B-spline edge (in its plane), by de Boor's algorithm over its knot spans; the
// control polygon when its counts do not make a curve.
void SplinePoints(Reader& r, const TkHatchEdge& e, std::vector<Vec3>& out) {
    const int per = e.rational ? 3 : 2;
    const int n = e.controlCount, p = e.degree;
    std::vector<double>& v = r.edgeValues;
    v.resize(static_cast<size_t>(e.knotCount) + static_cast<size_t>(n) * per + 1);
    if (e.knotCount > 0) std::memcpy(v.data(), e.knots, sizeof(double) * static_cast<size_t>(e.knotCount));
    if (n > 0) std::memcpy(v.data() + e.knotCount, e.controls, sizeof(double) * static_cast<size_t>(n) * per);
    const double* knots = v.data();
    const double* controls = v.data() + e.knotCount;
    auto control = [&](int i, double weighted[3]) {
        const double w = e.rational ? controls[i * per + 2] : 1.0;
        weighted[0] = controls[i * per] * w;
        weighted[1] = controls[i * per + 1] * w;
        weighted[2] = w;
    };
    if (p < 1 || n <= p || e.knotCount != n + p + 1 || p > 32) {
        for (int i = 0; i < n; ++i) out.push_back({controls[i * per], controls[i * per + 1], 0});
        return;
    }
    double d[33][3];
    for (int span = p; span < n; ++span) {
        const double a = knots[span], b = knots[span + 1];
        if (!(b > a)) continue;
        for (int k = 0; k <= kSplineSamples; ++k) {
            if (k == 0 && span > p && !out.empty()) continue;
            const double t = a + (b - a) * k / kSplineSamples;
            for (int j = 0; j <= p; ++j) control(span - p + j, d[j]);
            for (int level = 1; level <= p; ++level)
                for (int j = p; j >= level; --j) {
                    const int i = span - p + j;
                    const double den = knots[i + p - level + 1] - knots[i];
                    const double alpha = den > 0 ? (t - knots[i]) / den : 0.0;
                    for (int c = 0; c < 3; ++c) d[j][c] = (1 - alpha) * d[j - 1][c] + alpha * d[j][c];
                }
            if (d[p][2] != 0) out.push_back({d[p][0] / d[p][2], d[p][1] / d[p][2], 0});
        }
    }
}

// A HATCH edge's points in the HATCH's plane, appended to the path being gathered.
int GatherEdge(void* context, const TkHatchPath*, const TkHatchEdge* e) {
    Reader& r = *static_cast<Reader*>(context);
    std::vector<Vec3>& path = r.hatchPaths[r.hatchPathCount - 1];
    switch (e->type) {
    case 1:
        path.push_back({e->start[0], e->start[1], 0});
        path.push_back({e->end[0], e->end[1], 0});
        break;
    case 2:
    case 3: {
        const Vec3 c{e->center[0], e->center[1], 0};
        const Vec3 major = e->type == 2 ? Vec3{e->radius, 0, 0} : Vec3{e->majorAxis[0], e->majorAxis[1], 0};
        const double ratio = e->type == 2 ? 1.0 : e->ratio;
        const Vec3 minor{-major.y * ratio, major.x * ratio, 0};
        double sweep = e->endAngle - e->startAngle;
        if (!std::isfinite(sweep) || std::fabs(sweep) > 4 * kTwoPi) return r.hatchBroken = true, 0;
        const int steps = std::max(2, static_cast<int>(std::ceil(kArcSegments * std::fabs(sweep) / kTwoPi)));
        // A clockwise edge runs through the angles mirrored.
        const double sign = e->counterClockwise ? 1.0 : -1.0;
        for (int k = 0; k <= steps; ++k) {
            const double t = sign * (e->startAngle + sweep * k / steps);
            path.push_back(Add(c, Add(Scale(major, std::cos(t)), Scale(minor, std::sin(t)))));
        }
        break;
    }
    case 4:
        SplinePoints(r, *e, path);
        break;
    default:
        return r.hatchBroken = true, 0;
    }
    return 1;
}

// The brush style of a HATCH's pattern lines: its pattern name when free, else the name with the
// HATCH's handle; 0 when it cannot be made.
LONG HatchBrush(Reader& r, const TkEntityHeader& header, const TkHatchBody& h) {
    TableStruct* brushes = DrawingGetTableEx(r.drawing, DRAWING_TABLE_BRUSHSTYLES);
    if (!brushes) return 0;
    std::string name(h.pattern, strnlen(h.pattern, sizeof h.pattern));
    if (name.empty() || BrushStyleGetID(brushes, name.c_str())) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%llX", static_cast<unsigned long long>(TkHandleValue(header.handle)));
        name += suffix;
    }
    const LONG id = BrushStyleNew(brushes, name.c_str(), BRUSH_KIND_HATCH);
    if (!id) return 0;
    struct Line {
        double angle, x, y, shift, spacing;
        std::vector<double> dashes;
    };
    std::vector<Line> lines;
    auto gather = [](void* c, const TkHatchLine* l) {
        Line line{l->angle, l->base[0], l->base[1], 0, 0, std::vector<double>(static_cast<size_t>(l->dashCount))};
        if (!line.dashes.empty()) std::memcpy(line.dashes.data(), l->dashes, sizeof(double) * line.dashes.size());
        // The offset between lines: along the line (shift) and across it (spacing).
        const double dx = std::cos(l->angle), dy = std::sin(l->angle);
        line.shift = l->offset[0] * dx + l->offset[1] * dy;
        line.spacing = -l->offset[0] * dy + l->offset[1] * dx;
        static_cast<std::vector<Line>*>(c)->push_back(std::move(line));
        return 1;
    };
    TkWalkHatchLines(&h, gather, &lines);
    // Each pattern goes in front of those added before: the last first keeps their order.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        bool finite = std::isfinite(it->angle) && std::isfinite(it->x) && std::isfinite(it->y) &&
                      std::isfinite(it->shift) && std::isfinite(it->spacing);
        for (double d : it->dashes) finite = finite && std::isfinite(d);
        if (!finite) continue;
        BrushPatternStruct* pattern = BrushPatternNew(it->angle, it->x, it->y, it->shift, it->spacing,
                                                      static_cast<int>(it->dashes.size()), it->dashes.data());
        if (pattern) BrushStyleAddPattern(brushes, id, pattern);
    }
    return id;
}

// A HATCH: its first path a polygon holding the others, with the solid brush of its colour or the
// brush of its pattern lines.
bool SamePoint(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The points of a closed ring, each corner once: a point equal to the one before it is left out, and
// so are those at the end equal to the first (the point that closes the ring). A fill's path joins
// its edges end to end, so that a corner its outline repeats (a facet with two corners on one point)
// is one point of the path.
void DistinctCorners(const std::vector<Vec3>& ring, std::vector<Vec3>& out) {
    out.clear();
    for (const Vec3& p : ring)
        if (out.empty() || !SamePoint(out.back(), p)) out.push_back(p);
    while (out.size() > 1 && SamePoint(out.back(), out.front())) out.pop_back();
}

// True when two closed point rings (each closed by a repeated first point or not) hold the same
// corners in the same order, each within a millionth of the second ring's size: a fill keeps its
// outline's points only as nearly as its plane holds them. `fewest` is the fewest corners a ring may
// have (a facet of no area has two, one whose corners are one point has one).
bool SameRing(const std::vector<Vec3>& a, const std::vector<Vec3>& b, size_t fewest = 3) {
    thread_local std::vector<Vec3> ca, cb;
    DistinctCorners(a, ca);
    DistinctCorners(b, cb);
    const size_t n = ca.size();
    if (n < fewest || n != cb.size()) return false;
    Vec3 low = cb[0], high = cb[0];
    for (size_t i = 1; i < n; ++i) {
        low = {std::min(low.x, cb[i].x), std::min(low.y, cb[i].y), std::min(low.z, cb[i].z)};
        high = {std::max(high.x, cb[i].x), std::max(high.y, cb[i].y), std::max(high.z, cb[i].z)};
    }
    const double tolerance = 1e-6 * std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    for (size_t i = 0; i < n; ++i) {
        const Vec3 &p = ca[i], &q = cb[i];
        if (!(std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance &&
              std::fabs(p.z - q.z) <= tolerance))
            return false;
    }
    return true;
}

// The outline an INSERT places: its block's polylines joined in order (a point shared by two of them
// once), placed by the insert; false when the block holds anything else.
bool InsertOutline(Reader& r, GraphicStruct* insert, std::vector<Vec3>& outline) {
    outline.clear();
    GraphicStruct* block = BlockGetGraphic(r.blocks, InsertGetBlockID(insert));
    MatrixStruct* placement = block ? InsertGetMatrix(insert) : nullptr;
    if (!placement) return false;
    const Mat4 m = FromHost(placement);
    MatrixDispose(&placement);
    HostPosition position = 0;
    for (GraphicStruct* g = GraphicFirst(block, &position); g; g = GraphicNext(block, &position)) {
        if (GraphicRecKind(g) != GRAPHIC_KIND_CUSTOM || GraphicRecRegenID(g) != 0 || GraphicGetMatrix(g)) return false;
        const LONG count = GraphicVertexCount(g);
        for (LONG i = 0; i < count; ++i) {
            const VertexStruct* v = GraphicVertexAt(g, i);
            const Vec3 p = Transform({VertexGetX(v), VertexGetY(v), VertexGetZ(v)}, m);
            if (!outline.empty() && outline.back().x == p.x && outline.back().y == p.y && outline.back().z == p.z)
                continue;
            outline.push_back(p);
        }
    }
    return outline.size() >= 3;
}

// Whether two entities are drawn alike: layer, line type, colour and weight.
bool SameLook(const TkEntityHeader& a, const TkEntityHeader& b) {
    return TkHandleValue(a.layer) == TkHandleValue(b.layer) && TkHandleValue(a.lineType) == TkHandleValue(b.lineType) &&
           a.color == b.color && a.trueColor == b.trueColor && a.fileColor == b.fileColor &&
           a.lineWeight == b.lineWeight && a.invisible == b.invisible;
}

// A facet of the corners (world) of an entity that looks as `header` says: a facet of the surface the
// facet before it went into (`joinable`) when that one came right before it under the same parent and
// looks the same, else of a new surface in the entity's place. Its edges whose bits of `hidden` are
// set (1 the first, from corner 0 to 1) are not drawn.
bool AddFacet(Reader& r, const TkEntityHeader& header, std::span<const Vec3> corners, unsigned hidden,
              GraphicStruct* joinable, GraphicStruct* parent) {
    GraphicStruct* surface = joinable;
    if (!surface || r.facetParent != parent || !SameLook(r.facetHeader, header)) {
        surface = NewGraphic(r, GRAPHIC_KIND_SURFACE, header);
        if (!surface || !Place(surface, parent)) return false;
        r.facetParent = parent;
        r.facetHeader = header;
    }
    r.facetSurface = surface;
    const LONG base = GraphicVertexCount(surface);
    std::vector<int>& indices = r.facetIndices;
    indices.resize(corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        AddVertex(r, surface, corners[i]);
        indices[i] = static_cast<int>(base + static_cast<LONG>(i));
    }
    FacetStruct* facet = SurfaceFacetAdd(surface, nullptr);
    if (!facet) return false;
    FacetSet(facet, indices.data(), static_cast<int>(corners.size()));
    for (size_t k = 0; k < corners.size(); ++k)
        if (k < 32 && (hidden & (1u << k))) FacetEdgeSetIsVisible(facet, static_cast<int>(k), 0);
    return true;
}

// The closed 3D POLYLINE just read, filled in its own colour, as a facet (AddFacet). The polyline
// gives way.
bool MakeFacet(Reader& r, GraphicStruct* joinable, GraphicStruct* parent) {
    // The corners: the ring less the point that closes it (a corner of a facet of no area may
    // repeat the first one as well).
    const std::vector<Vec3>& ring = r.lastPolylinePoints;
    size_t n = ring.size();
    if (n > 1 && ring[n - 1].x == ring[0].x && ring[n - 1].y == ring[0].y && ring[n - 1].z == ring[0].z) --n;
    if (n < 3) return false;
    if (!AddFacet(r, r.polyHeader, std::span<const Vec3>(ring.data(), n), 0, joinable, parent)) return false;
    GraphicStruct* outline = r.precedingPolyline;
    r.precedingPolyline = nullptr;
    GraphicDelete(parent, outline);
    GraphicDispose(&outline);
    return true;
}

bool ReadHatch(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkHatchBody& h = body.hatch;
    GraphicStruct* joinable = std::exchange(r.facetSurface, nullptr);
    if (h.pathCount <= 0 || !std::isfinite(h.elevation[2])) return false;
    r.hatchPathCount = 0;
    r.hatchBroken = false;
    auto start = [](void* c, const TkHatchPath*) {
        Reader& reader = *static_cast<Reader*>(c);
        if (reader.hatchPaths.size() <= reader.hatchPathCount) reader.hatchPaths.emplace_back();
        reader.hatchPaths[reader.hatchPathCount++].clear();
        return 1;
    };
    if (!TkWalkHatchPaths(&h, start, &GatherEdge, nullptr, &r) || r.hatchBroken) return false;
    const Ocs ocs = OcsOf(header);
    // A path's points in world coordinates, each once (joined edges share their ends).
    auto worldPoints = [&](const std::vector<Vec3>& path, std::vector<Vec3>& points) {
        points.clear();
        for (const Vec3& p : path) {
            const Vec3 world = ocs.ToWorld({p.x, p.y, h.elevation[2]});
            if (!points.empty() && points.back().x == world.x && points.back().y == world.y &&
                points.back().z == world.z)
                continue;
            points.push_back(world);
        }
    };
    // An outline's points as the fill's plane holds them: a fill of a shape that is not flat keeps its
    // outline only projected onto its plane.
    auto projected = [&](const std::vector<Vec3>& outline) {
        std::vector<Vec3> onPlane;
        for (const Vec3& p : outline) {
            const Vec3 local = ocs.ToOcs(p);
            onPlane.push_back(ocs.ToWorld({local.x, local.y, h.elevation[2]}));
        }
        return onPlane;
    };
    // A solid fill of exactly the outline of the polyline just before it (how a filled shape is
    // written: its outline, then its fill) fills that polyline: one filled polygon, not two graphics.
    if (h.solid && r.hatchPathCount == 1 && r.precedingPolyline && r.lastPolylineParent == parent) {
        std::vector<Vec3>& points = r.points;
        worldPoints(r.hatchPaths[0], points);
        // A closed 3D polyline marked as a facet and filled in its own colour is a facet (how a
        // surface's facets are written, as filled shapes; one of no area too, or with its corners on
        // one point); unmarked or in another colour it is a filled polyline.
        const std::vector<Vec3> outline = projected(r.lastPolylinePoints);
        if (r.precedingPolylineFacet && HostColor(header) == HostColor(r.polyHeader) &&
            header.fileColor == r.polyHeader.fileColor && SameRing(points, outline, 1) &&
            MakeFacet(r, joinable, parent))
            return true;
        // A filled shape of no area (a 2D design's facet with two corners on one point) is one too.
        if (SameRing(points, outline, 1)) {
            if (const LONG brush = SolidBrush(r)) {
                GraphicStruct* filled = r.precedingPolyline;
                GraphicRecSetClosed(filled, static_cast<WORD>(GraphicRecClosed(filled) | GRAPHIC_CLOSED));
                GraphicSetBrushStyle(filled, brush);
                GraphicSetBrushColor(filled, HostColor(header));
                return true;
            }
        }
    }
    bool onOutline = false;
    // A solid fill of exactly the outline of the block the INSERT just before it places (a complex
    // shape: its components in a block, then its fill) gets the outline's own points, on the shape.
    if (h.solid && r.hatchPathCount == 1 && r.precedingInsert && InsertOutline(r, r.precedingInsert, r.outline)) {
        std::vector<Vec3>& points = r.points;
        worldPoints(r.hatchPaths[0], points);
        onOutline = SameRing(points, projected(r.outline));
        if (onOutline) r.hatchPaths[0] = r.outline;
    }
    GraphicStruct* outer = nullptr;
    for (size_t i = 0; i < r.hatchPathCount; ++i) {
        std::vector<Vec3>& points = r.points;
        if (i == 0 && onOutline)
            points = r.hatchPaths[0]; // world points already
        else
            worldPoints(r.hatchPaths[i], points);
        if (points.size() < 2) continue;
        bool finite = true;
        for (const Vec3& p : points) finite = finite && Finite(p);
        GraphicStruct* g = finite ? NewGraphic(r, GRAPHIC_KIND_CUSTOM, header) : nullptr;
        if (!g) continue;
        for (const Vec3& p : points) AddVertex(r, g, p);
        const Vec3& a = points.front();
        const Vec3& b = points.back();
        if (a.x != b.x || a.y != b.y || a.z != b.z) AddVertex(r, g, a);
        GraphicRecSetClosed(g, static_cast<WORD>(GraphicRecClosed(g) | GRAPHIC_CLOSED));
        // A solid fill is an area, drawn without an outline: the outline it fills (an ellipse, a
        // curve) draws its own rim in its own colour and weight, which a pen of the fill would cover.
        if (h.solid) GraphicSetPenColor(g, HOST_COLOR_NONE);
        if (Place(g, outer ? outer : parent) && !outer) outer = g;
    }
    if (!outer) return false;
    const LONG brush = h.solid ? SolidBrush(r) : HatchBrush(r, header, h);
    if (brush) {
        GraphicSetBrushStyle(outer, brush);
        GraphicSetBrushColor(outer, HostColor(header));
    }
    return true;
}

// A 3DFACE: a facet of its corners (AddFacet), the edges its flags call invisible hidden. A corner
// the next one repeats (a triangle's fourth corner is its third or its first) starts an edge of no
// length, which the facet leaves out with the corner; a face of fewer than three distinct corners
// keeps all four, so that it draws its visible edges as lines.
bool ReadFace(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkFaceBody& f = body.face;
    Vec3 all[4];
    for (int k = 0; k < 4; ++k) {
        all[k] = PointOf(f.corners[k]);
        if (!Finite(all[k])) return false;
    }
    Vec3 corners[4];
    size_t n = 0;
    unsigned hidden = 0;
    for (int k = 0; k < 4; ++k) {
        if (SamePoint(all[k], all[(k + 1) % 4])) continue;
        if (f.flags & (1 << k)) hidden |= 1u << n;
        corners[n++] = all[k];
    }
    if (n < 3) {
        std::copy(all, all + 4, corners);
        n = 4;
        hidden = static_cast<unsigned>(f.flags) & 15u;
    }
    return AddFacet(r, header, std::span<const Vec3>(corners, n), hidden, std::exchange(r.facetSurface, nullptr),
                    parent);
}

// A SOLID: a polygon of its corners in the order 10, 11, 13, 12 (object coordinates; a triangle when
// the last two are one point) filled with the solid brush of its colour.
bool ReadPlaneSolid(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkSolidBody& s = body.solid;
    const Ocs ocs = OcsOf(header);
    std::vector<Vec3>& points = r.points;
    points.clear();
    for (int k : {0, 1, 3, 2}) {
        const Vec3 p = ocs.ToWorld(PointOf(s.corners[k]));
        if (points.empty() || !SamePoint(points.back(), p)) points.push_back(p);
    }
    if (!MakePolyline(r, header, points, true, parent)) return false;
    if (const LONG brush = SolidBrush(r)) {
        GraphicSetBrushStyle(r.lastPolyline, brush);
        GraphicSetBrushColor(r.lastPolyline, HostColor(header));
    }
    return true;
}

// An IMAGE: an image graphic of its definition's BMP file between its corners.
bool ReadImage(Reader& r, const TkEntityHeader& header, const TkEntityBody& body, GraphicStruct* parent) {
    const TkImageBody& image = body.image;
    TkImageDef definition{};
    if (!TkGetImageDef(r.db, image.imageDef, &definition)) {
        TkClearError();
        return false;
    }
    definition.fileName[sizeof definition.fileName - 1] = '\0';
    const Vec3 at{image.insertion[0], image.insertion[1], image.insertion[2]};
    const Vec3 u = Scale({image.u[0], image.u[1], image.u[2]}, image.size[0]);
    const Vec3 v = Scale({image.v[0], image.v[1], image.v[2]}, image.size[1]);
    const Vec3 far = Add(Add(at, u), v);
    if (!Finite(at) || !Finite(far)) return false;
    void* block = CreateMemBlockFromFileBMP(definition.fileName);
    if (!block) {
        std::error_code ec;
        ++r.refused[{"IMAGE", std::filesystem::is_regular_file(definition.fileName, ec)
                                  ? "its image file is no BMP file (images of other files are not read)"
                                  : "its image file is missing"}];
        return false;
    }
    const size_t size = DBAPIGetSize(block);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, size);
    void* copy = dib ? GlobalLock(dib) : nullptr;
    if (copy) {
        std::memcpy(copy, block, size);
        GlobalUnlock(dib);
    }
    DBAPIDisposeEx(block);
    GraphicStruct* g = copy ? NewGraphic(r, GRAPHIC_KIND_IMAGE, header) : nullptr;
    bool shown = false;
    if (g) {
        OleGraphicSetCallback(g, r.app);
        if (OleGraphicSetBitmap(g, dib, at.x, at.y, far.x, far.y))
            shown = Place(g, parent);
        else
            GraphicDispose(&g);
    }
    if (dib) GlobalFree(dib);
    return shown;
}

// The readers by kind: the one place where a kind is added.
struct KindReader {
    int16_t kind;
    EntityReader read;
};
constexpr KindReader kEntityReaders[] = {
    {TK_LINE, ReadLine},         {TK_LWPOLYLINE, ReadLwPolyline}, {TK_POLYLINE, ReadPolylineStart},
    {TK_VERTEX, ReadVertex},     {TK_CIRCLE, ReadCircle},         {TK_ARC, ReadArc},
    {TK_ELLIPSE, ReadEllipse},   {TK_POINT, ReadPoint},           {TK_TEXT, ReadText},
    {TK_INSERT, ReadInsert},     {TK_SPLINE, ReadSpline},         {TK_ATTRIB, ReadAttribute},
    {TK_TOLERANCE, ReadTolerance}, {TK_DIMENSION, ReadDimension}, {TK_LEADER, ReadLeader},
    {TK_MLINE, ReadMline},       {TK_HATCH, ReadHatch},           {TK_IMAGE, ReadImage},
    {TK_3DSOLID, ReadSolid},     {TK_MTEXT, ReadMtext},           {TK_3DFACE, ReadFace},
    {TK_SOLID, ReadPlaneSolid},
};

EntityReader FindReader(int16_t kind) {
    for (const KindReader& k : kEntityReaders)
        if (k.kind == kind) return k.read;
    return nullptr;
}

// ---- tables and blocks -------------------------------------------------------------------------

void ReadLineTypes(Reader& r) {
    TkTableRecord record{};
    while (TkNextTableRecordAt(r.db, TK_TABLE_LTYPE, &r.lineTypesAt, &record)) {
        const uint64_t key = TkHandleValue(record.handle);
        if (strcasecmp(record.name, "ByLayer") != 0 && strcasecmp(record.name, "ByBlock") != 0)
            r.ordinaryLineTypes.push_back(key);
        if (!strcasecmp(record.name, "ByLayer")) {
            r.lineTypes[key] = HOST_LINESTYLE_BYLAYER;
            continue;
        }
        if (!strcasecmp(record.name, "ByBlock")) {
            r.lineTypes[key] = HOST_LINESTYLE_BYBLOCK;
            continue;
        }
        const TkLineTypeFields& f = record.lineType;
        const int count = std::max(0, std::min<int>(f.dashCount, TK_MAX_DASHES));
        bool finite = true;
        for (int i = 0; i < count; ++i)
            finite = finite && std::isfinite(f.dashes[i]);
        if (!strcasecmp(record.name, "Continuous") || count == 0 || !finite) {
            r.lineTypes[key] = HOST_LINESTYLE_SOLID;
            continue;
        }
        LONG id = LineStyleGetID(r.lineStyles, record.name);
        if (!id) id = LineStyleNew(r.lineStyles, record.name, 0, 1, count, f.dashes);
        r.lineTypes[key] = id ? id : HOST_LINESTYLE_SOLID;
    }
}

void ReadLayers(Reader& r) {
    TkTableRecord record{};
    while (TkNextTableRecordAt(r.db, TK_TABLE_LAYER, &r.layersAt, &record)) {
        const TkLayerFields& f = record.layer;
        const auto style = r.lineTypes.find(TkHandleValue(f.lineType));
        LONG lineStyle = style != r.lineTypes.end() ? style->second : HOST_LINESTYLE_SOLID;
        if (lineStyle < 0) lineStyle = HOST_LINESTYLE_SOLID; // a layer's own style is never by layer
        const int visible = f.color >= 0 ? 1 : 0;
        const LONG colour = HostColor(f.color < 0 ? -f.color : (f.color == 0 || f.color > 255 ? 7 : f.color));
        const double width = f.lineWeight >= -3 && f.lineWeight < 0 ? 0.0 : HostWidth(f.lineWeight, r.unitInMm);
        TableEntry id = LayerGetID(r.drawing, record.name);
        if (!id) id = LayerNew(r.drawing, record.name, visible, 0, 0, colour, lineStyle, 0, width);
        if (id) r.layers[TkHandleValue(record.handle)] = id;
    }
}

// The font a style's "ACAD" extended data names (its first 1000 item), or "" when it names none.
std::string AcadFont(const TkDataBuffer* xdata, const TkHandle& acad) {
    TkDataReader* in = xdata ? TkOpenDataBufferForReading(xdata) : nullptr;
    if (!in) return {};
    std::string font;
    bool inAcad = false;
    TkDataItem item{};
    while (TkReadDataItem(in, &item)) {
        if (item.code == 1001) {
            inAcad = TkHandleValue(item.handle) == TkHandleValue(acad);
        } else if (inAcad && item.code == 1000 && item.text) {
            font.assign(item.text, item.length);
            break;
        }
    }
    TkCloseDataBuffer(in);
    TkClearError();
    return font;
}

// A style's host font: the font its "ACAD" data names, else its font file, else its name.
void ReadStyles(Reader& r) {
    TkHandle acad{};
    const bool hasAcad = TkFindAppId(r.db, "ACAD", &acad) != 0;
    TkClearError();
    TkTableRecord record{};
    while (TkNextTableRecordAt(r.db, TK_TABLE_STYLE, &r.stylesAt, &record)) {
        std::string font = hasAcad ? AcadFont(record.xdata, acad) : std::string();
        if (font.empty()) {
            char file[TK_MAX_PATH + 1];
            std::memcpy(file, record.style.fontFile, TK_MAX_PATH);
            file[TK_MAX_PATH] = '\0';
            record.name[TK_MAX_NAME - 1] = '\0';
            font = file[0] ? file : record.name;
        }
        r.fonts[TkHandleValue(record.handle)] = std::move(font);
    }
}

bool IsSpace(const TkBlockRecord& record) {
    return !strcasecmp(record.name, "*Model_Space") || !strcasecmp(record.name, "*Paper_Space");
}

// Every block other than the spaces becomes an empty host block, so that inserts find it whatever the
// order of definition.
// The host blocks of the block records not read yet, with the entity lists that fill them.
using BlockLists = std::vector<std::pair<TkEntityList*, TableEntry>>;
void MakeBlocks(Reader& r, BlockLists& lists) {
    TkBlockRecord record{};
    while (TkNextBlockRecordAt(r.db, &r.blocksAt, &record)) {
        if (IsSpace(record) || !record.name[0]) continue;
        record.name[TK_MAX_NAME - 1] = '\0';
        record.xrefPath[TK_MAX_PATH - 1] = '\0';
        GraphicStruct* root = nullptr;
        // An external reference names its drawing, which is read into it once every block is made;
        // another block is a root of its own.
        const bool reference = (record.flags & 4) && record.xrefPath[0];
        if (reference)
            CreateXRef(&root, r.drawing, record.xrefPath, record.name);
        else
            root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
        if (!root) continue;
        const TableEntry id = BlocksAddBlock(r.blocks, record.name, root);
        if (id) r.blockIds[TkHandleValue(record.handle)] = id;
        if (id && reference) r.references.emplace_back(record.name, record.xrefPath);
        if (id && record.entities) lists.emplace_back(record.entities, id);
    }
}

// Whether an entity is the VIEWPORT of a sheet itself (its number 69 is 1), which shows the sheet and
// holds nothing of the drawing.
bool IsSheetViewport(const TkEntityHeader& header, const TkEntityBody& body) {
    if (header.kind != TK_OTHER || strcasecmp(body.other.dxfName, "VIEWPORT") != 0) return false;
    TkDataReader* in = body.other.tags ? TkOpenDataBufferForReading(body.other.tags) : nullptr;
    if (!in) return false;
    bool sheet = false;
    int code = 0;
    const char* value = nullptr;
    size_t length = 0;
    while (TkReadTag(in, &code, &value, &length))
        if (code == 69) {
            sheet = std::string_view(value, length).find_first_not_of(" ") != std::string_view::npos &&
                    std::atoi(value) == 1;
            break;
        }
    TkCloseDataBuffer(in);
    TkClearError();
    return sheet;
}

// The entities read so far leave the database: each is read once, its graphic holds all it gave,
// and the memory the database gives back as the read goes serves the drawing.
void ReleaseTaken(Reader& r, TkEntityList* list) {
    for (const TkHandle& handle : r.taken)
        if (!TkDeleteEntity(r.db, list, handle)) TkClearError();
    r.taken.clear();
}

bool ReadMore(Reader& r, TkEntityList* list);

void ReadEntityList(Reader& r, TkEntityList* list, GraphicStruct* parent, TableEntry block) {
    TkEntityHeader header{};
    TkEntityBody body{};
    r.inPolyline = false;
    r.inInsertAttributes = false;
    r.facetSurface = nullptr;
    TkRewindEntities(r.db, list);
    for (;;) {
        if (!TkNextEntity(r.db, list, &header, &body)) {
            if (ReadMore(r, list)) continue; // a list made as it is read: the walk stands at what came
            break;
        }
        Advance(r);
        // A POLYLINE's entities stay until it is made from them.
        if (!r.inPolyline) ReleaseTaken(r, list);
        r.taken.push_back(header.handle);
        if (header.kind == TK_BLOCK) {
            if (block) {
                const Vec3 base{body.block.base[0], body.block.base[1], body.block.base[2]};
                if (Finite(base)) {
                    VertexSet(r.scratch, base.x, base.y, base.z);
                    BlockSetBasePoint(r.blocks, block, r.scratch);
                }
            }
            continue;
        }
        if (header.kind == TK_ENDBLK) continue;
        if (header.kind == TK_SEQEND) {
            if (r.inPolyline) EndPolyline(r, parent);
            r.inPolyline = false;
            r.inInsertAttributes = false;
            FinishArray(r);
            continue;
        }
        if (r.inPolyline && header.kind != TK_VERTEX) {
            // A POLYLINE without its SEQEND ends where another kind begins.
            EndPolyline(r, parent);
        }
        if (header.kind != TK_ATTRIB) {
            r.inInsertAttributes = false;
            FinishArray(r);
        }
        r.precedingPolyline = std::exchange(r.lastPolyline, nullptr);
        r.precedingPolylineFacet = std::exchange(r.lastPolylineFacet, false);
        r.precedingInsert = std::exchange(r.lastPlacedInsert, nullptr);
        // Facets join the surface before them only while nothing else comes between.
        if ((r.precedingPolyline && header.kind != TK_HATCH) ||
            (header.kind != TK_POLYLINE && header.kind != TK_VERTEX && header.kind != TK_HATCH &&
             header.kind != TK_3DFACE))
            r.facetSurface = nullptr;
        const EntityReader read = FindReader(header.kind);
        if (!read) {
            if (!IsSheetViewport(header, body)) {
                const std::string kind = KindName(header, body);
                r.skipped.Add(kind);
                // A record of a kind the toolkit holds, kept as the file wrote it: a form of the kind
                // the toolkit's body has no place for.
                if (header.kind == TK_OTHER && TkEntitySchemaByName(body.other.dxfName))
                    ++r.refused[{kind, "a form of the kind the toolkit does not hold"}];
                else
                    ++r.unread[kind];
            }
        } else if (!read(r, header, body, parent)) {
            r.skipped.Add(KindName(header, body));
        } else {
            ++r.made;
        }
    }
    if (r.inPolyline) EndPolyline(r, parent);
    r.inPolyline = false;
    FinishArray(r);
    ReleaseTaken(r, list);
}

// The applications whose extended data the readers look for, once the database has them.
void FindApplications(Reader& r) {
    if (!r.hasFacetApp) r.hasFacetApp = TkFindAppId(r.db, "GX_FACET", &r.facetApp) != 0;
    TkClearError();
    if (!r.hasSolidApp) r.hasSolidApp = TkFindAppId(r.db, kSolidApplication, &r.solidApp) != 0;
    TkClearError();
    if (!r.hasLinkageApp) r.hasLinkageApp = TkFindAppId(r.db, kLinkageApplication, &r.linkageApp) != 0;
    TkClearError();
}

// The line types, layers, text styles and applications the database holds beyond those read, and its
// blocks not made yet, filled with their entities.
void ReadAdded(Reader& r) {
    ReadLineTypes(r);
    ReadLayers(r);
    ReadStyles(r);
    FindApplications(r);
    BlockLists lists;
    MakeBlocks(r, lists);
    if (lists.empty()) return;
    Carried aside;
    std::swap(static_cast<Carried&>(r), aside);
    for (const auto& [list, id] : lists)
        ReadEntityList(r, list, BlockGetGraphic(r.blocks, id), id);
    std::swap(static_cast<Carried&>(r), aside);
}

// A list made as it is read (a converter that writes a large drawing a piece at a time) has taken
// all it holds: the entities read leave the database, the feed appends the next ones, and what they
// brought (line types, layers, styles, blocks) is made before them. False once nothing more came.
bool ReadMore(Reader& r, TkEntityList* list) {
    if (!r.inPolyline) ReleaseTaken(r, list);
    const long added = TkFeedEntities(r.db, list);
    TkClearError();
    ReadAdded(r);
    return added > 0;
}

// A viewport looking along `direction` at `target`, showing the box of `width` by `height` about
// `centre` (view coordinates, target at their origin); null for a box or direction of no size.
ViewportStruct* NewViewport(const Vec3& target, const Vec3& direction, const double centre[2], double width,
                            double height) {
    const Vec3 n = Normalize(direction);
    if (!Finite(target) || !(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) ||
        !std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !Finite(direction) ||
        Dot(direction, direction) == 0)
        return nullptr;
    ViewportStruct* viewport = ViewportNewEx();
    CameraStruct* camera = CameraNewEx();
    if (!viewport || !camera) {
        CameraDispose(&camera);
        ViewportDispose(&viewport);
        return nullptr;
    }
    const Ocs axes = OcsOf(n);
    VertexStruct* position = VertexNewEx(target.x + n.x, target.y + n.y, target.z + n.z);
    VertexStruct* at = VertexNewEx(target.x, target.y, target.z);
    VertexStruct* up = VertexNewEx(axes.ay.x, axes.ay.y, axes.ay.z);
    CameraSetParameters(camera, position, at, up);
    VertexDispose(&position);
    VertexDispose(&at);
    VertexDispose(&up);
    ViewportSetCamera(viewport, camera);
    // A view from another side than the top also sees the model through its axes, as the host draws
    // it: the world turned into the coordinates of the extents (columns x, y and the direction,
    // the target at their origin).
    const bool top = axes.n.x == 0 && axes.n.y == 0 && axes.n.z > 0 && target.x == 0 && target.y == 0 &&
                     target.z == 0;
    if (!top) {
        Mat4 frame;
        const Vec3 columns[3] = {axes.ax, axes.ay, axes.n};
        for (int c = 0; c < 3; ++c) {
            frame.m[0 * 4 + c] = columns[c].x;
            frame.m[1 * 4 + c] = columns[c].y;
            frame.m[2 * 4 + c] = columns[c].z;
            frame.m[3 * 4 + c] = -Dot(target, columns[c]);
        }
        if (MatrixStruct* matrix = NewHostMatrix(frame)) ViewportSetMatrix(viewport, matrix);
    }
    ViewportSetSpaceMode(viewport, VIEWPORT_SPACE_MODEL);
    ViewportSetExtentsEx(viewport, centre[0] - width / 2, centre[1] - height / 2, 0, centre[0] + width / 2,
                         centre[1] + height / 2, 0, VIEWPORT_EXTENTS_MODEL);
    return viewport;
}

// VIEW records become named views; the first "*ACTIVE" VPORT the drawing's active viewport.
void ReadViews(Reader& r) {
    TkTableRecord record{};
    TkRewindTable(r.db, TK_TABLE_VIEW);
    while (TkNextTableRecord(r.db, TK_TABLE_VIEW, &record)) {
        const TkViewFields& v = record.view;
        record.name[TK_MAX_NAME - 1] = '\0';
        ViewportStruct* viewport =
            NewViewport(PointOf(v.target), PointOf(v.direction), v.center, v.width, v.height);
        if (!viewport) continue;
        NamedViewNew(r.drawing, record.name, viewport);
        ViewportDispose(&viewport);
    }
    TkRewindTable(r.db, TK_TABLE_VPORT);
    while (TkNextTableRecord(r.db, TK_TABLE_VPORT, &record)) {
        if (strcasecmp(record.name, "*ACTIVE") != 0) continue;
        const TkViewportFields& v = record.viewport;
        ViewportStruct* viewport =
            NewViewport(PointOf(v.target), PointOf(v.direction), v.center, v.height * v.aspect, v.height);
        if (viewport) HostDrawingSetActiveViewport(r.drawing, viewport);
        ViewportDispose(&viewport);
        break;
    }
    TkClearError();
}

// The file an external reference names, looked for as the references of a drawing are: the name as
// it stands when it names a file, else in the folder of the drawing's own file, else its last
// component there (a path of another machine). When none exists, the first place looked at.
std::string ReferenceFile(const std::string& drawingFile, const std::string& stored) {
    std::error_code ec;
    auto exists = [&ec](const std::string& file) { return std::filesystem::is_regular_file(file, ec); };
    const std::string native = gx::ToNativePath(stored);
    if (exists(native)) return native;
    const size_t sep = gx::LastSeparator(drawingFile);
    const std::string folder = sep == std::string::npos ? std::string() : gx::ToNativePath(drawingFile.substr(0, sep + 1));
    // A name of another machine's drive, or a path from the root, is nothing of this folder.
    const bool anchored = native.find(':') != std::string::npos || (!native.empty() && native.front() == '/');
    const std::string beside = folder + native;
    if (!anchored && exists(beside)) return beside;
    const size_t last = gx::LastSeparator(stored);
    if (last != std::string::npos && exists(folder + stored.substr(last + 1))) return folder + stored.substr(last + 1);
    return anchored ? native : beside;
}

// Each external reference read into its block by the host's loader; one that cannot be read stays
// an empty reference, and the user is told why.
void ReadReferences(Reader& r) {
    for (const auto& [name, stored] : r.references) {
        const std::string file = ReferenceFile(r.path, stored);
        std::vector<char> buffer(file.begin(), file.end());
        buffer.push_back('\0');
        char message[512] = "";
        if (!ReadXRef(name.c_str(), r.drawing, r.app, buffer.data(), 0, 0, message, sizeof message, 37, 0, 0))
            HostNotice(r.path + ": the reference " + name + " (" + stored + ") is left empty: " + message);
    }
}

// What was left out, told to the user with its count: each kind without a reader, what was refused
// with a reason, and what a reader could make nothing of; copies of arrays past the drawing's share.
void TellLeftOut(const Reader& r, int64_t copies, size_t entities) {
    auto tell = [&r](long count, const std::string& kind, const char* why) {
        HostNotice(r.path + ": " + std::to_string(count) + " " + kind + " left out: " + why);
    };
    for (const auto& [kind, count] : r.skipped.Counts()) {
        const auto unread = r.unread.find(kind);
        long rest = count;
        if (unread != r.unread.end()) {
            tell(unread->second, kind, "a kind this reader does not read");
            rest -= unread->second;
        }
        for (const auto& [what, refused] : r.refused)
            if (what.first == kind) rest -= refused;
        if (rest > 0) tell(rest, kind, "its values make no graphic");
    }
    for (const auto& [what, count] : r.refused) tell(count, what.first, what.second.c_str());
    if (r.copiesLeftOut > 0)
        HostNotice(r.path + ": " + std::to_string(r.copiesLeftOut) + " copies of array inserts left out: more than the " +
                   std::to_string(copies) + " copies the drawing's " + std::to_string(entities) + " entities allow");
}

int Run(TkDatabase* db, DrawingStruct* drawing, AppStruct* app, const char* path) {
    Reader r{};
    r.path = path ? path : "";
    r.db = db;
    r.drawing = drawing;
    r.app = app ? app : DrawingGetApp(drawing);
    r.blocks = BlocksFromDrawing(drawing);
    r.lineStyles = LineStyleGetHandle(drawing);
    r.layerZero = LayerGetID(drawing, "0");
    r.unitInMm = DrawingUnitInMm(drawing);
    TkHandle model{}, paper{};
    if (!r.blocks || !r.lineStyles || !TkSpaceBlockHandle(db, &model, 1)) return DWGTRANSLATOR_ERR_DATABASE;
    r.pointMethod = RegenMethodFromName(r.app, "KVW30POINT");
    r.pointBase = r.pointMethod ? RegenMethodGetBaseID(r.app, r.pointMethod, 0) : 0;
    r.curveMethod = RegenMethodFromName(r.app, "KVW30CURVE");
    r.solidMethod = RegenMethodFromName(r.app, "KVW60ACISSOLID");
    r.scratch = VertexNewEx();
    ReadLineTypes(r);
    ReadLayers(r);
    ReadStyles(r);
    FindApplications(r);
    ReadViews(r);
    BlockLists lists;
    MakeBlocks(r, lists);

    TkBlockRecord record{};
    TkEntityList* modelList = TkGetBlockRecord(db, model, &record) ? record.entities : nullptr;
    TkEntityList* paperList =
        TkSpaceBlockHandle(db, &paper, 0) && TkGetBlockRecord(db, paper, &record) ? record.entities : nullptr;
    Reader::Meter& meter = r.meter;
    for (const auto& entry : lists)
        meter.total += static_cast<size_t>(std::max(0L, TkListEntityCount(db, entry.first)));
    for (TkEntityList* list : {modelList, paperList})
        if (list) meter.total += static_cast<size_t>(std::max(0L, TkListEntityCount(db, list)));
    meter.running = meter.total > 0 && HostMeterState(&meter.range, &meter.from) && meter.from < meter.range;
    // Copies of arrays: a share of what the drawing holds.
    const int64_t copies = std::max<int64_t>(kLeastCopies, static_cast<int64_t>(meter.total) * kCopiesPerEntity);
    r.copiesLeft = copies;
    meter.shown = meter.from;
    for (const auto& [list, id] : lists)
        ReadEntityList(r, list, BlockGetGraphic(r.blocks, id), id);
    if (modelList) ReadEntityList(r, modelList, DrawingGetModelRoot(drawing), 0);
    if (paperList) ReadEntityList(r, paperList, DrawingGetPaperRoot(drawing), 0);
    VertexDispose(&r.scratch);
    ReadReferences(r);
    r.skipped.Trace();
    TellLeftOut(r, copies, meter.total);
    // Entities that were there, of which nothing could be taken: nothing of the drawing came in.
    return r.made == 0 && !r.skipped.Counts().empty() ? DWGTRANSLATOR_ERR_NOTHING_READ : DWGTRANSLATOR_OK;
}

} // namespace odread

extern "C" int ODREAD(const char* path, TkDatabase* database, DrawingStruct* drawing, AppStruct* app, int) {
    if (!database || !drawing) return DWGTRANSLATOR_ERR_ARGUMENT;
    return odread::Run(database, drawing, app, path);
}
