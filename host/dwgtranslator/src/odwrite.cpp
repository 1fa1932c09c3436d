// ODWRITE: a toolkit database filled from a host drawing: its line styles, layers, text fonts (as
// styles) and blocks, then the graphics of model and paper space. Each host kind goes through one
// dispatch (kGraphicWriters); the others are skipped and reported by kind.
#include "dwgtranslator.h"

#include "odcommon.h"

#include "coredb.h"
#include "dwgdb/dwgdb.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace odwrite {

using namespace odtrans;

// Translates one host drawing into a toolkit database. ODWRITE checks its arguments and calls Run,
// which builds one Writer and passes it through the stages. The line style, layer and block stages
// fill maps from host table entries to toolkit handles. The graphic writers then read those maps,
// so the tables have to be done before graphics are written. WriteChildren picks a writer by
// graphic kind, and a writer that returns false has its graphic counted in the skip report instead
// of ending the run.
struct Writer {
    TkDatabase* db;
    DrawingStruct* drawing;
    AppStruct* app;
    TableStruct* blocks;
    TableStruct* lineStyles;
    double unitInMm; // the drawing's unit, which pen widths are in
    SkipReport skipped{"ODWRITE"};
    std::unordered_map<TableEntry, TkHandle> layers;
    std::unordered_map<LONG, TkHandle> lineTypes;
    // Keyed by font name and filled on demand by StyleFor while texts are written, unlike the
    // other maps, which are filled by the table stages.
    std::unordered_map<std::string, TkHandle> styles;
    std::unordered_map<TableEntry, TkHandle> blockRecords;
    // Fallback handles that Run looks up before the tables are written, used where a host entry
    // has no match in the maps.
    TkHandle byLayer{}, byBlock{}, continuous{}, layerZero{}, standard{};
    // Zero means the host has no such regen method, and WriteCustom then writes no points.
    LONG pointMethod = 0;
    // Scratch list that Vertices refills on each call, so its content belongs to the graphic being
    // written at the moment.
    std::vector<Vec3> points;
};

using GraphicWriter = bool (*)(Writer& w, GraphicStruct* g, TkEntityList* list);

// ---- properties --------------------------------------------------------------------------------

bool Header(Writer& w, int16_t kind, GraphicStruct* g, TkEntityHeader& header, TkEntityBody& body) {
    std::memset(&header, 0, sizeof header);
    std::memset(&body, 0, sizeof body);
    // The kind is set before TkEntityDefaults, which gets the header and can tell from it which
    // body to prepare.
    header.kind = kind;
    if (!TkEntityDefaults(w.db, &header, &body)) return false;
    // Entities with no host graphic of their own (vertices, SEQEND, BLOCK and ENDBLK) stop here
    // with plain defaults. The callers add what they need.
    if (!g) return true;
    const auto layer = w.layers.find(GraphicGetLayer(g));
    // A layer that WriteLayers left out, because it had no name or was refused, has no entry in
    // the map. Its graphics go to layer 0.
    header.layer = layer != w.layers.end() ? layer->second : w.layerZero;
    header.color = ColorIndex(GraphicGetPenColor(g));
    const LONG style = GraphicGetPenStyle(g);
    // ByLayer and ByBlock are special values and not line style table entries, so they are tested
    // before the map lookup.
    if (style == HOST_LINESTYLE_BYLAYER) header.lineType = w.byLayer;
    else if (style == HOST_LINESTYLE_BYBLOCK) header.lineType = w.byBlock;
    else {
        const auto found = w.lineTypes.find(style);
        header.lineType = found != w.lineTypes.end() ? found->second : w.continuous;
    }
    header.lineWeight = LineWeight(GraphicGetPenWidth(g), w.unitInMm);
    header.invisible = (GraphicRecFlags(g) & GRAPHIC_FLAG_VISIBLE) ? 0 : 1;
    return true;
}

// The graphic's vertices in world coordinates (its own matrix applied) into w.points; false when one
// is not finite.
bool Vertices(Writer& w, GraphicStruct* g) {
    // When a point is not finite the list keeps the points read before it, so callers must not use
    // it after a false result.
    w.points.clear();
    const MatrixStruct* matrix = GraphicGetMatrix(g);
    const Mat4 m = FromHost(matrix);
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos)) {
        Vec3 p{VertexGetX(v), VertexGetY(v), VertexGetZ(v)};
        if (matrix) p = Transform(p, m);
        if (!Finite(p)) return false;
        w.points.push_back(p);
    }
    return true;
}

