// The trim-loop cell splitter: the cases of its cells (whole loops copied, loops in a gap, cells
// left untouched by their inside state, a loop starting inside a cell, single spans, densified
// borders, two loops in one cell), and beside Boost.Geometry: for random trimmed regions over
// random knot grids, each cell's output loops are closed and enclose the region's area within the
// cell.
#include "convert/bss.h"
#include "convert/surfacefixture.h"
#include "convert/trimcellsplitter.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace splitter_test {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BRegion = bg::model::multi_polygon<BPolygon>;
using BBox = bg::model::box<BPoint>;
using SDA::ParamPoint;
using surfacefixture::Circle;

constexpr double kPi = 3.14159265358979323846;

// A surface that only carries knots and trim loops.
struct Trimmed {
    SDA::BSS surface;
    SDA::TrimCellSplitter splitter;
    std::vector<std::vector<ParamPoint>> loops;

    Trimmed(const std::vector<double>& u, const std::vector<double>& v, bool keepInside) {
        surface.ResizeUKnots(static_cast<unsigned>(u.size()));
        surface.ResizeVKnots(static_cast<unsigned>(v.size()));
        std::copy(u.begin(), u.end(), surface.UKnots().data());
        std::copy(v.begin(), v.end(), surface.VKnots().data());
        surface.SetRectangleLoop(keepInside);
    }
    // Loops are given to the surface all at once (a growing loop array starts afresh).
    void Add(std::vector<ParamPoint> points, bool reversed = false) {
        if (reversed) std::reverse(points.begin(), points.end());
        loops.push_back(points);
        surface.ResizeLoops(static_cast<unsigned>(loops.size()));
        for (unsigned i = 0; i < loops.size(); ++i) {
            surface.ResizeLoop(i, static_cast<unsigned>(loops[i].size()));
            std::copy(loops[i].begin(), loops[i].end(), surface.GetLoop(i)->points.data());
        }
    }
    std::vector<const SDA::TrimLoop*> Split() {
        splitter.Split(&surface);
        std::vector<const SDA::TrimLoop*> out;
        for (size_t i = 0; i < splitter.OutputCount(); ++i)
            out.push_back(splitter.Output(i));
        return out;
    }
};

// A loop's signed area (counter-clockwise positive).
double Area(const SDA::TrimLoop& loop) {
    double a = 0;
    for (unsigned k = 0; k + 1 < loop.Count(); ++k)
        a += loop.points[k].u * loop.points[k + 1].v - loop.points[k + 1].u * loop.points[k].v;
    return a / 2;
}

bool Closed(const SDA::TrimLoop& loop) {
    return loop.Count() > 2 && loop.points[0].u == loop.points[loop.Count() - 1].u &&
           loop.points[0].v == loop.points[loop.Count() - 1].v;
}

// The cell (row, column) whose rectangle holds the loop's first point, borders included.
std::pair<size_t, size_t> CellOf(const SDA::TrimCellSplitter& s, const SDA::TrimLoop& loop) {
    const auto& cells = s.Cells();
    const ParamPoint p = loop.points[0];
    for (size_t i = 0; i < cells.Rows(); ++i)
        for (size_t k = 0; k < cells.Cols(); ++k) {
            const auto& c = cells.At(i, k);
            if (c.ulo <= p.u && p.u <= c.uhi && c.vlo <= p.v && p.v <= c.vhi) return {i, k};
        }
    return {SIZE_MAX, SIZE_MAX};
}

std::vector<ParamPoint> Square(double u0, double v0, double u1, double v1) {
    return {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}}; // clockwise
}

