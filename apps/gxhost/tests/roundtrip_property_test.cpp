// Round trips over generated drawings: polylines and closed outlines (short, and longer than a DGN
// element holds), regions with holes, arcs and circles, texts of every class of the ANSI page, and
// surfaces of horizontal and sloped facets with facets of no area, slivers and facets finer than a
// format's resolution among them, on shown and hidden layers, 2D and 3D, small and large, near the
// origin and far from it. Each drawing goes out through every export that holds it (the
// host's own file, DGN, IGES, STL, OBJ) and comes back through gxhost; what comes back is what the
// format holds of it, by kind, with its extents, each outline's corners in order and closed or open,
// each facet's corners in order (its winding), each arc's centre, start and end, and each text's
// string, to the format's resolution. Drawings
// placed in designs with a global origin and units go out as design files and are copied DGN -> DGN
// twice, each copy with the design's header.
#include "gxhostrun.h"
#include "test_util.h"

#include "hostapp.h"
#include "v7records.h"

#include <coredb/arcs.h>
#include <coredb/blocks.h>
#include <coredb/drawings.h>
#include <coredb/graphicprops.h>
#include <coredb/layers.h>
#include <coredb/properties.h>
#include <coredb/surfaces.h>
#include <coredb/text.h>
#include <modeler3d.h>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/detail/Configuration.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gxhost_test::Gxhost;
using gxhost_test::Result;
using gxhost_test::TempDir;

using Point = std::array<double, 3>;

// What the generator makes. Coordinates are whole steps of a grid; the drawing is its grid's points
// times the step, moved by the origin.
// A curve is what comes back of an arc from a format that holds splines and no arcs; a body what comes
// back of facets from one that holds them as trimmed planes (one for each facet or plane of them).
enum class Kind { Polyline, Outline, Region, Arc, Text, Facets, Curve, Body };
constexpr int kMade = 6, kKinds = 8;
const char* const kKindNames[kKinds] = {"polyline", "outline", "region", "arc",
                                        "text",     "facets",  "curve",  "body"};

struct Figure {
    Kind kind = Kind::Polyline;
    bool hidden = false;
    std::vector<std::array<int, 3>> points; // polyline, outline: its corners; region: the outer square's
                                            // corner, its side, the hole's corner and side; arc: centre;
                                            // text: insertion point; facets: the grid's corner
    int size = 1;                           // arc: radius; text: height; facets: cells along each side
    int sweep = 0; // arc: 0 a circle, else the end angle in eighths of a turn from its start 0
    int slope = 0; // facets: rise per cell along x (0: horizontal)
    int text = 0;  // text: its string in kTexts
    int odd = 0;   // facets: the odd facets added to the grid's (kOddFacets)
};

// Texts of each class of the host's ANSI page (Windows-1252): ASCII, letters it shares with Latin-1,
// characters of its own (0x80-0x9F: the euro sign, curly quotes, an ellipsis), and characters that
// other formats' texts use as codes.
const char* const kTexts[] = {"Lot 12", "Zo\xEB \xC5ngstr\xF6m \xB0\x43", "\x80 5 \x93q\x94 \x85",
                              "50%% 1/2 {\\P} ^I"};
constexpr int kTextCount = sizeof kTexts / sizeof *kTexts;

// The odd facets a surface may have besides its grid's: none; facets of no area (two corners on one
// point, and three); a sliver (its third corner a millionth of a step off its long edge); a facet a
// ten-millionth of a step wide, finer than most formats' resolution.
enum Odd { kNoOdd, kNoArea, kSliver, kTiny, kOddFacets };

struct Drawing {
    int scale = 0;      // the step is 10^scale
    int far = 0;        // the origin: 0, or 2.5e6 or 1e7 along x and y (a survey map's)
    bool planar = true; // every z is 0
    std::vector<Figure> figures;

    double Step() const { return std::pow(10.0, scale); }
    Point Origin() const {
        static const double origins[] = {0, 2.5e6, 1e7};
        return {origins[far], origins[far] * 0.8, 0};
    }
    Point At(const std::array<int, 3>& p) const {
        const Point o = Origin();
        return {o[0] + p[0] * Step(), o[1] + p[1] * Step(), o[2] + (planar ? 0 : p[2] * Step())};
    }
};

std::ostream& operator<<(std::ostream& os, const Drawing& d) {
    os << "step 1e" << d.scale << ", origin (" << d.Origin()[0] << ", " << d.Origin()[1] << "), "
       << (d.planar ? "2D" : "3D") << ":\n";
    for (const Figure& f : d.figures) {
        os << "  " << kKindNames[static_cast<int>(f.kind)] << (f.hidden ? " hidden" : "") << " size "
           << f.size << " sweep " << f.sweep << " slope " << f.slope << " text " << f.text << " odd " << f.odd
           << ":";
        for (const auto& p : f.points)
            os << " (" << p[0] << " " << p[1] << " " << p[2] << ")";
        os << "\n";
    }
    return os;
}

// A whole number in [low, high), drawn from the whole range whatever the case's size (which bounds
// only how many figures a drawing has).
rc::Gen<int> Uniform(int low, int high) {
    return rc::gen::resize(100, rc::gen::inRange(low, high));
}

// The grid is 0..100 along each axis.
rc::Gen<std::array<int, 3>> GridPoint() {
    return rc::gen::apply(
        [](int x, int y, int z) {
            return std::array<int, 3>{x, y, z};
        },
        Uniform(0, 101), Uniform(0, 101), Uniform(0, 101));
}