// Polyline vertices are separate entities that follow their polyline in the same list. Layer,
// colour, line type and weight are copied from the owner, because Header was given no graphic to
// take them from. When index is given it must hold as many values as the body's index array, since
// that whole size is copied.
bool AddVertexEntity(Writer& w, TkEntityList* list, const TkEntityHeader& owner, const Vec3& p, int16_t flags,
                     const int16_t* index = nullptr) {
    TkEntityHeader header;
    TkEntityBody body;
    if (!Header(w, TK_VERTEX, nullptr, header, body)) return false;
    header.layer = owner.layer;
    header.color = owner.color;
    header.lineType = owner.lineType;
    header.lineWeight = owner.lineWeight;
    body.vertex.position[0] = p.x;
    body.vertex.position[1] = p.y;
    body.vertex.position[2] = p.z;
    body.vertex.flags = flags;
    if (index) std::memcpy(body.vertex.index, index, sizeof body.vertex.index);
    return TkAddEntity(w.db, list, &header, &body) != 0;
}

// Ends the run of vertices that a polyline announces with verticesFollow. It must come after the
// last vertex, and takes just the layer from its owner.
bool AddSeqend(Writer& w, TkEntityList* list, const TkEntityHeader& owner) {
    TkEntityHeader header;
    TkEntityBody body;
    if (!Header(w, TK_SEQEND, nullptr, header, body)) return false;
    header.layer = owner.layer;
    return TkAddEntity(w.db, list, &header, &body) != 0;
}

// ---- graphics ----------------------------------------------------------------------------------

bool WritePlain(Writer& w, GraphicStruct* g, TkEntityList* list) {
    if (!Vertices(w, g) || w.points.size() < 2) return false;
    const bool closed = (GraphicRecClosed(g) & GRAPHIC_CLOSED) != 0;
    // The closed flag already draws the segment back to the start, so a repeated first point at
    // the end is dropped: A B C D A becomes A B C D. The comparison is exact, and a list of two
    // points is left alone.
    if (closed && w.points.size() > 2) {
        const Vec3& a = w.points.front();
        const Vec3& b = w.points.back();
        if (a.x == b.x && a.y == b.y && a.z == b.z) w.points.pop_back();
    }
    TkEntityHeader header;
    TkEntityBody body;
    // An open graphic of two points becomes a LINE. A closed one with two points still goes out as
    // a polyline.
    if (!closed && w.points.size() == 2) {
        if (!Header(w, TK_LINE, g, header, body)) return false;
        const Vec3 a = w.points[0], b = w.points[1];
        body.line.start[0] = a.x, body.line.start[1] = a.y, body.line.start[2] = a.z;
        body.line.end[0] = b.x, body.line.end[1] = b.y, body.line.end[2] = b.z;
        return TkAddEntity(w.db, list, &header, &body) != 0;
    }
    if (!Header(w, TK_POLYLINE, g, header, body)) return false;
    // In DXF flags 8 marks a 3D polyline and 1 a closed one, so a closed outline gets 9. Its
    // vertices carry the matching flag 32.
    body.polyline.flags = static_cast<int16_t>(8 | (closed ? 1 : 0));
    body.polyline.verticesFollow = 1;
    if (!TkAddEntity(w.db, list, &header, &body)) return false;
    for (const Vec3& p : w.points)
        if (!AddVertexEntity(w, list, header, p, 32)) return false;
    return AddSeqend(w, list, header);
}

bool WriteMesh(Writer& w, GraphicStruct* g, TkEntityList* list) {
    const LONG rows = GraphicRecMeshRows(g), cols = GraphicRecMeshCols(g);
    // Both counts are stored as 16-bit values, hence the limit of 32767, and their product must
    // equal the number of vertices: 3 rows by 4 columns need exactly 12. The product is taken in
    // size_t, after the range tests have ruled out negative counts.
    if (!Vertices(w, g) || rows < 2 || cols < 2 || rows > 32767 || cols > 32767 ||
        static_cast<size_t>(rows) * static_cast<size_t>(cols) != w.points.size())
        return false;
    TkEntityHeader header;
    TkEntityBody body;
    if (!Header(w, TK_POLYLINE, g, header, body)) return false;
    const WORD closed = GraphicRecClosed(g);
    // 16 marks a polygon mesh, 1 closes it in the M direction (rows) and 32 in the N direction
    // (columns). A mesh closed both ways gets 49.
    body.polyline.flags = static_cast<int16_t>(16 | ((closed & GRAPHIC_CLOSED) ? 1 : 0) |
                                               ((closed & GRAPHIC_CLOSED_COLS) ? 32 : 0));
    body.polyline.meshM = static_cast<int16_t>(rows);
    body.polyline.meshN = static_cast<int16_t>(cols);
    body.polyline.verticesFollow = 1;
    if (!TkAddEntity(w.db, list, &header, &body)) return false;
    // The vertices keep the host's order, and flag 64 marks them as mesh points.
    for (const Vec3& p : w.points)
        if (!AddVertexEntity(w, list, header, p, 64)) return false;
    return AddSeqend(w, list, header);
}

