// B-spline curves: exact curve data (its point, its SAT fields), the curve definition with its
// nearest-point query, and the two records that carry such data: the curve in space
// ("intcurve-curve") and the curve in a surface's parameter space ("pcurve").
#include "satio.h"

#include <algorithm>
#include <cmath>

namespace ACIS {

namespace {

// A control point with its coordinates already multiplied by its weight w. In this form a rational
// curve can be blended linearly like a plain one, and one division by w at the end gives the real
// point.
struct Homogeneous {
    double x, y, z, w;
};

std::string_view FormWord(bool closed) {
    return closed ? "closed" : "open";
}

// The flat knots: each distinct knot as often as its multiplicity, the ends once more (clamped).
std::vector<double> FlatKnots(const NurbsCurveData& d) {
    // For degree 3 with knots 0 and 1, each of multiplicity 3, this gives 0 0 0 0 1 1 1 1: eight
    // values, which fits four control points, as PointOnCurve wants points + degree + 1 of them.
    std::vector<double> flat;
    for (size_t i = 0; i < d.knots.size(); ++i)
        flat.insert(flat.end(), static_cast<size_t>(d.mults[i]) + (i == 0 || i + 1 == d.knots.size() ? 1 : 0),
                    d.knots[i]);
    return flat;
}

// The point at t by de Boor's rule on homogeneous points, given the flat knots.
Vec3 PointOnCurve(const NurbsCurveData& d, const std::vector<double>& flat, double t) {
    const size_t n = d.points.size();
    const size_t p = static_cast<size_t>(d.degree);
    // Data that does not fit together yields the zero vector, not an exception. The bound of 64
    // matches the array h below, and a negative degree also fails it, since the cast to size_t
    // makes it huge.
    if (n == 0 || p > 64 || flat.size() != n + p + 1) return {};
    // A parameter outside the knots gives the end point of the curve. At the last knot itself the
    // search below stops at index n, so the span becomes n - 1 and not an empty one past it.
    t = std::clamp(t, flat.front(), flat.back());
    // The span: the last index s in [p, n - 1] with flat[s] <= t.
    const size_t span = std::clamp<size_t>(
        static_cast<size_t>(std::upper_bound(flat.begin() + static_cast<long>(p), flat.begin() + static_cast<long>(n), t) -
                            flat.begin()) -
            1,
        p, n - 1);
    // One entry for each of the degree + 1 control points that act on the span, so 65 entries
    // serve the highest degree let through above.
    Homogeneous h[65];
    for (size_t j = 0; j <= p; ++j) {
        const Vec3& q = d.points[span - p + j];
        const double w = d.rational ? d.weights[span - p + j] : 1.0;
        h[j] = {q.x * w, q.y * w, q.z * w, w};
    }
    // Each round blends neighbours, and after p rounds h[p] is the point. The inner loop runs
    // downwards so that h[j - 1] still holds the previous round's value. With degree 1, flat knots
    // 0 0 1 1 and t = 0.25, the span is 1 and a = 0.25, a quarter of the way from the first point
    // to the second.
    for (size_t r = 1; r <= p; ++r)
        for (size_t j = p; j >= r; --j) {
            const size_t i = span - p + j;
            const double k0 = flat[i], k1 = flat[i + p + 1 - r];
            // Repeated knots can make the interval empty; a = 0 then takes the previous point and
            // avoids dividing by zero.
            const double a = k1 > k0 ? (t - k0) / (k1 - k0) : 0;
            const Homogeneous& prev = h[j - 1];
            Homogeneous& q = h[j];
            q = {prev.x + a * (q.x - prev.x), prev.y + a * (q.y - prev.y), prev.z + a * (q.z - prev.z),
                 prev.w + a * (q.w - prev.w)};
        }
    return {h[p].x / h[p].w, h[p].y / h[p].w, h[p].z / h[p].w};
}

} // namespace

Vec3 NurbsCurveData::PointAt(double t) const {
    // The flat knots are built anew on each call here. BSplineCurveDef keeps them in m_flat, which
    // suits repeated evaluation better.
    if (knots.size() < 2 || points.size() != Count()) return {};
    return PointOnCurve(*this, FlatKnots(*this), t);
}

void SaveCurveData(Writer& out, const NurbsCurveData& d, int dimension) {
    d.Check();
    out.Word(d.rational ? "nurbs" : "nubs");
    out.Int(d.degree);
    const Vec3& a = d.points.front();
    const Vec3& b = d.points.back();
    // The form is derived from exact equality of the end points, without a tolerance, and
    // "periodic" is never written. RestoreCurveData accepts that word but does not store it, so a
    // periodic curve is saved again as open or closed.
    out.Word(FormWord(a.x == b.x && a.y == b.y && a.z == b.z));
    out.Int(static_cast<long>(d.knots.size()));
    for (size_t i = 0; i < d.knots.size(); ++i) {
        out.Real(d.knots[i]);
        out.Int(d.mults[i]);
    }
    for (size_t i = 0; i < d.points.size(); ++i) {
        out.Real(d.points[i].x);
        out.Real(d.points[i].y);
        // With dimension 2 the z coordinate is left out, and RestoreCurveData sets it to 0 in
        // turn.
        if (dimension == 3) out.Real(d.points[i].z);
        if (d.rational) out.Real(d.weights[i]);
    }
    out.Real(0); // fit tolerance: the data is exact
}

void RestoreCurveData(Reader& in, NurbsCurveData& d, int dimension) {
    const std::string_view type = in.Word();
    if (type != "nurbs" && type != "nubs") in.Fail(kBadData, "a spline type expected");
    d.rational = type == "nurbs";
    const long degree = in.Int();
    if (degree < 1 || degree > 64) in.Fail(kBadData, "a spline degree out of range");
    d.degree = static_cast<int>(degree);
    const std::string_view form = in.Word();
    if (form != "open" && form != "closed" && form != "periodic") in.Fail(kBadData, "a spline form expected");
    const long n = in.Int();
    // A knot takes two values, its parameter and its multiplicity, so with 10 values remaining at
    // most 5 knots can follow. The test comes before the resize, so a corrupt count cannot ask for
    // a huge allocation.
    if (n < 2 || static_cast<size_t>(n) > in.Remaining() / 2) in.Fail(kBadData, "a knot count past the record");
    d.knots.resize(static_cast<size_t>(n));
    d.mults.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < d.knots.size(); ++i) {
        d.knots[i] = in.Real();
        const long m = in.Int();
        if (m < 1 || m > 64) in.Fail(kBadData, "a knot multiplicity out of range");
        d.mults[i] = static_cast<int>(m);
    }
    // The record holds no point count. It follows from the degree and multiplicities, so both must
    // have been read by now.
    const size_t count = d.Count();
    // Numbers per control point: 2 for a plain curve in parameter space, up to 4 for a rational
    // one in space.
    const size_t per = static_cast<size_t>(dimension) + (d.rational ? 1 : 0);
    if (count == 0 || count > in.Remaining() / per) in.Fail(kBadData, "control points past the record");
    d.points.resize(count);
    // Weights left from an earlier use of d must not survive when the new curve is not rational.
    d.weights.clear();
    if (d.rational) d.weights.resize(count);
    for (size_t i = 0; i < count; ++i) {
        d.points[i].x = in.Real();
        d.points[i].y = in.Real();
        d.points[i].z = dimension == 3 ? in.Real() : 0.0;
        if (d.rational) d.weights[i] = in.Real();
    }
    in.Real(); // fit tolerance
    // A failed check of the assembled data is reported through the reader, like the other errors
    // in the record.
    try {
        d.Check();
    } catch (const Exception& e) {
        in.Fail(kBadData, e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Definition

BSplineCurveDef::BSplineCurveDef(NurbsCurveData curve) : data(std::move(curve)) {
    data.Check();
    Prepare();
}

// Derives the flat knots and the range from data. Both go stale when data changes, and PointAt and
// ParameterAt rely on m_flat matching it.
void BSplineCurveDef::Prepare() {
    m_flat = FlatKnots(data);
    if (!data.knots.empty()) SetRange(data.knots.front(), data.knots.back());
}

Vec3 BSplineCurveDef::PointAt(double t) const {
    return PointOnCurve(data, m_flat, t);
}

double BSplineCurveDef::ParameterAt(const Vec3& point) const {
    const size_t n = data.points.size();
    if (n == 0 || m_flat.size() != n + static_cast<size_t>(data.degree) + 1) return 0;
    if (data.degree == 1) {
        // Control point i sits at flat knot i + 1; the foot on the nearest segment.
        double bestT = m_flat[1], best = INFINITY;
        // For points (0,0,0) and (10,0,0) with flat knots 0 0 1 1, the query (4,3,0) gives f = 40
        // / 100 = 0.4, hence t = 0.4 at distance 3. Two coincident control points give f = 0, and
        // on a tie the earlier segment wins.
        for (size_t i = 0; i + 1 < n; ++i) {
            const Vec3 a = data.points[i], ab = data.points[i + 1] - a;
            const double len2 = ab.Dot(ab);
            const double f = len2 > 0 ? std::clamp((point - a).Dot(ab) / len2, 0.0, 1.0) : 0.0;
            const double t = m_flat[i + 1] + (m_flat[i + 2] - m_flat[i + 1]) * f;
            const double d = (PointAt(t) - point).Length();
            if (d < best) {
                best = d;
                bestT = t;
            }
        }
        return bestT;
    }
    // Samples over every knot span, the best refined between its neighbours.
    auto distance = [&](double t) { return (PointAt(t) - point).Length(); };
    // Sixteen steps per span plus the last knot: knots 0, 1, 2 give 33 samples. The nearest sample
    // decides which stretch is refined, so two separate approaches of the curve closer together
    // than a step may not be told apart.
    std::vector<double> samples;
    for (size_t i = 0; i + 1 < data.knots.size(); ++i)
        for (int k = 0; k < 16; ++k)
            samples.push_back(data.knots[i] + (data.knots[i + 1] - data.knots[i]) * k / 16);
    samples.push_back(data.knots.back());
    size_t best = 0;
    double bestDistance = INFINITY;
    for (size_t i = 0; i < samples.size(); ++i)
        if (const double d = distance(samples[i]); d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    double lo = samples[best > 0 ? best - 1 : 0], hi = samples[std::min(best + 1, samples.size() - 1)];
    // Each step drops the third of the interval beside the farther probe. This presumes a single
    // minimum between the neighbouring samples; the step limit ends the loop where rounding keeps
    // lo and hi apart.
    for (int i = 0; i < 200 && hi > lo; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (distance(a) < distance(b))
            hi = b;
        else
            lo = a;
    }
    return (lo + hi) / 2;
}

void BSplineCurveDef::Piece(double, double, NurbsCurveData&) const {
    throw Exception(kBadGeometry, "a piece of a B-spline curve is not made");
}

// ---------------------------------------------------------------------------------------------
// Records

IntCurve::IntCurve(NurbsCurveData curve) : BSplineCurveDef(std::move(curve)) {}

IntCurve::IntCurve() = default;

IntCurve::~IntCurve() = default;

bool IntCurve::WritableIn(int layout) const {
    return !m_kept || m_kept->WritableIn(layout);
}

void IntCurve::Save(Writer& out) const {
    SavePattern(out);
    out.Bool(reversed, "reversed", "forward");
    // A kept definition stands for all that follows the sense word, the range included, hence the
    // return before SaveRange.
    if (m_kept) {
        m_kept->Save(out);
        return;
    }
    out.Word("{");
    out.Word("exactcur");
    out.Word("full");
    SaveCurveData(out, data, 3);
    out.Word("}");
    SaveRange(out);
}

void IntCurve::Restore(Reader& in) {
    RestorePattern(in);
    reversed = in.Bool("reversed", "forward");
    m_kept = in.DefinitionOrKept(TypeName(), [&] {
        if (in.Word() != "exactcur" || in.Word() != "full") in.Fail(kBadData, "a curve of another kind");
        RestoreCurveData(in, data, 3);
        if (in.Take().kind != Reader::Token::kSubtypeEnd) in.Fail(kBadData, "curve data not ended");
        RestoreRange(in);
    });
    // A failed attempt may have filled part of data. Clearing it leaves one source for the curve:
    // either m_kept or data.
    if (m_kept) data = NurbsCurveData();
    // Prepare is not used here, because it would replace the range just read from the record with
    // the full knot range.
    m_flat = data.knots.empty() ? std::vector<double>() : FlatKnots(data);
}

PCurve::PCurve(NurbsCurveData curve) : data(std::move(curve)) {
    data.Check();
}

PCurve::PCurve() = default;

PCurve::~PCurve() = default;

bool PCurve::WritableIn(int layout) const {
    return !m_kept || m_kept->WritableIn(layout);
}

void PCurve::Save(Writer& out) const {
    SavePattern(out);
    // Three states are possible: the whole record kept, only the definition kept, or the curve
    // held in data. m_whole implies that m_kept is set and already contains the leading number and
    // the sense word.
    if (m_whole) {
        m_kept->Save(out);
        return;
    }
    out.Int(0); // the curve's own definition follows
    out.Bool(reversed, "reversed", "forward");
    if (m_kept) {
        m_kept->Save(out);
        return;
    }
    out.Word("{");
    out.Word("exppc");
    out.Word("full");
    SaveCurveData(out, data, 2);
    out.Word("}");
}

void PCurve::Restore(Reader& in) {
    RestorePattern(in);
    m_whole = false;
    const size_t start = in.Position();
    const Reader::Token& type = in.Take();
    // Only a leading 0 followed by a word introduces a definition of the curve's own. AtEnd is
    // asked before the second Take, so a record that stops after the 0 also goes to the kept path.
    if (type.kind != Reader::Token::kWord || type.text != "0" || in.AtEnd() ||
        in.Take().kind != Reader::Token::kWord) {
        // A curve that refers to another, or binary data: kept whole.
        in.Rewind(start);
        auto kept = Reader::MakeUnknown(TypeName(), in.Layout(), in.Binary());
        m_kept.reset(static_cast<Unknown*>(kept.release()));
        m_kept->Restore(in);
        m_whole = true;
        return;
    }
    // Steps back to just after the 0, since the test above has already consumed the sense word
    // that Bool must read.
    in.Rewind(start + 1);
    reversed = in.Bool("reversed", "forward");
    m_kept = in.DefinitionOrKept(TypeName(), [&] {
        if (in.Word() != "exppc" || in.Word() != "full") in.Fail(kBadData, "a curve of another kind");
        RestoreCurveData(in, data, 2);
        if (in.Take().kind != Reader::Token::kSubtypeEnd) in.Fail(kBadData, "curve data not ended");
    });
    if (m_kept) data = NurbsCurveData();
}

} // namespace ACIS
