// Import tests: databases the tests build, written by the library and read back through IGESREAD
// into the host stand-in; helpers to find and measure what the import made.
#pragma once

#include "igesfixtures.h"
#include "igessample.h"
#include "igestranslatortest.h"

#include "igesimp.h"

#include <coredb/layouts.h>
#include <tracelib.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace igestest {

// Runs round trips through the library: a test describes a database, which is written to a file
// and read back by IGESREAD into the drawing that the base fixture provides. The remaining helpers
// then walk and measure that drawing, so they are meaningful only after an import. Graphics come
// from Model and Children, and their vertices, pens, styles, layers and properties are looked up
// from there. SetUp resets the drawing flag, the trace and the debug switch because they live
// outside the fixture object and would otherwise carry over between tests.
class ImportTest : public TranslatorTest {
protected:
    void SetUp() override {
        TranslatorTest::SetUp();
        IgesResetDrawingFlag();
        HostTraceClear();
        g_bKVDebugEnable = 1;
    }
    void TearDown() override {
        g_bKVDebugEnable = 0;
        TranslatorTest::TearDown();
    }
    // Builds a database, writes it and imports the file into the drawing.
    int Import(const std::function<void(CIgesDB*)>& build, const std::string& name = "in.igs") {
        CIgesDB* db = CIgesDB::Create();
        FixDates(db);
        build(db);
        const int written = db->Write(File(name).c_str());
        db->Destroy();
        EXPECT_EQ(written, 0);
        return Read(File(name));
    }
    int Read(const std::string& path) { return IGESREAD(path.c_str(), 0, 0, d_, app_, nullptr, 0); }

    GraphicStruct* Model() const { return DrawingGetModelRoot(d_); }
    // Collects the direct children only, in the order the host iterates them; call it again on a
    // child to go deeper.
    static std::vector<GraphicStruct*> Children(GraphicStruct* parent) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        for (GraphicStruct* g = GraphicFirst(parent, &pos); g; g = GraphicNext(parent, &pos))
            out.push_back(g);
        return out;
    }
    static std::vector<std::array<double, 3>> Vertices(GraphicStruct* g) {
        std::vector<std::array<double, 3>> out;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i) {
            VertexStruct* v = GraphicVertexAt(g, i);
            out.push_back({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        }
        return out;
    }
    // One entry per vertex, parallel to Vertices: 1 where the drawn flag is missing (a move), 0
    // where the vertex is drawn to.
    static std::vector<int> PenUps(GraphicStruct* g) {
        std::vector<int> out;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i)
            out.push_back((VertexGetFlags(GraphicVertexAt(g, i)) & VERTEX_FLAG_DRAWN) ? 0 : 1);
        return out;
    }
    std::string StyleName(GraphicStruct* g) const {
        char name[64] = "";
        LineStyleGetName(LineStyleGetHandle(d_), GraphicGetPenStyle(g), name, sizeof name);
        return name;
    }
    std::string LayerName(GraphicStruct* g) const {
        char name[64] = "";
        LayerGetName(d_, GraphicGetLayer(g), name, sizeof name);
        return name;
    }
    std::string Variable(int id) const {
        char text[64] = "";
        TableGetStringVar(DrawingRecVarTable(d_), id, text, sizeof text);
        return text;
    }
    int IntVariable(int id) const {
        // Stays -1 if the lookup stores nothing, which keeps that case apart from a stored 0.
        int v = -1;
        TableGetIntVar(DrawingRecVarTable(d_), id, &v);
        return v;
    }
    // The far corner of the page (x, y), as the drawing's variable holds it.
    std::pair<double, double> PageMax() const {
        VertexStruct* v = VertexNewEx();
        TableGetVertexVar(DrawingRecVarTable(d_), DRAWING_VAR_PAGE_MAX, v);
        const std::pair<double, double> corner(VertexGetX(v), VertexGetY(v));
        VertexDispose(&v);
        return corner;
    }
    // Counts the trace lines equal to the whole text; a line that merely contains it does not
    // count.
    static int TraceCount(const std::string& text) {
        int n = 0;
        for (const HostTraceLine& l : HostTraceLines())
            n += l.text == text;
        return n;
    }
    // A number property of a custom graphic.
    double Property(GraphicStruct* g, int offset) const {
        const LONG id = GraphicRecRegenID(g);
        double v = std::numeric_limits<double>::quiet_NaN();
        RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, VT_R8, &v);
        return v;
    }
    // Addresses the property as Property does. The result is empty when the call fails or the
    // variant is not an array of doubles; otherwise the first dimension is read from index 0.
    std::vector<double> ArrayProperty(GraphicStruct* g, int offset) const {
        const LONG id = GraphicRecRegenID(g);
        VARIANT v;
        VariantInit(&v);
        std::vector<double> out;
        if (!RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, VT_VARIANT, &v))
            return out;
        if (v.vt == (VT_ARRAY | VT_R8))
            for (LONG i = 0; i < static_cast<LONG>(v.parray->rgsabound[0].cElements); ++i) {
                double d = 0;
                SafeArrayGetElement(v.parray, &i, &d);
                out.push_back(d);
            }
        VariantClear(&v);
        return out;
    }
};

// A point of the host curve graphic ("KVW30CURVE": control points as vertices, weights and knots
// as properties) at t, by de Boor on homogeneous points; the graphic's own matrix is not applied.
inline std::array<double, 3> EvaluateHostCurve(const std::vector<std::array<double, 3>>& poles,
                                               const std::vector<double>& weights, const std::vector<double>& knots,
                                               int degree, double t) {
    const int k = static_cast<int>(poles.size()) - 1, m = degree;
    int span = m;
    // Stopping at k keeps the end of the curve in the last span: with degree 2, four poles and
    // knots 0 0 0 0.5 1 1 1, both t = 0.5 and t = 1 give span 3.
    while (span < k && t >= knots[span + 1])
        ++span;
    std::vector<std::array<double, 4>> d(m + 1);
    for (int j = 0; j <= m; ++j) {
        const int i = span - m + j;
        const double w = weights[i];
        d[j] = {poles[i][0] * w, poles[i][1] * w, poles[i][2] * w, w};
    }
    for (int r = 1; r <= m; ++r)
        for (int j = m; j >= r; --j) {
            const int i = span - m + j;
            const double a0 = knots[i], a1 = knots[i + m - r + 1];
            // Coinciding knots would divide by zero; the factor 0 takes the left point instead.
            const double a = a1 > a0 ? (t - a0) / (a1 - a0) : 0.0;
            for (int c = 0; c < 4; ++c)
                d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
        }
    return {d[m][0] / d[m][3], d[m][1] / d[m][3], d[m][2] / d[m][3]};
}

} // namespace igestest