bool WriteSurface(Writer& w, GraphicStruct* g, TkEntityList* list) {
    // Vertex numbers are stored as signed 16-bit values counted from 1, so a surface of more than
    // 32767 points cannot be expressed and is refused.
    if (!Vertices(w, g) || w.points.empty() || w.points.size() > 32767) return false;
    TkEntityHeader header;
    TkEntityBody body;
    // Face records of at most four corners: a larger facet becomes a fan of them.
    std::vector<std::array<int16_t, 4>> faces;
    HostPosition pos = 0;
    const int n = static_cast<int>(w.points.size());
    for (FacetStruct* f = SurfaceFacetFirst(g, &pos); f; f = SurfaceFacetNext(g, &pos)) {
        const int count = FacetGetVertexCount(f);
        // A facet with fewer than three corners, or with an index outside the vertex list, is left
        // out on its own. The surface fails only if no facet remains.
        if (count < 3) continue;
        std::vector<int> index(static_cast<size_t>(count));
        FacetGetIndexes(f, index.data(), count);
        bool valid = true;
        for (int i : index)
            valid = valid && i >= 0 && i < n;
        if (!valid) continue;
        // Face records count vertices from 1, which leaves 0 free for "no corner", and a negative
        // number hides the edge that starts at that corner. Host index 4 becomes 5 when its edge
        // shows and -5 when it is hidden.
        auto corner = [&](int k, bool inner) {
            const int16_t value = static_cast<int16_t>(index[static_cast<size_t>(k)] + 1);
            return inner || !FacetEdgeGetIsVisible(f, k) ? static_cast<int16_t>(-value) : value;
        };
        if (count <= 4) {
            // The zeros matter for a triangle, whose fourth entry stays 0.
            std::array<int16_t, 4> face{0, 0, 0, 0};
            for (int k = 0; k < count; ++k)
                face[static_cast<size_t>(k)] = corner(k, false);
            faces.push_back(face);
            continue;
        }
        // A facet of five corners gives the triangles 0-1-2, 0-2-3 and 0-3-4. The edge from corner
        // 0 is an outline edge only in the first (k = 1), and the edge back to corner 0 only in
        // the last (k + 2 = 5). The middle edge, from k to k + 1, belongs to the outline each
        // time.
        for (int k = 1; k + 1 < count; ++k) {
            // The fan's inner edges are hidden; each face keeps the outline edges it has.
            std::array<int16_t, 4> face{corner(0, k != 1), corner(k, false), corner(k + 1, k + 2 != count), 0};
            faces.push_back(face);
        }
    }
    if (faces.empty() || faces.size() > 32767) return false;
    if (!Header(w, TK_POLYLINE, g, header, body)) return false;
    // 64 marks a polyface mesh, in which meshM holds the number of points and meshN the number of
    // faces.
    body.polyline.flags = 64;
    body.polyline.meshM = static_cast<int16_t>(w.points.size());
    body.polyline.meshN = static_cast<int16_t>(faces.size());
    body.polyline.verticesFollow = 1;
    if (!TkAddEntity(w.db, list, &header, &body)) return false;
    // Points come before faces, because the face records refer to them by position. Flags 64 and
    // 128 together mark a point, while 128 alone marks a face record, whose own position carries
    // no meaning and is set to the origin.
    for (const Vec3& p : w.points)
        if (!AddVertexEntity(w, list, header, p, 64 | 128)) return false;
    const Vec3 origin{0, 0, 0};
    for (const auto& face : faces)
        if (!AddVertexEntity(w, list, header, origin, 128, face.data())) return false;
    return AddSeqend(w, list, header);
}