rc::Gen<Figure> FigureGen() {
    return rc::gen::exec([] {
        Figure f;
        f.kind = static_cast<Kind>(*Uniform(0, kMade));
        f.hidden = *Uniform(0, 4) == 0;
        switch (f.kind) {
        case Kind::Polyline: {
            // A walk whose every step goes right: no corner on the one before it; one in four longer
            // than a DGN element holds.
            std::array<int, 3> p = *GridPoint();
            const int n = *Uniform(0, 4) == 0 ? *Uniform(102, 160) : *Uniform(2, 7);
            for (int i = 0; i < n; ++i) {
                f.points.push_back(p);
                p = {p[0] + *Uniform(1, 20), p[1] + *Uniform(-20, 21), p[2] + *Uniform(-20, 21)};
            }
            break;
        }
        case Kind::Outline: {
            // In the plane z = its first corner's, either way round: a convex outline of n corners
            // round a centre, or one in four a comb of more corners than a DGN element holds (a
            // walk right above the corner and back left below it).
            const auto c = *GridPoint();
            if (*Uniform(0, 4) == 0) {
                const int n = *Uniform(51, 80);
                for (int i = 0; i < n; ++i)
                    f.points.push_back({c[0] + 2 * i, c[1] + *Uniform(0, 10), c[2]});
                for (int i = n - 1; i >= 0; --i)
                    f.points.push_back({c[0] + 2 * i + 1, c[1] - 1 - *Uniform(0, 10), c[2]});
            } else {
                const int n = *Uniform(3, 7), r = *Uniform(3, 30);
                for (int i = 0; i < n; ++i) {
                    const double a = 2 * M_PI * i / n;
                    f.points.push_back({c[0] + static_cast<int>(std::lround(r * std::cos(a))),
                                        c[1] + static_cast<int>(std::lround(r * std::sin(a))), c[2]});
                }
            }
            if (*Uniform(0, 2) == 1) std::reverse(f.points.begin(), f.points.end());
            break;
        }
        case Kind::Region: {
            // An outer square and a square hole inside it.
            const int side = *Uniform(4, 40), hole = *Uniform(1, side - 2);
            const auto corner = *GridPoint();
            const int hx = *Uniform(1, side - hole), hy = *Uniform(1, side - hole);
            f.points = {corner, {side, 0, 0}, {hx, hy, 0}, {hole, 0, 0}};
            break;
        }
        case Kind::Arc:
            // A circle, or an arc from one of eight starts sweeping one to seven eighths of a turn.
            f.points = {*GridPoint()};
            f.size = *Uniform(1, 30);
            f.sweep = *Uniform(0, 8);
            f.slope = *Uniform(0, 8);
            break;
        case Kind::Text:
            f.points = {*GridPoint()};
            f.size = *Uniform(1, 10);
            f.text = *Uniform(0, kTextCount);
            break;
        case Kind::Facets:
            f.points = {*GridPoint()};
            f.size = *Uniform(1, 5);
            f.slope = *Uniform(0, 4) == 0 ? 1 : 0;
            f.odd = *Uniform(0, 2) == 0 ? kNoOdd : *Uniform(1, kOddFacets);
            break;
        case Kind::Curve:
        case Kind::Body:
            break;
        }
        return f;
    });
}

rc::Gen<Drawing> DrawingGen() {
    return rc::gen::exec([] {
        Drawing d;
        d.scale = *Uniform(-3, 5);
        d.far = *Uniform(0, 3);
        d.planar = *Uniform(0, 2) == 1;
        d.figures = *rc::gen::nonEmpty(rc::gen::container<std::vector<Figure>>(FigureGen()));
        if (d.figures.size() > 6) d.figures.resize(6);
        return d;
    });
}

// What each format holds of a drawing, written once: the kinds it keeps and what each comes back as,
// whether it keeps what is on hidden layers, whether the export moves the drawing into the positive
// octant, and its resolution: relative to the drawing's reach (its largest coordinate) for a file of
// numbers; a DGN design's is half a unit of resolution, as the written file's header gives it (the
// export chooses units that keep the drawing within 32 bits from its global origin).
struct Format {
    const char* extension;
    bool holds[kKinds];
    Kind back[kKinds];
    bool ringsApart; // a region comes back as one graphic of the `back` kind for each of its rings
    bool keepsHidden;
    bool mergesSurfaces; // surfaces written one after another may come back as one
    bool tellsTexts;     // tells the texts it leaves out (STL, a format of solids, leaves out all but facets)
    bool shifts;
    double resolution; // of the reach
    bool designUnits;  // the resolution is the written design's unit of resolution
};

using K = Kind;
constexpr Kind kSame[kKinds] = {K::Polyline, K::Outline, K::Region, K::Arc,
                                K::Text,     K::Facets,  K::Curve,  K::Body};

const Format kFormats[] = {
    {".gxd",
     {true, true, true, true, true, true, true, true},
     {kSame[0], kSame[1], kSame[2], kSame[3], kSame[4], kSame[5], kSame[6], kSame[7]},
     false,
     true,
     false,
     false,
     false,
     0,
     false},
    // A region goes out as a cell of its rings; the import joins facets that follow one another into
    // one surface.
    {".dgn",
     {true, true, true, true, true, true, true, true},
     {K::Polyline, K::Outline, K::Polyline, K::Arc, K::Text, K::Facets, K::Curve, K::Body},
     true,
     false,
     true,
     false,
     false,
     0,
     true},
    // IGES holds a closed outline as a closed planar curve, OBJ as a polyline ending where it starts;
    // both each ring of a region as a polyline ending where it starts; IGES facets as trimmed planes,
    // OBJ an arc as a spline.
    {".igs",
     {true, true, true, true, true, true, true, true},
     {K::Polyline, K::Outline, K::Polyline, K::Arc, K::Text, K::Body, K::Curve, K::Body},
     true,
     false,
     false,
     false,
     false,
     1e-12,
     false},
    // STL's surfaces come back as one solid.
    {".stl",
     {false, false, false, false, false, true, false, false},
     {kSame[0], kSame[1], kSame[2], kSame[3], kSame[4], kSame[5], kSame[6], kSame[7]},
     false,
     false,
     true,
     false,
     true,
     1.2e-7,
     false},
    // A closed outline, and each ring of a region, is a line that ends where it starts: closed again.
    {".obj",
     {true, true, true, true, false, true, true, true},
     {K::Polyline, K::Outline, K::Outline, K::Curve, K::Text, K::Facets, K::Curve, K::Body},
     true,
     false,
     false,
     true,
     false,
     1e-12,
     false},
};

