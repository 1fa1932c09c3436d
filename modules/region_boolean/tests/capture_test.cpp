// Figure capture in a drawing of GxAutomation.so: the kinds a boolean operation takes and the
// contours they give, the kinds and figures it refuses with the text the user sees, and the pen-run
// chaining and outline copies that make the pieces.
#include "capturefixture.h"

#include "regionfigures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace capture_test {

using namespace capturetest;
using regionbool::kNotClosedText;
using regionbool::kSelfIntersectsText;

// The contour's distinct points as (x, y) pairs.
std::vector<std::pair<double, double>> Points(const Contour& c) {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < c.PointCount; ++i)
        out.push_back({c.X[size_t(i)], c.Y[size_t(i)]});
    return out;
}

double Area(const Contour& c) { return std::fabs(regionfigures::SignedArea(c)); }

class Capture : public CaptureDrawing {
protected:
    // A graphic of the registered kind through the points, its children added by `children`.
    CComPtr<IGraphic> Kind(const char* kind, const std::vector<Vtx>& points, bool closed,
                           const std::function<void(GraphicStruct*)>& children = {}) {
        GraphicStruct* g = HostAddKindGraphic(host_, kind, Outline(points), closed);
        EXPECT_NE(g, nullptr) << kind;
        if (g && children) children(g);
        return Wrap(g);
    }
    // The two disjoint squares (0, 0)-(1, 1) and (3, 0)-(4, 1) in one pen-up separated vertex list.
    // With `crossing` the second square crosses the first instead.
    static std::vector<Vtx> TwoLoops(bool crossing = false) {
        std::vector<Vtx> a = Rect(0, 0, 1, 1), b = crossing ? Rect(0.5, 0.5, 2, 2) : Rect(3, 0, 4, 1);
        b.front().penDown = false;
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

// Every accepted kind of graphic, as the pieces it gives: the outer contour's point count and area,
// the holes' count and total area.
TEST_F(Capture, AcceptedKindsGiveClosedFigures) {
    struct Row {
        const char* name;
        std::function<CComPtr<IGraphic>()> make;
        int32_t outerPoints;
        double outerArea;
        int32_t holes;
        double holeArea;
    };
    const std::vector<Vtx> square = Rect(0, 0, 4, 4), inner = Rect(1, 1, 3, 3, false);
    std::vector<Vtx> squareWithInner = square;
    squareWithInner.insert(squareWithInner.end(), inner.begin(), inner.end());
    // A double line's last child: both outlines, and one point more that the closed copy leaves out.
    std::vector<Vtx> doubleOutline = squareWithInner;
    doubleOutline.push_back({9, 9, false});
    // A wide line's outline, read from its second vertex on: the first stands apart.
    std::vector<Vtx> wideOutline = {{7, 7, false}};
    wideOutline.insert(wideOutline.end(), square.begin(), square.end());
    const int32_t chords = regionbool::CircleChordCount(2, 1e-7);
    const double circleArea = 0.5 * chords * std::sin(2 * regionbool::kPi / chords) * 4; // r = 2
    // The rectangle without its repeated first vertex: the closed bit closes it.
    const std::vector<Vtx> fourCorners(square.begin(), square.end() - 1);
    const std::vector<Row> rows = {
        {"rectangle of five vertices", [&] { return Draw(square); }, 5, 16, 0, 0},
        {"rectangle of four vertices with the closed bit", [&] { return Draw(fourCorners, true); }, 5, 16, 0, 0},
        {"rectangle with the closed bit and a DATA child",
         [&] {
             CComPtr<IGraphic> g = Draw(fourCorners, true);
             LONG h = 0;
             g->get__Handle(&h);
             GraphicAdd(static_cast<GraphicStruct*>(I4ToHostHandle(h)), GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN));
             return g;
         },
         5, 16, 0, 0},
        {"polyline with one DATA child: the graphic itself",
         [&] {
             CComPtr<IGraphic> g = Draw(square);
             LONG h = 0;
             g->get__Handle(&h);
             GraphicAdd(static_cast<GraphicStruct*>(I4ToHostHandle(h)), GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN));
             return g;
         },
         5, 16, 0, 0},
        {"circle", [&] { return Ellipse(5, 5, 2, 1, 0); }, chords + 1, circleArea, 0, 0},
        {"KVW50IntProp with a Brush_Cosmetic child: its own pen runs",
         [&] {
             return Wrap(HostAddIntPropFigure(host_, Outline(squareWithInner), true, "Brush_Cosmetic", Outline(square)));
         },
         5, 16, 1, 4},
        {"KVW50IntProp with a Line_Width_Cosmetic child: the child's outline from vertex 1",
         [&] {
             return Wrap(HostAddIntPropFigure(host_, Outline(Rect(0, 0, 1, 1)), true, "Line_Width_Cosmetic",
                                              Outline(wideOutline)));
         },
         5, 16, 0, 0},
        {"KVW25DblLine: its last child's outlines",
         [&] {
             return Kind("KVW25DblLine", Rect(0, 0, 1, 1), true, [&](GraphicStruct* g) {
                 HostAddOutlineChild(g, Outline(Rect(5, 5, 6, 6)), nullptr);
                 HostAddOutlineChild(g, Outline(doubleOutline), nullptr);
             });
         },
         5, 16, 1, 4},
        {"KVW30CURVE: the graphic itself, read from its first GRAPHIC child",
         [&] {
             return Kind("KVW30CURVE", Rect(9, 9, 10, 10), false,
                         [&](GraphicStruct* g) { HostAddOutlineChild(g, Outline(square), nullptr); });
         },
         5, 16, 0, 0},
        {"KVW50Polyline: the graphic itself",
         [&] {
             return Kind("KVW50Polyline", square, true,
                         [&](GraphicStruct* g) { HostAddOutlineChild(g, Outline(square), nullptr); });
         },
         5, 16, 0, 0},
        {"KVW30CURVE with a Line_Width_Cosmetic grandchild",
         [&] { return Wrap(HostAddOutlinedCurve(host_, "KVW30CURVE", Outline(Rect(0, 0, 1, 1)), true, Outline(wideOutline))); },
         5, 16, 0, 0},
        {"KVW50Polyline with a Line_Width_Cosmetic grandchild, open: the whole outline",
         [&] { return Wrap(HostAddOutlinedCurve(host_, "KVW50Polyline", Outline(Rect(0, 0, 1, 1)), false, Outline(square))); },
         5, 16, 0, 0},
        {"open arc with a Line_Width_Cosmetic child: the whole outline",
         [&] {
             GraphicStruct* arc = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
             ArcSetXYRSE(arc, 2, 2, 0, 2, 0, 3);
             GraphicAdd(DrawingGetModelRoot(host_), arc);
             HostAddOutlineChild(arc, Outline(square), "Line_Width_Cosmetic");
             return Wrap(arc);
         },
         5, 16, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CComPtr<IGraphic> g = row.make();
        ASSERT_NE(g, nullptr);
        figure_->FirstHoleCount = 99;
        ASSERT_TRUE(CaptureFirst(g));
        EXPECT_TRUE(Shown().empty());
        EXPECT_FALSE(tool_->PickRejected);
        const Contour& outer = figure_->FirstOuter;
        EXPECT_EQ(outer.PointCount, row.outerPoints);
        EXPECT_EQ(outer.X[0], outer.X[size_t(outer.PointCount) - 1]);
        EXPECT_EQ(outer.Y[0], outer.Y[size_t(outer.PointCount) - 1]);
        EXPECT_NEAR(Area(outer), row.outerArea, 1e-6);
        EXPECT_EQ(figure_->FirstHoleCount, row.holes);
        double holeArea = 0;
        for (int32_t i = 0; i < figure_->FirstHoleCount; ++i)
            holeArea += Area(figure_->FirstHoles[size_t(i)]);
        EXPECT_NEAR(holeArea, row.holeArea, 1e-9);
        // The pick set is left empty, and the graphic itself is untouched.
        CComPtr<GraphicSet> pickSet;
        ASSERT_EQ(regionbool::PickSetOf(*tool_, pickSet), S_OK);
        LONG left = -1;
        pickSet->get_Count(&left);
        EXPECT_EQ(left, 0);
        ZEMO_BOOL deleted = VARIANT_TRUE;
        EXPECT_EQ(g->get_Deleted(&deleted), S_OK);
        EXPECT_EQ(deleted, VARIANT_FALSE);
    }
}

// The refusals: each beeps and shows its text with the caption, marks the pick refused and leaves the
// figure as it was.
TEST_F(Capture, RefusedKindsAndFiguresShowTheirText) {
    struct Row {
        const char* name;
        std::function<CComPtr<IGraphic>()> make;
        std::u16string text;
    };
    const std::vector<Vtx> square = Rect(0, 0, 4, 4);
    const std::vector<Row> rows = {
        {"two disjoint loops", [&] { return Draw(TwoLoops()); }, Text(126)},
        {"a loop beside a square with a hole",
         [&] {
             std::vector<Vtx> v = square, hole = Rect(1, 1, 2, 2, false), apart = Rect(6, 0, 7, 1, false);
             v.insert(v.end(), hole.begin(), hole.end());
             v.insert(v.end(), apart.begin(), apart.end());
             return Draw(v);
         },
         Text(126)},
        {"a hole crossing the outer contour", [&] { return Draw(TwoLoops(true)); }, Text(125)},
        {"open arc", [&] {
             GraphicStruct* arc = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
             ArcSetXYRSE(arc, 0, 0, 0, 1, 0, 2);
             GraphicAdd(DrawingGetModelRoot(host_), arc);
             return Wrap(arc);
         }, Text(128)},
        {"open polyline", [&] { return Draw({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 1e-7}}); }, Text(128)},
        {"pen-up vertex inside a piece that is the graphic itself",
         [&] {
             CComPtr<IGraphic> g = Draw({{0, 0}, {4, 0}, {4, 4, false}, {0, 4}, {0, 0}});
             LONG h = 0;
             g->get__Handle(&h);
             GraphicAdd(static_cast<GraphicStruct*>(I4ToHostHandle(h)), GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN));
             return g;
         },
         Text(128)},
        {"figure eight", [&] { return Draw({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}); }, kSelfIntersectsText},
        {"open curve", [&] {
             return Kind("KVW30CURVE", {{0, 0}, {1, 1}}, false,
                         [&](GraphicStruct* g) { HostAddOutlineChild(g, Outline({{0, 0}, {4, 0}, {4, 4}}), nullptr); });
         }, kNotClosedText},
        {"text", [&] {
             GraphicStruct* t = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
             GraphicAdd(DrawingGetModelRoot(host_), t);
             return Wrap(t);
         }, Text(127)},
        {"block insertion", [&] {
             GraphicStruct* t = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
             GraphicAdd(DrawingGetModelRoot(host_), t);
             return Wrap(t);
         }, Text(127)},
        {"surface", [&] {
             GraphicStruct* t = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
             GraphicAdd(DrawingGetModelRoot(host_), t);
             return Wrap(t);
         }, Text(127)},
        {"dimension", [&] { return Kind("KVW25DimLin", square, false); }, Text(127)},
        {"solid", [&] { return Kind("KVW40CUBE", square, false); }, Text(127)},
        {"KVW50IntProp whose child is neither cosmetic",
         [&] { return Wrap(HostAddIntPropFigure(host_, Outline(square), true, "Other", Outline(square))); }, Text(127)},
        {"polyline with two children",
         [&] {
             CComPtr<IGraphic> g = Draw(square);
             LONG h = 0;
             g->get__Handle(&h);
             for (int i = 0; i < 2; ++i)
                 GraphicAdd(static_cast<GraphicStruct*>(I4ToHostHandle(h)), GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN));
             return g;
         },
         Text(127)},
        // A graphic that yields no piece is refused rather than taken as an empty figure.
        {"polyline whose only child is not DATA",
         [&] {
             CComPtr<IGraphic> g = Draw(square);
             LONG h = 0;
             g->get__Handle(&h);
             HostAddOutlineChild(static_cast<GraphicStruct*>(I4ToHostHandle(h)), Outline(square), nullptr);
             return g;
         },
         Text(127)},
        {"on the layer $CONSTRUCTION",
         [&] {
             CComPtr<IGraphic> g = Draw(square);
             CComPtr<Layers> layers;
             drawing_->get_Layers(&layers);
             VARIANT m = moduletest::VarMissing();
             CComBSTR name(u"$CONSTRUCTION");
             CComPtr<Layer> layer;
             layers->Add(name, &m, &m, &m, &m, &m, &m, &m, &m, &layer);
             CComVariant on(static_cast<IDispatch*>(layer.p));
             EXPECT_EQ(g->put_Layer(&on), S_OK);
             return g;
         },
         Text(127)},
        {"a thickness in model space",
         [&] {
             CComPtr<IGraphic> g = Draw(square);
             EXPECT_EQ(regionbool::SetGraphicProperty(g, u"Thickness", CComVariant(2.0)), S_OK);
             return g;
         },
         Text(127)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CComPtr<IGraphic> g = row.make();
        ASSERT_NE(g, nullptr);
        tool_->PickRejected = false;
        figure_->FirstOuter = regionfigures::Loop({{7, 7}, {8, 7}, {8, 8}});
        figure_->FirstHoleCount = 5;
        EXPECT_FALSE(CaptureFirst(g));
        EXPECT_EQ(Shown(), std::vector<std::u16string>{row.text});
        EXPECT_TRUE(tool_->PickRejected);
        EXPECT_EQ(figure_->FirstOuter.PointCount, 4) << "the figure is written only on success";
        EXPECT_EQ(figure_->FirstHoleCount, 5);
    }
}

