// The isoline trimmer beside Boost.Geometry: for random simple loops with no vertex exactly on an
// isoline, the pieces a wireframe draws on each line equal the intersection (keep inside) or the
// difference (holes) of that line with the polygon, and ContainsPoint agrees with covered_by.
#include "convert/bss.h"
#include "convert/isolinetrimmer.h"
#include "convert/surfacefixture.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace trimmer_boost_test {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;
using Piece = std::pair<double, double>;

// A loop star-shaped about a random centre (angles in order, no gap of half a turn: simple), closed
// by repeating its first point.
std::vector<SDA::ParamPoint> RandomLoop(std::mt19937& rng) {
    // A centre within 0.35 to 0.65 and a radius below 0.3 keep the loop between 0.05 and 0.95,
    // clear of the edges of the unit square. Lines at 0 and 1 therefore miss it and must come out
    // whole or empty.
    std::uniform_real_distribution<double> centre(0.35, 0.65), radius(0.03, 0.3), unit(0, 0.8);
    const int n = 3 + static_cast<int>(rng() % 30);
    std::vector<double> angles;
    // Angle i falls in the first 0.8 of the i-th of n equal sectors, so neighbours stay at least
    // 0.2 of a sector apart and the angles ascend without sorting.
    for (int i = 0; i < n; ++i)
        angles.push_back((i + unit(rng)) * 2 * 3.14159265358979323846 / n);
    const double cu = centre(rng), cv = centre(rng);
    std::vector<SDA::ParamPoint> loop;
    for (double a : angles) {
        const double r = radius(rng);
        loop.push_back({cu + r * std::cos(a), cv + r * std::sin(a)});
    }
    // About half the loops run the other way round, since the trimmer must not depend on
    // orientation. Reversing comes before the closing point is added, so the first point is still
    // the one repeated.
    if (rng() % 2) std::reverse(loop.begin(), loop.end());
    loop.push_back(loop.front());
    return loop;
}

BPolygon ToPolygon(const std::vector<SDA::ParamPoint>& loop) {
    BPolygon polygon;
    for (const SDA::ParamPoint& p : loop)
        bg::append(polygon.outer(), BPoint(p.u, p.v));
    // Boost expects the outer ring clockwise by default, and RandomLoop gives both directions.
    // Without this step a reversed ring could yield wrong intersections.
    bg::correct(polygon);
    return polygon;
}

// The pieces drawn on line k: [0, c0], [c1, c2], ..., [c(m-1), 1]; degenerate ones left out.
std::vector<Piece> Drawn(const SDA::IsolineTrimmer& t, unsigned k) {
    // Crossings are taken in pairs that bound the gaps. For {0, 0.3, 0.6, 1} the first piece is
    // empty because a equals c[0], then (0.3, 0.6) is kept and a becomes 1, so no tail follows.
    // For {0.2, 0.6} the result is (0, 0.2) and (0.6, 1).
    std::vector<Piece> out;
    if (!t.HasCrossings(k)) return {{0.0, 1.0}};
    const SDA::CrossingList& c = t.GetCrossings(k);
    double a = 0;
    for (size_t j = 0; j + 1 < c.size(); j += 2) {
        if (a != c[j]) out.emplace_back(a, c[j]);
        a = c[j + 1];
    }
    if (a != 1) out.emplace_back(a, 1.0);
    return out;
}

std::vector<Piece> Expected(const BPolygon& polygon, bool constV, double at, bool keepInside) {
    BLine line;
    if (constV) {
        bg::append(line, BPoint(0, at));
        bg::append(line, BPoint(1, at));
    } else {
        bg::append(line, BPoint(at, 0));
        bg::append(line, BPoint(at, 1));
    }
    BLines result;
    if (keepInside)
        bg::intersection(line, polygon, result);
    else
        bg::difference(line, polygon, result);
    std::vector<Piece> out;
    for (const BLine& piece : result) {
        // The test line spans 0 to 1 along its free axis, so that coordinate is directly the
        // parameter Drawn reports: x at constant v, y at constant u.
        double a = constV ? piece.front().x() : piece.front().y();
        double b = constV ? piece.back().x() : piece.back().y();
        if (a > b) std::swap(a, b);
        // A line that merely touches the polygon can give a piece of no length; Drawn drops those
        // too, so the counts stay comparable.
        if (b > a) out.emplace_back(a, b);
    }
    // Drawn lists its pieces in ascending order, and the test compares the two lists index by
    // index.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TrimmerBesideBoost, PiecesEqualIntersectionOrDifference) {
    std::mt19937 rng(3);
    int lines = 0;
    for (int round = 0; round < 150; ++round) {
        const std::vector<SDA::ParamPoint> loop = RandomLoop(rng);
        const BPolygon polygon = ToPolygon(loop);
        const bool keepInside = round % 2 == 0;
        SDA::BSS s;
        // The counts cycle through 5 to 21 lines in u and 4 to 16 in v, so the lines cut the loops
        // at many different parameters.
        s.SetURuleCount(5 + round % 17);
        s.SetVRuleCount(4 + round % 13);
        s.SetUClosed(round % 3 == 0);
        s.SetRectangleLoop(keepInside);
        surfacefixture::AddLoop(s, loop);
        for (bool constV : {false, true}) {
            SDA::IsolineTrimmer t;
            constV ? t.SplitVLines(&s) : t.SplitULines(&s);
            const unsigned count = constV ? s.GetVRuleCount() : s.GetURuleCount();
            const bool periodic = constV ? s.GetVClosed() : s.GetUClosed();
            // On a closed surface the line at 1 would repeat the line at 0, so it is left out.
            // Five lines lie 0.2 apart when closed, ending at 0.8, and 0.25 apart when open,
            // ending at 1.
            const double step = periodic ? 1.0 / count : 1.0 / (count - 1);
            for (unsigned k = 0; k < count; ++k) {
                const std::vector<Piece> got = Drawn(t, k);
                const std::vector<Piece> want = Expected(polygon, constV, step * k, keepInside);
                // This has to be an assertion that stops the test, because the loop below indexes
                // want by the size of got.
                ASSERT_EQ(got.size(), want.size()) << round << " line " << k << (constV ? " v" : " u");
                for (size_t i = 0; i < got.size(); ++i) {
                    EXPECT_NEAR(got[i].first, want[i].first, 1e-12) << round << " line " << k;
                    EXPECT_NEAR(got[i].second, want[i].second, 1e-12) << round << " line " << k;
                }
                ++lines;
            }
        }
    }
    // Guards against the comparison loops running too few times and the test passing on almost
    // nothing.
    EXPECT_GT(lines, 1500);
}

TEST(TrimmerBesideBoost, ContainsPointAgreesWithCoveredBy) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 100; ++round) {
        const std::vector<SDA::ParamPoint> points = RandomLoop(rng);
        const SDA::TrimLoop loop = surfacefixture::Loop(points);
        const BPolygon polygon = ToPolygon(points);
        for (int i = 0; i < 100; ++i) {
            const double u = unit(rng), v = unit(rng);
            // covered_by counts the boundary as inside, unlike within, which matches what
            // ContainsPoint is expected to answer for the vertices below.
            ASSERT_EQ(SDA::IsolineTrimmer::ContainsPoint(loop, u, v), bg::covered_by(BPoint(u, v), polygon))
                << round << " " << u << " " << v;
        }
        // Vertices lie on the boundary: inside.
        for (const SDA::ParamPoint& p : points)
            EXPECT_TRUE(SDA::IsolineTrimmer::ContainsPoint(loop, p.u, p.v));
    }
}

} // namespace trimmer_boost_test
