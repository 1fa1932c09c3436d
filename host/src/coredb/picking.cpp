// Picking: graphics measured in view coordinates (the distance walk of GraphicGetDistanceEx and the
// polygon test), the viewport measures picking uses, and a drawing's list of viewports.
#include "picking_walk.h"
#include "records.h"
#include "redrawer.h"

#include <coredb/drawingdb.h>
#include <coredb/picking.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using P3 = hostdb::PickPoint;

// (x, y, z, 1) * m, divided by w for a projective matrix.
P3 Apply(const MatrixStruct& m, double x, double y, double z) {
    // TransformPoint changes x, y and z, which are this function's own copies.
    hostgeom::TransformPoint(&m, x, y, z);
    return {x, y, z};
}

// own * parent: the graphic's own frame first, then what holds it.
MatrixStruct Compose(const MatrixStruct* own, const MatrixStruct& parent) {
    // A graphic without a matrix of its own sits directly in its parent's frame.
    if (!own) return parent;
    MatrixStruct out;
    hostgeom::Multiply4(own->m, parent.m, out.m);
    return out;
}

GraphicStruct* ParentOf(const GraphicStruct* g) {
    // The parent field is followed only while the flag is clear.
    return g && !(g->flags & GRAPHIC_FLAG_NO_PARENT) ? g->parent : nullptr;
}

// The world frame of what holds g: the matrices of its parents, nearest first.
MatrixStruct ParentsFrame(const GraphicStruct* g) {
    MatrixStruct frame;
    for (GraphicStruct* p = ParentOf(g); p; p = ParentOf(p))
        if (p->matrix) hostgeom::Multiply4(frame.m, p->matrix->m, frame.m);
    return frame;
}

// Whether the graphic shows: what the redraw passes over, a pick passes over too.
bool Shown(const GraphicStruct* g, DrawingStruct* drawing) {
    // Looks at this graphic alone. A hidden parent has to be dealt with by the walk, which does
    // not go down into graphics that fail here.
    if (!g || hostdb::Skipped(g) || !(g->flags & GRAPHIC_FLAG_VISIBLE)) return false;
    if (g->kind == GRAPHIC_KIND_EED || g->kind == GRAPHIC_KIND_HIDDEN || g->kind == GRAPHIC_KIND_INTERNAL)
        return false;
    if (g->text && (g->text->record.attributeFlags & TEXT_ATTRIBUTE_HIDDEN)) return false;
    // A graphic without a layer, or whose layer has no record, is not hidden by it.
    if (g->layer && drawing)
        if (const LayerRec* layer = hostdb::Payload<LayerRec>(drawing->layers, g->layer); layer && !layer->visible)
            return false;
    return true;
}

// What a graphic offers to measure of its own (not of its children).
enum class Shape { None, Segments, Arc, Text };

// Any shape but None comes with the data its measuring needs: arc data, at least three frame
// corners for text, or at least one vertex. Offer and AddOutline rely on this when they take the
// first point without a check.
Shape ShapeOf(const GraphicStruct* g) {
    switch (g->kind) {
    case GRAPHIC_KIND_ARC: return g->arc ? Shape::Arc : Shape::None;
    case GRAPHIC_KIND_TEXT: return g->vertices.size() >= 3 ? Shape::Text : Shape::None;
    case GRAPHIC_KIND_BLOCK:
    case GRAPHIC_KIND_VIEWPORT:
    case GRAPHIC_KIND_IMAGE:
    case GRAPHIC_KIND_SURFACE:
    case GRAPHIC_KIND_MESH: return Shape::None;
    default: return g->vertices.empty() ? Shape::None : Shape::Segments;
    }
}

bool Admitted(Shape shape, int flags) {
    switch (shape) {
    case Shape::Segments: return flags & PICK_SEGMENTS;
    case Shape::Arc: return flags & PICK_ARCS;
    case Shape::Text: return flags & PICK_TEXT;
    default: return false;
    }
}