bool WriteArc(Writer& w, GraphicStruct* g, TkEntityList* list) {
    ArcRecord a{};
    if (!ArcGetCRRSERotF(g, nullptr, &a)) return false;
    const MatrixStruct* matrix = GraphicGetMatrix(g);
    const Mat4 m = FromHost(matrix);
    // A matrix turns the arc's plane: its z row is the normal, its x row turns the axes in that plane.
    const Ocs ocs = matrix ? OcsOf(Vec3{m.m[8], m.m[9], m.m[10]}) : Ocs{};
    Vec3 centre{a.cx, a.cy, a.cz};
    double rotation = a.rotation;
    double scale = 1.0;
    if (matrix) {
        const Vec3 xRow{m.m[0], m.m[1], m.m[2]};
        scale = std::sqrt(Dot(xRow, xRow));
        // Circles and arcs store their centre in the coordinates of their own plane, so the centre
        // goes to world coordinates first and then into that plane.
        centre = ocs.ToOcs(Transform(centre, m));
        // The turn is the angle of the x row against the plane's axes. In the world plane an x row
        // of (0, 2, 0) doubles the radii and adds 90 degrees.
        rotation += std::atan2(Dot(xRow, ocs.ay), Dot(xRow, ocs.ax));
    }
    const double r1 = a.r1 * scale, r2 = a.r2 * scale;
    // Written as !(r > 0) so that a NaN radius is refused along with zero and negative ones.
    if (!Finite(centre) || !std::isfinite(rotation) || !(r1 > 0) || !(r2 > 0)) return false;
    TkEntityHeader header;
    TkEntityBody body;
    // The tolerance is relative to the larger radius: at 1000 the two may differ by 0.000001 and
    // still count as a circle.
    const bool circular = std::fabs(r1 - r2) <= 1e-9 * std::fmax(r1, r2);
    const int16_t kind = circular ? (a.closed ? TK_CIRCLE : TK_ARC) : TK_ELLIPSE;
    if (!Header(w, kind, g, header, body)) return false;
    if (!ocs.IsWorld()) {
        header.extrusionFlag = TK_EXTRUSION_SET;
        header.extrusion[0] = ocs.n.x, header.extrusion[1] = ocs.n.y, header.extrusion[2] = ocs.n.z;
    }
    if (kind == TK_CIRCLE) {
        body.circle.center[0] = centre.x, body.circle.center[1] = centre.y, body.circle.center[2] = centre.z;
        body.circle.radius = r1;
    } else if (kind == TK_ARC) {
        body.arc.center[0] = centre.x, body.arc.center[1] = centre.y, body.arc.center[2] = centre.z;
        body.arc.radius = r1;
        // The host angles are measured from the arc's own axis, the record's from the axis of the
        // plane, so the rotation is added to both ends.
        body.arc.startAngle = a.start + rotation;
        body.arc.endAngle = a.end + rotation;
    } else {
        // Centre and major axis in world coordinates.
        const Vec3 world = ocs.ToWorld(centre);
        // The major axis has to be the longer one, so the radii swap roles when r2 is larger. With
        // r1 = 2 and r2 = 5 the axis has length 5 and turns by 90 degrees, and the ratio is 0.4.
        const bool swap = r2 > r1;
        const double major = swap ? r2 : r1;
        const double angle = swap ? rotation + M_PI / 2 : rotation;
        const Vec3 axis = ocs.ToWorld({major * std::cos(angle), major * std::sin(angle), 0});
        body.ellipse.center[0] = world.x, body.ellipse.center[1] = world.y, body.ellipse.center[2] = world.z;
        body.ellipse.majorAxis[0] = axis.x, body.ellipse.majorAxis[1] = axis.y, body.ellipse.majorAxis[2] = axis.z;
        body.ellipse.ratio = swap ? r1 / r2 : r2 / r1;
        // After a swap the parameters count from the new major axis. A start at 90 degrees, which
        // lay on r2, becomes 0 and still names the same point.
        const double shift = swap ? -M_PI / 2 : 0.0;
        body.ellipse.startParam = a.closed ? 0.0 : a.start + shift;
        body.ellipse.endParam = a.closed ? 2 * M_PI : a.end + shift;
    }
    return TkAddEntity(w.db, list, &header, &body) != 0;
}

TkHandle StyleFor(Writer& w, const char* font) {
    // Text without a font name uses the Standard style.
    if (!font || !font[0]) return w.standard;
    const auto found = w.styles.find(font);
    if (found != w.styles.end()) return found->second;
    TkTableRecord record{};
    TkStyleDefaults(w.db, &record);
    std::snprintf(record.name, sizeof record.name, "%s", font);
    std::snprintf(record.style.fontFile, sizeof record.style.fontFile, "%s", font);
    TkHandle handle = w.standard;
    // If the style can't be added, one of that name may already exist, so it is looked up before
    // falling back to Standard.
    if (TkIsValidName(record.name) && TkAddStyle(w.db, &record)) handle = record.handle;
    else if (TkFindTableRecord(w.db, TK_TABLE_STYLE, record.name, &handle) == 0)
        handle = w.standard;
    // The fallback is remembered too, so a font that was refused is not tried again for each text.
    w.styles.emplace(font, handle);
    return handle;
}