// Builds the drawing in a new host drawing, or in the host's own file at `base` (a design's header
// and unit as an import leaves them), and saves it as the host's own file.
void Save(const Drawing& drawing, const std::string& path, const std::string& base = "") {
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    if (!base.empty()) {
        char error[1024] = "";
        RC_ASSERT(GraphicFileOpenEx(nullptr, d, app, base.c_str(), 0, error, sizeof error, 35) != 0);
    }
    GraphicStruct* model = DrawingGetModelRoot(d);
    const TableEntry shown = LayerNew(d, "Shown", 1, 0, 0, 0, HOST_LINESTYLE_SOLID, 0, 0.0);
    const TableEntry off = LayerNew(d, "Off", 0, 0, 0, 0, HOST_LINESTYLE_SOLID, 0, 0.0);
    VertexStruct* v = VertexNewEx();
    auto add = [&](GraphicStruct* g, const Point& p) {
        VertexSet(v, p[0], p[1], p[2]);
        return GraphicVertexAdd(g, v);
    };
    const double step = drawing.Step();
    for (const Figure& f : drawing.figures) {
        GraphicStruct* g = nullptr;
        switch (f.kind) {
        case Kind::Polyline:
        case Kind::Outline:
            g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
            for (const auto& p : f.points)
                add(g, drawing.At(p));
            if (f.kind == Kind::Outline) GraphicRecSetClosed(g, GRAPHIC_CLOSED);
            GraphicAdd(model, g);
            break;
        case Kind::Region: {
            // As the region boolean leaves one: a closed polyline of rings, each starting at a pen-up
            // vertex and ending where it starts.
            g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
            const auto& c = f.points[0];
            for (const auto& [dx, dy, side] :
                 {std::array<int, 3>{0, 0, f.points[1][0]},
                  std::array<int, 3>{f.points[2][0], f.points[2][1], f.points[3][0]}}) {
                bool first = true;
                for (const auto& [a, b] : {std::array<int, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}) {
                    VertexStruct* corner =
                        add(g, drawing.At({c[0] + dx + a * side, c[1] + dy + b * side, c[2]}));
                    if (first) VertexSetFlags(corner, WORD(VertexGetFlags(corner) & ~VERTEX_FLAG_DRAWN));
                    first = false;
                }
            }
            GraphicRecSetClosed(g, GRAPHIC_CLOSED);
            GraphicAdd(model, g);
            break;
        }
        case Kind::Arc: {
            g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
            const Point c = drawing.At(f.points[0]);
            if (f.sweep == 0)
                ArcSetXYR(g, c[0], c[1], c[2], f.size * step);
            else
                ArcSetXYRSE(g, c[0], c[1], c[2], f.size * step, f.slope * M_PI / 4, (f.slope + f.sweep) * M_PI / 4);
            GraphicAdd(model, g);
            break;
        }
        case Kind::Text: {
            g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
            const Point p = drawing.At(f.points[0]);
            VertexSet(v, p[0], p[1], p[2]);
            TextSetVWHAEx(g, v, 0, f.size * step, 0, kTexts[f.text], 0);
            TextUpdate(g);
            GraphicAdd(model, g);
            break;
        }
        case Kind::Facets: {
            g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
            const auto& c = f.points[0];
            const int n = f.size;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    add(g, drawing.At({c[0] + i, c[1] + j, c[2] + f.slope * i}));
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const int p = j * (n + 1) + i;
                    const int a[3] = {p, p + 1, p + n + 2}, b[3] = {p, p + n + 2, p + n + 1};
                    FacetSet(SurfaceFacetAdd(g, nullptr), a, 3);
                    FacetSet(SurfaceFacetAdd(g, nullptr), b, 3);
                }
            // The odd facets lie on the grid's first row, beside its corner.
            const int corner = 0, along = 1, across = n + 1, k = (n + 1) * (n + 1);
            const Point o = drawing.At(c);
            switch (f.odd) {
            case kNoArea: {
                const int two[3] = {corner, corner, along}, three[3] = {across, across, across};
                FacetSet(SurfaceFacetAdd(g, nullptr), two, 3);
                FacetSet(SurfaceFacetAdd(g, nullptr), three, 3);
                break;
            }
            case kSliver: {
                add(g, {o[0] + 0.5 * step, o[1] + 1e-6 * step, drawing.planar ? 0 : o[2] + f.slope * 0.5 * step});
                const int sliver[3] = {corner, along, k};
                FacetSet(SurfaceFacetAdd(g, nullptr), sliver, 3);
                break;
            }
            case kTiny: {
                add(g, {o[0] + 1e-7 * step, o[1], o[2]});
                add(g, {o[0], o[1] + 1e-7 * step, o[2]});
                const int tiny[3] = {corner, k, k + 1};
                FacetSet(SurfaceFacetAdd(g, nullptr), tiny, 3);
                break;
            }
            default:
                break;
            }
            GraphicAdd(model, g);
            break;
        }
        case Kind::Curve:
        case Kind::Body:
            continue;
        }
        GraphicSetLayer(g, f.hidden ? off : shown);
    }
    VertexDispose(&v);
    char error[1024] = "";
    const int saved =
        GraphicFileSaveEx(nullptr, d, app, path.c_str(), 0, error, sizeof error, 33, 0, nullptr);
    HostDrawingClose(&d);
    RC_ASSERT(saved != 0);
}

// A drawing as it came back, or as a format holds it: counts by kind, points and extents.
// A run of corners: a polyline, an outline or a region's ring; closed when it is marked so or ends where
// it starts (the corner that closes it left out), corners repeated one after another once.
struct CornerRun {
    bool closed = false;
    std::vector<Point> corners;
};
// An arc by its centre (z the height of its plane), radius, start and end point, and whether it is a
// whole circle (whose start is any point of it).
struct ArcSeen {
    Point centre;
    double radius = 0;
    Point start, end;
    bool circle = false;
};
using Triangle = std::array<Point, 3>;

struct Seen {
    int counts[kKinds] = {};
    long facets = 0;
    int rings = 0;                // of the regions
    std::vector<CornerRun> runs;        // of polylines, outlines and regions' rings
    std::vector<ArcSeen> arcs;
    std::vector<Point> texts;     // insertion points
    std::vector<std::string> strings; // of the texts, sorted
    std::vector<Triangle> triangles;  // the corners of each facet of the surfaces, in order
    // Of the geometry, a text by its insertion point and height (the extents of its characters are the
    // font's).
    double box[6] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
};

