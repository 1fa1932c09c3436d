// Curves and B-spline curves saved as DXF and read by the peers: ezdxf (readfile, an audit with nothing
// to report or fix) and dxflib read every SPLINE's flags, degree, knots, control points, weights, fit
// points and end tangents as the database holds them. A missing peer skips locally and fails under
// CI=true.
#include "curvefixture.h"
#include "peerfixture.h"
#include "commandtest.h"

#if DGN_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

#include <cmath>
#include <cstdio>
#include <sstream>

namespace bridge_splines_peer_test {

using namespace bridgetest;
using namespace curvetest;
using Dgn8::BSplineCurveData;
using Dgn8::DesignBuilder;
using Dgn8::Point3D;

const char* const kEzdxfScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for e in a.errors + a.fixes: print("finding", e.message)
g = lambda v: "%.17g" % (v + 0.0)
p = lambda v: " ".join(g(x) for x in v)
for e in doc.modelspace():
    if e.dxftype() != "SPLINE": continue
    d = e.dxf
    print("SPLINE", d.flags, d.degree, len(e.knots), len(e.control_points), len(e.fit_points))
    print("knots", " ".join(g(k) for k in e.knots))
    print("weights", " ".join(g(w) for w in e.weights))
    print("controls", " | ".join(p(c) for c in e.control_points))
    print("fits", " | ".join(p(c) for c in e.fit_points))
    print("tangents", p(d.get("start_tangent", (0, 0, 0))), "|", p(d.get("end_tangent", (0, 0, 0))))
)PY";

std::string G(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v + 0.0);
    return text;
}
std::string P(const Point3D& p) {
    return G(p.x) + " " + G(p.y) + " " + G(p.z);
}
std::string P(const double* v) {
    return G(v[0]) + " " + G(v[1]) + " " + G(v[2]);
}

// What the script prints for the SPLINEs of the database.
std::string Expected(const std::vector<Spline>& splines) {
    std::ostringstream out;
    out << "audit 0 0\n";
    for (const Spline& s : splines) {
        out << "SPLINE " << s.body.flags << " " << s.body.degree << " " << s.knots.size() << " "
            << s.controls.size() << " " << s.fits.size() << "\n";
        auto list = [&](const char* name, const auto& values, auto format, const char* separator) {
            out << name << " ";
            for (size_t i = 0; i < values.size(); ++i)
                out << (i ? separator : "") << format(values[i]);
            out << "\n";
        };
        list(
            "knots", s.knots, [](double v) { return G(v); }, " ");
        list(
            "weights", s.weights, [](double v) { return G(v); }, " ");
        list(
            "controls", s.controls, [](const Point3D& v) { return P(v); }, " | ");
        list(
            "fits", s.fits, [](const Point3D& v) { return P(v); }, " | ");
        out << "tangents " << P(s.body.startTangent) << " | " << P(s.body.endTangent) << "\n";
    }
    return out.str();
}

std::shared_ptr<Dgn8::Design> PeerDesign() {
    DesignBuilder b;
    b.Curve({{0, 0, 0}, {1, 2, 0.5}, {2, 1, 1}, {4, 3, 0}, {5, 1, -1}, {7, 2, 0}, {8, 0, 1}});
    const std::vector<Point3D> poles = {{0, 0, 0}, {2, 3, 1}, {5, 4, -1}, {7, 1, 2}, {6, -2, 0}, {3, -3, 1}};
    BSplineCurveData open;
    open.order = 4;
    open.poles = poles;
    b.BSplineCurve(open);
    BSplineCurveData rational = open;
    rational.rational = true;
    rational.weights = {1, 2, 0.5, 1.5, 1, 3};
    rational.knots = {0.25, 0.25};
    b.BSplineCurve(rational);
    BSplineCurveData closed = open;
    closed.closed = true;
    b.BSplineCurve(closed);
    BSplineCurveData stored = closed;
    stored.order = 3;
    stored.knots = {0.1, 0.3, 0.5, 0.6, 0.8};
    b.BSplineCurve(stored);
    BSplineCurveData through = open;
    through.interpolation = 1;
    b.BSplineCurve(through);
    b.Flat().BSplineCurve(open);
    return b.Build();
}

class BridgeSplinePeers : public BridgePeer {
protected:
    // The converted design saved as DXF: its path, and the SPLINEs the database held.
    std::string Saved(std::vector<Spline>& splines) {
        const std::string path = Save(PeerDesign(), "splines.dxf");
        if (converted_.db) splines = Splines(converted_.db);
        return path;
    }
};

TEST_F(BridgeSplinePeers, EzdxfReadsEverySplineAsTheDatabaseHoldsIt) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    std::vector<Spline> splines;
    const std::string file = Saved(splines);
    ASSERT_EQ(splines.size(), 7u);
    // The curve, the open, rational, closed, closed stored and interpolation curves, and the 2D one.
    EXPECT_EQ(splines[0].fits.size(), 15u);
    EXPECT_EQ(splines[2].body.flags, 4);
    EXPECT_EQ(splines[3].body.flags, 3);
    EXPECT_EQ(splines[4].controls.size(), 8u);
    EXPECT_EQ(splines[5].fits.size(), 4u);
    EXPECT_EQ(PythonOutput(kEzdxfScript, file), Expected(splines));
}

#if DGN_HAVE_DXFLIB
struct SplineReader : DL_CreationAdapter {
    std::ostringstream text;
    void addSpline(const DL_SplineData& d) override {
        text << "\nSPLINE " << d.flags << " " << d.degree << " " << d.nKnots << " " << d.nControl << " "
             << d.nFit;
    }
    void addKnot(const DL_KnotData& d) override { text << "\nknot " << G(d.k); }
    void addControlPoint(const DL_ControlPointData& d) override {
        text << "\ncontrol " << G(d.x) << " " << G(d.y) << " " << G(d.z) << " " << G(d.w);
    }
    void addFitPoint(const DL_FitPointData& d) override {
        text << "\nfit " << G(d.x) << " " << G(d.y) << " " << G(d.z);
    }
};
#endif

TEST_F(BridgeSplinePeers, DxflibReadsTheSameCountsAndValues) {
#if DGN_HAVE_DXFLIB
    std::vector<Spline> splines;
    const std::string file = Saved(splines);
    SplineReader reader;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file, &reader));
    std::ostringstream expected;
    for (const Spline& s : splines) {
        expected << "\nSPLINE " << s.body.flags << " " << s.body.degree << " " << s.knots.size() << " "
                 << s.controls.size() << " " << s.fits.size();
        for (size_t i = 0; i < s.controls.size(); ++i)
            expected << "\ncontrol " << P(s.controls[i]) << " " << G(s.weights.empty() ? 1.0 : s.weights[i]);
        // dxflib hands the control points over before the knots.
        for (double k : s.knots)
            expected << "\nknot " << G(k);
        for (const Point3D& f : s.fits)
            expected << "\nfit " << P(f);
    }
    EXPECT_EQ(reader.text.str(), expected.str());
#else
    SKIP_MISSING_PEER("dxflib");
#endif
}

} // namespace bridge_splines_peer_test
