// B-spline curves end to end through V7 files: host curves that DGNREAD made are written by the V7
// writer (DGNWRITE) and read back through DGNREAD (the DGN library's V7 reader, the bridge and the
// host's DWG translator), twice; GDAL lists the poles of every curve written; and the IGES curve
// sample goes to DGN and back through gxhost as the same host curve.
#include "bridge/hostcurves.h"
#include "commandtest.h"
#include "peer/ogrinfo.h"
#include "translatorfixture.h"

#include "v7/dgnloader.h"
#include "v7/isffcurve.h"

#include "dgnlib/builder.h"

#include <coredb.h>
#include <coredb/arcs.h>
#include <hostapp.h>
#include <hostloader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace v7curves_test {

using Dgn8::BSplineCurveData;
using Dgn8::DesignBuilder;
using Dgn8::Point3D;
using hostcurves::HostCurve;

// The writer's coordinates are integers of at most 10000 to the unit.
constexpr double kUor = 1e-4;

class V7Curves : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSetPlugInDir(GX_MODULE_DIR);
        Dgn8::Registry::Clear();
        module_ = translatortest::LoadModule("DgnTranslator.so");
        ASSERT_TRUE(module_);
    }
    void TearDown() override {
        for (DrawingStruct*& d : drawings_)
            HostDrawingClose(&d);
        module_.reset();
        Dgn8::Registry::Clear();
        HostSetPlugInDir("");
        unsetenv("GX_HOME");
        TranslatorHostTest::TearDown();
    }
    // DGNREAD of a file into a drawing of its own; its model space's graphics.
    std::vector<GraphicStruct*> Read(const std::string& path) {
        DrawingStruct* d = HostDrawingNew(app_);
        drawings_.push_back(d);
        EXPECT_EQ(module_->Read(path.c_str(), 0, 0, d, app_, nullptr, 0), 1) << path;
        // The graphics, without the holder of a V7 design's header.
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        GraphicStruct* root = DrawingGetModelRoot(d);
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
            if (GraphicRecKind(g) != GRAPHIC_KIND_EED) out.push_back(g);
        return out;
    }
    std::vector<HostCurve> Curves(const std::vector<GraphicStruct*>& graphics) const {
        std::vector<HostCurve> out;
        for (GraphicStruct* g : graphics)
            out.push_back(hostcurves::Read(app_, g));
        return out;
    }
    // DGNWRITE of the model space of the drawing the graphics belong to.
    void Write(const std::vector<GraphicStruct*>& graphics, const std::string& path) {
        ASSERT_FALSE(graphics.empty());
        DrawingStruct* d = GraphicGetDrawing(graphics.front());
        ASSERT_EQ(module_->Write(path.c_str(), 0, DrawingGetModelRoot(d), d, app_, 1), 0) << path;
    }
    // The design of the test's kinds of B-spline curve, registered under `name`.
    std::string BuildCurves(const char* name) {
        DesignBuilder b;
        for (const BSplineCurveData& c : Kinds())
            b.BSplineCurve(c);
        const std::string path = File(name);
        b.Register(path, Dgn8::DesignVersion::V8);
        return path;
    }
    static std::vector<BSplineCurveData> Kinds() {
        const std::vector<Point3D> poles = {{0, 0, 0},  {2, 3, 1},  {5, 4, -1},    {7, 1, 2},
                                            {6, -2, 0}, {3, -3, 1}, {1, -1.5, 0.5}};
        auto curve = [&](int order, size_t count, bool closed, std::vector<double> knots) {
            BSplineCurveData c;
            c.order = order;
            c.poles.assign(poles.begin(), poles.begin() + static_cast<long>(count));
            c.closed = closed;
            c.knots = std::move(knots);
            return c;
        };
        std::vector<BSplineCurveData> kinds;
        kinds.push_back(curve(4, 5, false, {}));                       // open cubic, uniform
        kinds.push_back(curve(4, 7, false, {0.2, 0.3, 0.7}));          // open cubic, interior knots
        kinds.push_back(curve(3, 5, false, {0, 1, 2, 3, 4, 5, 6, 7})); // open, not clamped
        kinds.back().fullKnots = true;
        kinds.push_back(curve(4, 6, true, {}));                        // closed cubic, uniform
        kinds.push_back(curve(4, 6, true, {0.1, 0.3, 0.5, 0.6, 0.8})); // closed, one period's knots
        kinds.push_back(curve(3, 5, false, {0.25, 0.5}));              // rational open
        kinds.back().rational = true;
        kinds.back().weights = {1, 0.5, 2, 1, 0.25};
        kinds.push_back(curve(4, 6, true, {})); // rational closed
        kinds.back().rational = true;
        kinds.back().weights = {1, 3, 0.5, 1, 2, 1};
        return kinds;
    }

    std::unique_ptr<HostTranslator> module_;
    std::vector<DrawingStruct*> drawings_;
};