void Grow(double (&box)[6], const Point& p) {
    for (int i = 0; i < 3; ++i) {
        box[i] = std::min(box[i], p[i]);
        box[i + 3] = std::max(box[i + 3], p[i]);
    }
}

// Whether every vertex of the graphic is one point: a figure of one point, open and closed alike (a
// facet of no area in a 2D design, its corners on one point, goes out closed and comes back open).
bool OnePoint(GraphicStruct* g) {
    HostPosition pos = 0;
    VertexStruct* first = GraphicVertexFirst(g, &pos);
    for (VertexStruct* v = first; v; v = GraphicVertexNext(g, &pos))
        if (VertexGetX(v) != VertexGetX(first) || VertexGetY(v) != VertexGetY(first) ||
            VertexGetZ(v) != VertexGetZ(first))
            return false;
    return true;
}

// The generator's kind of a graphic; false for what it never makes (groups, roots).
bool KindOf(GraphicStruct* g, Kind& kind) {
    switch (GraphicRecKind(g)) {
    case GRAPHIC_KIND_ARC:
        kind = Kind::Arc;
        return true;
    case GRAPHIC_KIND_TEXT:
        kind = Kind::Text;
        return true;
    case GRAPHIC_KIND_SURFACE:
        kind = Kind::Facets;
        return true;
    case GRAPHIC_KIND_CUSTOM: // a spline, a body, or a translator's own lines and shapes
        if (GraphicRecRegenID(g) == RegenMethodFromName(AppGetCurrentApp(), "KVW30CURVE")) {
            kind = Kind::Curve;
            return true;
        }
        if (GraphicRecRegenID(g) == RegenMethodFromName(AppGetCurrentApp(), "KVW60ACISSOLID")) {
            kind = Kind::Body;
            return true;
        }
        [[fallthrough]];
    case GRAPHIC_KIND_PLAIN: {
        if (GraphicVertexCount(g) == 0) return false;
        if (!(GraphicRecClosed(g) & GRAPHIC_CLOSED) || OnePoint(g)) {
            kind = Kind::Polyline;
            return true;
        }
        // A region's rings each start at a pen-up vertex.
        int runs = 0;
        HostPosition pos = 0;
        for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
            runs += !(VertexGetFlags(v) & VERTEX_FLAG_DRAWN);
        kind = runs > 1 ? Kind::Region : Kind::Outline;
        return true;
    }
    default:
        return false;
    }
}

// Adds what `format` holds of the graphics under `parent` (every graphic when null), carried to the
// world by `toWorld` (null: the identity).
void Walk(DrawingStruct* d, GraphicStruct* parent, const MatrixStruct* toWorld, const Format* format,
          Seen& seen) {
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(parent, &pos); g; g = GraphicNext(parent, &pos)) {
        if (format && !format->keepsHidden && !LayerGetVisible(d, GraphicGetLayer(g))) continue;
        // An insert places its block's graphics.
        const bool insert = GraphicRecKind(g) == GRAPHIC_KIND_INSERT;
        MatrixStruct* placing = insert ? InsertGetMatrix(g) : nullptr;
        const MatrixStruct* own = insert ? placing : GraphicGetMatrix(g);
        MatrixStruct* matrix = own       ? MatrixMatrixMultiplyEx(toWorld, own)
                               : toWorld ? MatrixCopyEx(toWorld)
                                         : nullptr;
        if (placing) MatrixDispose(&placing);
        auto world = [&](double x, double y, double z) {
            VertexStruct* v = VertexNewEx(x, y, z);
            VertexStruct* w = VertexCopy(v, matrix);
            const Point p{VertexGetX(w), VertexGetY(w), VertexGetZ(w)};
            VertexDispose(&w);
            VertexDispose(&v);
            return p;
        };
        Kind kind;
        if (KindOf(g, kind) && (!format || format->holds[static_cast<int>(kind)])) {
            ++seen.counts[static_cast<int>(kind)];
            HostPosition vp = 0;
            std::vector<Point> points;
            std::vector<bool> penUp;
            for (VertexStruct* v = GraphicVertexFirst(g, &vp); v; v = GraphicVertexNext(g, &vp)) {
                points.push_back(world(VertexGetX(v), VertexGetY(v), VertexGetZ(v)));
                penUp.push_back(!(VertexGetFlags(v) & VERTEX_FLAG_DRAWN));
            }
            switch (kind) {
            case Kind::Arc: {
                ArcRecord r{};
                ArcGetCRRSERotF(g, nullptr, &r);
                ArcSeen arc;
                arc.centre = world(r.cx, r.cy, r.cz);
                arc.radius = ArcGetMajor(g);
                arc.start = world(r.sx, r.sy, r.cz);
                arc.end = world(r.ex, r.ey, r.cz);
                arc.circle = r.closed != 0;
                seen.arcs.push_back(arc);
                ExtentsStruct* e = ExtentsNewEx();
                if (GraphicGetExactExtents(g, e, toWorld)) {
                    Grow(seen.box, {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)});
                    Grow(seen.box, {ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)});
                }
                ExtentsDispose(&e);
                break;
            }
            case Kind::Text:
                if (!points.empty()) {
                    char text[512] = "";
                    GraphicGetInfoString(g, text, sizeof text);
                    seen.strings.push_back(text);
                    seen.texts.push_back(points[0]);
                    Grow(seen.box, points[0]);
                    Grow(seen.box, {points[0][0], points[0][1] + TextGetH(g), points[0][2]});
                }
                break;
            case Kind::Curve:
            case Kind::Body: {
                ExtentsStruct* e = ExtentsNewEx();
                if (kind == Kind::Body ? GraphicAddBodyExtents(g, e, matrix)
                                       : GraphicAddCurveExtents(g, e, matrix)) {
                    Grow(seen.box, {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)});
                    Grow(seen.box, {ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)});
                }
                ExtentsDispose(&e);
                break;
            }
            case Kind::Facets: {
                seen.facets += SurfaceFacetCount(g);
                HostPosition fp = 0;
                int idx[3];
                for (FacetStruct* f = SurfaceFacetFirst(g, &fp); f; f = SurfaceFacetNext(g, &fp))
                    if (FacetGetIndexes(f, idx, 3) == 3)
                        seen.triangles.push_back({points[static_cast<size_t>(idx[0])],
                                                  points[static_cast<size_t>(idx[1])],
                                                  points[static_cast<size_t>(idx[2])]});
                for (const Point& p : points)
                    Grow(seen.box, p);
                break;
            }
            default: {
                // The corners of each run (a pen-up vertex starts one), without a last one on its first:
                // a closed figure may repeat its first corner at its end (a DGN shape, an IGES curve).
                const bool marked = (GraphicRecClosed(g) & GRAPHIC_CLOSED) != 0;
                for (size_t i = 0; i < points.size(); ++i) {
                    if (i == 0 || penUp[i]) {
                        seen.runs.push_back({marked, {}});
                        seen.rings += kind == Kind::Region && penUp[i];
                    }
                    Grow(seen.box, points[i]);
                    std::vector<Point>& corners = seen.runs.back().corners;
                    if (corners.empty() || corners.back() != points[i]) corners.push_back(points[i]);
                }
            }
            }
        }
        if (GraphicStruct* block = insert ? InsertGetBlockGraphic(g) : nullptr) {
            const size_t before = seen.runs.size();
            const int pieces = seen.counts[static_cast<int>(Kind::Polyline)];
            Walk(d, block, matrix, format, seen);
            // A DGN import's complex chain or shape (a polyline longer than one element holds): the
            // insert of a block of line strings, each running on from the one before it; one run.
            bool chain = seen.runs.size() - before > 1 &&
                         seen.counts[static_cast<int>(Kind::Polyline)] - pieces ==
                             static_cast<int>(seen.runs.size() - before);
            for (size_t i = before + 1; chain && i < seen.runs.size(); ++i)
                chain = !seen.runs[i - 1].closed && seen.runs[i - 1].corners.back() == seen.runs[i].corners.front();
            if (chain) {
                CornerRun joined;
                for (size_t i = before; i < seen.runs.size(); ++i)
                    for (const Point& p : seen.runs[i].corners)
                        if (joined.corners.empty() || joined.corners.back() != p) joined.corners.push_back(p);
                seen.counts[static_cast<int>(Kind::Polyline)] = pieces;
                const bool closed = joined.corners.size() > 2 && joined.corners.back() == joined.corners.front();
                ++seen.counts[static_cast<int>(closed ? Kind::Outline : Kind::Polyline)];
                seen.runs.resize(before);
                seen.runs.push_back(joined);
            }
        }
        Walk(d, g, matrix, format, seen);
        if (matrix) MatrixDispose(&matrix);
    }
}