// A point of an arc at parameter t, in the arc's own coordinates.
P3 ArcAt(const ArcData& a, double t) {
    // The point is taken on the unrotated ellipse and then turned about the centre. With r1 = 2,
    // r2 = 1, a rotation of a quarter turn and t = 0, u is 2 and v is 0, giving a point 2 above
    // the centre.
    const double u = a.r1 * std::cos(t), v = a.r2 * std::sin(t);
    const double c = std::cos(a.rotation), s = std::sin(a.rotation);
    return {a.cx + u * c - v * s, a.cy + u * s + v * c, a.cz};
}

double Sweep(const ArcData& a) {
    // A closed arc ignores its start and end, and its callers begin it at 0.
    return a.closed ? 2 * M_PI : a.end - a.start;
}

// Pieces an arc is cut into for the coarse search and for the polygon test.
int ArcPieces(const ArcData& a) {
    // A full circle gets 128 pieces and a quarter 32; short arcs still get 8.
    return std::max(8, static_cast<int>(std::ceil(Sweep(a) / (2 * M_PI) * 128)));
}

// The closest point of segment a-b to p in the view plane: its parameter and squared distance.
double SegmentParameter(const P3& a, const P3& b, const P3& p, double* d2) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of length zero has no direction, so its first point is taken and the division
    // avoided.
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    // Keeps the point on the segment. For a = (0, 0), b = (10, 0) and p = (12, 3), t is 1.2 and
    // becomes 1, so the squared distance is 4 + 9 = 13.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    *d2 = ex * ex + ey * ey;
    return t;
}

