// Two closed contours from the input's bytes (mostly small grid coordinates, so repeated points,
// zero-length and collinear edges, spikes and vertices on the other contour's edges are common; now
// and then any double at all) through classification, crossings, the point tests, tracing from
// FindTraceStart and every start-point search with the traces they lead to. No crash, no hang, every
// traced loop closed, and the same answers from plain loops over every edge as from the edge search.
#include "contour.h"
#include "crossings.h"
#include "edgesearch.h"
#include "pointtest.h"
#include "startpoints.h"
#include "trace.h"

#include "gx_fuzz.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace regionbool;

namespace {

Contour ReadContour(gxfuzz::ByteReader& in, double grid) {
    Contour c;
    const int n = in.Byte() % 64;
    for (int i = 0; i < n; ++i) {
        for (std::vector<double>* axis : {&c.X, &c.Y}) {
            const uint8_t b = in.Byte();
            double v = (int(b % 32) - 16) * grid;
            if (b == 0xFF) {
                uint64_t bits = 0;
                for (int k = 0; k < 8; ++k)
                    bits = (bits << 8) | in.Byte();
                std::memcpy(&v, &bits, sizeof v);
            }
            axis->push_back(v);
        }
    }
    if (n > 0) {
        c.X.push_back(c.X.front());
        c.Y.push_back(c.Y.front());
    }
    c.PointCount = int32_t(c.X.size());
    return c;
}

// Everything the operations answer, as text, in order.
class Record {
public:
    void Add(double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%a ", v);
        m_text += buffer;
    }
    void Add(const char* s) { m_text += s; }
    void Add(const Contour& c, double eps) {
        Add("loop ");
        Add(double(c.PointCount));
        for (int32_t i = 0; i < c.PointCount; ++i) {
            Add(c.X[size_t(i)]);
            Add(c.Y[size_t(i)]);
        }
        const size_t last = size_t(c.PointCount - 1);
        if (c.PointCount < 1 || !(std::fabs(c.X[last] - c.X[0]) < 10 * eps) || !(std::fabs(c.Y[last] - c.Y[0]) < 10 * eps))
            gxfuzz::Finding("a traced loop does not close", m_text);
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Repeats a start-point search and traces a loop from every point it finds, as the boolean driver does.
template <class Search>
void TraceLoops(const Contour& a, const Contour& b, double eps, Record& record, const Search& search) {
    std::vector<Contour> loops;
    for (int round = 0; round < 12; ++round) {
        double x = 0, y = 0;
        if (!search(loops, x, y)) break;
        record.Add("start ");
        record.Add(x);
        record.Add(y);
        Contour loop;
        if (!TraceBoundary(a, b, x, y, loop, eps)) {
            record.Add("no loop ");
            break;
        }
        record.Add(loop, eps);
        loops.push_back(loop);
    }
}

std::string RunAll(const Contour& a, const Contour& b, double eps) {
    Record record;
    for (const auto& [p, q] : {std::pair(&a, &b), std::pair(&b, &a), std::pair(&a, &a)}) {
        record.Add(std::string(RelationText(ClassifyContours(*p, *q, eps))).c_str());
        CrossingList list;
        record.Add(FindCrossings(*p, *q, list, eps) ? "crossings " : "none ");
        for (int32_t k = 0; k <= list.LastIndex; ++k) {
            record.Add(list.X[size_t(k)]);
            record.Add(list.Y[size_t(k)]);
            record.Add(list.EdgeA[size_t(k)]);
            record.Add(list.EdgeB[size_t(k)]);
        }
    }
    // Points on and around every vertex of both.
    const ContourEdges ea(a), eb(b);
    for (const Contour* c : {&a, &b})
        for (int32_t i = 0; i < c->PointCount; ++i)
            for (const double d : {0.0, 5 * eps, 0.25}) {
                const double x = c->X[size_t(i)] + d, y = c->Y[size_t(i)] - d / 2;
                record.Add(double(int(LocatePoint(ea, x, y, eps))));
                record.Add(double(int(LocatePoint(eb, x, y, eps))));
            }

    double sx = 0, sy = 0;
    Contour outline;
    if (FindTraceStart(a, b, sx, sy, eps)) {
        record.Add("outline ");
        if (TraceBoundary(a, b, sx, sy, outline, eps))
            record.Add(outline, eps);
        else
            outline = Contour();
    }
    TraceLoops(a, b, eps, record, [&](const std::vector<Contour>& loops, double& x, double& y) {
        return FindHoleStart(a, b, outline, loops, x, y, eps);
    });
    CrossingList crossings;
    FindCrossings(a, b, crossings, eps);
    TraceLoops(a, b, eps, record, [&](const std::vector<Contour>& loops, double& x, double& y) {
        return FindCutStart(a, b, loops, x, y, crossings, eps);
    });
    FindCrossings(a, b, crossings, eps);
    TraceLoops(a, b, eps, record, [&](const std::vector<Contour>& loops, double& x, double& y) {
        return FindOverlapPieceStart(a, b, loops, x, y, crossings, eps);
    });
    for (const bool overlap : {false, true}) {
        double x = 0, y = 0;
        const bool found = overlap ? FindOverlapStart(a, b, x, y, eps) : FindMergeStart(a, b, x, y, eps);
        record.Add(found ? "found " : "not found ");
        record.Add(x);
        record.Add(y);
    }
    return record.Text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::ByteReader in(data, size);
    const uint8_t how = in.Byte();
    const double eps = how & 1 ? 1e-9 : 1e-7;
    const double grids[] = {1, 0.25, 1e-7, 1e7};
    const double grid = grids[(how >> 1) & 3];
    const Contour a = ReadContour(in, grid);
    const Contour b = ReadContour(in, grid);

    EdgeSearch() = {true, 1};
    const std::string plain = RunAll(a, b, eps);
    EdgeSearch() = {false, 1};
    const std::string searched = RunAll(a, b, eps);
    EdgeSearch() = {};
    if (plain != searched) gxfuzz::Finding("the edge search answers differently from plain loops", plain, searched);
    return 0;
}