// The host's own file at `gxd` as `format` holds it (all of it when null).
Seen Read(const std::string& gxd, const Format* format = nullptr) {
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    char error[1024] = "";
    const int opened = GraphicFileOpenEx(nullptr, d, app, gxd.c_str(), 0, error, sizeof error, 35);
    Seen seen;
    if (opened) Walk(d, DrawingGetModelRoot(d), nullptr, format, seen);
    HostDrawingClose(&d);
    RC_ASSERT(opened != 0);
    for (CornerRun& run : seen.runs) {
        if (run.corners.size() > 2 && run.corners.back() == run.corners.front()) {
            run.corners.pop_back();
            run.closed = true;
        }
        if (run.corners.size() == 1) run.closed = false;
    }
    std::sort(seen.texts.begin(), seen.texts.end());
    std::sort(seen.strings.begin(), seen.strings.end());
    return seen;
}

std::string Describe(const Seen& s) {
    std::ostringstream os;
    os.precision(17);
    for (int k = 0; k < kKinds; ++k)
        os << kKindNames[k] << " " << s.counts[k] << "; ";
    os << "facets " << s.facets << "; runs " << s.runs.size() << "; texts";
    for (const std::string& t : s.strings)
        os << " \"" << t << "\"";
    os << "; box (" << s.box[0] << " " << s.box[1] << " " << s.box[2] << ") - ("
       << s.box[3] << " " << s.box[4] << " " << s.box[5] << ")";
    return os.str();
}

bool Near(const Point& expected, const Point& seen, double tolerance, const Point& shift) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(seen[i] - expected[i] - shift[i]) <= tolerance)) return false;
    return true;
}

// Whether `seen` holds `expected`'s corners in the same order within `tolerance` (a closed run from any
// of its corners, never the other way round), and is closed or open as it is.
bool SameRun(const CornerRun& expected, const CornerRun& seen, double tolerance, const Point& shift) {
    const size_t n = expected.corners.size();
    if (expected.closed != seen.closed || seen.corners.size() != n) return false;
    for (size_t from = 0; from < (expected.closed ? n : 1); ++from) {
        size_t i = 0;
        while (i < n && Near(expected.corners[i], seen.corners[(from + i) % n], tolerance, shift)) ++i;
        if (i == n) return true;
    }
    return false;
}

std::string Print(const Point& p) {
    std::ostringstream os;
    os.precision(17);
    os << "(" << p[0] << " " << p[1] << " " << p[2] << ")";
    return os.str();
}
std::string Print(const CornerRun& r) {
    std::string s = std::string(r.closed ? "closed" : "open") + " " + std::to_string(r.corners.size()) + ":";
    for (const Point& p : r.corners)
        s += " " + Print(p);
    return s;
}
std::string Print(const Triangle& t) {
    return Print(t[0]) + " " + Print(t[1]) + " " + Print(t[2]);
}
std::string Print(const ArcSeen& a) {
    std::ostringstream os;
    os.precision(17);
    os << "centre " << Print(a.centre) << " r " << a.radius << (a.circle ? " circle" : "") << " from "
       << Print(a.start) << " to " << Print(a.end);
    return os.str();
}

// Each of `expected` matched by its own one of `seen` (`same`), and as many of each.
template <class T, class Same>
bool Matched(const std::vector<T>& expected, const std::vector<T>& seen, Same same, std::string& why) {
    if (expected.size() != seen.size()) {
        why = std::to_string(seen.size()) + " for " + std::to_string(expected.size());
        return false;
    }
    std::vector<bool> used(seen.size());
    for (const T& e : expected) {
        size_t k = 0;
        while (k < seen.size() && (used[k] || !same(e, seen[k]))) ++k;
        if (k == seen.size()) {
            why = Print(e) + " is not among";
            for (const T& t : seen)
                why += "\n    " + Print(t);
            return false;
        }
        used[k] = true;
    }
    return true;
}