// Knots mapped onto 0 .. 1 by their first and last value: a curve's shape does not change with them.
std::vector<double> Normalized(const std::vector<double>& knots) {
    std::vector<double> out;
    for (double k : knots)
        out.push_back((k - knots.front()) / (knots.back() - knots.front()));
    return out;
}

// The weights as ratios to the first: the writer may scale them all by one factor.
std::vector<double> Ratios(const std::vector<double>& weights) {
    std::vector<double> out;
    for (double w : weights)
        out.push_back(w / weights.front());
    return out;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance,
                const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " " << i;
}

// Two readings of the same curve: the same kind of curve, poles within `tolerance`, knots and
// weights alike up to one affine change of the parameter and one factor of the weights.
void ExpectSameCurve(const HostCurve& got, const HostCurve& want, double tolerance) {
    EXPECT_EQ(got.form, 0);
    EXPECT_EQ(got.degree, want.degree);
    EXPECT_EQ(got.closed, want.closed);
    EXPECT_EQ(got.rational, want.rational);
    ASSERT_EQ(got.vertices.size(), want.vertices.size());
    for (size_t i = 0; i < got.vertices.size(); ++i) {
        EXPECT_NEAR(got.vertices[i].x, want.vertices[i].x, tolerance) << i;
        EXPECT_NEAR(got.vertices[i].y, want.vertices[i].y, tolerance) << i;
        EXPECT_NEAR(got.vertices[i].z, want.vertices[i].z, tolerance) << i;
    }
    EXPECT_EQ(got.knotCount, want.knotCount);
    ExpectNear(Normalized(got.knots), Normalized(want.knots), 1e-8, "knot");
    if (!want.weights.empty() || !got.weights.empty())
        ExpectNear(Ratios(got.weights), Ratios(want.weights), 1e-8, "weight");
}

TEST_F(V7Curves, BSplineCurvesSurviveReadWriteReadWrite) {
    const std::vector<GraphicStruct*> first = Read(BuildCurves("curves.dgn"));
    ASSERT_EQ(first.size(), Kinds().size());
    Write(first, File("once.dgn"));
    const std::vector<GraphicStruct*> second = Read(File("once.dgn"));
    Write(second, File("twice.dgn"));
    const std::vector<GraphicStruct*> third = Read(File("twice.dgn"));

    const std::vector<HostCurve> a = Curves(first), b = Curves(second), c = Curves(third);
    ASSERT_EQ(b.size(), a.size());
    ASSERT_EQ(c.size(), a.size());
    const std::vector<BSplineCurveData> kinds = Kinds();
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("curve " + std::to_string(i));
        // The curve DGNREAD made first: a closed one in its periodic form.
        const size_t poles = kinds[i].poles.size();
        EXPECT_EQ(a[i].vertices.size(), kinds[i].closed ? poles + kinds[i].order - 1 : poles);
        // Written and read again: the same curve, its poles within a unit of the file.
        ExpectSameCurve(b[i], a[i], kUor);
        // Once in the file's units, a second pass changes nothing.
        ExpectSameCurve(c[i], b[i], 1e-9);
        ExpectNear(c[i].knots, b[i].knots, 1e-9, "knot");
        ExpectNear(c[i].weights, b[i].weights, 1e-9, "weight");
    }
}