P3 Lerp(const P3& a, const P3& b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// Even-odd test in the view plane; a point on an edge counts as inside.
bool InPolygon(const std::vector<P3>& polygon, const P3& p) {
    bool inside = false;
    const size_t n = polygon.size();
    // j trails i by one and starts at the last corner, so the closing edge is tested without
    // repeating the first point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const P3& a = polygon[i];
        const P3& b = polygon[j];
        double d2 = 0.0;
        SegmentParameter(a, b, p, &d2);
        // The limit is a squared distance: a point within 1e-9 of an edge is on it.
        if (d2 <= 1e-18) return true;
        // Counts edges crossed by a ray towards larger x. Comparing both ends with the same >
        // makes a corner at the ray's height count once for a boundary passing through it, and
        // leaves out horizontal edges, so the division can't be by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

double Cross(const P3& o, const P3& a, const P3& b) {
    // Positive when b lies to the left of the line from o to a, negative to the right, and 0 on
    // the line.
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether two segments cross properly (each one's ends on both sides of the other).
bool Crosses(const P3& a, const P3& b, const P3& c, const P3& d) {
    // All signs must be strict, so segments that just touch at an end or lie on one line do not
    // cross.
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

} // namespace

namespace hostdb {

// ---- measuring one graphic's own geometry ----------------------------------------------------------

void PickMeasure::Offer(GraphicStruct* g, const MatrixStruct& world, const MatrixStruct* view, int flags) {
    // Measures g against the point in view coordinates and keeps it if it is closer than what was
    // offered before. Offering several graphics without clearing found gives the closest of them
    // all.
    const Shape shape = ShapeOf(g);
    if (!Admitted(shape, flags)) return;
    MatrixStruct seen = world;
    // World first, then view. Distances are taken in this frame, while the part is remembered with
    // the world frame alone.
    if (view) hostgeom::Multiply4(world.m, view->m, seen.m);
    const P3 p{point.x, point.y, point.z};
    auto take = [&](double d2, const P3& closest, int part, const P3& a, const P3& b, LONG segment) {
        // On equal distances the graphic offered first stays.
        if (found && d2 >= bestD2) return;
        found = true;
        bestD2 = d2;
        hit = g;
        this->closest[0] = closest.x, this->closest[1] = closest.y, this->closest[2] = closest.z;
        partKind = part;
        partWorld = world;
        // The ends are in the graphic's own coordinates; Output applies partWorld to them.
        partA[0] = a.x, partA[1] = a.y, partA[2] = a.z;
        partB[0] = b.x, partB[1] = b.y, partB[2] = b.z;
        this->segment = segment;
    };
    if (shape == Shape::Arc) {
        const ArcData& a = *g->arc;
        const int pieces = ArcPieces(a);
        const double step = Sweep(a) / pieces, t0 = a.closed ? 0.0 : a.start;
        auto at = [&](double t) {
            const P3 q = ArcAt(a, t);
            return Apply(seen, q.x, q.y, q.z);
        };
        auto d2At = [&](double t) {
            const P3 q = at(t);
            return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        };
        int best = 0;
        // Coarse search: the nearest of the samples only tells which stretch of the arc to refine.
        double bestHere = d2At(t0);
        for (int i = 1; i <= pieces; ++i)
            if (const double d2 = d2At(t0 + i * step); d2 < bestHere) bestHere = d2, best = i;
        // The closest parameter beside the best sample: where the distance's derivative, (q - p) . q',
        // changes sign, found by bisection (the tangent through the frame's linear part).
        const double* e = seen.m;
        auto slope = [&](double t) {
            const P3 q = at(t);
            const double c = std::cos(a.rotation), s = std::sin(a.rotation);
            const double u = -a.r1 * std::sin(t), v = a.r2 * std::cos(t);
            const double dx = u * c - v * s, dy = u * s + v * c;
            // Only the linear entries are used, as moving the frame does not change a direction.
            const double tx = dx * e[0] + dy * e[4], ty = dx * e[1] + dy * e[5];
            return (q.x - p.x) * tx + (q.y - p.y) * ty;
        };
        double t = t0 + best * step;
        // The samples on either side of the best one bound the stretches in which the nearest
        // point is looked for.
        for (const int side : {-1, 1}) {
            const int other = best + side;
            if (other < 0 || other > pieces) continue;
            double lo = t0 + std::min(best, other) * step, hi = t0 + std::max(best, other) * step;
            double slo = slope(lo);
            // With the same sign at both ends there is no change of sign to close in on, so this
            // side is left out.
            if ((slo > 0) == (slope(hi) > 0)) continue;
            for (int i = 0; i < 200 && hi - lo > 0; ++i) {
                const double mid = lo + (hi - lo) / 2;
                // The middle no longer differs from an end in double precision, so the interval
                // can't shrink further.
                if (mid <= lo || mid >= hi) break;
                const double sm = slope(mid);
                // The end with the same sign as the middle moves up to it, so the change of sign
                // stays between lo and hi.
                if ((sm > 0) == (slo > 0))
                    lo = mid, slo = sm;
                else
                    hi = mid;
            }
            // This local hides the member of the same name, which take reads and sets.
            const double found = d2At(lo) <= d2At(hi) ? lo : hi;
            if (d2At(found) < d2At(t)) t = found;
        }
        // Part kind 1 makes Output copy the whole arc, so the two ends are left empty.
        take(d2At(t), at(t), 1, P3{}, P3{}, 0);
        return;
    }
    const size_t n = g->vertices.size();
    // The scratch vectors belong to the measure, so their memory is used again for the next
    // graphic.
    std::vector<P3>& pts = m_points;
    std::vector<P3>& raw = m_raw;
    pts.clear();
    raw.clear();
    for (const VertexStruct& v : g->vertices) {
        raw.push_back({v.x, v.y, v.z});
        pts.push_back(Apply(seen, v.x, v.y, v.z));
    }
    // A text's vertices are the corners of its frame, which is closed whatever its flag says.
    // Other shapes need more than two vertices, since closing a single segment would only run back
    // over it.
    const bool closed = shape == Shape::Text || (n > 2 && (g->closed & GRAPHIC_CLOSED));
    if (closed) {
        pts.push_back(pts.front());
        raw.push_back(raw.front());
    }
    // A single vertex has no segment to measure, so the distance to the point itself counts.
    if (pts.size() == 1) {
        const double dx = pts[0].x - p.x, dy = pts[0].y - p.y;
        take(dx * dx + dy * dy, pts[0], 0, raw[0], raw[0], 0);
        return;
    }
    size_t bestSegment = 0;
    // A negative squared distance stands for no segment measured yet.
    double bestHere = -1.0, bestT = 0.0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double d2 = 0.0;
        const double t = SegmentParameter(pts[i], pts[i + 1], p, &d2);
        if (bestHere < 0.0 || d2 < bestHere) bestHere = d2, bestSegment = i, bestT = t;
    }
    P3 closestHere = Lerp(pts[bestSegment], pts[bestSegment + 1], bestT);
    if (shape == Shape::Text) {
        // Drops the repeated closing corner, leaving the plain frame for the inside test.
        pts.pop_back();
        if (InPolygon(pts, p)) { // inside the frame: on the text
            // The distance becomes 0 and the closest point is the picked one, at the first
            // corner's depth. The part reported is still the nearest edge of the frame.
            bestHere = 0.0;
            closestHere = P3{p.x, p.y, pts.front().z};
        }
    }
    // The index counts from 0 and includes the closing segment: in a closed triangle, segment 2
    // runs from vertex 2 back to vertex 0.
    take(bestHere, closestHere, 0, raw[bestSegment], raw[bestSegment + 1], LONG(bestSegment));
}

// The closest point is in view coordinates, but the closest part is in world coordinates. Call it
// after something was found, as the arc case reads hit.
void PickMeasure::Output(VertexStruct* closestPoint, GraphicStruct* closestPart) const {
    if (closestPoint) VertexSet(closestPoint, closest[0], closest[1], closest[2]);
    // When the caller passes the hit graphic itself as the part, clearing it would destroy the
    // geometry to be copied.
    if (!closestPart || closestPart == hit) return;
    GraphicVertexClear(closestPart);
    if (partKind == 1) {
        closestPart->kind = GRAPHIC_KIND_ARC;
        closestPart->arc = std::make_unique<ArcData>(*hit->arc);
        // The copied arc keeps its own coordinates, so it needs the world frame as its matrix.
        GraphicSetMatrix(closestPart, &partWorld);
        return;
    }
    for (const double* q : {partA, partB}) {
        const P3 w = Apply(partWorld, q[0], q[1], q[2]);
        VertexStruct* v = VertexNewEx(w.x, w.y, w.z);
        GraphicVertexAdd(closestPart, v);
        VertexDispose(&v);
    }
}

// ---- the walk -------------------------------------------------------------------------------------

struct PickWalk {
    struct Frame {
        // Bare pointers into the drawing: graphics still queued must stay alive while the walk is
        // open.
        GraphicStruct* next;
        MatrixStruct world;
        int depth;
        GraphicStruct* top; // the graphic under the start that holds these (null: each is its own)
    };
    GraphicStruct* start = nullptr;
    DrawingStruct* drawing = nullptr;
    bool measureStart = false; // the start is measured also when it does not show
    bool started = false;
    std::vector<Frame> stack;
    GraphicStruct* top = nullptr; // of the graphic Next answered last

    // Starts over at `g`, keeping the stack's memory.
    void Reset(GraphicStruct* g, bool measureG) {
        start = g;
        drawing = GraphicGetDrawing(g);
        measureStart = measureG;
        started = false;
        stack.clear();
        top = nullptr;
    }

    // The next graphic shown under the start (the start first), with its world frame; what it holds
    // is queued (groups' children, and with PICK_BLOCKS inserts' blocks). Null at the end.
    GraphicStruct* Next(int flags, MatrixStruct& world) {
        for (;;) {
            GraphicStruct* g = nullptr;
            MatrixStruct parent;
            int depth = 0;
            bool isStart = false;
            if (!started) {
                // The start comes once, outside the stack, so its siblings are not walked.
                started = isStart = true;
                g = start;
                parent = ParentsFrame(start);
                top = start;
            } else {
                if (stack.empty()) return nullptr;
                Frame& f = stack.back();
                if (!f.next) {
                    stack.pop_back();
                    continue;
                }
                g = f.next;
                // Moves on to the sibling before anything is pushed, because a push may move the
                // stack's frames and leave f dangling. Everything needed from f is read by then.
                f.next = g->next;
                parent = f.world;
                depth = f.depth;
                top = f.top ? f.top : g;
            }
            // A graphic that does not show is passed over with all it holds, since nothing is
            // pushed for it.
            if (!(isStart && measureStart) && !Shown(g, drawing)) continue;
            world = Compose(g->matrix.get(), parent);
            // Stops at HOST_MAX_NESTING levels, which also ends blocks that insert themselves.
            if (depth < HOST_MAX_NESTING) {
                // Null under the start, so that each of its children becomes its own top; deeper
                // down the top is handed on unchanged.
                GraphicStruct* below = isStart ? nullptr : top;
                const GraphicStruct* block = nullptr;
                MatrixStruct inner;
                if (g->insert && (flags & PICK_BLOCKS) && InsertContents(g, world, block, inner) && block->first)
                    stack.push_back({block->first, Compose(block->matrix.get(), inner), depth + 1, below ? below : g});
                // Pushed after the block, so the graphic's own children come first, then the
                // block's contents, then its siblings.
                if (g->first) stack.push_back({g->first, world, depth + 1, below});
            }
            return g;
        }
    }
};

namespace {

// Guards the table and the last handle, not the walks in it: one walk may not be used from two
// threads at once.
std::mutex g_walkLock;
// Walks are held by pointer, so one in use stays in place when the table grows.
std::unordered_map<HostPosition, std::unique_ptr<PickWalk>> g_walks;
HostPosition g_lastWalk = 0;

} // namespace

// Set by a hit and left alone by a miss, so it tells the segment of this thread's last hit.
thread_local LONG g_lastPickSegment = 0;

LONG PickLastSegment() {
    return g_lastPickSegment;
}

// Without a walk, answers the closest distance over g and all it holds. With one, each call
// answers the next graphic within limit, and -1 once there are no more; *walk must be 0 at the
// first call.
double PickDistance(GraphicStruct* g, HostPosition* walk, const VertexStruct* point, const MatrixStruct* view,
                    VertexStruct* closestPoint, GraphicStruct* closestPart, LONG* hitOut, double limit, int flags) {
    if (!g || !point) {
        if (walk) GraphicDistanceWalkEnd(walk);
        return walk ? -1.0 : limit;
    }
    thread_local PickMeasure measure; // its scratch memory serves every call of the thread
    measure.Reset(*point);
    if (!walk) {
        // One graphic: its own geometry and what it holds, the closest of them.
        thread_local PickWalk local; // its memory serves every call of the thread
        // The start is measured even if it does not show, since the caller named it. A stepwise
        // walk leaves a hidden start out.
        local.Reset(g, true);
        MatrixStruct world;
        while (GraphicStruct* c = local.Next(flags, world))
            measure.Offer(c, world, view, flags);
        // Nothing could be measured, so the caller gets its own limit back and the outputs stay
        // untouched.
        if (!measure.found) return limit;
        measure.Output(closestPoint, closestPart);
        if (hitOut) *hitOut = HostHandleToI4(measure.hit);
        g_lastPickSegment = measure.segment;
        return std::sqrt(measure.bestD2);
    }
    PickWalk* state = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_walkLock);
        if (*walk) {
            auto it = g_walks.find(*walk);
            if (it != g_walks.end()) state = it->second.get();
        } else {
            auto made = std::make_unique<PickWalk>();
            made->start = g;
            made->drawing = GraphicGetDrawing(g);
            state = made.get();
            *walk = ++g_lastWalk;
            g_walks.emplace(*walk, std::move(made));
        }
    }
    // The handle belongs to no open walk, for instance one already ended through a copy of the
    // handle.
    if (!state) return -1.0;
    // Squared to compare with squared distances: a limit of 5 becomes 25, which lets a distance of
    // 4 pass with 16. A negative limit gives -1, which no square can meet.
    const double limit2 = limit >= 0.0 ? limit * limit : -1.0;
    MatrixStruct world;
    while (GraphicStruct* c = state->Next(flags, world)) {
        // Forgets the graphic before, so each one is judged by its own distance and not by the
        // closest so far.
        measure.found = false;
        measure.Offer(c, world, view, flags);
        if (measure.found && measure.bestD2 <= limit2) {
            measure.Output(closestPoint, closestPart);
            if (hitOut) *hitOut = HostHandleToI4(measure.hit);
            g_lastPickSegment = measure.segment;
            // The walk stays open at this position for the next call.
            return std::sqrt(measure.bestD2);
        }
    }
    // The lock was released after the lookup above; holding it here would deadlock, as ending the
    // walk takes it again.
    GraphicDistanceWalkEnd(walk);
    return -1.0;
}

// The drawing's list owns the viewport, so after true the pointer is no longer valid.
bool TakeListedViewport(ViewportStruct* viewport) {
    DrawingStruct* d = viewport && viewport->listed ? viewport->drawing : nullptr;
    if (!d) return false;
    for (auto& slot : d->viewports)
        if (slot.get() == viewport) {
            slot.reset(); // the slot stays, so that walk positions keep their meaning
            return true;
        }
    return false;
}

} // namespace hostdb

namespace {

// The points and segments of a graphic and what it holds, in view coordinates.
struct Outline {
    std::vector<P3> points;
    std::vector<std::pair<P3, P3>> segments;
};

void AddOutline(GraphicStruct* g, const MatrixStruct& world, const MatrixStruct* view, Outline& out) {
    MatrixStruct seen = world;
    if (view) hostgeom::Multiply4(world.m, view->m, seen.m);
    const Shape shape = ShapeOf(g);
    thread_local std::vector<P3> pts; // its memory serves every graphic of the thread
    pts.clear();
    if (shape == Shape::Arc) {
        const ArcData& a = *g->arc;
        const int pieces = ArcPieces(a);
        const double step = Sweep(a) / pieces, t0 = a.closed ? 0.0 : a.start;
        // Runs to pieces inclusive, so both ends of the arc are in.
        for (int i = 0; i <= pieces; ++i) {
            const P3 q = ArcAt(a, t0 + i * step);
            pts.push_back(Apply(seen, q.x, q.y, q.z));
        }
    } else if (shape != Shape::None) {
        for (const VertexStruct& v : g->vertices)
            pts.push_back(Apply(seen, v.x, v.y, v.z));
        if (shape == Shape::Text || (pts.size() > 2 && (g->closed & GRAPHIC_CLOSED))) pts.push_back(pts.front());
    }
    for (size_t i = 0; i < pts.size(); ++i) {
        out.points.push_back(pts[i]);
        // The first point has no segment before it, so a single vertex gives a point alone.
        if (i) out.segments.push_back({pts[i - 1], pts[i]});
    }
}

} // namespace

extern "C" {

// ---- a drawing's viewports ----------------------------------------------------------------------

LONG DrawingViewportCount(DrawingStruct* d) {
    if (!d) return 0;
    LONG n = d->activeViewport ? 1 : 0;
    // Slots emptied by TakeListedViewport are still in the list and are not counted.
    for (const auto& vp : d->viewports)
        if (vp) ++n;
    return n;
}

int DrawingViewportAdd(DrawingStruct* d, ViewportStruct* viewport) {
    // Refuses a viewport that already has an owner, as a second one would free it twice.
    if (!d || !viewport || viewport->owned || viewport->listed || viewport == d->activeViewport.get()) return 0;
    viewport->drawing = d;
    viewport->listed = true;
    d->viewports.emplace_back(viewport);
    return 1;
}

ViewportStruct* ViewportCopy(const ViewportStruct* viewport) {
    if (!viewport) return nullptr;
    // Made with plain new, unlike the draw copies from ViewportNewDrawCopy, so the two may not be
    // disposed the same way. The drawing, window and device context are not set here.
    auto* copy = new ViewportStruct;
    hostdb::CopyViewportSettings(copy, viewport);
    copy->flags = viewport->flags;
    copy->displayFlags = viewport->displayFlags;
    copy->rect = viewport->rect;
    copy->logPixelsX = viewport->logPixelsX;
    copy->extentsMode = viewport->extentsMode;
    return copy;
}

// ---- viewport measures --------------------------------------------------------------------------

double ViewportDistanceWtoE(ViewportStruct* viewport, double distance, int) {
    hostdb::ViewMapping m;
    // Divides by the mapping's scale: at a scale of 0.5, a distance of 10 becomes 20. Without a
    // mapping it comes back unchanged.
    return hostdb::MappingOf(viewport, m) ? distance / m.s : distance;
}

int ViewportIsPerspective(ViewportStruct* viewport) {
    return viewport && viewport->camera && CameraIsPerspective(viewport->camera.get()) ? 1 : 0;
}

void ViewportNormalizeVertexProjection(ViewportStruct*, VertexStruct* point) {
    if (point) VertexSet(point, point->x, point->y, 0.0);
}

// ---- picking ------------------------------------------------------------------------------------

int GraphicIsSelectable(GraphicStruct* g, ViewportStruct* viewport) {
    if (!g) return 0;
    // The viewport's drawing goes first, and the graphic's own is the fallback; it decides which
    // layer table is read.
    DrawingStruct* d = viewport && viewport->drawing ? viewport->drawing : GraphicGetDrawing(g);
    return Shown(g, d) ? 1 : 0;
}

// The matrix takes the graphic into view coordinates, while the polygon's vertices are used as
// they are and must already be in them.
int GraphicInPolyline(GraphicStruct* g, GraphicStruct* polygon, int insideOnly, const MatrixStruct* matrix, int) {
    if (!g || !polygon || polygon->vertices.size() < 3) return 0;
    thread_local std::vector<P3> area; // the memory of these serves every call of the thread
    thread_local Outline outline;
    thread_local hostdb::PickWalk walk;
    area.clear();
    outline.points.clear();
    outline.segments.clear();
    for (const VertexStruct& v : polygon->vertices)
        area.push_back({v.x, v.y, v.z});
    // Drops a last corner that repeats the first, since the tests close the polygon themselves.
    // Three corners are left at least.
    if (area.size() > 3 && area.front().x == area.back().x && area.front().y == area.back().y) area.pop_back();
    walk.Reset(g, true);
    MatrixStruct world;
    // All flags are set, so the contents of inserted blocks count too.
    while (GraphicStruct* c = walk.Next(~0, world))
        AddOutline(c, world, matrix, outline);
    if (outline.points.empty()) return 0;
    bool allIn = true, anyIn = false;
    for (const P3& p : outline.points) {
        const bool in = InPolygon(area, p);
        allIn = allIn && in;
        anyIn = anyIn || in;
    }
    bool crossing = false;
    for (size_t i = 0, j = area.size() - 1; i < area.size() && !crossing; j = i++)
        for (const auto& [a, b] : outline.segments)
            if (Crosses(a, b, area[j], area[i])) {
                crossing = true;
                break;
            }
    // All points inside is not enough: in a U-shaped polygon, a segment from one arm to the other
    // has both ends inside and still leaves it.
    if (insideOnly) return allIn && !crossing ? 1 : 0;
    // A segment can run right through the polygon with both ends outside, which only the crossing
    // shows.
    return anyIn || crossing ? 1 : 0;
}

// Call it after a hit and before the walk ends, since the top belongs to the graphic the walk
// answered last.
GraphicStruct* GraphicDistanceWalkTop(HostPosition* walk) {
    if (!walk || !*walk) return nullptr;
    std::lock_guard<std::mutex> guard(hostdb::g_walkLock);
    auto it = hostdb::g_walks.find(*walk);
    return it == hostdb::g_walks.end() ? nullptr : it->second->top;
}

void GraphicDistanceWalkEnd(HostPosition* walk) {
    // PickDistance zeroes the handle at the end of a walk, so a further call here does nothing. A
    // caller that stops earlier must call this, or the walk stays in the table.
    if (!walk || !*walk) return;
    std::lock_guard<std::mutex> guard(hostdb::g_walkLock);
    hostdb::g_walks.erase(*walk);
    *walk = 0;
}

} // extern "C"
