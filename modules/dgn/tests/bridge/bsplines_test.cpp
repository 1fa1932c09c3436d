// DGN B-spline curves (type 27) as SPLINEs and POLYLINEs, one table: generated and completed knot
// vectors, stored knots made increasing, closed curves in their periodic form (stored knots or not),
// weights after their points, interpolation curves through their first poles with their end tangents,
// order 2 as POLYLINEs, and the codes of curves that cannot be written. Then the interpolation
// tangents inside a rotated cell and an order-2 curve whose header cannot be applied.
#include "curvefixture.h"

#include "bridge/br2errors.h"
#include "bridge/br2main.h"

#include <cmath>
#include <numbers>

namespace bridge_bsplines_test {

using namespace bridgetest;
using namespace curvetest;
using Dgn8::BSplineCurveData;
using Dgn8::DesignBuilder;
using Dgn8::Matrix3D;
using Dgn8::Point3D;
using Dgn8::Vector3D;

using BridgeBSplines = Bridge;

const std::vector<Point3D> kPoles6 = {{0, 0, 0}, {1, 2, 1}, {3, 3, 0}, {5, 1, 2}, {6, -1, 0}, {4, -2, 1}};

BSplineCurveData Curve(int order, size_t poles, bool closed = false) {
    BSplineCurveData d;
    d.order = order;
    d.poles.assign(kPoles6.begin(), kPoles6.begin() + static_cast<long>(poles));
    d.closed = closed;
    return d;
}

struct Row {
    const char* name;
    BSplineCurveData curve;
    bool flat;
    uint32_t code;             // reported to the tuner (0: none)
    std::vector<int> kinds;    // entities written
    int16_t flags;             // SPLINE 70, or POLYLINE 70
    std::vector<double> knots; // expected knots (checked when given)
    size_t controls, fits;     // counts of a SPLINE
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    const std::vector<int> spline = {TK_SPLINE};
    rows.push_back(
        {"open cubic without knots", Curve(4, 5), false, 0, spline, 0, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 5, 0});
    {
        BSplineCurveData d = Curve(4, 6);
        d.knots = {0.5, 0.5};
        rows.push_back({"a repeated stored knot",
                        d,
                        false,
                        0,
                        spline,
                        0,
                        {0, 0, 0, 0, 0.5, 0.5 + 1e-11, 1, 1, 1, 1},
                        6,
                        0});
    }
    {
        BSplineCurveData d = Curve(3, 5);
        d.knots = {2, 2, 2, 3, 4, 5, 5, 5};
        d.fullKnots = true;
        rows.push_back(
            {"a full stored vector", d, false, 0, spline, 0, {2, 2 + 1e-11, 2 + 2e-11, 3, 4, 5, 5, 5}, 5, 0});
    }
    {
        BSplineCurveData d = Curve(4, 5);
        d.knots = {0.7, 0.2, 0.9, 1.5};
        d.fullKnots = false;
        rows.push_back({"stored knots of no usable count", d, false, 120, {}, 0, {}, 0, 0});
    }
    std::vector<double> uniform;
    for (int k = 0; k < 13; ++k)
        uniform.push_back(k / 6.0);
    rows.push_back({"closed cubic without knots", Curve(4, 6, true), false, 0, spline, 3, uniform, 9, 0});
    {
        BSplineCurveData d = Curve(4, 5, true);
        d.knots = {0.1, 0.3, 0.6, 0.8};
        rows.push_back({"closed cubic with stored knots",
                        d,
                        false,
                        0,
                        spline,
                        3,
                        {-0.7, -0.4, -0.2, 0, 0.1, 0.3, 0.6, 0.8, 1, 1.1, 1.3, 1.6},
                        8,
                        0});
    }
    {
        BSplineCurveData d = Curve(4, 5, true);
        d.knots = {0.1, 0.3};
        rows.push_back({"closed with too few stored knots", d, false, 120, {}, 0, {}, 0, 0});
    }
    {
        BSplineCurveData d = Curve(3, 4);
        d.rational = true;
        d.weights = {1, 2, 0.5, 1};
        rows.push_back({"rational", d, false, 0, spline, 4, {0, 0, 0, 0.5, 1, 1, 1}, 4, 0});
    }
    {
        BSplineCurveData d = Curve(3, 4);
        d.rational = true;
        d.weights = {1, 2};
        rows.push_back({"weights of another count", d, false, 13, {}, 0, {}, 0, 0});
    }
    {
        BSplineCurveData d = Curve(4, 5);
        d.knots = {0, 1};
        d.fullKnots = true;
        rows.push_back({"a full vector of another length", d, false, 13, {}, 0, {}, 0, 0});
    }
    rows.push_back({"order 1", Curve(1, 4), false, 13, {}, 0, {}, 0, 0});
    rows.push_back({"more order than poles", Curve(6, 4), false, 1359, {}, 0, {}, 0, 0});
    {
        BSplineCurveData d = Curve(4, 5);
        d.interpolation = 2;
        rows.push_back({"interpolation kind 2", d, false, 50, {}, 0, {}, 0, 0});
    }
    {
        BSplineCurveData d = Curve(4, 3);
        d.interpolation = 1;
        rows.push_back({"interpolation curve of 3 poles", d, false, 1359, {}, 0, {}, 0, 0});
    }
    {
        BSplineCurveData d = Curve(4, 5);
        d.interpolation = 1;
        rows.push_back({"interpolation curve of 5 poles", d, false, 0, spline, 0, {}, 0, 3});
    }
    const std::vector<int> polyline4 = {TK_POLYLINE, TK_VERTEX, TK_VERTEX, TK_VERTEX, TK_VERTEX, TK_SEQEND};
    const std::vector<int> polyline5 = {TK_POLYLINE, TK_VERTEX, TK_VERTEX, TK_VERTEX,
                                        TK_VERTEX,   TK_VERTEX, TK_SEQEND};
    rows.push_back({"order 2 open 3D", Curve(2, 4), false, 0, polyline4, 8, {}, 0, 0});
    rows.push_back({"order 2 closed 3D", Curve(2, 4, true), false, 0, polyline5, 8, {}, 0, 0});
    rows.push_back({"order 2 open 2D", Curve(2, 4), true, 0, polyline4, 0, {}, 0, 0});
    rows.push_back({"order 2 closed 2D", Curve(2, 4, true), true, 0, polyline5, 0, {}, 0, 0});
    return rows;
}

TEST_F(BridgeBSplines, EachCurveBecomesItsEntitiesOrItsCode) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        DesignBuilder b;
        b.Flat(row.flat).BSplineCurve(row.curve).Id(500);
        RecordingTuner tuner;
        auto out = Convert(b, &tuner);
        ASSERT_EQ(out->code, 0u);
        std::vector<std::pair<int, uint64_t>> errors;
        if (row.code) errors.push_back({static_cast<int>(row.code), 500});
        EXPECT_EQ(tuner.errors, errors);
        const std::vector<Entity> all = ModelEntities(out->db);
        std::vector<int> kinds;
        for (const Entity& e : all)
            kinds.push_back(e.header.kind);
        ASSERT_EQ(kinds, row.kinds);
        if (all.empty()) continue;
        if (all[0].header.kind == TK_POLYLINE) {
            EXPECT_EQ(all[0].body->polyline.flags, row.flags);
            const size_t n = row.curve.poles.size();
            for (size_t i = 1; i + 1 < all.size(); ++i) {
                const Point3D& pole = row.curve.poles[(i - 1) % n];
                EXPECT_EQ(all[i].body->vertex.flags, row.flat ? 0 : 32);
                EXPECT_EQ(all[i].body->vertex.position[0], pole.x);
                EXPECT_EQ(all[i].body->vertex.position[2], row.flat ? 0 : pole.z);
            }
            continue;
        }
        const Spline s = ReadSpline(all[0]);
        EXPECT_EQ(s.body.degree, row.curve.order - 1);
        EXPECT_EQ(s.body.flags, row.flags);
        EXPECT_EQ(s.body.knotTolerance, 0);
        EXPECT_EQ(s.body.fitTolerance, 0);
        EXPECT_EQ(s.controls.size(), row.controls);
        EXPECT_EQ(s.fits.size(), row.fits);
        if (!row.knots.empty()) {
            ASSERT_EQ(s.knots.size(), row.knots.size());
            for (size_t i = 0; i < s.knots.size(); ++i)
                EXPECT_NEAR(s.knots[i], row.knots[i], 1e-15) << "knot " << i;
            for (size_t i = 1; i < s.knots.size(); ++i)
                EXPECT_GE(s.knots[i], s.knots[i - 1]) << "knot " << i;
        }
        // Control points are the poles, closed curves repeating the first order - 1 of them.
        for (size_t i = 0; i < s.controls.size(); ++i) {
            const Point3D& pole = row.curve.poles[i % row.curve.poles.size()];
            EXPECT_EQ(s.controls[i].x, pole.x) << i;
            EXPECT_EQ(s.controls[i].z, pole.z) << i;
        }
        if (row.curve.rational) {
            EXPECT_EQ(s.weights, row.curve.weights);
        }
        if (row.curve.interpolation == 1) {
            const auto& p = row.curve.poles;
            for (size_t i = 0; i < s.fits.size(); ++i)
                EXPECT_EQ(s.fits[i].y, p[i].y);
            Vector3D start = p[3] - p[0], end = p[2] - p[4];
            start.Normalize();
            end.Normalize();
            EXPECT_NEAR(s.body.startTangent[0], start.x, 1e-15);
            EXPECT_NEAR(s.body.startTangent[1], start.y, 1e-15);
            EXPECT_NEAR(s.body.endTangent[0], end.x, 1e-15);
            EXPECT_NEAR(s.body.endTangent[2], end.z, 1e-15);
        }
        // What the toolkit holds it also saves.
        EXPECT_EQ(TkCheck(out->db), 0u);
    }
}

