// Two closed contours from the input's bytes: mostly small grid coordinates, so repeated points,
// zero-length and collinear edges, spikes and vertices on the other contour's edges are common; now
// and then any double at all. They go through classification, crossings, the point tests, tracing
// from FindTraceStart and every start-point search with the traces it leads to. No crash, no hang,
// every traced loop closed, and the same answers from plain loops over every edge as from the search.
// Then the two contours, each with one or two holes from further bytes, go through the three boolean
// operations: every loop of every result group closed.
#include "boolean.h"
#include "regionanswers.h"

#include "gx_fuzz.h"

#include <cstring>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::ByteReader in(data, size);
    const uint8_t how = in.Byte();
    const double eps = how & 1 ? 1e-9 : 1e-7;
    const double grids[] = {1, 0.25, 1e-7, 1e7};
    const double grid = grids[(how >> 1) & 3];
    const Contour a = ReadContour(in, grid);
    const Contour b = ReadContour(in, grid);
    const regionanswers::PlainAndSearched r = regionanswers::AnswersBothWays(a, b, eps, 1);
    if (r.searched.find("UNCLOSED") != std::string::npos) gxfuzz::Finding("a traced loop does not close", r.searched);
    if (r.plain != r.searched) gxfuzz::Finding("the edge search answers differently from plain loops", r.plain, r.searched);

    std::vector<Contour> holesA, holesB;
    for (std::vector<Contour>* holes : {&holesA, &holesB}) {
        const int count = 1 + in.Byte() % 2;
        for (int h = 0; h < count; ++h)
            holes->push_back(ReadContour(in, grid));
    }
    for (const BooleanOp op : {BooleanOp::Add, BooleanOp::Subtract, BooleanOp::Intersect}) {
        Contour outerA = a, outerB = b;
        std::vector<Contour> ha = holesA, hb = holesB;
        TraceTables tables;
        const BooleanResult result = BooleanGeometry(op, {outerA, ha}, {outerB, hb}, eps, tables);
        for (const ResultGroup& g : result.Groups)
            for (const Contour& loop : g.Loops) {
                regionanswers::AnswerText text;
                text.Add(loop, eps);
                if (text.text.find("UNCLOSED") != std::string::npos)
                    gxfuzz::Finding("a result loop does not close", text.text);
            }
    }
    return 0;
}
