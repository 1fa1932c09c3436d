// DGN curves and B-spline curves through DGNREAD: designs built with the DGN library go through the
// bridge and the host's DWG translator into host curves ("KVW30CURVE"), a curve as its fit points, a
// B-spline curve as its poles, completed knots and weights (a closed one in its periodic form).
#include "hostcurves.h"
#include "import/dgnhostfixture.h"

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

class DgnCurvesToHost : public DgnHostTest {
protected:
    int Read(DesignBuilder& b, const char* name) {
        const std::string path = File(name);
        b.Register(path, Dgn8::DesignVersion::V8);
        return DgnHostTest::Read(path);
    }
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
    std::vector<hostcurves::HostCurve> c;
    for (GraphicStruct* one : g) {
        EXPECT_EQ(GraphicRecRegenID(one), curve);
        c.push_back(hostcurves::Read(app_, one));
        EXPECT_EQ(c.back().form, 0);
        EXPECT_EQ(c.back().degree, 3u);
    }
    // The curve: its 8 fit points, from the third point to the third-last, for the host to fit.
    const std::vector<Point3D>& fits = c[0].vertices;
    ASSERT_EQ(fits.size(), 8u);
    EXPECT_EQ(fits.front().x, 2);
    EXPECT_EQ(fits.front().y, 1);
    EXPECT_EQ(fits.back().x, 4);
    EXPECT_EQ(fits.back().y, 3);
    EXPECT_EQ(c[0].points, 8);
    EXPECT_EQ(c[0].knotCount, 0);

    // The open cubic: its poles and the completed uniform knots.
    const std::vector<double> openKnots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    for (const hostcurves::HostCurve* one : {&c[1], &c[3]}) {
        const std::vector<Point3D>& p = one->vertices;
        ASSERT_EQ(p.size(), 5u);
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].x, poles[i].x, 1e-12) << i;
            EXPECT_NEAR(p[i].y, poles[i].y, 1e-12) << i;
            EXPECT_NEAR(p[i].z, poles[i].z, 1e-12) << i;
        }
        EXPECT_EQ(one->knots, openKnots);
        EXPECT_FALSE(one->closed);
    }
    EXPECT_TRUE(c[1].weights.empty());
    EXPECT_EQ(c[3].weights, rational.weights);
    EXPECT_EQ(c[3].rational, 1);

    // The closed cubic: 9 control points, the last three repeating the first, and 13 knots.
    const std::vector<Point3D>& p = c[2].vertices;
    ASSERT_EQ(p.size(), 9u);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_NEAR(p[i].x, poles[i % poles.size()].x, 1e-12) << i;
    EXPECT_EQ(c[2].knots.size(), 13u);
    EXPECT_EQ(c[2].knotCount, 13);
    EXPECT_TRUE(c[2].closed);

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