// Pen widths and arcs through read, write, read, write, read in the drawing's default unit (inches):
// each DGN weight comes back as the same width (a width in the drawing's unit, not in millimetres,
// and the writer takes the width rounded to a DWG line weight as its weight again), and each arc
// keeps its points (the file holds ellipse parameters, as the design that was read does).
TEST_F(V7Curves, PenWidthsAndArcsSurviveReadWriteReadWrite) {
    const double kPi = std::acos(-1.0);
    struct ArcCase {
        double primary, secondary, start, sweep, rotation;
    } arcs[] = {{3, 2, -3 * kPi / 4, 11 * kPi / 12, 0}, {3, 2, 2.5, 1.5, 0.3}, {1, 2.5, 0.2, 4, 0},
                {2, 2, 1, 2, 0}};
    DesignBuilder b;
    for (int w = 0; w < 32; ++w)
        b.Line({0, double(w), 0}, {10, double(w), 0}).Weight(w);
    for (const ArcCase& a : arcs)
        b.Arc({0, 3, 0}, a.primary, a.secondary, a.start, a.sweep, a.rotation).Weight(5);
    const std::string built = File("widths.dgn");
    b.Register(built, Dgn8::DesignVersion::V8);

    const std::vector<GraphicStruct*> first = Read(built);
    ASSERT_EQ(first.size(), 32 + std::size(arcs));
    Write(first, File("once.dgn"));
    const std::vector<GraphicStruct*> second = Read(File("once.dgn"));
    Write(second, File("twice.dgn"));
    const std::vector<GraphicStruct*> third = Read(File("twice.dgn"));
    ASSERT_EQ(second.size(), first.size());
    ASSERT_EQ(third.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("graphic " + std::to_string(i));
        EXPECT_DOUBLE_EQ(GraphicGetPenWidth(second[i]), GraphicGetPenWidth(first[i]));
        EXPECT_DOUBLE_EQ(GraphicGetPenWidth(third[i]), GraphicGetPenWidth(first[i]));
    }
    // Weight 0 is the table's first width, 0.004 in, as a line weight of 0.10 mm.
    EXPECT_DOUBLE_EQ(GraphicGetPenWidth(first[0]), 0.1 / 25.4);
    for (size_t k = 0; k < std::size(arcs); ++k) {
        SCOPED_TRACE("arc " + std::to_string(k));
        const ArcCase& a = arcs[k];
        auto ends = [](GraphicStruct* g) {
            ArcRecord r{};
            EXPECT_NE(ArcGetCRRSERotF(g, nullptr, &r), 0);
            return std::vector<double>{r.sx, r.sy, r.ex, r.ey};
        };
        // The design's start and end: centre + primary (cos t) + secondary (sin t), turned.
        auto at = [&](double t) {
            const double x = a.primary * std::cos(t), y = a.secondary * std::sin(t);
            return std::pair{x * std::cos(a.rotation) - y * std::sin(a.rotation),
                             3 + x * std::sin(a.rotation) + y * std::cos(a.rotation)};
        };
        const auto [sx, sy] = at(a.start);
        const auto [ex, ey] = at(a.start + a.sweep);
        ExpectNear(ends(first[32 + k]), {sx, sy, ex, ey}, 1e-9, "read");
        ExpectNear(ends(second[32 + k]), {sx, sy, ex, ey}, 2 * kUor, "written and read");
        ExpectNear(ends(third[32 + k]), ends(second[32 + k]), 1e-9, "written and read again");
    }
}

// GDAL reads the pole record of each curve written as a line string through the curve's own poles
// (a closed curve's periodic repeats are not in the file).
TEST_F(V7Curves, GdalListsThePolesOfEveryCurve) {
    REQUIRE_OGRINFO();
    const std::vector<GraphicStruct*> host = Read(BuildCurves("curves.dgn"));
    const std::string path = File("poles.dgn");
    Write(host, path);
    const std::vector<BSplineCurveData> kinds = Kinds();
    const ogrinfo::Listing listing = ogrinfo::Run(path);
    std::vector<const ogrinfo::Feature*> poles;
    for (const ogrinfo::Feature& f : listing.features)
        if (f.Int("Type") == 21) poles.push_back(&f);
    ASSERT_EQ(poles.size(), kinds.size()) << listing.output << listing.errors;
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE("curve " + std::to_string(i));
        const std::vector<double> numbers = poles[i]->Numbers();
        ASSERT_EQ(numbers.size(), 3 * kinds[i].poles.size()) << poles[i]->geometry;
        for (size_t p = 0; p < kinds[i].poles.size(); ++p) {
            EXPECT_NEAR(numbers[3 * p], kinds[i].poles[p].x, kUor) << p;
            EXPECT_NEAR(numbers[3 * p + 1], kinds[i].poles[p].y, kUor) << p;
            EXPECT_NEAR(numbers[3 * p + 2], kinds[i].poles[p].z, kUor) << p;
        }
    }
}