TEST_F(BridgeBSplines, InterpolationTangentsTurnIntoARotatedCell) {
    BSplineCurveData d = Curve(4, 5);
    d.interpolation = 1;
    const Matrix3D rotation = Matrix3D::MakeRotation(std::numbers::pi / 6);
    const Point3D origin{3, 4, 0};
    DesignBuilder b;
    b.BeginCell("TURNED", rotation, origin).BSplineCurve(d).Line({0, 0, 0}, {1, 0, 0}).End();
    auto out = Convert(b);
    ASSERT_EQ(out->code, 0u);
    const std::vector<Spline> splines = Splines(out->db, "TURNED");
    ASSERT_EQ(splines.size(), 1u);
    const Spline& s = splines[0];
    ASSERT_EQ(s.fits.size(), 3u);
    // Fit points and tangents placed back by the cell are the world ones.
    auto back = [&](const double* v) { return rotation * Vector3D{v[0], v[1], v[2]}; };
    for (size_t i = 0; i < 3; ++i) {
        const Point3D world = rotation * s.fits[i] + Vector3D{origin.x, origin.y, origin.z};
        EXPECT_NEAR(world.x, d.poles[i].x, 1e-12);
        EXPECT_NEAR(world.y, d.poles[i].y, 1e-12);
    }
    Vector3D start = d.poles[3] - d.poles[0], end = d.poles[2] - d.poles[4];
    start.Normalize();
    end.Normalize();
    const Vector3D startBack = back(s.body.startTangent), endBack = back(s.body.endTangent);
    EXPECT_NEAR(startBack.x, start.x, 1e-12);
    EXPECT_NEAR(startBack.y, start.y, 1e-12);
    EXPECT_NEAR(endBack.x, end.x, 1e-12);
    EXPECT_NEAR(endBack.y, end.y, 1e-12);
}

