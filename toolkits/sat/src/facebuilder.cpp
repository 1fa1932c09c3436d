// The B-spline face builder: a spline surface from its type, degrees, forms, knots and control net,
// and the loops of its face (the parameter square's sides, or one loop per trim curve).
#include "satio.h"

#include <cmath>

namespace ACIS {

namespace {

// Collects the description of a spline face step by step and turns it into a surface and a chain
// of loops on demand. Type, degrees and knots come first, then SizeNet allocates the control net
// from them, and only then are control points accepted. Surface and Loops each build their
// entities in the container once and return the same ones afterwards. A face without trims gets
// one loop of four edges taken from the net's borders; otherwise each usable trim curve becomes a
// loop with a single edge. Bad arguments end in an exception.
[[noreturn]] void BadInput(const char* what) {
    throw Exception(kBadArgument, what);
}

SplineForm FormOf(std::string_view word) {
    if (word == "open") return SplineForm::kOpen;
    if (word == "periodic") return SplineForm::kPeriodic;
    BadInput("a form that is neither open nor periodic");
}

// A degree-1 curve through the points, its parameters 0, 1, 2 ... .
NurbsCurveData Polyline(const std::vector<Vec3>& points, const std::vector<double>* weights) {
    NurbsCurveData d;
    d.degree = 1;
    d.points = points;
    d.knots.resize(points.size());
    d.mults.assign(points.size(), 1);
    for (size_t i = 0; i < points.size(); ++i)
        d.knots[i] = static_cast<double>(i);
    if (weights) {
        d.rational = true;
        d.weights = *weights;
    }
    return d;
}

// The line in parameter space from (u0, v0) to (u1, v1) over [t0, t1].
NurbsCurveData ParameterLine(double u0, double v0, double u1, double v1, double t0, double t1) {
    NurbsCurveData d;
    d.degree = 1;
    d.knots = {t0, t1};
    d.mults = {1, 1};
    d.points = {Vec3(u0, v0, 0), Vec3(u1, v1, 0)};
    return d;
}

} // namespace

void BS_2_3_Curve::Resize(size_t count) {
    points.resize(count);
    weights.resize(count);
    parameters.resize(count);
}

void BS_2_3_Curve::SetControlPoint(size_t i, double x, double y, double z, double weight) {
    if (i >= points.size()) BadInput("a trim point past the curve");
    points[i] = Vec3(x, y, z);
    weights[i] = weight;
}

void BS_2_3_Curve::SetParameterPoint(size_t i, double u, double v) {
    if (i >= parameters.size()) BadInput("a trim point past the curve");
    parameters[i] = Vec3(u, v, 0);
}

void ABBSSurfCr::SetType(std::string_view type, bool rationalU, bool rationalV) {
    if (type == "nubs") {
        // The two flags are ignored for this type, even if the caller passes true.
        m_data.rationalU = m_data.rationalV = false;
    } else if (type == "nurbs") {
        if (!rationalU && !rationalV) BadInput("a rational surface without a rational direction");
        m_data.rationalU = rationalU;
        m_data.rationalV = rationalV;
    } else {
        BadInput("a surface type that is neither nurbs nor nubs");
    }
}

void ABBSSurfCr::SetDegrees(int u, int v) {
    m_data.degreeU = u;
    m_data.degreeV = v;
}

void ABBSSurfCr::SetForms(std::string_view u, std::string_view v) {
    m_data.formU = FormOf(u);
    m_data.formV = FormOf(v);
}

// Starts the knots over: earlier values are lost, and a knot that is never set stays 0 with
// multiplicity 1.
void ABBSSurfCr::SetUKnotCount(size_t n) {
    m_data.knotsU.assign(n, 0.0);
    m_data.multsU.assign(n, 1);
}

void ABBSSurfCr::SetVKnotCount(size_t n) {
    m_data.knotsV.assign(n, 0.0);
    m_data.multsV.assign(n, 1);
}

void ABBSSurfCr::SetUKnot(size_t i, double value, int multiplicity) {
    if (i >= m_data.knotsU.size()) BadInput("a knot past the count");
    m_data.knotsU[i] = value;
    m_data.multsU[i] = multiplicity;
}

void ABBSSurfCr::SetVKnot(size_t i, double value, int multiplicity) {
    if (i >= m_data.knotsV.size()) BadInput("a knot past the count");
    m_data.knotsV[i] = value;
    m_data.multsV[i] = multiplicity;
}

void ABBSSurfCr::SizeNet() {
    if (m_data.knotsU.size() < 2 || m_data.knotsV.size() < 2) BadInput("fewer than two knots in a direction");
    const size_t u = m_data.CountU(), v = m_data.CountV();
    // Dividing instead of multiplying avoids an overflow in u * v while capping the net at 2^28
    // points. The v < 2 test stands before it and rules out a division by zero.
    if (u < 2 || v < 2 || u > (size_t(1) << 28) / v) BadInput("knots and degrees that make no control net");
    m_data.points.assign(u * v, Vec3());
    m_data.weights.assign(m_data.Rational() ? u * v : 0, 1.0);
    m_sized = true;
}

void ABBSSurfCr::SetControlPoint(size_t i, size_t k, double x, double y, double z, double weight) {
    const size_t v = m_data.CountV();
    if (!m_sized || i >= m_data.CountU() || k >= v) BadInput("a control point past the net");
    // The v index runs fastest: with 4 points along v, i = 2 and k = 1 land at 9. Loops relies on
    // the same layout.
    m_data.points[i * v + k] = Vec3(x, y, z);
    if (m_data.Rational()) m_data.weights[i * v + k] = weight;
}

void ABBSSurfCr::AddTrimCurve(BS_2_3_Curve curve) {
    m_trims.push_back(std::move(curve));
}

Spline* ABBSSurfCr::Surface() {
    // The surface is made once, so m_reversed counts only if it is set before the first call.
    if (m_surface) return m_surface;
    if (!m_sized) BadInput("a surface without its control net");
    m_surface = m_container.Make<Spline>(m_data);
    m_surface->SetReversed(m_reversed);
    return m_surface;
}

Loop* ABBSSurfCr::Loops() {
    // A flag of its own marks the work as done, because trims that are all too short yield no loop
    // to test for.
    if (m_looped) return m_loops;
    // Called for its check as much as for the surface: it throws if the net was never sized, and
    // the corners below index that net directly.
    Surface();
    Container& c = m_container;
    auto vertex = [&](const Vec3& p) { return c.Make<Vertex>(c.Make<Point>(p)); };
    // A coedge on a new edge of the curve, with its curve in parameter space.
    auto coedge = [&](NurbsCurveData space, NurbsCurveData plane, Vertex* from, Vertex* to, bool reversed) {
        auto* edge = c.Make<Edge>(c.Make<IntCurve>(std::move(space)), from, to, false);
        auto* co = c.Make<Coedge>(edge, reversed);
        co->pcurve = c.Make<PCurve>(std::move(plane));
        return co;
    };
    Loop* last = nullptr;
    auto chain = [&](Loop* loop) {
        if (last)
            last->SetNext(loop);
        else
            m_loops = loop;
        last = loop;
    };
    if (!m_hasTrims) {
        // The sides of the parameter square, clockwise: up u = u0, along v = v1, down u = u1, back
        // along v = v0. Each edge runs along its boundary curve (increasing parameter).
        const SplineSurfaceData& d = m_data;
        const size_t nu = d.CountU(), nv = d.CountV();
        const double u0 = d.knotsU.front(), u1 = d.knotsU.back(), v0 = d.knotsV.front(), v1 = d.knotsV.back();
        // Row i (constant u) along v, or column k (constant v) along u.
        auto boundary = [&](bool row, size_t index) {
            NurbsCurveData b;
            b.degree = row ? d.degreeV : d.degreeU;
            b.rational = d.Rational();
            b.knots = row ? d.knotsV : d.knotsU;
            b.mults = row ? d.multsV : d.multsU;
            const size_t n = row ? nv : nu;
            for (size_t j = 0; j < n; ++j) {
                const size_t at = row ? index * nv + j : j * nv + index;
                b.points.push_back(d.points[at]);
                if (b.rational) b.weights.push_back(d.weights[at]);
            }
            return b;
        };
        Vertex* c00 = vertex(d.points[0]);
        Vertex* c01 = vertex(d.points[nv - 1]);
        Vertex* c11 = vertex(d.points[nu * nv - 1]);
        Vertex* c10 = vertex(d.points[(nu - 1) * nv]);
        // The last two edges still run with rising parameter, from c10 to c11 and from c00 to c10,
        // and their coedges are reversed, so the loop passes c00, c01, c11, c10 and returns. Each
        // parameter line spans the same knots as its edge's curve.
        Coedge* sides[4] = {
            coedge(boundary(true, 0), ParameterLine(u0, v0, u0, v1, v0, v1), c00, c01, false),
            coedge(boundary(false, nv - 1), ParameterLine(u0, v1, u1, v1, u0, u1), c01, c11, false),
            coedge(boundary(true, nu - 1), ParameterLine(u1, v0, u1, v1, v0, v1), c10, c11, true),
            coedge(boundary(false, 0), ParameterLine(u0, v0, u1, v0, u0, u1), c00, c10, true),
        };
        // The ring has to be closed before the Loop is made, since its constructor walks the ring
        // to claim the coedges.
        for (int i = 1; i < 4; ++i)
            sides[i]->InsertAfter(sides[i - 1]);
        chain(c.Make<Loop>(sides[0]));
    } else {
        for (const BS_2_3_Curve& trim : m_trims) {
            const size_t n = trim.Count();
            if (n < 2) continue;
            bool rational = false;
            // Resize leaves weights at 0, so a trim whose weights are all 0 counts as
            // non-rational. A single other value makes the whole list apply.
            for (double w : trim.weights)
                rational = rational || w != 0;
            Vertex* start = vertex(trim.points.front());
            // Ends that meet within the container's tolerance share one vertex; two separate ones
            // would leave a gap in the topology.
            const bool closed = (trim.points.back() - trim.points.front()).Length() <= c.resabs;
            Vertex* end = closed ? start : vertex(trim.points.back());
            chain(c.Make<Loop>(coedge(Polyline(trim.points, rational ? &trim.weights : nullptr),
                                      Polyline(trim.parameters, nullptr), start, end, false)));
        }
    }
    m_looped = true;
    return m_loops;
}

} // namespace ACIS
