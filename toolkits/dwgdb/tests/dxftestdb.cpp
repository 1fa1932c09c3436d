/*
 * Builds test databases entity by entity through the toolkit API, saves them to bytes and sums up
 * their contents as text. StartToolkit has to run first, because it installs the hooks that the
 * "mem:" paths rely on. BuildEveryKind then adds table records, blocks and entities in dependency
 * order, since later objects store the handles of earlier ones. Adder carries each entity from
 * defaults to the list, while variable-length parts travel in separately packed data buffers.
 * SaveBytes and CountsByKind work on any open database, and the in-memory files are shared with
 * the hooks.
 */
#include "dxftestdb.h"

#include "dxftesthooks.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace dxftest {

// The closing nullptr is the only end mark: the 3DSOLID step walks the array until it meets it, so
// it must stay last.
const char* const kSatBlock[] = {
    "700 0 1 0 ",
    "@10 gx SAT kit @12 ACIS 7.00 NT @24 Thu Jan 01 00:00:00 2026 ",
    "1 9.9999999999999995e-07 1e-10 ",
    "body $-1 -1 $-1 $1 $-1 $-1 #",
    "lump $-1 -1 $-1 $-1 $2 $0 #",
    "shell $-1 -1 $-1 $-1 $-1 $3 $-1 $1 #",
    "face $-1 -1 $-1 $-1 $-1 $2 $-1 $4 forward single #",
    "plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #",
    "End-of-ACIS-data ",
    nullptr,
};

// Can be called repeatedly: initialisation is skipped the second time, but the hooks are installed
// again, which also resets their counters and armed failures.
void StartToolkit(bool withStream) {
    Install(withStream);
    // The file exists only in the in-memory map, so it has to be stored before TkInitialize asks
    // for it by name.
    MemoryFiles()["mem:adinit.dat"] = "adinit";
    if (!TkIsInitialized()) {
        int16_t error = 0;
        TkInitialize("mem:adinit.dat", &error);
    }
    TkAcceptAllVersions(1);
    // Without the read stream its hook slots stay empty, so the load callbacks are left out too.
    if (withStream) TkInstallStandardLoadCallbacks();
}

namespace {

TkEntityList* SpaceList(TkDatabase* db) {
    TkHandle h{};
    TkSpaceBlockHandle(db, &h, 1);
    TkBlockRecord r{};
    TkGetBlockRecord(db, h, &r);
    return r.entities;
}

// Adds entities to one list using a single reused header and body. Call Start, set fields, then
// Add. The reference from Start always points at the same body, so an earlier reference describes
// the new entity after the next Start.
struct Adder {
    TkDatabase* db;
    TkEntityList* list;
    TkEntityHeader header{};
    std::unique_ptr<TkEntityBody> body = std::make_unique<TkEntityBody>();

    // Clearing the header keeps the layer, colour and extended data of the previous entity from
    // carrying over. The kind must be set before the defaults are asked for, as they depend on it.
    TkEntityBody& Start(int kind) {
        header = TkEntityHeader{};
        header.kind = static_cast<int16_t>(kind);
        TkEntityDefaults(db, &header, body.get());
        return *body;
    }
    // The handle is read from the header after the add, so it can be stored in entities that refer
    // to this one.
    TkHandle Add() {
        TkAddEntity(db, list, &header, body.get());
        return header.handle;
    }
};

// Packs the values back to back without a count. The entity must carry matching counts itself, for
// example 9 doubles for 3 vertices of 3 values.
TkDataBuffer* Doubles(const std::vector<double>& values) {
    TkDataBuffer* b = TkNewDataBuffer(4096);
    TkDataWriter* w = TkOpenDataBuffer(b, 0);
    TkWriteData(w, values.data(), values.size() * sizeof(double));
    TkCloseDataBuffer(w);
    return b;
}

// Creates the block record and puts the opening BLOCK entity first in its list. The caller adds
// the contents and then calls EndBlock, so that the list reads BLOCK, contents, ENDBLK. The list
// is valid only after the record has been added.
TkHandle AddBlock(TkDatabase* db, const char* name, TkEntityList** list) {
    TkBlockRecord r{};
    TkBlockRecordDefaults(&r);
    std::strcpy(r.name, name);
    TkAddBlockRecord(db, &r);
    *list = r.entities;
    Adder a{db, r.entities};
    TkEntityBody& b = a.Start(TK_BLOCK);
    std::strcpy(b.block.name, name);
    // With the base point at x = 1, that point of the block, not its origin, lands on the
    // insertion point of an INSERT.
    b.block.base[0] = 1;
    a.Add();
    return r.handle;
}

void EndBlock(TkDatabase* db, TkEntityList* list) {
    Adder a{db, list};
    a.Start(TK_ENDBLK);
    a.Add();
}

} // namespace

