#include "convert/acisconverter.h"

#include <cmath>
#include <new>

namespace SDA {

namespace acisbuild {

// Points of a curve under an outer placement (the contour's), in world coordinates.
Vector StartOf(const Linear* curve, const Transform& outer) {
    Vector p, g;
    curve->StartPoint(p);
    return outer.ToGlobal(g, p);
}

Vector EndOf(const Linear* curve, const Transform& outer) {
    Vector p, g;
    curve->EndPoint(p);
    return outer.ToGlobal(g, p);
}

Vector VertexOf(const Linear* curve, unsigned i, const Transform& outer) {
    Vector p, g;
    curve->Vertex(p, i);
    return outer.ToGlobal(g, p);
}

Vector CentroidOf(const Contour* contour) {
    Vector c, g;
    contour->GetCentroid(c);
    return contour->ToGlobal(g, c);
}

// The frame across a direction: columns X, Y, d with X = (0, 1, 0) x d, or (1, 0, 0) x d when that
// is shorter than 1e-6.
Matrix FrameAcross(const Vector& d) {
    Vector x = Vector(0, 1, 0).Cross(d);
    if (x.Length() < 1e-6) x = Vector(1, 0, 0).Cross(d);
    return Matrix::FromColumns(x, d.Cross(x), d);
}

// The contour's signed area in the plane across d (positive when it runs counter-clockwise seen
// from the tip of d), its placement included.
double AreaAcross(const Contour* contour, const Vector& d) {
    return contour->GetArea(FrameAcross(d).Inverse() * contour->GetMatrix());
}

// The normal of a polygon about which its points run counter-clockwise (Newell's sum; zero for a
// polygon without area).
Vector PolygonNormal(const Vector* points, size_t n) {
    Vector normal;
    for (size_t i = 0; i < n; ++i) {
        const Vector& p = points[i];
        const Vector& q = points[(i + 1) % n];
        normal.x += (p.y - q.y) * (p.z + q.z);
        normal.y += (p.z - q.z) * (p.x + q.x);
        normal.z += (p.x - q.x) * (p.y + q.y);
    }
    return normal;
}

} // namespace acisbuild

using namespace acisbuild;

Transform AcisConverter::ComposeTransforms(const Transform& outer, const Transform& inner) {
    return Transform(outer.GetMatrix() * inner.GetMatrix(), MultiplyVector(outer, inner.t) + outer.t);
}

int AcisConverter::AddRuledFaces(ACIS::Container* container, ACIS::Shell* shell, Contour* a, Contour* b,
                                 bool solid) {
    if (!container || !shell || !a || !b) return kNullArgument;
    return GuardedStep([&] {
        Vector dir = CentroidOf(a) - CentroidOf(b);
        dir.Normalize();
        SubContours sa, sb;
        int r = SplitContour(a, sa, solid, container->resabs);
        if (r) return r;
        r = SplitContour(b, sb, solid, container->resabs);
        if (r) return r;
        if (sa.contours.size() != sb.contours.size() || sa.closing.size() != sb.closing.size())
            return int(kInvalidData);
        if (solid) {
            r = AddCapFace(container, shell, dir, sa.contours);
            if (r) return r;
            r = AddCapFace(container, shell, dir * -1, sb.contours);
            if (r) return r;
        }
        for (size_t i = 0; i < sa.contours.size(); ++i) {
            r = AddRuledSideFaces(container, shell, sa.contours[i].get(), sb.contours[i].get());
            if (r) return r;
        }
        return 0;
    });
}

int AcisConverter::SplitContour(const Contour* contour, SubContours& out, bool solid, double resabs) {
    out.contours.clear();
    out.closing.clear();
    if (!contour) return kNullArgument;
    return GuardedStep([&] {
        const unsigned n = contour->GetCurveCount();
        unsigned c = 0;
        while (c < n) {
            Linear* first = contour->GetCurve(c++);
            if (!first) continue;
            const uint8_t flag = first->hole;
            auto sub = std::make_unique<Contour>();
            sub->Placement().CopyFrom(contour->Placement());
            sub->hole = flag;
            if (sub->AddCurve(first)) return int(kNoMemory);
            // A segment of the run's flag, kept among the closing segments.
            auto join = [&](const Vector& from, const Vector& to) {
                out.closing.push_back(std::make_unique<Segment>(from, to));
                out.closing.back()->hole = flag;
                return sub->AddCurve(out.closing.back().get());
            };
            if (!first->IsClosed()) {
                // Room for the run, its joining segments and its closing one.
                unsigned run = 1;
                for (unsigned j = c; j < n; ++j) {
                    const Linear* next = contour->GetCurve(j);
                    if (next && next->hole != flag) break;
                    ++run;
                }
                if (sub->Reserve(solid ? 2 * run + 1 : run)) return int(kNoMemory);
                Linear* last = first;
                for (; c < n; ++c) {
                    Linear* next = contour->GetCurve(c);
                    if (!next) continue;
                    if (next->hole != flag) break;
                    // Curves of a solid's run that do not meet are joined by a segment.
                    Vector end, start;
                    last->EndPoint(end);
                    next->StartPoint(start);
                    if (solid && (start - end).Length() > resabs && join(end, start)) return int(kNoMemory);
                    if (sub->AddCurve(next)) return int(kNoMemory);
                    last = next;
                }
                Vector end, start;
                last->EndPoint(end);
                first->StartPoint(start);
                if (solid && sub->GetCurveCount() > 1 && (start - end).Length() > 1e-6 && join(end, start))
                    return int(kNoMemory);
            }
            out.contours.push_back(std::move(sub));
        }
        return 0;
    });
}

int AcisConverter::AddCapFace(ACIS::Container* container, ACIS::Shell* shell, const Vector& direction,
                              const std::vector<std::unique_ptr<Contour>>& contours) {
    if (!container || !shell || contours.empty()) return kNullArgument;
    return GuardedStep([&] {
        ACIS::Loop* first = nullptr;
        ACIS::Loop* last = nullptr;
        for (const auto& k : contours) {
            ACIS::Loop* loop = nullptr;
            const int r = MakeCapLoop(container, k.get(), direction, &loop);
            if (loop) {
                if (last)
                    last->SetNext(loop);
                else
                    first = loop;
                for (last = loop; last->next; last = last->next) {
                }
            }
            if (r) return r;
        }
        const Contour* k0 = contours[0].get();
        const Linear* curve = nullptr;
        for (unsigned i = 0; !curve && i < k0->GetCurveCount(); ++i)
            curve = k0->GetCurve(i);
        if (!curve) return int(kNullArgument);
        Vector normal = direction;
        normal.Normalize();
        auto* plane = container->Make<ACIS::Plane>(ToKit(StartOf(curve, k0->Placement())), ToKit(normal));
        return shell->AddFace(*container, first, plane) ? 0 : int(kNoMemory);
    });
}

int AcisConverter::MakeCapLoop(ACIS::Container* container, const Contour* contour, const Vector& direction,
                               ACIS::Loop** out) {
    if (!container || !contour || !out) return kNullArgument;
    *out = nullptr;
    return GuardedStep([&] {
        const double area = AreaAcross(contour, direction);
        std::vector<ACIS::Edge*> edges;
        const int r = MakeContourEdges(container, contour, edges, true);
        if (r) return r;
        const bool hole = contour->hole != 0;
        const int mode = (area > 0 && !hole) || (area <= 0 && hole) ? 1 : 2;
        return MakeLoopFromEdges(container, edges.data(), edges.size(), mode, out);
    });
}

int AcisConverter::MakeContourEdges(ACIS::Container* container, const Contour* contour,
                                    std::vector<ACIS::Edge*>& out, bool gap) {
    if (!container || !contour) return kNullArgument;
    return GuardedStep([&] {
        const Transform& placement = contour->Placement();
        const unsigned n = contour->GetCurveCount();
        for (unsigned i = 0; i < n; ++i) {
            const Linear* curve = contour->GetCurve(i);
            if (!curve) continue;
            ACIS::Edge* edge = nullptr;
            int r = MakeCurveEdge(container, curve, &edge, placement);
            if (r == 0)
                out.push_back(edge);
            else if (r == kUnsupportedInput)
                r = MakePolylineEdges(container, curve, out, placement);
            if (r) return r;
            // A line edge between two curves of different hole flags that do not meet.
            if (!gap) continue;
            const Linear* next = nullptr;
            for (unsigned j = 1; !next && j <= n; ++j)
                next = contour->GetCurve((i + j) % n);
            if (!next || next->hole == curve->hole || curve->IsClosed() || next->IsClosed()) continue;
            const Vector end = EndOf(curve, placement);
            const Vector start = StartOf(next, placement);
            if ((start - end).Length() <= container->resabs) continue;
            r = MakeLineEdge(container, end, start, &edge);
            if (r) return r;
            out.push_back(edge);
        }
        return 0;
    });
}

int AcisConverter::AddRuledSideFaces(ACIS::Container* container, ACIS::Shell* shell, const Contour* ka,
                                     const Contour* kb) {
    if (!container || !shell || !ka || !kb) return kNullArgument;
    return GuardedStep([&] {
        const Transform& pa = ka->Placement();
        const Transform& pb = kb->Placement();
        Vector v = CentroidOf(ka) - CentroidOf(kb);
        v.Normalize();
        const double area = AreaAcross(ka, v);
        const bool orient = ka->hole ? area <= 0 : area > 0;
        const double resabs = container->resabs;
        for (unsigned i = 0; i < ka->GetCurveCount(); ++i) {
            const Linear* a = ka->GetCurve(i);
            const Linear* b = kb->GetCurve(i);
            if (!a) continue;
            ACIS::Edge* ea = nullptr;
            ACIS::Edge* eb = nullptr;
            const int ra = MakeCurveEdge(container, a, &ea, pa);
            const int rb = b ? MakeCurveEdge(container, b, &eb, pb) : int(kNullArgument);
            if (ra == kUnsupportedInput && rb == kUnsupportedInput) {
                const int r = AddStripFaces(container, shell, a, pa, b, pb, orient);
                if (r) return r;
                continue;
            }
            if (ra) return ra;
            if (rb) return rb;

            // Rungs between the ends, none where the ends meet and none for a closed curve.
            ACIS::Edge* rungEnd = nullptr;
            ACIS::Edge* rungStart = nullptr;
            const Vector as = StartOf(a, pa), ae = EndOf(a, pa), bs = StartOf(b, pb), be = EndOf(b, pb);
            if (!a->IsClosed()) {
                if ((be - ae).Length() > resabs) {
                    const int r = MakeLineEdge(container, ae, be, &rungEnd);
                    if (r) return r;
                }
                if ((as - bs).Length() > resabs) {
                    const int r = MakeLineEdge(container, bs, as, &rungStart);
                    if (r) return r;
                }
            }

            // The surface: a plane between two segments, a cone between two ellipses; other pairs
            // have no surface of their own.
            ACIS::Surface* surface = nullptr;
            const auto* ellipseA = dynamic_cast<const Ellipse*>(a);
            const auto* ellipseB = dynamic_cast<const Ellipse*>(b);
            if (dynamic_cast<const Segment*>(a) && dynamic_cast<const Segment*>(b)) {
                // Its normal is the one the loop below runs counter-clockwise about.
                const Vector quad[4] = {as, ae, be, bs};
                Vector normal = PolygonNormal(quad, 4);
                if (orient) normal = normal * -1;
                surface = container->Make<ACIS::Plane>(ToKit(as), ToKit(normal));
            } else if (ellipseA && ellipseB) {
                const Transform ta = ComposeTransforms(pa, a->Placement());
                const Transform tb = ComposeTransforms(pb, b->Placement());
                auto* cone = container->Make<ACIS::Cone>(ToKit(ta.t), ToKit(ta.Column(0) * ellipseA->r1),
                                                         ToKit(tb.t), ToKit(tb.Column(0) * ellipseB->r1),
                                                         ellipseA->r2 / ellipseA->r1);
                if (ka->hole) cone->Reverse();
                surface = cone;
            } else {
                return int(kUnsupportedInput);
            }

            ACIS::Coedge* ring[4];
            if (orient) {
                ring[0] = CoedgeOn(container, rungStart, true);
                ring[1] = CoedgeOn(container, eb, false);
                ring[2] = CoedgeOn(container, rungEnd, true);
                ring[3] = CoedgeOn(container, ea, true);
            } else {
                ring[0] = CoedgeOn(container, ea, false);
                ring[1] = CoedgeOn(container, rungEnd, false);
                ring[2] = CoedgeOn(container, eb, true);
                ring[3] = CoedgeOn(container, rungStart, false);
            }
            ACIS::Loop* loop = nullptr;
            const int r = MakeLoops(container, ring, 4, &loop);
            if (r) return r;
            if (!shell->AddFace(*container, loop, surface)) return int(kNoMemory);
        }
        return 0;
    });
}

int AcisConverter::AddStripFaces(ACIS::Container* container, ACIS::Shell* shell, const Linear* a,
                                 const Transform& placeA, const Linear* b, const Transform& placeB,
                                 bool orient) {
    if (!container || !shell || !a || !b) return kNullArgument;
    return GuardedStep([&] {
        const unsigned n = a->GetVertexCount();
        if (b->GetVertexCount() != n) return int(kInvalidData);
        if (n == 0) return 0;
        std::vector<Vector> pa(n), pb(n);
        for (unsigned k = 0; k < n; ++k) {
            pa[k] = VertexOf(a, k, placeA);
            pb[k] = VertexOf(b, k, placeB);
        }
        // Edges along a, along b (k = 0 .. n-2), then the n rungs; none between points within resabs.
        std::vector<ACIS::Edge*> slots(3 * static_cast<size_t>(n) - 2, nullptr);
        auto edge = [&](const Vector& p, const Vector& q, ACIS::Edge*& slot) {
            return (q - p).Length() > container->resabs ? MakeLineEdge(container, p, q, &slot) : 0;
        };
        for (unsigned k = 0; k + 1 < n; ++k) {
            int r = edge(pa[k], pa[k + 1], slots[2 * k]);
            if (!r) r = edge(pb[k], pb[k + 1], slots[2 * k + 1]);
            if (r) return r;
        }
        ACIS::Edge** rungs = slots.data() + 2 * (n - 1);
        for (unsigned k = 0; k < n; ++k) {
            const int r = edge(pa[k], pb[k], rungs[k]);
            if (r) return r;
        }
        for (unsigned k = 0; k + 1 < n; ++k) {
            ACIS::Edge* ea = slots[2 * k];
            ACIS::Edge* eb = slots[2 * k + 1];
            const Vector quad[4] = {pa[k], pa[k + 1], pb[k + 1], pb[k]};
            Vector normal = PolygonNormal(quad, 4);
            if (normal.Length() == 0) continue; // a quad without area has no face
            if (orient) normal = normal * -1;
            ACIS::Coedge* ring[4];
            if (orient) {
                ring[0] = CoedgeOn(container, rungs[k], false);
                ring[1] = CoedgeOn(container, eb, false);
                ring[2] = CoedgeOn(container, rungs[k + 1], true);
                ring[3] = CoedgeOn(container, ea, true);
            } else {
                ring[0] = CoedgeOn(container, ea, false);
                ring[1] = CoedgeOn(container, rungs[k + 1], false);
                ring[2] = CoedgeOn(container, eb, true);
                ring[3] = CoedgeOn(container, rungs[k], true);
            }
            ACIS::Loop* loop = nullptr;
            if (MakeLoops(container, ring, 4, &loop) != 0) continue;
            auto* plane = container->Make<ACIS::Plane>(ToKit(pa[k]), ToKit(normal));
            if (!shell->AddFace(*container, loop, plane)) return int(kNoMemory);
        }
        return 0;
    });
}

int AcisConverter::MakeLineEdge(ACIS::Container* container, const Vector& p, const Vector& q,
                                ACIS::Edge** out) {
    if (!container || !out) return kNullArgument;
    *out = nullptr;
    return GuardedStep([&] {
        auto* start = container->Make<ACIS::Vertex>(container->Make<ACIS::Point>(ToKit(p)));
        if ((q - p).Length() > container->resabs) {
            auto* line = container->Make<ACIS::Straight>(ToKit(p), ToKit(q - p));
            auto* end = container->Make<ACIS::Vertex>(container->Make<ACIS::Point>(ToKit(q)));
            *out = container->Make<ACIS::Edge>(line, start, end, false);
        } else {
            *out = container->Make<ACIS::Edge>(nullptr, start, start, false);
        }
        return 0;
    });
}

namespace acisbuild {

// The exact curve of a segment (root and direction) or of an ellipse or arc (the whole ellipse)
// under an outer placement; 7 for a segment within resabs, 22 for a radius below it, 12 for other
// kinds.
struct CurveGeometry {
    bool ellipse = false;
    Vector origin, direction, major;
    double ratio = 1;
};

int GeometryOf(const Linear* curve, const Transform& outer, double resabs, CurveGeometry& g) {
    if (dynamic_cast<const Segment*>(curve)) {
        g.ellipse = false;
        g.origin = StartOf(curve, outer);
        g.direction = EndOf(curve, outer) - g.origin;
        return g.direction.Length() > resabs ? 0 : int(kDegenerateEdge);
    }
    if (const auto* ellipse = dynamic_cast<const Ellipse*>(curve)) {
        if (!(ellipse->r1 >= resabs)) return kRadiusTooSmall;
        const Transform t = AcisConverter::ComposeTransforms(outer, curve->Placement());
        g.ellipse = true;
        g.origin = t.t;
        g.direction = t.Column(2);
        g.direction.Normalize();
        g.major = t.Column(0) * ellipse->r1;
        g.ratio = ellipse->r2 / ellipse->r1;
        return 0;
    }
    return kUnsupportedInput;
}

} // namespace acisbuild

int AcisConverter::MakeAcisCurve(ACIS::Container* container, const Linear* curve, ACIS::Curve** out,
                                 const Transform& outer) {
    if (!container || !curve || !out) return kNullArgument;
    *out = nullptr;
    return GuardedStep([&] {
        CurveGeometry g;
        if (int r = GeometryOf(curve, outer, container->resabs, g)) return r;
        if (g.ellipse)
            *out = container->Make<ACIS::Ellipse>(ToKit(g.origin), ToKit(g.direction), ToKit(g.major), g.ratio, 0.0,
                                                  kTwoPi);
        else
            *out = container->Make<ACIS::Straight>(ToKit(g.origin), ToKit(g.direction));
        return 0;
    });
}

int AcisConverter::MakeAcisCurveDef(ACIS::Container* container, const Linear* curve,
                                    std::unique_ptr<ACIS::CurveDef>& out, const Transform& outer) {
    out.reset();
    if (!container || !curve) return kNullArgument;
    return GuardedStep([&] {
        CurveGeometry g;
        if (int r = GeometryOf(curve, outer, container->resabs, g)) return r;
        if (g.ellipse)
            out = std::make_unique<ACIS::EllipseDef>(ToKit(g.origin), ToKit(g.direction), ToKit(g.major), g.ratio);
        else
            out = std::make_unique<ACIS::StraightDef>(ToKit(g.origin), ToKit(g.direction));
        return 0;
    });
}

int AcisConverter::MakeCurveEdge(ACIS::Container* container, const Linear* curve, ACIS::Edge** out,
                                 const Transform& outer) {
    if (!container || !curve || !out) return kNullArgument;
    *out = nullptr;
    return GuardedStep([&] {
        ACIS::Curve* acisCurve = nullptr;
        const int r = MakeAcisCurve(container, curve, &acisCurve, outer);
        if (r) return r;
        const Vector s = StartOf(curve, outer);
        const Vector e = EndOf(curve, outer);
        auto* start = container->Make<ACIS::Vertex>(container->Make<ACIS::Point>(ToKit(s)));
        ACIS::Vertex* end = start;
        if ((e - s).Length() > container->resabs)
            end = container->Make<ACIS::Vertex>(container->Make<ACIS::Point>(ToKit(e)));
        *out = container->Make<ACIS::Edge>(acisCurve, start, end, false);
        if (const auto* arc = dynamic_cast<const Arc*>(curve); arc && arc->GetSweepAngle() < 0)
            (*out)->SetReversed(true);
        return 0;
    });
}

int AcisConverter::MakePolylineEdges(ACIS::Container* container, const Linear* curve,
                                     std::vector<ACIS::Edge*>& out, const Transform& outer) {
    if (!container || !curve) return kNullArgument;
    const size_t before = out.size();
    const int r = GuardedStep([&] {
        const unsigned n = curve->GetVertexCount();
        if (n < 2) return 0;
        Vector p = VertexOf(curve, 0, outer);
        for (unsigned i = 0; i + 1 < n; ++i) {
            const Vector q = VertexOf(curve, i + 1, outer);
            ACIS::Edge* edge = nullptr;
            const int e = MakeLineEdge(container, p, q, &edge);
            if (e) return e;
            out.push_back(edge);
            p = q;
        }
        return 0;
    });
    if (r) out.resize(before);
    return r;
}

int AcisConverter::MakeLoops(ACIS::Container* container, ACIS::Coedge* const* coedges, size_t count,
                             ACIS::Loop** out) {
    if (!container || !coedges || count == 0 || !out) return kNullArgument;
    *out = nullptr;
    size_t missing = count;
    for (size_t i = 0; i < count && missing == count; ++i)
        if (!coedges[i]) missing = i;
    size_t start = 0;
    if (missing < count) {
        start = count;
        for (size_t j = 1; j < count && start == count; ++j)
            if (coedges[(missing + j) % count]) start = (missing + j) % count;
        if (start == count) return kNothingToBuild;
    }
    return GuardedStep([&] {
        ACIS::Loop* first = nullptr;
        ACIS::Loop* previous = nullptr;
        size_t consumed = 0;
        size_t i = start;
        while (consumed < count) {
            if (!coedges[i]) {
                ++consumed;
                i = (i + 1) % count;
                continue;
            }
            ACIS::Coedge* head = coedges[i];
            ACIS::Coedge* last = head;
            ++consumed;
            i = (i + 1) % count;
            while (consumed < count && coedges[i]) {
                coedges[i]->InsertAfter(last);
                last = coedges[i];
                ++consumed;
                i = (i + 1) % count;
            }
            auto* loop = container->Make<ACIS::Loop>(head);
            if (previous)
                previous->SetNext(loop);
            else
                first = loop;
            previous = loop;
        }
        *out = first;
        return first ? 0 : int(kInvalidData);
    });
}

int AcisConverter::MakeLoopFromEdges(ACIS::Container* container, ACIS::Edge* const* edges, size_t count,
                                     int mode, ACIS::Loop** out) {
    if (!container || !edges || count == 0 || !out) return kNullArgument;
    *out = nullptr;
    return GuardedStep([&] {
        std::vector<ACIS::Coedge*> coedges(count);
        for (size_t i = 0; i < count; ++i)
            coedges[i] = mode == 1 ? CoedgeOn(container, edges[i], false)
                                   : CoedgeOn(container, edges[count - 1 - i], true);
        return MakeLoops(container, coedges.data(), count, out);
    });
}

} // namespace SDA
