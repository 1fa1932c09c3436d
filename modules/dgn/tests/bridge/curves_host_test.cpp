// DGN curves and B-spline curves through DGNREAD: designs built with the DGN library go through the
// bridge and the host's DWG translator into host curves ("KVW30CURVE"), a curve as its fit points, a
// B-spline curve as its poles, completed knots and weights (a closed one in its periodic form).
#include "translatorfixture.h"

#include "dgnlib/builder.h"
#include "dwgdb/dwgdb.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <modeler3d.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace curves_host_test {

using Dgn8::BSplineCurveData;
using Dgn8::DesignBuilder;
using Dgn8::Point3D;

class DgnCurvesToHost : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSetPlugInDir(GX_MODULE_DIR);
        Dgn8::Registry::Clear();
    }
    void TearDown() override {
        module_.reset();
        Dgn8::Registry::Clear();
        HostSetPlugInDir("");
        TranslatorHostTest::TearDown();
    }
    int Read(DesignBuilder& b, const char* name) {
        const std::string path = File(name);
        b.Register(path, Dgn8::DesignVersion::V8);
        if (!module_) module_ = translatortest::LoadModule("DgnTranslator.so");
        return module_->Read(path.c_str(), 0, 0, d_, app_, nullptr, 0);
    }
    LONG Number(GraphicStruct* g, int offset) const {
        const LONG id = GraphicRecRegenID(g);
        LONG value = -1;
        RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, VT_I4, &value);
        return value;
    }
    std::vector<double> Values(GraphicStruct* g, int offset) const {
        const LONG id = GraphicRecRegenID(g);
        VARIANT v;
        VariantInit(&v);
        std::vector<double> out;
        if (!RegenMethodGetPropertyEx(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + offset, 0, VT_VARIANT, &v))
            return out;
        LONG upper = -1;
        SafeArrayGetUBound(v.parray, 1, &upper);
        for (LONG i = 0; i <= upper; ++i) {
            VARIANT e;
            VariantInit(&e);
            SafeArrayGetElement(v.parray, &i, &e);
            out.push_back(e.dblVal);
            VariantClear(&e);
        }
        VariantClear(&v);
        return out;
    }
    static std::vector<Point3D> Points(GraphicStruct* g) {
        std::vector<Point3D> out;
        HostPosition pos = 0;
        for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
            out.push_back({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        return out;
    }

    std::unique_ptr<HostTranslator> module_;
};

TEST_F(DgnCurvesToHost, CurvesAndBSplineCurvesBecomeHostCurves) {
    const std::vector<Point3D> poles = {{0, 0, 0}, {2, 3, 1}, {5, 4, -1}, {7, 1, 2}, {6, -2, 0}, {3, -3, 1}};
    DesignBuilder b;
    b.Curve({{0, 0, 0}, {1, 2, 0.5}, {2, 1, 1}, {4, 3, 0}, {5, 1, -1}, {7, 2, 0}});
    BSplineCurveData open;
    open.poles.assign(poles.begin(), poles.begin() + 5);
    b.BSplineCurve(open);
    BSplineCurveData closed;
    closed.poles = poles;
    closed.closed = true;
    b.BSplineCurve(closed);
    BSplineCurveData rational = open;
    rational.rational = true;
    rational.weights = {1, 0.5, 2, 1, 0.25};
    b.BSplineCurve(rational);
    ASSERT_EQ(Read(b, "curves.dgn"), 1);

    const std::vector<GraphicStruct*> g = ModelGraphics();
    ASSERT_EQ(g.size(), 4u);
    const LONG curve = RegenMethodFromName(app_, "KVW30CURVE");
    for (GraphicStruct* one : g) {
        EXPECT_EQ(GraphicRecRegenID(one), curve);
        EXPECT_EQ(Number(one, 3), 0);
        EXPECT_EQ(Number(one, 6), 3);
    }
    // The curve: its 8 fit points, from the third point to the third-last, for the host to fit.
    const std::vector<Point3D> fits = Points(g[0]);
    ASSERT_EQ(fits.size(), 8u);
    EXPECT_EQ(fits.front().x, 2);
    EXPECT_EQ(fits.front().y, 1);
    EXPECT_EQ(fits.back().x, 4);
    EXPECT_EQ(fits.back().y, 3);
    EXPECT_EQ(Number(g[0], 9), 8);
    EXPECT_EQ(Number(g[0], 10), 0);

    // The open cubic: its poles and the completed uniform knots.
    const std::vector<double> openKnots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    for (GraphicStruct* one : {g[1], g[3]}) {
        const std::vector<Point3D> p = Points(one);
        ASSERT_EQ(p.size(), 5u);
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].x, poles[i].x, 1e-12) << i;
            EXPECT_NEAR(p[i].y, poles[i].y, 1e-12) << i;
            EXPECT_NEAR(p[i].z, poles[i].z, 1e-12) << i;
        }
        EXPECT_EQ(Values(one, 12), openKnots);
        EXPECT_FALSE(GraphicRecClosed(one) & GRAPHIC_CLOSED);
    }
    EXPECT_TRUE(Values(g[1], 11).empty());
    EXPECT_EQ(Values(g[3], 11), rational.weights);
    EXPECT_EQ(Number(g[3], 7), 1);

    // The closed cubic: 9 control points, the last three repeating the first, and 13 knots.
    const std::vector<Point3D> p = Points(g[2]);
    ASSERT_EQ(p.size(), 9u);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_NEAR(p[i].x, poles[i % poles.size()].x, 1e-12) << i;
    EXPECT_EQ(Values(g[2], 12).size(), 13u);
    EXPECT_EQ(Number(g[2], 10), 13);
    EXPECT_TRUE(GraphicRecClosed(g[2]) & GRAPHIC_CLOSED);

    // The host's modeller takes each curve with control points as it is: the open cubic starts at its
    // first pole, the closed one (a periodic curve) keeps away from that corner of its poles.
    for (int i = 1; i <= 3; ++i) {
        ExtentsStruct* box = ExtentsNewEx();
        ASSERT_EQ(GraphicAddCurveExtents(g[i], box, nullptr), 1) << i;
        if (i == 1) {
            EXPECT_NEAR(ExtentsGetX1(box), 0, 1e-9);
        } else if (i == 2) {
            EXPECT_GT(ExtentsGetX1(box), 0.1);
        }
        EXPECT_LE(ExtentsGetX2(box), 7 + 1e-9) << i;
        ExtentsDispose(&box);
    }
}

} // namespace curves_host_test
