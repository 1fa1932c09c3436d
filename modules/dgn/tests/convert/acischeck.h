// The consistency of an ACIS body as the kit restores it from saved text: every vertex lies on its
// edges' curves, every edge's curve on the surfaces of the faces it bounds (analytic distances;
// spline surfaces through Open CASCADE's projection), every loop closes, and in a solid every
// boundary is traversed the other way by a coedge of another face. Open CASCADE's headers define a
// macro Handle, so the tests that include this compile alone (*_occt_test.cpp).
#pragma once

#include "sat/acis.h"

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace acischeck {

using ACIS::Vec3;

// The spline data as an Open CASCADE surface: SAT's end multiplicities (the degree) raised by one.
inline opencascade::handle<Geom_BSplineSurface> ToOcct(const ACIS::SplineSurfaceData& d) {
    // Open CASCADE's arrays here run from 1, the spline data's from 0, hence the + 1 at each
    // SetValue.
    const int nu = static_cast<int>(d.CountU()), nv = static_cast<int>(d.CountV());
    TColgp_Array2OfPnt poles(1, nu, 1, nv);
    TColStd_Array2OfReal weights(1, nu, 1, nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // The poles lie row by row, v running fastest: with nv = 4, the pole i = 2, j = 1 is
            // number 9.
            const size_t k = static_cast<size_t>(i) * static_cast<size_t>(nv) + static_cast<size_t>(j);
            const Vec3& p = d.points[k];
            poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
            weights.SetValue(i + 1, j + 1, d.Rational() ? d.weights[k] : 1.0);
        }
    auto knots = [](const std::vector<double>& values, const std::vector<int>& mults, TColStd_Array1OfReal& k,
                    TColStd_Array1OfInteger& m) {
        for (size_t i = 0; i < values.size(); ++i) {
            k.SetValue(static_cast<int>(i) + 1, values[i]);
            // Open CASCADE wants the multiplicities of a non-periodic direction to add up to poles
            // + degree + 1. A cubic with four poles and end multiplicities 3 and 3 gets 4 and 4,
            // and 8 = 4 + 3 + 1.
            m.SetValue(static_cast<int>(i) + 1, mults[i] + (i == 0 || i + 1 == values.size() ? 1 : 0));
        }
    };
    TColStd_Array1OfReal ku(1, static_cast<int>(d.knotsU.size())), kv(1, static_cast<int>(d.knotsV.size()));
    TColStd_Array1OfInteger mu(1, static_cast<int>(d.knotsU.size())), mv(1, static_cast<int>(d.knotsV.size()));
    knots(d.knotsU, d.multsU, ku, mu);
    knots(d.knotsV, d.multsV, kv, mv);
    if (d.Rational()) return new Geom_BSplineSurface(poles, weights, ku, kv, mu, mv, d.degreeU, d.degreeV);
    return new Geom_BSplineSurface(poles, ku, kv, mu, mv, d.degreeU, d.degreeV);
}

// Gives null for a null entity and for one that is not a curve, so callers test only the result.
// An edge without a curve is thereby passed over rather than reported.
inline const ACIS::CurveDef* DefOf(const ACIS::Entity* curve) {
    const auto* c = dynamic_cast<const ACIS::Curve*>(curve);
    return c ? &c->Def() : nullptr;
}

// How far a point lies from the curve (0 on it).
inline double CurveDistance(const ACIS::CurveDef& c, const Vec3& p) {
    // Takes away the part of d along the line, which leaves the perpendicular; this needs a
    // direction of length 1. With direction (1, 0, 0) and d = (3, 4, 0), (0, 4, 0) remains and the
    // distance is 4.
    if (const auto* line = dynamic_cast<const ACIS::StraightDef*>(&c)) {
        const Vec3 d = p - line->root;
        return (d - line->direction * d.Dot(line->direction)).Length();
    }
    // Measured to the point at the parameter the curve gives for p. That is 0 on the curve; off
    // it, the value is only as close to the shortest distance as that parameter is.
    return (c.PointAt(c.ParameterAt(p)) - p).Length();
}

// n + 1 points of an edge from its start to its end vertex.
inline std::vector<Vec3> EdgePoints(const ACIS::Edge& e, int n) {
    // Empty when the curve or a vertex is absent. Otherwise n must be at least 1, since the
    // parameter step divides by it.
    std::vector<Vec3> out;
    const ACIS::CurveDef* c = DefOf(e.curve);
    if (!c || !e.start || !e.end) return out;
    const Vec3 a = e.start->point->position, b = e.end->point->position;
    double t0 = c->ParameterAt(a), t1 = c->ParameterAt(b);
    if (c->IsPeriodic()) {
        // Along the curve's direction from the first to the second end, once round for a closed edge.
        double& from = e.reversed ? t1 : t0;
        // References, so that the loops below move t0 or t1 itself. On a reversed edge the curve
        // runs from the end vertex to the start vertex; t0 is then the one raised, and the points
        // go down from t0 to t1.
        double& to = e.reversed ? t0 : t1;
        const double w = c->Period();
        // Both ends have the same parameter here, which would shrink the edge to one point, so a
        // whole period is added.
        if (e.start == e.end) {
            to = from + w;
        } else {
            // Brings the second end into the one period after the first. In degrees, from 270 to
            // 90 becomes 270 to 450, passing through 360 instead of running back; an end more than
            // a turn ahead is brought down by the next loop.
            while (to <= from)
                to += w;
            while (to > from + w)
                to -= w;
        }
    }
    for (int i = 0; i <= n; ++i)
        out.push_back(c->PointAt(t0 + (t1 - t0) * i / n));
    // The ends are the vertices themselves, not the curve's values there, so edges that share a
    // vertex get identical end points.
    out.front() = a;
    out.back() = b;
    return out;
}

// The same points in the direction the loop runs through the edge. Needs a coedge with an edge,
// which Check makes sure of first.
inline std::vector<Vec3> CoedgePoints(const ACIS::Coedge& c, int n) {
    std::vector<Vec3> p = EdgePoints(*c.edge, n);
    if (c.reversed) std::reverse(p.begin(), p.end());
    return p;
}

// Check walks the topology and takes its distances from CurveDistance and SurfaceDistance. The
// object itself holds only the tolerances and the converted splines, which are keyed by address: a
// Checker must not be carried over to a container whose surfaces may reuse the addresses of ones
// already destroyed.
class Checker {
public:
    double tolerance = 1e-9;
    // Spline surfaces are measured by projection, whose own accuracy is looser.
    double splineTolerance = 1e-8;

    // Unsigned distance, chosen by the surface's actual type. A null or unknown surface gives
    // infinity, which exceeds a finite tolerance and so is reported.
    double SurfaceDistance(const ACIS::Entity* surface, const Vec3& p) {
        if (const auto* plane = dynamic_cast<const ACIS::Plane*>(surface))
            return std::fabs((p - plane->root).Dot(plane->normal));
        if (const auto* sphere = dynamic_cast<const ACIS::Sphere*>(surface))
            return std::fabs((p - sphere->centre).Length() - sphere->radius);
        // Works in the half plane through the axis and p: a is the height, r the distance from the
        // axis. With radii 5 and 2, a point 7 out at height 0 gives hypot(2, 0) - 2 = 0.
        if (const auto* torus = dynamic_cast<const ACIS::Torus*>(surface)) {
            const Vec3 d = p - torus->centre;
            const double a = d.Dot(torus->normal);
            const double r = (d - torus->normal * a).Length();
            return std::fabs(std::hypot(r - torus->majorRadius, a) - torus->minorRadius);
        }
        if (const auto* cone = dynamic_cast<const ACIS::Cone*>(surface)) {
            // A reversed cone (negative cosine) is the same surface turned inside out.
            const double flip = cone->cosine < 0 ? -1 : 1;
            const Vec3 n = cone->normal * flip;
            const Vec3 d = p - cone->centre;
            const double a = d.Dot(n);
            const Vec3 radial = d - n * a;
            const double r1 = cone->major.Length();
            const Vec3 mu = cone->major * (1 / r1);
            // The section's size at height a compared with the base: a base radius of 2 and a
            // slope of 0.5 give 1.5 at height 2, so the radius there is 3.
            const double scale = 1 + a * (cone->sine / cone->cosine) / r1;
            // Shrinks the point back to the base section and divides the minor direction by the
            // ratio, which turns an ellipse into a circle of radius r1. Multiplying by the scale
            // afterwards restores the size, so the result is 0 on the surface but is not the
            // perpendicular distance on a slope.
            const double x = radial.Dot(mu) / scale, y = radial.Dot(n.Cross(mu)) / (scale * cone->ratio);
            return std::fabs(std::hypot(x, y) - r1) * std::fabs(scale);
        }
        if (const auto* spline = dynamic_cast<const ACIS::Spline*>(surface)) {
            // Each spline is converted once and kept, as this runs for nine points of every curved
            // edge on a face.
            auto it = m_splines.find(spline);
            if (it == m_splines.end()) it = m_splines.emplace(spline, ToOcct(spline->Data())).first;
            GeomAPI_ProjectPointOnSurf projection(gp_Pnt(p.x, p.y, p.z), it->second);
            return projection.NbPoints() > 0 ? projection.LowerDistance() : INFINITY;
        }
        return INFINITY;
    }

    // The first fault found, or "" for a consistent body.
    std::string Check(const ACIS::Container& container, bool solid) {
        std::ostringstream fault;
        std::vector<const ACIS::Face*> faces;
        for (const auto& e : container.Entities())
            if (auto* f = dynamic_cast<const ACIS::Face*>(e.get())) faces.push_back(f);
        // One coedge's points in its loop's direction, with the face it belongs to. The pairing
        // below compares these points and does not look at edge pointers, so faces may have
        // separate edges along the same line.
        struct Boundary {
            const ACIS::Face* face;
            std::vector<Vec3> points;
        };
        std::vector<Boundary> boundaries;
        for (const auto& e : container.Entities()) {
            const auto* edge = dynamic_cast<const ACIS::Edge*>(e.get());
            const ACIS::CurveDef* c = edge ? DefOf(edge->curve) : nullptr;
            if (!c) continue;
            for (const ACIS::Vertex* v : {edge->start, edge->end})
                if (!(CurveDistance(*c, v->point->position) <= tolerance)) {
                    Describe(fault, "a vertex off its edge's curve", v->point->position);
                    return fault.str();
                }
        }
        for (const ACIS::Face* face : faces) {
            const bool spline = dynamic_cast<const ACIS::Spline*>(face->surface) != nullptr;
            for (const ACIS::Loop* loop = face->loop; loop; loop = loop->next) {
                const ACIS::Coedge* first = loop->coedge;
                const ACIS::Coedge* c = first;
                size_t guard = 0;
                do {
                    // The count stops a chain that runs into a ring without coming back to its
                    // first coedge, which would otherwise go on for ever. A single coedge that is
                    // its own next is a valid loop.
                    if (!c || !c->edge || !c->next || ++guard > 100000) return "a loop that does not close";
                    // The coedge's end meets the next coedge's start.
                    const ACIS::Vertex* end = c->reversed ? c->edge->start : c->edge->end;
                    // A reversed coedge begins at its edge's end vertex, so the choice is the
                    // mirror image of the one above.
                    const ACIS::Vertex* next = c->next->reversed ? c->next->edge->end : c->next->edge->start;
                    if (!((end->point->position - next->point->position).Length() <= tolerance)) {
                        Describe(fault, "a loop with a gap", end->point->position);
                        return fault.str();
                    }
                    for (const Vec3& p : EdgePoints(*c->edge, 8))
                        if (!(SurfaceDistance(face->surface, p) <= (spline ? splineTolerance : tolerance))) {
                            Describe(fault, "an edge off its face's surface", p);
                            fault << " at " << SurfaceDistance(face->surface, p);
                            return fault.str();
                        }
                    // Edges without a curve have no points to compare and take no part in the
                    // pairing.
                    if (DefOf(c->edge->curve)) boundaries.push_back({face, CoedgePoints(*c, 4)});
                    c = c->next;
                } while (c != first);
            }
        }
        // An open sheet may have boundaries with one face only, so the pairing holds for solids
        // alone.
        if (!solid) return "";
        for (const Boundary& b : boundaries) {
            bool paired = false;
            for (const Boundary& other : boundaries) {
                // The partner must be on another face: an edge that one face runs in both
                // directions does not pair with itself.
                if (other.face == b.face) continue;
                bool opposite = true;
                // Every boundary has five points, so point k meets point 4 - k of the other. The
                // inner points matter: two different arcs between the same vertices would agree at
                // the ends alone.
                for (size_t k = 0; k < b.points.size() && opposite; ++k)
                    opposite = (b.points[k] - other.points[b.points.size() - 1 - k]).Length() <= tolerance;
                if ((paired = opposite)) break;
            }
            if (!paired) {
                // Point 1 lies inside the edge and so tells which one it is, while point 0 is a
                // vertex that several edges share.
                Describe(fault, "a boundary no other face runs the other way", b.points[1]);
                return fault.str();
            }
        }
        return "";
    }

private:
    static void Describe(std::ostringstream& out, const char* what, const Vec3& p) {
        out << what << " near (" << p.x << ", " << p.y << ", " << p.z << ")";
    }

    std::map<const ACIS::Spline*, opencascade::handle<Geom_BSplineSurface>> m_splines;
};

} // namespace acischeck
