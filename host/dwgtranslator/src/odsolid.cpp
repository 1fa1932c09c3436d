// ODREAD's 3DSOLIDs. The SAT text is restored by the SAT kit; each face of each body goes to the
// modeller as a B-spline surface with its loops:
// - spline surfaces as their data, with the coedges' curves in the surface's parameters where the
//   SAT text has them;
// - planes, cones, spheres and tori in the exact rational forms the kit makes for its writer (a
//   straight or circular profile turned about an axis, Rot_spl_sur; an elliptical cone as the
//   circular one pressed along its minor axis), over a parameter window that holds the face: the
//   angles its loops sweep (a full, periodic turn when one goes round the axis), the heights or
//   latitudes they reach, a little more on every side; a face that reaches a cone's apex or
//   surrounds a pole of its sphere runs up to it;
// - each edge as the exact run of its curve between its vertices (straight and elliptical curves
//   through the kit's own exact segments), the way its coedge runs; on a plane with its exact image in the
//   plane's parameters.
// The modeller projects what the text holds only in space, sews the faces and makes a solid where
// they close. The kit's resabs is the tolerance of both, in the body's own coordinates, which its
// transform then carries into the drawing's. Nothing of the text is trusted: the kit checks its
// records, each lump, shell, face, loop and coedge is walked once (a chain that reaches one again
// refuses its body), and geometry that makes no face is a refused body.
#include "odsolid.h"

#include "sat/acis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_set>