TEST(TrimCellSplitter, CellCases) {
    const std::vector<double> halves = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};

    // A loop wholly inside one cell is copied with its box, links and flag; nothing else is made.
    {
        Trimmed t(halves, halves, true);
        t.Add(Square(0.1, 0.1, 0.2, 0.3));
        // Set after the last Add, which gives the surface its loops afresh.
        SDA::TrimLoop& loop = *t.surface.GetLoop(0);
        loop.minU = 0.1, loop.maxU = 0.2, loop.firstChild = 3, loop.nextSibling = 5, loop.orientation = 1;
        const auto out = t.Split();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->Count(), 5u);
        EXPECT_EQ(out[0]->points[2].v, 0.3);
        EXPECT_EQ(out[0]->maxU, 0.2);
        EXPECT_EQ(out[0]->firstChild, 3);
        EXPECT_EQ(out[0]->nextSibling, 5);
        EXPECT_EQ(out[0]->orientation, 1);
        EXPECT_EQ(t.splitter.Cells().Rows(), 2u);
    }
    // A loop in the gap between two cells produces nothing; the cells are whole or left out by
    // their inside state.
    for (bool keepInside : {true, false}) {
        Trimmed t(halves, halves, keepInside);
        t.Add(Square(0.5 - 5e-8, 0.2, 0.5 + 5e-8, 0.3));
        const auto out = t.Split();
        EXPECT_EQ(out.size(), keepInside ? 0u : 4u);
        for (const auto* loop : out)
            EXPECT_EQ(loop->Count() > 5, true); // full cells, densified
    }
    // A ring around the middle cell of 3 x 3: the middle cell, untouched, is whole by its inside
    // state; each corner cell, untouched and outside, is left out.
    {
        const std::vector<double> thirds = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
        Trimmed t(thirds, thirds, true);
        t.Add(Circle(0.5, 0.5, 0.45, 64), true);
        const auto out = t.Split();
        std::map<std::pair<size_t, size_t>, double> area;
        for (const auto* loop : out) {
            EXPECT_TRUE(Closed(*loop));
            area[CellOf(t.splitter, *loop)] -= Area(*loop);
        }
        const auto& middle = t.splitter.Cells().At(1, 1);
        EXPECT_NEAR((area[{1, 1}]), (middle.uhi - middle.ulo) * (middle.vhi - middle.vlo), 1e-15);
        EXPECT_EQ(area.count({0, 0}), 1u); // the circle cuts every corner cell
        EXPECT_EQ(area.size(), 9u);
    }
    // The loop's first vertex lies inside a cell: its first pass there is closed by its last entry,
    // one loop of the points inside the cell.
    {
        Trimmed t({0, 0, 0, 0, 1, 1, 1, 1}, halves, true);
        std::vector<ParamPoint> loop = {{0.2, 0.2}, {0.2, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.4, 0.3}, {0.4, 0.2},
                                        {0.2, 0.2}};
        std::rotate(loop.begin(), loop.begin() + 3, loop.end() - 1);
        loop.back() = loop.front();
        t.Add(loop);
        const auto out = t.Split();
        ASSERT_EQ(out.size(), 2u);
        for (const auto* o : out)
            EXPECT_TRUE(Closed(*o));
        const double m = t.splitter.Margin();
        EXPECT_NEAR(-Area(*out[0]) - Area(*out[1]), 0.1 * (0.5 - 2 * m) + 0.1 * 0.1, 1e-15);
    }
}

TEST(TrimCellSplitter, SpansAndSamples) {
    // Single spans: one interval over the whole range, shrunk by the margin (range / 10^7).
    Trimmed t({0, 0, 0.25, 0.5, 1, 1}, {0, 0, 2, 2}, false);
    t.splitter.SetSingleSpanU(true);
    auto out = t.Split();
    ASSERT_EQ(t.splitter.UIntervals().size(), 1u);
    EXPECT_EQ(t.splitter.UIntervals()[0].lo, 1e-7);
    EXPECT_EQ(t.splitter.UIntervals()[0].hi, 1 - 1e-7);
    // The v margin serves both directions afterwards.
    EXPECT_EQ(t.splitter.Margin(), 2e-7);
    ASSERT_EQ(out.size(), 1u);
    // A full cell's border, densified: points a sample step apart (range / 20) from each corner,
    // the last left out where it lands within the margin of the next corner.
    const SDA::TrimLoop& full = *out[0];
    const double step = t.splitter.StepV();
    EXPECT_EQ(full.points[0].v, 2e-7);
    EXPECT_NEAR(full.points[1].v - full.points[0].v, step, 1e-15);
    EXPECT_EQ(full.Count(), 4u * 19 + 1 + 4);
    // Repeated knots give no interval.
    Trimmed r({0, 0, 0.5, 0.5, 1, 1}, {0, 1}, false);
    r.Split();
    EXPECT_EQ(r.splitter.UIntervals().size(), 2u);
    EXPECT_EQ(r.splitter.VIntervals().size(), 1u);
    // Bad knots and empty loops are refused with plain integers.
    Trimmed bad({0, 1, 0.5}, {0, 1}, false);
    EXPECT_THROW(bad.Split(), int);
    Trimmed one({0}, {0, 1}, false);
    EXPECT_THROW(one.Split(), int);
    Trimmed empty({0, 1}, {0, 1}, false);
    empty.surface.ResizeLoops(1);
    EXPECT_THROW(empty.Split(), int);
    EXPECT_THROW(t.splitter.Split(nullptr), int);
}