// Does for mixed integers and doubles what Doubles does for plain doubles: the bytes go in exactly
// as packed, with no padding between fields.
TkDataBuffer* RawBytes::Buffer() const {
    TkDataBuffer* b = TkNewDataBuffer(4096);
    TkDataWriter* w = TkOpenDataBuffer(b, 0);
    TkWriteData(w, bytes.data(), bytes.size());
    TkCloseDataBuffer(w);
    return b;
}

// Packs one closed path. The second integer is the number of edges that follow, and each edge
// starts with a byte for its kind: 1 line, 3 elliptic arc, 4 spline. Each edge starts where the
// one before ends: (0,0) to (4,0), on to (4,4), and back to (0,0).
RawBytes HatchPaths() {
    RawBytes r;
    r.I32(1).I32(3);
    r.I8(1).D({0, 0, 4, 0});
    // Centre (4,2), major axis (0,-2), ratio 0.5, from angle 0 to pi: the arc starts at (4,0),
    // where the line ended, and stops at (4,4).
    r.I8(3).D({4, 2, 0, -2, 0.5, 0, 3.141592653589793}).I16(1);
    // Degree 2, rational, not periodic, then 6 knots and 3 control points, which fits 3 + 2 + 1 =
    // 6. The control points follow as x, y, weight, so the middle one is (2,5) with weight 0.5.
    r.I8(4).I32(2).I16(1).I16(0).I32(6).I32(3).D({0, 0, 0, 1, 1, 1});
    r.D({4, 4, 1, 2, 5, 0.5, 0, 0, 1});
    r.I32(0);
    return r;
}

// Packs two pattern lines as angle, base point, offset to the next parallel line, dash count and
// dashes. The first runs at 45 degrees without dashes; the second is horizontal with a dash of 1
// and a gap of 0.5. The hatch's lineCount must agree.
RawBytes HatchLines() {
    RawBytes r;
    r.D({0.78539816339744828, 0, 0, -0.5, 0.5}).I16(0);
    r.D({0, 1, 0, 0, 2}).I16(2).D({1, -0.5});
    return r;
}