// A circle starts at angle 0 from its centre; an ellipse is turned by its axis direction, so its
// points lie on the turned ellipse. The chords stray from the curve by no more than 100·Epsilon or a
// millionth of the radius, whichever is larger, from a thousandth of a unit to a million units.
TEST_F(Capture, CirclesAndEllipsesAreChordedWithinTheTolerance) {
    struct Row {
        double r, ratio, turn;
    } rows[] = {{1e-3, 1, 0}, {3, 1, 0}, {1e6, 1, 0}, {4, 0.5, regionbool::kPi / 6}, {2e5, 0.25, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.r);
        ASSERT_TRUE(CaptureFirst(Ellipse(1, 2, row.r, row.ratio, row.turn)));
        const Contour& c = figure_->FirstOuter;
        const int32_t chords = c.PointCount - 1;
        EXPECT_EQ(chords, regionbool::CircleChordCount(row.r, 1e-7));
        EXPECT_EQ(chords % 4, 0);
        EXPECT_GE(chords, 40);
        EXPECT_EQ(c.X[size_t(chords)], c.X[0]);
        EXPECT_EQ(c.Y[size_t(chords)], c.Y[0]);
        EXPECT_NEAR(c.X[0], 1 + row.r * std::cos(row.turn), 1e-9 * row.r);
        EXPECT_NEAR(c.Y[0], 2 + row.r * std::sin(row.turn), 1e-9 * row.r);
        const double a = row.r, b = row.r * row.ratio, allowed = std::max(1e-5, 1e-6 * row.r);
        double worst = 0;
        for (int32_t i = 0; i < chords; ++i) {
            const auto local = [&](size_t k) {
                const double dx = c.X[k] - 1, dy = c.Y[k] - 2;
                return std::pair{dx * std::cos(row.turn) + dy * std::sin(row.turn),
                                 -dx * std::sin(row.turn) + dy * std::cos(row.turn)};
            };
            const auto [u, v] = local(size_t(i));
            EXPECT_NEAR(u * u / (a * a) + v * v / (b * b), 1, 1e-9) << i;
            // The chord's middle against the curve, measured along the ellipse's normal direction
            // through the middle: the radial distance bounds it for these ratios.
            const auto [u1, v1] = local(size_t(i) + 1);
            const double mu = (u + u1) / 2, mv = (v + v1) / 2;
            const double onCurve = 1 / std::sqrt(mu * mu / (a * a) + mv * mv / (b * b));
            worst = std::max(worst, (onCurve - 1) * std::hypot(mu, mv));
        }
        EXPECT_LE(worst, allowed * (1 + 1e-6));
    }
}