// Two loops in one cell: a loop's crossings never complete the whole-loop pass another loop left at
// the head of the cell's list, nor another loop's pass.
TEST(TrimCellSplitter, LoopsInOneCellStayApart) {
    const std::vector<double> one = {0, 0, 0, 0, 1, 1, 1, 1};
    Trimmed t({0, 0, 0.5, 1, 1}, one, false);
    t.surface.SetUOrder(2);
    // A hole wholly in cell 0, walked first; then a hole across both cells that starts in the gap
    // between them and enters cell 0 from cell 1.
    t.Add(Circle(0.2, 0.5, 0.1, 16));
    t.Add({{0.5, 0.2}, {0.7, 0.2}, {0.7, 0.8}, {0.3, 0.8}, {0.3, 0.2}, {0.5, 0.2}});
    const auto out = t.Split();
    double kept = 0;
    for (const auto* loop : out) {
        EXPECT_TRUE(Closed(*loop));
        kept -= Area(*loop);
    }
    // Both cells less the two holes.
    const double margin = t.splitter.Margin();
    const double cells = (0.5 - 2 * margin) * (1 - 2 * margin) * 2;
    const double circle = -Area(surfacefixture::Loop(Circle(0.2, 0.5, 0.1, 16)));
    const double hole = (0.4 - 2 * margin) * 0.6;
    EXPECT_NEAR(kept, cells + circle - hole, 1e-12);
}

// Random regions (an outer loop with holes, or holes cut out of the square) over random knot grids:
// per cell, the output loops are closed and their area is that of the region within the cell.
TEST(TrimCellSplitter, AreasMatchBoostGeometry) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int run = 0; run < 200; ++run) {
        std::vector<double> knots[2];
        for (auto& k : knots) {
            k = {0, 0};
            const int inner = static_cast<int>(rng() % 5);
            for (int i = 0; i < inner; ++i)
                k.push_back(unit(rng));
            k.push_back(1);
            k.push_back(1);
            std::sort(k.begin(), k.end());
        }
        const bool keepInside = run % 3 != 0;
        Trimmed t(knots[0], knots[1], keepInside);
        t.surface.SetUOrder(2);
        t.surface.SetVOrder(2);
        BPolygon region;
        if (keepInside) {
            // A star about the centre, clockwise.
            const int n = 5 + static_cast<int>(rng() % 40);
            std::vector<ParamPoint> outer;
            for (int i = 0; i < n; ++i) {
                const double a = -2 * kPi * (i + 0.8 * unit(rng)) / n;
                const double r = 0.25 + 0.2 * unit(rng);
                outer.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
            }
            outer.push_back(outer.front());
            t.Add(outer);
            for (const ParamPoint& p : outer)
                bg::append(region.outer(), BPoint(p.u, p.v));
        } else {
            for (const BPoint& p : {BPoint(0, 0), BPoint(0, 1), BPoint(1, 1), BPoint(1, 0), BPoint(0, 0)})
                bg::append(region.outer(), p);
        }
        // Holes counter-clockwise.
        const int holes = static_cast<int>(rng() % 3);
        for (int h = 0; h < holes; ++h) {
            const auto hole = Circle(0.4 + 0.2 * h + 0.02 * unit(rng), 0.5 + 0.05 * unit(rng),
                                     0.03 + 0.05 * unit(rng), 5 + static_cast<int>(rng() % 12));
            t.Add(hole);
            region.inners().emplace_back();
            for (const ParamPoint& p : hole)
                bg::append(region.inners().back(), BPoint(p.u, p.v));
        }
        bg::correct(region);
        std::vector<const SDA::TrimLoop*> out;
        try {
            out = t.Split();
        } catch (int code) {
            FAIL() << "run " << run << " threw " << code;
        }
        std::map<std::pair<size_t, size_t>, double> kept;
        for (const auto* loop : out) {
            ASSERT_TRUE(Closed(*loop)) << run;
            kept[CellOf(t.splitter, *loop)] -= Area(*loop);
        }
        const auto& cells = t.splitter.Cells();
        for (size_t i = 0; i < cells.Rows(); ++i)
            for (size_t k = 0; k < cells.Cols(); ++k) {
                const auto& c = cells.At(i, k);
                BRegion inside;
                bg::intersection(region, BBox(BPoint(c.ulo, c.vlo), BPoint(c.uhi, c.vhi)), inside);
                const double expected = bg::area(inside);
                EXPECT_NEAR((kept[{i, k}]), expected, 1e-12 * std::max(1.0, expected))
                    << "run " << run << " cell " << i << " " << k;
            }
    }
}

} // namespace splitter_test