bool WriteText(Writer& w, GraphicStruct* g, TkEntityList* list) {
    VertexStruct* at = GraphicVertexAt(g, 0);
    // The call without a buffer asks for the length. The string is then made one longer for the
    // terminating zero and cut back after the read.
    const int length = GraphicGetInfoString(g, nullptr, 0);
    if (!at || length < 0) return false;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GraphicGetInfoString(g, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    // The host's height covers the whole text, so it is divided by the number of lines: a height
    // of 10 over two lines gives 5, before the capital ratio is applied.
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    const MatrixStruct* matrix = GraphicGetMatrix(g);
    Vec3 p{VertexGetX(at), VertexGetY(at), VertexGetZ(at)};
    if (matrix) p = Transform(p, FromHost(matrix));
    char font[TK_MAX_PATH] = "";
    GraphicGetTextFont(g, font, sizeof font);
    // The host's height is the font's full height; the record's that of the capitals.
    const double height = TextGetH(g, nullptr) / lines * CapHeightRatio(font);
    const double angle = TextGetA(g, matrix);
    if (!Finite(p) || !(height > 0) || !std::isfinite(height) || !std::isfinite(angle)) return false;
    TkEntityHeader header;
    TkEntityBody body;
    if (!Header(w, TK_TEXT, g, header, body)) return false;
    TkTextBody& t = body.text;
    // Insertion and alignment get the same point, because DXF places text by the alignment point
    // once a justification other than left baseline is set.
    t.insertion[0] = t.alignment[0] = p.x;
    t.insertion[1] = t.alignment[1] = p.y;
    t.insertion[2] = t.alignment[2] = p.z;
    t.height = height;
    t.rotation = angle;
    const double xScale = TextGetXScale(g);
    t.widthFactor = xScale > 0 && std::isfinite(xScale) ? xScale : 1.0;
    const WORD just = GraphicTextGetRefPointJustEx(g);
    // Horizontal codes are 0 left, 1 centre and 2 right. Vertical codes are 0 baseline, 1 bottom,
    // 2 middle and 3 top. If several bits are set, the first one tested wins.
    t.horizontal = (just & TEXT_JUST_CENTRE) ? 1 : (just & TEXT_JUST_RIGHT) ? 2 : 0;
    t.vertical = (just & TEXT_JUST_BOTTOM) ? 1 : (just & TEXT_JUST_MIDDLE) ? 2 : (just & TEXT_JUST_TOP) ? 3 : 0;
    t.style = StyleFor(w, font);
    // One line of the text: DXF TEXT holds no line breaks.
    std::string value = text.substr(0, text.find_first_of("\r\n"));
    std::snprintf(t.value, sizeof t.value, "%s", value.c_str());
    return TkAddEntity(w.db, list, &header, &body) != 0;
}

bool WriteCustom(Writer& w, GraphicStruct* g, TkEntityList* list) {
    // A graphic of no regen method is a polyline, as the host makes its own.
    if (GraphicRecRegenID(g) == 0) return WritePlain(w, g, list);
    // Custom graphics of other regen methods return false here and are reported as skipped.
    if (!w.pointMethod || GraphicRecRegenID(g) != w.pointMethod) return false;
    if (!Vertices(w, g) || w.points.empty()) return false;
    TkEntityHeader header;
    TkEntityBody body;
    if (!Header(w, TK_POINT, g, header, body)) return false;
    body.point.position[0] = w.points[0].x;
    body.point.position[1] = w.points[0].y;
    body.point.position[2] = w.points[0].z;
    return TkAddEntity(w.db, list, &header, &body) != 0;
}

bool WriteInsert(Writer& w, GraphicStruct* g, TkEntityList* list) {
    const TableEntry block = InsertGetBlockID(g);
    const auto record = w.blockRecords.find(block);
    // Blocks that WriteBlocks refused have no record, so inserts of them are skipped as well.
    if (record == w.blockRecords.end()) return false;
    // The insert's own placement: the block's base point back onto the origin of the block.
    MatrixStruct* placed = InsertGetMatrix(g, nullptr);
    if (!placed) return false;
    Mat4 m = FromHost(placed);
    MatrixDispose(&placed);
    VertexStruct* base = VertexNewEx();
    BlockGetBasePoint(w.blocks, block, base);
    Mat4 toBase;
    // An INSERT places the block's base point at its insertion point, so the base offset is
    // combined with the placement. With a base of (10, 0, 0) and a placement that only moves by
    // (5, 0, 0), the insertion point is (15, 0, 0).
    toBase.m[12] = VertexGetX(base), toBase.m[13] = VertexGetY(base), toBase.m[14] = VertexGetZ(base);
    VertexDispose(&base);
    m = Multiply(toBase, m);
    const Vec3 xRow{m.m[0], m.m[1], m.m[2]}, yRow{m.m[4], m.m[5], m.m[6]}, zRow{m.m[8], m.m[9], m.m[10]};
    const Ocs ocs = OcsOf(zRow);
    const Vec3 t = ocs.ToOcs({m.m[12], m.m[13], m.m[14]});
    const double sx = std::sqrt(Dot(xRow, xRow)), sz = std::sqrt(Dot(zRow, zRow));
    double sy = std::sqrt(Dot(yRow, yRow));
    // Row lengths are always positive, so a mirrored placement shows only in the handedness of the
    // rows. The sign goes to the y scale, since the rotation is taken from the x row: rows
    // (1,0,0), (0,-1,0), (0,0,1) give sy = -1 and rotation 0.
    if (Dot(Cross(xRow, yRow), zRow) < 0) sy = -sy;
    const double rotation = std::atan2(Dot(xRow, ocs.ay), Dot(xRow, ocs.ax));
    if (!Finite(t) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz) || !std::isfinite(rotation))
        return false;
    TkEntityHeader header;
    TkEntityBody body;
    if (!Header(w, TK_INSERT, g, header, body)) return false;
    if (!ocs.IsWorld()) {
        header.extrusionFlag = TK_EXTRUSION_SET;
        header.extrusion[0] = ocs.n.x, header.extrusion[1] = ocs.n.y, header.extrusion[2] = ocs.n.z;
    }
    body.insert.block = record->second;
    body.insert.insertion[0] = t.x, body.insert.insertion[1] = t.y, body.insert.insertion[2] = t.z;
    // A flattened placement has a z scale of 0, which is written as 1.
    body.insert.scale[0] = sx, body.insert.scale[1] = sy, body.insert.scale[2] = sz == 0 ? 1.0 : sz;
    body.insert.rotation = rotation;
    return TkAddEntity(w.db, list, &header, &body) != 0;
}

