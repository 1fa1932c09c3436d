#include "odcommon.h"

#include "tracelib.h"

#include <coredb/layouts.h>

#include <cmath>
#include <cstdio>

namespace odtrans {

void SkipReport::Trace() const {
    for (const auto& [kind, count] : m_counts) {
        char line[160];
        std::snprintf(line, sizeof line, "%s: skipped %ld %s", m_entry, count, kind.c_str());
        KVDebugLine(m_entry, 0, line);
    }
}

std::string KindName(const TkEntityHeader& header, const TkEntityBody& body) {
    if (header.kind == TK_OTHER) return body.other.dxfName;
    const TkSchema* schema = TkEntitySchema(header.kind);
    return schema && schema->dxfName ? schema->dxfName : "kind " + std::to_string(header.kind);
}

Vec3 Normalize(const Vec3& a) {
    const double length = std::sqrt(Dot(a, a));
    if (!(length > 1e-12) || !std::isfinite(length)) return {0, 0, 1};
    return Scale(a, 1.0 / length);
}

Ocs OcsOf(const Vec3& extrusion) {
    Ocs ocs;
    ocs.n = Normalize(extrusion);
    if (ocs.n.x == 0 && ocs.n.y == 0) {
        if (ocs.n.z < 0) {
            ocs.ax = {-1, 0, 0};
            ocs.n = {0, 0, -1};
        }
        return ocs;
    }
    const double limit = 1.0 / 64;
    const Vec3 w = std::fabs(ocs.n.x) < limit && std::fabs(ocs.n.y) < limit ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    ocs.ax = Normalize(Cross(w, ocs.n));
    ocs.ay = Normalize(Cross(ocs.n, ocs.ax));
    return ocs;
}

Ocs OcsOf(const TkEntityHeader& header) {
    if (!(header.extrusionFlag & TK_EXTRUSION_SET)) return Ocs{};
    return OcsOf(Vec3{header.extrusion[0], header.extrusion[1], header.extrusion[2]});
}

Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

Mat4 FromOcs(const Ocs& ocs) {
    Mat4 m;
    const Vec3 rows[3] = {ocs.ax, ocs.ay, ocs.n};
    for (int r = 0; r < 3; ++r) {
        m.m[r * 4 + 0] = rows[r].x;
        m.m[r * 4 + 1] = rows[r].y;
        m.m[r * 4 + 2] = rows[r].z;
    }
    return m;
}

MatrixStruct* NewHostMatrix(const Mat4& m) {
    MatrixStruct* matrix = MatrixNewEx();
    if (!matrix) return nullptr;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            MatrixSetElement(matrix, r, c, m.m[r * 4 + c]);
    return matrix;
}

Mat4 FromHost(const MatrixStruct* matrix) {
    Mat4 m;
    if (!matrix) return m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r * 4 + c] = MatrixGetElement(matrix, r, c);
    return m;
}

Vec3 Transform(const Vec3& p, const Mat4& m) {
    return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12], p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
            p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

LONG HostColor(int index) {
    if (index == 256) return HOST_COLOR_BYLAYER;
    if (index == 0) return HOST_COLOR_BYBLOCK;
    if (index < 0) index = -index;
    if (index < 1 || index > 255) return HOST_COLOR_BYLAYER;
    const TkPaletteEntry& e = TkColorPalette()[index];
    return static_cast<LONG>(e.red | (e.green << 8) | (e.blue << 16));
}

LONG HostColor(const TkEntityHeader& header) {
    if (!(header.trueColor & TK_TRUE_COLOR) || header.color == 0 || header.color == 256)
        return HostColor(header.color);
    const uint32_t rgb = header.trueColor;
    return static_cast<LONG>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

int16_t ColorIndex(LONG color) {
    if (color == HOST_COLOR_BYLAYER) return 256;
    if (color == HOST_COLOR_BYBLOCK) return 0;
    if (color < 0) return 7;
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const TkPaletteEntry* palette = TkColorPalette();
    int best = 7;
    long bestDistance = -1;
    for (int i = 1; i < 256; ++i) {
        const long dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return static_cast<int16_t>(best);
}

double HostWidth(int lineWeight, double unitInMm) {
    if (lineWeight == -1) return kWidthByLayer;
    if (lineWeight == -2) return kWidthByBlock;
    // Below the three special values the DGN import writes a width in hundredths of a millimetre with
    // a minus sign, so that no standard weight stands in for it.
    if (lineWeight < -3) return -lineWeight / 100.0 / unitInMm;
    if (lineWeight < 0) return 0.0;
    return lineWeight / 100.0 / unitInMm;
}

int16_t LineWeight(double width, double unitInMm) {
    if (width == kWidthByLayer) return -1;
    if (width == kWidthByBlock) return -2;
    const double mm = width * unitInMm;
    if (!(mm > 0.0) || !std::isfinite(mm)) return -3;
    // The standard weights stop at 2.11 mm.
    return static_cast<int16_t>(std::lround(std::fmin(mm, 2.11) * 100.0));
}

double DrawingUnitInMm(DrawingStruct* drawing) {
    return UnitsGetLinearUnitInMm(drawing ? DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES) : nullptr);
}

double CapHeightRatio(const char* font) {
    TableEntry id = font && *font ? FontGetID(FontGetHandle(nullptr, font, 0, 0), nullptr, 0, 0) : 0;
    if (id == 0 || FontIsDummy(id)) id = FontGetDefaultId();
    double ascent = 0, descent = 0, cap = 0;
    if (id == 0 || !FontGetData(FontGetHandle(nullptr, nullptr, 0, 0), id, &ascent, &descent, &cap)) return 2.0 / 3.0;
    const double ratio = cap / (ascent + descent);
    return ratio > 1e-12 && std::isfinite(ratio) ? ratio : 2.0 / 3.0;
}

bool Finite(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace odtrans