namespace odsolid {

namespace {

using ACIS::Vec3;

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * kPi;
// What a window adds on every side: of an angle (radians), and of a length as a share of the face's
// size.
constexpr double kAngleMargin = 0.02;
constexpr double kLengthMargin = 0.01;

struct Refused {
    std::string reason;
};

[[noreturn]] void Refuse(std::string why) {
    throw Refused{std::move(why)};
}

// The topology a read has walked: each entity once, so that the work follows the text's size whatever
// its chains point at.
class Walked {
public:
    void Enter(const ACIS::Entity* entity, const char* kind) {
        if (!m_seen.insert(entity).second) Refuse(std::string("a ") + kind + " reached twice");
    }

private:
    std::unordered_set<const ACIS::Entity*> m_seen;
};

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// SAT text in memory, read through the kit's raw reads.
class TextIn final : public ACIS::AUXStreamInImp {
public:
    explicit TextIn(const std::string& text) : m_text(text) {}
    size_t Read(void* data, size_t size, size_t count) override {
        if (!data || size == 0) return 0;
        const size_t wanted = count > (m_text.size() - m_at) / size ? (m_text.size() - m_at) / size * size : size * count;
        std::memcpy(data, m_text.data() + m_at, wanted);
        m_at += wanted;
        return wanted;
    }
    int Scan(const char*, void*) override { return 0; }
    long Tell() override { return static_cast<long>(m_at); }
    int Seek(long position) override {
        if (position < 0 || static_cast<size_t>(position) > m_text.size()) return -1;
        m_at = static_cast<size_t>(position);
        return 0;
    }

private:
    const std::string& m_text;
    size_t m_at = 0;
};

// ---- records for the modeller -------------------------------------------------------------------

void FlatCurve(const ACIS::NurbsCurveData& d, int dimension, double start, double end, ModelerBSplineCurve& out) {
    out.dimension = dimension;
    out.degree = d.degree;
    out.rational = d.rational ? 1 : 0;
    out.points.resize(static_cast<size_t>(dimension) * d.points.size());
    for (size_t i = 0; i < d.points.size(); ++i) {
        double* to = &out.points[static_cast<size_t>(dimension) * i];
        to[0] = d.points[i].x;
        to[1] = d.points[i].y;
        if (dimension == 3) to[2] = d.points[i].z;
    }
    if (d.rational)
        out.weights = d.weights;
    else
        out.weights.assign(d.points.size(), 1.0);
    out.knots = ACIS::FlatKnots(d.knots, d.mults);
    out.start = start;
    out.end = end;
}

// The flat record of spline data: the kit's u index runs slowest, the record's fastest.
void FlatSurface(const ACIS::SplineSurfaceData& d, ModelerBSplineSurface& out) {
    const size_t nu = d.CountU(), nv = d.CountV();
    out.degreeU = d.degreeU;
    out.degreeV = d.degreeV;
    out.rational = d.Rational() ? 1 : 0;
    out.countU = static_cast<int>(nu);
    out.countV = static_cast<int>(nv);
    out.points.resize(3 * nu * nv);
    out.weights.resize(nu * nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            const size_t from = i * nv + j, to = j * nu + i;
            const Vec3& p = d.points[from];
            out.points[3 * to] = p.x;
            out.points[3 * to + 1] = p.y;
            out.points[3 * to + 2] = p.z;
            out.weights[to] = d.Rational() ? d.weights[from] : 1.0;
        }
    out.knotsU = ACIS::FlatKnots(d.knotsU, d.multsU);
    out.knotsV = ACIS::FlatKnots(d.knotsV, d.multsV);
}

// ---- edges --------------------------------------------------------------------------------------

// The run of an edge's curve between its vertices, the way the edge runs along it.
struct EdgeRun {
    ACIS::NurbsCurveData data;
    double t0 = 0, t1 = 0; // in the data's parameters, t0 < t1
    bool along = true;     // the edge runs from t0 to t1
};

const Vec3& PositionOf(const ACIS::Vertex* v) {
    if (!v || !v->point || !Finite(v->point->position)) Refuse("an edge without its vertices");
    return v->point->position;
}

// The run of an edge, or false for an edge without a curve (a point, such as a cone's apex).
bool EdgeRunOf(const ACIS::Edge& edge, double resabs, EdgeRun& out) {
    if (!edge.curve) return false;
    const Vec3& a = PositionOf(edge.start);
    const Vec3& b = PositionOf(edge.end);
    const bool closed = edge.start == edge.end || (a - b).Length() <= resabs;
    if (const auto* line = dynamic_cast<const ACIS::StraightDef*>(edge.curve)) {
        const double ta = line->ParameterAt(a), tb = line->ParameterAt(b);
        if (closed || !std::isfinite(ta) || !std::isfinite(tb)) return false; // no length: a point
        out.along = tb > ta;
        out.t0 = std::fmin(ta, tb);
        out.t1 = std::fmax(ta, tb);
        line->Piece(out.t0, out.t1, out.data);
        return true;
    }
    if (const auto* ellipse = dynamic_cast<const ACIS::EllipseDef*>(edge.curve)) {
        const double period = ellipse->Period();
        double ta = ellipse->ParameterAt(a), tb = ellipse->ParameterAt(b);
        if (!std::isfinite(ta) || !std::isfinite(tb)) Refuse("an ellipse that is no curve");
        // Forward, the edge runs up the parameters from its start to its end; reversed, down.
        out.along = !edge.reversed;
        double& from = out.along ? ta : tb;
        double& to = out.along ? tb : ta;
        if (closed) {
            to = from + period;
        } else {
            while (to <= from)
                to += period;
            while (to > from + period)
                to -= period;
        }
        out.t0 = from;
        out.t1 = to;
        ellipse->Piece(out.t0, out.t1, out.data);
        return true;
    }
    if (const auto* spline = dynamic_cast<const ACIS::IntCurve*>(edge.curve)) {
        if (spline->Kept()) Refuse("an edge on a curve of a kind the kit does not read");
        out.data = spline->data;
        const double k0 = out.data.knots.front(), k1 = out.data.knots.back();
        if (closed) {
            out.t0 = k0;
            out.t1 = k1;
            out.along = edge.reversed == spline->reversed;
        } else {
            const double ta = spline->ParameterAt(a), tb = spline->ParameterAt(b);
            if (!(ta != tb)) return false;
            out.along = tb > ta;
            out.t0 = std::fmin(ta, tb);
            out.t1 = std::fmax(ta, tb);
        }
        return true;
    }
    Refuse("an edge on a curve of a kind the reader does not know: " + std::string(edge.curve->TypeName()));
}

// Points along the run (its ends included), appended in the edge's direction when `along`.
void Sample(const EdgeRun& run, bool forward, std::vector<Vec3>& out) {
    // A few points per span: more where it may bend as an arc does.
    const size_t spans = run.data.knots.size() - 1;
    const size_t n = std::clamp<size_t>((run.data.rational ? 8 : 4) * spans, 4, 1024);
    const ACIS::BSplineCurveDef curve(run.data);
    for (size_t i = 0; i <= n; ++i) {
        const double f = static_cast<double>(forward ? i : n - i) / static_cast<double>(n);
        out.push_back(curve.PointAt(run.t0 + (run.t1 - run.t0) * f));
    }
}

// ---- faces --------------------------------------------------------------------------------------

// A face's loops as the edges' stretches and points along each loop in its order.
struct FaceLoops {
    struct Coedge {
        EdgeRun run;
        bool forward = true; // the coedge runs from t0 to t1
        const ACIS::Coedge* source = nullptr;
    };
    std::vector<std::vector<Coedge>> loops;
    std::vector<std::vector<Vec3>> points; // per loop
    std::vector<Vec3> vertices;            // of every coedge, stretches without a curve too
};

void ReadLoops(const ACIS::Face& face, Walked& walked, double resabs, FaceLoops& out) {
    for (const ACIS::Loop* loop = face.loop; loop; loop = loop->next) {
        walked.Enter(loop, "loop");
        std::vector<FaceLoops::Coedge> coedges;
        std::vector<Vec3> points;
        const ACIS::Coedge* first = loop->coedge;
        const ACIS::Coedge* c = first;
        while (c) {
            walked.Enter(c, "coedge");
            if (!c->edge) Refuse("a coedge without its edge");
            out.vertices.push_back(PositionOf(c->edge->start));
            out.vertices.push_back(PositionOf(c->edge->end));
            FaceLoops::Coedge coedge;
            if (EdgeRunOf(*c->edge, resabs, coedge.run)) {
                coedge.forward = coedge.run.along != c->reversed;
                coedge.source = c;
                Sample(coedge.run, coedge.forward, points);
                coedges.push_back(std::move(coedge));
            }
            c = c->next;
            if (c == first) break;
            if (!c) Refuse("a loop that does not close");
        }
        if (!coedges.empty()) {
            out.loops.push_back(std::move(coedges));
            out.points.push_back(std::move(points));
        }
    }
}

// The angle of a point about an axis (unit `axis`, zero along unit `x` across it).
double AngleAbout(const Vec3& p, const Vec3& origin, const Vec3& axis, const Vec3& x) {
    const Vec3 d = p - origin;
    return std::atan2(d.Dot(axis.Cross(x)), d.Dot(x));
}

// The angles a face covers about an axis: its loops' points followed along each loop (angles
// unwrapped), a full turn when a loop goes round; `angle` maps a point to its angle.
struct Sweep {
    double low = 0, high = 0;
    bool full = false;
    int rounds = 0; // loops that go round
};

template <class Angle>
Sweep SweepOf(const FaceLoops& loops, Angle&& angle) {
    Sweep sweep;
    double widest = -1;
    for (const std::vector<Vec3>& points : loops.points) {
        if (points.empty()) continue;
        double previous = angle(points.front());
        double at = previous, low = at, high = at;
        for (const Vec3& p : points) {
            const double a = angle(p);
            double step = a - previous;
            step -= kTwoPi * std::round(step / kTwoPi);
            at += step;
            previous = a;
            low = std::fmin(low, at);
            high = std::fmax(high, at);
        }
        const double winding = at - angle(points.front());
        if (std::fabs(winding) > kPi) {
            ++sweep.rounds;
            if (!sweep.full) sweep.low = angle(points.front());
            sweep.full = true;
        } else if (!sweep.full && high - low > widest) {
            widest = high - low;
            sweep.low = low;
            sweep.high = high;
        }
    }
    if (sweep.full || sweep.high - sweep.low + 2 * kAngleMargin >= kTwoPi) {
        sweep.full = true;
        sweep.high = sweep.low + kTwoPi;
    } else {
        sweep.low -= kAngleMargin;
        sweep.high += kAngleMargin;
    }
    return sweep;
}

// The exact surface of a profile turned about an axis over the angles, with a sample of its normal:
// at the profile's middle, at the first angle.
struct Turned {
    ACIS::SplineSurfaceData data;
    Vec3 point, normal;
};

Turned Turn(const ACIS::CurveDef& profile, double u0, double u1, const Vec3& origin, const Vec3& axis,
            const Sweep& sweep) {
    ACIS::Rot_spl_sur surface(&profile, false, origin, axis);
    surface.SetURange(u0, u1);
    surface.SetVRange(sweep.low, sweep.high);
    Turned out;
    surface.Nurbs(out.data);
    // The surface's normal is its u derivative across its v derivative; v turns right-handed.
    const double um = (u0 + u1) / 2, h = (u1 - u0) * 1e-4;
    const Vec3 along = profile.PointAt(um + h) - profile.PointAt(um - h);
    const double c = std::cos(sweep.low), s = std::sin(sweep.low);
    auto turn = [&](const Vec3& v) {
        const Vec3 parallel = axis * v.Dot(axis), across = v - parallel;
        return parallel + across * c + axis.Cross(across) * s;
    };
    const Vec3 p = profile.PointAt(um);
    out.point = origin + turn(p - origin);
    const Vec3 radial = out.point - origin - axis * (out.point - origin).Dot(axis);
    out.normal = turn(along).Cross(axis.Cross(radial));
    return out;
}

// A unit vector across the unit vector n.
Vec3 Across(const Vec3& n) {
    const Vec3 a = std::fabs(n.x) < 0.6 ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    return (a - n * a.Dot(n)).Unit();
}

struct Extent {
    double low = INFINITY, high = -INFINITY;
    void Add(double v) {
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
};

// A plane's record maps the parameters (s, t) to root + s u + t v.
struct PlaneFrame {
    bool valid = false;
    Vec3 root, u, v;
};

// A face's surface as a B-spline record over a window that holds the face, and whether its normal
// (the surface's, turned over for a reversed face) is against the record's; for a plane, its frame.
bool SurfaceRecord(const ACIS::Face& face, const FaceLoops& loops, double resabs, ModelerBSplineSurface& out,
                   PlaneFrame& frame) {
    const ACIS::Entity* surface = face.surface;
    if (!surface) Refuse("a face without its surface");
    std::vector<Vec3> all = loops.vertices;
    for (const std::vector<Vec3>& points : loops.points)
        all.insert(all.end(), points.begin(), points.end());
    for (const Vec3& p : all)
        if (!Finite(p)) Refuse("an edge that is not finite");
    Extent box[3];
    for (const Vec3& p : all) {
        box[0].Add(p.x);
        box[1].Add(p.y);
        box[2].Add(p.z);
    }
    const double size = all.empty() ? 0.0
                                    : std::hypot(box[0].high - box[0].low, box[1].high - box[1].low,
                                                 box[2].high - box[2].low);
    const double margin = kLengthMargin * size + 10 * resabs;
    // The sense of the record's normal against the face's; a plane's record is made facing its way.
    auto against = [&](const Vec3& formNormal, const Vec3& surfaceNormal, bool surfaceReversed) {
        const bool opposite = formNormal.Dot(surfaceNormal) < 0;
        return opposite != (surfaceReversed != face.reversed);
    };

    if (const auto* spline = dynamic_cast<const ACIS::Spline*>(surface)) {
        if (spline->Kept()) Refuse("a spline surface of a kind the kit does not read");
        FlatSurface(spline->Data(), out);
        return spline->reversed != face.reversed;
    }
    if (all.empty()) {
        // A whole surface: the closed ones have a form without a window.
        if (const auto* sphere = dynamic_cast<const ACIS::Sphere*>(surface)) {
            const Vec3 axis = sphere->pole.Unit();
            const Vec3 x = (sphere->uDirection - axis * sphere->uDirection.Dot(axis)).Unit();
            const double r = std::fabs(sphere->radius);
            const ACIS::EllipseDef meridian(sphere->centre, x.Cross(axis), x * r, 1.0);
            const Turned t = Turn(meridian, -kPi / 2, kPi / 2, sphere->centre, axis, Sweep{0, kTwoPi, true, 0});
            FlatSurface(t.data, out);
            return against(t.normal, (t.point - sphere->centre) * (sphere->radius < 0 ? -1.0 : 1.0), false);
        }
        if (const auto* torus = dynamic_cast<const ACIS::Torus*>(surface)) {
            const Vec3 axis = torus->normal.Unit();
            const Vec3 x = (torus->uDirection - axis * torus->uDirection.Dot(axis)).Unit();
            const double r = std::fabs(torus->minorRadius);
            const ACIS::EllipseDef tube(torus->centre + x * torus->majorRadius, x.Cross(axis), x * r, 1.0);
            const Turned t = Turn(tube, 0, kTwoPi, torus->centre, axis, Sweep{0, kTwoPi, true, 0});
            FlatSurface(t.data, out);
            const Vec3 tubeCentre = torus->centre + x * torus->majorRadius;
            return against(t.normal, (t.point - tubeCentre) * (torus->minorRadius < 0 ? -1.0 : 1.0), false);
        }
        Refuse("a face of a whole " + std::string(surface->TypeName()) + ", which has no bounds");
    }

    if (const auto* plane = dynamic_cast<const ACIS::Plane*>(surface)) {
        const Vec3 n = plane->normal.Unit();
        const Vec3 u = (plane->uDirection - n * plane->uDirection.Dot(n)).Length() > 1e-9
                           ? (plane->uDirection - n * plane->uDirection.Dot(n)).Unit()
                           : Across(n);
        const Vec3 v = n.Cross(u);
        Extent eu, ev;
        for (const Vec3& p : all) {
            eu.Add((p - plane->root).Dot(u));
            ev.Add((p - plane->root).Dot(v));
        }
        const double u0 = eu.low - margin, u1 = eu.high + margin, v0 = ev.low - margin, v1 = ev.high + margin;
        out = ModelerBSplineSurface();
        out.degreeU = out.degreeV = 1;
        out.countU = out.countV = 2;
        out.knotsU = {u0, u0, u1, u1};
        out.knotsV = {v0, v0, v1, v1};
        for (const double pv : {v0, v1})
            for (const double pu : {u0, u1}) {
                const Vec3 p = plane->root + u * pu + v * pv;
                out.points.insert(out.points.end(), {p.x, p.y, p.z});
            }
        out.weights.assign(4, 1.0);
        frame = {true, plane->root, u, v};
        return face.reversed;
    }

    if (const auto* cone = dynamic_cast<const ACIS::Cone*>(surface)) {
        // Heights along the axis turned to where the cosine is positive; the radius grows by the
        // tangent of the half angle with height.
        const double sign = cone->cosine < 0 ? -1.0 : 1.0;
        const Vec3 axis = cone->normal.Unit() * sign;
        const double r1 = cone->major.Length();
        if (!(r1 > 0) || !(cone->ratio > 0) || !std::isfinite(r1)) Refuse("a cone without its base");
        const Vec3 x = cone->major * (1 / r1);
        const Vec3 y = axis.Cross(x);
        const double slope = cone->sine / cone->cosine;
        if (!std::isfinite(slope)) Refuse("a cone without its half angle");
        // A point's angle on the base ellipse, and its height.
        auto angle = [&](const Vec3& p) {
            const Vec3 d = p - cone->centre;
            return std::atan2(d.Dot(y) / cone->ratio, d.Dot(x));
        };
        Extent height;
        for (const Vec3& p : all)
            height.Add((p - cone->centre).Dot(axis));
        double h0 = height.low - margin, h1 = height.high + margin;
        if (slope != 0) {
            // Not past the apex; a face that reaches it runs up to it.
            const double apex = -r1 / slope;
            if (slope > 0) {
                if (h0 < apex || height.low - apex <= margin) h0 = apex;
            } else {
                if (h1 > apex || apex - height.high <= margin) h1 = apex;
            }
        }
        if (!(h1 > h0)) Refuse("a face of no height on its cone");
        const Sweep sweep = SweepOf(loops, angle);
        // The circular cone's generator at angle 0, from height h0 to h1, turned about the axis.
        const Vec3 direction = axis + x * slope;
        const ACIS::StraightDef generator(cone->centre + x * r1, direction);
        const double scale = direction.Length();
        Turned t = Turn(generator, h0 * scale, h1 * scale, cone->centre, axis, sweep);
        if (cone->ratio != 1) {
            // Pressed along the minor axis: an affine map keeps the rational form exact.
            for (Vec3& p : t.data.points)
                p = p + y * ((p - cone->centre).Dot(y) * (cone->ratio - 1));
        }
        FlatSurface(t.data, out);
        // A cone faces away from its axis, inside out when its cosine is negative.
        const Vec3 radial = t.point - cone->centre - axis * (t.point - cone->centre).Dot(axis);
        return against(t.normal, radial, cone->cosine < 0);
    }

    if (const auto* sphere = dynamic_cast<const ACIS::Sphere*>(surface)) {
        const double r = std::fabs(sphere->radius);
        if (!(r > 0) || !std::isfinite(r)) Refuse("a sphere without its radius");
        const Vec3& c = sphere->centre;
        // The face's middle: the loops' area vector, which points where the face lies for a face
        // facing outwards; loops that cancel it (a band) give the axis they go round.
        const bool outwards = (sphere->radius > 0) != face.reversed;
        Vec3 area, firstArea;
        for (const std::vector<Vec3>& points : loops.points) {
            Vec3 a;
            for (size_t i = 0; i < points.size(); ++i)
                a = a + (points[i] - c).Cross(points[(i + 1) % points.size()] - c);
            if (firstArea.Length() == 0) firstArea = a;
            area = area + a;
        }
        Vec3 axis, x;
        bool band = false;
        if (area.Length() > 1e-6 * r * r) {
            const Vec3 middle = (area * (outwards ? 1.0 : -1.0)).Unit();
            // A face within 80 degrees of its middle lies on the form's equator, away from its poles
            // and its seam (the middle's opposite); a larger one has its pole at its middle.
            double reach = 0;
            for (const Vec3& p : all)
                reach = std::fmax(reach, std::acos(std::clamp((p - c).Dot(middle) / r, -1.0, 1.0)));
            if (reach < kPi * 4 / 9) {
                axis = Across(middle);
                x = middle;
            } else {
                axis = middle;
            }
        } else if (firstArea.Length() > 1e-6 * r * r) {
            axis = firstArea.Unit();
            band = true;
        } else {
            Refuse("a face on a sphere whose loops enclose nothing");
        }
        if (x.Length() == 0) x = Across(axis);
        auto longitude = [&](const Vec3& p) { return AngleAbout(p, c, axis, x); };
        const Sweep sweep = SweepOf(loops, longitude);
        Extent latitude;
        for (const Vec3& p : all)
            latitude.Add(std::asin(std::clamp((p - c).Dot(axis) / r, -1.0, 1.0)));
        // A face that goes round the pole alone holds it; otherwise its loops bound it on both sides.
        double l0 = latitude.low - kAngleMargin;
        double l1 = sweep.full && !band && sweep.rounds == 1 ? kPi / 2 : latitude.high + kAngleMargin;
        if (l0 - kAngleMargin <= -kPi / 2) l0 = -kPi / 2;
        if (l1 + kAngleMargin >= kPi / 2) l1 = kPi / 2;
        const ACIS::EllipseDef meridian(c, x.Cross(axis), x * r, 1.0);
        const Turned t = Turn(meridian, l0, l1, c, axis, sweep);
        FlatSurface(t.data, out);
        return against(t.normal, (t.point - c) * (sphere->radius < 0 ? -1.0 : 1.0), false);
    }

    if (const auto* torus = dynamic_cast<const ACIS::Torus*>(surface)) {
        const Vec3 axis = torus->normal.Unit();
        const Vec3 x = (torus->uDirection - axis * torus->uDirection.Dot(axis)).Unit();
        const double R = torus->majorRadius, r = std::fabs(torus->minorRadius);
        if (!(r > 0) || !std::isfinite(r) || !std::isfinite(R)) Refuse("a torus without its radii");
        const Vec3& c = torus->centre;
        const Sweep around = SweepOf(loops, [&](const Vec3& p) { return AngleAbout(p, c, axis, x); });
        // The angle about the tube: in the plane of the axis and the point, from outwards to up.
        const Sweep tube = SweepOf(loops, [&](const Vec3& p) {
            const Vec3 d = p - c;
            const double up = d.Dot(axis);
            const double out = (d - axis * up).Length() - R;
            return std::atan2(up, out);
        });
        const ACIS::EllipseDef circle(c + x * R, x.Cross(axis), x * r, 1.0);
        const Turned t = Turn(circle, tube.low, tube.high, c, axis, around);
        FlatSurface(t.data, out);
        const Vec3 d = t.point - c;
        const Vec3 radial = d - axis * d.Dot(axis);
        const Vec3 tubeCentre = c + radial.Unit() * R;
        return against(t.normal, (t.point - tubeCentre) * (torus->minorRadius < 0 ? -1.0 : 1.0), false);
    }
    Refuse("a face on a surface of a kind the reader does not know: " + std::string(surface->TypeName()));
}

// The modeller's record of one face.
void FaceRecord(const ACIS::Face& face, Walked& walked, double resabs, ModelerFace& out) {
    FaceLoops loops;
    ReadLoops(face, walked, resabs, loops);
    PlaneFrame frame;
    out.reversed = SurfaceRecord(face, loops, resabs, out.surface, frame) ? 1 : 0;
    out.edges.clear();
    out.loopEnds.clear();
    const bool spline = dynamic_cast<const ACIS::Spline*>(face.surface) != nullptr;
    ACIS::NurbsCurveData flat; // an edge's curve in a plane's parameters, reused
    for (const std::vector<FaceLoops::Coedge>& loop : loops.loops) {
        for (const FaceLoops::Coedge& c : loop) {
            ModelerTrimCurve trim;
            c.run.data.Check();
            FlatCurve(c.run.data, 3, c.run.t0, c.run.t1, trim.curve);
            trim.reversed = c.forward ? 0 : 1;
            // On a plane the edge's curve in its parameters is the curve's own image under the plane's
            // affine map (exact for rational curves too), so the modeller projects nothing; on a spline
            // face it is the SAT text's curve in the face's parameters where that runs with the edge.
            const auto* pcurve = spline ? dynamic_cast<const ACIS::PCurve*>(c.source->pcurve) : nullptr;
            if (frame.valid) {
                flat = c.run.data;
                for (Vec3& p : flat.points) {
                    const Vec3 d = p - frame.root;
                    p = Vec3(d.Dot(frame.u), d.Dot(frame.v), 0);
                }
                FlatCurve(flat, 2, c.run.t0, c.run.t1, trim.pcurve);
                trim.exact = 1;
            } else if (pcurve && !pcurve->Kept() && !pcurve->reversed && !pcurve->data.knots.empty() &&
                       pcurve->data.knots.front() <= c.run.t0 && pcurve->data.knots.back() >= c.run.t1) {
                pcurve->data.Check();
                FlatCurve(pcurve->data, 2, c.run.t0, c.run.t1, trim.pcurve);
            }
            out.edges.push_back(std::move(trim));
        }
        out.loopEnds.push_back(static_cast<int>(out.edges.size()));
    }
}

// The body's transform as a host matrix (row vectors): its matrix scaled, then its translation.
MatrixStruct* Placement(const ACIS::Transform* t) {
    if (!t) return nullptr;
    MatrixStruct* m = MatrixNewEx();
    if (!m) return nullptr;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            MatrixSetElement(m, r, c, t->matrix[r][c] * t->scale);
    MatrixSetElement(m, 3, 0, t->translation.x);
    MatrixSetElement(m, 3, 1, t->translation.y);
    MatrixSetElement(m, 3, 2, t->translation.z);
    return m;
}

} // namespace

ModelerBody* SolidReader::Read(const Tk3dSolidBody& solid, std::string& reason) {
    if (!m_modeler) {
        reason = "the host has no 3D modeller";
        return nullptr;
    }
    m_text.clear();
    if (solid.data) {
        m_text.resize(TkDataBufferSize(solid.data));
        TkDataReader* in = TkOpenDataBufferForReading(solid.data);
        if (in) {
            m_text.resize(TkReadData(in, m_text.data(), m_text.size()));
            TkCloseDataBuffer(in);
        } else {
            m_text.clear();
        }
    }
    if (m_text.empty()) {
        reason = "no SAT data";
        return nullptr;
    }
    ModelerBody* group = nullptr;
    auto fail = [&](std::string why) -> ModelerBody* {
        m_modeler->Release(group);
        reason = std::move(why);
        return nullptr;
    };
    try {
        ACIS::Container container;
        TextIn in(m_text);
        container.Restore(in);
        Walked walked;
        const double resabs = std::isfinite(container.resabs) && container.resabs > 0 ? container.resabs : 1e-6;
        const std::vector<ACIS::Body*> bodies = container.Bodies();
        for (const ACIS::Body* body : bodies) {
            size_t count = 0;
            for (const ACIS::Lump* lump = body->lump; lump; lump = lump->next) {
                walked.Enter(lump, "lump");
                for (const ACIS::Shell* shell = lump->shell; shell; shell = shell->next) {
                    walked.Enter(shell, "shell");
                    for (const ACIS::Face* face = shell->face; face; face = face->next) {
                        walked.Enter(face, "face");
                        if (m_faces.size() <= count) m_faces.resize(count + 1);
                        FaceRecord(*face, walked, resabs, m_faces[count]);
                        ++count;
                    }
                }
            }
            if (count == 0) return fail(bodies.size() == 1 ? "a body without faces" : "a body of several without faces");
            std::string why;
            ModelerBody* made = m_modeler->MakeBodyFromFaces(m_faces.data(), static_cast<int>(count), resabs, &why);
            if (!made) return fail(why);
            MatrixStruct* placement = Placement(body->transform);
            const bool moved = !placement || m_modeler->TransformBody(made, placement);
            MatrixDispose(&placement);
            if (!moved) {
                m_modeler->Release(made);
                return fail("a transform the modeller refuses");
            }
            if (!m_modeler->UniteIntoGroup(made, &group)) {
                m_modeler->Release(made);
                return fail("bodies that do not group");
            }
        }
    } catch (const Refused& r) {
        return fail(r.reason);
    } catch (const ACIS::Exception& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
    if (!group) return fail("no body");
    reason.clear();
    return group;
}

} // namespace odsolid