// The writers by host kind: the one place where a kind is added.
struct KindWriter {
    BYTE kind;
    GraphicWriter write;
};
// Kinds without an entry here, such as viewport, group and image, end up in the skip report. Keep
// one entry per kind, because the lookup in WriteChildren lets the last match win.
constexpr KindWriter kGraphicWriters[] = {
    {GRAPHIC_KIND_PLAIN, WritePlain},   {GRAPHIC_KIND_ARC, WriteArc},         {GRAPHIC_KIND_MESH, WriteMesh},
    {GRAPHIC_KIND_TEXT, WriteText},     {GRAPHIC_KIND_CUSTOM, WriteCustom},   {GRAPHIC_KIND_INSERT, WriteInsert},
    {GRAPHIC_KIND_SURFACE, WriteSurface},
};

// Supplies the label under which WriteChildren counts skipped graphics, so kinds that do have a
// writer need a name as well.
std::string HostKindName(GraphicStruct* g) {
    switch (GraphicRecKind(g)) {
    case GRAPHIC_KIND_PLAIN: return "polyline";
    case GRAPHIC_KIND_ARC: return "arc";
    case GRAPHIC_KIND_MESH: return "mesh";
    case GRAPHIC_KIND_VIEWPORT: return "viewport";
    case GRAPHIC_KIND_TEXT: return "text";
    case GRAPHIC_KIND_GROUP: return "group";
    case GRAPHIC_KIND_CUSTOM: return "custom graphic";
    case GRAPHIC_KIND_IMAGE: return "image";
    case GRAPHIC_KIND_INSERT: return "insert";
    case GRAPHIC_KIND_SURFACE: return "surface";
    default: return "graphic kind " + std::to_string(GraphicRecKind(g));
    }
}

void WriteChildren(Writer& w, GraphicStruct* parent, TkEntityList* list) {
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(parent, &pos); g; g = GraphicNext(parent, &pos)) {
        const BYTE kind = GraphicRecKind(g);
        // Hidden and internal graphics are passed over without being reported.
        if (kind == GRAPHIC_KIND_HIDDEN || kind == GRAPHIC_KIND_INTERNAL) continue;
        GraphicWriter write = nullptr;
        for (const KindWriter& k : kGraphicWriters)
            if (k.kind == kind) write = k.write;
        if (!write || !write(w, g, list)) w.skipped.Add(HostKindName(g));
    }
}