// The B-spline elements of a V7 file as the element loader reads them.
struct Element {
    int order, closed, rational;
    std::vector<double> values; // poles, knots and weights, in that order
};
std::vector<Element> BSplineElements(const std::string& path) {
    CIsffStream in;
    CDgnLoader loader;
    EXPECT_EQ(in.Open(path.c_str()), 1) << path;
    loader.Load(in);
    std::vector<Element> out;
    for (const CIsffNode& node : loader.GetElements()) {
        auto* curve = dynamic_cast<CIsffBSplineCurve*>(node.GetElement());
        if (!curve) continue;
        Element e{curve->GetOrder(), curve->IsClosed(), curve->IsRational(), {}};
        for (int i = 0; i < curve->GetPoleCount(); ++i)
            for (double v : {curve->GetPole(i).GetX(), curve->GetPole(i).GetY(), curve->GetPole(i).GetZ()})
                e.values.push_back(v);
        for (int i = 0; i < curve->GetKnotCount(); ++i)
            e.values.push_back(curve->GetKnot(i));
        for (int i = 0; i < curve->GetWeightCount(); ++i)
            e.values.push_back(curve->GetWeight(i));
        out.push_back(e);
    }
    return out;
}

// `gxhost convert sample_curves.igs splines.dgn` writes the sample's rational cubic as a B-spline
// element; `gxhost info --dump splines.dgn` shows it as a host curve with its order, knots and
// weights, and `gxhost convert splines.dgn back.dgn` writes the same element again.
TEST_F(V7Curves, TheIgesCurveSampleGoesToDgnAndBackAsAHostCurve) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/iges/sample_curves.igs";
    REQUIRE_SAMPLE(sample);
    const std::string splines = File("splines.dgn"), back = File("back.dgn");
    // The host's settings stay in the test's own home.
    setenv("GX_HOME", dir_.c_str(), 1);
    std::string out;
    ASSERT_EQ(translatortest::RunHost("convert '" + sample + "' '" + splines + "'", out), 0) << out;
    ASSERT_EQ(translatortest::RunHost("convert '" + splines + "' '" + back + "'", out), 0) << out;

    // The host curves of the sample and of both files: the same control points, order, knots and
    // weights (the dumps' pens aside).
    auto curveOf = [](const std::string& path) {
        std::string dump;
        EXPECT_EQ(translatortest::RunHost("info --dump '" + path + "'", dump), 0) << dump;
        const size_t at = dump.find("class \"KVW30CURVE\"");
        if (at == std::string::npos) return std::string("no host curve in ") + dump;
        const size_t from = dump.find(" vertices ", at);
        return dump.substr(from, dump.find('\n', from) - from);
    };
    const std::string original = curveOf(sample);
    EXPECT_NE(original.find("Degree=3"), std::string::npos) << original;
    EXPECT_NE(original.find("Rational=1"), std::string::npos) << original;
    // The sample's curve, as the IGES import holds it, has Periodic=0; the DGN curve says nothing of it.
    auto withoutPeriodic = [](std::string s) {
        const size_t p = s.find(" Periodic=0,");
        if (p != std::string::npos) s.erase(p, 12);
        return s;
    };
    const std::string once = curveOf(splines), twice = curveOf(back);
    EXPECT_EQ(once.substr(0, once.find(" props")), original.substr(0, original.find(" props")));
    EXPECT_EQ(twice, once);
    for (const char* property : {"Degree=3", "Rational=1", "PointCount=4", "KnotCount=8", "Weights=array[4]"})
        EXPECT_NE(withoutPeriodic(once).find(property), std::string::npos) << property << " in " << once;

    // The element written twice is the same element.
    const std::vector<Element> first = BSplineElements(splines), second = BSplineElements(back);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].order, 4);
    EXPECT_TRUE(first[0].rational);
    EXPECT_EQ(second[0].order, first[0].order);
    EXPECT_EQ(second[0].closed, first[0].closed);
    EXPECT_EQ(second[0].rational, first[0].rational);
    EXPECT_EQ(second[0].values, first[0].values);
}

} // namespace v7curves_test