// What came back of `format` (`seen`) against what it holds of the drawing (`held`): counts by kind,
// extents and points within `tolerance`, moved by `shift`.
void Compare(const Format& format, const Seen& held, const Seen& seen, double tolerance, const Point& shift) {
    int expected[kKinds] = {};
    for (int k = 0; k < kKinds; ++k)
        expected[static_cast<int>(format.back[k])] +=
            k == static_cast<int>(Kind::Region) && format.ringsApart ? held.rings : held.counts[k];
    const int body = static_cast<int>(Kind::Body);
    const int surfaces = static_cast<int>(Kind::Facets);
    for (int k = 0; k < kKinds; ++k)
        if (k != body && !(k == surfaces && format.mergesSurfaces))
            RC_ASSERT(seen.counts[k] == expected[k]);
    if (format.mergesSurfaces)
        RC_ASSERT(seen.counts[surfaces] <= expected[surfaces] &&
                  (seen.counts[surfaces] > 0) == (expected[surfaces] > 0));
    if (format.back[static_cast<int>(Kind::Facets)] == Kind::Body) {
        // A body for each facet, or for each plane of them.
        RC_ASSERT(seen.counts[body] >= held.counts[static_cast<int>(Kind::Facets)]);
        RC_ASSERT(seen.counts[body] <= held.facets);
    } else {
        RC_ASSERT(seen.counts[body] == expected[body]);
        RC_ASSERT(seen.facets == held.facets);
    }
    // Coordinates to the format's resolution.
    if (std::isfinite(held.box[0]))
        for (int i = 0; i < 6; ++i)
            RC_ASSERT(std::fabs(seen.box[i] - held.box[i] - shift[i % 3]) <= tolerance);
    std::string why;
    if (!Matched(held.runs, seen.runs, [&](const CornerRun& e, const CornerRun& s) { return SameRun(e, s, tolerance, shift); },
                 why))
        RC_FAIL("outlines: " + why);
    const std::vector<ArcSeen> arcs =
        format.back[static_cast<int>(Kind::Arc)] == Kind::Arc ? held.arcs : std::vector<ArcSeen>{};
    const auto sameArc = [&](const ArcSeen& e, const ArcSeen& s) {
        return e.circle == s.circle && std::fabs(e.radius - s.radius) <= tolerance &&
               Near(e.centre, s.centre, tolerance, shift) &&
               (e.circle || (Near(e.start, s.start, tolerance, shift) && Near(e.end, s.end, tolerance, shift)));
    };
    if (!Matched(arcs, seen.arcs, sameArc, why)) RC_FAIL("arcs: " + why);
    if (!Matched(held.texts, seen.texts, [&](const Point& e, const Point& s) { return Near(e, s, tolerance, shift); },
                 why))
        RC_FAIL("texts: " + why);
    RC_ASSERT(held.strings == seen.strings);
    // Each facet's corners in order, where facets come back as facets.
    if (format.back[static_cast<int>(Kind::Facets)] == Kind::Facets &&
        !Matched(held.triangles, seen.triangles,
                 [&](const Triangle& e, const Triangle& s) {
                     return SameRun({true, {e.begin(), e.end()}}, {true, {s.begin(), s.end()}}, tolerance, shift);
                 },
                 why))
        RC_FAIL("facets: " + why);
}

// The count a warning of convert tells: "N graphics on hidden layers left out", "N texts left out".
const std::regex kHiddenTold(R"((\d+) graphics? on (a )?hidden layers? left out)");
const std::regex kTextsTold(R"((\d+) texts? left out)");
int Told(const std::string& err, const std::regex& warning) {
    std::smatch m;
    return std::regex_search(err, m, warning) ? std::stoi(m[1]) : 0;
}

// The drawing's figures on hidden layers, or its shown texts.
int Hidden(const Drawing& drawing) {
    return static_cast<int>(std::count_if(drawing.figures.begin(), drawing.figures.end(),
                                          [](const Figure& f) { return f.hidden; }));
}
int ShownTexts(const Drawing& drawing) {
    return static_cast<int>(std::count_if(drawing.figures.begin(), drawing.figures.end(),
                                          [](const Figure& f) { return !f.hidden && f.kind == Kind::Text; }));
}

// A design file's header: its dimension, its units with their names as stored, and its global origin
// (in master units: the file holds every point moved by it). The drawings made in it lie at the grid
// origin `far` (Drawing::far), which its units hold from the global origin for grid steps up to 100.
struct Design {
    const char* name;
    int is3D;
    const char *master, *sub;
    int32_t subunits, uor;
    Point origin;
    int far;
};

const Design kDesigns[] = {
    {"state-plane feet", 0, "ft", "TH", 10, 1000, {-2.5e6, -2e6, 0}, 1},
    {"state-plane feet, 3D", 1, "ft", "TH", 10, 1000, {-2.5e6, -2e6, -100}, 1},
    {"metres, a small origin", 0, "m", "mm", 1000, 10, {-1000, -500, 0}, 0},
};

// What the header of the design file at `path` says, as a reader finds it (is3D -1 when it cannot be
// read).
struct DesignHeader {
    int is3D = -1;
    int32_t subunits = 0, uor = 0;
    std::string master, sub;
    Point origin{};
};
DesignHeader HeaderOf(const std::string& path) {
    DesignHeader header;
    CIsffStream in;
    CDgnLoader loader;
    if (!v7records::LoadDesign(path, in, loader)) return header;
    const CIsffSettings* settings = loader.GetSettings();
    if (!settings) return header;
    header.is3D = in.Is3D();
    header.subunits = settings->GetSubunitsPerMaster();
    header.uor = settings->GetUorPerSubunit();
    header.master = settings->m_storedMasterUnitName.GetString();
    header.sub = settings->GetSubUnitName().GetString();
    header.origin = {settings->m_globalOrigin.x, settings->m_globalOrigin.y, settings->m_globalOrigin.z};
    return header;
}