// ---- tables and blocks -------------------------------------------------------------------------

TkHandle Find(Writer& w, TkTable table, const char* name) {
    // Starts as an empty handle, which is what the caller gets if the lookup stores nothing.
    TkHandle handle{};
    TkFindTableRecord(w.db, table, name, &handle);
    return handle;
}

// Must run before WriteLayers, which looks up the line types collected here.
void WriteLineStyles(Writer& w) {
    HostPosition pos = 0;
    for (TableEntry id = TableEntryFirst(w.lineStyles, &pos); id; id = TableEntryNext(w.lineStyles, &pos)) {
        char name[TK_MAX_NAME] = "";
        LineStyleGetName(w.lineStyles, id, name, sizeof name);
        double dashes[TK_MAX_DASHES];
        const int count = LineStyleGetPattern(w.lineStyles, id, dashes, TK_MAX_DASHES);
        // A style with no dashes or no name is mapped to Continuous, so graphics and layers that
        // use it still find an entry.
        if (count <= 0 || !name[0]) {
            w.lineTypes[id] = w.continuous;
            continue;
        }
        TkTableRecord record{};
        TkLineTypeDefaults(w.db, &record);
        std::snprintf(record.name, sizeof record.name, "%s", name);
        record.lineType.dashCount = static_cast<int16_t>(count);
        double length = 0;
        for (int i = 0; i < count; ++i) {
            record.lineType.dashes[i] = std::isfinite(dashes[i]) ? dashes[i] : 0.0;
            // Gaps are negative in a dash list, so absolute values are summed: 6, -3 gives a
            // pattern length of 9.
            length += std::fabs(record.lineType.dashes[i]);
        }
        record.lineType.patternLength = length;
        TkHandle handle = w.continuous;
        if (TkIsValidName(record.name) && TkAddLineType(w.db, &record)) handle = record.handle;
        w.lineTypes[id] = handle;
    }
}

void WriteLayers(Writer& w) {
    TableStruct* layers = LayerGetHandle(w.drawing);
    HostPosition pos = 0;
    for (TableEntry id = TableEntryFirst(layers, &pos); id; id = TableEntryNext(layers, &pos)) {
        char name[TK_MAX_NAME] = "";
        LayerGetName(w.drawing, id, name, sizeof name);
        if (!name[0]) continue;
        int16_t colour = ColorIndex(LayerGetColor(w.drawing, id));
        // 0 and 256 stand for ByBlock and ByLayer, which mean nothing for a layer itself, so
        // colour 7 is used.
        if (colour == 0 || colour == 256) colour = 7;
        // A negative colour marks a layer that is switched off: 3 becomes -3. This works because 0
        // was replaced just before.
        if (!LayerGetVisible(w.drawing, id)) colour = static_cast<int16_t>(-colour);
        const LONG style = LayerGetType(w.drawing, id);
        const auto lineType = w.lineTypes.find(style);
        const int16_t weight = LineWeight(LayerGetWidth(w.drawing, id), w.unitInMm);
        TkHandle existing{};
        // A layer the database already has is updated in place. Its record is read first, so that
        // the fields not set here keep their values.
        if (TkFindTableRecord(w.db, TK_TABLE_LAYER, name, &existing)) {
            TkTableRecord record{};
            if (TkGetTableRecord(w.db, existing, &record)) {
                record.layer.color = colour;
                record.layer.lineType = lineType != w.lineTypes.end() ? lineType->second : w.continuous;
                record.layer.lineWeight = weight;
                TkReplaceTableRecord(w.db, &record);
            }
            w.layers[id] = existing;
            continue;
        }
        TkTableRecord record{};
        TkLayerDefaults(w.db, &record);
        std::snprintf(record.name, sizeof record.name, "%s", name);
        record.layer.color = colour;
        record.layer.lineType = lineType != w.lineTypes.end() ? lineType->second : w.continuous;
        record.layer.lineWeight = weight;
        if (TkIsValidName(record.name) && TkAddLayer(w.db, &record)) w.layers[id] = record.handle;
        else w.skipped.Add("layer");
    }
}