// Answers null when no database can be created; otherwise the caller must close the result, for
// instance by holding it in a Db.
TkDatabase* BuildEveryKind() {
    TkDatabase* db = TkNewDatabase(nullptr, nullptr, 0, 7);
    if (!db) return nullptr;
    const double pi = std::numbers::pi;

    TkTableRecord lt{};
    TkLineTypeDefaults(db, &lt);
    std::strcpy(lt.name, "Dashed");
    std::strcpy(lt.lineType.description, "__ __ __");
    lt.lineType.dashCount = 2;
    // The pattern length is the sum of the absolute dash values, 0.5 + 0.25 = 0.75; a negative
    // dash is a gap.
    lt.lineType.patternLength = 0.75;
    lt.lineType.dashes[0] = 0.5;
    lt.lineType.dashes[1] = -0.25;
    TkAddLineType(db, &lt);
    TkTableRecord layer{};
    TkLayerDefaults(db, &layer);
    std::strcpy(layer.name, "Walls");
    layer.layer.color = 3;
    // The line type gets its handle when it is added, so it has to be added before the layer that
    // names it.
    layer.layer.lineType = lt.handle;
    TkAddLayer(db, &layer);
    TkTableRecord app{};
    TkTableRecordDefaults(db, TK_TABLE_APPID, &app);
    std::strcpy(app.name, "GXTEST");
    TkAddAppId(db, &app);

    // Nested blocks: INNER holds a line and a circle, OUTER inserts INNER twice.
    TkEntityList* inner = nullptr;
    TkHandle innerHandle = AddBlock(db, "INNER", &inner);
    {
        Adder a{db, inner};
        TkEntityBody& b = a.Start(TK_LINE);
        b.line.end[0] = 2;
        b.line.end[1] = 1;
        a.Add();
        TkEntityBody& c = a.Start(TK_CIRCLE);
        c.circle.radius = 0.5;
        a.Add();
        EndBlock(db, inner);
    }
    TkEntityList* outer = nullptr;
    TkHandle outerHandle = AddBlock(db, "OUTER", &outer);
    {
        Adder a{db, outer};
        // Places the inner block at x = 0 and x = 3, both turned by 30 degrees.
        for (int i = 0; i < 2; ++i) {
            TkEntityBody& b = a.Start(TK_INSERT);
            b.insert.block = innerHandle;
            b.insert.insertion[0] = 3.0 * i;
            b.insert.rotation = pi / 6;
            a.Add();
        }
        EndBlock(db, outer);
    }

    // From here on this Adder appends to the model space list, so the order of the blocks below is
    // the order of the entities in the drawing.
    Adder a{db, SpaceList(db)};
    {
        TkEntityBody& b = a.Start(TK_LINE);
        b.line.start[0] = 0.1;
        b.line.start[1] = 0.2;
        b.line.end[0] = 10.5;
        b.line.end[1] = -3.25;
        b.line.end[2] = 1e-3;
        a.header.layer = layer.handle;
        a.header.color = 1;
        TkDataBuffer* x = TkNewDataBuffer(256);
        TkDataWriter* w = TkOpenDataBuffer(x, 0);
        // Extended data opens with the application, given by handle, so GXTEST must already be
        // registered. The 1002 braces have to pair up.
        TkWriteDataItem(w, 1001, app.handle);
        TkWriteDataItem(w, 1000, "note: x^2 \xE9");
        TkWriteDataItem(w, 1002, "{");
        TkWriteDataItem(w, 1070, int32_t{42});
        // The value -100000 does not fit the 16 bits of group 1070, so it needs the 32-bit group
        // 1071.
        TkWriteDataItem(w, 1071, int32_t{-100000});
        TkWriteDataItem(w, 1040, 2.5);
        TkWriteDataItem(w, 1010, 1.0, 2.0, 3.0);
        // Binary data needs its explicit length of 3, because nothing in the bytes marks their
        // end.
        TkWriteDataItem(w, 1004, "\x01\x02\xFF", 3);
        TkWriteDataItem(w, 1002, "}");
        TkCloseDataBuffer(w);
        a.header.xdata = x;
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_POINT);
        b.point.position[0] = 5;
        b.point.position[1] = 6;
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_CIRCLE);
        b.circle.center[0] = 1;
        b.circle.radius = 2.5;
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_ARC);
        b.arc.center[1] = 1;
        b.arc.radius = 4;
        // Angles are in radians: this arc runs from 45 to 180 degrees.
        b.arc.startAngle = pi / 4;
        b.arc.endAngle = pi;
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_ELLIPSE);
        b.ellipse.center[0] = 7;
        b.ellipse.majorAxis[0] = 3;
        b.ellipse.majorAxis[1] = 0;
        b.ellipse.ratio = 0.5;
        a.Add();
    }
    // Kept outside the block because the LEADER further down stores this handle as its annotation.
    TkHandle text{};
    {
        TkEntityBody& b = a.Start(TK_TEXT);
        b.text.insertion[0] = 1;
        b.text.insertion[1] = 2;
        b.text.height = 0.35;
        b.text.rotation = pi / 2;
        // A caret introduces a control character in DXF text and \xE9 lies outside ASCII, so
        // neither can be written out as a plain character.
        std::strcpy(b.text.value, "Caf\xE9 x^2 50%");
        text = a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_LWPOLYLINE);
        b.lwpolyline.count = 3;
        b.lwpolyline.flags = 1;
        b.lwpolyline.layout = TK_LWPOLY_BULGES;
        // With the bulge layout each vertex is x, y, bulge. The bulge is the tangent of a quarter
        // of the arc's angle, so 0.5 on the second vertex bends the segment from (4,0) to (4,3)
        // through about 106 degrees.
        b.lwpolyline.vertices = Doubles({0, 0, 0, 4, 0, 0.5, 4, 3, 0});
        a.Add();
    }
    {
        // A 2D polyline.
        TkEntityBody& p = a.Start(TK_POLYLINE);
        p.polyline.flags = 0;
        // Announces that VERTEX entities come next in the same list. They must directly follow the
        // POLYLINE and end with a SEQEND.
        p.polyline.verticesFollow = 1;
        a.Add();
        for (int i = 0; i < 3; ++i) {
            TkEntityBody& v = a.Start(TK_VERTEX);
            v.vertex.position[0] = i;
            v.vertex.position[1] = i * i;
            a.Add();
        }
        a.Start(TK_SEQEND);
        a.Add();
    }
    {
        // A polyface mesh: four vertices, two faces.
        TkEntityBody& p = a.Start(TK_POLYLINE);
        p.polyline.flags = 64;
        // For a polyface mesh these hold the number of vertices and of faces, 4 and 2, and must
        // match the two loops below.
        p.polyline.meshM = 4;
        p.polyline.meshN = 2;
        p.polyline.verticesFollow = 1;
        a.Add();
        const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
        for (const auto& c : corners) {
            TkEntityBody& v = a.Start(TK_VERTEX);
            std::memcpy(v.vertex.position, c, sizeof c);
            v.vertex.flags = 128 | 64;
            a.Add();
        }
        // Indices count from 1 in the order the corners were added, so the corners must come
        // first. A negative index hides the edge starting at that vertex: -4 still means corner 4,
        // but its edge back to corner 1 is not shown.
        const int16_t faces[2][3] = {{1, 2, 3}, {1, 3, -4}};
        for (const auto& f : faces) {
            TkEntityBody& v = a.Start(TK_VERTEX);
            v.vertex.flags = 128;
            for (int k = 0; k < 3; ++k) v.vertex.index[k] = f[k];
            a.Add();
        }
        a.Start(TK_SEQEND);
        a.Add();
    }
    {
        // A 3 x 2 polygon mesh.
        TkEntityBody& p = a.Start(TK_POLYLINE);
        p.polyline.flags = 16;
        p.polyline.meshM = 3;
        p.polyline.meshN = 2;
        p.polyline.verticesFollow = 1;
        a.Add();
        // The n index runs fastest: (0,0), (0,1), (1,0) and so on, 3 x 2 = 6 vertices in all. The
        // last has z = 0.5 * 2 * 1 = 1.
        for (int m = 0; m < 3; ++m)
            for (int n = 0; n < 2; ++n) {
                TkEntityBody& v = a.Start(TK_VERTEX);
                v.vertex.position[0] = m;
                v.vertex.position[1] = n;
                v.vertex.position[2] = 0.5 * m * n;
                v.vertex.flags = 64;
                a.Add();
            }
        a.Start(TK_SEQEND);
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_INSERT);
        // Gives two levels of nesting. With scale 2 and the base point at x = 1, the inner inserts
        // at x = 0 and 3 land at 20 + 2 * (0 - 1) = 18 and 20 + 2 * (3 - 1) = 24.
        b.insert.block = outerHandle;
        b.insert.insertion[0] = 20;
        b.insert.scale[0] = 2;
        b.insert.scale[1] = 2;
        a.Add();
    }
    {
        // A rational cubic spline: 4 control points, 8 knots, and 2 fit points.
        TkEntityBody& b = a.Start(TK_SPLINE);
        b.spline.flags = 8 | 4;
        b.spline.degree = 3;
        b.spline.knotCount = 8;
        b.spline.controlCount = 4;
        b.spline.fitCount = 0;
        b.spline.normal[2] = 1;
        // The knots come first, then each control point as x, y, z, weight: 8 + 4 * 4 = 24
        // doubles. The knot count follows from 4 control points + degree 3 + 1 = 8.
        b.spline.data = Doubles({0, 0, 0, 0, 1, 1, 1, 1,             //
                                 0, 0, 0, 1, 1, 2, 0, 0.5,           //
                                 2, 2, 0, 0.5, 3, 0, 0, 1});
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_3DSOLID);
        b.solid3d.version = 1;
        TkDataBuffer* d = TkNewDataBuffer(1024);
        TkDataWriter* w = TkOpenDataBuffer(d, 0);
        for (const char* const* line = kSatBlock; *line; ++line) TkWriteTextItem(w, *line);
        TkCloseDataBuffer(w);
        b.solid3d.data = d;
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_OLE2FRAME);
        std::vector<unsigned char> bytes(70000);
        // A computed pattern gives the same bytes on every run without a data file; byte 1, for
        // instance, is 7919 >> 3 = 989, cut to 221.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 7919u) >> 3);
        TkDataBuffer* d = TkNewDataBuffer(8192);
        TkDataWriter* w = TkOpenDataBuffer(d, 0);
        TkWriteData(w, bytes.data(), bytes.size());
        TkCloseDataBuffer(w);
        // Must equal the number of bytes written to the buffer.
        b.ole2frame.length = 70000;
        b.ole2frame.upperLeft[1] = 10;
        b.ole2frame.lowerRight[0] = 10;
        b.ole2frame.data = d;
        a.Add();
    }
    {
        // A rotated dimension with a text override and a two-line angular one.
        TkEntityBody& b = a.Start(TK_DIMENSION);
        b.dimension.flags = 128;
        const double p13[3] = {0, 0, 0}, p14[3] = {4, 0, 0}, p10[3] = {4, 1.5, 0};
        std::memcpy(b.dimension.point13, p13, sizeof p13);
        std::memcpy(b.dimension.point14, p14, sizeof p14);
        std::memcpy(b.dimension.definition, p10, sizeof p10);
        b.dimension.textMidpoint[0] = 2;
        b.dimension.textMidpoint[1] = 1.75;
        b.dimension.rotation = pi / 8;
        // The "<>" stands for the measured value, so the override only adds the unit after it.
        std::strcpy(b.dimension.text, "<> mm");
        a.Add();
        TkEntityBody& c = a.Start(TK_DIMENSION);
        c.dimension.flags = 2 | 128;
        // The first line runs from point 13 to 14, the second from point 15 to the definition
        // point, and point 16 places the arc. Here that is the right angle between the x and y
        // axes, with the arc through (2,2).
        const double q13[3] = {0, 0, 0}, q14[3] = {3, 0, 0}, q15[3] = {0, 0, 0}, q16[3] = {2, 2, 0}, q10[3] = {0, 3, 0};
        std::memcpy(c.dimension.point13, q13, sizeof q13);
        std::memcpy(c.dimension.point14, q14, sizeof q14);
        std::memcpy(c.dimension.point15, q15, sizeof q15);
        std::memcpy(c.dimension.point16, q16, sizeof q16);
        std::memcpy(c.dimension.definition, q10, sizeof q10);
        a.Add();
    }
    {
        TkEntityBody& b = a.Start(TK_LEADER);
        b.leader.count = 3;
        b.leader.annotationType = 2;
        b.leader.annotation = text;
        b.leader.horizontal[0] = -1;
        // These triples are x, y, z, unlike the x, y, bulge of the LWPOLYLINE above.
        b.leader.vertices = Doubles({0, 0, 0, 1, 1, 0, 3, 1, 0});
        a.Add();
    }
    {
        // A three-line multiline of its own style, entered into the style dictionary.
        TkMlineStyle style{};
        TkMlineStyleDefaults(db, &style);
        std::strcpy(style.name, "Triple");
        style.flags = 1 | 16;
        style.fillColor = 4;
        style.elementCount = 3;
        // Elements run from offset 1 down to -1, the same order in which the MLINE data below
        // lists its lines. Colour 256 means by layer and 0 by block.
        style.elements[0] = TkMlineStyleElement{1, 1, 1};
        style.elements[1] = TkMlineStyleElement{0, 256, TK_MLINE_BYLAYER};
        style.elements[2] = TkMlineStyleElement{-1, 0, TK_MLINE_BYBLOCK};
        TkAddMlineStyle(db, &style);
        TkHandle dictionary{};
        TkFindNamedObject(db, "ACAD_MLINESTYLE", &dictionary);
        TkDictionaryEntry entries[8];
        // Reading at most 7 entries into 8 slots leaves room to append the new style. The old
        // entries are written back along with it, so the styles already listed stay in the
        // dictionary.
        const long n = TkDictionaryEntries(db, dictionary, entries, 7);
        std::strcpy(entries[n].name, "Triple");
        entries[n].handle = style.handle;
        TkSetDictionaryEntries(db, dictionary, entries, n + 1);

        TkEntityBody& b = a.Start(TK_MLINE);
        b.mline.style = style.handle;
        b.mline.justification = 1;
        b.mline.vertexCount = 2;
        b.mline.lineCount = 3;
        b.mline.start[0] = 0;
        b.mline.start[1] = 10;
        TkDataBuffer* d = TkNewDataBuffer(1024);
        TkDataWriter* w = TkOpenDataBuffer(d, 0);
        // Each vertex is written as its point, direction and miter vectors, then for every line a
        // count, that many values, and a fill count of zero. Vertex 0 takes 72 + 36 + 2 * 20 = 148
        // bytes and vertex 1 takes 72 + 3 * 20 = 132.
        for (int v = 0; v < 2; ++v) {
            const double frame[9] = {5.0 * v, 10, 0, 1, 0, 0, 0, 1, 0};
            TkWriteData(w, frame, sizeof frame);
            for (int line = 0; line < 3; ++line) {
                const double offset = 1.0 - line;
                const bool broken = v == 0 && line == 0;
                const int16_t count = broken ? 4 : 2;
                TkWriteData(w, &count, sizeof count);
                // The first value is the line's offset, the rest are distances along it. The
                // broken line writes all four, so it is drawn from 0 to 1 and resumes at 2.5; the
                // others write only the offset and the start.
                const double values[4] = {offset, 0, 1, 2.5};
                TkWriteData(w, values, sizeof(double) * static_cast<size_t>(count));
                const int16_t fills = 0;
                TkWriteData(w, &fills, sizeof fills);
            }
        }
        TkCloseDataBuffer(w);
        b.mline.data = d;
        a.Add();
    }
    {
        // A pattern-filled HATCH of line, elliptic and spline edges, and a solid one.
        TkEntityBody& b = a.Start(TK_HATCH);
        TkHatchBody& h = b.hatch;
        std::strcpy(h.pattern, "_USER");
        h.solid = 0;
        h.patternType = 0;
        h.elevation[2] = 2;
        // The path and line counts describe the packed buffers, so a change in HatchPaths or
        // HatchLines must be made here as well.
        h.pathCount = 1;
        h.paths = HatchPaths().Buffer();
        h.angle = pi / 6;
        h.scale = 2;
        h.lineCount = 2;
        h.lines = HatchLines().Buffer();
        h.pixelSize = 0.25;
        h.seedCount = 1;
        a.Add();
        TkEntityBody& s = a.Start(TK_HATCH);
        std::strcpy(s.hatch.pattern, "_U");
        s.hatch.pathCount = 1;
        RawBytes square;
        square.I32(1).I32(4);
        // The fifth corner repeats the first, so edge i can run from corner i to i + 1 and the
        // fourth edge closes the square.
        const double corners[5][2] = {{10, 0}, {12, 0}, {12, 2}, {10, 2}, {10, 0}};
        for (int i = 0; i < 4; ++i)
            square.I8(1).D({corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1]});
        square.I32(0);
        s.hatch.paths = square.Buffer();
        s.hatch.seedCount = 1;
        a.header.color = 3;
        a.Add();
    }
    {
        // An IMAGE of a 3 x 2 picture and its definition in the image dictionary.
        TkImageDef def{};
        TkImageDefDefaults(db, &def);
        std::strcpy(def.fileName, "/pictures/logo.bmp");
        def.size[0] = 3;
        def.size[1] = 2;
        TkHandle images{};
        TkAddDictionary(db, TkHandle{}, nullptr, 0, &images);
        TkDictionaryEntry root[16];
        // Appends to the root dictionary the same way as for the multiline style: 15 entries at
        // most, leaving the last of 16 slots for the new one.
        const long n = TkDictionaryEntries(db, TkRootDictionary(db), root, 15);
        std::strcpy(root[n].name, "ACAD_IMAGE_DICT");
        root[n].handle = images;
        TkSetDictionaryEntries(db, TkRootDictionary(db), root, n + 1);
        // The owner must be set before the definition is added, while its dictionary entry can
        // only be written afterwards, once it has a handle.
        def.owner = images;
        TkAddImageDef(db, &def);
        TkDictionaryEntry entry{};
        std::strcpy(entry.name, "logo");
        entry.handle = def.handle;
        TkSetDictionaryEntries(db, images, &entry, 1);
        TkEntityBody& b = a.Start(TK_IMAGE);
        TkImageBody& i = b.image;
        i.insertion[0] = 20;
        i.insertion[1] = 5;
        // The u and v vectors span one pixel, so 3 x 2 pixels at 0.5 cover 1.5 by 1 drawing units.
        i.u[0] = 0.5;
        i.v[1] = 0.5;
        i.size[0] = 3;
        i.size[1] = 2;
        i.imageDef = def.handle;
        // The clip corners are in pixels with pixel centres on whole numbers, so (-0.5,-0.5) to
        // (2.5,1.5) takes in the full 3 x 2 picture.
        i.clip[0][0] = i.clip[0][1] = -0.5;
        i.clip[1][0] = 2.5;
        i.clip[1][1] = 1.5;
        a.Add();
    }
    TkHandle site{};
    TkAddExternalBlock(db, "/designs/site.dwg", "SITE", 0, &site);
    return db;
}