class RoundTripsOfGeneratedDrawings : public gxhost_test::HostRunTest {
protected:
    // `property` of each drawing of `drawings` (by default: through each format and back), as a
    // property of rapidcheck: `cases` drawings up to `size` from a fixed seed, unless RC_PARAMS in the
    // environment gives others (seed, max_success, max_size), so that a run can explore. The seed
    // is printed, so that a failure found elsewhere can be run again.
    void Check(const rc::Gen<Drawing>& drawings, int cases, int size,
               const std::function<void(const Drawing&)>& property = {}) {
        rc::detail::Configuration defaults;
        defaults.testParams.seed = 147;
        defaults.testParams.maxSuccess = cases;
        defaults.testParams.maxSize = size;
        const char* given = std::getenv("RC_PARAMS");
        const rc::detail::TestParams params =
            given ? rc::detail::configFromString(given, defaults).testParams : defaults.testParams;
        std::cout << "generated drawings: seed=" << params.seed << " max_success=" << params.maxSuccess
                  << " max_size=" << params.maxSize << std::endl;
        CheckWith(drawings, params, property);
    }
    void CheckWith(const rc::Gen<Drawing>& drawings, const rc::detail::TestParams& params,
                   const std::function<void(const Drawing&)>& property = {}) {
        const auto result = rc::detail::checkTestable(
            [&] {
                const Drawing drawing = *drawings;
                property ? property(drawing) : RoundTrips(drawing);
            },
            rc::detail::TestMetadata{}, params);
        std::ostringstream message;
        rc::detail::printResultMessage(result, message);
        EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << message.str();
    }
    void RoundTrips(const Drawing& drawing) {
        RC_TAG(drawing.scale, drawing.far, drawing.planar, drawing.figures.size());
        const std::string source = work_.File("drawing.gxd");
        Save(drawing, source);
        for (const Format& format : kFormats) {
            const std::string copy = work_.File(std::string("copy") + format.extension);
            const std::string back = work_.File("back.gxd");
            Seen held = Read(source, &format);
            const bool holdsAny =
                std::any_of(std::begin(held.counts), std::end(held.counts), [](int n) { return n > 0; });
            double reach = 0;
            for (int i = 0; i < 3; ++i)
                if (std::isfinite(held.box[i]))
                    reach = std::max({reach, std::fabs(held.box[i]), std::fabs(held.box[i + 3])});
            Point shift{};
            // STL's export moves what it writes into the positive octant by its own extents (what it
            // leaves out moves nothing); its floats then hold the moved coordinates.
            if (format.shifts)
                for (int i = 0; i < 3; ++i)
                    shift[i] = std::isfinite(held.box[i]) ? std::max(0.0, -held.box[i]) : 0.0;
            const double moved = std::max({shift[0], shift[1], shift[2]});
            double tolerance = format.resolution * (reach + moved) + 1e-12;
            // A format whose resolution at this reach puts the drawing's grid points on one another
            // cannot hold the drawing (STL's floats far from the origin; a design's units, below).
            if (tolerance >= drawing.Step() / 2) continue;
            const Result out = Gxhost({"convert", source, copy});
            if (format.designUnits && out.exit == 0) {
                // Half a unit of the resolution the export chose, and the rounding of a double at the
                // reach.
                const DesignHeader header = HeaderOf(copy);
                RC_ASSERT(header.is3D >= 0 && header.subunits > 0 && header.uor > 0);
                tolerance = 0.5 / (static_cast<double>(header.subunits) * header.uor) +
                            8 * std::numeric_limits<double>::epsilon() * reach;
                RC_LOG() << "design units: " << header.subunits << " x " << header.uor << " per " << header.master
                         << ", origin (" << header.origin[0] << " " << header.origin[1] << " " << header.origin[2]
                         << ")\n";
            }
            if (tolerance >= drawing.Step() / 2) continue;
            if (format.shifts) {
                // STL holds floats, and its import leaves out a facet whose three corners are one point
                // there (told).
                auto onePoint = [&](const Triangle& t) {
                    for (int i = 0; i < 3; ++i)
                        if (static_cast<float>(t[1][i] + shift[i]) != static_cast<float>(t[0][i] + shift[i]) ||
                            static_cast<float>(t[2][i] + shift[i]) != static_cast<float>(t[0][i] + shift[i]))
                            return false;
                    return true;
                };
                held.triangles.erase(std::remove_if(held.triangles.begin(), held.triangles.end(), onePoint),
                                     held.triangles.end());
                held.facets = static_cast<long>(held.triangles.size());
            }
            if (!holdsAny) {
                // Nothing of the drawing goes out: the export refuses, or its copy holds nothing.
                if (out.exit != 0 || Gxhost({"convert", copy, back}).exit != 0) continue;
                const Seen seen = Read(back);
                RC_ASSERT(std::all_of(std::begin(seen.counts), std::end(seen.counts),
                                      [](int n) { return n == 0; }));
                continue;
            }
            RC_ASSERT(out.exit == 0);
            // What the export leaves out on purpose is told, counted.
            RC_LOG() << out.err;
            RC_ASSERT(Told(out.err, kHiddenTold) == (format.keepsHidden ? 0 : Hidden(drawing)));
            RC_ASSERT(Told(out.err, kTextsTold) == (format.tellsTexts ? ShownTexts(drawing) : 0));
            const Result in = Gxhost({"convert", copy, back});
            RC_ASSERT(in.exit == 0);
            const Seen seen = Read(back);
            RC_LOG() << format.extension << ": held " << Describe(held) << "\n  came back " << Describe(seen)
                     << "\n";
            Compare(format, held, seen, tolerance, shift);
        }
    }
    // The drawing in the design whose header the host's own file at `base` holds (as an import of the
    // design left it), written as a design file and copied DGN -> DGN twice: each file has the
    // design's header, and holds what a DGN file holds of the drawing to the design's resolution.
    void DesignCopies(const Design& design, const std::string& base, const Drawing& drawing) {
        RC_TAG(drawing.scale, drawing.planar, drawing.figures.size());
        const std::string source = work_.File("drawing.gxd");
        Save(drawing, source, base);
        const Format& dgn = kFormats[1];
        Seen held = Read(source, &dgn);
        if (!design.is3D) {
            // A 2D design holds no surface: each facet goes out as a shape of its corners and comes back
            // as a closed outline.
            held.counts[static_cast<int>(Kind::Facets)] = 0;
            held.facets = 0;
            for (const Triangle& t : held.triangles) {
                CornerRun run{true, {}};
                for (const Point& p : t)
                    if (run.corners.empty() || (p != run.corners.back() && p != run.corners.front()))
                        run.corners.push_back(p);
                run.closed = run.corners.size() > 1;
                ++held.counts[static_cast<int>(run.closed ? Kind::Outline : Kind::Polyline)];
                held.runs.push_back(run);
            }
            held.triangles.clear();
        }
        if (std::all_of(std::begin(held.counts), std::end(held.counts), [](int n) { return n == 0; })) return;
        double reach = 0;
        for (int i = 0; i < 3; ++i)
            reach = std::max({reach, std::fabs(held.box[i]), std::fabs(held.box[i + 3])});
        const double tolerance = 1.0 / (static_cast<double>(design.subunits) * design.uor) + 1e-12 * reach;
        const std::vector<std::string> files = {work_.File("design.dgn"), work_.File("copy1.dgn"),
                                                work_.File("copy2.dgn")};
        RC_ASSERT(Gxhost({"convert", source, files[0]}).exit == 0);
        for (size_t k = 1; k < files.size(); ++k)
            RC_ASSERT(Gxhost({"convert", files[k - 1], files[k]}).exit == 0);
        const std::string back = work_.File("back.gxd");
        for (const std::string& file : files) {
            RC_LOG() << file << "\n";
            const DesignHeader header = HeaderOf(file);
            RC_ASSERT(header.is3D == design.is3D);
            RC_ASSERT(header.subunits == design.subunits);
            RC_ASSERT(header.uor == design.uor);
            RC_ASSERT(header.master == design.master);
            RC_ASSERT(header.sub == design.sub);
            for (int i = 0; i < 3; ++i)
                RC_ASSERT(header.origin[i] == design.origin[i]);
            RC_ASSERT(Gxhost({"convert", file, back}).exit == 0);
            const Seen seen = Read(back);
            RC_LOG() << "held " << Describe(held) << "\n  came back " << Describe(seen) << "\n";
            Compare(dgn, held, seen, tolerance, {});
        }
    }
};

