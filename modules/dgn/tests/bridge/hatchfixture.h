// Helpers of the hatch tests: a HATCH (or any entity) of a converted database told as one line of
// text, its paths, edges and pattern lines read back through the toolkit's walks.
#pragma once

#include "bridgefixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hatchtest {

// "%.6g", with values within 1e-12 of 0 written as 0.
inline std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return text;
}

inline std::string Pt(const double* p) {
    return "(" + Num(p[0]) + "," + Num(p[1]) + ")";
}

// "HATCH name solid/type angle scale [pixel] [extrusion] elevation z seeds n colour c", then per path
// " | path type: edges", then per pattern line " / angle base offset [dashes]".
inline std::string Describe(const bridgetest::Entity& e) {
    if (e.header.kind != TK_HATCH) {
        const TkSchema* schema = TkEntitySchema(e.header.kind);
        return schema && schema->dxfName ? schema->dxfName : "?";
    }
    const TkHatchBody& h = e.body->hatch;
    std::string out = "HATCH " + std::string(h.pattern) + " " + std::to_string(h.solid) + "/" +
                      std::to_string(h.patternType) + " " + Num(h.angle) + " " + Num(h.scale);
    if (h.pixelSize != 0) out += " pixel " + Num(h.pixelSize);
    if (e.header.extrusionFlag & TK_EXTRUSION_SET)
        out += " extrusion " + Num(e.header.extrusion[0]) + "," + Num(e.header.extrusion[1]) + "," +
               Num(e.header.extrusion[2]);
    out += " z " + Num(h.elevation[2]) + " seeds " + std::to_string(h.seedCount) + " colour " +
           std::to_string(e.header.color);
    auto start = [](void* c, const TkHatchPath* p) {
        *static_cast<std::string*>(c) += " | path " + std::to_string(p->type) + ":";
        return 1;
    };
    auto edge = [](void* c, const TkHatchPath*, const TkHatchEdge* g) {
        std::string& s = *static_cast<std::string*>(c);
        if (g->type == 1) {
            s += " line " + Pt(g->start) + Pt(g->end);
        } else if (g->type == 3) {
            s += " ellipse " + Pt(g->center) + Pt(g->majorAxis) + " " + Num(g->ratio) + " " + Num(g->startAngle) +
                 " " + Num(g->endAngle) + " ccw " + std::to_string(g->counterClockwise);
        } else if (g->type == 4) {
            s += " spline " + std::to_string(g->degree) + " r" + std::to_string(g->rational) + " p" +
                 std::to_string(g->periodic) + " knots";
            for (int32_t k = 0; k < g->knotCount; ++k) {
                double v;
                std::memcpy(&v, g->knots + k, sizeof v);
                s += " " + Num(v);
            }
            s += " poles";
            const int per = g->rational ? 3 : 2;
            for (int32_t k = 0; k < g->controlCount; ++k) {
                double v[3];
                std::memcpy(v, g->controls + static_cast<ptrdiff_t>(k) * per, sizeof(double) * per);
                s += " " + Pt(v);
                if (g->rational) s += "w" + Num(v[2]);
            }
        }
        return 1;
    };
    auto line = [](void* c, const TkHatchLine* l) {
        std::string& s = *static_cast<std::string*>(c);
        s += " / " + Num(l->angle) + " " + Pt(l->base) + " " + Pt(l->offset) + " [";
        for (int16_t k = 0; k < l->dashCount; ++k) {
            double v;
            std::memcpy(&v, l->dashes + k, sizeof v);
            s += (k ? " " : "") + Num(v);
        }
        s += "]";
        return 1;
    };
    if (!TkWalkHatchPaths(&h, start, edge, nullptr, &out)) out += " | paths disagree";
    if (!TkWalkHatchLines(&h, line, &out)) out += " / lines disagree";
    return out;
}

// Every model-space entity told.
inline std::vector<std::string> DescribeModel(TkDatabase* db) {
    std::vector<std::string> out;
    for (const bridgetest::Entity& e : bridgetest::ModelEntities(db)) out.push_back(Describe(e));
    return out;
}

} // namespace hatchtest