TEST_F(BridgeBSplines, OrderTwoCurveWithoutItsHeaderWritesNothing) {
    DesignBuilder b;
    b.BSplineCurve(Curve(2, 4, true)).Id(600).Withhold(Dgn8::IDPDisplayHeader::m_iid);
    b.BSplineCurve(Curve(4, 5)).Id(601).Withhold(Dgn8::IDPDisplayHeader::m_iid);
    b.Element(27).Id(602);
    RecordingTuner tuner;
    auto out = Convert(b, &tuner);
    ASSERT_EQ(out->code, 0u);
    EXPECT_TRUE(ModelEntities(out->db).empty());
    EXPECT_EQ(tuner.errors, (std::vector<std::pair<int, uint64_t>>{
                                {0x80004002, 600}, {0x80004002, 601}, {0x80004002, 602}}));
}

TEST_F(BridgeBSplines, ValuesThatAreNotFiniteAreRefused) {
    const double nan = std::nan("");
    BSplineCurveData pole = Curve(4, 5);
    pole.poles[2].y = nan;
    BSplineCurveData weight = Curve(3, 4);
    weight.rational = true;
    weight.weights = {1, nan, 1, 1};
    BSplineCurveData knot = Curve(4, 6);
    knot.knots = {0.3, nan};
    BSplineCurveData flatPole = Curve(2, 3);
    flatPole.poles[1].x = nan;
    DesignBuilder b;
    b.BSplineCurve(pole).Id(1).BSplineCurve(weight).Id(2).BSplineCurve(knot).Id(3).BSplineCurve(flatPole).Id(
        4);
    RecordingTuner tuner;
    auto out = Convert(b, &tuner);
    EXPECT_TRUE(ModelEntities(out->db).empty());
    EXPECT_EQ(tuner.errors, (std::vector<std::pair<int, uint64_t>>{{13, 1}, {13, 2}, {13, 3}, {13, 4}}));
}

} // namespace bridge_bsplines_test
