// Everything the geometry answers for two contours, as one text: the relations, crossing lists and
// point locations, the outline traced from FindTraceStart and the loops every start-point search
// leads to, as the boolean driver repeats them. Two runs agree exactly when their texts are equal.
#pragma once

#include "contour.h"
#include "crossings.h"
#include "edgesearch.h"
#include "pointtest.h"
#include "startpoints.h"
#include "trace.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace regionanswers {

using namespace regionbool;

class AnswerText {
public:
    void Add(double v) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%a ", v);
        text += buffer;
    }
    void Add(const char* s) { text += s; }
    // A traced loop; one that does not end within 10·eps of its start is marked "UNCLOSED".
    void Add(const Contour& c, double eps) {
        Add("loop ");
        Add(double(c.PointCount));
        for (int32_t i = 0; i < c.PointCount; ++i) {
            Add(c.X[size_t(i)]);
            Add(c.Y[size_t(i)]);
        }
        const size_t last = size_t(c.PointCount - 1);
        if (c.PointCount < 1 || !(std::fabs(c.X[last] - c.X[0]) < 10 * eps) ||
            !(std::fabs(c.Y[last] - c.Y[0]) < 10 * eps))
            Add("UNCLOSED ");
    }
    std::string text;
};

// Repeats a start-point search with the loops traced so far (at most `rounds` times) and traces a loop
// from every point it finds. report(x, y, loop) hears of each start and its loop (nullptr when the
// trace failed, which ends the repeats).
template <class Search, class Report>
std::vector<Contour> LoopsFromStarts(const Contour& a, const Contour& b, double eps, int rounds, const Search& search,
                                     const Report& report) {
    std::vector<Contour> loops;
    for (int round = 0; round < rounds; ++round) {
        double x = 0, y = 0;
        if (!search(loops, x, y)) break;
        Contour loop;
        if (!TraceBoundary(a, b, x, y, loop, eps)) {
            report(x, y, nullptr);
            break;
        }
        report(x, y, &loop);
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The same, writing each start and loop into `out`.
template <class Search>
std::vector<Contour> TraceEach(const Contour& a, const Contour& b, double eps, AnswerText& out, int rounds,
                               const Search& search) {
    return LoopsFromStarts(a, b, eps, rounds, search, [&](double x, double y, const Contour* loop) {
        out.Add("start ");
        out.Add(x);
        out.Add(y);
        if (loop)
            out.Add(*loop, eps);
        else
            out.Add("no loop ");
    });
}

inline std::string Answers(const Contour& a, const Contour& b, double eps, int rounds = 12) {
    AnswerText out;
    for (const auto& [p, q] : {std::pair(&a, &b), std::pair(&b, &a), std::pair(&a, &a)}) {
        out.Add(std::string(RelationText(ClassifyContours(*p, *q, eps))).c_str());
        CrossingList list;
        out.Add(FindCrossings(*p, *q, list, eps) ? " crossings " : " none ");
        for (int32_t k = 0; k <= list.LastIndex; ++k) {
            out.Add(list.X[size_t(k)]);
            out.Add(list.Y[size_t(k)]);
            out.Add(list.EdgeA[size_t(k)]);
            out.Add(list.EdgeB[size_t(k)]);
        }
    }
    // Points on, beside and near every vertex and edge middle of both.
    const ContourEdges ea(a), eb(b);
    for (const Contour* c : {&a, &b})
        for (int32_t i = 0; i + 1 < c->PointCount; ++i)
            for (const double f : {0.0, 0.5})
                for (const double d : {0.0, 5 * eps, 0.25}) {
                    const double x = c->X[size_t(i)] + f * (c->X[size_t(i) + 1] - c->X[size_t(i)]) + d;
                    const double y = c->Y[size_t(i)] + f * (c->Y[size_t(i) + 1] - c->Y[size_t(i)]) - d / 2;
                    out.Add(double(int(LocatePoint(ea, x, y, eps))));
                    out.Add(double(int(LocatePoint(eb, x, y, eps))));
                }

    Contour outline;
    double sx = 0, sy = 0;
    if (FindTraceStart(a, b, sx, sy, eps)) {
        out.Add("outline ");
        if (TraceBoundary(a, b, sx, sy, outline, eps))
            out.Add(outline, eps);
        else
            outline = Contour();
    }
    TraceEach(a, b, eps, out, rounds, [&](const std::vector<Contour>& loops, double& x, double& y) {
        return FindHoleStart(a, b, outline, loops, x, y, eps);
    });
    CrossingList crossings;
    FindCrossings(a, b, crossings, eps);
    TraceEach(a, b, eps, out, rounds, [&](const std::vector<Contour>& loops, double& x, double& y) {
        return FindCutStart(a, b, loops, x, y, crossings, eps);
    });
    FindCrossings(a, b, crossings, eps);
    TraceEach(a, b, eps, out, rounds, [&](const std::vector<Contour>& loops, double& x, double& y) {
        return FindOverlapPieceStart(a, b, loops, x, y, crossings, eps);
    });
    for (const bool overlap : {false, true}) {
        double x = 0, y = 0;
        out.Add(overlap ? (FindOverlapStart(a, b, x, y, eps) ? "overlap " : "no overlap ")
                        : (FindMergeStart(a, b, x, y, eps) ? "merge " : "no merge "));
        out.Add(x);
        out.Add(y);
    }
    return out.text;
}

// The answers with plain loops over every edge, and with the edge search (a tree from `treeFrom` edges).
struct PlainAndSearched {
    std::string plain, searched;
};
inline PlainAndSearched AnswersBothWays(const Contour& a, const Contour& b, double eps, int32_t treeFrom) {
    const EdgeSearchSettings saved = EdgeSearch();
    EdgeSearch() = {true, treeFrom};
    PlainAndSearched r;
    r.plain = Answers(a, b, eps);
    EdgeSearch() = {false, treeFrom};
    r.searched = Answers(a, b, eps);
    EdgeSearch() = saved;
    return r;
}

} // namespace regionanswers