// The closing test: a first vertex within Epsilon of the last is moved onto it; Epsilon away is open.
TEST_F(Capture, FirstVertexWithinEpsilonIsMovedOntoTheLast) {
    ASSERT_TRUE(CaptureFirst(Draw({{0, 5e-8}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})));
    EXPECT_EQ(figure_->FirstOuter.Y[0], 0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(CaptureFirst(Draw({{0, 1e-7}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{Text(128)});
}

// More pieces than the 101 a fixed buffer held: a square with 120 small holes.
TEST_F(Capture, ManyPiecesAreAllRead) {
    std::vector<Vtx> v = Rect(0, 0, 130, 10);
    for (int i = 0; i < 120; ++i) {
        const std::vector<Vtx> hole = Rect(1 + i, 4, 1.5 + i, 5, false);
        v.insert(v.end(), hole.begin(), hole.end());
    }
    ASSERT_TRUE(CaptureFirst(Draw(v)));
    EXPECT_EQ(figure_->FirstHoleCount, 120);
    EXPECT_NEAR(Area(figure_->FirstOuter), 1300, 1e-9);
    EXPECT_NEAR(Area(figure_->FirstHoles[119]), 0.5, 1e-9);
}

// The pick set's polylines as vertex lists ((x, y, pen down) each).
class Pieces : public CaptureDrawing {
protected:
    void SetUp() override {
        CaptureDrawing::SetUp();
        ASSERT_EQ(regionbool::PickSetOf(*tool_, set_), S_OK);
        VARIANT m = moduletest::VarMissing();
        set_->Clear(&m);
    }
    void TearDown() override {
        set_.Release();
        CaptureDrawing::TearDown();
    }
    std::vector<std::vector<Vtx>> Made() {
        std::vector<std::vector<Vtx>> out;
        LONG n = 0;
        set_->get_Count(&n);
        for (LONG i = 0; i < n; ++i) {
            CComVariant which(i);
            CComPtr<IGraphic> g;
            EXPECT_EQ(set_->get_Item(&which, &g), S_OK);
            CComPtr<Vertices> vertices;
            g->get_Vertices(&vertices);
            LONG count = 0;
            vertices->get_Count(&count);
            std::vector<Vtx> line;
            for (LONG k = 0; k < count; ++k) {
                CComVariant at(k);
                CComPtr<IVertex> v;
                vertices->get_Item(&at, &v);
                Vtx p{0, 0};
                ZEMO_BOOL down = VARIANT_FALSE;
                v->get_X(&p.x);
                v->get_Y(&p.y);
                v->get_PenDown(&down);
                p.penDown = down != VARIANT_FALSE;
                line.push_back(p);
            }
            out.push_back(line);
        }
        return out;
    }
    static std::string Show(const std::vector<std::vector<Vtx>>& lines) {
        std::string s;
        for (const auto& line : lines) {
            s += "[";
            for (const Vtx& p : line)
                s += (p.penDown ? "" : "^") + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ";
            s += "]";
        }
        return s;
    }
    CComPtr<GraphicSet> set_;
};

// ChainPenRuns: runs meeting end to start are chained into one closed polyline, a chain that never
// closes stays open and ends the work, a lone pen-up vertex is passed over (and a last search for an
// unused vertex starts an empty polyline at it).
TEST_F(Pieces, PenRunsAreChained) {
    struct Row {
        const char* name;
        std::vector<Vtx> vertices;
        std::string pieces;
    };
    const std::vector<Row> rows = {
        {"one closed run", Rect(0, 0, 2, 2), "[0,0 2,0 2,2 0,2 0,0 ]"},
        {"two runs meeting end to start", {{0, 0}, {2, 0}, {2, 0, false}, {2, 2}, {0, 0}}, "[0,0 2,0 2,2 0,0 ]"},
        {"a later run continues an earlier one",
         {{0, 0}, {2, 0}, {5, 5, false}, {6, 6}, {2, 0, false}, {2, 2}, {0, 0}},
         "[0,0 2,0 2,2 0,0 ][5,5 6,6 ]"},
        {"two closed loops", {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {5, 5, false}, {6, 5}, {5, 6}, {5, 5}},
         "[0,0 1,0 0,1 0,0 ][5,5 6,5 5,6 5,5 ]"},
        {"a lone pen-up vertex between loops",
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {9, 9, false}, {5, 5, false}, {6, 5}, {5, 6}, {5, 5}},
         "[0,0 1,0 0,1 0,0 ][5,5 6,5 5,6 5,5 ][]"},
        {"an open chain ends the work", {{0, 0}, {1, 0}, {1, 1}, {5, 5, false}, {6, 5}, {5, 6}, {5, 5}},
         "[0,0 1,0 1,1 5,5 6,5 5,6 5,5 ]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VARIANT m = moduletest::VarMissing();
        set_->Clear(&m);
        regionbool::ChainPenRuns(*tool_, Draw(row.vertices), set_);
        EXPECT_EQ(Show(Made()), row.pieces);
    }
}

// The outline copies: an open copy takes every vertex pen down; a closed copy from vertex 0 never
// takes the last vertex, from vertex 1 never the first, and starts a new polyline at a pen-up vertex
// that begins a run.
TEST_F(Pieces, OutlineCopies) {
    const std::vector<Vtx> source = {{0, 0}, {1, 0}, {1, 1}, {5, 5, false}, {6, 5}, {6, 6}, {7, 7}};
    regionbool::CopyOpenOutline(*tool_, Draw(source), set_);
    EXPECT_EQ(Show(Made()), "[0,0 1,0 1,1 5,5 6,5 6,6 7,7 ]");
    VARIANT m = moduletest::VarMissing();
    set_->Clear(&m);
    regionbool::CopyClosedOutline(*tool_, Draw(source), 0, set_);
    EXPECT_EQ(Show(Made()), "[0,0 1,0 1,1 ][5,5 6,5 6,6 ]");
    set_->Clear(&m);
    regionbool::CopyClosedOutline(*tool_, Draw(source), 1, set_);
    EXPECT_EQ(Show(Made()), "[1,0 1,1 ][5,5 6,5 6,6 7,7 ]");
    // A pen-up vertex whose next one is the last is left out.
    set_->Clear(&m);
    regionbool::CopyClosedOutline(*tool_, Draw({{0, 0}, {1, 0}, {3, 3, false}, {4, 4}}), 1, set_);
    EXPECT_EQ(Show(Made()), "[1,0 4,4 ]");
}

} // namespace capture_test