bool AddBlockEntity(Writer& w, TkEntityList* list, int16_t kind, const char* name, const Vec3& base) {
    TkEntityHeader header;
    TkEntityBody body;
    if (!Header(w, kind, nullptr, header, body)) return false;
    // Name and base point belong to BLOCK only. For ENDBLK both arguments are ignored.
    if (kind == TK_BLOCK) {
        std::snprintf(body.block.name, sizeof body.block.name, "%s", name);
        body.block.base[0] = base.x, body.block.base[1] = base.y, body.block.base[2] = base.z;
    }
    return TkAddEntity(w.db, list, &header, &body) != 0;
}

void WriteBlocks(Writer& w) {
    std::vector<std::pair<TableEntry, TkEntityList*>> made;
    HostPosition pos = 0;
    for (TableEntry id = TableEntryFirst(w.blocks, &pos); id; id = TableEntryNext(w.blocks, &pos)) {
        char name[TK_MAX_NAME] = "";
        TableEntryGetName(w.blocks, id, name, sizeof name);
        TkBlockRecord record{};
        TkBlockRecordDefaults(&record);
        std::snprintf(record.name, sizeof record.name, "%s", name);
        // Names starting with an asterisk are reserved in DWG for space and anonymous blocks, so
        // such blocks are not created from the host's table.
        if (!name[0] || name[0] == '*' || !TkIsValidName(name) || !TkAddBlockRecord(w.db, &record)) {
            w.skipped.Add("block");
            continue;
        }
        w.blockRecords[id] = record.handle;
        made.emplace_back(id, record.entities);
    }
    // The members after every block exists, so that inserts of later blocks find theirs.
    for (const auto& [id, list] : made) {
        char name[TK_MAX_NAME] = "";
        TableEntryGetName(w.blocks, id, name, sizeof name);
        VertexStruct* base = VertexNewEx();
        BlockGetBasePoint(w.blocks, id, base);
        const Vec3 at{VertexGetX(base), VertexGetY(base), VertexGetZ(base)};
        VertexDispose(&base);
        // BLOCK, the members and ENDBLK go into the list in this order. A block without a graphic
        // root still gets its opening and closing entities, and a base point that is not finite
        // becomes the origin.
        AddBlockEntity(w, list, TK_BLOCK, name, Finite(at) ? at : Vec3{});
        if (GraphicStruct* root = BlockGetGraphic(w.blocks, id)) WriteChildren(w, root, list);
        AddBlockEntity(w, list, TK_ENDBLK, name, {});
    }
}

int Run(TkDatabase* db, DrawingStruct* drawing, AppStruct* app) {
    Writer w{};
    w.db = db;
    w.drawing = drawing;
    w.app = app ? app : DrawingGetApp(drawing);
    w.blocks = BlocksFromDrawing(drawing);
    w.lineStyles = LineStyleGetHandle(drawing);
    w.unitInMm = DrawingUnitInMm(drawing);
    TkHandle model{}, paper{};
    // These checks come before the first write, so an error return leaves the database's tables
    // and entities as they were.
    if (!w.blocks || !w.lineStyles || !TkSpaceBlockHandle(db, &model, 1) || !TkSpaceBlockHandle(db, &paper, 0))
        return DWGTRANSLATOR_ERR_DATABASE;
    // The fixed handles are needed by the table stages below: WriteLineStyles falls back on
    // Continuous from its first entry on.
    w.byLayer = Find(w, TK_TABLE_LTYPE, "ByLayer");
    w.byBlock = Find(w, TK_TABLE_LTYPE, "ByBlock");
    w.continuous = Find(w, TK_TABLE_LTYPE, "Continuous");
    w.layerZero = Find(w, TK_TABLE_LAYER, "0");
    w.standard = Find(w, TK_TABLE_STYLE, "Standard");
    w.pointMethod = RegenMethodFromName(w.app, "KVW30POINT");
    WriteLineStyles(w);
    WriteLayers(w);
    WriteBlocks(w);
    TkBlockRecord record{};
    if (TkGetBlockRecord(db, model, &record) && record.entities)
        WriteChildren(w, DrawingGetModelRoot(drawing), record.entities);
    if (TkGetBlockRecord(db, paper, &record) && record.entities)
        WriteChildren(w, DrawingGetPaperRoot(drawing), record.entities);
    // Skipped items appear only in this report. The result is OK even when some graphics could not
    // be written.
    w.skipped.Trace();
    return DWGTRANSLATOR_OK;
}

} // namespace odwrite

extern "C" int ODWRITE(const char*, TkDatabase* database, DrawingStruct* drawing, AppStruct* app, int, int) {
    // The app may be null, as Run then takes it from the drawing.
    if (!database || !drawing) return DWGTRANSLATOR_ERR_ARGUMENT;
    return odwrite::Run(database, drawing, app);
}
