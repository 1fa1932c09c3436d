// Segment intersection and the cut lines of double lines.
#include "coredb/dgnlines.h"

#include "records.h"

#include <coredb.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Cross products below this (relative to the segments' lengths) count as parallel.
constexpr double kParallel = 1e-12;

// Name of the added property that keeps the cut line of an end.
const char* CutLineName(int end) {
    return end ? "$CutLineEnd" : "$CutLineStart";
}

// The six numbers of a cut line as text ("x1 y1 z1 x2 y2 z2").
std::string CutLineText(const VertexStruct* p1, const VertexStruct* p2) {
    char text[160];
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g %.17g %.17g", VertexGetX(p1), VertexGetY(p1),
                  VertexGetZ(p1), VertexGetX(p2), VertexGetY(p2), VertexGetZ(p2));
    return text;
}

bool ParseCutLine(const std::string& text, double v[6]) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 6; ++i) {
        while (p < end && *p == ' ')
            ++p;
        auto [next, error] = std::from_chars(p, end, v[i]);
        if (error != std::errc()) return false;
        p = next;
    }
    return true;
}

} // namespace

int SegmentsIntersection(const VertexStruct* a1, const VertexStruct* a2, const VertexStruct* b1,
                         const VertexStruct* b2, double* t1, double* t2, int) {
    if (!a1 || !a2 || !b1 || !b2) {
        hostdb::SetResult(false);
        return 0;
    }
    const double ax = VertexGetX(a2) - VertexGetX(a1), ay = VertexGetY(a2) - VertexGetY(a1);
    const double bx = VertexGetX(b2) - VertexGetX(b1), by = VertexGetY(b2) - VertexGetY(b1);
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    const double cross = ax * by - ay * bx;
    if (la == 0.0 || lb == 0.0 || std::fabs(cross) <= kParallel * la * lb) {
        hostdb::SetResult(false);
        return 0;
    }
    const double dx = VertexGetX(b1) - VertexGetX(a1), dy = VertexGetY(b1) - VertexGetY(a1);
    if (t1) *t1 = (dx * by - dy * bx) / cross;
    if (t2) *t2 = (dx * ay - dy * ax) / cross;
    hostdb::SetResult(true);
    return 1;
}

int DoubleLineSetCutLine(GraphicStruct* graphic, int end, const VertexStruct* p1, const VertexStruct* p2) {
    if (!graphic) return 0;
    if (!p1 || !p2) {
        GraphicDeleteProperty(graphic, CutLineName(end));
        return 1;
    }
    const std::string text = CutLineText(p1, p2);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringByteLen(text.c_str(), static_cast<UINT>(text.size()));
    const int ok = GraphicAddProperty(graphic, CutLineName(end), &value);
    VariantClear(&value);
    return ok;
}

int DoubleLineGetCutLine(GraphicStruct* graphic, const VertexStruct* endVertex, VertexStruct* p1,
                         VertexStruct* p2) {
    if (!graphic || !endVertex || graphic->vertices.empty()) return 0;
    int end;
    if (endVertex == &graphic->vertices.front()) end = 0;
    else if (endVertex == &graphic->vertices.back()) end = 1;
    else return 0;
    for (const GraphicProperty& p : hostdb::Rare(graphic).properties) {
        if (!p.added || p.name != CutLineName(end) || p.value.vt != VT_BSTR || !p.value.bstrVal) continue;
        const std::string text(reinterpret_cast<const char*>(p.value.bstrVal), SysStringByteLen(p.value.bstrVal));
        double v[6];
        if (!ParseCutLine(text, v)) return 0;
        if (p1) VertexSet(p1, v[0], v[1], v[2]);
        if (p2) VertexSet(p2, v[3], v[4], v[5]);
        return 1;
    }
    return 0;
}