TEST_F(RoundTripsOfGeneratedDrawings, EachFormatKeepsWhatItHolds) {
    Check(DrawingGen(), 25, 30);
}

// Drawings in designs with a global origin and units (a survey map's state-plane feet, 2D and 3D, and
// metres from a small origin), read from the design and copied DGN -> DGN twice: every file keeps the
// design's dimension, units and origin, and the drawing to the design's resolution.
TEST_F(RoundTripsOfGeneratedDrawings, DesignCopiesKeepTheOriginUnitsAndCoordinates) {
    for (const Design& design : kDesigns) {
        SCOPED_TRACE(design.name);
        // The design's header alone, read by gxhost into the host's own file.
        const std::string header = work_.File("header.dgn"), base = work_.File("header.gxd");
        const v7records::Bytes bytes = v7records::DesignFile(
            design.is3D, design.subunits * design.uor,
            DPoint3(design.origin[0], design.origin[1], design.origin[2]), [](CIsffOutStream&) {},
            [&](CIsffSettings& settings) {
                settings.SetMasterUnitName(design.master);
                settings.SetSubUnitName(design.sub);
                settings.SetSubunitsPerMaster(design.subunits);
                settings.SetUorPerSubunit(design.uor);
            });
        std::ofstream(header, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const Result read = Gxhost({"convert", header, base});
        ASSERT_EQ(read.exit, 0) << read.err;
        const auto drawings = rc::gen::exec([&] {
            Drawing d;
            d.scale = *Uniform(-3, 3);
            d.far = design.far;
            d.planar = !design.is3D || *Uniform(0, 2) == 1;
            d.figures = *rc::gen::nonEmpty(rc::gen::container<std::vector<Figure>>(FigureGen()));
            if (d.figures.size() > 6) d.figures.resize(6);
            return d;
        });
        Check(drawings, 8, 30, [&](const Drawing& d) { DesignCopies(design, base, d); });
    }
}

// Drawings the generator found failing, shrunk.
TEST_F(RoundTripsOfGeneratedDrawings, KeptCasesComeBack) {
    using F = Figure;
    const Drawing kept[] = {
        // A region of a square hole, tiny and 3D.
        {-3, 0, false, {F{Kind::Region, false, {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {1, 0, 0}}}}},
        // A circle off the plane z = 0.
        {-3, 0, false, {F{Kind::Arc, false, {{0, 0, 1}}}}},
        // A text beside a hidden surface that sets the design's units.
        {-3, 0, false, {F{Kind::Text, false, {{0, 0, 0}}}, F{Kind::Facets, true, {{59, 0, 0}}, 4, 0, 1}}},
        // A detail far from the origin, in a design of no global origin.
        {-3, 1, false, {F{Kind::Polyline, false, {{0, 0, 0}, {1, -20, -20}}}}},
        // A hidden polyline below the facets: STL's shift leaves it out.
        {-3,
         0,
         false,
         {F{Kind::Polyline, true, {{0, 0, 0}, {1, -20, -20}}}, F{Kind::Facets, false, {{0, 0, 0}}, 1, 0, 1}}},
        // Two surfaces on one another.
        {0,
         0,
         false,
         {F{Kind::Facets, false, {{0, 0, 0}}, 1, 0, 1}, F{Kind::Facets, false, {{0, 0, 0}}, 1, 0, 1}}},
        // Two sloped facets.
        {-3, 0, false, {F{Kind::Facets, false, {{0, 0, 0}}, 1, 0, 1}}},
    };
    rc::detail::TestParams once;
    once.maxSuccess = 1;
    once.maxSize = 1;
    for (const Drawing& d : kept)
        CheckWith(rc::gen::just(d), once);
}

} // namespace
