// The boolean operations' geometry: the groups of each operation against GEOS's union, difference
// and intersection on random figures with holes and on a table of touching and overlapping pairs, and
// the cases the operations treat on their own (figures inside others, islands, many pieces).
#include "boolean.h"
#include "geos_check.h"
#include "regionfigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace regionbool;
using namespace regiongeos;
using regionfigures::Loop;
using regionfigures::RegularPolygon;

struct Figure {
    Contour outer;
    std::vector<Contour> holes;
};

BooleanResult Operate(BooleanOp op, Figure a, Figure b, double eps = kTol) {
    TraceTables tables;
    return BooleanGeometry(op, {a.outer, a.holes}, {b.outer, b.holes}, eps, tables);
}

Contour Square(double x0, double y0, double side) {
    return Loop({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
}

double Area(const Contour& c) { return std::fabs(regionfigures::SignedArea(c)); }

double Perimeter(const Contour& c) {
    double p = 0;
    for (int32_t i = 0; i + 1 < c.PointCount; ++i)
        p += std::hypot(c.X[size_t(i) + 1] - c.X[size_t(i)], c.Y[size_t(i) + 1] - c.Y[size_t(i)]);
    return p;
}

// A polygon as areas: the outer ring's, then its holes' in descending order.
using Areas = std::vector<double>;

Areas AreasOf(std::vector<double> rings) {
    std::sort(rings.begin() + 1, rings.end(), std::greater<>());
    return rings;
}

std::vector<Areas> AreasOfGroups(const std::vector<ResultGroup>& groups) {
    std::vector<Areas> out;
    for (const ResultGroup& g : groups) {
        std::vector<double> rings;
        for (const Contour& c : g.Loops)
            rings.push_back(Area(c));
        out.push_back(AreasOf(rings));
    }
    return out;
}

std::string Show(const std::vector<Areas>& polygons) {
    std::ostringstream s;
    s.precision(12);
    for (const Areas& p : polygons) {
        s << "[";
        for (size_t i = 0; i < p.size(); ++i)
            s << (i ? " " : "") << p[i];
        s << "] ";
    }
    return s.str();
}

// Whether the two lists hold the same polygons (matched by outer area, descending) with the same
// number of holes of the same areas, each within tol(area).
template <class Tol>
bool SamePolygons(std::vector<Areas> ours, std::vector<Areas> theirs, const Tol& tol) {
    const auto byOuter = [](const Areas& a, const Areas& b) { return a[0] > b[0]; };
    std::sort(ours.begin(), ours.end(), byOuter);
    std::sort(theirs.begin(), theirs.end(), byOuter);
    if (ours.size() != theirs.size()) return false;
    for (size_t p = 0; p < ours.size(); ++p) {
        if (ours[p].size() != theirs[p].size()) return false;
        for (size_t r = 0; r < ours[p].size(); ++r)
            if (std::fabs(ours[p][r] - theirs[p][r]) > tol(theirs[p][r])) return false;
    }
    return true;
}

std::string Describe(const Figure& f) {
    std::string s = "outer " + regionfigures::Describe(f.outer);
    for (const Contour& h : f.holes)
        s += "\n  hole " + regionfigures::Describe(h);
    return s;
}

// The relations the operation filled, contour by contour.
std::string Relations(Figure a, Figure b) {
    FillRelations({a.outer, a.holes}, {b.outer, b.holes}, kTol);
    std::string s;
    const auto line = [&](const char* name, const Contour& c) {
        s += name;
        for (const Relation r : c.Relations)
            s += " " + std::string(RelationText(r));
        s += "\n";
    };
    line("first outer", a.outer);
    for (const Contour& h : a.holes)
        line("first hole", h);
    line("second outer", b.outer);
    for (const Contour& h : b.holes)
        line("second hole", h);
    return s;
}

const char* const kOpNames[] = {"Add", "Subtract", "Intersect"};

#ifdef GX_HAVE_GEOS

std::vector<Areas> GeosAreas(const Geos& geos, BooleanOp op, const Figure& a, const Figure& b) {
    const Geos::Geometry ga = geos.Figure(a.outer, a.holes), gb = geos.Figure(b.outer, b.holes);
    Geos::Geometry r = op == BooleanOp::Add        ? geos.Union(ga.get(), gb.get())
                       : op == BooleanOp::Subtract ? geos.Difference(ga.get(), gb.get())
                                                   : geos.Intersection(ga.get(), gb.get());
    std::vector<Areas> out;
    for (const std::vector<RingFacts>& polygon : geos.Polygons(r.get())) {
        std::vector<double> rings;
        for (const RingFacts& ring : polygon)
            rings.push_back(std::fabs(ring.area));
        out.push_back(AreasOf(rings));
    }
    return out;
}

// Up to `count` holes: regular polygons of 3 to 12 vertices inside the outer contour, apart from each
// other.
std::vector<Contour> RandomHoles(std::mt19937_64& rng, const Contour& outer, double cx, double cy, double r,
                                 int count) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Contour> holes;
    for (int attempt = 0; attempt < 40 && int(holes.size()) < count; ++attempt) {
        const double a = unit(rng) * 2 * M_PI, d = unit(rng) * 0.7 * r;
        Contour h = RegularPolygon(3 + int(unit(rng) * 10), cx + d * std::cos(a), cy + d * std::sin(a),
                                   (0.05 + 0.2 * unit(rng)) * r, unit(rng) * 2 * M_PI);
        if (ClassifyContours(h, outer, kTol) != Relation::Internal) continue;
        if (std::any_of(holes.begin(), holes.end(), [&](const Contour& o) {
                return ClassifyContours(h, o, kTol) != Relation::NonIntersect;
            }))
            continue;
        holes.push_back(std::move(h));
    }
    return holes;
}

// Every contour of one figure in general position with every contour of the other.
bool FiguresInGeneralPosition(const Figure& a, const Figure& b) {
    std::vector<const Contour*> ca{&a.outer}, cb{&b.outer};
    for (const Contour& h : a.holes)
        ca.push_back(&h);
    for (const Contour& h : b.holes)
        cb.push_back(&h);
    for (const Contour* p : ca)
        for (const Contour* q : cb)
            if (!GeneralPosition(*p, *q)) return false;
    return true;
}

#endif

TEST(RegionBoolean, RandomFiguresWithHolesMatchGeos) {
    REQUIRE_GEOS();
#ifdef GX_HAVE_GEOS
    const Geos geos;
    std::mt19937_64 rng(2026);
    std::uniform_real_distribution<double> unit(0, 1);
    int pairs = 0, attempts = 0, groups = 0;
    while (pairs < 150 && attempts < 5000) {
        ++attempts;
        Figure a, b;
        a.outer = RandomFigure(rng, 0, 0, 1);
        const double distance = 0.3 + 1.0 * unit(rng), r = 0.5 + 0.7 * unit(rng), angle = unit(rng) * 2 * M_PI;
        const double bx = distance * std::cos(angle), by = distance * std::sin(angle);
        b.outer = RandomFigure(rng, bx, by, r);
        a.holes = RandomHoles(rng, a.outer, 0, 0, 0.7, int(unit(rng) * 6));
        b.holes = RandomHoles(rng, b.outer, bx, by, 0.7 * r, int(unit(rng) * 6));
        CrossingList list;
        if (!FindCrossings(a.outer, b.outer, list, kTol) || !geos.Valid(geos.Figure(a.outer, a.holes).get()) ||
            !geos.Valid(geos.Figure(b.outer, b.holes).get()) || !FiguresInGeneralPosition(a, b))
            continue;
        // Results that meet themselves at a point are not in general position either.
        {
            const Geos::Geometry ga = geos.Figure(a.outer, a.holes), gb = geos.Figure(b.outer, b.holes);
            if (geos.PartsTouch(geos.Union(ga.get(), gb.get()).get()) ||
                geos.PartsTouch(geos.Difference(ga.get(), gb.get()).get()) ||
                geos.PartsTouch(geos.Intersection(ga.get(), gb.get()).get()))
                continue;
        }
        ++pairs;
        SCOPED_TRACE("pair " + std::to_string(pairs) + "\nA " + Describe(a) + "\nB " + Describe(b));
        for (const BooleanOp op : {BooleanOp::Add, BooleanOp::Subtract, BooleanOp::Intersect}) {
            SCOPED_TRACE(kOpNames[int(op)]);
            const BooleanResult result = Operate(op, a, b);
            const std::vector<Areas> theirs = GeosAreas(geos, op, a, b);
            if (theirs.empty()) {
                EXPECT_NE(result.End, BooleanEnd::Done);
                continue;
            }
            ASSERT_EQ(result.End, BooleanEnd::Done);
            const std::vector<Areas> ours = AreasOfGroups(result.Groups);
            EXPECT_TRUE(SamePolygons(ours, theirs, [](double area) { return 1e-9 * area; }))
                << "ours  " << Show(ours) << "\nGEOS  " << Show(theirs) << "\n" << Relations(a, b);
            groups += int(result.Groups.size());
        }
        if (HasFailure()) break;
    }
    std::cout << pairs << " pairs with holes (of " << attempts << " drawn), " << groups << " result groups\n";
    EXPECT_GE(pairs, 150);
#endif
}

// A touching or overlapping pair, and what each operation gives: GEOS's polygons (within 1000·eps
// times the perimeter of the two figures), the refusal, or nothing made (an empty result).
enum class Expect { Geos, Refused, Empty };

struct DegenerateCase {
    std::string name;
    Figure a, b;
    Expect add, subtract, intersect;
};

// A disc as a regular polygon of 64 vertices, one of them at angle `phase`.
Contour Disc(double cx, double cy, double r, double phase = 0) {
    return RegularPolygon(64, cx, cy, r, phase);
}

// The upper half of a disc about (cx, cy): its arc of 32 chords and its diameter.
Contour HalfDisc(double cx, double cy, double r) {
    std::vector<regionfigures::Pt> points;
    for (int i = 0; i <= 32; ++i)
        points.push_back({cx + r * std::cos(M_PI * i / 32), cy + r * std::sin(M_PI * i / 32)});
    return Loop(points);
}

// Pairs that touch or coincide, straight and curved, against GEOS: figures whose boundaries meet at
// points alone share nothing (refused by every operation); figures that meet along a stretch without
// overlapping join and take nothing from each other, their intersection empty; a figure inside the
// other leaves nothing of itself when subtracted. Every result is a valid polygon for GEOS.
TEST(RegionBoolean, DegeneratePairsAsWritten) {
    REQUIRE_GEOS();
#ifdef GX_HAVE_GEOS
    const Geos geos;
    const Expect G = Expect::Geos, R = Expect::Refused, E = Expect::Empty;
    std::vector<DegenerateCase> cases = {
        // Side by side along a whole edge: joined, and subtracted to the first as it was.
        {"shared edge", {Square(0, 0, 2), {}}, {Square(2, 0, 2), {}}, G, G, E},
        // Along part of an edge, overlapping elsewhere.
        {"collinear overlap", {Square(0, 0, 2), {}}, {Loop({{1, 0}, {3, 0}, {3, 1}, {1, 1}}), {}}, G, G, G},
        {"identical", {Square(0, 0, 2), {}}, {Square(0, 0, 2), {}}, G, E, G},
        // Inside the other, touching its boundary along part of an edge.
        {"inside touching", {Square(0, 0, 4), {}}, {Loop({{0, 1}, {2, 1}, {2, 3}, {0, 3}}), {}}, G, G, G},
        {"inside", {Square(0, 0, 4), {}}, {Square(1, 1, 1), {}}, G, G, G},
        {"outside enclosing", {Square(1, 1, 1), {}}, {Square(0, 0, 4), {}}, G, E, G},
        // A hole touching its outer contour at a corner, the other figure crossing both.
        {"hole touching outer",
         {Square(0, 0, 4), {Loop({{0, 1.5}, {1, 1}, {1, 2}})}},
         {Loop({{-1, 1.5}, {2, 1.5}, {2, 5}, {-1, 5}}), {}},
         G,
         G,
         G},
        // The second figure inside a hole of the first: they share nothing.
        {"inside a hole", {Square(0, 0, 6), {Square(1, 1, 4)}}, {Square(2, 2, 1), {}}, R, G, R},
        // A half disc standing on the square's top edge.
        {"half disc on an edge", {Square(0, 0, 2), {}}, {HalfDisc(1, 2, 1), {}}, G, G, E},
        {"identical discs", {Disc(0, 0, 1), {}}, {Disc(0, 0, 1), {}}, G, E, G},
    };
    // Contact at one point, each way round: corners, a corner on an edge, a disc on an edge, two discs.
    const std::pair<const char*, std::pair<Contour, Contour>> points[] = {
        {"corners", {Square(0, 0, 1), Square(1, 1, 1)}},
        {"corner on an edge", {Square(0, 0, 2), Loop({{1, 2}, {2, 3}, {0, 3}})}},
        {"disc on an edge", {Square(0, 0, 2), Disc(3, 1, 1, M_PI)}},
        {"disc on a corner", {Square(0, 0, 2), Disc(2 + std::sqrt(0.5), 2 + std::sqrt(0.5), 1, 1.25 * M_PI)}},
        {"discs", {Disc(0, 0, 1), Disc(2, 0, 1, M_PI)}},
    };
    for (const auto& [name, pair] : points)
        for (const bool swapped : {false, true})
            cases.push_back({std::string("touching at a point: ") + name + (swapped ? ", swapped" : ""),
                             {swapped ? pair.second : pair.first, {}},
                             {swapped ? pair.first : pair.second, {}},
                             R,
                             R,
                             R});
    for (const DegenerateCase& c : cases) {
        const Expect expected[] = {c.add, c.subtract, c.intersect};
        const double tol = 1000 * kTol * (Perimeter(c.a.outer) + Perimeter(c.b.outer));
        for (const BooleanOp op : {BooleanOp::Add, BooleanOp::Subtract, BooleanOp::Intersect}) {
            SCOPED_TRACE(c.name + ", " + kOpNames[int(op)]);
            const BooleanResult result = Operate(op, c.a, c.b);
            if (expected[int(op)] != Expect::Geos) {
                EXPECT_EQ(result.End,
                          expected[int(op)] == Expect::Refused ? BooleanEnd::Refused : BooleanEnd::Empty);
                continue;
            }
            ASSERT_EQ(result.End, BooleanEnd::Done);
            const std::vector<Areas> ours = AreasOfGroups(result.Groups), theirs = GeosAreas(geos, op, c.a, c.b);
            EXPECT_TRUE(SamePolygons(ours, theirs, [&](double) { return tol; }))
                << "ours  " << Show(ours) << "\nGEOS  " << Show(theirs);
            for (const ResultGroup& g : result.Groups) {
                const std::vector<Contour> holes(g.Loops.begin() + 1, g.Loops.end());
                EXPECT_TRUE(geos.Valid(geos.Figure(g.Loops.front(), holes).get()))
                    << Describe(Figure{g.Loops.front(), holes});
            }
        }
    }
#endif
}

TEST(RegionBoolean, FigureInsideTheOther) {
    const Figure big{Square(0, 0, 10), {Square(1, 1, 1)}};
    const Figure small{Square(4, 4, 2), {Square(4.5, 4.5, 1)}};
    // Add: the enclosing outline with the holes apart from the small one; the small one's hole lies
    // in the big figure, so it is filled.
    BooleanResult r = Operate(BooleanOp::Add, big, small);
    ASSERT_EQ(r.End, BooleanEnd::Done);
    ASSERT_EQ(r.Groups.size(), 1u);
    EXPECT_EQ(AreasOfGroups(r.Groups)[0], (Areas{100, 1}));
    // Subtract: the small outline becomes a hole; its own hole becomes an island.
    r = Operate(BooleanOp::Subtract, big, small);
    ASSERT_EQ(r.End, BooleanEnd::Done);
    ASSERT_EQ(r.Groups.size(), 2u);
    EXPECT_EQ(AreasOfGroups(r.Groups)[0], (Areas{100, 4, 1}));
    EXPECT_TRUE(r.Groups[1].Island);
    EXPECT_EQ(AreasOfGroups(r.Groups)[1], (Areas{1}));
    // Intersect: the small figure itself, either way round.
    for (const bool swapped : {false, true}) {
        r = swapped ? Operate(BooleanOp::Intersect, small, big) : Operate(BooleanOp::Intersect, big, small);
        ASSERT_EQ(r.End, BooleanEnd::Done);
        ASSERT_EQ(r.Groups.size(), 1u);
        EXPECT_EQ(AreasOfGroups(r.Groups)[0], (Areas{4, 1}));
    }
    // Subtract of the enclosing figure from the small one leaves nothing; of disjoint figures: refused.
    EXPECT_EQ(Operate(BooleanOp::Subtract, small, big).End, BooleanEnd::Empty);
    EXPECT_EQ(Operate(BooleanOp::Subtract, small, Figure{Square(20, 0, 1), {}}).End, BooleanEnd::Refused);
    EXPECT_EQ(Operate(BooleanOp::Add, small, Figure{Square(20, 0, 1), {}}).End, BooleanEnd::Refused);
}

TEST(RegionBoolean, IslandsOfSubtraction) {
    // The second figure crosses the first and the first's hole; of its holes one lies inside the
    // first figure (an island), one in the first's hole (skipped), one has only two distinct points
    // (dropped below 4 stored points).
    const Figure first{Square(0, 0, 10), {Square(6, 6, 3)}};
    const Figure second{Square(-5, -5, 13), {Square(1, 1, 2), Square(6.5, 6.5, 1), Loop({{4, 4}, {5, 5}})}};
    const BooleanResult r = Operate(BooleanOp::Subtract, first, second);
    ASSERT_EQ(r.End, BooleanEnd::Done);
    ASSERT_EQ(r.Groups.size(), 2u);
    // The L-shaped rest of the first with the hole's corner notched out of it.
    EXPECT_FALSE(r.Groups[0].Island);
    EXPECT_EQ(AreasOfGroups(r.Groups)[0], (Areas{31}));
    EXPECT_TRUE(r.Groups[1].Island);
    EXPECT_EQ(AreasOfGroups(r.Groups)[1], (Areas{4}));
}

TEST(RegionBoolean, SubtractionInsideKeepsOnlyHolesApart) {
    // The second figure inside the first, with one first-figure hole inside it and one apart: the hole
    // inside it goes (no hole inside a hole), the one apart stays.
    const Figure first{Square(0, 0, 10), {Square(3, 3, 1), Square(8, 8, 1)}};
    const Figure second{Square(2, 2, 4), {}};
    BooleanResult r = Operate(BooleanOp::Subtract, first, second);
    ASSERT_EQ(r.End, BooleanEnd::Done);
    ASSERT_EQ(r.Groups.size(), 1u);
    EXPECT_EQ(AreasOfGroups(r.Groups)[0], (Areas{100, 16, 1}));
    // Inside a hole of the first: the first figure unchanged.
    const Figure holed{Square(0, 0, 10), {Square(1, 1, 6)}};
    r = Operate(BooleanOp::Subtract, holed, second);
    ASSERT_EQ(r.End, BooleanEnd::Done);
    ASSERT_EQ(r.Groups.size(), 1u);
    EXPECT_EQ(AreasOfGroups(r.Groups)[0], (Areas{100, 36}));
}

TEST(RegionBoolean, ManyPiecesAndLoops) {
    // Two interleaved combs of 60 teeth: the intersection falls into 60 pieces, the difference into as
    // many, and the union encloses the gaps between the teeth: more than any fixed list would hold.
    const Contour up = regionfigures::Comb(60, 0, 0, 1, 10);
    Contour down = regionfigures::Comb(60, 0.5, 0, 1, 10);
    for (double& y : down.Y)
        y = 8 - y;
    const Figure a{up, {}}, b{down, {}};
    const BooleanResult inter = Operate(BooleanOp::Intersect, a, b);
    ASSERT_EQ(inter.End, BooleanEnd::Done);
    EXPECT_EQ(inter.Groups.size(), 60u);
    const BooleanResult add = Operate(BooleanOp::Add, a, b);
    ASSERT_EQ(add.End, BooleanEnd::Done);
    ASSERT_EQ(add.Groups.size(), 1u);
    EXPECT_GT(add.Groups[0].Loops.size(), 52u);
    const BooleanResult sub = Operate(BooleanOp::Subtract, a, b);
    ASSERT_EQ(sub.End, BooleanEnd::Done);
    EXPECT_GT(sub.Groups.size(), 52u);
#ifdef GX_HAVE_GEOS
    const Geos geos;
    for (const BooleanResult* r : {&add, &sub, &inter}) {
        const BooleanOp op = r == &add ? BooleanOp::Add : r == &sub ? BooleanOp::Subtract : BooleanOp::Intersect;
        const std::vector<Areas> ours = AreasOfGroups(r->Groups), theirs = GeosAreas(geos, op, a, b);
        EXPECT_TRUE(SamePolygons(ours, theirs, [](double area) { return 1e-9 * area; }))
            << kOpNames[int(op)] << "\nours  " << Show(ours) << "\nGEOS  " << Show(theirs);
    }
#endif
}

} // namespace