std::string SaveBytes(TkDatabase* db, const std::string& path) {
    // Removes the result of an earlier save under the same name, so that old bytes cannot pass for
    // new ones.
    MemoryFiles().erase(path);
    if (!TkSaveFile(db, path.c_str(), 0, 7, 1, 12, 1, 1)) return "";
    // A "mem:" path was written through the hooks and lives in the map; other paths are read back
    // from disk, giving an empty string if the file cannot be opened.
    if (path.rfind("mem:", 0) == 0) return MemoryFiles()[path];
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
        std::fclose(f);
    }
    return bytes;
}

// Walks the block records and their entity lists and answers text such as "ARC=1 CIRCLE=1 ",
// sorted by name because the map is ordered, with a space after every entry. Equal contents
// therefore give equal strings whatever the order of the entities.
std::string CountsByKind(TkDatabase* db, bool modelSpaceOnly) {
    std::map<std::string, int> counts;
    TkEntityHeader h{};
    auto body = std::make_unique<TkEntityBody>();
    TkBlockRecord r{};
    // The walk position is kept in the database, not here, so it must be rewound before the loop;
    // the same holds for each entity list.
    TkRewindBlockRecords(db);
    TkHandle model{};
    TkSpaceBlockHandle(db, &model, 1);
    while (TkNextBlockRecord(db, &r)) {
        if (modelSpaceOnly && !(r.handle == model)) continue;
        TkRewindEntities(db, r.entities);
        while (TkNextEntity(db, r.entities, &h, body.get())) {
            const TkSchema* s = TkEntitySchema(h.kind);
            // A TK_OTHER entity carries its name in the body; the rest take it from their schema,
            // with "?" for a kind that has none.
            counts[h.kind == TK_OTHER ? body->other.dxfName : s ? s->dxfName : "?"]++;
        }
    }
    std::string out;
    for (const auto& [k, n] : counts) out += k + "=" + std::to_string(n) + " ";
    return out;
}

} // namespace dxftest
